#!/usr/bin/env python3
"""epd_view at its edges, without a browser: a port already taken, pictures swapped for
FIFOs and links, slow, idle and huge requests, links to the folder changed under it, and
stop signals at awkward moments. Everything on 127.0.0.1.

  edges_test.py --view PATH --fixture-frame FILE
"""
import argparse
import json
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

from view_process import ViewProcess, scratch, wait_for

ARGS = None


def picture():
    with open(ARGS.fixture_frame, "rb") as f:
        return f.read()


class View(ViewProcess):
    def __init__(self, folder, descriptors=None):
        def limit():
            if descriptors:
                resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))

        super().__init__(ARGS.view, folder, preexec_fn=limit)


def view(test, folder):
    v = View(folder)
    test.addCleanup(v.close)
    return v


def raise_descriptor_limit(wanted):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard), hard))
    return resource.getrlimit(resource.RLIMIT_NOFILE)[0] >= wanted


class Port(unittest.TestCase):
    def test_a_second_epd_view_on_the_same_port_is_refused(self):
        first = view(self, scratch(self))
        r = subprocess.run([ARGS.view, "--port", str(first.port), scratch(self)], capture_output=True, text=True,
                           timeout=10)
        self.assertEqual(r.returncode, 1, "the second one started: " + r.stdout)
        self.assertIn("the port is in use", r.stderr)
        self.assertEqual(first.get("/")[0], 200)


class Names(unittest.TestCase):
    def test_which_names_it_serves(self):
        folder = scratch(self)
        outside = scratch(self)
        png = picture()
        for name in ("frame-0001.png", "frame-0002.json", "notes.png", "frame-001.png", "frame-0003.png.part"):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(png)
        with open(os.path.join(outside, "secret.png"), "wb") as f:
            f.write(png)
        os.link(os.path.join(folder, "frame-0001.png"), os.path.join(folder, "latest.png"))
        os.symlink("frame-0001.png", os.path.join(folder, "frame-0004.png"))
        os.symlink(os.path.join(folder, "frame-0001.png"), os.path.join(folder, "frame-0005.png"))
        os.symlink(os.path.join(outside, "secret.png"), os.path.join(folder, "frame-0006.png"))
        os.symlink("../" + os.path.basename(outside) + "/secret.png", os.path.join(folder, "frame-0007.png"))
        os.mkfifo(os.path.join(folder, "frame-0008.png"))
        os.mkdir(os.path.join(folder, "frame-0009.png"))
        v = view(self, folder)
        served = {
            "frame-0001.png": 200, "latest.png": 200,
            "frame-0004.png": 200, "frame-0005.png": 200,  # links that stay in the folder
            "frame-0006.png": 404, "frame-0007.png": 404,  # links out of it
            "frame-0008.png": 404, "frame-0009.png": 404,  # no plain file
            "frame-0002.json": 404, "notes.png": 404, "frame-001.png": 404, "frame-0003.png.part": 404,
            "..%2F" + os.path.basename(outside) + "%2Fsecret.png": 404, "%2e%2e": 404, "": 404,
        }
        for name, status in served.items():
            got, headers, body = v.get("/frames/" + name)
            self.assertEqual(got, status, name)
            if status == 200:
                self.assertEqual((headers["content-type"], body), ("image/png", png), name)
        listed = [f["frame"] for f in wait_for("the list", lambda: v.state()["frames"])]
        self.assertEqual(listed, ["frame-0001.png", "frame-0004.png", "frame-0005.png"])

    def test_the_icon_is_served_and_named_by_the_page(self):
        v = view(self, scratch(self))
        for path in ("/favicon.ico", "/favicon.svg"):
            status, headers, body = v.get(path)
            self.assertEqual((status, headers["content-type"]), (200, "image/svg+xml"), path)
            self.assertTrue(body.startswith(b"<svg"), path)
        self.assertIn(b'<link rel="icon" href="/favicon.svg"', v.get("/")[2])


