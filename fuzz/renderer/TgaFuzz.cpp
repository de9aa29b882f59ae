// Fuzz target: the TGA decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "renderer/ImageFiles.h"

// Decodes the input as an image and reads the result's last byte, so a buffer shorter than its
// reported size is touched past its end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  uint32_t width = 0, height = 0, format = 0;
  int allocated = 0;
  uint8_t* pixels = DecodeTga(file.data(), file.size(), &width, &height, &format, &allocated);
  if (pixels) {
    // The cast widens the product to size_t; 2 x 2 pixels of 4 bytes read index 15.
    volatile uint8_t last = pixels[static_cast<size_t>(width) * height * kPixelFormats[format].bytesPerPixel - 1];
    (void)last;
    FreeDecodedPixels(pixels, allocated);
  }
  return 0;
}
