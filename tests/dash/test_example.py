"""The guide's kitchen layout: it checks, and draws the picture the guide shows."""
import os

from PIL import Image

from conftest import run_dash

EXAMPLE = os.path.join(os.environ.get("EPD_SOURCE_DIR", "."), "examples", "dash")


def test_the_kitchen_layout_draws_the_guides_picture(tmp_path):
    out = str(tmp_path / "kitchen.png")
    r = run_dash(["--once", "--out", out, "kitchen.toml"], EXAMPLE, env={"EPD_SIM_CLOCK": "virtual"})
    assert r.returncode == 0 and r.stderr == "", r.stderr
    golden = Image.open(os.path.join(EXAMPLE, "..", "..", "docs", "dashboard", "kitchen.png")).convert("RGB")
    assert list(Image.open(out).convert("RGB").getdata()) == list(golden.getdata())
