// PNG, JPEG, BMP and DDS reading, BMP writing, DXT decompression and box-filtered mip chains.
#include "renderer/ImageCodecs.h"

#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "platform/gfx/GfxTypes.h"
#include "renderer/Dds.h"
#include "renderer/Log.h"

using namespace platform;

namespace {
// Converts image files to and from one pixel form: four bytes per texel in blue, green, red, alpha
// order, rows packed without padding. DecodeImageFile picks a decoder by the leading bytes, and
// the decoder fills the size, alpha flag and pixels of a DecodedImage or returns false. DDS data
// goes through DecompressDxt when it is block-compressed and through channel masks when it is not.
// BuildMipChain shrinks a decoded image level by level, and WriteBmp24 stores pixels of the same
// form without their alpha.
constexpr uint32_t kMaxImageSide = 16384;

// Returns false so that a decoder can log the reason and fail in one statement.
bool RefuseImage(const char* kind, const char* why) {
  LogPrintLevel(&g_RendererLog, 2, "ERROR::%s image refused: %s\n", kind, why);
  return false;
}

// At the largest accepted size the pixels take 16384 * 16384 * 4 bytes, or 1 GiB, which also keeps
// the byte counts below 32 bits.
bool SizeAcceptable(uint32_t width, uint32_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}
}  // namespace

// ---- PNG ---------------------------------------------------------------------------------

bool DecodePng(const uint8_t* data, size_t size, DecodedImage* out) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return RefuseImage("PNG", image.message);
  // Just the header has been read here, so an oversized image is refused before its pixels are
  // allocated. Giving up between begin and finish requires png_image_free.
  if (!SizeAcceptable(image.width, image.height)) {
    png_image_free(&image);
    return RefuseImage("PNG", "bad image size");
  }
  // Must be read before the format is overwritten below, which requests alpha for every PNG.
  out->hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  out->width = image.width;
  out->height = image.height;
  out->pixels.assign(PNG_IMAGE_SIZE(image), 0);
  // A row stride of 0 means packed rows. This call releases libpng's state on failure as well, so
  // no png_image_free follows.
  if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
    out->pixels.clear();
    return RefuseImage("PNG", image.message);
  }
  return true;
}

// ---- JPEG --------------------------------------------------------------------------------

namespace {
struct JpegErrorManager {
  // Must stay the first member: JpegErrorExit casts the library's pointer to it back to the whole
  // struct.
  jpeg_error_mgr base;
  jmp_buf jump;
};

// libjpeg requires that its error exit does not return, so control jumps back to the setjmp in
// DecodeJpeg.
void JpegErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  std::longjmp(manager->jump, 1);
}

