// Wrapper of Debian's liblzo2.
#include "net/Lzo.h"

#include "platform/sys/Sys.h"

#include <lzo/lzo1x.h>

// Compresses and expands byte blocks with LZO1X, after a library check that runs once and whose
// result holds for every later call.
bool LzoReady() {
  static const bool ready = [] {
    if (lzo_init() != LZO_E_OK) {
      platform::LogLine("ERROR::LZO library version check failed\n");
      return false;
    }
    return true;
  }();
  return ready;
}

std::vector<uint8_t> LzoWorkMemory() { return std::vector<uint8_t>(LZO1X_1_MEM_COMPRESS); }

// The output size is not checked, so out must hold the worst case, inLength + inLength / 16 + 67
// bytes: 1767 for 1600.
bool LzoCompress(const uint8_t* in, size_t inLength, uint8_t* out, size_t* outLength, void* workMemory) {
  if (!LzoReady()) return false;
  lzo_uint n = 0;
  if (lzo1x_1_compress(in, inLength, out, &n, workMemory) != LZO_E_OK) return false;
  *outLength = n;
  return true;
}

bool LzoDecompress(const uint8_t* in, size_t inLength, uint8_t* out, size_t outCap, size_t* outLength) {
  if (!LzoReady()) return false;
  // Goes in as the capacity and comes back as the bytes written.
  lzo_uint n = outCap;
  if (lzo1x_decompress_safe(in, inLength, out, &n, nullptr) != LZO_E_OK) return false;
  *outLength = n;
  return true;
}
