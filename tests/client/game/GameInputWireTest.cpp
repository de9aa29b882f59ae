// The player's keys, clicks, console commands and window messages through the whole game: its
// own interface (the GUI manager the game runs), its protocol over the harness's network, and
// what goes on the wire or shows in the interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "client/ui/UIEvent.h"
#include "net/NetProtocol.h"
#include "tests/client/harness/FrontEndDoubles.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/ZoneMessages.h"

namespace hx::test {
namespace {

using platform::WPARAM;

constexpr uint16_t kSitRequest = 0x801F;
constexpr uint16_t kNextStanceRequest = 0x5006;
constexpr uint16_t kEchoRequest = 0xA00C;
constexpr uint16_t kChainPowerActivation = 0x502B;
constexpr uint16_t kTakeAllLoot = 0x701E;
constexpr uint16_t kTakeAllStash = 0x702F;
constexpr uint16_t kCloseLoot = 0x703A;
constexpr uint16_t kLootData = 0x701C;
constexpr uint16_t kStashData = 0x701F;
constexpr uint16_t kRelicData = 0x7020;
constexpr uint16_t kGoldMove = 0x7006;
constexpr uint16_t kTargetRequest = 0x1000;
constexpr uint32_t kChatInput = 946;

class GameInputWireTest : public GameSeamTest {
 protected:
  GameInputWireTest() {
    game.SetFrontEndServices(&lobby, nullptr, nullptr);
    // The game's own GUI manager; the engine's view answers the picking.
    game.SetInputSeams(nullptr, &w);
    // Nothing but the scene entry sets the own id, and no scene loads here.
    game.Data().m_dwOwnCharId = 1;
    game.Data().AddCharacter(1);
    game.SetInWorld(1);
    h.Ui().SetScreenId(0x2000);
  }
  ~GameInputWireTest() override { windows.reset(); }

  void KeyUp(int key) { game.OnKeyUp(&game.Engine().InputForwarder(), key); }
  // The options file with these key bindings, loaded as at start-up.
  void Bind(const std::vector<std::pair<int32_t, int32_t>>& keys) { LoadOptions(game, h, keys); }
  // The zone's chain-power list: chain 2 holds power 7 alone.
  void ReceiveChainList() {
    std::vector<uint8_t> list(102, 0);
    list[0] = 3;       // chains
    list[2 + 20] = 7;  // chain 2, its first power
    Receive(0xD024, list);
    ASSERT_EQ(game.Data().m_ChainPowers.chains[2].count, 1u);
  }
  platform::LRESULT Send(platform::UINT message, WPARAM wParam = 0) {
    return game.HandleWindowMessage(h.Window(), message, wParam, 0);
  }
  bool UiHas(const std::string& line) {
    const auto& calls = h.Ui().Calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  // The chat input box 946 in the interface, focused.
  void FocusChatInput() {
    windows = std::make_unique<WindowTree>(game, std::initializer_list<int32_t>{891}, true);
    game.UIEvent().SetFocusWidget(static_cast<int32_t>(kChatInput));
  }
  // A received message of the zone server, dispatched by the game's protocol.
  void Receive(uint16_t id, const std::vector<uint8_t>& payload) {
    MsgHeader& m = game.Protocol()->RecvMsg();
    m.id = id;
    m.length = static_cast<uint16_t>(payload.size());
    std::copy(payload.begin(), payload.end(), m.payload);
    game.Protocol()->DispatchGameMsg();
  }

  TestLobby lobby;
  std::unique_ptr<WindowTree> windows;
};

// ---- Keys -----------------------------------------------------------------------------------

TEST_F(GameInputWireTest, SitKeyWithPose0SendsTheActionRequestWithByte1) {
  Bind({{kKeyToggleSit, 'Z'}});
  KeyUp('Z');
  ASSERT_EQ(SentIds(), std::vector<uint16_t>{kSitRequest});
  EXPECT_EQ(h.Net().Sent()[0].payload, std::vector<uint8_t>{1});
}

TEST_F(GameInputWireTest, SitKeyOnceTheZoneSeatedTheOwnCharacterSendsTheStandRequest) {
  Bind({{kKeyToggleSit, 'Z'}});
  // The zone's entity state: sequence 1, the own character, seated (2).
  Receive(0x1002, {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0});
  KeyUp('Z');
  ASSERT_EQ(SentIds(), std::vector<uint16_t>{kSitRequest});
  EXPECT_EQ(h.Net().Sent()[0].payload, std::vector<uint8_t>{2});
}

TEST_F(GameInputWireTest, CombatModeKeySendsTheNextStanceRequest) {
  Bind({{kKeyToggleCombatMode, 'E'}});
  KeyUp('E');
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{kNextStanceRequest});
}

TEST_F(GameInputWireTest, KeyReleasesWhileTheChatBoxHasTheFocusRunNoBinding) {
  Bind({{kKeyInventoryScreen, 'I'}, {kKeyGameMap, 'G'}, {kKeyMView, 'V'}});
  FocusChatInput();
  ASSERT_EQ(game.IsTextEntryFocused(), 1);
  for (int key : {'I', 'G', 'V'}) KeyUp(key);
  EXPECT_NE(game.UIEvent().GetScreenId(), static_cast<uint32_t>(SCREEN_INVENTORY));
  EXPECT_EQ(game.IsWindowOpen(kWinMap), 0);
  EXPECT_EQ(game.m_Control.mouseLook, 0);
  EXPECT_TRUE(SentIds().empty());
  // Without the focus the same key opens the inventory.
  game.UIEvent().ClearFocus(0);
  EXPECT_EQ(game.IsTextEntryFocused(), 0);
  KeyUp('I');
  EXPECT_EQ(game.UIEvent().GetScreenId(), static_cast<uint32_t>(SCREEN_INVENTORY));
}

// ---- Window messages ----------------------------------------------------------------------

TEST_F(GameInputWireTest, CloseInTheWorldWhileRestingStartsTheCountDownAndSendsTheQuitRequest) {
  Receive(0x1002, EntityStatePayload(1, 2, 1));  // the zone seats the own character
  EXPECT_EQ(Send(platform::WM_CLOSE), 0);
  EXPECT_TRUE(UiHas("AddSystemMsg \"T613:20\" 0xffff00ff 1")) << ::testing::PrintToString(h.Ui().Calls());
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_QUIT_REQUEST});
}

