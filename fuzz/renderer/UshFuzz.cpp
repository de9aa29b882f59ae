// Fuzz target: the ".ush" user-shader parser on arbitrary text, then the parsed material's
// per-object effects on a small quad at a few times.
#include <cstddef>
#include <cstdint>

#include "foundation/MathLib.h"
#include "fuzz/renderer/MaterialFuzzSupport.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/UserShader.h"
#include "renderer/UserShaderEffects.h"

namespace {

void ApplyToQuad(CBRG_UserShader& shader) {
  CBRG_GeometryBuffer geometry;
  auto* vertices = new StandardVertex[4]{};
  for (int i = 0; i < 4; ++i) {
    vertices[i].position[0] = static_cast<float>(i % 2);
    vertices[i].position[1] = static_cast<float>(i / 2);
    vertices[i].normal[2] = -1.0f;
    vertices[i].uv0[0] = static_cast<float>(i % 2);
    vertices[i].uv0[1] = static_cast<float>(i / 2);
  }
  geometry.SetGeometry(vertices, 4, new uint16_t[6]{0, 1, 2, 2, 1, 3}, 6);
  CBRG_Matrix storage[4][4];
  FrameMatrixArray arrays[4];
  CBRG_Matrix* entryMatrices[4];
  CBRG_Matrix view, inverseView, inverseRotation, world;
  view.SetTranslation(1, 2, 3);
  view.Inverse(&inverseView);
  view.Inverse3x3(&inverseRotation);
  UserShaderFrame frame;
  frame.inverseView = &inverseView;
  frame.inverseViewRotation = &inverseRotation;
  for (int s = 0; s < 4; ++s) {
    arrays[s] = FrameMatrixArray{storage[s], 1, 4};
    entryMatrices[s] = &storage[s][0];
    frame.textureMatrices[s] = &arrays[s];
  }
  RenderItem item = geometry.m_Item;
  UserShaderTarget target;
  target.object = &geometry;
  target.item = &item;
  target.worldMatrix = &world;
  target.textureMatrices = entryMatrices;
  platform::gfx::D3DLIGHT9 light{};
  light.Position = {0.5f, 0.5f, -4.0f};
  for (float time : {0.0f, 0.75f, 1000.0f}) shader.Apply(frame, light, target, time);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int initialised = InitMathLibrary();
  (void)initialised;
  // One file system for the run: building one (index buckets, recycled read buffers) costs far
  // more than parsing an input.
  static MemoryFileSystem fileSystem;
  fileSystem.Set("fuzz.ush", data, size);
  CBRG_UserShader shader;
  if (shader.Parse(&fileSystem, "fuzz.ush") == platform::S_OK) ApplyToQuad(shader);
  return 0;
}
