/*
 * Caches face boxes and face triangles on first request, so only faces that a caller asks for cost
 * any geometry work. Setup carves one slice per collidable brush out of shared per-face slot
 * arrays, and a null slot means not cached yet. CacheFaceBox and CacheFace check the indices,
 * return a filled slot at once, and otherwise read the vertices, take a pool entry and store it.
 * Clear invalidates every entry pointer handed out before it.
 */
#include "engine/world/BrushCache.h"

#include <cstring>

#include "foundation/DebugPrintf.h"

CBRG_BrushCache::~CBRG_BrushCache() {
  Clear();
  m_facePool.FreeBlocks();
  m_boxPool.FreeBlocks();
}

// Deleting null arrays does nothing, so this may run on a fresh cache or twice in a row. The pools
// keep their blocks for the next Setup, and only the destructor frees them.
void CBRG_BrushCache::Clear() {
  delete[] m_entries;
  delete[] m_own0;
  delete[] m_boxSlots;
  delete[] m_faceSlots;
  delete[] m_own1;
  m_entries = nullptr;
  m_own0 = m_own1 = nullptr;
  m_boxSlots = nullptr;
  m_faceSlots = nullptr;
  m_facePool.Reset();
  m_boxPool.Reset();
  m_boxCount = m_faceEntryCount = m_brushCount = 0;
  m_brushes = nullptr;
}

// The entries keep pointers into the caller's brush array, so that array must stay in place until
// the next Clear or Setup.
void CBRG_BrushCache::Setup(const BrushRecord* brushes, uint32_t brushCount) {
  Clear();
  m_brushes = brushes;
  m_brushCount = brushCount;
  m_entries = new BrushCacheEntry[brushCount];
  size_t total = 0;
  for (uint32_t i = 0; i < brushCount; ++i)
    if (!(brushes[i].flags & kBrushNotCollidable)) total += brushes[i].faceCount;
  // The trailing parentheses zero the slots, which the cache functions rely on to tell an empty
  // slot from a filled one.
  m_own0 = new void*[total]();
  m_boxSlots = new FaceBoxEntry*[total]();
  m_faceSlots = new FaceEntry*[total]();
  m_own1 = new void*[total]();
  size_t at = 0;
  for (uint32_t i = 0; i < brushCount; ++i) {
    BrushCacheEntry& e = m_entries[i];
    e.brush = &brushes[i];
    // Skipped brushes keep null slices and a face count of 0. With 10, 4 and 6 faces and the
    // middle brush not collidable, total is 16 and the slices start at 0 and 10.
    if (brushes[i].flags & kBrushNotCollidable) continue;
    e.own0 = m_own0 + at;
    e.boxes = m_boxSlots + at;
    e.faces = m_faceSlots + at;
    e.own1 = m_own1 + at;
    e.faceCount = brushes[i].faceCount;
    at += e.faceCount;
  }
}

// The caller must have checked the face index already, since only the vertex indices are tested
// here. On failure out may be partly written.
int CBRG_BrushCache::FacePositions(const BrushRecord& b, uint32_t face, CBRG_Vector3 out[3]) const {
  for (int k = 0; k < 3; ++k) {
    const uint16_t vi = b.faces[face * 3 + k];
    if (vi >= b.vertexCount) {
      DebugPrintf("ERROR:: Face (%u) vertex idx (%u) > VertexCount (%u)\n", face, vi, b.vertexCount);
      return 0;
    }
    std::memcpy(&out[k], b.vertices + static_cast<size_t>(vi) * kBrushVertexStride, sizeof(float) * 3);
  }
  return 1;
}

FaceBoxEntry* CBRG_BrushCache::CacheFaceBox(uint32_t brush, uint32_t face) {
  if (brush >= m_brushCount) {
    DebugPrintf("ERROR:: Trying to cache mesh AABB idx (%u) > mesh count (%u)\n", brush, m_brushCount);
    return nullptr;
  }
  BrushCacheEntry& e = m_entries[brush];
  if (e.brush->flags & kBrushNotCollidable) {
    DebugPrintf("ERROR:: Trying to cache Face AABB idx (%u) > FaceCount (%u) for an Brush with NOTCOLLIDABLE FLAG!\n",
                face, e.faceCount);
    return nullptr;
  }
  if (face >= e.faceCount) {
    DebugPrintf("ERROR:: Trying to cache Face AABB idx (%u) > FaceCount (%u)\n", face, e.faceCount);
    return nullptr;
  }
  if (e.boxes[face]) return e.boxes[face];
  CBRG_Vector3 p[3];
  // A failed read leaves the slot null and takes nothing from the pool.
  if (!FacePositions(*e.brush, face, p)) return nullptr;
  CBRG_Vector3 mn = p[0], mx = p[0];
  ExtendBounds(p[1], &mn, &mx);
  ExtendBounds(p[2], &mn, &mx);
  FaceBoxEntry* box = m_boxPool.Take();
  // A face spanning x from 2 to 6 gets half extent 2 and centre 4.
  box->halfExtents = (mx - mn) * 0.5f;
  box->centre = mn + box->halfExtents;
  e.boxes[face] = box;
  ++e.boxCount;
  ++m_boxCount;
  return box;
}

FaceEntry* CBRG_BrushCache::CacheFace(uint32_t brush, uint32_t face) {
  if (brush >= m_brushCount) {
    DebugPrintf("ERROR:: Trying to cache mesh idx (%u) > mesh count (%u)\n", brush, m_brushCount);
    return nullptr;
  }
  BrushCacheEntry& e = m_entries[brush];
  // Brushes that are not collidable have a face count of 0, so this check turns them away too.
  if (face >= e.faceCount) {
    DebugPrintf("ERROR:: Trying to cache Face idx (%u) > FaceCount (%u)\n", face, e.faceCount);
    return nullptr;
  }
  if (e.faces[face]) return e.faces[face];
  CBRG_Vector3 p[3];
  if (!FacePositions(*e.brush, face, p)) return nullptr;
  FaceEntry* f = m_facePool.Take();
  f->slide = e.brush->slide;
  // The corners are stored in reverse order, and the normal is computed from that stored order.
  f->v[0] = p[2];
  f->v[1] = p[1];
  f->v[2] = p[0];
  TriangleNormal(f->v[0], f->v[1], f->v[2], &f->normal);
  // The plane holds points where the dot product with the normal plus distance is 0, so normal (0,
  // 1, 0) through y = 5 gives -5.
  f->distance = -CBRG_Vector3::Dot(f->normal, f->v[0]);
  e.faces[face] = f;
  ++e.faceEntryCount;
  ++m_faceEntryCount;
  return f;
}
