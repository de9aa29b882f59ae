// The game object with its protocol: a message received in the world reaches its handler
// through the update, an id no dispatcher lists ends the frame, the received lines reach the
// engine console, and the held messages are dropped on the return to the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
#include "foundation/FileSystem.h"
#include "tests/client/protocol/ProtocolKit.h"
#include "tools/writers/EntityTableWriter.h"

namespace hx::test {
namespace {

class GameWiringTest : public ::testing::Test {
 protected:
  GameWiringTest() : h(false), services(h.Services()), game(&services) {
    game.SetProtocol(std::make_unique<CHXO_GameProtocol>(game.Data(), *game.Services().net,
                                                         *game.Services().clock, game));
    game.SetInWorld(1);
  }
  CHXO_GameProtocol& Protocol() { return *static_cast<CHXO_GameProtocol*>(game.Protocol()); }
  // The receive log level, set by its console command (which prints one line).
  void SetReceiveLog(uint32_t level) { RunConsoleCommand(game, 1024, level); }
  // A GM war list of one entry.
  static std::vector<uint8_t> WarList(uint32_t first) {
    return PayloadBuilder(188).Put<uint8_t>(0, 1).Put<uint32_t>(4, first).Put<uint32_t>(44, 5).Bytes();
  }
  // The zone answers the scene entry with the own data (too short to read, which still counts).
  void ZoneAnswersTheEntry() {
    ASSERT_EQ(DeliverGameMsg(game, ZoneMessage{0xD012, std::vector<uint8_t>(10, 0)}), 1);
    ASSERT_TRUE(Protocol().m_bPCDataReceived);
  }

