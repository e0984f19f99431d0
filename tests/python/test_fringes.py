"""Red and white edges as Pillow draws them: white text anti-aliased on a red bar, a red logo
blurred soft, each on its own and inside a grainy photo (which the converter dithers), and a
grey ramp, converted with the default options. Among the pixels within CIELAB 10 of the sRGB
segment from red (the panel's or pure red) to white at most 0.5 % may be black, and a grey
is never red. CIELAB is worked out here from the CIE's definitions."""
import bisect
import math
import os
import random

import pytest
from PIL import Image, ImageDraw, ImageFilter, ImageFont

import epd2in13

SIZE = (250, 122)
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
PANEL_RED, PURE_RED, WHITE = (200, 0, 0), (255, 0, 0), (255, 255, 255)


# ---- CIELAB (D65), from the sRGB and CIE definitions ----

def _decoded(v):
    v /= 255.0
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def _f(t):
    return t ** (1.0 / 3.0) if t > (6.0 / 29.0) ** 3 else t / (3 * (6.0 / 29.0) ** 2) + 4.0 / 29.0


def cielab(rgb):
    r, g, b = (_decoded(v) for v in rgb)
    x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047
    y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b
    z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883
    return 116 * _f(y) - 16, 500 * (_f(x) - _f(y)), 200 * (_f(y) - _f(z))


def _segment(red, steps=1024):
    """The segment from red to white in sRGB values, as CIELAB points ordered by L."""
    return sorted(cielab(tuple(c + (255 - c) * k / steps for c in red)) for k in range(steps + 1))


SEGMENTS = [_segment(PANEL_RED), _segment(PURE_RED)]
_near = {}


def to_red_white(rgb):
    """The least CIELAB distance from rgb to either red-white segment (beyond 10: 11)."""
    if rgb not in _near:
        lab = cielab(rgb)
        best = 11.0
        for points in SEGMENTS:  # only points within 10 in L can be within 10
            start = bisect.bisect_left(points, (lab[0] - 10,))
            for point in points[start:bisect.bisect_right(points, (lab[0] + 10,))]:
                best = min(best, math.dist(lab, point))
        _near[rgb] = best
    return _near[rgb]


def to_greys(rgb):
    lightness, a, b = cielab(rgb)
    return math.hypot(max(0.0, -lightness, lightness - 100), a, b)


# ---- Pictures drawn here ----

def text_on_red(red):
    """White text at four sizes on a bar of red."""
    image = Image.new("RGB", SIZE, red)
    draw = ImageDraw.Draw(image)
    y = 2
    for size in (11, 16, 26, 42):
        draw.text((4, y), "Sale 30% off", fill=WHITE, font=ImageFont.truetype(BOLD, size))
        y += size + 4
    return image


def soft_logo():
    """A red ring and disc on white, blurred."""
    image = Image.new("RGB", SIZE, WHITE)
    draw = ImageDraw.Draw(image)
    draw.ellipse((20, 10, 122, 112), fill=PURE_RED)
    draw.ellipse((45, 35, 97, 87), fill=WHITE)
    draw.rectangle((140, 30, 230, 92), fill=PURE_RED)
    return image.filter(ImageFilter.GaussianBlur(3))


def in_grain(picture):
    """The picture's middle inside a photo-like grain of greens and blues (a few levels of
    each, far from red, white and the greys)."""
    rng = random.Random(7)
    grain = Image.new("RGB", SIZE)
    grain.putdata([(rng.randrange(4) * 16, 70 + rng.randrange(5) * 24, 70 + rng.randrange(5) * 24)
                   for _ in range(SIZE[0] * SIZE[1])])
    box = (40, 14, 210, 108)
    grain.paste(picture.crop(box), box[:2])
    return grain


def grey_ramp():
    image = Image.new("RGB", SIZE, WHITE)
    draw = ImageDraw.Draw(image)
    for step in range(10):
        v = round(step * 255 / 9)
        draw.rectangle((step * 25, 0, step * 25 + 24, SIZE[1]), fill=(v, v, v))
    return image


def shown(picture, **options):
    canvas = epd2in13.Canvas()
    canvas.picture(0, 0, picture, **options)
    return list(canvas.to_image().getdata())


BLACK = (0, 0, 0)
RED_SHOWN = epd2in13.canvas.RED_RGB


@pytest.fixture(scope="module")
def font():
    if not os.path.exists(BOLD):
        pytest.skip("needs fonts-dejavu-core (scripts/deps.sh test installs it)")


CASES = [
    ("white text on the panel's red", lambda: text_on_red(PANEL_RED), False),
    ("white text on pure red", lambda: text_on_red(PURE_RED), False),
    ("a red logo with soft edges", soft_logo, True),
    ("white text on the panel's red inside a photo", lambda: in_grain(text_on_red(PANEL_RED)), True),
    ("white text on pure red inside a photo", lambda: in_grain(text_on_red(PURE_RED)), True),
    ("a soft red logo inside a photo", lambda: in_grain(soft_logo()), True),
]


@pytest.mark.parametrize("what,draw,dithered", CASES, ids=[c[0] for c in CASES])
def test_red_and_white_edges_are_red_or_white_never_black(font, what, draw, dithered):
    picture = draw()
    got = shown(picture)
    # The converter dithers it (or not) as meant: its own choice is the same as asking.
    assert (got == shown(picture, dither="fs")) == dithered
    assert (got == shown(picture, dither="none")) != dithered
    edges = black = red = 0
    for source, ink in zip(picture.getdata(), got):
        red += ink == RED_SHOWN
        if source in (WHITE, PANEL_RED, PURE_RED):
            continue
        if to_red_white(source) <= 10:
            edges += 1
            black += ink == BLACK
        elif to_greys(source) <= 10:
            assert ink != RED_SHOWN, "a grey %s turned red" % (source,)
    assert edges > 300, "the picture has the edges it is meant to"
    assert red > 1000
    assert black * 1000 <= edges * 5, "%s: %d of %d edge pixels black" % (what, black, edges)


def test_a_grey_ramp_keeps_its_steps_in_order_with_no_red():
    picture = grey_ramp()
    got = shown(picture)
    assert got == shown(picture, dither="fs")  # dithered
    assert all(to_greys(c) <= 10 for c in set(picture.getdata()))
    shares = []
    for step in range(10):
        column = [got[y * SIZE[0] + x] for y in range(SIZE[1]) for x in range(step * 25, step * 25 + 25)]
        assert RED_SHOWN not in column, "step %d has red" % step
        shares.append(column.count(BLACK) / len(column))
    assert shares == sorted(shares, reverse=True) and shares[0] > 0.9 and shares[-1] == 0
