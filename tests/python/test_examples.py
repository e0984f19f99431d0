"""The Python examples as a user runs them on the emulator, and the README showing them."""
import os
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR, png_colours

EXAMPLES = os.path.join(SOURCE_DIR, "examples", "hello_python")
PHOTO = os.path.join(SOURCE_DIR, "tests", "fixtures", "photos", "chelsea.jpg")


def run(tmp_path, arguments, **environment):
    """A Python program in a folder of its own, its pictures at one pixel a panel pixel."""
    frames = tmp_path / "frames"
    env = dict(os.environ, EPD_SIM_FRAMES=str(frames), EPD_SIM_SCALE="1",
               EPD_SIM_CLOCK="virtual", **environment)
    done = subprocess.run([sys.executable, *arguments], cwd=tmp_path, env=env,
                          capture_output=True, text=True, timeout=120)
    pictures = sorted(frames.glob("frame-*.png")) if frames.exists() else []
    return done, pictures


def test_the_canvas_example_shows_the_cxx_examples_card(tmp_path):
    done, pictures = run(tmp_path, [os.path.join(EXAMPLES, "hello_canvas.py")])
    assert (done.returncode, done.stdout) == (0, ""), done.stderr
    assert len(pictures) == 1
    assert png_colours(pictures[0]) == png_colours(os.path.join(SOURCE_DIR, "tests", "golden",
                                                                "hello_cxx.png"))


@pytest.mark.parametrize("arguments,status,where", [
    (["--help"], 0, "stdout"), (["--colour"], 2, "stderr"), (["a", "b"], 2, "stderr")])
def test_the_canvas_example_says_how_it_is_used(tmp_path, arguments, status, where):
    done, pictures = run(tmp_path, [os.path.join(EXAMPLES, "hello_canvas.py"), *arguments])
    assert done.returncode == status and pictures == []
    assert getattr(done, where).startswith("usage: hello_canvas.py")


def test_the_canvas_example_says_when_the_panel_cannot_be_opened(tmp_path):
    done, pictures = run(tmp_path, [os.path.join(EXAMPLES, "hello_canvas.py")],
                         EPD_SIM_FAULT="spi-open")
    assert done.returncode == 1 and pictures == []
    assert done.stderr.startswith("hello: SPI could not be opened"), done.stderr


def test_the_readme_shows_each_python_example_as_it_is():
    with open(os.path.join(SOURCE_DIR, "README.md")) as readme:
        text = readme.read()
    for name in ("hello.py",):
        with open(os.path.join(EXAMPLES, name)) as example:
            assert "```python\n" + example.read() + "```\n" in text, name


def test_the_readme_example_shows_a_photo_then_the_time_in_its_box(tmp_path):
    done, pictures = run(tmp_path, [os.path.join(EXAMPLES, "hello.py"), PHOTO])
    assert done.returncode == 0, done.stderr
    assert len(pictures) == 2
    first, second = (png_colours(p)[0] for p in pictures)
    changed = {i // 3 for i in range(0, len(first), 3) if first[i:i + 3] != second[i:i + 3]}
    # Inside the box, widened to whole bytes of the RAM (rows 90-113 in landscape).
    assert changed and all(118 <= p % 250 <= 240 and 90 <= p // 250 <= 113 for p in changed)

