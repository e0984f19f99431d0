"""The panel emulator, for tests and previews (a library built with the emulator backend).

The header's emulator is the one epd2in13.Panel() opens: one per process, which reads the
EPD_SIM_* variables until reset() sets it. EmulatedPanel is an emulated panel of its own,
apart from the header and from every other one, with a Panel over it:

    from epd2in13 import emulator
    emulator.reset(frames="previews")          # pictures of every refresh go there
    with epd2in13.Panel() as panel:
        panel.show(canvas)
    emulator.last_frame().save("shown.png")    # what the glass shows, 250 x 122

    with emulator.EmulatedPanel() as emulated, emulated.panel() as panel:
        panel.show(canvas)
        emulated.last_frame()

Settings, for both: frames (a folder for a PNG of every refresh, frame-NNNN.png and
latest.png; None writes none), scale (PNG pixels per panel pixel, 1-16), clock ("virtual":
sleeps and busy periods pass at once; "real"), timing ("short" busy periods, or "lifelike":
a full refresh keeps busy high for 15 s), variants (readings of the controller that only a
real panel can settle: "source-offset", "reset-clears", "partial-diff", "red-over-black"),
faults ("no-panel", "busy-stuck", "busy-read"; the header also "chip-open" and "spi-open"),
trace (a file that gets a line for every call).
"""
import ctypes
import os
import threading
from typing import TYPE_CHECKING, Any, Callable, Dict, Iterable, List, Literal, Optional, Set, Union

if TYPE_CHECKING:
    from PIL import Image  # type: ignore[import]  # Debian's Pillow has no type information

    from .panel import Panel

from . import _checks, _library
from .canvas import BLACK_RGB, RED_RGB, WHITE_RGB
from .errors import E_CLOSED, Error

_lib = _library.lib
available = _library.HAS_EMULATOR

VARIANTS = {"source-offset": 0x01, "reset-clears": 0x02, "partial-diff": 0x04,
            "red-over-black": 0x08}
PANEL_FAULTS = {"no-panel": 0x01, "busy-stuck": 0x08, "busy-read": 0x10}
HEADER_FAULTS = dict(PANEL_FAULTS, **{"chip-open": 0x02, "spi-open": 0x04})
_CLOCKS = {"virtual": 0, "real": 1}
_TIMINGS = {"short": 0, "lifelike": 1}
COLUMNS, ROWS = 122, 250  # the glass, standing upright

# A file or folder: a str, bytes or os.PathLike.
PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class EmulatorError(RuntimeError):
    """The emulator refused something: .code is its negative error, .text its line."""

    def __init__(self, code: int) -> None:
        self.code = code
        self.text: str = _lib.epd_emulator_error_text(code).decode("utf-8", "replace")
        super().__init__(self.text)


def _require() -> None:
    if not available:
        raise RuntimeError("epd2in13 was built for the real panel (backend lgpio): "
                           "it has no emulator")


def _bits(names: Union[str, Iterable[str]], known: Dict[str, int], what: str) -> int:
    if isinstance(names, str):
        names = [names] if names else []
    try:
        listed = list(names)
    except TypeError:
        raise TypeError("%s must be a list of names, not %r" % (what, names)) from None
    bits = 0
    for name in listed:
        bits |= _checks.choice(name, what, known)
    return bits


def _path(value: Optional[PathLike], what: str) -> Optional[bytes]:
    if value is None:
        return None
    if not isinstance(value, (str, bytes, os.PathLike)):
        raise TypeError("%s must be a path or None, not %s" % (what, type(value).__name__))
    return os.fsencode(value)


def _settings(faults_known: Dict[str, int], frames: Optional[PathLike] = None, scale: int = 3,
              clock: str = "virtual", timing: str = "short",
              variants: Union[str, Iterable[str]] = (), faults: Union[str, Iterable[str]] = (),
              trace: Optional[PathLike] = None) -> _library.EmulatorSettings:
    settings = _library.EmulatorSettings()
    _library.lib.epd_emulator_settings_default(ctypes.byref(settings))
    settings.frames_dir = _path(frames, "frames")
    settings.scale = _checks.integer(scale, "scale", 1, 16)
    settings.real_clock = _checks.choice(clock, "clock", _CLOCKS)
    settings.lifelike = _checks.choice(timing, "timing", _TIMINGS)
    settings.variants = _bits(variants, VARIANTS, "variants")
    settings.faults = _bits(faults, faults_known, "faults")
    settings.trace_path = _path(trace, "trace")
    return settings


