"""Runs on the emulator, read back from its frames and their sidecars (which list the RAM
windows written for each refresh): only the boxes that changed go out, in one partial
refresh; red waits for a full one; full ones keep to the schedule and the least gap;
nothing goes out when nothing changed; failing sources keep their value; signals and
reloads do what they say."""
import glob
import json
import os
import signal
import subprocess
import time

from PIL import Image

from conftest import BLACK, DASH, SCALE, count, run_dash
from test_sources import source
from test_widgets import widget

VIRTUAL = {"EPD_SIM_CLOCK": "virtual", "EPD_SIM_FRAMES": "frames", "EPD_SIM_SCALE": "1"}


def counter(name, values, every=60, **keys):
    """A command source that prints the next of `values` each time it runs (the last one
    from then on), counting its runs in a file."""
    script = ("n=$(cat {0}.n 2>/dev/null || echo 0); echo $((n+1)) > {0}.n; "
              "set -- {1}; shift $(( n < $# ? n : $# - 1 )); echo \"$1\"").format(name, " ".join(values))
    return source(name, "command", run=["sh", "-c", script], every=every, **keys)


def panel(**keys):
    return "[panel]\n" + "".join("%s = %s\n" % (k, str(v).lower() if isinstance(v, bool) else v)
                                 for k, v in keys.items())


def frames(folder):
    out = []
    for path in sorted(glob.glob(str(folder.path / "frames" / "frame-*.json"))):
        with open(path) as f:
            text = f.read()
        if not text.endswith("\n"):
            break  # the emulator is writing it now: the frames so far
        out.append(json.loads(text))
    return out


def partial_views(frame):
    """The boxes (x, y, width, height) of the glass the refresh wrote black and white for."""
    return sorted(tuple(w["view"]) for w in frame.get("windows", []) if w["ram"] == "0x24")


def inside(view, box):
    vx, vy, vw, vh = view
    bx, by, bw, bh = box
    return vx <= bx and vy <= by and vx + vw >= bx + bw and vy + vh >= by + bh and vw - bw <= 16 and vh - bh <= 16


def run_virtual(folder, layout, seconds, start="2027-01-04 08:00"):
    folder.write("layout.toml", layout)
    r = run_dash(["--run-for", str(seconds), "--start", start, "layout.toml"], folder.path, timeout=120, env=VIRTUAL)
    assert r.returncode == 0, r.stderr
    return frames(folder), r


A, B, STILL = (0, 0, 100, 24), (0, 40, 100, 24), (120, 0, 100, 24)


def test_only_the_boxes_that_changed_go_out_in_one_partial_refresh(folder):
    layout = panel(full_every=0, full_minutes=0) + counter("a", [str(v) for v in range(1, 30)]) + \
        counter("b", ["1", "1", "2", "2", "3"], every=120) + \
        widget("value", *A, size=24, value="a") + widget("value", *B, size=24, value="b") + \
        widget("text", *STILL, text="still")
    shown, r = run_virtual(folder, layout, 600)
    assert shown[0]["refresh"] == "full refresh"
    partials = shown[1:]
    assert partials and all(f["refresh"] == "partial refresh" for f in partials)
    assert len(partials) == 9, r.stderr  # a new "a" each minute, for the nine minutes after the first
    both = [f for f in partials if len(partial_views(f)) == 2]
    assert len(both) == 2  # "b" changed twice in ten minutes, together with "a"
    for f in partials:
        views = partial_views(f)
        assert any(inside(v, A) for v in views)
        assert all(inside(v, A) or inside(v, B) for v in views), views
        assert not any(inside(v, STILL) for v in views)


def test_nothing_is_sent_when_nothing_changed(folder):
    folder.write("v.txt", "5\n")
    layout = source("v", "file", path="v.txt", every=30) + widget("value", *A, size=24, value="v") + \
        widget("clock", *B, format="%Y")
    shown, _ = run_virtual(folder, layout, 3 * 3600)
    assert len(shown) == 1 and shown[0]["refresh"] == "full refresh"


