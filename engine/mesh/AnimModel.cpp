// Animated models: setup files, playback wrappers, posing and skinning, events.
#include "engine/mesh/AnimModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/FileSystem.h"
#include "engine/mesh/Skinning.h"
#include "renderer/Log.h"
#include "renderer/Renderer.h"

using platform::ByteReader;
using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

constexpr size_t kChunkHeaderSize = 8;

// Memory from the aligned operator new must go back through the aligned delete in
// FreeAlignedFloats; a plain delete[] on it is undefined behaviour.
float* NewAlignedFloats(size_t count) {
  return static_cast<float*>(::operator new[](count * sizeof(float), std::align_val_t{16}));
}

void FreeAlignedFloats(float* data) {
  if (data != nullptr) ::operator delete[](data, std::align_val_t{16});
}

// The movement sweeps an ellipsoid of these half extents and divides by each: a centre that is
// not finite becomes 0 and a half extent that is not finite or below the least one is raised
// to it, each with a logged warning.
void FloorSetupBoxes(std::vector<float>* boxes) {
  for (size_t i = 0; i < boxes->size(); ++i) {
    float& v = (*boxes)[i];
    // A box is six floats, three of centre and then three of half extent. Index 9 gives 9 % 6 = 3,
    // the first half extent of box 9 / 6 = 1.
    const bool half = i % 6 >= 3;
    const float sweepable = CBRG_AnimModel::SweepableBoxValue(v, half);
    // A NaN never equals anything, so it fails this test and is replaced like the other bad
    // values.
    if (sweepable == v) continue;
    LogPrint(&g_RendererLog, "WARNING:: Setup box %zu: %s %g read as %g\n", i / 6, half ? "half size" : "centre",
             static_cast<double>(v), static_cast<double>(sweepable));
    v = sweepable;
  }
}

}  // namespace

float CBRG_AnimModel::SweepableBoxValue(float value, bool half) {
  const float least = half ? kLeastBoxHalfSize : 0.0f;
  // The least value is also the replacement. A half extent of -2 or of infinity becomes 0.01,
  // while a centre of -2 is finite and stays.
  return std::isfinite(value) && (!half || value >= least) ? value : least;
}

CBRG_AnimModel::CBRG_AnimModel() { m_State.receiver = this; }

CBRG_AnimModel::CBRG_AnimModel(CBRG_Renderer* renderer) : CBRG_Model(renderer) { m_State.receiver = this; }

CBRG_AnimModel::~CBRG_AnimModel() {
  Release();
  FreeSetup();
}

// The skeleton pointer, the play state and the setup survive a release; the setup goes only in the
// destructor or when ReadSetup accepts a new one.
void CBRG_AnimModel::Release() {
  m_PoseInOwnVertices = false;
  m_MergedIndices.clear();
  m_MergedVertices.clear();
  CBRG_Model::Release();
}

// The override pointers in m_State are not touched here, so a caller that keeps the model in use
// must set them again, as ReadSetup does.
void CBRG_AnimModel::FreeSetup() {
  m_SetupPositions.clear();
  FreeAlignedFloats(m_pSetupBinds);
  m_pSetupBinds = nullptr;
  m_SetupBoxes.clear();
}

void CBRG_AnimModel::SetSkeleton(CBRG_Skeleton* skeleton, CBRG_Log* log) {
  m_pSkeleton = skeleton;
  m_SkeletonBorrowed = 1;
  if (skeleton != nullptr) CheckSkeleton(skeleton->BoneCount(), log);
}

HRESULT CBRG_AnimModel::LoadSetup(CBRG_FileSystem* fileSystem, const char* name, int32_t flag) {
  if (fileSystem == nullptr || name == nullptr) return E_FAIL;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (fileSystem->LoadFile(name, &data, &size, 0) != S_OK) return E_FAIL;
  // ReadSetup copies the floats it keeps, so the file's memory can be freed right after it,
  // whether it succeeded or not.
  const HRESULT result = ReadSetup(data, size, flag);
  fileSystem->FreeFile(data);
  return result;
}

