"""Canvases: two planes and how they are turned, drawn on with the core's calls under the
C++ canvas's names, and the built-in fonts.

Coordinates are canvas pixels, x to the right and y down; every shape lands exactly on the
pixels given, and what falls off the canvas is cut. Colours are "black", "white" and "red".
"""
import ctypes
import os
import warnings
from typing import (TYPE_CHECKING, Any, Dict, Mapping, NamedTuple, Optional, Sequence, Tuple,
                    TypeVar, Union, cast)

from . import _checks, _library
from .errors import Error, Note, note_texts

if TYPE_CHECKING:
    from PIL import Image  # type: ignore[import]  # Debian's Pillow has no type information

# What the drawing calls take: a colour's name, a font or a built-in font's height, text as
# str or UTF-8 bytes, a turn in degrees or by name.
Colour = str
FontArgument = Union["Font", int]
Text = Union[str, bytes, bytearray]
Rotation = Union[int, str]
TextT = TypeVar("TextT", str, bytes, bytearray)

_ELLIPSIS = 1  # EPD_TEXT_ELLIPSIS


class TextResult(NamedTuple):
    """What a text call did, as the C and C++ calls say it. fitted and rest are of the type
    the text was given in (str or bytes)."""
    width: int      # the widest line laid out, in pixels (its advance)
    lines: int      # lines laid out
    used: int       # bytes of the text (as UTF-8) laid out
    fitted: Text    # the text laid out
    rest: Text      # what did not fit ("" when all did)
    missing: int    # characters no font of the chain has, drawn as boxes
    cut: bool       # anything did not fit: a line cut short, text left over, or a line
                    # without a box running off the canvas
    ellipsis: bool  # the cut line ends with an ellipsis

_lib = _library.lib
_I32_MIN = _checks.INT32_MIN
_I32_MAX = _checks.INT32_MAX
_U32_MAX = _checks.UINT32_MAX

COLOURS = {"black": 0, "white": 1, "red": 2}
_COLOUR_NAMES = {value: name for name, value in COLOURS.items()}
# Text background: None leaves what is under a glyph's blank pixels (red is none of them).
_BACKGROUNDS = {None: -1, "black": 0, "white": 1}
_FILLS = {"outline": 0, "solid": 1}
_ALIGNS = {"left": 0, "centre": 1, "center": 1, "right": 2}
_MIRRORS = {"none": 0, "left-right": 1, "top-bottom": 2, "both": 3}
ROTATIONS = {0: 0, 90: 90, 180: 180, 270: 270, "portrait": 0, "landscape": 90,
             "portrait-flipped": 180, "landscape-flipped": 270}
_PANEL_SIZE = {0: (122, 250), 90: (250, 122), 180: (122, 250), 270: (250, 122)}

# The panel's colours as the emulator's pictures show them (a deep red).
WHITE_RGB = (255, 255, 255)
BLACK_RGB = (0, 0, 0)
RED_RGB = (200, 0, 0)


