// Character handles: what the manager gives out for each character it shows. One allocation
// holds the manager's list links, the scene node through which the scene sees the character,
// the kind and id, the pool's object handle, and the character itself by value.
#pragma once

#include <cstdint>

#include "foundation/List.h"
#include "engine/model/CharBase.h"
#include "engine/model/ControlledCharacter.h"
#include "engine/model/PCModel.h"
#include "engine/world/SceneNode.h"

class CBRG_CharLODList;
class ObjectHandle;

// The scene's view of a character: per-frame tick, drawing through the visible-character list,
// the shadow offer and the bounding box.
class CBRG_CharNode : public CBRG_SceneObject {
 public:
  CBRG_CharNode() { m_Kind = kKindCharacter; }
  void Update(float time) override {
    if (m_pCharacter != nullptr) m_pCharacter->Tick(time);
  }
  void Render(IBRG_WorldHost* host, float distance) override;
  // The shadow offer: the character joins this frame's shadow casters.
  void OnVisible(IBRG_WorldHost* host, float distance) override;
  void GetBoundingBox(CBRG_Vector3* centre, CBRG_Vector3* halfExtents) const override;
  // Round the box as drawn: a body lying out along the ground reaches past the sphere of the
  // box it stood in when it last moved.
  void RaySphere(CBRG_Vector3* centre, float* radius) const override;

  CBRG_CharBase* m_pCharacter = nullptr;
  CBRG_CharLODList* m_pVisibleList = nullptr;
};

enum CharHandleType : int32_t { kCharHandleNone = -1, kCharHandlePC = 0, kCharHandleNPC = 1, kCharHandleMPC = 2 };

class CBRG_CharHandle : public CBRG_ListNode {
 public:
  virtual ~CBRG_CharHandle() = default;
  CBRG_CharHandle(const CBRG_CharHandle&) = delete;
  CBRG_CharHandle& operator=(const CBRG_CharHandle&) = delete;

  CBRG_CharNode m_Node;
  CBRG_CharBase* m_pCharacter = nullptr;
  int32_t m_Type = kCharHandleNone;
  uint32_t m_Id = 0xFFFFFFFF;
  ObjectHandle* m_pObjectHandle = nullptr;  // the handle pool's record, for picking

 protected:
  CBRG_CharHandle() = default;
};

// A handle whose character is a T held by value: destroying the handle destroys it once.
template <typename T, CharHandleType Kind>
class CBRG_CharHandleOf : public CBRG_CharHandle {
 public:
  CBRG_CharHandleOf() {
    m_Type = Kind;
    m_pCharacter = &m_Character;
    m_Node.m_pCharacter = &m_Character;
  }
  T m_Character;
};

using CBRG_PCHandle = CBRG_CharHandleOf<CBRG_PCModel, kCharHandlePC>;
using CBRG_NPCHandle = CBRG_CharHandleOf<CBRG_CharBase, kCharHandleNPC>;
using CBRG_MPCHandle = CBRG_CharHandleOf<CBRG_ControlledCharacter, kCharHandleMPC>;