HRESULT CBRG_AnimModel::ReadSetup(const uint8_t* image, size_t size, int32_t) {
  if (m_pSkeleton == nullptr || image == nullptr || size < kSetupHeaderSize) return E_FAIL;
  ByteReader header(image, kSetupHeaderSize);
  const uint32_t bones = m_pSkeleton->BoneCount();
  const uint32_t clips = m_pSkeleton->ClipCount();
  // Each U32 call moves the reader on and || runs left to right, so the order of these tests is
  // the order of the header fields: magic, version, bones, clips.
  if (header.U32() != kSetupMagic || header.U32() != 100 || header.U32() != bones || header.U32() != clips)
    return E_FAIL;
  // Read into staging first: a bad chunk leaves the setup as it was.
  std::vector<float> positions;
  std::vector<float> binds;
  std::vector<float> boxes;
  size_t position = kSetupHeaderSize;
  while (position < size) {
    if (size - position < kChunkHeaderSize) return E_FAIL;
    ByteReader chunk(image + position, kChunkHeaderSize);
    const uint32_t type = chunk.U32();
    const uint32_t chunkSize = chunk.U32();
    // The chunk size counts its own 8-byte header. Refusing less than 8 keeps the body size below
    // from wrapping and makes the loop advance; comparing with what is left, not adding to the
    // position, cannot overflow.
    if (chunkSize < kChunkHeaderSize || chunkSize > size - position) return E_FAIL;
    ByteReader body(image + position + kChunkHeaderSize, chunkSize - kChunkHeaderSize);
    std::vector<float>* target = nullptr;
    size_t floats = 0;
    if (type == 0) {
      target = &positions;
      floats = static_cast<size_t>(bones) * 3;
    } else if (type == 1) {
      target = &binds;
      floats = static_cast<size_t>(bones) * 16;
    } else if (type == 2) {
      target = &boxes;
      floats = static_cast<size_t>(clips) * 6;
    }
    // A chunk of another type has no target and is stepped over by its size. When a type occurs
    // twice, the later chunk replaces the earlier one.
    if (target != nullptr) {
      // With 20 bones, a type 0 chunk needs 60 floats, or 240 bytes of body. Bytes beyond the
      // needed count are ignored.
      if (body.Remaining() / 4 < floats) return E_FAIL;
      target->resize(floats);
      for (float& v : *target) v = body.F32();
    }
    position += chunkSize;
  }
  FloorSetupBoxes(&boxes);
  // No check fails past this point, so the old setup can go. A part the new file lacks ends up
  // empty, not carried over from the old setup.
  FreeSetup();
  m_SetupPositions = std::move(positions);
  m_SetupBoxes = std::move(boxes);
  if (!binds.empty()) {
    m_pSetupBinds = NewAlignedFloats(binds.size());
    std::copy(binds.begin(), binds.end(), m_pSetupBinds);
  }
  // This points into the vector's own storage, so it must be taken after the move above and again
  // whenever m_SetupPositions changes. Null means the setup has no positions.
  const float* overridePositions = m_SetupPositions.empty() ? nullptr : m_SetupPositions.data();
  m_State.primary.positionOverrides = m_State.secondary.positionOverrides = overridePositions;
  m_State.primary.bindOverrides = m_State.secondary.bindOverrides = m_pSetupBinds;
  return S_OK;
}

// A negative clip converted to unsigned fails the range test and gets the model's box. That
// fallback is rewritten into one member array on each such call, so the pointer is not a lasting
// snapshot.
const float* CBRG_AnimModel::GetClipBox(uint32_t clip) {
  if (!m_SetupBoxes.empty() && m_pSkeleton != nullptr && clip < m_pSkeleton->ClipCount())
    return m_SetupBoxes.data() + static_cast<size_t>(clip) * 6;
  std::copy(m_BoxCentre, m_BoxCentre + 3, m_ModelBox);
  std::copy(m_BoxHalf, m_BoxHalf + 3, m_ModelBox + 3);
  return m_ModelBox;
}

