#!/usr/bin/env python3
"""Runs the programs over the table of bad inputs (cases.txt beside this file) and fails on
any crash, hang, sanitizer report or exit status other than the one its row promises.

Every case runs on the emulator's virtual clock with no frames written, in a folder of its
own under one scratch folder that is removed when every case passed (kept, and named, when
one failed). Only the standard library is used.
"""

import argparse
import concurrent.futures
import errno
import itertools
import os
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent

# What a sanitizer prints when it finds something: AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer name themselves; a UBSan check that recovers prints only this.
SANITIZER_REPORT = re.compile(rb"Sanitizer|runtime error:")
# Sanitizer findings end the program with this status, which no program promises, so a
# report shows as a wrong status too even where its text did not reach standard error.
SANITIZER_EXIT = 86

NOBODY = 65534  # the uid and gid a root run drops to for the unreadable file

# Mounts a full and a read-only tmpfs on the case's two folders, inside a mount namespace
# of the case's own (they vanish with it), then runs the command.
MOUNT_SCRIPT = """set -e
mount -t tmpfs -o size=64k,mode=0755 bad-inputs-full "$1"
cat /dev/zero >"$1/filler" 2>/dev/null || true
mount -t tmpfs -o ro,size=64k,mode=0755 bad-inputs-ro "$2"
shift 2
exec "$@"
"""


# ---- the table ----

@dataclass
class Case:
    line: int            # in the table
    status: int          # the exit status promised
    program: str
    args: list           # as written, placeholders and \\xNN escapes still in them
    env: dict = field(default_factory=dict)
    stdin: str = None
    stdout: str = None
    stop: bool = False   # SIGTERM once it has printed something

    def placeholders(self):
        words = self.args + list(self.env.values()) + [self.stdin or "", self.stdout or ""]
        return {name for word in words for name in re.findall(r"\{([a-z0-9-]+)\}", word)}

    def command(self):
        """The case as a person would type it, placeholders and all."""
        words = [f"{k}={quoted(v)}" for k, v in self.env.items()]
        words += [self.program] + [quoted(a) for a in self.args]
        if self.stdin:
            words.append("<" + self.stdin)
        if self.stdout:
            words.append(">" + self.stdout)
        return ("(SIGTERM after its first output) " if self.stop else "") + " ".join(words)


def quoted(word):
    """`word` as the table writes it: placeholders bare, '' for nothing."""
    return word if re.fullmatch(r"[\w@%+=:,./{}-]+", word) else shlex.quote(word)


def alternatives(word):
    """The words a (a|b|c) group in `word` stands for: one case each."""
    m = re.fullmatch(r"(.*?)\(([^()]*\|[^()]*)\)(.*)", word)
    if not m:
        return [word]
    return [m[1] + alt + m[3] for alt in m[2].split("|")]


def parse_table(path, programs):
    cases = []
    for number, text in enumerate(path.read_text().splitlines(), 1):
        words = shlex.split(text, comments=True)
        if not words:
            continue
        for row in itertools.product(*[alternatives(w) for w in words]):
            cases.append(parse_row(path, number, list(row), programs))
    return cases


def parse_row(path, number, words, programs):
    where = f"{path.name}:{number}"
    if not words[0].isdigit():
        sys.exit(f"{where}: a row starts with the exit status, not {words[0]!r}")
    case = Case(number, int(words[0]), "", [])
    rest = words[1:]
    while rest and rest[0] not in programs:
        word = rest.pop(0)
        if word == "stop":
            case.stop = True
        elif re.fullmatch(r"[A-Z_][A-Z0-9_]*=.*", word):
            name, value = word.split("=", 1)
            case.env[name] = value
        else:
            sys.exit(f"{where}: {word!r} is neither a setting nor one of the programs "
                     f"({', '.join(sorted(programs))})")
    if not rest:
        sys.exit(f"{where}: no program named")
    case.program = rest.pop(0)
    for word in rest:
        if word.startswith("<"):
            case.stdin = word[1:]
        elif word.startswith(">"):
            case.stdout = word[1:]
        else:
            case.args.append(word)
    return case


# ---- fixtures ----

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_header_only(width, height):
    """A PNG whose header declares width x height, with a little picture data after it."""
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(b"\0" * 64)) + png_chunk(b"IEND", b""))


def jpeg_declaring(jpeg, width, height):
    """The JPEG with its frame header saying width x height."""
    data = bytearray(jpeg)
    sof = data.find(b"\xff\xc0")
    assert sof > 0, "the seed JPEG has no baseline frame header"
    data[sof + 5:sof + 9] = struct.pack(">HH", height, width)
    return bytes(data)


