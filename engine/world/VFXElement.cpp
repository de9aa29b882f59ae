// Key tracks, the element base and the model elements.
#include "engine/world/VFXElement.h"

#include <cmath>
#include <cstring>

#include "engine/mesh/MeshManager.h"
#include "engine/world/VFXEffect.h"
#include "engine/world/VFXSystem.h"
#include "renderer/Renderer.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// Scales one fraction for VFXColour and wraps it to a byte: 0.5 gives 127.5 and so 127, 1.5 gives
// 382 and so its low byte 126, and -0.1 gives -25 and so 231. The range test has to come before
// the cast, because converting an out-of-range float to an integer is undefined in C++. NaN fails
// the test too and gives 0.
uint32_t ColourByte(float value) {
  const float scaled = value * 255.0f;
  // Truncated toward zero to 32 bits, then the low byte; out of the 32-bit range gives 0.
  if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
}

// Cuts text to cap - 1 characters and always terminates it; cap must be at least 1. memmove lets
// text and out be the same buffer, as when SetPath is handed the element's own m_PathName.
void CopyName(char* out, size_t cap, const char* text) {
  const size_t n = strnlen(text, cap - 1);
  std::memmove(out, text, n);
  out[n] = '\0';
}

}  // namespace

// Packs alpha into the top byte, then red, green and blue: (1, 0.5, 0, 1) gives 0xFF7F00FF.
uint32_t VFXColour(float alpha, float red, float green, float blue) {
  return ColourByte(alpha) << 24 | ColourByte(red) << 16 | ColourByte(green) << 8 | ColourByte(blue);
}

// ---- Key tracks

void CBRG_VFXKeyTrack::SetKeys(std::unique_ptr<CBRG_VFXKey[]> keys, uint32_t count, void* pool) {
  // Must run before the members are replaced: it needs the old count and the old pool to release
  // the old values correctly.
  Free();
  m_pKeys = std::move(keys);
  m_pPool = pool;
  m_Count = m_pKeys ? count : 0;
  // The span saves Find a division: keys at 2 and 4 give 0.5. Equal neighbouring times give an
  // infinite span, but Find cannot pick that pair, since its earlier key lies below the asked time
  // and its later key does not.
  for (uint32_t i = 0; i < m_Count; ++i)
    m_pKeys[i].span = i == 0 ? 1.0f : 1.0f / (m_pKeys[i].time - m_pKeys[i - 1].time);
}

// Deep copy. The track does not store the size of its values, so valueSize must be that of the
// type it was built with.
void CBRG_VFXKeyTrack::CopyFrom(const CBRG_VFXKeyTrack& other, size_t valueSize) {
  const uint32_t count = other.m_Count;
  auto keys = std::make_unique<CBRG_VFXKey[]>(count);
  // One block only when the source has one and is not empty, so that Free later releases the
  // values the way they were allocated.
  void* pool = other.Pooled() && count > 0 ? std::calloc(count, valueSize) : nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    keys[i].time = other.m_pKeys[i].time;
    void* value = pool != nullptr ? static_cast<uint8_t*>(pool) + i * valueSize : std::malloc(valueSize);
    std::memcpy(value, other.m_pKeys[i].value, valueSize);
    keys[i].value = value;
  }
  // The source has been read in full by now, and only here are this track's old keys freed.
  SetKeys(std::move(keys), count, pool);
}

// m_pPool tells how the values are owned: with a pool they are slices of one block and must not be
// freed singly, without one each has its own allocation. The track is left empty, so a second
// call, such as the destructor's, does nothing.
void CBRG_VFXKeyTrack::Free() {
  if (m_pPool != nullptr) {
    for (uint32_t i = 0; i < m_Count; ++i) m_pKeys[i].value = nullptr;
    std::free(m_pPool);
    m_pPool = nullptr;
  } else {
    for (uint32_t i = 0; i < m_Count; ++i) std::free(m_pKeys[i].value);
  }
  m_pKeys.reset();
  m_Count = 0;
}

