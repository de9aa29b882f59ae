// The engine's side of the game's model operations.
#include "client/world/CharacterModels.h"

#include "client/frontend/CharCreate.h"
#include "client/world/SceneWorld.h"
#include "engine/Engine.h"
#include "engine/model/CharHandle.h"

namespace {
// Carries out model operations on the engine's characters, effects and handle pool. Most calls
// first turn the given handle into a live character through Character(), and do nothing or return
// a neutral value when there is none. The own character is reached through one private handle that
// OwnModel() fills in. Two tables that remember handles, for keyed effects and for out-of-date
// models, are kept beside the engine and purged in FreeHandle.
constexpr uint32_t kOwnHandleType = 1;
}  // namespace

CHXO_EngineModels::CHXO_EngineModels(CBRG_Engine& engine, CHXO_SceneWorldAdapter& sceneWorld)
    : m_Engine(engine), m_SceneWorld(sceneWorld), m_pOwn(std::make_unique<ObjectHandle>()) {
  // Unlike the two character types that Character() tests for, so the own handle has to be matched
  // by address before any type test.
  m_pOwn->m_Type = kOwnHandleType;
}

CHXO_EngineModels::~CHXO_EngineModels() = default;

// Hands out the same private object while a character is loaded, refreshing its character pointer
// on each call.
ObjectHandle* CHXO_EngineModels::OwnModel() {
  CBRG_CharHandle* own = m_SceneWorld.OwnHandle();
  m_pOwn->m_pObject = own;
  return own ? m_pOwn.get() : nullptr;
}

// Yields null for a null or empty handle, for a handle that is neither the own one nor of a
// character type, and for a character the manager does not report as live.
CBRG_CharBase* CHXO_EngineModels::Character(ObjectHandle* model) {
  if (!model || !model->m_pObject) return nullptr;
  if (model == m_pOwn.get()) {
    CBRG_CharHandle* own = m_SceneWorld.OwnHandle();
    // Once the own character is replaced, the pointer stored by the last OwnModel() call no longer
    // matches, and the answer stays null until OwnModel() is called again.
    return own == model->m_pObject ? own->m_pCharacter : nullptr;
  }
  if (model->m_Type != kHandlePlayerCharacter && model->m_Type != kHandleNonPlayerCharacter) return nullptr;
  CBRG_CharHandle* handle = static_cast<CBRG_CharHandle*>(model->m_pObject);
  // Liveness is asked before the pointer is read; the other order could read a character handle
  // that is already gone.
  return m_Engine.Characters().IsLive(handle) ? handle->m_pCharacter : nullptr;
}

float CHXO_EngineModels::EngineTime() { return m_Engine.WorldTime(); }

int32_t CHXO_EngineModels::ModeCount(ObjectHandle* model) {
  CBRG_CharBase* c = Character(model);
  return c ? c->m_ModeCount : 0;
}

int32_t CHXO_EngineModels::CurrentMode(ObjectHandle* model) {
  CBRG_CharBase* c = Character(model);
  return c ? c->m_CurrentMode : 0;
}

// Without a character the answer is -1, not the 0 of the mode getters, so it cannot be mistaken
// for action number 0.
int32_t CHXO_EngineModels::CurrentAction(ObjectHandle* model) {
  CBRG_CharBase* c = Character(model);
  return c ? c->m_CurrentAction : -1;
}

void CHXO_EngineModels::SetMode(ObjectHandle* model, int32_t mode, float time) {
  if (CBRG_CharBase* c = Character(model)) c->SetMode(mode, time);
}

void CHXO_EngineModels::PlayAction(ObjectHandle* model, int32_t action, float time, int32_t blend, int32_t loop) {
  CBRG_CharBase* c = Character(model);
  if (c == nullptr) return;
  if (blend != 0)
    c->PlayAction(action, time, loop);
  else
    c->PlayActionEx(action, time, 0, loop, 0);
}

void CHXO_EngineModels::ClearMotionFlags(ObjectHandle* model) {
  if (CBRG_CharBase* c = Character(model)) {
    c->m_Sliding = 0;
    c->m_Jumping = 0;
  }
}

void CHXO_EngineModels::StopMotion(ObjectHandle* model) {
  if (CBRG_CharBase* c = Character(model)) c->m_Velocity = CBRG_Vector3{0.0f, 0.0f, 0.0f};
}

void CHXO_EngineModels::SetAnimationSpeed(ObjectHandle* model, float speed) {
  if (CBRG_CharBase* c = Character(model)) c->m_AnimTimer.m_PlaybackRate = speed;
}

void CHXO_EngineModels::SetAlpha(ObjectHandle* model, float alpha, float) {
  if (CBRG_CharBase* c = Character(model)) c->m_Alpha = alpha;
}

void CHXO_EngineModels::StopLoopingEffects(ObjectHandle* model) {
  if (CBRG_CharBase* c = Character(model)) c->StopLoopingVFX();
}

