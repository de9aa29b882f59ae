// The JPEG writer: valid files, greyscale conversion, bad arguments and write failures.
#include <gtest/gtest.h>

#include "platform/sys/Sys.h"
#include "renderer/ImageCodecs.h"
#include "renderer/JpegFile.h"
#include "tests/common/TempDir.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;

namespace {

using hx::test::Bytes;

TEST(JpegFileTest, OnePixelWritesAValidFile) {
  hx::test::TempDir dir;
  const uint8_t rgb[3] = {10, 200, 30};
  JpegFile jpeg;
  // One pixel is far less than the 8 x 8 block JPEG encodes, so the writer has to cope with an
  // incomplete block.
  ASSERT_EQ(jpeg.SaveRGB(dir.File("one.jpg").c_str(), rgb, 1, 1, 1, 100), 1);
  std::vector<uint8_t> file = Bytes(dir.Read("one.jpg"));
  DecodedImage image;
  ASSERT_TRUE(DecodeJpeg(file.data(), file.size(), &image));
  EXPECT_EQ(image.width, 1u);
  EXPECT_NEAR(image.pixels[1], 200, 4);
}

TEST(JpegFileTest, GreyscaleRedBecomesSeventySix) {
  hx::test::TempDir dir;
  std::vector<uint8_t> red(8 * 8 * 3, 0);
  for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
  JpegFile jpeg;
  // The 0 in place of the other tests' 1 asks for greyscale.
  ASSERT_EQ(jpeg.SaveRGB(dir.File("grey.jpg").c_str(), red.data(), 8, 8, 0, 100), 1);
  std::vector<uint8_t> file = Bytes(dir.Read("grey.jpg"));
  DecodedImage image;
  ASSERT_TRUE(DecodeJpeg(file.data(), file.size(), &image));
  // Red weighs 0.299 in the JPEG luminance: 0.299 * 255 = 76.2, stored as 76. The decoder spreads
  // the one grey value over blue and red alike.
  EXPECT_EQ(image.pixels[0], 76);
  EXPECT_EQ(image.pixels[2], 76);
}

TEST(JpegFileTest, BadArgumentsWriteNothing) {
  hx::test::TempDir dir;
  const uint8_t rgb[3] = {};
  JpegFile jpeg;
  // Zero width, a null buffer and a missing folder are reported by a return of 0.
  EXPECT_EQ(jpeg.SaveRGB(dir.File("w0.jpg").c_str(), rgb, 0, 1, 1, 100), 0);
  EXPECT_EQ(jpeg.SaveRGB(dir.File("null.jpg").c_str(), nullptr, 1, 1, 1, 100), 0);
  EXPECT_EQ(jpeg.SaveRGB((dir.Path() + "/missing/x.jpg").c_str(), rgb, 1, 1, 1, 100), 0);
  EXPECT_FALSE(FileExists(dir.File("w0.jpg").c_str()));
  EXPECT_FALSE(FileExists(dir.File("null.jpg").c_str()));
}

TEST(JpegFileTest, ALibraryErrorIsShownAndLeavesNoFile) {
  hx::test::TempDir dir;
  std::string caption;
  // The sink stands in for the message box, so the test does not wait for a click and can record
  // the caption.
  SetMessageBoxSink([&](const char*, const char* boxCaption, UINT type) {
    caption = boxCaption;
    EXPECT_EQ(type & MB_ICONERROR, MB_ICONERROR);
    return IDOK;
  });
  // Wider than libjpeg allows: the library stops with an error after the file was created.
  std::vector<uint8_t> rgb(70000 * 3, 7);
  JpegFile jpeg;
  const int result = jpeg.SaveRGB(dir.File("wide.jpg").c_str(), rgb.data(), 70000, 1, 1, 100);
  // The sink refers to the local `caption`, so it is removed before this function returns.
  SetMessageBoxSink(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(caption, "JPEG Fatal Error");
  // The file had already been created when the library gave up, so its absence shows that the
  // failed save deletes it.
  EXPECT_FALSE(FileExists(dir.File("wide.jpg").c_str()));
}

}  // namespace
