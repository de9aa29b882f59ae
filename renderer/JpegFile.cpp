// Baseline JPEG writer over libjpeg.
#include "renderer/JpegFile.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

#include "platform/sys/Sys.h"

namespace {
// Writes 8-bit RGB rows to a JPEG file through libjpeg. SaveRGB checks its arguments, reduces the
// picture to one grey byte per pixel when no colour is wanted, opens the file and passes the rows
// to Compress. Compress makes the library calls in their required order; a fatal error leaves
// through JpegFatalError, which jumps back into Compress so that SaveRGB gets a plain false and
// deletes the partial file.
struct JpegErrorManager {
  // Must stay the first member: the handler casts the address of base to the whole struct.
  jpeg_error_mgr base;
  jmp_buf jump;
};

void JpegFatalError(j_common_ptr info) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  char message[JMSG_LENGTH_MAX];
  manager->base.format_message(info, message);
  platform::MessageBoxA(nullptr, message, "JPEG Fatal Error", platform::MB_ICONERROR);
  // libjpeg requires that error_exit does not return to it.
  std::longjmp(manager->jump, 1);
}

// Compresses every row; false when libjpeg reported a fatal error.
bool Compress(FILE* file, const uint8_t* rows, uint32_t width, uint32_t height, int colour, int quality) {
  jpeg_compress_struct info;
  JpegErrorManager error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegFatalError;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = width;
  info.image_height = height;
  info.input_components = colour ? 3 : 1;
  info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  // Reads in_color_space, so it comes after that field and before the quality, which it would
  // reset.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(width) * (colour ? 3 : 1);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row[1] = {const_cast<uint8_t*>(rows + info.next_scanline * stride)};
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}
}  // namespace

int JpegFile::SaveRGB(const char* path, const uint8_t* data, uint32_t width, uint32_t height, int colour,
                      int quality) {
  if (!data || width == 0 || height == 0) return 0;
  std::unique_ptr<uint8_t[]> grey;
  const uint8_t* rows = data;
  if (!colour) {
    const size_t count = static_cast<size_t>(width) * height;
    grey.reset(new uint8_t[count]);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = data + i * 3;
      // Pure red gives 0.299 * 255 = 76.245, stored as 76.
      grey[i] = static_cast<uint8_t>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
    }
    rows = grey.get();
  }
  FILE* file = platform::OpenFile(path, "wb");
  if (!file) return 0;
  bool ok = Compress(file, rows, width, height, colour, quality);
  // fclose stands first so that the file is closed after a failed Compress too; its own failure
  // also counts, since it flushes the last bytes.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    if (platform::FileExists(path)) platform::DeleteFileA(path);  // never a device node
    return 0;
  }
  return 1;
}
