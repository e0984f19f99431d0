"""A real mosquitto for a test: on a free loopback port, with a config and a persistence
folder of its own, stopped (SIGTERM) and started again on the same port; and epd_dash runs
beside it on the real clock, read back from its frames and the broker's retained topics."""
import getpass
import glob
import os
import shutil
import signal
import socket
import subprocess
import time

import pytest

from conftest import DASH, SCALE

MOSQUITTO = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
HAVE_BROKER = os.path.exists(MOSQUITTO) and shutil.which("mosquitto_pub") and shutil.which("mosquitto_sub")
needs_broker = pytest.mark.skipif(not HAVE_BROKER, reason="needs mosquitto and mosquitto-clients")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Broker:
    def __init__(self, folder, extra="", anonymous=True):
        self.folder = folder
        self.port = free_port()
        self.conf = folder / "mosquitto.conf"
        (folder / "store").mkdir(exist_ok=True)
        # Run as root the broker would drop to a user who cannot write the test's folder.
        self.conf.write_text("listener %d 127.0.0.1\nallow_anonymous %s\npersistence true\n"
                             "persistence_location %s/\nuser %s\n%s" % (self.port, "true" if anonymous else "false", folder / "store",
                                                       getpass.getuser(), extra))
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen([MOSQUITTO, "-c", str(self.conf)], stdout=subprocess.DEVNULL,
                                        stderr=open(self.folder / "broker.log", "ab"))
        deadline = time.time() + 10 * SCALE
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.05)
        raise AssertionError("the broker did not start")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=10 * SCALE)

    def publish(self, topic, payload=b"", qos=1, retain=False, extra=()):
        data = payload if isinstance(payload, bytes) else payload.encode()
        # An empty payload is -n: the client refuses empty standard input.
        args = ["mosquitto_pub", "-h", "127.0.0.1", "-p", str(self.port), "-t", topic, "-q", str(qos), "-s" if data else "-n"]
        if retain:
            args.append("-r")
        subprocess.run(args + list(extra), input=data, check=True, timeout=30 * SCALE)

    def retained(self, topic, wait=5):
        """The retained payload of `topic` (bytes), or None when there is none in time."""
        r = subprocess.run(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(self.port), "-t", topic, "-C", "1", "-W", str(int(wait * SCALE)),
                            "-N", "--retained-only"], capture_output=True, timeout=(wait + 5) * SCALE)
        return r.stdout if r.returncode == 0 else None

    def wait_for(self, topic, test, wait=10):
        """The retained payload of `topic` once `test` holds for it."""
        deadline = time.time() + wait * SCALE
        last = None
        while time.time() < deadline:
            last = self.retained(topic, wait=1)
            try:
                if last is not None and test(last):
                    return last
            except ValueError:  # not yet the JSON the test reads
                pass
            time.sleep(0.1)
        raise AssertionError("%s: %r" % (topic, last))


class Panel:
    """epd_dash on a layout in its own folder, its frames in frames/."""

    def __init__(self, folder, layout, seconds=60, env=None):
        folder.mkdir(exist_ok=True)
        self.folder = folder
        (folder / "layout.toml").write_text(layout)
        full_env = dict(os.environ, TZ="UTC", EPD_SIM_FRAMES="frames", EPD_SIM_SCALE="1")
        full_env.pop("EPD_SIM_CLOCK", None)
        full_env.update(env or {})
        self.log = open(folder / "dash.log", "wb")
        self.process = subprocess.Popen([DASH, "--run-for", str(seconds), "layout.toml"], cwd=folder, env=full_env,
                                        stderr=self.log, stdout=subprocess.DEVNULL)

    def frames(self):
        return sorted(glob.glob(str(self.folder / "frames" / "frame-*.png")))

    def wait_frames(self, n, wait=10):
        deadline = time.time() + wait * SCALE
        while time.time() < deadline and len(self.frames()) < n:
            time.sleep(0.05)
        assert len(self.frames()) >= n, (len(self.frames()), self.stderr())
        return self.frames()

    def stderr(self):
        if not self.log.closed:
            self.log.flush()
        return (self.folder / "dash.log").read_text(errors="replace")

    def wait_log(self, text, wait=10):
        deadline = time.time() + wait * SCALE
        while time.time() < deadline:
            if text in self.stderr():
                return
            time.sleep(0.05)
        raise AssertionError("no %r in: %s" % (text, self.stderr()))

    def running(self):
        return self.process.poll() is None

    def stop(self):
        if self.running():
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=15 * SCALE)
        self.log.close()
        return self.process.returncode


@pytest.fixture
def broker(tmp_path):
    b = Broker(tmp_path)
    yield b
    b.stop()


@pytest.fixture
def panels():
    started = []
    yield started
    for p in started:
        p.stop()
