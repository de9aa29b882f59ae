#!/usr/bin/env python3
"""Unity groups for the test programs: files that define no name in common at namespace scope.

Reads lines "<target>\t<source dir>\t<source>\t<source>..." and prints CMake commands that give
each C++ source its UNITY_GROUP (<target>_<n>, at most <batch> files a group). Two files of one
group never both define the same name (constants, helper functions and types of anonymous
namespaces, macros, parameterised-suite instantiations) and stand under the same using-directives
at namespace scope (their own and their headers'), so compiling them together changes neither
what compiles nor which helper a call reaches.

Usage: unity_groups.py <sources file> <batch> <source root>
"""
import os
import re
import sys

KEYWORDS = set("""
alignas alignof auto bool break case catch char class const consteval constexpr constinit continue
decltype default delete do double else enum explicit extern false final float for friend goto if
inline int long mutable namespace new noexcept nullptr operator override private protected public
return short signed sizeof static struct switch template this thread_local throw true try typedef
typename union unsigned using virtual void volatile while size_t std int8_t int16_t int32_t int64_t
uint8_t uint16_t uint32_t uint64_t uintptr_t
""".split())
USING = "using namespace "
# Overloaded by design for each parameter type; GoogleTest picks the one for the type.
OVERLOADED = {"PrintTo"}


