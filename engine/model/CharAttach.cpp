// Attachments on the body model's attachment points and the effects bound to the character:
// attach, detach, per-frame placement and expiry. Every walk goes over a snapshot of its list
// and checks that an entry is still listed before touching it, so a release that re-enters the
// character cannot break the walk.
#include <algorithm>

#include "foundation/Log.h"
#include "engine/mesh/AnimModel.h"
#include "engine/mesh/MeshManager.h"
#include "engine/mesh/Skeleton.h"
#include "engine/model/CharBase.h"
#include "engine/world/VFXManager.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// Pi divided by 180: an angle of 90 degrees becomes about 1.5708 radians.
constexpr float kDegreesToRadians = 0.017453292f;

// Compares addresses only and never dereferences data, so it can be asked about an entry that has
// already been deleted. The walk is linear and runs once per snapshot entry in the loops below.
bool Listed(const CBRG_PtrList& list, const void* data) {
  for (PoolNode* node = list.First(); node != nullptr; node = node->next)
    if (node->data == data) return true;
  return false;
}

}  // namespace

CharSnapshot<CharAttachment> CBRG_CharBase::Attachments() const { return CharSnapshot<CharAttachment>(m_AttachmentList); }
CharSnapshot<CBRG_VFXInstance> CBRG_CharBase::Effects() const { return CharSnapshot<CBRG_VFXInstance>(m_VFXList); }
CharSnapshot<CBRG_VFXInstance> CBRG_CharBase::DurationEffects() const {
  return CharSnapshot<CBRG_VFXInstance>(m_VFXDurationList);
}

// Takes out each node that holds data, duplicates included. Next is read before Remove because the
// node must not be used once it has left the list.
void CBRG_CharBase::RemoveFromList(CBRG_PtrList& list, const void* data) {
  for (PoolNode* node = list.First(); node != nullptr;) {
    PoolNode* next = node->next;
    if (node->data == data) list.Remove(node);
    node = next;
  }
}

// Builds the part common to the four Attach methods. It returns null when there is no model or
// slot table, when point lies outside 0 to kSlots - 1, or when the model has nothing at that
// point. The caller owns the result until it is pushed on m_AttachmentList.
CharAttachment* CBRG_CharBase::NewAttachment(int32_t point, int32_t slot, float scale, const CBRG_Vector3& t,
                                             const CBRG_Vector3& r, CBRG_VFXInstance* effect) const {
  if (m_pModel == nullptr || m_pModel->m_pSlots == nullptr || point < 0 ||
      point >= static_cast<int32_t>(AttachSlotTable::kSlots) || m_pModel->m_pSlots->m_pSlots[point] == nullptr)
    return nullptr;
  auto* attachment = new CharAttachment();
  attachment->matrix.SetIdentity();
  attachment->point = point;
  attachment->slot = slot;
  // The angles in r arrive in degrees. The translation row is written last, so t goes in exactly
  // as given and is not changed by scale.
  attachment->offset.SetEulerRotation(r.x * kDegreesToRadians, r.y * kDegreesToRadians, r.z * kDegreesToRadians);
  attachment->offset.PreScale(scale, scale, scale);
  attachment->offset.SetRow(3, t);
  // Only a looping effect is linked, to be released together with the attachment. One that does
  // not loop is released by ExpireEffects when its duration is over.
  attachment->linkedEffect = effect != nullptr && effect->Looping() ? effect : nullptr;
  return attachment;
}

HRESULT CBRG_CharBase::AttachMesh(const char* name, int32_t point, int32_t slot, float scale, const CBRG_Vector3& t,
                                  const CBRG_Vector3& r, CBRG_VFXInstance* effect) {
  CharAttachment* attachment = NewAttachment(point, slot, scale, t, r, effect);
  // Either half of the test can fail: the attachment may exist while the mesh manager is missing.
  // Deleting null does nothing, so one cleanup serves both cases.
  if (attachment == nullptr || m_pMeshManager == nullptr) {
    delete attachment;
    return E_FAIL;
  }
  attachment->model = m_pMeshManager->GetModel(name);
  if (attachment->model == nullptr) {
    LogLine("ERROR: Failed to load attachment mesh %s\r\n", name != nullptr ? name : "(null)");
    delete attachment;
    return E_FAIL;
  }
  m_AttachmentList.PushBack(attachment);
  return S_OK;
}

