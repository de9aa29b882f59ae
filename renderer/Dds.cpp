// DDS header checks and the by-hand copy of DXT levels.
#include "renderer/Dds.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "renderer/Log.h"

using namespace platform;
using namespace platform::gfx;

namespace {
// Turns a DDS file held in memory into a DXT texture, or describes its top level for the caller to
// read. LoadDdsTexture validates the header with CheckDdsHeader, settles how many top levels to
// skip, gets the level starts from DxtLevelOffsets, and only then creates the texture and fills it
// through CopyDxtLevel. The order matters: the offsets pass bounds the levels by the file size,
// while the copy never sees that size. ReadDdsImageInfo stands apart from this path and copies no
// pixels.
constexpr uint32_t kDdsMagic = 0x20534444;  // "DDS "
constexpr uint32_t kDdpfFourCC = 0x4;
constexpr uint32_t kDdpfAlphaPixels = 0x1;
constexpr uint32_t kDdpfRgb = 0x40;

bool IsDxtCode(uint32_t code) {
  return code == D3DFMT_DXT1 || code == D3DFMT_DXT2 || code == D3DFMT_DXT3 || code == D3DFMT_DXT4 ||
         code == D3DFMT_DXT5;
}
}  // namespace

// The outputs are written only once all checks pass, so a refused file leaves the caller's
// variables as they were.
HRESULT CheckDdsHeader(const uint8_t* data, size_t size, D3DFORMAT* format, uint32_t* width, uint32_t* height,
                       uint32_t* levels) {
  if (!data || size < kDdsHeaderSize || LoadU32LE(data) != kDdsMagic) return E_FAIL;
  const uint32_t mipCount = LoadU32LE(data + 28);
  if (mipCount == 0) return E_FAIL;
  if ((LoadU32LE(data + 80) & kDdpfFourCC) == 0) return E_FAIL;
  const uint32_t code = LoadU32LE(data + 84);
  if (!IsDxtCode(code)) return E_FAIL;
  *format = code;
  *width = LoadU32LE(data + 16) & 0xFFFF;
  *height = LoadU32LE(data + 12) & 0xFFFF;
  *levels = mipCount;
  return S_OK;
}

// Rounds each side up to whole blocks: a 5x3 DXT1 level is 2 x 1 blocks of 8 bytes, 16 in all.
size_t DxtLevelBytes(D3DFORMAT format, uint32_t width, uint32_t height) {
  const size_t block = format == D3DFMT_DXT1 ? 8 : 16;
  return std::max<size_t>(1, (width + 3) / 4) * std::max<size_t>(1, (height + 3) / 4) * block;
}

namespace {
// Logs and hands back E_FAIL, so a caller can refuse in one return statement; bool functions wrap
// it in Succeeded to get false.
HRESULT RefuseDds(const char* why) {
  LogPrintLevel(&g_RendererLog, 2, "ERROR::DDS image refused: %s\n", why);
  return E_FAIL;
}

}  // namespace

HRESULT DxtLevelOffsets(const uint8_t* data, size_t size, D3DFORMAT format, uint32_t width, uint32_t height,
                        uint32_t levels, std::vector<size_t>* offsets) {
  offsets->clear();
  if (data == nullptr || size < kDdsHeaderSize) return RefuseDds("no DDS header");
  const size_t block = format == D3DFMT_DXT1 ? 8 : 16;
  // Without a linear size (0) the header gives none: the levels are their blocks.
  const uint32_t linear = LoadU32LE(data + 20);
  size_t stated = width == height ? linear : 0;
  size_t offset = kDdsHeaderSize;
  // An 8x8 DXT1 image with linear size 32 and four levels takes 32, 8, 8 and 8 bytes, so its
  // levels start at 128, 160, 168 and 176.
  for (uint32_t level = 0; level < levels; ++level) {
    offsets->push_back(offset);
    const size_t blocks = DxtLevelBytes(format, MipLevelSize(width, level), MipLevelSize(height, level));
    size_t bytes = blocks;
    if (stated != 0) {
      if (level > 0) stated = std::max(block, stated / 4);
      if (stated < blocks) return RefuseDds("linear size smaller than the level's blocks");
      bytes = stated;
    }
    // offset never passes size, so the subtraction cannot wrap; adding bytes to offset before
    // comparing could.
    if (bytes > size - offset) return RefuseDds("file shorter than its levels");
    offset += bytes;
  }
  return S_OK;
}