// libjpeg's warnings and traces are not printed: a failure is reported through the error exit.
void JpegSilentMessage(j_common_ptr) {}
}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out) {
  jpeg_decompress_struct info;
  JpegErrorManager error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegErrorExit;
  error.base.output_message = JpegSilentMessage;
  // Declared before setjmp, so that a jump back does not skip its destructor.
  std::vector<uint8_t> row;
  if (setjmp(error.jump)) {
    char message[JMSG_LENGTH_MAX];
    error.base.format_message(reinterpret_cast<j_common_ptr>(&info), message);
    jpeg_destroy_decompress(&info);
    out->pixels.clear();
    return RefuseImage("JPEG", message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // The output colour space has to be set between reading the header, which picks a default, and
  // starting the decompression, which fixes the output size and components.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (!SizeAcceptable(info.output_width, info.output_height) || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return RefuseImage("JPEG", "bad image size");
  }
  out->width = info.output_width;
  out->height = info.output_height;
  out->hasAlpha = false;
  out->pixels.assign(static_cast<size_t>(out->width) * out->height * 4, 255);
  row.resize(static_cast<size_t>(out->width) * 3);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const uint32_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    uint8_t* dst = out->pixels.data() + static_cast<size_t>(y) * out->width * 4;
    for (uint32_t x = 0; x < out->width; ++x) {
      // Red and blue change places; the alpha byte keeps the 255 from the assign above.
      dst[x * 4 + 0] = row[x * 3 + 2];
      dst[x * 4 + 1] = row[x * 3 + 1];
      dst[x * 4 + 2] = row[x * 3 + 0];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// ---- BMP ---------------------------------------------------------------------------------

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* out) {
  ByteReader reader(data, size);
  if (reader.U16() != 0x4D42) return RefuseImage("BMP", "no BMP header");
  reader.Skip(8);
  const uint32_t pixelOffset = reader.U32();
  const uint32_t infoSize = reader.U32();
  const int32_t width = reader.I32();
  const int32_t rawHeight = reader.I32();
  reader.U16();  // planes
  const uint32_t bits = reader.U16();
  const uint32_t compression = reader.U32();
  // Header sizes below 40 lack the fields read above, so they are refused along with short data.
  if (!reader.Ok() || infoSize < 40) return RefuseImage("BMP", "truncated header");
  if (compression != 0 || (bits != 24 && bits != 32)) return RefuseImage("BMP", "unsupported pixel format");
  const bool topDown = rawHeight < 0;
  // A negative height marks rows stored top first. Negating in 64 bits keeps the lowest 32-bit
  // value from overflowing, and the size test then refuses it.
  const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
  if (width <= 0 || height <= 0 || !SizeAcceptable(static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
    return RefuseImage("BMP", "bad image size");
  // File rows are padded to four bytes: 5 texels of 24 bits take 15 bytes and occupy 16.
  const size_t rowBytes = (static_cast<size_t>(width) * (bits / 8) + 3) & ~size_t{3};
  // The offset is compared first, so the subtraction cannot wrap below zero.
  if (pixelOffset > size || size - pixelOffset < rowBytes * static_cast<size_t>(height))
    return RefuseImage("BMP", "file shorter than its pixels");
  out->width = static_cast<uint32_t>(width);
  out->height = static_cast<uint32_t>(height);
  out->hasAlpha = false;
  out->pixels.assign(static_cast<size_t>(out->width) * out->height * 4, 255);
  for (uint32_t y = 0; y < out->height; ++y) {
    // Bottom-up files are flipped: with a height of 4, output row 0 comes from file row 3.
    const uint32_t fileRow = topDown ? y : out->height - 1 - y;
    const uint8_t* src = data + pixelOffset + fileRow * rowBytes;
    uint8_t* dst = out->pixels.data() + static_cast<size_t>(y) * out->width * 4;
    // Three bytes are copied for both depths, so the fourth byte of a 32-bit texel is ignored and
    // alpha stays 255.
    for (uint32_t x = 0; x < out->width; ++x) std::memcpy(dst + x * 4, src + x * (bits / 8), 3);
  }
  return true;
}

// Takes four-byte texels with the top row first and drops each fourth byte.
HRESULT WriteBmp24(const char* path, const uint8_t* pixels, uint32_t width, uint32_t height) {
  if (!pixels || width == 0 || height == 0) return E_FAIL;
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const size_t imageBytes = rowBytes * height;
  // The file size field has 32 bits; 54 is the 14-byte file header plus the 40-byte info header.
  if (imageBytes + 54 > 0xFFFFFFFFu) return E_FAIL;
  ByteWriter writer;
  writer.U16(0x4D42);
  writer.U32(static_cast<uint32_t>(54 + imageBytes));
  writer.U32(0);
  writer.U32(54);
  writer.U32(40);
  writer.I32(static_cast<int32_t>(width));
  writer.I32(static_cast<int32_t>(height));
  writer.U16(1);
  writer.U16(24);
  writer.U32(0);
  writer.U32(static_cast<uint32_t>(imageBytes));
  writer.U32(2835);
  writer.U32(2835);
  writer.U32(0);
  writer.U32(0);
  // One buffer serves all rows. The texel copies do not reach its padding bytes, which therefore
  // stay zero.
  std::vector<uint8_t> row(rowBytes, 0);
  // A positive height in the header means bottom row first, so the rows are written from the last
  // to the first.
  for (uint32_t y = height; y-- > 0;) {
    const uint8_t* src = pixels + static_cast<size_t>(y) * width * 4;
    for (uint32_t x = 0; x < width; ++x) std::memcpy(&row[x * 3], src + x * 4, 3);
    writer.Bytes(row.data(), row.size());
  }
  // WriteWholeFile writes a temporary file and renames it: no partial file is left behind.
  return WriteWholeFile(path, writer.Data(), writer.Size()) ? S_OK : E_FAIL;
}

// ---- DXT ---------------------------------------------------------------------------------

namespace {
// Scales each field to the full byte range, rounding down: a five-bit 31 becomes 255 and 16
// becomes 131.
void Rgb565ToBgr(uint32_t c, uint8_t* out) {
  out[2] = static_cast<uint8_t>(((c >> 11) & 31) * 255 / 31);
  out[1] = static_cast<uint8_t>(((c >> 5) & 63) * 255 / 63);
  out[0] = static_cast<uint8_t>((c & 31) * 255 / 31);
}

// The 16 B, G, R, A texels of a colour block; `fourColours` forces the four-colour mode.
void DecodeColourBlock(const uint8_t* block, bool fourColours, uint8_t texels[16][4]) {
  const uint32_t c0 = LoadU16LE(block), c1 = LoadU16LE(block + 2);
  uint8_t palette[4][4] = {};
  Rgb565ToBgr(c0, palette[0]);
  Rgb565ToBgr(c1, palette[1]);
  for (int i = 0; i < 4; ++i) palette[i][3] = 255;
  for (int ch = 0; ch < 3; ++ch) {
    // The order of the two packed colours selects the mode. White and black give greys of 170 and
    // 85 in four-colour mode; the other mode has their average and a transparent black.
    if (fourColours || c0 > c1) {
      palette[2][ch] = static_cast<uint8_t>((2 * palette[0][ch] + palette[1][ch]) / 3);
      palette[3][ch] = static_cast<uint8_t>((palette[0][ch] + 2 * palette[1][ch]) / 3);
    } else {
      palette[2][ch] = static_cast<uint8_t>((palette[0][ch] + palette[1][ch]) / 2);
      palette[3][ch] = 0;
    }
  }
  if (!fourColours && c0 <= c1) palette[3][3] = 0;
  const uint32_t indices = LoadU32LE(block + 4);
  // Two bits per texel, lowest first, row by row: texel 5 uses bits 10 and 11.
  for (int i = 0; i < 16; ++i) std::memcpy(texels[i], palette[(indices >> (2 * i)) & 3], 4);
}

void DecodeExplicitAlpha(const uint8_t* block, uint8_t texels[16][4]) {
  // Four bits per texel, low half of each byte first. Multiplying by 17 spreads 0 to 15 over 0 to
  // 255, so 8 becomes 136.
  for (int i = 0; i < 16; ++i) texels[i][3] = static_cast<uint8_t>(((block[i / 2] >> (4 * (i & 1))) & 15) * 17);
}

void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t texels[16][4]) {
  const uint32_t a0 = block[0], a1 = block[1];
  uint32_t alphas[8] = {a0, a1};
  // When the first alpha is larger, six values are interpolated: 210 and 70 give 190 for index 2.
  // Otherwise four are, and indices 6 and 7 stand for 0 and 255: 70 and 210 give 98 for index 2.
  for (uint32_t i = 2; i < 8; ++i)
    alphas[i] = a0 > a1 ? ((8 - i) * a0 + (i - 1) * a1) / 7 : (i < 6 ? ((6 - i) * a0 + (i - 1) * a1) / 5 : (i == 6 ? 0 : 255));
  uint64_t bits = 0;
  // Six bytes form one 48-bit number, because the three-bit indices cross byte borders.
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) texels[i][3] = static_cast<uint8_t>(alphas[(bits >> (3 * i)) & 7]);
}
}  // namespace

// The block pitch is the byte distance between rows of blocks, and pixels must hold width * height
// * 4 bytes. Colours are written as stored: DXT2 and DXT4 are not divided by their alpha.
void DecompressDxt(uint32_t fourCC, const uint8_t* blocks, size_t blockPitch, uint32_t width, uint32_t height,
                   uint8_t* pixels) {
  using namespace platform::gfx;
  const bool dxt1 = fourCC == D3DFMT_DXT1;
  const size_t blockBytes = dxt1 ? 8 : 16;
  for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
    for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
      const uint8_t* block = blocks + by * blockPitch + bx * blockBytes;
      uint8_t texels[16][4];
      // The 16-byte formats keep alpha in the first half and colour in the second, and their
      // colour half uses four-colour mode whatever the order of its end colours.
      DecodeColourBlock(dxt1 ? block : block + 8, !dxt1, texels);
      // Alpha comes after the colour step, which writes all four bytes of each texel and would
      // overwrite it.
      if (fourCC == D3DFMT_DXT2 || fourCC == D3DFMT_DXT3) DecodeExplicitAlpha(block, texels);
      if (fourCC == D3DFMT_DXT4 || fourCC == D3DFMT_DXT5) DecodeInterpolatedAlpha(block, texels);
      for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        // Edge blocks can reach past the image: a width of 6 needs two blocks, and columns 6 and 7
        // are dropped.
        if (x < width && y < height) std::memcpy(pixels + (static_cast<size_t>(y) * width + x) * 4, texels[i], 4);
      }
    }
  }
}

