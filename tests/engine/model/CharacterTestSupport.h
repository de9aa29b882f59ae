// A character on the recording device: the kit's files in a temporary folder, a mesh manager,
// an effect manager that records what characters release and queue, and a receiver that
// records the commands a character sends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Log.h"
#include "engine/mesh/MeshManager.h"
#include "engine/model/CharBase.h"
#include "engine/model/CharLODList.h"
#include "engine/model/Character.h"
#include "engine/world/UsageStats.h"
#include "engine/world/VFXManager.h"
#include "tests/common/LogLines.h"
#include "tests/common/ModelFiles.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tools/writers/CharacterWriters.h"

namespace hx::test {

class SpyEffects : public CBRG_VFXManager {
 public:
  SpyEffects() { SetEngineClock(&time, &frame); }
  void Release(CBRG_VFXInstance* instance) override { released.push_back(instance); }
  void QueueVisible(CBRG_VFXInstance* instance, int32_t lod) override {
    queued.push_back(instance);
    lods.push_back(lod);
  }
  float time = 0.0f;
  uint32_t frame = 0;
  std::vector<CBRG_VFXInstance*> released;
  std::vector<CBRG_VFXInstance*> queued;
  std::vector<int32_t> lods;
};

struct SentCommand {
  uint32_t id;
  uint32_t param0;
  void* target;
  EventSource source;
};

class SpyMessages final : public IBRG_CommandReceiver {
 public:
  void ExecuteCommand(EventKey* key, float, const EventSource& source) override {
    sent.push_back({key->command.id, key->command.params[0], key->command.target, source});
  }
  std::vector<SentCommand> sent;
};

constexpr const char* kAlphaShaderText =
    "blend SRCALPHA INVSRCALPHA\r\nalphaop 0 SELECTARG1\r\nalphaarg1 0 TFACTOR\r\n";
constexpr const char* kTrailShaderText =
    "blend SRCALPHA INVSRCALPHA\r\nalphaop 0 SELECTARG1\r\nalphaarg1 0 TFACTOR\r\nzwriteenable false\r\n";

// The engine as the character manager sees it, over a test's managers.
class CharacterManagerHost : public IBRG_CharacterHost {
 public:
  CBRG_Log* CharacterLog() override { return log; }
  float CharacterTime() override { return 1.0f; }
  CBRG_Scene* CharacterScene() override { return scene; }
  uint32_t CharacterDownsample() override { return 1; }
  CBRG_MeshManager* CharacterMeshes() override { return meshes; }
  CBRG_VFXManager* CharacterEffects() override { return effects; }
  IBRG_CommandReceiver* CharacterCommands() override { return commands; }
  CBRG_UsageStats* CharacterNPCUsage() override { return &usage; }
  CBRG_CharLODList* CharacterVisibleList() override { return &visible; }
  CBRG_Log* log = nullptr;
  CBRG_Scene* scene = nullptr;
  CBRG_MeshManager* meshes = nullptr;
  CBRG_VFXManager* effects = nullptr;
  IBRG_CommandReceiver* commands = nullptr;
  CBRG_UsageStats usage;
  CBRG_CharLODList visible;
};

class CharacterFixture : public RendererFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), platform::S_OK);
    PrepareFiles();
  }
  void PrepareFiles(const hx::data::CharacterKit& kit = hx::data::MakeCharacterKit()) {
    fileSystem.AddSearchDir(dir.Path().c_str());
    WriteKit(kit);
    dir.Write("FTFactor.ush", kAlphaShaderText);
    dir.Write("FDAlpha.ush", kTrailShaderText);
    meshes.SetRenderer(&renderer);
    engineLog.SetSink(&logLines);
    effects.SetLog(&engineLog);
    effects.SetRenderer(&renderer);
    effects.SetMeshManager(&meshes);
  }
  void WriteKit(const hx::data::CharacterKit& kit) {
    for (const auto& [name, bytes] : kit.files) dir.Write(name, AsString(bytes));
  }
  // Loads the kit in the manager's order and resets the character.
  void Load(CBRG_CharBase& character, const char* actionList = hx::data::CharacterKit::kActionList) {
    character.SetManagers(&meshes, &effects, &messages);
    ASSERT_EQ(character.LoadModel(hx::data::CharacterKit::kModel), platform::S_OK);
    ASSERT_EQ(character.LoadAnimation(hx::data::CharacterKit::kSkeleton), platform::S_OK);
    ASSERT_EQ(character.LoadActionAndAnimList(actionList, hx::data::CharacterKit::kAnimList), platform::S_OK);
    ASSERT_EQ(character.LoadSetup(hx::data::CharacterKit::kSetup), platform::S_OK);
    character.SetTransform(CBRG_Matrix());
    character.ResetState();
  }
  // The headless GL device of 64 x 64 (two stages) with the kit's files, a quarter-turn
  // projection and the diffuse shaders; the first failure.
  platform::HRESULT StartKitOnGL() {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    platform::HRESULT result = StartGL(config);
    if (platform::Failed(result)) return result;
    PrepareFiles();
    result = renderer.SetProjection(1.57079633f, 0.1f, 100.0f);
    return platform::Failed(result) ? result : LoadDiffuseShaders();
  }
  // Six stage shaders that take the vertex colour (the trail draws with the sixth).
  platform::HRESULT LoadDiffuseShaders() {
    std::string list;
    for (int i = 0; i < 6; ++i) {
      const std::string name = "diffuse" + std::to_string(i) + ".shd";
      list += dir.Write(name,
                        "name d" + std::to_string(i) +
                            "\nstage ( colorop SELECTARG1 colorarg1 DIFFUSE alphaop SELECTARG1 alphaarg1 DIFFUSE )\n") +
              "\n";
    }
    return renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str());
  }
  uint32_t MeshCount(int which) const {
    uint32_t c[5] = {};
    meshes.GetCounts(&c[0], &c[1], &c[2], &c[3], &c[4]);
    return c[which];
  }
  void TearDown() override {
    // Characters release into the managers; the managers go before the renderer.
    RendererFixture::TearDown();
  }

  LineSink logLines;
  CBRG_Log engineLog;
  CBRG_MeshManager meshes;
  SpyEffects effects;
  SpyMessages messages;
};

// A running jump forwards (flags 0x108) at 190 units a second from where the character stands,
// in steps of 0.02 s through rise, descent and fall until it lands (at most 4 s); true when it
// fell on the way.
inline bool RunJumpForwards(CBRG_CharBase& character, CBRG_Collision* collision, float time) {
  EXPECT_EQ(character.StartJump(0x108, time), 1);
  character.m_Jumping = 0x02 | 0x08;  // the take-off clip has ended
  character.m_Velocity = CBRG_Vector3(0.0f, 0.0f, 190.0f);
  bool fell = false;
  for (int i = 0; i < 200 && (character.m_Jumping != 0 || character.m_Falling != 0); ++i) {
    character.UpdateJump(time + 0.02f * static_cast<float>(i), 0.02f, collision);
    fell = fell || character.m_Falling != 0;
  }
  return fell;
}

}  // namespace hx::test