def make_shared_fixtures(folder):
    """The inputs every case may read; returns placeholder name -> path (bytes)."""
    png = (SOURCE / "tests/fixtures/three_colours.png").read_bytes()
    jpeg = (SOURCE / "tests/fuzz/corpus/jpeg/plain.jpg").read_bytes()
    files = {
        "png": png,
        "jpeg": jpeg,
        "empty": b"",
        "text": b"not a picture \xff\xfe\x80 at all\n",
        "png-truncated": png[:len(png) // 3],
        "png-signature-only": png[:8],
        "jpeg-truncated": jpeg[:len(jpeg) // 2],
        "png-too-wide": png_header_only(100000, 10),
        "png-too-many-pixels": png_header_only(16384, 16384),
        "png-no-pixels": png_header_only(0, 10),
        "jpeg-too-large": jpeg_declaring(jpeg, 65500, 65500),
        "jpeg-no-pixels": jpeg_declaring(jpeg, 0, 0),
        "plane": b"\xff" * 4000,
        "plane-short": b"\xff" * 3999,
        "plane-long": b"\xff" * 4001,
    }
    paths = {}
    for name, data in files.items():
        path = folder / name
        path.write_bytes(data)
        paths[name] = bytes(path)
    # Over the readers' 256 MiB limit without taking the disk space.
    big = folder / "too-big"
    with open(big, "wb") as f:
        f.truncate(257 * 1024 * 1024)
    paths["too-big"] = bytes(big)
    (folder / "dir").mkdir()
    paths["dir"] = bytes(folder / "dir")
    paths["missing"] = bytes(folder / "missing")
    name = bytes(folder) + b"/\xff\xfe picture.png"  # a name that is not UTF-8
    with open(name, "wb") as f:
        f.write(png)
    paths["non-utf8-name"] = name
    unreadable = folder / "unreadable.png"
    unreadable.write_bytes(png)
    unreadable.chmod(0)
    paths["unreadable"] = bytes(unreadable)
    return paths


PER_CASE = {"out", "full", "ro", "fifo-png", "fifo-text", "fifo-out"}


def feed_fifo(path, data, proc):
    """Writes `data` into the FIFO once the program opens it; gives up when it exits."""
    while proc.poll() is None:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as e:
            if e.errno != errno.ENXIO:  # ENXIO: no reader yet
                raise
            time.sleep(0.01)
    else:
        return
    os.set_blocking(fd, True)
    try:
        os.write(fd, data)
    except BrokenPipeError:
        pass
    finally:
        os.close(fd)


def drain_fifo(fd, proc):
    """Reads whatever the program writes into the FIFO until it exits."""
    while proc.poll() is None:
        if select.select([fd], [], [], 0.05)[0]:
            os.read(fd, 1 << 16)
    os.close(fd)


# ---- running ----

@dataclass
class Outcome:
    case: Case
    failures: list
    skipped: str = ""
    stderr: bytes = b""
    exit_text: str = ""


class Runner:
    def __init__(self, programs, scratch, time_limit):
        self.programs = programs
        self.scratch = scratch
        self.time_limit = time_limit
        self.shared = make_shared_fixtures(scratch / "fixtures")
        self.root = os.geteuid() == 0
        self.mount_prefix, self.mount_note = self.probe_mounts()
        self.drop_prefix, self.drop_note = self.probe_privilege_drop()
        self.env = self.environment()

    def environment(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("EPD_SIM_")}
        env["EPD_SIM_CLOCK"] = "virtual"
        env["EPD_SIM_FRAMES"] = "off"
        # Reports go to standard error, leaks are looked for, and a finding ends the
        # program with a status of its own; later settings win over the caller's.
        common = f"log_path=stderr:exitcode={SANITIZER_EXIT}:print_stacktrace=1"
        for name, extra in (("ASAN_OPTIONS", ":detect_leaks=1"), ("UBSAN_OPTIONS", ""),
                            ("LSAN_OPTIONS", "")):
            env[name] = ":".join(filter(None, [env.get(name, ""), common + extra]))
        return env

    def probe_mounts(self):
        """The command prefix that gives a case its full and read-only folders."""
        if not shutil.which("unshare"):
            return None, "unshare (util-linux) is not installed"
        prefix = ["unshare", "--mount", "--propagation", "private"]
        if not self.root:
            prefix[1:1] = ["--user", "--map-root-user"]
        probe = self.scratch / "mount-probe"
        (probe / "full").mkdir(parents=True)
        (probe / "ro").mkdir()
        check = "! echo x >\"$1\"/x 2>/dev/null && ! touch \"$2\"/x 2>/dev/null"
        r = subprocess.run(prefix + ["--", "sh", "-c", MOUNT_SCRIPT, "sh", probe / "full",
                                     probe / "ro", "sh", "-c", check, "sh", probe / "full",
                                     probe / "ro"],
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        if r.returncode != 0:
            why = r.stderr.decode(errors="replace").strip().splitlines()
            return None, "cannot mount a tmpfs in a mount namespace of its own" + (
                f" ({why[-1]})" if why else "")
        return prefix + ["--", "sh", "-c", MOUNT_SCRIPT, "sh"], ""

    def probe_privilege_drop(self):
        """Root reads a mode-000 file: the case runs as nobody instead."""
        if not self.root:
            return [], ""
        if not shutil.which("setpriv"):
            return None, "running as root and setpriv (util-linux) is not installed"
        prefix = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--"]
        r = subprocess.run(prefix + ["cat", self.shared["unreadable"]], capture_output=True,
                           stdin=subprocess.DEVNULL, timeout=30)
        if r.returncode == 0:
            return None, "a mode-000 file stays readable after dropping to nobody"
        return prefix, ""

    def skip_reason(self, case):
        used = case.placeholders()
        if used & {"full", "ro"} and self.mount_prefix is None:
            return "a full or read-only folder: " + self.mount_note
        if "unreadable" in used and self.drop_prefix is None:
            return "an unreadable file: " + self.drop_note
        return ""

    def unknown_placeholders(self, cases):
        return [(c.line, name) for c in cases
                for name in sorted(c.placeholders() - PER_CASE - set(self.shared))]

    def run(self, index, case):
        reason = self.skip_reason(case)
        if reason:
            return Outcome(case, [], skipped=reason)
        folder = self.scratch / f"case-{index:03d}"
        folder.mkdir()
        folder.chmod(0o755)
        paths = dict(self.shared)
        used = case.placeholders()
        if used & {"full", "ro"}:
            used |= {"full", "ro"}  # both are mounted together
        for name in used & PER_CASE:
            path = folder / name
            if name.startswith("fifo"):
                os.mkfifo(path)
            else:
                path.mkdir()
            paths[name] = bytes(path)

        def expand(word):
            data = re.sub(rb"\\x([0-9a-fA-F]{2})", lambda m: bytes([int(m[1], 16)]),
                          os.fsencode(word))
            return re.sub(rb"\{([a-z0-9-]+)\}", lambda m: paths[m[1].decode()], data)

        argv = [os.fsencode(self.programs[case.program])] + [expand(a) for a in case.args]
        prefix = []
        if used & {"full", "ro"}:
            prefix += self.mount_prefix + [paths["full"], paths["ro"]]
        if "unreadable" in used:
            prefix += self.drop_prefix
        env = dict(self.env, **{k: expand(v) for k, v in case.env.items()})
        reader = None
        if "fifo-out" in used:
            # Opened first, so that nothing writing into it waits for a reader.
            reader = os.open(paths["fifo-out"], os.O_RDONLY | os.O_NONBLOCK)
        # Descriptors rather than Python files: standard input may be a directory.
        stdin = os.open(expand(case.stdin) if case.stdin else os.devnull, os.O_RDONLY)
        stdout_path = expand(case.stdout) if case.stdout else bytes(folder / "stdout")
        stdout = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        stderr_path = folder / "stderr"
        stderr = os.open(stderr_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        started = time.monotonic()
        try:
            proc = subprocess.Popen(prefix + argv, stdin=stdin, stdout=stdout, stderr=stderr,
                                    cwd=folder, env=env, start_new_session=True)
        finally:
            for fd in (stdin, stdout, stderr):
                os.close(fd)
        helpers = []
        for name, data in (("fifo-png", self.read_shared("png")),
                           ("fifo-text", self.read_shared("text"))):
            if name in used:
                helpers.append(threading.Thread(target=feed_fifo, daemon=True,
                                                args=(paths[name], data, proc)))
        if reader is not None:
            helpers.append(threading.Thread(target=drain_fifo, args=(reader, proc), daemon=True))
        for h in helpers:
            h.start()
        timed_out = stopped = False
        while proc.poll() is None:
            elapsed = time.monotonic() - started
            if elapsed > self.time_limit:
                os.killpg(proc.pid, signal.SIGKILL)
                timed_out = True
                break
            if case.stop and not stopped and os.path.getsize(stdout_path) > 0:
                proc.send_signal(signal.SIGTERM)
                stopped = True
            time.sleep(0.01)
        status = proc.wait()
        seconds = time.monotonic() - started
        for h in helpers:
            h.join(5)
        err = stderr_path.read_bytes()

        failures = []
        if timed_out:
            exit_text = f"still running after {self.time_limit:.0f} s (a hang), killed"
            failures.append("hang")
        elif status < 0:
            exit_text = f"killed by {signal.Signals(-status).name}"
            failures.append("crash")
        else:
            exit_text = f"exit status {status}"
            if status != case.status:
                failures.append(f"exit status {status}, promised {case.status}")
        if SANITIZER_REPORT.search(err):
            failures.append("sanitizer report")
        if case.stop and not stopped and not timed_out:
            failures.append("it ended before it printed anything, so it was never stopped")
        if not failures:
            shutil.rmtree(folder, ignore_errors=True)
        return Outcome(case, failures, stderr=err, exit_text=f"{exit_text} in {seconds:.2f} s")

    def read_shared(self, name):
        with open(self.shared[name], "rb") as f:
            return f.read()


def excerpt(data, lines=14):
    """The start of a sanitizer's report (its end is a legend), else the last lines."""
    text = data.decode(errors="backslashreplace").rstrip("\n").splitlines()
    report = [i for i, t in enumerate(text) if SANITIZER_REPORT.search(t.encode())]
    first = report[0] if report else max(0, len(text) - lines)
    shown = text[first:first + lines]
    return (("    ...\n" if first > 0 else "") + "".join(f"    {t}\n" for t in shown) +
            ("    ...\n" if first + lines < len(text) else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", action="append", default=[], metavar="NAME=PATH",
                        help="a program of the table and where it was built (repeated)")
    parser.add_argument("--table", type=Path, default=HERE / "cases.txt")
    parser.add_argument("--sanitized", action="store_true",
                        help="the programs are built with the sanitizers: allow them more time")
    parser.add_argument("--time-limit", type=float, default=10.0,
                        help="seconds before a case counts as a hang (four times as long "
                             "with --sanitized; default 10)")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--only", metavar="TEXT",
                        help="run only the cases whose command contains TEXT")
    parser.add_argument("--verbose", action="store_true",
                        help="also list each passing case with the last line it wrote to "
                             "standard error")
    args = parser.parse_args()

    # Absolute, since every case runs in a folder of its own.
    programs = {name: os.path.abspath(path)
                for name, path in (p.split("=", 1) for p in args.program)}
    for name, path in programs.items():
        if not os.access(path, os.X_OK):
            sys.exit(f"{name}: no program at {path}")
    cases = parse_table(args.table, programs)
    if args.only:
        cases = [c for c in cases if args.only in c.command()]
    time_limit = args.time_limit * (4 if args.sanitized else 1)

    scratch = Path(tempfile.mkdtemp(prefix="bad_inputs-"))
    scratch.chmod(0o755)  # a case run as nobody must reach its own folder
    (scratch / "fixtures").mkdir(mode=0o755)
    runner = Runner(programs, scratch, time_limit)
    for line, name in runner.unknown_placeholders(cases):
        sys.exit(f"{args.table.name}:{line}: no such placeholder {{{name}}}")
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        outcomes = list(pool.map(lambda ic: runner.run(*ic), enumerate(cases)))

    if args.verbose:
        for o in outcomes:
            if not o.failures and not o.skipped:
                last = o.stderr.decode(errors="backslashreplace").strip().splitlines()[-1:]
                print(f"ok   {o.case.command()}: {o.exit_text}"
                      f"{'; ' + last[0] if last else ''}")
    failed = [o for o in outcomes if o.failures]
    skipped = [o for o in outcomes if o.skipped]
    for o in failed:
        print(f"FAIL {args.table.name}:{o.case.line}: {'; '.join(o.failures)}")
        print(f"  $ {o.case.command()}")
        print(f"  {o.exit_text}; standard error:")
        print(excerpt(o.stderr) if o.stderr.strip() else "    (nothing)")
    for reason in sorted({o.skipped for o in skipped}):
        count = sum(o.skipped == reason for o in skipped)
        print(f"skipped {count} case{'s' if count != 1 else ''}: {reason}")
    passed = len(outcomes) - len(failed) - len(skipped)
    print(f"bad inputs: {len(outcomes)} cases, {passed} passed, {len(failed)} failed, "
          f"{len(skipped)} skipped ({time.monotonic() - started:.1f} s"
          f"{', sanitized build' if args.sanitized else ''})")
    if failed:
        print(f"the failed cases' folders are kept in {scratch}")
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
