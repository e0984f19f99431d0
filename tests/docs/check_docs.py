#!/usr/bin/env python3
"""Checks the README and the guides in docs/ the way a reader meets them.

  check_docs.py links [--root DIR] [FILE...]
      Every relative link and picture resolves, relative to the file that has it, and an
      anchor (file.md#heading, #heading) names a heading of its file as GitHub makes them;
      every block that says it shows a file of the tree (below) still shows it.

  check_docs.py programs --config FILE [--root DIR] [FILE...]
      Every ```c / ```cpp block with a main( is compiled and linked against the build's
      library, and every ```python block that is a program (#! or an import of epd2in13) is
      run with the build's package, on the emulator, in a folder of its own with photo.jpg
      in it; each must exit 0. The build writes FILE (tests/docs/CMakeLists.txt).

Without FILE arguments: README.md and docs/**/*.md under the root. A block may be marked by
an HTML comment just above its fence:
  <!-- build only -->       compiled (or byte-compiled) but not run
  <!-- not a program -->    left alone
  <!-- arguments: A B -->   run with these arguments
  <!-- example: PATH -->    (links) the block is the whole file PATH of the tree, as it is
  <!-- from: PATH -->       (links) the block's lines stand in PATH, one after the other
  <!-- output: PROG ARGS --> (programs) the block is what PROG ARGS prints on standard
                            output, PROG one of the build's programs the config names
  <!-- run -->              (programs) a ```sh block is run by bash (-e, pipefail) in a
                            folder laid out as the tree's top, with build/ the build tree,
                            so its commands run as a reader types them there
Each failure is one line "FILE:LINE: what" (then the compiler's or program's output,
indented); the exit status is 0 when nothing failed, 1 when something did, 77 when the
Python programs could not be run here (no Pillow) and nothing else failed.
"""
import argparse
import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import unicodedata
import urllib.parse

SKIPPED = 77

# ---------------------------------------------------------------------------------------
# Reading markdown: fenced blocks, and the prose around them.

FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})(.*)$")
COMMENT = re.compile(r"^\s*<!--(.*?)-->\s*$")


class Block:
    def __init__(self, line, info, text, comments):
        self.line = line                  # of the opening fence, from 1
        self.language = (info.split() or [""])[0].lower()
        self.text = text
        self.comments = comments          # the HTML comments just above the fence


def parse(text):
    """The file's fenced blocks, and its lines with those of the blocks blanked out (so that
    line numbers still hold)."""
    lines = text.split("\n")
    prose = list(lines)
    blocks = []
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m or (m.group(2)[0] == "`" and "`" in m.group(3)):
            i += 1
            continue
        indent, fence, info = len(m.group(1)), m.group(2), m.group(3).strip()
        start = i
        body = []
        i += 1
        while i < len(lines):
            close = FENCE.match(lines[i])
            if (close and close.group(2)[0] == fence[0] and len(close.group(2)) >= len(fence)
                    and not close.group(3).strip()):
                break
            line = lines[i]
            body.append(line[min(indent, len(line) - len(line.lstrip(" "))):])
            i += 1
        for n in range(start, min(i + 1, len(lines))):
            prose[n] = ""
        comments = []
        above = start - 1
        while above >= 0 and (COMMENT.match(lines[above]) or not lines[above].strip()):
            if lines[above].strip():
                comments.append(COMMENT.match(lines[above]).group(1).strip())
            above -= 1
        blocks.append(Block(start + 1, info, "\n".join(body) + "\n" if body else "", comments))
        i += 1
    return blocks, prose


def without_code_spans(line):
    """The line with its inline code spans blanked out."""
    out, i = [], 0
    while i < len(line):
        if line[i] == "`":
            run = re.match(r"`+", line[i:]).group(0)
            end = line.find(run, i + len(run))
            while end != -1 and line[end + len(run):end + len(run) + 1] == "`":
                end = line.find(run, end + len(run) + 1)
            if end != -1:
                out.append(" " * (end + len(run) - i))
                i = end + len(run)
                continue
            out.append(run)
            i += len(run)
            continue
        out.append(line[i])
        i += 1
    return "".join(out)


