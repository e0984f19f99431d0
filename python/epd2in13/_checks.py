"""Argument checks: a value of the wrong kind raises TypeError, one out of the range its C
type holds (or the call allows) raises ValueError, before anything reaches the library.
ctypes would pass a float on as an error of its own and cut a large int without a word."""
import operator

INT32_MIN = -2 ** 31
INT32_MAX = 2 ** 31 - 1
UINT32_MAX = 2 ** 32 - 1


def integer(value, name, low=INT32_MIN, high=INT32_MAX):
    """value as a plain int (anything with __index__, such as numpy's ints, is one)."""
    if value.__class__ is not int:
        if isinstance(value, float) or not hasattr(value, "__index__"):
            raise TypeError("%s must be an int, not %s" % (name, type(value).__name__))
        value = operator.index(value)
    if not low <= value <= high:
        raise ValueError("%s must be from %d to %d, not %d" % (name, low, high, value))
    return int(value)


def unsigned(value, name, high=UINT32_MAX):
    return integer(value, name, 0, high)


def flag(value, name):
    if not isinstance(value, bool):
        raise TypeError("%s must be True or False, not %r" % (name, value))
    return value


def choice(value, name, choices):
    """The C value of a word: choices maps each word to its value."""
    if not isinstance(value, str):
        raise TypeError("%s must be one of %s, not %r" % (name, words(choices), value))
    try:
        return choices[value]
    except KeyError:
        raise ValueError("%s must be one of %s, not %r" % (name, words(choices), value)) from None


def words(choices):
    names = ["'%s'" % key for key in choices if isinstance(key, str)]
    return ", ".join(names[:-1]) + " or " + names[-1] if len(names) > 1 else names[0]


def utf8(text, name="text"):
    """str as UTF-8 bytes; bytes as they are."""
    if isinstance(text, str):
        return text.encode("utf-8")
    if isinstance(text, (bytes, bytearray)):
        return bytes(text)
    raise TypeError("%s must be a str or bytes, not %s" % (name, type(text).__name__))
