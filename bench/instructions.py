#!/usr/bin/env python3
"""Instructions a call, counted by callgrind: steadier than times on a shared machine.

For each case it runs epd_bench under `valgrind --tool=callgrind` with collection on only
inside the benchmark's own function, reads from callgrind's output how often that function
called the drawing or converting function and what those calls cost in all (their callees
included), and prints the instructions of one call. For the demo picture it also prints
where they go: the share of each call the picture makes.

Usage: python3 bench/instructions.py [--build DIR] [--only TEXT]
DIR defaults to build-bench (cmake -S . -B build-bench -DEPD_BACKEND=sim
-DCMAKE_BUILD_TYPE=Release; cmake --build build-bench --target epd_bench); --only runs the
cases whose benchmark contains TEXT. Needs valgrind."""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# (benchmark filter, the benchmark's function, the function it calls once a round, what it is)
CASES = [
    ("BM_DemoPicture$", "BM_DemoPicture", "Demo_Draw_Picture",
     "the demo picture through the classic calls' globals"),
    ("BM_DemoPictureOnASurface$", "BM_DemoPictureOnASurface", "Demo_Draw_Picture_On",
     "the same on the painters' surface"),
    ("BM_DemoPictureOnACanvas$", "BM_DemoPictureOnACanvas", "Demo_Draw_Picture_On_Canvas",
     "the same on a canvas of the core"),
    ("BM_ConvertToPlanes/24/16/0/1$", "BM_ConvertToPlanes", "epd_convert::convert(",
     "a 24 x 16 picture letterboxed, Floyd-Steinberg"),
    ("BM_ConvertToPlanes/24/16/1/1$", "BM_ConvertToPlanes", "epd_convert::convert(",
     "a 24 x 16 picture cropped, Floyd-Steinberg"),
    ("BM_ConvertToPlanes/24/16/0/2$", "BM_ConvertToPlanes", "epd_convert::convert(",
     "a 24 x 16 picture letterboxed, ordered"),
    ("BM_ConvertToPlanes/24/16/0/3$", "BM_ConvertToPlanes", "epd_convert::convert(",
     "a 24 x 16 picture letterboxed, not dithered"),
    ("BM_ConvertToPlanes/250/122/1/1$", "BM_ConvertToPlanes", "epd_convert::convert(",
     "a panel-sized photo, Floyd-Steinberg"),
    ("BM_ConvertToPlanes/1000/750/1/1$", "BM_ConvertToPlanes", "epd_convert::convert(",
     "a 1000 x 750 photo cropped, Floyd-Steinberg"),
]


def read_calls(path):
    """{caller: {callee: [calls, inclusive instructions]}} and {function: own instructions}
    from a callgrind output file (one event, Ir)."""
    names = {}

    def name(field):
        m = re.match(r"\((\d+)\)(?: (.*))?", field)
        if not m:
            return field
        if m.group(2) is not None:
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), field)

    calls = collections.defaultdict(lambda: collections.defaultdict(lambda: [0, 0]))
    own = collections.Counter()
    function = callee = None
    pending = None  # the number of calls whose cost the next line gives
    with open(path) as out:
        for line in out:
            line = line.rstrip("\n")
            if line.startswith("fn="):
                function, callee = name(line[3:]), None
            elif line.startswith("cfn="):
                callee = name(line[4:])
            elif line.startswith(("cfi=", "cfl=")):
                pass
            elif line.startswith("calls="):
                pending = int(line[6:].split()[0])
            elif line and (line[0].isdigit() or line[0] in "+-*") and function is not None:
                cost = int(line.split()[-1])
                if pending is not None:
                    entry = calls[function][callee]
                    entry[0] += pending
                    entry[1] += cost
                    pending = None
                else:
                    own[function] += cost
    return calls, own


def callgrind(bench, case_filter, toggle, scratch):
    out = os.path.join(scratch, "callgrind.out")
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                          "--toggle-collect=" + toggle, bench, "--benchmark_filter=" + case_filter,
                          "--benchmark_min_time=0.2"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0 or not os.path.exists(out):
        sys.exit("%s under callgrind failed (exit status %d):\n%s"
                 % (case_filter, run.returncode, run.stderr[-2000:]))
    return read_calls(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"))
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench", "epd_bench")
    if not os.path.exists(bench):
        sys.exit("no %s: build it first (see the usage in this script)" % bench)
    if not shutil.which("valgrind"):
        sys.exit("valgrind is missing: apt-get install valgrind")
    with tempfile.TemporaryDirectory() as scratch:
        for case_filter, caller, target, what in CASES:
            if args.only not in case_filter:
                continue
            calls, _ = callgrind(bench, case_filter, "*%s(*" % caller, scratch)
            found = [(n, c) for function, called in calls.items() if caller + "(" in function
                     for n, c in called.items() if n.startswith(target)]
            if not found:
                sys.exit("%s: callgrind saw no call of %s" % (case_filter, target))
            count = sum(c[0] for _, c in found)
            cost = sum(c[1] for _, c in found)
            print("%-34s %12s instructions a call (%d calls)  %s"
                  % (case_filter.rstrip("$"), "{:,}".format(round(cost / count)), count, what))
        if args.only in "BM_DemoPicture$":
            calls, own = callgrind(bench, "BM_DemoPicture$", "Demo_Draw_Picture", scratch)
            inner = calls["Demo_Draw_Picture"]
            total = sum(c[1] for c in inner.values()) + own["Demo_Draw_Picture"]
            shares = collections.Counter()
            for callee, (_, cost) in inner.items():
                shares[callee.split("(")[0]] += cost
            shares["(Demo_Draw_Picture itself)"] += own["Demo_Draw_Picture"]
            print("where the demo picture's instructions go:")
            for callee, cost in shares.most_common():
                print("  %5.1f%%  %s" % (100.0 * cost / total, callee))


if __name__ == "__main__":
    main()
