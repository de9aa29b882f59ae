// Terrain shadow and layer companion files: opened at load and kept open, read per block into
// the texture block caches as blocks come near the camera; the four layer textures.
#include <bit>
#include <cstring>
#include <memory>

#include "engine/world/LandscapeScene.h"
#include "engine/world/TerrainTexels.h"
#include "renderer/Renderer.h"

using namespace terrain;
using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

constexpr uint32_t kShadowSize = 512;
constexpr uint32_t kShadowPitch = kShadowSize * 2;
constexpr uint32_t kShadowGroupBytes = kShadowSize * kShadowPitch;  // 524288
constexpr uint32_t kLayerSize = terrain::kLayerMapTexels;
constexpr uint32_t kLayerGroupBytes = kLayerSize * kLayerSize * 2;  // 131072

// Both companion files open with these 16 bytes and the groups follow directly, so group g starts
// at 16 + g times the group size. The fields are filled one by one, so the struct's layout need
// not match the file.
struct CompanionHeader {
  char magic[4];
  uint32_t version;
  uint32_t groupsPerSide;
  uint32_t word;
};

// Reads from the current position, so the file must have just been opened. A short read returns
// false and leaves the header untouched.
bool ReadCompanionHeader(FILE* file, CompanionHeader* header) {
  uint8_t bytes[16];
  if (std::fread(bytes, 1, sizeof(bytes), file) != sizeof(bytes)) return false;
  std::memcpy(header->magic, bytes, 4);
  header->version = platform::LoadU32LE(bytes + 4);
  header->groupsPerSide = platform::LoadU32LE(bytes + 8);
  header->word = platform::LoadU32LE(bytes + 12);
  return true;
}

platform::gfx::Texture* DeviceTexture(TextureRecord* record) {
  return record != nullptr ? static_cast<platform::gfx::Texture*>(record->texture) : nullptr;
}

}  // namespace

// The old file is closed before the new one is opened, so a failed open leaves the scene with no
// shadow file. m_ShadowsOff is cleared only after the header passes and the cache is set up.
HRESULT CBRG_LandscapeScene::OpenShadowFile(const char* path) {
  if (m_pShadowFile != nullptr) std::fclose(m_pShadowFile);
  m_pShadowFile = platform::OpenFile(path, "rb");
  if (m_pShadowFile == nullptr) {
    m_ShadowsOff = 1;
    return E_FAIL;
  }
  CompanionHeader header{};
  bool ok = ReadCompanionHeader(m_pShadowFile, &header);
  // Magic or version vouches for the format; the terrain's group count or a texel size of 2
  // for the images. Groups are found by the terrain's count; one past the file fails to load.
  ok = ok && (std::memcmp(header.magic, "BTSH", 4) == 0 || header.version >= 100) &&
       (header.groupsPerSide == static_cast<uint32_t>(m_BlocksPerSide) || header.word == 2);
  if (!ok) {
    std::fclose(m_pShadowFile);
    m_pShadowFile = nullptr;
    return E_FAIL;
  }
  m_ShadowCache.Init(m_pRenderer, platform::gfx::D3DFMT_A1R5G5B5, kShadowSize, 16);
  m_ShadowsOff = 0;
  return S_OK;
}

