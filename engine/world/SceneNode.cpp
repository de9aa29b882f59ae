// Scene node set-up.
#include "engine/world/SceneNode.h"

#include "foundation/Intersect.h"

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
  // One zero byte empties the name; the other 63 are left as they were.
  m_Name[0] = '\0';
}

bool RayMeetsPlacedBox(const CBRG_Matrix& world, const CBRG_Vector3& centre, const CBRG_Vector3& half,
                       const CBRG_Vector3& origin, const CBRG_Vector3& dir, float* distance) {
  CBRG_Matrix box = world;
  CBRG_Vector3 at;
  TransformPoint(&at, world, centre);
  // The box keeps the node's axes but gets its own centre as origin: an unrotated world at (10, 0,
  // 0) and centre (0, 5, 0) give (10, 5, 0).
  box.SetRow(3, at);
  const float halfExtents[3] = {half.x, half.y, half.z};
  return IntersectRayBox(box, halfExtents, origin, dir, distance) != 0;
}
