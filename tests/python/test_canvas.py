"""The package's Canvas against the C++ canvas (epd2in13.hpp) pixel for pixel, its picture
against its own pixels, and its refusal of bad arguments."""
import random

import pytest

import epd2in13
from conftest import CODES, twin

COLOURS = ("black", "white", "red")
FONTS = (8, 12, 16, 20, 24)
TEXTS = ["Hello", "Z\u00fcrich 21 \u00b0C \u00b1 0.5", "", "\u20ac and \u00df", "a\nb c d e f g",
         "Sunny all day, light wind from the south-west, 3 m/s.",
         b"bytes \xff\xfe malformed", "x" * 300]


def utf8(text):
    return text.encode("utf-8") if isinstance(text, str) else text


def hexed(text):
    return utf8(text).hex() or "-"


def script_line(op):
    name, args = op[0], op[1:]
    if name in ("text", "aligned", "wrapped", "width"):
        return " ".join([name] + [str(a if a is not None else "none") for a in args[:-1]]
                        + [hexed(args[-1])])
    return " ".join([name] + [str(int(a) if isinstance(a, bool) else a) for a in args])


def apply(canvas, op):
    """The op through the package; what it answers, in the twin's words. A coordinate the
    core refuses (beyond -32768 to 32767) raises here and draws nothing, as the C++ call
    returns its error and draws nothing; a refused wrapped text leaves all of it over."""
    try:
        return apply_or_raise(canvas, op)
    except epd2in13.ArgumentError as error:
        assert error.code == CODES["RANGE"]
        return "rest %d" % len(utf8(op[-1])) if op[0] == "wrapped" else None


def apply_or_raise(canvas, op):
    name, args = op[0], op[1:]
    if name == "mirror":
        canvas.mirror(*args)
    elif name == "clear":
        canvas.clear(*args)
    elif name == "pixel":
        canvas.pixel(*args)
    elif name == "line":
        x0, y0, x1, y1, colour, thickness, dotted = args
        canvas.line(x0, y0, x1, y1, colour, thickness=thickness, dotted=dotted)
    elif name == "rectangle":
        canvas.rectangle(*args)
    elif name == "circle":
        canvas.circle(*args)
    elif name == "text":
        x, y, font, ink, background, text = args
        canvas.text(x, y, text, font, ink, None if background == "none" else background)
    elif name == "aligned":
        x, y, box_width, align, font, ink, background, text = args
        canvas.text(x, y, text, font, ink, None if background == "none" else background,
                    box_width=box_width, align=align)
    elif name == "wrapped":
        x, y, box_width, box_height, align, font, ink, background, text = args
        rest = canvas.wrapped_text(x, y, box_width, box_height, text, font, ink,
                                   None if background == "none" else background, align=align)
        return "rest %d" % len(utf8(rest))
    elif name == "width":
        return "width %d" % epd2in13.text_width(args[1], args[0])
    return None


def random_ops(rng, width, height, count):
    def coordinate(side):
        roll = rng.random()
        if roll < 0.05:
            return rng.choice([-2 ** 31, 2 ** 31 - 1, -32768, 32767, -40000, 40000])
        return rng.randint(-30, side + 30)

    def x():
        return coordinate(width)

    def y():
        return coordinate(height)

    ops = []
    for _ in range(count):
        kind = rng.choice(["pixel", "line", "rectangle", "circle", "text", "aligned", "wrapped",
                           "width"])
        colour = rng.choice(COLOURS)
        background = rng.choice(["none", "white", "black"])
        font = rng.choice(FONTS)
        text = rng.choice(TEXTS)
        align = rng.choice(["left", "centre", "right"])
        fill = rng.choice(["outline", "solid"])
        if kind == "pixel":
            ops.append(("pixel", x(), y(), colour))
        elif kind == "line":
            ops.append(("line", x(), y(), x(), y(), colour, rng.randint(0, 5), rng.random() < 0.3))
        elif kind == "rectangle":
            ops.append(("rectangle", x(), y(), x(), y(), colour, fill, rng.randint(0, 5)))
        elif kind == "circle":
            ops.append(("circle", x(), y(), rng.randint(0, 90), colour, fill, rng.randint(0, 4)))
        elif kind == "text":
            ops.append(("text", x(), y(), font, colour, background, text))
        elif kind == "aligned":
            ops.append(("aligned", x(), y(), rng.randint(-5, width + 10), align, font, colour,
                        background, text))
        elif kind == "wrapped":
            ops.append(("wrapped", x(), y(), rng.randint(-5, width), rng.randint(-5, height),
                        align, font, colour, background, text))
        else:
            ops.append(("width", font, text))
    return ops


