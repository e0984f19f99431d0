#!/usr/bin/env python3
"""epd_view as a person uses it: a real browser (Debian's chromium, headless, through
chromium-driver and python3-selenium) on its page while programs run on the emulator.

  view_test.py --view PATH --demo PATH --show-picture PATH --photo FILE [--artefacts DIR]

Exit status 77 (skipped) when selenium, chromium or chromedriver is missing, or localhost
does not resolve (selenium reaches chromedriver by that name). The page's
screenshots are left in DIR for a person to look at.
"""
import argparse
import calendar
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest

from view_process import ViewProcess, scratch, wait_for

SYSTEM_PYTHON = "/usr/bin/python3"
SKIPPED = 77


def ensure_selenium():
    """Debian's python3-selenium belongs to the system interpreter: start again under it."""
    try:
        import selenium  # noqa: F401
        return True
    except ImportError:
        if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        return False


ARGS = None


def emulator_env(**settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith("EPD_SIM_")}
    env.update(settings)
    return env


class View(ViewProcess):
    """epd_view on a free port of 127.0.0.1, stopped as Ctrl-C stops it."""

    def __init__(self, folder, *options):
        super().__init__(ARGS.view, folder, *options)

    def stop(self):
        if self.proc.returncode is not None:
            return self.proc.returncode
        status, _ = self.end(signal.SIGINT)
        assert status == 0, "epd_view ended with %d" % status
        return status


def browser(test):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1400,1000",
                 "--user-data-dir=" + scratch(test)):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})  # the console, for its errors
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses root; users are not root
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    test.addCleanup(driver.quit)
    return driver


def glass(driver):
    return driver.execute_script(
        "const g = document.getElementById('glass');"
        "const box = document.getElementById('glass-box').getBoundingClientRect();"
        "return {frame: g.dataset.frame, loaded: g.complete && g.naturalWidth > 0,"
        " width: g.naturalWidth, height: g.naturalHeight, box_width: box.width, box_height: box.height};")


