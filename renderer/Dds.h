// DDS files: the header check of DXT1..DXT5 images and the copy of their levels into a texture,
// every level bounded by the file size and by the level's real size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/Gfx.h"

constexpr size_t kDdsHeaderSize = 128;

// 0 for a DDS image with DXT1..DXT5 compression and a mip count, with its format, sides (low 16
// bits of the header) and level count; E_FAIL for anything else (no log line: the caller then
// reads the file another way).
platform::HRESULT CheckDdsHeader(const uint8_t* data, size_t size, platform::gfx::D3DFORMAT* format,
                                 uint32_t* width, uint32_t* height, uint32_t* levels);

// Bytes of one DXT level: whole 4x4 blocks, at least one.
size_t DxtLevelBytes(platform::gfx::D3DFORMAT format, uint32_t width, uint32_t height);

// Where each of the image's levels starts in the file (`data`, `size`: the whole file). A square
// image with a linear size in its header: level 0 takes that many bytes, each further level a
// quarter of the one before, at least one block; otherwise each level its whole blocks. E_FAIL
// with a logged error when the file is shorter than its levels or a level is too small for its
// blocks.
platform::HRESULT DxtLevelOffsets(const uint8_t* data, size_t size, platform::gfx::D3DFORMAT format, uint32_t width,
                                  uint32_t height, uint32_t levels, std::vector<size_t>* offsets);

// Creates a DXT texture from a DDS image leaving out `skip` top levels (fewer when that would
// leave no level or a top level narrower than one 4x4 block) and copies the kept levels. A file too short for its levels is refused with a
// logged error. 0 or E_FAIL (no texture left behind).
platform::HRESULT LoadDdsTexture(platform::gfx::Device* device, const uint8_t* data, size_t size,
                                 platform::gfx::Texture** texture, platform::gfx::D3DPOOL pool, uint32_t* width,
                                 uint32_t* height, uint32_t* levels, platform::gfx::D3DFORMAT* format,
                                 uint32_t skip);

// Copies one DXT level (whole block rows of `source`) into a locked texture level.
platform::HRESULT CopyDxtLevel(platform::gfx::Texture* texture, uint32_t level, platform::gfx::D3DFORMAT format,
                               const uint8_t* source, uint32_t width, uint32_t height);

// Level 0 of a DDS image the header check refuses (uncompressed formats, or DXT without a mip
// count): its sides, format and where its data starts. False for anything unreadable.
struct DdsImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t fourCC = 0;       // DXT code, or 0 for an uncompressed image
  uint32_t bitCount = 0;     // uncompressed: 16, 24 or 32
  uint32_t masks[4] = {};    // red, green, blue, alpha
  bool hasAlpha = false;
  size_t dataOffset = 0;
  size_t levelBytes = 0;     // bytes of level 0 (checked against the file)
};
bool ReadDdsImageInfo(const uint8_t* data, size_t size, DdsImageInfo* info);
