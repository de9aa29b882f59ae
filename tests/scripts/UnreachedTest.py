#!/usr/bin/env python3
"""Tests of scripts/unreached.py and scripts/gc-sections-log.sh on link logs and lists written
here, and on one small program linked through the launcher."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "unreached.py")
LAUNCHER = os.path.join(ROOT, "scripts", "gc-sections-log.sh")

# mangled: CHXO_Game::ResetPCState(), CHXO_Game::Update(float), (anonymous namespace)::Helper(int)
RESET = "_ZN9CHXO_Game12ResetPCStateEv"
UPDATE = "_ZN9CHXO_Game6UpdateEf"
HELPER = "_ZN12_GLOBAL__N_16HelperEi"


def removal(path, section):
    return f"removing unused section {path}:({section})"


def log_of(*lines):
    return "command: c++ -o app/hxonline app/main.cpp.o\n" + "".join(line + "\n" for line in lines)


class UnreachedScriptTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.log = os.path.join(self.dir, "gc.txt")
        self.list = os.path.join(self.dir, "unreached.txt")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, path, text):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def run_script(self, *extra):
        result = subprocess.run([sys.executable, SCRIPT, "--log", self.log, "--list", self.list, *extra],
                                capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def test_verdict_per_log_and_list(self):
        lib = "client/core/libclient_game.a(Game_Scene.cpp.o)"
        cases = [
            # (what, removal lines, list text, exit code, texts the output holds)
            ("listed unreached function passes",
             [removal(lib, f".text.{RESET}")],
             "CHXO_Game::ResetPCState() # not yet called\n", 0, ["1 unreached functions"]),
            ("unlisted unreached function fails naming it and its object",
             [removal(lib, f".text.{RESET}"), removal(lib, f".text.{UPDATE}")],
             "CHXO_Game::ResetPCState() # not yet called\n", 1,
             ["unreached and not listed: CHXO_Game::Update(float) (in Game_Scene.cpp.o)"]),
            ("listed function reached again fails naming it",
             [removal(lib, f".text.{RESET}")],
             "CHXO_Game::ResetPCState() # not yet called\nCHXO_Game::Update(float) # old\n", 1,
             ["reached again (or gone): CHXO_Game::Update(float)"]),
            ("line without a reason fails",
             [removal(lib, f".text.{RESET}")], "CHXO_Game::ResetPCState()\n", 1, ["no reason"]),
            ("entry still marked new fails",
             [removal(lib, f".text.{RESET}")], "CHXO_Game::ResetPCState() # NEW: give the reason\n", 1,
             ["listed without a reason: CHXO_Game::ResetPCState()"]),
            ("local functions, cold parts and both constructor copies count once by name",
             [removal(lib, f".text.{HELPER}"), removal(lib, f".text.unlikely.{HELPER}"),
              removal(lib, ".text._ZN9CHXO_GameC1Ev"), removal(lib, ".text._ZN9CHXO_GameC2Ev")],
             "(anonymous namespace)::Helper(int) # only tests call it\nCHXO_Game::CHXO_Game() # tests only\n", 0,
             ["2 unreached functions"]),
            ("a unity unit's unreached function counts like a single file's",
             [removal("client/game/libclient_game.a(unity_client_game_1_cxx.cxx.o)", f".text.{UPDATE}")],
             "", 1, ["unreached and not listed: CHXO_Game::Update(float) (in unity_client_game_1_cxx.cxx.o)"]),
            ("standard library, test library, lambdas, clones, data, C library helpers and foreign objects are ignored",
             [removal(lib, ".text._ZNSt6vectorIiSaIiEE9push_backEOi"),
              removal(lib, ".text._ZN7testing4TestD2Ev"),
              removal(lib, ".text._ZZN9CHXO_Game6UpdateEfENKUlvE_clEv"),
              removal(lib, ".text._Z3RunIZN9CHXO_Game6UpdateEfEUlvE_EvOT_"),
              removal(lib, ".text._ZL20__gthread_mutex_lockP15pthread_mutex_t"),
              removal(lib, f".text.{UPDATE}.part.0"),
              removal(lib, ".data.rel.ro._ZTV9CHXO_Game"),
              removal("/usr/lib/x86_64-linux-gnu/libc.a(printf.o)", ".text.printf"),
              removal(lib, f".text.{RESET}")],
             "CHXO_Game::ResetPCState() # not yet called\n", 0, ["1 unreached functions"]),
        ]
        for what, lines, listed, code, texts in cases:
            with self.subTest(what):
                self.write(self.log, log_of(*lines))
                self.write(self.list, listed)
                status, output = self.run_script()
                self.assertEqual(status, code, output)
                for text in texts:
                    self.assertIn(text, output)

    def test_update_keeps_reasons_marks_new_and_drops_reached(self):
        lib = "client/core/libclient_game.a(Game_Scene.cpp.o)"
        self.write(self.log, log_of(removal(lib, f".text.{RESET}"), removal(lib, f".text.{UPDATE}")))
        self.write(self.list, "# header comment\nCHXO_Game::ResetPCState() # not yet called\n"
                              "CHXO_Game::Gone() # removed since\n")
        status, output = self.run_script("--update")
        self.assertEqual(status, 0, output)
        with open(self.list, encoding="utf-8") as f:
            self.assertEqual(f.read(), "# header comment\n"
                                       "CHXO_Game::ResetPCState() # not yet called\n"
                                       "CHXO_Game::Update(float) # NEW: give the reason\n")
        self.assertIn("new: CHXO_Game::Update(float)", output)
        self.assertIn("dropped: CHXO_Game::Gone()", output)

    def test_bad_log_is_refused_with_a_message(self):
        cases = [("missing log", None, "cannot read the link log"),
                 ("log of something else", "ld: warning: nothing here\n", "not a log of the hxonline link"),
                 ("empty log", "", "not a log of the hxonline link")]
        self.write(self.list, "")
        for what, text, message in cases:
            with self.subTest(what):
                if text is None:
                    if os.path.exists(self.log):
                        os.remove(self.log)
                else:
                    self.write(self.log, text)
                status, output = self.run_script()
                self.assertEqual(status, 2, output)
                self.assertIn(message, output)

    @unittest.skipUnless(shutil.which("mold") and shutil.which("c++"), "needs c++ and mold")
    def test_link_through_launcher_finds_removed_and_never_loaded_functions(self):
        sources = {
            "main.cpp": "int Used(int);\nint main() { return Used(1); }\n",
            "used.cpp": "int Used(int x) { return x + 1; }\nint UnusedHere(int x) { return x * 2; }\n",
            "other.cpp": "int NeverLoaded() { return 3; }\n",
        }
        for name, text in sources.items():
            self.write(os.path.join(self.dir, name), text)
            subprocess.run(["c++", "-c", "-ffunction-sections", name, "-o", name + ".o"], cwd=self.dir, check=True)
        subprocess.run(["ar", "rcs", "libproj.a", "used.cpp.o", "other.cpp.o"], cwd=self.dir, check=True)
        link = subprocess.run(["bash", LAUNCHER, self.log, "c++", "-fuse-ld=mold", "-Wl,--gc-sections",
                               "-Wl,--print-gc-sections", "main.cpp.o", "libproj.a", "-o", "prog"],
                              cwd=self.dir, capture_output=True, text=True)
        self.assertEqual(link.returncode, 0, link.stderr)
        self.assertNotIn("removing unused section", link.stdout + link.stderr)
        self.write(self.list, "")
        status, output = self.run_script()
        self.assertEqual(status, 1, output)
        self.assertIn("unreached and not listed: UnusedHere(int) (in used.cpp.o)", output)
        self.assertIn("unreached and not listed: NeverLoaded() (in other.cpp.o)", output)
        self.assertNotIn("Used(int) (", output.replace("UnusedHere(int) (", ""))


if __name__ == "__main__":
    unittest.main()
