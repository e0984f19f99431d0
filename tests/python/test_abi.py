"""The package's copies of the C side, held to the headers themselves: each ctypes struct
field for field as its header declares it, at the size the library's own start function
gives it; the error codes, the enums' values and the emulator's bits as the headers define
them; and one version for the header, the library and the package."""
import ctypes
import os
import re

import pytest

import epd2in13
from epd2in13 import _library, canvas, emulator, errors, panel, pictures
from conftest import SOURCE_DIR

C_TYPES = {"uint32_t": ctypes.c_uint32, "int32_t": ctypes.c_int32, "uint64_t": ctypes.c_uint64,
           "int": ctypes.c_int, "unsigned": ctypes.c_uint, "const char *": ctypes.c_char_p,
           "void *": ctypes.c_void_p, "a function": ctypes.c_void_p}


def header_text(header):
    with open(os.path.join(SOURCE_DIR, header)) as stream:
        return re.sub(r"/\*.*?\*/", " ", stream.read(), flags=re.S)


def header_struct(header, name):
    """[(field, C type)] of `typedef struct ... { ... } name;` in the header."""
    match = re.search(r"typedef struct(?: \w+)? \{([^{}]*)\} %s;" % name, header_text(header))
    assert match, "%s declares no struct %s" % (header, name)
    fields = []
    for declaration in match.group(1).split(";"):
        declaration = " ".join(declaration.split())
        if not declaration:
            continue
        function = re.fullmatch(r".*\(\s*\*\s*(\w+)\s*\)\s*\(.*\)", declaration)
        if function:
            fields.append((function.group(1), "a function"))
            continue
        field = re.fullmatch(r"(.*?)\s*(\w+)", declaration)
        fields.append((field.group(2), field.group(1).strip()))
    return fields


def header_defines(header, prefix):
    """{NAME: value} of the header's `#define PREFIXNAME value` lines (ints, hex or decimal)."""
    return {name: int(value.rstrip("u"), 0) for name, value in re.findall(
        r"#define %s(\w+) \(?(-?(?:0x[0-9A-Fa-f]+|\d+)u?)\)?" % prefix, header_text(header))}


def header_enum(header, name):
    """{NAME: value} of `typedef enum { ... } name;` in the header."""
    match = re.search(r"typedef enum(?: \w+)? \{([^{}]*)\} %s;" % name, header_text(header))
    assert match, "%s declares no enum %s" % (header, name)
    return {item: int(value) for item, value in re.findall(r"(\w+) = (-?\d+)", match.group(1))}


STRUCTS = [  # header, C name, the package's copy, the library's start for it
    ("core/epd_bus.h", "EpdWiring", _library.Wiring, "epd_wiring_default"),
    ("core/epd_bus.h", "EpdBus", _library.Bus, "epd_bus_init"),
    ("core/epd_core.h", "EpdRefreshPolicy", _library.RefreshPolicy, "epd_refresh_policy_default"),
    ("core/epd_core.h", "EpdRect", _library.Rect, None),
    ("core/epd_core.h", "EpdTextResult", _library.TextResult, "epd_text_result_init"),
    ("sim/epd_emulator.h", "EpdEmulatorSettings", _library.EmulatorSettings,
     "epd_emulator_settings_default"),
]


@pytest.mark.parametrize("header, name, copy, start", STRUCTS, ids=[s[1] for s in STRUCTS])
def test_each_struct_is_the_headers_field_for_field_at_the_librarys_size(header, name, copy,
                                                                          start):
    declared = [(field, C_TYPES[c_type]) for field, c_type in header_struct(header, name)]
    assert copy._fields_ == declared
    if start is None:
        return
    if "emulator" in start and not _library.HAS_EMULATOR:
        pytest.skip("the library was built without the emulator")
    made = copy()
    getattr(_library.lib, start)(ctypes.byref(made))
    assert made.size == ctypes.sizeof(copy), "the library's sizeof(%s)" % name


def test_the_error_codes_are_the_headers():
    declared = header_defines("core/epd_core.h", "EPD_E_")
    copied = {name[2:]: value for name, value in vars(errors).items()
              if re.fullmatch(r"E_[A-Z_]+", name)}
    assert copied == declared
    assert {name[2:] for name in epd2in13.__all__ if name.startswith("E_")} == set(declared)


def words_of(names, prefix):
    """A C enum's or define's names as the package's words: EPD_ALIGN_LEFT_RIGHT -> left-right."""
    return {name[len(prefix):].lower().replace("_", "-"): value for name, value in names.items()}


@pytest.mark.parametrize("copy, header, enum, prefix, aliases", [
    (canvas.COLOURS, "core/epd_core.h", "EpdColour", "EPD_", {}),
    (canvas._ALIGNS, "core/epd_core.h", "EpdAlign", "EPD_ALIGN_", {"center": "centre"}),
    (canvas._MIRRORS, "core/epd_core.h", "EpdMirror", "EPD_MIRROR_", {}),
    (panel._MODES, "core/epd_core.h", "EpdRefresh", "EPD_", {}),
    (pictures._FORMATS, "core/epd_picture.h", "EpdPixelFormat", "EPD_PIXELS_", {}),
], ids=["colours", "alignments", "mirrors", "refreshes", "pixel formats"])
def test_the_enums_words_are_the_headers_values(copy, header, enum, prefix, aliases):
    declared = words_of(header_enum(header, enum), prefix)
    copied = {aliases.get(word, word).lower(): value for word, value in copy.items()}
    assert {word: declared.get(word) for word in copied} == copied
    assert {value for value in copied.values()} <= set(declared.values())


def test_the_emulators_bits_are_the_headers():
    variants = words_of(header_defines("sim/epd_emulator.h", "EPD_EMULATOR_VARIANT_"), "")
    panel_faults = words_of(header_defines("sim/epd_emulator.h", "EPD_EMULATOR_FAULT_"), "")
    header_faults = words_of(header_defines("sim/epd_header_emulator.h",
                                            "EPD_HEADER_EMULATOR_FAULT_"), "")
    assert emulator.VARIANTS == variants
    assert emulator.PANEL_FAULTS == panel_faults
    assert emulator.HEADER_FAULTS == dict(panel_faults, **header_faults)
    sides = header_defines("sim/epd_emulator.h", "EPD_EMULATOR_")
    assert (emulator.COLUMNS, emulator.ROWS) == (sides["COLUMNS"], sides["ROWS"])


def test_the_header_the_library_and_the_package_are_one_version():
    parts = header_defines("core/epd_core.h", "EPD_VERSION_")
    header = "%d.%d.%d" % (parts["MAJOR"], parts["MINOR"], parts["PATCH"])
    assert epd2in13.__version__ == _library.LIBRARY_VERSION == header
    _library.lib.epd_version.restype = ctypes.c_uint32
    assert _library.lib.epd_version() == (parts["MAJOR"] * 10000 + parts["MINOR"] * 100
                                          + parts["PATCH"])
    assert os.path.basename(epd2in13.LIBRARY) == "libepd2in13.so.%d" % parts["MAJOR"]
