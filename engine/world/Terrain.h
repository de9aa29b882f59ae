// Terrain records of the landscape: the geometry constants, the terrain vertex, the patch with
// the objects filed into it, and the block of 12 x 12 patches. The landscape owns them; the
// collision queries read them through CBRG_LandscapeScene's patch and height access.
#pragma once

#include <cstdint>

#include "foundation/PtrList.h"
#include "foundation/Vector3.h"
#include "renderer/RendererTypes.h"

struct TextureRecord;

namespace terrain {
constexpr float kPatchSide = 2000.0f;
constexpr int kCellsPerSide = 10;
constexpr float kCellSide = 200.0f;
constexpr int kVertsPerSide = 11;
constexpr int kVertsPerPatch = 121;
constexpr int kPatchesPerBlockSide = 12;
constexpr int kPatchesPerBlock = 144;
constexpr float kBlockSide = 24000.0f;
constexpr uint32_t kFileVertexSize = 24;
constexpr uint32_t kFilePatchSize = kVertsPerPatch * kFileVertexSize;     // 2904
constexpr uint32_t kFileBlockSize = kPatchesPerBlock * kFilePatchSize;   // 418176
constexpr uint32_t kFileHeaderSize = 16;
constexpr uint32_t kPatchEntrySize = 20;
constexpr uint32_t kLayeredVersion = 101;
// Vertex format XYZ | NORMAL | TEX2.
constexpr int32_t kVertexFormat = 0x002 | 0x010 | 0x200;
constexpr int32_t kVertexStride = 40;
}  // namespace terrain

// 40 bytes: world position, normal, tile and block texture coordinates.
struct TerrainVertex {
  float x, y, z;
  float nx, ny, nz;
  float tu, tv;
  float bu, bv;
};
static_assert(sizeof(TerrainVertex) == 40);

// Patch flags.
constexpr uint32_t kPatchHidden = 0x1;
constexpr uint32_t kPatchOwnVertices = 0x2;

struct TerrainPatch {
  TerrainPatch() = default;
  ~TerrainPatch();
  TerrainPatch(const TerrainPatch&) = delete;
  TerrainPatch& operator=(const TerrainPatch&) = delete;

  // The patch's 121 vertices inside a resident block slot, null while its block is not resident.
  TerrainVertex* vertices = nullptr;
  RenderItem item;
  int32_t block = 0;
  uint32_t flags = 0;
  uint16_t tile = 0;
  uint16_t rotation = 0;        // bits 0-1 quarter turns; 0x80, 0x100 mirror u, v
  uint8_t layers[4] = {};       // layered terrain: layer record indices, 0xFF ends the list
  // Layered terrain: bit i set when layer i has weight on a texel the patch's drawing samples
  // (from its group's alpha map as last read).
  uint8_t weightedLayers = 0;
  CBRG_Vector3 centre{};
  CBRG_Vector3 extents{};
  float distance = 0.0f;
  float planeDistance = 0.0f;
  // Filed objects (pointers only; the scene's arrays and the managers own them).
  CBRG_PtrList nodes;      // CBRG_SceneNode*
  CBRG_PtrList billboards; // CBRG_BillboardNode*
  CBRG_PtrList lights;     // SceneLight*
  CBRG_PtrList sounds;     // SceneSound*
  CBRG_PtrList events;     // SceneEventObject*
  CBRG_PtrList colliders;  // SceneBox*
};

struct TerrainBlock {
  int32_t firstPatch = 0;  // north-west patch; others at strides 1 and n
  uint32_t word = 0;
  TextureRecord* shadow = nullptr;
  TextureRecord* alpha[4] = {};
};
