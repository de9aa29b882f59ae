// Base64 decoding of any text; what decodes re-encodes and decodes to the same bytes.
#include "report/Base64.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes;
  if (!CBase64::Decode(std::string_view(reinterpret_cast<const char*>(data), size), bytes)) return 0;
  std::vector<uint8_t> again;
  const std::string encoded = CBase64::Encode(bytes.data(), bytes.size());
  if (!CBase64::Decode(encoded, again) || again != bytes) abort();
  return 0;
}
