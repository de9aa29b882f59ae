// Process-wide crash handler over POSIX signals, standing in for the unhandled-exception
// filter: on a fault in any thread it writes a text report (time, code, fault address and
// module, registers, frame-pointer stack walk) with async-signal-safe calls only, calls the
// registered callback and then lets the previous handler or the default action follow.
// Also the guarded-call helper: a per-thread chain of place records (text, file, line) whose
// innermost entry the report names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// ---- Crash handler --------------------------------------------------------------------------
class GEN_EXCEPTION {
 public:
  using Callback = void (*)();

  // Start-up preparation, on the main thread before any other thread: keeps a descriptor of the
  // working folder (the report is created there as `reportName`, or, when that is null or
  // empty, as ProgramReportName of the running executable), the local zone offset, a pipe
  // for checked memory reads, and the main thread's alternate signal stack. False when a step
  // failed (no handler should be installed then).
  static bool Prepare(const char* reportName);
  // Installs SA_SIGINFO | SA_ONSTACK handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
  // SIGTRAP, keeping the previous ones. Needs Prepare.
  static bool Install();
  // Puts the previous handlers back (exit step). Nothing when not installed.
  static void Restore();
  // Gives the calling thread an alternate signal stack so that a stack overflow in it is
  // reported; threads without one are still reported for other faults. The stack stays with
  // the thread until it ends (then it is released by the thread's own clean-up).
  static bool PrepareThread();
  // The callback runs in the faulting thread after the report was written; it must be
  // async-signal-safe and normally ends the process. nullptr clears it.
  static void SetCallback(Callback callback);
  static const char* ReportPath();
  // "<program name>.rpt": the executable's file name without folder and extension.
  static std::string ProgramReportName(const char* executablePath);  // the report's name in the working folder

  // Name of a code of the exception table, or nullptr for a code outside it.
  static const char* ExceptionName(uint32_t code);
  // Code of the exception table for a signal and its si_code; for a signal without a table
  // entry, the signal number itself. stackOverflow: SIGSEGV at the stack's guard.
  static uint32_t SignalCode(int signal, int siCode, bool stackOverflow);
  // Name of a signal ("SIGABRT"), or "SIGNAL" for others.
  static const char* SignalName(int signal);
};

// ---- Signal-safe formatting -------------------------------------------------------------------
// A bounded line builder on the caller's buffer; never allocates, never calls the C library's
// formatting. Text past the capacity is dropped; the buffer stays terminated.
class CrashLine {
 public:
  CrashLine(char* buffer, size_t capacity);
  CrashLine& Text(const char* text);
  CrashLine& Hex(uint64_t value, int digits);   // uppercase, zero-filled to digits
  CrashLine& Dec(uint64_t value, int minDigits = 1);
  CrashLine& Char(char c);
  const char* Data() const { return m_buf; }
  size_t Length() const { return m_len; }
  void Clear();

 private:
  char* m_buf;
  size_t m_cap;
  size_t m_len = 0;
};

// One line of /proc/self/maps, parsed without allocation. Returns false for a malformed line.
struct MapsEntry {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t fileOffset = 0;
  bool executable = false;
  const char* path = nullptr;  // into the parsed line; "" when the mapping has no path
  size_t pathLength = 0;
};
bool ParseMapsLine(const char* line, size_t length, MapsEntry* out);

// Civil time of seconds since 1970 (already shifted to local time) in asctime's form without
// its line end: "Www Mmm dd hh:mm:ss yyyy". Writes into out (at least 25 bytes).
void FormatAscTime(int64_t seconds, char* out, size_t capacity);

// ---- Guarded calls ----------------------------------------------------------------------------
// A place record on the calling thread's chain while it lives; the crash report names the
// innermost one. Records nest and are popped in reverse order.
class CrashPlace {
 public:
  CrashPlace(const char* text, const char* file, int line);
  // A place whose text is `format` with its one "%u" replaced by `entityId`, kept in the
  // record and cut to kMaxPlaceText - 1 characters.
  CrashPlace(const char* format, uint32_t entityId, const char* file, int line);
  ~CrashPlace();
  static constexpr size_t kMaxPlaceText = 96;
  CrashPlace(const CrashPlace&) = delete;
  CrashPlace& operator=(const CrashPlace&) = delete;

  const char* Text() const { return m_text; }
  const char* File() const { return m_file; }
  int Line() const { return m_line; }
  const CrashPlace* Outer() const { return m_outer; }
  static const CrashPlace* Innermost();  // of the calling thread

 private:
  const char* m_text;
  const char* m_file;
  int m_line;
  CrashPlace* m_outer;
  char m_own[kMaxPlaceText] = {};
};

// Windows status name of an exception code ("STATUS_ACCESS_VIOLATION"), "Unknown Exception"
// for any other code. A constant table; signal-safe.
const char* ExceptionCodeName(uint32_t code);

// The guarded-call report line for a code and a place, signal-safe:
// "ERROR::Exception detected type =<hex> (<name>) at <file>(<line>)\n\t... at <place text>\n".
void FormatGuardedReport(CrashLine& line, uint32_t code, const CrashPlace& place);

// Runs f with a place record naming text at the caller's file and line.
template <class F>
decltype(auto) GuardedCall(const char* text, const char* file, int line, F&& f) {
  CrashPlace place(text, file, line);
  return f();
}
#define HX_GUARDED_CALL(text, ...) ::platform::GuardedCall((text), __FILE__, __LINE__, __VA_ARGS__)

}  // namespace platform
