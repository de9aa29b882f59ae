// Rain and snow through the renderer on the recording device, with a seeded Rand15, a scripted
// collision and a recording sound interface: reading [Weather], starting and stopping, the sky
// darkening, lightning and thunder, landings, splashes and ripples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "foundation/Collision.h"
#include "foundation/Log.h"
#include "engine/mesh/Model.h"
#include "engine/world/Sky.h"
#include "engine/world/WaterManager.h"
#include "engine/world/Weather.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/LineLog.h"
#include "tests/common/WeatherIniWriter.h"
#include "tests/engine/world/WeatherTestSupport.h"
#include "tests/renderer/RendererTestSupport.h"

namespace {

using hx::test::RecordingWorldSound;
using hx::test::ScriptedGround;
using hx::test::WeatherHost;
using hx::test::WeatherIniDesc;

using CapturingLog = hx::test::LineLog;

// Three different ids, so that each recorded sound call, such as "stop 11", tells which sound it
// was for.
constexpr uint32_t kSnow = 11, kRain = 12, kThunder = 13;

// A complete [Weather] section with three different textures, giving three batches. "Rain.TGA" is
// written to disk as rain.tga, so loading also has to ignore case.
WeatherIniDesc FullIni() {
  WeatherIniDesc d;
  d.snowSound = kSnow;
  d.rainSound = kRain;
  d.thunderSound = kThunder;
  d.splash = "Textures/splash.tga";
  d.snow = "snow.tga";
  d.rain = "Rain.TGA";
  return d;
}

// Fixture for the weather logic. A test calls Init with an ini description, starts rain or snow
// and steps time with Frame; the results are read from the weather itself, the sky, the list of
// sound calls and the scripted ground. SetUp doesn't create the weather, so a test can change
// files or the host before Init.
class WeatherTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), 0);
    fileSystem.AddSearchDir(dir.Path().c_str());
    hx::test::TgaRecord tga;
    tga.width = tga.height = 4;
    tga.pixels.assign(4 * 4 * 4, 0xFF);
    // The splash is written both with and without its folder, so the ini cases can name it either
    // way.
    for (const char* name : {"splash.tga", "snow.tga", "rain.tga", "Textures/splash.tga"}) {
      dir.Write(name, hx::test::WriteTga(tga));
    }
    for (const char* name : {"opaque.ush", "alphanoz.ush", "flash.ush"}) dir.Write(name, "cull none\r\n");
    host.renderer = &renderer;
    host.collision = &ground;
    host.sky = &sky;
    host.log = &log;
    host.frameStep = 0.1f;
    renderer.SetViewMatrix(CBRG_Matrix());  // camera at the origin looking along +z
    // Spawn places, sizes and lightning depend on random numbers; the seed makes the counts below
    // repeatable.
    platform::SeedRand15(1234);
  }
  void TearDown() override {
    // Weather first, then the water it drops ripples on, then the renderer that both use.
    weather.reset();
    water.reset();
    RendererFixture::TearDown();
  }
  platform::HRESULT Init(const WeatherIniDesc& desc) {
    dir.Write("Weather.ini", hx::test::WriteWeatherIni(desc));
    return InitOnly();
  }
  // Init without writing the ini, for the case where there is no such file.
  platform::HRESULT InitOnly() {
    weather = std::make_unique<CBRG_Weather>();
    weather->SetWorkFolder(dir.Path().c_str());
    return weather->Init(&host);
  }
  void Frame() {
    host.time += host.frameStep;
    // Weather runs before water. The lake is then marked again, since a mark serves a single
    // Render, and rendering keeps it current for the drops of the next frame.
    weather->Update(CBRG_Vector3{0.0f, 0.0f, 0.0f}, host.time);
    if (water != nullptr) {
      water->MarkVisible(water->Surface(0));
      water->Render();
    }
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // A 2000 x 2000 lake over the spawn area at the given height.
  void Lake(float height) {
    water = std::make_unique<CBRG_WaterManager>();
    water->Init(&host);
    lakeMesh = std::make_unique<CBRG_Mesh>();
    auto* vertices = new StandardVertex[4]{};
    // Pairs of x and z: 1000 to each side of the camera and 2000 ahead of it. The index order
    // below is the one that faces up.
    const float corners[4][2] = {{-1000, 0}, {-1000, 2000}, {1000, 0}, {1000, 2000}};
    for (int k = 0; k < 4; ++k) {
      vertices[k].position[0] = corners[k][0];
      vertices[k].position[1] = height;
      vertices[k].position[2] = corners[k][1];
    }
    lakeMesh->SetGeometry(vertices, 4, new uint16_t[6]{0, 1, 2, 1, 3, 2}, 6);
    lakeObject = std::make_unique<CBRG_SceneObject>();
    ASSERT_EQ(water->AddSurfaceMesh(lakeObject.get(), *lakeMesh, nullptr), 0);
    // Connected to the host and rendered once at this point, so that the lake is already the
    // current surface when the first drop looks for water.
    host.water = water.get();
    water->MarkVisible(water->Surface(0));
    water->Render();
  }

  WeatherHost host;
  ScriptedGround ground;
  CBRG_Sky sky;
  CapturingLog log;
  std::unique_ptr<CBRG_Weather> weather;
  std::unique_ptr<CBRG_WaterManager> water;
  std::unique_ptr<CBRG_Mesh> lakeMesh;
  std::unique_ptr<CBRG_SceneObject> lakeObject;
};