# The same drawing on a canvas of each geometry: the panel in every turn and mirror, and
# canvases of odd sizes, where the planes' rows end inside a byte.
GEOMETRIES = ([("panel", rotation, mirror) for rotation in (0, 90, 180, 270)
               for mirror in ("none", "left-right", "top-bottom", "both")]
              + [((37, 19), 0, "none"), ((37, 19), 90, "both"), ((1, 1), 270, "none"),
                 ((9, 300), 180, "left-right")])

FIXED_OPS = [
    ("clear", "white"),
    ("pixel", 2, 0, "black"),
    ("line", 4, 4, 29, 109, "black", 1, False),
    ("line", 0, 60, 249, 60, "red", 3, True),
    ("rectangle", 14, 4, 54, 44, "black", "outline", 1),
    ("rectangle", 74, 4, 109, 28, "red", "solid", 2),
    ("circle", 149, 24, 18, "black", "outline", 2),
    ("circle", 215, 24, 18, "red", "solid", 1),
    ("text", 20, 50, 12, "black", "none", "abcdefg"),
    ("text", 40, 70, 20, "red", "white", "2.13\" E-Paper"),
    ("aligned", 0, 6, 250, "centre", 24, "black", "none", "Z\u00fcrich"),
    ("aligned", 0, 90, 120, "right", 16, "black", "black", "far too wide to fit"),
    ("wrapped", 8, 80, 234, 36, "centre", 12, "black", "none", TEXTS[5] * 3),
    ("width", 24, "\u00b0C"),
]


def make_canvas(size, rotation):
    if size == "panel":
        return epd2in13.Canvas(rotation), "panel %d" % rotation
    return (epd2in13.Canvas(rotation, width=size[0], height=size[1]),
            "canvas %d %d %d" % (size[0], size[1], rotation))


@pytest.mark.parametrize("size,rotation,mirror", GEOMETRIES)
def test_canvas_draws_as_the_cxx_canvas(size, rotation, mirror):
    canvas, first_line = make_canvas(size, rotation)
    rng = random.Random("%s %d %s" % (size, rotation, mirror))
    ops = [("mirror", mirror)] + FIXED_OPS + random_ops(rng, canvas.width, canvas.height, 80)
    answers = [answer for answer in (apply(canvas, op) for op in ops) if answer is not None]
    planes, twin_answers = twin([first_line] + [script_line(op) for op in ops])
    assert canvas.planes() == planes
    assert answers == twin_answers


def test_canvas_has_the_size_of_its_turn():
    assert (epd2in13.Canvas().width, epd2in13.Canvas().height) == (250, 122)
    assert (epd2in13.Canvas("portrait").width, epd2in13.Canvas("portrait").height) == (122, 250)
    odd = epd2in13.Canvas(90, width=37, height=19)
    assert (odd.width, odd.height) == (37, 19)
    assert [len(plane) for plane in odd.planes()] == [3 * 37, 3 * 37]  # 19 columns: 3 bytes a row


