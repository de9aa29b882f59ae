// Money dialogs, descriptions, pop-up menus, the chat-command prefill, the quit procedure, the
// chat window, filter openers, the chat log, emotes and announcements.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include "client/game/GamePlay.h"
#include "client/game/GameUIOps.h"
#include "engine/world/GOManager.h"
#include "engine/world/SceneNode.h"
#include "tests/client/harness/GamePlayKit.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Fixture for the gold dialogs, also used by the ability, container, trade and description tests
// below. A test sets the text that the amount box will return before it opens the dialog, because
// the prepared messages are checked as soon as the opening call returns. Those messages wait in
// numbered slots of the gold entry, so they are read with Slot and not from the list of sent
// messages.
class GameMoneyTest : public GamePlayKit {
 protected:
  // Writes a prepared message as its id in four hex digits, a space and the payload bytes in hex,
  // or "none" when the slot holds nothing. Only out.length bytes are read, so the text compares
  // the exact payload size as well as its content.
  std::string Slot(uint32_t slot) {
    MsgHeader out{};
    if (!game.GoldEntry().GetSlot(slot, out)) return "none";
    return platform::Format("%04x ", out.id) + Hex(std::vector<uint8_t>(out.payload, out.payload + out.length));
  }
  // The amount dialog of each kind, opened the way play opens it: the stash (kind 1) and the trade
  // (2) after the server opened them, a bid (3) on a row of the auction list the server sent, the
  // clan treasury (4).
  void OpenGoldEntry(uint32_t kind) {
    // Kinds 1 to 3 need a server message first, because the dialog takes ids from the state that
    // message leaves. Any kind without its own case falls to the treasury, so a new kind needs a
    // case here before it is used in the table below.
    switch (kind) {
      case 1:
        Receive(0x701F, std::vector<uint8_t>(108, 0));
        game.ConfirmStashGoldEntry();
        break;
      case 2:
        Receive(0x700B, PayloadBuilder(8).Put(0, 1u).Put(4, 0x33u).Bytes());
        game.ConfirmTradeGoldEntry();
        break;
      case 3:
        // The set id 0x44, the item 0x55 and the key 0x66 are chosen to be distinct, so the bid
        // expected later, 44000000 55000000 66000000, proves that each came from its own place in
        // this message.
        Receive(0x7040, PayloadBuilder(168).Put(0, 0x44u).Put<uint8_t>(4, 1).Put<uint8_t>(5, 1).Put(96, 0x55u)
                                .Put(144, 0x66u).Bytes());
        game.SelectAuctionEntry(1);
        game.BidOnAuctionItem();
        break;
      default:
        game.OpenTreasuryAmount();
        break;
    }
  }
};

// One dialog kind with the text typed into it and the messages expected in slots 1 and 2, in the
// format that Slot writes.
struct GoldCase {
  uint32_t kind;
  const char* typed;
  const char* slot1;
  const char* slot2;
};
// WithParamInterface is used instead of TestWithParam because the fixture already derives from the
// gtest Test class, and TestWithParam would bring in a second copy of that base.
class GoldEntryTest : public ::testing::WithParamInterface<GoldCase>, public GameMoneyTest {};
TEST_P(GoldEntryTest, PreparedPayloadBytes) {
  // The target id must be set before the stash dialog opens: it returns as the second word,
  // 22000000, of both stash messages.
  Target(0x22, 2);
  h.Ui().ReturnText("GetTextA", GetParam().typed);
  OpenGoldEntry(GetParam().kind);
  EXPECT_EQ(Slot(1), GetParam().slot1);
  EXPECT_EQ(Slot(2), GetParam().slot2);
}
// Payload words are little-endian: "-50" gives 32000000 (50), "300" gives 2c010000 (0x12C), and
// the twenty nines saturate to ffffff7f (0x7FFFFFFF). Stash and treasury fill both slots, and
// within each pair only the last word differs, while trade and bid fill slot 2 alone. The literals
// are split just to set that last word apart.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GoldEntryTest,
    ::testing::Values(
        GoldCase{1, "-50", "7006 010000002200000032000000" "01020000", "7006 010000002200000032000000" "02010000"},
        GoldCase{2, "300", "none", "7006 33000000010000002c010000" "03010000"},
        GoldCase{3, "7", "none", "7042 440000005500000066000000" "07000000"},
        GoldCase{4, "99999999999999999999", "e036 ffffff7f00000000", "e036 ffffff7f01000000"}));

// No opening message is received here, so there is neither a partner nor an auction entry. The
// typed amount 5 is valid, which leaves the absent state as the sole reason for the empty slot.
TEST_F(GameMoneyTest, TradeWithoutPartnerAndAuctionWithoutEntryPrepareNothing) {
  h.Ui().ReturnText("GetTextA", "5");
  game.ConfirmTradeGoldEntry();
  EXPECT_EQ(Slot(2), "none");
  h.Ui().ReturnText("GetTextA", "5");
  game.BidOnAuctionItem();
  EXPECT_EQ(Slot(2), "none");
}

TEST_F(GameMoneyTest, BidGoesOnTheSelectedNonEmptyRowOnly) {
  AuctionList& list = game.Items().auction;
  list.set = 0x44;
  list.item[3] = 0x55;
  list.key[3] = 0x66;
  h.Ui().ReturnText("GetTextA", "7");
  // Row 2 is refused because only row 3 was given an item, and -1 stands for no selection. The
  // large indexes 50 and 1000 must prepare nothing either.
  for (int32_t selected : {-1, 2, 50, 1000}) {
    list.selected = selected;
    game.BidOnAuctionItem();
    EXPECT_EQ(Slot(2), "none") << selected;
  }
  list.selected = 3;
  game.BidOnAuctionItem();
  EXPECT_EQ(Slot(2), "7042 440000005500000066000000" "07000000");
  // The record covers all five bids, so a count of exactly 1 also proves that the four refused
  // bids neither showed the dialog nor touched its widgets.
  const std::vector<std::string>& calls = h.Ui().Calls();
  for (const char* line : {"ShowAmountDialog 1", "PlaceBesideWidget 99 154", "ShowWidget 103 0"})
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(line)), 1) << line;
}

