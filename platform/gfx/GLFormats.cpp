// Texture format table and CPU conversions.
#include "platform/gfx/GLFormats.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/GfxTables.h"

namespace platform::gfx::gl {
namespace {

// Maps Direct3D texture formats to the GL formats that hold them, and decodes on the CPU those
// that are not passed to GL as they are. LookupTexFormat finds a format's row, which gives the GL
// storage and transfer formats, the conversion needed and the channel swizzle. ConvertForUpload
// turns an image into tightly packed RGBA, as bytes or as floats according to that row, and leaves
// DXT data to the block decoder. The small helpers widen bit fields to full range. Nothing here
// keeps state between calls.
constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, Z = GL_ZERO, O = GL_ONE;

struct Row {
  D3DFORMAT d3d;
  TexFormat gl;
};

// The swizzle makes GL's channels read as Direct3D expects: a format without alpha reads one, L8
// spreads red over the colours, and A8 moves red to alpha over black. Compressed rows carry no
// transfer format or type. A row marked with a conversion must name the layout that
// ConvertForUpload writes, RGBA bytes or RGBA floats.
const Row kTable[] = {
    {D3DFMT_A8R8G8B8, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, Convert::None, {R, G, B, A}}},
    {D3DFMT_X8R8G8B8, {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false, Convert::None, {R, G, B, O}}},
    {D3DFMT_R8G8B8, {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false, Convert::None, {R, G, B, O}}},
    {D3DFMT_R5G6B5, {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, Convert::None, {R, G, B, O}}},
    {D3DFMT_X1R5G5B5, {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, Convert::None, {R, G, B, O}}},
    {D3DFMT_A1R5G5B5, {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, Convert::None, {R, G, B, A}}},
    {D3DFMT_A4R4G4B4, {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, Convert::None, {R, G, B, A}}},
    {D3DFMT_X4R4G4B4, {GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, Convert::None, {R, G, B, O}}},
    {D3DFMT_R3G3B2, {GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, false, Convert::None, {R, G, B, O}}},
    {D3DFMT_A8R3G3B2, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, Convert::ToRgba8, {R, G, B, A}}},
    {D3DFMT_A8, {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, Convert::None, {Z, Z, Z, R}}},
    {D3DFMT_A2B10G10R10, {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false, Convert::None, {R, G, B, A}}},
    {D3DFMT_A2R10G10B10, {GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, false, Convert::None, {R, G, B, A}}},
    {D3DFMT_A8B8G8R8, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, Convert::None, {R, G, B, A}}},
    {D3DFMT_X8B8G8R8, {GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE, false, Convert::None, {R, G, B, O}}},
    {D3DFMT_G16R16, {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, false, Convert::None, {R, G, O, O}}},
    {D3DFMT_A16B16G16R16, {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, false, Convert::None, {R, G, B, A}}},
    {D3DFMT_L8, {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, Convert::None, {R, R, R, O}}},
    {D3DFMT_A8L8, {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false, Convert::None, {R, R, R, G}}},
    {D3DFMT_A4L4, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, Convert::ToRgba8, {R, G, B, A}}},
    {D3DFMT_V8U8, {GL_RG8_SNORM, GL_RG, GL_BYTE, false, Convert::None, {R, G, O, O}}},
    {D3DFMT_Q8W8V8U8, {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, false, Convert::None, {R, G, B, A}}},
    {D3DFMT_V16U16, {GL_RG16_SNORM, GL_RG, GL_SHORT, false, Convert::None, {R, G, O, O}}},
    {D3DFMT_L6V5U5, {GL_RGBA32F, GL_RGBA, GL_FLOAT, false, Convert::ToFloat4, {R, G, B, A}}},
    {D3DFMT_X8L8V8U8, {GL_RGBA32F, GL_RGBA, GL_FLOAT, false, Convert::ToFloat4, {R, G, B, A}}},
    {D3DFMT_A2W10V10U10, {GL_RGBA32F, GL_RGBA, GL_FLOAT, false, Convert::ToFloat4, {R, G, B, A}}},
    {D3DFMT_UYVY, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, Convert::ToRgba8, {R, G, B, O}}},
    {D3DFMT_YUY2, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, Convert::ToRgba8, {R, G, B, O}}},
    {D3DFMT_DXT1, {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, Convert::None, {R, G, B, A}}},
    {D3DFMT_DXT2, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, Convert::ToRgba8, {R, G, B, A}}},
    {D3DFMT_DXT3, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, Convert::None, {R, G, B, A}}},
    {D3DFMT_DXT4, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, Convert::ToRgba8, {R, G, B, A}}},
    {D3DFMT_DXT5, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, Convert::None, {R, G, B, A}}},
};

// Scales to 0..255 with rounding to nearest, so zero and the field's maximum map exactly: 5-bit 16
// gives (4080 + 15) / 31 = 132, and 31 gives 255. The value must already be masked to its width.
uint8_t Expand(uint32_t value, int bits) {
  const uint32_t max = (1u << bits) - 1;
  return static_cast<uint8_t>((value * 255 + max / 2) / max);
}

