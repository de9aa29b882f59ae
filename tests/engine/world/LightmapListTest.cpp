// The lightmap list over the renderer on the recording device: both file versions with and
// without DXT3 support, lookups, refusals and malformed files.
#include "engine/world/LightmapList.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/ImageFileWriters.h"
#include "tests/engine/world/PortalTestSupport.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tools/writers/PortalWriters.h"

namespace {

using hx::data::LightmapFileDesc;
using platform::gfx::RecordingScript;

// A 4 x 4 32-bit image.
std::string PlainImage() {
  hx::test::DdsRecord dds;
  dds.width = 4;
  dds.height = 4;
  dds.pixelFlags = 0x41;
  dds.bitCount = 32;
  dds.masks[0] = 0x00FF0000;
  dds.masks[1] = 0x0000FF00;
  dds.masks[2] = 0x000000FF;
  dds.masks[3] = 0xFF000000;
  // The data must match the header above it: 4 x 4 pixels of 32 bits are 16 x 4 = 64 bytes.
  dds.data.assign(64, 0x80);
  return hx::test::WriteDds(dds);
}

// Builds a well-formed file that the tests then break or read as it is. Each entry carries two
// pictures of the same lightmap: a DXT3 image first, then a fallback for devices without DXT3. The
// fallback's form depends on the version: at 100 it is a bare block of two bytes a texel, 4 x 4 x
// 2 = 32 bytes, and at any other version a complete image file.
LightmapFileDesc File(uint32_t version, int entries) {
  LightmapFileDesc d;
  d.version = version;
  d.edge = 4;
  // An arbitrary value that only has to come back unchanged through StoredValue().
  d.stored = 77;
  for (int i = 0; i < entries; ++i) {
    LightmapFileDesc::Entry e;
    e.first = hx::test::SolidDxt3Dds(0xF800);
    e.second = version == 100 ? std::string(4 * 4 * 2, '\x11') : PlainImage();
    d.entries.push_back(e);
  }
  return d;
}

class LightmapListTest : public hx::test::RendererFixture {
 protected:
  // Every test calls this before reading, because the list gets its renderer and the file system
  // its folder here. With dxt3 false the scripted device refuses that one format, which pushes the
  // list to the second image of each entry.
  void StartDevice(bool dxt3) {
    RecordingScript script = RecordingScript::Default();
    if (!dxt3) script.refusedFormats.push_back({0, hx::test::FourCC("DXT3")});
    ASSERT_EQ(Start(WindowedConfig(), script), platform::S_OK);
    fileSystem.AddSearchDir(dir.Path().c_str());
    list.SetRenderer(&renderer);
  }
  // The file name is the same each time, so a second call in one test overwrites the first file
  // and reads the list again from the new contents.
  platform::HRESULT Read(const LightmapFileDesc& d) {
    dir.Write("rooms.LMP", hx::data::WriteLightmapFile(d));
    return list.Read("rooms.LMP");
  }
  void TearDown() override {
    // The textures belong to the renderer's texture manager, so the list has to give them up while
    // the renderer still runs.
    list.Clear();
    RendererFixture::TearDown();
  }
  CBRG_LightmapList list;
};

TEST_F(LightmapListTest, Version100WithoutDxt3GivesSixteenBitTexturesOfTheEdgeLength) {
  StartDevice(false);
  ASSERT_EQ(Read(File(100, 2)), platform::S_OK);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.StoredValue(), 77u);
  for (uint32_t i = 0; i < 2; ++i) {
    TextureRecord* t = list.GetAt(i);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, 25);
    EXPECT_EQ(t->width, 4);
    EXPECT_EQ(t->height, 4);
    EXPECT_STREQ(t->name, i == 0 ? "$$$Lightmap$$$0.dds" : "$$$Lightmap$$$1.dds");
  }
  EXPECT_EQ(list.GetAt(2), nullptr);
}

