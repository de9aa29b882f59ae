// A renderer on the recording device with a folder of small textures, for model tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mesh/Model.h"
#include "renderer/MaterialTextures.h"
#include "renderer/UserShader.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/ModelFiles.h"
#include "tests/renderer/RendererTestSupport.h"

namespace hx::test {

// A 4 x 4 opaque TGA of one colour.
inline std::string SolidTga(uint8_t blue, uint8_t green, uint8_t red) {
  return SolidTga(4, 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue);
}

class ModelFixture : public RendererFixture {
 protected:
  void StartWith(platform::HRESULT started) {
    ASSERT_EQ(started, platform::S_OK);
    fileSystem.AddSearchDir(dir.Path().c_str());
    dir.Write("red.tga", SolidTga(0, 0, 0xFF));
    dir.Write("green.tga", SolidTga(0, 0xFF, 0));
    dir.Write("blue.tga", SolidTga(0xFF, 0, 0));
    dir.Write("anim.tex", "brg_texture animation red.tga 0.5 green.tga 0.5");
    dir.Write("shiny.ush", "sort true");
  }
  // Reads a writer-made file into a model on this renderer.
  platform::HRESULT Load(CBRG_Model& model, const hx::data::BrmModel& file, int32_t pool = 1) {
    model.SetRenderer(&renderer);
    const std::vector<uint8_t> image = hx::data::WriteBrm(file);
    return model.Read(image.data(), image.size(), pool);
  }
  uint32_t Textures() { return renderer.TextureManager().Count(); }
};

}  // namespace hx::test