def without_comments(lines):
    """The lines with HTML comments blanked out: what they hold is not rendered."""
    text = re.sub(r"<!--.*?-->", lambda m: re.sub(r"[^\n]", " ", m.group(0)), "\n".join(lines),
                  flags=re.S)
    return text.split("\n")


# ---------------------------------------------------------------------------------------
# Headings and GitHub's anchors for them.

def heading_text(raw):
    """What a heading shows: no code marks, link targets, HTML tags or emphasis marks."""
    text = re.sub(r"`+", "", raw)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"!?\[([^\]]*)\]\[[^\]]*\]", r"\1", text)
    text = re.sub(r"<[^>]+>", "", text)
    text = re.sub(r"(?<![^\W_])_+|_+(?![^\W_])", "", text)  # _emphasis_, not snake_case
    return text.strip()


def slug(text):
    """GitHub's slug: lower case, letters, marks, digits, '_' and '-' kept, each space a '-'."""
    kept = []
    for c in text.lower():
        category = unicodedata.category(c)
        if c in " -_" or category[0] in "LMN":
            kept.append(c)
    return "".join(kept).replace(" ", "-")


def anchors(lines):
    """Every anchor a rendered file has: its headings' slugs (-1, -2, ... for repeats) and the
    names and ids of its HTML elements."""
    found, seen = set(), {}
    for n, line in enumerate(lines):
        m = re.match(r"^ {0,3}(#{1,6})(?:\s+(.*?))?(?:\s+#+)?\s*$", line)
        title = None
        if m:
            title = m.group(2) or ""
        elif (n > 0 and lines[n - 1].strip() and re.match(r"^ {0,3}(=+|-+)\s*$", line)
              and not re.match(r"^ {0,3}(#|>|[-*+]\s|\d+[.)]\s|\|)", lines[n - 1])):
            title = lines[n - 1].strip()
        if title is not None:
            base = slug(heading_text(title))
            name = base
            while name in seen:
                seen[base] += 1
                name = "%s-%d" % (base, seen[base])
            seen[name] = 0
            found.add(name)
        for m in re.finditer(r"<[a-zA-Z][^>]*?\s(?:id|name)\s*=\s*[\"']([^\"']+)[\"']", line):
            found.add(m.group(1))
    return found


# ---------------------------------------------------------------------------------------
# Links.

