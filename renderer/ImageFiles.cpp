// TGA files, pixel conversions and surface helpers.
#include "renderer/ImageFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/MathLib.h"
#include "renderer/Log.h"

using namespace platform;
using namespace platform::gfx;

// Moves texture pixels between TGA files, packed 16- and 32-bit layouts and Direct3D surfaces.
// Decoding yields tightly packed top-down rows plus an index into this table, the row layout that
// the level fillers clip and copy into a locked level by its pitch. Saving runs the other way: a
// surface is brought into system memory if it is not there already, locked, and written row by row
// from the bottom up. Conversions and fading share one pair of channel scalers, so their rounding
// agrees. Apart from the log, no state is kept between calls; this table is constant.
const PixelFormatEntry kPixelFormats[kPixelFormatCount] = {
    {D3DFMT_A8R8G8B8, 4, 8}, {D3DFMT_X8R8G8B8, 4, 0}, {D3DFMT_X1R5G5B5, 2, 0}, {D3DFMT_A1R5G5B5, 2, 1},
    {D3DFMT_A4R4G4B4, 2, 4}, {D3DFMT_R5G6B5, 2, 0},   {D3DFMT_DXT1, 4, 0},     {D3DFMT_DXT2, 4, 0},
    {D3DFMT_DXT3, 4, 0},     {D3DFMT_DXT4, 4, 0},     {D3DFMT_DXT5, 4, 0},
};

// Several rows share a size and alpha count, so the first match wins and the table order matters:
// (4, 0) gives index 1, X8R8G8B8, although the DXT rows also hold 4 and 0, and (2, 0) gives
// X1R5G5B5, not R5G6B5.
uint32_t FindPixelFormat(uint32_t bytesPerPixel, uint32_t alphaBits) {
  for (uint32_t i = 0; i < kPixelFormatCount; ++i)
    if (kPixelFormats[i].bytesPerPixel == bytesPerPixel && kPixelFormats[i].alphaBits == alphaBits) return i;
  return kNoPixelFormat;
}

// Returns a pointer into the constant table, so the caller must not free it; null means the format
// has no row.
const PixelFormatEntry* FindPixelFormatEntry(D3DFORMAT format) {
  for (const PixelFormatEntry& entry : kPixelFormats)
    if (entry.format == format) return &entry;
  return nullptr;
}

namespace {
// Reciprocal of the largest value a channel of that width holds: 1/15, 1/31, 1/63, and 1/255 for 8
// bits. Any other width also falls to 1/255, so a new channel width needs its own case here.
float ChannelFactor(uint32_t bits) {
  switch (bits) {
    case 4: return 0.06666667f;
    case 5: return 0.032258064f;
    case 6: return 0.015873017f;
    default: return 0.003921569f;
  }
}
}  // namespace

// Scales by 255 over the channel's maximum instead of shifting, so full intensity stays full:
// 4-bit 15 becomes 255 and 4-bit 8 becomes 136. The value must already be masked to `bits`, as
// nothing is clamped.
uint32_t WidenChannel(uint32_t value, uint32_t bits) {
  return static_cast<uint32_t>(RoundToInt(static_cast<float>(value) * 255.0f * ChannelFactor(bits)));
}

// The inverse scaling, from 0..255 to 0..2^bits - 1. With 5 bits, 255 gives 31 and 128 gives 128 x
// 31 / 255 = 15.56, so 16. Callers shift the result straight into a packed pixel, so an input
// above 255 would spill into the neighbouring channel.
uint32_t NarrowChannel(uint32_t value, uint32_t bits) {
  return static_cast<uint32_t>(
      RoundToInt(static_cast<float>(value) * static_cast<float>((1u << bits) - 1) * ChannelFactor(8)));
}

// ---- TGA writing -------------------------------------------------------------------------

