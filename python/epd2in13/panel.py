"""Panels: opened when made, shown canvases, pictures or planes, put to sleep and released
when closed (or when a with block ends)."""
import ctypes
import os
import threading
import warnings
from typing import (TYPE_CHECKING, Any, Callable, Dict, Iterable, List, Literal, Optional,
                    Sequence, Tuple, Type, Union)

from . import _checks, _library
from .canvas import Canvas
from .errors import Error, Note, note_texts

if TYPE_CHECKING:
    from types import TracebackType

    from PIL import Image  # type: ignore[import]  # Debian's Pillow has no type information

    from .emulator import EmulatedPanel

# What a panel shows: a canvas, a PIL.Image, a picture file's path, or two planes of 4000
# bytes (any buffer); a box is (x, y, width, height).
Planes = Sequence[Union[bytes, bytearray, memoryview]]
Path = Union[str, "os.PathLike[str]"]
Showable = Union[Canvas, "Image.Image", Path, Planes]
Box = Sequence[int]

_lib = _library.lib

_MODES = {"full": 0, "fast": 1, "partial": 2, "base": 3}
_MODE_NAMES = {value: name for name, value in _MODES.items()}
_WIRING = ("chip", "spi_device", "spi_channel", "spi_baud", "reset_line", "dc_line", "busy_line")
_POLICY = ("full_after_partials", "full_after_minutes", "least_gap_seconds")
PLANE_BYTES = 4000  # each plane of the panel: 250 rows of 16 bytes (122 columns)
WIDTH = 250   # the landscape picture Panel.show takes by default
HEIGHT = 122


def _box(box: Optional[Box]) -> Optional[_library.Rect]:
    if box is None:
        return None
    try:
        values = tuple(box)
    except TypeError:
        raise TypeError("box must be (x, y, width, height), not %r" % (box,)) from None
    if len(values) != 4:
        raise ValueError("box must be (x, y, width, height), not %d values" % len(values))
    return _library.Rect(*(_checks.integer(v, n) for v, n in zip(values, ("x", "y", "width", "height"))))


def _text(raw: Optional[bytes]) -> str:
    return (raw or b"").decode("utf-8", "replace")


def _box_array(boxes: Iterable[Box]) -> "ctypes.Array[_library.Rect]":
    if isinstance(boxes, (str, bytes)) or not hasattr(boxes, "__iter__"):
        raise TypeError("boxes must be a list of (x, y, width, height), not %s"
                        % type(boxes).__name__)
    rects: List[_library.Rect] = []
    for box in boxes:
        rect = _box(box)
        if rect is None:
            raise TypeError("each box must be (x, y, width, height), not None")
        rects.append(rect)
    return (_library.Rect * len(rects))(*rects)


def _plane(value: object, name: str) -> bytes:
    """A plane given as bytes or any buffer-protocol object, as bytes of the panel's size."""
    try:
        view = memoryview(value)  # type: ignore[arg-type]  # any buffer; refused below if not
    except TypeError:
        raise TypeError("%s must be bytes or a buffer of %d bytes, not %s"
                        % (name, PLANE_BYTES, type(value).__name__)) from None
    with view:
        if view.nbytes != PLANE_BYTES:
            raise ValueError("%s must hold %d bytes (250 rows of 16), not %d"
                             % (name, PLANE_BYTES, view.nbytes))
        return view.tobytes()