TEST_F(GameInputWireTest, CloseInTheWorldStandingSendsTheActionRequestInstead) {
  Send(platform::WM_CLOSE);
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{kSitRequest});
  EXPECT_FALSE(UiHas("AddSystemMsg \"T613:20\" 0xffff00ff 1"));
}

TEST_F(GameInputWireTest, DestroyLogsOutOfTheLobbyThenDisconnectsAndQuits) {
  int disconnectsAtLogout = -1;
  lobby.onLogout = [&] { disconnectsAtLogout = h.Net().DisconnectCalls(); };
  EXPECT_EQ(Send(platform::WM_DESTROY), 0);
  EXPECT_EQ(lobby.Calls(), std::vector<std::string>{"Logout"});
  EXPECT_EQ(disconnectsAtLogout, 0);
  EXPECT_EQ(h.Net().DisconnectCalls(), 1);
  platform::MSG msg;
  EXPECT_TRUE(platform::PeekMessageA(&msg, nullptr, 0, 0, platform::PM_REMOVE) && msg.message == platform::WM_QUIT);
}

// ---- Clicks -----------------------------------------------------------------------------------

TEST_F(GameInputWireTest, ChosenChainPowerThenALeftClickOnACharacterInRangeSendsItsActivation) {
  ReceiveChainList();
  h.Net().ClearSent();
  game.UseChainPowerSlot(3, 1, 0);
  ASSERT_EQ(game.m_dwPendingKind, 4u);
  game.Data().AddCharacter(60);
  ObjectHandle handle;
  handle.m_Id = 60;
  handle.m_Type = kHandlePlayerCharacter;
  w.entityPosition = CBRG_Vector3{0.0f, 0.0f, 30.0f};
  w.picked = &handle;
  game.OnClick(5, 5, CBRG_InputHandler::kButtonLeft, 0);
  ASSERT_EQ(SentIds(), std::vector<uint16_t>{kChainPowerActivation});
  const std::vector<uint8_t>& p = h.Net().Sent()[0].payload;
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p[0], 60);  // target
  EXPECT_EQ(p[4], 2);   // chain index
  // The cursor mode is reset: nothing pending.
  EXPECT_EQ(game.m_dwPendingKind, 0u);
  EXPECT_EQ(game.m_dwPendingSlot, 0u);
}

class DraggedPowerClickTest : public GameInputWireTest {
 protected:
  DraggedPowerClickTest() {
    // The zone's power list: one power, 7, in the first row.
    std::vector<uint8_t> powers(60, 0);
    powers[0] = 1;  // total
    powers[8] = 7;  // the first row's power
    powers[48] = 1;  // its level
    Receive(0xD015, powers);
    ReceiveChainList();
    h.Net().ClearSent();
    game.Data().AddCharacter(60);
    handle.m_Id = 60;
    handle.m_Type = kHandlePlayerCharacter;
    w.entityPosition = CBRG_Vector3{0.0f, 0.0f, 30.0f};
    w.picked = &handle;
  }
  // The power list's first row dragged onto the cursor.
  void DragPower() {
    game.PutPowerOnHotBar(1, 1, 0);
    ASSERT_EQ(game.m_Cursor.mode, kCursorPower);
  }
  void LeftClick() { game.OnClick(5, 5, CBRG_InputHandler::kButtonLeft, 0); }
  ObjectHandle handle;
};

