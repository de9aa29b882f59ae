// Private to platform/gfx: pieces both device implementations (GL and recording) share.
// Not included from outside platform/gfx.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/gfx/Gfx.h"

namespace platform::gfx {

// Zeroed memory of `bytes` bytes, null when there is none: from calloc, or for a large image
// mapped with its pages made at once (one call instead of a fault per page on first write).
void* AllocateZeroed(size_t bytes);
// Gives back what AllocateZeroed gave for the same size.
void FreeZeroed(void* p, size_t bytes);

// Zeroed bytes, left as they came (zero) when a vector grows: an image is not zero-filled in a
// pass over it.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  // Copies nothing: the allocator holds no state, so any two allocate and free alike.
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    if (void* p = AllocateZeroed(n * sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t n) { FreeZeroed(p, n * sizeof(T)); }
  template <class U>
  void construct(U*) {}  // the memory is zero already
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const { return true; }
};
using ImageBytes = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

// CPU memory of one surface or texture level, as the locks hand it out.
struct Image {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT width = 0, height = 0, pitch = 0, rows = 0;
  ImageBytes bytes;
  bool locked = false;
  // Zero-filled memory for a `w` x `h` surface of format `f`, unlocked.
  void Allocate(D3DFORMAT f, UINT w, UINT h);
};

// D3DERR_INVALIDCALL when the image is not locked; otherwise unlocks it.
HRESULT UnlockImage(Image& image);

// The limits every device of this layer reports (texture sizes, stages, lights, clip planes,
// vertex processing, shader versions and constants) on a HAL device; each device adds its own
// presentation, device, comparison, blend and filter caps.
D3DCAPS9 LayerCaps();

// The identity matrix.
D3DMATRIX Identity();

// True for the transforms both devices keep: view, projection, texture 0..7 and the world matrices.
bool IsTransformState(D3DTRANSFORMSTATETYPE state);

}  // namespace platform::gfx