namespace {
constexpr size_t kTgaHeaderSize = 18;

// Fields left at zero mean no id text, no colour map and an origin at 0, 0. Type 2 is uncompressed
// true colour. The last byte holds the alpha bit count in its low four bits; its 0x20 bit stays
// clear, which declares the bottom row first and must agree with the row order of WriteTgaFile.
void FillTgaHeader(uint8_t* header, uint32_t width, uint32_t height, uint32_t bits, uint32_t alphaBits) {
  std::memset(header, 0, kTgaHeaderSize);
  header[2] = 2;
  StoreU16LE(header + 12, static_cast<uint16_t>(width));
  StoreU16LE(header + 14, static_cast<uint16_t>(height));
  header[16] = static_cast<uint8_t>(bits);
  header[17] = static_cast<uint8_t>(alphaBits);
}

// Writes the header and the rows bottom-up; `row` fills a row buffer for a given source row.
template <class RowFn>
HRESULT WriteTgaFile(const char* path, uint32_t width, uint32_t height, uint32_t bits, uint32_t alphaBits,
                     RowFn row) {
  // The header stores each side in 16 bits, so a larger image would be written with a truncated
  // size. Checked before the file is opened, so an existing file at `path` is left alone.
  if (width > 0xFFFF || height > 0xFFFF) return E_FAIL;
  FILE* file = OpenFile(path, "wb");
  if (!file) return E_FAIL;
  uint8_t header[kTgaHeaderSize];
  FillTgaHeader(header, width, height, bits, alphaBits);
  bool ok = std::fwrite(header, 1, sizeof(header), file) == sizeof(header);
  std::vector<uint8_t> buffer(static_cast<size_t>(width) * (bits / 8));
  // Runs from height - 1 down to 0; the test comes before the decrement, so the unsigned counter
  // ends cleanly and a height of 0 writes only the header. A failed write stops the loop.
  for (uint32_t y = height; ok && y-- > 0;) {
    row(y, buffer.data());
    ok = buffer.empty() || std::fwrite(buffer.data(), 1, buffer.size(), file) == buffer.size();
  }
  // fclose comes first in the expression so that the file is closed even after a failed write. Its
  // result counts too, because buffered bytes may reach the disk only here.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    // Must follow fclose: Windows does not normally delete a file that is still open through the C
    // runtime. Removing it keeps a truncated image from being taken for a finished one.
    DeleteFileA(path);
    return E_FAIL;
  }
  return S_OK;
}

// Red and blue already have 5 bits and only move; green goes from 6 to 8 to 5 bits. Pure green
// 0x07E0 holds 63, which widens to 255 and narrows to 31, giving 0x83E0. The top bit is set so
// that the pixel is opaque.
uint16_t Rgb565To1555(uint16_t pixel) {
  const uint32_t red = (pixel >> 11) & 31;
  const uint32_t green = NarrowChannel(WidenChannel((pixel >> 5) & 63, 6), 5);
  const uint32_t blue = pixel & 31;
  return static_cast<uint16_t>(0x8000u | (red << 10) | (green << 5) | blue);
}
}  // namespace

// `pitch` is the distance in bytes between source rows and may exceed width x 4; the padding is
// not written. The four bytes of a pixel are copied unchanged, as a 32-bit TGA also stores B, G,
// R, A.
HRESULT WriteTga32(const char* path, const void* pixels, uint32_t width, uint32_t height, uint32_t pitch) {
  const auto* source = static_cast<const uint8_t*>(pixels);
  return WriteTgaFile(path, width, height, 32, 8, [&](uint32_t y, uint8_t* out) {
    std::memcpy(out, source + static_cast<size_t>(y) * pitch, static_cast<size_t>(width) * 4);
  });
}