  GameHarness h;
  GameServices services;
  CHXO_Game game;
};

TEST_F(GameWiringTest, AReceivedMessageReachesItsHandlerThroughTheUpdate) {
  h.Net().Script({Msg(0x8A28, WarList(77))});
  EXPECT_EQ(game.UpdateFrame(1), 0);
  EXPECT_EQ(game.WarList().count, 1u);
  EXPECT_EQ(game.WarList().a[0], 77u);
  EXPECT_EQ(game.WarList().b[0], 5u);
}

TEST_F(GameWiringTest, AMessageKeptWhileFramesFailIsDispatchedWhenOneRenders) {
  h.Net().Script({Msg(0x8A28, WarList(9))});
  game.UpdateFrame(0);
  EXPECT_EQ(game.WarList().count, 0u);
  EXPECT_EQ(game.DeferredCount(), 1u);
  game.UpdateFrame(1);
  EXPECT_EQ(game.WarList().a[0], 9u);
}

TEST_F(GameWiringTest, AnIdNoDispatcherListsEndsTheFrameAndTheNextMessageWaits) {
  h.Net().Script({Msg(0x1001), Msg(0x8A28, WarList(3))});
  EXPECT_EQ(game.UpdateFrame(1), 1);
  EXPECT_EQ(game.WarList().count, 0u);
  EXPECT_EQ(game.UpdateFrame(1), 0);
  EXPECT_EQ(game.WarList().a[0], 3u);
}

TEST_F(GameWiringTest, ATutorialZoneInBeforeCharacterDataWaitsUntilTheWindowIsShown) {
  h.Net().Script({Msg(0xC074)});
  game.UpdateFrame(1);
  EXPECT_TRUE(game.TutorialPending());
  h.Ui().ClearCalls();
  game.ShowTutorialWindow();
  EXPECT_FALSE(game.TutorialPending());
  ASSERT_EQ(h.Ui().Calls().size(), 1u);
  EXPECT_EQ(h.Ui().Calls()[0], "ShowWindow " + std::to_string(kUiTutorial) + " 1");
  h.Ui().Return("IsWindowOpen", 1);
  EXPECT_TRUE(game.TutorialWindowOpen());
}

// A character-data message too short to read still tells that the server answered the entry, so
// the tutorial zone-in after it shows its window at once.
TEST_F(GameWiringTest, AShortCharacterDataMessageStillLetsTheTutorialWindowShow) {
  h.Net().Script({Msg(0xD012, std::vector<uint8_t>(10, 0)), Msg(0xC074)});
  game.UpdateFrame(1);
  EXPECT_TRUE(Protocol().m_bPCDataReceived);
  EXPECT_FALSE(game.TutorialPending());
  const auto& calls = h.Ui().Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowWindow " + std::to_string(kUiTutorial) + " 1"), calls.end());
}

// The store list is read without a length check: a 24-byte message of three items lists three
// entries with no prices.
TEST_F(GameWiringTest, AShortStoreListOpensWithItsItemsAndNoPrices) {
  SetReceiveLog(1);
  h.Net().Script({Msg(0x6021, PayloadBuilder(24).Put(0, 0x00070001u).Put(4, 0x00070002u).Put(8, 0x00070003u).Bytes())});
  game.UpdateFrame(1);
  const MerchantList& list = game.Items().merchant;
  EXPECT_EQ(game.Items().pMerchant, &list);
  EXPECT_EQ(list.count, 3u);
  EXPECT_EQ(list.entries[2], 0x00070003u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(list.prices[i], 0u) << i;
  for (const std::string& line : h.Engine().Calls())  // nothing corrupt to report
    EXPECT_EQ(line.find("invalid or corrupt"), std::string::npos) << line;
}

TEST_F(GameWiringTest, ReceivedLinesGoToTheEngineConsoleByTheReceiveLogLevel) {
  SetReceiveLog(1);
  const uint32_t before = game.Engine().Console().Output().Count();
  h.Net().Script({Msg(0x8A28, WarList(1)), Msg(0x8A28, WarList(2))});
  game.UpdateFrame(1);
  EXPECT_EQ(game.Engine().Console().Output().Count(), before + 2);
  SetReceiveLog(0);  // its own line
  h.Net().Script({Msg(0x8A28, WarList(3))});
  game.UpdateFrame(1);
  EXPECT_EQ(game.Engine().Console().Output().Count(), before + 3);
}

TEST_F(GameWiringTest, HeldMessagesAndThePcDataFlagAreDroppedOnTheReturnToTheMainMenu) {
  ZoneAnswersTheEntry();
  for (int i = 0; i < 3; ++i) {
    HeldMessage* held = Protocol().WaitList().Append();
    ASSERT_NE(held, nullptr);
    held->entityId = 0x40000001;
    held->nameKind = 1;
    held->id = 0x8A28;
    held->length = 0;
  }
  game.EventQueue().Post(GAME_EVENT_RETURN_TO_MENU, 0, 0, 0);
  game.UpdateFrame(1);  // announced
  EXPECT_EQ(Protocol().WaitList().Count(), 3u);
  EXPECT_TRUE(Protocol().m_bPCDataReceived);
  game.UpdateFrame(1);  // carried out
  EXPECT_EQ(Protocol().WaitList().Count(), 0u);
  EXPECT_FALSE(Protocol().m_bPCDataReceived);
  // A name that arrives later replays nothing.
  Protocol().ReplayHeldMessages(0x40000001, 1);
  EXPECT_EQ(game.WarList().count, 0u);
}

TEST_F(GameWiringTest, TheMainMenuResetDropsPendingObjectsHeldMessagesAndThePcDataFlag) {
  for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(Protocol().PendingObjects().Append(0x20000001 + i, 7, 9));
  ASSERT_NE(Protocol().WaitList().Append(), nullptr);
  ZoneAnswersTheEntry();
  Protocol().ResetForMainMenu();
  EXPECT_EQ(Protocol().PendingObjects().Count(), 0u);
  EXPECT_EQ(Protocol().WaitList().Count(), 0u);
  EXPECT_FALSE(Protocol().m_bPCDataReceived);
  // An object announced again after the reset is pending once more.
  EXPECT_TRUE(Protocol().PendingObjects().Append(0x20000001, 7, 9));
}

TEST_F(GameWiringTest, TheUpdateTakesPendingObjectsOnItsHalfSecondStepAndTheGameLoadsNoModelYet) {
  for (uint32_t i = 0; i < 4; ++i) {
    game.Data().AddObject(0x20000001 + i);
    Protocol().PendingObjects().Append(0x20000001 + i, 7, 9);
  }
  game.StartRefreshTimers();
  h.Clock().Advance(450);
  h.Net().Script({Msg(0x8A28, WarList(1))});
  game.UpdateFrame(1);
  EXPECT_EQ(Protocol().PendingObjects().Count(), 4u);  // not before the 500 ms step
  h.Clock().Advance(50);
  game.UpdateFrame(1);
  // No model can load before the world part: every entry leaves the list, none claims a model.
  EXPECT_EQ(Protocol().PendingObjects().Count(), 0u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(game.Data().FindObject(0x20000001 + i)->handle, nullptr);
}

TEST_F(GameWiringTest, PcInfoLeavesTheRecordBareWhileModelsCannotLoad) {
  CharacterRecord* r = game.Data().AddCharacter(0x40000002);
  h.Net().Script({Msg(0xD030, PayloadBuilder(52).Put<uint32_t>(0, 0x40000002).Put<uint32_t>(4, 12).Bytes())});
  game.UpdateFrame(1);
  EXPECT_EQ(r->handle, nullptr);
  EXPECT_FALSE(Protocol().m_bResyncClock);
}

// The engine reports a scene load's steps; while the loading screen shows they go to the zone
// server as load progress.
TEST_F(GameWiringTest, ProgressIsSentAtZeroAtAHundredAndOnNewStepsAtMostEveryThreeSeconds) {
  // The progress-bar file's one picture; the scene load shows the loading screen over it.
  h.Folder().Write("HXOProgBar.dat", "[Main]\r\nImageCount=1\r\n[Image1]\r\nTexture=load.tga\r\n");
  game.Data().LoadProgressBar();
  game.ShowLoadingScreen(1);
  ASSERT_EQ(game.LoadingScreen().m_bActive, 1);
  game.OnLoadProgress(nullptr, 0, 10, 0.0f);
  h.Clock().Advance(1000);
  game.OnLoadProgress(nullptr, 1, 10, 50.0f);  // too soon
  h.Clock().Advance(2001);
  game.OnLoadProgress(nullptr, 2, 10, 50.0f);  // 25 %
  h.Clock().Advance(5000);
  game.OnLoadProgress(nullptr, 2, 10, 90.0f);  // same step
  game.OnLoadProgress(nullptr, -1, 10, 0.0f);
  std::vector<uint8_t> sent;
  for (const auto& m : h.Net().Sent()) {
    EXPECT_EQ(m.id, 0xA027);
    EXPECT_EQ(m.packetClass, 1);
    EXPECT_EQ(m.length, 1);
    sent.push_back(m.payload.at(0));
  }
  EXPECT_EQ(sent, (std::vector<uint8_t>{0, 25, 100}));
}

// The request for "the current story-quest page" asks for the page the last story-quest list
// showed: before any list the first, after a list from 22 that one.
TEST_F(GameWiringTest, TheCurrentStoryQuestPageIsTheStartOfTheListShownLast) {
  Protocol().SendStoryQuestRequest(-1);
  h.Net().Script({Msg(0xD01D, PayloadBuilder(114).Put<uint16_t>(0, 50).Put<uint16_t>(2, 22).Bytes())});
  game.UpdateFrame(1);
  Protocol().SendStoryQuestRequest(-1);
  Protocol().SendStoryQuestRequest(44);
  std::vector<std::vector<uint8_t>> sent;
  for (const auto& m : h.Net().Sent()) {
    EXPECT_EQ(m.id, 0xC01D);
    sent.push_back(m.payload);
  }
  EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{{0, 0}, {22, 0}, {44, 0}}));
}

TEST_F(GameWiringTest, ProgressWithoutTheLoadingScreenSendsNothing) {
  ASSERT_EQ(game.LoadingScreen().m_bActive, 0);  // nothing showed the loading screen
  game.OnLoadProgress(nullptr, 0, 10, 0.0f);
  h.Clock().Advance(4000);
  game.OnLoadProgress(nullptr, 3, 10, 0.0f);
  game.OnLoadProgress(nullptr, -1, 10, 0.0f);
  EXPECT_TRUE(h.Net().Sent().empty());
}

TEST_F(GameWiringTest, WithoutAProtocolEveryMessageEndsTheFrame) {
  game.SetProtocol(nullptr);
  h.Net().Script({Msg(0x8A28, WarList(1))});
  EXPECT_EQ(game.UpdateFrame(1), 1);
}

TEST_F(GameWiringTest, PartyMemberUpdateRequestCarriesThePartyTheServerSent) {
  PayloadBuilder party(44);
  party.Put<uint32_t>(0, 31).Put<uint32_t>(4, 32).Put<uint32_t>(8, 33).Put<uint8_t>(40, 3);
  h.Net().Script({Msg(0xD018, party.Bytes())});
  game.UpdateFrame(1);
  ASSERT_EQ(game.Data().m_Party.count, 3);
  const size_t before = h.Net().Sent().size();
  Protocol().SendPartyMemberUpdateRequest();
  ASSERT_EQ(h.Net().Sent().size(), before + 1);
  const SentMessage& sent = h.Net().Sent().back();
  EXPECT_EQ(sent.id, 0xC015);
  EXPECT_EQ(Hex(sent.payload), "1f000000200000002100000000000000000000000000000000000000000000000000000000000000"
                               "03000000");
}

}  // namespace
}  // namespace hx::test

