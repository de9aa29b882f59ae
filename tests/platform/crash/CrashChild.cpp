// A program that installs the crash handler and then crashes the way its first argument names;
// the crash tests run it and read the report it leaves in its working folder.
// Usage: test_crash_child <case> [callback|nocallback]
#include "platform/crash/Crash.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

#if !defined(HX_SANITIZER_RUNTIME)
// Once the crash starts nothing may allocate: the allocator ends the process with code 99.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
// Atomic because the crashing thread sets it while other threads may be allocating.
static std::atomic<bool> g_crashing{false};
// Reports with write and _exit, which do not allocate; stdio or exit could come back into these
// functions.
static void RefuseWhenCrashing() {
  if (g_crashing.load()) {
    static const char kMsg[] = "allocation while crashing\n";
    (void)!write(2, kMsg, sizeof kMsg - 1);
    _exit(99);
  }
}
// Defined in the program itself, this takes the place of the C library's malloc for the whole
// process, so allocations made inside libraries are caught too.
extern "C" void* malloc(size_t n) {
  RefuseWhenCrashing();
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
  RefuseWhenCrashing();
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
  RefuseWhenCrashing();
  return __libc_realloc(p, n);
}
static void StartCrashing() { g_crashing.store(true); }
#else
static void StartCrashing() {}
#endif

namespace {

// Leaves at once with the code the tests expect after a handled crash, without running exit
// handlers.
void OnCrash() { _exit(1); }
void OnCrashFaulting() {
  volatile int* volatile p = nullptr;
  *p = 2;
}

// Kept out of line so that the report's stack has a frame with this name. The volatile pointer
// stops the compiler from seeing the null and dropping the write.
__attribute__((noinline)) void CrashNullWrite() {
  StartCrashing();
  volatile int* volatile p = nullptr;
  *p = 1;
}
__attribute__((noinline)) void CrashAbort() {
  StartCrashing();
  abort();
}
__attribute__((noinline)) void CrashIllegal() {
  StartCrashing();
  asm volatile("ud2");
}
__attribute__((noinline)) int CrashDivide(int a) {
  StartCrashing();
  // Volatile, so the division is really carried out at run time and raises SIGFPE.
  volatile int zero = 0;
  return a / zero;
}
// The volatile 512-byte pad uses up the stack quickly: 8 MiB lasts for fewer than 16384 calls.
// Reading pad[0] after the call prevents a tail call, which would turn the recursion into a loop.
__attribute__((noinline)) int CrashRecurse(int depth) {
  volatile char pad[512];
  pad[0] = static_cast<char>(depth);
  if (depth == 0) StartCrashing();
  static volatile int limit = 0x7FFFFFFF;
  if (depth >= limit) return 0;
  return CrashRecurse(depth + 1) + pad[0];
}
__attribute__((noinline)) void CrashStdio() {
  StartCrashing();
  // The stream's lock is held while the bad string is read.
  const char* volatile bad = reinterpret_cast<const char*>(16);
  // The fault happens inside the C library, so the innermost frame is not in this program.
  fprintf(stdout, "%s", bad);
  fflush(stdout);
}

__attribute__((noinline)) void CrashInThread() {
  std::thread t([] {
    platform::GEN_EXCEPTION::PrepareThread();
    CrashNullWrite();
    // Work after the crashing call keeps it from becoming a tail call, which would remove this
    // frame from the stack.
    platform::GEN_EXCEPTION::SetCallback(nullptr);
  });
  t.join();
}

__attribute__((noinline)) void CrashTwoThreads() {
  std::atomic<int> ready{0};
  auto body = [&ready] {
    platform::GEN_EXCEPTION::PrepareThread();
    ready.fetch_add(1);
    // Spins until both threads are prepared, so that they fault as nearly together as possible.
    while (ready.load() < 2) {
    }
    CrashNullWrite();
    ready.fetch_add(1);
  };
  std::thread a(body), b(body);
  a.join();
  b.join();
}

__attribute__((noinline)) void CrashGuarded() {
  platform::CrashPlace place("loading a test record", "CrashChild.cpp", 123);
  CrashNullWrite();
}

volatile int g_result = 0;

__attribute__((noinline)) int RunCase(const char* name) {
  if (strcmp(name, "null") == 0) CrashNullWrite();
  else if (strcmp(name, "abort") == 0) CrashAbort();
  else if (strcmp(name, "ud2") == 0) CrashIllegal();
  else if (strcmp(name, "divide") == 0) g_result = CrashDivide(7);
  else if (strcmp(name, "overflow") == 0) g_result = CrashRecurse(0);
  else if (strcmp(name, "thread") == 0) CrashInThread();
  else if (strcmp(name, "twothreads") == 0) CrashTwoThreads();
  else if (strcmp(name, "stdio") == 0) CrashStdio();
  else if (strcmp(name, "guarded") == 0) CrashGuarded();
  else if (strcmp(name, "exit") == 0) return 0;
  // Reached when the name is unknown or a case came back without crashing; 3 differs from the
  // callback's 1.
  return 3 + g_result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* mode = argc > 2 ? argv[2] : "callback";
  if (!platform::GEN_EXCEPTION::Prepare(nullptr) || !platform::GEN_EXCEPTION::Install()) return 4;
  // Another mode, such as "nocallback", leaves the handler without a callback.
  if (strcmp(mode, "callback") == 0) platform::GEN_EXCEPTION::SetCallback(OnCrash);
  else if (strcmp(mode, "faultingcallback") == 0) platform::GEN_EXCEPTION::SetCallback(OnCrashFaulting);
  const int result = RunCase(argv[1]);
  platform::GEN_EXCEPTION::Restore();
  return result;
}
