#!/usr/bin/env python3
"""Compiles every translation unit of a build tree, one at a time, and prints the peak
resident size of each compiler run, largest first: the figure scripts/demo.sh plans its
jobs with. Needs a tree configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON.

  scripts/compile-peaks.py build [--top N]
"""
import argparse
import json
import os
import shlex
import sys


def peak_kb(command, directory):
    """Runs one compile and returns the peak resident size of its largest process, in KB."""
    pid = os.fork()
    if pid == 0:
        try:
            os.chdir(directory)
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 1)
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + shlex.join(command))
    return usage.ru_maxrss  # the largest child's, cc1plus's: the driver waits for it


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--top", type=int, default=10)
    args = parser.parse_args()
    with open(os.path.join(args.build, "compile_commands.json")) as f:
        units = json.load(f)
    peaks = []
    for unit in units:
        command = unit["arguments"] if "arguments" in unit else shlex.split(unit["command"])
        # The object goes nowhere: the build's own stays as it was.
        if "-o" in command:
            at = command.index("-o")
            command = command[:at + 1] + [os.devnull] + command[at + 2:]
        peaks.append((peak_kb(command, unit["directory"]), os.path.relpath(unit["file"])))
    peaks.sort(reverse=True)
    for kb, name in peaks[:args.top]:
        print("%7.1f MB  %s" % (kb / 1024, name))
    print("%d units; the largest %.1f MB" % (len(peaks), peaks[0][0] / 1024 if peaks else 0))


if __name__ == "__main__":
    main()
