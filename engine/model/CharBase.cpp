// The character: construction, loading, copying, placement, drawing and the debug dump.
#include "engine/model/CharBase.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstring>

#include "foundation/Log.h"
#include "engine/mesh/AnimModel.h"
#include "engine/mesh/MeshManager.h"
#include "engine/mesh/Skeleton.h"
#include "engine/model/MotionBlur.h"
#include "engine/world/VFXManager.h"
#include "renderer/Renderer.h"
#include "renderer/UserShaderCache.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

constexpr const char* kAlphaShaderName = "FTFactor.ush";
constexpr const char* kTrailShaderName = "FDAlpha.ush";
constexpr uint32_t kMarkedTarget = 0x10000;  // flag bit 0 of the key's third parameter byte

// The list stores untyped pointers, so only CharAttachment records may be pushed on it. This
// deletes the record without calling ReleaseAttachment, which is why Unload runs DetachAll before
// the destructor clears the list.
void DeleteAttachment(void* data) { delete static_cast<CharAttachment*>(data); }

bool Empty(const char* name) { return name == nullptr || name[0] == '\0'; }

}  // namespace

// ---- Timer -----------------------------------------------------------------------------------

void CBRG_AnimTimer::Update(float t) {
  // The reference time keeps following t during a pause, so the first update after it counts only
  // its own step and not the whole pause.
  if (m_Paused != 0) {
    m_LastTime = t;
    m_Elapsed = 0.0f;
    return;
  }
  // A negative m_LastTime means the timer has not started yet, and one later than t means the
  // clock went back. Both restart from t, which gives a step of zero.
  if (m_LastTime < 0.0f || m_LastTime > t) m_LastTime = t;
  m_Elapsed = (t - m_LastTime) * m_PlaybackRate;
  // The return leaves m_LastTime where it was, so steps too small to count add up. At rate 1,
  // updates 0.000004 apart are held back twice, and the third sees 0.000012 and advances the time.
  if (m_Elapsed <= 0.00001f) return;
  // Caps the step after a long stall. The excess is dropped, not caught up later, because
  // m_LastTime still moves all the way to t.
  m_Elapsed = std::min(m_Elapsed, m_MaxStep);
  m_Time += m_Elapsed;
  m_LastTime = t;
}

// ---- Construction and release ---------------------------------------------------------------

CBRG_CharBase::CBRG_CharBase() {
  m_Matrix.SetIdentity();
  m_AttachmentList.SetOwner(&DeleteAttachment);
}

CBRG_CharBase::~CBRG_CharBase() {
  // The qualified name fixes which Unload runs, since derived parts are already destroyed here.
  // Unload nulls what it releases, so it does no harm if it was called before.
  CBRG_CharBase::Unload();
  m_VFXDurationList.Clear();
  m_VFXList.Clear();
  m_AttachmentList.Clear();
}

// Null until a mesh manager is set; callers have to test the result.
CBRG_Renderer* CBRG_CharBase::Renderer() const {
  return m_pMeshManager != nullptr ? m_pMeshManager->Renderer() : nullptr;
}

int32_t CBRG_CharBase::ClipCount() const {
  return m_pSkeleton != nullptr ? static_cast<int32_t>(m_pSkeleton->ClipCount()) : 0;
}

// Messages are dropped silently while there is no effect manager or no engine log, so it may be
// called at any stage of loading.
void CBRG_CharBase::LogLine(const char* format, ...) const {
  CBRG_Log* log = m_pVFXManager != nullptr ? m_pVFXManager->GetEngineLog() : nullptr;
  if (log == nullptr) return;
  va_list args;
  va_start(args, format);
  log->PrintV(format, args);
  va_end(args);
}