namespace hx::test {
namespace {

TEST_F(GameWiringTest, TradeDisplayAndRelicVaultReachTheInterfaceWidgets) {
  h.Net().Script({Msg(0x601E, PayloadBuilder(5).Put(0, 900u).Put<uint8_t>(4, 0).Bytes()),
                  Msg(0x601F, PayloadBuilder(2).Put<uint8_t>(0, 1).Put<uint8_t>(1, 1).Bytes()),
                  Msg(0x7020, PayloadBuilder(108).Bytes())});
  game.UpdateFrame(1);
  game.UpdateFrame(1);
  game.UpdateFrame(1);
  const std::string calls = Joined(h.Ui().Calls());
  EXPECT_NE(calls.find("SetWidgetTextA 154 \"900\""), std::string::npos) << calls;
  EXPECT_NE(calls.find("SetCheck 151 1"), std::string::npos) << calls;
  EXPECT_NE(calls.find("ShowWidget 132 0|ShowWidget 131 0|ShowWidget 129 0"), std::string::npos) << calls;
  EXPECT_EQ(game.Items().container.kind, 5u);
}

TEST_F(GameWiringTest, AuctionRequestKeepsItsSetForAListOfSetZero) {
  // Two pages of the last list filled rows 0 to 3.
  for (uint32_t first : {1u, 3u})
    ASSERT_EQ(DeliverGameMsg(game, ZoneMessage{0x7040, PayloadBuilder(168).Put<uint8_t>(4, 2).Put(96, first + 1).Put(100, first + 2)
                                                    .Put(144, first).Put(148, first + 1).Bytes()}),
              1);
  ASSERT_EQ(game.Items().auction.item[3], 5u);
  Protocol().SendAuctionListRequest(6);
  EXPECT_EQ(game.Items().auction.item[3], 0u);
  EXPECT_EQ(game.Items().auction.selected, -1);
  h.Net().Script({Msg(0x7040, PayloadBuilder(168).Put<uint8_t>(4, 1).Put(96, 44u).Put(144, 8u).Bytes())});
  game.UpdateFrame(1);
  EXPECT_EQ(game.Items().auction.set, 6u);
  EXPECT_EQ(game.Items().auction.item[0], 44u);
}

// A trade slot's item: the slot's widget gets the item's picture, the count as its frame, the
// description and a five-second flash; the number and flag messages flash their widgets too.
TEST_F(GameWiringTest, TradeSlotItemReachesItsWidgetWithPictureFrameDescriptionAndFlash) {
  h.Folder().Write("items.bin", hx::data::ItemTableBytes(1, {0}, {{500, 0, 21, 0, 0, {{u"Sword", u"sharp"}}, ""}}).Str());
  CBRG_FileSystem files;
  game.EntityTables().SetFileSystem(&files);
  game.EntityTables().LoadMap("items.bin", 0);
  h.Net().Script({Msg(0x601D, PayloadBuilder(6).Put(0, 500u).Put<uint8_t>(4, 5).Put<uint8_t>(5, 3).Bytes()),
                  Msg(0x601E, PayloadBuilder(5).Put(0, 900u).Put<uint8_t>(4, 1).Bytes()),
                  Msg(0x601F, PayloadBuilder(2).Put<uint8_t>(0, 1).Put<uint8_t>(1, 0).Bytes())});
  game.UpdateFrame(1);
  game.UpdateFrame(1);
  game.UpdateFrame(1);
  const std::string calls = Joined(h.Ui().Calls());
  EXPECT_NE(calls.find("SetPicture 162 21|SetPictureFrame 162 3|SetColouredToolTip 162 \"Sword"), std::string::npos) << calls;
  EXPECT_NE(calls.find("FlashWidget 162 1 5000 0x0"), std::string::npos) << calls;
  EXPECT_NE(calls.find("FlashWidget 150 1 5000 0x0"), std::string::npos) << calls;
  EXPECT_NE(calls.find("FlashWidget 155 1 5000 0x0"), std::string::npos) << calls;
}

}  // namespace
}  // namespace hx::test