void CHXO_EngineModels::EmptyPoint(ObjectHandle* model, int32_t point) {
  if (CBRG_CharBase* c = Character(model)) c->DetachSlot(point);
}

// The part's record of the character's type (the non-player table for `npc`) is hung, as a
// mesh at the record's attachment point with its scale and offset, in slot `point`; with
// `effect` the record's effect starts on the character and goes with the part.
bool CHXO_EngineModels::AttachPart(ObjectHandle* model, int32_t point, uint32_t part, bool npc, bool effect) {
  CBRG_CharBase* c = Character(model);
  if (!c) return false;
  const auto* handle = static_cast<const CBRG_CharHandle*>(model->m_pObject);
  const CBRG_Character& characters = m_Engine.Characters();
  // Player parts come from the table of the character's type, unpacked from the handle's id, so a
  // part number has meaning only together with that type.
  const CBRG_NPCItemList& items = npc ? characters.Items() : characters.PCItems(UnpackAppearance(handle->m_Id).type);
  // Valid part numbers run from 0 to Count() - 1. This test and the one for an empty mesh name
  // come before the effect is made, so a part refused here starts no effect.
  if (part >= items.Count()) return false;
  const NPCItem& item = items.Type(part);
  if (item.mesh[0] == '\0') return false;
  CBRG_VFXInstance* linked = nullptr;
  if (effect && item.effectId > 0)
    linked = m_Engine.Effects().CreateById(static_cast<uint32_t>(item.effectId), c->m_Matrix, c, c->m_AnimTimer.GetTime());
  const CBRG_Vector3 offset{item.position[0], item.position[1], item.position[2]};
  const CBRG_Vector3 rotation{0.0f, 0.0f, 0.0f};
  return c->AttachMesh(item.mesh, item.attach, point, item.scale, offset, rotation, linked) == platform::S_OK;
}

void CHXO_EngineModels::SetAction(ObjectHandle* model, int32_t action, float time) {
  if (CBRG_CharBase* c = Character(model)) c->SetAction(action, time);
}

// The effect starts at the character's matrix on its animation clock, and is recorded with its
// model under a new key, which RemoveEffect needs to find it.
uint32_t CHXO_EngineModels::CreateEffect(ObjectHandle* model, uint32_t effectId) {
  CBRG_CharBase* c = Character(model);
  if (!c) return 0;
  CBRG_VFXInstance* instance = m_Engine.Effects().CreateById(effectId, c->m_Matrix, c, c->m_AnimTimer.GetTime());
  if (!instance) return 0;
  // Key 0 means that no effect was made, so after 0xFFFFFFFF the wrapped counter restarts at 1.
  if (m_NextKey == 0) m_NextKey = 1;
  const uint32_t key = m_NextKey++;
  m_Effects[key] = Effect{model, instance};
  return key;
}

// An unknown key is ignored, so a second removal does nothing. The record is dropped even when the
// character has gone and there is nothing left to detach from.
void CHXO_EngineModels::RemoveEffect(ObjectHandle* model, uint32_t key) {
  auto found = m_Effects.find(key);
  if (found == m_Effects.end()) return;
  if (CBRG_CharBase* c = Character(model); c && found->second.model == model) c->DetachVFX(found->second.instance);
  m_Effects.erase(found);
}

// When this returns false, the caller's matrix is left untouched.
bool CHXO_EngineModels::GetTransform(ObjectHandle* model, CBRG_Matrix* out) {
  CBRG_CharBase* c = Character(model);
  if (!c) return false;
  *out = c->m_Matrix;
  return true;
}

// The own character is moved through the scene world, because its handle belongs to this class and
// not to the pool.
void CHXO_EngineModels::SetTransform(ObjectHandle* model, const CBRG_Matrix& transform) {
  if (model == m_pOwn.get()) {
    m_SceneWorld.PlaceOwnCharacter(transform);
    return;
  }
  m_Engine.HandlePool().SetCharacterTransform(model, transform);
}

void CHXO_EngineModels::SetMotionBlur(ObjectHandle* model, bool on) {
  if (CBRG_CharBase* c = Character(model)) c->SetMotionBlur(on ? 1 : 0);
}

void CHXO_EngineModels::StartJump(ObjectHandle* model, uint32_t flags, float time) {
  if (CBRG_CharBase* c = Character(model)) c->StartJump(flags, time);
}

bool CHXO_EngineModels::UpdateJump(ObjectHandle* model, float time) {
  CBRG_CharBase* c = Character(model);
  // With no character the jump counts as landed, so a caller stepping until true does not wait for
  // ever.
  if (!c) return true;
  return c->UpdateJump(time, m_Engine.FrameTimer().m_Step, m_Engine.SceneCollision()) == 0;
}

