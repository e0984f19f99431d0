"""Fails when an object file of the core has writable static storage: a buffer or variable
shared by every panel and canvas of a process (and by its threads), where the core keeps
its state in the objects it hands out.

    core_keeps_no_state.py READELF OBJECT...

Read-only data the loader relocates (.data.rel.ro), constructor tables and the compiler's
own personality reference are not state."""
import re
import subprocess
import sys

NOT_STATE = (".data.rel.ro", ".init_array", ".fini_array", ".data.rel.local.DW.ref.")
SECTION = re.compile(r"\]\s+(\S+)\s+(PROGBITS|NOBITS)\s+\S+\s+\S+\s+([0-9a-f]+)\s+\S+\s+(\S*)")


def writable_sections(readelf, path):
    listing = subprocess.run([readelf, "-S", "-W", path], capture_output=True, text=True,
                             check=True, timeout=60).stdout
    for match in SECTION.finditer(listing):
        name, size, flags = match.group(1), int(match.group(3), 16), match.group(4)
        if "W" in flags and "A" in flags and size > 0 and not name.startswith(NOT_STATE):
            yield name, size


def main():
    # CMake hands a target's objects over as one list, separated by semicolons.
    readelf, objects = sys.argv[1], [o for arg in sys.argv[2:] for o in arg.split(";") if o]
    if not objects:
        print("no object files given")
        return 1
    offences = ["%s: %s holds %d bytes" % (path, name, size)
                for path in objects for name, size in writable_sections(readelf, path)]
    for line in offences:
        print(line)
    print("%d object files, %d with writable static storage" % (len(objects), len(offences)))
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