// Shifting the field to the top and back down extends its sign. For 5 bits, 15 gives 1.0 and 31
// gives -1/15, while 16 is -16/15 and is clamped to -1.
float Signed(uint32_t value, int bits) {
  const int shift = 32 - bits;
  const int32_t v = static_cast<int32_t>(value << shift) >> shift;
  const float max = static_cast<float>((1 << (bits - 1)) - 1);
  return std::max(-1.0f, static_cast<float>(v) / max);
}

// Red is in the top five bits, so 0xF800 gives 255, 0, 0 with full alpha.
void Color565(uint16_t c, uint8_t out[4]) {
  out[0] = Expand((c >> 11) & 31, 5);
  out[1] = Expand((c >> 5) & 63, 6);
  out[2] = Expand(c & 31, 5);
  out[3] = 255;
}

// Clamping comes before the half is added, so the largest sum is 255.5, which truncates to 255 and
// cannot wrap.
uint8_t ClampByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

void YuvToRgba(int y, int u, int v, uint8_t* out) {
  // Video-range YUV: with u and v at 128, y = 16 gives black, and y = 235 gives 219 * 1.164 =
  // 254.9, rounded to 255.
  const float c = static_cast<float>(y - 16) * 1.164f, d = static_cast<float>(u - 128),
              e = static_cast<float>(v - 128);
  out[0] = ClampByte(c + 1.596f * e);
  out[1] = ClampByte(c - 0.392f * d - 0.813f * e);
  out[2] = ClampByte(c + 2.017f * d);
  out[3] = 255;
}

// Here pitch is the length of a row of blocks, not of texels. The output must already hold width *
// height * 4 bytes.
void DecodeDxtImage(D3DFORMAT format, const uint8_t* source, UINT pitch, UINT width, UINT height,
                    std::vector<uint8_t>* out) {
  const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  uint8_t texels[64];
  for (UINT by = 0; by < (height + 3) / 4; ++by) {
    for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
      DecodeDxtBlock(format, source + by * pitch + bx * blockBytes, texels);
      // Blocks at the right and bottom edges are cut to the image: at 6x5 the last of the 2x2
      // blocks supplies two columns of one row.
      for (UINT y = 0; y < 4 && by * 4 + y < height; ++y) {
        for (UINT x = 0; x < 4 && bx * 4 + x < width; ++x) {
          std::memcpy(out->data() + ((by * 4 + y) * width + bx * 4 + x) * 4, texels + (y * 4 + x) * 4, 4);
        }
      }
    }
  }
}

}  // namespace

// Returns false for a format without a row and leaves out as it was.
bool LookupTexFormat(D3DFORMAT format, TexFormat* out) {
  for (const Row& row : kTable) {
    if (row.d3d == format) {
      *out = row.gl;
      return true;
    }
  }
  return false;
}

// Narrower than the texture table: R8G8B8 and the luminance formats, for example, can be textures
// but not render targets.
bool IsRenderTargetFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8:
    case D3DFMT_A2R10G10B10: case D3DFMT_A2B10G10R10: case D3DFMT_A16B16G16R16: case D3DFMT_G16R16:
      return true;
    default:
      return false;
  }
}

void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint8_t rgba[64]) {
  // A DXT1 block is just the 8 colour bytes; in the other formats 8 alpha bytes come first.
  const uint8_t* colorBlock = format == D3DFMT_DXT1 ? block : block + 8;
  const uint16_t c0 = LoadU16LE(colorBlock);
  const uint16_t c1 = LoadU16LE(colorBlock + 2);
  uint8_t palette[4][4];
  Color565(c0, palette[0]);
  Color565(c1, palette[1]);
  // In DXT1 the order of the two end colours selects the mode, and c0 > c1 means four opaque
  // colours. The other formats use four colours whatever the order. Ends of 255 and 0 give 170 and
  // 85 between them.
  if (format != D3DFMT_DXT1 || c0 > c1) {
    for (int i = 0; i < 4; ++i) {
      palette[2][i] = static_cast<uint8_t>((2 * palette[0][i] + palette[1][i] + 1) / 3);
      palette[3][i] = static_cast<uint8_t>((palette[0][i] + 2 * palette[1][i] + 1) / 3);
    }
  } else {
    // In three-colour mode, index 2 is the midpoint and index 3 is transparent black.
    for (int i = 0; i < 4; ++i) palette[2][i] = static_cast<uint8_t>((palette[0][i] + palette[1][i]) / 2);
    palette[3][0] = palette[3][1] = palette[3][2] = palette[3][3] = 0;
  }
  const uint32_t indices = LoadU32LE(colorBlock + 4);
  // Two bits per texel, lowest first, row by row; texel 5 uses bits 10 and 11.
  for (int i = 0; i < 16; ++i) std::memcpy(rgba + i * 4, palette[(indices >> (i * 2)) & 3], 4);
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    // Alpha is stored as 4 bits per texel, low half of each byte first, so texel 5 is the high
    // half of byte 2. It replaces the palette's 255.
    for (int i = 0; i < 16; ++i) rgba[i * 4 + 3] = Expand((block[i / 2] >> ((i & 1) * 4)) & 15, 4);
  } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
    uint8_t alpha[8] = {block[0], block[1]};
    // Again the order selects the mode: a larger first value gives six steps between the ends,
    // otherwise four steps plus fixed 0 and 255. Ends of 255 and 0 give (6 * 255 + 3) / 7 = 219 as
    // the first step.
    if (alpha[0] > alpha[1]) {
      for (int i = 1; i < 7; ++i) alpha[i + 1] = static_cast<uint8_t>(((7 - i) * alpha[0] + i * alpha[1] + 3) / 7);
    } else {
      for (int i = 1; i < 5; ++i) alpha[i + 1] = static_cast<uint8_t>(((5 - i) * alpha[0] + i * alpha[1] + 2) / 5);
      alpha[6] = 0;
      alpha[7] = 255;
    }
    uint64_t bits = 0;
    // The 16 three-bit indices fill 48 bits and can cross byte borders, as texel 5 does with bits
    // 15 to 17, so the six bytes are joined before any index is read.
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) rgba[i * 4 + 3] = alpha[(bits >> (3 * i)) & 7];
  }
}

