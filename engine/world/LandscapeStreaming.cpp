// Terrain block streaming: block slots on the resident and free lists, the blocks kept around
// the camera, one block read from the open mesh file into a slot, the slot tiers.
#include <cstdlib>
#include <cstring>

#include "engine/world/LandscapeScene.h"
#include "renderer/Renderer.h"

using namespace terrain;
using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {
constexpr size_t kSlotVertices = static_cast<size_t>(kPatchesPerBlock) * kVertsPerPatch;  // 17424
}

// The new slots have no vertices and are on no list until AllocateGroupVertices runs, so that call
// must follow before any block is streamed.
void CBRG_LandscapeScene::MakeSlots(int32_t count) {
  FreeSlots();
  m_SlotCount = count;
  m_pSlots = new TerrainBlockSlot[static_cast<size_t>(count)];
  m_SlotsMade = count;
}

// The lists link the slots themselves, so they are emptied before the array is deleted. The loop
// runs to m_SlotsMade, not m_SlotCount, because SetViewDistance can set m_SlotCount while no array
// exists. Patches are not detached here; SetViewDistance calls ReleaseAllBlocks beforehand for
// that.
void CBRG_LandscapeScene::FreeSlots() {
  m_Resident.Clear();
  m_Free.Clear();
  // The vertex memory outlives the slots: the next slots take it instead of allocating.
  for (int32_t s = 0; s < m_SlotsMade; ++s) {
    if (m_pSlots[s].m_pVertices != nullptr) m_SpareVertices.push_back(m_pSlots[s].m_pVertices);
    m_pSlots[s].m_pVertices = nullptr;
  }
  delete[] m_pSlots;
  m_pSlots = nullptr;
  m_SlotsMade = 0;
  m_CentreColumn = m_CentreRow = -1;
}

void CBRG_LandscapeScene::FreeSpareVertices() {
  for (void* vertices : m_SpareVertices) std::free(vertices);
  m_SpareVertices.clear();
}

// Writes tu and tv for a patch's 11 by 11 vertices in tenths. The low two bits of flags choose a
// quarter turn, then 0x80 mirrors tu and 0x100 mirrors tv. With flags 1, the vertex at i = 2, j =
// 3 gets u = 7, w = 2, so (0.7, 0.2); adding 0x80 makes it (0.3, 0.2).
void CBRG_LandscapeScene::SetPatchTexCoords(TerrainVertex* vertices, uint32_t flags) {
  if (vertices == nullptr) return;
  const float step = 0.1f;
  for (int i = 0; i <= 10; ++i) {
    for (int j = 0; j <= 10; ++j) {
      TerrainVertex& v = vertices[i * 11 + j];
      int u = 0, w = 0;
      switch (flags & 3u) {
        case 0: u = i, w = j; break;
        case 1: u = 10 - j, w = i; break;
        case 2: u = 10 - i, w = 10 - j; break;
        default: u = j, w = 10 - i; break;
      }
      v.tu = static_cast<float>(u) * step;
      v.tv = static_cast<float>(w) * step;
    }
  }
  if ((flags & 0x80u) != 0) {
    for (int k = 0; k < kVertsPerPatch; ++k) vertices[k].tu = 1.0f - vertices[k].tu;
  }
  if ((flags & 0x100u) != 0) {
    for (int k = 0; k < kVertsPerPatch; ++k) vertices[k].tv = 1.0f - vertices[k].tv;
  }
}