struct AmountCase {
  const char* text;
  uint32_t amount;
};
class GoldAmountTest : public ::testing::TestWithParam<AmountCase> {};
TEST_P(GoldAmountTest, SaturatingAbsoluteValue) { EXPECT_EQ(ParseGoldAmount(GetParam().text), GetParam().amount); }
// The sign is dropped and the result is held at 0x7FFFFFFF. So "-2147483648" gives 2147483647,
// since its absolute value is one too large for a signed 32-bit number. Reading stops at the first
// character that is not a digit, so "12abc" gives 12. Text without a leading number gives 0, as
// "--5" does, and so do empty text and a null pointer.
INSTANTIATE_TEST_SUITE_P(Texts, GoldAmountTest,
                         ::testing::Values(AmountCase{"-50", 50}, AmountCase{"50", 50}, AmountCase{"+7", 7},
                                           AmountCase{"2147483647", 0x7FFFFFFF}, AmountCase{"2147483648", 0x7FFFFFFF},
                                           AmountCase{"-2147483648", 0x7FFFFFFF},
                                           AmountCase{"99999999999999999999", 0x7FFFFFFF}, AmountCase{"12abc", 12},
                                           AmountCase{"abc", 0}, AmountCase{"", 0}, AmountCase{"--5", 0},
                                           AmountCase{nullptr, 0}));

TEST_F(GameMoneyTest, RaisesPastThePageCountSendNothing) {
  Receive(zone::kSkillList, AbilityListPayload(2, 0, {{3, 1}}));     // two skills, the second empty
  // The message claims 1000 powers, so a check against the claimed count alone would let the index
  // kPowers through below. The raise has to be bounded by the size of the sheet's own array.
  Receive(zone::kPowerList, AbilityListPayload(1000, 0, {{8, 1}}));  // more than the list holds
  // Index 2 equals the skill count and is the first one past the end, index 1 lies inside the list
  // but has no skill, and -1 lies before it. Each must return without a message.
  game.RaiseSkill(2);
  game.RaiseSkill(1);  // empty entry
  game.RaiseSkill(-1);
  game.RaisePower(OwnCharacterSheet::kPowers);
  EXPECT_TRUE(h.Net().Sent().empty());
  game.RaiseSkill(0);
  game.RaisePower(0);
  // The valid raises come last, so exactly two messages prove that the refused ones sent nothing.
  // The payload 03000000 is the skill's id, 3, and not its row 0.
  ASSERT_EQ(h.Net().Sent().size(), 2u);
  EXPECT_EQ(h.Net().Sent()[0].id, 0x201E);
  EXPECT_EQ(Hex(h.Net().Sent()[0].payload), "03000000");
  EXPECT_EQ(h.Net().Sent()[1].id, 0x201F);
  EXPECT_EQ(h.Net().Sent()[1].packetClass, 7);
}

TEST_F(GameMoneyTest, RaiseTakesTheRowOfThePagedList) {
  std::vector<std::pair<uint32_t, uint8_t>> skills;
  // The ids run from 20 to 29 so that an id cannot be mistaken for its row number.
  for (uint32_t i = 0; i < 10; ++i) skills.emplace_back(20 + i, 1);
  Receive(zone::kSkillList, AbilityListPayload(10, 0, skills));
  // The page value is the index of the first visible row, not a page number to be multiplied. Row
  // 1 is therefore entry 7 + 1 = 8, whose id is 20 + 8 = 28, sent as 1c000000. Row 3 is entry 10,
  // one past the ten skills, and sends nothing.
  CHXO_GameUIOps(game).SetSkillListPage(7);  // the skill window's page
  game.RaiseSkill(1);
  game.RaiseSkill(3);  // row 10: past the list
  ASSERT_EQ(h.Net().Sent().size(), 1u);
  EXPECT_EQ(Hex(h.Net().Sent()[0].payload), "1c000000");
}

TEST_F(GameMoneyTest, TakeAllSendsTheLootOrStashRequestAndNothingForOtherKinds) {
  // The kinds a message opens: loot 0, stash 3 and the clan relic vault 5 (no take-all request).
  const std::pair<uint16_t, int> kinds[] = {{0, 0x701E}, {3, 0x702F}, {5, 0}};
  // An id of 0 in the table means that no request is expected. The number of sent messages is
  // taken after the container opens, so anything sent by the opening itself does not count. The
  // request has no payload, hence the length 0.
  for (const auto& [kind, id] : kinds) {
    OpenContainer(kind);
    const size_t before = h.Net().Sent().size();
    game.TakeAllLoot();
    ASSERT_EQ(h.Net().Sent().size(), before + (id ? 1 : 0)) << kind;
    if (id) {
      EXPECT_EQ(h.Net().Sent().back().id, id);
      EXPECT_EQ(h.Net().Sent().back().length, 0);
    }
  }
}

TEST_F(GameMoneyTest, OpeningTradeEndsMerchantDealingAndClears) {
  // No merchant was opened in this test, yet the close message is expected: opening a trade sends
  // it in any case. The twelve pictures and the two amounts are reset so that nothing from an
  // earlier trade stays visible.
  game.OpenTradeWindow(1, 1);
  EXPECT_EQ(Sent(), std::vector<std::string>{"SendCloseMerchant"});
  EXPECT_EQ(Ui("ShowTradeWindow"), std::vector<std::string>{"ShowTradeWindow 1 1 165"});
  EXPECT_EQ(Ui("SetPicture ").size(), 12u);
  EXPECT_EQ(Ui("SetWidgetTextA"), (std::vector<std::string>{"SetWidgetTextA 154 \"0\"", "SetWidgetTextA 150 \"0\""}));
  EXPECT_EQ(h.Ui().IsWindowOpen(kUiTrade), 1);
  game.OpenTradeWindow(0, 0);
  EXPECT_EQ(h.Ui().IsWindowOpen(kUiTrade), 0);
}

// The buffer size in UTF-16 units and the text that must come out of it. The line mark in these
// texts is two units, a backslash and the letter n, and not a newline character.
struct DescriptionCase {
  uint32_t size;
  std::u16string text;
};
class DescriptionTest : public ::testing::WithParamInterface<DescriptionCase>, public GamePlayKit {};
// The written length must stay below the buffer size, so a size of N leaves at most N - 1 units,
// and a part is written only with room for its two-unit mark. With size 12, "Sword" and its mark
// take 7 of 11 units; 4 are left, so "T1130" is cut to "T1" plus the mark. With size 3 just the
// mark would fit, so nothing is written.
TEST_P(DescriptionTest, PartsAreCutAtTheRoomLeft) {
  Items({{0x100001, 0, 42, 0, 0, {{u"Sword", u"Sharp"}}, ""}});
  char16_t out[64];
  const uint32_t n = game.BuildDescription(0x100001, 0, out, GetParam().size, 0, 0, u"xy", 2);
  EXPECT_EQ(std::u16string(out, n), GetParam().text);
  EXPECT_LT(n, GetParam().size);
}
INSTANTIATE_TEST_SUITE_P(Sizes, DescriptionTest,
                         ::testing::Values(DescriptionCase{1, u""}, DescriptionCase{3, u""},
                                           DescriptionCase{4, u"S\\n"}, DescriptionCase{8, u"Sword\\n"},
                                           DescriptionCase{12, u"Sword\\nT1\\n"},
                                           DescriptionCase{64, u"Sword\\nT1130\\nxy\\n"}));

