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
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>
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
  enum class Mode { kFirst, kSecond };
  int onlyStoredZero;
  int storedZeroAndOne;
  int fiveStoredFive = 5;
  int fiveStoredZero = 5;
  bool onlyStoredFalse;
  int* onlyStoredNull;
  Mode modeStoredItsDefault = Mode::kSecond;
  Mode modeStoredAnother = Mode::kSecond;
  int Defaults() const;
};
struct Item { int id; int count; };
struct Offer { int partner; Item items[2]; };
struct CopiedOffer { int partner; Item items[2]; };
struct Parens { int value; };
struct Braced { int value; };
struct ViaReference { int value; };
struct ViaPointer { int value; };
struct FromPointer { int value; };
struct WithDefaults { int value = 4; int other = 0; };
struct ZeroSlot { int value; };
struct FilledSlot { int value; };
struct RawCopied { int word; };
struct Pointed { int value; };
struct Held { int value; };
struct ZeroBuilt { int value; int* pointer; };
struct NonZeroStart { int value = 4; int other; };
struct ValueBuilt { int value; int other; };
struct Row { int value; int extra; };
struct Lists { Row first; Row second; Row* pRow; };
struct Linked { Row third; };
struct Extra {
  Offer offer;
  CopiedOffer copiedOffer;
  Item pockets[2];
  Parens parens;
  Braced braced;
  ViaReference viaReference;
  ViaPointer viaPointer;
  FromPointer fromPointer;
  WithDefaults withDefaults;
  int zeroFilled[3];
  std::array<int, 2> arrayZeroed;
  ZeroSlot zeroSlots[2];
  FilledSlot filledSlots[2];
  RawCopied rawCopied;
  Pointed pointed;
  Pointed* pPointed;
  Held held;
  ZeroBuilt zeroBuilt;
  NonZeroStart nonZeroStart;
  ValueBuilt valueBuilt;
  Lists lists;
  Linked linked;
  std::vector<int> onlyCleared;
  std::vector<int> pushed;
  std::unique_ptr<int> onlyLetGo;
  void Clear();
  int Sum() const;
};
struct Handler { explicit Handler(Linked& l) : linked(l) {} Linked& linked; };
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
void Leave(State& s, bool again) {
  s.onlyStoredZero = 0;
  s.storedZeroAndOne = again ? 1 : 0;
  s.storedZeroAndOne = 0;
  if (again) s.storedZeroAndOne = 1;
  s.fiveStoredFive = 5;
  s.fiveStoredZero = 0;
  s.onlyStoredFalse = false;
  s.onlyStoredNull = nullptr;
  s.modeStoredItsDefault = State::Mode::kSecond;
  s.modeStoredAnother = State::Mode::kFirst;
}
int State::Defaults() const {
  return onlyStoredZero + storedZeroAndOne + fiveStoredFive + fiveStoredZero + onlyStoredFalse + *onlyStoredNull +
         static_cast<int>(modeStoredItsDefault) + static_cast<int>(modeStoredAnother);
}
static void FillHeld(Held& h) { h.value = 2; }
void Extra::Clear() {
  offer = Offer{};
  copiedOffer = CopiedOffer{};
  parens = Parens();
  braced = {};
  ViaReference& reference = viaReference;
  reference = ViaReference{};
  ViaPointer* pointer = &viaPointer;
  *pointer = ViaPointer{};
  withDefaults = WithDefaults{};
  std::fill(std::begin(zeroFilled), std::end(zeroFilled), 0);
  arrayZeroed.fill(0);
  std::fill(std::begin(zeroSlots), std::end(zeroSlots), ZeroSlot{});
  pPointed = nullptr;
  zeroBuilt = ZeroBuilt{0, nullptr};
  nonZeroStart = {0, 0};
  onlyCleared.clear();
  pushed.clear();
  onlyLetGo.reset();
}
void Change(Extra& e, const CopiedOffer& other, const FromPointer* from, const void* raw) {
  e.offer.partner = 3;
  e.pockets[0].id = 1;
  e.pockets[1].count = 2;
  e.copiedOffer = other;
  e.fromPointer = *from;
  std::fill(std::begin(e.filledSlots), std::end(e.filledSlots), FilledSlot{5});
  std::memcpy(&e.rawCopied, raw, sizeof e.rawCopied);
  e.pPointed = &e.pointed;
  e.pPointed->value = 1;
  FillHeld(e.held);
  e.valueBuilt = ValueBuilt{2, 0};
  e.lists.first.value = 1;
  e.lists.second.extra = 2;
  e.lists.pRow = &e.lists.first;
  e.lists.pRow->extra = 4;
  e.pushed.push_back(1);
}
void Handle(Handler& h) { h.linked.third.value = 5; }
Handler MakeHandler(Extra& e) { return Handler(e.linked); }
int Extra::Sum() const {
  return offer.partner + offer.items[0].id + offer.items[1].count + copiedOffer.items[0].id + pockets[0].id + pockets[1].count +
         parens.value + braced.value + viaReference.value + viaPointer.value + fromPointer.value + withDefaults.value +
         zeroFilled[0] + arrayZeroed[1] + zeroSlots[0].value + filledSlots[0].value + rawCopied.word + pointed.value + held.value +
         zeroBuilt.value + nonZeroStart.value + valueBuilt.value + lists.second.value + lists.first.extra + lists.first.value +
         linked.third.value + static_cast<int>(onlyCleared.size() + pushed.size()) + *onlyLetGo;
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
    ("Raw::word", True),
    ("State::cleared", True),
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
    ("State::onlyStoredZero", True),
    ("State::storedZeroAndOne", False),
    ("State::fiveStoredFive", True),
    ("State::fiveStoredZero", False),
    ("State::onlyStoredFalse", True),
    ("State::onlyStoredNull", True),
    ("State::modeStoredItsDefault", True),
    ("State::modeStoredAnother", False),
    # a member of record type is followed as a path of its own
    ("State::copied", False),
    ("State::slots", False),
    ("State::raw", True),
    ("State::clearedRecord", True),
    # read and only ever cleared with its record (rec = Rec{}) while its type's members are
    # written through another member: found
    ("Offer::items", True),
    ("Offer::partner", False),
    ("Item::id", False),
    ("Item::count", False),
    # the same member copied from another record: written
    ("CopiedOffer::items", False),
    # the other forms of a reset: = T(), = {}, through a reference or a pointer, a record whose
    # members have initialisers, std::fill and std::array's fill with zero or T{}
    ("Parens::value", True),
    ("Extra::parens", True),
    ("Braced::value", True),
    ("Extra::braced", True),
    ("ViaReference::value", True),
    ("ViaPointer::value", True),
    ("WithDefaults::value", True),
    ("Extra::withDefaults", True),
    ("Extra::zeroFilled", True),
    ("Extra::arrayZeroed", True),
    ("ZeroSlot::value", True),
    ("Extra::zeroSlots", True),
    ("ZeroBuilt::value", True),
    ("Extra::zeroBuilt", True),
    # a record built from values that are not all its members' starting values: written
    ("NonZeroStart::value", False),
    ("ValueBuilt::value", False),
    # a member reached through a chain of members: read through one chain while its declaration
    # is written only through another is found by its chain; written through a pointer, whose
    # holder is not known, it counts as written wherever it is read
    ("Extra::lists.second.value", True),
    ("Row::value", False),
    ("Lists::second", False),
    ("Row::extra", False),
    ("Extra::lists.first.extra", False),
    # written through a reference member: the chain starts after it
    ("Extra::linked.third.value", False),
    # a library member emptied (clear(), reset()) is reset; one filled is written
    ("Extra::onlyCleared", True),
    ("Extra::onlyLetGo", True),
    ("Extra::pushed", False),
    # writes of whole records: a copy through a pointer, a fill with a value, memcpy, a pointer
    # to the member stored and written through, a non-const reference handed to the program
    ("FromPointer::value", False),
    ("FilledSlot::value", False),
    ("Extra::filledSlots", False),
    ("RawCopied::word", False),
    ("Pointed::value", False),
    ("Extra::pointed", False),
    ("Held::value", False),
    ("Extra::held", False),
]
REPORTED = sorted(name for name, reported in CASES if reported)


