"""--once --out: each widget draws in its own box and nowhere else, from its source's value,
held against the frame's pixels."""
import json
import os

import pytest

from PIL import Image

from conftest import BLACK, RED, WHITE, colours_in, count, ink_columns

BOX = "x = {x}\ny = {y}\nwidth = {w}\nheight = {h}\n"


def widget(kind, x, y, w, h, **keys):
    lines = ["[[widget]]", 'type = "%s"' % kind, BOX.format(x=x, y=y, w=w, h=h).strip()]
    for k, v in keys.items():
        lines.append("%s = %s" % (k, json.dumps(v) if not isinstance(v, bool) else str(v).lower()))
    return "\n".join(lines) + "\n"


ROOM = '[[source]]\nname = "room"\ntype = "file"\npath = "room.json"\n'


def test_each_widget_stays_in_its_box(folder):
    folder.write("room.json", json.dumps({"temp": 21.46, "humidity": 50, "sky": {"text": "rain"}}))
    folder.write("photo.png", b"")
    Image.new("RGB", (40, 40), (0, 0, 0)).save(str(folder.path / "photo.png"))
    boxes = {"text": (0, 0, 120, 16), "value": (0, 20, 120, 24), "bar": (0, 50, 120, 10), "rule": (0, 64, 120, 5),
             "qr": (190, 0, 60, 60), "picture": (130, 70, 40, 40), "clock": (130, 0, 55, 16)}
    layout = ROOM + widget("text", *boxes["text"], text="{room.sky.text}") + \
        widget("value", *boxes["value"], size=24, value="room.temp", format=".1f", unit="C") + \
        widget("bar", *boxes["bar"], value="room.humidity") + widget("rule", *boxes["rule"], thickness=3) + \
        widget("qr", *boxes["qr"], text="https://example.org/") + \
        widget("picture", *boxes["picture"], path="photo.png") + widget("clock", *boxes["clock"], format="%H:%M")
    picture, _ = folder.render(layout)
    inside = set()
    for name, (x, y, w, h) in boxes.items():
        assert count(picture, (x, y, w, h), BLACK) > 0, name
        inside |= {(i, j) for i in range(x, x + w) for j in range(y, y + h)}
    outside = [(i, j) for i in range(250) for j in range(122) if (i, j) not in inside]
    assert all(picture.getpixel(p) == WHITE for p in outside)
    # The bar is half full: its fill ends near the middle of its inside.
    bx, by, bw, bh = boxes["bar"]
    filled = [i for i in range(bx + 2, bx + bw - 2) if picture.getpixel((i, by + bh // 2)) == BLACK]
    assert abs(len(filled) - (bw - 4) / 2) <= 1
    # The rule is three pixels thick across its box's middle.
    rx, ry, rw, rh = boxes["rule"]
    assert [picture.getpixel((rx + 5, ry + k)) for k in range(rh)] == [WHITE, BLACK, BLACK, BLACK, WHITE]
    # The picture is black all over its box.
    assert colours_in(picture, boxes["picture"]) == {BLACK}


def test_a_value_outside_its_warnings_is_red(folder):
    folder.write("room.json", '{"a": 30, "b": 20, "c": -5}')
    layout = ROOM + widget("value", 0, 0, 80, 24, size=24, value="room.a", warn_above=25) + \
        widget("value", 0, 30, 80, 24, size=24, value="room.b", warn_above=25, warn_below=0) + \
        widget("value", 0, 60, 80, 24, size=24, value="room.c", warn_below=0) + \
        widget("bar", 100, 0, 100, 10, value="room.a", max=40, warn_above=25)
    picture, _ = folder.render(layout)
    assert colours_in(picture, (0, 0, 80, 24)) == {WHITE, RED}
    assert colours_in(picture, (0, 30, 80, 24)) == {WHITE, BLACK}
    assert colours_in(picture, (0, 60, 80, 24)) == {WHITE, RED}
    assert RED in colours_in(picture, (100, 0, 100, 10))


def test_text_aligns_wraps_and_ends_cut_lines_with_an_ellipsis(folder):
    folder.write("room.json", '{"t": "abc"}')
    long_text = "word " * 30
    layout = ROOM + widget("text", 0, 0, 120, 16, text="{room.t}", align="right") + \
        widget("text", 0, 20, 120, 16, text="{room.t}", align="centre") + \
        widget("text", 0, 40, 120, 16, text=long_text, wrap=False) + \
        widget("text", 130, 0, 120, 64, text=long_text)
    picture, _ = folder.render(layout)
    right = ink_columns(picture, (0, 0, 120, 16))
    centre = ink_columns(picture, (0, 20, 120, 16))
    assert right[1] >= 115 and right[0] > 60
    assert abs((centre[0] + centre[1]) / 2 - 60) <= 3
    # Wrapped: ink on four lines of 16 pixels; one line: ink on one only.
    assert all(count(picture, (130, 16 * k, 120, 16), BLACK) > 0 for k in range(4))
    assert count(picture, (0, 40, 120, 16), BLACK) > 0
    # The cut line ends in an ellipsis: its last ink is three dots on one row near the bottom.
    last = ink_columns(picture, (0, 40, 120, 16))[1]
    dots = [y for y in range(40, 56) if picture.getpixel((last, y)) == BLACK]
    assert len(dots) <= 2 and dots[0] > 48


def test_templates_format_numbers_and_show_dashes_for_what_is_missing(folder, tmp_path):
    folder.write("room.json", '{"t": 21.46}')
    for template, twin in (("{room.t:.1f}", "21.5"), ("{room.t:6.2f}", " 21.46"), ("{room.nothing}", "--"),
                           ("{{room.t}}", "{room.t}"), ("{room.t:>8}", "   21.46")):
        picture, _ = folder.render(ROOM + widget("text", 0, 0, 120, 16, text=template))
        twin_picture, _ = folder.render(widget("text", 0, 0, 120, 16, text=twin.replace("{", "{{").replace("}", "}}")))
        assert list(picture.getdata()) == list(twin_picture.getdata()), template


def test_a_chart_and_a_clock_on_the_virtual_clock(folder):
    folder.write("room.json", '{"t": 5}')
    layout = ROOM + widget("chart", 0, 0, 50, 20, value="room.t", min=0, max=10) + \
        widget("clock", 60, 0, 100, 16, format="%H:%M") + widget("clock", 60, 20, 100, 16, format="%H:%M")
    env = {"EPD_SIM_CLOCK": "virtual"}
    folder.write("layout.toml", layout)
    from conftest import run_dash
    out = []
    for start in ("2027-01-04 08:00", "2027-01-04 21:37"):
        r = run_dash(["--once", "--out", "f.png", "--start", start, "layout.toml"], folder.path, env=env)
        assert r.returncode == 0, r.stderr
        out.append(Image.open(folder.path / "f.png").convert("RGB"))
    assert list(out[0].crop((60, 0, 160, 16)).getdata()) != list(out[1].crop((60, 0, 160, 16)).getdata())
    assert list(out[1].crop((60, 0, 160, 16)).getdata()) == list(out[1].crop((60, 20, 160, 36)).getdata())
    # One value: one point, in the middle of the chart's height, at its right edge.
    assert [(x, y) for x in range(50) for y in range(20) if out[0].getpixel((x, y)) == BLACK] == [(49, 10)]


def test_a_font_by_its_fontconfig_name_is_the_font_file(folder):
    path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    if not os.path.exists(path):
        pytest.skip("needs fonts-dejavu-core")
    by_name, _ = folder.render(widget("text", 0, 0, 200, 30, text="Grüße 21°", font="DejaVu Sans", size=20))
    by_file, _ = folder.render(widget("text", 0, 0, 200, 30, text="Grüße 21°", font=path, size=20))
    built_in, _ = folder.render(widget("text", 0, 0, 200, 30, text="Grüße 21°", size=20))
    assert list(by_name.getdata()) == list(by_file.getdata())
    assert list(by_name.getdata()) != list(built_in.getdata())
