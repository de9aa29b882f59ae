// The terrain's texture tables: the tile-set list of the terrain chunk and the texture block
// cache that holds the shadow and layer alpha textures of the blocks near the camera.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/List.h"
#include "platform/gfx/Gfx.h"
#include "platform/sys/Sys.h"

class CBRG_FileSystem;
class CBRG_Renderer;
struct TextureRecord;

struct TileSetEntry {
  char name[256] = {};
  uint8_t values[4] = {};
};

class CBRG_TileSetList {
 public:
  // Whitespace-separated entries: a name and four numbers (low 8 bits kept). A missing file
  // keeps the old table; a short or non-numeric entry empties it. 0 or E_FAIL.
  platform::HRESULT Load(const char* name, CBRG_FileSystem* fileSystem);
  platform::HRESULT Parse(const char* text, uint32_t size);
  void Free() { m_Entries.clear(); }
  uint32_t Count() const { return static_cast<uint32_t>(m_Entries.size()); }
  const TileSetEntry& Entry(uint32_t index) const { return m_Entries[index]; }

 private:
  std::vector<TileSetEntry> m_Entries;
};

struct TextureBlockSlot : CBRG_ListNode {
  uint32_t key = 0;  // block number + 1; 0 none
  TextureRecord* texture = nullptr;
  uint32_t lastUse = 0;
};

// A fixed set of equal lockable textures, each bound to a block key. When every slot holds a
// block, the least recently used slot not asked for in the current frame is given over.
class CBRG_TextureBlockCache {
 public:
  CBRG_TextureBlockCache();
  ~CBRG_TextureBlockCache() { Clear(); }
  CBRG_TextureBlockCache(const CBRG_TextureBlockCache&) = delete;
  CBRG_TextureBlockCache& operator=(const CBRG_TextureBlockCache&) = delete;

  // Clear, then max(count, 10) empty slots. Already set up for the same renderer, format, size
  // and slot count, the slots are emptied and keep their textures.
  void Init(CBRG_Renderer* renderer, platform::gfx::D3DFORMAT format, uint32_t size, uint32_t count);
  // Texture of the slot holding the key, or null.
  TextureRecord* Find(uint32_t key);
  // A texture for the key: its own slot, a never-used one (texture made), or the least
  // recently used one not asked for this frame (*evicted = its old key). Null when none can be
  // had.
  TextureRecord* Acquire(uint32_t key, uint32_t* evicted);
  // Gives the key's slot back to the spare list with key 0 (a block that could not be filled).
  void Drop(uint32_t key);
  // Starts a new frame for the eviction rule.
  void BeginFrame() { ++m_Frame; }
  // Gives every texture back; slots stay, empty, with key 0.
  void ReleaseTextures();
  // ReleaseTextures and the slots go.
  void Clear();
  uint32_t SlotCount() const { return m_SlotCount; }
  uint32_t ResidentCount() const { return m_Resident.Count(); }
  uint32_t Size() const { return m_Size; }
  platform::gfx::D3DFORMAT Format() const { return m_Format; }

 private:
  // Every slot back to the spare list with key 0, with or without its texture.
  void EmptySlots(bool releaseTextures);

  CBRG_List m_Resident;
  CBRG_List m_Spare;
  CBRG_Renderer* m_pRenderer = nullptr;
  TextureBlockSlot* m_pSlots = nullptr;
  uint32_t m_SlotCount = 0;
  platform::gfx::D3DFORMAT m_Format = 21;
  uint32_t m_Size = 128;
  uint32_t m_Frame = 1;
};
