/*
 * Checks the parts of the sky that work without a renderer: star fading, flash timing, dome and
 * skirt geometry, and the reading of texture names. The geometry tests read vertices straight
 * after construction or after SetViewDistance, with no Load. Flashes are started at a given time
 * and then stepped by passing later times to UpdateFlashes. Star visibility and the Weather.ini
 * reader are called on the class itself, so they depend only on their arguments.
 */
#include "engine/world/Sky.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/world/Scene.h"
#include "tests/common/IniFileWriter.h"
#include "tests/common/TempDir.h"

// Stars fade linearly from 1 at 16200 to 0 at 23400, and return between 68400 and 75600. At 21600,
// 1800 of the 7200 seconds remain, which gives 0.25.
TEST(SkyTest, StarVisibilityOverTheDay) {
  const float cases[][2] = {{72000.0f, 0.5f}, {19800.0f, 0.5f}, {21600.0f, 0.25f}, {23400.0f, 0.0f},
                            {45000.0f, 0.0f}, {68400.0f, 0.0f}, {0.0f, 1.0f},      {86400.0f, 1.0f},
                            {16200.0f, 1.0f}, {75600.0f, 1.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(CBRG_Sky::StarVisibility(c[0]), c[1]) << c[0];
}

TEST(SkyTest, FlashShowsTwoPulsesThenIdles) {
  CBRG_Sky sky;
  sky.StartFlash(0, {1.0f, 2.0f, 3.0f}, 10.0f);
  float t = 10.0f;
  int peaks = 0;
  int lastState = 1;
  // Ends only when state and pulse are both 0, so state 0 with a pulse still pending does not stop
  // it. The limit of 200 steps of 0.01 caps the run at 2 seconds.
  for (int i = 0; i < 200 && !(sky.Flash(0).state == 0 && sky.Flash(0).pulse == 0 && i > 0); ++i) {
    t += 0.01f;
    sky.UpdateFlashes(t);
    // Counts changes from state 1 to 2, so a peak lasting several steps counts once.
    if (sky.Flash(0).state == 2 && lastState == 1) ++peaks;
    lastState = sky.Flash(0).state;
  }
  EXPECT_EQ(peaks, 2);
  EXPECT_EQ(sky.Flash(0).state, 0);
  EXPECT_EQ(sky.Flash(0).pulse, 0);
  // The two pulses take more than 0.86 seconds: 0.16 + 0.25 + 0.5, less 0.05 of tolerance.
  EXPECT_GT(t, 10.0f + 0.08f * 2 + 0.25f + 0.5f - 0.05f);
  EXPECT_EQ(sky.Flash(1).state, 0);
}

// View distances under 10000 are raised to 10000, so the fixed coordinates checked below hold for
// 9000 too.
TEST(SkyTest, SkirtBelowTenThousandIsTheSameAsTenThousand) {
  CBRG_Sky a, b;
  a.SetViewDistance(9000.0f);
  b.SetViewDistance(10000.0f);
  for (int i = 0; i < CBRG_Sky::kSkirtVertices; ++i) {
    EXPECT_FLOAT_EQ(a.Skirt()[i].x, b.Skirt()[i].x);
    EXPECT_FLOAT_EQ(a.Skirt()[i].z, b.Skirt()[i].z);
  }
  EXPECT_FLOAT_EQ(a.Skirt()[0].y, -11000.0f);
  EXPECT_FLOAT_EQ(a.Skirt()[17].z, 13000.0f);
  EXPECT_EQ(a.Skirt()[17].colour, 0x00FF0000u);
  EXPECT_EQ(a.Skirt()[9].colour, 0xFBFF0000u);
}

TEST(SkyTest, DomeRingsAndIndicesInRange) {
  CBRG_Sky sky;
  EXPECT_FLOAT_EQ(sky.Dome()[0].y, 13000.0f);
  EXPECT_FLOAT_EQ(sky.Dome()[1].z, 10000.0f);
  EXPECT_FLOAT_EQ(sky.Dome()[25].y, -2500.0f);
  // An index equal to the vertex count would already read past the vertex array.
  for (int i = 0; i < CBRG_Sky::kDomeIndices; ++i) EXPECT_LT(sky.DomeIndices()[i], CBRG_Sky::kDomeVertices);
  for (int i = 0; i < CBRG_Sky::kSkirtIndices; ++i) EXPECT_LT(sky.SkirtIndices()[i], CBRG_Sky::kSkirtVertices);
}

// Load drops running flashes even when it then fails for want of a renderer.
TEST(SkyTest, LoadWithoutRendererFailsAndClearsFlashes) {
  CBRG_Sky sky;
  sky.StartFlash(0, {}, 1.0f);
  SceneSkyDesc desc;
  EXPECT_EQ(sky.Load(desc), platform::E_FAIL);
  EXPECT_EQ(sky.Flash(0).state, 0);
  EXPECT_EQ(sky.Loaded(), 0);
}

struct SkySectionCase {
  const char* name;
  std::string text;
  const char* expected[4];
};

class SkySectionTest : public testing::TestWithParam<SkySectionCase> {};

TEST_P(SkySectionTest, ReadsTheFourTextureNames) {
  hx::test::TempDir dir;
  std::string path = dir.Write("Weather.ini", GetParam().text);
  // Left unset on purpose of the check: the reader has to fill all four names, with NONE where a
  // key or the section is absent.
  char names[4][256];
  CBRG_Sky::ReadSkySection(path.c_str(), names);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(names[i], GetParam().expected[i]) << i;
}

// Section and key names match in either case (Sky and sky, flash and FLASH). A name of 400
// characters is cut to fit its 256-byte buffer, terminator included.
const SkySectionCase kSkySections[] = {
    {"AllGiven",
     hx::test::IniText({{"Sky", {{"ring", "r.dds"}, {"sunflare", "s.dds"}, {"moonflare", "m.dds"}, {"flash", "f.dds"}}}}),
     {"r.dds", "s.dds", "m.dds", "f.dds"}},
    {"MissingKeysAreNone", hx::test::IniText({{"sky", {{"FLASH", "f.dds"}}}}), {"NONE", "NONE", "NONE", "f.dds"}},
    {"NoSection", "", {"NONE", "NONE", "NONE", "NONE"}},
    {"LongNameCut", hx::test::IniText({{"sky", {{"ring", std::string(400, 'a')}}}}),
     {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
      "NONE", "NONE", "NONE"}},
};
INSTANTIATE_TEST_SUITE_P(Sections, SkySectionTest, testing::ValuesIn(kSkySections),
                         [](const auto& info) { return std::string(info.param.name); });
