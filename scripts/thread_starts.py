#!/usr/bin/env python3
"""Keeps every thread start of the program behind its one guarded seam, platform::StartThread
(platform/sys/SysMisc.cpp), where a start the system refuses is an answer and not the end of the
program. Every .cpp and .h file of the program's folders (tests, benchmarks, tools and fuzz
targets are not the program) is read without its comments for a thread constructed with a body
(`std::thread(...)`, `std::thread name(...)` or `{...}`), a `std::jthread`, `std::async` or
`pthread_create`; the seam's own files are exempt.

    python3 scripts/thread_starts.py [source folder]

prints each offending line as "path:line: text" and exits 1 when there is one."""
import os
import re
import sys

FOLDERS = ["platform", "foundation", "engine", "renderer", "gui", "net", "client", "report", "app"]
# The seam: its declaration (the starter's type names a thread made from a body) and its body.
SEAM = {"platform/sys/Sys.h", "platform/sys/SysMisc.cpp"}
START = re.compile(r"\bstd::thread\s*[({]|\bstd::thread\s+\w+\s*[({]|\bstd::jthread\b|\bstd::async\b|\bpthread_create\b")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def without_comments(text):
    """The text with its comments blanked, its lines kept."""
    return COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def offences(root):
    found = []
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                if rel in SEAM:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                lines = text.splitlines()
                for number, line in enumerate(without_comments(text).splitlines(), 1):
                    if START.search(line):
                        found.append("%s:%d: %s" % (rel, number, lines[number - 1].strip()))
    return sorted(found)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = offences(root)
    for line in found:
        print(line)
    if found:
        print("thread_starts: %d thread start(s) outside platform::StartThread" % len(found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
