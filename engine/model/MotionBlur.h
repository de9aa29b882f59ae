// The ghost trail behind a fast-moving character: the last five poses of a model kept as
// copies of its skinned geometry in one vertex and index buffer, drawn newest first with
// falling opacity through the trail shader. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Vector3.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/RendererTypes.h"

class CBRG_Model;
class CBRG_Renderer;
class CBRG_UserShader;

class CBRG_MotionBlur {
 public:
  static constexpr int32_t kSnapshots = 5;
  static constexpr uint16_t kTrailStageShader = 5;
  // Override alphas by age, newest first (0.8, 0.6, 0.4, 0.2, 0.1 of 255, fraction dropped).
  static constexpr uint32_t kAlphas[kSnapshots] = {204, 153, 102, 51, 25};

  struct Snapshot {
    StandardVertex* vertices = nullptr;  // system copies only
    uint16_t* indices = nullptr;
    uint32_t vertexOffset = 0;  // bytes into the trail buffer
    uint32_t indexOffset = 0;
    int32_t firstVertex = 0;
    int32_t firstIndex = 0;
    RenderItem item;
  };
  struct Part {
    std::vector<std::unique_ptr<Snapshot>> snapshots;  // newest first, at most 5
    std::unique_ptr<StandardVertex[]> systemVertices;  // 5 slots, only without a buffer
    std::unique_ptr<uint16_t[]> systemIndices;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
    int32_t firstVertex = 0;
    int32_t firstIndex = 0;
  };

  CBRG_MotionBlur() = default;
  ~CBRG_MotionBlur() { Free(); }
  CBRG_MotionBlur(const CBRG_MotionBlur&) = delete;
  CBRG_MotionBlur& operator=(const CBRG_MotionBlur&) = delete;

  // (Re)builds the buffer for a model: managed, else system memory; when both fail the parts
  // get system copies and the trail draws nothing.
  void Create(CBRG_Model* model, CBRG_Renderer* renderer, CBRG_UserShader* shader);
  // A snapshot of the model's current skinned geometry, sorted at `position`.
  void Update(CBRG_Model* model, const CBRG_Vector3& position);
  // Queues the snapshots newest first with the trail shader and falling alpha.
  void Render();
  void Free();

  RenderBuffer* Buffer() const { return m_pBuffer.get(); }
  int32_t PartCount() const { return m_PartCount; }
  const Part& PartAt(int32_t i) const { return m_pParts[i]; }

 private:
  CBRG_Renderer* m_pRenderer = nullptr;
  std::unique_ptr<RenderBuffer> m_pBuffer;
  RenderBuffer* m_pSourceBuffer = nullptr;
  std::unique_ptr<Part[]> m_pParts;
  CBRG_UserShader* m_pShader = nullptr;
  int32_t m_PartCount = 0;
};