// Returns the character to an unloaded state but keeps the manager pointers, so it can be loaded
// again. Each pointer is nulled after its release, which makes a second call harmless.
void CBRG_CharBase::Unload() {
  delete m_pMotionBlur;
  m_pMotionBlur = nullptr;
  m_EnableMotionBlur = 0;
  if (CBRG_Renderer* renderer = Renderer()) {
    if (m_pAlphaShader != nullptr) renderer->UserShaderCache().Release(m_pAlphaShader);
    if (m_pTrailShader != nullptr) renderer->UserShaderCache().Release(m_pTrailShader);
  }
  m_pAlphaShader = nullptr;
  m_pTrailShader = nullptr;
  m_DefaultVFX = -1;
  // AttachVFX bound these effects to m_pModel, so they are released while the model still exists.
  RemoveEffects();
  if (m_pMeshManager != nullptr) {
    if (m_pModel != nullptr) m_pMeshManager->ReleaseAnimModel(m_pModel);
    if (m_pSkeleton != nullptr) m_pMeshManager->ReleaseSkeleton(m_pSkeleton);
  }
  m_pModel = nullptr;
  m_pSkeleton = nullptr;
  m_ActionTable.clear();
  m_ModeCount = 0;
  m_AnimInfo.clear();
  // Works although the model is already gone: releasing attachments needs only the mesh manager
  // and the lists.
  DetachAll();
}

// ---- Loading ---------------------------------------------------------------------------------

bool CBRG_CharBase::BindModelToSkeleton() {
  // LoadModel calls this before the first skeleton exists, and then it does nothing; LoadAnimation
  // completes the binding. When a model is replaced later, the skeleton is kept and bound to the
  // new one here.
  if (m_pModel == nullptr || m_pSkeleton == nullptr) return false;
  m_pModel->SetSkeleton(m_pSkeleton, m_pVFXManager != nullptr ? m_pVFXManager->GetEngineLog() : nullptr);
  m_pModel->SetEventTarget(this);
  m_pModel->PlayState().receiver = m_pModel;
  return true;
}

HRESULT CBRG_CharBase::LoadModel(const char* name) {
  if (Empty(name) || m_pMeshManager == nullptr) return E_FAIL;
  // The blur was created from the current model, so it goes before that model is released.
  delete m_pMotionBlur;
  m_pMotionBlur = nullptr;
  m_EnableMotionBlur = 0;
  if (CBRG_Renderer* renderer = Renderer()) {
    // Acquired only when not yet held. Loading another model therefore adds no second reference,
    // and the single release in Unload balances it.
    if (m_pAlphaShader == nullptr) m_pAlphaShader = renderer->UserShaderCache().Acquire(kAlphaShaderName);
    if (m_pTrailShader == nullptr) m_pTrailShader = renderer->UserShaderCache().Acquire(kTrailShaderName);
  }
  // The old model is released before the new one is created, so a failed load leaves the character
  // with no model.
  if (m_pModel != nullptr) m_pMeshManager->ReleaseAnimModel(m_pModel);
  m_pModel = m_pMeshManager->CreateAnimModel(name);
  if (m_pModel == nullptr) return E_FAIL;
  BindModelToSkeleton();
  m_Blending = m_Sliding = m_ModeChange = m_Jumping = m_Falling = m_UpdateStatus = m_Lod = 0;
  m_TempValue = 0.0f;
  m_CurrentMode = m_iPreferedAction = m_CurrentActionAnimIdx = m_DesiredAnimation = m_PrevAnimation = 0;
  // Index -1 stands for none selected, and GetPoseBox falls back to the general box on it. The
  // indices on the line above start at 0 instead.
  m_CurrentAction = m_CurrentAnimation = m_ModBlendAction = -1;
  m_LastMotionBlur = -1.0f;
  return S_OK;
}

// Needs a model first. The new skeleton is fetched before the old one is released, so an unknown
// name leaves the current animations in place.
HRESULT CBRG_CharBase::LoadAnimation(const char* name) {
  if (m_pModel == nullptr || Empty(name) || m_pMeshManager == nullptr) return E_FAIL;
  CBRG_Skeleton* skeleton = m_pMeshManager->GetSkeleton(name);
  if (skeleton == nullptr) return E_FAIL;
  if (m_pSkeleton != nullptr) m_pMeshManager->ReleaseSkeleton(m_pSkeleton);
  m_pSkeleton = skeleton;
  BindModelToSkeleton();
  m_pModel->PlayAnimation(0, 0.0f, 0);
  m_AnimCount = static_cast<int32_t>(skeleton->ClipCount());
  // One zero vector for each clip, so m_AnimInfo can be indexed by clip number. A skeleton with 12
  // clips gives 12 entries, and values from the previous skeleton are lost.
  m_AnimInfo.assign(static_cast<size_t>(m_AnimCount), CBRG_Vector3{0.0f, 0.0f, 0.0f});
  return S_OK;
}