// ---- Reading [Weather]

struct IniCase {
  // One ini and what Init must make of it: its result, the batches and sound calls, and which
  // kinds of weather can start afterwards. Kinds are tried even after a failed Init.
  const char* what;
  WeatherIniDesc desc;
  bool writeFile;
  platform::HRESULT result;
  int batches;                       // distinct batches made
  std::vector<std::string> sounds;   // sound calls made by Init
  bool snowStarts, rainStarts;
  const char* logged;                // part of the log, or empty
};

class WeatherIniTest : public WeatherTest, public testing::WithParamInterface<IniCase> {};

TEST_P(WeatherIniTest, ReadsSoundsAndBatchesAndStartsWhatItHas) {
  const IniCase& c = GetParam();
  platform::HRESULT result;
  if (c.writeFile) {
    result = Init(c.desc);
  } else {
    result = InitOnly();
  }
  EXPECT_EQ(result, c.result) << c.what;
  EXPECT_EQ(static_cast<int>(weather->BatchCount()), c.batches) << c.what;
  EXPECT_EQ(host.sound.calls, c.sounds) << c.what;
  if (c.logged[0] != '\0') {
    EXPECT_NE(log.All().find(c.logged), std::string::npos) << c.what << ": " << log.All();
  }
  // Snow is tried first and reset, so that rain starts from idle and neither answer depends on the
  // other.
  weather->StartSnow(300, 0);
  EXPECT_EQ(weather->IsSnowing(), c.snowStarts) << c.what;
  weather->Reset();
  weather->StartRain(300, 0);
  EXPECT_EQ(weather->IsRaining(), c.rainStarts) << c.what;
}

// The complete description with one field blanked, chosen through a member pointer, so that a case
// shows the effect of one missing key.
WeatherIniDesc Without(std::string WeatherIniDesc::*field) {
  WeatherIniDesc d = FullIni();
  d.*field = "";
  return d;
}
WeatherIniDesc With(std::string WeatherIniDesc::*field, std::string value) {
  WeatherIniDesc d = FullIni();
  d.*field = std::move(value);
  return d;
}
// Starts from an empty description unless full is set, so the ini holds little beyond the lines
// given. That allows keys and values the named fields can't express.
WeatherIniDesc Extra(std::vector<std::pair<std::string, std::string>> lines, bool full = false) {
  WeatherIniDesc d = full ? FullIni() : WeatherIniDesc{};
  d.extra = std::move(lines);
  return d;
}

// The order is checked too: snow, rain, thunder.
const std::vector<std::string> kAllSounds = {"load 11", "load 12", "load 13"};

