// The texture manager on the recording device: sharing, reference counts, levels, cube strips,
// DDS paths, other image formats, resets and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "renderer/ImageCodecs.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

// Returns the bytes of a TGA file with four bytes per pixel, all 0x80. The cast comes before the
// multiplication so that large sizes are not worked out in int.
std::string Tga32(uint16_t width, uint16_t height) {
  hx::test::TgaRecord tga;
  tga.width = width;
  tga.height = height;
  tga.pixels.assign(static_cast<size_t>(width) * height * 4, 0x80);
  return hx::test::WriteTga(tga);
}

class TextureManagerTest : public hx::test::RendererFixture {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so no test goes on with a renderer
  // that did not start.
  void SetUp() override { ASSERT_EQ(Start(WindowedConfig()), S_OK); }
  CBRG_TextureManager& Manager() { return renderer.TextureManager(); }
};

TEST_F(TextureManagerTest, SameNameInAnotherCaseAndFolderIsShared) {
  const std::string first = dir.Write("a/Wall.tga", Tga32(4, 4));
  const std::string second = dir.Write("b/WALL.TGA", Tga32(4, 4));
  TextureRecord* one = Manager().FindOrLoad(first.c_str(), 5, 1, 0, 0);
  // Records are found by file name without folder and without regard to case. This call therefore
  // returns the first record and adds a reference; the second file never gets a record of its own,
  // and the name stays as first loaded.
  TextureRecord* two = Manager().FindOrLoad(second.c_str(), 5, 1, 0, 0);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one, two);
  EXPECT_EQ(one->refCount, 2);
  EXPECT_STREQ(one->name, "Wall.tga");
  Manager().Release(one);
  EXPECT_TRUE(Manager().Holds(one));
  Manager().Release(one);
  // The last reference is gone here, so Holds must look the pointer up among its records without
  // reading through it.
  EXPECT_FALSE(Manager().Holds(one));
}

TEST_F(TextureManagerTest, ReleasingTwiceLogsTheSecondTime) {
  hx::test::RendererLogCapture log;
  TextureRecord* record = Manager().FindOrLoad(dir.Write("x.tga", Tga32(2, 2)).c_str(), 5, 1, 0, 0);
  ASSERT_NE(record, nullptr);
  Manager().Release(record);
  EXPECT_FALSE(log.Contains("unreference texture"));
  // The first release gave up the only reference, so the manager has to notice from the pointer
  // alone that it no longer holds this record, and log instead of counting below zero.
  Manager().Release(record);
  EXPECT_TRUE(log.Contains("ERROR::Trying to deallocate unreference texture!\n"));
}

TEST_F(TextureManagerTest, A256TgaGetsEightLevels) {
  TextureRecord* record = Manager().FindOrLoad(dir.Write("big.tga", Tga32(256, 256)).c_str(), 5, 255, 0, 0);
  ASSERT_NE(record, nullptr);
  // Halving 256 down to 1 would make nine levels. The expected eight are 256, 128, 64, 32, 16, 8,
  // 4 and 2, so the chain for a TGA stops at 2 x 2.
  EXPECT_EQ(record->mipLevels, 8);
  EXPECT_EQ(record->texture->GetLevelCount(), 8u);
  Manager().Release(record);
}

TEST_F(TextureManagerTest, ASixToOneStripBecomesACube) {
  // 768 is six times 128, so the strip is read as six square faces side by side, and the record's
  // width becomes that of one face.
  TextureRecord* record = Manager().FindOrLoad(dir.Write("sky.tga", Tga32(768, 128)).c_str(), 5, 255, 0, 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->width, 128);
  EXPECT_EQ(record->flags & TextureRecord::kCube, TextureRecord::kCube);
  EXPECT_EQ(record->texture->GetType(), D3DRTYPE_CUBETEXTURE);
  Manager().Release(record);
}