HRESULT CBRG_CharBase::AttachAnimModel(const char* modelName, const char* skeletonName, int32_t point, int32_t slot,
                                       float scale, const CBRG_Vector3& t, const CBRG_Vector3& r,
                                       CBRG_VFXInstance* effect) {
  CharAttachment* attachment = NewAttachment(point, slot, scale, t, r, effect);
  if (attachment == nullptr || m_pMeshManager == nullptr) {
    delete attachment;
    return E_FAIL;
  }
  CBRG_AnimModel* model = m_pMeshManager->CreateAnimModel(modelName);
  if (model == nullptr) {
    LogLine("ERROR: Failed to load attachment model %s\r\n", modelName != nullptr ? modelName : "(null)");
    delete attachment;
    return E_FAIL;
  }
  CBRG_Skeleton* skeleton = m_pMeshManager->GetSkeleton(skeletonName);
  model->SetSkeleton(skeleton, m_pVFXManager != nullptr ? m_pVFXManager->GetEngineLog() : nullptr);
  model->PlayAnimation(0, 0.0f, 1);
  model->SetEventTarget(this);
  model->PlayState().receiver = model;
  attachment->model = model;
  attachment->skeleton = skeleton;
  // PlaceAttachments and ReleaseAttachment cast model to CBRG_AnimModel on the strength of this
  // flag, so it may be set only when model really has that type.
  attachment->animated = 1;
  m_AttachmentList.PushBack(attachment);
  return S_OK;
}

// On success the model passes to the attachment, and ReleaseAttachment later hands it to the mesh
// manager's ReleaseModel. On E_FAIL it stays with the caller.
HRESULT CBRG_CharBase::AttachModel(CBRG_Model* model, int32_t point, int32_t slot, float scale, const CBRG_Vector3& t,
                                   const CBRG_Vector3& r, CBRG_VFXInstance* effect) {
  CharAttachment* attachment = NewAttachment(point, slot, scale, t, r, effect);
  if (attachment == nullptr) return E_FAIL;
  attachment->model = model;
  m_AttachmentList.PushBack(attachment);
  return S_OK;
}

// On success the attachment owns the character and ReleaseAttachment deletes it; on E_FAIL the
// caller still holds it. Attaching a character to itself is refused, since its placement would
// update itself and its release would delete itself.
HRESULT CBRG_CharBase::AttachCharacter(CBRG_CharBase* character, int32_t point, int32_t slot, float scale,
                                       const CBRG_Vector3& t, const CBRG_Vector3& r, CBRG_VFXInstance* effect) {
  if (character == nullptr || character == this) return E_FAIL;
  CharAttachment* attachment = NewAttachment(point, slot, scale, t, r, effect);
  if (attachment == nullptr) return E_FAIL;
  attachment->character = character;
  attachment->kind = CharAttachment::kCharacter;
  m_AttachmentList.PushBack(attachment);
  return S_OK;
}

// Gives back what the attachment holds but leaves the record itself to the caller. A character
// takes precedence over a model; animated models return their skeleton as well.
void CBRG_CharBase::ReleaseAttachment(CharAttachment* attachment) {
  if (attachment->character != nullptr) {
    CBRG_CharBase* character = attachment->character;
    // Cleared before the delete, so code reached from the character's destructor no longer finds
    // it through this attachment.
    attachment->character = nullptr;
    delete character;
  } else if (attachment->model != nullptr && m_pMeshManager != nullptr) {
    if (attachment->animated != 0) {
      m_pMeshManager->ReleaseAnimModel(static_cast<CBRG_AnimModel*>(attachment->model));
      if (attachment->skeleton != nullptr) m_pMeshManager->ReleaseSkeleton(attachment->skeleton);
    } else {
      m_pMeshManager->ReleaseModel(attachment->model);
    }
  }
  attachment->model = nullptr;
  attachment->skeleton = nullptr;
}

void CBRG_CharBase::DetachSlot(int32_t slot) { DetachMatching(false, slot); }

void CBRG_CharBase::DetachAll() { DetachMatching(true, 0); }

// With all set, slot is ignored. Otherwise each attachment with that slot number goes: for slots
// 2, 5, 2 and a request for 2, the first and third are removed.
void CBRG_CharBase::DetachMatching(bool all, int32_t slot) {
  for (CharAttachment* attachment : Attachments()) {
    if (!Listed(m_AttachmentList, attachment) || (!all && attachment->slot != slot)) continue;
    // Out of the list first: a release that comes back here finds it gone.
    for (PoolNode* node = m_AttachmentList.First(); node != nullptr; node = node->next) {
      if (node->data == attachment) {
        // The list has a delete callback, and the attachment is still read below, so the node is
        // only detached here and the record is deleted by hand at the end.
        m_AttachmentList.Detach(node);
        break;
      }
    }
    ReleaseAttachment(attachment);
    // The effect may have been released earlier by another route; DetachVFX looks its address up
    // in m_VFXList first and does nothing if it is gone.
    if (attachment->linkedEffect != nullptr) DetachVFX(attachment->linkedEffect);
    delete attachment;
  }
}

