// The engine's animated character: one skinned model instance with its skeleton, the mode and
// action table that turns game actions into clips, meshes and characters hung on the model's
// attachment points, the effects bound to it, an optional motion-blur trail, and the fade,
// level-of-detail and per-frame update logic. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "engine/core/EventTrack.h"
#include "foundation/Matrix.h"
#include "foundation/PtrList.h"
#include "foundation/Vector3.h"
#include "engine/world/ShadowCaster.h"
#include "engine/world/VFXInstance.h"
#include "platform/sys/Sys.h"

class CBRG_AnimModel;
class CBRG_Collision;
class CBRG_MeshManager;
class CBRG_Model;
class CBRG_MotionBlur;
class CBRG_Renderer;
class CBRG_Skeleton;
class CBRG_UserShader;
class CBRG_VFXManager;

// The character's own clock.
// A copy of a pointer list's entries to walk while the list may change; a few entries stay inline,
// so a frame's walks allocate nothing.
template <typename T>
class CharSnapshot {
 public:
  explicit CharSnapshot(const CBRG_PtrList& list) {
    if (list.Count() > kInline) m_more.reserve(list.Count());
    for (PoolNode* node = list.First(); node != nullptr; node = node->next) {
      T* item = static_cast<T*>(node->data);
      if (m_count < kInline) {
        m_inline[m_count] = item;
      } else {
        if (m_count == kInline) m_more.assign(m_inline, m_inline + kInline);
        m_more.push_back(item);
      }
      ++m_count;
    }
  }
  T* const* begin() const { return m_count > kInline ? m_more.data() : m_inline; }
  T* const* end() const { return begin() + m_count; }
  size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  T* operator[](size_t i) const { return begin()[i]; }

 private:
  static constexpr size_t kInline = 8;
  T* m_inline[kInline] = {};
  std::vector<T*> m_more;
  size_t m_count = 0;
};

class CBRG_AnimTimer {
 public:
  void Update(float t);
  float GetTime() const { return m_Time; }
  float GetElapsed() const { return m_Elapsed; }
  float GetPlaybackRate() const { return m_PlaybackRate; }

  float m_LastTime = 0.0f;  // below 0: not started
  float m_Time = 0.0f;
  float m_Elapsed = 0.0f;
  float m_MaxStep = 1.0f;
  float m_PlaybackRate = 1.0f;
  int32_t m_Paused = 0;
};

// One action: a sequence of up to ten clips, the effect started with it, and whether the
// clips after the first are cross-faded into.
struct CharAction {
  static constexpr int32_t kMaxClips = 10;
  int32_t clips[kMaxClips] = {};
  int32_t count = 0;
  int32_t effect = 0;
  int32_t blend = 0;
};

struct CharMode {
  std::vector<CharAction> actions;
  int32_t ActionCount() const { return static_cast<int32_t>(actions.size()); }
};

class CBRG_CharBase;

// A thing hung on an attachment point of the body model.
struct CharAttachment {
  enum Kind : int32_t { kModel = 0, kCharacter = 1 };
  CBRG_Matrix matrix;                  // world matrix of this frame
  CBRG_Model* model = nullptr;         // mesh or animated attachment
  CBRG_CharBase* character = nullptr;  // attached character (owned)
  CBRG_VFXInstance* linkedEffect = nullptr;
  CBRG_Skeleton* skeleton = nullptr;  // animated attachments only
  int32_t kind = kModel;
  int32_t animated = 0;  // model is a CBRG_AnimModel from the mesh manager
  int32_t point = 0;
  int32_t slot = 0;
  CBRG_Matrix offset;
};

class CBRG_CharBase : public IBRG_CommandReceiver, public IBRG_EffectOwner, public IBRG_ShadowCaster {
 public:
  static constexpr float kLodPerUnit = 0.0011667f;
  static constexpr float kSnapshotInterval = 0.05f;

  CBRG_CharBase();
  virtual ~CBRG_CharBase();
  CBRG_CharBase(const CBRG_CharBase&) = delete;
  CBRG_CharBase& operator=(const CBRG_CharBase&) = delete;

  // ---- Virtual operations, in slot order
  virtual void HandleMessage(EventKey* key, float lateness, const EventSource& source);
  virtual void DrawBuffers();
  virtual void InvalidateBuffers();
  virtual void Unload();
  virtual void SetMotionBlur(int32_t on);
  virtual void SetDetailLevel(int32_t level);
  // 1 when the pose was evaluated this frame, 0 when the frame was skipped.
  virtual int32_t Update(float time, int32_t lod);
  // plain 1: the projected-shadow pass (no fade colour, trail or effects).
  virtual void Render(int32_t plain);
  virtual platform::HRESULT CopyFrom(CBRG_CharBase* source);

  void ExecuteCommand(EventKey* key, float lateness, const EventSource& source) override {
    HandleMessage(key, lateness, source);
  }

