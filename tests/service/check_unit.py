#!/usr/bin/env python3
"""A program's systemd unit (the clock's, the dashboard's): how exposed systemd judges it, and
whether the program still runs inside its system-call filter.

  check_unit.py exposure UNIT
      systemd-analyze security --offline=yes on the unit; fails above the highest exposure
      allowed.
  check_unit.py system-calls UNIT PROGRAM [ARGUMENT ...]
      runs PROGRAM on the emulator under strace (with the arguments given, or the clock's for
      a few updates) and fails on any system call the unit's SystemCallFilter= lines would
      refuse it.

Exits 77 (skipped) where systemd-analyze or strace is missing."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HIGHEST_EXPOSURE = 2.5
SKIP = 77


def need(program):
    if shutil.which(program) is None:
        print(f"skipped: {program} is not installed (Debian: "
              f"{'systemd' if program == 'systemd-analyze' else program})")
        sys.exit(SKIP)


def exposure(unit):
    need("systemd-analyze")
    run = subprocess.run(["systemd-analyze", "security", "--offline=yes", "--no-pager", unit],
                         capture_output=True, text=True, timeout=60)
    found = re.search(r"Overall exposure level for \S+: (\d+\.\d+) (\w+)", run.stdout)
    if not found:
        print(f"no exposure level in systemd-analyze's answer:\n{run.stdout}{run.stderr}")
        return 1
    level = float(found.group(1))
    print(f"exposure {level} {found.group(2)} (at most {HIGHEST_EXPOSURE})")
    if level > HIGHEST_EXPOSURE:
        print("\n".join(line for line in run.stdout.splitlines() if line.startswith("✗")))
        return 1
    return 0


def filter_lines(unit):
    """The unit's SystemCallFilter= values, in order."""
    values = []
    with open(unit, encoding="utf-8") as text:
        for line in text:
            key, _, value = line.strip().partition("=")
            if key == "SystemCallFilter":
                values.append(value.strip())
    return values


def calls_of(name, seen=None):
    """A system call, or every call of a @group (its groups within, expanded)."""
    if not name.startswith("@"):
        return {name}
    seen = seen if seen is not None else set()
    if name in seen:
        return set()
    seen.add(name)
    run = subprocess.run(["systemd-analyze", "syscall-filter", "--no-pager", name],
                         capture_output=True, text=True, timeout=60, check=True)
    calls = set()
    for line in run.stdout.splitlines()[1:]:
        item = line.strip()
        if item and not item.startswith("#") and re.fullmatch(r"@?[a-z0-9_-]+", item):
            calls |= calls_of(item, seen)
    return calls


def allowed_calls(unit):
    """As systemd reads the lines: the first sets an allow list (or a deny list with ~), and
    each later one adds to it or takes from it."""
    allowed = None
    for value in filter_lines(unit):
        deny = value.startswith("~")
        names = value.lstrip("~").split()
        calls = set().union(*(calls_of(name) for name in names))
        if allowed is None and deny:
            raise SystemExit("a deny-list filter: this check reads allow lists only")
        allowed = calls if allowed is None else (allowed - calls if deny else allowed | calls)
    if allowed is None:
        raise SystemExit("the unit sets no SystemCallFilter=")
    return allowed


CLOCK_ARGUMENTS = ["--minutes", "--updates", "3", "--start", "12:00:00"]


def system_calls(unit, clock, arguments):
    need("systemd-analyze")
    need("strace")
    allowed = allowed_calls(unit)
    clock = os.path.abspath(clock)
    # The unit's working directory stands in: the emulator writes its frames there.
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "calls")
        env = dict(os.environ, EPD_SIM_CLOCK="virtual", EPD_SIM_FRAMES="epd-frames")
        run = subprocess.run(["strace", "-f", "-qq", "-o", log, clock] + (arguments or CLOCK_ARGUMENTS),
                             cwd=work, env=env, capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            print(f"the program exited {run.returncode}:\n{run.stdout}{run.stderr}")
            return 1
        used = set()
        with open(log, encoding="utf-8", errors="replace") as calls:
            for line in calls:
                found = re.match(r"\d+\s+([a-z0-9_]+)\(", line)
                if found:
                    used.add(found.group(1))
    refused = sorted(used - allowed)
    print(f"{len(used)} system calls used; {len(allowed)} allowed")
    if refused:
        print("refused by the unit's filter: " + ", ".join(refused))
        return 1
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "exposure":
        return exposure(sys.argv[2])
    if len(sys.argv) >= 4 and sys.argv[1] == "system-calls":
        return system_calls(sys.argv[2], sys.argv[3], sys.argv[4:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
