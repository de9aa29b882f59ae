#!/usr/bin/env python3
"""Keeps the tree in the project's own words: no file names the documents the program was
written from, or their numbered sections. Every text file of the tree is checked for those words;
the text files under scripts/ and tools/ (the reachability list's reasons, the data grammars,
the tools' notes) also for "Part" as a word of its own.

    python3 scripts/words.py [source folder]

prints each offending line as "path:line: text" and exits 1 when there is one."""
import os
import re
import subprocess
import sys

# The words are put together here so this file does not name them itself.
DOC, PIECE, SECTION = "spe" + "c", "pie" + "ce-0", "Pa" + "rt"
EVERYWHERE = re.compile(rf"\b({DOC}|{DOC}s|{DOC}ification|{PIECE}[0-9]|{SECTION}s? [0-9]+\.[0-9]+)\b", re.IGNORECASE)
SCRIPTS_AND_TOOLS = re.compile(rf"\b{SECTION}s?\b|{PIECE}")
# This checker and its test spell the words out.
EXEMPT = {"scripts/words.py", "tests/scripts/WordsTest.py"}


def tree_files(root):
    """The tree's files (tracked and new, not ignored) as paths relative to root, with "/"."""
    try:
        out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=root,
                             check=True, capture_output=True).stdout
        return sorted({p for p in out.decode("utf-8", "replace").split("\0") if p})
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, dirs, names in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
            rel = os.path.relpath(folder, root)
            files += [name if rel == "." else f"{rel}/{name}".replace(os.sep, "/") for name in names]
        return sorted(files)


def text_of(path):
    """The file's text, or None for a binary or missing file."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if b"\0" in data:
        return None
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None


def check(root):
    """Offending lines as (path, line number, text)."""
    found = []
    for rel in tree_files(root):
        if rel in EXEMPT:
            continue
        text = text_of(os.path.join(root, rel))
        if text is None:
            continue
        strict = rel.startswith("scripts/") or rel.startswith("tools/")
        for number, line in enumerate(text.splitlines(), 1):
            if EVERYWHERE.search(line) or (strict and SCRIPTS_AND_TOOLS.search(line)):
                found.append((rel, number, line.strip()))
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = check(root)
    for rel, number, line in found:
        print(f"{rel}:{number}: {line}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