def test_red_that_changes_waits_for_the_next_full_refresh(folder):
    layout = panel(full_every=0, full_minutes=5, least_gap=60) + \
        counter("t", ["20", "30", "31", "32", "33", "34", "35", "36", "37", "38", "39"]) + \
        counter("n", [str(v) for v in range(1, 30)]) + \
        widget("value", *A, size=24, value="t", warn_above=25) + widget("value", *B, size=24, value="n")
    shown, _ = run_virtual(folder, layout, 600)
    fulls = [f for f in shown if f["refresh"] == "full refresh"]
    # The first, then the one the schedule brings at five minutes; "t" turned red at one.
    assert [f["start_ms"] // 60000 for f in fulls] == [0, 5]
    for f in shown:
        if f["refresh"] == "partial refresh":
            assert not any(inside(v, A) for v in partial_views(f))
    # The full one at five minutes shows the red value.
    assert count(Image.open(folder.path / "frames" / "latest.png").convert("RGB"), A, (200, 0, 0)) > 0


def test_red_asks_for_a_full_refresh_when_it_does_not_wait_but_not_within_the_least_gap(folder):
    layout = panel(full_every=0, full_minutes=0, least_gap=180, red_waits=False) + \
        counter("t", ["20", "30", "20", "30", "20", "30", "20", "30", "20", "30", "20"]) + \
        widget("value", *A, size=24, value="t", warn_above=25)
    shown, _ = run_virtual(folder, layout, 600)
    starts = [f["start_ms"] / 1000 for f in shown if f["refresh"] == "full refresh"]
    assert len(starts) >= 3
    assert all(b - a >= 179.999 for a, b in zip(starts, starts[1:])), starts  # sidecars round to ms
    assert all(f["refresh"] == "full refresh" for f in shown)


def test_a_full_refresh_after_full_every_partial_ones(folder):
    layout = panel(full_every=3, full_minutes=0, least_gap=0) + counter("a", [str(v) for v in range(1, 30)]) + \
        widget("value", *A, size=24, value="a")
    shown, _ = run_virtual(folder, layout, 9 * 60 - 1)
    assert [f["refresh"][0] for f in shown] == list("fpppfpppf")


def test_a_failing_http_source_keeps_its_value_and_shows_its_mark_while_the_run_goes_on(folder, server):
    asked = []

    def answer(handler):
        asked.append(1)
        ok = len(asked) == 1
        body = b'{"v": 42}' if ok else b"down"
        handler.send_response(200 if ok else 503)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)
    server.routes["/v"] = answer
    layout = panel(full_every=0, full_minutes=0) + \
        source("w", "http", url=server.url("/v"), every=60, backoff_after=3, backoff_max=600) + \
        counter("n", [str(v) for v in range(1, 100)]) + \
        widget("value", *A, size=24, value="w.v") + widget("value", *B, size=24, value="n")
    shown, r = run_virtual(folder, layout, 3600)
    assert r.stderr.count("source w: failing (keeps its last value)") == 1, r.stderr
    assert r.stderr.count("source w: 3 failures in a row") == 1, r.stderr
    # Backing off: far fewer tries in the hour than one a minute.
    assert 4 <= len(asked) <= 12, len(asked)
    # The other source went on: a partial refresh for each of its minutes.
    assert len(shown) >= 59
    last = Image.open(folder.path / "frames" / "latest.png").convert("RGB")
    expected, _ = folder.render(widget("text", *A, size=24, text="42"))
    # The value still shows, under the mark in its top-right corner.
    assert list(last.crop((0, 0, 60, 24)).getdata()) == list(expected.crop((0, 0, 60, 24)).getdata())
    assert count(last, (A[2] - 24, 0, 24, 9), BLACK) > 40