// Puts each slot on the free list with an index of -1, which DetachBlock ignores. Memory is taken
// from the spares before any is allocated.
void CBRG_LandscapeScene::AllocateGroupVertices() {
  m_Resident.Clear();
  m_Free.Clear();
  for (int32_t s = 0; s < m_SlotCount; ++s) {
    TerrainBlockSlot& slot = m_pSlots[s];
    // LoadBlock writes every field of every vertex before anything reads the slot.
    if (slot.m_pVertices == nullptr && !m_SpareVertices.empty()) {
      slot.m_pVertices = m_SpareVertices.back();
      m_SpareVertices.pop_back();
    }
    if (slot.m_pVertices == nullptr) {
      slot.m_pVertices = std::malloc(kSlotVertices * sizeof(TerrainVertex));
      if (slot.m_pVertices == nullptr) std::abort();  // the terrain cannot stream without it
    }
    slot.m_Column = slot.m_Row = slot.m_Index = -1;
    slot.m_BaseVertex = 0;
    m_Free.PushBack(&slot);
  }
  m_CentreColumn = m_CentreRow = -1;
}

// A block outside the terrain counts as resident, so streaming near an edge skips it without
// spending a slot.
int CBRG_LandscapeScene::IsBlockResident(int32_t column, int32_t row) {
  if (column < 0 || row < 0 || column >= m_BlocksPerSide || row >= m_BlocksPerSide) return 1;
  for (CBRG_ListNode* node = m_Resident.First(); node != nullptr; node = node->m_pNext) {
    auto* slot = static_cast<TerrainBlockSlot*>(node);
    if (slot->m_Column == column && slot->m_Row == row) return 1;
  }
  return 0;
}

// Distance is columns plus rows, so a slot two columns and one row away scores 3. Starting at -1
// lets a slot at distance 0 be chosen; null comes back only when the resident list is empty.
TerrainBlockSlot* CBRG_LandscapeScene::FindFarthestSlot(int32_t column, int32_t row) {
  TerrainBlockSlot* best = nullptr;
  int32_t bestDistance = -1;
  for (CBRG_ListNode* node = m_Resident.First(); node != nullptr; node = node->m_pNext) {
    auto* slot = static_cast<TerrainBlockSlot*>(node);
    int32_t d = std::abs(column - slot->m_Column) + std::abs(row - slot->m_Row);
    if (d >= bestDistance) {  // ties go to the one nearer the tail
      bestDistance = d;
      best = slot;
    }
  }
  return best;
}

// Must run while m_Index still names the old block and before the slot is loaded again, or that
// block's patches would point at another block's vertices. Patches with kPatchOwnVertices do not
// point into the slot and keep their pointers.
void CBRG_LandscapeScene::DetachBlock(TerrainBlockSlot* slot) {
  if (slot == nullptr || slot->m_Index < 0 || slot->m_Index >= m_BlockCount) return;
  int32_t first = m_pBlocks[slot->m_Index].firstPatch;
  for (int r = 0; r < kPatchesPerBlockSide; ++r) {
    for (int c = 0; c < kPatchesPerBlockSide; ++c) {
      TerrainPatch& patch = m_pPatches[first + r * m_N + c];
      if ((patch.flags & kPatchOwnVertices) != 0) continue;
      patch.vertices = nullptr;
      patch.item.vertexData = nullptr;
    }
  }
}

// The centre is reset because UpdateStreaming returns early while the camera stays in one block,
// and the released blocks would not be loaded again.
void CBRG_LandscapeScene::ReleaseAllBlocks() {
  while (CBRG_ListNode* node = m_Resident.First()) {
    auto* slot = static_cast<TerrainBlockSlot*>(node);
    m_Resident.Remove(slot);
    DetachBlock(slot);
    slot->m_Column = slot->m_Row = slot->m_Index = -1;
    m_Free.PushBack(slot);
  }
  m_CentreColumn = m_CentreRow = -1;
}

