// Server messages and requests through the game's protocol into the game's own interface with
// the in-game tree: the windows, boxes and reader lines that the game's host operations open,
// fill and flash, and the player's releases over item slots, reader lines and title bars.
#include <algorithm>
#include <cstring>

#include "client/protocol/GameProtocol.h"
#include "gui/Manager.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "tests/client/protocol/ProtocolKit.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/client/ui/GameWindowsFixture.h"
#include "tests/common/IniFileWriter.h"
#include "tools/writers/EntityTableWriter.h"

namespace hx::test {
namespace {

constexpr uint32_t kOwnId = 1001;

class GameHostWindowsTest : public GameWindowsFixture {
 public:
  void SetUp() override {
    GameWindowsFixture::SetUp();
    g->SetProtocol(std::make_unique<CHXO_GameProtocol>(g->Data(), *g->Services().net, *g->Services().clock, *g));
    EnterWorld(*g, kOwnId);
  }
  CHXO_GameProtocol& Protocol() { return *static_cast<CHXO_GameProtocol*>(g->Protocol()); }
  void Deliver(uint16_t id, const std::vector<uint8_t>& payload) {
    MsgHeader& m = Protocol().RecvMsg();
    m.id = id;
    m.length = static_cast<uint16_t>(payload.size());
    if (!payload.empty()) std::memcpy(m.payload, payload.data(), payload.size());
    Protocol().DispatchGameMsg();
  }
  CGUI_Widget* Widget(int32_t id) { return Ui().GetRoot() ? Ui().GetRoot()->FindById(id) : nullptr; }
  std::u16string Text(int32_t id) {
    char16_t buffer[1024];
    const int32_t n = Ui().GetTextW(static_cast<uint32_t>(id), buffer, 1024);
    return std::u16string(buffer, static_cast<size_t>(std::max(n, 0)));
  }
  bool Open(HXO_UIWindow w) { return Ui().IsWindowFlagSet(w) != 0; }
  // Position of a window among the root's children (the last is drawn in front).
  int32_t Order(int32_t id) {
    const auto& children = Ui().GetRoot()->GetChildList();
    for (size_t i = 0; i < children.size(); ++i)
      if (children[i]->GetId() == id) return static_cast<int32_t>(i);
    return -1;
  }
  void LoadItems(const std::vector<hx::data::ItemTableEntry>& entries) {
    harness.Folder().Write("items.bin", hx::data::ItemTableBytes(1, {0}, entries).Str());
    g->EntityTables().SetFileSystem(&files);
    g->EntityTables().LoadMap("items.bin", 0);
  }
  // A line typed into the chat input.
  void Type(const char* line) {
    const std::u16string text(line, line + std::strlen(line));
    g->PreprocessChatCommand(text.data(), static_cast<int32_t>(text.size()));
  }
  const SentMessage* LastSent(uint16_t id) {
    const std::vector<SentMessage>& sent = harness.Net().Sent();
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }

