// A renderer on the recording device (or headless GL) with a folder of sheet textures, for the
// effect tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/common/ImageFileWriters.h"
#include "tests/renderer/RendererTestSupport.h"

namespace hx::test {

// A width x height 32-bit texture of one colour.
inline std::string SheetTga(uint16_t width, uint16_t height, uint8_t blue = 0xFF, uint8_t green = 0xFF,
                            uint8_t red = 0xFF) {
  TgaRecord tga;
  tga.width = width;
  tga.height = height;
  tga.pixels.reserve(static_cast<size_t>(width) * height * 4);
  for (uint32_t i = 0; i < static_cast<uint32_t>(width) * height; ++i)
    tga.pixels.insert(tga.pixels.end(), {blue, green, red, 0xFF});
  return WriteTga(tga);
}

class VFXFixture : public RendererFixture {
 protected:
  void WriteSheets() {
    fileSystem.AddSearchDir(dir.Path().c_str());
    dir.Write("wide.tga", SheetTga(256, 128));
    dir.Write("small.tga", SheetTga(128, 64));
    dir.Write("red.tga", SheetTga(4, 4, 0, 0, 0xFF));
    dir.Write("glow.ush", "sort true");
    dir.Write("TFactor.ush", "sort true");
    dir.Write("TFactorZ.ush", "sort true");
  }
};

}  // namespace hx::test
