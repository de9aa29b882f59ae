// The renderer on the OpenGL device (headless llvmpipe): textures of each file kind loaded
// through the texture manager, drawn on a quad and read back; screenshots decoded back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/GLDevice.h"
#include "renderer/ImageCodecs.h"
#include "renderer/ImageFiles.h"
#include "renderer/JpegFile.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

// Quadrant colours (0xAARRGGBB): top-left, top-right, bottom-left, bottom-right.
constexpr D3DCOLOR kQuadrants[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

// Shared fixture for the drawing tests. A test writes a picture file, loads it through the texture
// manager, lets DrawTextured paint it over the 64 x 64 back buffer and hands the read-back pixels
// to ExpectQuadrants. QuadrantRows gives the same picture as bytes for the encoders. The helpers
// index kQuadrants in one order (top row first, left before right), so changing that order changes
// both the files and the expectations.
class GLRendererTest : public hx::test::RendererFixture {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a device
  // that was never made.
  void SetUp() override { ASSERT_EQ(StartGL(HeadlessGLConfig(100, 300)), S_OK) << LogText(); }

  // Draws the texture over the whole back buffer (point sampling, texture colour only). With a
  // `level` it draws that mip level, blended by the texture's alpha over `background`.
  std::vector<D3DCOLOR> DrawTextured(TextureRecord* record, int level = -1, D3DCOLOR background = 0xFF202020) {
    gfx::Device* device = renderer.GetDevice();
    test::Scene scene(device);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    // A plain draw replaces the background, so a texel's colour shows whatever its alpha is. With
    // a level, the result is texture * alpha + background * (1 - alpha), so a transparent texel
    // shows the background instead.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, level >= 0 ? 1 : 0);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, record->texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // Without a mip filter the chain is not used. With point mip filtering, D3DSAMP_MAXMIPLEVEL
    // bars the levels finer than `level`, and since the quad never shrinks the texture below that
    // level's size, exactly that level is sampled. The std::max keeps the default of -1 from
    // turning into a huge DWORD.
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, level >= 0 ? D3DTEXF_POINT : D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, static_cast<DWORD>(std::max(level, 0)));
    // D3DTOP_SELECTARG1 passes the texture's value through unmodulated, so the quad's white vertex
    // colour has no part in the result.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift makes the quad
    // cover pixels 0 to 63 exactly. Texel edges then fall on pixel edges: a 2 x 2 texture gives
    // four clean 32 x 32 squares.
    scene.Rect(-0.5f, -0.5f, 63.5f, 63.5f, 0xFFFFFFFF);
    device->EndScene();
    // Unbind the texture so that nothing drawn later on this device samples it by accident.
    device->SetTexture(0, nullptr);
    return scene.ReadBack();
  }

  // Checks one pixel in the middle of each quadrant, far from the borders where compression may
  // blend neighbours. The size assertion returns from this helper before an index could run past
  // the end; it marks the test failed but does not stop the caller.
  void ExpectQuadrants(const std::vector<D3DCOLOR>& pixels, int tolerance) {
    ASSERT_EQ(pixels.size(), 64u * 64u);
    // An index is y * 64 + x: 16 * 64 + 48 is column 48 of row 16, the middle of the top-right
    // quadrant.
    const size_t samples[4] = {16 * 64 + 16, 16 * 64 + 48, 48 * 64 + 16, 48 * 64 + 48};
    // The alpha read back is forced to 255 before comparing, so only the colour channels count.
    for (int i = 0; i < 4; ++i)
      EXPECT_LE(test::ColorDistance(pixels[samples[i]] | 0xFF000000, kQuadrants[i]), tolerance)
          << "quadrant " << i << " is " << test::ColorText(pixels[samples[i]]);
  }

  // The quadrant picture as top-down rows of R, G, B[, A] bytes, `size` x `size`.
  static std::vector<uint8_t> QuadrantRows(uint32_t size, bool alpha) {
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < size; ++y)
      for (uint32_t x = 0; x < size; ++x) {
        // The row half adds 2 and the column half adds 1. With size 32, the pixel x = 5, y = 20
        // gives 2 + 0 = 2, the bottom-left blue.
        const D3DCOLOR c = kQuadrants[(y >= size / 2 ? 2 : 0) + (x >= size / 2 ? 1 : 0)];
        // The bytes go out red first, as the PNG and JPEG writers take them; this is the reverse
        // of the low-byte-first order used for the TGA pixels.
        rows.push_back(static_cast<uint8_t>(c >> 16));
        rows.push_back(static_cast<uint8_t>(c >> 8));
        rows.push_back(static_cast<uint8_t>(c));
        if (alpha) rows.push_back(255);
      }
    return rows;
  }
};