HRESULT CBRG_CharBase::LoadSetup(const char* name) {
  if (m_pModel == nullptr || Empty(name)) return E_FAIL;
  CBRG_Renderer* renderer = Renderer();
  return m_pModel->LoadSetup(renderer != nullptr ? renderer->FileSystem() : nullptr, name, 0);
}

// Makes an independent character of the same kind: model and skeleton are requested again by name,
// while the tables are copied by value. Position, attachments and running effects are not taken
// over. Unload comes first, so after E_FAIL the former content is gone and the copy may be partly
// filled.
HRESULT CBRG_CharBase::CopyFrom(CBRG_CharBase* source) {
  if (source == nullptr || source == this) return E_FAIL;
  Unload();
  // The managers are set before the source is checked, so they stay assigned even if the copy then
  // fails.
  m_pMeshManager = source->m_pMeshManager;
  m_pVFXManager = source->m_pVFXManager;
  m_pMessManager = source->m_pMessManager;
  if (m_pMeshManager == nullptr || source->m_pModel == nullptr || source->m_pSkeleton == nullptr) return E_FAIL;
  m_pModel = m_pMeshManager->CreateAnimModel(m_pMeshManager->GetAnimModelName(source->m_pModel));
  if (m_pModel == nullptr) return E_FAIL;
  m_pSkeleton = m_pMeshManager->GetSkeleton(m_pMeshManager->GetSkeletonName(source->m_pSkeleton));
  if (m_pSkeleton == nullptr) return E_FAIL;
  BindModelToSkeleton();
  m_pModel->PlayAnimation(0, 0.0f, 0);
  if (CBRG_Renderer* renderer = Renderer()) {
    // One more reference each: acquiring by the same name finds the cached record.
    if (source->m_pAlphaShader != nullptr) m_pAlphaShader = renderer->UserShaderCache().Acquire(kAlphaShaderName);
    if (source->m_pTrailShader != nullptr) m_pTrailShader = renderer->UserShaderCache().Acquire(kTrailShaderName);
  }
  std::copy(source->m_BBox, source->m_BBox + 6, m_BBox);
  m_Matrix.SetIdentity();
  m_DefaultVFX = source->m_DefaultVFX;
  m_AnimCount = source->m_AnimCount;
  m_ModeCount = source->m_ModeCount;
  m_UpdateStatus = 0;
  m_AnimInfo = source->m_AnimInfo;
  m_ActionTable = source->m_ActionTable;
  return S_OK;
}

void CBRG_CharBase::CopyActionTable(const CBRG_CharBase* source) {
  if (source == nullptr || source == this) return;
  m_ActionTable = source->m_ActionTable;
  // The count must travel with the table, because GetBoundingBox checks the mode against
  // m_ModeCount before it indexes m_ActionTable.
  m_ModeCount = source->m_ModeCount;
}

void CBRG_CharBase::CopyAnimInfo(const CBRG_CharBase* source) {
  if (source == nullptr || source == this) return;
  // Sized by this character's own clip count, not the source's. With 10 clips here and 6 entries
  // there, 6 are copied and 4 stay zero; with 6 here and 10 there, only the first 6 are taken. A
  // negative count gives an empty table.
  m_AnimInfo.assign(static_cast<size_t>(std::max(m_AnimCount, 0)), CBRG_Vector3{0.0f, 0.0f, 0.0f});
  const size_t n = std::min(m_AnimInfo.size(), source->m_AnimInfo.size());
  std::copy(source->m_AnimInfo.begin(), source->m_AnimInfo.begin() + static_cast<ptrdiff_t>(n), m_AnimInfo.begin());
}

