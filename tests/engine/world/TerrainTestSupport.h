// A generated landscape for the terrain collision tests.
#pragma once

#include <vector>

#include "engine/world/LandscapeScene.h"

namespace hx::test {

using V3 = CBRG_Vector3;

// A 12 x 12 patch terrain, flat at height 0 with a ridge along x = 500 (height 400 between
// x = 400 and x = 600), every block resident except the patches of column 11.
class TestLandscape : public CBRG_LandscapeScene {
 public:
  TestLandscape() {
    InitGrid(12);
    m_Vertices.resize(static_cast<size_t>(PatchCount()));
    for (int32_t row = 0; row < 12; ++row) {
      for (int32_t column = 0; column < 12; ++column) {
        if (column == 11) continue;
        std::vector<TerrainVertex>& v = m_Vertices[static_cast<size_t>(row * 12 + column)];
        v.resize(terrain::kVertsPerPatch);
        for (int j = 0; j < 11; ++j) {
          for (int i = 0; i < 11; ++i) {
            TerrainVertex& t = v[static_cast<size_t>(j * 11 + i)];
            t.x = Origin().x + static_cast<float>(column) * 2000.0f + static_cast<float>(i) * 200.0f;
            t.z = Origin().z + Extent() - (static_cast<float>(row) * 2000.0f + static_cast<float>(j) * 200.0f);
            t.y = t.x >= 400.0f && t.x <= 600.0f ? 400.0f : 0.0f;
          }
        }
        Patch(row * 12 + column)->vertices = v.data();
      }
    }
  }
  ~TestLandscape() override {
    for (int32_t i = 0; i < PatchCount(); ++i) Patch(i)->vertices = nullptr;
  }
  void File(CBRG_SceneNode* node) {
    int32_t c0, r0, c1, r1;
    PatchAt(node->m_Centre - node->m_HalfExtents, &c0, &r1);
    PatchAt(node->m_Centre + node->m_HalfExtents, &c1, &r0);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) Patch(r * 12 + c)->nodes.PushBack(node);
  }
  std::vector<std::vector<TerrainVertex>> m_Vertices;
};

}  // namespace hx::test
