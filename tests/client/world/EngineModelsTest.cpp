// The production model adapter over an engine on a recording device: game objects made for an
// entity id with their label, moved, effects at a placement or on a model refused with the
// engine's log line, and the out-of-date mark of a failed appearance change.
#include <gtest/gtest.h>

#include "client/world/CharacterModels.h"
#include "client/world/SceneWorld.h"
#include "engine/model/CharHandle.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/common/ModelFiles.h"
#include "tests/engine/EngineTestSupport.h"
#include "tools/writers/CharacterWriters.h"

namespace {

using hx::test::EngineFixture;
using platform::S_OK;
using platform::gfx::RecordingDirect3D;
using platform::gfx::RecordingScript;

class EngineModelsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    d3d = new RecordingDirect3D(RecordingScript::Default());
    ASSERT_EQ(Start([this] {
                d3d->AddRef();
                return d3d;
              }),
              S_OK)
        << EngineLog();
    engine->FileSystem().AddSearchDir(dir.Path().c_str());
    dir.Write("g.msh", hx::test::AsString(hx::data::WriteBrm(hx::test::QuadModel())));
    world = std::make_unique<CHXO_SceneWorldAdapter>(*engine);
    models = std::make_unique<CHXO_EngineModels>(*engine, *world);
  }
  void TearDown() override {
    models.reset();
    world.reset();
    EngineFixture::TearDown();
    if (d3d) d3d->Release();
  }
  // The player list of the character kit, whose actions are the kit's 0 to 20 and, on the idle
  // clip, 21 to 27 (27 an attack).
  void LoadPlayersActingUpTo27() {
    for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet())
      dir.Write(name, std::string(bytes.begin(), bytes.end()));
    hx::data::ActionListFile actions = hx::data::MakeKitActionList();
    actions.modes[0].resize(28, hx::data::ActionRecord{{hx::data::CharacterKit::kIdleClip}, 0, 0});
    dir.Write(hx::data::CharacterKit::kActionList, hx::data::WriteActionList(actions));
    ASSERT_EQ(engine->Characters().LoadPCList("PCList.txt", &engine->FileSystem()), S_OK) << EngineLog();
  }
  bool LogHas(const std::string& text) const { return EngineLog().find(text) != std::string::npos; }

  RecordingDirect3D* d3d = nullptr;
  std::unique_ptr<CHXO_SceneWorldAdapter> world;
  std::unique_ptr<CHXO_EngineModels> models;
};

TEST_F(EngineModelsTest, GameObjectIsMadeForTheEntityWithItsLabelAndMoves) {
  CBRG_Matrix at;
  at.SetTranslation(3, 0, 0);
  ObjectHandle* object = models->CreateGameObjectHandle(0x20000004, 0, at, 6001);
  ASSERT_NE(object, nullptr) << EngineLog();
  EXPECT_EQ(object->m_Id, 0x20000004u);
  EXPECT_EQ(object->m_Type, static_cast<uint32_t>(kHandleGameObject));
  EXPECT_EQ(engine->HandlePool().Find(0x20000004), object);
  auto* record = static_cast<GORecord*>(object->m_pObject);
  EXPECT_EQ(record->scriptId, 6001);
  CBRG_Matrix there;
  there.SetRotationY(1.0f);
  there.SetRow(3, CBRG_Vector3{40.0f, 5.0f, -7.0f});
  models->PlaceObject(object, there);
  const CBRG_Vector3 moved = record->node->m_World.GetRow(3);
  EXPECT_EQ(moved.x, 40.0f);
  EXPECT_EQ(moved.y, 5.0f);
  EXPECT_EQ(moved.z, -7.0f);
  EXPECT_EQ(record->node->m_World.GetRow(2).x, there.GetRow(2).x);
  models->FreeHandle(object);
  EXPECT_EQ(engine->HandlePool().Find(0x20000004), nullptr);
}

