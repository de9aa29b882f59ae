// The player-character model.
#include "engine/model/PCModel.h"

#include <vector>

#include "engine/mesh/AnimModel.h"
#include "engine/mesh/MeshManager.h"
#include "engine/mesh/Skeleton.h"
#include "engine/model/MotionBlur.h"
#include "engine/world/VFXManager.h"
#include "renderer/Renderer.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

// Adds separate head and hair models to the base character and keeps them in step with the body.
// Update lets the base run first and then skins both parts from the shared skeleton's bones,
// DrawBuffers records the new pose in the trails, and InvalidateBuffers and Render submit the
// trails and the parts. The part models belong to the mesh manager and go back through it, while
// the trails are owned here. The destructor names its class in the Unload call because virtual
// dispatch no longer reaches derived classes at that point.
CBRG_PCModel::~CBRG_PCModel() { CBRG_PCModel::Unload(); }

// Does nothing until there is a skeleton. LoadAnimation calls it again for both parts, so a part
// may be loaded before or after the skeleton.
void CBRG_PCModel::BindPart(CBRG_AnimModel* model) {
  if (model == nullptr || m_pSkeleton == nullptr) return;
  model->SetSkeleton(m_pSkeleton, m_pVFXManager != nullptr ? m_pVFXManager->GetEngineLog() : nullptr);
  model->SetEventTarget(this);
}

HRESULT CBRG_PCModel::LoadPart(const char* name, CBRG_AnimModel** model, CBRG_MotionBlur** trail) {
  if (name == nullptr || name[0] == '\0' || m_pMeshManager == nullptr) return E_FAIL;
  // The trail keeps a pointer to the old model's render buffer, so it goes before that model is
  // released.
  delete *trail;
  *trail = nullptr;
  // Lets the next SetMotionBlur with a nonzero value pass its test and build a trail for the new
  // model.
  m_EnableMotionBlur = 0;
  if (*model != nullptr) m_pMeshManager->ReleaseAnimModel(*model);
  *model = m_pMeshManager->CreateAnimModel(name);
  // The old model is already released by now, so a failed load leaves the part empty.
  if (*model == nullptr) return E_FAIL;
  BindPart(*model);
  return S_OK;
}

HRESULT CBRG_PCModel::LoadHeadModel(const char* name) { return LoadPart(name, &m_pHeadModel, &m_pHeadTrail); }

HRESULT CBRG_PCModel::LoadHairModel(const char* name) { return LoadPart(name, &m_pHairModel, &m_pHairTrail); }

HRESULT CBRG_PCModel::LoadAnimation(const char* name) {
  const HRESULT result = CBRG_CharBase::LoadAnimation(name);
  if (result == S_OK) {
    BindPart(m_pHeadModel);
    BindPart(m_pHairModel);
  }
  return result;
}

HRESULT CBRG_PCModel::CopyFromPC(CBRG_PCModel* source) {
  if (source == nullptr || CopyFrom(source) != S_OK) return E_FAIL;
  if (source->m_pHeadModel != nullptr) {
    // The part pointer is not shared with the source: the manager is asked for a model of the same
    // name, which this character releases itself.
    m_pHeadModel = m_pMeshManager->CreateAnimModel(m_pMeshManager->GetAnimModelName(source->m_pHeadModel));
    if (m_pHeadModel == nullptr) return E_FAIL;
  }
  if (source->m_pHairModel != nullptr) {
    m_pHairModel = m_pMeshManager->CreateAnimModel(m_pMeshManager->GetAnimModelName(source->m_pHairModel));
    if (m_pHairModel == nullptr) return E_FAIL;
    BindPart(m_pHairModel);
  }
  BindPart(m_pHeadModel);
  return S_OK;
}

void CBRG_PCModel::Unload() {
  // Trails go first, as they point into the models' render buffers. Clearing every pointer lets
  // the destructor call Unload again without releasing anything twice.
  delete m_pHairTrail;
  m_pHairTrail = nullptr;
  delete m_pHeadTrail;
  m_pHeadTrail = nullptr;
  if (m_pMeshManager != nullptr) {
    if (m_pHeadModel != nullptr) m_pMeshManager->ReleaseAnimModel(m_pHeadModel);
    if (m_pHairModel != nullptr) m_pMeshManager->ReleaseAnimModel(m_pHairModel);
  }
  m_pHeadModel = nullptr;
  m_pHairModel = nullptr;
  CBRG_CharBase::Unload();
}

void CBRG_PCModel::SetMotionBlur(int32_t on) {
  CBRG_Renderer* renderer = Renderer();
  if (renderer == nullptr) return;
  // Trails are built only on the change from off to on. Create frees its earlier contents, so an
  // existing trail object can be reused.
  if (m_pHeadModel != nullptr && m_EnableMotionBlur == 0 && on != 0) {
    if (m_pHeadTrail == nullptr) m_pHeadTrail = new CBRG_MotionBlur();
    m_pHeadTrail->Create(m_pHeadModel, renderer, m_pTrailShader);
    if (m_pHairModel != nullptr) {
      if (m_pHairTrail == nullptr) m_pHairTrail = new CBRG_MotionBlur();
      m_pHairTrail->Create(m_pHairModel, renderer, m_pTrailShader);
    }
  }
  CBRG_CharBase::SetMotionBlur(on);
}

