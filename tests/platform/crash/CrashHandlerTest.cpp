// Crash handler: a child process crashes in each supported way; its report file is read back and
// its stack resolved with addr2line. Plus the handler's allocation-free helpers.
#include "platform/crash/Crash.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::CrashLine;
using platform::GEN_EXCEPTION;

struct ChildResult {
  // After a timeout this stays false and code stays -1, so timedOut has to be checked first.
  bool exited = false;
  int code = -1;    // exit code, or the signal when !exited
  bool timedOut = false;
};

// Runs one case in a process of its own with dir as working folder, where the report is left, and
// waits at most 20 seconds for it.
ChildResult RunChild(const std::string& dir, const char* caseName, const char* mode) {
  ChildResult r;
  const pid_t pid = fork();
  if (pid == 0) {
    // 120 and 121 tell a failed setup from the codes the child program itself returns.
    if (chdir(dir.c_str()) != 0) _exit(120);
    const int devnull = open("/dev/null", 1);
    // Standard output goes nowhere; standard error stays open, so the child's message about an
    // allocation while crashing is still shown.
    if (devnull >= 0) dup2(devnull, 1);
    execl(HX_CRASH_CHILD, HX_CRASH_CHILD, caseName, mode, static_cast<char*>(nullptr));
    // Reached when execl failed, since on success it does not return.
    _exit(121);
  }
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    // WNOHANG makes this a poll, repeated every 5 ms, so that the time limit can be checked in
    // between.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      r.exited = WIFEXITED(status);
      r.code = r.exited ? WEXITSTATUS(status) : WTERMSIG(status);
      return r;
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
      kill(pid, SIGKILL);
      // The killed child still has to be waited for, or it would remain as a zombie.
      waitpid(pid, &status, 0);
      r.timedOut = true;
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A file that cannot be opened gives an empty string, so a missing report fails the callers'
// searches for text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Splits at CRLF and keeps empty lines: "a\r\n\r\nb" gives "a", "" and "b". A text that ends in
// CRLF gets no empty last line, and a lone line feed does not split.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      out.push_back(text.substr(pos));
      break;
    }
    out.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

// Function names (inline chain included) at an offset of the module.
std::string Addr2Line(const std::string& module, uint64_t offset) {
  char hex[32];
  snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(offset));
  // The options ask for function names (-f), the inlined callers (-i) and demangled C++ names
  // (-C). One address can therefore give several names, all returned in one string.
  const std::string cmd = "addr2line -f -i -C -e '" + module + "' " + hex + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "";
  char line[1024] = {};
  std::string names;
  while (fgets(line, sizeof line, p) != nullptr) names += line;
  pclose(p);
  return names;
}

// Function names of the stack lines that lie in the child, innermost first.
std::vector<std::string> ChildFrames(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  bool inStack = false;
  bool isFirst = true;
  for (const std::string& l : lines) {
    if (l == "Call stack:") {
      inStack = true;
      continue;
    }
    if (!inStack || l.rfind("Address", 0) == 0) continue;
    // Cleared by the first stack line whatever its module. When the innermost frame lies in the C
    // library, as with abort, the child's frames are all return addresses and are all moved back
    // by one.
    const bool first = isFirst;
    isFirst = false;
    std::istringstream in(l);
    std::string pc, frame, logical, module;
    in >> pc >> frame >> logical >> module;
    // The report must give the module by the same path the child was started with. Lines with
    // fewer than four columns leave module empty and drop out here.
    if (module != HX_CRASH_CHILD) continue;
    // The offset is the hexadecimal number after the colon: "1:1a40" gives 0x1a40. Without a
    // colon, npos + 1 wraps to 0 and the whole column is read.
    const size_t colon = logical.find(':');
    uint64_t offset = std::stoull(logical.substr(colon + 1), nullptr, 16);
    // Return addresses point after their call, which may end the function.
    if (!first) --offset;
    out.push_back(Addr2Line(module, offset));
  }
  return out;
}

struct CrashCase {
  const char* name;
  const char* code;       // "Exception code:" line
  const char* function;   // innermost frame of the child
  const char* caller;     // a frame further out
  int signal;             // signal without a callback
};

