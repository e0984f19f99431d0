"""Font files through the package: drawn where Pillow draws the same font and size into a
mode "1" image (its layout through libraqm, as the core's), and refused when they are no
fonts."""
import os

import pytest
from PIL import Image, ImageDraw, ImageFont, features

import epd2in13

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def inked(canvas):
    return {(x, y) for y in range(canvas.height) for x in range(canvas.width)
            if canvas.at(x, y) != "white"}


def pillow_inked(text, path, size, x, y):
    image = Image.new("1", (250, 122), 1)
    layout = ImageFont.Layout.RAQM if features.check("raqm") else ImageFont.Layout.BASIC
    font = ImageFont.truetype(path, size, layout_engine=layout)
    ImageDraw.Draw(image).text((x, y), text, font=font, fill=0, anchor="la")
    return {(px, py) for py in range(122) for px in range(250) if image.getpixel((px, py)) == 0}


@pytest.mark.parametrize("text", ["Gr\u00fc\u00dfe aus K\u00f6ln \u2013 12 \u00b0C, \u20ac 5",
                                  "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u2014 "
                                  "\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430"])
def test_a_font_file_draws_where_pillow_draws_it(text):
    font = epd2in13.Font(DEJAVU, 17)
    canvas = epd2in13.Canvas()
    canvas.text(5, 20, text, font)
    mine = inked(canvas)
    assert mine and mine == pillow_inked(text, DEJAVU, 17, 5, 20)
    assert epd2in13.text_width(text, font) == pytest.approx(
        ImageFont.truetype(DEJAVU, 17).getlength(text), abs=1)


def test_a_font_file_works_wherever_a_built_in_one_does(tmp_path):
    font = epd2in13.Font(DEJAVU, 14)
    canvas = epd2in13.Canvas()
    canvas.text(0, 0, "centred", font, box_width=250, align="centre")
    rest = canvas.wrapped_text(0, 40, 80, 60, "one two three four five six seven", font)
    assert inked(canvas) and rest and rest.startswith(("four", "five", "six", "seven"))
    missing = epd2in13.Font(os.path.join(os.path.dirname(DEJAVU), "DejaVuSansMono.ttf"), 14)
    missing.set_fallback(font)


def test_what_is_no_font_is_refused(tmp_path):
    not_a_font = tmp_path / "not-a-font.ttf"
    not_a_font.write_bytes(b"no font in here" * 10)
    cases = [(tmp_path / "missing.ttf", epd2in13.E_FILE), (not_a_font, epd2in13.E_FONT),
             (tmp_path, epd2in13.E_FONT)]  # a folder is no font file
    for path, code in cases:
        with pytest.raises(epd2in13.Error) as refused:
            epd2in13.Font(path, 17)
        assert refused.value.code == code, path
    with pytest.raises(TypeError):
        epd2in13.Font(17, 17)
    with pytest.raises(ValueError):
        epd2in13.Font(DEJAVU, 0)
    with pytest.raises(TypeError):
        epd2in13.Font(DEJAVU, 14).set_fallback(12)


def test_a_font_by_name_is_found_through_fontconfig_and_an_unknown_family_is_refused():
    def drawn(font):
        canvas = epd2in13.Canvas()
        canvas.text(2, 2, "Hamburgefonstiv", font)
        return inked(canvas)

    bold_file = os.path.join(os.path.dirname(DEJAVU), "DejaVuSans-Bold.ttf")
    assert drawn(epd2in13.Font("DejaVu Sans:bold", 14)) == drawn(epd2in13.Font(bold_file, 14))
    assert drawn(epd2in13.Font("DejaVu Sans", 14)) == drawn(epd2in13.Font(DEJAVU, 14))
    with pytest.raises(epd2in13.Error) as refused:
        epd2in13.Font("No Such Family Anywhere", 14)
    assert refused.value.code == epd2in13.E_NO_SUCH_FONT
    assert "No Such Family Anywhere" in str(refused.value)


def test_a_font_that_cannot_draw_as_asked_warns_once_as_it_is_made():
    pcf = "/usr/share/fonts/X11/misc/6x13.pcf.gz"  # one strike, 13 pixels
    with pytest.warns(epd2in13.Note, match="no size near") as told:
        far = epd2in13.Font(pcf, 30)
    assert len(told) == 1 and far.notes and "6x13.pcf.gz" in str(told[0].message)
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # any warning fails here
        near = epd2in13.Font(pcf, 14)
        canvas = epd2in13.Canvas()
        for _ in range(3):  # drawing with the noted font tells nothing more
            canvas.text(0, 0, "abc", far)
    assert near.notes == () and epd2in13.font12.notes == ()