// Sounds load before textures, so a missing texture still shows all three loads. Batches are made
// in the order splash, snow, rain and stop at the first failure: a bad snow name leaves 1 batch, a
// bad rain name 2. Rain needs both its own texture and the splash, snow just its own. An unknown
// sound id is tried but doesn't fail Init.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeatherIniTest,
    testing::Values(
        IniCase{"AllKeys", FullIni(), true, 0, 3, kAllSounds, true, true, ""},
        IniCase{"NoFileGivesDefaults", {}, false, 0, 0, {}, false, false, ""},
        IniCase{"NoSplashSnowStartsRainNever", Without(&WeatherIniDesc::splash), true, 0, 2, kAllSounds, true,
                false, ""},
        IniCase{"NoneInAnyCaseIsNoTexture", With(&WeatherIniDesc::rain, "nOnE"), true, 0, 2, kAllSounds, true,
                false, ""},
        IniCase{"SplashAndSnowShareOneBatchWhenTheShadersMatchCaseBlind", With(&WeatherIniDesc::snow, "SPLASH.tga"),
                true, 0, 2, kAllSounds, true, true, ""},
        IniCase{"AMissingTextureFailsInit", With(&WeatherIniDesc::snow, "missing.tga"), true, platform::E_FAIL, 1,
                kAllSounds, false, false, "missing.tga"},
        // A name past 255 characters is cut and so names no file.
        IniCase{"AnOverlongNameFailsInit", With(&WeatherIniDesc::rain, std::string(300, 'r') + ".tga"), true,
                platform::E_FAIL, 2, kAllSounds, true, false, "ERROR::"},
        IniCase{"ZeroAndUnreadableSoundIdsLoadNothing",
                Extra({{"snowsound", "snow"}, {"rainsound", "0"}, {"thundersound", ""}, {"rain", "rain.tga"}}), true,
                0, 1, {}, false, false, ""},
        IniCase{"AnUnknownSoundIdLoadsNothing", Extra({{"rainsound", "999999"}}), true, 0, 0,
                {"load 999999"}, false, false, ""},
        IniCase{"JunkLinesAndUnknownKeysAreSkipped",
                Extra({{"=", "="}, {"rain", "rain.tga"}, {"rainsplash", "splash.tga"}, {"\x01\xff", "x"}}), true, 0,
                2, {}, false, true, ""}));

TEST_F(WeatherTest, AMissingFlashShaderFailsInitAfterTheBatches) {
  std::remove(dir.File("flash.ush").c_str());
  EXPECT_EQ(Init(FullIni()), platform::E_FAIL);
  // The flash shader is loaded last, so all three batches already exist when it fails, and the
  // failure doesn't take them away.
  EXPECT_EQ(weather->BatchCount(), 3u);
  EXPECT_EQ(weather->FlashShader(), nullptr);
  EXPECT_NE(log.All().find("flash.ush"), std::string::npos) << log.All();
}

TEST_F(WeatherTest, InitPreparesThreeWhiteFlashQuads) {
  ASSERT_EQ(Init(FullIni()), 0);
  // Corner order of the quads: u changes first, then v.
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int q = 0; q < 3; ++q) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(weather->FlashQuad(q)[k].colour, 0xFFFFFFFFu);
      EXPECT_EQ(weather->FlashQuad(q)[k].ny, 1.0f);
      EXPECT_EQ(weather->FlashQuad(q)[k].u0, uv[k][0]);
      EXPECT_EQ(weather->FlashQuad(q)[k].v0, uv[k][1]);
    }
  }
}

// ---- Starting, sounds, intensity

struct StartCase {
  // A start of rain or snow, at once or gradual, and the exact sound calls it must make in order.
  const char* what;
  bool rain;
  int32_t immediate;
  std::vector<std::string> calls;
};

class WeatherStartTest : public WeatherTest, public testing::WithParamInterface<StartCase> {};

TEST_P(WeatherStartTest, StopsTheOtherSoundAndRestartsItsOwn) {
  ASSERT_EQ(Init(FullIni()), 0);
  // Drops the load calls made by Init so that the list holds just what the start does.
  host.sound.calls.clear();
  host.time = 7.0f;
  if (GetParam().rain) {
    weather->StartRain(300, GetParam().immediate);
  } else {
    weather->StartSnow(300, GetParam().immediate);
  }
  EXPECT_EQ(host.sound.calls, GetParam().calls);
  EXPECT_EQ(weather->CurrentBatch(), GetParam().rain ? weather->RainBatch() : weather->SnowBatch());
  EXPECT_EQ(weather->ActiveSplashBatch(), weather->SplashBatch());
  EXPECT_EQ(weather->CurrentBatch()->m_WorldSpace, 1);
  // The whole pool of 500 is free: no splash is carried into a new start.
  EXPECT_EQ(weather->FreeSplashes(), 500u);
  // Immediate rain darkens at once: 1 - 300 x 0.00125.
  EXPECT_FLOAT_EQ(weather->Brightness(), GetParam().rain && GetParam().immediate ? 0.625f : 1.0f);
}