// SIGABRT has no exception code of its own, so its row expects the signal number 6. The overflow
// row names CrashRecurse as its own caller, because RunCase lies thousands of frames further out.
const CrashCase kCases[] = {
    {"null", "C0000005 ACCESS_VIOLATION", "CrashNullWrite", "RunCase", SIGSEGV},
    {"abort", "00000006 SIGABRT", "CrashAbort", "RunCase", SIGABRT},
    {"ud2", "C000001D ILLEGAL_INSTRUCTION", "CrashIllegal", "RunCase", SIGILL},
    {"divide", "C0000094 INT_DIVIDE_BY_ZERO", "CrashDivide", "RunCase", SIGFPE},
    {"overflow", "C00000FD STACK_OVERFLOW", "CrashRecurse", "CrashRecurse", SIGSEGV},
    {"thread", "C0000005 ACCESS_VIOLATION", "CrashNullWrite", "CrashInThread", SIGSEGV},
    {"twothreads", "C0000005 ACCESS_VIOLATION", "CrashNullWrite", "CrashTwoThreads", SIGSEGV},
    {"stdio", "C0000005 ACCESS_VIOLATION", "CrashStdio", "RunCase", SIGSEGV},
    {"guarded", "C0000005 ACCESS_VIOLATION", "CrashNullWrite", "CrashGuarded", SIGSEGV},
};

// Found by GoogleTest through argument lookup; failures then show the case's name instead of the
// bytes of the struct.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashChildTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashChildTest, WritesReportNamingCodeModuleAndStackThenExitsWithCodeOne) {
  const CrashCase& c = GetParam();
  hx::test::TempDir dir;
  const ChildResult r = RunChild(dir.Path(), c.name, "callback");
  ASSERT_FALSE(r.timedOut);
  EXPECT_TRUE(r.exited) << "signal " << r.code;
  // 1 comes from the child's callback. A 99 would mean that something allocated during the crash,
  // a 3 that the case returned without crashing.
  EXPECT_EQ(r.code, 1);
  const std::string report = ReadFile(dir.File("test_crash_child.rpt"));
  const std::vector<std::string> lines = Lines(report);
  ASSERT_GT(lines.size(), 25u) << report;
  EXPECT_EQ(lines[0], "//=====================================================");
  EXPECT_EQ(lines[1].rfind("Crashed at: ", 0), 0u);
  EXPECT_EQ(lines[2], std::string("Exception code: ") + c.code);
  EXPECT_EQ(lines[3].rfind("Fault address:  ", 0), 0u);
  // The faulting instruction (never a null write's data address) and the module holding it.
  const std::string faultAddress = lines[3].substr(16, 16);
  const size_t rip = report.find("CS:RIP:");
  ASSERT_NE(rip, std::string::npos) << report;
  // The label takes 7 characters and 5 more stand before the 16 digits of the address, hence 12.
  EXPECT_EQ(report.substr(rip + 12, 16), faultAddress) << report;
  // Where the child itself faults (not inside the C library, as abort and the stdio case do).
  if (c.signal != SIGABRT && std::string(c.name) != "stdio") {
    EXPECT_NE(lines[3].find("test_crash_child"), std::string::npos) << lines[3];
  }
  EXPECT_NE(report.find("RIP:"), std::string::npos);
  EXPECT_NE(report.find("\r\nFlags:"), std::string::npos);
  // A single report even when two threads fault at once.
  EXPECT_EQ(report.find("//====", 1), std::string::npos);
  const std::vector<std::string> frames = ChildFrames(lines);
  ASSERT_FALSE(frames.empty()) << report;
  // Frames further in than the expected function are skipped, since the handler or the C library
  // may add some. The caller is then looked for from the next frame on, so the overflow case needs
  // CrashRecurse in two separate frames.
  size_t at = 0;
  while (at < frames.size() && frames[at].find(c.function) == std::string::npos) ++at;
  ASSERT_LT(at, frames.size()) << report;
  bool callerFound = false;
  for (size_t i = at + 1; i < frames.size(); ++i) callerFound |= frames[i].find(c.caller) != std::string::npos;
  EXPECT_TRUE(callerFound) << report;
}

TEST_P(CrashChildTest, WithoutCallbackThePreviousHandlerOrDefaultActionEndsTheChild) {
  const CrashCase& c = GetParam();
  hx::test::TempDir dir;
  const ChildResult r = RunChild(dir.Path(), c.name, "nocallback");
  ASSERT_FALSE(r.timedOut);
#if defined(HX_SANITIZER_RUNTIME)
  // The sanitizer's own handler was the previous one: it reports and exits with 1.
  if (r.exited) EXPECT_EQ(r.code, 1);
  else EXPECT_EQ(r.code, c.signal);
#else
  // Without a callback the child must die of the signal itself, so that its parent sees the
  // original cause rather than an exit code.
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.code, c.signal);
#endif
  // The report is written in this mode too, before the signal ends the process.
  EXPECT_NE(ReadFile(dir.File("test_crash_child.rpt")).find(c.code), std::string::npos);
}

