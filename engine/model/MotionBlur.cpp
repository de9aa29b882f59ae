// The motion-blur trail: five snapshots of every mesh in one buffer.
#include "engine/model/MotionBlur.h"

#include <cstring>

#include "engine/mesh/Model.h"
#include "renderer/Renderer.h"

using platform::S_OK;

// Keeps a fading trail of a model's recent poses. Create sizes the buffer and gives every mesh its
// own range, Update copies the current geometry into the newest snapshot, and Render submits the
// snapshots by age. Update and Render do nothing while m_pBuffer is null, so Create has to succeed
// first. Free releases the graphics buffer through the renderer before deleting its description;
// m_pSourceBuffer is only borrowed from the model and is just forgotten.
void CBRG_MotionBlur::Free() {
  if (m_pBuffer != nullptr && m_pRenderer != nullptr) m_pRenderer->ReleaseBuffer(m_pBuffer.get());
  m_pBuffer.reset();
  m_pParts.reset();
  m_PartCount = 0;
  m_pSourceBuffer = nullptr;
}

void CBRG_MotionBlur::Create(CBRG_Model* model, CBRG_Renderer* renderer, CBRG_UserShader* shader) {
  Free();
  m_pRenderer = renderer;
  m_pShader = shader;
  if (model == nullptr || renderer == nullptr) return;
  m_PartCount = model->m_MeshCount;
  m_pParts = std::make_unique<Part[]>(static_cast<size_t>(m_PartCount));
  // The pointer is taken once here, so the trail has to be created again if the model's render
  // buffer is replaced. Null makes Update read each mesh's own vertexData.
  m_pSourceBuffer = model->m_BuffersCreated != 0 ? model->m_pRenderBuffer : nullptr;

  // The totals are 64-bit so that the limit test below sees the true size. When it fails, the
  // narrowed counts stored in the buffer are never used.
  const uint64_t vertices = uint64_t{kSnapshots} * model->GetVertexCount();
  const uint64_t indices = uint64_t{kSnapshots} * model->GetIndexCount();
  auto buffer = std::make_unique<RenderBuffer>();
  InitRenderBuffer(buffer.get());
  buffer->vertexCount = static_cast<int32_t>(vertices);
  buffer->indexCount = static_cast<int32_t>(indices);
  buffer->vertexFormat = static_cast<int32_t>(kStandardVertexFvf);
  buffer->stride = static_cast<int32_t>(sizeof(StandardVertex));
  bool made = false;
  // Keeps both byte sizes within a signed 32-bit value; an index takes 2 bytes.
  if (vertices <= INT32_MAX / sizeof(StandardVertex) && indices <= INT32_MAX / 2) {
    buffer->flags = RenderBuffer::kManaged;
    made = renderer->CreateBuffer(buffer.get(), 1) == S_OK;
    if (!made) {
      buffer->flags = RenderBuffer::kSystemMemory;
      made = renderer->CreateBuffer(buffer.get(), 1) == S_OK;
    }
  }
  // Otherwise m_pBuffer stays null, which is what turns Update and Render off.
  if (made) m_pBuffer = std::move(buffer);

  uint32_t vertexOffset = 0;
  uint32_t indexOffset = 0;
  int32_t firstVertex = 0;
  int32_t firstIndex = 0;
  for (int32_t i = 0; i < m_PartCount; ++i) {
    Part& part = m_pParts[i];
    const CBRG_Mesh& mesh = model->m_pMeshes[i];
    part.vertexCount = mesh.m_VertexCount;
    part.indexCount = mesh.m_IndexCount;
    if (!made) {
      // No buffer: system copies for the five slots; nothing is drawn from them.
      part.systemVertices = std::make_unique<StandardVertex[]>(static_cast<size_t>(kSnapshots) * part.vertexCount);
      part.systemIndices = std::make_unique<uint16_t[]>(static_cast<size_t>(kSnapshots) * part.indexCount);
      continue;
    }
    // Each part owns five consecutive slots. With parts of 100 and 40 vertices, the first covers
    // vertices 0 to 499 and the second starts at firstVertex 500, with vertexOffset the same
    // position in bytes.
    part.vertexOffset = vertexOffset;
    part.indexOffset = indexOffset;
    part.firstVertex = firstVertex;
    part.firstIndex = firstIndex;
    vertexOffset += static_cast<uint32_t>(kSnapshots * part.vertexCount) * sizeof(StandardVertex);
    indexOffset += static_cast<uint32_t>(kSnapshots * part.indexCount) * 2u;
    firstVertex += kSnapshots * part.vertexCount;
    firstIndex += kSnapshots * part.indexCount;
  }
}