class Font:
    """A font: one of the built-in ones (fonts[8] ... fonts[24], every character one cell of
    width x height pixels), or a font file at a pixel size, Font(path, size): TrueType,
    OpenType and the bitmap formats FreeType reads (PCF, BDF), drawn 1-bit as Pillow draws a
    mode "1" image with the same font and size, with (x, y) the line's left end at the
    ascender; shaped (kerning, ligatures, Arabic, Devanagari, right to left). A loaded font is
    for one thread at a time.

    A font by name, Font("DejaVu Sans", 14) or Font("DejaVu Sans:bold", 14), is found through
    fontconfig: a string that contains a "/", names an existing file or ends in a font file's
    suffix (".ttf", ".otf", ...) is a path, anything else a fontconfig pattern. A family that
    no installed font has raises Error with E_NO_SUCH_FONT, never a stand-in."""

    def __init__(self, path: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"],
                 size: int) -> None:
        if not isinstance(path, (str, bytes)) and not hasattr(path, "__fspath__"):
            raise TypeError("a font file's path or a font's name is needed, not %s"
                            % type(path).__name__)
        size = _checks.integer(size, "size", 1, 1024)
        encoded = os.fsencode(path)
        if b"\0" in encoded:
            raise ValueError("a path has no zero byte in it")
        handle = ctypes.c_void_p()
        code = _lib.epd_font_load(encoded, size, ctypes.byref(handle))
        if code < 0:
            raise Error(code, detail=os.fsdecode(encoded))
        self._handle = handle
        self._loaded = True
        self._fallback: Optional[Font] = None
        self.name = os.path.basename(os.fsdecode(encoded))
        self.size = size  # the pixel size asked for
        self.width: int = _lib.epd_font_width(handle)    # the widest advance
        self.height: int = _lib.epd_font_height(handle)  # from one baseline to the next
        # What it cannot draw as asked: told once, as this font is made.
        self.notes: Tuple[str, ...] = tuple(note_texts(_lib.epd_font_notes(handle)))
        for text in self.notes:
            warnings.warn(Note("%s: %s" % (self.name, text)), stacklevel=2)

    @classmethod
    def _builtin(cls, handle: int, name: str) -> "Font":
        font = cls.__new__(cls)
        font._handle = ctypes.c_void_p(handle)
        font._loaded = False
        font._fallback = None
        font.name = name
        font.width = _lib.epd_font_width(handle)
        font.height = _lib.epd_font_height(handle)
        font.notes = ()
        font.size = font.height
        return font

    def set_fallback(self, font: "Font") -> None:
        """Characters this font lacks are taken from `font` (a loaded one), and from its
        fallback in turn."""
        if font.__class__ is not Font:
            raise TypeError("a fallback is an epd2in13.Font, not %s" % type(font).__name__)
        code = _lib.epd_font_set_fallback(self._handle, font._handle)
        if code < 0:
            raise Error(code)
        self._fallback = font  # kept alive as long as this font draws with it

    def __del__(self) -> None:
        if getattr(self, "_loaded", False) and _lib is not None:
            self._loaded = False
            _lib.epd_font_free(self._handle)

    # A font is read only: a copy is the font itself; two objects would free it twice.
    def __copy__(self) -> "Font":
        return self

    def __deepcopy__(self, memo: Dict[int, object]) -> "Font":
        return self

    def __reduce__(self) -> str:
        raise TypeError("an epd2in13.Font cannot be pickled: load it again from its file")

    def __repr__(self) -> str:
        if self._loaded:
            return "<epd2in13 font %s at %d px>" % (self.name, self.size)
        return "<epd2in13 font %s: %d x %d cells>" % (self.name, self.width, self.height)


fonts = {height: Font._builtin(_lib.epd_font(height), "font%d" % height)
         for height in (8, 12, 16, 20, 24)}
# A font argument's handle by the font or its height: the drawing calls' usual case.
_FONT_HANDLES: Dict[object, ctypes.c_void_p] = dict(
    [(height, f._handle) for height, f in fonts.items()]
    + [(f, f._handle) for f in fonts.values()])


def font(height: int) -> Font:
    """The built-in font of that height: 8, 12, 16, 20 or 24 pixels."""
    return _font(height)


def _font(value: object) -> Font:
    """A font argument's handle holder: a Font, or the height of a built-in one."""
    if value.__class__ is Font:
        return cast(Font, value)
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("font must be an epd2in13 font or the height of a built-in one "
                        "(8, 12, 16, 20, 24), not %r" % (value,))
    try:
        return fonts[value]
    except KeyError:
        raise ValueError("there is no built-in font %d pixels high (8, 12, 16, 20, 24)"
                         % value) from None


def _colour(value: object, name: str = "colour") -> int:
    try:
        return COLOURS[cast(str, value)]
    except (KeyError, TypeError):
        return _checks.choice(value, name, COLOURS)


def _word(choices: Mapping[Any, int], value: object, name: str) -> int:
    """The C value of a word of choices (fill, align, background)."""
    try:
        return choices[value]
    except (KeyError, TypeError):
        return _checks.choice(value, name, choices)


def _font_handle(value: object) -> ctypes.c_void_p:
    try:
        return _FONT_HANDLES[value]
    except (KeyError, TypeError):
        return _font(value)._handle


def _coordinates(values: Tuple[Any, ...], names: Sequence[str]) -> Tuple[int, ...]:
    """Coordinates as C int32s: plain ints in range, the calls' usual case, as they are."""
    for value in values:
        if value.__class__ is not int or value < _I32_MIN or value > _I32_MAX:
            return tuple(_checks.integer(value, name) for value, name in zip(values, names))
    return values


def _thickness(value: object, name: str = "thickness") -> int:
    if isinstance(value, int) and value.__class__ is int and 0 <= value <= _U32_MAX:
        return value
    return _checks.unsigned(value, name)