  // ---- Services the owner wires
  void SetManagers(CBRG_MeshManager* meshes, CBRG_VFXManager* effects, IBRG_CommandReceiver* messages) {
    m_pMeshManager = meshes;
    m_pVFXManager = effects;
    m_pMessManager = messages;
  }

  // ---- Loading: 0 or E_FAIL
  platform::HRESULT LoadModel(const char* name);
  platform::HRESULT LoadAnimation(const char* name);
  platform::HRESULT LoadSetup(const char* name);
  platform::HRESULT LoadActionAndAnimList(const char* actionList, const char* animList);
  platform::HRESULT ParseActionList(const char* text, uint32_t size);
  platform::HRESULT ParseAnimList(const char* text, uint32_t size);
  // Reads one mode block from `position`; returns the offset after it.
  uint32_t ParseMode(CharMode* mode, const char* text, uint32_t size, uint32_t position);
  // Fills a zeroed action from one line; E_FAIL leaves it as it was when the line is malformed.
  static platform::HRESULT ParseAction(CharAction* action, const char* line, uint32_t length);
  void CopyActionTable(const CBRG_CharBase* source);
  void CopyAnimInfo(const CBRG_CharBase* source);
  void ResetState();

  // ---- Placement and queries
  void SetTransform(const CBRG_Matrix& matrix);
  void RotateYaw(float angle);
  const float* GetBoundingBox();
  // The box of the clip playing now (a fall's lying pose, say); the mode's box without one.
  const float* GetPoseBox();
  int32_t SetLODByDistance(float distance);
  void DumpDebugInfo(std::FILE* file) const;

  // ---- Modes and actions
  void PlayAction(int32_t action, float time, int32_t keep);
  void PlayActionEx(int32_t action, float time, int32_t blend, int32_t keep, int32_t startAtEnd);
  void SetMode(int32_t mode, float time);
  void SetAction(int32_t action, float time);
  void BlendTo(int32_t clip, float time);
  void SendActionMessage(int32_t action);
  // The step of a frame the character is not drawn in: cross-fades and clips end on time.
  void Tick(float time);
  // Ends the cross-fade once its time is over at `now` (the animation timer's).
  void EndFinishedBlend(float now);

  // ---- Attachments and effects
  platform::HRESULT AttachMesh(const char* name, int32_t point, int32_t slot, float scale, const CBRG_Vector3& t,
                               const CBRG_Vector3& r, CBRG_VFXInstance* effect);
  platform::HRESULT AttachAnimModel(const char* modelName, const char* skeletonName, int32_t point, int32_t slot,
                                    float scale, const CBRG_Vector3& t, const CBRG_Vector3& r,
                                    CBRG_VFXInstance* effect);
  platform::HRESULT AttachModel(CBRG_Model* model, int32_t point, int32_t slot, float scale, const CBRG_Vector3& t,
                                const CBRG_Vector3& r, CBRG_VFXInstance* effect);
  platform::HRESULT AttachCharacter(CBRG_CharBase* character, int32_t point, int32_t slot, float scale,
                                    const CBRG_Vector3& t, const CBRG_Vector3& r, CBRG_VFXInstance* effect);
  void DetachSlot(int32_t slot);
  void DetachAll();
  void AttachVFX(CBRG_VFXInstance* instance) override;
  void DetachVFX(CBRG_VFXInstance* instance);
  void StopLoopingVFX();
  void RemoveEffects();

  // ---- Jumping, falling and collision movement (time and step: the engine's frame timer)
  // Start flags: 0x08 forwards, 0x10 backwards, 0x100 running; other bits are ignored.
  int32_t StartJump(uint32_t flags, float time);
  int32_t UpdateJump(float time, float step, CBRG_Collision* collision);
  CBRG_Vector3 GetVelocity() const;
  // 1 when a sweep put the character onto ground.
  int32_t MoveWithCollision(CBRG_Collision* collision, const CBRG_Vector3& velocity, float time, float step);

  // ---- Effect owner and shadow caster
  float RunEffectClock(float time) override;
  const CBRG_Matrix& CasterMatrix() const override { return m_Matrix; }
  CBRG_AnimModel* CasterModel() const override { return m_pModel; }
  CBRG_Vector3 CasterRoot() const override { return m_HasPosedRoot ? m_PosedRoot : m_Position; }
  const float* CasterBox() override { return GetBoundingBox(); }
  bool CastsShadow() const override { return m_DontRenderChar == 0 && m_CastShadow != 0; }
  int32_t CasterDetailLevel() const override { return m_Lod; }
  void SetCasterDetailLevel(int32_t level) override { SetDetailLevel(level); }
  void RenderPlain() override { Render(1); }

  // Attachments and effects in list order (snapshots).
  CharSnapshot<CharAttachment> Attachments() const;
  CharSnapshot<CBRG_VFXInstance> Effects() const;
  CharSnapshot<CBRG_VFXInstance> DurationEffects() const;
  int32_t ClipCount() const;
  CBRG_Renderer* Renderer() const;