// A start stops the other kind's sound, then replays its own. Only a gradual start adds a fade-in,
// 11 for rain and 3 for snow; an immediate one plays without it.
INSTANTIATE_TEST_SUITE_P(Kinds, WeatherStartTest,
                         testing::Values(StartCase{"Rain", true, 0, {"stop 11", "replay 12 1", "fadein 12 11"}},
                                         StartCase{"RainImmediate", true, 1, {"stop 11", "replay 12 1"}},
                                         StartCase{"Snow", false, 0, {"stop 12", "replay 11 1", "fadein 11 3"}},
                                         StartCase{"SnowImmediate", false, 1, {"stop 12", "replay 11 1"}}));

TEST_F(WeatherTest, StartRainWhileRainingOnlyChangesTheIntensityCutTo700) {
  ASSERT_EQ(Init(FullIni()), 0);
  weather->StartRain(300, 1);
  Frames(20);
  const int32_t active = weather->ActiveCount();
  ASSERT_GT(active, 0);
  const size_t calls = host.sound.calls.size();
  // A copy, not a reference, so it keeps the old values for the comparison below. Slots fill from
  // the top, so 299 is the first one used at intensity 300.
  const WeatherParticle first = weather->Particle(299);
  EXPECT_EQ(weather->StartRain(5000, 0), 0);
  EXPECT_EQ(weather->Intensity(), 700);
  EXPECT_EQ(weather->ActiveCount(), active);
  // An unmoved particle and an unchanged active count show that the second start didn't begin
  // again. No new sound call shows the same for the sound.
  EXPECT_EQ(weather->Particle(299).position[1], first.position[1]);
  EXPECT_EQ(host.sound.calls.size(), calls);
}

TEST_F(WeatherTest, SetIntensityWhileIdleReturnsZeroAndChangesNothing) {
  ASSERT_EQ(Init(FullIni()), 0);
  // The return value is the intensity now in force, so 0 while idle means that the request was
  // ignored and not stored for the next start.
  EXPECT_EQ(weather->SetIntensity(400), 0);
  EXPECT_EQ(weather->Intensity(), 0);
  EXPECT_FALSE(weather->IsPrecipitating());
  weather->StartSnow(100, 0);
  EXPECT_EQ(weather->SetIntensity(400), 400);
  // 700 is the upper limit; 701 is cut, not refused.
  EXPECT_EQ(weather->SetIntensity(701), 700);
  EXPECT_EQ(weather->Intensity(), 700);
}

TEST_F(WeatherTest, SoundFadeReachesRainAndThunderOrSnowOnceEach) {
  ASSERT_EQ(Init(FullIni()), 0);
  // While idle the fade isn't stored either, so the value stays at 1.
  weather->SetSoundFade(0.5f);  // idle: nothing
  EXPECT_FLOAT_EQ(weather->SoundFade(), 1.0f);
  weather->StartRain(100, 1);
  host.sound.calls.clear();
  weather->SetSoundFade(0.5f);
  // The same value a second time makes no sound calls, which is why the list holds one pair and
  // not two.
  weather->SetSoundFade(0.5f);
  EXPECT_EQ(host.sound.calls, (std::vector<std::string>{"fade 12 0.5", "fade 13 0.5"}));
  weather->StartSnow(100, 1);
  host.sound.calls.clear();
  weather->SetSoundFade(0.25f);
  // Snow has no thunder, so just the snow sound is faded.
  EXPECT_EQ(host.sound.calls, (std::vector<std::string>{"fade 11 0.25"}));
}

// ---- The frame

