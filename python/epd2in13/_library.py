"""The C library under the package, loaded once through ctypes, and the C types it takes.

The package was built or installed beside one library (libepd2in13.so.N); _location.py,
written by the build, names it by a path relative to this folder, so an installed prefix can
be moved. The calls that draw are made without ctypes' argument conversion, which costs more
than the drawing: every value they get has been checked by the caller (plain ints in range,
handles as c_void_p). The rest declare their arguments.
"""
import ctypes
import os
import threading
from typing import Any, List, Optional

try:
    from . import _location
except ImportError as error:  # the source tree's copy, which no build has set up
    raise ImportError(
        "epd2in13: this copy of the package has no library beside it; use the one a build "
        "made (BUILD/python) or an installed one") from error

PATH = os.path.normpath(os.path.join(os.path.dirname(os.path.realpath(__file__)),
                                     _location.LIBRARY))
VERSION = _location.VERSION

try:
    lib = ctypes.CDLL(PATH)
except OSError as error:
    raise ImportError("epd2in13: cannot load the library it was installed with, %s (%s)"
                      % (PATH, error)) from error

lib.epd_version_text.restype = ctypes.c_char_p
lib.epd_version_text.argtypes = []
LIBRARY_VERSION = lib.epd_version_text().decode()
if LIBRARY_VERSION.split(".")[0] != VERSION.split(".")[0]:
    raise ImportError("epd2in13: the package %s found the library %s at %s, of another major "
                      "version" % (VERSION, LIBRARY_VERSION, PATH))

c_int = ctypes.c_int
c_int32 = ctypes.c_int32
c_uint32 = ctypes.c_uint32
c_uint64 = ctypes.c_uint64
c_void_p = ctypes.c_void_p
c_char_p = ctypes.c_char_p
POINTER = ctypes.POINTER


# The C structs the calls take, field for field (tests/python/test_abi.py holds them to the
# headers). Each but Rect begins with its size, which the library's own default functions
# set: start every one from them.
class Wiring(ctypes.Structure):
    _fields_ = [("size", c_uint32), ("chip", c_int), ("spi_device", c_int), ("spi_channel", c_int),
                ("spi_baud", c_int), ("reset_line", c_int), ("dc_line", c_int),
                ("busy_line", c_int)]


class Rect(ctypes.Structure):
    _fields_ = [("x", c_int32), ("y", c_int32), ("width", c_int32), ("height", c_int32)]


class TextResult(ctypes.Structure):
    _fields_ = [("size", c_uint32), ("width", c_int32), ("lines", c_int32), ("used", c_int32),
                ("missing", c_int32), ("cut", c_int32)]


class RefreshPolicy(ctypes.Structure):
    _fields_ = [("size", c_uint32), ("full_after_partials", c_uint32), ("full_after_minutes", c_uint32),
                ("least_gap_seconds", c_uint32)]


class Bus(ctypes.Structure):
    """EpdBus: its size, a context and eight function pointers, filled and read on the C side
    only."""
    _fields_ = [("size", c_uint32), ("context", c_void_p)] + [(name, c_void_p) for name in (
        "command", "data", "reset", "busy", "sleep_ms", "now_ms", "error_text", "release")]


class EmulatorSettings(ctypes.Structure):
    _fields_ = [("size", c_uint32), ("frames_dir", c_char_p), ("scale", c_int), ("lifelike", c_int),
                ("real_clock", c_int), ("variants", ctypes.c_uint), ("faults", ctypes.c_uint),
                ("trace_path", c_char_p), ("keep_frames", c_uint32),
                ("animation_path", c_char_p)]


def _declare(name: str, restype: Any, argtypes: Optional[List[Any]] = None) -> Any:
    function = getattr(lib, name)
    function.restype = restype
    if argtypes is not None:
        function.argtypes = argtypes
    return function


# Errors and fonts.
_declare("epd_error_text", c_char_p, [c_int])
_declare("epd_font", c_void_p, [c_int])
_declare("epd_font_width", c_int32, [c_void_p])
_declare("epd_font_height", c_int32, [c_void_p])
_declare("epd_font_notes", c_uint32, [c_void_p])
_declare("epd_note_text", c_char_p, [c_uint32])
_declare("epd_font_load", c_int, [c_char_p, c_int32, POINTER(c_void_p)])
_declare("epd_font_free", None, [c_void_p])
_declare("epd_font_set_fallback", c_int, [c_void_p, c_void_p])

_declare("epd_text_result_init", None, [POINTER(TextResult)])
_declare("epd_canvas_text_box", c_int,
         [c_void_p, c_int32, c_int32, c_int32, c_int32, c_int, c_uint32, c_char_p, c_int32,
          c_void_p, c_int, c_int, POINTER(TextResult)])