// Puts playback, fading and timing back to their starting values while model, skeleton and tables
// stay loaded. Running effects are released, but attachments are left alone.
void CBRG_CharBase::ResetState() {
  m_Blending = m_Sliding = m_ModeChange = m_DoNotReturnToIdle = m_DontRenderChar = m_EnableMotionBlur = 0;
  m_Jumping = m_Falling = m_UpdateStatus = m_Lod = 0;
  m_TempValue = 0.0f;
  m_CurrentMode = m_iPreferedAction = m_CurrentActionAnimIdx = m_DesiredAnimation = m_PrevAnimation = 0;
  m_CastShadow = 1;
  m_Alpha = m_FadeInAlpha = m_SeeThrough = 1.0f;
  m_LastMotionBlur = -1.0f;
  // Either 0 or 1. Render uses it to choose which of every two frames leaves out the effects at
  // detail level 3, so a group of characters does not skip them all on the same frame.
  m_RandTemp = platform::Rand15() % 2;
  m_CurrentAction = m_CurrentAnimation = m_ModBlendAction = -1;
  // A negative value makes the next timer update start from the time it is given, with a step of
  // zero.
  m_AnimTimer.m_LastTime = -1.0f;
  m_AnimTimer.m_Time = 0.0f;
  m_AnimTimer.m_PlaybackRate = 1.0f;
  if (m_pModel != nullptr) m_pModel->StopOverlay();
  RemoveEffects();
  // Both 0 and -1 mean no default effect. It is created after RemoveEffects so that the cleanup
  // cannot take it away again.
  if (m_DefaultVFX > 0 && m_pVFXManager != nullptr) {
    CBRG_Matrix identity;
    identity.SetIdentity();
    IBRG_EffectOwner* owner = this;
    m_pVFXManager->CreateById(static_cast<uint32_t>(m_DefaultVFX), identity, owner, 0.0f);
  }
}

// ---- Placement and queries -------------------------------------------------------------------

void CBRG_CharBase::SetTransform(const CBRG_Matrix& matrix) {
  m_Matrix = matrix;
  m_Position = matrix.GetRow(3);
  // The previous position moves along, so a jump to a new place does not look like movement.
  m_PrevPos = m_Position;
}

void CBRG_CharBase::RotateYaw(float angle) {
  CBRG_Matrix rotation;
  rotation.SetRotationY(-angle);
  // The rotation stands on the left and so acts in the character's own space, before its existing
  // orientation. The position row is then written again from m_Position, which keeps the two in
  // agreement.
  m_Matrix = MatrixMultiply(rotation, m_Matrix);
  m_Matrix.SetRow(3, m_Position);
}

const float* CBRG_CharBase::GetBoundingBox() {
  // Without a model the box from the last call is returned. The result always points at m_BBox,
  // which the next call here or to GetPoseBox may overwrite, so copy it to keep it. The six floats
  // are the centre followed by the half sizes.
  if (m_pModel == nullptr) return m_BBox;
  const float* box = nullptr;
  if (m_pModel->HasClipBoxes()) {
    const int32_t clips = ClipCount();
    if (m_CurrentMode >= 0 && m_CurrentMode < m_ModeCount) {
      const CharMode& mode = m_ActionTable[static_cast<size_t>(m_CurrentMode)];
      // The first clip of the mode's first action stands for the whole mode. If the mode has no
      // actions, or the clip number is outside the skeleton's range, clip 0 is used.
      const int32_t clip = mode.actions.empty() ? 0 : mode.actions[0].clips[0];
      box = m_pModel->GetClipBox(clip >= 0 && clip < clips ? static_cast<uint32_t>(clip) : 0u);
    } else {
      // Without a valid mode, clip 1 is used if there are at least two clips, otherwise clip 0.
      box = m_pModel->GetClipBox(clips > 1 ? 1u : 0u);
    }
  } else {
    std::copy(m_pModel->m_BoxCentre, m_pModel->m_BoxCentre + 3, m_BBox);
    std::copy(m_pModel->m_BoxHalf, m_pModel->m_BoxHalf + 3, m_BBox + 3);
    return m_BBox;
  }
  std::copy(box, box + 6, m_BBox);
  return m_BBox;
}

// Uses the box of the clip now playing, where GetBoundingBox uses one clip for the whole mode. It
// falls back to that method when the model has no clip boxes or no valid clip is playing.
const float* CBRG_CharBase::GetPoseBox() {
  const int32_t clip = m_CurrentAnimation;
  if (m_pModel == nullptr || !m_pModel->HasClipBoxes() || clip < 0 || clip >= ClipCount()) return GetBoundingBox();
  const float* box = m_pModel->GetClipBox(static_cast<uint32_t>(clip));
  std::copy(box, box + 6, m_BBox);
  return m_BBox;
}

int32_t CBRG_CharBase::SetLODByDistance(float distance) {
  // Exact halves go to the even number: a product of 2.5 gives level 2 and 3.5 gives level 4. The
  // level is not clamped here.
  const int32_t level = platform::RoundHalfEven(distance * kLodPerUnit);
  if (m_pModel == nullptr) return level;
  // Compared with the level the model really has, not with m_Lod, so attachments are walked only
  // when it changes.
  if (level != m_pModel->m_CurrentLod) {
    m_UpdateStatus = 0;
    SetDetailLevel(level);
  }
  return level;
}

