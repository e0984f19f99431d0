"""What the tests of epd_view share: scratch folders, waiting for a condition, and epd_view
itself running on a free port of 127.0.0.1."""
import collections
import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

Answer = collections.namedtuple("Answer", "status headers body")


def scratch(test):
    folder = tempfile.mkdtemp(prefix="epd_view-%s-" % test.id().rsplit(".", 1)[-1])
    test.addCleanup(shutil.rmtree, folder, True)
    return folder


def wait_for(what, condition, seconds=10.0):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.05)


class ViewProcess:
    """epd_view PROGRAM on FOLDER with OPTIONS, once it has said its address."""

    def __init__(self, program, folder, *options, preexec_fn=None):
        # Under AddressSanitizer freed memory waits in a quarantine, which would read as
        # growth; without one the memory figures mean what they do in a plain build.
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "quarantine_size_mb=0",
                                                     "thread_local_quarantine_size_kb=0"]))
        self.proc = subprocess.Popen([program, "--port", "0", *options, folder], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, preexec_fn=preexec_fn)
        line = self.proc.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.proc.kill()
            raise AssertionError("epd_view said %r, %r" % (line, self.proc.stderr.read()))
        self.port = int(match.group(1))
        self.url = "http://127.0.0.1:%d/" % self.port

    def get(self, path, timeout=10.0):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.request("GET", path)
            response = connection.getresponse()
            return Answer(response.status, {k.lower(): v for k, v in response.getheaders()}, response.read())
        finally:
            connection.close()

    def state(self):
        answer = self.get("/frames.json")
        assert answer.status == 200, answer.status
        return json.loads(answer.body)

    def memory_kb(self, field):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        raise AssertionError("no %s for epd_view" % field)

    def end(self, sig=signal.SIGINT, seconds=10.0):
        """Sends `sig`; (exit status, seconds it took to end)."""
        began = time.monotonic()
        self.proc.send_signal(sig)
        try:
            status = self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.close()
            raise AssertionError("epd_view did not end within %.1f s of signal %d" % (seconds, sig))
        self.close()
        return status, time.monotonic() - began

    def close(self):
        """Ends it at once, if it still runs."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()
