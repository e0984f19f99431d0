#!/usr/bin/env python3
"""One canvas drawn onto another against Pillow pasting one mode "1" image onto another.

Runs BM_CanvasOntoCanvas from the benchmark binary (a 250 x 122 canvas drawn opaque onto
another of the same size and turn, and onto one turned the other way round), times Pillow's
opaque paste of a 250 x 122 mode "1" image onto another of the same size, once (one plane) and
twice (a canvas carries two planes, black/white and red), and prints the times and the ratio of
ours in the same turn to the single paste (goal: at most 3).

Usage: python3 bench/canvas_pillow.py [--bench PATH] [--repetitions N]
PATH defaults to build-bench/bench/epd_bench (see compare_pillow.py for the build).
"""
import argparse
import os
import sys

import system_pillow

system_pillow.ensure()
from PIL import Image  # noqa: E402

from compare_pillow import best_seconds, ours_seconds  # noqa: E402

GOAL_RATIO = 3.0
SAME_TURN = "BM_CanvasOntoCanvas/90/1"
TURNED = "BM_CanvasOntoCanvas/270/1"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=os.path.join(root, "build-bench", "bench", "epd_bench"))
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    if not os.access(args.bench, os.X_OK):
        sys.exit("no benchmark binary at %s; build it as compare_pillow.py says" % args.bench)

    target = Image.new("1", (250, 122), 1)
    source = Image.new("1", (250, 122), 1)
    for y in range(122):
        for x in range(y % 250 + 1):
            source.putpixel((x, y), 0)
    red_target = target.copy()
    red_source = source.copy()
    one = best_seconds(lambda: target.paste(source, (0, 0)), args.repetitions)
    two = best_seconds(lambda: (target.paste(source, (0, 0)), red_target.paste(red_source, (0, 0))),
                       args.repetitions)
    same = ours_seconds(args.bench, args.repetitions, SAME_TURN)
    turned = ours_seconds(args.bench, args.repetitions, TURNED)
    print("250 x 122, opaque, best of %d runs, Pillow %s" % (args.repetitions, Image.__version__))
    rows = [("ours, the same turn (%s)" % SAME_TURN, same),
            ("ours, turned the other way (%s)" % TURNED, turned),
            ("Pillow, paste of one mode 1 image", one),
            ("Pillow, paste of two (a plane each)", two)]
    for label, seconds in rows:
        print("  %-58s %8.2f us" % (label, seconds * 1e6))
    ratio = same / one
    print("goal: ours in the same turn at most %.0f times one paste: %s (%.2f; %.2f against two)"
          % (GOAL_RATIO, "met" if ratio <= GOAL_RATIO else "not met", ratio, same / two))


if __name__ == "__main__":
    main()
