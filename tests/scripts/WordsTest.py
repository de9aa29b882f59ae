#!/usr/bin/env python3
"""Tests of scripts/words.py on small trees written here (outside any git checkout, so the
checker walks the folder)."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "words.py")
# The words looked for, put together so this file does not name them itself.
DOC, PIECE, SECTION = "spe" + "c", "pie" + "ce-0", "Pa" + "rt"


class WordsScriptTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def write(self, rel, data):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))

    def run_check(self):
        result = subprocess.run([sys.executable, SCRIPT, self.root], capture_output=True, text=True)
        return result.returncode, result.stdout.splitlines()

    def test_a_clean_tree_passes(self):
        self.write("engine/Model.h", "// The parts of a model.\nstruct Part { int n; };\n")
        self.write("scripts/unreached.txt", "Foo() # used by tests only\n")
        self.assertEqual(self.run_check(), (0, []))

    def test_the_document_words_are_found_in_every_file(self):
        self.write("engine/a.cpp", f"int a;\n// as the {DOC}ification says\n")
        self.write("client/b.h", f"// {SECTION} 5.104 step 3\n")
        self.write("tests/c.cpp", f"// see {PIECE}2\n")
        self.write("README.md", f"{DOC.capitalize()}s live elsewhere.\n")
        code, lines = self.run_check()
        self.assertEqual(code, 1)
        self.assertEqual(lines, [f"README.md:1: {DOC.capitalize()}s live elsewhere.", f"client/b.h:1: // {SECTION} 5.104 step 3",
                                 f"engine/a.cpp:2: // as the {DOC}ification says", f"tests/c.cpp:1: // see {PIECE}2"])

    def test_part_as_a_word_is_found_only_under_scripts_and_tools(self):
        self.write("scripts/unreached.txt", "Foo() # no Part names a caller\n")
        self.write("tools/hxdata/GRAMMAR.md", "## Part lists\n")
        self.write("engine/Model.h", "struct Part { int n; };\n")
        code, lines = self.run_check()
        self.assertEqual(code, 1)
        self.assertEqual(lines, ["scripts/unreached.txt:1: Foo() # no Part names a caller",
                                 "tools/hxdata/GRAMMAR.md:1: ## Part lists"])

    def test_binary_files_and_build_folders_are_passed_over(self):
        self.write("data/blob.bin", b"\0\1" + DOC.encode() + b"ification\0")
        self.write("build/ci/log.txt", f"{DOC}ification\n")
        self.assertEqual(self.run_check(), (0, []))


if __name__ == "__main__":
    unittest.main()