HRESULT CopyDxtLevel(Texture* texture, uint32_t level, D3DFORMAT format, const uint8_t* source,
                     uint32_t width, uint32_t height) {
  D3DLOCKED_RECT locked{};
  if (Failed(texture->LockRect(level, &locked, nullptr, 0))) return E_FAIL;
  const size_t block = format == D3DFMT_DXT1 ? 8 : 16;
  const size_t rowBytes = std::max<size_t>(1, (width + 3) / 4) * block;
  const uint32_t rows = std::max<uint32_t>(1, (height + 3) / 4);
  // Source rows are packed at rowBytes while texture rows lie Pitch apart, so the two advance
  // separately; the smaller of the two keeps a row from running into the next.
  const size_t copy = std::min(rowBytes, static_cast<size_t>(locked.Pitch));
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch, source + y * rowBytes,
                copy);
  texture->UnlockRect(level);
  return S_OK;
}

HRESULT LoadDdsTexture(Device* device, const uint8_t* data, size_t size, Texture** texture, D3DPOOL pool,
                       uint32_t* width, uint32_t* height, uint32_t* levels, D3DFORMAT* format, uint32_t skip) {
  D3DFORMAT fileFormat = 0;
  uint32_t w = 0, h = 0, fileLevels = 0;
  if (Failed(CheckDdsHeader(data, size, &fileFormat, &w, &h, &fileLevels))) return RefuseDds("not a DXT image");
  if (w == 0 || h == 0) return RefuseDds("empty image");
  // A level count past the full chain would describe levels of no size.
  fileLevels = std::min(fileLevels, FullMipLevels(w, h));
  // A kept top level narrower than one block (when the file's is not) cannot be a DXT texture.
  while (skip > 0 && (skip >= fileLevels || (w >> skip) < std::min(w, 4u) || (h >> skip) < std::min(h, 4u))) --skip;

  std::vector<size_t> starts;
  // Offsets cover the skipped levels too, since the kept ones lie behind them in the file; a short
  // file is refused before any texture exists.
  if (Failed(DxtLevelOffsets(data, size, fileFormat, w, h, fileLevels, &starts))) return E_FAIL;

  const uint32_t keptWidth = w >> skip, keptHeight = h >> skip, keptLevels = fileLevels - skip;
  Texture* created = nullptr;
  if (!device || Failed(device->CreateTexture(keptWidth, keptHeight, keptLevels, 0, fileFormat, pool, &created)))
    return E_FAIL;
  *width = keptWidth;
  *height = keptHeight;
  *levels = keptLevels;
  *format = fileFormat;
  for (uint32_t level = 0; level < keptLevels; ++level) {
    const uint32_t lw = MipLevelSize(keptWidth, level), lh = MipLevelSize(keptHeight, level);
    // starts is indexed by file level, the texture by kept level, hence the added skip. The
    // caller's texture pointer is set only after the last copy, so a failure here releases the
    // texture and leaves that pointer alone.
    if (Failed(CopyDxtLevel(created, level, fileFormat, data + starts[skip + level], lw, lh))) {
      created->Release();
      return E_FAIL;
    }
  }
  *texture = created;
  return S_OK;
}

bool ReadDdsImageInfo(const uint8_t* data, size_t size, DdsImageInfo* info) {
  *info = DdsImageInfo{};
  if (!data || size < kDdsHeaderSize || LoadU32LE(data) != kDdsMagic) return Succeeded(RefuseDds("no DDS header"));
  info->height = LoadU32LE(data + 12);
  info->width = LoadU32LE(data + 16);
  // With both sides at most 16384, the largest level is 16384 x 16384 x 4 bytes, or 2^30, which
  // fits even a 32-bit size_t.
  if (info->width == 0 || info->height == 0 || info->width > 16384 || info->height > 16384)
    return Succeeded(RefuseDds("bad image size"));
  const uint32_t flags = LoadU32LE(data + 80);
  info->dataOffset = kDdsHeaderSize;
  if (flags & kDdpfFourCC) {
    info->fourCC = LoadU32LE(data + 84);
    if (!IsDxtCode(info->fourCC)) return Succeeded(RefuseDds("unsupported compression"));
    // DXT1 too: its three-colour blocks carry transparent texels.
    info->hasAlpha = true;
    info->levelBytes = DxtLevelBytes(info->fourCC, info->width, info->height);
  } else if (flags & kDdpfRgb) {
    info->bitCount = LoadU32LE(data + 88);
    if (info->bitCount != 16 && info->bitCount != 24 && info->bitCount != 32)
      return Succeeded(RefuseDds("unsupported pixel size"));
    for (int i = 0; i < 4; ++i) info->masks[i] = LoadU32LE(data + 92 + i * 4);
    // Without the alpha flag the fourth mask is ignored whatever the header holds, so hasAlpha
    // follows the flag and the mask together.
    if ((flags & kDdpfAlphaPixels) == 0) info->masks[3] = 0;
    info->hasAlpha = info->masks[3] != 0;
    info->levelBytes = static_cast<size_t>(info->width) * info->height * (info->bitCount / 8);
  } else {
    return Succeeded(RefuseDds("unsupported pixel format"));
  }
  if (size - kDdsHeaderSize < info->levelBytes) return Succeeded(RefuseDds("file shorter than its pixels"));
  return true;
}