// Scans from the first key. With keys at 0, 2 and 4, time 3 stops at index 2 and gives keys 1 and
// 2 with (3 - 2) x 0.5 = 0.5. Time 2 stops at index 1 with fraction 1: blended values are then key
// 1's, while flags taken from *earlier are still key 0's.
bool CBRG_VFXKeyTrack::Find(float time, float* fraction, const void** earlier, const void** later) const {
  if (m_Count == 0) return false;
  uint32_t i = 0;
  while (i < m_Count && m_pKeys[i].time < time) ++i;
  if (i == m_Count) {
    *earlier = *later = m_pKeys[m_Count - 1].value;
    *fraction = 0.0f;
  } else if (i == 0) {
    *earlier = *later = m_pKeys[0].value;
    *fraction = 0.0f;
  } else {
    *earlier = m_pKeys[i - 1].value;
    *later = m_pKeys[i].value;
    *fraction = (time - m_pKeys[i - 1].time) * m_pKeys[i].span;
  }
  return true;
}

// ---- Element base

CBRG_VFXElement::CBRG_VFXElement() = default;

// m_Stopping must be cleared along with m_Hidden, or the next Update of a model element would hide
// it again.
void CBRG_VFXElement::Restart() {
  m_Hidden = 0;
  m_Stopping = 0;
  if (m_pPath != nullptr) m_pPath->StartTrack(&m_PathState, 0, 0.0f, 1);
}

// The model kinds call this first and then release their own resources. The pointer is cleared at
// the end, so a repeated call does not release the same path twice.
void CBRG_VFXElement::ReleaseResources(CBRG_VFXSystem* system) {
  if (m_pPath != nullptr && system != nullptr && system->MeshManager() != nullptr)
    system->MeshManager()->ReleasePath(m_pPath);
  m_pPath = nullptr;
}

HRESULT CBRG_VFXElement::SetPath(const char* name, CBRG_MeshManager* meshes) {
  CopyName(m_PathName, sizeof(m_PathName), name);
  if (meshes == nullptr) return E_FAIL;
  if (m_pPath != nullptr) meshes->ReleasePath(m_pPath);
  m_pPath = meshes->GetPath(m_PathName);
  if (m_pPath == nullptr) return E_FAIL;
  m_pPath->StartTrack(&m_PathState, 0, 0.0f, 1);
  return S_OK;
}

// The keys are left out because their value size depends on the kind; the model kinds copy them
// right after this call.
HRESULT CBRG_VFXElement::CopyBase(CBRG_MeshManager* meshes, const CBRG_VFXElement& source) {
  std::memcpy(m_BoneName, source.m_BoneName, sizeof(m_BoneName));
  std::memcpy(m_Name, source.m_Name, sizeof(m_Name));
  m_Kind = source.m_Kind;
  m_Local = source.m_Local;
  m_World = source.m_World;
  m_StartTime = source.m_StartTime;
  m_PathTimeOffset = source.m_PathTimeOffset;
  m_Hidden = source.m_Hidden;
  m_Stopping = source.m_Stopping;
  m_AttachIndex = source.m_AttachIndex;
  m_AttachMode = source.m_AttachMode;
  m_PathState = source.m_PathState;
  // The path is fetched again by name, so this element holds one that its own ReleaseResources
  // gives back. SetPath also starts the track, which replaces the path state copied just above.
  if (source.m_pPath != nullptr) return SetPath(source.m_PathName, meshes);
  return S_OK;
}

void CBRG_VFXElement::TakePlacement(const VFXElementRecord& record) {
  m_AttachIndex = record.attachIndex;
  m_AttachMode = record.attachMode;
  CopyName(m_BoneName, sizeof(m_BoneName), record.bone);
  CopyName(m_Name, sizeof(m_Name), record.name);
  m_PathTimeOffset = record.pathTimeOffset;
  std::memcpy(m_Local.m, record.matrix, sizeof(m_Local.m));
  // Gives the element a placement from the start, in case its anchor cannot be had at the first
  // update.
  m_World = m_Local;
}

void CBRG_VFXElement::UpdateTransform(const CBRG_Matrix& effectMatrix, float cycleTime, float,
                                      const CBRG_VFXEffect* effect) {
  const CBRG_Matrix* anchor = nullptr;
  if (m_AttachMode == VFX_ATTACH_NONE) {
    anchor = &effectMatrix;
  } else if (m_AttachMode == VFX_ATTACH_ELEMENT && effect != nullptr) {
    // The parent's world matrix is used as it stands, so it is this frame's only if the parent was
    // updated before this element. An index out of range gives null and so no anchor.
    const CBRG_VFXElement* parent = effect->Element(m_AttachIndex);
    if (parent != nullptr) anchor = &parent->m_World;
  } else if (m_AttachMode == VFX_ATTACH_BONE && effect != nullptr && effect->Bones() != nullptr &&
             m_AttachIndex >= 0 && static_cast<uint32_t>(m_AttachIndex) < effect->BoneCount()) {
    // The bone's matrix takes the place of the effect's matrix; the two are not combined.
    anchor = &effect->Bones()[m_AttachIndex].world;
  }
  if (anchor == nullptr) return;  // nothing to follow: the previous placement stays
  const CBRG_Matrix placed = MatrixMultiply(m_Local, *anchor);
  if (m_pPath != nullptr) {
    CBRG_Matrix path;
    m_pPath->EvaluateTrack(&m_PathState, cycleTime + m_PathTimeOffset, &path);
    m_World = MatrixMultiply(path, placed);
  } else {
    m_World = placed;
  }
}

