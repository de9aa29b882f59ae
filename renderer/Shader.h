// Stage shaders: how a group of queued items is drawn with the fixed-function pipeline (which
// item texture slot goes to which texture stage, with which stage and sampler states), read
// from stage-shader files, and the draw of one layer's bucket through static or dynamic buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Gfx.h"
#include "renderer/RenderQueue.h"

class CBRG_FileSystem;
class CBRG_Renderer;

// One texture stage of a stage shader; stage i drives device texture stage i.
struct ShaderStage {
  static constexpr int kStageTypes = 17;
  static constexpr int kSamplerTypes = 13;
  int32_t textureIndex;  // texture slot of the item bound to this stage
  int32_t stageMask;     // bit k: stage-state type k of kShaderStageTypes is given
  int32_t stageValues[kStageTypes];
  int32_t samplerMask;  // bit k: sampler type k + 1 (ADDRESSU .. DMAPOFFSET) is given
  int32_t samplerValues[kSamplerTypes];
  int32_t reserved[4];
};

// The device stage-state type of each stage-mask bit.
extern const platform::DWORD kShaderStageTypes[ShaderStage::kStageTypes];

class CBRG_Shader {
 public:
  static constexpr int kNameSize = 256;
  static constexpr uint32_t kBucketRoom = 10000;

  CBRG_Shader();
  ~CBRG_Shader();
  CBRG_Shader(const CBRG_Shader&) = delete;
  CBRG_Shader& operator=(const CBRG_Shader&) = delete;

  // Reads a stage-shader file through the file system. E_FAIL only when it cannot be read.
  platform::HRESULT Load(CBRG_FileSystem* fileSystem, const char* path);
  // Parses the file's text (what Load does after reading).
  void Parse(const char* text, uint32_t length);
  // Reads one "stage" block from `position`; returns the offset behind it.
  uint32_t ParseStage(ShaderStage* stage, const char* text, uint32_t position, uint32_t length);
  // Sets the stage and sampler states through the state cache unless this is the renderer's
  // current stage shader.
  void ApplyStates();
  // Draws the layer's bucket: 1 when it had items and drew them, 0 when it had none.
  int Draw(int32_t layer);
  // Deep copy of name and stages, renderer and device, with new empty buckets.
  void CopyFrom(const CBRG_Shader& other);
  void CreateBuckets(int32_t layerCount);
  void SetRenderer(CBRG_Renderer* renderer);

  CBRG_EntryArray& Bucket(int32_t layer) { return m_pBuckets[layer]; }
  int32_t LayerCount() const { return m_LayerCount; }
  const char* Name() const { return m_Name; }
  int32_t StageCount() const { return m_StageCount; }
  const ShaderStage& Stage(int32_t i) const { return m_pStages[i]; }

 private:
  struct DrawCursor;
  void BindItemStates(RenderQueueEntry* entry, DrawCursor& cursor);
  void SetItemTextures(const RenderItem& item);
  void SetItemMatrices(RenderQueueEntry* entry, bool usesProgram);
  void BindVertexProgram(RenderQueueEntry* entry);
  bool DrawStatic(RenderQueueEntry* entry, DrawCursor& cursor);
  bool DrawDynamic(RenderQueueEntry* entry, DrawCursor& cursor);
  bool DrawDynamicIndexed(RenderItem& item, DrawCursor& cursor);
  bool DrawDynamicPlain(RenderItem& item, DrawCursor& cursor);
  uint32_t QuadRunLength(const CBRG_EntryArray& bucket, uint32_t first) const;
  bool DrawQuadRun(const CBRG_EntryArray& bucket, uint32_t first, uint32_t count, DrawCursor& cursor);

  char m_Name[kNameSize];
  int32_t m_StageCount = 0;
  std::unique_ptr<ShaderStage[]> m_pStages;
  CBRG_Renderer* m_pRenderer = nullptr;
  platform::gfx::Device* m_pDevice = nullptr;
  std::unique_ptr<CBRG_EntryArray[]> m_pBuckets;
  int32_t m_LayerCount = 0;
  std::vector<uint8_t> m_RunVertices;  // a run of quads gathered for one draw
  std::vector<uint16_t> m_RunIndices;
};
