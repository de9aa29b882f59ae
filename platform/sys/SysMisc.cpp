// Random numbers, float conversions, the debug, message-box and log sinks, bounded text
// helpers, events, and the process's end steps.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sys/ProcessEnd.h"
#include "platform/sys/Sys.h"

namespace platform {
namespace {

// Routes debug text, log lines, message boxes, beeps and thread starts through replaceable
// callbacks guarded by one mutex, beside number, text and waiting helpers. Message-box, beep and
// thread calls copy their callback under the lock and call it after releasing it; debug and log
// sinks run with the lock held. WakeSignal and Event share one timed wait on a flag, and an Event
// passes its Set on to the signals watching it, so one thread can wait on several events through
// one signal. End steps have their own mutex and run last added first.
uint32_t g_randSeed = 1;

std::mutex g_sinkMutex;
std::function<void(const char*)> g_debugSink;
MessageBoxSink g_messageBoxSink;
std::function<void(const char*)> g_logSink;
std::function<void()> g_beepSink;
ThreadStarter g_threadStarter;

int32_t ToIntOrIndefinite(double value) {
  // Out-of-range and NaN give the x86 "integer indefinite" value, as the hardware conversion does.
  if (!(value >= -2147483648.0 && value < 2147483648.0)) return INT32_MIN;
  // The callers round or truncate first, so this cast drops no fraction. 2147483647.5 rounds to
  // 2147483648, which is out of range and has already given INT32_MIN.
  return static_cast<int32_t>(value);
}

int DefaultMessageBox(const char* text, const char* caption, UINT type) {
  std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
  // The low four bits select the button set. With nobody to ask, a yes/no question is declined and
  // all other sets are acknowledged.
  return (type & 0xF) == MB_YESNO ? IDNO : IDOK;
}

}  // namespace

int Rand15() {
  // Unsigned wrap-around is part of the sequence. From seed 1 the state becomes 2745024, and its
  // bits 16 to 30 give 41 as the first number.
  g_randSeed = g_randSeed * 214013u + 2531011u;
  return static_cast<int>((g_randSeed >> 16) & 0x7FFF);
}

void SeedRand15(uint32_t seed) { g_randSeed = seed; }

// nearbyint follows the current rounding mode, so ties go to even only while the default mode is
// set: 2.5 gives 2, 3.5 gives 4.
int32_t RoundHalfEven(float value) { return ToIntOrIndefinite(std::nearbyint(static_cast<double>(value))); }
int32_t RoundHalfEven(double value) { return ToIntOrIndefinite(std::nearbyint(value)); }
int32_t TruncateToInt(float value) { return ToIntOrIndefinite(std::trunc(static_cast<double>(value))); }

void OutputDebugStringA(const char* text) {
  if (text == nullptr) return;
  // Held while the sink runs, so a debug sink must not log, show a message box or set a sink: each
  // of those takes this same mutex.
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  if (g_debugSink) {
    g_debugSink(text);
    return;
  }
  // Read once, at the first call that finds no sink; later changes to the variable have no effect.
  static const bool enabled = [] {
    const char* env = std::getenv("HX_DEBUG_OUTPUT");
    return env != nullptr && std::strcmp(env, "1") == 0;
  }();
  if (enabled) std::fputs(text, stderr);
}

void SetDebugSink(std::function<void(const char*)> sink) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  g_debugSink = std::move(sink);
}

int MessageBoxA(void* /*owner*/, const char* text, const char* caption, UINT type) {
  MessageBoxSink sink;
  {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    // Copied so that the sink runs unlocked: a box may stay open for long, and its sink may log or
    // replace itself.
    sink = g_messageBoxSink;
  }
  return sink ? sink(text != nullptr ? text : "", caption != nullptr ? caption : "", type)
              : DefaultMessageBox(text, caption, type);
}

void SetMessageBoxSink(MessageBoxSink sink) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  g_messageBoxSink = std::move(sink);
}

void MessageBeep() {
  std::function<void()> sink;
  {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    sink = g_beepSink;
  }
  if (sink) sink();
}

void SetBeepSink(std::function<void()> sink) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  g_beepSink = std::move(sink);
}

void LogLine(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  // Text beyond 2047 characters is cut. Formatting comes before the lock, so the mutex is held for
  // the output alone.
  FormatBoundedV(buffer, sizeof buffer, format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  if (g_logSink) {
    g_logSink(buffer);
    return;
  }
  std::fputs(buffer, stderr);
  size_t n = std::strlen(buffer);
  // Only the stderr path completes the line, and an empty text prints a blank one; a sink gets the
  // text as formatted.
  if (n == 0 || buffer[n - 1] != '\n') std::fputc('\n', stderr);
}

void SetLogSink(std::function<void(const char*)> sink) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  g_logSink = std::move(sink);
}

// `*thread` must not be joinable on entry, since assigning over a running std::thread terminates
// the process. On a std::system_error it returns false with the message in `reason`, if given;
// other exceptions pass through. `name` reaches only an installed starter.
bool StartThread(std::thread* thread, std::function<void()> body, const char* name, std::string* reason) {
  ThreadStarter starter;
  {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    starter = g_threadStarter;
  }
  try {
    *thread = starter ? starter(name, std::move(body)) : std::thread(std::move(body));
  } catch (const std::system_error& error) {
    if (reason != nullptr) *reason = error.what();
    return false;
  }
  return true;
}

void SetThreadStarter(ThreadStarter starter) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  g_threadStarter = std::move(starter);
}

namespace {
std::mutex g_endMutex;
std::vector<void (*)()> g_endSteps;
}  // namespace

void AddProcessEndStep(void (*step)()) {
  std::lock_guard<std::mutex> lock(g_endMutex);
  g_endSteps.push_back(step);
}