TEST_F(EngineModelsTest, UnknownGameObjectTypeGivesNoHandle) {
  const CBRG_Matrix at;
  EXPECT_EQ(models->CreateGameObjectHandle(0x20000005, 1, at, 0), nullptr);  // the list has one type
  EXPECT_EQ(models->CreateGameObjectHandle(0x20000005, 0xFFFFFFFF, at, 0), nullptr);
  EXPECT_EQ(engine->HandlePool().Find(0x20000005), nullptr);
}

TEST_F(EngineModelsTest, EffectIdsOutsideTheListAreRefusedWithTheEngineLogLine) {
  const CBRG_Matrix at;
  EXPECT_FALSE(models->CreateEffectAt(9, at));
  EXPECT_TRUE(LogHas("ERROR: VFX ID out of range (9) \n")) << EngineLog();
  EXPECT_FALSE(models->CreateEffectAt(0xFFFFFFFF, at));
}

TEST_F(EngineModelsTest, EffectsAndAppearanceNeedACharacterModel) {
  CBRG_Matrix at;
  ObjectHandle* object = models->CreateGameObjectHandle(0x20000006, 0, at, 0);
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(models->PlayEffect(object, 0));
  EXPECT_FALSE(models->PlayEffect(nullptr, 0));
  EXPECT_FALSE(models->ChangeAppearance(object, 5));
  EXPECT_FALSE(models->ModelOutOfDate(object, false));  // not a character: nothing changed, nothing marked
  models->PlaceObject(nullptr, at);                      // no model: nothing moves
  models->FreeHandle(object);
}

TEST_F(EngineModelsTest, AFailedAppearanceChangeMarksTheModelUntilClearedOrFreed) {
  for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet())
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(engine->Characters().LoadNPCList("NPCList.txt", &engine->FileSystem()), S_OK);
  const CBRG_Matrix identity;
  ObjectHandle* npc = models->CreateNPCHandle(0x10000007, 0, identity);
  ASSERT_NE(npc, nullptr) << EngineLog();
  // The character manager changes player characters only.
  EXPECT_FALSE(models->ChangeAppearance(npc, 5));
  EXPECT_TRUE(models->ModelOutOfDate(npc, false));
  EXPECT_TRUE(models->ModelOutOfDate(npc, true));
  EXPECT_FALSE(models->ModelOutOfDate(npc, false));
  EXPECT_FALSE(models->ChangeAppearance(npc, 5));
  models->FreeHandle(npc);
  EXPECT_FALSE(models->ModelOutOfDate(npc, false));
}

// The own model is left out of the scene's drawing and drawn again; without one nothing happens.
TEST_F(EngineModelsTest, TheOwnModelIsHiddenAndShownAgain) {
  world->SetOwnHidden(1);  // no own model yet
  for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet())
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(engine->Characters().LoadPCList("PCList.txt", &engine->FileSystem()), S_OK) << EngineLog();
  ASSERT_TRUE(world->CreateOwnCharacter(0)) << EngineLog();
  CBRG_CharHandle* own = world->OwnHandle();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->m_Node.m_Flags & kNodeHidden, 0u);
  world->SetOwnHidden(1);
  EXPECT_NE(own->m_Node.m_Flags & kNodeHidden, 0u);
  world->SetOwnHidden(0);
  EXPECT_EQ(own->m_Node.m_Flags & kNodeHidden, 0u);
}

// The own model is busy while an action from 21 on plays (it plays out, then goes idle) and
// while it is in the air; without a model it is not busy.
TEST_F(EngineModelsTest, TheOwnModelIsBusyWhileAnActionPlaysOutAndWhileItJumps) {
  EXPECT_FALSE(world->OwnBusy());
  ASSERT_NO_FATAL_FAILURE(LoadPlayersActingUpTo27());
  ASSERT_TRUE(world->CreateOwnCharacter(0)) << EngineLog();
  CBRG_CharBase* own = world->OwnHandle()->m_pCharacter;
  EXPECT_FALSE(world->OwnBusy());
  world->PlayOwnAction(27);
  ASSERT_EQ(world->OwnCurrentAction(), 27);
  EXPECT_TRUE(world->OwnBusy());
  own->Update(1000.0f, 0);  // the cross-fade into the attack ends
  own->Update(2000.0f, 0);  // long past the attack's end: back to an idle action
  ASSERT_LE(world->OwnCurrentAction(), 2);
  EXPECT_FALSE(world->OwnBusy());
  own->StartJump(0x24, 1000.0f);
  EXPECT_TRUE(world->OwnBusy());
}