// Fills one block's shadow texture from the file, or from image when one is given. A given image
// only overwrites a texture that is already cached; with no cached record the call fails. A
// failure while filling drops the record, because a later call takes a cached record as fully
// loaded.
HRESULT CBRG_LandscapeScene::LoadShadowGroup(int32_t column, int32_t row, const uint8_t* image) {
  if (column < 0 || row < 0 || column >= m_BlocksPerSide || row >= m_BlocksPerSide) return E_FAIL;
  const int32_t g = column + row * m_BlocksPerSide;
  if (m_pShadowFile == nullptr && image == nullptr) {
    m_pBlocks[g].shadow = nullptr;
    return E_FAIL;
  }
  // Keys are the group index plus one, since an evicted key of 0 means nothing was pushed out.
  // With 8 blocks per side, column 3 and row 2 give g = 19 and key 20, and the group is read at 16
  // + 19 * 524288 = 9961488.
  const auto key = static_cast<uint32_t>(g + 1);
  TextureRecord* record = m_ShadowCache.Find(key);
  if (image == nullptr) {
    if (record != nullptr) return S_OK;
    uint32_t evicted = 0;
    record = m_ShadowCache.Acquire(key, &evicted);
    // The block whose key was pushed out must not keep pointing at a record the cache has taken
    // back.
    if (evicted != 0 && evicted <= static_cast<uint32_t>(m_BlockCount)) m_pBlocks[evicted - 1].shadow = nullptr;
  }
  platform::gfx::Texture* texture = DeviceTexture(record);
  if (texture == nullptr) return E_FAIL;
  platform::gfx::D3DLOCKED_RECT locked{};
  if (platform::Failed(texture->LockRect(0, &locked, nullptr, 0)) || locked.pBits == nullptr) {
    m_ShadowCache.Drop(key);
    m_pBlocks[g].shadow = nullptr;
    return E_FAIL;
  }
  // Rows narrower than the image would overlap: such a lock is refused.
  if (locked.Pitch < static_cast<int32_t>(kShadowPitch)) {
    texture->UnlockRect(0);
    m_ShadowCache.Drop(key);
    m_pBlocks[g].shadow = nullptr;
    return E_FAIL;
  }
  auto* bits = static_cast<uint8_t*>(locked.pBits);
  bool ok = true;
  if (image == nullptr) {
    ok = std::fseek(m_pShadowFile, static_cast<long>(16 + static_cast<uint64_t>(g) * kShadowGroupBytes), SEEK_SET) == 0;
    // At a pitch of exactly 1024 bytes the image is contiguous and one read fills it. A wider
    // pitch pads each row, so rows are read singly at y * Pitch, and the first short read ends the
    // loop.
    if (ok && locked.Pitch == static_cast<int32_t>(kShadowPitch)) {
      ok = std::fread(bits, 1, kShadowGroupBytes, m_pShadowFile) == kShadowGroupBytes;
    } else {
      for (uint32_t y = 0; ok && y < kShadowSize; ++y)
        ok = std::fread(bits + static_cast<size_t>(y) * static_cast<size_t>(locked.Pitch), 1, kShadowPitch, m_pShadowFile) == kShadowPitch;
    }
  } else if (locked.Pitch == static_cast<int32_t>(kShadowPitch)) {
    std::memcpy(bits, image, kShadowGroupBytes);
  } else {
    for (uint32_t y = 0; y < kShadowSize; ++y)
      std::memcpy(bits + static_cast<size_t>(y) * static_cast<size_t>(locked.Pitch), image + y * kShadowPitch, kShadowPitch);
  }
  texture->UnlockRect(0);
  if (!ok) {
    m_ShadowCache.Drop(key);
    m_pBlocks[g].shadow = nullptr;
    return E_FAIL;
  }
  m_pBlocks[g].shadow = record;
  return S_OK;
}

// The group count must equal the terrain's here, with no alternative test as for shadows. Each
// layer gets a cache of its own, and one key finds a block's texture in all four.
HRESULT CBRG_LandscapeScene::OpenLayerFile(const char* path) {
  if (m_pLayerFile != nullptr) std::fclose(m_pLayerFile);
  m_pLayerFile = platform::OpenFile(path, "rb");
  if (m_pLayerFile == nullptr) return E_FAIL;
  CompanionHeader header{};
  bool ok = ReadCompanionHeader(m_pLayerFile, &header);
  ok = ok && (std::memcmp(header.magic, "BTLA", 4) == 0 || header.version >= 100) &&
       header.groupsPerSide == static_cast<uint32_t>(m_BlocksPerSide) && m_BlocksPerSide > 0;
  if (!ok) {
    std::fclose(m_pLayerFile);
    m_pLayerFile = nullptr;
    return E_FAIL;
  }
  for (CBRG_TextureBlockCache& cache : m_LayerCaches) cache.Init(m_pRenderer, platform::gfx::D3DFMT_A4R4G4B4, kLayerSize, 16);
  return S_OK;
}