class Quoting(unittest.TestCase):
    def test_a_frame_line_of_any_text_reaches_the_page_as_valid_json(self):
        folder = scratch(self)
        for name in ("frame-0001.png", "frame-0002.png"):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(picture())
        # Not what the emulator writes, but what a line beside a frame can hold.
        line = 'say "hi" \\ back\tslash \x01\x1f \u2028 </script> é'
        with open(os.path.join(folder, "frame-0001.json"), "wb") as f:
            f.write(line.encode("utf-8") + b"\nsecond line")
        with open(os.path.join(folder, "frame-0002.json"), "wb") as f:
            f.write(b"cut \xe2\x82 short \xff")
        v = view(self, folder)
        frames = wait_for("both frames", lambda: (lambda f: f if len(f) == 2 else None)(v.state()["frames"]))
        self.assertEqual(frames[0]["facts"], line)
        self.assertTrue(frames[1]["facts"].startswith("cut "))
        # The event stream carries the same, each event's data one line of valid JSON.
        with socket.create_connection(("127.0.0.1", v.port), timeout=5) as s:
            s.sendall(b"GET /events HTTP/1.1\r\nHost: x\r\n\r\n")
            data = b""
            while not re.search(rb"event: state\ndata: [^\n]*\n\n", data):
                chunk = s.recv(65536)
                self.assertTrue(chunk, "the stream ended")
                data += chunk
        event = re.search(rb"event: state\ndata: ([^\n]*)\n\n", data).group(1)
        self.assertEqual(json.loads(event)["frames"], frames)


class Swaps(unittest.TestCase):
    def test_a_picture_swapped_for_a_fifo_never_holds_the_server(self):
        folder = scratch(self)
        spare = scratch(self)
        png_path = os.path.join(spare, "frame.png")
        fifo_path = os.path.join(spare, "frame.fifo")
        with open(png_path, "wb") as f:
            f.write(picture())
        os.mkfifo(fifo_path)
        target = os.path.join(folder, "frame-0001.png")
        shutil.copy(png_path, target)
        v = view(self, folder)
        stop = threading.Event()

        def swap():  # the name is a picture, then a FIFO, as fast as renames go
            n = 0
            while not stop.is_set():
                n += 1
                temporary = os.path.join(folder, "swap-%d" % n)
                os.link(fifo_path if n % 2 else png_path, temporary)
                os.rename(temporary, target)

        swapper = threading.Thread(target=swap)
        swapper.start()
        try:
            answers = set()
            end = time.monotonic() + 2.0
            while time.monotonic() < end:
                answers.add(v.get("/frames/frame-0001.png", timeout=3)[0])
        finally:
            stop.set()
            swapper.join()
        self.assertLessEqual(answers, {200, 404})
        self.assertEqual(v.get("/")[0], 200)
        self.assertEqual(v.end(signal.SIGTERM)[0], 0)

    def test_a_linked_folder_is_followed_to_its_new_target(self):
        root = scratch(self)
        first, second = os.path.join(root, "first"), os.path.join(root, "second")
        os.mkdir(first)
        os.mkdir(second)
        shutil.copy(ARGS.fixture_frame, os.path.join(first, "frame-0001.png"))
        shutil.copy(ARGS.fixture_frame, os.path.join(second, "frame-0007.png"))
        link = os.path.join(root, "frames")
        os.symlink("first", link)
        v = view(self, link)
        wait_for("the first folder's frame", lambda: [f["frame"] for f in v.state()["frames"]] == ["frame-0001.png"])
        os.symlink("second", link + ".new")
        os.rename(link + ".new", link)
        wait_for("the second folder's frame", lambda: [f["frame"] for f in v.state()["frames"]] == ["frame-0007.png"])
        shutil.copy(ARGS.fixture_frame, os.path.join(second, "frame-0008.png"))
        wait_for("a frame written there since",
                 lambda: [f["frame"] for f in v.state()["frames"]] == ["frame-0007.png", "frame-0008.png"])
        self.assertEqual(v.get("/frames/frame-0008.png")[0], 200)


