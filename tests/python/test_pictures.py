"""PIL pictures: every mode to the converter's pixels, keyword options to img2epd's words,
and (once the core converts pixels in memory) the conversion itself against img2epd."""
import io
import os
import subprocess

import pytest
from PIL import Image

import epd2in13
from epd2in13 import emulator, pictures
from conftest import png_colours, program


def picture(mode, values):
    image = Image.new(mode, (len(values), 1))
    image.putdata(values)
    return image


def palette_picture(transparent=None):
    image = Image.new("P", (3, 1))
    image.putpalette([200, 0, 0, 0, 255, 0, 0, 0, 255])
    image.putdata([0, 1, 2])
    if transparent is not None:
        image.info["transparency"] = transparent
    return image


def grey(v):
    return (v, v, v)


MODES = [
    ("1", picture("1", [0, 255]), "RGB", [grey(0), grey(255)]),
    ("L", picture("L", [0, 128, 255]), "RGB", [grey(0), grey(128), grey(255)]),
    ("P", palette_picture(), "RGB", [(200, 0, 0), (0, 255, 0), (0, 0, 255)]),
    ("P with a transparent entry", palette_picture(transparent=1), "RGBA",
     [(200, 0, 0, 255), (0, 255, 0, 0), (0, 0, 255, 255)]),
    ("RGB", picture("RGB", [(1, 2, 3), (250, 0, 7)]), "RGB", [(1, 2, 3), (250, 0, 7)]),
    ("RGBA", picture("RGBA", [(1, 2, 3, 0), (250, 0, 7, 128)]), "RGBA",
     [(1, 2, 3, 0), (250, 0, 7, 128)]),
    ("LA", picture("LA", [(9, 0), (200, 255)]), "RGBA", [(9, 9, 9, 0), (200, 200, 200, 255)]),
    # 16 bits: the high byte, as img2epd reads a 16-bit PNG (Pillow alone would make all of
    # these but the first two white).
    ("I;16", picture("I;16", [0, 255, 256, 32896, 65535]), "RGB",
     [grey(0), grey(0), grey(1), grey(128), grey(255)]),
    ("I;16B", picture("I;16B", [511, 65535]), "RGB", [grey(1), grey(255)]),
    ("I", picture("I", [-5, 255, 32896, 65535, 70000]), "RGB",
     [grey(0), grey(0), grey(128), grey(255), grey(255)]),
    ("F", picture("F", [12.0, 300.0]), "RGB", [grey(12), grey(255)]),
    ("CMYK", picture("CMYK", [(0, 0, 0, 0), (0, 0, 0, 255)]), "RGB", [grey(255), grey(0)]),
]


@pytest.mark.parametrize("name,image,layout,expected", MODES, ids=[m[0] for m in MODES])
def test_every_mode_becomes_the_converters_pixels(name, image, layout, expected):
    pixels = pictures.pixels(image)
    channels = len(layout)
    assert (pixels.layout, pixels.width, pixels.height, pixels.stride) == \
        (layout, image.width, image.height, image.width * channels)
    data = pixels.data
    assert [tuple(data[i:i + channels]) for i in range(0, len(data), channels)] == expected


def test_a_pictures_exif_orientation_is_applied():
    image = Image.new("RGB", (3, 2), "white")
    image.putpixel((0, 0), (200, 0, 0))
    image.getexif()[0x0112] = 6  # shown turned a quarter clockwise
    pixels = pictures.pixels(image)
    assert (pixels.width, pixels.height) == (2, 3)
    assert pixels.data[3:6] == bytes((200, 0, 0))  # the stored top-left is the top-right


def test_a_16_bit_png_as_pillow_opens_it_keeps_its_greys(tmp_path):
    image = picture("I;16", [0, 32896, 65535])
    image.save(tmp_path / "grey16.png")
    with Image.open(tmp_path / "grey16.png") as opened:  # "I" in Pillow 9, "I;16" later
        assert pictures.pixels(opened).data == bytes([0] * 3 + [128] * 3 + [255] * 3)