TEST_F(WeatherTest, TheSkyDarkensBeforeTheFirstParticle) {
  ASSERT_EQ(Init(FullIni()), 0);
  weather->StartRain(700, 0);
  // Each unit of intensity takes 0.00125 off the brightness, so full rain goes down to 0.125.
  // Drops may start once the brightness is within 0.2 of that, at 0.325.
  const float target = 1.0f - 700 * 0.00125f;
  int darkFrames = 0;
  float last = 1.0f;
  for (;;) {
    Frame();
    if (weather->Brightness() <= target + 0.2f) break;
    ++darkFrames;
    ASSERT_LT(darkFrames, 200);
    EXPECT_EQ(weather->ActiveCount(), 0) << darkFrames;
    EXPECT_EQ(weather->RainBatch()->m_Used, 0);
    EXPECT_LT(weather->Brightness(), last);
    // The sky gets the brightness plus a half, held at 1: a brightness of 0.9 still gives 1, while
    // 0.4 gives 0.9. The sky therefore starts to darken later than the weather value does.
    EXPECT_FLOAT_EQ(sky.m_WeatherLight, std::min(1.0f, weather->Brightness() + 0.5f));
    last = weather->Brightness();
  }
  // 0.9 down past 0.325 at 0.01 a frame; the first frame below starts the rain.
  EXPECT_NEAR(darkFrames, 58, 1);
  // The frame that crosses the limit already spawns its two drops.
  EXPECT_EQ(weather->ActiveCount(), 2);
  EXPECT_EQ(sky.m_WeatherActive, 1);
}

// What a drop meets on its way down and what must come of it: the ground or an object, the sky
// detail, a lake or none, and the number of drops spawned per frame.
struct LandingCase {
  const char* what;
  int object;
  uint32_t skyDetail;
  bool lake;
  int spawnsFirstFrame;
  bool splashes;
  bool ripples;
};

class WeatherLandingTest : public WeatherTest, public testing::WithParamInterface<LandingCase> {};

TEST_P(WeatherLandingTest, LandingsSplashRippleOrNothing) {
  const LandingCase& c = GetParam();
  ASSERT_EQ(Init(FullIni()), 0);
  // Detail, ground and lake are set before the first Frame because a drop looks for its landing
  // place when it spawns, not when it gets there.
  host.skyDetail = c.skyDetail;
  ground.object = c.object;
  if (c.lake) Lake(-200.0f);
  weather->StartRain(200, 1);
  Frame();
  EXPECT_EQ(weather->ActiveCount(), c.spawnsFirstFrame);
  EXPECT_EQ(ground.lastDir.y, -1.0f);
  EXPECT_EQ(ground.lastLength, 12500.0f);
  // Slots fill from the top, so with 200 drops the first one spawned is number 199.
  const WeatherParticle& p = weather->Particle(199);
  // Spawned 500 above the camera less up to 500, falling to the ground (-500) or the lake (-200).
  const float surface = c.lake && c.skyDetail < 2 ? -200.0f : -500.0f;
  // Where the drop starts less how far it will fall is where it lands. Random start heights cancel
  // out, so the same surface is expected for each drop.
  EXPECT_NEAR(p.position[1] - p.fullFall, surface, 0.5f) << c.what;
  EXPECT_EQ(p.state, 1);
  EXPECT_GE(p.size, 17.0f);
  EXPECT_LE(p.size, 23.0f);
  // The highest count is kept because a splash lasts half a second and may be gone again by the
  // last frame.
  uint32_t mostSplashes = 0;
  for (int i = 0; i < 60; ++i) {
    Frame();
    mostSplashes = std::max(mostSplashes, weather->LiveSplashes());
  }
  EXPECT_EQ(mostSplashes > 0, c.splashes) << c.what;
  EXPECT_EQ(water != nullptr && water->LiveRipples() > 0, c.ripples) << c.what;
  // Splashes move between the live and the free list, so the two counts must add up to 500 at any
  // time.
  EXPECT_EQ(weather->LiveSplashes() + weather->FreeSplashes(), 500u);
}

// The lake at -200 lies above the ground at -500, so drops meet it first and make ripples in place
// of splashes. Sky detail 2 spawns five drops a frame rather than two, but gives up splashes and
// ignores the lake, so those drops fall through to -500. Hitting an object ends a drop without a
// splash.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeatherLandingTest,
    testing::Values(LandingCase{"GroundSplashes", 0, 0, false, 2, true, false},
                    LandingCase{"AnObjectMakesNoSplash", 1, 0, false, 2, false, false},
                    LandingCase{"WaterMakesRipplesNotSplashes", 0, 0, true, 2, false, true},
                    LandingCase{"SkyDetail2SpawnsFiveWithoutSplashesOrWater", 0, 2, true, 5, false, false}));