class Load(unittest.TestCase):
    def page_answered_within(self, v, seconds):
        began = time.monotonic()
        status = v.get("/", timeout=seconds)[0]
        self.assertEqual(status, 200)
        self.assertLess(time.monotonic() - began, seconds)

    def test_slow_requests_do_not_stop_serving(self):
        v = view(self, scratch(self))
        slow = [socket.create_connection(("127.0.0.1", v.port)) for _ in range(24)]
        self.addCleanup(lambda: [s.close() for s in slow])
        for turn in range(2):  # a header byte each second from each of them
            for s in slow:
                s.send(b"GET / HTTP/1.1\r\n"[turn:turn + 1])
            self.page_answered_within(v, 1.0)
            time.sleep(1.0)

    def test_ten_thousand_idle_connections_do_not_starve_it(self):
        if not raise_descriptor_limit(10100):
            self.skipTest("cannot open 10,000 descriptors here")
        v = view(self, scratch(self))
        idle = []
        self.addCleanup(lambda: [s.close() for s in idle])
        for _ in range(10000):
            idle.append(socket.create_connection(("127.0.0.1", v.port)))
        self.page_answered_within(v, 1.0)
        self.assertEqual(v.end(signal.SIGTERM)[0], 0)

    def test_idle_connections_beyond_its_descriptors_do_not_starve_it(self):
        raise_descriptor_limit(1100)
        v = View(scratch(self), descriptors=256)
        self.addCleanup(v.close)
        idle = []
        self.addCleanup(lambda: [s.close() for s in idle])
        for _ in range(1000):
            idle.append(socket.create_connection(("127.0.0.1", v.port)))
        self.page_answered_within(v, 1.0)
        # Its loop did not spin meanwhile, waking for peers it had no descriptor for.
        with open("/proc/%d/stat" % v.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        cpu_seconds = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        self.assertLess(cpu_seconds, 1.0)

    def test_a_million_header_lines_are_refused_in_little_memory(self):
        v = view(self, scratch(self))
        before = v.memory_kb("VmHWM")
        with socket.create_connection(("127.0.0.1", v.port), timeout=10) as s:
            s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
            line = b"X-Filler: 0123456789\r\n"
            answer = b""
            try:
                for _ in range(1000):
                    s.sendall(line * 1000)
            except (BrokenPipeError, ConnectionResetError):
                pass
            try:
                answer = s.recv(4096)
            except ConnectionResetError:
                pass
        self.assertTrue(answer == b"" or re.match(rb"HTTP/1\.1 4\d\d ", answer), answer[:80])
        self.assertLess(v.memory_kb("VmHWM") - before, 16 * 1024, "KB more for one huge request")
        self.assertEqual(v.get("/")[0], 200)


class Stopping(unittest.TestCase):
    def test_sigint_right_after_the_address_line_ends_it(self):
        # A race of a few microseconds: many rounds, several at once, to meet it.
        folder = scratch(self)
        statuses = []

        def rounds():
            for _ in range(50):
                v = View(folder)
                try:
                    statuses.append(v.end(signal.SIGINT, seconds=5)[0])
                except AssertionError as e:
                    statuses.append(str(e))
                finally:
                    v.close()

        threads = [threading.Thread(target=rounds) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(statuses, [0] * 400)

    def test_sigterm_ends_it_promptly_with_a_kept_alive_connection_and_a_stream_open(self):
        v = view(self, scratch(self))
        kept = socket.create_connection(("127.0.0.1", v.port), timeout=5)
        self.addCleanup(kept.close)
        kept.sendall(b"GET /frames.json HTTP/1.1\r\nHost: x\r\n\r\n")
        self.assertTrue(kept.recv(4096).startswith(b"HTTP/1.1 200"))
        stream = socket.create_connection(("127.0.0.1", v.port), timeout=5)
        self.addCleanup(stream.close)
        stream.sendall(b"GET /events HTTP/1.1\r\nHost: x\r\n\r\n")
        began = b""
        while b"event: state" not in began:
            chunk = stream.recv(65536)
            self.assertTrue(chunk, "the stream ended")
            began += chunk
        status, took = v.end(signal.SIGTERM)
        self.assertEqual(status, 0)
        self.assertLess(took, 1.0)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--view", required=True)
    parser.add_argument("--fixture-frame", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.view = os.path.abspath(ARGS.view)
    ARGS.fixture_frame = os.path.abspath(ARGS.fixture_frame)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
