"""Sources as users feed them: real commands, files and a loopback HTTP server. A source
that fails keeps the program going: its widget shows "--" (no value yet) and a mark, and
the failure is said once on standard error."""
import io
import json
import struct
import time
import zlib

import pytest
from PIL import Image

from conftest import BLACK, RED, WHITE, colours_in, count, run_dash
from test_widgets import widget


def source(name, kind, **keys):
    lines = ["[[source]]", 'name = "%s"' % name, 'type = "%s"' % kind]
    for k, v in keys.items():
        if isinstance(v, list):
            lines.append("%s = [%s]" % (k, ", ".join(json.dumps(w) for w in v)))
        elif isinstance(v, str):
            lines.append('%s = %s' % (k, json.dumps(v)))
        else:
            lines.append("%s = %s" % (k, v))
    return "\n".join(lines) + "\n"


def png_bytes(colour, size=(30, 30)):
    b = io.BytesIO()
    Image.new("RGB", size, colour).save(b, "PNG")
    return b.getvalue()


def jpeg_bytes(colour, size=(30, 30)):
    b = io.BytesIO()
    Image.new("RGB", size, colour).save(b, "JPEG")
    return b.getvalue()


def png_bomb():
    """A valid PNG header for a 60000 x 60000 picture, its rows a few bytes of zlib."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", 60000, 60000, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"\0" * 100000)) + \
        chunk(b"IEND", b"")


VALUE = widget("value", 0, 0, 120, 24, size=24, value="s.v")
TEXT = widget("text", 0, 30, 120, 16, text="{s}")
MARK = (112, 0, 8, 9)  # the top-right corner of VALUE's box, where a failing source's mark goes


def failed(picture):
    return count(picture, MARK, BLACK) > 20


@pytest.mark.parametrize("output,shown", [
    ('{"v": 7}', "7"),
    ("7\n", "7"),
])
def test_a_command_gives_json_or_text(folder, output, shown):
    layout = source("s", "command", run=["printf", output.replace("\n", "\\n")]) + \
        widget("text", 0, 0, 120, 16, text="{s.v}" if output.startswith("{") else "{s}")
    twin = widget("text", 0, 0, 120, 16, text=shown)
    picture, _ = folder.render(layout)
    expected, _ = folder.render(twin)
    assert list(picture.getdata()) == list(expected.getdata())


@pytest.mark.parametrize("encode", [png_bytes, jpeg_bytes])
def test_a_command_or_url_gives_a_picture(folder, server, encode):
    folder.write("red.bin", encode((200, 0, 0)))
    server.routes["/p"] = (200, encode((0, 0, 0)), 0)
    layout = source("cmd", "command", run=["cat", "red.bin"]) + source("web", "http", url=server.url("/p")) + \
        widget("picture", 0, 0, 30, 30, source="cmd") + widget("picture", 40, 0, 30, 30, source="web")
    picture, r = folder.render(layout)
    assert colours_in(picture, (0, 0, 30, 30)) == {RED}, r.stderr
    assert colours_in(picture, (40, 0, 30, 30)) == {BLACK}, r.stderr


@pytest.mark.parametrize("run,why", [
    (["sh", "-c", "echo broken >&2; exit 3"], "exited with status 3: broken"),
    (["printf", "{not json"], "no valid JSON"),
    (["sleep", "30"], "took longer than its time limit of 1 s"),
    (["sh", "-c", "sleep 30 & sleep 30"], "took longer than its time limit of 1 s"),
    (["head", "-c", "100000000", "/dev/zero"], "wrote more than 4096 bytes"),
    (["no-such-program-anywhere"], "exited with status 127: cannot run no-such-program-anywhere"),
])
def test_a_failing_command_is_marked_and_said_once(folder, run, why):
    layout = source("s", "command", run=run, timeout=1, max_bytes=4096) + VALUE
    started = time.monotonic()
    picture, r = folder.render(layout)
    assert time.monotonic() - started < 10
    assert failed(picture)
    assert r.stderr.count("source s: failing (no value yet): ") == 1 and why in r.stderr, r.stderr


def test_bad_utf8_and_a_picture_bomb(folder):
    folder.write("bad.txt", b"caf\xe9 \xff\xfe ok\n")
    folder.write("bomb.png", png_bomb())
    layout = source("s", "file", path="bad.txt") + source("b", "file", path="bomb.png") + TEXT + \
        widget("picture", 150, 0, 50, 50, source="b")
    picture, r = folder.render(layout)
    assert count(picture, (0, 30, 120, 16), BLACK) > 0
    assert "source b: failing" in r.stderr and "more than the 8388608 taken" in r.stderr, r.stderr


def test_http_gives_json_and_keeps_to_its_limits(folder, server):
    server.routes["/ok"] = (200, b'{"v": 3}', 0)
    server.routes["/slow"] = (200, b'{"v": 4}', 5)
    server.routes["/gone"] = (404, b"", 0)

    def endless(handler):
        handler.send_response(200)
        handler.end_headers()
        try:
            for _ in range(100 * 16):  # 100 MB, unless the client hangs up first
                handler.wfile.write(b"x" * 65536)
        except (BrokenPipeError, ConnectionResetError):
            pass
    server.routes["/huge"] = endless
    layout = "".join(source(n, "http", url=server.url("/" + n), timeout=1, max_bytes=100000)
                     for n in ("ok", "slow", "gone", "huge"))
    layout += "".join(widget("text", 0, 20 * i, 120, 16, text="{%s.v}" % n)
                      for i, n in enumerate(("ok", "slow", "gone", "huge")))
    started = time.monotonic()
    picture, r = folder.render(layout)
    assert time.monotonic() - started < 10
    assert "source ok: failing" not in r.stderr
    assert "source slow: failing (no value yet): " in r.stderr and "within its time limit of 1 s" in r.stderr
    assert "source gone: failing" in r.stderr and "404" in r.stderr
    assert "source huge: failing" in r.stderr and "larger than 100000 bytes" in r.stderr
    expected, _ = folder.render(widget("text", 0, 0, 120, 16, text="3"))
    assert list(picture.crop((0, 0, 120, 16)).getdata()) == list(expected.crop((0, 0, 120, 16)).getdata())


def test_the_clock_source_names_the_parts_of_the_time(folder):
    layout = source("now", "clock") + widget("text", 0, 0, 250, 16, text="{now.date} {now.time} {now.weekday}")
    folder.write("layout.toml", layout)
    r = run_dash(["--once", "--out", "a.png", "--start", "2027-03-05 14:07", "layout.toml"], folder.path,
                 env={"EPD_SIM_CLOCK": "virtual"})
    assert r.returncode == 0, r.stderr
    picture, _ = folder.render(widget("text", 0, 0, 250, 16, text="2027-03-05 14:07 Friday"))
    assert list(Image.open(folder.path / "a.png").convert("RGB").getdata()) == list(picture.getdata())