TEST_F(GameMoneyTest, DescriptionWithDetailsHasPropertiesAndText) {
  Items({{0x100001, 6, 500, 7, 9, {{u"Upgrade", u"Sharp"}}, ""}});  // a clan upgrade (kind 6)
  char16_t out[128];
  // Text id 500 is filled with the values 7 and 9, which gives the property line "T500:7:9". The
  // sixth argument, 0 here and 1 in the second call, decides whether the item's own text "Sharp"
  // follows.
  uint32_t n = game.BuildDescription(0x100001, 6, out, 128, 1, 0, nullptr, 0);
  EXPECT_EQ(std::u16string(out, n), u"Upgrade\\nT500:7:9\\nSharp\\n");
  n = game.BuildDescription(0x100001, 6, out, 128, 1, 1, nullptr, 0);
  EXPECT_EQ(std::u16string(out, n), u"Upgrade\\nT500:7:9\\n");
}

// Items, stances, powers and skills hold a picture and its frame or use, effects two icon masks:
// none of them is a property text.
TEST_F(GameMoneyTest, DescriptionOfKindsWithPicturesHasNoPropertyLine) {
  for (uint32_t kind = 0; kind <= 4; ++kind) {
    // The fields 5, 1 and 2 are all non-zero on purpose: if one of these kinds were treated as
    // having properties, an extra line would appear between the name and the text.
    Items({{7, kind, 5, 1, 2, {{u"Storm strike", u"Charged"}}, ""}});
    char16_t out[128];
    const uint32_t n = game.BuildDescription(7, kind, out, 128, 1, 0, nullptr, 0);
    EXPECT_EQ(std::u16string(out, n), u"Storm strike\\nCharged\\n") << kind;
  }
}

// ---- Pop-up menus ----
class GameMenusTest : public GamePlayKit {
 protected:
  GameMenusTest() { game.SetPanelUI(&panel); }
  // The panel double is a member of this class and is destroyed before the base that owns the
  // game. It must be detached here, or the game would hold a dangling pointer during its own
  // teardown.
  ~GameMenusTest() override { game.SetPanelUI(nullptr); }
  // The menu entries' texts written on the panels.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const std::string& c : panel.Calls())
      if (c.rfind("Text ", 0) == 0) out.push_back(c);
    return out;
  }
  // Returns the non-zero entries in menu order. Zero marks an unused place, so the position in
  // this result may differ from the position in m_Popup.entries.
  std::vector<uint32_t> Entries() {
    std::vector<uint32_t> out;
    for (uint32_t e : game.m_Popup.entries)
      if (e) out.push_back(e);
    return out;
  }
  // Writes the name without a terminator, and the separate length tells where it ends. std::copy
  // checks no bound, so the name must fit its slot.
  void SetName(uint32_t i, const std::u16string& name) {
    std::copy(name.begin(), name.end(), game.Data().m_ChatNames[i]);
    // names are remembered from the last slot down and never removed, so no step leaves an
    // empty slot below a name; set by hand to show that empty slots are skipped
    game.Data().m_ChatNameLengths[i] = static_cast<int32_t>(name.size());
  }
  // Entry `id` of menu `kind`, chosen.
  void Choose(int32_t kind, uint32_t id) {
    // Builds the menu at the pointer and looks the entry up by id, so tests do not depend on its
    // position. RunPopupMenuEntry counts from 1, hence i + 1. FAIL leaves only this helper, and
    // the calling test goes on to its own checks.
    game.BuildPopupMenu(kind, 1);
    for (int32_t i = 0; i < 10; ++i)
      if (game.m_Popup.entries[i] == id) return game.RunPopupMenuEntry(i + 1);
    FAIL() << "no entry " << id << " in menu " << kind;
  }

  RecordingPanelUI panel;
};

struct KindTable {
  int32_t kind;
  std::vector<uint32_t> entries;
};
class MenuKindTest : public ::testing::WithParamInterface<KindTable>, public GameMenusTest {};
TEST_P(MenuKindTest, EntriesOfTheKind) {
  game.BuildPopupMenu(GetParam().kind, 0);
  EXPECT_EQ(Entries(), GetParam().entries);
  // With 0 as the second argument of BuildPopupMenu the window gets the position -1 -1 in place of
  // the pointer. The shown count must equal the number of entries.
  if (!GetParam().entries.empty()) {
    EXPECT_EQ(Ui("ShowPopupMenu"), std::vector<std::string>{"ShowPopupMenu 1 " + std::to_string(GetParam().entries.size()) +
                                                            " -1 -1"});
  }
}
// An entry of 0x10000000 plus a kind leads to another menu, so the last entry of kind 12,
// 0x1000000D, leads to menu 13. Kinds 35, 0 and -1 lie outside the known menus and must leave
// every entry empty.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MenuKindTest,
    ::testing::Values(KindTable{1, {529, 169, 167, 166, 2198, 168, 165, 590, 638}}, KindTable{3, {170}},
                      KindTable{5, {170, 169, 669, 171}},
                      KindTable{12, {525, 584, 526, 527, 585, 529, 530, 531, 601, 0x1000000D}},
                      KindTable{16, {650, 651, 652, 653, 654, 0x1000000E}},
                      KindTable{34, {0x400001FE, 0x40000200, 0x40000201, 0x40000202, 0x40000203, 0x40000204, 1998,
                                     1999, 2649, 2650}},
                      KindTable{35, {}}, KindTable{0, {}}, KindTable{-1, {}}));

TEST_F(GameMenusTest, KindTenOpensNoMenu) {
  game.BuildPopupMenu(10, 1);
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(Ui("ShowPopupMenu").empty());
}

// A right click in the world opens the game's menu of that kind at the pointer.
TEST_F(GameMenusTest, InputMenuOpeningReachesTheGamesMenuAtThePointer) {
  // The move only stores the pointer position. BuildPopupMenu takes it from there because its
  // second argument is 1, so the move has to come first.
  game.OnMouseMove(nullptr, 300, 200);
  game.BuildPopupMenu(1, 1);
  EXPECT_EQ(Entries(), (std::vector<uint32_t>{529, 169, 167, 166, 2198, 168, 165, 590, 638}));
  EXPECT_EQ(Ui("ShowPopupMenu"), std::vector<std::string>{"ShowPopupMenu 1 9 300 200"});
}