// `alphaBits` also selects the source layout: 0 means 5-6-5, which is converted to 1-5-5-5 and
// declared with 1 alpha bit, since 16-bit TGA has no 6-bit green. Any other value copies the rows
// unchanged and goes into the header as it is.
HRESULT WriteTga16(const char* path, const void* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                   uint32_t alphaBits) {
  const auto* source = static_cast<const uint8_t*>(pixels);
  const bool from565 = alphaBits == 0;
  return WriteTgaFile(path, width, height, 16, from565 ? 1 : alphaBits, [&](uint32_t y, uint8_t* out) {
    const uint8_t* row = source + static_cast<size_t>(y) * pitch;
    if (!from565) {
      std::memcpy(out, row, static_cast<size_t>(width) * 2);
      return;
    }
    for (uint32_t x = 0; x < width; ++x) StoreU16LE(out + x * 2, Rgb565To1555(LoadU16LE(row + x * 2)));
  });
}

HRESULT SaveSurfaceAsTga(Device* device, Surface* surface, const char* path) {
  if (!surface) return E_FAIL;
  D3DSURFACE_DESC desc{};
  if (Failed(surface->GetDesc(&desc))) return E_FAIL;
  Surface* readable = surface;
  Surface* copy = nullptr;
  // GetRenderTargetData needs a system-memory target of the same size and format, hence the copy
  // made from `desc`. A surface already in system memory is locked directly, and `device` may then
  // be null.
  if (desc.Pool != D3DPOOL_SYSTEMMEM) {
    if (!device ||
        Failed(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy)))
      return E_FAIL;
    if (Failed(device->GetRenderTargetData(surface, copy))) {
      copy->Release();
      return E_FAIL;
    }
    readable = copy;
  }
  HRESULT result = E_FAIL;
  D3DLOCKED_RECT locked{};
  if (Succeeded(readable->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    // The rows are written from the locked memory without touching it (conversions go to a
    // row buffer), so a read-only lock is never written through.
    const uint32_t pitch = static_cast<uint32_t>(locked.Pitch);
    // Formats without a case keep `result` at E_FAIL and no file is created, yet still pass
    // through the unlock and release below. The last argument of WriteTga16 is 0 only for 5-6-5,
    // which turns its conversion on.
    switch (desc.Format) {
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8: result = WriteTga32(path, locked.pBits, desc.Width, desc.Height, pitch); break;
      case D3DFMT_R5G6B5: result = WriteTga16(path, locked.pBits, desc.Width, desc.Height, pitch, 0); break;
      case D3DFMT_A4R4G4B4: result = WriteTga16(path, locked.pBits, desc.Width, desc.Height, pitch, 4); break;
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5: result = WriteTga16(path, locked.pBits, desc.Width, desc.Height, pitch, 1); break;
      default: break;
    }
    readable->UnlockRect();
  }
  // Only the temporary copy is released; the reference to `surface` stays with the caller.
  if (copy) copy->Release();
  return result;
}

// ---- TGA decoding ------------------------------------------------------------------------

namespace {
// Returns null so that DecodeTga can log and leave in one statement.
uint8_t* RefuseTga(const char* why, uint32_t value) {
  LogPrintLevel(&g_RendererLog, 2, "ERROR::TGA image refused: %s (%u)\n", why, value);
  return nullptr;
}
}  // namespace

