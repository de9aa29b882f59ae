// Tile-set list and texture block cache.
#include "engine/world/TerrainTextures.h"

#include <cstdlib>
#include <cstring>

#include "foundation/FileSystem.h"
#include "foundation/Tokens.h"
#include "renderer/Renderer.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

// The file buffer is freed right after parsing, so the entries must hold copies of the text and no
// pointers into it.
HRESULT CBRG_TileSetList::Load(const char* name, CBRG_FileSystem* fileSystem) {
  if (fileSystem == nullptr || name == nullptr) return E_FAIL;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (platform::Failed(fileSystem->LoadFile(name, &data, &size, 1))) return E_FAIL;
  HRESULT hr = Parse(reinterpret_cast<const char*>(data), size);
  fileSystem->FreeFile(data);
  return hr;
}

// Each entry is a name followed by one number for every element of its values array. A missing or
// non-numeric value fails the whole text.
HRESULT CBRG_TileSetList::Parse(const char* text, uint32_t size) {
  Free();
  // Entries gather in a local list and move into the member only at the end, so a failure half way
  // does not leave a partial list.
  std::vector<TileSetEntry> entries;
  CBRG_TokenReader reader(text, size);
  while (reader.Next()) {
    TileSetEntry entry;
    platform::StrCopy(entry.name, sizeof(entry.name), reader.Token());
    for (uint8_t& value : entry.values) {
      if (!reader.Next() || IsNumericToken(reader.Token()) == 0) return E_FAIL;
      // Only the low eight bits are kept, so 300 becomes 44.
      value = static_cast<uint8_t>(std::strtol(reader.Token(), nullptr, 10) & 0xFF);
    }
    entries.push_back(entry);
  }
  m_Entries = std::move(entries);
  return S_OK;
}

CBRG_TextureBlockCache::CBRG_TextureBlockCache() {
  // The slots live in one array that Clear deletes as a whole, so the lists must not delete their
  // nodes.
  m_Resident.SetOwns(false);
  m_Spare.SetOwns(false);
}

void CBRG_TextureBlockCache::Init(CBRG_Renderer* renderer, platform::gfx::D3DFORMAT format, uint32_t size,
                                  uint32_t count) {
  const uint32_t slots = count < 10 ? 10 : count;
  if (m_pSlots != nullptr && renderer == m_pRenderer && format == m_Format && size == m_Size && slots == m_SlotCount) {
    // The same kind of textures: they serve again (a block's texture is filled before it is
    // used), their slots empty.
    EmptySlots(false);
    return;
  }
  // Must run before the members change: it releases the old textures through the old renderer and
  // walks the old slot count.
  Clear();
  m_pRenderer = renderer;
  m_Format = format;
  m_Size = size;
  m_SlotCount = slots;
  m_pSlots = new TextureBlockSlot[m_SlotCount];
  for (uint32_t i = m_SlotCount; i-- > 0;) m_Spare.PushBack(&m_pSlots[i]);
}

TextureRecord* CBRG_TextureBlockCache::Find(uint32_t key) {
  // Key 0 marks an empty slot and is never a block.
  if (key == 0) return nullptr;
  for (CBRG_ListNode* node = m_Resident.First(); node != nullptr; node = node->m_pNext) {
    auto* slot = static_cast<TextureBlockSlot*>(node);
    if (slot->key == key) {
      // A lookup counts as a use, which protects the block from eviction for the rest of the
      // frame.
      slot->lastUse = m_Frame;
      return slot->texture;
    }
  }
  return nullptr;
}

