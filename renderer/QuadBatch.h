// Quad batches: many small textured quads of one kind queued as one item a frame. The owner
// writes the quads it wants into the array, sets the number used and submits. Plain quads are
// drawn as they are; billboard quads are turned to the camera by the billboard vertex program.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sys/Sys.h"
#include "renderer/RendererTypes.h"

class CBRG_Renderer;
class CBRG_UserShader;

// Position, normal, colour, texture coordinates (FVF 0x152, 36 bytes).
struct QuadVertex {
  float position[3];
  float normal[3];
  uint32_t colour;
  float uv[2];
};
static_assert(sizeof(QuadVertex) == 36);

// Position, colour, texture coordinates, corner offset (FVF 0x40242, 36 bytes).
struct BillboardVertex {
  float position[3];
  uint32_t colour;
  float uv[2];
  float corner[3];
};
static_assert(sizeof(BillboardVertex) == 36);

constexpr uint32_t kQuadVertexFvf = 0x152;
constexpr uint32_t kBillboardVertexFvf = 0x40242;

// What both batch kinds share: texture, renderer, user shader, owner word, stage shader.
struct QuadBatchHead {
  TextureRecord* m_pTexture = nullptr;
  CBRG_Renderer* m_pRenderer = nullptr;  // set by the owner before Create
  CBRG_UserShader* m_pShader = nullptr;
  int32_t m_OwnerWord = 0;
  int32_t m_StageShader = 0;
  int32_t m_Exclusive = 1;
};

class CBRG_QuadBatch : public QuadBatchHead {
 public:
  // Four 16-bit indices per quad keep a batch below 16384 quads.
  static constexpr int32_t kMaxQuads = 16384;

  CBRG_QuadBatch() = default;
  ~CBRG_QuadBatch() { Free(); }
  CBRG_QuadBatch(const CBRG_QuadBatch&) = delete;
  CBRG_QuadBatch& operator=(const CBRG_QuadBatch&) = delete;

  // Arrays for `capacity` quads (1..16384), the texture and the user shader by name. E_FAIL
  // when the texture or shader cannot be had (the arrays stay for Free).
  platform::HRESULT Create(const char* textureFile, const char* shaderFile, int32_t stageShader, int32_t capacity);
  void Clear() { m_Used = 0; }
  // Queues the used quads (at most the capacity) with the world matrix pushed last.
  void Submit();
  // Frees the arrays and gives back the texture and the user shader.
  void Free();
  // Appends the four vertices of `quad` when the batch has room, the alpha byte of their
  // colours set to alpha x 255 (truncated).
  void AddQuad(const QuadVertex quad[4], float alpha);

  QuadVertex* m_pVertices = nullptr;  // 4 per quad
  uint16_t* m_pIndices = nullptr;     // 6 per quad
  RenderItem m_Item;
  int32_t m_Used = 0;
  int32_t m_Word = 1;
  int32_t m_Capacity = 0;
};

class CBRG_BillboardBatch : public QuadBatchHead {
 public:
  static constexpr int32_t kMaxQuads = CBRG_QuadBatch::kMaxQuads;

  CBRG_BillboardBatch() = default;
  ~CBRG_BillboardBatch() { Free(); }
  CBRG_BillboardBatch(const CBRG_BillboardBatch&) = delete;
  CBRG_BillboardBatch& operator=(const CBRG_BillboardBatch&) = delete;

  platform::HRESULT Create(const char* textureFile, const char* shaderFile, int32_t stageShader, int32_t capacity);
  void Clear() { m_Used = 0; }
  // World-space quads with an identity world matrix; else view-space quads drawn with the
  // inverse view (no vertex programs) or turned by the billboard program.
  void Submit();
  void Free();
  // A quad facing the camera at world `centre`, half size `size`, with the four (u, v) pairs of
  // `corners` in vertex order; only the alpha bytes of the colours change (alpha x 255). Vertex
  // k sits at the centre plus size times corner code k, on the processor (no vertex programs:
  // in view space) and by the program alike, so both draw one picture. Nothing when full.
  void AddFacing(const float centre[3], const float corners[8], float size, float alpha);
  // A quad standing upright at world `centre` and turned about the vertical axis to the camera
  // (r = the x and z of the camera's right direction): centre + (r.x s, s, r.z s), centre +
  // (r.x s, -s, r.z s), centre - (r.x s, s, r.z s), centre + (-r.x s, s, -r.z s). The
  // billboard program leaves the corners where they are; without vertex programs a batch that
  // is not world-space gets them in view space. Alpha and room as AddFacing.
  void AddUpright(const float centre[3], const float corners[8], float size, float alpha);

  RenderItem m_Item;
  BillboardVertex* m_pVertices = nullptr;
  uint16_t* m_pIndices = nullptr;
  int32_t m_Used = 0;
  int32_t m_Capacity = 0;
  int32_t m_WorldSpace = 0;
  platform::gfx::D3DMATERIAL9 m_Material{};
};