TEST_F(DraggedPowerClickTest, ALeftClickIntoTheWorldDropsTheDraggedPowerAndNeitherTargetsNorActivates) {
  DragPower();
  LeftClick();
  EXPECT_EQ(game.m_Cursor.mode, kCursorEmpty);
  EXPECT_TRUE(SentIds().empty()) << ::testing::PrintToString(SentIds());
  EXPECT_EQ(game.Data().m_pTarget, nullptr);
  // The next click is an ordinary one: it targets the character.
  LeftClick();
  ASSERT_FALSE(SentIds().empty());
  EXPECT_EQ(SentIds()[0], kTargetRequest);
}

TEST_F(DraggedPowerClickTest, WithAChosenChainPowerTheFirstClickDropsTheDragAndTheSecondSendsTheActivation) {
  game.UseChainPowerSlot(3, 1, 0);
  DragPower();
  LeftClick();
  EXPECT_EQ(game.m_Cursor.mode, kCursorEmpty);
  EXPECT_EQ(game.m_dwPendingKind, 4u);
  EXPECT_TRUE(SentIds().empty()) << ::testing::PrintToString(SentIds());
  LeftClick();
  ASSERT_EQ(SentIds(), std::vector<uint16_t>{kChainPowerActivation});
  EXPECT_EQ(h.Net().Sent()[0].payload[4], 2);  // chain index
  EXPECT_EQ(game.m_dwPendingKind, 0u);
}

// ---- Console ----------------------------------------------------------------------------------

TEST_F(GameInputWireTest, ConsoleEchoPutsAnEchoRequestOnTheZoneConnection) {
  CommandRecord record{};
  record.id = 1031;
  game.OnConsoleCommand(record, kCommandModeParsed, EventSource{});
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{kEchoRequest});
}

// ---- Containers -------------------------------------------------------------------------------

TEST_F(GameInputWireTest, TakeAllAndCloseFollowTheReceivedContainerKind) {
  // What the player's take-all and close put on the wire after the container arrived.
  const auto takeAllThenClose = [this] {
    const size_t before = h.Net().Sent().size();
    game.TakeAllLoot();
    game.CloseLootWindow();
    const std::vector<uint16_t> ids = SentIds();
    return std::vector<uint16_t>(ids.begin() + static_cast<std::ptrdiff_t>(before), ids.end());
  };
  Receive(kStashData, std::vector<uint8_t>(108, 0));
  EXPECT_EQ(game.m_Items.container.kind, 3u);
  EXPECT_EQ(takeAllThenClose(), std::vector<uint16_t>{kTakeAllStash});
  Receive(kLootData, std::vector<uint8_t>(108, 0));
  EXPECT_EQ(game.m_Items.container.kind, 0u);
  EXPECT_EQ(takeAllThenClose(), (std::vector<uint16_t>{kTakeAllLoot, kCloseLoot}));
  // The clan relic vault has no take-all request: neither take-all nor close sends anything.
  Receive(kRelicData, std::vector<uint8_t>(108, 0));
  EXPECT_EQ(game.m_Items.container.kind, 5u);
  EXPECT_EQ(takeAllThenClose(), std::vector<uint16_t>{});
}

TEST_F(GameInputWireTest, StashGoldButtonOpensTheAmountDialogWhoseFirstButtonSendsTheGoldMoveBytes) {
  // The stash object the player stands at is the target.
  EntityRecord* stash = game.Data().AddObject(0x22);
  stash->kind = kEntityKindObject;
  game.SelectTarget(stash, 1);
  ASSERT_EQ(game.Data().m_pTarget, stash);
  Receive(kLootData, std::vector<uint8_t>(108, 0));
  game.UIOps().ConfirmStashGoldEntry();  // a loot container has no gold
  EXPECT_FALSE(UiHas("ShowAmountDialog 1"));
  Receive(kStashData, std::vector<uint8_t>(108, 0));
  game.UIOps().ConfirmStashGoldEntry();
  EXPECT_TRUE(UiHas("ShowAmountDialog 1")) << ::testing::PrintToString(h.Ui().Calls());
  // The amount typed, then the dialog's first button.
  h.Ui().ReturnText("GetTextA", "250");
  game.UIOps().ConfirmGoldEntry();
  game.UIOps().PostGoldEntrySlot(1);
  // The frames carry the queued events out, one a frame.
  for (int frame = 0; frame < 3; ++frame) game.Update(1);
  const auto& sent = h.Net().Sent();
  const auto gold = std::find_if(sent.begin(), sent.end(), [](const SentMessage& m) { return m.id == kGoldMove; });
  ASSERT_NE(gold, sent.end()) << ::testing::PrintToString(SentIds());
  EXPECT_EQ(gold->payload, (std::vector<uint8_t>{1, 0, 0, 0, 0x22, 0, 0, 0, 250, 0, 0, 0, 1, 2, 0, 0}));
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const SentMessage& m) { return m.id == kGoldMove; }), 1);
}

}  // namespace
}  // namespace hx::test
