// The engine started in a temporary working folder with small data files of its own: settings,
// stage shaders, a generated grid font, the command list and the type and name lists. The
// clock is injected; the device comes from the factory the fixture is given.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "renderer/Log.h"
#include "tests/common/FontFileWriter.h"
#include "tests/common/TempDir.h"

namespace hx::test {

constexpr uint32_t kFontCell = 8;
constexpr uint32_t kGlyphWidth = 6;

// The game's side, recording what the engine calls.
class RecordingGame : public CBRG_GameCallback {
 public:
  void Update(int32_t rendered) override { updates.push_back(rendered); }
  void Render(int32_t stage) override { renders.push_back(stage); }
  void PostRender() override { ++postRenders; }
  void OnConsoleCommand(const CommandRecord& record, float, const EventSource&) override { commands.push_back(record.id); }
  void OnLoadProgress(const char* message, int32_t done, int32_t, float percent) override {
    progress.push_back(std::string(message != nullptr ? message : "(null)") + " " + std::to_string(done) + " " +
                       std::to_string(static_cast<int>(percent)));
  }
  int32_t OnPreloadCheck(const uint8_t*, uint32_t) override { return preloadResult; }

  std::vector<int32_t> updates;
  std::vector<int32_t> renders;
  int postRenders = 0;
  std::vector<uint32_t> commands;
  std::vector<std::string> progress;
  int32_t preloadResult = 0;
};

// A scene that reads its kind from the first byte of the data and loads anything.
class FakeScene : public CBRG_Scene {
 public:
  platform::HRESULT ReadSceneKind(const uint8_t* data, uint32_t size, int32_t* kind) override {
    if (size == 0) return platform::E_FAIL;
    *kind = data[0];
    m_Kind = data[0];
    return platform::S_OK;
  }
  platform::HRESULT Load(const char*, const uint8_t* data, uint32_t size) override {
    ++loads;
    m_Kind = data[0];
    return size > 1 && data[1] == 'x' ? platform::E_FAIL : platform::S_OK;
  }
  void Unload() override { ++unloads; }
  platform::HRESULT SetupRenderStates() override { return platform::S_OK; }
  void GetFogColour(uint32_t* colour) override { *colour = clearColour; }
  void SetViewDistance(float distance) override { viewDistance = distance; }
  void Cull(const CBRG_Matrix&, const CBRG_Frustum&, int32_t mode, const CBRG_Vector3* cullPosition) override {
    cullModes.push_back(mode);
    if (cullPosition != nullptr) ++cullPositionsGiven;
  }
  void Render() override { ++renders; }
  uint32_t clearColour = 0xFF000000;
  std::vector<int32_t> cullModes;
  int cullPositionsGiven = 0;
  int renders = 0;
  int loads = 0;
  int unloads = 0;
  float viewDistance = 0.0f;
};

// Text of the engine's own command ids used by the tests.
inline const char* kCommandList =
    "// name id count types\r\n"
    "CLEAR 1 0\r\n"
    "VERSION 2 0\r\n"
    "STAT 11 1 INT\r\n"
    "WIRE 12 1 INT\r\n"
    "GAMMA 13 101 FLT\r\n"
    "SCREENSHOT 30 0\r\n"
    "RAIN 55 1 INT\r\n"
    "SETTIME 58 1 FLT\r\n"
    "TIMESPEED 59 1 FLT\r\n"
    "SWAY 61 101 FLT\r\n"
    "SWAYTEMP 62 2 FLT FLT\r\n"
    "SUNROT 66 1 FLT\r\n"
    "SHADOWLOD 83 101 INT\r\n"
    "VIEWDIST 87 101 FLT\r\n"
    "DETAIL 89 1 INT\r\n"
    "GAMECMD 1024 1 INT\r\n";

class EngineFixture : public ::testing::Test {
 protected:
  using Factory = CBRG_Renderer::Direct3DFactory;

  void SetUp() override {
    platform::SetTickSourceForTest([this] { return ticks.load(); });
    platform::ClearPathCache();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    oldDir = cwd;
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    WriteData();
  }
  void TearDown() override {
    engine.reset();
    g_RendererLog.Close();
    g_RendererLog.SetFileFlag(false);
    platform::ClearPathCache();
    EXPECT_EQ(chdir(oldDir.c_str()), 0);
    platform::SetTickSourceForTest(nullptr);
  }

  virtual std::string Settings() const {
    return "[Init]\r\nwindow=0\r\nwidth=640\r\nheight=480\r\npixeldepth=32\r\nTimeSpeed=2000.0\r\nStartTime=6\r\n";
  }
  void WriteData() {
    dir.Write("setting.ini", Settings());
    dir.Write("Shaders/shader.shd", "text.shd text.shd text.shd text.shd text.shd text.shd text.shd\r\n");
    dir.Write("Shaders/text.shd",
              "name text\r\n"
              "stage ( textureindex 0 colorop MODULATE colorarg1 TEXTURE colorarg2 DIFFUSE alphaop MODULATE "
              "alphaarg1 TEXTURE alphaarg2 DIFFUSE magfilter POINT minfilter POINT mipfilter NONE )\r\n");
    dir.Write("iarial.fnt", WriteFnt(kFontCell, GridGlyphs(kFontCell, kGlyphWidth)));
    dir.Write("iarial.tga", WriteGridFontTexture(kFontCell));
    dir.Write("cmdlist.txt", kCommandList);
    dir.Write("SndList.txt", "0 click.wav\r\n");
    dir.Write("VFXList.txt", "0 hit.vfx\r\n1 spark.vfx\r\n");
    dir.Write("PCList.txt", "MALE ( ANIMATION m.skl )\r\n");
    dir.Write("NPCList.txt", "NPC ( MODEL n.mdl )\r\n");
    dir.Write("NPCItemL.txt", "ITEM ( MESH i.msh )\r\n");
    dir.Write("GameObjL.txt", "OBJ ( MESH g.msh )\r\n");
    dir.Write("Decal.txt", "Decal ( TEX d.tga )\r\n");
  }
  // Builds the engine, reads the settings and starts it on the device of the factory.
  platform::HRESULT Start(Factory factory) {
    engine = std::make_unique<CBRG_Engine>();
    engine->SetSettingsPath(dir.File("setting.ini").c_str());
    engine->ReadSettings();
    engine->Renderer().SetDirect3DFactory(std::move(factory));
    engine->SetGame(&game);
    return engine->Init(nullptr);
  }
  std::string EngineLog() const { return dir.Read("BRGEngineLog.txt"); }
  // Output lines of the console, oldest first.
  std::vector<std::string> ConsoleLines() const {
    std::vector<std::string> lines;
    for (PoolNode* node = engine->Console().Output().First(); node != nullptr; node = node->next)
      lines.emplace_back(static_cast<const char*>(node->data));
    return lines;
  }
  void Type(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) engine->OnChar(nullptr, *p);
  }
  // Opens the console for input, types the line and enters it.
  void Enter(const char* line) {
    while (engine->Console().State() != kConsoleInput) engine->OnChar(nullptr, '`');
    Type(line);
    engine->OnChar(nullptr, '\r');
  }
  void Advance(uint32_t ms) { ticks += ms; }
  void UseFakeScenes() { engine->SetSceneObjects(&landscape, &portal); }

  TempDir dir;
  std::string oldDir;
  std::atomic<uint32_t> ticks{100000};
  RecordingGame game;
  FakeScene landscape;  // outlive the engine that may hold them
  FakeScene portal;
  std::unique_ptr<CBRG_Engine> engine;
};

}  // namespace hx::test