void CBRG_MotionBlur::Update(CBRG_Model* model, const CBRG_Vector3& position) {
  if (m_pBuffer == nullptr || model == nullptr || m_pRenderer == nullptr) return;
  const uint8_t* source = nullptr;
  platform::gfx::VertexBuffer* sourceBuffer = m_pSourceBuffer != nullptr ? m_pSourceBuffer->vertexBuffer : nullptr;
  if (sourceBuffer != nullptr) {
    void* locked = nullptr;
    // Leaving here, before any snapshot is touched, keeps the trail as it was. The lock is then
    // held over the whole loop, which therefore uses continue and never returns.
    if (sourceBuffer->Lock(0, 0, &locked, platform::gfx::D3DLOCK_READONLY) != S_OK || locked == nullptr) return;
    source = static_cast<const uint8_t*>(locked);
  }
  const int32_t parts = std::min(m_PartCount, model->m_MeshCount);
  for (int32_t i = parts - 1; i >= 0; --i) {
    Part& part = m_pParts[i];
    const CBRG_Mesh& mesh = model->m_pMeshes[i];
    // Slot sizes were fixed in Create, so a mesh with other counts would not fit its range.
    if (mesh.m_VertexCount != part.vertexCount || mesh.m_IndexCount != part.indexCount) continue;
    std::unique_ptr<Snapshot> snapshot;
    // With five snapshots held, the oldest is taken off the back, refilled and put in front. It
    // keeps its offsets, so slots never move in the buffer; only the order of the list changes.
    if (static_cast<int32_t>(part.snapshots.size()) >= kSnapshots) {
      snapshot = std::move(part.snapshots.back());
      part.snapshots.pop_back();
    } else {
      // The first five updates take slots 0 to 4 in turn. For a part with firstVertex 500 and 40
      // vertices, slot 2 starts at vertex 580.
      const auto slot = static_cast<int32_t>(part.snapshots.size());
      snapshot = std::make_unique<Snapshot>();
      snapshot->vertexOffset =
          part.vertexOffset + static_cast<uint32_t>(slot * part.vertexCount) * sizeof(StandardVertex);
      snapshot->indexOffset = part.indexOffset + static_cast<uint32_t>(slot * part.indexCount) * 2u;
      snapshot->firstVertex = part.firstVertex + slot * part.vertexCount;
      snapshot->firstIndex = part.firstIndex + slot * part.indexCount;
      // The mesh's draw settings are copied once, when a slot is first used, and then pointed at
      // the trail buffer. A reused snapshot only gets new geometry, index counts and centre.
      snapshot->item = mesh.m_Item;
      snapshot->item.vertexData = nullptr;
      snapshot->item.indexData = nullptr;
      snapshot->item.freeAfterFrame = 0;
      snapshot->item.buffer = m_pBuffer.get();
      snapshot->item.baseVertex = snapshot->firstVertex;
      snapshot->item.startIndex = snapshot->firstIndex;
      snapshot->item.vertexCount = part.vertexCount;
      snapshot->item.vertexFormat = static_cast<int32_t>(kStandardVertexFvf);
      snapshot->item.stride = static_cast<int32_t>(sizeof(StandardVertex));
      snapshot->item.stageShader = kTrailStageShader;
    }
    const uint32_t vertexBytes = static_cast<uint32_t>(part.vertexCount) * sizeof(StandardVertex);
    // The source buffer holds all meshes of the model, so baseVertex finds the start of this one.
    const void* vertices = source != nullptr
                               ? source + static_cast<size_t>(mesh.m_Item.baseVertex) * sizeof(StandardVertex)
                               : mesh.m_Item.vertexData;
    // The bytes are copied unconverted, so the mesh must already use the StandardVertex layout.
    if (vertices != nullptr && mesh.m_Item.vertexFormat == static_cast<int32_t>(kStandardVertexFvf))
      m_pRenderer->FillVertexBuffer(m_pBuffer->vertexBuffer, vertices, snapshot->vertexOffset, vertexBytes, 0);
    if (mesh.m_pIndices != nullptr)
      m_pRenderer->FillIndexBuffer(m_pBuffer->indexBuffer, mesh.m_pIndices, snapshot->indexOffset,
                                   static_cast<uint32_t>(part.indexCount) * 2u, 0);
    snapshot->item.indexCount = part.indexCount;
    // Three indices make a triangle: 36 indices give 12 primitives.
    snapshot->item.primitiveCount = part.indexCount / 3;
    snapshot->item.centre[0] = position.x;
    snapshot->item.centre[1] = position.y;
    snapshot->item.centre[2] = position.z;
    part.snapshots.insert(part.snapshots.begin(), std::move(snapshot));
  }
  if (sourceBuffer != nullptr) sourceBuffer->Unlock();
}

void CBRG_MotionBlur::Render() {
  if (m_pBuffer == nullptr || m_pRenderer == nullptr) return;
  m_pRenderer->SetOverrideShader(m_pShader);
  for (int32_t i = 0; i < m_PartCount; ++i) {
    const Part& part = m_pParts[i];
    for (size_t age = 0; age < part.snapshots.size() && age < kSnapshots; ++age) {
      // The alpha goes into the top byte over white: age 0 gives 0xCCFFFFFF and age 4 gives
      // 0x19FFFFFF.
      m_pRenderer->SetTextureFactor(0x00FFFFFF | (kAlphas[age] << 24));
      m_pRenderer->Submit(part.snapshots[age]->item);
    }
  }
  // Puts back opaque white and no override, so that later draws do not inherit the trail's look.
  m_pRenderer->SetTextureFactor(0xFFFFFFFF);
  m_pRenderer->SetOverrideShader(nullptr);
}