// The configuration maps every value of its InputMethod key to the modes 0 to 2.
TEST_F(GameMenusTest, MenuEighteenByTheConfiguredInputMethod) {
  // The values 3, 7 and -1 must also give the full three entries, although a raw mode of 3 gives
  // one entry and -1 none in the next test. The limiting therefore happens while the configuration
  // is read, before the menu sees the value.
  for (int32_t value : {0, 1, 2, 3, 7, -1}) {
    h.Ui().ClearCalls();
    Configure("[Language]\nInputMethod=" + std::to_string(value) + "\n");
    game.BuildPopupMenu(18, 1);
    EXPECT_EQ(Entries().size(), 3u) << value;
    EXPECT_EQ(Ui("ShowPopupMenu").size(), 1u) << value;
  }
}

// The menu's limits: no menu past mode 3 (nor below 0), 563 alone at 3.
TEST_F(GameMenusTest, MenuEighteenByInputMethodMode) {
  // Pairs of a raw mode and the number of entries it must give. The window may be shown only when
  // there is at least one entry, so the modes 4 and -1 expect no call at all.
  const std::pair<int32_t, size_t> modes[] = {{4, 0}, {-1, 0}, {3, 1}, {0, 3}, {1, 3}, {2, 3}};
  for (const auto& [mode, count] : modes) {
    h.Ui().ClearCalls();
    // the configuration gives only the modes 0 to 2; set by hand to show the menu's limits
    game.Data().m_Config.inputMethod = mode;
    game.BuildPopupMenu(18, 1);
    EXPECT_EQ(Entries().size(), count) << mode;
    EXPECT_EQ(Ui("ShowPopupMenu").size(), count ? 1u : 0u) << mode;
  }
}

TEST_F(GameMenusTest, MenuTwentyFourListsTheRecentNamesThenFortyFour) {
  SetName(0, u"Ann");
  SetName(3, u"Bo");
  // The id is 0x30000000 plus the name's slot, not its row in the menu. Slots 1 and 2 are empty,
  // so "Bo" from slot 3 stands in the second row and still has the id 0x30000003.
  Choose(24, 0x30000003);  // the second name chosen
  EXPECT_EQ(game.Data().m_nChatNameSelected, 3);
  // Choose built the menu once already. Its texts are dropped so that the three read below belong
  // to the second build, where the chosen name has the colour 0xFF0000FF. The text widgets go up
  // by two for each row: 673, 675, 677.
  panel.ClearCalls();
  game.BuildPopupMenu(24, 1);
  EXPECT_EQ(Entries(), (std::vector<uint32_t>{0x30000000, 0x30000003, 44}));
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Text 673 \"Ann\" 0xFFFFFFFF");
  EXPECT_EQ(texts[1], "Text 675 \"Bo\" 0xFF0000FF");
  EXPECT_EQ(texts[2], "Text 677 \"T44\" 0xFFFFFFFF");
}

TEST_F(GameMenusTest, EntriesDrawnAtMostTenAndBadOnesInvalid) {
  // Twelve entries are passed but ten are drawn, so the last text goes to widget 673 + 2 * 9 =
  // 691. The invalid ones are 0x30000005, whose slot 5 is past the five names 0 to 4, the zero,
  // and 0x20000001. They keep their rows with a red "Invalid ID", so the rows after them do not
  // move up.
  const uint32_t entries[12] = {48, 0x30000005, 0, 0x20000001, 0x10000003, 52, 7, 7, 7, 7, 7, 7};
  OwnState(3);
  game.ShowPopupMenuEntries(entries, 12, 5, 6);
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts[0], "Text 673 \"T48\" 0xFF0000FF");
  EXPECT_EQ(texts[1], "Text 675 \"Invalid ID\" 0xFFFF0000");
  EXPECT_EQ(texts[2], "Text 677 \"Invalid ID\" 0xFFFF0000");
  EXPECT_EQ(texts[3], "Text 679 \"Invalid ID\" 0xFFFF0000");
  EXPECT_EQ(texts[4], "Text 681 \"T557\" 0xFFFFFFFF");
  EXPECT_EQ(texts[5], "Text 683 \"T52\" 0xFF0000FF");
  EXPECT_EQ(texts[9], "Text 691 \"T7\" 0xFFFFFFFF");
  EXPECT_EQ(Ui("ShowPopupMenu"), std::vector<std::string>{"ShowPopupMenu 1 10 5 6"});
}

// One menu entry, the own clan and guild ids at the time it is chosen, and the requests it must
// send. An id of 0 means that the player belongs to none, and an empty list means that nothing may
// be sent.
struct SocialActionCase {
  const char* name;
  int32_t menu;
  uint32_t entry;
  uint32_t clan;
  uint32_t guild;
  std::vector<std::string> sent;
};

const SocialActionCase kSocialActions[] = {
    {"ClanInformationAsksTheOwnClan", 28, 936, 55003, 0, {"SendClanInfoRequest 10539"}},
    {"ClanInformationWithoutClanAsksNothing", 28, 936, 0, 0, {}},
    {"GuildInformation", 34, 2649, 0, 0, {"SendGuildInfoRequest"}},
    {"GuildMembersOfTheOwnGuild", 34, 2650, 0, 12, {"SendGuildMemberListRequest 12 0 1"}},
    {"GuildMembersWithoutGuildAsksNothing", 34, 2650, 0, 0, {}},
};

class SocialActionTest : public ::testing::WithParamInterface<SocialActionCase>, public GameMenusTest {};
TEST_P(SocialActionTest, SocialEntriesAskForTheOwnClanOrGuild) {
  const SocialActionCase& c = GetParam();
  // The clan id is narrowed to 16 bits here, so a case must keep it at 65535 or below.
  Receive(zone::kClanUpdate, zone::ClanUpdate(1, c.guild, static_cast<uint16_t>(c.clan)));
  // Putting the list on kind 4 first makes a later change visible. Entry 2650 must switch it to 13
  // even without a guild, when no request goes out.
  Receive(ListPage(4, 0, 1));  // the list window shows the ignore list
  ASSERT_EQ(game.Data().m_nListKind, 4);
  Choose(c.menu, c.entry);
  EXPECT_EQ(Sent(), c.sent);
  if (c.entry == 2650) {
    EXPECT_EQ(game.Data().m_nListKind, 13);
  }
}
// gtest puts the returned string into the test's name, so the case names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Entries, SocialActionTest, ::testing::ValuesIn(kSocialActions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameMenusTest, RankEntryOfMenuNineSetsTheClanRankOfTheTarget) {
  Target(77, 1);
  Choose(9, 512);
  EXPECT_EQ(Sent(), std::vector<std::string>{"SendClanSetRank 1 0 77"});
  // An entry that carries out an action closes the menu window afterwards, unlike the entries that
  // open another menu.
  EXPECT_EQ(Ui("ShowWindow"), std::vector<std::string>{"ShowWindow " + std::to_string(kUiPopupMenu) + " 0"});
}