void CBRG_PCModel::SetDetailLevel(int32_t level) {
  if (m_pHairModel != nullptr) m_pHairModel->SetLOD(level);
  if (m_pHeadModel != nullptr) m_pHeadModel->SetLOD(level);
  CBRG_CharBase::SetDetailLevel(level);
}

void CBRG_PCModel::PoseFromBody(CBRG_AnimModel* model) {
  if (model == nullptr || m_pSkeleton == nullptr) return;
  // The body's bones as they stand: skin, boxes and attachment points of this part.
  const uint32_t count = m_pSkeleton->BoneCount();
  const SkeletonBone* bones = m_pSkeleton->Bones();
  std::vector<CBRG_Matrix>& skins = m_SkinScratch;
  std::vector<CBRG_Matrix>& worlds = m_WorldScratch;
  // Resizing to an unchanged bone count allocates nothing, so the scratch vectors cost memory only
  // once.
  skins.resize(count);
  worlds.resize(count);
  for (uint32_t b = 0; b < count; ++b) {
    skins[b] = bones[b].skin;
    worlds[b] = bones[b].world;
  }
  platform::gfx::VertexBuffer* buffer = model->m_BuffersCreated != 0 && model->m_pRenderBuffer != nullptr
                                            ? model->m_pRenderBuffer->vertexBuffer
                                            : nullptr;
  void* locked = nullptr;
  // After a failed lock the buffer is set but locked is null. The loop then skips every mesh,
  // while boxes and attachment points still follow the bones.
  if (buffer != nullptr && buffer->Lock(0, 0, &locked, platform::gfx::D3DLOCK_NOSYSLOCK) != S_OK) locked = nullptr;
  for (int32_t m = 0; m < model->m_MeshCount; ++m) {
    CBRG_Mesh& mesh = model->m_pMeshes[m];
    // The destination is set on each call because a lock may return another address. A mesh with
    // baseVertex 300 writes from the 300th vertex past the start; a model without a buffer is
    // skinned into its own vertices.
    if (locked != nullptr)
      mesh.m_pSkinDestination = static_cast<StandardVertex*>(locked) + mesh.m_Item.baseVertex;
    else if (buffer == nullptr)
      mesh.m_pSkinDestination = static_cast<StandardVertex*>(mesh.m_pVertices);
    else
      continue;
    mesh.Skin(skins.data(), model->m_CurrentLod, 0);
  }
  if (locked != nullptr) buffer->Unlock();
  // Boxes and slots take the bones' world matrices, whereas the vertices above take the skin
  // matrices.
  model->m_Boxes.Update(worlds.data(), count);
  if (model->m_pSlots != nullptr) model->m_pSlots->Update(worlds.data(), count);
}

int32_t CBRG_PCModel::Update(float time, int32_t lod) {
  // The base must run first, since the parts copy the bones as it leaves them; a result of 0 skips
  // the parts.
  if (CBRG_CharBase::Update(time, lod) == 0) return 0;
  if (m_pHeadModel == nullptr) return 1;
  PoseFromBody(m_pHeadModel);
  PoseFromBody(m_pHairModel);
  return 1;
}

void CBRG_PCModel::DrawBuffers() {
  if (m_pHeadModel != nullptr && m_pHeadTrail != nullptr) m_pHeadTrail->Update(m_pHeadModel, m_Position);
  // The hair model may be null here, which the trail's Update accepts by returning early.
  if (m_pHairTrail != nullptr) m_pHairTrail->Update(m_pHairModel, m_Position);
  CBRG_CharBase::DrawBuffers();
}

void CBRG_PCModel::InvalidateBuffers() {
  // The trails are queued for drawing here, after DrawBuffers has taken their snapshots.
  if (m_pHeadTrail != nullptr) m_pHeadTrail->Render();
  if (m_pHairTrail != nullptr) m_pHairTrail->Render();
  if (CBRG_Renderer* renderer = Renderer()) renderer->PushTextureMatrix(1, CBRG_Matrix());
  CBRG_CharBase::InvalidateBuffers();
}

void CBRG_PCModel::Render(int32_t plain) {
  // The factors multiply, so 0.5, 1.0 and 0.5 give 0.25, and one factor of 0 hides the parts.
  const float a = m_Alpha * m_FadeInAlpha * m_SeeThrough;
  CBRG_Renderer* renderer = Renderer();
  if (m_DontRenderChar == 0 && a > 0.00001f && m_pHeadModel != nullptr && renderer != nullptr) {
    const bool overridden = SetFadeOverride(renderer, a, plain, {m_pHeadModel, m_pHairModel});
    renderer->PushWorldMatrix(CBRG_Matrix());
    renderer->PushTextureMatrix(0, CBRG_Matrix());
    m_pHeadModel->Submit();
    if (m_pHairModel != nullptr) m_pHairModel->Submit();
    // Resets the renderer only if the fade changed it.
    if (overridden) {
      renderer->SetTextureFactor(0xFFFFFFFF);
      renderer->SetOverrideShader(nullptr);
    }
  }
  CBRG_CharBase::Render(plain);
}