// Names the instances after their case, such as
// Cases/CrashChildTest.WritesReportNamingCodeModuleAndStackThenExitsWithCodeOne/null. GoogleTest
// wants letters, digits and underscores here, so new case names must keep to these.
INSTANTIATE_TEST_SUITE_P(Cases, CrashChildTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The faulting callback has no exit of its own, so the code 1 must come from how the handler
// treats the second fault. Finding the exception name shows that the report was written all the
// same.
TEST(CrashHandler, FaultInsideTheCallbackEndsWithCodeOneAfterTheReport) {
  hx::test::TempDir dir;
  const ChildResult r = RunChild(dir.Path(), "null", "faultingcallback");
  ASSERT_FALSE(r.timedOut);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(ReadFile(dir.File("test_crash_child.rpt")).find("ACCESS_VIOLATION"), std::string::npos);
}

// CrashGuarded gives its record a fixed file name and line, so the expected text does not change
// when the child's source does.
TEST(CrashHandler, GuardedPlaceIsNamedInTheReport) {
  hx::test::TempDir dir;
  RunChild(dir.Path(), "guarded", "callback");
  EXPECT_NE(ReadFile(dir.File("test_crash_child.rpt")).find("Guarded at: loading a test record CrashChild.cpp(123)\r\n"),
            std::string::npos);
}

// Installing and restoring the handler must leave no file behind: access returns -1 when the
// report does not exist.
TEST(CrashHandler, NormalExitWritesNoReport) {
  hx::test::TempDir dir;
  const ChildResult r = RunChild(dir.Path(), "exit", "callback");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(access(dir.File("test_crash_child.rpt").c_str(), F_OK), -1);
}

// ---- Helpers --------------------------------------------------------------------------------

TEST(CrashLine, FormatsHexDecimalAndCutsAtCapacity) {
  char buf[64];
  CrashLine l(buf, sizeof buf);
  // The second argument is the least number of digits, filled up with zeros: 0x1F in 4 gives 001F
  // and 7 in 2 gives 07.
  l.Hex(0xC0000005u, 8).Char(' ').Hex(0x1F, 4).Char(' ').Dec(7, 2).Char(' ').Dec(1234567890123ull);
  EXPECT_STREQ(buf, "C0000005 001F 07 1234567890123");
  char small[6];
  // Six bytes hold five characters and the terminating zero, so "abcdefgh" ends after "abcde".
  CrashLine s(small, sizeof small);
  s.Text("abcdefgh");
  EXPECT_STREQ(small, "abcde");
}

TEST(CrashFormat, AscTimeOfKnownInstants) {
  struct Row {
    int64_t seconds;
    const char* text;
  };
  // 951782400 is exactly 11016 days, the leap day of a century year that has one. -1 is the last
  // second before the epoch, where a division that rounds towards zero would pick the wrong day.
  // Days below 10 are padded with a space.
  const Row rows[] = {{0, "Thu Jan  1 00:00:00 1970"},
                      {951782400, "Tue Feb 29 00:00:00 2000"},
                      {1797256496, "Mon Dec 14 13:54:56 2026"},
                      {-1, "Wed Dec 31 23:59:59 1969"}};
  for (const Row& r : rows) {
    char out[40];
    platform::FormatAscTime(r.seconds, out, sizeof out);
    EXPECT_STREQ(out, r.text) << r.seconds;
  }
}

TEST(CrashFormat, ParsesMapsLinesAndRefusesMalformedOnes) {
  const char good[] = "55d0c0a00000-55d0c0a21000 r-xp 00001000 08:01 123456                     /usr/bin/game\n";
  platform::MapsEntry e;
  // The length leaves out the terminating zero but takes in the line feed, which must not become
  // part of the path.
  ASSERT_TRUE(platform::ParseMapsLine(good, sizeof good - 1, &e));
  EXPECT_EQ(e.start, 0x55d0c0a00000ull);
  EXPECT_EQ(e.end, 0x55d0c0a21000ull);
  EXPECT_EQ(e.fileOffset, 0x1000u);
  EXPECT_TRUE(e.executable);
  EXPECT_EQ(std::string(e.path, e.pathLength), "/usr/bin/game");
  // An anonymous mapping has no path; the line is still valid and gives a path length of 0.
  const char anon[] = "7ffd1000-7ffd2000 rw-p 00000000 00:00 0";
  ASSERT_TRUE(platform::ParseMapsLine(anon, sizeof anon - 1, &e));
  EXPECT_EQ(e.pathLength, 0u);
  // In order: nothing at all, a start that is not hexadecimal, missing fields, missing fields
  // after the permissions, an end below the start, no inode, and a start of 17 hex digits, too
  // long for 64 bits.
  const char* bad[] = {"", "zz-10 r-xp 0 0 0", "10-20", "10-20 r-xp", "20-10 r-xp 0 08:01 1 /x",
                       "10-20 r-xp 0 08:01", "11111111111111111-20 r-xp 0 08:01 1 /x"};
  for (const char* b : bad) EXPECT_FALSE(platform::ParseMapsLine(b, strlen(b), &e)) << b;
}

TEST(CrashFormat, SignalsMapOntoExceptionCodes) {
  struct Row {
    int signal, siCode;
    bool overflow;
    uint32_t code;
  };
  // The same SIGSEGV gives two codes, depending on the overflow flag passed in. For the other
  // signals the signal's own code makes the difference, as between an integer and a floating-point
  // division.
  const Row rows[] = {{SIGSEGV, SEGV_MAPERR, false, 0xC0000005u}, {SIGSEGV, SEGV_MAPERR, true, 0xC00000FDu},
                      {SIGBUS, BUS_ADRALN, false, 0x80000002u},   {SIGBUS, BUS_ADRERR, false, 0xC0000006u},
                      {SIGILL, ILL_ILLOPN, false, 0xC000001Du},   {SIGILL, ILL_PRVOPC, false, 0xC0000096u},
                      {SIGFPE, FPE_INTDIV, false, 0xC0000094u},   {SIGFPE, FPE_FLTDIV, false, 0xC000008Eu},
                      {SIGTRAP, TRAP_BRKPT, false, 0x80000003u},  {SIGTRAP, TRAP_TRACE, false, 0x80000004u},
                      {SIGABRT, SI_TKILL, false, 6u}};
  for (const Row& r : rows) EXPECT_EQ(GEN_EXCEPTION::SignalCode(r.signal, r.siCode, r.overflow), r.code);
  EXPECT_STREQ(GEN_EXCEPTION::ExceptionName(0xC0000094u), "INT_DIVIDE_BY_ZERO");
  // 6 is a bare signal number, not an exception code, so it has no exception name; the report
  // takes SIGABRT from SignalName instead.
  EXPECT_EQ(GEN_EXCEPTION::ExceptionName(6u), nullptr);
  EXPECT_STREQ(GEN_EXCEPTION::SignalName(SIGABRT), "SIGABRT");
}

TEST(CrashFormat, ReportIsNamedAfterTheProgram) {
  EXPECT_EQ(GEN_EXCEPTION::ProgramReportName("/opt/game/HXOnline"), "HXOnline.rpt");
  EXPECT_EQ(GEN_EXCEPTION::ProgramReportName("/opt/game/hx.bin"), "hx.rpt");
  // A dot at the start of the name does not begin an extension, so nothing is cut off; an empty
  // path falls back to "crash".
  EXPECT_EQ(GEN_EXCEPTION::ProgramReportName("/opt/game/.hidden"), ".hidden.rpt");
  EXPECT_EQ(GEN_EXCEPTION::ProgramReportName(""), "crash.rpt");
}

TEST(CrashPlace, RecordsNestAndUnwind) {
  EXPECT_EQ(platform::CrashPlace::Innermost(), nullptr);
  {
    platform::CrashPlace outer("outer", "a.cpp", 1);
    // The lambda runs while the macro's record is innermost. That record carries this source line,
    // which is greater than the 1 given to the outer one.
    const int inner = HX_GUARDED_CALL("inner", [] { return platform::CrashPlace::Innermost()->Line(); });
    EXPECT_GT(inner, 1);
    // The inner record went away when the guarded call returned, so the outer one is innermost
    // again.
    EXPECT_STREQ(platform::CrashPlace::Innermost()->Text(), "outer");
  }
  EXPECT_EQ(platform::CrashPlace::Innermost(), nullptr);
}

}  // namespace
