"""--web in a real browser (Debian's chromium, headless, through python3-selenium): the glass
as it shows, each widget's box over it, and each source's value, age and error; skipped where
the browser or selenium is missing. And the page's token when it listens beyond loopback."""
import os
import shutil
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request

import pytest

from conftest import DASH, SCALE
from test_sources import source
from test_widgets import widget


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(folder, layout, *args):
    folder.write("layout.toml", layout)
    env = dict(os.environ, TZ="UTC", EPD_SIM_FRAMES="off")
    return subprocess.Popen([DASH, "--web"] + list(args) + ["layout.toml"], cwd=folder.path, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def get(url):
    try:
        with urllib.request.urlopen(url, timeout=5) as r:
            return r.status, r.read()
    except urllib.error.HTTPError as e:
        return e.code, b""


def wait_for_page(url):
    end = time.monotonic() + 10 * SCALE
    while time.monotonic() < end:
        try:
            if get(url)[0] == 200:
                return
        except OSError:
            pass
        time.sleep(0.1)
    raise AssertionError("no page at " + url)


def stop(p):
    p.send_signal(signal.SIGTERM)
    _, err = p.communicate(timeout=10 * SCALE)
    assert p.returncode == 0, err


@pytest.fixture
def browser(tmp_path):
    if not (shutil.which("chromium") and shutil.which("chromedriver")):
        pytest.skip("needs chromium and chromium-driver")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        pytest.skip("needs python3-selenium")
    try:  # selenium reaches chromedriver as localhost
        socket.getaddrinfo("localhost", None)
    except socket.gaierror:
        pytest.skip("localhost does not resolve here (no /etc/hosts?), so selenium cannot reach "
                    "chromedriver")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--user-data-dir=" + str(tmp_path / "chromium")):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses root
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    yield driver
    driver.quit()


def test_the_page_shows_the_glass_the_boxes_and_the_sources(folder, browser):
    from selenium.webdriver.support.ui import WebDriverWait
    folder.write("room.json", '{"temp": 21.5}')
    port = free_port()
    layout = source("room", "file", path="room.json") + \
        source("gone", "http", url="http://127.0.0.1:%d/nothing" % free_port(), every=60) + \
        widget("value", 0, 0, 100, 24, size=24, value="room.temp") + \
        widget("text", 0, 30, 100, 16, text="{gone.x}") + widget("rule", 0, 60, 250, 2)
    p = start(folder, layout, "--port", str(port))
    try:
        wait_for_page("http://127.0.0.1:%d/state.json" % port)
        browser.get("http://127.0.0.1:%d/" % port)
        wait = WebDriverWait(browser, 10 * SCALE)
        wait.until(lambda d: d.execute_script(
            "const i = document.getElementById('picture'); return i.complete && i.naturalWidth > 0"))
        assert browser.execute_script("return document.getElementById('picture').naturalWidth") == 750
        wait.until(lambda d: len(d.find_elements("css selector", ".box")) == 3)
        boxes = browser.execute_script(
            "return [...document.querySelectorAll('.box')].map(b => [b.style.left, b.style.top, b.style.width])")
        assert boxes == [["0px", "0px", "300px"], ["0px", "90px", "300px"], ["0px", "180px", "750px"]]
        wait.until(lambda d: len(d.find_elements("css selector", "#sources tbody tr")) == 2)
        rows = {r.get_attribute("data-source"): (r.get_attribute("class"), r.text)
                for r in browser.find_elements("css selector", "#sources tbody tr")}
        assert rows["room"][0] == "ok" and '"temp":21.5' in rows["room"][1]
        assert rows["gone"][0] == "failing" and "never" in rows["gone"][1]
        assert "Couldn't connect" in rows["gone"][1] or "onnect" in rows["gone"][1]
        # A new value shows on the page by itself.
        folder.write("room.json", '{"temp": 23.25}')
        wait.until(lambda d: "23.25" in d.find_element("css selector", "tr[data-source=room]").text)
    finally:
        stop(p)


def test_beyond_loopback_the_page_needs_its_token(folder):
    token = "a-token-of-enough-length-42"
    folder.write("token", token + "\n")
    os.chmod(folder.path / "token", 0o600)
    port = free_port()
    p = start(folder, widget("rule", 0, 0, 250, 2), "--port", str(port), "--listen", "127.0.0.1",
              "--token-file", "token")
    try:
        base = "http://127.0.0.1:%d" % port
        wait_for_page(base + "/glass/" + token)
        for path in ("/", "/state.json", "/glass.png", "/page/wrong-token-of-enough-length", "/state/" + token[:-1]):
            assert get(base + path)[0] == 404, path
        status, body = get(base + "/page/" + token)
        assert status == 200 and b"/glass/" + token.encode() in body
        assert get(base + "/glass/" + token)[0] == 200
    finally:
        stop(p)


@pytest.mark.parametrize("args,mode,why", [
    (["--listen", "0.0.0.0"], None, "needs --token-file"),
    (["--listen", "127.0.0.1", "--token-file", "token"], 0o644, "others may read it"),
    (["--listen", "127.0.0.1", "--token-file", "token"], 0o600, "16 characters or more"),
], ids=["no token", "readable by others", "too short"])
def test_a_page_beyond_loopback_without_a_sound_token_is_refused(folder, args, mode, why):
    folder.write("token", "short\n")
    if mode is not None:
        os.chmod(folder.path / "token", mode)
    folder.write("layout.toml", widget("rule", 0, 0, 250, 2))
    r = subprocess.run([DASH, "--web"] + args + ["layout.toml"], cwd=folder.path, capture_output=True, text=True,
                       timeout=10 * SCALE, env=dict(os.environ, EPD_SIM_FRAMES="off"))
    assert r.returncode == 2 and why in r.stderr, r.stderr
