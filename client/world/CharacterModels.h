// What the game changes on character and game-object models: modes and actions, alpha, motion,
// attachment points, effects, transforms and handles. Models are named by their handle-pool
// handle; the own character's model by OwnModel(). The production adapter works on the engine's
// character manager, effect manager and handle pool; tests record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "foundation/Matrix.h"

class CBRG_Engine;
class CBRG_CharBase;
struct CBRG_VFXInstance;
class ObjectHandle;
class CHXO_SceneWorldAdapter;

// Actions from this number on play to their end before a model goes idle again; below it a
// model idles, moves or falls.
inline constexpr int32_t kFirstPlayedOutAction = 21;

class IHXO_CharacterModels {
 public:
  virtual ~IHXO_CharacterModels() = default;
  // The own character's model, or null while none is loaded.
  virtual ObjectHandle* OwnModel() = 0;
  // Seconds of the engine clock (the time actions are played at).
  virtual float EngineTime() = 0;

  virtual int32_t ModeCount(ObjectHandle* model) = 0;
  virtual int32_t CurrentMode(ObjectHandle* model) = 0;
  virtual int32_t CurrentAction(ObjectHandle* model) = 0;
  // A negative time changes the mode without starting an action.
  virtual void SetMode(ObjectHandle* model, int32_t mode, float time) = 0;
  // With `blend` the action cross-fades from the current clip, and a request for the action that
  // plays already only asks for it again when its clips end; without it the action starts hard.
  // `loop` keeps the action playing.
  virtual void PlayAction(ObjectHandle* model, int32_t action, float time, int32_t blend, int32_t loop) = 0;
  // The action's first clip played over what plays (the hit reaction of combat feedback).
  virtual void SetAction(ObjectHandle* model, int32_t action, float time) = 0;
  // The two motion flags (sliding and jumping) cleared.
  virtual void ClearMotionFlags(ObjectHandle* model) = 0;
  virtual void StopMotion(ObjectHandle* model) = 0;
  virtual void SetAnimationSpeed(ObjectHandle* model, float speed) = 0;
  // Alpha 0-1; a non-zero pulse rate makes it pulse.
  virtual void SetAlpha(ObjectHandle* model, float alpha, float pulseRate) = 0;
  virtual void StopLoopingEffects(ObjectHandle* model) = 0;

  // Attachment points: emptied, or given a part's mesh of the character's type (the non-player
  // part table for `npc`) and, with `effect`, the part's effect. False when nothing attached.
  virtual void EmptyPoint(ObjectHandle* model, int32_t point) = 0;
  virtual bool AttachPart(ObjectHandle* model, int32_t point, uint32_t part, bool npc, bool effect) = 0;

  // An effect by id on the model: a non-zero key naming it, 0 when none was made.
  virtual uint32_t CreateEffect(ObjectHandle* model, uint32_t effectId) = 0;
  virtual void RemoveEffect(ObjectHandle* model, uint32_t key) = 0;

  virtual bool GetTransform(ObjectHandle* model, CBRG_Matrix* out) = 0;
  virtual void SetTransform(ObjectHandle* model, const CBRG_Matrix& transform) = 0;
  virtual void SetMotionBlur(ObjectHandle* model, bool on) = 0;
  // Jumps: started with the movement flags, stepped each frame (true once landed).
  virtual void StartJump(ObjectHandle* model, uint32_t flags, float time) = 0;
  virtual bool UpdateJump(ObjectHandle* model, float time) = 0;
  // Height of the model's bounding box.
  virtual float VerticalExtent(ObjectHandle* model) = 0;
  // The character's debug lines into an open text file (the bug report's statistics).
  virtual void DumpDebugInfo(ObjectHandle* model, std::FILE* file) = 0;

  // Handle pool.
  virtual ObjectHandle* CreatePCHandle(uint32_t id, uint32_t type, const CBRG_Matrix& transform) = 0;
  virtual ObjectHandle* CreateNPCHandle(uint32_t id, uint32_t type, const CBRG_Matrix& transform) = 0;
  // `label` is the object's script id.
  virtual ObjectHandle* CreateGameObjectHandle(uint32_t id, uint32_t type, const CBRG_Matrix& transform,
                                               uint32_t label) = 0;
  virtual void FreeHandle(ObjectHandle* handle) = 0;