TEST_F(GLRendererTest, TgaTextureIsDrawnWithItsColours) {
  hx::test::TgaRecord tga;
  tga.width = tga.height = 2;
  // The low four bits, 8, declare eight alpha bits per pixel; 0x20 is the row order flag.
  tga.descriptor = 0x28;  // top-down
  // The colours are stored low byte first, which is the B, G, R, A order of a TGA file: 0xFFFF0000
  // becomes 00 00 FF FF.
  for (D3DCOLOR c : kQuadrants)
    for (int b = 0; b < 4; ++b) tga.pixels.push_back(static_cast<uint8_t>(c >> (8 * b)));
  TextureRecord* record = renderer.TextureManager().FindOrLoad(dir.Write("q.tga", hx::test::WriteTga(tga)).c_str(), 5, 1, 0, 0);
  ASSERT_NE(record, nullptr);
  ExpectQuadrants(DrawTextured(record), 2);
}

TEST_F(GLRendererTest, PngTextureIsDrawnWithItsColours) {
  const std::string png = hx::test::WritePng(2, 2, QuadrantRows(2, true), true);
  TextureRecord* record = renderer.TextureManager().FindOrLoad(dir.Write("q.png", png).c_str(), 5, 1, 0, 0);
  ASSERT_NE(record, nullptr);
  ExpectQuadrants(DrawTextured(record), 2);
}

TEST_F(GLRendererTest, JpegTextureIsDrawnWithItsColours) {
  // At 32 x 32 a quadrant is 16 pixels wide, a whole number of 8 x 8 JPEG blocks, so no block
  // mixes two colours and the middles stay close to the originals.
  const std::vector<uint8_t> rows = QuadrantRows(32, false);
  JpegFile jpeg;
  ASSERT_EQ(jpeg.SaveRGB(dir.File("q.jpg").c_str(), rows.data(), 32, 32, 1, 100), 1);
  TextureRecord* record = renderer.TextureManager().FindOrLoad(dir.File("q.jpg").c_str(), 5, 1, 0, 0);
  ASSERT_NE(record, nullptr);
  // JPEG is lossy and converts between colour spaces, hence a wider tolerance than the 2 used for
  // TGA and PNG.
  ExpectQuadrants(DrawTextured(record), 24);
}

// The renderer log's adapter section carries the names the GL driver gave the device it made.
class GLAdapterReportTest : public hx::test::RendererFixture {};

// The fixture starts no device by itself, which lets the log sink be in place before StartGL runs
// and the device line is written.
TEST_F(GLAdapterReportTest, AdapterSectionNamesTheGLRendererVendorAndVersion) {
  std::mutex lock;
  std::string deviceLine;
  platform::SetLogSink([&](const char* line) {
    std::lock_guard<std::mutex> hold(lock);
    // 21 is the length of the compared prefix, including its opening quote.
    if (std::strncmp(line, "GL device: renderer \"", 21) == 0) deviceLine = line;
  });
  const HRESULT started = StartGL(HeadlessGLConfig(100, 300));
  // The sink captures locals by reference, so it is removed before the first assertion that can
  // leave the function.
  platform::SetLogSink(nullptr);
  ASSERT_EQ(started, S_OK) << LogText();
  // renderer "R", vendor "V", version "X" as the device read them on its own context.
  std::vector<std::string> quoted;
  // Collects the text between pairs of quotes. Setting `open` to the closing quote makes the next
  // search begin behind it, so the `, vendor ` between two names is not taken for a name.
  for (size_t open = deviceLine.find('"'); open != std::string::npos; open = deviceLine.find('"', open + 1)) {
    const size_t close = deviceLine.find('"', open + 1);
    ASSERT_NE(close, std::string::npos) << deviceLine;
    quoted.push_back(deviceLine.substr(open + 1, close - open - 1));
    open = close;
  }
  ASSERT_EQ(quoted.size(), 3u) << deviceLine;
  // An empty name or a bare "?" would still match the log below, so both are ruled out first.
  for (const std::string& name : quoted) EXPECT_FALSE(name.empty() || name == "?") << deviceLine;
  const std::string log = LogText();
  const size_t section = log.find("Description : ");
  const size_t devices = log.find("\tDevice 0 : HAL\n");
  ASSERT_NE(section, std::string::npos) << log;
  ASSERT_NE(devices, std::string::npos) << log;
  const std::string adapter = log.substr(section, devices - section);
  // The section is compared whole, from its first label up to the device list, so an extra line or
  // a changed blank line fails as well.
  EXPECT_EQ(adapter, "Description : " + quoted[0] + "\n\nDriver : " + quoted[1] + "\n\nVersion : " + quoted[2] +
                         "\n\n\n");
}

