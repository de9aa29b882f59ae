#!/usr/bin/env python3
"""Tests of scripts/clang_units.py on small sources and compile commands written here: a unity
unit's member that calls the sized deallocation is refused without the clang build's flag and
compiles with it, and so is a header that calls it, alone and in the unit that includes it; a unit
in no compile command, a header no unit includes and an unreadable command file are errors."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "clang_units.py")
SIZED = "#include <cstddef>\n#include <new>\nvoid Give(void* p, std::size_t n) { ::operator delete(p, n); }\n"


class ClangUnitsScriptTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.build = os.path.join(self.dir, "build")
        os.makedirs(self.build)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def commands(self, entries):
        self.write("build/compile_commands.json", json.dumps(entries))

    def unity(self, *members):
        unit = self.write("build/gui/Unity/unity_gui_0_cxx.cxx",
                          "".join('#include "%s"\n' % os.path.join(self.dir, m) for m in members))
        return {"directory": self.build, "file": unit,
                "command": "/usr/bin/c++ -DX=1 -I%s -Werror -std=c++20 -o u.o -c %s" % (self.dir, unit)}

    def run_script(self, *flags):
        return subprocess.run([sys.executable, SCRIPT, "--build", self.build, "--root", self.dir,
                               "--folder", "gui"] + list(flags), capture_output=True, text=True)

    def test_sized_deallocation_needs_the_flag(self):
        self.write("gui/Cells.cpp", SIZED)
        self.write("gui/Plain.cpp", "int Plain() { return X; }\n")
        self.commands([self.unity("gui/Cells.cpp", "gui/Plain.cpp")])
        refused = self.run_script()
        self.assertEqual(refused.returncode, 1, refused.stdout)
        self.assertIn("gui/Cells.cpp", refused.stdout)
        self.assertIn("FAILED", refused.stdout)
        self.assertNotIn("Plain.cpp", refused.stdout)  # names no allocation function
        taken = self.run_script("--flag=-fsized-deallocation")
        self.assertEqual(taken.returncode, 0, taken.stdout)
        self.assertIn("1 unit(s), 0 failed", taken.stdout)

    def test_a_header_is_compiled_alone_and_with_its_includers(self):
        self.write("gui/Cells.h", "#pragma once\n" + SIZED.replace("void Give", "inline void Give"))
        self.write("gui/Use.cpp", '#include "gui/Cells.h"\nvoid Use(void* p) { Give(p, 4); }\n')
        self.write("gui/Plain.cpp", "int Plain() { return X; }\n")
        self.commands([self.unity("gui/Use.cpp", "gui/Plain.cpp")])
        refused = self.run_script()
        self.assertEqual(refused.returncode, 1, refused.stdout)
        self.assertIn("gui/Cells.h", refused.stdout)
        self.assertIn("gui/Use.cpp", refused.stdout)
        self.assertNotIn("Plain.cpp", refused.stdout)
        taken = self.run_script("--flag=-fsized-deallocation")
        self.assertEqual(taken.returncode, 0, taken.stdout)
        self.assertIn("2 unit(s), 0 failed", taken.stdout)

    def test_a_header_no_unit_includes_is_an_error(self):
        self.write("gui/Cells.h", "#pragma once\n" + SIZED.replace("void Give", "inline void Give"))
        self.write("gui/Plain.cpp", "int Plain() { return X; }\n")
        self.commands([self.unity("gui/Plain.cpp")])
        result = self.run_script("--flag=-fsized-deallocation")
        self.assertEqual(result.returncode, 1)
        self.assertIn("gui/Cells.h is in no compile command", result.stdout)

    def test_bad_input_is_an_error(self):
        self.write("gui/Cells.cpp", SIZED)
        self.commands([self.unity("gui/Other.cpp")])
        result = self.run_script("--flag=-fsized-deallocation")
        self.assertEqual(result.returncode, 1)
        self.assertIn("gui/Cells.cpp is in no compile command", result.stdout)
        for text in ("{not json", json.dumps([{"file": "a.cpp"}])):
            self.write("build/compile_commands.json", text)
            result = self.run_script()
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("clang_units: ", result.stderr)


if __name__ == "__main__":
    unittest.main()
