"""Argument checks: a value of the wrong kind raises TypeError, one out of the range its C
type holds (or the call allows) raises ValueError, before anything reaches the library.
ctypes would pass a float on as an error of its own and cut a large int without a word."""
import operator
from typing import TYPE_CHECKING, Any, Mapping, TypeVar, cast

if TYPE_CHECKING:
    from typing import SupportsIndex

T = TypeVar("T")

INT32_MIN = -2 ** 31
INT32_MAX = 2 ** 31 - 1
UINT32_MAX = 2 ** 32 - 1


def integer(value: object, name: str, low: int = INT32_MIN, high: int = INT32_MAX) -> int:
    """value as a plain int (anything with __index__, such as numpy's ints, is one)."""
    if value.__class__ is int:
        number = cast(int, value)
    else:
        if isinstance(value, float) or not hasattr(value, "__index__"):
            raise TypeError("%s must be an int, not %s" % (name, type(value).__name__))
        number = operator.index(cast("SupportsIndex", value))
    if not low <= number <= high:
        raise ValueError("%s must be from %d to %d, not %d" % (name, low, high, number))
    return int(number)


def unsigned(value: object, name: str, high: int = UINT32_MAX) -> int:
    return integer(value, name, 0, high)


def flag(value: object, name: str) -> bool:
    if not isinstance(value, bool):
        raise TypeError("%s must be True or False, not %r" % (name, value))
    return value


def choice(value: object, name: str, choices: Mapping[Any, T]) -> T:
    """The C value of a word: choices maps each word to its value."""
    if not isinstance(value, str):
        raise TypeError("%s must be one of %s, not %r" % (name, words(choices), value))
    try:
        return choices[value]
    except KeyError:
        raise ValueError("%s must be one of %s, not %r" % (name, words(choices), value)) from None


def words(choices: Mapping[Any, object]) -> str:
    names = ["'%s'" % key for key in choices if isinstance(key, str)]
    return ", ".join(names[:-1]) + " or " + names[-1] if len(names) > 1 else names[0]


def utf8(text: object, name: str = "text") -> bytes:
    """str as UTF-8 bytes; bytes as they are."""
    if isinstance(text, str):
        return text.encode("utf-8")
    if isinstance(text, (bytes, bytearray)):
        return bytes(text)
    raise TypeError("%s must be a str or bytes, not %s" % (name, type(text).__name__))