// The own model runs at the run speed it was given last (the velocity its run action gives it);
// speeds given while there is no model change nothing.
TEST_F(EngineModelsTest, TheOwnModelRunsAtTheRunSpeedItWasGivenLast) {
  const float fast[4] = {80.0f, -60.0f, 400.0f, -160.0f};
  world->SetOwnMoveSpeeds(fast);  // no own model yet
  // A model with the rest and death modes after its moving one, as the game's models have.
  for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet(1.0f, "", "", false, true))
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(engine->Characters().LoadPCList("PCList.txt", &engine->FileSystem()), S_OK) << EngineLog();
  ASSERT_TRUE(world->CreateOwnCharacter(0)) << EngineLog();
  CBRG_CharBase* own = world->OwnHandle()->m_pCharacter;
  const auto runVelocity = [&] {
    CBRG_Matrix at;
    EXPECT_TRUE(world->MoveOwnCharacter(0x05, 0.1f, &at));
    return own->GetVelocity().z;
  };
  EXPECT_NE(runVelocity(), 400.0f);
  const float slow[4] = {80.0f, -60.0f, 230.0f, -160.0f};
  world->SetOwnMoveSpeeds(slow);
  EXPECT_FLOAT_EQ(runVelocity(), 230.0f);
  world->SetOwnMoveSpeeds(fast);
  EXPECT_FLOAT_EQ(runVelocity(), 400.0f);
}

// Another character's action from 21 on is the model's until its clips have played, then the
// model falls back to an idle action, below 21: what ends another character's acting and hit.
TEST_F(EngineModelsTest, AnotherCharactersActionPlaysOutBackBelowThePlayedOutActions) {
  ASSERT_NO_FATAL_FAILURE(LoadPlayersActingUpTo27());
  const CBRG_Matrix identity;
  ObjectHandle* pc = models->CreatePCHandle(0x40000003, 0, identity);
  ASSERT_NE(pc, nullptr) << EngineLog();
  CBRG_CharBase* character = static_cast<CBRG_CharHandle*>(pc->m_pObject)->m_pCharacter;
  float time = 0.0f;
  for (const int32_t action : {24, 27}) {
    models->PlayAction(pc, action, time, 0, 0);
    EXPECT_EQ(models->CurrentAction(pc), action);
    EXPECT_GE(models->CurrentAction(pc), kFirstPlayedOutAction);
    character->Update(time + 1000.0f, 0);  // the cross-fade into the action ends
    character->Update(time + 2000.0f, 0);  // long past its end
    EXPECT_LT(models->CurrentAction(pc), kFirstPlayedOutAction) << action;
    time += 3000.0f;
  }
  models->FreeHandle(pc);
}

// A body between the camera and the own character is drawn see-through over its own alpha, and
// solid again; the own model is never made see-through.
TEST_F(EngineModelsTest, AnotherCharacterIsMadeSeeThroughAndSolidAgainTheOwnModelNever) {
  ASSERT_NO_FATAL_FAILURE(LoadPlayersActingUpTo27());
  const CBRG_Matrix identity;
  ObjectHandle* pc = models->CreatePCHandle(0x40000003, 0, identity);
  ASSERT_NE(pc, nullptr) << EngineLog();
  CBRG_CharBase* character = static_cast<CBRG_CharHandle*>(pc->m_pObject)->m_pCharacter;
  models->SetAlpha(pc, 0.5f, 0.0f);
  models->SetSeeThrough(pc, true);
  EXPECT_EQ(character->m_SeeThrough, CBRG_CharBase::kSeeThroughAlpha);
  EXPECT_EQ(character->m_Alpha, 0.5f);  // its own alpha stays its own
  models->SetSeeThrough(pc, false);
  EXPECT_EQ(character->m_SeeThrough, 1.0f);
  models->FreeHandle(pc);
  ASSERT_TRUE(world->CreateOwnCharacter(0)) << EngineLog();
  ObjectHandle* own = models->OwnModel();
  ASSERT_NE(own, nullptr);
  models->SetSeeThrough(own, true);
  EXPECT_EQ(world->OwnHandle()->m_pCharacter->m_SeeThrough, 1.0f);
}

