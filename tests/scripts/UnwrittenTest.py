#!/usr/bin/env python3
"""Tests of scripts/unwritten.py on a small program written here: a state header, the code that
uses it, a test file and a compile_commands.json naming them."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "unwritten.py")

STATE = """#pragma once
#include <algorithm>
#include <cstring>
#include <iterator>
struct Pair { int x; int y; };
struct Slot { int value; };
struct Raw { int word; };
struct Cleared { int value; };
struct State {
  int neverWritten;
  int plain;
  int compound;
  int stepped;
  int byReference;
  int byPointer;
  int byAddress;
  int byLocalReference;
  char byArrayParameter[8];
  Pair copied;
  Slot slots[2];
  Raw raw;
  Cleared clearedRecord;
  int cleared[4];
  int filled[3];
  int onlyQueried[3];
  int onlyConstructor;
  int onlyInitialiser = 3;
  int onlyReset;
  int onlyTests;
  int byTestsAndReset;
  static constexpr int kTable[3] = {1, 2, 3};
  const int kConstant = 4;
  static const int kStatic;
  State() : onlyConstructor(1) {}
  void ResetState();
  int Sum() const;
};
"""

GAME = """#include "state.h"
const int State::kStatic = 9;
static void Fill(int& value) { value = 5; }
static void Point(int* value) { *value = 6; }
static bool Form(const char* from, char out[8]) { out[0] = from[0]; return true; }
void State::ResetState() { onlyReset = 0; byTestsAndReset = 0; }
void Step(State& s, const Pair& p) {
  s.plain = 1;
  s.compound += 2;
  ++s.stepped;
  Fill(s.byReference);
  Point(&s.byPointer);
  int* where = &s.byAddress;
  *where = 1;
  int& local = s.byLocalReference;
  local = 2;
  if (!Form("a", s.byArrayParameter)) return;
  s.copied = p;
  for (auto& slot : s.slots) slot = Slot{4};
  std::memset(s.cleared, 0, sizeof s.cleared);
  std::memset(&s.raw, 0, sizeof s.raw);
  s.clearedRecord = Cleared{};
  std::fill(std::begin(s.filled), std::end(s.filled), 7);
  if (std::any_of(std::begin(s.onlyQueried), std::end(s.onlyQueried), [](int v) { return v != 0; })) s.plain = 2;
}
int State::Sum() const {
  return neverWritten + plain + compound + stepped + byReference + byPointer + byAddress + byLocalReference + byArrayParameter[0] +
         copied.x + copied.y + slots[1].value + raw.word + clearedRecord.value + cleared[1] + filled[0] + onlyConstructor + onlyInitialiser +
         onlyReset + onlyTests + byTestsAndReset + kTable[1] + kConstant + kStatic;
}
"""

TEST = """#include "state.h"
void Arrange(State& s) { s.onlyTests = 1; s.byTestsAndReset = 2; s.neverWritten = 3; }
"""

# (member, reported as read and never written)
CASES = [
    ("State::neverWritten", True),
    ("State::plain", False),
    ("State::compound", False),
    ("State::stepped", False),
    ("State::byReference", False),
    ("State::byPointer", False),
    ("State::byAddress", False),
    ("State::byLocalReference", False),
    ("State::byArrayParameter", False),
    ("Pair::x", False),
    ("Pair::y", False),
    ("Slot::value", False),
    ("Raw::word", False),
    ("State::cleared", False),
    ("Cleared::value", True),
    ("State::filled", False),
    ("State::onlyQueried", True),
    ("State::onlyConstructor", True),
    ("State::onlyInitialiser", True),
    ("State::onlyReset", True),
    ("State::onlyTests", True),
    ("State::byTestsAndReset", True),
    ("State::kTable", False),
    ("State::kConstant", False),
    ("State::kStatic", False),
]
REPORTED = sorted(name for name, reported in CASES if reported)


class UnwrittenScriptTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        os.makedirs(os.path.join(cls.dir, "tests"))
        os.makedirs(os.path.join(cls.dir, "build"))
        files = {"state.h": STATE, "game.cpp": GAME, "tests/StateTest.cpp": TEST}
        for name, text in files.items():
            with open(os.path.join(cls.dir, name), "w", encoding="utf-8") as f:
                f.write(text)
        commands = [{"directory": os.path.join(cls.dir, "build"),
                     "command": f"c++ -std=c++20 -I{cls.dir} -Wall -Werror -o {name}.o -c {os.path.join(cls.dir, name)}",
                     "file": os.path.join(cls.dir, name)} for name in ("game.cpp", "tests/StateTest.cpp")]
        with open(os.path.join(cls.dir, "build", "compile_commands.json"), "w", encoding="utf-8") as f:
            json.dump(commands, f)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def write_list(self, text):
        path = os.path.join(self.dir, "unwritten.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def run_script(self, list_path, *extra):
        result = subprocess.run([sys.executable, SCRIPT, "--root", self.dir, "--build", os.path.join(self.dir, "build"),
                                 "--header", "state.h", "--list", list_path, "--jobs", "2", *extra],
                                capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def test_each_kind_of_use_is_sorted_into_read_or_written(self):
        code, output = self.run_script(self.write_list(""))
        self.assertEqual(code, 1, output)
        for name, reported in CASES:
            with self.subTest(member=name):
                line = f"read and never written, not listed: {name} "
                self.assertEqual(line in output, reported, output)

    def test_a_write_only_in_a_constructor_or_reset_is_named_with_its_place(self):
        code, output = self.run_script(self.write_list(""))
        self.assertIn("State::onlyReset (read at game.cpp:29; set only at game.cpp:6, a constructor or reset)", output)
        self.assertIn("State::onlyConstructor (read at game.cpp:28; set only at state.h:34", output)

    def test_constant_tables_are_named_apart(self):
        code, output = self.run_script(self.write_list(""), "--constants")
        for name in ("State::kTable", "State::kConstant", "State::kStatic"):
            self.assertIn(f"constant: {name}\n", output)

    def test_verdict_per_list(self):
        listed = "".join(f"{name} # why\n" for name in REPORTED)
        cases = [
            ("every reported member listed passes", listed, 0, ["8 members read and never written, all listed"]),
            ("a member missing from the list fails naming it", listed.replace("State::onlyTests # why\n", ""), 1,
             ["read and never written, not listed: State::onlyTests"]),
            ("a listed member written now fails as stale", listed + "State::plain # old\n", 1,
             ["listed as never written but written now (or no longer read, or gone): State::plain"]),
            ("an entry without a reason fails", listed.replace("State::onlyTests # why", "State::onlyTests"), 1,
             ["no reason (expected '<member> # <reason>')"]),
            ("an entry with the new-entry mark fails", listed.replace("onlyTests # why", "onlyTests # NEW: give the reason"),
             1, ["listed without a reason: State::onlyTests"]),
        ]
        for what, text, expected, texts in cases:
            with self.subTest(what):
                code, output = self.run_script(self.write_list(text))
                self.assertEqual(code, expected, output)
                for t in texts:
                    self.assertIn(t, output)

    def test_update_keeps_reasons_and_marks_new_entries(self):
        path = self.write_list("# members nothing writes\nState::onlyTests # set by the tests only\nState::plain # gone\n")
        code, output = self.run_script(path, "--update")
        self.assertEqual(code, 0, output)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("# members nothing writes\n"))
        self.assertIn("State::onlyTests # set by the tests only\n", text)
        self.assertIn("State::neverWritten # NEW: give the reason\n", text)
        self.assertNotIn("State::plain", text)
        self.assertIn("dropped: State::plain", output)

    def test_a_unit_that_does_not_parse_fails_the_check(self):
        broken = os.path.join(self.dir, "broken")
        os.makedirs(broken, exist_ok=True)
        with open(os.path.join(broken, "bad.cpp"), "w", encoding="utf-8") as f:
            f.write('#include "state.h"\nint Broken(State& s) { return s.plain + undeclared; }\n')
        with open(os.path.join(broken, "compile_commands.json"), "w", encoding="utf-8") as f:
            json.dump([{"directory": broken, "file": os.path.join(broken, "bad.cpp"),
                        "command": f"c++ -std=c++20 -I{self.dir} -c {os.path.join(broken, 'bad.cpp')}"}], f)
        result = subprocess.run([sys.executable, SCRIPT, "--root", self.dir, "--build", broken, "--header", "state.h",
                                 "--list", self.write_list("")], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertIn("undeclared", result.stderr)

    def test_missing_build_is_a_clear_error(self):
        result = subprocess.run([sys.executable, SCRIPT, "--root", self.dir, "--build", os.path.join(self.dir, "none"),
                                 "--list", self.write_list("")], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn("compile_commands.json", result.stderr)


if __name__ == "__main__":
    unittest.main()
