// Lazily built per-face collision data of a portal scene's brushes: a box around each face
// and its triangle with plane, taken from pooled blocks and given back wholesale on Clear.
#pragma once

#include <cstdint>

#include "foundation/Vector3.h"

// What the collision reads of a portal-scene brush (owned by the scene).
struct BrushRecord {
  const uint8_t* vertices = nullptr;  // 44-byte vertices, position (three floats) first
  uint32_t vertexCount = 0;
  const uint16_t* faces = nullptr;  // three vertex indices per face
  uint32_t faceCount = 0;
  uint32_t flags = 0;  // bit 0: not collidable
  float slide = 1.0f;
};
inline constexpr uint32_t kBrushNotCollidable = 0x1;
inline constexpr uint32_t kBrushVertexStride = 44;

struct FaceBoxEntry {
  FaceBoxEntry* next;
  CBRG_Vector3 centre;
  CBRG_Vector3 halfExtents;
};

struct FaceEntry {
  FaceEntry* next;
  CBRG_Vector3 normal;
  float distance;
  CBRG_Vector3 v[3];
  float slide;
};

// Fixed-size entries in blocks of 5000 chained newest first; Reset rethreads every entry
// onto the free list without freeing a block.
template <typename T>
class CBRG_EntryPool {
 public:
  static constexpr uint32_t kBlockSize = 5000;
  CBRG_EntryPool() = default;
  ~CBRG_EntryPool() { FreeBlocks(); }
  CBRG_EntryPool(const CBRG_EntryPool&) = delete;
  CBRG_EntryPool& operator=(const CBRG_EntryPool&) = delete;

  T* Take() {
    if (!m_free) Grow();
    T* e = m_free;
    m_free = e->next;
    e->next = nullptr;
    --m_freeCount;
    return e;
  }
  void Reset() {
    m_free = nullptr;
    m_freeCount = 0;
    for (Block* b = m_blocks; b; b = b->next) Thread(b);
  }
  void FreeBlocks() {
    while (m_blocks) {
      Block* next = m_blocks->next;
      delete m_blocks;
      m_blocks = next;
    }
    m_free = nullptr;
    m_freeCount = m_totalCount = 0;
  }
  uint32_t FreeCount() const { return m_freeCount; }
  uint32_t TotalCount() const { return m_totalCount; }

 private:
  struct Block {
    Block* next;
    T items[kBlockSize];
  };
  void Grow() {
    Block* b = new Block;
    b->next = m_blocks;
    m_blocks = b;
    m_totalCount += kBlockSize;
    Thread(b);
  }
  void Thread(Block* b) {
    for (uint32_t i = kBlockSize; i-- > 0;) {
      b->items[i].next = m_free;
      m_free = &b->items[i];
    }
    m_freeCount += kBlockSize;
  }
  Block* m_blocks = nullptr;
  T* m_free = nullptr;
  uint32_t m_freeCount = 0;
  uint32_t m_totalCount = 0;
};

struct BrushCacheEntry {
  const BrushRecord* brush = nullptr;
  void** own0 = nullptr;  // per-face slots for the collision mesh's own use
  FaceBoxEntry** boxes = nullptr;
  FaceEntry** faces = nullptr;
  void** own1 = nullptr;
  uint32_t boxCount = 0;
  uint32_t faceEntryCount = 0;
  uint32_t faceCount = 0;  // 0 for a brush that is not collidable
};

class CBRG_BrushCache {
 public:
  CBRG_BrushCache() = default;
  ~CBRG_BrushCache();
  CBRG_BrushCache(const CBRG_BrushCache&) = delete;
  CBRG_BrushCache& operator=(const CBRG_BrushCache&) = delete;

  // Clears, then gives every collidable brush its slices of the shared per-face arrays.
  void Setup(const BrushRecord* brushes, uint32_t brushCount);
  // Both return the face's entry (an existing one is kept), or null with a debug message for
  // bad indices.
  FaceBoxEntry* CacheFaceBox(uint32_t brush, uint32_t face);
  FaceEntry* CacheFace(uint32_t brush, uint32_t face);
  void Clear();

  uint32_t BrushCount() const { return m_brushCount; }
  const BrushCacheEntry& Entry(uint32_t brush) const { return m_entries[brush]; }
  uint32_t FaceBoxCount() const { return m_boxCount; }
  uint32_t FaceEntryCount() const { return m_faceEntryCount; }
  const CBRG_EntryPool<FaceEntry>& FacePool() const { return m_facePool; }
  const CBRG_EntryPool<FaceBoxEntry>& BoxPool() const { return m_boxPool; }

 private:
  // The face's three positions; 0 when a vertex index lies outside the brush.
  int FacePositions(const BrushRecord& b, uint32_t face, CBRG_Vector3 out[3]) const;

  CBRG_EntryPool<FaceEntry> m_facePool;
  CBRG_EntryPool<FaceBoxEntry> m_boxPool;
  const BrushRecord* m_brushes = nullptr;
  BrushCacheEntry* m_entries = nullptr;
  void** m_own0 = nullptr;
  FaceBoxEntry** m_boxSlots = nullptr;
  FaceEntry** m_faceSlots = nullptr;
  void** m_own1 = nullptr;
  uint32_t m_boxCount = 0;
  uint32_t m_faceEntryCount = 0;
  uint32_t m_brushCount = 0;
};
