// The character node.
#include "engine/model/CharHandle.h"

#include "engine/model/CharLODList.h"
#include "engine/world/ShadowManager.h"
#include "engine/world/WorldHost.h"

void CBRG_CharNode::OnVisible(IBRG_WorldHost* host, float distance) {
  if ((m_Flags & kNodeHidden) != 0) return;
  CBRG_ShadowManager* shadows = host != nullptr ? host->WorldShadows() : nullptr;
  if (shadows != nullptr && m_pCharacter != nullptr) shadows->AddCaster(m_pCharacter, distance);
}

void CBRG_CharNode::Render(IBRG_WorldHost*, float distance) {
  if ((m_Flags & kNodeHidden) != 0) return;
  if (m_pCharacter != nullptr && m_pVisibleList != nullptr) m_pVisibleList->Add(m_pCharacter, distance);
}

void CBRG_CharNode::GetBoundingBox(CBRG_Vector3* centre, CBRG_Vector3* halfExtents) const {
  if (m_pCharacter == nullptr) {
    CBRG_SceneObject::GetBoundingBox(centre, halfExtents);
    return;
  }
  // The box of the clip it plays: rays meet a fallen character where its lying body is drawn.
  const float* box = m_pCharacter->GetPoseBox();
  *centre = CBRG_Vector3{box[0], box[1], box[2]};
  *halfExtents = CBRG_Vector3{box[3], box[4], box[5]};
}
