#!/usr/bin/env python3
"""Compares the project's functions that the link of hxonline dropped as unreferenced with the
checked-in list of functions meant to be unreached.

  unreached.py --log <build>/hxonline-gc.txt --list scripts/unreached.txt [--update]

The log is written by scripts/gc-sections-log.sh: the link command and the linker's "removing
unused section" lines (mold's format). A function counts as unreached when its section was
removed, or when it is defined in a member of one of the project's archives that the link never
loaded (so it is neither removed nor in the program).

The list holds one function a line, its demangled name, " # ", and why it is unreached; blank
lines and lines starting with "#" are comments. The check fails naming every unreached function
missing from the list and every listed one that is no longer unreached (reached again, or gone).
--update rewrites the list to the current set, keeping the reasons of entries that stay and
marking new ones with the reason "NEW: give the reason".
"""
import argparse
import os
import re
import shlex
import subprocess
import sys

NEW_REASON = "NEW: give the reason"
SEPARATOR = " # "

# Sections of one function: .text.<symbol>, possibly with gcc's hot/cold/startup prefixes.
TEXT_SECTION = re.compile(r"^\.text\.(?:unlikely\.|hot\.|startup\.|exit\.)?([A-Za-z_][A-Za-z0-9_$]*)$")
# mold/lld: "removing unused section <file>:(<section>)"
REMOVED = re.compile(r"^removing unused section (.+):\((\S+)\)$")
# Library and compiler-generated code that is not the project's own: the standard library,
# GoogleTest, litehtml (after _Z, an optional N and qualifiers), local entities of a function
# (_ZZ: lambdas and the like inside it), thunks and guards (_ZT, _ZGV).
FOREIGN = re.compile(r"^_Z(?:N[rVKOR]*)?(?:St|9__gnu_cxx|10__cxxabiv1|7testing|8litehtml)|^_ZZ|^_ZT|^_ZGV")


def is_project_object(member):
    """The project's objects are CMake's: <source>.cpp.o or <source>.c.o, and the unity units'
    <target>_<n>_cxx.cxx.o."""
    return member.endswith((".cpp.o", ".c.o", "_cxx.cxx.o"))


def symbol_of(section):
    match = TEXT_SECTION.match(section)
    if not match:
        return None
    symbol = match.group(1)
    if symbol.startswith("_GLOBAL__") or symbol.startswith("__") or FOREIGN.search(symbol):
        return None
    return symbol


def object_name(path):
    """'lib/libx.a(Foo.cpp.o)' -> 'Foo.cpp.o'; a plain object path -> its file name."""
    match = re.match(r"^(.*)\(([^()]+)\)$", path)
    return match.group(2) if match else os.path.basename(path)


def parse_log(text):
    """Returns (command arguments, inputs with removed sections, removed symbols with their objects)."""
    command = []
    mentioned = set()
    removed = {}
    for line in text.splitlines():
        if line.startswith("command: "):
            command = shlex.split(line[len("command: "):])
            continue
        match = REMOVED.match(line)
        if not match:
            continue
        path, section = match.groups()
        mentioned.add(path)
        if not is_project_object(object_name(path)):
            continue
        symbol = symbol_of(section)
        if symbol:
            removed.setdefault(symbol, object_name(path))
    return command, mentioned, removed


def unloaded_symbols(command, mentioned, workdir):
    """Functions defined in members of the project's archives that the link did not load: members
    the removal lines never mention, whose functions are not in the linked program either."""
    archives = [arg for arg in command if arg.endswith(".a") and not os.path.isabs(arg)]
    output = command[command.index("-o") + 1] if "-o" in command[:-1] else None
    if not archives or not output:
        return {}
    linked = set(subprocess.run(["nm", "--format=just-symbols", os.path.join(workdir, output)], check=True,
                                capture_output=True, text=True).stdout.split())
    symbols = {}
    for arg in archives:
        archive = os.path.join(workdir, arg)
        if not os.path.isfile(archive):
            continue
        listing = subprocess.run(["nm", "--defined-only", "--format=posix", archive], check=True,
                                 capture_output=True, text=True).stdout
        member = None
        for line in listing.splitlines():
            header = re.match(r"^.*\[([^\]]+)\]:$", line)
            if header:
                member = header.group(1)
                continue
            if not member or not is_project_object(member) or f"{arg}({member})" in mentioned:
                continue
            fields = line.split()
            if len(fields) >= 2 and fields[1] in ("T", "t", "W") and fields[0] not in linked:
                symbol = symbol_of(".text." + fields[0])
                if symbol:
                    symbols.setdefault(symbol, member)
    return symbols


def demangle(symbols):
    if not symbols:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(symbols) + "\n", check=True, capture_output=True,
                         text=True).stdout.splitlines()
    return dict(zip(symbols, out))


