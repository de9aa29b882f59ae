#!/usr/bin/env python3
"""Tests of scripts/thread_starts.py on small trees written here: a thread started outside the
seam, in any of its forms, is found with its place; the seam itself, a thread held without a
body, its static members and starts in comments or outside the program's folders pass."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "thread_starts.py")


class ThreadStartsScriptTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self):
        result = subprocess.run([sys.executable, SCRIPT, self.root], capture_output=True, text=True)
        return result.returncode, result.stdout.splitlines()

    def test_the_seam_and_threads_without_a_start_pass(self):
        self.write("platform/sys/SysMisc.cpp", "void S() { *thread = std::thread(std::move(body)); }\n")
        self.write("platform/sys/Sys.h", "using ThreadStarter = std::function<std::thread(const char*)>;\n")
        self.write("net/Client.h", "#include <thread>\nstd::thread m_Thread;\nstd::thread::id owner;\n")
        self.write("foundation/Cpu.cpp", "unsigned n = std::thread::hardware_concurrency();\nstd::thread probe;\n")
        self.write("engine/Old.cpp", "// was: m_t = std::thread([] {});\n/* std::thread t(Run); */\nint x;\n")
        self.write("tools/server/Server.cpp", "void Go() { m_t = std::thread([] {}); }\n")
        self.write("tests/net/T.cpp", "std::thread t([] {});\n")
        self.assertEqual(self.run_check(), (0, []))

    def test_every_form_of_a_start_outside_the_seam_is_found(self):
        self.write("platform/net/Async.cpp", "Watcher() {\n  m_thread = std::thread([this] { Run(); });\n}\n")
        self.write("foundation/Cpu.cpp", "void P() {\n  std::thread probe(Probe, 1);\n  probe.join();\n}\n")
        self.write("gui/Fetch.cpp", "std::thread t{[] {}};\nauto f = std::async([] {});\n")
        self.write("report/Mail.h", "std::jthread worker;\n")
        self.write("client/Game.cpp", "int r = pthread_create(&t, nullptr, Run, nullptr);\n")
        code, lines = self.run_check()
        self.assertEqual(code, 1)
        self.assertEqual(lines[:-1], [
            "client/Game.cpp:1: int r = pthread_create(&t, nullptr, Run, nullptr);",
            "foundation/Cpu.cpp:2: std::thread probe(Probe, 1);",
            "gui/Fetch.cpp:1: std::thread t{[] {}};",
            "gui/Fetch.cpp:2: auto f = std::async([] {});",
            "platform/net/Async.cpp:2: m_thread = std::thread([this] { Run(); });",
            "report/Mail.h:1: std::jthread worker;",
        ])
        self.assertEqual(lines[-1], "thread_starts: 6 thread start(s) outside platform::StartThread")


if __name__ == "__main__":
    unittest.main()