def _text_bytes(text: object) -> bytes:
    data = text.encode("utf-8") if isinstance(text, str) else _checks.utf8(text)
    if len(data) > _I32_MAX:
        raise ValueError("text longer than %d bytes" % _I32_MAX)
    return data


def _rotation(value: object) -> int:
    if isinstance(value, bool):
        raise TypeError("rotation must be 0, 90, 180, 270 or a name, not %r" % (value,))
    try:
        return ROTATIONS[cast(Rotation, value)]
    except (KeyError, TypeError):
        pass
    if isinstance(value, (int, str)):
        raise ValueError("rotation must be 0, 90, 180 or 270 (or 'portrait', 'landscape', "
                         "'portrait-flipped', 'landscape-flipped'), not %r" % (value,))
    raise TypeError("rotation must be 0, 90, 180, 270 or a name, not %s" % type(value).__name__)


class Canvas:
    """Two planes and how they are turned: white when made.

    Canvas() is the panel seen in landscape, 250 x 122; Canvas("portrait") 122 x 250.
    Canvas(width=W, height=H) is any size up to 4096 a side (unturned unless a rotation is
    given), for pictures to draw onto another canvas.
    """

    def __init__(self, rotation: Optional[Rotation] = None, *, width: Optional[int] = None,
                 height: Optional[int] = None) -> None:
        self._handle: Optional[ctypes.c_void_p] = None
        if (width is None) != (height is None):
            raise TypeError("give both width and height, or neither")
        if width is None:
            self.rotation = _rotation(90 if rotation is None else rotation)
            width, height = _PANEL_SIZE[self.rotation]
        else:
            self.rotation = _rotation(0 if rotation is None else rotation)
            width = _checks.integer(width, "width")
            height = _checks.integer(height, "height")
        self._plane_bytes: int = _lib.epd_canvas_plane_bytes(width, height, self.rotation)
        if self._plane_bytes == 0:
            raise ValueError("a canvas is 1 to 4096 pixels a side, not %d x %d" % (width, height))
        handle = ctypes.c_void_p()
        result = _lib.epd_canvas_new(width, height, self.rotation, ctypes.byref(handle))
        if result < 0:
            raise Error(result)
        self._adopt(handle, width, height)

    def _adopt(self, handle: ctypes.c_void_p, width: int, height: int) -> None:
        self._handle = handle
        self._width = width
        self._height = height
        self._mirror = "none"

    @classmethod
    def _over(cls, handle: ctypes.c_void_p, width: int, height: int, rotation: int,
              plane_bytes: int) -> "Canvas":
        """A canvas of the core's made elsewhere (over planes of the caller's)."""
        canvas = cls.__new__(cls)
        canvas.rotation = rotation
        canvas._plane_bytes = plane_bytes
        canvas._adopt(handle, width, height)
        return canvas

    def __del__(self) -> None:
        handle, self._handle = getattr(self, "_handle", None), None
        if handle is not None and _lib is not None:
            _lib.epd_canvas_free(handle)

    def __repr__(self) -> str:
        return "<epd2in13.Canvas %d x %d, rotation %d>" % (self._width, self._height, self.rotation)

    @property
    def width(self) -> int:
        return self._width

    @property
    def height(self) -> int:
        return self._height

    def copy(self) -> "Canvas":
        """A canvas of its own with the same pixels, turn and mirror."""
        handle = ctypes.c_void_p()
        result = _lib.epd_canvas_copy(self._handle, ctypes.byref(handle))
        if result < 0:
            raise Error(result)
        copy = Canvas._over(handle, self._width, self._height, self.rotation, self._plane_bytes)
        copy._mirror = self._mirror
        return copy

    __copy__ = copy

    def __deepcopy__(self, memo: Dict[int, object]) -> "Canvas":
        return self.copy()

    def __reduce__(self) -> str:
        raise TypeError("an epd2in13.Canvas cannot be pickled: send canvas.planes() instead")

    def mirror(self, mirror: str) -> None:
        """Mirrors what is drawn from now on: "none", "left-right", "top-bottom" or "both"."""
        value = _checks.choice(mirror, "mirror", _MIRRORS)
        _lib.epd_canvas_set_mirror(self._handle, value)
        self._mirror = mirror

    def clear(self, colour: Colour = "white") -> None:
        """The whole canvas in one colour."""
        result = _lib.epd_canvas_clear(self._handle, _colour(colour))
        if result < 0:
            raise Error(result)

    def pixel(self, x: int, y: int, colour: Colour) -> None:
        x, y = _coordinates((x, y), ("x", "y"))
        result = _lib.epd_canvas_pixel(self._handle, x, y, _colour(colour))
        if result < 0:
            raise Error(result)

    def at(self, x: int, y: int) -> Optional[Colour]:
        """The colour at (x, y): "black", "white" or "red"; None off the canvas."""
        x, y = _coordinates((x, y), ("x", "y"))
        result = _lib.epd_canvas_get(self._handle, x, y)
        return _COLOUR_NAMES.get(result)

    def line(self, x0: int, y0: int, x1: int, y1: int, colour: Colour, thickness: int = 1,
             dotted: bool = False) -> None:
        """From (x0, y0) to (x1, y1), both ends included; thickness grows around the line."""
        x0, y0, x1, y1 = _coordinates((x0, y0, x1, y1), ("x0", "y0", "x1", "y1"))
        if dotted is not False and dotted is not True:
            _checks.flag(dotted, "dotted")
        result = _lib.epd_canvas_line(self._handle, x0, y0, x1, y1, _colour(colour),
                                      _thickness(thickness), 1 if dotted else 0)
        if result < 0:
            raise Error(result)

    def rectangle(self, x0: int, y0: int, x1: int, y1: int, colour: Colour, fill: str = "outline",
                  thickness: int = 1) -> None:
        """Corners (x0, y0) and (x1, y1), both inside: an outline through both, or "solid"."""
        x0, y0, x1, y1 = _coordinates((x0, y0, x1, y1), ("x0", "y0", "x1", "y1"))
        result = _lib.epd_canvas_rectangle(self._handle, x0, y0, x1, y1, _colour(colour),
                                           _word(_FILLS, fill, "fill"), _thickness(thickness))
        if result < 0:
            raise Error(result)

    def circle(self, xc: int, yc: int, radius: int, colour: Colour, fill: str = "outline",
               thickness: int = 1) -> None:
        xc, yc = _coordinates((xc, yc), ("xc", "yc"))
        result = _lib.epd_canvas_circle(self._handle, xc, yc, _thickness(radius, "radius"),
                                        _colour(colour), _word(_FILLS, fill, "fill"),
                                        _thickness(thickness))
        if result < 0:
            raise Error(result)

    def draw(self, x: int, y: int, source: "Canvas", opaque: bool = True) -> None:
        """Another canvas at (x, y): its white covers what is under it when opaque."""
        if not isinstance(source, Canvas):
            raise TypeError("source must be an epd2in13.Canvas, not %s" % type(source).__name__)
        x, y = _coordinates((x, y), ("x", "y"))
        result = _lib.epd_canvas_draw(self._handle, x, y, source._handle,
                                      1 if _checks.flag(opaque, "opaque") else 0)
        if result < 0:
            raise Error(result)

    def text(self, x: int, y: int, text: Text, font: FontArgument, ink: Colour = "black",
             background: Optional[Colour] = None, *, box_width: Optional[int] = None,
             align: str = "left") -> TextResult:
        """One line of text (str, or UTF-8 bytes), its first cell's top-left at (x, y); cut at
        the canvas's edge. With box_width: set "left", "centre" or "right" in the box from x
        over box_width pixels, cut to whole cells at its right. background: None (what is
        under the glyphs shows through) or a colour. Returns what it did (TextResult)."""
        width = None if box_width is None else _checks.integer(box_width, "box_width")
        return self.text_box(x, y, text, font, ink, background, width=width, align=align)

    def text_box(self, x: int, y: int, text: Text, font: FontArgument, ink: Colour = "black",
                 background: Optional[Colour] = None, *, width: Optional[int] = None,
                 height: int = 0, align: str = "left", ellipsis: bool = False) -> TextResult:
        """Every text call in one, as epd_canvas_text_box: height 0 is one line in the box
        from x over `width` pixels (None: no box, the line runs on to the canvas's edge), cut
        at a character when too wide; height above 0 wraps the text into the box of width x
        height. ellipsis: a cut line ends with "\u2026" ("..." where no font has one).
        Returns what it did (TextResult)."""
        x, y = _coordinates((x, y), ("x", "y"))
        box_width = -1 if width is None else _checks.integer(width, "width")
        box_height = _checks.integer(height, "height", 0)
        data = _text_bytes(text)
        flags = _ELLIPSIS if _checks.flag(ellipsis, "ellipsis") else 0
        result = _library.TextResult()
        _lib.epd_text_result_init(ctypes.byref(result))
        code = _lib.epd_canvas_text_box(
            self._handle, x, y, box_width, box_height, _word(_ALIGNS, align, "align"), flags,
            data, len(data), _font_handle(font), _colour(ink, "ink"),
            _word(_BACKGROUNDS, background, "background"), ctypes.byref(result))
        if code < 0:
            raise Error(code)
        fitted, rest = _split(text, data, result.used)
        return TextResult(result.width, result.lines, result.used, fitted, rest, result.missing,
                          bool(result.cut), bool(result.cut) and bool(flags))

    def wrapped_text(self, x: int, y: int, box_width: int, box_height: int, text: TextT,
                     font: FontArgument, ink: Colour = "black",
                     background: Optional[Colour] = None, *, align: str = "left") -> TextT:
        """Word-wrapped into the box; returns the part of text that did not fit ("" when all
        did), of the type given (str or bytes)."""
        x, y, box_width, box_height = _coordinates(
            (x, y, box_width, box_height), ("x", "y", "box_width", "box_height"))
        data = _text_bytes(text)
        used: int = _lib.epd_canvas_text_wrapped(
            self._handle, x, y, box_width, box_height, _word(_ALIGNS, align, "align"),
            data, len(data), _font_handle(font), _colour(ink, "ink"),
            _word(_BACKGROUNDS, background, "background"))
        if used < 0:
            raise Error(used)
        return cast(TextT, _split(text, data, used)[1])

    @staticmethod
    def text_width(text: Text, font: FontArgument) -> int:
        """The width of the text in pixels."""
        data = _text_bytes(text)
        return int(_lib.epd_text_width(data, len(data), _font_handle(font)))

    def picture(self, x: int, y: int, image: "Image.Image", **options: Any) -> None:
        """A PIL.Image converted by the library's own converter and drawn at (x, y), with the
        converter's options as keyword arguments (see epd2in13.convert)."""
        from . import pictures
        x, y = _coordinates((x, y), ("x", "y"))
        pictures.draw(self, x, y, image, options)

    def planes(self) -> Tuple[bytes, bytes]:
        """The canvas's own two planes as bytes: rows of the unturned canvas, most
        significant bit leftmost; black/white plane bit 0 black, red plane bit 0 red. (Not
        the converter's layout, which Panel.show takes as planes: show the canvas itself.)"""
        return (ctypes.string_at(_lib.epd_canvas_bw(self._handle), self._plane_bytes),
                ctypes.string_at(_lib.epd_canvas_red(self._handle), self._plane_bytes))

    def to_image(self) -> "Image.Image":
        """What the canvas shows, as a PIL.Image (mode RGB, width x height), in the panel's
        colours as the emulator's pictures have them: red shows over black."""
        from PIL import Image

        turns = getattr(Image, "Transpose", Image)  # Pillow before 9.1 has the names on Image
        bw, red = self.planes()
        turned = self.rotation in (90, 270)
        size = (self._height, self._width) if turned else (self._width, self._height)
        white_mask = Image.frombytes("1", size, bw)
        red_mask = Image.frombytes("1", size, red, "raw", "1;I")  # a 0 bit is red
        image = Image.new("RGB", size, BLACK_RGB)
        image.paste(WHITE_RGB, mask=white_mask)
        image.paste(RED_RGB, mask=red_mask)
        # The planes are the canvas turned, then mirrored: undo the mirror, then the turn.
        if self._mirror in ("left-right", "both"):
            image = image.transpose(turns.FLIP_LEFT_RIGHT)
        if self._mirror in ("top-bottom", "both"):
            image = image.transpose(turns.FLIP_TOP_BOTTOM)
        turn = {90: turns.ROTATE_90, 180: turns.ROTATE_180,
                270: turns.ROTATE_270}.get(self.rotation)
        return image.transpose(turn) if turn is not None else image


def _split(text: Text, data: bytes, used: int) -> Tuple[Text, Text]:
    """The text laid out and the rest, each of the type the text was given in."""
    if isinstance(text, str):
        return data[:used].decode("utf-8", "replace"), data[used:].decode("utf-8", "replace")
    return type(text)(data[:used]), type(text)(data[used:])


def text_width(text: Text, font: FontArgument) -> int:
    """The width of the text in pixels, in a font or a built-in font's height."""
    return Canvas.text_width(text, font)