  CBRG_FileSystem files;
};

// ---- Lists, clans and guilds --------------------------------------------------------------------

TEST_F(GameHostWindowsTest, PartyFinderShowsTheWhoListOnlyWhileNoListPageIsAwaited) {
  Protocol().SendPartyFinderRequest(0);
  EXPECT_TRUE(Open(UIWIN_WHO_LIST));
  // The finder's first page: an empty list.
  Deliver(0xD022, std::vector<uint8_t>(408, 0));
  Ui().ShowWhoListWindow(0, 1);
  g->PageWhoList(0);  // a page of the list the window shows
  ASSERT_NE(LastSent(0xC02B), nullptr);
  EXPECT_FALSE(Open(UIWIN_WHO_LIST));
}

TEST_F(GameHostWindowsTest, AdminClanListEmptiesTheEntriesAndOpensTheClanMemberWindow) {
  ListWindowEntry entry{};
  entry.id = 5;
  g->Data().AddListWindowEntry(entry, 1);
  ASSERT_EQ(g->Data().ListWindowCount(), 1u);
  Protocol().SendAdminClanList(7, 0);
  EXPECT_EQ(g->Data().ListWindowCount(), 0u);
  EXPECT_TRUE(Open(UIWIN_CLAN_MEMBERS));
  ASSERT_NE(LastSent(0xC059), nullptr);
}

TEST_F(GameHostWindowsTest, ChainPowerListOpensTheChainPowerWindow) {
  Deliver(0xD024, std::vector<uint8_t>(102, 0));
  EXPECT_TRUE(Open(UIWIN_CHAIN_POWER));
}

TEST_F(GameHostWindowsTest, ClanInformationShowsTheClanPanelAndHidesTheOtherLists) {
  Ui().ShowFriendListWindow(1, 1);
  Deliver(0xD026, std::vector<uint8_t>(372, 0));
  EXPECT_TRUE(Open(UIWIN_LIST927));
  EXPECT_FALSE(Open(UIWIN_FRIEND_LIST));
}

TEST_F(GameHostWindowsTest, GuildCreateOpensTheDialogWithTheNameBoxFocusedAndItsNameIsSent) {
  Deliver(0xE027, {});
  EXPECT_TRUE(Open(UIWIN_GUILD_CREATE));
  EXPECT_EQ(Text(915), u"T2195");
  ASSERT_NE(Ui().GetFocusWidget(), nullptr);
  EXPECT_EQ(Ui().GetFocusWidget()->GetId(), 912);
  // Typing goes into the focused box; the dialog's confirmation sends the name.
  for (char16_t c : std::u16string(u"Owls")) Ui().TypeChar(912, 0, c, 0);
  g->ConfirmCreateGuild();
  const SentMessage* sent = LastSent(0xE027);
  ASSERT_NE(sent, nullptr);
  ASSERT_EQ(sent->payload.size(), 40u);
  EXPECT_EQ(sent->payload[0], 'O');
  EXPECT_EQ(sent->payload[6], 's');
  EXPECT_FALSE(Open(UIWIN_GUILD_CREATE));
}

TEST_F(GameHostWindowsTest, ClanTreasuryOpensTheAmountDialogForTheTreasury) {
  Deliver(0xE036, {});
  EXPECT_TRUE(Open(UIWIN_AMOUNT));
  Ui().TypeChar(106, 0, u'9', 1);
  g->ConfirmGoldEntry();
  MsgHeader deposit{};
  ASSERT_EQ(g->GoldEntry().GetSlot(1, deposit), 1);
  EXPECT_EQ(deposit.id, 0xE036);
  ASSERT_EQ(deposit.length, 8);
  EXPECT_EQ(deposit.payload[0], 9);
}

struct ClanWindowCase {
  const char* name;
  int (CHXO_GameProtocol::*send)(uint16_t, uint32_t);  // index, new list
  HXO_UIWindow window;
  int32_t titleShown;  // the guild window's title of the kind (0 none)
};

class ClanWindowTest : public GameHostWindowsTest, public ::testing::WithParamInterface<ClanWindowCase> {};

TEST_P(ClanWindowTest, ANewListRequestHidesTheClanWindowsAndShowsItsOwn) {
  Ui().ShowClanMemberWindow(1, 1);
  Ui().ShowListPanel927(1, 1);
  (Protocol().*GetParam().send)(0, 1);
  EXPECT_TRUE(Open(GetParam().window));
  if (GetParam().window != UIWIN_CLAN_MEMBERS) {
    EXPECT_FALSE(Open(UIWIN_CLAN_MEMBERS));
  }
  EXPECT_FALSE(Open(UIWIN_LIST927));
  if (GetParam().titleShown) {
    ASSERT_NE(Widget(GetParam().titleShown), nullptr);
    EXPECT_TRUE(Widget(GetParam().titleShown)->IsVisible());
  }
}

const ClanWindowCase kClanWindowCases[] = {
    {"HallList", &CHXO_GameProtocol::SendHallListRequest, UIWIN_CLAN_HALL_LIST, 0},
    {"GuildAllies", &CHXO_GameProtocol::SendGuildAllyListRequest, UIWIN_GUILD, 1238},
    {"ClanOfficers", &CHXO_GameProtocol::SendClanOfficerListRequest, UIWIN_CLAN_OFFICERS, 0},
    {"GuildOfficers", &CHXO_GameProtocol::SendGuildOfficerListRequest, UIWIN_GUILD, 1237},
};
INSTANTIATE_TEST_SUITE_P(Lists, ClanWindowTest, ::testing::ValuesIn(kClanWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameHostWindowsTest, MemberListsOfAHallAndAGuildShowTheirWindows) {
  Protocol().SendHallMemberListRequest(3, 0, 1);
  EXPECT_TRUE(Open(UIWIN_CLAN_MEMBERS));
  EXPECT_EQ(g->Data().m_nListKind, 9);
  Protocol().SendGuildMemberListRequest(4, 0, 1);
  EXPECT_FALSE(Open(UIWIN_CLAN_MEMBERS));
  EXPECT_TRUE(Open(UIWIN_GUILD));
  EXPECT_TRUE(Widget(1235)->IsVisible());
  EXPECT_EQ(g->Data().m_nListKind, 13);
}

// ---- Chat, loot and the per-character options ---------------------------------------------------

std::vector<uint8_t> ChatMessage(uint32_t sender, const std::u16string& text, uint32_t type) {
  PayloadBuilder b(180);
  b.Put<uint32_t>(0, sender);
  for (size_t i = 0; i < text.size(); ++i) b.Put<uint16_t>(4 + 2 * i, text[i]);
  b.Put<uint32_t>(168, type);
  return b.Bytes();
}

struct ChatOptionCase {
  const char* name;
  bool copyBroadcast, chatPopUp;
  uint32_t type;
  bool readerOpens, chatOpens;
};
class ChatOptionTest : public GameHostWindowsTest, public ::testing::WithParamInterface<ChatOptionCase> {};

TEST_P(ChatOptionTest, OptionsDecideWhetherAChatLineOpensTheReaderOrTheChatWindow) {
  const ChatOptionCase& c = GetParam();
  g->Data().AddName(77, 1, u"Ann", 3);
  Type(c.copyBroadcast ? "/popbr 1" : "/popbr 0");
  // The chat pop-up is the chat window's saved open state, which reaches the configuration only
  // from the per-character interface file or at a scene load; this fixture loads no scene: set
  // by hand.
  g->Data().m_Config.windowOpen[1] = c.chatPopUp ? 1 : 0;
  Ui().ShowChatWindow(0, 0, 0);
  Ui().ShowInfoWindow(0, 0, 0);
  Deliver(0x6010, ChatMessage(77, u"hello", c.type));
  EXPECT_EQ(Open(UIWIN_INFO), c.readerOpens);
  EXPECT_EQ(Open(UIWIN_CHAT), c.chatOpens);
  if (c.readerOpens) {
    EXPECT_NE(Text(670).find(u"hello"), std::u16string::npos);
  }
}

const ChatOptionCase kChatOptionCases[] = {
    {"BroadcastCopiedToTheReader", true, false, 128, true, false},
    {"BroadcastNotCopiedWithoutTheOption", false, false, 128, false, false},
    {"OtherTypesNeverCopied", true, false, 2, false, false},
    {"ChatWindowPopsUp", false, true, 2, false, true},
};
INSTANTIATE_TEST_SUITE_P(Options, ChatOptionTest, ::testing::ValuesIn(kChatOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameHostWindowsTest, LootOpensTheInventoryOnlyWithTheLootOption) {
  Deliver(0x701C, std::vector<uint8_t>(108, 0));
  EXPECT_TRUE(Open(UIWIN_LOOT));
  EXPECT_NE(Ui().GetScreenId(), static_cast<uint32_t>(SCREEN_INVENTORY));
  Ui().ShowLootWindow(0, 1);
  Type("/invlootpopup 1");
  Deliver(0x701C, std::vector<uint8_t>(108, 0));
  EXPECT_TRUE(Open(UIWIN_LOOT));
  EXPECT_EQ(Ui().GetScreenId(), static_cast<uint32_t>(SCREEN_INVENTORY));
}

// The loot (the zone's 0x701C) opens in front of the system messages that Shift+F5 brought up
// after it was last placed: its first row of items is not hidden under them.
TEST_F(GameHostWindowsTest, LootOpensInFrontOfTheSystemMessagesShownLast) {
  Ui().ClearFocus(1);
  GameHarness keys;
  keys.PressKey(platform::VK_SHIFT);
  for (int press = 0; press < 2 && !Open(UIWIN_SYSTEM_MSG); ++press) g->OnKeyUp(&g->Engine().InputForwarder(), platform::VK_F1 + 4);
  keys.ReleaseKey(platform::VK_SHIFT);
  ASSERT_TRUE(Open(UIWIN_SYSTEM_MSG));
  Deliver(0x701C, std::vector<uint8_t>(108, 0));
  ASSERT_TRUE(Open(UIWIN_LOOT));
  const auto& windows = Ui().GetRoot()->GetChildList();
  const auto at = [&](int32_t id) {
    return std::find_if(windows.begin(), windows.end(), [id](const auto& w) { return w->GetId() == id; }) - windows.begin();
  };
  EXPECT_GT(at(163), at(66)) << "the loot window lies under the system messages";
}

// ---- Trade window and evaluated items ------------------------------------------------------------

// Slots 151 to 156 hold the own trade offer and, outside a trade, the side pockets: an item the
// server puts there shows at once in whichever of the two windows is open.
TEST_F(GameHostWindowsTest, AnItemInTheOwnOfferSlotsShowsInTheOpenTradeWindowOrSidePockets) {
  LoadItems({{500, 0, 21, 0, 0, {{u"Sword", u"sharp"}}, ""}, {501, 0, 22, 0, 0, {{u"Shield", u"flat"}}, ""}});
  Deliver(0x700B, PayloadBuilder(8).Put<uint32_t>(0, kOwnId).Put<uint32_t>(4, 0x33).Bytes());
  ASSERT_TRUE(Open(UIWIN_TRADE));
  Deliver(0x7046, PayloadBuilder(8).Put<uint32_t>(0, 500).Put<uint8_t>(4, 1).Put<uint8_t>(5, 151).Bytes());
  ASSERT_NE(Widget(157), nullptr);
  EXPECT_NE(Widget(157)->GetTooltip().find(u"Sword"), std::u16string::npos);
  Deliver(0x700C, {});  // the trade ends
  Ui().ShowSidePocketWindow(1, 1, 0);
  Deliver(0x7046, PayloadBuilder(8).Put<uint32_t>(0, 501).Put<uint8_t>(4, 1).Put<uint8_t>(5, 153).Bytes());
  ASSERT_NE(Widget(183), nullptr);
  EXPECT_NE(Widget(183)->GetTooltip().find(u"Shield"), std::u16string::npos);
}

TEST_F(GameHostWindowsTest, TradeSlotItemShowsItsPictureCountDescriptionAndFlashes) {
  LoadItems({{500, 0, 21, 0, 0, {{u"Sword", u"sharp"}}, ""}});
  Deliver(0x601D, PayloadBuilder(6).Put<uint32_t>(0, 500).Put<uint8_t>(4, 5).Put<uint8_t>(5, 3).Bytes());
  EXPECT_TRUE(Open(UIWIN_TRADE));
  CGUI_Widget* slot = Widget(162);
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(slot->IsBlinking());
  EXPECT_NE(slot->GetTooltip().find(u"Sword"), std::u16string::npos);
  EXPECT_FALSE(Widget(161)->IsBlinking());
  // A slot outside 1-12 changes nothing.
  Deliver(0x601D, PayloadBuilder(6).Put<uint32_t>(0, 500).Put<uint8_t>(4, 13).Put<uint8_t>(5, 1).Bytes());
  EXPECT_FALSE(Widget(161)->IsBlinking());
}

TEST_F(GameHostWindowsTest, IdentifiedItemFillsTheReaderWithItsNameAndParts) {
  LoadItems({{500, 0, 21, 0, 0, {{u"Sword", u"sharp"}}, ""}, {610, 0, 22, 0, 0, {{u"Ruby", u"red"}}, ""}});
  Deliver(0x702A, PayloadBuilder(48).Put<uint32_t>(0, 500).Put<uint32_t>(4, 0).Put<uint32_t>(8, 610)
                      .Put<uint8_t>(36, 2).Put<uint8_t>(37, 1).Bytes());
  EXPECT_TRUE(Open(UIWIN_INFO));
  const std::u16string reader = Text(670);
  const size_t name = reader.find(u"Sword"), heading = reader.find(u"T620"), part = reader.find(u"Ruby");
  ASSERT_NE(name, std::u16string::npos) << std::string(reader.begin(), reader.end());
  ASSERT_NE(heading, std::u16string::npos);
  ASSERT_NE(part, std::u16string::npos);
  EXPECT_LT(name, heading);
  EXPECT_LT(heading, part);
}

// ---- World texts ----------------------------------------------------------------------------------

TEST_F(GameHostWindowsTest, GenericEmoteWritesItsLineIntoTheSystemMessages) {
  // Another character's emote aimed at the own character: the third text of its four.
  Deliver(0x8020, PayloadBuilder(12).Put<uint32_t>(0, 77).Put<uint32_t>(4, kOwnId).Put<uint16_t>(8, 26).Bytes());
  EXPECT_NE(Text(68).find(u"T2046:77"), std::u16string::npos);
}

// An open help page takes the keys: what is typed into its text field works nothing behind it
// (Shift+F5 leaves the system messages as they are) until the page is closed.
TEST_F(GameHostWindowsTest, WhileTheHelpPagesAreOpenABoundKeyWorksNothing) {
  harness.Folder().Write("help/eng/toc.htm", "<p>contents</p>");
  harness.Folder().Write("help/eng/mainhelp.htm", "<p>main</p><input type=text>");
  const bool openAtFirst = Open(UIWIN_SYSTEM_MSG);
  Ui().ClearFocus(1);
  GameHarness keys;
  keys.PressKey(platform::VK_SHIFT);
  g->ShowHelpPages();
  ASSERT_EQ(g->IsHelpPagesOpen(), 1);
  g->OnKeyUp(&g->Engine().InputForwarder(), platform::VK_F1 + 4);
  EXPECT_EQ(Open(UIWIN_SYSTEM_MSG), openAtFirst) << "the key worked behind the page";
  g->ShowHelpPages();  // closes
  ASSERT_EQ(g->IsHelpPagesOpen(), 0);
  g->OnKeyUp(&g->Engine().InputForwarder(), platform::VK_F1 + 4);
  EXPECT_EQ(Open(UIWIN_SYSTEM_MSG), !openAtFirst);
  keys.ReleaseKey(platform::VK_SHIFT);
}

// Shift+F5 hides the system messages and shows them again with the lines they held.
TEST_F(GameHostWindowsTest, ShiftF5OffAndOnKeepsTheSystemMessagesLines) {
  Deliver(0x8020, PayloadBuilder(12).Put<uint32_t>(0, 77).Put<uint32_t>(4, kOwnId).Put<uint16_t>(8, 26).Bytes());
  ASSERT_NE(Text(68).find(u"T2046:77"), std::u16string::npos);
  const bool openAtFirst = Open(UIWIN_SYSTEM_MSG);
  Ui().ClearFocus(1);  // the keys go to the game, not to a text box
  GameHarness keys;    // a window that holds the keys' state
  keys.PressKey(platform::VK_SHIFT);
  for (bool open : {!openAtFirst, openAtFirst}) {
    g->OnKeyUp(&g->Engine().InputForwarder(), platform::VK_F1 + 4);
    EXPECT_EQ(Open(UIWIN_SYSTEM_MSG), open);
    EXPECT_NE(Text(68).find(u"T2046:77"), std::u16string::npos) << "open " << open;
  }
  keys.ReleaseKey(platform::VK_SHIFT);
}

TEST_F(GameHostWindowsTest, InfoReaderComesToTheFrontOnlyForOptionOne) {
  Ui().ShowInfoWindow(1, 1, 1);
  Ui().ShowTradeWindow(1, 1, 0);  // in front of the reader
  ASSERT_LT(Order(665), Order(136));
  Deliver(0x800D, PayloadBuilder(4).Put<uint16_t>(0, 9).Put<uint8_t>(2, 240).Bytes());
  EXPECT_LT(Order(665), Order(136));
  Deliver(0x800D, PayloadBuilder(4).Put<uint16_t>(0, 9).Put<uint8_t>(2, 241).Bytes());
  EXPECT_GT(Order(665), Order(136));
}

// ---- Auctions -------------------------------------------------------------------------------------

TEST_F(GameHostWindowsTest, SelectingAndPagingAuctionRowsRedrawTheOpenWindow) {
  LoadItems({{500, 0, 21, 0, 0, {{u"Sword", u"sharp"}}, ""}, {501, 0, 22, 0, 0, {{u"Shield", u"flat"}}, ""}});
  std::vector<AuctionRowFixture> rows;
  for (uint32_t i = 0; i < 8; ++i) rows.push_back({i == 6 ? 501u : 500u, 10 + i, 0});
  DeliverAuctionRows(*g, 0, rows);
  const AuctionList& list = g->Items().auction;
  Ui().ShowAuctionCollectWindow(1, 1);
  g->RefreshAuctionWindow();
  CGUI_Widget* firstIcon = Widget(702);  // the first row's icon
  ASSERT_NE(firstIcon, nullptr);
  const std::u16string before = firstIcon->GetTooltip();
  g->PageAuctionList(0, 6);
  EXPECT_NE(firstIcon->GetTooltip(), before);
  EXPECT_NE(firstIcon->GetTooltip().find(u"Shield"), std::u16string::npos);
  firstIcon->ClearTooltip();
  g->SelectAuctionEntry(1);
  EXPECT_EQ(list.selected, 6);
  EXPECT_NE(firstIcon->GetTooltip().find(u"Shield"), std::u16string::npos);
}

// ---- The guard window, through the game's own frame steps ----------------------------------------

class GuardWindowTest : public GameHostWindowsTest {
 public:
  bool RealSteps() const override { return true; }
};

TEST_F(GuardWindowTest, TheGuardWindowIsKeptOpenEveryFrameWhileAGuardIsSet) {
  g->Data().AddCharacter(55);
  g->SetGuardState(55, 100.0f, false);
  EXPECT_TRUE(Open(UIWIN_GUARD));
  Ui().ShowGuardWindow(0, 1);
  g->UpdateFrame(1);
  EXPECT_TRUE(Open(UIWIN_GUARD));
  g->SetGuardState(0, 0.0f, false);
  Ui().ShowGuardWindow(1, 1);
  g->UpdateFrame(1);
  EXPECT_FALSE(Open(UIWIN_GUARD));
}

// ---- The own character's death -----------------------------------------------------------------

// The zone reports the own character dead: the respawn box opens with text 961; its buttons answer
// through the game: 1151 asks the zone to respawn, 1150 declines with text 784 in the reader.
struct RespawnButtonCase {
  const char* name;
  int32_t button;
  bool respawn;
};
class RespawnBoxTest : public ::testing::WithParamInterface<RespawnButtonCase>, public GameHostWindowsTest {};

TEST_P(RespawnBoxTest, OwnDeathOpensTheRespawnBoxWhoseButtonsAnswerThroughTheGame) {
  Deliver(0x1002, EntityStatePayload(kOwnId, 1, 1));
  ASSERT_TRUE(Open(UIWIN_RESPAWN_BOX));
  EXPECT_EQ(Text(1149), u"T961");
  EXPECT_FALSE(Open(UIWIN_MESSAGE_BOX));  // not the generic box
  int32_t value = 0;
  ASSERT_NE(Widget(GetParam().button), nullptr);
  Ui().OnEvent(GetParam().button, GUI_EV_LBUTTONUP, &value, Widget(GetParam().button));
  EXPECT_EQ(LastSent(0x2017) != nullptr, GetParam().respawn);
  EXPECT_FALSE(Open(UIWIN_RESPAWN_BOX));
  EXPECT_EQ(Text(670).find(u"T784") != std::u16string::npos, !GetParam().respawn);
}

const RespawnButtonCase kRespawnButtons[] = {{"Respawn", 1151, true}, {"Decline", 1150, false}};
INSTANTIATE_TEST_SUITE_P(Buttons, RespawnBoxTest, ::testing::ValuesIn(kRespawnButtons),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaving the dead state closes the box the death opened.
TEST_F(GameHostWindowsTest, StandingUpAgainClosesTheRespawnBoxTheDeathOpened) {
  Deliver(0x1002, EntityStatePayload(kOwnId, 1, 1));
  ASSERT_TRUE(Open(UIWIN_RESPAWN_BOX));
  Deliver(0x1002, EntityStatePayload(kOwnId, 0, 2));
  EXPECT_FALSE(Open(UIWIN_RESPAWN_BOX));
}

// The game opens and asks about its windows by name; the interface answers for the same window.
TEST_F(GameHostWindowsTest, TheBugCommandOpensTheBugReportWindowWhichTheGameThenSeesOpen) {
  EXPECT_EQ(Ui().IsWindowOpen(kUiBugReport), 0);
  Type("/bug");
  EXPECT_TRUE(Open(UIWIN_BUG_REPORT));
  ASSERT_NE(Widget(816), nullptr);
  EXPECT_TRUE(Widget(816)->IsVisible());
  EXPECT_EQ(Ui().IsWindowOpen(kUiBugReport), 1);
  Type("/bug");  // closed and opened again
  EXPECT_TRUE(Open(UIWIN_BUG_REPORT));
}

TEST_F(GameHostWindowsTest, ThePartyListToggleOpensAndClosesThePartyWindowAndTheGameSeesItShown) {
  EXPECT_FALSE(g->IsPartyShown());
  g->TogglePartyList();
  EXPECT_TRUE(Open(UIWIN_PARTY));
  EXPECT_TRUE(g->IsPartyShown());
  g->TogglePartyList();
  EXPECT_FALSE(Open(UIWIN_PARTY));
  EXPECT_FALSE(g->IsPartyShown());
}

// ---- The character sheet and the skill window ------------------------------------------------------

// The sheet's last four rows show the attribute message's values H to K, and an update of H shows
// at once on the open sheet; the inventory's four further values stay off them.
TEST_F(GameHostWindowsTest, TheSheetsLastFourRowsShowValuesHToKAndAnUpdateOfH) {
  Ui().ToggleCharSheet();
  ASSERT_EQ(Ui().GetScreenId(), static_cast<uint32_t>(SCREEN_CHAR_SHEET));
  // An inventory group of the long form: further values 1 and 2 (u32 at 148, 152), 3 and 4 (u16 at 156, 158).
  Deliver(zone::kInventory,
          PayloadBuilder(164).Put<uint8_t>(0, 1).Put<uint32_t>(148, 1).Put<uint32_t>(152, 2).Put<uint16_t>(156, 3)
              .Put<uint16_t>(158, 4).Bytes());
  CharAttributesFixture attributes;
  attributes.valueH = 7;
  attributes.valueI = 8;
  attributes.valueJ = 9;
  attributes.valueK = 10;
  Deliver(0xD013, CharAttributesPayload(attributes));
  EXPECT_EQ(Text(277), u"7");
  EXPECT_EQ(Text(278), u"8");
  EXPECT_EQ(Text(279), u"9");
  EXPECT_EQ(Text(280), u"10");
  Deliver(0x2013, PayloadBuilder(8).Put<uint16_t>(0, 11).Bytes());
  EXPECT_EQ(Text(277), u"11");
  EXPECT_EQ(Text(280), u"10");
}

// The attack mode the own character's data brings (its byte less one) rules the skill window as
// the attack-mode message's does: in mode 3 a skill's icon puts nothing on the pointer.
struct DataAttackCase {
  const char* name;
  uint8_t attackByte;
  int32_t cursor;
};
class DataAttackModeTest : public ::testing::WithParamInterface<DataAttackCase>, public GameHostWindowsTest {};
TEST_P(DataAttackModeTest, TheOwnDatasAttackModeRulesTheDragFromTheSkillWindow) {
  const DataAttackCase& c = GetParam();
  Deliver(zone::kSkillList, AbilityListPayload(1, 0, {{9, 1}}));
  Deliver(0xD012, PayloadBuilder(252).Put<uint8_t>(242, c.attackByte).Bytes());
  Ui().ToggleSkills();
  ASSERT_EQ(Ui().GetScreenId(), static_cast<uint32_t>(SCREEN_SKILLS));
  GUIPoint at{0, 0};
  Ui().OnEvent(431, GUI_EV_LBUTTONUP, &at, Widget(431));  // the first row's icon
  EXPECT_EQ(g->m_Cursor.mode, c.cursor);
}
const DataAttackCase kDataAttackCases[] = {{"Mode3LeavesThePointerEmpty", 4, kCursorEmpty},
                                           {"Mode0TakesTheSkill", 1, kCursorSkill}};
INSTANTIATE_TEST_SUITE_P(Modes, DataAttackModeTest, ::testing::ValuesIn(kDataAttackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Item slots: a button released over a slot widget, through the interface into the game ----

constexpr uint32_t kSprint = 9;            // a skill without a target; its use sends 0x9009
constexpr uint32_t kPackItem = 0x100001;   // the pack's first slot (86)
constexpr uint32_t kSword = 0xC0001;       // the weapon slot's (10)

enum class SlotSetup { kNone, kSkillOnPointer, kSkillOnBar };

struct SlotClickCase {
  const char* name;
  SlotSetup setup;
  int32_t widget;  // 24 the hot bar's first slot, 309 the weapon slot, 311 the pack's first slot
  int32_t code;
  int32_t shift, alt;
  std::vector<uint16_t> sent;  // message ids reaching the network
  uint32_t menuItem;           // the item whose menu opened (0 no menu)
  int32_t cursorAfter;
  uint32_t barAfter;  // hot-bar entry 0's id afterwards
};

class SlotClickTest : public ::testing::WithParamInterface<SlotClickCase>, public GameHostWindowsTest {
 public:
  void SetUp() override {
    GameHostWindowsTest::SetUp();
    Ui().SetKeyStateSource(&HeldKeys::State);
  }
  void Release(int32_t widget, int32_t code, int32_t shift = 0, int32_t alt = 0) {
    HeldKeys::shift = shift;
    HeldKeys::alt = alt;
    ASSERT_NE(Widget(widget), nullptr) << widget;
    Ui().OnEvent(widget, code, nullptr, Widget(widget));
    HeldKeys::shift = HeldKeys::alt = 0;
  }
  // The skill list's first row lifted onto the pointer from the skills panel, as a player drags it.
  void SkillOnPointer() {
    Deliver(0xD014, AbilityListPayload(1, 0, {{kSprint, 1}}));
    Ui().ToggleSkills();
    Release(431, GUI_EV_LBUTTONUP);
    ASSERT_EQ(g->m_Cursor.mode, kCursorSkill);
  }
};

TEST_P(SlotClickTest, ReleaseOverTheSlotReachesTheRequestMenuOrPointer) {
  const SlotClickCase& c = GetParam();
  PayloadBuilder inventory(164);
  inventory.Put<uint8_t>(0, 1).Put(4, kPackItem).Put<uint8_t>(68, 1).Put(160, kSword);
  Deliver(0xD011, inventory.Bytes());
  Ui().ShowHotbar(1, 0, 1);
  if (c.setup != SlotSetup::kNone) SkillOnPointer();
  if (c.setup == SlotSetup::kSkillOnBar) {
    Release(24, GUI_EV_LBUTTONUP);
    ASSERT_EQ(g->Data().m_Own.hotBar[0].objectId, kSprint);
  }
  if (c.widget >= 289) Ui().ToggleInventory(0);
  harness.Net().ClearSent();
  Release(c.widget, c.code, c.shift, c.alt);
  std::vector<uint16_t> sent;
  for (const SentMessage& m : harness.Net().Sent()) sent.push_back(m.id);
  EXPECT_EQ(sent, c.sent);
  EXPECT_EQ(Open(UIWIN_POPUP_MENU), c.menuItem != 0);
  if (c.menuItem) {
    EXPECT_EQ(g->m_Slots.selectedId, c.menuItem);
    EXPECT_EQ(std::vector<uint32_t>(g->m_Popup.entries, g->m_Popup.entries + 4),
              (std::vector<uint32_t>{170, 169, 669, 171}));  // the item menu
  }
  EXPECT_EQ(g->m_Cursor.mode, c.cursorAfter);
  EXPECT_EQ(g->Data().m_Own.hotBar[0].objectId, c.barAfter);
}

const SlotClickCase kSlotClicks[] = {
    {"LeftClickOnAHotBarSkillUsesIt", SlotSetup::kSkillOnBar, 24, GUI_EV_LBUTTONUP, 0, 0, {0x9009}, 0,
     kCursorEmpty, kSprint},
    {"SkillOnThePointerLeftClickedOnTheHotBarIsPlaced", SlotSetup::kSkillOnPointer, 24, GUI_EV_LBUTTONUP, 0, 0,
     {}, 0, kCursorEmpty, kSprint},
    {"ShiftLeftClickOnAHotBarSkillRemovesIt", SlotSetup::kSkillOnBar, 24, GUI_EV_LBUTTONUP, 1, 0, {}, 0,
     kCursorEmpty, 0},
    {"AltLeftClickOnAHotBarSkillLiftsItOntoThePointer", SlotSetup::kSkillOnBar, 24, GUI_EV_LBUTTONUP, 0, 1, {}, 0,
     kCursorSkill, 0},
    {"RightClickOnAHotBarSkillDoesNothing", SlotSetup::kSkillOnBar, 24, GUI_EV_RBUTTONUP, 0, 0, {}, 0,
     kCursorEmpty, kSprint},
    {"LeftClickOnAnEmptyHotBarSlotGoesBareHanded", SlotSetup::kNone, 24, GUI_EV_LBUTTONUP, 0, 0, {0x5004}, 0,
     kCursorEmpty, 0},
    {"RightClickOnTheEquippedWeaponOpensItsMenu", SlotSetup::kNone, 309, GUI_EV_RBUTTONUP, 0, 0, {}, kSword,
     kCursorEmpty, 0},
    {"LeftClickOnTheEquippedWeaponDrawsIt", SlotSetup::kNone, 309, GUI_EV_LBUTTONUP, 0, 0, {0x5004}, 0,
     kCursorEmpty, 0},
    {"RightClickOnAPackItemOpensItsMenu", SlotSetup::kNone, 311, GUI_EV_RBUTTONUP, 0, 0, {}, kPackItem,
     kCursorEmpty, 0},
    {"AltRightClickOnAPackItemOpensItsMenu", SlotSetup::kNone, 311, GUI_EV_RBUTTONUP, 0, 1, {}, kPackItem,
     kCursorEmpty, 0},
    {"LeftClickOnAPackItemAsksTheServerToLiftIt", SlotSetup::kNone, 311, GUI_EV_LBUTTONUP, 0, 0, {0x7048}, 0,
     kCursorEmpty, 0},
    {"SkillOnThePointerLeftClickedOnThePackGoesToTheServer", SlotSetup::kSkillOnPointer, 311, GUI_EV_LBUTTONUP, 0,
     0, {0x7048}, 0, kCursorSkill, 0},
};
INSTANTIATE_TEST_SUITE_P(Releases, SlotClickTest, ::testing::ValuesIn(kSlotClicks),
                         [](const auto& info) { return std::string(info.param.name); });

// The slot request's flag is the Shift key, in the pack as in the trade window.
TEST_F(GameHostWindowsTest, ThePackSlotRequestCarriesShiftAsItsFlag) {
  Ui().SetKeyStateSource(&HeldKeys::State);
  Deliver(0xD011, zone::Inventory(1, {kPackItem}));
  Ui().ToggleInventory(0);
  for (int32_t shift : {0, 1}) {
    HeldKeys::shift = shift;
    Ui().OnEvent(311, GUI_EV_LBUTTONUP, nullptr, Widget(311));
    const SentMessage* sent = LastSent(0x7048);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{86, static_cast<uint8_t>(shift)}));
  }
  HeldKeys::shift = 0;
}

// The guard window names a character the client does not know: its clicks neither target nor
// open a menu.
TEST_F(GameHostWindowsTest, GuardWindowClicksDoNothingWhileTheGuardedCharacterIsUnknown) {
  Deliver(0x901B, PayloadBuilder(8).Put(0, 4242u).Put(4, 100u).Bytes());
  ASSERT_TRUE(Open(UIWIN_GUARD));
  harness.Net().ClearSent();
  Ui().OnEvent(1155, GUI_EV_LBUTTONUP, nullptr, Widget(1155));
  Ui().OnEvent(1155, GUI_EV_RBUTTONUP, nullptr, Widget(1155));
  EXPECT_TRUE(harness.Net().Sent().empty());
  EXPECT_EQ(g->Data().m_pTarget, nullptr);
  EXPECT_FALSE(Open(UIWIN_POPUP_MENU));
}

// ---- The information reader's lines -------------------------------------------------------------

// A non-player character's message (144-byte form): its text lines and its answers with their ids.
std::vector<uint8_t> NpcMessage(const std::vector<uint16_t>& texts,
                                const std::vector<std::pair<uint16_t, uint16_t>>& answers) {
  PayloadBuilder p(144);
  p.Put(0, 0x30000001u).Put(4, 7u);
  for (size_t i = 0; i < texts.size(); ++i) p.Put<uint16_t>(8 + 2 * i, texts[i]);
  for (size_t i = 0; i < answers.size(); ++i)
    p.Put<uint16_t>(108 + 2 * i, answers[i].first).Put<uint16_t>(126 + 2 * i, answers[i].second);
  return p.Bytes();
}

// The GUI manager's part in a click: it hands the tree's events to the game's interface.
class ForwardingManager final : public CGUI_Manager {
 public:
  int OnEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget) override {
    return ui ? ui->OnEvent(id, code, data, widget) : 0;
  }
  void Attach(CGUI_Widget* root) { AttachTree(root); }
  void Detach(CGUI_Widget* root) { DetachTree(root); }
  CHXO_UIEvent* ui = nullptr;
};

class ReaderLineTest : public GameHostWindowsTest {
 public:
  void SetUp() override {
    GameHostWindowsTest::SetUp();
    manager.ui = &Ui();
    manager.Attach(Ui().GetRoot());
  }
  void TearDown() override {
    manager.Detach(Ui().GetRoot());
    GameHostWindowsTest::TearDown();
  }
  // The reader's text box and the middle of the first character of the line that starts with `start`.
  CGUI_TextBox* Box() {
    auto* area = static_cast<CGUI_TextArea*>(Widget(670));
    return area ? area->GetTextBox() : nullptr;
  }
  bool PointOf(const std::u16string& start, int32_t& x, int32_t& y) {
    CGUI_TextBox* box = Box();
    if (!box) return false;
    const std::u16string text = Text(670);
    const size_t at = text.find(start);
    const auto& cells = box->GetCells();
    if (at == std::u16string::npos || at >= cells.size() || cells.empty()) return false;
    int32_t left, top, w, h;
    box->GetRect(&left, &top, &w, &h);
    const GUITextCell& c = cells[at];
    x = left + c.x + c.width / 2;
    y = top + c.y + c.height / 2;
    return c.width > 0 && c.height > 0;
  }
  ForwardingManager manager;
  // The player presses and lets go of the left button over the line.
  void ClickLine(const std::u16string& start) {
    int32_t x = 0, y = 0;
    ASSERT_TRUE(PointOf(start, x, y)) << "no line starting " << std::string(start.begin(), start.end());
    Box()->InputMouseMove(x, y);
    Box()->InputLButtonDown(x, y);
    Box()->InputLButtonUp(x, y);
  }
};

TEST_F(ReaderLineTest, APlainLineTakesNoClickAndAnAnswerLineSendsItsResponse) {
  Deliver(0x8006, NpcMessage({501}, {{502, 0}, {503, 9}}));
  ASSERT_TRUE(Open(UIWIN_INFO));
  harness.Net().ClearSent();
  ClickLine(u"T501");
  EXPECT_EQ(LastSent(0xB002), nullptr);
  EXPECT_TRUE(Open(UIWIN_INFO));
  EXPECT_EQ(Box()->GetHighlightedTag(), -1);  // nothing lit under the pointer
  ClickLine(u"- T503");
  const SentMessage* answer = LastSent(0xB002);
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(answer->payload.size(), 16u);
  EXPECT_EQ(answer->payload[12], 9);
  EXPECT_FALSE(Open(UIWIN_INFO));
}

// Lines the chat commands put into the reader are plain: "/macro" lists the slots.
TEST_F(ReaderLineTest, TheMacroListsLinesTakeNoClick) {
  Type("/macro");
  ASSERT_TRUE(Open(UIWIN_INFO));
  harness.Net().ClearSent();
  ClickLine(u"0) ");
  EXPECT_TRUE(harness.Net().Sent().empty());
  EXPECT_TRUE(Open(UIWIN_INFO));
}

// ---- Windows the chat commands show where they stand ----------------------------------------------

// "/channel" and "/macro" show their window without raising it over the window in front.
struct StayBehindCase {
  const char* name;
  const char* line;
  HXO_UIWindow window;
  int32_t canvas;
};
class StayBehindTest : public ::testing::WithParamInterface<StayBehindCase>, public GameHostWindowsTest {};
TEST_P(StayBehindTest, TheCommandShowsItsWindowWithoutRaisingIt) {
  const StayBehindCase& c = GetParam();
  if (c.window == UIWIN_INFO) Ui().ShowInfoWindow(1, 1, 1);
  else Ui().ShowChatWindow(1, 1, 1);
  Ui().ShowBugReportWindow(1, 1);  // opened after it: in front
  ASSERT_GT(Order(816), Order(c.canvas));
  Type(c.line);
  EXPECT_TRUE(Open(c.window));
  EXPECT_GT(Order(816), Order(c.canvas));
}
const StayBehindCase kStayBehind[] = {{"Channel", "/channel party", UIWIN_CHAT, 71},  // the first chat layout's window
                                      {"Macro", "/macro", UIWIN_INFO, 665}};
INSTANTIATE_TEST_SUITE_P(Commands, StayBehindTest, ::testing::ValuesIn(kStayBehind),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Window margins ----------------------------------------------------------------------------

// "HXOUIDef.dat" with its window offsets, loaded as start-up loads it; then the hot bar's title
// dragged with the left button held so that the window's left edge would reach x = -50.
struct MarginCase {
  const char* name;
  const char* offset;  // both keys
  int32_t stopsAt;
};
class WindowMarginTest : public ::testing::WithParamInterface<MarginCase>, public GameHostWindowsTest {};
TEST_P(WindowMarginTest, ADraggedWindowStopsAtTheOffsetPastTheEdge) {
  harness.Folder().Write("HXOUIDef.dat", IniText({{"Main", {{"WindowWidthOffset", GetParam().offset},
                                                            {"WindowHeightOffset", GetParam().offset}}}}));
  g->Data().LoadUIDefinition();
  Ui().ShowHotbar(1, 0, 1);
  int32_t left, top, w, h;
  Widget(6)->GetRect(&left, &top, &w, &h);
  g->OnButtonDown(nullptr, CBRG_InputHandler::kButtonLeft);
  g->OnMouseMove(nullptr, 400, 300);
  GUIPoint to{400 + (-50 - left), 300};
  Ui().OnEvent(22, GUI_EV_MOUSEMOVE, &to, Widget(22));
  Widget(6)->GetRect(&left, &top, &w, &h);
  EXPECT_EQ(left, GetParam().stopsAt);
}
const MarginCase kMargins[] = {{"Twenty", "20", -20}, {"None", "0", 0}, {"NegativeTakesNone", "-5", 0},
                               {"PastTheWidestScreenTakesNone", "99999", 0}, {"NotANumberTakesNone", "wide", 0}};
INSTANTIATE_TEST_SUITE_P(Offsets, WindowMarginTest, ::testing::ValuesIn(kMargins),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