def start_real(folder, layout, *args):
    folder.write("layout.toml", layout)
    env = dict(os.environ, TZ="UTC", EPD_SIM_FRAMES="frames", EPD_SIM_SCALE="1")
    return subprocess.Popen([DASH] + list(args) + ["layout.toml"], cwd=folder.path, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds * SCALE
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return False


def test_sigterm_ends_the_run_with_the_panel_asleep(folder):
    p = start_real(folder, widget("clock", *A, format="%H:%M:%S"))
    assert wait_for(lambda: len(frames(folder)) >= 2, 10)
    p.send_signal(signal.SIGTERM)
    out, err = p.communicate(timeout=10 * SCALE)
    assert p.returncode == 0, err
    assert "stopped" in err and "the panel is asleep" in err


def test_a_changed_layout_is_read_again_and_a_bad_one_keeps_the_old(folder):
    good = widget("text", *A, text="one")
    p = start_real(folder, good)
    try:
        assert wait_for(lambda: len(frames(folder)) >= 1, 10)
        folder.write("layout.toml", widget("text", *A, text="two"))
        assert wait_for(lambda: len(frames(folder)) >= 2, 10)
        folder.write("layout.toml", "[[widget]]\ntype = \"nonsense\"\n")
        time.sleep(0.5)
        os.replace(folder.write("other.toml", widget("text", *A, text="three")), folder.path / "layout.toml")
        assert wait_for(lambda: len(frames(folder)) >= 3, 10)
        folder.write("layout.toml", widget("text", *A, text="four"))
        assert wait_for(lambda: len(frames(folder)) >= 4, 10)
        assert p.poll() is None
    finally:
        p.send_signal(signal.SIGTERM)
        out, err = p.communicate(timeout=10 * SCALE)
    assert err.count("read again") == 3, err
    assert "the old layout goes on: layout.toml:2:8:" in err, err
    # Within the least gap of the first full refresh, each new layout goes up in a partial one.
    assert [f["refresh"] for f in frames(folder)][:4] == ["full refresh"] + ["partial refresh"] * 3
    for number, text in ((2, "two"), (3, "three"), (4, "four")):
        expected, _ = folder.render(widget("text", *A, text=text))
        got = Image.open(folder.path / "frames" / ("frame-%04d.png" % number)).convert("RGB")
        assert list(got.crop((0, 0, 100, 24)).getdata()) == list(expected.crop((0, 0, 100, 24)).getdata()), text


def test_a_reloaded_layout_goes_up_in_full_once_the_least_gap_allows(folder):
    folder.write("layout.toml", panel(least_gap=300, full_every=0, full_minutes=0) + widget("text", *A, text="one"))
    folder.write("other.toml", panel(least_gap=300, full_every=0, full_minutes=0) + widget("text", *B, text="two"))
    # The virtual clock, with the reload brought by SIGHUP from a command source's script at
    # two minutes: the new layout's boxes lie elsewhere, so the old text must go too.
    script = "n=$(cat n 2>/dev/null || echo 0); echo $((n+1)) > n; [ $n = 2 ] && cp other.toml layout.toml " \
             "&& kill -HUP $PPID; echo $n"
    layout = panel(least_gap=300, full_every=0, full_minutes=0) + widget("text", *A, text="one") + \
        source("tick", "command", run=["sh", "-c", script], every=60)
    shown, r = run_virtual(folder, layout, 600)
    assert "read again" in r.stderr, r.stderr
    kinds = [(round(f["start_ms"] / 60000), f["refresh"]) for f in shown]
    assert kinds[0] == (0, "full refresh")
    assert kinds[1][1] == "partial refresh" and kinds[1][0] in (2, 3), kinds
    assert kinds[-1] == (5, "full refresh"), kinds
    last = Image.open(folder.path / "frames" / "latest.png").convert("RGB")
    assert count(last, A, BLACK) == 0 and count(last, B, BLACK) > 0


def test_sighup_reads_the_layout_again(folder):
    p = start_real(folder, widget("text", *A, text="one"))
    try:
        assert wait_for(lambda: len(frames(folder)) >= 1, 10)
        p.send_signal(signal.SIGHUP)
        assert wait_for(lambda: True, 1)
        time.sleep(0.5)
    finally:
        p.send_signal(signal.SIGTERM)
        out, err = p.communicate(timeout=10 * SCALE)
    assert p.returncode == 0 and err.count("read again") == 1, err