// ---- DDS level 0 -------------------------------------------------------------------------

namespace {
// The zero test is needed because __builtin_ctz is undefined for 0.
uint32_t MaskShift(uint32_t mask) { return mask ? static_cast<uint32_t>(__builtin_ctz(mask)) : 0; }

uint32_t ExtractChannel(uint32_t pixel, uint32_t mask) {
  // An absent channel reads as full, so a format without an alpha mask comes out opaque.
  if (mask == 0) return 255;
  const uint32_t value = (pixel & mask) >> MaskShift(mask);
  const uint32_t max = mask >> MaskShift(mask);
  // Rounds to nearest: with mask 0xF800 a field of 16 gives (16 * 255 + 15) / 31 = 132. The
  // product is 64-bit because a wide mask could overflow 32 bits.
  return static_cast<uint32_t>((static_cast<uint64_t>(value) * 255 + max / 2) / max);
}

bool DecodeDds(const uint8_t* data, size_t size, DecodedImage* out) {
  DdsImageInfo info;
  if (!ReadDdsImageInfo(data, size, &info)) return false;
  out->width = info.width;
  out->height = info.height;
  out->hasAlpha = info.hasAlpha;
  out->pixels.assign(static_cast<size_t>(info.width) * info.height * 4, 255);
  const uint8_t* source = data + info.dataOffset;
  if (info.fourCC) {
    // Bytes of the level divided by its rows of blocks; a height of 10 has 3 such rows.
    const size_t blockPitch = info.levelBytes / std::max<uint32_t>(1, (info.height + 3) / 4);
    DecompressDxt(info.fourCC, source, blockPitch, info.width, info.height, out->pixels.data());
    return true;
  }
  const uint32_t bytes = info.bitCount / 8;
  // Texels are read as one run, with no padding between rows, and each is assembled from its bytes
  // lowest first.
  for (size_t i = 0, n = static_cast<size_t>(info.width) * info.height; i < n; ++i) {
    uint32_t pixel = 0;
    for (uint32_t b = 0; b < bytes; ++b) pixel |= static_cast<uint32_t>(source[i * bytes + b]) << (8 * b);
    uint8_t* dst = out->pixels.data() + i * 4;
    dst[2] = static_cast<uint8_t>(ExtractChannel(pixel, info.masks[0]));
    dst[1] = static_cast<uint8_t>(ExtractChannel(pixel, info.masks[1]));
    dst[0] = static_cast<uint8_t>(ExtractChannel(pixel, info.masks[2]));
    dst[3] = static_cast<uint8_t>(ExtractChannel(pixel, info.masks[3]));
  }
  return true;
}
}  // namespace

