// The outdoor scene: terrain, vegetation and objects. Its contents belong to the scene code;
// for now it is the scene interface alone (every load is refused).
#pragma once

#include "engine/world/Scene.h"

class CBRG_LandscapeScene : public CBRG_Scene {
 public:
  CBRG_LandscapeScene() = default;
  // Marks the terrain within the radius of a position for debug drawing.
  void CollectTerrainAround(const CBRG_Vector3& /*position*/, float /*radius*/) {}
  void DrawCollisionAround(const CBRG_Vector3& position, float radius) override {
    CollectTerrainAround(position, radius);
  }
};