// The result is either a new array or, for 32-bit images, a pointer into `data`, which must then
// outlive it; pass it with `allocated` to FreeDecodedPixels. On refusal the result is null, the
// size is 0 and the index is kNoPixelFormat, and freeing is still harmless because deleting null
// does nothing.
uint8_t* DecodeTga(uint8_t* data, size_t size, uint32_t* width, uint32_t* height, uint32_t* formatIndex,
                   int* allocated) {
  *allocated = 1;
  *width = *height = 0;
  *formatIndex = kNoPixelFormat;
  if (!data || size < kTgaHeaderSize) return RefuseTga("file shorter than its header", static_cast<uint32_t>(size));
  const uint32_t idLength = data[0];
  if (data[1] != 0) return RefuseTga("colour-mapped image", data[1]);
  if (data[2] != 2) return RefuseTga("image type is not uncompressed true colour", data[2]);
  const uint32_t w = LoadU16LE(data + 12);
  const uint32_t h = LoadU16LE(data + 14);
  const uint32_t depth = data[16];
  const uint32_t descriptor = data[17];
  if (depth != 16 && depth != 24 && depth != 32) return RefuseTga("unsupported depth", depth);
  if (w == 0 || h == 0) return RefuseTga("empty image", w * h);
  // The id text lies between header and pixels, its length being the first header byte.
  const size_t offset = kTgaHeaderSize + idLength;
  const size_t pixelBytes = static_cast<size_t>(w) * h * (depth / 8);
  // `size < offset` is tested first because the unsigned subtraction would otherwise wrap to a
  // huge number. A 2x2 24-bit image without id needs 18 + 12 = 30 bytes; extra bytes at the end
  // are accepted.
  if (size < offset || size - offset < pixelBytes) return RefuseTga("file shorter than its pixels", static_cast<uint32_t>(size));
  uint8_t* source = data + offset;
  uint8_t* pixels = nullptr;
  uint32_t bytes = 4;
  if (depth == 16) {
    // The low four descriptor bits are the alpha count: 0 gives X1R5G5B5, 1 gives A1R5G5B5 and 4
    // gives A4R4G4B4. Other counts have no 2-byte row in the table and are refused before anything
    // is allocated.
    const uint32_t index = FindPixelFormat(2, descriptor & 15);
    if (index == kNoPixelFormat) return RefuseTga("unsupported 16-bit alpha bits", descriptor & 15);
    bytes = 2;
    pixels = new uint8_t[pixelBytes];
    std::memcpy(pixels, source, pixelBytes);
    *formatIndex = index;
  } else if (depth == 32) {
    // No copy is made, so the row flip below rewrites the caller's file buffer in place. Decoding
    // the same buffer a second time would flip it back.
    pixels = source;
    *allocated = 0;
    *formatIndex = FindPixelFormat(4, 8);
  } else {
    // Direct3D gets a 4-byte X8R8G8B8 pixel here, so the three bytes B, G, R are spread out and
    // the unused fourth is set to 0.
    pixels = new uint8_t[static_cast<size_t>(w) * h * 4];
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
      std::memcpy(pixels + i * 4, source + i * 3, 3);
      pixels[i * 4 + 3] = 0;
    }
    *formatIndex = FindPixelFormat(4, 0);
  }
  // Bit 0x20 set means the top row comes first. Without it the file is bottom-up, and the rows are
  // reversed to the top-down order that callers get. `bytes` is the size of a decoded pixel, not
  // of one in the file: 4 for a 24-bit image.
  if ((descriptor & 0x20) == 0) FlipRows(pixels, w, h, bytes);
  *width = w;
  *height = h;
  return pixels;
}

// `allocated` must be the value DecodeTga returned with these pixels: when it is 0 they belong to
// the file buffer and must not be deleted here.
void FreeDecodedPixels(uint8_t* pixels, int allocated) {
  if (allocated) delete[] pixels;
}

// ---- Pixel conversions -------------------------------------------------------------------

std::unique_ptr<uint16_t[]> ConvertRgba8To1555(const uint8_t* pixels, uint32_t width, uint32_t height) {
  const size_t count = static_cast<size_t>(width) * height;
  std::unique_ptr<uint16_t[]> out(new uint16_t[count]);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels + i * 4;
    // Reads B, G, R, A bytes. One alpha bit remains, and any alpha above 0 sets it: R 255 with
    // alpha 1 and no green or blue becomes 0x8000 | 31 << 10 = 0xFC00.
    out[i] = static_cast<uint16_t>((p[3] ? 0x8000u : 0u) | (NarrowChannel(p[2], 5) << 10) |
                                   (NarrowChannel(p[1], 5) << 5) | NarrowChannel(p[0], 5));
  }
  return out;
}

