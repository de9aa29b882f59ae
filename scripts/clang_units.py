#!/usr/bin/env python3
"""Compiles with clang (syntax only) the program's units that call the global allocation or
deallocation functions by name, the construct whose default gcc and clang do not share (sized
deallocation), with the flags the clang build adds. A header that names one is compiled on its
own and with every unit that includes it by name, so a template's call is compiled where it is
used. The gcc build's compile_commands.json gives each unit's defines, include folders and
language standard; a file compiled inside a unity unit takes that unit's, a header the flags of
the first unit that includes it. Exits 1, with clang's messages, when a unit does not compile,
and with a message when the command file cannot be read or a unit (a header: every unit that
includes it) is in none of its commands.

Usage: clang_units.py --build <build dir> --root <source dir> [--folder F]... [--flag F]...
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import time

# The program's own folders (tests, benchmarks, tools and fuzz targets are not the program).
FOLDERS = ["platform", "foundation", "engine", "renderer", "gui", "net", "client", "report", "app"]
ALLOCATION = re.compile(r"\boperator\s+(new|delete)\b")
INCLUDED = re.compile(r'^#include\s+"([^"]+)"', re.M)


def program_files(root, folders):
    """Each .cpp and .h file under the folders with its text."""
    files = {}
    for folder in folders:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        files[os.path.realpath(path)] = f.read()
    return files


def sources(root, folders):
    """The files to compile, each with the unit whose flags it takes: the .cpp files that name a
    global allocation function (their own), and the headers that do, with each .cpp file that
    includes such a header by its name from the root (the header takes its first includer's)."""
    files = program_files(root, folders)
    checked = {}
    for path, text in sorted(files.items()):
        if not ALLOCATION.search(text):
            continue
        if path.endswith(".cpp"):
            checked[path] = [path]
            continue
        name = os.path.relpath(path, os.path.realpath(root))
        includers = sorted(p for p, t in files.items() if p.endswith(".cpp") and name in INCLUDED.findall(t))
        checked[path] = includers
        for unit in includers:
            checked.setdefault(unit, [unit])
    return checked


def unit_flags(command):
    """What the parse needs of a compile command: defines, include folders, the standard."""
    args = shlex.split(command)
    kept = []
    i = 1
    while i < len(args):
        a = args[i]
        if a in ("-isystem", "-I", "-D", "-include") and i + 1 < len(args):
            kept += [a, args[i + 1]]
            i += 1
        elif a.startswith(("-D", "-I", "-std=")):
            kept.append(a)
        i += 1
    return kept


def units_by_source(build):
    """Each compiled source (a unity unit's members too) with its unit's flags."""
    path = os.path.join(build, "compile_commands.json")
    try:
        with open(path, encoding="utf-8") as f:
            entries = json.load(f)
    except (OSError, ValueError) as error:
        raise SystemExit("clang_units: cannot read %s: %s" % (path, error)) from None
    table = {}
    for entry in entries:
        if not isinstance(entry, dict) or "file" not in entry or "command" not in entry:
            raise SystemExit("clang_units: %s holds an entry without file or command" % path)
        flags = unit_flags(entry["command"])
        unit = os.path.realpath(os.path.join(entry.get("directory", build), entry["file"]))
        table.setdefault(unit, flags)
        if unit.endswith((".cxx", ".cpp")) and "/Unity/" in unit:
            with open(unit, encoding="utf-8", errors="replace") as f:
                for member in INCLUDED.findall(f.read()):
                    table.setdefault(os.path.realpath(member), flags)
    return table


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--folder", action="append", default=None)
    parser.add_argument("--flag", action="append", default=[])
    parser.add_argument("--compiler", default="clang++")
    options = parser.parse_args()
    table = units_by_source(options.build)
    checked = sources(options.root, options.folder or FOLDERS)
    if not checked:
        print("clang_units: no unit names an allocation function")
        return 0
    failed = 0
    start = time.monotonic()
    for source, units in sorted(checked.items()):
        flags = next((table[u] for u in units if u in table), None)
        rel = os.path.relpath(source, options.root)
        if flags is None:
            print("clang_units: %s is in no compile command of %s" % (rel, options.build))
            failed += 1
            continue
        language = ["-x", "c++"] if source.endswith(".h") else []
        result = subprocess.run([options.compiler, "-fsyntax-only", "-w"] + options.flag + flags + language + [source],
                                capture_output=True, text=True)
        print("%-60s %s" % (rel, "ok" if result.returncode == 0 else "FAILED"))
        if result.returncode != 0:
            sys.stdout.write(result.stderr)
            failed += 1
    print("clang_units: %d unit(s), %d failed, %.1f s" % (len(checked), failed, time.monotonic() - start))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