void CHXO_EngineModels::DumpDebugInfo(ObjectHandle* model, std::FILE* file) {
  if (CBRG_CharBase* c = Character(model); c && file) c->DumpDebugInfo(file);
}

float CHXO_EngineModels::VerticalExtent(ObjectHandle* model) {
  CBRG_CharBase* c = Character(model);
  if (!c) return 0.0f;
  const float* box = c->GetBoundingBox();
  // Index 4 is the half extent along y: 0.9 there gives a height of 1.8.
  return box ? 2.0f * box[4] : 0.0f;  // centre, then half extents
}

ObjectHandle* CHXO_EngineModels::CreatePCHandle(uint32_t id, uint32_t type, const CBRG_Matrix& transform) {
  return m_Engine.HandlePool().CreatePCHandle(id, type, transform);
}

ObjectHandle* CHXO_EngineModels::CreateNPCHandle(uint32_t id, uint32_t type, const CBRG_Matrix& transform) {
  return m_Engine.HandlePool().CreateNPCHandle(id, type, transform);
}

ObjectHandle* CHXO_EngineModels::CreateGameObjectHandle(uint32_t id, uint32_t type, const CBRG_Matrix& transform,
                                                        uint32_t label) {
  return m_Engine.HandlePool().CreateGameObjectHandle(id, type, transform, static_cast<int32_t>(label));
}

// Both tables are purged before the handle returns to the pool; entries left behind would hold a
// stale pointer and could match a later handle at the same address.
void CHXO_EngineModels::FreeHandle(ObjectHandle* handle) {
  m_OutOfDate.erase(handle);
  for (auto it = m_Effects.begin(); it != m_Effects.end();) it = it->second.model == handle ? m_Effects.erase(it) : std::next(it);
  m_Engine.HandlePool().FreeHandle(handle);
}

// Works on the handle's scene node, not on the character, so it repeats the type and liveness
// tests of Character(). Only the hidden bit changes; the node's other flags stay.
void CHXO_EngineModels::SetDrawn(ObjectHandle* model, bool drawn) {
  if (!model || model == m_pOwn.get() || !model->m_pObject) return;
  if (model->m_Type != kHandlePlayerCharacter && model->m_Type != kHandleNonPlayerCharacter) return;
  auto* handle = static_cast<CBRG_CharHandle*>(model->m_pObject);
  if (!m_Engine.Characters().IsLive(handle)) return;
  if (drawn)
    handle->m_Node.m_Flags &= ~kNodeHidden;
  else
    handle->m_Node.m_Flags |= kNodeHidden;
}

void CHXO_EngineModels::SetSeeThrough(ObjectHandle* model, bool through) {
  if (!model || model == m_pOwn.get()) return;
  // Kept in a field apart from m_Alpha, so an alpha given through SetAlpha survives when the body
  // stops being see-through.
  if (CBRG_CharBase* c = Character(model)) c->m_SeeThrough = through ? CBRG_CharBase::kSeeThroughAlpha : 1.0f;
}

bool CHXO_EngineModels::CreateEffectAt(uint32_t effectId, const CBRG_Matrix& placement) {
  // With no owner there is no animation clock to start from, so the engine's world time is used.
  return m_Engine.Effects().CreateById(effectId, placement, nullptr, m_Engine.WorldTime()) != nullptr;
}

// No key is recorded, so RemoveEffect cannot reach an effect started here.
bool CHXO_EngineModels::PlayEffect(ObjectHandle* model, uint32_t effectId) {
  CBRG_CharBase* c = Character(model);
  return c && m_Engine.Effects().CreateById(effectId, c->m_Matrix, c, c->m_AnimTimer.GetTime()) != nullptr;
}

bool CHXO_EngineModels::ChangeAppearance(ObjectHandle* model, uint32_t appearance) {
  if (!Character(model)) return false;
  auto* handle = static_cast<CBRG_CharHandle*>(model->m_pObject);
  // The manager reports success with 0. Success does not take off an earlier mark; that is left to
  // ModelOutOfDate and FreeHandle.
  if (m_Engine.Characters().ChangePCAppearance(handle, appearance) == 0) return true;
  m_OutOfDate.insert(model);
  return false;
}

bool CHXO_EngineModels::ModelOutOfDate(ObjectHandle* model, bool clear) {
  auto found = m_OutOfDate.find(model);
  if (found == m_OutOfDate.end()) return false;
  if (clear) m_OutOfDate.erase(found);
  return true;
}

void CHXO_EngineModels::PlaceObject(ObjectHandle* model, const CBRG_Matrix& placement) {
  // The type test guards the cast below: only a game object's handle has its pointer taken as a
  // GORecord.
  if (!model || model->m_Type != kHandleGameObject || !model->m_pObject) return;
  m_Engine.GameObjects().MoveTo(static_cast<GORecord*>(model->m_pObject), placement);
}