void CBRG_CharBase::SetDetailLevel(int32_t level) {
  // Stored even without a model, because Render decides from m_Lod whether the effects are drawn.
  m_Lod = level;
  if (m_pModel == nullptr) return;
  m_pModel->SetLOD(level);
  if (m_pModel->m_pSlots == nullptr) return;
  for (CharAttachment* attachment : Attachments()) {
    if (attachment->character != nullptr) {
      // Recursive: an attached character passes the level on to its own attachments.
      attachment->character->SetDetailLevel(level);
    } else if (attachment->model != nullptr) {
      attachment->model->SetLOD(level);
    }
  }
}

void CBRG_CharBase::SetMotionBlur(int32_t on) {
  CBRG_Renderer* renderer = Renderer();
  if (renderer == nullptr) return;
  // The blur is set up again only on the change from off to on. Switching off keeps the object for
  // the next time, and passing a non-zero value while it is on only stores that value.
  if (m_EnableMotionBlur == 0 && on != 0) {
    if (m_pMotionBlur == nullptr) m_pMotionBlur = new CBRG_MotionBlur();
    m_pMotionBlur->Create(m_pModel, renderer, m_pTrailShader);
    m_LastMotionBlur = -1.0f;
  }
  m_EnableMotionBlur = on;
}

// Hands the current model and position to the blur. Render limits how often this happens by
// kSnapshotInterval.
void CBRG_CharBase::DrawBuffers() {
  if (m_pMotionBlur != nullptr) m_pMotionBlur->Update(m_pModel, m_Position);
}

// Has the blur render itself. Render calls this before DrawBuffers, so what is captured in a frame
// is first shown in a later one.
void CBRG_CharBase::InvalidateBuffers() {
  if (m_pMotionBlur != nullptr) m_pMotionBlur->Render();
}

// ---- Events ----------------------------------------------------------------------------------

void CBRG_CharBase::HandleMessage(EventKey* key, float lateness, const EventSource&) {
  if (m_pMessManager == nullptr || key == nullptr) return;
  const uint32_t kind = key->command.id;
  // These two kinds act on a target written into the key itself. The target is an untyped pointer,
  // and the marked bit tells whether it is the character or its matrix: params[0] of 0x10000
  // selects the character, 0xFF00 selects the matrix. Other kinds name the character as the event
  // source instead.
  if (kind == 128 || kind == 256) {
    key->command.target =
        (key->command.params[0] & kMarkedTarget) != 0 ? static_cast<void*>(this) : static_cast<void*>(&m_Matrix);
    m_pMessManager->ExecuteCommand(key, lateness, EventSource{kEventSourceObject, nullptr});
    return;
  }
  m_pMessManager->ExecuteCommand(key, lateness, EventSource{kEventSourceCharacter, this});
}

// Turns the caller's time into the character's own time, which stands still during a pause and
// runs by the playback rate. At rate 0.5, a step of 0.02 adds 0.01, provided it is under the
// timer's maximum step.
float CBRG_CharBase::RunEffectClock(float time) {
  m_AnimTimer.Update(time);
  return m_AnimTimer.GetTime();
}

// ---- Drawing ---------------------------------------------------------------------------------

bool CBRG_CharBase::SetFadeOverride(CBRG_Renderer* renderer, float a, int32_t plain,
                                    std::initializer_list<CBRG_Model*> models) {
  // Returns true only if renderer state was changed, and the caller must then reset it. A fully
  // opaque character with a plain white fade colour needs no override.
  if (plain != 0 || (a >= 1.0f && m_FadeColor == 0xFFFFFFFF)) return false;
  // The colour's own alpha is scaled by a: 0x80FFFFFF with a = 0.5 gives 128 * 0.5 = 64, so the
  // factor becomes 0x40FFFFFF.
  const auto alpha = static_cast<uint32_t>(platform::RoundHalfEven(static_cast<float>(m_FadeColor >> 24) * a));
  renderer->SetTextureFactor((m_FadeColor & 0x00FFFFFF) | ((alpha & 0xFF) << 24));
  renderer->SetOverrideShader(m_pAlphaShader);
  for (CBRG_Model* model : models) {
    if (model == nullptr) continue;
    for (int32_t m = 0; m < model->m_MeshCount; ++m) {
      // Each mesh of a fading model takes the character's position as its centre, so they all
      // share the same one.
      float* centre = model->m_pMeshes[m].m_Item.centre;
      centre[0] = m_Position.x;
      centre[1] = m_Position.y;
      centre[2] = m_Position.z;
    }
  }
  return true;
}