// Keeps the top-left pixel of each 2x2 group without averaging, so it works for any pixel size,
// packed 16-bit ones included. An odd last column or row is dropped: 5x3 becomes 2x1. A side below
// 2 gives null. The source rows must be tightly packed.
std::unique_ptr<uint8_t[]> HalfSizePixels(const uint8_t* pixels, uint32_t width, uint32_t height,
                                          uint32_t bytesPerPixel) {
  const uint32_t halfWidth = width / 2;
  const uint32_t halfHeight = height / 2;
  if (halfWidth == 0 || halfHeight == 0) return nullptr;
  std::unique_ptr<uint8_t[]> out(new uint8_t[static_cast<size_t>(halfWidth) * halfHeight * bytesPerPixel]);
  for (uint32_t y = 0; y < halfHeight; ++y)
    for (uint32_t x = 0; x < halfWidth; ++x)
      std::memcpy(out.get() + (static_cast<size_t>(y) * halfWidth + x) * bytesPerPixel,
                  pixels + (static_cast<size_t>(y) * 2 * width + x * 2) * bytesPerPixel, bytesPerPixel);
  return out;
}

// Swaps rows from both ends towards the middle, in place and without a spare buffer. With an odd
// height the middle row stays: for 3 rows only 0 and 2 change places. Rows must be tightly packed.
void FlipRows(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel) {
  const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
  for (uint32_t i = 0; i < height / 2; ++i)
    std::swap_ranges(pixels + i * rowBytes, pixels + (i + 1) * rowBytes, pixels + (height - 1 - i) * rowBytes);
}

// Both pitches are in bytes, `width` in pixels. Padding at the end of destination rows is left
// untouched, and the two areas must not overlap because memcpy is used.
void CopyRows(uint8_t* destination, const uint8_t* source, uint32_t destinationPitch, uint32_t sourcePitch,
              uint32_t width, uint32_t rows, uint32_t bytesPerPixel) {
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(destination + static_cast<size_t>(y) * destinationPitch, source + static_cast<size_t>(y) * sourcePitch,
                static_cast<size_t>(width) * bytesPerPixel);
}

// ---- Texture levels ----------------------------------------------------------------------

HRESULT FillTextureLevel(Texture* texture, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t level,
                         uint32_t bytesPerPixel) {
  if (!texture || !pixels) return E_FAIL;
  D3DSURFACE_DESC desc{};
  if (Failed(texture->GetLevelDesc(level, &desc))) return E_FAIL;
  D3DLOCKED_RECT locked{};
  if (Failed(texture->LockRect(level, &locked, nullptr, D3DLOCK_NOSYSLOCK))) return E_FAIL;
  // Clipping to the level's real size keeps the copy inside the locked memory when the image is
  // larger; when it is smaller, the rest of the level keeps its contents.
  const uint32_t columns = std::min(width, desc.Width);
  const uint32_t rows = std::min(height, desc.Height);
  // Guards against a `bytesPerPixel` wider than the texture's own format, where a row would run
  // past the pitch. The product is taken in 64 bits so that it cannot wrap.
  if (static_cast<uint64_t>(columns) * bytesPerPixel <= static_cast<uint32_t>(locked.Pitch))
    CopyRows(static_cast<uint8_t*>(locked.pBits), pixels, static_cast<uint32_t>(locked.Pitch), width * bytesPerPixel,
             columns, rows, bytesPerPixel);
  texture->UnlockRect(level);
  return S_OK;
}