TEST_F(TextureManagerTest, CreateTextureFollowsTheShapeFlags) {
  // Neither 2D nor cube: no device texture; both: a 2D texture.
  TextureRecord* neither = new TextureRecord;
  std::snprintf(neither->name, sizeof(neither->name), "neither");
  neither->flags = TextureRecord::kManaged;
  neither->format = D3DFMT_A8R8G8B8;
  neither->width = neither->height = 4;
  neither->mipLevels = 1;
  Device()->ClearCalls();
  const uint32_t before = Manager().Count();
  EXPECT_EQ(Manager().CreateTexture(neither, 1), E_FAIL);  // the record is released with the failure
  EXPECT_EQ(Device()->CountCalls("CreateTexture") + Device()->CountCalls("CreateCubeTexture"), 0u);
  EXPECT_EQ(Manager().Count(), before);

  TextureRecord* both = new TextureRecord;
  std::snprintf(both->name, sizeof(both->name), "both");
  // With both shape flags set the 2D branch wins, so exactly one CreateTexture call and no cube
  // call is expected.
  both->flags = TextureRecord::k2D | TextureRecord::kCube | TextureRecord::kManaged;
  both->format = D3DFMT_A8R8G8B8;
  both->width = both->height = 4;
  both->mipLevels = 1;
  ASSERT_EQ(Manager().CreateTexture(both, 1), S_OK);
  EXPECT_EQ(Device()->CountCalls("CreateTexture"), 1u);
  EXPECT_EQ(Device()->CountCalls("CreateCubeTexture"), 0u);
  ASSERT_NE(both->texture, nullptr);
  EXPECT_EQ(both->texture->GetType(), D3DRTYPE_TEXTURE);
  // CreateTexture leaves the caller holding one reference, so the single Release below is enough
  // to bring the count back to its start.
  EXPECT_EQ(both->refCount, 1);
  Manager().Release(both);
  EXPECT_EQ(Manager().Count(), before);
}

TEST_F(TextureManagerTest, DdsLevelsAndSkipAndNoMipCountPath) {
  hx::test::DdsRecord dds;
  dds.width = dds.height = 64;
  dds.fourCC = hx::test::FourCC("DXT1");
  dds.mipCount = 7;
  for (uint32_t level = 0; level < 7; ++level) {
    const uint32_t side = std::max(1u, 64u >> level);
    // DXT1 stores 4 x 4 texels in 8 bytes, and a level smaller than a block still takes a whole
    // one. Side 64 needs 16 * 16 * 8 = 2048 bytes; sides 4, 2 and 1 need 8 each.
    dds.data.resize(dds.data.size() + std::max(1u, side / 4) * std::max(1u, side / 4) * 8, 1);
  }
  TextureRecord* full = Manager().FindOrLoad(dir.Write("d.dds", hx::test::WriteDds(dds)).c_str(), 5, 255, 0, 0);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->mipLevels, 7);
  EXPECT_EQ(full->format, D3DFMT_DXT1);
  // Skipping two levels turns 64 into 64 >> 2 = 16. The file needs a new name, since a repeated
  // one would return the record already loaded at full size.
  TextureRecord* skipped = Manager().FindOrLoad(dir.Write("e.dds", hx::test::WriteDds(dds)).c_str(), 5, 255, 2, 0);
  ASSERT_NE(skipped, nullptr);
  EXPECT_EQ(skipped->width, 16);
  // The last argument, 1, overrides the skip of 2, so the image keeps its full 64.
  TextureRecord* kept = Manager().FindOrLoad(dir.Write("f.dds", hx::test::WriteDds(dds)).c_str(), 5, 255, 2, 1);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->width, 64);
}