void CBRG_CharBase::AttachVFX(CBRG_VFXInstance* instance) {
  if (instance == nullptr) return;
  instance->effect.BindToSkeleton(m_pModel);
  instance->effect.SetEventHandler(this);
  m_VFXList.PushBack(instance);
  // An effect that does not loop sits in both lists: m_VFXList for placement and drawing,
  // m_VFXDurationList for expiry. Looping effects stay until something detaches them.
  if (!instance->Looping()) m_VFXDurationList.PushBack(instance);
}

// The event handler is cleared and both lists are emptied of the instance before the manager gets
// it back, so nothing that runs during the release can reach it through this character.
void CBRG_CharBase::ReleaseEffect(CBRG_VFXInstance* instance) {
  instance->effect.SetEventHandler(nullptr);
  RemoveFromList(m_VFXList, instance);
  RemoveFromList(m_VFXDurationList, instance);
  if (m_pVFXManager != nullptr) m_pVFXManager->Release(instance);
}

void CBRG_CharBase::DetachVFX(CBRG_VFXInstance* instance) {
  if (instance == nullptr || !Listed(m_VFXList, instance)) return;
  ReleaseEffect(instance);
}

// Stops the effects without releasing them; they remain listed and are still placed and queued for
// drawing.
void CBRG_CharBase::StopLoopingVFX() {
  for (CBRG_VFXInstance* instance : Effects()) {
    if (Listed(m_VFXList, instance) && instance->Looping()) instance->effect.Stop();
  }
}

void CBRG_CharBase::RemoveEffects() {
  for (CBRG_VFXInstance* instance : Effects()) {
    if (Listed(m_VFXList, instance)) ReleaseEffect(instance);
  }
  m_VFXDurationList.Clear();
}

void CBRG_CharBase::PlaceAttachments(float t) {
  const AttachSlotTable* slots = m_pModel != nullptr ? m_pModel->m_pSlots : nullptr;
  if (slots == nullptr) return;
  for (CharAttachment* attachment : Attachments()) {
    if (!Listed(m_AttachmentList, attachment)) continue;
    // NewAttachment has already checked that point is within the table. The matrix holds the bare
    // slot placement until the offset is multiplied in at the end of the loop, and the two
    // branches below read it in that state.
    slots->GetSlotMatrix(static_cast<uint32_t>(attachment->point), &attachment->matrix);
    if (attachment->animated != 0) {
      static_cast<CBRG_AnimModel*>(attachment->model)->EvaluatePose(t, attachment->matrix, 1, -1);
    } else if (attachment->character != nullptr) {
      CBRG_CharBase* character = attachment->character;
      character->m_Matrix = attachment->matrix;
      character->m_Position = attachment->matrix.GetRow(3);
      // Previous and current position are made equal, so the carried character shows no movement
      // of its own when its Update runs.
      character->m_PrevPos = character->m_Position;
      character->Update(t, -1);
    }
    // The offset applies first and the slot second: an unrotated offset of (0, 0, 1) on an
    // unrotated slot at (5, 2, 0) ends at (5, 2, 1).
    attachment->matrix = MatrixMultiply(attachment->offset, attachment->matrix);
  }
}

CBRG_Vector3 CBRG_CharBase::RootPosition() const {
  if (m_pSkeleton != nullptr && m_pSkeleton->BoneCount() > 0) return m_pSkeleton->Bones()[0].world.GetRow(3);
  return m_Position;
}

void CBRG_CharBase::PlaceEffects(float t, const CBRG_Vector3& root) {
  CBRG_Matrix placement = m_Matrix;
  // Effects follow the root horizontally but keep the character's own height. With m_Position (10,
  // 0, 5) and root (10.4, 1.1, 5.2) they are placed at (10.4, 0, 5.2).
  placement.SetRow(3, CBRG_Vector3{root.x, m_Position.y, root.z});
  for (CBRG_VFXInstance* instance : Effects()) {
    if (!Listed(m_VFXList, instance)) continue;
    // The flag selects the character's matrix with its own translation, so such an effect ignores
    // the root's offset.
    instance->placement = (instance->flags & kVFXEffectFullMatrix) != 0 ? m_Matrix : placement;
    instance->effect.m_World = instance->placement;
    instance->effect.Update(t);
  }
}

void CBRG_CharBase::ExpireEffects(float t, bool fireEvents) {
  for (CBRG_VFXInstance* instance : DurationEffects()) {
    if (!Listed(m_VFXDurationList, instance)) continue;
    // The limit is inclusive: an effect started at 10 with duration 2 still runs at 11.9 and is
    // released at 12. On that last call its events are not advanced.
    if (t - instance->effect.m_StartTime >= instance->duration) {
      ReleaseEffect(instance);
    } else if (fireEvents) {
      instance->effect.AdvanceEvents(t);
    }
  }
}
