"""Reads AddressSanitizer logs of a front-end run and fails (exit 1) when
they hold any error other than a leak, or a leak that one of our libraries
allocated: a stack with a frame in our source tree or in one of our
libraries (or the virtual scanner). Leaks of the front-end itself, such as
the Python interpreter's objects alive at exit, pass. The logs must come
from a run with full stacks (fast_unwind_on_malloc=0), so a leak of ours
always shows our frames.
    own-leaks.py <source-dir> <log>..."""
import re
import sys

OUR_LIBRARIES = ("libsane-mardosk_qtxseries", "qtx-lld-", "libLumenforge", "libusb-0.1.so.4")


def blocks(text):
    """The report split at its blank lines."""
    return [b for b in re.split(r"\n\s*\n", text) if b.strip()]


def main():
    source_dir, logs = sys.argv[1], sys.argv[2:]
    ours = (source_dir.rstrip("/") + "/",) + OUR_LIBRARIES
    failed = False
    foreign = 0
    for path in logs:
        text = open(path, errors="replace").read()
        for line in text.splitlines():
            if re.search(r"ERROR: AddressSanitizer|runtime error:", line):
                print("%s: %s" % (path, line))
                failed = True
        for block in blocks(text):
            if not re.match(r"(Direct|Indirect) leak of", block.lstrip()):
                continue
            frames = [l for l in block.splitlines() if re.match(r"\s*#\d+ ", l)]
            if any(name in f for f in frames for name in ours):
                print(block.strip() + "\n")
                failed = True
            else:
                foreign += 1
    print("leak reports outside our libraries: %d" % foreign)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