class Panel:
    """The panel, from opening to closing.

    Panel() opens the header's panel over lgpio (the emulated one where the library was built
    for the emulator): it claims the lines and opens SPI, and sends nothing yet. Keyword
    arguments set what differs from the header's wiring (chip: -1 finds the header's chip by
    its label; spi_device, spi_channel, spi_baud; reset_line, dc_line, busy_line as Broadcom
    GPIO numbers), the busy timeout in milliseconds (busy_timeout, 60000 by default) and the
    refresh policy (full_after_partials, full_after_minutes, least_gap_seconds; 0 is off).

    Every call waits until the panel is done (a full refresh takes about 15 s). A failure
    raises Error; after one the panel sends nothing more but one last attempt at deep sleep
    when it is closed, and every call raises that failure again. A closed panel raises
    Error with code E_CLOSED.

    width, height, size: the picture show takes by default, 250 x 122 in landscape
    (epd2in13.WIDTH, epd2in13.HEIGHT); a canvas of 122 x 250 in portrait shows too.
    """

    width = WIDTH
    height = HEIGHT
    size = (WIDTH, HEIGHT)

    def __init__(self, *, chip: Optional[int] = None, spi_device: Optional[int] = None,
                 spi_channel: Optional[int] = None, spi_baud: Optional[int] = None,
                 reset_line: Optional[int] = None, dc_line: Optional[int] = None,
                 busy_line: Optional[int] = None, busy_timeout: Optional[int] = None,
                 full_after_partials: int = 0, full_after_minutes: int = 0,
                 least_gap_seconds: int = 0) -> None:
        self._handle: Optional[ctypes.c_void_p] = None
        self._owner: Optional[EmulatedPanel] = None
        wiring = _library.Wiring()
        _lib.epd_wiring_default(ctypes.byref(wiring))
        given = dict(chip=chip, spi_device=spi_device, spi_channel=spi_channel,
                     spi_baud=spi_baud, reset_line=reset_line, dc_line=dc_line,
                     busy_line=busy_line)
        for name in _WIRING:
            if given[name] is not None:
                setattr(wiring, name, _checks.integer(given[name], name))
        policy = self._policy(full_after_partials, full_after_minutes, least_gap_seconds)
        timeout = None if busy_timeout is None else _checks.unsigned(busy_timeout, "busy_timeout")
        handle = ctypes.c_void_p()
        self._lock = _library.header_lock()
        with self._lock:
            result = _lib.epd_panel_open(ctypes.byref(wiring), ctypes.byref(handle))
        self._start(handle, result, policy, timeout)

    @classmethod
    def _over_bus(cls, bus: _library.Bus, owner: "EmulatedPanel", lock: "threading.RLock",
                  busy_timeout: Optional[int] = None, **policy: int) -> "Panel":
        """A panel over a bus of the library's (an emulated panel's). owner holds the bus's
        context: it hears of the panel's handle (_register) and of its end (_forget), and
        closes the panels still registered before it frees the context. lock is the one the
        bus's other users hold."""
        panel = cls.__new__(cls)
        panel._handle = None
        panel._owner = owner
        panel._lock = lock
        policy_values = panel._policy(**{name: policy.pop(name, 0) for name in _POLICY})
        if policy:
            raise TypeError("unexpected settings: %s" % ", ".join(sorted(policy)))
        timeout = None if busy_timeout is None else _checks.unsigned(busy_timeout, "busy_timeout")
        handle = ctypes.c_void_p()
        with lock:
            result = _lib.epd_panel_open_bus(ctypes.byref(bus), ctypes.byref(handle))
        panel._start(handle, result, policy_values, timeout)
        return panel

    @staticmethod
    def _policy(full_after_partials: int = 0, full_after_minutes: int = 0,
                least_gap_seconds: int = 0) -> _library.RefreshPolicy:
        policy = _library.RefreshPolicy()
        _lib.epd_refresh_policy_default(ctypes.byref(policy))
        policy.full_after_partials = _checks.unsigned(full_after_partials, "full_after_partials")
        policy.full_after_minutes = _checks.unsigned(full_after_minutes, "full_after_minutes")
        policy.least_gap_seconds = _checks.unsigned(least_gap_seconds, "least_gap_seconds")
        return policy

    def _start(self, handle: ctypes.c_void_p, result: int, policy: _library.RefreshPolicy,
               timeout: Optional[int]) -> None:
        if result < 0:
            # What could not be opened is released already; the panel says why.
            error = self._failure(handle, result)
            _lib.epd_panel_free(handle)
            raise error
        self._handle = handle
        self._closed = False
        self._noted = 0  # the notes already warned of: each once for this panel
        # The canvases over two planes given to show, made when needed.
        self._planes: Optional[Tuple[ctypes.Array[ctypes.c_char], ctypes.Array[ctypes.c_char],
                                     Dict[int, Tuple[Canvas, Canvas]]]] = None
        if self._owner is not None:
            self._owner._register(handle)
        with self._lock:
            self._check(_lib.epd_panel_set_policy(handle, ctypes.byref(policy)))
            if timeout is not None:
                self._check(_lib.epd_panel_set_busy_timeout(handle, timeout))

    @staticmethod
    def _failure(handle: Optional[ctypes.c_void_p], code: int) -> Error:
        """The Error for `code`, with the bus's error and the panel's own line for it."""
        if not handle:
            return Error(code)
        own = code == _lib.epd_panel_error(handle)  # not a refusal of one call
        return Error(code, _lib.epd_panel_bus_error(handle), _text(_lib.epd_panel_bus_error_text(handle)),
                     reason=_text(_lib.epd_panel_error_text(handle)) if own else "")

    def _check(self, result: int) -> int:
        if result < 0:
            raise self._failure(self._handle, result)
        return result

    # ---- Showing ----

    def show(self, picture: Showable, mode: str = "full", box: Optional[Box] = None,
             **options: Any) -> None:
        """Shows a picture with one refresh: an epd2in13.Canvas of the panel's size, a
        PIL.Image (converted by the library's converter, options as for epd2in13.convert),
        or two planes (black/white, red) as bytes or buffers of 4000 bytes each in the
        converter's layout (what epd2in13.convert returns, img2epd --planes writes and the
        built-in pictures are: 250 rows of 16 bytes, row r the landscape picture's column r
        from the left, its first bit the top pixel; a 0 bit is black or red).

        mode: "full" (three colours, about 15 s), "fast" (three colours, about 2 s),
        "partial" (black and white only, under 1 s; red already shown stays red) or
        "base" (full, and the base for partial ones). box: (x, y, width, height) for a partial
        refresh of that rectangle only, in the picture's coordinates (250 x 122 for planes).
        A path (str or pathlib.Path) is a PNG or JPEG file, read and converted by the library
        (turned as its EXIF says and fitted to the panel; options as for a PIL.Image)."""
        refresh = _checks.choice(mode, "mode", _MODES)
        rect = _box(box)
        self._show_picture("show", picture, options,
                           lambda canvas: self._show(canvas, refresh, rect))

    def show_boxes(self, picture: Showable, boxes: Iterable[Box], **options: Any) -> None:
        """Shows the boxes of a picture with one partial refresh (black and white only): a
        dashboard whose three values changed refreshes once. picture as for show; boxes a
        list of (x, y, width, height) in the picture's coordinates, each widened to whole
        bytes of the controller's RAM and cut to the picture; they may overlap, and none
        sends nothing. Like any partial refresh, the first show of a panel is a full one."""
        array = _box_array(boxes)
        self._show_picture("show_boxes", picture, options,
                           lambda canvas: self._show_boxes(canvas, array))

    def _show_picture(self, call: str, picture: Showable, options: Dict[str, Any],
                      show: Callable[[Canvas], None]) -> None:
        """Calls show with a canvas of the panel's size holding the picture."""
        if isinstance(picture, Canvas):
            if options:
                raise TypeError("conversion options are for a PIL.Image, not a Canvas")
            show(picture)
            return
        if isinstance(picture, (tuple, list)):
            if options:
                raise TypeError("conversion options are for a PIL.Image, not planes")
            if len(picture) != 2:
                raise ValueError("planes are two: (black/white, red), not %d" % len(picture))
            self._show_planes(_plane(picture[0], "the black/white plane"),
                              _plane(picture[1], "the red plane"), 90, show)
            return
        if _is_pil_image(picture):
            from . import pictures
            show(pictures.panel_canvas(picture, options))
            return
        if isinstance(picture, (str, os.PathLike)):
            from . import pictures
            show(pictures.panel_canvas_from_file(os.fspath(picture), options))
            return
        raise TypeError("%s takes an epd2in13.Canvas, a PIL.Image, a picture file's path or "
                        "two planes, not %s" % (call, type(picture).__name__))

    def _show(self, canvas: Canvas, refresh: int, rect: Optional[_library.Rect]) -> None:
        with self._lock:
            self._check(_lib.epd_panel_show(self._handle, canvas._handle, refresh,
                                            ctypes.byref(rect) if rect is not None else None))
        self._warn_of_notes()

    def _show_boxes(self, canvas: Canvas, array: "ctypes.Array[_library.Rect]") -> None:
        with self._lock:
            self._check(_lib.epd_panel_show_boxes(self._handle, canvas._handle, array,
                                                  len(array)))
        self._warn_of_notes()

    def _warn_of_notes(self) -> None:
        """What the panel could not show as asked (red a partial refresh cannot change), as
        a Note warning, once for this panel."""
        notes: int = _lib.epd_panel_notes(self._handle)
        for text in note_texts(notes & ~self._noted):
            warnings.warn(Note(text), stacklevel=4)
        self._noted |= notes

    def _show_planes(self, bw: bytes, red: bytes, rotation: int,
                     show: Callable[[Canvas], None]) -> None:
        with self._lock:
            source, target = self._plane_canvases(rotation)
            assert self._planes is not None  # made by _plane_canvases
            ctypes.memmove(self._planes[0], bw, PLANE_BYTES)
            ctypes.memmove(self._planes[1], red, PLANE_BYTES)
            target.draw(0, 0, source)
            show(target)

    def _plane_canvases(self, rotation: int) -> Tuple[Canvas, Canvas]:
        """For planes in the converter's layout: a canvas over two buffers of the panel's own
        that reads them (the converter's rows run down the landscape picture's columns from
        its top, the core's from its bottom: a mirror of the core's landscape canvas), and a
        canvas of the panel's size they are drawn onto to be shown, in the turn the picture
        is seen in (its box's coordinates)."""
        if self._planes is None:
            self._planes = (ctypes.create_string_buffer(PLANE_BYTES),
                            ctypes.create_string_buffer(PLANE_BYTES), {})
        canvases = self._planes[2]
        if rotation not in canvases:
            width, height = (250, 122) if rotation == 90 else (122, 250)
            handle = ctypes.c_void_p()
            self._check(_lib.epd_canvas_new_over(self._planes[0], self._planes[1], PLANE_BYTES,
                                                 width, height, rotation, ctypes.byref(handle)))
            source = Canvas._over(handle, width, height, rotation, PLANE_BYTES)
            source.mirror("left-right")
            canvases[rotation] = (source, Canvas(rotation))
        return canvases[rotation]

    def clear(self) -> None:
        """The whole panel white, with one full refresh."""
        with self._lock:
            self._check(_lib.epd_panel_clear(self._handle))

    def sleep(self) -> None:
        """Deep sleep: the picture stays and the panel draws almost nothing; the next show or
        clear wakes it."""
        with self._lock:
            self._check(_lib.epd_panel_sleep(self._handle))

    def set_policy(self, *, full_after_partials: int = 0, full_after_minutes: int = 0,
                   least_gap_seconds: int = 0) -> None:
        """The refresh policy (each 0 is off): every Nth partial refresh, or the first after
        so many minutes, becomes a full one; a full refresh sooner than the least gap raises
        Error E_TOO_SOON."""
        policy = self._policy(full_after_partials, full_after_minutes, least_gap_seconds)
        with self._lock:
            self._check(_lib.epd_panel_set_policy(self._handle, ctypes.byref(policy)))

    def set_busy_timeout(self, ms: int) -> None:
        """How long a busy wait may last before the panel counts as not answering."""
        ms = _checks.unsigned(ms, "ms")
        with self._lock:
            self._check(_lib.epd_panel_set_busy_timeout(self._handle, ms))

    def request_stop(self) -> None:
        """From another thread: a busy wait under way, or the next one, gives up within a
        second (the call waiting raises Error E_STOPPED)."""
        if self._handle is not None:
            _lib.epd_panel_request_stop(self._handle)

    @property
    def last_refresh(self) -> Optional[str]:
        """What the last show did: "full", "fast", "partial", "base", or None before any;
        a closed panel raises Error E_CLOSED."""
        with self._lock:
            return _MODE_NAMES.get(self._check(_lib.epd_panel_last_refresh(self._handle)))

    @property
    def error(self) -> Optional[Error]:
        """The panel's first failure as an Error, or None."""
        with self._lock:
            code: int = _lib.epd_panel_error(self._handle)
            return self._failure(self._handle, code) if code < 0 else None

    # ---- Closing ----

    def close(self) -> None:
        """Deep sleep (unless the panel sleeps already) and the lines, SPI or emulated panel
        released; later calls raise Error E_CLOSED, a second close does nothing. Raises
        Error when the close itself failed (a failure raised earlier is not raised again)."""
        with self._lock:
            if self._handle is None:
                return
            before = _lib.epd_panel_error(self._handle)
            result = _lib.epd_panel_close(self._handle)
            self._closed = True
        if result < 0 and before == 0:
            raise self._failure(self._handle, result)

    def __enter__(self) -> "Panel":
        return self

    # One panel, one object: a copy would close it twice.
    def __copy__(self) -> "Panel":
        raise TypeError("an epd2in13.Panel cannot be copied")

    def __deepcopy__(self, memo: Dict[int, object]) -> "Panel":
        raise TypeError("an epd2in13.Panel cannot be copied")

    def __reduce__(self) -> str:
        raise TypeError("an epd2in13.Panel cannot be pickled")

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: "Optional[TracebackType]") -> Literal[False]:
        if kind is None:
            self.close()
        else:
            try:
                self.close()
            except Error:
                pass  # the exception under way says what went wrong first
        return False

    def __del__(self) -> None:
        handle, self._handle = getattr(self, "_handle", None), None
        if handle is None or _lib is None:
            return
        with self._lock:
            if self._owner is not None:
                self._owner._forget(handle)
            _lib.epd_panel_free(handle)


def _is_pil_image(value: object) -> bool:
    try:
        from PIL import Image
    except ImportError:
        return False
    return isinstance(value, Image.Image)
