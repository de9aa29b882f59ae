// The program's global operator new and delete, counting the allocations made on the threads that
// switch counting on. Included by one file of a test or benchmark program only: it defines the
// replacement functions.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <execinfo.h>
#include <unistd.h>

namespace hx::alloc {

// Whether this thread's allocations count.
inline thread_local bool t_counting = false;
// Allocations counted so far.
inline std::atomic<uint64_t> g_count{0};
// The call stack of the first counted allocation, for a test to print when it finds one.
inline void* g_firstStack[32];
inline std::atomic<int> g_firstDepth{0};

inline void Count() {
  if (!t_counting) return;
  if (g_count.fetch_add(1, std::memory_order_relaxed) == 0) {
    t_counting = false;  // backtrace may allocate on its first call
    g_firstDepth.store(backtrace(g_firstStack, 32));
    t_counting = true;
  }
}
// Writes the first counted allocation's stack to standard error (addresses with symbols).
inline void PrintFirstStack() {
  if (const int depth = g_firstDepth.load(); depth > 0) backtrace_symbols_fd(g_firstStack, depth, STDERR_FILENO);
}

inline void* Allocate(std::size_t size) {
  Count();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
inline void* AllocateAligned(std::size_t size, std::align_val_t align) {
  Count();
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
template <class Alloc>
void* NoThrow(Alloc alloc) noexcept {
  try {
    return alloc();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace hx::alloc

void* operator new(std::size_t size) { return hx::alloc::Allocate(size); }
void* operator new[](std::size_t size) { return hx::alloc::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return hx::alloc::NoThrow([size] { return hx::alloc::Allocate(size); });
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return hx::alloc::NoThrow([size] { return hx::alloc::Allocate(size); });
}
void* operator new(std::size_t size, std::align_val_t align) { return hx::alloc::AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return hx::alloc::AllocateAligned(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return hx::alloc::NoThrow([size, align] { return hx::alloc::AllocateAligned(size, align); });
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return hx::alloc::NoThrow([size, align] { return hx::alloc::AllocateAligned(size, align); });
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