@pytest.mark.parametrize("size,rotation,mirror", GEOMETRIES)
def test_to_image_shows_each_pixel_as_the_canvas_has_it(size, rotation, mirror):
    canvas, _ = make_canvas(size, rotation)
    canvas.mirror(mirror)
    for op in random_ops(random.Random(rotation), canvas.width, canvas.height, 40):
        apply(canvas, op)
    image = canvas.to_image()
    assert image.size == (canvas.width, canvas.height)
    # Each colour of the picture is one of the canvas's, the same one everywhere.
    names = {}
    for y in range(canvas.height):
        for x in range(canvas.width):
            names.setdefault(image.getpixel((x, y)), set()).add(canvas.at(x, y))
    assert all(len(seen) == 1 for seen in names.values()), names
    assert len({next(iter(seen)) for seen in names.values()}) == len(names)


def test_at_names_the_colours_and_is_none_off_the_canvas():
    canvas = epd2in13.Canvas()
    canvas.pixel(0, 0, "black")
    canvas.pixel(249, 121, "red")
    assert [canvas.at(0, 0), canvas.at(1, 0), canvas.at(249, 121)] == ["black", "white", "red"]
    assert [canvas.at(-1, 0), canvas.at(250, 0), canvas.at(0, 122)] == [None, None, None]


def test_a_copy_has_planes_of_its_own():
    canvas = epd2in13.Canvas(180)
    canvas.mirror("both")
    canvas.rectangle(3, 3, 20, 20, "red", "solid")
    copy = canvas.copy()
    canvas.clear("black")
    assert copy.at(3, 3) == "red" and copy.at(21, 21) == "white"
    copy.pixel(0, 0, "black")  # the copy keeps the mirror: (0, 0) is still its own corner
    assert copy.at(0, 0) == "black"


def test_draw_puts_a_canvas_onto_another_with_or_without_its_white():
    source = epd2in13.Canvas(width=4, height=3)
    source.pixel(0, 0, "red")
    target = epd2in13.Canvas()
    target.clear("black")
    target.draw(10, 20, source, opaque=False)
    assert [target.at(10, 20), target.at(11, 20), target.at(13, 22)] == ["red", "black", "black"]
    target.draw(10, 20, source)
    assert [target.at(10, 20), target.at(11, 20), target.at(13, 22), target.at(14, 22)] == \
        ["red", "white", "white", "black"]


def test_wrapped_text_gives_back_what_did_not_fit_in_the_type_given():
    canvas = epd2in13.Canvas()
    text = "one two three four five six seven eight nine ten"
    rest = canvas.wrapped_text(0, 0, 60, 24, text, 12)  # two lines of 8 cells
    assert isinstance(rest, str) and text.endswith(rest) and 0 < len(rest) < len(text)
    assert canvas.wrapped_text(0, 0, 250, 122, text.encode(), 8) == b""


def test_fonts_are_the_built_in_ones():
    assert [(f.width, f.height) for f in (epd2in13.font8, epd2in13.font12, epd2in13.font16,
                                          epd2in13.font20, epd2in13.font24)] == \
        [(5, 8), (7, 12), (11, 16), (14, 20), (17, 24)]
    assert epd2in13.font(16) is epd2in13.font16
    assert epd2in13.text_width("abc", epd2in13.font24) == epd2in13.text_width("abc", 24) == 51


