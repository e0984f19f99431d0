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


def test_the_typed_example_refreshes_only_the_boxes_that_changed(tmp_path):
    done, pictures = run(tmp_path, [os.path.join(EXAMPLES, "status_board.py")])
    assert (done.returncode, done.stdout) == (0, ""), done.stderr
    assert len(pictures) == 2
    (first, size), (second, _) = png_colours(pictures[0]), png_colours(pictures[1])
    width = size[0]
    changed = {(i // 3) % width for i in range(0, len(first), 3) if first[i:i + 3] != second[i:i + 3]}
    rows = {(i // 3) // width for i in range(0, len(first), 3) if first[i:i + 3] != second[i:i + 3]}
    # "inside" (x 8-119, y 30-69) and "wind" (x 8-241, y 78-115) changed; "outside" did not.
    assert changed and rows
    assert min(changed) >= 8 and max(changed) <= 241
    assert all(30 <= row <= 69 or 78 <= row <= 115 for row in rows)
    assert any(30 <= row <= 69 for row in rows) and any(78 <= row <= 115 for row in rows)
    outside = [(i // 3) % width for i in range(0, len(first), 3)
               if first[i:i + 3] != second[i:i + 3] and 30 <= (i // 3) // width <= 69]
    assert max(outside) < 130, "the outside value was redrawn"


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