  // ---- Overlays: a model far away is kept but not drawn.
  virtual void SetDrawn(ObjectHandle* model, bool drawn) = 0;
  // A body between the camera and the own character is drawn see-through, over its own alpha.
  virtual void SetSeeThrough(ObjectHandle* model, bool through) = 0;
  // ---- Effects, appearance and game objects of the world messages
  // A one-off effect at a placement (no owner) or on a character's model; false when none was made.
  virtual bool CreateEffectAt(uint32_t effectId, const CBRG_Matrix& placement) = 0;
  virtual bool PlayEffect(ObjectHandle* model, uint32_t effectId) = 0;
  // Body, head and hair of a player character's model from the appearance id; false on failure,
  // which marks the model out of date (it shows an older appearance than the server's).
  virtual bool ChangeAppearance(ObjectHandle* model, uint32_t appearance) = 0;
  // Whether the model is marked out of date; `clear` takes the mark off.
  virtual bool ModelOutOfDate(ObjectHandle* model, bool clear) = 0;
  // Moves a game object's model (handle type 0) to the placement.
  virtual void PlaceObject(ObjectHandle* model, const CBRG_Matrix& placement) = 0;
};

// Over the engine: handles of type 2 and 3 carry the character manager's handle, the own model
// is the scene world's.
class CHXO_EngineModels final : public IHXO_CharacterModels {
 public:
  CHXO_EngineModels(CBRG_Engine& engine, CHXO_SceneWorldAdapter& sceneWorld);
  ~CHXO_EngineModels() override;
  ObjectHandle* OwnModel() override;
  float EngineTime() override;
  int32_t ModeCount(ObjectHandle* model) override;
  int32_t CurrentMode(ObjectHandle* model) override;
  int32_t CurrentAction(ObjectHandle* model) override;
  void SetMode(ObjectHandle* model, int32_t mode, float time) override;
  void PlayAction(ObjectHandle* model, int32_t action, float time, int32_t blend, int32_t loop) override;
  void SetAction(ObjectHandle* model, int32_t action, float time) override;
  void ClearMotionFlags(ObjectHandle* model) override;
  void StopMotion(ObjectHandle* model) override;
  void SetAnimationSpeed(ObjectHandle* model, float speed) override;
  void SetAlpha(ObjectHandle* model, float alpha, float pulseRate) override;
  void StopLoopingEffects(ObjectHandle* model) override;
  void EmptyPoint(ObjectHandle* model, int32_t point) override;
  bool AttachPart(ObjectHandle* model, int32_t point, uint32_t part, bool npc, bool effect) override;
  uint32_t CreateEffect(ObjectHandle* model, uint32_t effectId) override;
  void RemoveEffect(ObjectHandle* model, uint32_t key) override;
  bool GetTransform(ObjectHandle* model, CBRG_Matrix* out) override;
  void SetTransform(ObjectHandle* model, const CBRG_Matrix& transform) override;
  void SetMotionBlur(ObjectHandle* model, bool on) override;
  void StartJump(ObjectHandle* model, uint32_t flags, float time) override;
  bool UpdateJump(ObjectHandle* model, float time) override;
  float VerticalExtent(ObjectHandle* model) override;
  void DumpDebugInfo(ObjectHandle* model, std::FILE* file) override;
  ObjectHandle* CreatePCHandle(uint32_t id, uint32_t type, const CBRG_Matrix& transform) override;
  ObjectHandle* CreateNPCHandle(uint32_t id, uint32_t type, const CBRG_Matrix& transform) override;
  ObjectHandle* CreateGameObjectHandle(uint32_t id, uint32_t type, const CBRG_Matrix& transform,
                                       uint32_t label) override;
  void FreeHandle(ObjectHandle* handle) override;
  void SetDrawn(ObjectHandle* model, bool drawn) override;
  void SetSeeThrough(ObjectHandle* model, bool through) override;
  bool CreateEffectAt(uint32_t effectId, const CBRG_Matrix& placement) override;
  bool PlayEffect(ObjectHandle* model, uint32_t effectId) override;
  bool ChangeAppearance(ObjectHandle* model, uint32_t appearance) override;
  bool ModelOutOfDate(ObjectHandle* model, bool clear) override;
  void PlaceObject(ObjectHandle* model, const CBRG_Matrix& placement) override;

 private:
  CBRG_CharBase* Character(ObjectHandle* model);
  CBRG_Engine& m_Engine;
  CHXO_SceneWorldAdapter& m_SceneWorld;
  std::unique_ptr<ObjectHandle> m_pOwn;
  struct Effect {
    ObjectHandle* model;
    CBRG_VFXInstance* instance;
  };
  std::unordered_map<uint32_t, Effect> m_Effects;
  uint32_t m_NextKey = 1;
  std::unordered_set<ObjectHandle*> m_OutOfDate;
};