// The same entry gives two forms of the message: 4 0 without a target, and 1 with the target's id
// once a player is targeted.
TEST_F(GameMenusTest, FirstEntryOfMenuThirtyFourStepsDownInTheGuild) {
  Choose(34, 0x400001FE);
  Target(77, 1);
  Choose(34, 0x400001FE);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"SendGuildStepdown 4 0", "SendGuildStepdown 1 77"}));
}

// The server's value 1 is the current speed, so the walk entry would change nothing and stays
// silent. The next entry, 527, asks for speed 2 and is sent, which shows that the menu itself
// still works.
TEST_F(GameMenusTest, WalkEntryWhileWalkingSendsNothing) {
  Receive(zone::kMoveSpeedCurrent, {1});  // walking
  Choose(12, 526);
  EXPECT_TRUE(Sent().empty());
  Choose(12, 527);
  EXPECT_EQ(Sent(), std::vector<std::string>{"SendMoveSpeed 2"});
}

// A sub-menu entry pages the menu where it stands; the first page opened at the pointer.
TEST_F(GameMenusTest, SubMenuAndMenuOpeningEntriesLeaveTheWindowOpen) {
  game.OnMouseMove(nullptr, 300, 200);
  Choose(12, 0x1000000D);
  // The position -1 -1 keeps the window where it is, while the first page used the pointer at 300
  // 200. The last entry, 0x1000000C, leads back to menu 12.
  EXPECT_EQ(Entries(), (std::vector<uint32_t>{586, 587, 588, 589, 591, 0x1000000C}));  // menu 13
  EXPECT_EQ(Ui("ShowPopupMenu"), (std::vector<std::string>{"ShowPopupMenu 1 10 300 200", "ShowPopupMenu 1 6 -1 -1"}));
  Choose(27, 46);
  EXPECT_EQ(Entries(), (std::vector<uint32_t>{48, 49, 50, 51, 52}));  // menu 6
  EXPECT_TRUE(Ui("ShowWindow").empty());
}

TEST_F(GameMenusTest, RecentNameEntrySelectsAndFillsTheNameBuffer) {
  SetName(1, u"Cy");
  Choose(24, 0x30000001);
  EXPECT_EQ(game.Data().m_nChatNameSelected, 1);
  EXPECT_EQ(Ui("AddSystemMsg"), std::vector<std::string>{"AddSystemMsg \"T290\" 0xffff00ff 1"});
  // Widget 946 is the chat input, the same one whose typed text the prefill tests read.
  EXPECT_EQ(Ui("SetWidgetText 946"), std::vector<std::string>{"SetWidgetText 946 0 \"T960:616\" -1 1 0xffffff00 0"});
}

TEST_F(GameMenusTest, PlayerActionsWithoutAPlayerTargetTypeTheCommand) {
  // With a target of type 2 neither entry may send a request. Between them they leave one typed
  // command, ending in a space so that the name can follow, and one message.
  Target(88, 2);  // a non-player character
  Choose(1, 167);
  Choose(1, 165);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(world.Calls(), (std::vector<std::string>{"Gui.SetFocusWidget 946"}));
  EXPECT_EQ(h.Ui().Typed(946), u"/party invite ");
  EXPECT_EQ(Ui("AddSystemMsg"), std::vector<std::string>{"AddSystemMsg \"T1105\" 0xff00ff00 1"});
}

// The emote number has to come from a table or a case for each entry, not from one fixed offset:
// 532 gives 7 and 654 gives 23.
TEST_F(GameMenusTest, EmoteAndAttackModeEntries) {
  Choose(14, 532);
  Choose(16, 654);
  Choose(6, 52);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"SendEmote 7", "SendEmote 23", "SendAttackMode 1"}));
}

TEST_F(GameMenusTest, TargetEntityAndListMenus) {
  Target(77, 1);
  game.OpenTargetPopupMenu();
  EXPECT_EQ(Entries(), (std::vector<uint32_t>{529, 169, 167, 166, 2198, 168, 165, 590, 638}));  // a player's
  Target(78, 2);
  game.OpenTargetPopupMenu();
  EXPECT_EQ(Entries(), (std::vector<uint32_t>{529, 164, 169, 590}));  // an NPC's
  // An object whose scene node carries flag 1 has no menu.
  EntityRecord* object = ObjectTarget(0x20000002);
  // The flag is reached through a chain: the character's handle points to the game object record,
  // which points to the scene node. All three are locals of this test, built by hand.
  CBRG_SceneObject node;
  node.m_Flags = 1;
  GORecord go;
  go.node = &node;
  ObjectHandle handle;
  handle.m_Type = kHandleGameObject;
  handle.m_pObject = &go;
  object->handle = &handle;
  // The calls add up over the whole test, so the refused opening is checked against the count
  // taken just before it.
  const size_t shown = Ui("ShowPopupMenu").size();
  game.OpenTargetPopupMenu();
  EXPECT_EQ(Ui("ShowPopupMenu").size(), shown);
  // Without the flag the object's menu opens.
  node.m_Flags = 0;
  game.OpenTargetPopupMenu();
  EXPECT_EQ(Ui("ShowPopupMenu").size(), shown + 1);
  EXPECT_EQ(Entries(), std::vector<uint32_t>{170});
  // The entity record belongs to the game and outlives this test's locals, so its pointer to the
  // local handle is cleared before later calls or the teardown can follow it.
  object->handle = nullptr;
  // The list menu depends on the kind of list shown: kind 12 opens menu 9 and kind 13 opens menu
  // 34.
  Receive(ListPage(12, 0, 1));
  ASSERT_EQ(game.Data().m_nListKind, 12);
  game.OpenListPopupMenu();
  EXPECT_EQ(Entries(), (std::vector<uint32_t>{503, 509, 510, 512, 513, 514, 515, 516, 517, 936}));  // menu 9
  Receive(ListPage(13, 0, 1));
  ASSERT_EQ(game.Data().m_nListKind, 13);
  game.OpenListPopupMenu();
  EXPECT_EQ(Entries(), (std::vector<uint32_t>{0x400001FE, 0x40000200, 0x40000201, 0x40000202, 0x40000203, 0x40000204,
                                              1998, 1999, 2649, 2650}));  // menu 34
}

// ---- Prefill and names ----
TEST_F(GameMenusTest, YellTypesOnlyItsCommandEvenWithAPlayerTarget) {
  CharacterRecord* t = Target(77, 1);
  // The name is copied without a terminator, so nameLength must be set with it, or the prefill
  // would not know where the name ends.
  std::u16string(u"Dee").copy(t->name, 3);
  t->nameLength = 3;
  game.PrefillChatCommand(552);
  EXPECT_EQ(world.Calls(), (std::vector<std::string>{"Gui.SetFocusWidget 946"}));
  EXPECT_EQ(h.Ui().Typed(946), u"/yell ");
}