TEST_F(LightmapListTest, Version101WithDxt3UsesTheFirstImages) {
  StartDevice(true);
  ASSERT_EQ(Read(File(101, 3)), platform::S_OK);
  ASSERT_EQ(list.Count(), 3u);
  ASSERT_NE(list.GetAt(2), nullptr);
  EXPECT_EQ(list.GetAt(2)->format, platform::gfx::D3DFMT_DXT3);
  EXPECT_EQ(list.GetAt(3), nullptr);
}

TEST_F(LightmapListTest, Version101WithoutDxt3UsesTheSecondImages) {
  StartDevice(false);
  ASSERT_EQ(Read(File(101, 1)), platform::S_OK);
  ASSERT_NE(list.GetAt(0), nullptr);
  EXPECT_NE(list.GetAt(0)->format, platform::gfx::D3DFMT_DXT3);
}

TEST_F(LightmapListTest, ReadingAgainReleasesTheFirstTextures) {
  StartDevice(true);
  // The renderer may hold textures of its own, so the test compares differences from this count.
  // Two lightmaps give before + 2; the second read drops both and adds one, giving before + 1 and
  // not before + 3.
  const uint32_t before = renderer.TextureManager().Count();
  ASSERT_EQ(Read(File(101, 2)), platform::S_OK);
  EXPECT_EQ(renderer.TextureManager().Count(), before + 2);
  ASSERT_EQ(Read(File(101, 1)), platform::S_OK);
  EXPECT_EQ(renderer.TextureManager().Count(), before + 1);
  list.Clear();
  EXPECT_EQ(renderer.TextureManager().Count(), before);
  EXPECT_EQ(list.Count(), 0u);
}

// The maker is a plain function pointer, so each broken description is built when its test runs;
// the lambdas below convert to it because they capture nothing.
struct BadLightmap {
  const char* name;
  LightmapFileDesc (*make)();
};
// Most rows take a good file and spoil one thing. TexelBlockCut, for example, leaves 31 of the 32
// bytes that an edge of 4 needs.
const BadLightmap kBadLightmaps[] = {
    {"Version102", [] { return File(102, 1); }},
    {"Version99", [] { return File(99, 1); }},
    {"WrongMagic", [] { auto d = File(101, 1); d.magic = "BRLX"; return d; }},
    {"CountPastTheFile", [] { auto d = File(101, 1); d.countOverride = 1000000; return d; }},
    {"SecondEntryMissing", [] { auto d = File(101, 1); d.countOverride = 2; return d; }},
    {"FirstSizePastTheFile", [] { auto d = File(101, 1); d.entries[0].firstSizeOverride = 1 << 30; return d; }},
    {"TexelBlockCut", [] { auto d = File(100, 1); d.entries[0].second.resize(31); return d; }},
    {"EdgeZero", [] { auto d = File(100, 1); d.edge = 0; return d; }},
    {"HeaderOnlyPart", [] { LightmapFileDesc d; d.magic = "BR"; return d; }},
};

class LightmapBadTest : public LightmapListTest, public testing::WithParamInterface<BadLightmap> {};

TEST_P(LightmapBadTest, RefusedWithTheListEmpty) {
  StartDevice(true);
  const uint32_t before = renderer.TextureManager().Count();
  EXPECT_EQ(Read(GetParam().make()), platform::E_FAIL);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.GetAt(0), nullptr);
  // An entry that loaded before the bad one must not leave its texture behind: SecondEntryMissing
  // has one complete entry ahead of the missing one.
  EXPECT_EQ(renderer.TextureManager().Count(), before);
}
INSTANTIATE_TEST_SUITE_P(Files, LightmapBadTest, testing::ValuesIn(kBadLightmaps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LightmapListTest, MissingFileFails) {
  StartDevice(true);
  EXPECT_EQ(list.Read("nowhere.LMP"), platform::E_FAIL);
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