// The six faces lie side by side in one strip, in Direct3D face order. With a strip 384 wide a
// face is 64 wide, so face 2 starts at pixel 128, byte 512 for 4-byte pixels. Stepping by the
// whole strip's row size leads to the next row of the same face. If a lock fails, the faces before
// it stay filled.
HRESULT FillCubeTextureLevel(CubeTexture* texture, const uint8_t* pixels, uint32_t stripWidth, uint32_t height,
                             uint32_t level, uint32_t bytesPerPixel) {
  if (!texture || !pixels) return E_FAIL;
  const uint32_t faceWidth = stripWidth / 6;
  D3DSURFACE_DESC desc{};
  if (Failed(texture->GetLevelDesc(level, &desc))) return E_FAIL;
  const uint32_t columns = std::min(faceWidth, desc.Width);
  const uint32_t rows = std::min(height, desc.Height);
  for (uint32_t face = 0; face < 6; ++face) {
    D3DLOCKED_RECT locked{};
    if (Failed(texture->LockRect(face, level, &locked, nullptr, D3DLOCK_NOSYSLOCK))) return E_FAIL;
    CopyRows(static_cast<uint8_t*>(locked.pBits), pixels + static_cast<size_t>(face) * faceWidth * bytesPerPixel,
             static_cast<uint32_t>(locked.Pitch), stripWidth * bytesPerPixel, columns, rows, bytesPerPixel);
    texture->UnlockRect(face, level);
  }
  return S_OK;
}

// UpdateSurface copies from system memory to the default pool without converting, so the textures
// must have such pools and the same format. A null rectangle means the whole surface, a null point
// its top-left corner.
HRESULT CopySurfaceLevel(Device* device, Texture* destination, Texture* source, uint32_t level,
                         const RECT* sourceRect, const POINT* destinationPoint) {
  if (!device || !destination || !source) return E_FAIL;
  Surface* from = nullptr;
  Surface* to = nullptr;
  HRESULT result = source->GetSurfaceLevel(level, &from);
  if (Succeeded(result)) result = destination->GetSurfaceLevel(level, &to);
  if (Succeeded(result)) result = device->UpdateSurface(from, sourceRect, to, destinationPoint);
  // GetSurfaceLevel adds a reference, so whichever surfaces were obtained are released on success
  // and failure alike.
  if (from) from->Release();
  if (to) to->Release();
  return result;
}

// Fills a system-memory surface of the same size and format and uploads it, so `surface` itself
// need not be lockable. `pixelValue` must already be in the surface's format; its low
// `bytesPerPixel` bytes are used, low byte first, so 0xF800 with 2 bytes is stored as 00 F8.
HRESULT FillSurfaceColour(Device* device, Surface* surface, uint32_t pixelValue, uint32_t bytesPerPixel) {
  if (!device || !surface || bytesPerPixel == 0 || bytesPerPixel > 4) return E_FAIL;
  D3DSURFACE_DESC desc{};
  if (Failed(surface->GetDesc(&desc))) return E_FAIL;
  Surface* temporary = nullptr;
  if (Failed(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &temporary)))
    return E_FAIL;
  HRESULT result = E_FAIL;
  D3DLOCKED_RECT locked{};
  if (Succeeded(temporary->LockRect(&locked, nullptr, D3DLOCK_NOSYSLOCK))) {
    uint8_t value[4];
    StoreU32LE(value, pixelValue);
    // Limits the fill to the pixels that fit in one pitch, in case `bytesPerPixel` is larger than
    // the format's own.
    const uint32_t columns = std::min<uint32_t>(desc.Width, static_cast<uint32_t>(locked.Pitch) / bytesPerPixel);
    for (uint32_t y = 0; y < desc.Height; ++y) {
      uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      for (uint32_t x = 0; x < columns; ++x) std::memcpy(row + x * bytesPerPixel, value, bytesPerPixel);
    }
    temporary->UnlockRect();
    result = Succeeded(device->UpdateSurface(temporary, nullptr, surface, nullptr)) ? S_OK : E_FAIL;
  }
  temporary->Release();
  return result;
}

// ---- Fading detail levels ----------------------------------------------------------------