def strip(src):
    src = re.sub(r'R"(\w*)\(.*?\)\1"', '""', src, flags=re.S)
    out, i, n = [], 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            j = src.find("\n", i)
            i = n if j < 0 else j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c in "\"'":
            j = i + 1
            while j < n and src[j] != c and src[j] != "\n":
                j += 2 if src[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def declared(statement, braced, names):
    s = re.sub(r"\s+", " ", statement).strip()
    if s.startswith("using namespace "):
        # A directive reaches every file after it in a unit: see main().
        names.add(USING + s[len("using namespace "):].strip())
        return
    if not s or s.startswith("static_assert"):
        return
    s = re.sub(r"^template ?<.*?> ?(?=[A-Za-z])", "", s)
    m = re.match(r"^using (\w+) ?=", s)
    if m:
        names.add(m.group(1))
        return
    m = re.match(r"^using (?:typename )?(?:::)?(?:\w+::)+(\w+)$", s)
    if m:  # a using-declaration brings the name into this namespace
        names.add(m.group(1))
        return
    m = re.match(r"^(?:\w+ )*?(?:struct|class|union|enum(?: class| struct)?) (?:\[\[[^\]]*\]\] )?(\w+)", s)
    if m and "(" not in s[: m.start(1)]:
        # "enum class E : T;" declares the enumeration another file defines: no clash.
        opaque = not braced and re.fullmatch(r"(?:\w+ )*?enum(?: class| struct)? \w+ ?: ?[\w: ]+", s)
        if (braced or ":" in s or "=" in s) and not opaque:
            names.add(m.group(1))
        if braced or "(" not in s:
            return
    m = re.match(r"^([A-Z_][A-Z0-9_]*) ?\( ?(\w*) ?, ?(\w*)", s)
    if m:  # a macro at namespace scope: TEST_F(Suite, Name), INSTANTIATE_TEST_SUITE_P(Prefix, Suite, ...)
        if m.group(1).startswith("INSTANTIATE"):
            names.add("gtest_" + m.group(2) + m.group(3))
        else:
            names.add("%s(%s,%s)" % m.groups())
        return
    depth, cut = 0, len(s)
    for k, ch in enumerate(s):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth = max(0, depth - 1)
        elif depth == 0 and ch in "(=[{":
            cut = k
            break
    head = s[:cut].strip()
    if re.search(r"\boperator\b", head):
        return
    m = re.search(r"([\w:~]+)$", head)
    if not m or "::" in m.group(1) or m.group(1) in KEYWORDS or m.group(1) in OVERLOADED:
        return
    names.add(m.group(1))
    for more in re.finditer(r", ?(\w+) ?(?:=|\{|\[)", s[cut:]):
        names.add(more.group(1))


def qualified(scopes, name):
    """The name as seen from outside: an anonymous namespace's names belong to the enclosing one."""
    return "::".join([n for n in scopes if n] + [name])


def defined_names(path):
    """The names a source defines outside any function or class body."""
    with open(path, encoding="utf-8", errors="replace") as f:
        src = f.read()
    undone = set(re.findall(r"^\s*#\s*undef\s+(\w+)", src, re.M))
    names = {"#" + m for m in re.findall(r"^\s*#\s*define\s+(\w+)", src, re.M) if m not in undone}
    src = strip(src)
    src = re.sub(r"^\s*#.*?(?<!\\)$", "", src, flags=re.M | re.S)
    scopes = []  # the namespace's name (anonymous: "") for a namespace body, else None
    statement = []
    for c in src:
        at_top = None not in scopes
        if c == "{":
            text = "".join(statement).strip()
            m = re.match(r"^(?:inline )?namespace\s*([\w:]*)\s*$", text) if at_top else None
            if m or (at_top and re.match(r'^extern ""$', text)):
                scopes.append(m.group(1) if m else "")
            else:
                if at_top:
                    found = set()
                    declared(text, True, found)
                    names |= {qualified(scopes, n) for n in found}
                scopes.append(None)
            statement = []
        elif c == "}":
            if scopes:
                scopes.pop()
            if None not in scopes:
                statement = []
        elif c == ";":
            if at_top:
                found = set()
                declared("".join(statement), False, found)
                names |= {qualified(scopes, n) for n in found}
                statement = []
        elif at_top:
            statement.append(c)
    return names


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
_header_names = {}


def seen_names(path, root, seen=None):
    """(name, defining file) of the project headers a source includes, directly or not."""
    seen = set() if seen is None else seen
    out = set()
    with open(path, encoding="utf-8", errors="replace") as f:
        includes = INCLUDE.findall(f.read())
    for include in includes:
        for base in (root, os.path.dirname(path)):
            header = os.path.normpath(os.path.join(base, include))
            if os.path.isfile(header):
                break
        else:
            continue
        if header in seen:
            continue
        seen.add(header)
        if header not in _header_names:
            _header_names[header] = {(name, header) for name in defined_names(header)}
        out |= _header_names[header]
        out |= seen_names(header, root, seen)
    return out


def main():
    sources_file, batch, root = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    assigned = set()
    with open(sources_file) as f:
        lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for target, source_dir, *sources in lines:
        groups = []  # [{name: defining files}, files, using-directives]
        for source in sources:
            if not source.endswith((".cpp", ".cc", ".cxx")):
                continue
            path = source if os.path.isabs(source) else os.path.join(source_dir, source)
            path = os.path.normpath(path)
            if (source_dir, path) in assigned or not os.path.exists(path):
                continue
            names = {(name, path) for name in defined_names(path)} | seen_names(path, root)
            # Files share a unit only under the same using-directives: one file's directive would
            # change what a name means in the files after it.
            usings = frozenset(n.split(USING, 1)[1] for n, _ in names if USING in n)
            names = {(n, o) for n, o in names if USING not in n}
            for group in groups:
                if (len(group[1]) < batch and group[2] == usings
                        and not any(group[0].get(n, {o}) != {o} for n, o in names)):
                    break
            else:
                group = [{}, [], usings]
                groups.append(group)
            for n, o in names:
                group[0].setdefault(n, set()).add(o)
            group[1].append(path)
            assigned.add((source_dir, path))
        for n, (_, files, _) in enumerate(groups):
            if len(files) < 2:
                continue  # alone: compiled as it is
            print("set_source_files_properties(%s DIRECTORY %s PROPERTIES UNITY_GROUP %s_%d)"
                  % (" ".join('"%s"' % p for p in files), '"%s"' % source_dir, target, n))


if __name__ == "__main__":
    main()