TEST_F(GameMenusTest, GuildRankMemberTypesTheGuildCommandAndTheName) {
  CharacterRecord* t = Target(77, 1);
  std::u16string(u"Dee").copy(t->name, 3);
  t->nameLength = 3;
  // The rank command ends right after the name, while "/tell" adds a space because the message
  // text comes next.
  game.PrefillChatCommand(0x40000201);
  EXPECT_EQ(h.Ui().Typed(946), u"/guild rank member Dee");
  game.PrefillChatCommand(551);  // a new command replaces what the input held
  EXPECT_EQ(h.Ui().Typed(946), u"/tell Dee ");
}

TEST_F(GameMenusTest, ServerNamesAreTypedCleanAndAtMostTwentyUnits) {
  CharacterRecord* t = Target(77, 1);
  // The literal is split after each escape because a hex escape takes in every hex digit that
  // follows, so "\x01bc" would be read as one character. The record takes the first 20 units, A to
  // r with two control characters. Without those two, 18 letters are left, and the third argument
  // 1 adds the space.
  const std::u16string raw = u"A\x01" u"bc\x9F" u"defghijklmnopqrstu";  // 23 units, 2 control
  raw.copy(t->name, 20);
  t->nameLength = 20;
  game.InsertEntityName(0, 1, 1);
  EXPECT_EQ(h.Ui().Typed(946), u"Abcdefghijklmnopqr ");
  t->nameLength = 0x7FFFFFFF;  // a length beyond the record is cut
  // The third argument 0 leaves out the space, so the size is 18 and not 19. The huge length must
  // be cut before the name is read, since the record has far less room.
  game.InsertEntityName(77, 1, 0);
  EXPECT_EQ(h.Ui().Typed(946).size(), 18u);
  game.InsertEntityName(12345, 1, 1);  // unknown: nothing typed
  EXPECT_EQ(h.Ui().Typed(946).size(), 18u);
}

TEST_F(GameMenusTest, ReplyPrefixNeedsASelectedName) {
  // No name is selected yet, so there is nothing to address: the call returns 0 and types nothing.
  EXPECT_EQ(game.TypeReplyPrefix(), 0);
  const std::u16string tell = u"/tell Eve hi";  // a tell remembers the name and selects it
  game.PreprocessChatCommand(tell.data(), static_cast<int32_t>(tell.size()));
  EXPECT_EQ(game.TypeReplyPrefix(), 1);
  EXPECT_EQ(h.Ui().Typed(946), u"/Eve> ");
  // no step selects a slot past the five names; set by hand to show the prefix refuses it
  game.Data().m_nChatNameSelected = 7;
  EXPECT_EQ(game.TypeReplyPrefix(), 0);
}

TEST_F(GameMenusTest, RecentNameAboveFourIsInvalid) {
  // menu 24 lists only the five names; set by hand to show an entry past them is refused
  game.m_Popup.entries[0] = 0x30000009;
  // Entry number 1 means entries[0]. Slot 9 does not exist, so the selection must stay at -1 and
  // not become 9. Drawing the same id gives the invalid text.
  game.RunPopupMenuEntry(1);
  EXPECT_EQ(game.Data().m_nChatNameSelected, -1);
  const uint32_t entries[1] = {0x30000009};
  game.ShowPopupMenuEntries(entries, 1, 0, 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Text 673 \"Invalid ID\" 0xFFFF0000"});
}