// The slot must be on neither list at the call: it joins the resident list on success, and the
// free list when the block is outside the terrain or its read fails.
HRESULT CBRG_LandscapeScene::LoadBlock(int32_t column, int32_t row, TerrainBlockSlot* slot) {
  if (m_pMeshFile == nullptr || slot == nullptr || slot->m_pVertices == nullptr) return E_FAIL;
  bool inside = column >= 0 && row >= 0 && column < m_BlocksPerSide && row < m_BlocksPerSide;
  if (!inside) {
    m_Free.PushBack(slot);
    return E_FAIL;
  }
  int32_t index = row * m_BlocksPerSide + column;
  // A short read fails: stale bytes never become vertices, and the slot goes back free.
  if (std::fseek(m_pMeshFile, static_cast<long>(kFileHeaderSize + static_cast<uint64_t>(index) * kFileBlockSize),
                 SEEK_SET) != 0 ||
      std::fread(m_pReadBuffer.get(), 1, kFileBlockSize, m_pMeshFile) != kFileBlockSize) {
    slot->m_Column = slot->m_Row = slot->m_Index = -1;
    m_Free.PushBack(slot);
    return E_FAIL;
  }
  m_Resident.PushBack(slot);
  slot->m_Column = column;
  slot->m_Row = row;
  slot->m_Index = index;
  auto* vertices = static_cast<TerrainVertex*>(slot->m_pVertices);
  const uint8_t* in = m_pReadBuffer.get();
  // Each file vertex fills the front of a TerrainVertex, patch after patch; tu, tv, bu and bv are
  // written further down.
  for (size_t v = 0; v < kSlotVertices; ++v, in += kFileVertexSize) std::memcpy(&vertices[v], in, kFileVertexSize);
  const int32_t first = m_pBlocks[index].firstPatch;
  const bool tiled = m_Layered == 0 && !m_TileTextures.empty();
  const uint32_t tileCount = static_cast<uint32_t>(m_TileTextures.size());
  for (int r = 0; r < kPatchesPerBlockSide; ++r) {
    for (int c = 0; c < kPatchesPerBlockSide; ++c) {
      TerrainPatch& patch = m_pPatches[first + r * m_N + c];
      TerrainVertex* patchVertices = vertices + (r * kPatchesPerBlockSide + c) * kVertsPerPatch;
      if ((patch.flags & kPatchOwnVertices) == 0) {
        patch.vertices = patchVertices;
        patch.item.vertexData = patchVertices;
      }
      patch.item.textures.textures[1] = nullptr;
      patch.item.textures.textures[0] = nullptr;
      patch.item.textures.textureCount = 0;
      if (tiled) {
        // A tile number past the list falls back to tile 0, which exists because tiled requires a
        // non-empty list.
        if (patch.tile >= tileCount) patch.tile = 0;
        patch.item.textures.textures[0] = m_TileTextures[patch.tile];
        patch.item.textures.textureCount = m_TileTextures[patch.tile] != nullptr ? 1 : 0;
      }
      if (m_BuffersBuilt != 0 && static_cast<size_t>(slot - m_pSlots) < m_VertexBuffers.size()) {
        patch.item.buffer = m_VertexBuffers[static_cast<size_t>(slot - m_pSlots)];
        // The buffer keeps the order of the slot's memory: the patch at r = 1, c = 2 is number 14
        // and starts 14 * 121 = 1694 vertices after the slot's base.
        patch.item.baseVertex = slot->m_BaseVertex + (r * kPatchesPerBlockSide + c) * kVertsPerPatch;
      } else {
        patch.item.buffer = nullptr;
        patch.item.baseVertex = 0;
      }
      SetPatchTexCoords(patchVertices, patch.rotation);
      for (int j = 0; j <= 10; ++j) {
        for (int i = 0; i <= 10; ++i) {
          TerrainVertex& v = patchVertices[j * 11 + i];
          // These run from 0 to 1 across the whole block: c = 3 with i = 5 gives 0.25 + 5/120 =
          // 35/120. Neighbouring patches meet at the same value, as i = 10 in c = 0 and i = 0 in c
          // = 1 both give 1/12.
          v.bu = static_cast<float>(c) / 12.0f + static_cast<float>(i) / 120.0f;
          v.bv = static_cast<float>(r) / 12.0f + static_cast<float>(j) / 120.0f;
        }
      }
    }
  }
  // The upload comes last because the loops above write the coordinates only to the slot's memory.
  if (m_BuffersBuilt != 0 && m_pRenderer != nullptr && static_cast<size_t>(slot - m_pSlots) < m_VertexBuffers.size()) {
    Log("Terrain:: Filling VB...\n");
    RenderBuffer* buffer = m_VertexBuffers[static_cast<size_t>(slot - m_pSlots)];
    m_pRenderer->FillVertexBuffer(buffer->vertexBuffer, slot->m_pVertices,
                                  static_cast<uint32_t>(slot->m_BaseVertex) * kVertexStride,
                                  static_cast<uint32_t>(kSlotVertices * sizeof(TerrainVertex)), 0);
    Log("Terrain:: Filling VB...Done\n");
  }
  return S_OK;
}

