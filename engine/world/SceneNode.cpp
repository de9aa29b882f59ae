// Scene node set-up.
#include "engine/world/SceneNode.h"

void CBRG_SceneNode::Init() {
  m_World.SetIdentity();
  m_InvWorld.SetIdentity();
  m_Centre = {};
  m_HalfExtents = {};
  m_Radius = 0.0f;
  m_Flags = 0;
  m_Flags2 = 0;
  m_Queued = 0;
  m_Distance = 0.0f;
  for (int32_t& cell : m_Cells) cell = 0;
  m_CellCount = 0;
  m_Type = kNodeOwnMesh;
  m_Kind = 0;
  m_pCollision = nullptr;
  m_pOwner = nullptr;
  m_Name[0] = '\0';
}