// Equipment in the world: a part of the character's type hangs as a mesh in the game's slot at
// the part's attachment point; emptying the slot takes it off. Parts without a mesh or beyond
// the list attach nothing.
TEST_F(EngineModelsTest, APartOfTheCharactersTypeHangsInItsSlotUntilTheSlotIsEmptied) {
  for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet())
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(engine->Characters().LoadPCList("PCList.txt", &engine->FileSystem()), S_OK) << EngineLog();
  ASSERT_EQ(engine->Characters().LoadNPCList("NPCList.txt", &engine->FileSystem()), S_OK) << EngineLog();
  ASSERT_EQ(engine->Characters().LoadItemLists("NPCItemL.txt", &engine->FileSystem()), S_OK) << EngineLog();
  const CBRG_Matrix identity;
  ObjectHandle* pc = models->CreatePCHandle(0x40000001, 0, identity);
  ASSERT_NE(pc, nullptr) << EngineLog();
  CBRG_CharBase* character = static_cast<CBRG_CharHandle*>(pc->m_pObject)->m_pCharacter;
  EXPECT_TRUE(models->AttachPart(pc, 9, 1, false, true));
  auto attached = character->Attachments();
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0]->slot, 9);
  EXPECT_EQ(attached[0]->point, 0);
  EXPECT_FLOAT_EQ(attached[0]->offset.GetRow(0).x, 1.5f);  // the part's scale
  EXPECT_FALSE(models->AttachPart(pc, 10, 0, false, true));   // a part without a mesh
  EXPECT_FALSE(models->AttachPart(pc, 10, 2, false, true));   // beyond the type's list
  EXPECT_FALSE(models->AttachPart(nullptr, 10, 1, false, true));
  EXPECT_EQ(character->Attachments().size(), 1u);
  models->EmptyPoint(pc, 9);
  EXPECT_TRUE(character->Attachments().empty());
  // Non-player characters take the part from the non-player list.
  ObjectHandle* npc = models->CreateNPCHandle(0x10000008, 0, identity);
  ASSERT_NE(npc, nullptr) << EngineLog();
  EXPECT_TRUE(models->AttachPart(npc, 11, 1, true, false));
  models->FreeHandle(npc);
  models->FreeHandle(pc);
}

// The combat overlay: an action of the current mode plays its first clip over the running one;
// an action outside the mode stops it.
TEST_F(EngineModelsTest, AnActionSetOnAModelPlaysOverWhatRunsAndOneOutsideTheModeStopsIt) {
  for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet())
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(engine->Characters().LoadPCList("PCList.txt", &engine->FileSystem()), S_OK) << EngineLog();
  const CBRG_Matrix identity;
  ObjectHandle* pc = models->CreatePCHandle(0x40000002, 0, identity);
  ASSERT_NE(pc, nullptr) << EngineLog();
  CBRG_CharBase* character = static_cast<CBRG_CharHandle*>(pc->m_pObject)->m_pCharacter;
  ASSERT_NE(character->m_pModel, nullptr);
  models->PlayAction(pc, 0, 1.0f, 0, 1);
  const int32_t running = character->m_CurrentAction;
  models->SetAction(pc, 1, 1.5f);
  EXPECT_NE(character->m_pModel->PlayState().overlay.clips, nullptr);
  EXPECT_EQ(character->m_CurrentAction, running);
  models->SetAction(pc, 49, 2.0f);  // beyond the mode's actions
  EXPECT_EQ(character->m_pModel->PlayState().overlay.clips, nullptr);
  models->FreeHandle(pc);
}

}  // namespace