BAD_ARGUMENTS = [
    (lambda c: c.pixel(1.5, 0, "black"), TypeError),
    (lambda c: c.pixel("1", 0, "black"), TypeError),
    (lambda c: c.pixel(2 ** 31, 0, "black"), ValueError),
    (lambda c: c.line(0, 0, -2 ** 31 - 1, 0, "black"), ValueError),
    (lambda c: c.pixel(0, 0, "blue"), ValueError),
    (lambda c: c.pixel(0, 0, 0), TypeError),
    (lambda c: c.pixel(0, 0, ["black"]), TypeError),
    (lambda c: c.line(0, 0, 5, 5, "black", thickness=-1), ValueError),
    (lambda c: c.line(0, 0, 5, 5, "black", thickness=2 ** 32), ValueError),
    (lambda c: c.line(0, 0, 5, 5, "black", dotted=1), TypeError),
    (lambda c: c.rectangle(0, 0, 5, 5, "black", "filled"), ValueError),
    (lambda c: c.rectangle(0, 0, 5, 5, "black", True), TypeError),
    (lambda c: c.circle(5, 5, -3, "black"), ValueError),
    (lambda c: c.circle(5, 5, None, "black"), TypeError),
    (lambda c: c.text(0, 0, "x", 13), ValueError),
    (lambda c: c.text(0, 0, "x", "24"), TypeError),
    (lambda c: c.text(0, 0, 42, 24), TypeError),
    (lambda c: c.text(0, 0, "lone \ud800 surrogate", 24), ValueError),
    (lambda c: c.text(0, 0, "x", 24, background="grey"), ValueError),
    (lambda c: c.text(0, 0, "x", 24, box_width=100, align="middle"), ValueError),
    (lambda c: c.text(0, 0, "x", 24, box_width=1.0), TypeError),
    (lambda c: c.wrapped_text(0, 0, 10, 10, None, 24), TypeError),
    (lambda c: c.draw(0, 0, "canvas"), TypeError),
    (lambda c: c.mirror("sideways"), ValueError),
    (lambda c: epd2in13.Canvas(45), ValueError),
    (lambda c: epd2in13.Canvas(1.0), TypeError),
    (lambda c: epd2in13.Canvas(width=0, height=5), ValueError),
    (lambda c: epd2in13.Canvas(width=4097, height=5), ValueError),
    (lambda c: epd2in13.Canvas(width=5), TypeError),
    (lambda c: epd2in13.Canvas(width=5.0, height=5), TypeError),
]


@pytest.mark.parametrize("call,exception", BAD_ARGUMENTS)
def test_bad_arguments_raise_and_leave_the_canvas_as_it_was(call, exception):
    canvas = epd2in13.Canvas()
    before = canvas.planes()
    with pytest.raises(exception):
        call(canvas)
    assert canvas.planes() == before


def test_numpy_integers_and_buffers_are_taken():
    numpy = pytest.importorskip("numpy")
    canvas = epd2in13.Canvas()
    canvas.rectangle(numpy.int64(2), numpy.int32(3), numpy.uint8(9), 9, "red", "solid",
                     numpy.uint16(1))
    assert canvas.at(2, 3) == "red" and canvas.at(10, 10) == "white"


def test_text_calls_say_what_they_did_as_the_c_calls_do():
    font = epd2in13.Font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 14)
    canvas = epd2in13.Canvas()
    whole = canvas.text(0, 0, "Gr\u00fc\u00dfe", font)
    assert isinstance(whole, epd2in13.TextResult)
    assert (whole.fitted, whole.rest, whole.cut, whole.ellipsis, whole.lines) == \
        ("Gr\u00fc\u00dfe", "", False, False, 1)
    assert whole.used == len("Gr\u00fc\u00dfe".encode()) and whole.width == canvas.text_width(
        "Gr\u00fc\u00dfe", font)
    # Cut in a box, with and without the ellipsis; the text that fitted is what was drawn.
    long = "Leicht bew\u00f6lkt, am Nachmittag Schauer"
    cut = canvas.text(0, 20, long, font, box_width=80)
    assert cut.cut and not cut.ellipsis and long.startswith(cut.fitted) and cut.rest
    assert cut.fitted + cut.rest == long and cut.width <= 80
    dotted = canvas.text_box(0, 40, long, font, width=80, ellipsis=True)
    assert dotted.cut and dotted.ellipsis and dotted.width <= 80
    # Wrapped into a box of two lines: what is left over comes back, in the type given.
    wrapped = canvas.text_box(0, 60, long.encode(), font, width=120, height=34)
    assert wrapped.lines == 2 and wrapped.cut and isinstance(wrapped.rest, bytes)
    assert wrapped.fitted + wrapped.rest == long.encode()
    # A character no font has is counted.
    missing = canvas.text(0, 100, "a\u4e2db", font)
    assert missing.missing == 1 and not missing.cut
    assert repr(font) == "<epd2in13 font DejaVuSans.ttf at 14 px>"  # the size asked
