// Fuzz target: an effect file image read through CBRG_VFXEffect::Read on the recording device
// (textures and a quad model generated for any name), then copied, started, updated and drawn;
// every sprite batch must go back when the effects are cleared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/MathLib.h"
#include "engine/mesh/MeshManager.h"
#include "engine/world/VFXEffect.h"
#include "engine/world/VFXSystem.h"
#include "fuzz/renderer/MaterialFuzzSupport.h"
#include "fuzz/renderer/RecordingRendererSupport.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Renderer.h"
#include "tools/writers/DataWriters.h"

namespace {

// The fuzz input under its name, a quad model for any ".brm" name, 2x2 images for ".tga".
class EffectFileSystem : public MemoryFileSystem {
 public:
  EffectFileSystem() {
    hx::data::BrmModel model;
    model.version = 105;
    hx::data::BrmMesh mesh;
    mesh.name = "quad";
    for (int i = 0; i < 4; ++i) {
      hx::data::BrmVertex v;
      v.position[0] = static_cast<float>(i & 1);
      v.position[1] = static_cast<float>(i >> 1);
      mesh.vertices.push_back(v);
    }
    mesh.indices = {0, 2, 1, 1, 2, 3};
    model.meshes.push_back(mesh);
    model.materials.push_back(hx::data::BrmMaterial{{hx::data::BrmMaterialRecord{}}});
    m_Model = hx::data::WriteBrm(model);
  }
  platform::HRESULT LoadFileWithPath(const char* name, char* pathOut, size_t pathCap, uint8_t** data, uint32_t* size,
                                     int plain) override {
    const size_t length = std::strlen(name);
    if (length > 4 && strcasecmp(name + length - 4, ".brm") == 0) {
      *data = new uint8_t[m_Model.size()];
      std::memcpy(*data, m_Model.data(), m_Model.size());
      *size = static_cast<uint32_t>(m_Model.size());
      if (pathOut && pathCap) std::snprintf(pathOut, pathCap, "%s", name);
      return platform::S_OK;
    }
    return MemoryFileSystem::LoadFileWithPath(name, pathOut, pathCap, data, size, plain);
  }

 private:
  std::vector<uint8_t> m_Model;
};

struct Harness {
  Harness() {
    InitMathLibrary();
    StartRecordingRenderer(renderer, &fileSystem,
                           (std::filesystem::temp_directory_path() / "fuzz_vfx_BRGLog.txt").string());
    meshes.SetRenderer(&renderer);
    system.SetRenderer(&renderer);
    system.SetMeshManager(&meshes);
  }
  EffectFileSystem fileSystem;
  CBRG_Renderer renderer;
  CBRG_MeshManager meshes;
  CBRG_VFXSystem system;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();  // lives for the whole run
  harness->fileSystem.Set("fuzz.vfx", data, size);
  CBRG_VFXEffect effect;
  effect.SetOwner(&harness->system);
  if (effect.Read("fuzz.vfx", 1) == platform::S_OK) {
    CBRG_VFXEffect copy;
    copy.SetOwner(&harness->system);
    copy.CopyFrom(effect);
    harness->renderer.BeginFrame(0, 0);
    for (CBRG_VFXEffect* e : {&effect, &copy}) {
      e->Start(0.0f);
      for (float t : {0.0f, 0.1f, 0.7f, 3.0f}) {
        e->Update(t);
        e->AdvanceEvents(t);
        e->Render(1);
      }
      e->Stop();
      e->Update(3.5f);
    }
    harness->system.FlushBatches();
    harness->system.ResetBatches();
    copy.Clear();
  }
  effect.Clear();
  if (harness->system.BatchCount() != 0) std::abort();
  ClearRecordedCalls(harness->renderer);
  return 0;
}