def read_list(path, what="function"):
    """Returns {name: reason} in file order, and the problems of malformed lines (`what` names
    an entry in them)."""
    entries = {}
    problems = []
    if not os.path.exists(path):
        return entries, problems
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            if SEPARATOR not in line:
                problems.append(f"{path}:{number}: no reason (expected '<{what}>{SEPARATOR}<reason>')")
                continue
            name, reason = line.split(SEPARATOR, 1)
            name, reason = name.strip(), reason.strip()
            if not reason:
                problems.append(f"{path}:{number}: empty reason for {name}")
            elif name in entries:
                problems.append(f"{path}:{number}: {name} listed twice")
            entries[name] = reason
    return entries, problems


def list_sections(path):
    """The list's leading comment, and its sections: the entries after it, then each later block
    of comment lines with the entries that follow it ([comments, names])."""
    header, sections = [], [[[], []]]
    if not os.path.exists(path):
        return header, sections
    in_header = True
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("#") and in_header:
                header.append(line)
            elif line.startswith("#"):
                if len(sections) == 1 or sections[-1][1]:
                    sections.append([[], []])
                sections[-1][0].append(line)
            else:
                in_header = False
                if line.strip():
                    sections[-1][1].append(line.split(SEPARATOR, 1)[0].strip())
    return header, sections


def write_list(path, current, old):
    """Rewrites the list: each entry that stays keeps its section, new ones join the first; a
    later section left empty goes with its comment."""
    header, sections = list_sections(path)
    placed = {name: i for i, (_, names) in enumerate(sections) for name in names}
    with open(path, "w", encoding="utf-8") as f:
        for line in header:
            f.write(line + "\n")
        for i, (comments, _) in enumerate(sections):
            names = sorted(name for name in current if placed.get(name, 0) == i)
            if i and not names:
                continue
            if i:
                f.write("\n" + "".join(line + "\n" for line in comments))
            for name in names:
                f.write(f"{name}{SEPARATOR}{old.get(name, NEW_REASON)}\n")


def report_list(current, listed, problems, unlisted, stale):
    """Prints the list's malformed lines, what is found but not listed (`unlisted(name)` says it),
    what is listed but no longer found (`stale(name)`) and the entries without a reason; returns
    whether any was printed."""
    lines = list(problems)
    lines += [unlisted(name) for name in sorted(set(current) - set(listed))]
    lines += [stale(name) for name in sorted(set(listed) - set(current))]
    lines += [f"listed without a reason: {name}" for name, reason in listed.items() if reason == NEW_REASON]
    for line in lines:
        print(line)
    return bool(lines)


def update_list(path, current, listed, what, describe=lambda name: ""):
    """Rewrites the list to `current` and names what came and went."""
    write_list(path, current, listed)
    added = sorted(set(current) - set(listed))
    dropped = sorted(set(listed) - set(current))
    print(f"{path}: {len(current)} {what}, {len(added)} new, {len(dropped)} dropped")
    for name in added:
        print(f"  new: {name}{describe(name)}")
    for name in dropped:
        print(f"  dropped: {name}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--log", required=True, help="linker output of the hxonline link")
    parser.add_argument("--list", required=True, help="functions meant to be unreached, with reasons")
    parser.add_argument("--update", action="store_true", help="rewrite the list to the current set")
    args = parser.parse_args()

    try:
        with open(args.log, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError as error:
        print(f"cannot read the link log {args.log}: {error.strerror}", file=sys.stderr)
        return 2
    command, mentioned, removed = parse_log(text)
    if not command or not mentioned:
        print(f"{args.log} holds no link command or no removed sections: not a log of the hxonline link", file=sys.stderr)
        return 2
    symbols = dict(removed)
    for symbol, member in unloaded_symbols(command, mentioned, os.path.dirname(os.path.abspath(args.log))).items():
        symbols.setdefault(symbol, member)
    names = demangle(sorted(symbols))
    current = {}
    for symbol, name in names.items():
        # Instantiations for a lambda belong to the function that holds the lambda; names with
        # two leading underscores are the compiler's and the C library's (__gthread_*).
        if "{lambda(" not in name and "{unnamed type#" not in name and not name.startswith("__"):
            current.setdefault(name, symbols[symbol])

    listed, problems = read_list(args.list)
    if args.update:
        update_list(args.list, current, listed, "functions")
        return 0

    failed = report_list(current, listed, problems,
                         lambda name: f"unreached and not listed: {name} (in {current[name]})",
                         lambda name: f"listed as unreached but reached again (or gone): {name}")
    if failed:
        print(f"fix the code or {args.list} (scripts/unreached.py --update rewrites it, keeping the reasons)")
        return 1
    print(f"{len(current)} unreached functions, all listed in {args.list}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
