// The scene node of a water surface: found visible, it marks its surface for the water draw.
#pragma once

#include "engine/world/SceneNode.h"
#include "engine/world/WorldHost.h"
#include "engine/world/WorldManagers.h"

struct WaterSurface;

class CBRG_WaterNode : public CBRG_SceneNode {
 public:
  CBRG_WaterNode() { m_Kind = kKindWater; }
  void OnVisible(IBRG_WorldHost* host, float /*distance*/) override {
    CBRG_WaterManager* water = host != nullptr ? host->WorldWater() : nullptr;
    if (water != nullptr) water->MarkVisible(m_pSurface);
  }

  WaterSurface* m_pSurface = nullptr;
};
