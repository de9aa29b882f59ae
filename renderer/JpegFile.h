// Writes 8-bit RGB pictures as baseline JPEG files through libjpeg (screenshots, bug reports).
#pragma once

#include <cstdint>

class JpegFile {
 public:
  JpegFile() = default;
  ~JpegFile() = default;

  // Rows of width x 3 bytes (R, G, B) from the top. colour 1 writes RGB, colour 0 greyscale
  // (0.299 R + 0.587 G + 0.114 B, truncated). 1 when written; 0 for bad arguments, a file that
  // cannot be created, or a libjpeg error (shown in a "JPEG Fatal Error" box); a failed write
  // leaves no file behind.
  int SaveRGB(const char* path, const uint8_t* data, uint32_t width, uint32_t height, int colour, int quality);
};