TEST_F(WeatherTest, ASplashLivesHalfASecondThroughItsFourFrames) {
  ASSERT_EQ(Init(FullIni()), 0);
  weather->StartRain(1, 1);  // one drop: its next fall lands well after the splash
  host.frameStep = 0.05f;
  // Runs until the drop lands. The time of that frame is the splash's birth, from which the ages
  // below are counted.
  while (weather->LiveSplashes() == 0) {
    Frame();
    ASSERT_LT(host.time, 10.0f);
  }
  const float made = host.time;
  // First corner of each frame's quarter: frame = min(3, age x 8 rounded).
  const float corner[4][2] = {{0.5f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.5f}};
  for (;;) {
    const float age = host.time - made;
    if (age > 0.5f) break;
    ASSERT_EQ(weather->LiveSplashes(), 1u) << age;
    ASSERT_EQ(weather->SplashBatch()->m_Used, 1) << age;
    // Rounding moves the change of picture to the middle of each eighth: age 0.05 gives 0.4 and
    // frame 0, age 0.1 gives 0.8 and frame 1. Near the end 0.5 x 8 = 4 is held at the last frame,
    // 3.
    const int frame = std::min(3, static_cast<int>(std::lround(age * 8.0f)));
    EXPECT_EQ(weather->SplashBatch()->m_pVertices[0].uv[0], corner[frame][0]) << age;
    EXPECT_EQ(weather->SplashBatch()->m_pVertices[0].uv[1], corner[frame][1]) << age;
    // Two units above the landing point.
    EXPECT_NEAR(weather->SplashBatch()->m_pVertices[0].position[1] , -500.0f + 1.0f + 2.0f, 10.0f);
    Frame();
  }
  EXPECT_EQ(weather->LiveSplashes(), 0u);
  EXPECT_EQ(weather->SplashBatch()->m_Used, 0);
  EXPECT_EQ(weather->FreeSplashes(), 500u);
}

TEST_F(WeatherTest, SnowMakesNoGroundSplashAndSways) {
  ASSERT_EQ(Init(FullIni()), 0);
  weather->StartSnow(200, 1);
  // Snow uses states 3 and 4 where rain uses 1. Counting the fours shows that the second state
  // really occurs, since the check in the loop would also pass with threes alone.
  int fourth = 0;
  for (int f = 0; f < 150; ++f) {
    Frame();
    EXPECT_EQ(weather->LiveSplashes(), 0u);
    for (int i = 0; i < 200; ++i) {
      const WeatherParticle& p = weather->Particle(i);
      // State 0 is a slot not in use, whose size and speed mean nothing.
      if (p.state == 0) continue;
      ASSERT_TRUE(p.state == 3 || p.state == 4) << p.state;
      fourth += p.state == 4 ? 1 : 0;
      EXPECT_GE(p.size, 3.5f);
      EXPECT_LE(p.size, 10.5f);
      EXPECT_LE(p.fallSpeed, -90.0f);
      EXPECT_GE(p.fallSpeed, -179.0f);
    }
  }
  EXPECT_GT(fourth, 0);
  EXPECT_GT(weather->ActiveCount(), 0);
  EXPECT_GT(weather->SnowBatch()->m_Used, 0);
}

TEST_F(WeatherTest, SnowSharingTheSplashTextureKeepsItsFlakesAndSubmitsOnce) {
  WeatherIniDesc d = FullIni();
  // The folder is missing here and the case differs, yet the batch is shared: the full path isn't
  // compared.
  d.snow = "SPLASH.tga";  // the splash batch's texture and shader, case-blind
  ASSERT_EQ(Init(d), 0);
  ASSERT_EQ(weather->SnowBatch(), weather->SplashBatch());
  weather->StartSnow(200, 1);
  Frames(20);
  // Snow and splashes fill the same batch, so preparing the splashes must not wipe the flakes
  // already in it.
  EXPECT_GT(weather->SnowBatch()->m_Used, 0);
  renderer.BeginFrame(0, 0);
  const uint32_t items = renderer.Frame().itemCount;
  weather->Render();
  // One item, not two: a shared batch submitted once for the snow and once for the splashes would
  // draw the flakes twice.
  EXPECT_EQ(renderer.Frame().itemCount, items + 1);
}

// A rain intensity and whether lightning may come at it; 499 and 500 are the two sides of the
// limit.
struct LightningCase {
  int32_t intensity;
  bool flashes;
};

class WeatherLightningTest : public WeatherTest, public testing::WithParamInterface<LightningCase> {};