namespace {
// Linear blend, truncated: 200 towards 100 at v = 0.25 is 150 + 25 = 175. `v` must lie in 0..1,
// which keeps the result between the two ends and within 8 bits.
uint32_t Fade(uint32_t channel, uint32_t target, float v) {
  return static_cast<uint32_t>(static_cast<float>(channel) * (1.0f - v) + static_cast<float>(target) * v);
}

// Fades one locked level; false for a 2-byte format it cannot fade.
bool FadeLevel(uint8_t* bits, int pitch, uint32_t width, uint32_t height, D3DFORMAT format, uint32_t bytes,
               uint32_t colour, float v) {
  // `colour` is packed as A, R, G, B from the top byte down, while 4-byte pixels lie in memory as
  // B, G, R, A; hence the reversed order below.
  const uint32_t a = colour >> 24, r = (colour >> 16) & 255, g = (colour >> 8) & 255, b = colour & 255;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = bits + static_cast<size_t>(y) * pitch;
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = row + x * bytes;
      if (bytes == 4) {
        p[0] = static_cast<uint8_t>(Fade(p[0], b, v));
        p[1] = static_cast<uint8_t>(Fade(p[1], g, v));
        p[2] = static_cast<uint8_t>(Fade(p[2], r, v));
        p[3] = static_cast<uint8_t>(Fade(p[3], a, v));
        continue;
      }
      const uint32_t pixel = LoadU16LE(p);
      uint32_t out;
      if (format == D3DFMT_A4R4G4B4) {
        // Packed channels are widened to 8 bits, blended with the 8-bit target and narrowed again,
        // so the same `colour` works for any of the formats handled.
        out = NarrowChannel(Fade(WidenChannel(pixel >> 12, 4), a, v), 4) << 12 |
              NarrowChannel(Fade(WidenChannel((pixel >> 8) & 15, 4), r, v), 4) << 8 |
              NarrowChannel(Fade(WidenChannel((pixel >> 4) & 15, 4), g, v), 4) << 4 |
              NarrowChannel(Fade(WidenChannel(pixel & 15, 4), b, v), 4);
      } else if (format == D3DFMT_A1R5G5B5) {
        // The single alpha bit stays set as long as the blended alpha is not 0: from 255 towards 0
        // at v = 0.5 it is 127, so the pixel stays opaque.
        out = (Fade((pixel & 0x8000) ? 255 : 0, a, v) ? 0x8000u : 0u) |
              NarrowChannel(Fade(WidenChannel((pixel >> 10) & 31, 5), r, v), 5) << 10 |
              NarrowChannel(Fade(WidenChannel((pixel >> 5) & 31, 5), g, v), 5) << 5 |
              NarrowChannel(Fade(WidenChannel(pixel & 31, 5), b, v), 5);
      } else {
        // Reached at the first pixel, before anything is stored, so a refused level is unchanged.
        return false;
      }
      StoreU16LE(p, static_cast<uint16_t>(out));
    }
  }
  return true;
}
}  // namespace

// Level 0 keeps its pixels; the fade grows evenly until the last level is wholly `colour`. `width`
// and `height` are those of level 0. On failure the levels already done stay faded.
HRESULT FadeMipLevels(Texture* texture, uint32_t width, uint32_t height, uint32_t levels, uint32_t colour) {
  if (!texture) return E_FAIL;
  for (uint32_t level = 1; level < levels; ++level) {
    width /= 2;
    height /= 2;
    D3DSURFACE_DESC desc{};
    if (Failed(texture->GetLevelDesc(level, &desc))) return E_FAIL;
    D3DLOCKED_RECT locked{};
    if (Failed(texture->LockRect(level, &locked, nullptr, D3DLOCK_NOSYSLOCK))) return E_FAIL;
    // With 5 levels, v runs 0.25, 0.5, 0.75, 1. The loop body needs `levels` of at least 2, so the
    // divisor is never 0.
    const float v = static_cast<float>(level) / static_cast<float>(levels - 1);
    // The size alone cannot tell blocks from pixels, since the table gives the DXT formats 4 bytes
    // too; hence the separate compression test.
    const PixelFormatEntry* entry = FindPixelFormatEntry(desc.Format);
    // Compressed levels are blocks, not pixels: they stay as they are.
    if (entry && !IsCompressedFormat(desc.Format) && (entry->bytesPerPixel == 2 || entry->bytesPerPixel == 4)) {
      const uint32_t columns = std::min(width, desc.Width);
      const uint32_t rows = std::min(height, desc.Height);
      if (!FadeLevel(static_cast<uint8_t*>(locked.pBits), locked.Pitch, columns, rows, desc.Format,
                     entry->bytesPerPixel, colour, v)) {
        // The level is still locked here and must be unlocked before leaving.
        texture->UnlockRect(level);
        return E_FAIL;
      }
    }
    texture->UnlockRect(level);
  }
  return S_OK;
}