# Keyword arguments and the same options as a person types them for img2epd.
OPTIONS = [
    ({}, []),
    ({"crop": True}, ["--crop"]),
    ({"fit": True, "portrait": True}, ["--fit", "--portrait"]),
    ({"rotate": 90, "dither": "ordered"}, ["--rotate", "90", "--dither", "ordered"]),
    ({"dither": "none", "colours": "bw"}, ["--dither", "none", "--colours", "bw"]),
    ({"colors": "bw"}, ["--colors", "bw"]),
    ({"threshold": True}, ["--threshold"]),
    ({"threshold": 90, "redness": 30, "crop": True}, ["--threshold=90", "--redness", "30", "--crop"]),
    ({"rotate": 270, "dither": "fs", "threshold": False}, ["--dither", "fs", "--rotate", "270"]),
    ({"turn": "none", "crop": True}, ["--turn", "none", "--crop"]),
]


def img2epd(arguments, path, out):
    run = subprocess.run([program("EPD_IMG2EPD"), *arguments, "--planes", str(out / "bw"),
                          str(out / "red"), str(path)], capture_output=True)
    assert run.returncode == 0, run.stderr.decode()
    return (out / "bw").read_bytes() + (out / "red").read_bytes()


@pytest.mark.parametrize("options,typed", OPTIONS)
def test_options_are_img2epds_own_words(tmp_path, options, typed):
    photo = os.path.join(os.environ["EPD_SOURCE_DIR"], "tests", "fixtures", "photos", "coffee.jpg")
    words = pictures.option_words(options).split()
    assert img2epd(words, photo, tmp_path) == img2epd(typed, photo, tmp_path)


@pytest.mark.parametrize("options,exception", [
    ({"crop": True, "fit": True}, ValueError), ({"crop": 1}, TypeError),
    ({"rotate": 45}, ValueError), ({"rotate": "90"}, TypeError),
    ({"dither": "floyd"}, ValueError), ({"dither": 1}, TypeError),
    ({"colours": "rgb"}, ValueError), ({"colours": "bw", "colors": "bw"}, TypeError),
    ({"threshold": 257}, ValueError), ({"threshold": "high"}, TypeError),
    ({"redness": 0}, ValueError), ({"sharpen": True}, TypeError),
    ({"turn": "left"}, ValueError), ({"turn": False}, TypeError)])
def test_bad_options_raise_before_anything_is_converted(options, exception):
    with pytest.raises(exception):
        epd2in13.convert(Image.new("RGB", (4, 4)), **options)


@pytest.mark.parametrize("image,exception", [
    ("photo.jpg", TypeError), (None, TypeError), (Image.new("RGB", (0, 0)), ValueError)])
def test_what_is_no_picture_raises(image, exception):
    with pytest.raises(exception):
        epd2in13.convert(image)


# ---- The conversion (the core's picture calls) ----

