// The engine on a recording device: the start with its log texts and fatal steps, the frame
// step, sway, day clock and view-distance commands, gamma, screenshots, scene switch and
// device loss.
#include <gtest/gtest.h>

#include "tests/common/ModelFiles.h"

#include <algorithm>
#include <cstring>

#include "engine/world/PortalScene.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/sound/Sound.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/common/AudioSamples.h"
#include "tests/common/RefusedThreadStart.h"
#include "tests/engine/world/PortalTestSupport.h"
#include "tools/writers/PlacedObjectWriters.h"
#include "tools/writers/WorldWriters.h"
#include "tools/writers/CharacterWriters.h"

namespace {

using hx::test::EngineFixture;
using hx::test::FakeScene;
using platform::E_FAIL;
using platform::S_OK;
using platform::gfx::RecordingDirect3D;
using platform::gfx::RecordingScript;

class EngineTest : public EngineFixture {
 protected:
  platform::HRESULT StartRecording(RecordingScript script = RecordingScript::Default()) {
    d3d = new RecordingDirect3D(std::move(script));
    return Start([this] {
      d3d->AddRef();
      return d3d;
    });
  }
  void TearDown() override {
    EngineFixture::TearDown();
    if (d3d != nullptr) d3d->Release();
  }
  platform::gfx::RecordingDevice* Device() const { return d3d->LastDevice(); }
  bool LogHas(const std::string& text) const { return EngineLog().find(text) != std::string::npos; }
  bool ConsoleHas(const std::string& text) const {
    for (const std::string& line : ConsoleLines())
      if (line == text) return true;
    return false;
  }
  void Frame(uint32_t ms) {
    Advance(ms);
    engine->Update();
  }