// Fills a block's four alpha textures from one grid of 16-bit words, read from the layer file when
// grid is null. Unlike a shadow image, a caller's grid also works for a block that is not cached
// yet. The alpha pointers and the patches' layer masks are set only after all four textures are
// filled.
HRESULT CBRG_LandscapeScene::LoadLayerGroup(int32_t column, int32_t row, const uint16_t* grid) {
  if (m_pLayerFile == nullptr && grid == nullptr) return E_FAIL;
  if (column < 0 || row < 0 || column >= m_BlocksPerSide || row >= m_BlocksPerSide) return E_FAIL;
  const int32_t g = column + row * m_BlocksPerSide;
  const auto key = static_cast<uint32_t>(g + 1);
  TextureRecord* records[4] = {};
  // The caches must agree about a key, because the first one alone is asked whether a block is
  // loaded. A failure at one texture therefore drops the key from all four.
  auto undo = [&] {
    for (CBRG_TextureBlockCache& cache : m_LayerCaches) cache.Drop(key);
    for (TextureRecord*& alpha : m_pBlocks[g].alpha) alpha = nullptr;
  };
  if (m_LayerCaches[0].Find(key) != nullptr) {
    if (grid == nullptr) return S_OK;
    for (int i = 0; i < 4; ++i) records[i] = m_LayerCaches[i].Find(key);
  } else {
    for (int i = 0; i < 4; ++i) {
      uint32_t evicted = 0;
      records[i] = m_LayerCaches[i].Acquire(key, &evicted);
      if (evicted != 0 && evicted <= static_cast<uint32_t>(m_BlockCount)) {
        // Losing one layer leaves the evicted block's set incomplete, so all four of its pointers
        // are cleared, whichever cache did the evicting.
        for (TextureRecord*& alpha : m_pBlocks[evicted - 1].alpha) alpha = nullptr;
      }
    }
  }
  for (TextureRecord* record : records) {
    if (DeviceTexture(record) == nullptr) {
      undo();
      return E_FAIL;
    }
  }
  if (grid == nullptr) {
    // Read straight into the words (little-endian in the file); the buffer serves every group.
    if (!m_pLayerWords) m_pLayerWords.reset(new uint16_t[kLayerSize * kLayerSize]);
    uint16_t* words = m_pLayerWords.get();
    if (std::fseek(m_pLayerFile, static_cast<long>(16 + static_cast<uint64_t>(g) * kLayerGroupBytes), SEEK_SET) != 0 ||
        std::fread(words, 1, kLayerGroupBytes, m_pLayerFile) != kLayerGroupBytes) {
      undo();
      return E_FAIL;
    }
    if constexpr (std::endian::native != std::endian::little) {
      auto* bytes = reinterpret_cast<const uint8_t*>(words);
      for (uint32_t k = 0; k < kLayerSize * kLayerSize; ++k)
        words[k] = static_cast<uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    }
    grid = words;
  }
  // The four textures are filled in one pass over the words: layer i's weight is nibble i.
  platform::gfx::Texture* textures[4] = {};
  platform::gfx::D3DLOCKED_RECT locked[4] = {};
  int lockedCount = 0;
  bool ok = true;
  while (ok && lockedCount < 4) {
    platform::gfx::Texture* texture = DeviceTexture(records[lockedCount]);
    platform::gfx::D3DLOCKED_RECT& rect = locked[lockedCount];
    if (platform::Failed(texture->LockRect(0, &rect, nullptr, 0)) || rect.pBits == nullptr) {
      ok = false;
      break;
    }
    // The count goes up before the pitch is tested, so a texture refused for narrow rows is still
    // unlocked below.
    textures[lockedCount++] = texture;
    ok = rect.Pitch >= static_cast<int32_t>(kLayerSize * 2);  // narrower rows would overlap
  }
  if (!ok) {
    for (int i = 0; i < lockedCount; ++i) textures[i]->UnlockRect(0);
    undo();
    return E_FAIL;
  }
  // Four words at a time, one to a 16-bit lane: a layer's nibble moves to the top of its lane
  // (lane-wise shifts and masks, whatever the byte order, as loads and stores agree).
  constexpr uint64_t kNibbles = 0x000F000F000F000Full;
  constexpr uint64_t kWhite = 0x0FFF0FFF0FFF0FFFull;
  for (uint32_t y = 0; y < kLayerSize; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(grid + y * kLayerSize);
    uint8_t* out[4];
    for (int i = 0; i < 4; ++i)
      out[i] = static_cast<uint8_t*>(locked[i].pBits) + static_cast<size_t>(y) * static_cast<size_t>(locked[i].Pitch);
    for (uint32_t at = 0; at < kLayerSize * 2; at += 8) {
      uint64_t words;
      std::memcpy(&words, row + at, 8);
      for (int i = 0; i < 4; ++i) {
        // For the word 0x4321, layer 0 takes nibble 1 and writes 0x1FFF, while layer 3 takes
        // nibble 4 and writes 0x4FFF. The top nibble of A4R4G4B4 is alpha, so texels are white
        // with the weight as opacity. The mask removes bits shifted in from the neighbouring lane.
        const uint64_t texels = (((words >> (4 * i)) & kNibbles) << 12) | kWhite;
        std::memcpy(out[i] + at, &texels, 8);
      }
    }
  }
  for (platform::gfx::Texture* texture : textures) texture->UnlockRect(0);
  for (int i = 0; i < 4; ++i) m_pBlocks[g].alpha[i] = records[i];
  MarkWeightedLayers(m_pBlocks[g], grid);
  return S_OK;
}