HRESULT CBRG_AnimModel::PlayAnimation(int32_t clip, float startTime, uint32_t loop) {
  if (m_pSkeleton == nullptr) return S_OK;
  return m_pSkeleton->StartClip(clip, startTime, loop, &m_State);
}

void CBRG_AnimModel::BlendAnimations(int32_t clipA, int32_t clipB, float startTime, float blendDuration,
                                     float offsetA, float offsetB, uint32_t loop) {
  if (m_pSkeleton != nullptr)
    m_pSkeleton->StartBlend(clipA, clipB, startTime, blendDuration, offsetA, offsetB, loop, &m_State);
}

HRESULT CBRG_AnimModel::StartOverlay(int32_t clip, float startTime, uint32_t loop) {
  if (m_pSkeleton == nullptr) return S_OK;
  return m_pSkeleton->StartOverlay(clip, startTime, loop, &m_State);
}

void CBRG_AnimModel::StopOverlay() {
  if (m_pSkeleton != nullptr) m_pSkeleton->StopOverlay(&m_State);
}

float CBRG_AnimModel::GetAnimTime(float time) const {
  return m_pSkeleton != nullptr ? time - m_State.startTime : 0.0f;
}

// Without a skeleton the overlay counts as finished, so code waiting for its end is not held up.
int32_t CBRG_AnimModel::OverlayFinished(float time) const {
  return m_pSkeleton == nullptr || m_pSkeleton->OverlayFinished(m_State, time) ? 1 : 0;
}

int32_t CBRG_AnimModel::UpdateTime(float time) {
  return m_pSkeleton != nullptr ? m_pSkeleton->AdvanceEvents(time, &m_State) : 0;
}

// The order matters: Advance poses the bones, the skin matrices then drive the vertices and the
// drawn box, and the bones' world matrices last move the hit boxes and slots. Boxes and slots
// follow the pose even when `skin` is 0. With no skeleton, clips or bones, only the world matrix
// is kept.
int32_t CBRG_AnimModel::EvaluatePose(float time, const CBRG_Matrix& world, int32_t skin, int32_t firstBoneNormals) {
  if (m_pSkeleton == nullptr || m_pSkeleton->ClipCount() == 0 || m_pSkeleton->BoneCount() == 0) {
    m_World = world;
    return 0;
  }
  const int32_t ended = m_pSkeleton->Advance(time, world, &m_State);
  // The bones belong to the skeleton, which other models may share, so the matrices needed are
  // copied out within this call.
  SkeletonBone* bones = m_pSkeleton->Bones();
  const uint32_t boneCount = m_pSkeleton->BoneCount();
  // Once posed, the model's world matrix is that of bone 0, which need not equal the `world`
  // passed in.
  m_World = bones[0].world;
  if (skin) {
    if (firstBoneNormals < 0 || firstBoneNormals > m_LodCount) firstBoneNormals = 0;
    // The skin matrices, contiguous for the skinning routines.
    std::vector<CBRG_Matrix>& skins = m_SkinScratch;
    skins.resize(boneCount);
    for (uint32_t b = 0; b < boneCount; ++b) skins[b] = bones[b].skin;
    platform::gfx::VertexBuffer* buffer = m_pRenderBuffer != nullptr ? m_pRenderBuffer->vertexBuffer : nullptr;
    if (m_BuffersCreated && buffer != nullptr) {
      void* locked = nullptr;
      // When the lock fails the vertices are not skinned this time, but the drawn box, hit boxes
      // and slots are still updated.
      if (buffer->Lock(0, 0, &locked, platform::gfx::D3DLOCK_NOSYSLOCK) == S_OK && locked != nullptr) {
        auto* vertices = static_cast<StandardVertex*>(locked);
        for (int32_t m = 0; m < m_MeshCount; ++m) {
          CBRG_Mesh& mesh = m_pMeshes[m];
          // Each mesh writes at its own offset in the shared buffer: a base vertex of 300 starts
          // at vertex 300. The address holds only until Unlock, so it is set anew for each pose.
          mesh.m_pSkinDestination = vertices + mesh.m_Item.baseVertex;
          mesh.Skin(skins.data(), m_CurrentLod, firstBoneNormals);
        }
        buffer->Unlock();
      }
    } else {
      for (int32_t m = 0; m < m_MeshCount; ++m) {
        CBRG_Mesh& mesh = m_pMeshes[m];
        // With no shared buffer the skinned result overwrites the mesh's own vertices, which is
        // what m_PoseInOwnVertices reports until Release.
        mesh.m_pSkinDestination = const_cast<StandardVertex*>(mesh.Vertices());
        mesh.Skin(skins.data(), m_CurrentLod, firstBoneNormals);
      }
      m_PoseInOwnVertices = m_MeshCount > 0;
    }
    KeepDrawnBox(skins.data(), boneCount, world);
  }
  std::vector<CBRG_Matrix>& worlds = m_WorldScratch;
  worlds.resize(boneCount);
  for (uint32_t b = 0; b < boneCount; ++b) worlds[b] = bones[b].world;
  if (m_Boxes.m_Count > 0) m_Boxes.Update(worlds.data(), boneCount);
  if (m_pSlots != nullptr) m_pSlots->Update(worlds.data(), boneCount);
  return ended;
}