bool DecodeImageFile(const uint8_t* data, size_t size, DecodedImage* out) {
  *out = DecodedImage{};
  // Four bytes are the longest signature compared below, so this check covers those reads.
  if (!data || size < 4) return RefuseImage("texture", "file too short");
  static const uint8_t kPngSignature[4] = {0x89, 'P', 'N', 'G'};
  if (std::memcmp(data, kPngSignature, 4) == 0) return DecodePng(data, size, out);
  if (data[0] == 0xFF && data[1] == 0xD8) return DecodeJpeg(data, size, out);
  if (data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, size, out);
  // The constant is the text "DDS " read as a little-endian number.
  if (LoadU32LE(data) == 0x20534444) return DecodeDds(data, size, out);
  return RefuseImage("texture", "unknown image format");
}

// ---- Mip chain ---------------------------------------------------------------------------

std::vector<std::vector<uint8_t>> BuildMipChain(const DecodedImage& image, uint32_t levels) {
  std::vector<std::vector<uint8_t>> chain;
  chain.push_back(image.pixels);
  uint32_t w = image.width, h = image.height;
  while ((levels == 0 || chain.size() < levels) && (w > 1 || h > 1)) {
    const uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
    // This reference is valid until the push_back below, which may move the chain's elements.
    const std::vector<uint8_t>& src = chain.back();
    std::vector<uint8_t> dst(static_cast<size_t>(nw) * nh * 4);
    for (uint32_t y = 0; y < nh; ++y)
      for (uint32_t x = 0; x < nw; ++x)
        for (uint32_t c = 0; c < 4; ++c) {
          // Clamping matters once a side has shrunk to 1, where the same texel is taken twice.
          // With an odd side above 1 the last column or row is not sampled: a width of 5 gives 2
          // texels from columns 0 to 3.
          const uint32_t x0 = std::min(x * 2, w - 1), x1 = std::min(x * 2 + 1, w - 1);
          const uint32_t y0 = std::min(y * 2, h - 1), y1 = std::min(y * 2 + 1, h - 1);
          const uint32_t sum = src[(static_cast<size_t>(y0) * w + x0) * 4 + c] + src[(static_cast<size_t>(y0) * w + x1) * 4 + c] +
                               src[(static_cast<size_t>(y1) * w + x0) * 4 + c] + src[(static_cast<size_t>(y1) * w + x1) * 4 + c];
          // Adding 2 rounds to nearest: 1, 2, 2 and 2 sum to 7 and give 2. Alpha is averaged like
          // the colours and does not weight them.
          dst[(static_cast<size_t>(y) * nw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
        }
    chain.push_back(std::move(dst));
    w = nw;
    h = nh;
  }
  return chain;
}
