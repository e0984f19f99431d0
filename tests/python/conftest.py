"""What the package's tests share: the header's emulator reset around each test that opens
the header's panel, the programs the tests hold the package against, and the core's error
codes read from epd_core.h itself (not from the package)."""
import os
import re
import subprocess

import pytest

from epd2in13 import emulator

SOURCE_DIR = os.environ.get("EPD_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))

def core_codes():
    """EPD_E_NAME -> value, as epd_core.h defines them."""
    with open(os.path.join(SOURCE_DIR, "core", "epd_core.h")) as header:
        return {name: int(value) for name, value in
                re.findall(r"#define EPD_E_(\w+) (-\d+)", header.read())}


CODES = core_codes()


@pytest.fixture
def header(tmp_path):
    """The header's emulator, fresh, with its pictures in a folder of the test's own (at scale
    1: one PNG pixel a panel pixel); afresh again after the test."""
    frames = tmp_path / "frames"
    emulator.reset(frames=str(frames), scale=1)
    yield frames
    emulator.reset()


def program(variable):
    path = os.environ.get(variable)
    if not path or not os.path.exists(path):
        pytest.skip("%s names no program (the build's test run sets it)" % variable)
    return path


def twin(script):
    """Runs the C++ canvas twin on script (lines); its planes and its standard error lines."""
    run = subprocess.run([program("EPD_CANVAS_TWIN")], input="\n".join(script).encode(),
                         capture_output=True, timeout=60)
    assert run.returncode == 0, run.stderr.decode()
    half = len(run.stdout) // 2
    return (run.stdout[:half], run.stdout[half:]), run.stderr.decode().split("\n")[:-1]


def png_colours(path):
    from PIL import Image
    with Image.open(path) as image:
        return image.convert("RGB").tobytes(), image.size
