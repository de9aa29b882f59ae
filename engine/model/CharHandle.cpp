// The character node.
#include "engine/model/CharHandle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/mesh/AnimModel.h"

#include "engine/model/CharLODList.h"
#include "engine/model/PCModel.h"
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
  // The box of the pose last drawn, so rays meet the character where it shows, also while a clip
  // or a cross-fade moves it (a fall). Placed by the matrix it was drawn with, it is turned into
  // this node's frame: the box around its corners there.
  float drawn[6];
  CBRG_Matrix drawnWorld;
  // A player character's model is drawn in parts (body, head, hair): the box of the clip it plays
  // holds them all.
  const bool inParts = dynamic_cast<const CBRG_PCModel*>(m_pCharacter) != nullptr;
  if (!inParts && m_pCharacter->m_pModel != nullptr && m_pCharacter->m_pModel->DrawnBox(drawn, &drawnWorld)) {
    CBRG_Vector3 low{FLT_MAX, FLT_MAX, FLT_MAX}, high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int corner = 0; corner < 8; ++corner) {
      const CBRG_Vector3 local{drawn[0] + ((corner & 1) != 0 ? drawn[3] : -drawn[3]),
                               drawn[1] + ((corner & 2) != 0 ? drawn[4] : -drawn[4]),
                               drawn[2] + ((corner & 4) != 0 ? drawn[5] : -drawn[5])};
      CBRG_Vector3 world, here;
      TransformPoint(&world, drawnWorld, local);
      TransformPoint(&here, m_InvWorld, world);
      low = CBRG_Vector3{std::min(low.x, here.x), std::min(low.y, here.y), std::min(low.z, here.z)};
      high = CBRG_Vector3{std::max(high.x, here.x), std::max(high.y, here.y), std::max(high.z, here.z)};
    }
    *centre = (low + high) * 0.5f;
    *halfExtents = (high - low) * 0.5f;
    return;
  }
  // Not drawn yet: the box of the clip it plays.
  const float* box = m_pCharacter->GetPoseBox();
  *centre = CBRG_Vector3{box[0], box[1], box[2]};
  *halfExtents = CBRG_Vector3{box[3], box[4], box[5]};
}

void CBRG_CharNode::RaySphere(CBRG_Vector3* centre, float* radius) const {
  CBRG_Vector3 local, half;
  GetBoundingBox(&local, &half);
  TransformPoint(centre, m_World, local);
  *radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
}
