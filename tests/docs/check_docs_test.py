#!/usr/bin/env python3
"""The documentation checker against its fixtures: it must report exactly the lines and
blocks that fixtures/*.md mark with <!-- expect: A | B -->, each report containing every
part of its mark (one report a part, for links), and exit 1.

  check_docs_test.py links --checker check_docs.py
  check_docs_test.py programs --checker check_docs.py --config programs.json
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
SKIPPED = 77


def expectations(name):
    """{line: [parts]}: a link's mark is on its own line, a block's on the lines above its
    fence (the fence's line is the one reported)."""
    with open(os.path.join(FIXTURES, name), encoding="utf-8") as f:
        lines = f.read().split("\n")
    expected, pending = {}, None
    for n, line in enumerate(lines, 1):
        m = re.search(r"<!-- expect: (.*?) -->", line)
        if m and line.lstrip().startswith("<!--"):
            pending = [part.strip() for part in m.group(1).split("|")]
        elif m:
            expected[n] = [part.strip() for part in m.group(1).split("|")]
        elif pending and line.lstrip().startswith(("```", "~~~")):
            expected[n] = pending
            pending = None
        elif pending and line.strip() and not line.lstrip().startswith("<!--"):
            sys.exit("%s:%d: an expect mark with no fence under it" % (name, n))
    return expected


def reports(output, name):
    """{line: [report]}: each "name:LINE: ..." line with the indented lines under it."""
    found, current = {}, None
    for line in output.split("\n"):
        m = re.match(re.escape(name) + r":(\d+): (.*)", line)
        if m:
            current = [m.group(2)]
            found.setdefault(int(m.group(1)), []).append(current)
        elif line.startswith("    ") and current is not None:
            current.append(line)
        else:
            current = None
    return {n: ["\n".join(r) for r in rs] for n, rs in found.items()}


def compare(name, expected, found, one_report_a_part):
    problems = []
    for n in sorted(set(expected) | set(found)):
        want, got = expected.get(n, []), found.get(n, [])
        if not want:
            problems.append("%s:%d: reported, but it is fine:\n%s" % (name, n, "\n".join(got)))
        elif not got:
            problems.append("%s:%d: not reported (expected: %s)" % (name, n, " | ".join(want)))
        elif one_report_a_part and len(got) != len(want):
            problems.append("%s:%d: %d reports for %d expected:\n%s"
                            % (name, n, len(got), len(want), "\n".join(got)))
        else:
            text = "\n".join(got)
            problems += ["%s:%d: the report lacks %r:\n%s" % (name, n, part, text)
                         for part in want if part not in text]
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["links", "programs"])
    parser.add_argument("--checker", required=True)
    parser.add_argument("--config")
    args = parser.parse_args()
    name = "links.md" if args.what == "links" else "programs.md"
    command = [sys.executable, args.checker, args.what, "--root", FIXTURES,
               os.path.join(FIXTURES, name)]
    with tempfile.TemporaryDirectory() as work:
        if args.what == "programs":
            command += ["--config", args.config, "--work", work]
        done = subprocess.run(command, capture_output=True, text=True, timeout=1200)
    output = done.stdout + done.stderr
    expected = expectations(name)
    # Without Pillow the Python programs are not run: the rest still holds.
    unrun = re.search(r"\d+ Python programs not run", output) is not None
    if unrun:
        # With no python3 at all (a cross build's) they are not even compiled, and with no
        # build tree for them (a cross build's) the shell blocks are not run.
        config = json.load(open(args.config)) if args.what == "programs" else {}
        dropped = ("python block exits" if config.get("python", True) else "python block",)
        if not config.get("build", True):
            dropped += ("sh block",)
        expected = {n: parts for n, parts in expected.items() if not parts[0].startswith(dropped)}
    problems = compare(name, expected, reports(output, name), args.what == "links")
    if done.returncode != 1:
        problems.append("the checker exited %d, not 1" % done.returncode)
    if problems:
        print("\n".join(problems))
        print("--- the checker's output:\n" + output, end="")
        return 1
    print("%s: the checker reports exactly the %d marked lines" % (name, len(expected)))
    if unrun:
        print(output, end="")
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