// A DXT1 image whose header gives no mip count: level 0 decoded and its full chain built, down
// to 1 x 1, each level the box-filtered half of the one before.
TEST_F(TextureManagerTest, DxtWithoutAMipCountGetsItsFullChain) {
  hx::test::DdsRecord dds;
  dds.width = 64;
  dds.height = 32;
  dds.fourCC = hx::test::FourCC("DXT1");
  dds.mipCount = 0;
  // Every block one solid colour: both end points 0xF800 (red), every index 0.
  for (uint32_t block = 0; block < 16 * 8; ++block) dds.data.insert(dds.data.end(), {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
  TextureRecord* record = Manager().FindOrLoad(dir.Write("g.dds", hx::test::WriteDds(dds)).c_str(), 5, 255, 0, 0);
  ASSERT_NE(record, nullptr);
  // The longer side sets the length: 64, 32, 16, 8, 4, 2, 1 is seven levels. The height reaches 1
  // at level 5 and stays there for level 6, hence the max with 1 below.
  EXPECT_EQ(record->mipLevels, 7);
  ASSERT_EQ(record->texture->GetLevelCount(), 7u);
  auto* texture = static_cast<Texture*>(record->texture);
  for (uint32_t level = 0; level < 7; ++level) {
    SCOPED_TRACE(level);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(level, &desc), S_OK);
    EXPECT_EQ(desc.Width, std::max(1u, 64u >> level));
    EXPECT_EQ(desc.Height, std::max(1u, 32u >> level));
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    uint32_t texel = 0;
    std::memcpy(&texel, locked.pBits, 4);
    texture->UnlockRect(level);
    // Alpha is masked out. Averaging equal red texels gives the same red, so a level that was
    // never filled would stand out.
    EXPECT_EQ(texel & 0x00FFFFFF, 0x00FF0000u);
  }
  Manager().Release(record);
}

TEST_F(TextureManagerTest, PngLoadsWithAFullChain) {
  const std::string png = hx::test::WritePng(8, 4, std::vector<uint8_t>(8 * 4 * 3, 200), false);
  TextureRecord* record = Manager().FindOrLoad(dir.Write("p.png", png).c_str(), 5, 1, 0, 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->format, D3DFMT_X8R8G8B8);
  // The chain runs 8, 4, 2, 1 even though the call passes 1 where other tests pass 255; for a PNG
  // that argument does not shorten it.
  EXPECT_EQ(record->mipLevels, 4);
}

TEST_F(TextureManagerTest, ADefaultPoolTextureSurvivesAResetWithItsHolders) {
  TextureRecord* record = Manager().FindOrLoad(dir.Write("r.tga", Tga32(4, 4)).c_str(), 9, 1, 0, 0);
  ASSERT_NE(record, nullptr);
  // A bare name is enough here, because it matches the record already held. The two calls add two
  // references, which the reset must not lose.
  Manager().FindOrLoad("r.tga", 9, 1, 0, 0);
  Manager().FindOrLoad("R.TGA", 9, 1, 0, 0);
  EXPECT_EQ(record->refCount, 3);
  // Direct3D 9 refuses to reset while default-pool resources exist, so the texture has to be
  // released and made again. The record itself stays at the same address, since its holders keep
  // pointers to it.
  ASSERT_EQ(renderer.ResetDevice(), S_OK);
  EXPECT_NE(record->texture, nullptr);
  Manager().Release(record);
  Manager().Release(record);
  EXPECT_TRUE(Manager().Holds(record));
  Manager().Release(record);
  EXPECT_FALSE(Manager().Holds(record));
}

// Out of video memory at a reset: the record stays with its holders and no device texture, and
// the next reset with room makes it again.
TEST_F(TextureManagerTest, TextureThatCannotBeRemadeAfterAResetKeepsItsRecord) {
  TextureRecord* record = Manager().FindOrLoad(dir.Write("big.tga", Tga32(64, 64)).c_str(), 9, 1, 0, 0);
  ASSERT_NE(record, nullptr);
  Manager().FindOrLoad("big.tga", 9, 1, 0, 0);
  ASSERT_EQ(record->refCount, 2);
  platform::gfx::RecordingScript& script = d3d->Script();
  const size_t budget = script.videoMemory;
  // The texture needs 64 * 64 * 4 = 16384 bytes and 8192 are left, so making it again fails.
  script.videoMemory = 64 * 64 * 4 / 2;  // room for half the texture
  // The result is not checked here; what matters is that the record, its address and both
  // references outlive the failed creation.
  renderer.ResetDevice();
  EXPECT_TRUE(Manager().Holds(record));
  // Holders can therefore meet a record whose texture is null between two resets, and have to
  // allow for it.
  EXPECT_EQ(record->texture, nullptr);
  EXPECT_EQ(record->refCount, 2);
  script.videoMemory = budget;
  ASSERT_EQ(renderer.ResetDevice(), S_OK);
  EXPECT_NE(record->texture, nullptr);
  Manager().Release(record);
  Manager().Release(record);
  EXPECT_FALSE(Manager().Holds(record));
}

TEST_F(TextureManagerTest, BadAndMissingFilesLeaveNoRecord) {
  hx::test::RendererLogCapture log;
  const uint32_t before = Manager().Count();
  EXPECT_EQ(Manager().FindOrLoad(dir.File("none.tga").c_str(), 5, 1, 0, 0), nullptr);
  EXPECT_TRUE(log.Contains("ERROR:: Cannot find texture"));
  std::string truncated = Tga32(16, 16);
  // The pixels alone take 16 * 16 * 4 = 1024 bytes, so 100 bytes leave a readable header but far
  // too little image data.
  truncated.resize(100);
  EXPECT_EQ(Manager().FindOrLoad(dir.Write("t.tga", truncated).c_str(), 5, 1, 0, 0), nullptr);
  EXPECT_EQ(Manager().FindOrLoad(dir.Write("u.dds", std::string("DDS junk")).c_str(), 5, 1, 0, 0), nullptr);
  EXPECT_TRUE(log.Contains("ERROR:: Failed to load texture"));
  // None of the failed loads may leave a half-made record behind, or a later request for the same
  // name would find it.
  EXPECT_EQ(Manager().Count(), before);
  EXPECT_EQ(Manager().FindOrLoad("", 5, 1, 0, 0), nullptr);
}

TEST_F(TextureManagerTest, MemoryUsageCountsLevelsAndFormats) {
  const uint64_t before = Manager().GetMemoryUsage();
  TextureRecord* record = Manager().FindOrLoad(dir.Write("m.tga", Tga32(4, 4)).c_str(), 5, 1, 0, 0);
  ASSERT_NE(record, nullptr);
  // One level of 4 x 4 texels at 4 bytes is 64 bytes; a full chain would add 16 and 4. The
  // difference is taken because the manager may already hold other textures.
  EXPECT_EQ(Manager().GetMemoryUsage() - before, 64u);
}

TEST_F(TextureManagerTest, UncompressedDdsAndBmpGoThroughTheImageReaders) {
  hx::test::DdsRecord dds;
  dds.width = dds.height = 4;
  dds.mipCount = 1;
  dds.pixelFlags = 0x41;
  dds.bitCount = 32;
  // The masks are given in the order red, green, blue, alpha, and match the layout of A8R8G8B8.
  dds.masks[0] = 0xFF0000;
  dds.masks[1] = 0xFF00;
  dds.masks[2] = 0xFF;
  dds.masks[3] = 0xFF000000;
  dds.data.assign(64, 0x40);
  TextureRecord* fromDds = Manager().FindOrLoad(dir.Write("u.dds", hx::test::WriteDds(dds)).c_str(), 5, 1, 0, 0);
  ASSERT_NE(fromDds, nullptr);
  EXPECT_EQ(fromDds->format, D3DFMT_A8R8G8B8);
  // The header gives one level, but the record has three, 4, 2 and 1, so the chain is built after
  // loading and not taken from the file.
  EXPECT_EQ(fromDds->mipLevels, 3);
  const uint8_t bgra[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
  // The input has four bytes per pixel while the file keeps three. Alpha is lost, which is why the
  // texture comes back as X8R8G8B8.
  ASSERT_EQ(WriteBmp24(dir.File("b.bmp").c_str(), bgra, 2, 2), S_OK);
  TextureRecord* fromBmp = Manager().FindOrLoad(dir.File("b.bmp").c_str(), 5, 1, 0, 0);
  ASSERT_NE(fromBmp, nullptr);
  EXPECT_EQ(fromBmp->format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(fromBmp->width, 2);
}

// Has no SetUp of its own, because the refused formats must be in the script before Start; each
// test therefore starts the renderer itself.
class TextureManagerWithoutDxtTest : public hx::test::RendererFixture {};

TEST_F(TextureManagerWithoutDxtTest, DxtImagesAreExpandedAtReducedSize) {
  RecordingScript script = RecordingScript::Default();
  for (const char* code : {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5"})
    script.refusedFormats.push_back({0, hx::test::FourCC(code)});
  ASSERT_EQ(Start(WindowedConfig(), script), S_OK);
  // Both loads below depend on this: with any DXT support left, the image could stay compressed
  // and the format check would fail for another reason.
  ASSERT_EQ(renderer.CompressedSupport(), 0u);
  hx::test::DdsRecord dds;
  dds.width = dds.height = 128;
  dds.fourCC = hx::test::FourCC("DXT1");
  dds.mipCount = 8;
  for (uint32_t level = 0; level < 8; ++level) {
    const uint32_t blocks = std::max(1u, (128u >> level) / 4);
    for (uint32_t i = 0; i < blocks * blocks; ++i) {
      const std::vector<uint8_t> block = hx::test::SolidDxt1Block(0x07E0);
      dds.data.insert(dds.data.end(), block.begin(), block.end());
    }
  }
  TextureRecord* reduced =
      renderer.TextureManager().FindOrLoad(dir.Write("g.dds", hx::test::WriteDds(dds)).c_str(), 5, 255, 0, 0);
  ASSERT_NE(reduced, nullptr);
  EXPECT_EQ(reduced->format, D3DFMT_A8R8G8B8);
  // Expanding to 32 bits costs eight times the memory of DXT1, and here the 128 level is left out.
  // The record starts at 64 and has the remaining seven levels.
  EXPECT_EQ(reduced->width, 64);
  EXPECT_EQ(reduced->mipLevels, 7);
  D3DLOCKED_RECT locked{};
  auto* texture = static_cast<Texture*>(reduced->texture);
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Byte 1 of a little-endian A8R8G8B8 texel is green. 0x07E0 sets all six green bits, which
  // expand to 255.
  EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[1], 255);
  texture->UnlockRect(0);
  // The same image with 1 as last argument keeps its full size, just as that argument overrode the
  // skipped levels in the DDS test above.
  TextureRecord* whole =
      renderer.TextureManager().FindOrLoad(dir.Write("h.dds", hx::test::WriteDds(dds)).c_str(), 5, 255, 0, 1);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->width, 128);
}

// Each level comes from the file's own blocks (not from filtering the top level); a file whose
// lower levels are cut short is refused.
TEST_F(TextureManagerWithoutDxtTest, DxtLevelsAreDecodedFromTheFileAndTruncatedLevelsRefused) {
  RecordingScript script = RecordingScript::Default();
  for (const char* code : {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5"})
    script.refusedFormats.push_back({0, hx::test::FourCC(code)});
  ASSERT_EQ(Start(WindowedConfig(), script), S_OK);
  ASSERT_EQ(renderer.CompressedSupport(), 0u);
  hx::test::DdsRecord dds;
  dds.width = dds.height = 16;
  dds.fourCC = hx::test::FourCC("DXT1");
  dds.mipCount = 5;
  // A different colour per level tells the two ways of filling a chain apart: filtering the top
  // level down would make all five red.
  const uint16_t colours[5] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F};  // red, green, blue, yellow, magenta
  for (uint32_t level = 0; level < 5; ++level) {
    const uint32_t blocks = std::max(1u, (16u >> level) / 4);
    for (uint32_t i = 0; i < blocks * blocks; ++i) {
      const std::vector<uint8_t> block = hx::test::SolidDxt1Block(colours[level]);
      dds.data.insert(dds.data.end(), block.begin(), block.end());
    }
  }
  // The final 1 keeps the 16 x 16 level, so level n of the texture lines up with colours[n].
  TextureRecord* record =
      renderer.TextureManager().FindOrLoad(dir.Write("levels.dds", hx::test::WriteDds(dds)).c_str(), 5, 255, 0, 1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->width, 16);
  ASSERT_EQ(record->mipLevels, 5);
  auto* texture = static_cast<Texture*>(record->texture);
  // B, G, R, A of the first texel of each level.
  const uint8_t expected[5][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255}, {255, 0, 255}};
  for (uint32_t level = 0; level < 5; ++level) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* texel = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(texel[0], expected[level][0]) << "level " << level;
    EXPECT_EQ(texel[1], expected[level][1]) << "level " << level;
    EXPECT_EQ(texel[2], expected[level][2]) << "level " << level;
    texture->UnlockRect(level);
  }
  hx::test::RendererLogCapture log;
  // The levels take 16 + 4 + 1 + 1 + 1 = 23 blocks, or 184 bytes. Dropping 4 leaves the 1 x 1
  // level half a block, and the whole file must be refused even though the larger levels are
  // complete.
  dds.data.resize(dds.data.size() - 4);  // the last level cut short
  EXPECT_EQ(renderer.TextureManager().FindOrLoad(dir.Write("cut.dds", hx::test::WriteDds(dds)).c_str(), 5, 255, 0, 1),
            nullptr);
  EXPECT_TRUE(log.Contains("file shorter than its levels"));
}

}  // namespace
