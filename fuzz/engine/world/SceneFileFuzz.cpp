// Runs the scene file's kind check, chunk walk and base chunk readers over arbitrary bytes.
#include <cstdint>

#include "engine/world/Scene.h"

namespace {

// Gives the input to the kind check on its own, then to the header reader, chunk walk and
// placement, and unloads the scene whatever Load returned.
class FuzzScene : public CBRG_Scene {
 public:
  platform::HRESULT Load(const char*, const uint8_t* data, uint32_t size) override {
    SceneHeader header;
    if (platform::Failed(ReadHeader(data, size, &header))) return platform::E_FAIL;
    platform::HRESULT hr = WalkChunks(data, size, header.version);
    if (platform::Succeeded(hr)) PlaceObjects();
    return hr;
  }
  void AddLight(SceneLight* light) override {
    // The end address is excluded: with 3 lights, data() + 2 is the last pointer that passes and
    // data() + 3 traps.
    if (light < m_Lights.data() || light >= m_Lights.data() + m_Lights.size()) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 22) return 0;
  FuzzScene scene;
  int32_t kind = 0;
  scene.ReadSceneKind(data, static_cast<uint32_t>(size), &kind);
  scene.Load("fuzz.bsc", data, static_cast<uint32_t>(size));
  scene.Unload();
  return 0;
}
