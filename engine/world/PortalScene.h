// The indoor scene of rooms joined by portals. Its contents belong to the scene code; for now
// it is the scene interface alone (every load is refused).
#pragma once

#include "engine/world/Scene.h"

class CBRG_PortalScene : public CBRG_Scene {
 public:
  CBRG_PortalScene() = default;
};
