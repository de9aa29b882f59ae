// Memory status of the machine and the process, GlobalMemoryStatus-shaped: values above
// 4 GiB are reported as 0xFFFFFFFF, as the 32-bit call does.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace platform {

struct MEMORYSTATUS {
  uint32_t dwLength;
  uint32_t dwMemoryLoad;  // percent of physical memory in use
  uint32_t dwTotalPhys;
  uint32_t dwAvailPhys;
  uint32_t dwTotalPageFile;
  uint32_t dwAvailPageFile;
  uint32_t dwTotalVirtual;
  uint32_t dwAvailVirtual;
};

// Reads /proc/meminfo and the process's address-space limit; fields that cannot be read are 0.
void GlobalMemoryStatus(MEMORYSTATUS* status);

// Memory made ready for start-up. On a virtual machine the first touch of each fresh 4 KiB page
// is a fault that costs far more than the writing; huge pages take one fault per 2 MiB. The
// reserve sets a stretch of address space aside as huge pages and makes them present on a thread
// of its own, front first, while the program starts; the memory's contents are not touched.
class HeapReserve {
 public:
  HeapReserve() = default;
  HeapReserve(const HeapReserve&) = delete;
  HeapReserve& operator=(const HeapReserve&) = delete;
  ~HeapReserve() { Stop(); }

  // Blocks below 32 MiB come from the heap, and its next `bytes` past the top are the reserve
  // (free heap memory stays with the process up to twice that). False when the heap is not the C
  // library's own (a sanitizer's allocator) or a reserve is running.
  bool Start(size_t bytes);
  // The reserve over [begin, begin + bytes): the huge-page stretches inside it are advised and
  // made present. False when a reserve is running or none of it is a whole huge page.
  bool Prepare(void* begin, size_t bytes);
  // Ends the thread between two huge pages and waits for it.
  void Stop();
  // Bytes made present so far.
  size_t Present() const { return m_Present.load(); }

 private:
  std::thread m_Thread;
  std::atomic<bool> m_Stop{false};
  std::atomic<size_t> m_Present{0};
};

}  // namespace platform