TEST_P(WeatherLightningTest, OnlyFrom500) {
  ASSERT_EQ(Init(FullIni()), 0);
  weather->StartRain(GetParam().intensity, 1);
  host.frameStep = 0.05f;
  bool flashed = false;
  // Bolts come at random, so up to 150 s of rain are run and the loop ends at the first flash. For
  // 499 the whole time must pass without one.
  for (int i = 0; i < 3000 && !flashed; ++i) {
    Frame();
    // Frame updates the weather alone, so the test has to move the sky's flashes on itself.
    sky.UpdateFlashes(host.time);
    flashed = sky.Flash(0).state != 0;
  }
  EXPECT_EQ(flashed, GetParam().flashes);
  if (flashed) {
    EXPECT_EQ(sky.Flash(0).position.y, 1110.0f);
    EXPECT_EQ(weather->BoltPosition().y, 1110.0f);
    EXPECT_LE(std::abs(weather->BoltPosition().x), 3000.0f);
    // At least 1300 ahead of the camera; together with x within 3000 to either side this keeps
    // bolts in front of it.
    EXPECT_GE(weather->BoltPosition().z, 4300.0f - 3000.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Intensities, WeatherLightningTest,
                         testing::Values(LightningCase{499, false}, LightningCase{500, true}));

TEST_F(WeatherTest, ThunderFollowsABoltByAQuarterSecondAndNeverRestartsWhilePlaying) {
  ASSERT_EQ(Init(FullIni()), 0);
  weather->StartRain(500, 1);
  // Set before the thunder plays, because the replayed sound must be given the current fade again.
  // That is the last call checked below.
  weather->SetSoundFade(0.75f);
  host.frameStep = 0.02f;
  float boltAt = 0.0f;
  int thunders = 0;
  for (int i = 0; i < 200000 && thunders == 0; ++i) {
    Frame();
    sky.UpdateFlashes(host.time);
    // Remembered while the bolt is pending, as BoltStart goes back to -1 in the frame that plays
    // the thunder.
    if (weather->BoltStart() > 0.0f) boltAt = weather->BoltStart();
    thunders = host.sound.Count("replay 13 0");
    if (thunders == 0) {
      // As long as no thunder has come, a pending bolt may not be older than a quarter second. The
      // small extra allows for float rounding.
      ASSERT_TRUE(boltAt == 0.0f || host.time - boltAt <= 0.25f + 1e-4f) << "late thunder";
    }
  }
  ASSERT_EQ(thunders, 1);
  EXPECT_GT(host.time - boltAt, 0.25f - 1e-4f);
  // Thunder is tested once a frame, so it can come up to one step of 0.02 s late.
  EXPECT_LE(host.time - boltAt, 0.25f + 0.02f + 1e-4f);
  EXPECT_EQ(host.sound.calls.back(), "fade 13 0.75");
  EXPECT_EQ(weather->BoltStart(), -1.0f);
  // While the thunder plays, later bolts restart nothing.
  host.sound.playing = 1;
  int bolts = 0;
  for (int i = 0; i < 200000 && bolts < 2; ++i) {
    const float before = weather->BoltStart();
    Frame();
    sky.UpdateFlashes(host.time);
    // A change from a positive start time to -1 means that a bolt's thunder came due. Two of these
    // must pass while the replay count stays at the 1 from before.
    if (before > 0.0f && weather->BoltStart() == -1.0f) ++bolts;
  }
  EXPECT_EQ(bolts, 2);
  EXPECT_EQ(host.sound.Count("replay 13 0"), 1);
}

TEST_F(WeatherTest, AStopEndsWithTheSkyBackAndTheThunderFaded) {
  ASSERT_EQ(Init(FullIni()), 0);
  weather->StartRain(400, 1);
  Frames(100);
  ASSERT_GE(weather->ActiveCount(), 30);
  // Just the rain sound fades at the moment of the stop. The thunder's fade comes during the
  // frames that follow and is checked at the end.
  host.sound.calls.clear();
  weather->StopPrecipitation();
  EXPECT_EQ(host.sound.calls, std::vector<std::string>{"fadeout 12 2"});
  EXPECT_EQ(weather->Stopping(), 1);
  int32_t active = weather->ActiveCount();
  int frames = 0;
  // Rain counts as falling until the last drop has landed and the sky is bright again, so the loop
  // waits for the weather's own end. The cap of 2000 frames, 200 s, prevents a hang.
  while (weather->IsPrecipitating()) {
    Frame();
    ASSERT_LT(++frames, 2000);
    // No particle starts while stopping.
    EXPECT_LE(weather->ActiveCount(), active);
    active = weather->ActiveCount();
  }
  EXPECT_EQ(weather->Brightness(), 1.0f);
  EXPECT_EQ(weather->ActiveCount(), 0);
  EXPECT_EQ(weather->Stopping(), 0);
  EXPECT_EQ(weather->ActiveSplashBatch(), nullptr);
  EXPECT_EQ(sky.m_WeatherActive, 0);
  EXPECT_GE(host.sound.Count("fadeout 13 2"), 1);
  // From idle a new start runs again.
  weather->StartRain(100, 1);
  EXPECT_TRUE(weather->IsRaining());
}

TEST_F(WeatherTest, AStartDuringAStopBeginsAnew) {
  ASSERT_EQ(Init(FullIni()), 0);
  weather->StartRain(400, 1);
  Frames(30);
  weather->StopPrecipitation();
  Frames(20);
  // The counter is 1 right after the stop and rises over the frames, so a value above 1 shows that
  // the stop is well under way.
  ASSERT_GT(weather->Stopping(), 1);
  weather->StartRain(300, 1);
  // The new start cancels the stop and throws away the drops still falling, where a start during
  // normal rain would keep them.
  EXPECT_EQ(weather->Stopping(), 0);
  EXPECT_EQ(weather->ActiveCount(), 0);
  EXPECT_EQ(weather->Intensity(), 300);
  Frame();
  EXPECT_EQ(weather->ActiveCount(), 2);
}

TEST_F(WeatherTest, ResetReturnsToIdleAndStopsEverySound) {
  ASSERT_EQ(Init(FullIni()), 0);
  weather->StartRain(700, 1);
  Frames(10);
  host.sound.calls.clear();
  weather->Reset();
  EXPECT_EQ(host.sound.calls, (std::vector<std::string>{"stop 12", "stop 11", "stop 13"}));
  EXPECT_FALSE(weather->IsPrecipitating());
  EXPECT_EQ(weather->ActiveCount(), 0);
  EXPECT_EQ(weather->Brightness(), 1.0f);
  EXPECT_EQ(weather->RainBatch()->m_Used, 0);
  // Each spawn casts a ray for its landing place, so an unchanged ray count over five frames shows
  // that nothing spawns after the reset.
  const int rays = ground.rays;
  Frames(5);
  EXPECT_EQ(ground.rays, rays);
  host.sound.calls.clear();
  weather->Release();
  // Release hands the three sounds back with one cache call each, in the same order in which Reset
  // stops them.
  EXPECT_EQ(host.sound.calls, (std::vector<std::string>{"cache 12", "cache 11", "cache 13"}));
  EXPECT_EQ(weather->FlashShader(), nullptr);
}

TEST_F(WeatherTest, RenderSubmitsTheBatchesThenTheCameraAndIdentityMatrices) {
  ASSERT_EQ(Init(FullIni()), 0);
  weather->StartRain(300, 1);
  Frames(40);
  // The same time again with another camera position: no time passes for the drops, and the
  // position that Render must use becomes recognisable.
  weather->Update(CBRG_Vector3{10.0f, 20.0f, 30.0f}, host.time);
  ASSERT_GT(weather->RainBatch()->m_Used, 0);
  renderer.BeginFrame(0, 0);
  const uint32_t items = renderer.Frame().itemCount;
  weather->Render();
  // At least one, because splashes may be alive at this point and add a second batch.
  EXPECT_GE(renderer.Frame().itemCount, items + 1);
  const auto& world = renderer.Frame().world;
  ASSERT_GE(world.Count(), 2u);
  // The last two world matrices are looked at from the end, as earlier submissions may add their
  // own. Row 3 holds the translation, here the camera position from the last Update.
  const CBRG_Vector3 at = world[world.Count() - 2].GetRow(3);
  EXPECT_EQ(at.x, 10.0f);
  EXPECT_EQ(at.y, 20.0f);
  EXPECT_EQ(at.z, 30.0f);
  // The identity must come last, so that whatever is drawn next without setting a matrix isn't
  // moved to the camera.
  CBRG_Matrix identity;
  identity.SetIdentity();
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(world[world.Count() - 1].m[r][c], identity.m[r][c]);
  }
}

}  // namespace