namespace {
// Marks a loaded object never to be unloaded.
int KeepMapped(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;  // the program itself
  // RTLD_NOLOAD yields a handle only for an object already loaded, and RTLD_NODELETE then sticks
  // to that object. dlclose therefore just gives back the reference taken here.
  if (void* handle = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
  return 0;
}
}  // namespace

void RunProcessEndSteps() {
  // A library a step unloads (a display's driver) stays mapped until the exit, so that a leak
  // report made after the steps can still name its allocations.
  dl_iterate_phdr(&KeepMapped, nullptr);
  for (;;) {
    void (*step)() = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_endMutex);
      if (g_endSteps.empty()) return;
      step = g_endSteps.back();
      // Popped before it runs, so a step runs once per registration. With A and B added, B runs
      // first; if B adds C, C runs before A.
      g_endSteps.pop_back();
    }
    step();  // outside the lock: a step may start what adds another
  }
}

// Returns the characters stored, without the terminator. With cap 4, "hello" becomes "hel" and 3
// is returned; a null source gives an empty string.
size_t StrCopy(char* dst, size_t cap, const char* src) {
  if (dst == nullptr || cap == 0) return 0;
  size_t n = 0;
  if (src != nullptr)
    while (n + 1 < cap && src[n] != '\0') {
      dst[n] = src[n];
      ++n;
    }
  dst[n] = '\0';
  return n;
}

size_t FormatBoundedV(char* dst, size_t cap, const char* format, va_list args) {
  if (dst == nullptr || cap == 0) return 0;
  int n = std::vsnprintf(dst, cap, format != nullptr ? format : "", args);
  if (n < 0) {
    dst[0] = '\0';
    return 0;
  }
  // vsnprintf returns the length the whole text needed, not what fitted. For 20 characters and cap
  // 8 the result is 7, the length really stored.
  return static_cast<size_t>(n) < cap ? static_cast<size_t>(n) : cap - 1;
}

size_t FormatBounded(char* dst, size_t cap, const char* format, ...) {
  va_list args;
  va_start(args, format);
  size_t n = FormatBoundedV(dst, cap, format, args);
  va_end(args);
  return n;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and leaves `args` for the
  // real pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One extra place for the terminator vsnprintf writes; the second resize drops it from the
    // string again.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

int StrCompareNoCase(const char* a, const char* b) {
  // Null sorts before any string, even an empty one, and two nulls are equal.
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  for (;; ++a, ++b) {
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    // Equal characters that are zero mean both strings ended together, so the difference returned
    // is 0.
    if (ca != cb || ca == 0) return ca - cb;
  }
}

bool StrEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// For fixed-size fields that may lack a terminator: "AB" padded with zeros to 4 bytes gives 2,
// while a full "ABCD" gives 4.
size_t BoundedLength(const char* field, size_t fieldSize) {
  if (field == nullptr) return 0;
  const void* zero = std::memchr(field, 0, fieldSize);
  return zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - field) : fieldSize;
}

// On one core spinning only delays the holder: no spins there.
CriticalSection::CriticalSection(uint32_t spinCount)
    : m_spinCount(std::thread::hardware_concurrency() > 1 ? spinCount : 0) {}

// True means the mutex is now held by the caller; false means it is not, and with a spin count of
// 0 it was not even tried.
bool CriticalSection::SpinEnter() {
  for (uint32_t i = 0; i < m_spinCount; ++i) {
    if (m_mutex.try_lock()) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }
  return false;
}

Event::Event(bool manualReset, bool initialState) : m_manual(manualReset), m_state(initialState) {}

void WakeSignal::Notify() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flag remembers a notification that comes before the wait. Setting it under the mutex
    // keeps it from falling between a waiter's test and its sleep, where the wake-up would be
    // lost.
    m_notified = true;
  }
  m_cond.notify_all();
}

// Waits until `flag` is set (INFINITE: without limit) and clears it when `take`; false on time-out.
static bool WaitForFlag(std::mutex& mutex, std::condition_variable& cond, bool& flag, uint32_t milliseconds,
                        bool take) {
  std::unique_lock<std::mutex> lock(mutex);
  // Tested before sleeping and after each wake-up, so a flag already set returns at once, a
  // spurious wake-up goes back to waiting, and 0 milliseconds is a plain poll.
  auto ready = [&flag] { return flag; };
  if (milliseconds == INFINITE)
    cond.wait(lock, ready);
  else if (!cond.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
    return false;
  // Cleared under the lock that saw it set, so a single waiter takes each setting. Repeated
  // settings before a wait count as one.
  if (take) flag = false;
  return true;
}

bool WakeSignal::Wait(uint32_t milliseconds) { return WaitForFlag(m_mutex, m_cond, m_notified, milliseconds, true); }

// The pointer is kept without ownership: the signal must outlive its watch, and each Watch needs
// its own Unwatch, which removes one entry.
void Event::Watch(WakeSignal* signal) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_watchers.push_back(signal);
}

void Event::Unwatch(WakeSignal* signal) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = std::find(m_watchers.begin(), m_watchers.end(), signal);
  if (it != m_watchers.end()) m_watchers.erase(it);
}

void Event::Set() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = true;
    // Under the lock, so a watcher that has unwatched is never notified afterwards.
    for (WakeSignal* signal : m_watchers) signal->Notify();
  }
  // A manual-reset event releases all its waiters and stays set until Reset. Otherwise one waiter
  // is woken and takes the state; with nobody waiting, the state stays for the next Wait.
  if (m_manual)
    m_cond.notify_all();
  else
    m_cond.notify_one();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_state = false;
}

bool Event::Wait(uint32_t milliseconds) { return WaitForFlag(m_mutex, m_cond, m_state, milliseconds, !m_manual); }

}  // namespace platform
