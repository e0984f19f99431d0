#!/usr/bin/env python3
"""A fleet of emulated panels on one mosquitto: N epd_dash processes (each its own folder and
frames), all in one group, on a broker of their own on a free loopback port. A picture is
published to the group some rounds over; each panel's new frame is timed from the publish.
Midway the broker is stopped (SIGTERM, persistence on) and started again, and a picture is
published before the panels are back: every panel must show it, and no picture twice. Last,
the picture is cleared and a text is pushed to the group's slot, shown by each panel's text
widget. Prints the publish-to-frame times (median, worst), the broker's and the panels' CPU
and memory. Exits 1 when a panel misses a picture or the text, or shows one twice.

    python3 bench/mqtt_fleet.py --dash build/dash/epd_dash --panels 50 --rounds 5
"""
import argparse
import io
import os
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "dash"))
os.environ.setdefault("EPD_DASH", "epd_dash")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def picture(shade):
    from PIL import Image
    im = Image.new("RGB", (250, 122), (255, 255, 255))
    im.paste((0, 0, 0), (0, 0, 10 + shade * 20, 122))
    b = io.BytesIO()
    im.save(b, "PNG")
    return b.getvalue()


def frame_times(panel):
    # File times come from the kernel's coarse clock, a few milliseconds behind time.time():
    # a frame made within that of the publish may show as a hair before it.
    return [os.stat(f).st_mtime for f in panel.frames()]


def push_round(broker, fleet, shade, before, timeout, when_down=None):
    """Publishes one picture to the group; the seconds from publish to each panel's frame."""
    start = time.time()
    if when_down:
        when_down()
    broker.publish("epd/group/fleet/picture/set", picture(shade))
    return frames_after(fleet, start, before, timeout, "picture %d" % shade)


def push_text(broker, fleet, timeout):
    """Clears the picture (each panel redraws its layout), then pushes a text to the group's
    slot; the seconds from the text's publish to each panel's frame of it."""
    before = [len(p.frames()) for p in fleet]
    broker.publish("epd/group/fleet/picture/clear", b"")
    frames_after(fleet, time.time(), before, timeout, "the cleared picture")
    before = [len(p.frames()) for p in fleet]
    start = time.time()
    broker.publish("epd/group/fleet/text/note/set", "Fleet: bins out tonight")
    return frames_after(fleet, start, before, timeout, "the pushed text")


def frames_after(fleet, start, before, timeout, what):
    """The seconds from start to each panel's next frame after `before` of them."""
    deadline = start + timeout
    while time.time() < deadline and any(len(p.frames()) < before[i] + 1 for i, p in enumerate(fleet)):
        time.sleep(0.02)
    times = []
    for i, p in enumerate(fleet):
        got = frame_times(p)
        if len(got) < before[i] + 1:
            raise SystemExit("panel %d missed %s:\n%s" % (i, what, p.stderr()))
        times.append(got[before[i]] - start)
    return times


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dash", default=os.environ.get("EPD_DASH", "epd_dash"))
    ap.add_argument("--panels", type=int, default=50)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--timeout", type=float, default=60)
    args = ap.parse_args()
    os.environ["EPD_DASH"] = os.path.abspath(args.dash) if os.sep in args.dash else args.dash
    import broker as fleet_broker  # after EPD_DASH is set: it reads it once
    Broker, Panel = fleet_broker.Broker, fleet_broker.Panel

    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        b = Broker(root)
        fleet = []
        try:
            layout = ('[mqtt]\nhost = "127.0.0.1"\nport = %d\npanel = "p{n}"\ngroups = ["fleet"]\n'
                      "reconnect_min = 1\nreconnect_max = 4\ndiscovery = false\n" % b.port
                      + '[[widget]]\ntype = "text"\nx = 0\ny = 0\nwidth = 250\nheight = 40\n'
                        'text = ""\nslot = "note"\nsize = 24\n')
            for n in range(args.panels):
                fleet.append(Panel(root / ("p%d" % n), layout.replace("{n}", str(n)), seconds=3600))
            for p in fleet:
                p.wait_log("connected to", wait=args.timeout)
            for p in fleet:
                p.wait_frames(1, wait=args.timeout)
            times = []
            broker_cpu0, panel_cpu0 = cpu_seconds(b.process.pid), [cpu_seconds(p.process.pid) for p in fleet]
            wall0 = broker_wall0 = time.time()
            for r in range(args.rounds):
                before = [len(p.frames()) for p in fleet]
                if r == args.rounds // 2:
                    # The broker restarts; the picture is published before any panel is back.
                    def restart():
                        b.stop()
                        b.start()
                    times += push_round(b, fleet, r, before, args.timeout, when_down=restart)
                    broker_cpu0, broker_wall0 = cpu_seconds(b.process.pid), time.time()
                else:
                    times += push_round(b, fleet, r, before, args.timeout)
            text_times = push_text(b, fleet, args.timeout)
            time.sleep(2)
            twice = [i for i, p in enumerate(fleet) if len(p.frames()) != 1 + args.rounds + 2]
            wall = time.time() - wall0
            broker_cpu = cpu_seconds(b.process.pid) - broker_cpu0
            panel_cpu = [cpu_seconds(p.process.pid) - c for p, c in zip(fleet, panel_cpu0)]
            rss = [rss_mib(p.process.pid) for p in fleet]
            print("panels %d, rounds %d (the broker restarted in round %d)" % (args.panels, args.rounds,
                                                                              args.rounds // 2 + 1))
            normal = [t for i, t in enumerate(times) if i // args.panels != args.rounds // 2]
            restarted = times[(args.rounds // 2) * args.panels:(args.rounds // 2 + 1) * args.panels]
            print("publish to frame: median %.3f s, worst %.3f s (rounds without the restart)" %
                  (statistics.median(normal), max(normal)))
            print("publish to frame across the restart: median %.3f s, worst %.3f s" %
                  (statistics.median(restarted), max(restarted)))
            print("text pushed to the group, publish to frame: median %.3f s, worst %.3f s" %
                  (statistics.median(text_times), max(text_times)))
            print("broker: CPU %.2f s over the %.1f s since its restart, memory %.1f MiB" %
                  (broker_cpu, time.time() - broker_wall0, rss_mib(b.process.pid)))
            print("each panel: CPU median %.2f s, worst %.2f s over %.1f s; memory median %.1f MiB, worst %.1f MiB" %
                  (statistics.median(panel_cpu), max(panel_cpu), wall, statistics.median(rss), max(rss)))
            if twice:
                print("panels that did not show each picture and the text exactly once: %s" % twice)
                return 1
            return 0
        finally:
            for p in fleet:
                p.stop()
            b.stop()


if __name__ == "__main__":
    sys.exit(main())