// Returns the block's own texture if resident, else one from a spare slot, else that of an evicted
// block. A reused texture still holds its former contents, so the caller must fill it. evicted
// receives the key that lost its place, or 0.
TextureRecord* CBRG_TextureBlockCache::Acquire(uint32_t key, uint32_t* evicted) {
  if (evicted != nullptr) *evicted = 0;
  if (m_pSlots == nullptr || key == 0) return nullptr;
  if (TextureRecord* own = Find(key)) return own;
  TextureBlockSlot* slot = nullptr;
  for (CBRG_ListNode* node = m_Spare.First(); node != nullptr; node = node->m_pNext) {
    if (static_cast<TextureBlockSlot*>(node)->key == 0) {
      slot = static_cast<TextureBlockSlot*>(node);
      break;
    }
  }
  if (slot != nullptr) {
    m_Spare.Remove(slot);
    // Textures are created on first use of a slot; a slot that was used before usually brings its
    // own.
    if (slot->texture == nullptr) {
      auto* record = new TextureRecord;
      record->flags = TextureRecord::k2D | TextureRecord::kManaged;
      record->format = m_Format;
      record->width = static_cast<uint16_t>(m_Size);
      record->height = static_cast<uint16_t>(m_Size);
      record->mipLevels = 1;
      record->usage = 0;
      if (m_pRenderer == nullptr || platform::Failed(m_pRenderer->TextureManager().CreateTexture(record, 1))) {
        m_Spare.PushBack(slot);  // the manager freed the record
        return nullptr;
      }
      slot->texture = record;
    }
    slot->key = key;
    slot->lastUse = m_Frame;
    m_Resident.PushBack(slot);
    return slot->texture;
  }
  // Every slot holds a block: the least recently used one not asked for this frame.
  TextureBlockSlot* oldest = nullptr;
  for (CBRG_ListNode* node = m_Resident.First(); node != nullptr; node = node->m_pNext) {
    auto* candidate = static_cast<TextureBlockSlot*>(node);
    // Textures handed out this frame may not be taken away. If that covers every slot, the result
    // is null. In frame 8, with last uses 5, 8 and 6, the block from 5 goes.
    if (candidate->lastUse == m_Frame) continue;
    if (oldest == nullptr || candidate->lastUse < oldest->lastUse) oldest = candidate;
  }
  if (oldest == nullptr) return nullptr;
  if (evicted != nullptr) *evicted = oldest->key;
  m_Resident.Remove(oldest);
  oldest->key = key;
  oldest->lastUse = m_Frame;
  m_Resident.PushBack(oldest);
  return oldest->texture;
}

// Frees the slot but keeps its texture. Putting it at the front of the spare list makes Acquire
// reuse that texture before it creates another.
void CBRG_TextureBlockCache::Drop(uint32_t key) {
  if (key == 0) return;
  for (CBRG_ListNode* node = m_Resident.First(); node != nullptr; node = node->m_pNext) {
    auto* slot = static_cast<TextureBlockSlot*>(node);
    if (slot->key != key) continue;
    m_Resident.Remove(slot);
    slot->key = 0;
    slot->lastUse = 0;
    m_Spare.PushFront(slot);
    // The loop must end here, because the slot has moved to the other list and its next pointer no
    // longer follows the resident one.
    return;
  }
}

// The slots remain usable afterwards: Acquire creates their textures anew.
void CBRG_TextureBlockCache::ReleaseTextures() { EmptySlots(true); }

void CBRG_TextureBlockCache::EmptySlots(bool releaseTextures) {
  // The slots carry the list links themselves, so both lists are emptied before each slot is
  // linked into the spare list again.
  m_Resident.Clear();
  m_Spare.Clear();
  for (uint32_t i = m_SlotCount; i-- > 0;) {
    TextureBlockSlot& slot = m_pSlots[i];
    if (releaseTextures) {
      if (slot.texture != nullptr && m_pRenderer != nullptr) m_pRenderer->TextureManager().Release(slot.texture);
      slot.texture = nullptr;
    }
    slot.key = 0;
    slot.lastUse = 0;
    m_Spare.PushBack(&slot);
  }
}

void CBRG_TextureBlockCache::Clear() {
  // The textures go first, while the slots that point to them still exist.
  if (m_pSlots != nullptr) ReleaseTextures();
  m_Resident.Clear();
  m_Spare.Clear();
  delete[] m_pSlots;
  m_pSlots = nullptr;
  // With a count of 0, a later ReleaseTextures walks no slots and does not touch the null array.
  m_SlotCount = 0;
}