// ---- Model element

void CBRG_VFXModelElement::Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart,
                                  CBRG_VFXEffect* effect) {
  float t = 0.0f;
  const VFXColourKey* a = nullptr;
  const VFXColourKey* b = nullptr;
  // Without keys the colour and the hidden flag stay as they were.
  if (m_Keys.Find(cycleTime, &t, &a, &b)) {
    m_Colour = VFXColour(VFXLerp(a->alpha, b->alpha, t), VFXLerp(a->red, b->red, t), VFXLerp(a->green, b->green, t),
                         VFXLerp(a->blue, b->blue, t));
    // The flag is stepped, not blended: the earlier key's holds until the time has gone past the
    // next key.
    m_Hidden = a->flags & 1u;
  }
  // Comes after the keys so that they cannot show a stopping element again.
  if (m_Stopping != 0) m_Hidden = 1;
  // Done for a hidden element too, since other elements may use its matrix as their anchor.
  UpdateTransform(effectMatrix, cycleTime, sinceStart, effect);
}

namespace {

// Shared by both model kinds. The shader and the colour factor are renderer state, so they are set
// before draw runs and then reset to none and 0, not to whatever was set before.
template <class Draw>
void DrawTinted(CBRG_VFXSystem* system, const CBRG_Matrix& world, uint32_t colour, Draw draw) {
  CBRG_Renderer* renderer = system->Renderer();
  if (renderer == nullptr) return;
  renderer->SetOverrideShader(system->TintShaderZ());
  renderer->SetTextureFactor(colour);
  renderer->PushWorldMatrix(world);
  draw();
  renderer->SetOverrideShader(nullptr);
  renderer->SetTextureFactor(0);
}

}  // namespace

void CBRG_VFXModelElement::Render(CBRG_VFXSystem* system, uint32_t) {
  if (m_pModel == nullptr) return;
  DrawTinted(system, m_World, m_Colour, [this] { m_pModel->Submit(); });
}

HRESULT CBRG_VFXModelElement::CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) {
  // The cast is unchecked: the source must be of this same kind.
  const auto& other = static_cast<const CBRG_VFXModelElement&>(source);
  CBRG_MeshManager* meshes = system->MeshManager();
  (void)CopyBase(meshes, other);
  m_Keys.CopyFrom(other.m_Keys, sizeof(VFXColourKey));
  m_Colour = other.m_Colour;
  // The model is asked for by name, so the copy makes its own request, which ReleaseResources
  // pairs with a release. Neither a missing model nor a missing path fails the copy; Render then
  // skips a null model.
  if (meshes != nullptr && other.m_pModel != nullptr) {
    const char* name = meshes->GetModelName(other.m_pModel);
    if (name != nullptr) m_pModel = meshes->GetModel(name);
  }
  return S_OK;
}

void CBRG_VFXModelElement::ReleaseResources(CBRG_VFXSystem* system) {
  CBRG_VFXElement::ReleaseResources(system);
  if (m_pModel != nullptr && system->MeshManager() != nullptr) system->MeshManager()->ReleaseModel(m_pModel);
  m_pModel = nullptr;
}

// ---- Animated-model element