  // ---- Members, in order
  CBRG_Matrix m_Matrix;
  CBRG_AnimTimer m_AnimTimer;
  CBRG_PtrList m_AttachmentList;
  CBRG_PtrList m_VFXList;
  CBRG_PtrList m_VFXDurationList;
  float m_BBox[6] = {0.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.1f};
  CBRG_AnimModel* m_pModel = nullptr;
  CBRG_Skeleton* m_pSkeleton = nullptr;
  CBRG_MeshManager* m_pMeshManager = nullptr;
  CBRG_VFXManager* m_pVFXManager = nullptr;
  IBRG_CommandReceiver* m_pMessManager = nullptr;
  CBRG_MotionBlur* m_pMotionBlur = nullptr;
  CBRG_UserShader* m_pAlphaShader = nullptr;
  CBRG_UserShader* m_pTrailShader = nullptr;
  std::vector<CBRG_Vector3> m_AnimInfo;
  std::vector<CharMode> m_ActionTable;
  int32_t m_DefaultVFX = -1;
  int32_t m_AnimCount = 0;
  int32_t m_ModeCount = 0;
  int32_t m_CurrentMode = 0;
  int32_t m_CurrentAction = -1;
  int32_t m_iPreferedAction = 0;
  int32_t m_ModBlendAction = -1;
  int32_t m_CurrentActionAnimIdx = 0;
  int32_t m_CurrentAnimation = -1;
  int32_t m_DesiredAnimation = 0;
  int32_t m_PrevAnimation = 0;
  int32_t m_Blending = 0;
  int32_t m_Lod = 0;
  int32_t m_RandTemp = 0;
  int32_t m_ModeChange = 0;
  int32_t m_DoNotReturnToIdle = 0;
  int32_t m_DontRenderChar = 0;
  int32_t m_CastShadow = 1;
  int32_t m_EnableMotionBlur = 0;
  int32_t m_ControlledChar = 0;
  float m_FadeInAlpha = 1.0f;
  float m_Alpha = 1.0f;
  // The game's factor over the alpha for a body standing between the camera and the own character.
  static constexpr float kSeeThroughAlpha = 0.35f;
  float m_SeeThrough = 1.0f;
  float m_TempValue = 0.0f;
  float m_LastMotionBlur = -1.0f;
  int32_t m_UpdateStatus = 0;
  uint32_t m_FadeColor = 0xFFFFFFFF;
  int32_t m_Sliding = 0;
  int32_t m_Jumping = 0;
  int32_t m_Falling = 0;
  CBRG_Vector3 m_Velocity{0.0f, 0.0f, 0.0f};
  CBRG_Vector3 m_JumpVelocity{0.0f, 0.0f, 0.0f};
  CBRG_Vector3 m_RipplePos{0.0f, 0.0f, 0.0f};
  CBRG_Vector3 m_Position{0.0f, 0.0f, 0.0f};
  CBRG_Vector3 m_PrevPos{0.0f, 0.0f, 0.0f};
  // The trail flag that event command 110 writes beside switching the trail.
  int32_t m_TrailFlag = 0;

 protected:
  const CharMode* CurrentModeRecord() const;
  // The sequence step that runs when the primary clip has ended.
  void SequenceStep(float t);
  void PlaceAttachments(float t);
  // The root bone's world position of the character's own pose (the position without a skeleton).
  CBRG_Vector3 RootPosition() const;
  // The root of the character's own last pose (an attachment may pose a shared skeleton after).
  CBRG_Vector3 m_PosedRoot{0.0f, 0.0f, 0.0f};
  bool m_HasPosedRoot = false;
  // Places the effects at the root's x and z (taken before attachments pose a shared skeleton).
  void PlaceEffects(float t, const CBRG_Vector3& root);
  void ExpireEffects(float t, bool fireEvents);
  void ReleaseAttachment(CharAttachment* attachment);
  void DetachMatching(bool all, int32_t slot);
  void RemoveFromList(CBRG_PtrList& list, const void* data);
  void ReleaseEffect(CBRG_VFXInstance* instance);
  // The fade override for a drawing pass (plain 0, a < 1 or a fade colour): the override colour
  // and shader, and the character's position as every mesh's sort centre. True when set.
  bool SetFadeOverride(CBRG_Renderer* renderer, float a, int32_t plain, std::initializer_list<CBRG_Model*> models);
  void LogLine(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  bool BindModelToSkeleton();
  // The box of mode 0's idle pose (centre, half-size): the movement ellipsoid's size.
  void IdleBoxOfModeZero(float box[6]) const;
  // Validates the attachment point and fills a record; null when the point does not exist.
  CharAttachment* NewAttachment(int32_t point, int32_t slot, float scale, const CBRG_Vector3& t, const CBRG_Vector3& r,
                                CBRG_VFXInstance* effect) const;
};