void ConvertForUpload(D3DFORMAT format, const uint8_t* source, UINT pitch, UINT width, UINT height,
                      std::vector<uint8_t>* out) {
  TexFormat info{};
  LookupTexFormat(format, &info);
  // Four floats take 16 bytes per texel, four bytes take 4. The rows are packed without padding,
  // whatever the source pitch.
  out->assign(static_cast<size_t>(width) * height * (info.convert == Convert::ToFloat4 ? 16 : 4), 0);
  if (IsCompressedFormat(format)) {
    DecodeDxtImage(format, source, pitch, width, height, out);
    return;
  }
  for (UINT y = 0; y < height; ++y) {
    const uint8_t* row = source + static_cast<size_t>(y) * pitch;
    for (UINT x = 0; x < width; ++x) {
      uint8_t* px = out->data() + (static_cast<size_t>(y) * width + x) * 4;
      // px and fx address the same texel in the two layouts; each case may use only the one that
      // suits the size chosen above.
      float* fx = reinterpret_cast<float*>(out->data()) + (static_cast<size_t>(y) * width + x) * 4;
      switch (format) {
        case D3DFMT_A8R3G3B2: {
          // The low byte holds the 3-3-2 colour and the high byte the alpha: 0x80E0 becomes red
          // 255, green 0, blue 0, alpha 128.
          const uint16_t v = LoadU16LE(row + x * 2);
          px[0] = Expand((v >> 5) & 7, 3);
          px[1] = Expand((v >> 2) & 7, 3);
          px[2] = Expand(v & 3, 2);
          px[3] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case D3DFMT_A4L4:
          // Luminance is the low half and alpha the high half, so 0xF8 gives grey 136 with alpha
          // 255.
          px[0] = px[1] = px[2] = Expand(row[x] & 15, 4);
          px[3] = Expand(row[x] >> 4, 4);
          break;
        case D3DFMT_UYVY:
        case D3DFMT_YUY2: {
          // Two neighbouring texels share four bytes with one u and one v. Texel 5 reads the group
          // at byte 8 and, in UYVY, takes its y from byte 3 of that group. With an odd width the
          // last group is still addressed whole.
          const uint8_t* pair = row + (x / 2) * 4;
          const bool uyvy = format == D3DFMT_UYVY;
          const int y0 = uyvy ? pair[1 + (x & 1) * 2] : pair[(x & 1) * 2];
          const int u = uyvy ? pair[0] : pair[1];
          const int v = uyvy ? pair[2] : pair[3];
          YuvToRgba(y0, u, v, px);
          break;
        }
        case D3DFMT_L6V5U5: {
          // The two signed 5-bit fields come from the low bits, and the 6-bit luminance above them
          // is unsigned, running from 0 to 1.
          const uint32_t v = LoadU16LE(row + x * 2);
          fx[0] = Signed(v & 31, 5);
          fx[1] = Signed((v >> 5) & 31, 5);
          fx[2] = static_cast<float>((v >> 10) & 63) / 63.0f;
          fx[3] = 1.0f;
          break;
        }
        // The fourth byte of each texel is ignored and alpha is set to one.
        case D3DFMT_X8L8V8U8:
          fx[0] = Signed(row[x * 4], 8);
          fx[1] = Signed(row[x * 4 + 1], 8);
          fx[2] = static_cast<float>(row[x * 4 + 2]) / 255.0f;
          fx[3] = 1.0f;
          break;
        case D3DFMT_A2W10V10U10: {
          const uint32_t v = LoadU32LE(row + x * 4);
          fx[0] = Signed(v & 1023, 10);
          fx[1] = Signed((v >> 10) & 1023, 10);
          fx[2] = Signed((v >> 20) & 1023, 10);
          // Two bits of alpha give thirds: 0, 1/3, 2/3 and 1.
          fx[3] = static_cast<float>(v >> 30) / 3.0f;
          break;
        }
        // A format without a case keeps the zeros written by assign.
        default:
          break;
      }
    }
  }
}

}  // namespace platform::gfx::gl