void CBRG_CharBase::Render(int32_t plain) {
  // The three factors multiply, so any one at zero hides the body: 0.5 * 1.0 * 0.5 gives 0.25.
  const float a = m_Alpha * m_FadeInAlpha * m_SeeThrough;
  CBRG_Renderer* renderer = Renderer();
  if (m_DontRenderChar == 0 && a > 0.00001f && renderer != nullptr && m_pModel != nullptr) {
    const bool overridden = SetFadeOverride(renderer, a, plain, {m_pModel});
    CBRG_Matrix identity;
    identity.SetIdentity();
    renderer->PushWorldMatrix(identity);
    m_pModel->Submit();
    for (CharAttachment* attachment : Attachments()) {
      if (attachment->character != nullptr) {
        attachment->character->Render(0);
      } else if (attachment->model != nullptr) {
        // An animated attachment was already posed in its slot's space by PlaceAttachments, so it
        // is drawn with the identity. A rigid one still needs its matrix.
        renderer->PushWorldMatrix(attachment->animated != 0 ? identity : attachment->matrix);
        attachment->model->Submit();
      }
    }
    // Texture factor and override shader are renderer state and would otherwise carry over to
    // whatever is drawn next.
    if (overridden) {
      renderer->SetTextureFactor(0xFFFFFFFF);
      renderer->SetOverrideShader(nullptr);
    }
    if (plain == 0 && m_EnableMotionBlur != 0) {
      renderer->PushWorldMatrix(identity);
      InvalidateBuffers();
      const float now = m_pVFXManager != nullptr ? m_pVFXManager->EngineTime() : 0.0f;
      // Limits captures by time, not by frame, so the spacing of the trail does not depend on the
      // frame rate.
      if (now - m_LastMotionBlur > kSnapshotInterval) {
        m_LastMotionBlur = now;
        DrawBuffers();
      }
    }
  }
  // Outside the block above on purpose of order: effects are queued even when the body is hidden
  // or fully faded. From detail level 4 on there are none.
  if (m_Lod < 4 && plain == 0 && m_pVFXManager != nullptr && m_VFXList.Count() != 0) {
    // At level 3 the effects appear every other frame: with m_RandTemp 0 the even frames are
    // skipped, with 1 the odd ones.
    if (m_Lod == 3 && static_cast<int32_t>(m_pVFXManager->FrameCounter() & 1) == m_RandTemp) return;
    for (CBRG_VFXInstance* instance : Effects()) m_pVFXManager->QueueVisible(instance, m_Lod);
  }
}

// ---- Debug dump ------------------------------------------------------------------------------