  RecordingDirect3D* d3d = nullptr;
};

TEST_F(EngineTest, StartLogsEachStepWithItsTexts) {
  ASSERT_EQ(StartRecording(), S_OK) << EngineLog();
  const std::string log = EngineLog();
  EXPECT_EQ(log.rfind("->Brisgale Engine Build 138, Started: ", 0), 0u) << log;
  for (const char* text :
       {"->Initializing...\n->Initializing Subsystem...\n->\tInitializing Renderer...->DONE!\n",
        "->\tRenderer Initialization time = ",
        "->Subsystem Initialization Completed!\n\n", "->Sound list loaded!\n->VFX list loaded!\n",
        // The PC types name no item list of their own: each warns, the start goes on.
        "->PC type list loaded!\n->NPC type list loaded!\n->WARNING:: Failed to load PC Itemlist ()!\n",
        "->WARNING:: Failed to load PC Itemlist ()!\n->Item type lists loaded!\n",
        "->Game Obj type list loaded!\n->Decal type list loaded!\n->WARNING:: Failed to read fog list!\n",
        "->ERROR:: Failed to initialize weather system!->\n->Initialization time = "}) {
    EXPECT_NE(log.find(text), std::string::npos) << text << "\nin\n" << log;
  }
  // With a sound device (ALSOFT_DRIVERS=null) its name is logged; without one the start says
  // so and goes on silent.
  const bool haveDevice = platform::SoundDevice::Open() != nullptr;
  const char* soundText = haveDevice ? "->\tInitializing Sound System...->\n\t\tSound Card Name: "
                                     : "->\tInitializing Sound System...->\n\t\tERROR:: Failed to Initialize Sound System!\n->DONE!\n";
  EXPECT_NE(log.find(soundText), std::string::npos) << log;
  EXPECT_EQ(log.find("Failed to Initialize Sound System") == std::string::npos, haveDevice) << log;
  // Every message goes to the console too, as one line each.
  EXPECT_TRUE(ConsoleHas("->Sound list loaded! "));
  EXPECT_NE(engine->Console().Commands().Find("GAMMA"), nullptr);
  EXPECT_EQ(engine->RendererRequest().backBufferFormat, platform::gfx::D3DFMT_X8R8G8B8);
  EXPECT_EQ(engine->RendererRequest().renderStages, 15);
  EXPECT_FLOAT_EQ(engine->DayClock().m_TimeOfDay, 0.0f);
  engine->UpdateDayClock();
  EXPECT_FLOAT_EQ(engine->DayClock().m_TimeOfDay, 21600.0f);
  EXPECT_FLOAT_EQ(engine->m_Gamma, 0.5f);
  EXPECT_FLOAT_EQ(engine->Sun().m_Position[1], -20000.0f);
  EXPECT_FLOAT_EQ(engine->Moon().m_Position[1], 20000.0f);
  EXPECT_EQ(game.m_pEngine, engine.get());
  EXPECT_EQ(game.m_pHandlePool, &engine->HandlePool());
}

// The system gives the sound device no service thread: the start goes on, the engine log
// names the reason and the engine runs silent.
TEST_F(EngineTest, ASoundDeviceWhoseThreadCannotStartLeavesTheEngineRunningSilent) {
  if (platform::SoundDevice::Open() == nullptr) GTEST_SKIP() << "no sound device";
  hx::test::RefusedThreadStart refused({"sound service"});
  ASSERT_EQ(StartRecording(), S_OK) << EngineLog();
  EXPECT_EQ(refused.Refused(), 1);
  const std::string log = EngineLog();
  EXPECT_NE(log.find("->ERROR: The sound device cannot open: its service thread cannot start ("), std::string::npos)
      << log;
  EXPECT_NE(log.find("->\n\t\tERROR:: Failed to Initialize Sound System!\n->DONE!\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Sound Card Name"), std::string::npos) << log;
  EXPECT_EQ(engine->Audio().m_SoundDisabled, 1);
  EXPECT_EQ(engine->Audio().m_MusicDisabled, 1);
  EXPECT_EQ(engine->Audio().Device(), nullptr);
  EXPECT_EQ(engine->Audio().PlaySound(0, 0.0f, CBRG_Vector3(), 0x01), nullptr);
  Frame(50);
  Frame(50);
}

struct FatalStep {
  const char* removed;
  const char* lastLine;
};
void PrintTo(const FatalStep& s, std::ostream* os) { *os << s.removed; }

class EngineFatalStepTest : public EngineTest, public ::testing::WithParamInterface<FatalStep> {};

TEST_P(EngineFatalStepTest, MissingFileStopsTheStartWithItsMessage) {
  ASSERT_TRUE(platform::DeleteFileA(dir.File(GetParam().removed).c_str()));
  EXPECT_EQ(StartRecording(), E_FAIL);
  const std::string log = EngineLog();
  ASSERT_GE(log.size(), std::strlen(GetParam().lastLine));
  EXPECT_EQ(log.substr(log.size() - std::strlen(GetParam().lastLine)), GetParam().lastLine) << log;
  // A frame of the half-started engine does no harm; the destructor releases what started.
  engine->m_StatisticsLevel = 2;
  engine->OnChar(nullptr, '`');
  Frame(16);
  EXPECT_EQ(game.updates.size(), 1u);
}

const FatalStep kFatalSteps[] = {
    {"Shaders/shader.shd", "->Failed to initialize shader!\n"},
    {"iarial.fnt", "->ERROR:: Cannot initialize console system!\n"},
    {"VFXList.txt", "->ERROR:: Cannot load VFX list! (VFXList.txt)\n"},
    {"PCList.txt", "->ERROR:: Cannot load PC type list! (PCList.txt)\n"},
    {"NPCList.txt", "->ERROR:: Cannot load NPC type list! (NPCList.txt)\n"},
    {"GameObjL.txt", "->ERROR:: Cannot load Game Obj type list! (GameObjL.txt)\n"},
};
INSTANTIATE_TEST_SUITE_P(Files, EngineFatalStepTest, ::testing::ValuesIn(kFatalSteps));

struct CapsCase {
  const char* name;
  void (*change)(RecordingScript&);
  const char* line;  // empty: failure without a line
};
void PrintTo(const CapsCase& c, std::ostream* os) { *os << c.name; }

class EngineCapsTest : public EngineTest, public ::testing::WithParamInterface<CapsCase> {};

TEST_P(EngineCapsTest, MissingCapabilityRefusesTheDevice) {
  RecordingScript script = RecordingScript::Default();
  GetParam().change(script);
  std::vector<std::string> boxes;
  platform::SetMessageBoxSink([&](const char* text, const char* caption, platform::UINT) {
    boxes.push_back(std::string(caption) + "|" + text);
    return platform::IDOK;
  });
  EXPECT_EQ(StartRecording(std::move(script)), E_FAIL);
  platform::SetMessageBoxSink(nullptr);
  const std::string log = EngineLog();
  if (GetParam().line[0] != '\0') {
    EXPECT_NE(log.find(GetParam().line), std::string::npos) << log;
  }
  EXPECT_NE(log.find("->ERROR:: The selected Graphics Device does not support the required features for this "
                     "program to run!\n"),
            std::string::npos);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Kelvane\x99|Your Graphics card does not meet the minimum requirement", 0), 0u);
}

const CapsCase kCapsCases[] = {
    {"width", [](RecordingScript& s) { s.adapters[0].halCaps.MaxTextureWidth = 512; },
     "->ERROR: 3D Device, Texture Width supported is only = 512 \n"},
    {"height", [](RecordingScript& s) { s.adapters[0].halCaps.MaxTextureHeight = 256; },
     "->ERROR: 3D Device, Texture Height supported is only = 256 \n"},
    {"square", [](RecordingScript& s) { s.adapters[0].halCaps.TextureCaps |= platform::gfx::D3DPTEXTURECAPS_SQUAREONLY; },
     "->ERROR: 3D Device, Support only square texture\n"},
    {"alpha", [](RecordingScript& s) { s.adapters[0].halCaps.TextureCaps &= ~platform::gfx::D3DPTEXTURECAPS_ALPHA; },
     "->ERROR: 3D Device, Does not support Texture with Alpha\n"},
    {"mipmap", [](RecordingScript& s) { s.adapters[0].halCaps.TextureCaps &= ~platform::gfx::D3DPTEXTURECAPS_MIPMAP; },
     "->ERROR: 3D Device, Does not support MipMap Texture\n"},
    {"argb", [](RecordingScript& s) { s.refusedFormats.push_back({0, platform::gfx::D3DFMT_A8R8G8B8}); },
     "->ERROR: 3D Device, Does not support D3DFMT_A8R8G8B8 texture format\n"},
    {"xrgb", [](RecordingScript& s) { s.refusedFormats.push_back({0, platform::gfx::D3DFMT_X8R8G8B8}); },
     "->ERROR: 3D Device, Does not support D3DFMT_X8R8G8B8 texture format\n"},
    {"nullReference", [](RecordingScript& s) { s.adapters[0].halCaps.DeviceType = platform::gfx::D3DDEVTYPE_NULLREF; },
     "->ERROR: 3D Device is a NULLREFERENCE\n"},
    {"stages", [](RecordingScript& s) { s.adapters[0].halCaps.MaxSimultaneousTextures = 1; }, ""},
};
INSTANTIATE_TEST_SUITE_P(Caps, EngineCapsTest, ::testing::ValuesIn(kCapsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The destructor frees the handles, removes the scene and unloads both scene objects, then
// writes its four lines in order (the character and effect caches' two each between) as the engine log's last
// text.
TEST_F(EngineTest, DestructorReleasesInOrderAndWritesItsFourLines) {
  ASSERT_EQ(StartRecording(), S_OK);
  UseFakeScenes();
  const int landscapeUnloads = landscape.unloads, portalUnloads = portal.unloads;
  const size_t startLog = EngineLog().size();
  engine.reset();
  const std::string tail = EngineLog().substr(startLog);
  EXPECT_EQ(tail,
            "->Removing Sky...\n->Removing Characters...\n->Clearing characters cache...->Done!\n"
            "->Clearing VFX cache...->Done!\n->Clearing Audio...\n"
            "->Engine Destructor Completed!\n");
  EXPECT_GT(landscape.unloads, landscapeUnloads);
  EXPECT_GT(portal.unloads, portalUnloads);
}

TEST_F(EngineTest, FrameStepDrawsThenCallsTheGameAndCapsTheStep) {
  ASSERT_EQ(StartRecording(), S_OK);
  Frame(16);
  Frame(500);
  EXPECT_EQ(game.updates, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(game.renders, (std::vector<int32_t>{10, 10}));
  EXPECT_FLOAT_EQ(engine->FrameTimer().m_Step, 0.075f);
  EXPECT_FLOAT_EQ(engine->FrameTimer().m_GameTime, 0.016f + 0.075f);
  EXPECT_GE(Device()->CountCalls("Present"), 2u);
}

TEST_F(EngineTest, SwayFollowsItsTargetAndPhaseAdvancesWithTheStep) {
  ASSERT_EQ(StartRecording(), S_OK);
  Enter("SWAY 2");
  Frame(50);  // draws at game time 0, then the timer reaches 0.05
  EXPECT_FLOAT_EQ(engine->SwayFactor().m_value, 1.0f);
  Frame(50);  // draws at 0.05: 1 + 0.05 * (2 - 1) * 0.5
  EXPECT_FLOAT_EQ(engine->SwayFactor().m_value, 1.025f);
  EXPECT_FLOAT_EQ(engine->SwayPhase(), 0.05f);
  Enter("SWAY");
  EXPECT_TRUE(ConsoleHas("->Sway Factor = 1.025000"));
  // An alternate target holds for its seconds of game time.
  Enter("SWAYTEMP 0 10");
  Frame(50);
  EXPECT_LT(engine->SwayFactor().m_value, 1.025f);
}

TEST_F(EngineTest, DayClockCommandsSetTheHourAndTheSpeed) {
  ASSERT_EQ(StartRecording(), S_OK);
  Enter("SETTIME 12.5");
  EXPECT_FLOAT_EQ(engine->DayClock().m_TimeOfDay, 45000.0f);
  EXPECT_EQ(engine->DayClock().m_DayCounter, 0u);
  Enter("TIMESPEED 100");
  EXPECT_NEAR(engine->DayClock().m_TimeOfDay, 45000.0f, 0.01f);
  Advance(1000);
  engine->UpdateDayClock();
  EXPECT_NEAR(engine->DayClock().m_TimeOfDay, 45100.0f, 0.01f);
  Enter("TIMESPEED 0");  // refused: the clock keeps its speed
  EXPECT_FLOAT_EQ(engine->DayClock().m_TimeSpeed, 100.0f);
}

TEST_F(EngineTest, SkyKeepsItsPhaseUntilTheClockPassesNoon) {
  ASSERT_EQ(StartRecording(), S_OK);  // 6:00 at speed 2000
  Frame(16);
  Frame(16);
  EXPECT_EQ(engine->DayClock().m_DayCounter, 0u);
  EXPECT_EQ(engine->Sky().m_Phase, 2u);
  Frame(11000);  // past noon: day 1, phase 1 / 2
  EXPECT_EQ(engine->DayClock().m_DayCounter, 1u);
  EXPECT_EQ(engine->Sky().m_Phase, 0u);
  engine->Sky().m_Phase = 5;
  Frame(16);
  EXPECT_EQ(engine->Sky().m_Phase, 5u);
}

struct ViewDistanceCase {
  int32_t sceneKind;  // -1: no scene
  float fogEnd;
  const char* line;
  float expected;
};
void PrintTo(const ViewDistanceCase& c, std::ostream* os) { *os << c.sceneKind << " " << c.line; }

class EngineViewDistanceTest : public EngineTest, public ::testing::WithParamInterface<ViewDistanceCase> {};

TEST_P(EngineViewDistanceTest, DistanceIsClamped) {
  ASSERT_EQ(StartRecording(), S_OK);
  UseFakeScenes();
  if (GetParam().sceneKind >= 0) {
    portal.m_FogEnd = landscape.m_FogEnd = GetParam().fogEnd;
    const uint8_t data[1] = {static_cast<uint8_t>(GetParam().sceneKind)};
    ASSERT_EQ(engine->LoadScene("test.scn", data, 1), S_OK);
  }
  Enter(GetParam().line);
  EXPECT_FLOAT_EQ(engine->m_ViewDistance, GetParam().expected);
  EXPECT_FLOAT_EQ(engine->Sky().ViewDistance(), std::max(GetParam().expected - 3000.0f, 10000.0f));
  EXPECT_FLOAT_EQ(engine->LODModels().m_RenderDistance, GetParam().expected - 2000.0f);
  if (GetParam().sceneKind >= 0) {
    const FakeScene& scene = GetParam().sceneKind == 0 ? landscape : portal;
    EXPECT_FLOAT_EQ(scene.viewDistance, GetParam().expected);
  }
  engine->RemoveScene();
}

const ViewDistanceCase kViewDistanceCases[] = {
    {-1, 0.0f, "VIEWDIST 60000", 50000.0f}, {-1, 0.0f, "VIEWDIST 10000", 15000.0f},
    {-1, 0.0f, "VIEWDIST 20000", 20000.0f}, {2, 0.0f, "VIEWDIST 10000", 25500.0f},
    {2, 0.0f, "VIEWDIST 30000", 30000.0f},  {1, 32000.0f, "VIEWDIST 20000", 32000.0f},
    {0, 32000.0f, "VIEWDIST 20000", 20000.0f},
};
INSTANTIATE_TEST_SUITE_P(Clamps, EngineViewDistanceTest, ::testing::ValuesIn(kViewDistanceCases));

TEST_F(EngineTest, GammaRampIsIdentityAtHalfAndSaturatesAtOne) {
  ASSERT_EQ(StartRecording(), S_OK);
  platform::gfx::D3DGAMMARAMP ramp{};
  engine->SetGamma(0.5f);
  Device()->GetGammaRamp(0, &ramp);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp.red[i], i * 257) << i;
  Enter("GAMMA 1.0");
  Device()->GetGammaRamp(0, &ramp);
  EXPECT_EQ(ramp.green[0], 10000);
  EXPECT_LT(ramp.blue[216], 65535);
  for (int i = 217; i < 256; ++i) EXPECT_EQ(ramp.red[i], 65535) << i;
  EXPECT_TRUE(ConsoleHas("->Current gamma change to = 1.000000"));
  Enter("GAMMA");
  EXPECT_TRUE(ConsoleHas("->Current gamma value is = 1.000000"));
  Enter("GAMMA 0");
  Device()->GetGammaRamp(0, &ramp);
  EXPECT_EQ(ramp.red[0], 0);
  EXPECT_EQ(ramp.red[255], 65535 - 10000);
}

TEST_F(EngineTest, ScreenshotTakesTheFirstFreeNumber) {
  ASSERT_EQ(StartRecording(), S_OK);
  dir.Write("Screenshots/scr000.jpg", "x");
  dir.Write("Screenshots/scr001.jpg", "x");
  engine->Update();
  char name[64] = {};
  ASSERT_EQ(engine->TakeScreenshot(name, sizeof(name)), S_OK);
  EXPECT_STREQ(name, ".\\Screenshots\\scr002.jpg");
  EXPECT_GT(platform::GetFileSize(dir.File("Screenshots/scr002.jpg").c_str()), 100);
  EXPECT_TRUE(ConsoleHas("->Screenshot taken!"));
  // The name is not copied into a buffer too small for it.
  char small[8] = "keep";
  Enter("SCREENSHOT");
  ASSERT_EQ(engine->TakeScreenshot(small, sizeof(small)), S_OK);
  EXPECT_STREQ(small, "keep");
  EXPECT_TRUE(platform::FileExists(dir.File("Screenshots/scr004.jpg").c_str()));
}

TEST_F(EngineTest, SceneLoadSwitchesToTheSceneOfItsKindAndRemovalClearsIt) {
  ASSERT_EQ(StartRecording(), S_OK);
  UseFakeScenes();
  dir.Write("town.scn", std::string(1, '\x02'));
  ASSERT_EQ(engine->LoadScene("town.scn", nullptr, 0), S_OK);
  EXPECT_EQ(engine->CurrentScene(), &portal);
  EXPECT_EQ(portal.loads, 1);
  EXPECT_EQ(engine->m_bSceneHidden, 0);
  EXPECT_FLOAT_EQ(engine->m_ViewDistance, 25500.0f);
  EXPECT_EQ(engine->Water().ReflectionMode(), 1);
  const std::string log = EngineLog();
  EXPECT_NE(log.find("->\n->Loading scene file (town.scn)\n"), std::string::npos);
  EXPECT_NE(log.find("->Done Loading Scene File!\n->\nScene loading time = "), std::string::npos);
  EXPECT_NE(log.find("->Memory Report...\n->...Physical Memory = "), std::string::npos);
  ASSERT_GE(game.progress.size(), 3u);
  EXPECT_EQ(game.progress.front(), "(null) 0 0");
  EXPECT_EQ(game.progress.back(), "(null) -1 0");
  EXPECT_EQ(game.progress[game.progress.size() - 2], " -1 100");

  engine->RemoveScene();
  EXPECT_EQ(engine->CurrentScene(), nullptr);
  EXPECT_NE(EngineLog().find("->Removing Scene...\n->...Clearing Sound...\n->...Clearing Waters\n"),
            std::string::npos);
  EXPECT_NE(EngineLog().find("->...Clearing Scene\n->Removing Scene Done! ("), std::string::npos);
}

// A portal scene that places a pond and then breaks in its collision chunk leaves no water
// surface behind: the next load releases the pond's model, and a good scene after 40 other
// models were loaded and released sets its reflection over its own surfaces only.
TEST_F(EngineTest, AFailedSceneLoadClearsTheWaterSurfacesItPlaced) {
  ASSERT_EQ(StartRecording(), S_OK);
  engine->FileSystem().AddSearchDir(dir.Path().c_str());
  dir.Write("pond.brm", hx::test::AsString(hx::data::WriteBrm(hx::test::QuadModel())));
  hx::data::ModelRecordDesc pond;
  pond.object = "pond";
  pond.model = "pond.brm";
  pond.flags = 0x10;
  hx::test::PortalSceneDesc broken = hx::test::TwoRooms();
  broken.after.push_back({kChunkModels, hx::data::WriteModelChunk({pond}, 15)});
  broken.after.push_back({kChunkCollisionMesh, {1, 2, 3}});
  dir.Write("broken.scn", hx::test::AsString(broken.Write()));
  ASSERT_EQ(engine->LoadScene("broken.scn", nullptr, 0), E_FAIL);
  EXPECT_EQ(engine->Water().SurfaceCount(), 0u);

  for (int i = 0; i < 40; ++i) {
    const std::string name = "m" + std::to_string(i) + ".brm";
    dir.Write(name, hx::test::AsString(hx::data::WriteBrm(hx::test::QuadModel())));
    CBRG_Matrix at;
    at.SetTranslation(static_cast<float>(i), 0, 0);
    GORecord* record = engine->GameObjects().LoadGO(name.c_str(), at, 0);
    ASSERT_NE(record, nullptr) << name;
  }
  engine->GameObjects().ReleaseAll();

  hx::test::PortalSceneDesc good = hx::test::TwoRooms();
  pond.object = "lake";
  good.after.push_back({kChunkModels, hx::data::WriteModelChunk({pond}, 15)});
  dir.Write("good.scn", hx::test::AsString(good.Write()));
  ASSERT_EQ(engine->LoadScene("good.scn", nullptr, 0), S_OK) << EngineLog();
  ASSERT_EQ(engine->Water().SurfaceCount(), 1u);
  EXPECT_EQ(engine->Water().ReflectionMode(), 1);
}

// A tenth of a second of a 440 Hz tone as a wave file.
std::string ShortWave() {
  return testaudio::WaveImage(1, 1, 22050, 16, testaudio::Pcm16(testaudio::Tone16(22050, 2205, 440.0, 0.5)));
}

// The scene's record in "sound.bhv" reaches the audio manager: the load precaches its two used
// sounds, and a sound played afterwards counts one more use.
TEST_F(EngineTest, SceneLoadPrecachesTheUsedSoundsOfItsUsageRecordAndPlaysAreCounted) {
  dir.Write("SndList.txt", "0 click.wav\r\n1 boom.wav\r\n2 hum.wav\r\n");
  const std::string wave = ShortWave();
  for (const char* name : {"click.wav", "boom.wav", "hum.wav"}) dir.Write(name, wave);
  dir.Write("sound.bhv", hx::data::WriteBhvd({{"town.scn", {{0, 4}, {2, 1}}}}));
  ASSERT_EQ(StartRecording(), S_OK);
  ASSERT_NE(engine->Audio().Device(), nullptr) << "the tests run with a sound device (ALSOFT_DRIVERS=null)";
  UseFakeScenes();
  dir.Write("town.scn", std::string(1, '\x02'));
  ASSERT_EQ(engine->LoadScene("town.scn", nullptr, 0), S_OK);
  EXPECT_TRUE(LogHas("->***Precaching Sound...\n->***Finish Precaching Sound (2)...\n")) << EngineLog();
  uint32_t looping = 0, playing = 0, cached = 0;
  engine->Audio().GetStats(&looping, &playing, &cached);
  EXPECT_EQ(cached, 2u);
  const uint32_t before = engine->SoundUsage().CountOf(1);
  EXPECT_NE(engine->Audio().PlaySound(1, 0.0f, CBRG_Vector3{0.0f, 0.0f, 0.0f}, 0x01), nullptr);
  EXPECT_EQ(engine->SoundUsage().CountOf(1), before + 1);
}

// Sound objects of a portal scene play through the audio manager while the camera is near: a
// loop at its object until the scene goes (then it is cached), a one-shot by chance every
// interval; the next scene's frames leave them alone, and a second round reuses the cache.
struct SceneSoundRow {
  const char* name;
  uint32_t flags;
  float windowStart, windowEnd;  // hours
  uint32_t looping;              // looping instances while the scene is loaded
};
void PrintTo(const SceneSoundRow& row, std::ostream* os) { *os << row.name; }

class EngineSceneSoundTest : public EngineTest, public ::testing::WithParamInterface<SceneSoundRow> {};

TEST_P(EngineSceneSoundTest, ASceneSoundPlaysThroughTheAudioManagerUntilItsSceneGoes) {
  dir.Write("SndList.txt", "0 hum.wav\r\n");
  dir.Write("hum.wav", ShortWave());
  ASSERT_EQ(StartRecording(), S_OK);
  ASSERT_NE(engine->Audio().Device(), nullptr) << "the tests run with a sound device (ALSOFT_DRIVERS=null)";
  engine->FileSystem().AddSearchDir(dir.Path().c_str());
  hx::data::SoundRecordDesc hum;
  hum.world = hx::data::PlacedMatrix::At(0.0f, 0.0f, 100.0f);
  hum.flags = GetParam().flags;
  hum.windowStart = GetParam().windowStart;
  hum.windowEnd = GetParam().windowEnd;
  hum.interval = 0.2f;
  hx::test::PortalSceneDesc desc = hx::test::TwoRooms();
  desc.after.push_back({kChunkSounds, hx::data::WriteSoundChunk({hum, hum})});
  dir.Write("hum.scn", hx::test::AsString(desc.Write()));
  dir.Write("quiet.scn", hx::test::AsString(hx::test::TwoRooms().Write()));
  uint32_t looping = 0, playing = 0, cached = 0;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(engine->LoadScene("hum.scn", nullptr, 0), S_OK) << EngineLog();
    for (int frame = 0; frame < 8; ++frame) Frame(300);
    engine->Audio().GetStats(&looping, &playing, &cached);
    EXPECT_EQ(looping, GetParam().looping) << "round " << round;
    ASSERT_EQ(engine->LoadScene("quiet.scn", nullptr, 0), S_OK) << EngineLog();
    engine->Audio().GetStats(&looping, &playing, &cached);
    EXPECT_EQ(looping, 0u) << "round " << round;
    EXPECT_GE(cached, 1u) << "round " << round;
    for (int frame = 0; frame < 4; ++frame) Frame(300);
    engine->Audio().GetStats(&looping, &playing, &cached);
    EXPECT_EQ(looping + playing, 0u) << "round " << round;
  }
  engine->RemoveScene();
  Frame(16);
}

const SceneSoundRow kSceneSoundRows[] = {
    {"Looping", 1, 0.0f, 24.0f, 2},
    {"OneShot", 0, 0.0f, 24.0f, 0},
    {"LoopingInsideItsWindow", 3, 0.0f, 24.0f, 2},
};
INSTANTIATE_TEST_SUITE_P(Rows, EngineSceneSoundTest, ::testing::ValuesIn(kSceneSoundRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A placed object in the back room of a portal scene: a picking ray from the front room goes
// through the portal; the scene's trace meets the triangles of the object's model (at 1300), the
// collision query picking makes meets the object's collision box in front of them (at 1260), and
// both name the object's node.
TEST_F(EngineTest, APickingRayThroughAPortalMeetsAPlacedObjectByItsMesh) {
  ASSERT_EQ(StartRecording(), S_OK);
  engine->FileSystem().AddSearchDir(dir.Path().c_str());
  hx::data::BrmModel crate = hx::test::QuadModel();
  crate.meshes[0] = hx::test::QuadMesh("crate", -40.0f, 0.0f, 80.0f);  // its bounds: the sphere rays meet first
  hx::data::BrmBox box;
  box.frame[13] = 40.0f;  // the box stands on the object's origin
  box.half[0] = box.half[1] = box.half[2] = 40.0f;
  crate.boxes = {box};
  dir.Write("crate.brm", hx::test::AsString(hx::data::WriteBrm(crate)));
  hx::data::ModelRecordDesc placed;
  placed.object = "crate";
  placed.model = "crate.brm";
  placed.world = hx::data::PlacedMatrix::At(0.0f, 0.0f, 1000.0f);
  hx::test::PortalSceneDesc desc = hx::test::TwoRooms();
  desc.after.push_back({kChunkModels, hx::data::WriteModelChunk({placed}, 15)});
  desc.after.push_back({kChunkCollisionMesh, hx::test::RoomsGrid().Write()});
  dir.Write("crate.scn", hx::test::AsString(desc.Write()));
  ASSERT_EQ(engine->LoadScene("crate.scn", nullptr, 0), S_OK) << EngineLog();
  auto* scene = dynamic_cast<CBRG_PortalScene*>(engine->CurrentScene());
  ASSERT_NE(scene, nullptr);
  const CBRG_Vector3 origin{10.0f, 30.0f, -300.0f};  // off the quad's diagonal
  const CBRG_Vector3 forward{0.0f, 0.0f, 1.0f};
  CBRG_SceneNode* traced = nullptr;
  EXPECT_NEAR(scene->RayTrace(&traced, origin, forward, 10000.0f), 1300.0f, 0.5f);
  ASSERT_NE(traced, nullptr);
  EXPECT_EQ(traced->m_Type, kNodeLodMesh);
  uintptr_t value = 0;
  EXPECT_NEAR(engine->SceneCollision()->RayCastNearest(&value, origin, forward, 10000.0f, 0), 1260.0f, 0.5f);
  EXPECT_EQ(value, reinterpret_cast<uintptr_t>(traced));
  // A ray beside the quad passes it.
  traced = nullptr;
  EXPECT_EQ(scene->RayTrace(&traced, CBRG_Vector3{100.0f, 40.0f, -300.0f}, forward, 10000.0f), 0.0f);
  EXPECT_EQ(traced, nullptr);
}

// The water's mirrored pass draws through the projection the water set (60 degrees, reaching
// 70000), not the engine's own one that ends at the view distance.
TEST_F(EngineTest, TheSceneViewPassKeepsTheProjectionItsCallerSet) {
  ASSERT_EQ(StartRecording(), S_OK);
  engine->FileSystem().AddSearchDir(dir.Path().c_str());
  dir.Write("rooms.scn", hx::test::AsString(hx::test::TwoRooms().Write()));
  engine->SetViewDistance(4000.0f);
  ASSERT_EQ(engine->LoadScene("rooms.scn", nullptr, 0), S_OK) << EngineLog();
  CBRG_Renderer& renderer = engine->Renderer();
  ASSERT_EQ(renderer.SetProjection(60.0f * 3.14159265f / 180.0f, 5.0f, 70000.0f), S_OK);
  const CBRG_Matrix mirrored = renderer.StateCache().m_Projection[0];
  CBRG_Matrix view;
  view.SetIdentity();
  ASSERT_EQ(engine->RenderSceneView(view), S_OK);
  const CBRG_Matrix& used = renderer.StateCache().m_Projection[0];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(used.m[r][c], mirrored.m[r][c]) << r << "," << c;
  platform::gfx::D3DMATRIX device{};
  ASSERT_EQ(Device()->GetTransform(platform::gfx::D3DTS_PROJECTION, &device), S_OK);
  EXPECT_FLOAT_EQ(device.m[2][2], mirrored.m[2][2]);
  EXPECT_FLOAT_EQ(device.m[3][2], mirrored.m[3][2]);
  // The engine's own frame goes back to its projection.
  Frame(16);
  EXPECT_NE(renderer.StateCache().m_Projection[0].m[3][2], mirrored.m[3][2]);
}

// The first frame after a scene load starts at the scene's own fog distance instead of
// blending towards it from the last scene's.
TEST_F(EngineTest, TheFirstFrameAfterASceneLoadSnapsTheFogDistance) {
  ASSERT_EQ(StartRecording(), S_OK);
  engine->FileSystem().AddSearchDir(dir.Path().c_str());
  dir.Write("rooms.scn", hx::test::AsString(hx::test::TwoRooms().Write()));
  for (float distance : {4000.0f, 20000.0f}) {
    engine->SetViewDistance(distance);
    ASSERT_EQ(engine->LoadScene("rooms.scn", nullptr, 0), S_OK) << EngineLog();
    CBRG_Scene* scene = engine->CurrentScene();
    ASSERT_NE(scene, nullptr);
    scene->m_FogDistance = 1.0f;  // as the last scene left it
    Frame(16);
    EXPECT_EQ(scene->m_FogDistance, scene->m_FogTarget) << distance;
    Frame(16);
    EXPECT_EQ(scene->m_FogDistance, scene->m_FogTarget) << distance;
  }
}

struct SceneFailure {
  const char* name;
  std::string data;  // written as the file unless empty
  int32_t preload;
  const char* line;
};
void PrintTo(const SceneFailure& c, std::ostream* os) { *os << c.name; }

class EngineSceneFailureTest : public EngineTest, public ::testing::WithParamInterface<SceneFailure> {};

TEST_P(EngineSceneFailureTest, FailedLoadLeavesNoSceneAndStaysHidden) {
  ASSERT_EQ(StartRecording(), S_OK);
  UseFakeScenes();
  if (!GetParam().data.empty()) dir.Write(GetParam().name, GetParam().data);
  game.preloadResult = GetParam().preload;
  EXPECT_EQ(engine->LoadScene(GetParam().name, nullptr, 0), E_FAIL);
  EXPECT_EQ(engine->CurrentScene(), nullptr);
  EXPECT_EQ(engine->m_bSceneHidden, 1);
  EXPECT_NE(EngineLog().find(GetParam().line), std::string::npos) << EngineLog();
}

const SceneFailure kSceneFailures[] = {
    {"missing.scn", "", 0, "->\tERROR::Cannot open missing.scn\n"},
    {"refused.scn", std::string(1, '\0'), -1,
     "->\tERROR::Failed to load refused.scn as the file failed preloading check\n"},
    {"broken.scn", std::string("\0x", 2), 0, "->\tERROR::Failed loading broken.scn\n"},
};
INSTANTIATE_TEST_SUITE_P(Files, EngineSceneFailureTest, ::testing::ValuesIn(kSceneFailures));

TEST_F(EngineTest, OwnScenesRefuseEveryFileUntilTheSceneCodeExists) {
  ASSERT_EQ(StartRecording(), S_OK);
  const uint8_t data[4] = {0, 1, 2, 3};
  EXPECT_EQ(engine->LoadScene("world.scn", data, sizeof(data)), E_FAIL);
  EXPECT_NE(EngineLog().find("->\tERROR::Failed Reading world.scn\n"), std::string::npos);
}

TEST_F(EngineTest, DeviceNeedingResetIsResetAndTheFrameFails) {
  ASSERT_EQ(StartRecording(), S_OK);
  Device()->SetLost(platform::gfx::RecordingDevice::LostState::NotReset);
  Frame(16);
  EXPECT_EQ(game.updates, (std::vector<int32_t>{0}));
  EXPECT_EQ(game.postRenders, 1);
  EXPECT_NE(EngineLog().find("->D3D device need to be reset!\n"), std::string::npos);
  Device()->SetLost(platform::gfx::RecordingDevice::LostState::Lost);
  Frame(16);
  EXPECT_EQ(game.updates.back(), 0);
  EXPECT_EQ(game.postRenders, 1);
  Device()->SetLost(platform::gfx::RecordingDevice::LostState::None);
  Frame(16);
  EXPECT_EQ(game.updates.back(), 1);
}

TEST_F(EngineTest, ConsoleCommandsReachTheEngineAndTheGame) {
  ASSERT_EQ(StartRecording(), S_OK);
  Enter("STAT 2");
  Enter("WIRE 1");
  Enter("SUNROT 90");
  Enter("DETAIL 7");
  Enter("SHADOWLOD 3");
  Enter("GAMECMD 5");
  Enter("VERSION");
  EXPECT_EQ(engine->m_StatisticsLevel, 2);
  EXPECT_EQ(engine->m_bWireframe, 1);
  EXPECT_NEAR(engine->m_SunRotation, 1.5707963f, 1e-5f);
  EXPECT_EQ(engine->m_DetailLevel, 2u);
  EXPECT_EQ(engine->Shadows().m_Lod, 1u);  // out of range: kept
  EXPECT_TRUE(ConsoleHas("->Parameter Range is (0-2)"));
  EXPECT_EQ(game.commands, (std::vector<uint32_t>{1024}));
  EXPECT_TRUE(ConsoleHas("->Brisgale Engine Build 138"));
  // Wireframe switches layers 2 to 6 to wireframe fill for the frame; switching it off
  // resets the projection, which restores solid fill.
  Frame(16);
  EXPECT_EQ(engine->Renderer().Queue().LayerStates(4)->fillMode, platform::gfx::D3DFILL_WIREFRAME);
  Enter("WIRE 0");
  EXPECT_EQ(engine->Renderer().Queue().LayerStates(4)->fillMode, platform::gfx::D3DFILL_SOLID);
}

// The layer blocks the projection reset fills: layer 0, the default viewports of layers 2, 10
// and 11, solid fill on 2..6, lighting off on 9 and 12.
TEST_F(EngineTest, ProjectionResetFillsTheLayerBlocks) {
  ASSERT_EQ(StartRecording(), S_OK);
  engine->ResetProjection();
  CBRG_RenderQueue& queue = engine->Renderer().Queue();
  const LayerRenderStates& layer0 = *queue.LayerStates(0);
  EXPECT_EQ(layer0.lightingMode, 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(layer0.lightModes[i], 2) << "light " << i;
  EXPECT_EQ(layer0.ambientMode, 1);
  EXPECT_EQ(layer0.ambient, 0xFF000000u);
  EXPECT_EQ(layer0.fillMode, platform::gfx::D3DFILL_SOLID);
  EXPECT_EQ(layer0.cullModeMode, 1);
  EXPECT_EQ(layer0.cullMode, platform::gfx::D3DCULL_CCW);
  EXPECT_EQ(layer0.fogMode, 2);
  for (int layer : {0, 2, 10, 11, 12}) {
    EXPECT_EQ(queue.LayerStates(layer)->viewportMode, 2) << "layer " << layer;  // the default viewport
  }
  for (int layer = 2; layer <= 6; ++layer) {
    EXPECT_EQ(queue.LayerStates(layer)->fillModeMode, 1) << "layer " << layer;
    EXPECT_EQ(queue.LayerStates(layer)->fillMode, platform::gfx::D3DFILL_SOLID) << "layer " << layer;
  }
  for (int layer : {9, 12}) EXPECT_EQ(queue.LayerStates(layer)->lightingMode, 2) << "layer " << layer;
  EXPECT_EQ(queue.LayerStates(12)->fogMode, 2);
  EXPECT_EQ(queue.LayerStates(12)->fillMode, platform::gfx::D3DFILL_SOLID);
}

// The reflection pass: no scene refuses; with one, layer 0 culls clockwise, the scene culls with
// the reflection mark and renders once, and the frame clears target and depth.
TEST_F(EngineTest, SceneViewCullsClockwiseWithTheReflectionMark) {
  ASSERT_EQ(StartRecording(), S_OK);
  CBRG_Matrix view;
  view.SetTranslation(0, 10, 0);
  EXPECT_EQ(engine->RenderSceneView(view), E_FAIL);
  UseFakeScenes();
  const uint8_t data[1] = {2};
  ASSERT_EQ(engine->LoadScene("test.scn", data, 1), S_OK);
  portal.clearColour = 0xFF123456;
  portal.cullModes.clear();
  const int rendersBefore = portal.renders;
  Device()->ClearCalls();
  ASSERT_EQ(engine->RenderSceneView(view), S_OK);
  EXPECT_EQ(portal.cullModes, (std::vector<int32_t>{1}));
  EXPECT_EQ(portal.cullPositionsGiven, 0);  // the camera is the cull position
  EXPECT_EQ(portal.renders, rendersBefore + 1);
  EXPECT_EQ(engine->Renderer().Queue().LayerStates(0)->cullMode, platform::gfx::D3DCULL_CW);
  EXPECT_EQ(engine->LODModels().m_ReflectionPass, 0);
  const std::vector<std::string> clears = Device()->CallTexts({"Clear"});
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_NE(clears[0].find("0xFF123456"), std::string::npos) << clears[0];
  EXPECT_NE(clears[0].find(", 0x3,"), std::string::npos) << clears[0];
}

// Free look off: mouse moves turn the camera by 0.01 a pixel; fixed free look ignores them.
TEST_F(EngineTest, MouseLookTurnsTheCameraOnlyWithoutFixedFreeLook) {
  ASSERT_EQ(StartRecording(), S_OK);
  engine->OnMouseMove(nullptr, 100, 100);
  const float pitch = engine->Camera().m_pitch, yaw = engine->Camera().m_yaw;
  engine->OnMouseMove(nullptr, 110, 105);
  EXPECT_NEAR(engine->Camera().m_pitch, pitch + 0.05f, 1e-5f);
  EXPECT_NEAR(engine->Camera().m_yaw, yaw - 0.10f, 1e-5f);
  engine->SetFreeLook(2);
  EXPECT_EQ(engine->m_FreeLookMode, 2);
  const float fixedPitch = engine->Camera().m_pitch;
  engine->OnMouseMove(nullptr, 300, 300);
  EXPECT_EQ(engine->Camera().m_pitch, fixedPitch);
  // Any change while free look is on turns it off.
  engine->SetFreeLook(1);
  EXPECT_EQ(engine->m_FreeLookMode, 0);
}

// Mouse steering: entering takes the camera's position; a move off the client centre turns the
// free-look rotation by 0.01 a pixel about the vertical axis and keeps the position; the centre
// itself (where the cursor is put back) turns nothing.
TEST_F(EngineTest, MouseSteeringTurnsTheFreeLookAboutTheCentre) {
  ASSERT_EQ(StartRecording(), S_OK);
  engine->SetFreeLook(1);
  ASSERT_EQ(engine->m_FreeLookMode, 1);
  const CBRG_Matrix before = engine->FreeLookState().transform;
  EXPECT_EQ(before.GetRow(3).x, engine->FreeLookState().position.x);
  engine->OnMouseMove(nullptr, 0, 0);  // the centre of an empty client area
  EXPECT_EQ(std::memcmp(&before, &engine->FreeLookState().transform, sizeof before), 0);
  engine->OnMouseMove(nullptr, -20, 0);
  const CBRG_Matrix& after = engine->FreeLookState().transform;
  CBRG_Matrix yaw;
  yaw.SetRotationY(0.2f);
  CBRG_Matrix rotation = before;
  rotation.SetRow(3, CBRG_Vector3{0.0f, 0.0f, 0.0f});
  const CBRG_Matrix expected = MatrixMultiply(rotation, yaw);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(after.m[r][c], expected.m[r][c], 1e-5f) << r << "," << c;
  EXPECT_EQ(after.GetRow(3).y, before.GetRow(3).y);
}

TEST_F(EngineTest, CameraFollowToggleSwitchesOnlyOnChange) {
  ASSERT_EQ(StartRecording(), S_OK);
  const bool before = (engine->Camera().m_flags & CBRG_Camera::kFollow) != 0;
  engine->ToggleCameraFollow(before ? 0 : 1);
  EXPECT_NE((engine->Camera().m_flags & CBRG_Camera::kFollow) != 0, before);
  engine->ToggleCameraFollow(before ? 0 : 1);
  EXPECT_NE((engine->Camera().m_flags & CBRG_Camera::kFollow) != 0, before);
  engine->ToggleCameraFollow(before ? 1 : 0);
  EXPECT_EQ((engine->Camera().m_flags & CBRG_Camera::kFollow) != 0, before);
}

// With the console open, each frame polls Up, Down, Page Up and Page Down: history and
// scrolling follow; with the console closed nothing moves.
TEST_F(EngineTest, UpdatePollsTheArrowAndPageKeysWhileTheConsoleIsOpen) {
  ASSERT_EQ(StartRecording(), S_OK);
  platform::SetHeadlessWindows(true);
  platform::WNDCLASSEXA wc{};
  wc.cbSize = 48;
  wc.lpfnWndProc = &platform::DefWindowProcA;
  wc.lpszClassName = "HxEngineKeys";
  ASSERT_NE(platform::RegisterClassExA(&wc), 0);
  platform::HWND window = platform::CreateWindowExA(0, "HxEngineKeys", "Keys", platform::WS_POPUP, 0, 0, 640, 480,
                                                    nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  platform::SetForegroundWindow(window);
  for (int i = 0; i < 30; ++i) Enter("VERSION");
  Enter("STAT 0");
  CBRG_ScreenConsole& console = engine->Console();
  auto press = [&](platform::UINT key) {
    platform::InjectKey(window, key, true);
    platform::InjectKey(window, key, false);
    Frame(16);
  };
  const int32_t offset = console.ScrollOffset();
  press(platform::VK_PRIOR);
  EXPECT_EQ(console.ScrollOffset(), offset + 1);
  press(platform::VK_NEXT);
  EXPECT_EQ(console.ScrollOffset(), offset);
  ASSERT_STREQ(console.Input(), "");
  press(platform::VK_UP);
  const std::string shown = console.Input();
  EXPECT_TRUE(shown == "STAT 0" || shown == "VERSION") << shown;
  press(platform::VK_UP);
  press(platform::VK_DOWN);
  EXPECT_EQ(std::string(console.Input()), shown);
  // Closed: the keys are not polled.
  while (console.State() != kConsoleClosed) engine->OnChar(nullptr, '`');
  const int32_t closedOffset = console.ScrollOffset();
  press(platform::VK_PRIOR);
  EXPECT_EQ(console.ScrollOffset(), closedOffset);
  platform::InjectFocus(window, false);
  platform::DestroyWindow(window);
  platform::UnregisterClassA("HxEngineKeys", nullptr);
  platform::SetHeadlessWindows(false);
}

TEST_F(EngineTest, ConsoleKeysCycleTheStatesAndPageKeysScroll) {
  ASSERT_EQ(StartRecording(), S_OK);
  EXPECT_EQ(engine->Console().State(), kConsoleClosed);
  engine->OnChar(nullptr, '~');
  EXPECT_EQ(engine->Console().State(), kConsoleInput);
  engine->OnChar(nullptr, '`');
  EXPECT_EQ(engine->Console().State(), kConsoleOutputOnly);
  engine->OnChar(nullptr, '`');
  EXPECT_EQ(engine->Console().State(), kConsoleClosed);
}

TEST_F(EngineTest, ManagersHoldTheirListsAndRefuseWhatTheirCodeDoesNotDoYet) {
  ASSERT_EQ(StartRecording(), S_OK);
  CBRG_Matrix transform;
  transform.SetIdentity();
  // Effect ids are checked against the name list; a valid id whose file is missing creates nothing.
  EXPECT_EQ(engine->Effects().EffectCount(), 2u);
  EXPECT_EQ(engine->Effects().CreateById(2, transform, nullptr, 0.0f), nullptr);
  EXPECT_TRUE(LogHas("->ERROR: VFX ID out of range (2) \n"));
  EXPECT_EQ(engine->Effects().CreateById(1, transform, nullptr, 0.0f), nullptr);
  EXPECT_FALSE(LogHas("VFX ID is invalid"));
  // An id whose line is missing from the list is invalid.
  dir.Write("gap.txt", "0 hit.vfx\r\n2 spark.vfx\r\n");
  ASSERT_EQ(engine->Effects().LoadNameList("gap.txt", &engine->FileSystem()), S_OK);
  EXPECT_EQ(engine->Effects().CreateById(1, transform, nullptr, 0.0f), nullptr);
  EXPECT_TRUE(LogHas("->ERROR: VFX ID is invalid (1 )\n"));
  // Game-object types come from the list; loads fail and leave no handle behind.
  EXPECT_EQ(engine->GameObjects().TypeCount(), 1u);
  EXPECT_TRUE(engine->GameObjects().TypeInfo(0).hasModel);
  EXPECT_FALSE(engine->GameObjects().TypeInfo(0).animated);
  CBRG_HandlePool& pool = engine->HandlePool();
  EXPECT_EQ(pool.CreateGameObjectHandle(7, 0, transform, 0), nullptr);
  EXPECT_EQ(pool.CreateGameObjectHandle(7, 1, transform, 0), nullptr);
  EXPECT_EQ(pool.CreatePCHandle(8, 0, transform), nullptr);
  EXPECT_EQ(pool.CreateNPCHandle(9, 0, transform), nullptr);
  EXPECT_EQ(pool.FreeCount(), pool.TotalCount());
  EXPECT_EQ(pool.Find(8), nullptr);
  // Picking reads the statistics level and writes its detail lines to the engine log.
  engine->m_StatisticsLevel = 2;
  EXPECT_EQ(engine->StatisticsLevel(), 2);
  EXPECT_EQ(engine->EngineLog(), &engine->Log());
  engine->m_StatisticsLevel = 0;
  // Picking without a scene finds nothing.
  ObjectHandle* picked = reinterpret_cast<ObjectHandle*>(1);
  pool.PickObject(&picked);
  EXPECT_EQ(picked, nullptr);
  // Sound names are read whether or not a sound device starts.
  EXPECT_STREQ(engine->Audio().SoundNames().Name(0), "click.wav");
  EXPECT_EQ(engine->Audio().GetCurrentMusic(), -1);
  EXPECT_EQ(engine->Characters().NPCTypes().Count(), 1u);
  EXPECT_EQ(engine->Decals().Count(), 1u);
}

TEST_F(EngineTest, SettingsFillTheRendererRequestTheAudioFlagsAndTheCaption) {
  dir.Write("setting.ini",
            "[Init]\r\nwindow=1\r\npixeldepth=32\r\nwidth=0\r\nTNL=0\r\ndisablemusic=1\r\nDisablePS=1\r\n"
            "Name=Kelvane Test\r\ncontinueonerror=1\r\nStartTime=6\r\n");
  engine = std::make_unique<CBRG_Engine>();
  engine->SetSettingsPath(dir.File("setting.ini").c_str());
  EXPECT_EQ(engine->ReadSettings(), S_OK);
  // The start hour waits for Init apart from the clock: a reading before Init is not 6 s late.
  EXPECT_EQ(engine->DayClock().m_Offset, 0.0);
  EXPECT_EQ(engine->DayClock().m_StartHours, 6.0);
  engine->UpdateDayClock();
  EXPECT_LT(engine->DayClock().m_TimeOfDay, 1.0f);
  const RendererConfig& request = engine->RendererRequest();
  EXPECT_EQ(request.backBufferFormat, 0);  // windowed: the desktop's format
  EXPECT_EQ(request.width, 640);
  EXPECT_EQ(request.tnlOff, 1);
  EXPECT_EQ(request.dynamicVertexCapacity, 10000);
  EXPECT_EQ(request.backBufferCount, 1);
  EXPECT_EQ(engine->Renderer().Flags(),
            CBRG_Renderer::kFlagNoVertexPrograms | CBRG_Renderer::kFlagNoPixelPrograms);
  EXPECT_EQ(engine->Audio().m_MusicDisabled, 1);
  EXPECT_EQ(engine->Audio().m_SoundDisabled, 0);
  EXPECT_STREQ(engine->Caption(), "Kelvane Test");
  EXPECT_EQ(engine->m_bContinueOnError, 1);
  EXPECT_FLOAT_EQ(engine->m_ViewDistance, 16000.0f);
  EXPECT_EQ(engine->m_DetailLevel, 2u);

  // An empty name keeps the caption; the nine keys are written back.
  dir.Write("setting.ini", "[Init]\r\nName=\r\nwidth=800\r\n");
  engine->ReadSettings();
  EXPECT_STREQ(engine->Caption(), "Kelvane Test");
  EXPECT_EQ(engine->WriteSettings(), S_OK);
  const std::string written = dir.Read("setting.ini");
  EXPECT_NE(written.find("width=800"), std::string::npos);
  EXPECT_NE(written.find("EAX=1"), std::string::npos);
  EXPECT_EQ(written.find("TimeSpeed"), std::string::npos);
}

}  // namespace

namespace {

// Picking a character: the handle the pool attached, and the model description in the log
// lines' fields.
TEST_F(EngineTest, APickedCharacterGivesItsHandleAndDescribesItsModel) {
  ASSERT_EQ(StartRecording(), S_OK) << EngineLog();
  engine->FileSystem().AddSearchDir(dir.Path().c_str());
  for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet())
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(engine->Characters().LoadNPCList("NPCList.txt", &engine->FileSystem()), S_OK);
  const CBRG_Matrix identity;
  ObjectHandle* object = engine->HandlePool().CreateNPCHandle(5, 0, identity);
  ASSERT_NE(object, nullptr) << EngineLog();
  auto* handle = static_cast<CBRG_CharHandle*>(object->m_pObject);
  ASSERT_TRUE(engine->Characters().IsLive(handle));
  EXPECT_EQ(handle->m_pObjectHandle, object);
  IBRG_PickView::PickedModel model{};
  ASSERT_TRUE(engine->DescribeModel(reinterpret_cast<uintptr_t>(&handle->m_Node), &model));
  EXPECT_STREQ(model.modelName, hx::data::CharacterKit::kModel);
  EXPECT_STREQ(model.meshFile, "body");
  EXPECT_EQ(model.meshCount, 1u);
  EXPECT_EQ(model.faceCount, 2u);
  EXPECT_EQ(model.vertexCount, 4u);
  int unrelated = 0;
  EXPECT_FALSE(engine->DescribeModel(reinterpret_cast<uintptr_t>(&unrelated), &model));
}

// A character released by the pool goes to the cache; engine command 100 loads it again from
// there, and picking it then finds no pool record: never the one it had before.
TEST_F(EngineTest, ACharacterLoadedAgainByCommand100IsNotPickedAsItsOldHandle) {
  ASSERT_EQ(StartRecording(), S_OK) << EngineLog();
  engine->FileSystem().AddSearchDir(dir.Path().c_str());
  for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet())
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(engine->Characters().LoadPCList("PCList.txt", &engine->FileSystem()), S_OK);
  const CBRG_Matrix identity;
  constexpr uint32_t kType = 1u << 4;
  ObjectHandle* object = engine->HandlePool().CreatePCHandle(7, kType, identity);
  ASSERT_NE(object, nullptr) << EngineLog();
  auto* handle = static_cast<CBRG_CharHandle*>(object->m_pObject);
  const auto node = reinterpret_cast<uintptr_t>(&handle->m_Node);
  EXPECT_EQ(engine->OwnerHandle(node), object);
  engine->HandlePool().FreeHandle(object);
  EXPECT_FALSE(engine->Characters().IsLive(handle));

  const float at[3] = {0.0f, 0.0f, 0.0f};
  CommandRecord load{100, {}};
  load.params[0].u = kType;
  load.params[1].p = at;
  CBRG_CommandHandler& commands = *engine;
  commands.ExecuteCommand(load, kCommandModeParsed, EventSource{});
  ASSERT_TRUE(engine->Characters().IsLive(handle)) << "loaded again from the cache";
  EXPECT_EQ(engine->OwnerHandle(node), nullptr);
  // The freed record given to another character does not make the cached one pick as it.
  ObjectHandle* other = engine->HandlePool().CreatePCHandle(8, kType, identity);
  ASSERT_NE(other, nullptr) << EngineLog();
  EXPECT_NE(engine->OwnerHandle(node), other);
}

// Picking a game object: the first level of its model describes it.
TEST_F(EngineTest, APickedGameObjectGivesItsHandleAndDescribesItsModel) {
  ASSERT_EQ(StartRecording(), S_OK) << EngineLog();
  dir.Write("g.msh", hx::test::AsString(hx::data::WriteBrm(hx::test::QuadModel())));
  engine->FileSystem().AddSearchDir(dir.Path().c_str());
  CBRG_Matrix at;
  at.SetTranslation(3, 0, 0);
  ObjectHandle* object = engine->HandlePool().CreateGameObjectHandle(7, 0, at, 0);
  ASSERT_NE(object, nullptr) << EngineLog();
  auto* record = static_cast<GORecord*>(object->m_pObject);
  EXPECT_EQ(record->handle, object);
  const auto node = reinterpret_cast<uintptr_t>(record->node);
  IBRG_PickView::PickedModel model{};
  ASSERT_TRUE(engine->DescribeModel(node, &model));
  EXPECT_STREQ(model.modelName, "g.msh");
  EXPECT_STREQ(model.meshFile, "quad");
  EXPECT_EQ(model.meshCount, 1u);
  EXPECT_EQ(model.faceCount, 2u);
  EXPECT_EQ(model.vertexCount, 4u);
  engine->HandlePool().FreeHandle(object);
  uint32_t objects = 0;
  engine->GameObjects().GetCounts(&objects, nullptr);
  EXPECT_EQ(objects, 0u);
}

}  // namespace

namespace {

// With the load-timing switch on, every character load writes a console line with the tick
// count in seconds, the frame number and the id; off (as after construction) it writes none.
TEST_F(EngineTest, LoadTimingSwitchWritesOneConsoleLinePerCharacterLoad) {
  ASSERT_EQ(StartRecording(), S_OK) << EngineLog();
  EXPECT_EQ(engine->m_bLoadTiming, 0);
  engine->FileSystem().AddSearchDir(dir.Path().c_str());
  for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet())
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(engine->Characters().LoadNPCList("NPCList.txt", &engine->FileSystem()), S_OK);
  ASSERT_EQ(engine->Characters().LoadPCList("PCList.txt", &engine->FileSystem()), S_OK);
  auto timingLines = [&] {
    std::vector<std::string> found;
    for (const std::string& line : ConsoleLines())
      if (line.rfind("Time = ", 0) == 0) found.push_back(line);
    return found;
  };
  const CBRG_Matrix identity;
  ASSERT_NE(engine->HandlePool().CreateNPCHandle(5, 0, identity), nullptr) << EngineLog();
  EXPECT_TRUE(timingLines().empty());

  engine->m_bLoadTiming = 1;
  ticks = 123456;
  const uint32_t frame = engine->FrameTimer().m_FrameCount;
  ASSERT_NE(engine->HandlePool().CreateNPCHandle(6, 1, identity), nullptr) << EngineLog();
  ASSERT_NE(engine->HandlePool().CreatePCHandle(7, 1u << 4, identity), nullptr) << EngineLog();
  const std::string head = "Time = 123.456 (" + std::to_string(frame) + "), ";
  EXPECT_EQ(timingLines(), (std::vector<std::string>{head + "Loading NPC...(1)", head + "Loading PC...(16)"}));
}

// What the world code reads of the engine: the sun and moon at their orbit positions for the
// time of day, the engine's camera except in free-look mode, the portal debug level.
TEST_F(EngineTest, WorldReadsTheOrbitsTheCameraAndThePortalDebugLevel) {
  ASSERT_EQ(StartRecording(), S_OK) << EngineLog();
  IBRG_WorldHost& world = *engine;
  // Midnight: the sun under the ground, the moon overhead.
  EXPECT_NEAR(world.WorldSunDirection().y, -20000.0f, 0.5f);
  EXPECT_NEAR(world.WorldMoonDirection().y, 20000.0f, 0.5f);
  // Six in the morning (the start hour) after a frame: the sun on the horizon towards -z.
  engine->UpdateDayClock();
  Frame(16);
  const CBRG_Vector3 sun = world.WorldSunDirection(), moon = world.WorldMoonDirection();
  EXPECT_NEAR(sun.x, 0.0f, 1e-3f);
  EXPECT_NEAR(sun.y, 0.0f, 20.0f);
  EXPECT_NEAR(sun.z, -20000.0f, 1.0f);
  EXPECT_NEAR(moon.z, 20000.0f, 1.0f);

  EXPECT_EQ(world.WorldCameraMatrix(), &engine->Camera().m_world);
  engine->SetFreeLook(1);
  EXPECT_EQ(world.WorldCameraMatrix(), nullptr);
  engine->SetFreeLook(0);
  EXPECT_EQ(world.WorldCameraMatrix(), &engine->Camera().m_world);

  EXPECT_EQ(world.WorldPortalDebugLevel(), 0);
  engine->m_PortalDebugLevel = 2;
  EXPECT_EQ(world.WorldPortalDebugLevel(), 2);
}

}  // namespace