INLINE = re.compile(r"(!?)\[((?:[^\[\]]|\[[^\[\]]*\])*)\]"
                    r"\(\s*(<[^>]*>|[^\s()]*(?:\([^\s()]*\)[^\s()]*)*)"
                    r"(?:\s+(?:\"[^\"]*\"|'[^']*'|\([^)]*\)))?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HTML = re.compile(r"<(?:img|a|source)\b[^>]*?\s(?:src|href)\s*=\s*[\"']([^\"']*)[\"']", re.I)
EXTERNAL = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def targets(lines):
    """(line, target) for every link, picture and reference definition in the prose."""
    found = []
    for n, line in enumerate(without_comments(lines)):
        line = without_code_spans(line)
        m = REFERENCE.match(line)
        if m:
            found.append((n + 1, m.group(1)))
        pending = [line]
        while pending:
            for m in INLINE.finditer(pending.pop()):
                found.append((n + 1, m.group(3)))
                pending.append(m.group(2))  # a picture inside a link's text
        found.extend((n + 1, m.group(1)) for m in HTML.finditer(line))
    return found


class Markdown:
    """The files read so far: their blocks, prose lines and (once asked for) anchors."""

    def __init__(self):
        self.files = {}
        self.found = {}

    def get(self, path):
        if path not in self.files:
            with open(path, encoding="utf-8") as f:
                self.files[path] = parse(f.read())
        return self.files[path]

    def anchors(self, path):
        if path not in self.found:
            self.found[path] = anchors(self.get(path)[1])
        return self.found[path]


def check_links(root, files, out):
    root = os.path.realpath(root)
    docs = Markdown()
    failures = 0
    for path in files:
        name = os.path.relpath(path, root)
        _, prose = docs.get(path)
        for line, target in targets(prose):
            target = target.strip("<>")
            if not target or EXTERNAL.match(target):
                continue
            where, _, anchor = target.partition("#")
            where = urllib.parse.unquote(where.partition("?")[0])
            if where.startswith("/"):
                resolved = os.path.realpath(os.path.join(root, where.lstrip("/")))
            elif where:
                resolved = os.path.realpath(os.path.join(os.path.dirname(path), where))
            else:
                resolved = os.path.realpath(path)
            problem = None
            if os.path.commonpath([root, resolved]) != root:
                problem = "outside the repository"
            elif not os.path.exists(resolved):
                problem = "no such file"
            elif anchor and resolved.endswith(".md") and os.path.isfile(resolved):
                anchor = urllib.parse.unquote(anchor)
                known = docs.anchors(resolved)
                if anchor not in known:
                    problem = "no heading makes #%s in %s" % (anchor,
                                                               os.path.relpath(resolved, root))
                    if anchor.lower() in known:
                        problem += " (anchors are lower case: #%s)" % anchor.lower()
            if problem:
                out.write("%s:%d: link %s: %s\n" % (name, line, target, problem))
                failures += 1
    return failures


def quote_problem(root, block):
    """What is wrong with a block that says it shows a file of the tree, or None."""
    for kind in ("example", "from"):
        path = marker(block, kind)
        if path is None:
            continue
        source = os.path.realpath(os.path.join(root, path))
        if os.path.commonpath([root, source]) != root or not os.path.isfile(source):
            return "%s: %s: no such file" % (kind, path)
        with open(source, encoding="utf-8") as f:
            text = f.read()
        if kind == "example":
            return None if block.text == text else "example: %s: the block is not the file as it is" % path
        lines = block.text.rstrip("\n").split("\n")
        # An excerpt may be shown with less indentation than it has in its file.
        if not any(("\n" + "\n".join(" " * depth + l if l else l for l in lines) + "\n")
                   in "\n" + text + "\n" for depth in range(0, 17)):
            return "from: %s: the block's lines do not stand there one after the other" % path
    return None


def check_quotes(root, files, out):
    """Blocks marked as showing a file of the tree (example:, from:) still show it."""
    root = os.path.realpath(root)
    docs = Markdown()
    failures = 0
    for path in files:
        blocks, _ = docs.get(path)
        for block in blocks:
            problem = quote_problem(root, block)
            if problem:
                out.write("%s:%d: %s block %s\n" % (os.path.relpath(path, root), block.line,
                                                     block.language or "text", problem))
                failures += 1
    return failures


# ---------------------------------------------------------------------------------------
# Programs.

LANGUAGES = {"c": "c", "cpp": "cpp", "c++": "cpp", "cxx": "cpp",
             "python": "python", "python3": "python", "py": "python",
             "sh": "shell", "bash": "shell", "shell": "shell", "console": "shell"}


def is_program(block):
    language = LANGUAGES.get(block.language)
    if language in ("c", "cpp"):
        return re.search(r"\bmain\s*\(", block.text) is not None
    if language == "python":
        return (block.text.startswith("#!")
                or re.search(r"^\s*(import|from)\s+epd2in13\b", block.text, re.M) is not None)
    if language == "shell":
        return marker(block, "run") is not None  # most shell blocks are for a Pi or root
    return False


def lay_out_tree(root, config, folder):
    """The tree's top in `folder` as links (its own build folders left out), with build/
    the build tree, so that a shell block's paths mean what they mean to a reader."""
    for entry in os.listdir(root):
        if entry.startswith(("build", ".")) or entry == "epd-frames":
            continue
        os.symlink(os.path.join(root, entry), os.path.join(folder, entry))
    os.symlink(config["build"], os.path.join(folder, "build"))


def marker(block, name):
    """The text after `name` of the first comment above the block that starts with it."""
    for comment in block.comments:
        if comment == name or comment.startswith(name + ":"):
            return comment[len(name):].lstrip(":").strip()
    return None


def indented(text):
    text = text.rstrip("\n")
    if len(text) > 6000:  # the end of a long report says most
        text = "...\n" + text[-6000:]
    return "".join("    " + line + "\n" for line in text.split("\n")) if text else ""


def run(argv, cwd, env, timeout):
    try:
        done = subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        return done.returncode, (done.stdout + done.stderr).decode("utf-8", "replace")
    except subprocess.TimeoutExpired as e:
        output = (e.stdout or b"") + (e.stderr or b"")
        return "timeout", output.decode("utf-8", "replace")
    except OSError as e:
        return "oserror", str(e)


def environment(config, folder, language):
    """The program's environment: ours without any emulator setting, then the emulator on the
    virtual clock with its frames in the program's folder."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("EPD_SIM_")}
    env.update(EPD_SIM_CLOCK="virtual", EPD_SIM_SCALE="1",
               EPD_SIM_FRAMES=os.path.join(folder, "frames"))
    if language == "shell":
        del env["EPD_SIM_FRAMES"]  # a shell block names its frames folders as a reader would
    if language in ("python", "shell"):  # a shell block may start the build's Python too
        env.update(config.get("python_environment", {}))
        env["PYTHONPATH"] = os.pathsep.join(
            [config["pythonpath"]] + [p for p in [os.environ.get("PYTHONPATH")] if p])
        env["PYTHONDONTWRITEBYTECODE"] = "1"
    return env


def check_block(config, name, block, folder, can_run_python, out):
    """Builds and runs one block; returns "failed", "passed" or "unrun"."""
    language = LANGUAGES[block.language]
    where = "%s:%d: %s block" % (name, block.line, block.language)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(config["photo"], os.path.join(folder, "photo.jpg"))
    source = os.path.join(folder, "program." + {"c": "c", "cpp": "cpp", "python": "py",
                                                "shell": "sh"}[language])
    with open(source, "w", encoding="utf-8") as f:
        f.write(block.text)
    only_build = marker(block, "build only") is not None
    arguments = shlex.split(marker(block, "arguments") or "")
    timeout = config.get("timeout", 120)

    if language == "shell":
        if not config.get("build"):
            return "unrun"
        lay_out_tree(config["root"], config, folder)
        command = ["bash", "-euo", "pipefail", source] + arguments
    elif language == "python":
        if not config.get("python"):
            return "unrun"
        status, output = run([config["python"], "-c",
                              "import sys; compile(open(sys.argv[1]).read(), sys.argv[1], 'exec')",
                              source], folder, environment(config, folder, language), timeout)
        if status != 0:
            out.write("%s does not compile:\n%s" % (where, indented(output)))
            return "failed"
        if only_build:
            return "passed"
        if not can_run_python:
            return "unrun"
        command = [config["python"], source] + arguments
    else:
        program = os.path.join(folder, "program")
        compiler = config[language]
        command = ([compiler["compiler"]] + [f for f in compiler["flags"] if f]
                   + ["-I" + d for d in config["include"]]
                   + [source, "-o", program, config["library"],
                      "-Wl,-rpath," + os.path.dirname(config["library"])]
                   + [f for f in config["link_flags"] if f])
        status, output = run(command, folder, dict(os.environ), timeout)
        if status != 0:
            out.write("%s does not build:\n%s" % (where, indented(output)))
            return "failed"
        if only_build:
            return "passed"
        command = config.get("emulator", []) + [program] + arguments

    status, output = run(command, folder, environment(config, folder, language), timeout)
    if status == "timeout":
        out.write("%s did not end within %d s:\n%s" % (where, timeout, indented(output)))
        return "failed"
    if status != 0:
        out.write("%s exits %s:\n%s" % (where, status, indented(output)))
        return "failed"
    return "passed"


def check_output(config, name, block, words, root, out):
    """A block that says it is what one of the build's programs prints; "failed" or "passed"."""
    where = "%s:%d: output of %s" % (name, block.line, " ".join(words))
    program = config.get("programs", {}).get(words[0]) if words else None
    if not program:
        out.write("%s: no such program in the build (it has %s)\n"
                  % (where, ", ".join(sorted(config.get("programs", {}))) or "none"))
        return "failed"
    env = {k: v for k, v in os.environ.items() if not k.startswith("EPD_SIM_")}
    env.update(EPD_SIM_CLOCK="virtual", EPD_SIM_FRAMES="off", COLUMNS="80")
    try:
        done = subprocess.run(config.get("emulator", []) + [program] + words[1:], cwd=root, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=config.get("timeout", 120))
    except (OSError, subprocess.TimeoutExpired) as e:
        out.write("%s: %s\n" % (where, e))
        return "failed"
    printed = done.stdout.decode("utf-8", "replace")
    if printed != block.text:
        out.write("%s: the block is not what it prints:\n%s" % (where, indented(printed)))
        return "failed"
    return "passed"


def check_programs(root, files, config, out):
    root = os.path.realpath(root)
    docs = Markdown()
    can_run_python = bool(config.get("python")) and run(
        [config["python"], "-c", "import PIL"], root, dict(os.environ), 60)[0] == 0
    failures, unrun, passed = 0, 0, 0
    for path in files:
        name = os.path.relpath(path, root)
        blocks, _ = docs.get(path)
        for block in blocks:
            shown = marker(block, "output")
            if shown is not None:
                result = check_output(config, name, block, shlex.split(shown), root, out)
                failures += result == "failed"
                passed += result == "passed"
                continue
            if marker(block, "not a program") is not None or not is_program(block):
                continue
            folder = os.path.join(config["work"],
                                  re.sub(r"[^\w.-]", "-", name) + "-%d" % block.line)
            result = check_block(config, name, block, folder, can_run_python, out)
            failures += result == "failed"
            unrun += result == "unrun"
            passed += result == "passed"
            if result == "passed":
                shutil.rmtree(folder, ignore_errors=True)  # a failure's folder stays, to look at
    out.write("%d programs passed, %d failed" % (passed, failures))
    if unrun:
        out.write(", %d Python programs not run (%s)" % (unrun, "no python3 with python3-pil"
                  if not config.get("python") else config["python"] + " cannot import PIL"))
    out.write("\n")
    return failures, unrun


def documents(root, files):
    if files:
        return [os.path.realpath(f) for f in files]
    readme = os.path.join(root, "README.md")
    found = [readme] if os.path.exists(readme) else []
    found += sorted(glob.glob(os.path.join(root, "docs", "**", "*.md"), recursive=True))
    return [os.path.realpath(f) for f in found]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("what", choices=["links", "programs"])
    parser.add_argument("files", nargs="*",
                        help="markdown files (default: README.md, docs/**/*.md)")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), "..", ".."),
                        help="the repository's top folder")
    parser.add_argument("--config", help="for programs: what the build wrote (compilers, library)")
    parser.add_argument("--work",
                        help="for programs: the folder their folders go in (default: the config's)")
    args = parser.parse_intermixed_args(argv)
    root = os.path.realpath(args.root)
    files = documents(root, args.files)
    if args.what == "links":
        failures = check_links(root, files, sys.stdout)
        stale = check_quotes(root, files, sys.stdout)
        print("%d files, %d broken links, %d blocks that no longer show their file"
              % (len(files), failures, stale))
        return 1 if failures or stale else 0
    if not args.config:
        parser.error("programs needs --config")
    with open(args.config, encoding="utf-8") as f:
        config = json.load(f)
    if args.work:
        config["work"] = args.work
    config["root"] = os.path.realpath(root)
    failures, unrun = check_programs(root, files, config, sys.stdout)
    return 1 if failures else SKIPPED if unrun else 0


if __name__ == "__main__":
    sys.exit(main())