void CBRG_LandscapeScene::UpdateStreaming(const CBRG_Vector3& position) {
  if (m_pPatches == nullptr || m_pSlots == nullptr) return;
  int32_t column = 0, row = 0;
  BlockAt(position, &column, &row);
  if (column == m_CentreColumn && row == m_CentreRow) return;
  m_CentreColumn = column;
  m_CentreRow = row;
  char text[64];
  std::snprintf(text, sizeof(text), "X=%u, Y=%u\n", static_cast<uint32_t>(column), static_cast<uint32_t>(row));
  platform::OutputDebugStringA(text);
  static const int8_t kNear[9][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  static const int8_t kWide[16][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {-2, 0}, {-2, 1},
                                      {2, -1},  {2, 0},   {2, 1},  {-2, 2}, {-1, 2}, {0, 2},   {1, 2},  {2, 2}};
  auto visit = [&](int dc, int dr) {
    int32_t c = column + dc, r = row + dr;
    if (IsBlockResident(c, r) != 0) return;
    TerrainBlockSlot* slot = nullptr;
    // Free slots are used first. After that the resident slot farthest from the camera's block,
    // not from the wanted one, is taken over.
    if (m_Free.Count() > 0) {
      slot = static_cast<TerrainBlockSlot*>(m_Free.Last());
      m_Free.Remove(slot);
    } else {
      slot = FindFarthestSlot(column, row);
      if (slot == nullptr) return;
      m_Resident.Remove(slot);
      DetachBlock(slot);
    }
    LoadBlock(c, r, slot);
  };
  // The camera's own block is visited first, then its eight neighbours; the outer ring of 16
  // follows only in wide mode.
  for (const auto& offset : kNear) visit(offset[0], offset[1]);
  if (m_WideStreaming != 0) {
    for (const auto& offset : kWide) visit(offset[0], offset[1]);
  }
}

// The limits are tested after 1000 is added: a distance of 24000 gives 25000 and keeps 12 slots,
// while 24001 gives 20 slots and wide streaming.
void CBRG_LandscapeScene::SetViewDistance(float distance) {
  m_ViewDistance = distance + 1000.0f;
  int32_t count = 12;
  int32_t wide = 0;
  if (m_ViewDistance > 35000.0f) {
    count = 35;
    wide = 1;
  } else if (m_ViewDistance > 25000.0f) {
    count = 20;
    wide = 1;
  }
  // Slots beyond the number of blocks could not be filled, so a terrain of 16 blocks gets 16
  // instead of 35.
  if (wide != 0 && m_BlockCount > 0 && count > m_BlockCount) count = m_BlockCount;
  m_WideStreaming = wide;
  ReleaseAllBlocks();
  if (count != m_SlotCount || m_pSlots == nullptr) {
    ReleaseBuffers();
    if (m_pPatches != nullptr) {
      MakeSlots(count);
      AllocateGroupVertices();
    } else {
      m_SlotCount = count;
    }
  }
  if (m_pPatches == nullptr) return;
  // Buffers come before streaming, because LoadBlock uploads a slot only when m_BuffersBuilt is
  // set and the slot has a buffer.
  BuildBuffers();
  UpdateStreaming(m_CameraPosition);
}
