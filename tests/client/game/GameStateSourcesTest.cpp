// State the game keeps, reached the way play reaches it: the zone server's messages go through the
// game's protocol, the player's steps through the game's input and windows, and what the game
// sends comes out on the harness's network.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "foundation/FileSystem.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GamePlayKit.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/protocol/ProtocolKit.h"
#include "tools/writers/EntityTableWriter.h"

namespace hx::test {
namespace {

constexpr uint16_t kZoneOk = 0xA003, kBeginTrade = 0x700B, kEndTrade = 0x700C, kGoldMove = 0x7006;
constexpr uint16_t kNpcMessage = 0x8006, kTalk = 0xB002, kChainList = 0xD024, kInventoryOpen = 0x6004;
constexpr uint16_t kCharName = 0xD005, kWho = 0xD021;
constexpr uint32_t kOwn = 1;

// The game with its own steps, protocol and GUI manager in the world: received messages are
// dispatched by rendered frames; texts come from a written string table.
class GameStateSourcesTest : public ::testing::Test {
 protected:
  GameStateSourcesTest() : services(h.Services()), game(&services) {
    game.SetProtocol(std::make_unique<CHXO_GameProtocol>(game.Data(), *game.Services().net,
                                                         *game.Services().clock, game));
    game.SetInputSeams(nullptr, &w);
    game.EntityTables().SetFileSystem(&files);
    h.Folder().Write("string.bin", hx::data::TextTableBytes(1, {0}, {{130, {u"Not yet"}}}).Str());
    game.EntityTables().LoadTable("string.bin", 0);
    h.Folder().Write("map.bin", hx::data::ItemTableBytes(3, {0}, {{7, 2, 57, 0, 0, {{u"Storm", u""}}, ""},
                                                                  {8, 2, 58, 0, 0, {{u"Gale", u""}}, ""}})
                                    .Str());
    game.EntityTables().LoadMap("map.bin", 0);
    // Nothing but the scene entry sets the own id, and no scene loads here.
    game.Data().m_dwOwnCharId = kOwn;
    game.Data().AddCharacter(kOwn);
    game.SetInWorld(1);
    h.Ui().SetScreenId(0x2000);
  }
  // Rendered frames until the game's events are carried out (a frame that carries one out
  // receives nothing; an event taken from the queue is carried out in the frame after).
  void Settle() {
    for (int i = 0; i < 50 && game.EventQueue().Count() != 0; ++i) game.UpdateFrame(1);
    ASSERT_EQ(game.EventQueue().Count(), 0u);
    game.UpdateFrame(1);
  }
  // The frame that receives the message.
  void Receive(uint16_t id, std::vector<uint8_t> payload = {}) {
    Settle();
    h.Net().Script({Msg(id, std::move(payload))});
    game.UpdateFrame(1);
  }
  std::vector<SentMessage> SentWithId(uint16_t id) {
    std::vector<SentMessage> out;
    for (const SentMessage& m : h.Net().Sent())
      if (m.id == id) out.push_back(m);
    return out;
  }
  bool UiHas(const std::string& line) {
    const auto& calls = h.Ui().Calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  void KeyUp(int key) { game.OnKeyUp(&game.Engine().InputForwarder(), key); }

  GameHarness h;
  GameServices services;
  RecordingInputWorld w;
  CBRG_FileSystem files;
  CHXO_Game game;
};

TEST_F(GameStateSourcesTest, TradeGoldGoesToThePartnerTheBeginTradeNamedAndNotAfterTheTradeEnds) {
  Receive(kBeginTrade, PayloadBuilder(8).Put(0, kOwn).Put(4, 0x33u).Bytes());
  h.Ui().ReturnText("GetTextA", "300");
  game.UIOps().ConfirmTradeGoldEntry();  // the trade window's gold box
  game.UIOps().PostGoldEntrySlot(2);     // the amount dialog's confirmation
  Settle();
  const std::vector<SentMessage> gold = SentWithId(kGoldMove);
  ASSERT_EQ(gold.size(), 1u);
  EXPECT_EQ(Hex(gold[0].payload), "33000000" "01000000" "2c010000" "03010000");

  Receive(kEndTrade);
  h.Ui().ReturnText("GetTextA", "300");
  game.UIOps().ConfirmTradeGoldEntry();
  MsgHeader out{};
  EXPECT_EQ(game.GoldEntry().GetSlot(2, out), 0);
}

// The who list's rows as the window last painted them: the appends after its last clear.
std::vector<std::string> PaintedRows(const std::vector<std::string>& calls, const std::string& area) {
  std::vector<std::string> rows;
  for (const std::string& c : calls) {
    if (c == "Clear " + area) rows.clear();
    if (c.rfind("Append " + area + " ", 0) == 0) rows.push_back(c.substr(0, c.find(" 0x")));
  }
  return rows;
}

TEST_F(GameStateSourcesTest, AWhoListPaintsEachRowOnceAfterAPendingNameArrives) {
  RecordingPanelUI panels;
  game.SetPanelUI(&panels);
  PayloadBuilder aldric(44);
  PutName(aldric.Put(0, 7u), 4, "Aldric");
  Receive(kCharName, aldric.Bytes());
  Receive(kWho, PayloadBuilder(68).Put(20, 8u).Put(24, 7u).Put<uint8_t>(60, 2).Put<uint16_t>(64, 2).Bytes());
  PayloadBuilder brynja(44);
  PutName(brynja.Put(0, 8u), 4, "Brynja");
  Receive(kCharName, brynja.Bytes());
  Settle();
  EXPECT_EQ(PaintedRows(panels.Calls(), "750"),
            (std::vector<std::string>{"Append 750 \"1) \"", "Append 750 \"Brynja\"", "Append 750 \" \"",
                                      "Append 750 \"2) \"", "Append 750 \"Aldric\"", "Append 750 \" \""}));
}

// A key let go during the zone change is dropped without a line: nothing opens, nothing flashes;
// a click then still says the world is not ready.
TEST_F(GameStateSourcesTest, AfterTheZoneOkTheInventoryKeyIsDroppedWithoutALineAndOpensNothingUntilTheLoad) {
  hx::test::LoadOptions(game, h, {{kKeyInventoryScreen, 'I'}});
  Receive(kZoneOk, std::vector<uint8_t>(28, 0));
  h.Ui().ClearCalls();
  KeyUp('I');
  EXPECT_FALSE(UiHas("FlashWidget 3 1 5000 0xff000000"));
  EXPECT_FALSE(UiHas("AddSystemMsg \"Not yet\" 0xffff00ff 1"));
  EXPECT_NE(game.UIEvent().GetScreenId(), static_cast<uint32_t>(SCREEN_INVENTORY));
  EXPECT_TRUE(SentWithId(kInventoryOpen).empty());
  game.OnClick(1, 1, CBRG_InputHandler::kButtonLeft, 0);
  EXPECT_TRUE(UiHas("FlashWidget 3 1 5000 0xff000000"));
  EXPECT_TRUE(UiHas("AddSystemMsg \"Not yet\" 0xffff00ff 1"));
}

// The scene load, however it ends, takes input again: here it fails (no scene map) and leads to
// the title, where the game's keys are the front end's.
TEST_F(GameStateSourcesTest, TheSceneLoadEndsTheWaitEvenWhenItFails) {
  Receive(kZoneOk, std::vector<uint8_t>(28, 0));
  Settle();  // the load
  EXPECT_EQ(game.m_bZoneReady, 1);
}

// Two chains of three powers each: every listed power shows its picture, the position after the
// longest chain is open and the one past it locked.
TEST_F(GameStateSourcesTest, AChainListOfTwoChainsOfThreeShowsEachChainsThirdPower) {
  h.Ui().SetWindowOpen(kUiChainPower, 1);
  PayloadBuilder list(102);
  list.Put<uint8_t>(0, 2).Put<uint16_t>(2, 7).Put<uint16_t>(4, 8).Put<uint16_t>(6, 8);
  list.Put<uint16_t>(12, 8).Put<uint16_t>(14, 7).Put<uint16_t>(16, 7);
  Receive(kChainList, list.Bytes());
  for (const char* line : {"SetPicture 959 57", "SetPicture 961 58", "SetPicture 963 58", "SetPicture 965 0",
                           "SetPicture 967 100", "SetPicture 976 57", "SetPicture 978 0", "SetPicture 980 100",
                           "SetPicture 989 0"})
    EXPECT_TRUE(UiHas(line)) << line;
  EXPECT_FALSE(UiHas("SetPicture 963 100"));
}

// Powers and the weapon slot: the target's distance comes from the recording steps, requests go
// out through the protocol.
class PowerAndStanceTest : public GamePlayKit {
 protected:
  PowerAndStanceTest() {
    game.SetRequests(nullptr);
    Items({{12, 2, 5, 0x00010001, 100, {{u"Strike", u""}}, ""}});  // class 1, a target, 100 units
    OwnStance(0, 0);
  }
  // The server's stance message for the own character: stance 2, its weapon and that weapon's slot.
  void OwnStance(uint32_t weapon, uint8_t location) {
    Receive(0x5003, PayloadBuilder(20).Put(4, kOwn).Put(8, weapon).Put<uint16_t>(12, 2).Put<uint8_t>(16, location).Bytes());
  }
  std::vector<uint16_t> SentIds() {
    std::vector<uint16_t> ids;
    for (const SentMessage& m : h.Net().Sent()) ids.push_back(m.id);
    return ids;
  }
};

struct RangeCase {
  const char* name;
  float distanceSquared;
  bool sent;
};
class PowerRangeTest : public ::testing::WithParamInterface<RangeCase>, public PowerAndStanceTest {};
TEST_P(PowerRangeTest, AClassOnePowerReachesAsFarAsItsOwnRange) {
  Target(77, 1);
  steps.targetDistanceSquared = GetParam().distanceSquared;
  game.UsePower(12);
  EXPECT_EQ(SentIds(), GetParam().sent ? std::vector<uint16_t>{0x5005} : std::vector<uint16_t>{});
  EXPECT_EQ(Ui("AddSystemMsg"), GetParam().sent ? std::vector<std::string>{}
                                                : std::vector<std::string>{"AddSystemMsg \"T1059\" 0xff00ff00 1"});
}
INSTANTIATE_TEST_SUITE_P(Distances, PowerRangeTest,
                         ::testing::Values(RangeCase{"Near", 100.0f, true}, RangeCase{"AtTheRange", 10000.0f, true},
                                           RangeCase{"Beyond", 10001.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PowerAndStanceTest, TheWeaponSlotSheathesTheStanceWeaponAndDrawsAnother) {
  PayloadBuilder inventory(164);
  inventory.Put<uint8_t>(0, 1).Put(160, 0xC0001u);  // the weapon slot's item
  Receive(0xD011, inventory.Bytes());
  game.ClickItemSlot(10, 1, 0);  // a left click on the weapon slot
  OwnStance(0xC0001, 10);
  game.ClickItemSlot(10, 1, 0);  // a left click on the weapon slot
  const std::vector<SentMessage>& sent = h.Net().Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, 0x5004);
  EXPECT_EQ(Hex({sent[0].payload.begin() + 4, sent[0].payload.end()}), "01000000" "01000c00" "0a000000");
  EXPECT_EQ(Hex({sent[1].payload.begin() + 4, sent[1].payload.end()}), "01000000" "00000000" "00000000");
}

}  // namespace
}  // namespace hx::test