// Sets one bit per layer in weightedLayers for each patch of the block. The grid must be the full
// one the textures were filled from, in native byte order.
void CBRG_LandscapeScene::MarkWeightedLayers(const TerrainBlock& block, const uint16_t* grid) {
  // First the union of the words of each patch row's rows, column by column (whole rows at a
  // time), then each patch's union over its columns. A nibble of a union is non-zero where its
  // layer weighs on some texel the patch samples.
  uint16_t bands[kPatchesPerBlockSide][kLayerSize] = {};
  for (int r = 0; r < kPatchesPerBlockSide; ++r) {
    const terrain::PatchTexelSpan ys = terrain::PatchTexels(r);
    uint16_t* band = bands[r];
    const auto add = [band, grid](int y) {
      const uint16_t* row = grid + static_cast<size_t>(y) * kLayerSize;
      for (uint32_t x = 0; x < kLayerSize; ++x) band[x] = static_cast<uint16_t>(band[x] | row[x]);
    };
    for (int y = ys.first; y <= ys.last; ++y) add(y);
    if (ys.other >= 0) add(ys.other);
  }
  for (int c = 0; c < kPatchesPerBlockSide; ++c) {
    const terrain::PatchTexelSpan xs = terrain::PatchTexels(c);
    for (int r = 0; r < kPatchesPerBlockSide; ++r) {
      // A negative other means the patch has no extra texel beyond the run from first to last.
      uint16_t any = xs.other >= 0 ? bands[r][xs.other] : 0;
      for (int x = xs.first; x <= xs.last; ++x) any = static_cast<uint16_t>(any | bands[r][x]);
      // A union of 0x0305 has non-zero nibbles 0 and 2, so the mask becomes binary 101, which is
      // 5.
      uint8_t mask = 0;
      for (int i = 0; i < 4; ++i)
        if (((any >> (4 * i)) & 0xF) != 0) mask = static_cast<uint8_t>(mask | (1u << i));
      m_pPatches[block.firstPatch + r * m_N + c].weightedLayers = mask;
    }
  }
}

// Layers that already have a texture are passed over, so a repeated call only tries the named ones
// still without.
void CBRG_LandscapeScene::AcquireLayerTextures() {
  if (m_pRenderer == nullptr) return;
  for (TerrainLayer& layer : m_Layers) {
    if (layer.name[0] != '\0' && layer.texture == nullptr)
      layer.texture = m_pRenderer->TextureManager().FindOrLoad(layer.name, 5, 255, 0, 0);
  }
}

// Pointers are cleared even with no renderer to release through, so AcquireLayerTextures later
// treats each layer as not loaded.
void CBRG_LandscapeScene::ReleaseLayerTextures() {
  for (TerrainLayer& layer : m_Layers) {
    if (layer.texture != nullptr && m_pRenderer != nullptr) m_pRenderer->TextureManager().Release(layer.texture);
    layer.texture = nullptr;
  }
}
