// A renderer on the recording device (or headless GL) with a folder of sheet textures, a mesh
// manager and an effect runtime, for the effect tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Log.h"
#include "engine/mesh/MeshManager.h"
#include "engine/world/VFXEffect.h"
#include "engine/world/VFXSystem.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/ModelFiles.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tools/writers/EffectWriter.h"

namespace hx::test {

// A width x height 32-bit texture of one colour.
inline std::string SheetTga(uint16_t width, uint16_t height, uint8_t blue = 0xFF, uint8_t green = 0xFF,
                            uint8_t red = 0xFF) {
  TgaRecord tga;
  tga.width = width;
  tga.height = height;
  // Four bytes per pixel, pushed below as blue, green, red and an opaque alpha. Widening before
  // multiplying keeps large 16-bit sizes from overflowing int.
  tga.pixels.reserve(static_cast<size_t>(width) * height * 4);
  for (uint32_t i = 0; i < static_cast<uint32_t>(width) * height; ++i)
    tga.pixels.insert(tga.pixels.end(), {blue, green, red, 0xFF});
  return WriteTga(tga);
}

// Element descriptions the tests vary.
inline hx::data::BrfxElement SpriteElement(const std::string& texture = "wide.tga") {
  hx::data::BrfxElement e;
  e.kind = 3;
  e.texture = texture;
  e.frameCount = 8;
  // Eight frames of 64 pixels fill the default 256 x 128 sheet exactly, as four columns by two
  // rows.
  e.frameSize = 64;
  return e;
}
inline hx::data::BrfxElement EmitterElement(uint32_t particles = 10) {
  hx::data::BrfxElement e;
  e.kind = 4;
  e.texture = "wide.tga";
  e.frameCount = 8;
  e.frameSize = 64;
  e.params.particleCount = particles;
  // Kept equal to frameCount, so the limit spans the whole sheet.
  e.params.frameLimit = 8;
  return e;
}
inline hx::data::BrfxElement TrailElement() {
  hx::data::BrfxElement e;
  e.kind = 5;
  // Frame count and size stay at the BrfxElement defaults, unlike the elements that use the wide
  // sheet.
  e.texture = "red.tga";
  return e;
}
inline hx::data::BrfxElement FacingElement() {
  hx::data::BrfxElement e;
  e.kind = 6;
  e.texture = "wide.tga";
  e.frameCount = 8;
  e.frameSize = 64;
  return e;
}
inline hx::data::BrfxElement ModelElement() {
  hx::data::BrfxElement e;
  e.kind = 1;
  // WriteSheets writes this model, so it must run before an effect with this element is read.
  e.model = "quad.brm";
  return e;
}

// Adds a mesh manager and an effect system to the renderer fixture. A derived SetUp starts the
// renderer and then calls WriteSheets, which has to come before any batch is acquired or effect
// read.
class VFXFixture : public RendererFixture {
 protected:
  void WriteSheets() {
    // Lets the tests name files without a path, since everything below goes into this folder.
    fileSystem.AddSearchDir(dir.Path().c_str());
    dir.Write("wide.tga", SheetTga(256, 128));
    dir.Write("small.tga", SheetTga(128, 64));
    dir.Write("red.tga", SheetTga(4, 4, 0, 0, 0xFF));
    dir.Write("glow.ush", "sort true");
    dir.Write("TFactor.ush", "sort true");
    dir.Write("TFactorZ.ush", "sort true");
    dir.Write("quad.brm", AsString(hx::data::WriteBrm(QuadModel())));
    meshes.SetRenderer(&renderer);
    system.SetRenderer(&renderer);
    system.SetMeshManager(&meshes);
  }
  // Writes the file and reads it into `effect` (owner set first).
  platform::HRESULT ReadInto(CBRG_VFXEffect& effect, const hx::data::BrfxFile& file, int32_t pooled = 1) {
    effect.SetOwner(&system);
    dir.Write("test.vfx", AsString(hx::data::WriteBrfx(file)));
    return effect.Read("test.vfx", pooled);
  }
  platform::HRESULT ReadBytes(CBRG_VFXEffect& effect, const std::vector<uint8_t>& bytes) {
    effect.SetOwner(&system);
    // Takes the image from memory without a file, so a test can pass any bytes, including ones no
    // writer would produce. The pooled argument matches ReadInto's default of 1.
    return effect.ReadImage(bytes.data(), bytes.size(), 1);
  }
  // Declared before the system, which holds a pointer to it, so the system is destroyed first.
  CBRG_MeshManager meshes;
  CBRG_VFXSystem system;
};

}  // namespace hx::test
