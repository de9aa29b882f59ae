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

namespace hx::alloc {

// Whether this thread's allocations count.
inline thread_local bool t_counting = false;
// Allocations counted so far.
inline std::atomic<uint64_t> g_count{0};

inline void* Allocate(std::size_t size) {
  if (t_counting) g_count.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
inline void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (t_counting) g_count.fetch_add(1, std::memory_order_relaxed);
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
