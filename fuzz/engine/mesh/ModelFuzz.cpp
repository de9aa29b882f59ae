// Fuzz target: a model file image read into a model on the recording device, then its
// buffers, levels, material sets, a copy and skinning; every buffer, texture and user shader
// must go back at the release.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/MathLib.h"
#include "engine/mesh/Model.h"
#include "fuzz/renderer/MaterialFuzzSupport.h"
#include "fuzz/renderer/RecordingRendererSupport.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Renderer.h"

namespace {

struct Harness {
  Harness() {
    InitMathLibrary();
    StartRecordingRenderer(renderer, &fileSystem,
                           (std::filesystem::temp_directory_path() / "fuzz_model_BRGLog.txt").string());
    buffers = renderer.BufferCount();
    textures = renderer.TextureManager().Count();  // the renderer's own
  }
  MemoryFileSystem fileSystem;
  CBRG_Renderer renderer;
  uint32_t buffers = 0;
  uint32_t textures = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();  // lives for the whole run
  CBRG_Renderer& renderer = harness->renderer;
  std::vector<uint8_t> image(data, data + size);
  {
    CBRG_Model model(&renderer);
    if (model.Read(image.data(), image.size(), 1) == platform::S_OK) {
      renderer.BeginFrame(0, 0);
      model.CreateBuffers(-1);
      for (int32_t level : {1, 2, 9, 0}) {
        model.SetLOD(level);
        model.Submit();
      }
      model.SetMaterialSet(1);
      CBRG_Model copy;
      copy.CopyFrom(model, 1);
      copy.SetMaterialSet(0);
      CBRG_Matrix bones[256];
      copy.CheckSkeleton(256, nullptr);
      for (int32_t m = 0; m < copy.m_MeshCount; ++m) {
        CBRG_Mesh& mesh = copy.m_pMeshes[m];
        if (mesh.m_TangentFlag || mesh.m_VertexCount == 0) continue;
        mesh.m_pSkinDestination = static_cast<StandardVertex*>(mesh.m_pVertices);
        for (int32_t level : {0, 1, 3}) mesh.Skin(bones, level, level & 1);
      }
      if (copy.m_pSlots != nullptr) copy.m_pSlots->Update(bones, 256);
      copy.m_Boxes.Update(bones, 256);
    }
    model.Release();
  }
  if (renderer.BufferCount() != harness->buffers || renderer.TextureManager().Count() != harness->textures ||
      renderer.UserShaderCache().Count() != 0) {
    std::fprintf(stderr, "buffers %u of %u, textures %u of %u, shaders %u\n", renderer.BufferCount(),
                 harness->buffers, renderer.TextureManager().Count(), harness->textures,
                 renderer.UserShaderCache().Count());
    std::abort();
  }  // something was not given back
  ClearRecordedCalls(renderer);
  return 0;
}