def strip_texts(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#strip li')).map(li => li.innerText);")


def screenshot(driver, name):
    if ARGS.artefacts:
        os.makedirs(ARGS.artefacts, exist_ok=True)
        driver.save_screenshot(os.path.join(ARGS.artefacts, name))


class FollowsARun(unittest.TestCase):
    def test_the_page_follows_the_demo_as_it_runs_without_a_reload(self):
        folder = os.path.join(scratch(self), "epd-frames")  # not there until the demo makes it
        view = View(folder)
        self.addCleanup(view.stop)
        driver = browser(self)
        driver.get(view.url)
        wait_for("the waiting status", lambda: "waiting for" in driver.find_element("id", "status").text)
        driver.execute_script("window.epdViewMarker = 'the same page';")

        # The demo on the virtual clock, into a folder of its own; its frames then come into
        # the page's folder one at a time as the emulator writes them (the line, then the
        # picture renamed into place), each shown before the next comes.
        staged = os.path.join(scratch(self), "demo-frames")
        subprocess.run([ARGS.demo], cwd=os.path.dirname(staged), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=emulator_env(EPD_SIM_FRAMES=staged, EPD_SIM_CLOCK="virtual"))
        os.mkdir(folder)
        for frame in ("frame-0001.png", "frame-0002.png", "frame-0003.png"):
            line = frame.replace(".png", ".json")
            shutil.copy(os.path.join(staged, line), os.path.join(folder, line))
            shutil.copy(os.path.join(staged, frame), os.path.join(folder, frame + ".part"))
            os.rename(os.path.join(folder, frame + ".part"), os.path.join(folder, frame))
            wait_for(frame + " on the glass", lambda: glass(driver)["frame"] == frame and glass(driver)["loaded"])
            if frame == "frame-0002.png":
                screenshot(driver, "epd_view-demo.png")
                shot = driver.get_screenshot_as_png()
        self.assertFalse(os.path.exists(os.path.join(staged, "frame-0004.png")), "the demo wrote more frames")

        self.assertEqual(driver.execute_script("return window.epdViewMarker;"), "the same page", "reloaded")
        # Nothing the page asked for was missing (its icon, say) and its script raised nothing.
        self.assertEqual([e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"], [])
        shown = glass(driver)
        self.assertEqual((shown["width"], shown["height"]), (750, 366))
        texts = strip_texts(driver)
        self.assertEqual(len(texts), 3)
        self.assertIn("frame-0003.png", texts[0], "newest first")
        for text in texts:
            self.assertIn("full refresh (0xF7)", text)
            self.assertRegex(text, r"began at [0-9.]+ (ms|s)")
            self.assertIn("the panel took 3 ms", text)
            self.assertIn("no findings", text)
        self.assertIn("3 frames", driver.find_element("id", "status").text)
        # The screenshot shows the demo's picture on the glass: its red text among the rest.
        from PIL import Image
        import io
        picture = Image.open(io.BytesIO(shot)).convert("RGB")
        box = driver.execute_script("return document.getElementById('glass-box').getBoundingClientRect().toJSON();")
        crop = picture.crop((int(box["left"]), int(box["top"]), int(box["right"]), int(box["bottom"])))
        colours = {c for _, c in crop.getcolors(1 << 20)}
        self.assertIn((200, 0, 0), colours, "no red of the demo's text on the glass")
        self.assertIn((0, 0, 0), colours)

    def test_findings_show_beside_their_frame(self):
        folder = scratch(self)
        # The emulator's line for a frame whose refresh had findings, written as it writes them.
        with open(os.path.join(ARGS.fixture_frame), "rb") as f:
            picture = f.read()
        with open(os.path.join(folder, "frame-0001.png"), "wb") as f:
            f.write(picture)
        facts = {"frame": "frame-0001.png", "number": 1, "refresh": "partial refresh", "option": "0xFF",
                 "start_ms": 1234, "duration_ms": 600, "wall": "2025-01-01T15:04:05.000Z",
                 "findings": ["RAM X window (0x44) got 1 data bytes, needs 2"], "more_findings": 4}
        with open(os.path.join(folder, "frame-0001.json"), "w") as f:
            f.write(json.dumps(facts) + "\n")
        view = View(folder)
        self.addCleanup(view.stop)
        driver = browser(self)
        driver.get(view.url)
        wait_for("the frame", lambda: glass(driver)["loaded"])
        text = driver.find_element("id", "glass-facts").text
        self.assertIn("partial refresh (0xFF)", text)
        # In the 24-hour form the clock shows, in this machine's zone (the browser's too).
        local = time.strftime("%H:%M:%S", time.localtime(calendar.timegm((2025, 1, 1, 15, 4, 5, 0, 0, 0))))
        self.assertIn("began at 1.23 s (%s)" % local, text)
        self.assertIn("the panel took 600 ms", text)
        self.assertIn("RAM X window (0x44) got 1 data bytes, needs 2", text)
        self.assertIn("and 4 more", text)

    def test_a_portrait_canvas_is_shown_upright_when_asked(self):
        folder = scratch(self)
        view = View(folder, "--canvas", "portrait")
        self.addCleanup(view.stop)
        env = emulator_env(EPD_SIM_FRAMES=folder, EPD_SIM_CLOCK="virtual")
        subprocess.run([ARGS.show_picture, "--portrait", ARGS.photo], check=True, env=env,
                       cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        driver = browser(self)
        driver.get(view.url)
        wait_for("the picture", lambda: glass(driver)["loaded"])
        shown = glass(driver)
        self.assertGreater(shown["box_height"], shown["box_width"] * 1.9, "not upright")
        self.assertEqual(driver.find_element("id", "turn").get_attribute("value"), "portrait")
        screenshot(driver, "epd_view-portrait.png")
        # Zoomed to one screen pixel a picture pixel, the turned box is the picture's height
        # across; larger from there, it grows.
        driver.find_element("id", "zoom-one").click()
        self.assertEqual((glass(driver)["box_width"], glass(driver)["box_height"]), (366, 750))
        driver.find_element("id", "zoom-in").click()
        self.assertEqual(glass(driver)["box_width"], 366 * 1.25)
        self.assertEqual(driver.find_element("id", "zoom").text, "125%")
        # Turned back by hand it is the landscape view the emulator wrote.
        from selenium.webdriver.support.ui import Select
        Select(driver.find_element("id", "turn")).select_by_value("landscape")
        shown = glass(driver)
        self.assertGreater(shown["box_width"], shown["box_height"] * 1.9)


class Refusals(unittest.TestCase):
    def test_a_port_in_use_is_said_and_ends_the_program(self):
        taken = socket.socket()
        taken.bind(("127.0.0.1", 0))
        taken.listen(1)
        self.addCleanup(taken.close)
        port = taken.getsockname()[1]
        r = subprocess.run([ARGS.view, "--port", str(port), scratch(self)], capture_output=True, text=True, timeout=10)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "")
        self.assertEqual(r.stderr, "epd_view: cannot listen on 127.0.0.1:%d: the port is in use (another "
                                   "epd_view? --port N takes another, --port 0 any free one)\n" % port)

    def test_a_folder_that_is_a_file_is_refused(self):
        path = os.path.join(scratch(self), "frames")
        open(path, "w").close()
        r = subprocess.run([ARGS.view, "--port", "0", path], capture_output=True, text=True, timeout=10)
        self.assertEqual((r.returncode, r.stderr), (1, "epd_view: %s is not a folder\n" % path))

    def test_usage_errors(self):
        for argv in (["--port", "65536"], ["--port", "x"], ["--strip", "0"], ["--canvas", "sideways"],
                     ["--bogus"], ["a", "b"], [""]):
            r = subprocess.run([ARGS.view, *argv], capture_output=True, text=True, timeout=10)
            self.assertEqual(r.returncode, 2, argv)
            self.assertRegex(r.stderr, r"^epd_view: .* \(see epd_view --help\)\n$", argv)

    def test_listening_elsewhere_is_warned_about(self):
        view_proc = subprocess.Popen([ARGS.view, "--port", "0", "--listen", "0.0.0.0", scratch(self)],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = view_proc.stdout.readline()
        view_proc.send_signal(signal.SIGINT)
        self.assertEqual(view_proc.wait(timeout=10), 0)
        self.assertIn("http://0.0.0.0:", line)
        with view_proc.stdout, view_proc.stderr:
            self.assertIn("not only on this machine", view_proc.stderr.read())


class FolderStates(unittest.TestCase):
    def test_a_missing_folder_is_waited_for(self):
        folder = os.path.join(scratch(self), "later")
        view = View(folder)
        self.addCleanup(view.stop)
        self.assertEqual(view.state()["folder_exists"], False)
        os.mkdir(folder)
        shutil.copy(ARGS.fixture_frame, os.path.join(folder, "frame-0001.png"))
        wait_for("the frame", lambda: [f["frame"] for f in view.state()["frames"]] == ["frame-0001.png"])
        shutil.rmtree(folder)
        wait_for("the folder gone", lambda: not view.state()["folder_exists"])

    def test_a_frame_still_being_written_is_not_shown_until_it_is_whole(self):
        folder = scratch(self)
        with open(ARGS.fixture_frame, "rb") as f:
            picture = f.read()
        shutil.copy(ARGS.fixture_frame, os.path.join(folder, "frame-0001.png"))
        view = View(folder)
        self.addCleanup(view.stop)
        driver = browser(self)
        driver.get(view.url)
        wait_for("the first frame", lambda: glass(driver)["frame"] == "frame-0001.png")
        writing = open(os.path.join(folder, "frame-0002.png"), "wb")
        writing.write(picture[: len(picture) // 2])
        writing.flush()
        time.sleep(0.5)
        self.assertEqual([f["frame"] for f in view.state()["frames"]], ["frame-0001.png"])
        self.assertEqual(view.get("/frames/frame-0002.png").status, 404)
        self.assertEqual(glass(driver)["frame"], "frame-0001.png")
        writing.write(picture[len(picture) // 2:])
        writing.close()
        wait_for("the whole frame", lambda: glass(driver)["frame"] == "frame-0002.png" and glass(driver)["loaded"])
        answer = view.get("/frames/frame-0002.png")
        self.assertEqual((answer.status, answer.body), (200, picture))

    def test_a_folder_of_100000_frames_lists_the_newest_and_stays_small(self):
        few = scratch(self)
        many = scratch(self)
        with open(ARGS.fixture_frame, "rb") as f:
            picture = f.read()
        # Hard links of a few files (a file takes at most 65,000 names on ext4).
        sources = []
        for i in range(4):
            path = os.path.join(scratch(self), "source-%d.png" % i)
            with open(path, "wb") as f:
                f.write(picture)
            sources.append(path)
        for n in range(1, 100001):
            os.link(sources[n % 4], os.path.join(many, "frame-%04d.png" % n))
        for n in range(1, 301):
            os.link(sources[n % 4], os.path.join(few, "frame-%04d.png" % n))

        small = View(few)
        wait_for("the small folder", lambda: len(small.state()["frames"]) == 300)
        small_peak = small.memory_kb("VmHWM")
        small.stop()

        view = View(many)
        self.addCleanup(view.stop)
        state = wait_for("the big folder", lambda: (lambda s: s if len(s["frames"]) == 300 else None)(view.state()),
                         seconds=60)
        self.assertEqual([f["number"] for f in state["frames"]], list(range(99701, 100001)))
        peak = view.memory_kb("VmHWM")
        self.assertLess(peak, small_peak + 4096, "100,000 frames cost %d KB more than 300" % (peak - small_peak))

        driver = browser(self)
        driver.get(view.url)
        wait_for("the newest frame", lambda: glass(driver)["frame"] == "frame-100000.png")
        self.assertEqual(len(strip_texts(driver)), 300)
        # Two thousand more, each renamed into place as the emulator does: the page follows,
        # the list stays at 300 and, once the first thousand have warmed the allocator up,
        # the memory stays where it was.
        def more(first, last):
            for n in range(first, last + 1):
                temporary = os.path.join(many, "frame-%04d.png.part" % n)
                os.link(sources[n % 4], temporary)
                os.rename(temporary, os.path.join(many, "frame-%04d.png" % n))
            wait_for("the newest frame", lambda: glass(driver)["frame"] == "frame-%d.png" % last, seconds=30)
        more(100001, 101000)
        resident = view.memory_kb("VmRSS")
        more(101001, 102000)
        self.assertEqual(len(strip_texts(driver)), 300)
        self.assertEqual([f["number"] for f in view.state()["frames"]], list(range(101701, 102001)))
        # (Under qemu-user the code it translates on the way is resident too.)
        slack = 8192 if os.environ.get("EPD_TEST_EMULATED") else 2048
        self.assertLess(view.memory_kb("VmRSS"), resident + slack)
        wait_for("the first thumbnails", lambda: driver.execute_script(
            "return Array.from(document.querySelectorAll('#strip img')).slice(0, 8)"
            ".every(i => i.complete && i.naturalWidth > 0);"))
        screenshot(driver, "epd_view-100000.png")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--view", required=True)
    parser.add_argument("--demo", required=True)
    parser.add_argument("--show-picture", required=True)
    parser.add_argument("--photo", required=True)
    parser.add_argument("--fixture-frame", required=True)
    parser.add_argument("--artefacts")
    ARGS, rest = parser.parse_known_args()
    for name in ("view", "demo", "show_picture", "photo", "fixture_frame", "artefacts"):
        if getattr(ARGS, name):
            setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    missing = [name for name in ("chromium", "chromedriver") if not shutil.which(name)]
    if not ensure_selenium():
        missing.append("python3-selenium")
    if missing:
        print("skipped: needs " + ", ".join(missing) + " (scripts/deps.sh test installs them)")
        sys.exit(SKIPPED)
    try:  # selenium reaches chromedriver as localhost
        socket.getaddrinfo("localhost", None)
    except socket.gaierror:
        print("skipped: localhost does not resolve here (no /etc/hosts?), so selenium cannot "
              "reach chromedriver")
        sys.exit(SKIPPED)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