def _image(colours: "ctypes.Array[ctypes.c_uint8]") -> "Image.Image":
    """The glass's colour codes (row by row, standing upright) as the landscape picture the
    emulator's frames show: 250 x 122, mode RGB."""
    from PIL import Image

    glass = Image.frombytes("P", (COLUMNS, ROWS), bytes(colours))
    # Codes 0 white, 1 black, 2 red (epd_emulator.h).
    glass.putpalette(WHITE_RGB + BLACK_RGB + RED_RGB)
    turns = getattr(Image, "Transpose", Image)  # Pillow before 9.1 has the names on Image
    return glass.transpose(turns.ROTATE_90).convert("RGB")


def _findings(count: int, finding: Callable[[int], Optional[bytes]]) -> List[str]:
    texts = []
    for index in range(count):
        text = finding(index)
        if text is not None:
            texts.append(text.decode("utf-8", "replace"))
    return texts


# ---- The header's emulator ----

def reset(*, frames: Optional[PathLike] = None, scale: int = 3, clock: str = "virtual",
          timing: str = "short", variants: Union[str, Iterable[str]] = (),
          faults: Union[str, Iterable[str]] = (), trace: Optional[PathLike] = None) -> None:
    """Starts the header's emulator afresh with these settings (the defaults: no pictures,
    the virtual clock, short timing, no variant, no fault, no trace). Close every Panel()
    first: one still open loses its lines. Raises ValueError or TypeError on a bad setting,
    EmulatorError when the trace file cannot be written."""
    _require()
    settings = _settings(HEADER_FAULTS, frames, scale, clock, timing, variants, faults, trace)
    with _library.HEADER_LOCK:
        result = _lib.epd_header_emulator_reset(ctypes.byref(settings))
    if result < 0:
        raise EmulatorError(result)


def clock_ms() -> int:
    """Milliseconds on the header's clock since its last reset."""
    _require()
    with _library.HEADER_LOCK:
        return int(_lib.epd_header_emulator_clock_ms())


def redraws() -> int:
    """Refreshes that redrew the glass since the last reset."""
    _require()
    with _library.HEADER_LOCK:
        return int(_lib.epd_header_emulator_redraws())


def asleep() -> bool:
    """Whether the panel is in deep sleep."""
    _require()
    with _library.HEADER_LOCK:
        return bool(_lib.epd_header_emulator_asleep() == 1)


def findings() -> List[str]:
    """What the emulator's protocol checker found wrong in the traffic, one line each."""
    _require()
    with _library.HEADER_LOCK:
        return _findings(_lib.epd_header_emulator_finding_count(),
                         _lib.epd_header_emulator_finding)


def frame_count() -> int:
    """Pictures written into the frames folder since the last reset."""
    _require()
    with _library.HEADER_LOCK:
        return int(_lib.epd_header_emulator_frame_count())


def last_frame_path() -> Optional[str]:
    """The path of the last picture written, or None before the first."""
    _require()
    with _library.HEADER_LOCK:
        path = _lib.epd_header_emulator_last_frame()
    return os.fsdecode(path) if path else None


def last_frame() -> "Image.Image":
    """What the glass shows now (the last refresh's picture) as a PIL.Image: the landscape
    view of the emulator's frames, 250 x 122, mode RGB, one pixel a panel pixel."""
    _require()
    colours = (ctypes.c_uint8 * (COLUMNS * ROWS))()
    with _library.HEADER_LOCK:
        result = _lib.epd_header_emulator_glass(colours, len(colours))
    if result < 0:
        raise EmulatorError(result)
    return _image(colours)


# ---- Emulated panels of their own ----

