"""The library's failures as one exception, with the core's code and text."""
from typing import Any, List

from . import _library

# The core's codes (epd_core.h's EPD_E_...), negative as the C calls return them.
E_ARGUMENT = -1
E_CANVAS_SIZE = -2
E_OUTSIDE = -3
E_CLOSED = -4
E_CHIP = -5
E_LINE = -6
E_SPI = -7
E_BUS = -8
E_NOT_ANSWERING = -9
E_BUSY_READ = -10
E_STOPPED = -11
E_TOO_SOON = -12
E_NO_MEMORY = -13
E_FONT = -14
E_FILE = -15
E_PICTURE = -16
E_OPTION = -17
E_NO_SUCH_FONT = -18
E_RANGE = -19


def error_text(code: int) -> str:
    """One line for a person: what failed and what to check (any int gives a text)."""
    text: str = _library.lib.epd_error_text(code).decode("utf-8", "replace")
    return text


class Error(Exception):
    """A failure the library reported.

    code: the core's negative code (E_CLOSED, E_NOT_ANSWERING, ...); text: its line for a
    person. bus_code and bus_text: for a failure of the link (E_CHIP, E_LINE, E_SPI, E_BUS,
    E_BUSY_READ), the bus's own error behind it (lgpio's code and text), else 0 and "".
    reason: a panel's own line for its failure, naming what failed ("GPIO 25 could not be
    claimed (GPIO busy)"), in the message after the text; else "".
    """

    def __new__(cls, code: int, *rest: Any, **named: Any) -> "Error":
        if cls is Error and code in _ARGUMENT_CODES:
            cls = ArgumentError
        # BaseException takes the arguments, though its stub has object's __new__.
        made: Error = super().__new__(cls, code, *rest, **named)  # type: ignore[call-arg]
        return made

    def __init__(self, code: int, bus_code: int = 0, bus_text: str = "", detail: str = "",
                 reason: str = "") -> None:
        self.code = code
        self.text = error_text(code)
        self.bus_code = bus_code
        self.bus_text = bus_text
        self.detail = detail  # the converter's reason, naming the option or the picture
        self.reason = reason
        message = self.text if not bus_code else "%s (%s)" % (self.text, bus_text)
        if reason and reason != message:
            message = "%s: %s" % (self.text, reason)
        if detail:
            message = "%s: %s" % (message, detail)
        super().__init__(message)


class ArgumentError(Error, ValueError):
    """A value the core refused (E_ARGUMENT; E_RANGE: out of its range, such as a coordinate
    beyond -32768 to 32767; E_CANVAS_SIZE; E_OUTSIDE; E_OPTION): an Error that is also a
    ValueError."""


_ARGUMENT_CODES = (E_ARGUMENT, E_RANGE, E_CANVAS_SIZE, E_OUTSIDE, E_OPTION)



class Note(UserWarning):
    """What could not be shown or drawn as asked, though nothing failed (a bitmap font far
    from the size asked, a colour font): warned once for the object it concerns."""


def note_texts(notes: int) -> List[str]:
    """The texts of the core's note bits, lowest first."""
    texts = []
    bit = 1
    while bit <= notes:
        if notes & bit:
            text = _library.lib.epd_note_text(bit).decode("utf-8", "replace")
            if text:
                texts.append(text)
        bit <<= 1
    return texts
