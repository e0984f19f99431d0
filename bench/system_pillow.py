"""Makes Pillow importable for the benchmark scripts.

Debian's python3-pil belongs to the system interpreter, which another python3 on the PATH (a
virtual environment, pyenv) does not see: the script is started again under the system one.
"""
import os
import sys


def ensure():
    try:
        import PIL  # noqa: F401
    except ImportError:
        system = "/usr/bin/python3"
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system):
            os.execv(system, [system] + sys.argv)
        sys.exit("Pillow is missing: apt-get install python3-pil")