void CBRG_CharBase::DumpDebugInfo(std::FILE* file) const {
  if (file == nullptr) return;
  char line[256];
  const auto write = [&](int n) {
    // snprintf returns the length it wanted to write, which can exceed the buffer. A result of 300
    // is cut to 255, leaving out the terminator, and a negative result, meaning an error, writes
    // nothing.
    if (n > 0) std::fwrite(line, 1, std::min(static_cast<size_t>(n), sizeof(line) - 1), file);
  };
  const auto pointer = [&](const char* label, const void* value) {
    // Pointers are printed as decimal integers, and a null pointer shows as 0.
    write(std::snprintf(line, sizeof(line), "\t %s = %" PRIuPTR " \r\n", label, reinterpret_cast<uintptr_t>(value)));
  };
  const auto integer = [&](const char* label, int64_t value) {
    write(std::snprintf(line, sizeof(line), "\t %s = %" PRId64 " \r\n", label, value));
  };
  const auto real = [&](const char* label, float value) {
    write(std::snprintf(line, sizeof(line), "\t %s = %f \r\n", label, static_cast<double>(value)));
  };
  const auto vector = [&](const char* label, const CBRG_Vector3& v) {
    write(std::snprintf(line, sizeof(line), "\t %s = %f, %f, %f \r\n", label, static_cast<double>(v.x),
                        static_cast<double>(v.y), static_cast<double>(v.z)));
  };
  const auto header = [&] {
    write(std::snprintf(line, sizeof(line), "---------- Debug Info for %" PRIuPTR " -----------\r\n",
                        reinterpret_cast<uintptr_t>(this)));
  };
  header();
  real("AnimTimer.GetTime()", m_AnimTimer.GetTime());
  real("AnimTimer.GetElapsed()", m_AnimTimer.GetElapsed());
  real("AnimTimer.GetPlaybackRate()", m_AnimTimer.GetPlaybackRate());
  pointer("Model", m_pModel);
  pointer("Skeleton", m_pSkeleton);
  pointer("MeshManager", m_pMeshManager);
  pointer("VFXManager", m_pVFXManager);
  pointer("MessManager", m_pMessManager);
  pointer("MotionBlur", m_pMotionBlur);
  pointer("AlphaShader", m_pAlphaShader);
  integer("AttachmentList.GetCount()", m_AttachmentList.Count());
  integer("VFXList.GetCount()", m_VFXList.Count());
  integer("VFXDurationList.GetCount()", m_VFXDurationList.Count());
  write(std::snprintf(line, sizeof(line), "\t BBox C= %f, %f, %f, S=%f, %f, %f \r\n", static_cast<double>(m_BBox[0]),
                      static_cast<double>(m_BBox[1]), static_cast<double>(m_BBox[2]), static_cast<double>(m_BBox[3]),
                      static_cast<double>(m_BBox[4]), static_cast<double>(m_BBox[5])));
  write(std::snprintf(line, sizeof(line), "\t Matrix = { \r\n"));
  for (int r = 0; r < 4; ++r) {
    write(std::snprintf(line, sizeof(line), "\t\t %f %f %f %f \r\n", static_cast<double>(m_Matrix.m[r][0]),
                        static_cast<double>(m_Matrix.m[r][1]), static_cast<double>(m_Matrix.m[r][2]),
                        static_cast<double>(m_Matrix.m[r][3])));
  }
  write(std::snprintf(line, sizeof(line), "}\r\n"));
  // An empty vector may still return a non-null data pointer, so emptiness is tested to print 0
  // for a table that is not loaded.
  pointer("AnimInfo", m_AnimInfo.empty() ? nullptr : m_AnimInfo.data());
  pointer("ActionTable", m_ActionTable.empty() ? nullptr : m_ActionTable.data());
  integer("DefaultVFX", m_DefaultVFX);
  integer("AnimCount", m_AnimCount);
  integer("ModeCount", m_ModeCount);
  integer("CurrentMode", m_CurrentMode);
  integer("CurrentAction", m_CurrentAction);
  integer("iPreferedAction", m_iPreferedAction);
  integer("ModBlendAction", m_ModBlendAction);
  integer("CurrentActionAnimIdx", m_CurrentActionAnimIdx);
  integer("CurrentAnimation", m_CurrentAnimation);
  integer("DesiredAnimation", m_DesiredAnimation);
  integer("PrevAnimation", m_PrevAnimation);
  integer("Blending", m_Blending);
  integer("Lod", m_Lod);
  integer("RandTemp", m_RandTemp);
  integer("ModeChange", m_ModeChange);
  integer("DoNotReturnToIdle", m_DoNotReturnToIdle);
  integer("DontRenderChar", m_DontRenderChar);
  integer("CastShadow", m_CastShadow);
  integer("EnableMotionBlur", m_EnableMotionBlur);
  real("FadeInAlpha", m_FadeInAlpha);
  real("Alpha", m_Alpha);
  real("TempValue", m_TempValue);
  real("LastMotionBlur", m_LastMotionBlur);
  integer("UpdateStatus", m_UpdateStatus);
  integer("Sliding", m_Sliding);
  integer("Jumping", m_Jumping);
  integer("Falling", m_Falling);
  integer("m_iJumping", m_Jumping);
  vector("Velocity", m_Velocity);
  vector("Jump Velocity", m_JumpVelocity);
  // Shares its label with the float printed further up; this entry is m_RipplePos and can be told
  // apart by its three numbers.
  vector("TempValue", m_RipplePos);
  vector("PrevPos", m_PrevPos);
  // The same line opens and closes the block, so dumps of several characters in one file can be
  // separated by address.
  header();
}