bool RowToArgb32(const uint8_t* row, D3DFORMAT format, uint32_t width, uint8_t* out) {
  // Relies on the numeric order of the D3DFORMAT values: between these two ends lie only X8R8G8B8,
  // R5G6B5, X1R5G5B5 and A1R5G5B5, and 5-6-5 is excluded by name.
  if (format < D3DFMT_A8R8G8B8 || format > D3DFMT_A4R4G4B4 || format == D3DFMT_R5G6B5) return false;
  for (uint32_t x = 0; x < width; ++x, out += 4) {
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
      std::memcpy(out, row + x * 4, 4);
      // The X byte has no defined meaning, so it is replaced by full opacity.
      if (format == D3DFMT_X8R8G8B8) out[3] = 255;
      continue;
    }
    const uint32_t p = LoadU16LE(row + x * 2);
    if (format == D3DFMT_A4R4G4B4) {
      out[0] = static_cast<uint8_t>(WidenChannel(p & 15, 4));
      out[1] = static_cast<uint8_t>(WidenChannel((p >> 4) & 15, 4));
      out[2] = static_cast<uint8_t>(WidenChannel((p >> 8) & 15, 4));
      out[3] = static_cast<uint8_t>(WidenChannel(p >> 12, 4));
    } else {
      out[0] = static_cast<uint8_t>(WidenChannel(p & 31, 5));
      out[1] = static_cast<uint8_t>(WidenChannel((p >> 5) & 31, 5));
      out[2] = static_cast<uint8_t>(WidenChannel((p >> 10) & 31, 5));
      // X1R5G5B5 ignores its top bit and is always opaque; A1R5G5B5 maps the bit to 0 or 255.
      out[3] = (format == D3DFMT_X1R5G5B5 || (p & 0x8000)) ? 255 : 0;
    }
  }
  return true;
}

// Locks `surface` directly, so it must be lockable; unlike SaveSurfaceAsTga, no system-memory copy
// is made. The result is packed at width x 4 bytes per row, and `pixels` is replaced only on
// success.
HRESULT SurfaceToArgb32(Surface* surface, std::unique_ptr<uint8_t[]>* pixels) {
  if (!surface || !pixels) return E_FAIL;
  D3DSURFACE_DESC desc{};
  if (Failed(surface->GetDesc(&desc))) return E_FAIL;
  const D3DFORMAT format = desc.Format;
  // The same test as in RowToArgb32, made before locking, which is why the result of that call can
  // be ignored below. Keep the two in step when adding a format.
  if (format < D3DFMT_A8R8G8B8 || format > D3DFMT_A4R4G4B4 || format == D3DFMT_R5G6B5) return E_FAIL;
  D3DLOCKED_RECT locked{};
  if (Failed(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return E_FAIL;
  std::unique_ptr<uint8_t[]> out(new uint8_t[static_cast<size_t>(desc.Width) * desc.Height * 4]);
  for (uint32_t y = 0; y < desc.Height; ++y)
    RowToArgb32(static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch, format, desc.Width,
                out.get() + static_cast<size_t>(y) * desc.Width * 4);
  surface->UnlockRect();
  *pixels = std::move(out);
  return S_OK;
}
