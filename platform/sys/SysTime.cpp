// Ticks, performance counter, sleeping and calendar time.
#include <atomic>
#include <chrono>
#include <ctime>
#include <time.h>
#include <thread>

#include "platform/sys/Sys.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
// Zero point of QueryPerformanceCounter and MonotonicSeconds, but not of GetTickCount. The steady
// clock keeps both from jumping when the calendar time is changed.
const Clock::time_point g_start = Clock::now();

std::mutex g_tickMutex;
std::function<uint32_t()> g_tickSource;  // guarded by g_tickMutex
std::atomic<bool> g_haveTickSource{false};  // set while g_tickSource is; read without the lock

void FillSystemTime(const std::tm& tm, int milliseconds, SYSTEMTIME* out) {
  // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. Weekdays
  // start with Sunday as 0 on both sides.
  out->wYear = static_cast<WORD>(tm.tm_year + 1900);
  out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  out->wDay = static_cast<WORD>(tm.tm_mday);
  out->wHour = static_cast<WORD>(tm.tm_hour);
  out->wMinute = static_cast<WORD>(tm.tm_min);
  out->wSecond = static_cast<WORD>(tm.tm_sec);
  out->wMilliseconds = static_cast<WORD>(milliseconds);
}

void NowParts(std::time_t* seconds, int* milliseconds) {
  // Read once for both parts, so the milliseconds belong to the same second.
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  *seconds = static_cast<std::time_t>(ms / 1000);
  *milliseconds = static_cast<int>(ms % 1000);
}

}  // namespace

uint32_t GetTickCount() {
  // Without a test source the clock is read without taking the lock.
  if (g_haveTickSource.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(g_tickMutex);
    // Tested again under the lock, since the source may have been cleared after the flag was read.
    // It runs with the lock held and must not call GetTickCount itself.
    if (g_tickSource) return g_tickSource();
  }
  // Counted from boot (the monotonic clock's origin), as the system tick count is.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  // Wraps to 0 after about 49.7 days. Unsigned subtraction still gives the right interval: 0x10 -
  // 0xFFFFFFF0 is 32.
  return static_cast<uint32_t>(ms);
}

void SetTickSourceForTest(std::function<uint32_t()> source) {
  std::lock_guard<std::mutex> lock(g_tickMutex);
  g_tickSource = std::move(source);
  // Set after the source is in place; an empty function clears the flag and brings the real clock
  // back.
  g_haveTickSource.store(static_cast<bool>(g_tickSource), std::memory_order_release);
}

int64_t QueryPerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - g_start).count();
}

// Must match the nanoseconds QueryPerformanceCounter returns; change both together.
int64_t QueryPerformanceFrequency() { return 1000000000; }

double MonotonicSeconds() {
  return std::chrono::duration<double>(Clock::now() - g_start).count();
}

void Sleep(uint32_t milliseconds) {
  // Zero gives up the processor once without a timed sleep.
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void GetLocalTime(SYSTEMTIME* out) {
  std::time_t seconds;
  int ms;
  NowParts(&seconds, &ms);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  FillSystemTime(tm, ms, out);
}

std::string LocalTimeText() {
  std::time_t seconds = std::time(nullptr);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char buffer[64];
  // asctime_r ends its text with a newline, so the fallback keeps that ending.
  if (asctime_r(&tm, buffer) == nullptr) return "\n";
  return buffer;
}

}  // namespace platform