// The menu entry that opens a page, and the flag expected on each of the two pages. Exactly one of
// them is 1 in each case, so opening the wrong page is noticed too.
struct PageEntryCase {
  const char* name;
  int32_t menu;  // the pop-up menu that lists the entry (0 none)
  uint32_t entry;
  int help;
  int facts;
};
class PageEntryTest : public ::testing::WithParamInterface<PageEntryCase>, public GameMenusTest {
 protected:
  PageEntryTest() {
    game.UIEvent().SetPageSet(&pages);
    ServerName host{};
    std::snprintf(host.data(), host.size(), "facts.example");
    game.SetHostLists({}, {host});  // the facts page needs a web host
  }
  // The page set is a member of this fixture and goes away before the game does, so the pointer to
  // it is withdrawn first.
  ~PageEntryTest() override { game.UIEvent().SetPageSet(nullptr); }
  FlagPageSet pages;
};
TEST_P(PageEntryTest, EntryOpensItsPageAndChosenAgainClosesIt) {
  const PageEntryCase& c = GetParam();
  // The round serves as a factor for the expected flags: 1 after the first choice, when the page
  // is open, and 0 after the second, when both flags must be 0 again.
  for (int round : {1, 0}) {
    if (c.menu) {
      Choose(c.menu, c.entry);
    } else {
      // no pop-up menu lists the facts page's entry; set by hand
      game.m_Popup.entries[0] = c.entry;
      game.RunPopupMenuEntry(1);
    }
    EXPECT_EQ(pages.help, c.help * round) << round;
    EXPECT_EQ(pages.facts, c.facts * round) << round;
  }
}
INSTANTIATE_TEST_SUITE_P(Entries, PageEntryTest,
                         ::testing::Values(PageEntryCase{"Facts", 0, 2466, 0, 1}, PageEntryCase{"Help", 29, 2467, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Quit ----
TEST_F(GameMenusTest, QuitWhileNotRestingSendsActionOne) {
  game.DoAction(3);
  EXPECT_EQ(Sent(), std::vector<std::string>{"SendAction 1"});
  EXPECT_FALSE(game.IsQuitPending());
  EXPECT_EQ(game.m_dwCountdownAction, 3u);
}

// State 2 lets the quit start at once: the request is sent, the current clock value is kept as the
// start, and the message names the 20 still to count.
TEST_F(GameMenusTest, QuitWhileRestingStartsTheCountdown) {
  OwnState(2);
  game.DoAction(3);
  EXPECT_EQ(Sent(), std::vector<std::string>{"SendQuitRequest 1"});
  EXPECT_TRUE(game.IsQuitPending());
  EXPECT_EQ(game.m_dwCountdownStart, h.Clock().Now());
  EXPECT_EQ(Ui("AddSystemMsg"), std::vector<std::string>{"AddSystemMsg \"T613:20\" 0xffff00ff 1"});
}

// A second close 6 s into the count-down: the count-down keeps its start, and nothing is sent or
// shown again.
TEST_F(GameMenusTest, QuitWhileTheCountdownRunsKeepsItsStartAndNeitherSendsNorShowsItAgain) {
  OwnState(2);
  game.DoAction(3);
  const uint32_t start = game.m_dwCountdownStart;
  // The clock must move before the second call, otherwise a restarted count-down would have the
  // same start value and go unnoticed. Both records are cleared so that the empty checks speak of
  // the second call alone.
  h.Clock().Advance(6000);
  req.ClearCalls();
  h.Ui().ClearCalls();
  game.DoAction(3);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Ui("AddSystemMsg").empty());
  EXPECT_TRUE(game.IsQuitPending());
  EXPECT_EQ(game.m_dwCountdownStart, start);
}

TEST_F(GameMenusTest, ConfirmMenuActionPreparesTheSlotClick) {
  // Without a selected item there is nothing to confirm, so no box may appear.
  game.ConfirmMenuAction();
  EXPECT_TRUE(Ui("ShowConfirmBox").empty());
  InventoryItem();
  game.ClickItemSlot(90, 0, 0);  // a right click on inventory slot 90 selects its item
  game.ConfirmMenuAction();
  MsgHeader out{};
  ASSERT_EQ(game.DialogResponse().GetResponse(0, out), 1);
  EXPECT_EQ(out.id, 0x7048);
  // The first payload byte is the slot: 90 is 0x5a.
  EXPECT_EQ(Hex(std::vector<uint8_t>(out.payload, out.payload + out.length)), "5a02");
}

// ---- Chat window ----
class GameChatWindowTest : public GamePlayKit {
 protected:
  // The engine's screen width from its settings file.
  void Width(int32_t width) {
    // The width takes effect only when the engine reads the file again, so writing it is followed
    // by setting the path and calling ReadSettings.
    const std::string path = h.Folder().Write("engine.ini", "[Init]\nwidth=" + std::to_string(width) + "\n");
    game.Engine().SetSettingsPath(path.c_str());
    game.Engine().ReadSettings();
  }
  // The chat filter word of `tab` as the filter window sets it: its rows ticked, then applied.
  void TickChatFilters(uint32_t tab, std::initializer_list<int32_t> rows) {
    // Row n stands for bit n - 1 of the word for the rows used here: row 3 gives 0x04, and rows 3
    // and 4 together give 0x04 + 0x08 = 0x0C.
    game.OpenChatFilters(tab);
    for (int32_t row : rows) game.ToggleFilterOption(row);
    game.ApplyFilterOptions();
  }
  void Push(const std::u16string& prefix, const std::u16string& text, uint32_t kind, uint32_t colour) {
    game.ChatQueue().Push(text.data(), static_cast<int32_t>(text.size()), kind, prefix.data(),
                          static_cast<int32_t>(prefix.size()), colour);
  }
};

// Each chat line makes two calls, the prefix in the fixed colour 0xff7fffff and then the text in
// its own. With the word 0 only the line of kind 0x80 passes. With 0x04 the line of that kind
// joins it, which makes four calls, and its prefix is the third. The line of kind 0x02 stays
// hidden both times.
TEST_F(GameChatWindowTest, TabWordZeroStillShowsEveryTabLines) {
  Push(u"A: ", u"hi", 0x02, 0xFF112233);
  Push(u"", u"all", 0x80, 0xFF445566);
  Push(u"B: ", u"yo", 0x04, 0xFF778899);
  ASSERT_EQ(game.Data().m_ChatFilters[2], 0u);  // a new game's filter words are 0
  game.RefillChatWindow(2);
  EXPECT_EQ(Ui("AddChatLine"), (std::vector<std::string>{"AddChatLine \"\" 0xff7fffff 0 0",
                                                         "AddChatLine \"all\" 0xff445566 1 0"}));
  EXPECT_EQ(Ui("SetWidgetTextA"), std::vector<std::string>{"SetWidgetTextA 78 \"\""});
  TickChatFilters(2, {3});  // row 3: bit 2
  ASSERT_EQ(game.Data().m_ChatFilters[2], 0x04u);
  h.Ui().ClearCalls();
  game.RefillChatWindow(2);
  EXPECT_EQ(Ui("AddChatLine").size(), 4u);
  EXPECT_EQ(Ui("AddChatLine")[2], "AddChatLine \"B: \" 0xff7fffff 0 0");
}

TEST_F(GameChatWindowTest, LayoutsWrapBothWaysAndAreKeptForTheWidth) {
  Width(1024);
  // The layouts are 0 to 2. The argument 1 steps forward, so 2 wraps to 0, and the argument 0
  // steps back, so 0 wraps to 2.
  h.Ui().SetChatLayout(2, 0);
  game.CycleChatLayout(1);
  EXPECT_EQ(h.Ui().GetChatLayout(), 0u);
  EXPECT_EQ(game.Data().m_Config.layoutExtra[1], 0u);
  game.CycleChatLayout(0);
  EXPECT_EQ(h.Ui().GetChatLayout(), 2u);
  EXPECT_EQ(game.Data().m_Config.layoutExtra[1], 2u);
  // The choice is stored by screen width: 1024 used layoutExtra[1], and 1280 uses layoutExtra[0].
  // The step back from 2 gives 1 and is written only to the entry of the new width.
  Width(1280);
  game.CycleChatLayout(0);
  EXPECT_EQ(h.Ui().GetChatLayout(), 1u);
  EXPECT_EQ(game.Data().m_Config.layoutExtra[0], 1u);
  EXPECT_EQ(Ui("SetWidgetTextA").back(), "SetWidgetTextA 1049 \"\"");
}

// The four answers in order: off with no log running gives T146, on gives T143, on again gives
// T144, and off gives T146. The second "1" must keep the running file, so its name is compared.
// The text "x" switches the log off just as "0" does.
TEST_F(GameChatWindowTest, ChatLogOnTwiceAnswersOpenAndOffWithoutLogStillAnswers) {
  Configure("[System]\nChatLogName=talk\n");
  game.SetChatLogging("0");
  game.SetChatLogging("1");
  const std::string file = game.ChatLog().FileName();
  game.SetChatLogging("1");
  EXPECT_EQ(game.ChatLog().FileName(), file);
  game.SetChatLogging("x");
  EXPECT_FALSE(game.ChatLog().IsRunning());
  EXPECT_EQ(Ui("AddSystemMsg"), (std::vector<std::string>{"AddSystemMsg \"T146\" 0xffff00ff 1",
                                                          "AddSystemMsg \"T143\" 0xffff00ff 1",
                                                          "AddSystemMsg \"T144\" 0xffff00ff 1",
                                                          "AddSystemMsg \"T146\" 0xffff00ff 1"}));
  EXPECT_NE(file.find("talk"), std::string::npos);
}

TEST_F(GameChatWindowTest, ChatLogInAFolderThatCannotBeMadeAnswersNotOpened) {
  Configure("[System]\nChatLogDir=missing/deeper/\n");
  game.SetChatLogging("1");
  EXPECT_EQ(Ui("AddSystemMsg"), std::vector<std::string>{"AddSystemMsg \"T145\" 0xffff00ff 1"});
  EXPECT_FALSE(game.ChatLog().IsRunning());
}

TEST_F(GameChatWindowTest, FilterOpenersAndTheirLimits) {
  {
    // The window tree exists only in this block. While the filter window is open in it, tab 6
    // leaves that window open and the friendly filters with 2 close it, and neither asks the UI to
    // show a filter window. The second half runs without the tree and expects those calls.
    hx::test::WindowTree windows(game, {775});
    game.ToggleWindow(kWinFilterOptions);
    game.OpenChatFilters(6);
    EXPECT_EQ(game.IsWindowOpen(kWinFilterOptions), 1);
    EXPECT_TRUE(Ui("ShowFilterWindow").empty());
    game.OpenFriendlyFilters(2);
    EXPECT_EQ(game.IsWindowOpen(kWinFilterOptions), 0);
    EXPECT_TRUE(Ui("ShowFilterWindow").empty());
  }
  TickChatFilters(4, {3, 4});  // rows 3 and 4: bits 2 and 3
  h.Ui().ClearCalls();
  game.OpenChatFilters(4);
  // Opening copies the tab's current word into the saved state, so the window starts from the rows
  // that were applied before.
  EXPECT_EQ(game.m_Filter.saved[0], 0x0Cu);
  EXPECT_EQ(game.m_Filter.tab, 4u);
  game.OpenFriendlyFilters(1);
  game.OpenNameTagFilters();
  game.OpenGameFilters();
  // The last number tells the sets of filters apart: 0 for chat, 2 for friendly, 3 for name tags
  // and 1 for the game.
  EXPECT_EQ(Ui("ShowFilterWindow"), (std::vector<std::string>{"ShowFilterWindow 1 1 2609 0", "ShowFilterWindow 1 1 875 2",
                                                              "ShowFilterWindow 1 1 885 3", "ShowFilterWindow 1 1 870 1"}));
}

TEST_F(GameChatWindowTest, SeventeenthAnnouncementDropsTheFirst) {
  for (uint32_t i = 0; i < 17; ++i) {
    // The cast is needed because the sum is an int, and braces do not allow an implicit narrowing
    // to char16_t.
    const char16_t text[1] = {static_cast<char16_t>(u'a' + i)};
    game.AddAnnouncement(text, 1, i);
  }
  // The queue holds 16 records. The seventeenth pushes out "a", so the head is "b", and the tail
  // is the last one added, with i = 16 as its colour.
  EXPECT_EQ(game.Announcements().Count(), 16u);
  EXPECT_EQ(game.Announcements().Head()->text[0], u'b');
  EXPECT_EQ(game.Announcements().Tail()->colour, 16u);
}

// The pair holds the length given by the caller and the length that must be stored.
class AnnouncementLengthTest : public ::testing::WithParamInterface<std::pair<uint32_t, uint32_t>>, public GameChatWindowTest {};
TEST_P(AnnouncementLengthTest, ServerLengthsAreCutAt256) {
  // For the length 65535 the buffer really has only 300 units. That is enough as long as the
  // length is cut to 256 before the text is copied; a copy by the given length would run past the
  // buffer.
  std::u16string text(GetParam().first == 65535 ? 300 : GetParam().first, u'z');
  game.AddAnnouncement(text.data(), GetParam().first, 0xFF00FF00);
  ASSERT_EQ(game.Announcements().Count(), 1u);
  EXPECT_EQ(game.Announcements().Head()->length, GetParam().second);
}
INSTANTIATE_TEST_SUITE_P(Lengths, AnnouncementLengthTest,
                         ::testing::Values(std::pair<uint32_t, uint32_t>{255, 255}, std::pair<uint32_t, uint32_t>{256, 256},
                                           std::pair<uint32_t, uint32_t>{257, 256},
                                           std::pair<uint32_t, uint32_t>{65535, 256}));

// The length 40 comes with a null text and must not be believed: the record is still added, but
// with length 0.
TEST_F(GameChatWindowTest, AnnouncementWithoutTextStoresAnEmptyRecord) {
  game.AddAnnouncement(nullptr, 40, 1);
  EXPECT_EQ(game.Announcements().Head()->length, 0u);
}

TEST_F(GameChatWindowTest, EmoteWhileDeadOrSeatedPlaysNothing) {
  // A played emote leaves m_bPendingWeaponChange at 1, as the last check of this test shows, so 0
  // proves that the emote was refused in the states 1, 2 and 4.
  for (int32_t state : {1, 2, 4}) {
    OwnState(static_cast<uint8_t>(state));
    game.PlayEmote(1, 5, 0);
    EXPECT_EQ(game.m_bPendingWeaponChange, 0) << state;
  }
  OwnState(0);  // a state change ends auto-run; the emote ends it too
  game.ToggleAutoRun();
  ASSERT_EQ(game.m_Control.autoRun, 1);
  game.PlayEmote(1, 5, 0);
  EXPECT_EQ(game.m_Control.autoRun, 0);
  EXPECT_EQ(game.m_bPendingWeaponChange, 1);
}

TEST_F(GameChatWindowTest, EmoteOfAnUnloadedCharacterRequestsItsData) {
  // This adds a bare record for 55 without its data, so the emote cannot play and the data is
  // requested instead. For the unknown id 56 there is no record, and no request either.
  game.Data().AddCharacter(55);
  game.PlayEmote(55, 3, 0);
  game.PlayEmote(56, 3, 0);  // unknown: nothing
  EXPECT_EQ(Sent(), std::vector<std::string>{"SendUnknownEntityRequest 55 0 55"});
}

// The whole part is the hour, and the fraction times 60 is the minute: 13.5 gives 13:30. A value
// such as 3.0e30 does not fit an integer, and converting it would be undefined in C++, so it has
// to be limited first, here to 1000000:0. Negative times are held at 0:0.
TEST_F(GameChatWindowTest, GameTimeIsHourThenMinuteAndAServerClockOutOfRangeIsHeld) {
  game.SetGameTime(13.5f, 0.0f);
  game.ShowGameTime();
  game.SetGameTime(3.0e30f, 0.0f);
  game.ShowGameTime();
  game.SetGameTime(-5.0f, 0.0f);
  game.ShowGameTime();
  EXPECT_EQ(Ui("AddSystemMsg"), (std::vector<std::string>{"AddSystemMsg \"T112:13:30\" 0xffff00ff 1",
                                                          "AddSystemMsg \"T112:1000000:0\" 0xffff00ff 1",
                                                          "AddSystemMsg \"T112:0:0\" 0xffff00ff 1"}));
}

}  // namespace
}  // namespace hx::test
