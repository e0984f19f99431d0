#!/usr/bin/env python3
"""Holds a shared library's exports to its committed list, and the list to the public
headers: a name the library exports that the list lacks, or one the list has that the
library does not export, fails; so does a function or object a header declares that the
list lacks, or one the list names that no header declares.

    check_exports.py --nm NM --library LIB --list LIST --backend sim|lgpio --root TREE

A line of the list is a name, then `emulator` when only the emulator build has it; a line
`headers: PATH...` names public headers, from the top of the tree.
Exit 0 when all agree, 1 with one line for each difference."""
import argparse
import os
import re
import subprocess
import sys

IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


def read_list(path):
    """{name: tag} from the list (tag "" or "emulator"), its headers, and what is wrong."""
    names = {}
    headers = []
    problems = []
    with open(path, encoding="utf-8") as stream:
        for number, line in enumerate(stream, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if line[0] == "headers:":
                headers += line[1:]
                continue
            name, tags = line[0], line[1:]
            where = "%s:%d" % (path, number)
            if not IDENTIFIER.fullmatch(name) or tags not in ([], ["emulator"]):
                problems.append("%s: not a name with an optional `emulator`: %s"
                                % (where, " ".join(line)))
            elif name in names:
                problems.append("%s: %s is listed twice" % (where, name))
            else:
                names[name] = tags[0] if tags else ""
    if not headers:
        problems.append("%s: no `headers:` line" % path)
    return names, headers, problems


def declared_names(path):
    """The functions and objects a C header declares at file scope."""
    with open(path, encoding="utf-8") as stream:
        text = stream.read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    text = re.sub(r"^\s*#[^\n]*(\\\n[^\n]*)*", " ", text, flags=re.M)
    text = text.replace('extern "C" {', " ")
    text = re.sub(r"^}\s*$", " ", text, flags=re.M)  # the end of extern "C"
    statements = []
    depth = 0
    current = ""
    for char in text:
        if char == "{":
            depth += 1
        elif char == "}":
            depth -= 1
        elif char == ";" and depth == 0:
            statements.append(current.strip())
            current = ""
            continue
        if depth == 0 and char != "}":
            current += char
    names = set()
    for statement in statements:
        words = statement.split()
        if not words or words[0] in ("typedef", "struct", "enum", "static"):
            continue
        if "(" in statement:
            before = IDENTIFIER.findall(statement.split("(", 1)[0])
        elif words[0] == "extern":
            before = IDENTIFIER.findall(re.split(r"[\[=]", statement, 1)[0])
        else:
            continue
        if before:
            names.add(before[-1])
    return names


def exported_names(nm, library):
    """The names the library's dynamic symbol table defines (version nodes left out)."""
    output = subprocess.run([nm, "-D", "--defined-only", library], check=True,
                            capture_output=True, text=True).stdout
    names = set()
    for line in output.splitlines():
        fields = line.split()
        if len(fields) < 2 or fields[-2] == "A":
            continue
        names.add(fields[-1].split("@", 1)[0])
    return names


def differences(listed, declared, exported, backend):
    lines = []
    for name in sorted(declared - set(listed)):
        lines.append("%s is declared in a public header but not in the list: add it, or it "
                     "is not exported" % name)
    for name in sorted(set(listed) - declared):
        lines.append("%s is in the list but no public header declares it" % name)
    expected = {name for name, tag in listed.items() if backend == "sim" or tag != "emulator"}
    for name in sorted(exported - expected):
        lines.append("%s is exported but not in the list for the %s build" % (name, backend))
    for name in sorted(expected - exported):
        lines.append("%s is in the list for the %s build but not exported" % (name, backend))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--library", required=True)
    parser.add_argument("--list", required=True)
    parser.add_argument("--backend", choices=("sim", "lgpio"), required=True)
    parser.add_argument("--root", required=True, help="the top of the source tree")
    arguments = parser.parse_args()

    listed, headers, problems = read_list(arguments.list)
    declared = set()
    for header in headers:
        declared |= declared_names(os.path.join(arguments.root, header))
    problems += differences(listed, declared, exported_names(arguments.nm, arguments.library),
                            arguments.backend)
    for problem in problems:
        print(problem)
    if problems:
        print("%d difference(s) between %s, its list %s and its headers"
              % (len(problems), arguments.library, arguments.list))
        return 1
    wanted = [name for name, tag in listed.items()
              if arguments.backend == "sim" or tag != "emulator"]
    print("%s exports the %d names its list has for the %s build"
          % (arguments.library, len(wanted), arguments.backend))
    return 0


if __name__ == "__main__":
    sys.exit(main())