class EmulatedPanel:
    """An emulated panel of its own, with its own controller, clock, pictures and findings;
    any number can live side by side. panel() opens an epd2in13.Panel over it. Closing it
    (or the end of its with block) closes the panels over it first. Its calls are those of
    the header's emulator, as methods."""

    def __init__(self, *, frames: Optional[PathLike] = None, scale: int = 3,
                 clock: str = "virtual", timing: str = "short",
                 variants: Union[str, Iterable[str]] = (), faults: Union[str, Iterable[str]] = (),
                 trace: Optional[PathLike] = None) -> None:
        _require()
        self._handle: Optional[ctypes.c_void_p] = None
        self._closed = True
        self._panels: Set[int] = set()
        self._lock = threading.RLock()
        settings = _settings(PANEL_FAULTS, frames, scale, clock, timing, variants, faults, trace)
        handle = ctypes.c_void_p()
        result = _lib.epd_emulator_new(ctypes.byref(settings), ctypes.byref(handle))
        if result < 0:
            raise EmulatorError(result)
        self._handle = handle
        self._closed = False

    def panel(self, *, busy_timeout: Optional[int] = None, full_after_partials: int = 0,
              full_after_minutes: int = 0, least_gap_seconds: int = 0) -> "Panel":
        """An epd2in13.Panel over this emulated panel's bus (the busy timeout and the refresh
        policy as for Panel())."""
        from .panel import Panel

        with self._lock:
            self._usable()
            bus = _library.Bus()
            _lib.epd_emulator_bus(self._handle, ctypes.byref(bus))
            return Panel._over_bus(bus, self, self._lock, busy_timeout,
                                   full_after_partials=full_after_partials,
                                   full_after_minutes=full_after_minutes,
                                   least_gap_seconds=least_gap_seconds)

    # The panels over this one: closed before the emulator goes, whatever order the
    # collector takes them in.
    def _register(self, handle: ctypes.c_void_p) -> None:
        if handle.value is not None:
            self._panels.add(handle.value)

    def _forget(self, handle: ctypes.c_void_p) -> None:
        if handle.value is not None:
            self._panels.discard(handle.value)

    def _usable(self) -> None:
        if self._closed:
            raise Error(E_CLOSED)  # this emulated panel was closed

    def _call(self, function: Callable[..., Any], *args: Any) -> Any:
        with self._lock:
            self._usable()
            return function(self._handle, *args)

    def clock_ms(self) -> int:
        """Milliseconds on its clock since it was made."""
        return int(self._call(_lib.epd_emulator_clock_ms))

    def redraws(self) -> int:
        return int(self._call(_lib.epd_emulator_redraws))

    def asleep(self) -> bool:
        return bool(self._call(_lib.epd_emulator_asleep) == 1)

    def findings(self) -> List[str]:
        with self._lock:
            self._usable()
            handle = self._handle

            def finding(index: int) -> Optional[bytes]:
                text: Optional[bytes] = _lib.epd_emulator_finding(handle, index)
                return text

            return _findings(_lib.epd_emulator_finding_count(handle), finding)

    def frame_count(self) -> int:
        return int(self._call(_lib.epd_emulator_frame_count))

    def last_frame_path(self) -> Optional[str]:
        path = self._call(_lib.epd_emulator_last_frame)
        return os.fsdecode(path) if path else None

    def last_frame(self) -> "Image.Image":
        """What its glass shows now, as emulator.last_frame() gives the header's."""
        colours = (ctypes.c_uint8 * (COLUMNS * ROWS))()
        result = self._call(_lib.epd_emulator_glass, colours, len(colours))
        if result < 0:
            raise EmulatorError(result)
        return _image(colours)

    def close(self) -> None:
        """Closes the panels over it (deep sleep sent) and frees the emulator. Later calls,
        its panels' too, raise Error E_CLOSED."""
        with self._lock:
            if self._closed:
                return
            for value in self._panels:
                _lib.epd_panel_close(ctypes.c_void_p(value))
            self._closed = True
            handle, self._handle = self._handle, None
            _lib.epd_emulator_free(handle)

    def __enter__(self) -> "EmulatedPanel":
        return self

    # One emulated panel, one object: a copy would free it twice.
    def __copy__(self) -> "EmulatedPanel":
        raise TypeError("an EmulatedPanel cannot be copied")

    def __deepcopy__(self, memo: Dict[int, object]) -> "EmulatedPanel":
        raise TypeError("an EmulatedPanel cannot be copied")

    def __reduce__(self) -> str:
        raise TypeError("an EmulatedPanel cannot be pickled")

    def __exit__(self, *exception: object) -> Literal[False]:
        self.close()
        return False

    def __del__(self) -> None:
        if getattr(self, "_lock", None) is not None and _lib is not None:
            self.close()