void CBRG_AnimModel::KeepDrawnBox(const CBRG_Matrix* skins, uint32_t boneCount, const CBRG_Matrix& world) {
  // The skin matrices place vertices in the world; followed by the inverse of `world` they give
  // the pose in the character's own frame.
  CBRG_Matrix inverse;
  world.Inverse(&inverse);
  std::vector<CBRG_Matrix>& local = m_DrawnScratch;
  local.resize(boneCount);
  for (uint32_t b = 0; b < boneCount; ++b) local[b] = MatrixMultiply(skins[b], inverse);
  // The limits start inside out, so the first vertex met sets both ends on each axis.
  float min[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int32_t m = 0; m < m_MeshCount; ++m) GrowSkinnedBounds(m_pMeshes[m], local.data(), m_CurrentLod, min, max);
  // Still inside out means that no mesh added a vertex; the box of an earlier pose is then kept.
  if (min[0] > max[0]) return;
  for (int c = 0; c < 3; ++c) {
    // Limits of -1 and 3 give a centre of 1 and a half extent of 2; limits of 2 and 2 give a
    // centre of 2 and the least half extent, 0.01.
    m_DrawnBox[c] = 0.5f * (min[c] + max[c]);
    // A flat part still has a box rays can meet.
    m_DrawnBox[c + 3] = std::max(0.5f * (max[c] - min[c]), kLeastBoxHalfSize);
  }
  m_DrawnWorld = world;
  m_HasDrawnBox = true;
}

bool CBRG_AnimModel::DrawnBox(float* box, CBRG_Matrix* world) const {
  // On false, neither output is written.
  if (!m_HasDrawnBox) return false;
  std::copy(m_DrawnBox, m_DrawnBox + 6, box);
  *world = m_DrawnWorld;
  return true;
}

HRESULT CBRG_AnimModel::CreateBuffers(int32_t stageShader) {
  if (m_MeshCount == 0 || m_pMeshes == nullptr) return E_FAIL;
  // A repeated call succeeds without rebuilding, so a different stageShader has no effect until
  // the buffers are released.
  if (m_BuffersCreated || m_pRenderBuffer != nullptr) return S_OK;
  // The meshes keep their own arrays: the renderer may still turn one into tangent vertices.
  const HRESULT result = BuildSharedBuffers(stageShader, m_CurrentSet, &m_MergedIndices, &m_MergedVertices);
  UpdateRenderItems();
  return result;
}

void CBRG_AnimModel::ExecuteCommand(EventKey* key, float lateness, const EventSource&) {
  if (m_pEventTarget == nullptr || key == nullptr) return;
  // The key receives the address of m_World, not a copy: it follows later poses and must not be
  // used after this model is destroyed.
  key->command.target = &m_World;
  m_pEventTarget->ExecuteCommand(key, lateness, EventSource{kEventSourceAnimModel, nullptr});
}