HRESULT CBRG_VFXAnimModelElement::Create(CBRG_VFXSystem* system, const char* modelName, const char* skeletonName) {
  CBRG_MeshManager* meshes = system->MeshManager();
  CBRG_Renderer* renderer = system->Renderer();
  if (meshes == nullptr || renderer == nullptr) return E_FAIL;
  // Built for software skinning.
  const uint32_t flags = renderer->Flags();
  // The flag is wanted only while the model is created. The saved flags go back before the result
  // is tested, so a failed creation does not leave it set.
  renderer->SetFlags(flags | CBRG_Renderer::kFlagNoVertexPrograms);
  m_pAnimModel = meshes->CreateAnimModel(modelName);
  renderer->SetFlags(flags);
  if (m_pAnimModel == nullptr) return E_FAIL;
  m_pSkeleton = meshes->GetSkeleton(skeletonName);
  if (m_pSkeleton == nullptr) {
    meshes->ReleaseAnimModel(m_pAnimModel);
    m_pAnimModel = nullptr;
    return E_FAIL;
  }
  m_pAnimModel->SetSkeleton(m_pSkeleton);
  // The play state belongs to the animated model, not to the skeleton, so each element plays its
  // clips independently.
  if (m_pAnimModel->Skeleton() != nullptr) m_pSkeleton->StartClip(0, 0.0f, 1, &m_pAnimModel->PlayState());
  return S_OK;
}

void CBRG_VFXAnimModelElement::Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart,
                                      CBRG_VFXEffect* effect) {
  float t = 0.0f;
  const VFXAnimKey* a = nullptr;
  const VFXAnimKey* b = nullptr;
  if (m_Keys.Find(cycleTime, &t, &a, &b)) {
    m_ClipTimeOffset = a->clipTimeOffset;
    m_Colour = VFXColour(VFXLerp(a->alpha, b->alpha, t), VFXLerp(a->red, b->red, t), VFXLerp(a->green, b->green, t),
                         VFXLerp(a->blue, b->blue, t));
    if (m_pAnimModel != nullptr && m_pAnimModel->Skeleton() != nullptr) {
      const auto clip = static_cast<int32_t>(a->clip);
      // A clip is started only when the key names a different one, or at exactly 0, where the same
      // clip has to begin again. Starting it on every update would hold it at its beginning.
      if (clip != m_pAnimModel->PlayState().primary.clip || cycleTime == 0.0f)
        m_pAnimModel->Skeleton()->StartClip(clip, cycleTime, 1, &m_pAnimModel->PlayState());
    }
    m_Hidden = a->flags & 1u;
  }
  if (m_Stopping != 0) m_Hidden = 1;
  UpdateTransform(effectMatrix, cycleTime, sinceStart, effect);
  // A hidden model skips the pose work. The key's offset shifts the time within the clip only, not
  // the path or the colours.
  if (m_Hidden == 0 && m_pAnimModel != nullptr) m_pAnimModel->EvaluatePose(cycleTime + m_ClipTimeOffset, CBRG_Matrix(), 1, -1);
}

void CBRG_VFXAnimModelElement::Render(CBRG_VFXSystem* system, uint32_t) {
  if (m_pAnimModel == nullptr) return;
  DrawTinted(system, m_World, m_Colour, [this] { m_pAnimModel->Submit(); });
}

// Stricter than the plain model's copy: without both model and skeleton it fails, though the base
// and the keys have been copied by then. Create builds a separate animated model from the names,
// so the copy does not share the source's pose.
HRESULT CBRG_VFXAnimModelElement::CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) {
  const auto& other = static_cast<const CBRG_VFXAnimModelElement&>(source);
  CBRG_MeshManager* meshes = system->MeshManager();
  (void)CopyBase(meshes, other);
  m_Keys.CopyFrom(other.m_Keys, sizeof(VFXAnimKey));
  if (meshes == nullptr || other.m_pAnimModel == nullptr || other.m_pSkeleton == nullptr) return E_FAIL;
  const char* modelName = meshes->GetAnimModelName(other.m_pAnimModel);
  const char* skeletonName = meshes->GetSkeletonName(other.m_pSkeleton);
  if (modelName == nullptr || skeletonName == nullptr) return E_FAIL;
  if (Create(system, modelName, skeletonName) != S_OK) return E_FAIL;
  m_Colour = other.m_Colour;
  m_ClipTimeOffset = other.m_ClipTimeOffset;
  return S_OK;
}

// The animated model is released before the skeleton that Create gave it.
void CBRG_VFXAnimModelElement::ReleaseResources(CBRG_VFXSystem* system) {
  CBRG_VFXElement::ReleaseResources(system);
  CBRG_MeshManager* meshes = system->MeshManager();
  if (meshes != nullptr) {
    if (m_pAnimModel != nullptr) meshes->ReleaseAnimModel(m_pAnimModel);
    if (m_pSkeleton != nullptr) meshes->ReleaseSkeleton(m_pSkeleton);
  }
  m_pAnimModel = nullptr;
  m_pSkeleton = nullptr;
}