def write_program(files, units):
    """A temporary source root holding the files, and a build/compile_commands.json that
    compiles the units."""
    root = tempfile.mkdtemp()
    for name, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        with open(os.path.join(root, name), "w", encoding="utf-8") as f:
            f.write(text)
    os.makedirs(os.path.join(root, "build"))
    commands = [{"directory": os.path.join(root, "build"),
                 "command": f"c++ -std=c++20 -I{root} -Wall -Werror -o {name}.o -c {os.path.join(root, name)}",
                 "file": os.path.join(root, name)} for name in units]
    with open(os.path.join(root, "build", "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(commands, f)
    return root


class UnwrittenScriptTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = write_program({"state.h": STATE, "game.cpp": GAME, "tests/StateTest.cpp": TEST},
                                ("game.cpp", "tests/StateTest.cpp"))
        # The members never read, each with a reason: these cases are about the other direction.
        cls.unread_list = os.path.join(cls.dir, "unread.txt")
        subprocess.run([sys.executable, SCRIPT, "--root", cls.dir, "--build", os.path.join(cls.dir, "build"),
                        "--own", "state.h", "--list", os.path.join(cls.dir, "scratch.txt"), "--unread-list",
                        cls.unread_list, "--update"], check=True, capture_output=True)
        with open(cls.unread_list, encoding="utf-8") as f:
            text = f.read().replace("NEW: give the reason", "fixture")
        with open(cls.unread_list, "w", encoding="utf-8") as f:
            f.write(text)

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
                                 "--own", "state.h", "--list", list_path, "--unread-list", self.unread_list, "--jobs", "2", *extra],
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
        self.assertIn("State::onlyReset (read at game.cpp:29; only ever reset, at game.cpp:6)", output)
        self.assertIn("State::onlyConstructor (read at game.cpp:28; only ever reset, at state.h:37)", output)

    def test_a_record_member_only_cleared_with_its_record_is_found_though_its_type_is_written_elsewhere(self):
        code, output = self.run_script(self.write_list(""))
        self.assertIn("Offer::items (read at game.cpp:89; only ever reset, at game.cpp:49)", output)
        self.assertNotIn("CopiedOffer::items ", output)
        self.assertNotIn("Item::id ", output)

    def test_a_member_only_ever_given_its_default_is_named_as_only_reset(self):
        code, output = self.run_script(self.write_list(""))
        self.assertIn("State::onlyStoredZero (read at game.cpp:44; only ever reset, at game.cpp:32)",
                      output)
        self.assertIn("State::fiveStoredFive (read at game.cpp:44; only ever reset, at game.cpp:36)", output)

    def test_constant_tables_are_named_apart(self):
        code, output = self.run_script(self.write_list(""), "--constants")
        for name in ("State::kTable", "State::kConstant", "State::kStatic"):
            self.assertIn(f"constant: {name}\n", output)

    def test_verdict_per_list(self):
        listed = "".join(f"{name} # why\n" for name in REPORTED)
        cases = [
            ("every reported member listed passes", listed, 0, [f"{len(REPORTED)} members read and never written, all listed"]),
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
        result = subprocess.run([sys.executable, SCRIPT, "--root", self.dir, "--build", broken, "--own", "state.h",
                                 "--list", self.write_list(""), "--unread-list", self.unread_list], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertIn("undeclared", result.stderr)

    def test_missing_build_is_a_clear_error(self):
        result = subprocess.run([sys.executable, SCRIPT, "--root", self.dir, "--build", os.path.join(self.dir, "none"),
                                 "--list", self.write_list(""), "--unread-list", self.unread_list], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn("compile_commands.json", result.stderr)


# Own code under game/, a library under lib/: the members of every own class and struct are
# checked both ways, a library's only where the own code names one of its record's members.
BOTH_VIEW = """#pragma once
struct FrameView { int consoleOpen; int width; };
"""
BOTH_STATE = """#pragma once
#include <cstring>
#include <map>
#include <vector>
#include "lib/engine.h"
#include "util/font.h"
struct Wire { int id; int spare; };
struct Holder { Wire wire; };
struct Worker { void Run(); int busy; };
struct Given { explicit Given(Timer& t, int start) : timer(t), first(start), fixed(2) {} Timer& timer; int first; int fixed; };
class Countdown {
 public:
  void Start(int ms);  // defined in another unit
  void Stop() { m_Active = 0; }
  int IsDue() { if (!m_Active || m_Due > 0) return 0; m_Active = 0; return 1; }
  int Active() const { return m_Active; }
 private:
  void Arm() { m_Active = 1; }
 public:
  void Rearm() { Arm(); }
 private:
  int m_Due = 0;
  int m_Active = 0;
};
struct Prefs { int page; int channel; };
struct State {
  int pendingChange;
  int shown;
  int offsetOnly;
  int keyCount;
  int keyLimit;
  int pointedOnly;
  int pointedBoth;
  Countdown onlyStarted;
  Countdown onlyStopped;
  Countdown polled;
  Countdown asked;
  Countdown rearmed;
  Prefs savedPrefs;
  Prefs livePrefs;
  Prefs loadedPrefs;
  int neverUsed;
  Wire mirrored;
  Wire sent;
  std::vector<int> onlyPushed;
  std::vector<int> walked;
  std::map<int, int> looked;
  Worker worker;
  Holder copiedOnly;
  Holder copyTarget;
  Font font;
  int stepped;
  int counted;
  int ring[2];
};
"""
BOTH_FONT = """#pragma once
struct Font { void Draw() { if (size) ++drawn; } int drawn; int size; };
"""
BOTH_LIB = """#pragma once
struct Timer { float rate; float offset; float now; };
struct Unseen { int neverRead; };
"""
BOTH_GAME = """#include <cstddef>
#include "game/state.h"
#include "game/view.h"
namespace {
struct Row { const char* name; std::size_t offset; };
const Row kRows[] = {{"first", offsetof(State, shown)}};
struct Key { const char* name; std::size_t offset; };
const Key kKeys[] = {{"count", offsetof(State, keyCount)}, {"limit", offsetof(State, keyLimit)}};
struct Shown { std::size_t offset; };
const Shown kShown[] = {{offsetof(State, offsetOnly)}};
struct Pick { int State::*member; };
const Pick kPicks[] = {{&State::pointedBoth}};
struct Look { int State::*member; };
const Look kLooks[] = {{&State::pointedOnly}};
void* At(State& s, std::size_t offset) { return reinterpret_cast<char*>(&s) + offset; }
void Load(State& s, int value) {
  for (const Key& k : kKeys) *static_cast<int*>(At(s, k.offset)) = value;
  s.*(kPicks[0].member) = value;
}
int Save(State& s) {
  int sum = 0;
  for (const Key& k : kKeys) {
    void* field = At(s, k.offset);
    sum += *static_cast<const int*>(field) + k.name[0];
  }
  sum += *reinterpret_cast<const int*>(reinterpret_cast<const char*>(&s) + kShown[0].offset);
  for (const Look& l : kLooks) sum += s.*l.member;
  return sum;
}
void WritePrefs(const Prefs* prefs, unsigned char* out) { out[0] = static_cast<unsigned char>(prefs->page + prefs->channel); }
void ReadPrefs(Prefs* prefs, const unsigned char* in) { prefs->page = in[0]; prefs->channel = in[1]; }
void Enter(State& s, const unsigned char* file, unsigned char* out) {
  Prefs loaded{};
  ReadPrefs(&loaded, file);
  s.savedPrefs = loaded;
  s.livePrefs = loaded;
  s.livePrefs.page = file[2];
  ReadPrefs(&s.loadedPrefs, file);
  WritePrefs(&s.savedPrefs, out);
  WritePrefs(&s.loadedPrefs, out);
  out[1] = static_cast<unsigned char>(s.livePrefs.page + s.livePrefs.channel);
}
int Tick(State& s) {
  s.onlyStarted.Start(5);
  s.onlyStopped.Stop();
  s.polled.Start(2);
  s.asked.Stop();
  s.rearmed.Rearm();
  return s.polled.IsDue() + s.asked.Active() + s.rearmed.Active() + Save(s);
}
}
void Worker::Run() { if (busy) busy = busy - 1; }
int Frame(State& s, const FrameView& v, Timer& t, const Wire& w, Given& g, unsigned char* out) {
  s.pendingChange = 1;
  s.mirrored = w;
  std::memcpy(out, &s.sent, sizeof s.sent);
  s.sent = w;
  s.onlyPushed.push_back(1);
  s.walked.push_back(2);
  int sum = 0;
  for (int& x : s.walked) sum += x;
  auto it = s.looked.find(3);
  s.worker.Run();
  s.copyTarget = s.copiedOnly;
  s.font.Draw();
  ++s.stepped;
  s.ring[s.counted++ % 2] = 1;
  t.now += t.rate;
  g.timer.now = 0.5f;
  *reinterpret_cast<int*>(reinterpret_cast<char*>(&s) + kRows[0].offset) = sum;
  return sum + v.consoleOpen + v.width + (it != s.looked.end()) + kRows[0].name[0] + g.first + g.fixed + static_cast<int>(t.now) + s.ring[0] +
         s.shown + s.pointedBoth + Tick(s);
}
void Resize(FrameView& v, int w) { v.width = w; }
"""
BOTH_COUNTDOWN = """#include "game/state.h"
void Countdown::Start(int ms) { m_Due = ms; m_Active = 1; }
"""
BOTH_LIB_CPP = """#include "lib/engine.h"
void Tick(Timer& t, Unseen& u, float dt) { t.offset = dt; u.neverRead = 1; }
"""

# (member, reported as read and never written, reported as never read)
BOTH_CASES = [
    # a member of a header that is no state header, read and never written
    ("FrameView::consoleOpen", True, False),
    ("FrameView::width", False, False),
    # written and never read: a plain store, and a member nothing names
    ("State::pendingChange", False, True),
    ("State::neverUsed", False, True),
    # copied in from the wire whole and never read through
    ("State::mirrored", False, True),
    # read as bytes (memcpy from it): every member it holds is read
    ("State::sent", False, False),
    ("Wire::id", False, False),
    ("Wire::spare", False, False),
    # a container only filled, one walked by reference, one looked up (a non-const find used)
    ("State::onlyPushed", False, True),
    ("State::walked", False, False),
    ("State::looked", False, False),
    # a member of record type handed to its own method; a record copied whole reads none of its
    # members, its source member alone
    ("State::worker", False, False),
    ("Worker::busy", False, False),
    ("State::copiedOnly", True, False),
    ("State::copyTarget", False, True),
    ("Holder::wire", False, True),
    # a member of a class outside the checked folders handed to that class's own method; a step
    # alone writes, one whose value is used reads too
    ("State::font", False, False),
    ("State::stepped", False, True),
    ("State::counted", False, False),
    # a member reached by its offset from a table is used where the offset is applied: written
    # through it here and read by name; one whose offset is only applied to read is never
    # written; offsets applied through a helper's result and a local pointer, and member pointers
    # applied with .*, are followed alike; a constant table's rows are written
    ("State::shown", False, False),
    ("State::offsetOnly", True, False),
    ("State::keyCount", False, False),
    ("State::keyLimit", False, False),
    ("State::pointedOnly", True, False),
    ("State::pointedBoth", False, False),
    ("(anonymous)::Row::name", False, False),
    ("(anonymous)::Row::offset", False, False),
    # an object of a checked class is used as its methods use their own object (a method whose
    # body is in another unit too): one only ever started is never read, one only ever stopped (its start values put back) and asked is only
    # ever reset; a method that calls another on its own object does what that one does
    ("State::onlyStarted", False, True),
    ("State::onlyStopped", False, True),
    ("State::polled", False, False),
    ("State::asked", True, False),
    ("State::rearmed", False, False),
    # a copy only ever replaced whole and saved whole while its members change through another
    # copy is a snapshot: saved as it was copied; one filled member by member where it is saved
    # is no snapshot
    ("State::savedPrefs", True, False),
    ("State::livePrefs", False, False),
    ("State::loadedPrefs", False, False),
    # a constructor storing what it is given writes; storing a constant only resets
    ("Given::timer", False, False),
    ("Given::first", False, False),
    ("Given::fixed", True, False),
    # a library record the own code names is checked; one it does not name is not
    ("Timer::rate", True, False),
    ("Timer::offset", False, True),
    ("Timer::now", False, False),
    ("Unseen::neverRead", False, False),
]


class BothWaysTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = write_program({"game/view.h": BOTH_VIEW, "game/state.h": BOTH_STATE, "game/game.cpp": BOTH_GAME,
                                 "game/countdown.cpp": BOTH_COUNTDOWN, "lib/engine.h": BOTH_LIB,
                                 "lib/engine.cpp": BOTH_LIB_CPP, "util/font.h": BOTH_FONT},
                                ("game/game.cpp", "game/countdown.cpp", "lib/engine.cpp"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def run_script(self, unwritten, unread, *extra):
        result = subprocess.run([sys.executable, SCRIPT, "--root", self.dir, "--build", os.path.join(self.dir, "build"),
                                 "--own", "game", "--library", "lib", "--list", self.write("unwritten.txt", unwritten),
                                 "--unread-list", self.write("unread.txt", unread), "--jobs", "2", *extra],
                                capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def test_each_member_is_checked_both_ways(self):
        code, output = self.run_script("", "")
        self.assertEqual(code, 1, output)
        for name, unwritten, unread in BOTH_CASES:
            with self.subTest(member=name):
                self.assertEqual(f"read and never written, not listed: {name} " in output, unwritten, output)
                self.assertEqual(f"written and never read, not listed: {name} " in output, unread, output)

    def test_a_member_written_and_never_read_is_named_with_its_write(self):
        code, output = self.run_script("", "")
        self.assertIn("written and never read, not listed: State::pendingChange (written at game/game.cpp:54)", output)
        self.assertIn("written and never read, not listed: State::neverUsed (never used)", output)

    def test_verdict_per_list(self):
        unwritten = "".join(f"{name} # why\n" for name, reported, _ in BOTH_CASES if reported)
        unread = "".join(f"{name} # why\n" for name, _, reported in BOTH_CASES if reported)
        cases = [
            ("every member found listed passes", unwritten, unread, 0, ["never read, all listed"]),
            ("a member never read missing from its list fails naming it",
             unwritten, unread.replace("State::pendingChange # why\n", ""), 1,
             ["written and never read, not listed: State::pendingChange"]),
            ("a listed member read now fails as stale", unwritten, unread + "State::shown # old\n", 1,
             ["listed as never read but read now (or gone): State::shown"]),
            ("an entry without a reason fails", unwritten, unread.replace("State::neverUsed # why", "State::neverUsed"), 1,
             ["no reason (expected '<member> # <reason>')"]),
        ]
        for what, first, second, expected, texts in cases:
            with self.subTest(what):
                code, output = self.run_script(first, second)
                self.assertEqual(code, expected, output)
                for t in texts:
                    self.assertIn(t, output)

    def test_update_rewrites_both_lists_keeping_reasons_and_sections(self):
        self.write("unread.txt", "# never read\nState::neverUsed # kept for the file format\n\n"
                   "# mended elsewhere\nState::pendingChange # TEMP: mended on another branch\nState::shown # gone\n")
        result = subprocess.run([sys.executable, SCRIPT, "--root", self.dir, "--build", os.path.join(self.dir, "build"),
                                 "--own", "game", "--library", "lib", "--list", self.write("unwritten.txt", ""),
                                 "--unread-list", os.path.join(self.dir, "unread.txt"), "--update"],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(os.path.join(self.dir, "unread.txt"), encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("# never read\n"), text)
        self.assertIn("State::neverUsed # kept for the file format\n", text)
        self.assertIn("State::onlyPushed # NEW: give the reason\n", text)
        self.assertTrue(text.endswith("# mended elsewhere\nState::pendingChange # TEMP: mended on another branch\n"), text)
        self.assertNotIn("State::shown", text)
        with open(os.path.join(self.dir, "unwritten.txt"), encoding="utf-8") as f:
            self.assertIn("FrameView::consoleOpen # NEW: give the reason\n", f.read())


if __name__ == "__main__":
    unittest.main()
