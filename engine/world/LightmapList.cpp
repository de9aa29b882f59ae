/*
 * Reads a lightmap file into an array of texture records that the list owns and releases through
 * the renderer's texture manager. Read loads the file and hands its bytes to ReadMemory, which
 * empties the list, checks the header and then every entry, and only then creates textures. A
 * malformed file therefore leaves an empty list, while a single texture that cannot be created
 * leaves a null entry. A renderer must be set before Read, but ReadMemory also runs without one.
 */
#include "engine/world/LightmapList.h"

#include <vector>

#include "foundation/DebugPrintf.h"
#include "foundation/FileSystem.h"
#include "renderer/ImageFiles.h"
#include "renderer/Renderer.h"

using platform::ByteReader;
using platform::HRESULT;

namespace {

constexpr uint32_t kDxt3Bit = 0x4;
constexpr platform::gfx::D3DFORMAT kFormatA1R5G5B5 = 25;

// One entry's parts, found and checked before anything is created.
struct LightmapEntry {
  // Both pointers lead into the caller's file data, so an entry is valid only as long as that
  // data.
  const uint8_t* first = nullptr;
  uint32_t firstSize = 0;
  const uint8_t* second = nullptr;  // second DDS image (101) or the 16-bit texels (100)
  uint32_t secondSize = 0;
};

}  // namespace

// Releases nothing, so a filled list needs Clear first or its textures are lost.
void CBRG_LightmapList::Init() {
  m_pRenderer = nullptr;
  m_ppTextures = nullptr;
  m_StoredValue = 0;
  m_Count = 0;
}

// The renderer and m_StoredValue survive, so the list can be read into again at once.
void CBRG_LightmapList::Clear() {
  if (m_ppTextures != nullptr) {
    if (m_pRenderer != nullptr) {
      for (uint32_t i = m_Count; i-- > 0;) {
        if (m_ppTextures[i] != nullptr) m_pRenderer->TextureManager().Release(m_ppTextures[i]);
      }
    }
    delete[] m_ppTextures;
  }
  m_ppTextures = nullptr;
  m_Count = 0;
}

HRESULT CBRG_LightmapList::Read(const char* fileName) {
  if (m_pRenderer == nullptr || m_pRenderer->FileSystem() == nullptr || fileName == nullptr) return platform::E_FAIL;
  CBRG_FileSystem* files = m_pRenderer->FileSystem();
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (platform::Failed(files->LoadFile(fileName, &data, &size, 0)) || data == nullptr) return platform::E_FAIL;
  HRESULT hr = ReadMemory(data, size);
  files->FreeFile(data);
  return hr;
}

HRESULT CBRG_LightmapList::ReadMemory(const uint8_t* data, uint32_t size) {
  // A filled list is emptied first: its textures would otherwise be lost.
  Clear();
  ByteReader reader(data, size);
  uint32_t magic = reader.U32();
  uint32_t version = reader.U32();
  uint32_t count = reader.U32();
  uint32_t edge = reader.U32();
  reader.Skip(8);
  uint32_t stored = reader.U32();
  if (!reader.Ok() || magic != kLightmapMagic || version < 100 || version > 101) {
    DebugPrintf("ERROR:: lightmap file: bad header\n");
    return platform::E_FAIL;
  }
  // Every entry takes at least its size word: the count is bounded by the file.
  if (count > reader.Remaining() / 4) {
    DebugPrintf("ERROR:: lightmap file: %u lightmaps do not fit the file\n", count);
    return platform::E_FAIL;
  }
  const uint64_t texelBytes = static_cast<uint64_t>(edge) * edge * 2u;
  // Only version 100 uses the edge. At 4096 the texels take 33554432 bytes, so the size fits 32
  // bits and the edge fits the record's 16-bit fields.
  if (version == 100 && (edge == 0 || edge > 4096)) {
    DebugPrintf("ERROR:: lightmap file: bad edge length %u\n", edge);
    return platform::E_FAIL;
  }
  std::vector<LightmapEntry> entries(count);
  bool whole = true;
  for (LightmapEntry& e : entries) {
    e.firstSize = reader.U32();
    e.first = reader.Peek(e.firstSize);
    if (!reader.Ok() || e.first == nullptr) {
      whole = false;
      break;
    }
    reader.Skip(e.firstSize);
    if (version == 101) {
      e.secondSize = reader.U32();
    } else {
      e.secondSize = static_cast<uint32_t>(texelBytes);
    }
    e.second = reader.Peek(e.secondSize);
    if (!reader.Ok() || e.second == nullptr) {
      whole = false;
      break;
    }
    reader.Skip(e.secondSize);
  }
  if (!whole) {
    DebugPrintf("ERROR:: lightmap file: entries run past the end\n");
    return platform::E_FAIL;
  }
  // The array starts as nulls, which Clear skips, so entries that get no texture need no other
  // mark.
  m_ppTextures = new TextureRecord*[count]();
  m_Count = count;
  m_StoredValue = stored;
  if (m_pRenderer == nullptr) return platform::S_OK;
  CBRG_TextureManager& textures = m_pRenderer->TextureManager();
  const bool dxt3 = (m_pRenderer->CompressedSupport() & kDxt3Bit) != 0;
  std::vector<uint8_t> copy;
  for (uint32_t i = 0; i < count; ++i) {
    char name[64];
    platform::FormatBounded(name, sizeof(name), "$$$Lightmap$$$%d.dds", static_cast<int>(i));
    const LightmapEntry& e = entries[i];
    // With DXT3 support the first image is used. Without it, version 101 loads its second DDS
    // image and version 100 fills a texture from raw 16-bit texels.
    if (dxt3 || version == 101) {
      const uint8_t* image = dxt3 ? e.first : e.second;
      const uint32_t imageSize = dxt3 ? e.firstSize : e.secondSize;
      copy.assign(image, image + imageSize);  // the loader may change its input
      m_ppTextures[i] = textures.LoadFromMemory(name, copy.data(), imageSize, 5, 1, 0, 0, 0);
      continue;
    }
    auto* record = new TextureRecord;
    platform::StrCopy(record->name, sizeof(record->name), name);
    record->format = kFormatA1R5G5B5;
    record->flags = 5;
    record->mipLevels = 1;
    record->width = static_cast<uint16_t>(edge);
    record->height = static_cast<uint16_t>(edge);
    if (platform::Failed(textures.CreateTexture(record, 1))) continue;  // the manager discarded it
    FillTextureLevel(static_cast<platform::gfx::Texture*>(record->texture), e.second, edge, edge, 0, 2);
    m_ppTextures[i] = record;
  }
  return platform::S_OK;
}