// A driver probe that fails: the adapter section holds the probe's error line in place of the
// names, and no version or numeric id lines; the device still starts.
TEST_F(GLAdapterReportTest, AFailedProbeLogsItsErrorLineAndNoNumericLines) {
  // Init is called directly here instead of through StartGL, so the factory with the failing probe
  // and the file system are set by hand, before Init makes the device.
  renderer.SetDirect3DFactory([] {
    return platform::gfx::CreateGLDirect3DProbedBy([](platform::gfx::GLAdapterNames*, std::string* error) {
      *error = "eglInitialize (surfaceless) failed (EGL error 0x3001)";
      return false;
    });
  });
  renderer.SetFileSystem(&fileSystem);
  ASSERT_EQ(renderer.Init(HeadlessGLConfig(100, 300), dir.File("BRGLog.txt").c_str()), S_OK) << LogText();
  const std::string log = LogText();
  // The searched text runs from the error line into the device list, which proves that nothing
  // stands between the two.
  const size_t error = log.find("ERROR:: Adapter 0: its names cannot be read: eglInitialize (surfaceless) failed "
                                "(EGL error 0x3001)\n\n\n\tDevice 0 : HAL\n");
  EXPECT_NE(error, std::string::npos) << log;
  // The labels are searched in the whole log, so they may not turn up in another section either.
  for (const char* numeric : {"Description : ", "Driver : ", "Version : ", "VendorId : ", "DeviceId : ", "SubSysId : ",
                              "Revision : ", "GUID : ", "WHQL : "})
    EXPECT_EQ(log.find(numeric), std::string::npos) << numeric << "\nin\n" << log;
}

TEST_F(GLRendererTest, DxtTextureIsDrawnWithItsColours) {
  // The test relies on bit 0 of the support mask; a device without it fails here instead of giving
  // a confusing colour mismatch later.
  ASSERT_NE(renderer.CompressedSupport() & 1u, 0u);
  // The quadrant colours again as 5-6-5 values: 0xF800 has only the five red bits set, 0xFFE0 has
  // red and green.
  const uint16_t colours565[4] = {0xF800, 0x07E0, 0x001F, 0xFFE0};
  hx::test::DdsRecord dds;
  dds.width = dds.height = 8;
  dds.mipCount = 1;
  dds.fourCC = hx::test::FourCC("DXT1");
  // An 8 x 8 image is four 4 x 4 blocks stored row by row, so appending the blocks in quadrant
  // order puts one solid block in each quadrant.
  for (uint16_t colour : colours565) {
    const std::vector<uint8_t> block = hx::test::SolidDxt1Block(colour);
    dds.data.insert(dds.data.end(), block.begin(), block.end());
  }
  TextureRecord* record = renderer.TextureManager().FindOrLoad(dir.Write("q.dds", hx::test::WriteDds(dds)).c_str(), 5, 1, 0, 0);
  ASSERT_NE(record, nullptr);
  // With a mip count of one the blocks stay compressed; the test below, which gives no count, ends
  // with a 32-bit format.
  EXPECT_EQ(record->format, D3DFMT_DXT1);
  ExpectQuadrants(DrawTextured(record), 8);
}