def pattern(mode, size):
    """A picture with black, white, red and shades in it, in the mode given."""
    width, height = size
    rgb = Image.new("RGB", size, "white")
    rgb.paste((200, 0, 0), (0, 0, max(1, width // 3), max(1, height // 2)))
    rgb.paste((20, 20, 20), (width // 2, height // 2, width, height))
    gradient = Image.linear_gradient("L").resize((max(1, width // 4), height))
    rgb.paste(Image.merge("RGB", [gradient] * 3), (width // 3, 0))
    if mode == "RGBA":
        image = rgb.convert("RGBA")
        image.putalpha(Image.linear_gradient("L").resize(size))
        return image
    if mode == "I;16":
        return rgb.convert("L").point(lambda v: v * 257, "I").convert("I;16")
    if mode == "P":
        return rgb.convert("P", palette=Image.ADAPTIVE, colors=16)
    return rgb.convert(mode)


@pytest.mark.parametrize("size", [(1, 1), (250, 122), (122, 250), (97, 3001), (4000, 3000)])
@pytest.mark.parametrize("mode", ["1", "L", "P", "RGB", "RGBA", "I;16"])
def test_a_picture_of_every_mode_and_size_converts_as_img2epd_converts_it(tmp_path, mode, size):
    image = pattern(mode, size)
    image.save(tmp_path / "picture.png")  # lossless in each of these modes
    for options, typed in (({}, []), ({"crop": True, "dither": "ordered"}, ["--crop", "--dither", "ordered"])):
        bw, red = epd2in13.convert(image, **options)
        assert bw + red == img2epd(typed, tmp_path / "picture.png", tmp_path)


def test_a_pillow_picture_lands_on_the_glass_where_it_was_drawn(header):
    image = Image.new("RGB", (250, 122), "white")
    image.paste((0, 0, 0), (10, 5, 20, 10))
    image.paste((200, 0, 0), (200, 100, 230, 121))
    with epd2in13.Panel() as panel:
        panel.show(image, dither="none")
    assert emulator.last_frame().tobytes() == image.tobytes()


def test_a_partial_refresh_of_a_picture_changes_its_box_only(header):
    image = Image.new("RGB", (122, 250), "white")
    with epd2in13.Panel() as panel:
        panel.show(image, portrait=True)
        image.paste((0, 0, 0), (0, 0, 122, 250))
        panel.show(image, mode="partial", box=(0, 0, 8, 16), portrait=True)
    shown = emulator.last_frame()
    # Portrait (x, y) shows at landscape (y, 121 - x).
    assert shown.getpixel((0, 121)) == (0, 0, 0) and shown.getpixel((17, 121)) == (255, 255, 255)


def test_a_picture_is_drawn_on_a_canvas_where_it_is_placed():
    image = Image.new("RGB", (20, 10), (200, 0, 0))
    canvas = epd2in13.Canvas()
    canvas.picture(30, 40, image, dither="none")
    assert [canvas.at(30, 40), canvas.at(49, 49), canvas.at(29, 40), canvas.at(50, 49)] == \
        ["red", "red", "white", "white"]


def test_convert_returns_the_planes_show_takes(header):
    path = os.path.join(os.environ["EPD_SOURCE_DIR"], "tests", "fixtures", "three_colours.png")
    with Image.open(path) as image, epd2in13.Panel() as panel:
        panel.show(epd2in13.convert(image))
        planes_shown = emulator.last_frame().tobytes()
        panel.show(image)
        assert emulator.last_frame().tobytes() == planes_shown
    # Drawn in the panel's three inks, it is kept exactly; the frames show red as (200, 0, 0).
    inks = {(255, 255, 255): (255, 255, 255), (0, 0, 0): (0, 0, 0), (255, 0, 0): (200, 0, 0)}
    colours, _ = png_colours(path)
    expected = b"".join(bytes(inks[tuple(colours[i:i + 3])]) for i in range(0, len(colours), 3))
    assert expected == planes_shown


# What the conversion's test above hands img2epd as a PNG file is the picture in memory.
def test_pattern_pictures_are_lossless_as_png(tmp_path):
    for mode in ("1", "L", "P", "RGB", "RGBA", "I;16"):
        image = pattern(mode, (31, 17))
        buffer = io.BytesIO()
        image.save(buffer, "PNG")
        buffer.seek(0)
        with Image.open(buffer) as again:
            assert pictures.pixels(again) == pictures.pixels(image), mode


def test_a_portrait_picture_fills_the_landscape_panel_unless_told_not_to():
    tall = Image.new("RGB", (122, 250), "black")
    turned = epd2in13.convert(tall)
    kept = epd2in13.convert(tall, turn="none")
    black = (bytes(15) + b"\x3f") * 250  # every pixel black; the bits past row 121 stay set
    assert turned[0] == black
    assert kept[0] != black and kept == epd2in13.convert(tall, rotate=0)