# Panels.
_declare("epd_wiring_default", None, [POINTER(Wiring)])
_declare("epd_panel_open", c_int, [POINTER(Wiring), POINTER(c_void_p)])
_declare("epd_panel_open_bus", c_int, [POINTER(Bus), POINTER(c_void_p)])
_declare("epd_panel_close", c_int, [c_void_p])
_declare("epd_panel_free", None, [c_void_p])
_declare("epd_panel_show", c_int, [c_void_p, c_void_p, c_int, POINTER(Rect)])
_declare("epd_panel_show_boxes", c_int, [c_void_p, c_void_p, POINTER(Rect), c_uint32])
_declare("epd_panel_last_refresh", c_int, [c_void_p])
_declare("epd_panel_notes", c_uint32, [c_void_p])
_declare("epd_panel_clear", c_int, [c_void_p])
_declare("epd_panel_sleep", c_int, [c_void_p])
_declare("epd_panel_set_busy_timeout", c_int, [c_void_p, c_uint32])
_declare("epd_refresh_policy_default", None, [POINTER(RefreshPolicy)])
_declare("epd_panel_set_policy", c_int, [c_void_p, POINTER(RefreshPolicy)])
_declare("epd_panel_error", c_int, [c_void_p])
_declare("epd_panel_bus_error", c_int, [c_void_p])
_declare("epd_panel_bus_error_text", c_char_p, [c_void_p])
_declare("epd_panel_error_text", c_char_p, [c_void_p])
_declare("epd_panel_request_stop", None, [c_void_p])

# Canvases. The drawing calls (epd_canvas_pixel, _line, _rectangle, _circle, _clear, _text,
# _text_aligned, _text_wrapped, _draw, _get, epd_text_width) keep ctypes' default: ints
# and pointers passed as they are, an int returned.
_declare("epd_canvas_new", c_int, [c_int32, c_int32, c_int, POINTER(c_void_p)])
_declare("epd_canvas_new_over", c_int,
         [c_void_p, c_void_p, c_uint32, c_int32, c_int32, c_int, POINTER(c_void_p)])
_declare("epd_canvas_copy", c_int, [c_void_p, POINTER(c_void_p)])
_declare("epd_canvas_free", None, [c_void_p])
_declare("epd_canvas_plane_bytes", c_uint32, [c_int32, c_int32, c_int])
_declare("epd_canvas_width", c_int32, [c_void_p])
_declare("epd_canvas_height", c_int32, [c_void_p])
_declare("epd_canvas_set_mirror", c_int, [c_void_p, c_int])
_declare("epd_canvas_bw", c_void_p, [c_void_p])
_declare("epd_canvas_red", c_void_p, [c_void_p])

# Pictures: the library's converter, from pixels in memory.
_declare("epd_picture_from_pixels", c_int,
         [c_void_p, c_int32, c_int32, c_int32, c_int, c_int32, c_int32, c_char_p,
          POINTER(c_void_p), c_char_p, c_uint32])
_declare("epd_picture_load", c_int,
         [c_char_p, c_int32, c_int32, c_char_p, POINTER(c_void_p), c_char_p, c_uint32])
_declare("epd_picture_free", None, [c_void_p])
_declare("epd_picture_note", c_char_p, [c_void_p])
_declare("epd_canvas_picture", c_int, [c_void_p, c_int32, c_int32, c_void_p])
_declare("epd_convert_pixels", c_int,
         [c_void_p, c_int32, c_int32, c_int32, c_int, c_char_p, c_int32, c_int32, c_int,
          c_void_p, c_void_p, c_uint32, c_char_p, c_uint32])

# The emulator, when the library was built with it.
try:
    lib.epd_header_emulator_reset
except AttributeError:
    HAS_EMULATOR = False
else:
    HAS_EMULATOR = True
    _declare("epd_emulator_settings_default", None, [POINTER(EmulatorSettings)])
    _declare("epd_emulator_new", c_int, [POINTER(EmulatorSettings), POINTER(c_void_p)])
    _declare("epd_emulator_free", None, [c_void_p])
    _declare("epd_emulator_bus", None, [c_void_p, POINTER(Bus)])
    _declare("epd_emulator_error_text", c_char_p, [c_int])
    _declare("epd_emulator_glass", c_int, [c_void_p, c_void_p, c_uint32])
    _declare("epd_emulator_redraws", c_int, [c_void_p])
    _declare("epd_emulator_finding_count", c_uint32, [c_void_p])
    _declare("epd_emulator_finding", c_char_p, [c_void_p, c_uint32])
    _declare("epd_emulator_clock_ms", c_uint64, [c_void_p])
    _declare("epd_emulator_asleep", c_int, [c_void_p])
    _declare("epd_emulator_frame_count", c_uint32, [c_void_p])
    _declare("epd_emulator_last_frame", c_char_p, [c_void_p])
    _declare("epd_header_emulator_settings_default", None, [POINTER(EmulatorSettings)])
    _declare("epd_header_emulator_reset", c_int, [POINTER(EmulatorSettings)])
    _declare("epd_header_emulator_clock_ms", c_uint64, [])
    _declare("epd_header_emulator_glass", c_int, [c_void_p, c_uint32])
    _declare("epd_header_emulator_redraws", c_int, [])
    _declare("epd_header_emulator_asleep", c_int, [])
    _declare("epd_header_emulator_finding_count", c_uint32, [])
    _declare("epd_header_emulator_finding", c_char_p, [c_uint32])
    _declare("epd_header_emulator_frame_count", c_uint32, [])
    _declare("epd_header_emulator_last_frame", c_char_p, [])


def header_lock() -> "threading.RLock":
    """The lock a panel over lgpio holds for each call. ctypes lets other threads run while
    the library works; the emulated header is one state for the whole process, so its
    panels and the emulator's calls take turns. On the real lgpio each panel has its own."""
    return HEADER_LOCK if HAS_EMULATOR else threading.RLock()


HEADER_LOCK = threading.RLock()