namespace hx::test {
namespace {

// The own gold, the own stance's weapon and a worn item each redraw the character sheet, and only
// while its inventory sub-panel (0x2002) is the screen.
struct SheetCase {
  const char* name;
  uint16_t id;
  std::vector<uint8_t> payload;
};
const SheetCase kSheetCases[] = {
    {"CarriedGold", 0x7006, PayloadBuilder(16).Put<uint32_t>(0, 1).Put<uint32_t>(8, 250).Put<uint8_t>(12, 1).Bytes()},
    {"StashGoldWithNoStashOpen", 0x7006,
     PayloadBuilder(16).Put<uint32_t>(0, 1).Put<uint32_t>(8, 9).Put<uint8_t>(12, 2).Bytes()},
    {"StanceWithAWeapon", 0x5003,
     PayloadBuilder(20).Put<uint32_t>(4, 1).Put<uint32_t>(8, 500).Put<uint16_t>(12, 3).Put<uint16_t>(14, 40)
         .Put<uint8_t>(16, 2).Bytes()},
    {"WornItem", 0x7046, PayloadBuilder(8).Put<uint32_t>(0, 500).Put<uint8_t>(4, 1).Put<uint8_t>(5, 3).Bytes()},
};

class SheetRedrawTest : public ::testing::WithParamInterface<SheetCase>, public GameWiringTest {
 protected:
  SheetRedrawTest() {
    game.SetPanelUI(&panels);
    EnterWorld(game, 1);
  }
  ~SheetRedrawTest() override { game.SetPanelUI(nullptr); }
  // The sheet's progress bar is its last widget drawn.
  bool SheetDrawn() {
    for (const std::string& line : panels.Calls())
      if (line.rfind("Progress 328 ", 0) == 0) return true;
    return false;
  }
  RecordingPanelUI panels;
};

TEST_P(SheetRedrawTest, RedrawsTheSheetOnlyOnTheInventorySubPanel) {
  panels.screen = 0x2001;
  h.Net().Script({Msg(GetParam().id, GetParam().payload)});
  game.UpdateFrame(1);
  EXPECT_FALSE(SheetDrawn()) << Joined(panels.Calls());
  panels.screen = 0x2002;
  panels.ClearCalls();
  h.Net().Script({Msg(GetParam().id, GetParam().payload)});
  game.UpdateFrame(1);
  EXPECT_TRUE(SheetDrawn()) << Joined(panels.Calls());
}
INSTANTIATE_TEST_SUITE_P(Messages, SheetRedrawTest, ::testing::ValuesIn(kSheetCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
