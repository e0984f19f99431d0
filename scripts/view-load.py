#!/usr/bin/env python3
"""epd_view under load, on 127.0.0.1 only and within a time bound: while 50 slow
connections (a header byte every 2 s each) and 1,000 idle ones are open, the page must be
answered within 1 s each time it is asked; a request of a million header lines must be
refused; and the program's peak memory must stay under 64 MB. Prints each figure; exit 0
when every bound holds, 1 otherwise.

  scripts/view-load.py [--view PATH] [--seconds N]

PATH defaults to the Release build's, build-release/tools/epd_view/epd_view (.ci/run).
"""
import argparse
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SLOW = 50
IDLE = 1000
HEADER_LINES = 1_000_000
PAGE_WITHIN_S = 1.0
MEMORY_UNDER_KB = 64 * 1024


def start_view(path, folder):
    proc = subprocess.Popen([path, "--port", "0", folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
    if not match:
        proc.kill()
        sys.exit("epd_view did not start: %r %r" % (line, proc.stderr.read()))
    return proc, int(match.group(1))


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def page_seconds(port, limit):
    """Seconds the page took, whole; None when it did not come within `limit`."""
    began = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=limit) as s:
            s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
    except OSError:
        return None
    took = time.monotonic() - began
    return took if data.startswith(b"HTTP/1.1 200") and b"</html>" in data else None


def huge_request(port, limit):
    """(how it was answered, seconds) for a request of a million header lines."""
    began = time.monotonic()
    answer = b""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=limit) as s:
            s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
            block = b"X-Filler: 0123456789\r\n" * 10_000
            try:
                for _ in range(HEADER_LINES // 10_000):
                    s.sendall(block)
                s.sendall(b"\r\n")
            except (BrokenPipeError, ConnectionResetError):
                pass
            try:
                answer = s.recv(4096)
            except (ConnectionResetError, socket.timeout):
                pass
    except OSError as e:
        return "failed: %s" % e, time.monotonic() - began
    status = answer.split(b"\r\n", 1)[0].decode("latin-1") if answer else "closed"
    return status, time.monotonic() - began


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--view", default="build-release/tools/epd_view/epd_view")
    parser.add_argument("--seconds", type=float, default=8.0, help="how long the slow ones trickle")
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, SLOW + IDLE + 256)), hard))
    signal.alarm(int(args.seconds) + 60)  # the whole run is bounded, whatever happens

    folder = tempfile.mkdtemp(prefix="view-load-")
    proc, port = start_view(os.path.abspath(args.view), folder)
    failures = []
    try:
        idle = [socket.create_connection(("127.0.0.1", port)) for _ in range(IDLE)]
        slow = [socket.create_connection(("127.0.0.1", port)) for _ in range(SLOW)]
        request = b"GET / HTTP/1.1\r\nHost: x\r\n"
        stop = threading.Event()

        def trickle():
            at = 0
            while not stop.wait(2.0 if at else 0):
                for s in slow:
                    try:
                        s.send(request[at % len(request):at % len(request) + 1])
                    except OSError:
                        pass
                at += 1

        trickler = threading.Thread(target=trickle)
        trickler.start()
        times = []
        end = time.monotonic() + args.seconds
        while time.monotonic() < end:
            times.append(page_seconds(port, PAGE_WITHIN_S))
            time.sleep(0.2)
        answered = [t for t in times if t is not None]
        slowest = max(answered) if answered else float("nan")
        print("page with %d slow and %d idle connections open: %d of %d answered within %.1f s, "
              "slowest %.3f s" % (SLOW, IDLE, len(answered), len(times), PAGE_WITHIN_S, slowest))
        if len(answered) != len(times):
            failures.append("the page was not answered in time")

        status, took = huge_request(port, 30)
        print("a request of %d header lines: %s after %.2f s" % (HEADER_LINES, status, took))
        if not (status == "closed" or re.match(r"HTTP/1\.[01] 4\d\d", status)):
            failures.append("the huge request was not refused")
        after = page_seconds(port, PAGE_WITHIN_S)
        print("page after it: %s" % ("%.3f s" % after if after is not None else "not answered"))
        if after is None:
            failures.append("no page after the huge request")

        peak = peak_kb(proc.pid)
        print("epd_view's peak memory (VmHWM): %.1f MB (bound %d MB)" % (peak / 1024, MEMORY_UNDER_KB // 1024))
        if peak >= MEMORY_UNDER_KB:
            failures.append("too much memory")
        stop.set()
        trickler.join()
        for s in idle + slow:
            s.close()
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            failures.append("epd_view did not end on SIGTERM")
        shutil.rmtree(folder, True)
    for failure in failures:
        print("view-load: " + failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
