// The render queue's layers and lists, the per-frame storage and the default material.
#include "renderer/RenderQueue.h"

#include <cstring>

#include "renderer/Shader.h"

using namespace platform::gfx;

D3DMATERIAL9 MakeDefaultMaterial() {
  D3DMATERIAL9 material{};
  material.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  material.Ambient = {1.0f, 1.0f, 1.0f, 0.0f};
  material.Specular = {0.1f, 0.1f, 0.1f, 1.0f};
  material.Emissive = {0.05f, 0.05f, 0.05f, 1.0f};
  material.Power = 0.0f;
  return material;
}

RenderFrameData::RenderFrameData()
    : items(MakeFrameStorage<RenderQueueEntry>(kItemQueueSize)),
      objects(MakeFrameStorage<RenderQueueEntry>(kObjectQueueSize)),
      world(kMatrices),
      vertexParams(kParams),
      pixelParams(kParams) {
  // Items submitted before any frame still refer to an identity matrix.
  const CBRG_Matrix identity;
  world.Append(identity);
  for (int k = 0; k < 4; ++k) {
    textureStorage[k] = MakeFrameStorage<CBRG_Matrix>(kMatrices);
    // The texture[k] record only points at storage that textureStorage[k] owns, so its address and
    // capacity must be in place before the first append below.
    texture[k].items = textureStorage[k].get();
    texture[k].capacity = static_cast<int32_t>(kMatrices);
    AppendFrameMatrix(&texture[k], identity);
  }
}

CBRG_RenderQueue::CBRG_RenderQueue() = default;
CBRG_RenderQueue::~CBRG_RenderQueue() = default;

void CBRG_RenderQueue::SetCurrentLayer(int32_t layer) {
  if (layer >= m_LayerCount) layer = m_LayerCount - 1;
  m_CurrentLayer = layer;
}

// Replaces every layer, so entries still queued in the old lists are dropped; a negative count
// acts as zero.
void CBRG_RenderQueue::CreateLayers(int32_t count) {
  if (count < 0) count = 0;
  m_Layers.reset(new Layer[static_cast<size_t>(count)]);
  for (int32_t i = 0; i < count; ++i) {
    // new Layer[] leaves this plain struct uninitialised. Zeroing it makes each mode 0, which
    // leaves the device state alone.
    std::memset(&m_Layers[i].states, 0, sizeof(LayerRenderStates));
    m_Layers[i].objects.Create(kListRoom);
    m_Layers[i].translucent.Create(kListRoom);
    m_Layers[i].opaque.Create(kListRoom);
  }
  // Buckets are per layer, so each installed shader must follow the new count. SetShaders makes
  // none itself.
  for (int32_t s = 0; s < m_ShaderCount; ++s) m_pShaders[s].CreateBuckets(count);
  m_LayerCount = count;
  // Going from 8 layers to 3 while layer 6 is current selects layer 2. A count of 0 gives -1 here,
  // which the next line raises to 0.
  if (m_CurrentLayer >= count) m_CurrentLayer = count - 1;
  if (m_CurrentLayer < 0) m_CurrentLayer = 0;
}

LayerRenderStates* CBRG_RenderQueue::LayerStates(int32_t layer) {
  if (layer < 0 || layer >= m_LayerCount) return nullptr;
  return &m_Layers[layer].states;
}

void CBRG_RenderQueue::SetShaders(std::unique_ptr<CBRG_Shader[]> shaders, int32_t count) {
  m_pShaders = std::move(shaders);
  // A null array forces the count to 0, so loops over m_ShaderCount do not index a null pointer.
  m_ShaderCount = m_pShaders ? count : 0;
}

void CBRG_RenderQueue::FreeShaders() {
  m_pShaders.reset();
  m_ShaderCount = 0;
}
