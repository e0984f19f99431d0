"""Helpers for running epd_dash as a user does: a layout in a scratch folder, the program
run with a bounded time, its PNG frame read back with Pillow, and a loopback HTTP server
whose answers each test sets."""
import http.server
import os
import subprocess
import threading
import time

import pytest
from PIL import Image

DASH = os.environ.get("EPD_DASH", "epd_dash")
SCALE = float(os.environ.get("EPD_DASH_TIME_SCALE", "1"))

WHITE, BLACK, RED = (255, 255, 255), (0, 0, 0), (200, 0, 0)


def run_dash(args, cwd, timeout=30, env=None):
    full_env = dict(os.environ)
    full_env.setdefault("TZ", "UTC")
    full_env.update(env or {})
    return subprocess.run([DASH] + list(args), cwd=cwd, env=full_env, capture_output=True, text=True,
                          timeout=timeout * SCALE)


class Folder:
    def __init__(self, path):
        self.path = path

    def write(self, name, text):
        p = self.path / name
        p.write_bytes(text if isinstance(text, bytes) else text.encode())
        return p

    def render(self, layout, env=None, timeout=30):
        """The layout's frame as a Pillow picture, with the run's result."""
        self.write("layout.toml", layout)
        r = run_dash(["--once", "--out", "frame.png", "layout.toml"], self.path, timeout, env)
        assert r.returncode == 0, r.stderr
        return Image.open(self.path / "frame.png").convert("RGB"), r


@pytest.fixture
def folder(tmp_path):
    return Folder(tmp_path)


def colours_in(picture, box):
    """The set of colours inside box = (x, y, width, height)."""
    x0, y0, w, h = box
    return {picture.getpixel((x, y)) for y in range(y0, y0 + h) for x in range(x0, x0 + w)}


def count(picture, box, colour):
    x0, y0, w, h = box
    return sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if picture.getpixel((x, y)) == colour)


def ink_columns(picture, box):
    """The first and last column of box holding anything but white (None when blank)."""
    x0, y0, w, h = box
    cols = [x for x in range(x0, x0 + w) if any(picture.getpixel((x, y)) != WHITE for y in range(y0, y0 + h))]
    return (cols[0], cols[-1]) if cols else None


class Server:
    """A loopback HTTP server: routes map a path to (status, bytes, delay in seconds), or to
    a callable that writes the answer itself."""

    def __init__(self):
        self.routes = {}
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                route = outer.routes.get(self.path)
                if route is None:
                    self.send_error(404)
                    return
                if callable(route):
                    route(self)
                    return
                status, body, delay = route
                time.sleep(delay)
                try:
                    self.send_response(status)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                except (BrokenPipeError, ConnectionResetError):
                    pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


@pytest.fixture
def server():
    s = Server()
    yield s
    s.close()
