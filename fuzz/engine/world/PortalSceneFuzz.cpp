// Loads arbitrary portal scene files (brush, cell, portal and collision chunks) with a texture
// loader that loads nothing, then files, culls and queries what was read.
#include <cstdint>

#include "foundation/Frustum.h"
#include "engine/world/PortalScene.h"
#include "tests/engine/world/WorldHostFake.h"

namespace {

// No renderer, sky or sound; the traversal writes its debug lines.
class FuzzHost : public hx::test::FakeWorldHost {
 public:
  int32_t WorldPortalDebugLevel() override { return 2; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 22) return 0;
  FuzzHost host;
  CBRG_PortalScene scene;
  scene.SetEngine(&host, nullptr);
  scene.SetTextureLoader([](TextureSlots*, const char*, int32_t) { return platform::S_OK; });
  scene.SetDebugOutput([](const char*) {});
  if (platform::Failed(scene.Load("fuzz.bsc", data, static_cast<uint32_t>(size)))) return 0;
  CBRG_SceneObject node;
  node.m_Centre = CBRG_Vector3{10, 0, 10};
  node.m_HalfExtents = CBRG_Vector3{50, 50, 50};
  node.m_Radius = 90.0f;
  node.m_Type = kNodeBox;
  node.m_pCollision = scene.GetCollision();
  scene.AddObject(&node);
  scene.MoveObject(&node, CBRG_Vector3{300, 0, 900});
  CBRG_Matrix view, projection;
  MatrixLookAt(&view, CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 600}, CBRG_Vector3{0, 1, 0});
  MatrixPerspectiveFov(&projection, 1.5f, 1.0f, 1.0f, 20000.0f);
  CBRG_Frustum frustum(90.0f, 1.0f, 20000.0f);
  frustum.Extract(view, projection);
  scene.Cull(view, frustum, 0, nullptr);
  CBRG_SceneNode* hit = nullptr;
  scene.RayTrace(&hit, CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1}, 5000.0f);
  uintptr_t value = 0;
  scene.GetCollision()->RayCastNearest(&value, CBRG_Vector3{0, 100, -400}, CBRG_Vector3{0, -0.6f, 0.8f}, 5000.0f, 0);
  scene.HitTestSegment(CBRG_Vector3{-500, 0, 0}, CBRG_Vector3{500, 0, 1000}, 2000.0f);
  scene.QueryPoint(CBRG_Vector3{0, 0, 0}, 0xFFFFFFFFu);
  scene.RemoveObject(&node);
  return 0;
}
