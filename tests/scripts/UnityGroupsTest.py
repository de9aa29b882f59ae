#!/usr/bin/env python3
"""Tests of scripts/unity_groups.py on small sources written here: which files may share a
unity unit, and that a grouped unit compiles."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "unity_groups.py")


class UnityGroupsScriptTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def groups(self, sources, batch=8):
        listing = self.write("sources.txt", "t\t%s\t%s\n" % (self.dir, "\t".join(sources)))
        result = subprocess.run([sys.executable, SCRIPT, listing, str(batch), self.dir],
                                capture_output=True, text=True, check=True)
        return [sorted(os.path.basename(p.strip('"')) for p in line.split(" DIRECTORY ")[0]
                       .split("(", 1)[1].split()) for line in result.stdout.splitlines()]

    def test_files_grouped_unless_they_define_the_same_name(self):
        cases = [
            # (what, {file: text}, groups of two files or more)
            ("distinct helpers share a unit",
             {"a.cpp": "namespace { int A() { return 1; } }\n",
              "b.cpp": "namespace { int B() { return 2; } }\n"}, [["a.cpp", "b.cpp"]]),
            ("the same anonymous constant keeps the files apart",
             {"a.cpp": "namespace { constexpr float kTwoPi = 6.28f; }\n",
              "b.cpp": "namespace { constexpr float kTwoPi = 6.2831f; }\n"}, []),
            ("the same macro keeps the files apart",
             {"a.cpp": "#define STEP 1\n", "b.cpp": "#define STEP 2\n"}, []),
            ("an enumeration declared opaque in one header and defined in another may meet",
             {"host.h": "#include <cstdint>\nenum class HandlerId : uint16_t;\n",
              "proto.h": "#include <cstdint>\nenum class HandlerId : uint16_t { kNone, kMove };\n",
              "a.cpp": '#include "host.h"\nint A() { return 1; }\n',
              "b.cpp": '#include "proto.h"\n#include "host.h"\n'
                       "int B() { return static_cast<int>(HandlerId::kMove); }\n"},
             [["a.cpp", "b.cpp"]]),
            ("a using-directive keeps its file apart from one without it",
             {"a.cpp": "namespace gfx { int Size(int) { return 1; } }\nusing namespace gfx;\n",
              "b.cpp": "int Size(long) { return 2; }\nint B() { return Size(3); }\n"}, []),
            ("files under the same using-directive share a unit",
             {"a.cpp": "namespace gfx {}\nusing namespace gfx;\nint A() { return 1; }\n",
              "b.cpp": "namespace gfx {}\nusing namespace gfx;\nint B() { return 2; }\n"},
             [["a.cpp", "b.cpp"]]),
            ("two definitions of one enumeration keep the files apart",
             {"a.cpp": "enum class Mode : int { kA };\n", "b.cpp": "enum class Mode : int { kB };\n"},
             []),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                shutil.rmtree(self.dir)
                os.makedirs(self.dir)
                for name, text in files.items():
                    self.write(name, text)
                sources = sorted(n for n in files if n.endswith(".cpp"))
                self.assertEqual(self.groups(sources), expected)

    def test_grouped_unit_with_opaque_and_full_enumeration_compiles(self):
        self.write("host.h", "#pragma once\n#include <cstdint>\nenum class HandlerId : uint16_t;\n"
                             "struct Host {\n  int Handle(HandlerId id);\n};\n")
        self.write("proto.h", "#pragma once\n#include <cstdint>\n"
                              "enum class HandlerId : uint16_t { kNone, kMove };\n")
        self.write("a.cpp", '#include "host.h"\n#include "proto.h"\n'
                            "int Host::Handle(HandlerId id) { return static_cast<int>(id); }\n")
        self.write("b.cpp", '#include "proto.h"\n#include "host.h"\n'
                            "int Moved(Host& host) { return host.Handle(HandlerId::kMove); }\n")
        self.assertEqual(self.groups(["a.cpp", "b.cpp"]), [["a.cpp", "b.cpp"]])
        unit = self.write("unit.cpp", '#include "a.cpp"\n#include "b.cpp"\n')
        result = subprocess.run(["c++", "-std=c++20", "-Wall", "-Werror", "-fsyntax-only", unit],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
