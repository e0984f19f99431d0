"""--check: a good layout passes; each kind of bad layout is refused with exit 2 and the
line and column of what is wrong."""
import pytest

from conftest import run_dash

GOOD = """
[panel]
rotation = 90
full_every = 20
full_minutes = 30
least_gap = 120

[[source]]
name = "room"
type = "file"
path = "room.json"

[[source]]
name = "script"
type = "command"
run = ["python3", "-c", "print(1)"]
every = 300
timeout = 5

[[source]]
name = "web"
type = "http"
url = "http://127.0.0.1:9/x.json"
max_bytes = 10000

[[source]]
name = "now"
type = "clock"

[[widget]]
name = "temp"
type = "value"
x = 0
y = 0
width = 100
height = 24
size = 24
value = "room.temp"
format = ".1f"
unit = "°C"
warn_above = 25

[[widget]]
name = "hello"
type = "text"
x = 0
y = 30
width = 250
height = 40
text = "{now.weekday}: {script:>3} {web.name:.5}"

[[screen]]
name = "day"
widgets = ["temp"]
from = "07:00"
until = "22:00"

[[screen]]
name = "night"
widgets = ["hello"]
minutes = 5
"""

# (layout, line, column, what the message says): the position is that of the value at
# fault, or of the key nobody knows, or of the table a required key is missing from.
BAD = [
    ("[[widget]]\ntype = \"text\"\nx = 0\ny = 0\nwidth = 10\nheight = 10\ntext = \"a\"\ncolr = \"red\"\n",
     8, 1, "unknown key 'colr'"),
    ("[[widget]]\ntype = \"rule\"\nx = \"left\"\ny = 0\nwidth = 10\nheight = 10\n", 3, 5, "'x' must be a whole number"),
    ("[[widget]]\ntype = \"value\"\nx = 0\ny = 0\nwidth = 10\nheight = 10\nvalue = \"room.temp\"\n",
     1, 1, "names source 'room', which the layout does not have"),
    ("[panel]\nrotation = 45\n", 2, 12, "'rotation' must be 0, 90, 180 or 270"),
    ("[panel]\nrotation = 90\nrotation = 0\n", 3, 12, "cannot redefine"),
    ("[[widget]]\ntype = \"rule\"\nx = 200\ny = 0\nwidth = 100\nheight = 10\n", 1, 1, "does not fit the glass"),
    ("[[source]]\nname = \"a\"\ntype = \"clock\"\n[[widget]]\ntype = \"text\"\nx = 0\ny = 0\nwidth = 9\n"
     "height = 9\ntext = \"{a.b\"\n", 10, 8, "a '{' with no '}'"),
    ("[[source]]\nname = \"a\"\ntype = \"ftp\"\n", 3, 8, "'type' must be one of file, command, http, clock"),
    ("[[source]]\nname = \"a\"\ntype = \"command\"\n", 1, 1, "'run' is missing"),
    ("[[source]]\nname = \"a\"\ntype = \"http\"\nurl = \"file:///etc/passwd\"\n", 4, 7, "must start with http://"),
    ("[[source]]\nname = \"a.b\"\ntype = \"clock\"\n", 2, 8, "'name' must be"),
    ("[[source]]\nname = \"a\"\ntype = \"clock\"\nevery = 0\n", 4, 9, "'every' must be from 1"),
    ("colour = \"red\"\n", 1, 1, "unknown key 'colour'"),
    ("[[widget]]\ntype = \"clock\"\nx = 0\ny = 0\nwidth = 9\nheight = 9\nsize = 13\n", 1, 1,
     "size 13 has no built-in font"),
    ("[[widget]]\ntype = \"clock\"\nx = 0\ny = 0\nwidth = 9\nheight = 9\nfont = \"No Such Font Family\"\n", 1, 1,
     "no installed font is named"),
    ("[[widget]]\ntype = \"value\"\nx = 0\ny = 0\nwidth = 9\nheight = 9\nvalue = \"a\"\nformat = \"q\"\n"
     "[[source]]\nname = \"a\"\ntype = \"clock\"\n", 8, 10, "no number format"),
    ("[[screen]]\nwidgets = [\"nobody\"]\nminutes = 3\n", 1, 1, "no widget is named 'nobody'"),
    ("[[screen]]\nfrom = \"25:00\"\nuntil = \"07:00\"\n", 2, 8, "a time of day"),
    ("widget = 3\n", 1, 10, "write [[widget]]"),
    ("[mqtt]\nport = 70000\n", 2, 8, "'port' must be"),
    ("[mqtt]\npassword = \"secret\"\n", 2, 12, "never written in the layout"),
    ("[mqtt]\ngroups = [\"a/b\"]\n", 2, 10, "group 'a/b' must be one topic level"),
    ("[mqtt]\nbase = \"epd/#\"\n", 2, 8, "'base' must be topic levels"),
    ("[mqtt]\nhots = \"broker\"\n", 2, 1, "unknown key 'hots'"),
    ("[mqtt]\nprotocol = \"4\"\n", 2, 12, "'protocol' must be one of"),
    ("[[source]]\nname = \"a\"\ntype = \"mqtt\"\ntopic = \"a/#/b\"\n[mqtt]\n", 4, 9, "no topic filter"),
    ("[[source]]\nname = \"a\"\ntype = \"mqtt\"\ntopic = \"a/b\"\n", 1, 1, "has no [mqtt] table"),
]


def test_a_good_layout_passes(folder):
    folder.write("layout.toml", GOOD)
    r = run_dash(["--check", "layout.toml"], folder.path)
    assert r.returncode == 0, r.stderr
    assert "ok: 4 sources, 2 widgets, 2 screens" in r.stdout


@pytest.mark.parametrize("layout,line,column,message", BAD, ids=[m for _, _, _, m in BAD])
def test_a_bad_layout_is_refused_with_its_place(folder, layout, line, column, message):
    folder.write("layout.toml", layout)
    r = run_dash(["--check", "layout.toml"], folder.path)
    assert r.returncode == 2
    assert "layout.toml:%d:%d: " % (line, column) in r.stderr and message in r.stderr, r.stderr


def test_every_error_is_said_not_only_the_first(folder):
    folder.write("layout.toml", "[panel]\nrotation = 1\nfull_every = -1\nspeed = 3\n")
    r = run_dash(["--check", "layout.toml"], folder.path)
    assert r.returncode == 2
    assert [l.split(": ")[0] for l in r.stderr.splitlines()] == \
        ["layout.toml:2:12", "layout.toml:3:14", "layout.toml:4:1"], r.stderr


@pytest.mark.parametrize("content", [b"", b"\xff\xfe\x00garbage", b"[panel\n", b"a" * (2 << 20)],
                         ids=["empty", "binary", "cut", "2 MiB"])
def test_garbage_is_a_bad_layout_not_a_crash(folder, content):
    folder.write("layout.toml", content)
    r = run_dash(["--check", "layout.toml"], folder.path)
    assert r.returncode == (0 if content == b"" else 2), r.stderr


def test_a_missing_layout_and_bad_options_exit_2(folder):
    assert run_dash(["--check", "nowhere.toml"], folder.path).returncode == 2
    for args in (["--out", "x.png", "a.toml"], ["--run-for", "-1", "a.toml"], ["--start", "yesterday", "a.toml"],
                 ["--bogus", "a.toml"], []):
        r = run_dash(args, folder.path)
        assert r.returncode == 2 and "epd_dash:" in r.stderr, (args, r.stderr)