// DXT1 without a mip count gets its chain built from the decoded image: the three-colour
// blocks' transparent texels (left half) stay transparent on every level, the opaque ones
// (right half) opaque, drawn over green; the last level, one texel, averages both halves.
TEST_F(GLRendererTest, DxtOneWithoutAMipCountKeepsItsCutOutAlphaOnEveryLevel) {
  hx::test::DdsRecord dds;
  dds.width = dds.height = 64;
  dds.fourCC = hx::test::FourCC("DXT1");
  // 64 texels make 16 blocks a side, and blocks 0 to 7 of a row are the left 32 texels.
  for (uint32_t by = 0; by < 16; ++by)
    for (uint32_t bx = 0; bx < 16; ++bx) {
      // c0 (blue) <= c1 (white): three colours and transparent black; index 3 everywhere on
      // the left, index 0 (blue) on the right.
      const uint8_t indices = bx < 8 ? 0xFF : 0x00;
      // A block is two little-endian 5-6-5 colours (0x001F, 0xFFFF) and then one byte per texel
      // row holding four two-bit indices. 0xFF is therefore index 3 four times.
      dds.data.insert(dds.data.end(), {0x1F, 0x00, 0xFF, 0xFF, indices, indices, indices, indices});
    }
  TextureRecord* record = renderer.TextureManager().FindOrLoad(dir.Write("cut.dds", hx::test::WriteDds(dds)).c_str(), 5, 255, 0, 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->format, D3DFMT_A8R8G8B8);
  // The sizes 64, 32, 16, 8, 4, 2 and 1 make seven levels.
  ASSERT_EQ(record->mipLevels, 7);
  for (int level = 0; level < 7; ++level) {
    SCOPED_TRACE(level);
    const std::vector<D3DCOLOR> pixels = DrawTextured(record, level, 0xFF00FF00);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    // Columns 8 and 56 lie in different halves. Even on level 5, where a texel covers 32 pixels,
    // they hit different texels.
    const D3DCOLOR left = pixels[32 * 64 + 8], right = pixels[32 * 64 + 56];
    // Down to the 2 x 2 level the border between the halves is also a texel border, so averaging
    // never mixes blue with transparent texels.
    if (level < 6) {
      EXPECT_LE(test::ColorDistance(left | 0xFF000000, 0xFF00FF00), 2) << test::ColorText(left);
      EXPECT_LE(test::ColorDistance(right | 0xFF000000, 0xFF0000FF), 2) << test::ColorText(right);
    } else {
      // The single texel averages two opaque and two transparent ones, so its alpha is about 127
      // and roughly half of the green background remains, near 128. Lost alpha would give 0 and
      // full transparency 255, both outside the accepted band.
      const uint32_t green = (left >> 8) & 0xFF;
      EXPECT_GT(green, 64u) << test::ColorText(left);
      EXPECT_LT(green, 192u) << test::ColorText(left);
    }
  }
}

// The parameter is the file extension. It names the screenshot file and also picks the decoder
// that reads it back.
class GLScreenshotTest : public GLRendererTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GLScreenshotTest, WritesWhatWasPresented) {
  gfx::Device* device = renderer.GetDevice();
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3060C0, 1.0f, 0);
  // The picture is presented before the screenshot is taken, so the test covers what
  // SaveScreenshot captures after a present, not a frame still being drawn.
  ASSERT_EQ(renderer.Present(nullptr, nullptr, nullptr), D3D_OK);
  const std::string name = std::string("shot.") + GetParam();
  ASSERT_EQ(renderer.SaveScreenshot(dir.File(name).c_str()), S_OK);
  std::vector<uint8_t> file = hx::test::Bytes(dir.Read(name));
  uint32_t width = 0, height = 0;
  const uint8_t* pixel = nullptr;
  DecodedImage image;
  uint8_t* tgaPixels = nullptr;
  int allocated = 0;
  if (std::string(GetParam()) == "tga") {
    uint32_t format = 0;
    // DecodeTga may return a pointer into `file` instead of a new buffer, so `file` has to live as
    // long as the pixels are read.
    tgaPixels = DecodeTga(file.data(), file.size(), &width, &height, &format, &allocated);
    ASSERT_NE(tgaPixels, nullptr);
    // The middle pixel, row 32 and column 32, at four bytes a pixel.
    pixel = tgaPixels + (32 * 64 + 32) * 4;
  } else {
    ASSERT_TRUE(DecodeImageFile(file.data(), file.size(), &image));
    width = image.width;
    height = image.height;
    pixel = image.pixels.data() + (32 * 64 + 32) * 4;
  }
  EXPECT_EQ(width, 64u);
  EXPECT_EQ(height, 64u);
  // Both decoders give B, G, R order, so the clear colour 0xFF3060C0 is read as C0, 60, 30. The
  // tolerance of 3 leaves room for the JPEG loss.
  EXPECT_NEAR(pixel[0], 0xC0, 3);
  EXPECT_NEAR(pixel[1], 0x60, 3);
  EXPECT_NEAR(pixel[2], 0x30, 3);
  FreeDecodedPixels(tgaPixels, allocated);
}
INSTANTIATE_TEST_SUITE_P(Formats, GLScreenshotTest, ::testing::Values("bmp", "tga", "jpg"));

}  // namespace
