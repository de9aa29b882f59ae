// Panels on the harness: widget writes of the character sheet, option pages, target panel,
// ability lists; auctions, guild creation, chat typing, flags and fades.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/game/Game.h"
#include "client/game/GameUIOps.h"
#include "client/seams/SheetRanges.h"
#include "foundation/FileSystem.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tools/writers/EntityTableWriter.h"

namespace {

using namespace hx::test;

// Feeds the game server messages, files and clicks, lets it refresh its panels, and compares the
// logged widget writes and network sends with expected text lines such as "Progress 885 40". The
// shared fixture loads a small entity table, from which the ability rows take their pictures and
// names. Most tests clear the log between preparing the state and refreshing, so that only the
// refresh is judged. The pure conversions, such as volume, view distance, flags and fades, are
// called directly as static functions with tables of cases.
class GamePanelsTest : public PanelGameTest {
 protected:
  GamePanelsTest() {
    // Entry 9 of the stance (key 1) and power (key 2) tables: picture 30, frame 40.
    h.Folder().Write("map.bin", hx::data::ItemTableBytes(1, {0},
                                                         {{9, 1, 30, 40, 0, {{u"Stance", u"d"}}, ""},
                                                          {9, 2, 30, 40, 0, {{u"Power", u"d"}}, ""}})
                                    .Str());
    // The file system has to be set before the load on the next line, which reads the table just
    // written into the test folder.
    game.EntityTables().SetFileSystem(&files);
    game.EntityTables().LoadMap("map.bin", 0);
  }
  // The click that targets the entity, its calls forgotten.
  void Target(uint32_t id) {
    // A result of 1 means the entity was found and targeted. A failed assertion here leaves only
    // this helper, and the calling test runs on.
    ASSERT_EQ(game.TargetEntityById(id), 1);
    ui.ClearCalls();
    p->ClearCalls();
  }
  // Being a member, it is built before the constructor's body hands its address to the entity
  // tables.
  CBRG_FileSystem files;
};

// ---- Option pages -------------------------------------------------------------------------------

struct VolumeCase {
  int32_t volume;
  int32_t slider;
};
// Inputs outside -10000 to 0 end at the slider's limits, 0 and 100. Between them the curve is far
// from linear: halfway, at -5000, the slider stands at 9 and not at 50, and at -2500 it stands at
// 30 and not at 75.
const VolumeCase kVolumeCases[] = {{-10000, 0}, {-5000, 9}, {0, 100}, {-20000, 0}, {500, 100}, {-2500, 30}};

class VolumeTest : public ::testing::TestWithParam<VolumeCase> {};
TEST_P(VolumeTest, SliderFollowsTheExponentialCurve) {
  EXPECT_EQ(CHXO_Game::VolumeToSlider(GetParam().volume), GetParam().slider);
}
INSTANTIATE_TEST_SUITE_P(Curve, VolumeTest, ::testing::ValuesIn(kVolumeCases));

struct PresetCase {
  int32_t distance;
  int32_t preset;
};
// Five distances have a preset of their own. The last case, 45000, lies between presets 3 and 4
// but gives 2, so an unlisted distance is not rounded to its neighbour.
const PresetCase kPresetCases[] = {{16000, 0}, {20000, 1}, {30000, 2}, {40000, 3}, {50000, 4}, {45000, 2}};
class PresetTest : public ::testing::TestWithParam<PresetCase> {};
TEST_P(PresetTest, ViewDistanceMapsToItsPreset) {
  EXPECT_EQ(CHXO_Game::ViewDistancePreset(static_cast<float>(GetParam().distance)), GetParam().preset);
}
INSTANTIATE_TEST_SUITE_P(Distances, PresetTest, ::testing::ValuesIn(kPresetCases));

TEST_F(GamePanelsTest, SoundAndGamePagesWriteTheirWidgets) {
  // The configuration file loaded at start, then the game page's second option switched on.
  h.Folder().Write("HXConfig.ini",
                   "[System]\r\nMusicVolume=-5000\r\nSoundVolume=-10000\r\nRepeatMusic=1\r\nShowMotionBlur=0\r\n"
                   "MovedDataFiles=2\r\n");
  // The file must be written before this call, since the refreshes below show the loaded values.
  game.Data().LoadConfig();
  game.SetGameOptionBit4(0);
  ui.ClearCalls();
  game.RefreshSoundOptions();
  game.RefreshGameOptions();
  // The whole log is compared, so order matters and an extra write fails the test. The sliders
  // show the curve at work: -5000 becomes 9 and -10000 becomes 0. The check boxes come in pairs
  // holding opposite values, one of the two set for each option.
  EXPECT_EQ(ui.Calls(), (std::vector<std::string>{"Slider 243 9", "Slider 244 0", "Check 246 1", "Check 247 0",
                                                  "Check 1128 1", "Check 1129 0", "Check 1140 1", "Check 1141 0",
                                                  "Check 1136 0", "Check 1137 1", "Check 1132 1", "Check 1133 0",
                                                  "Check 1144 0", "Check 1145 1"}));
}

// ---- Character sheet ------------------------------------------------------------------------------

struct AttributeCase {
  const char* name;
  uint16_t value;
  uint16_t base;
  const char* colour;
};
// One case on each side of the base and one equal to it. The colour belongs to the current value
// alone; the base is written in white in all three.
const AttributeCase kAttributeCases[] = {
    {"BelowBaseRed", 8, 10, "0xFFFF0000"}, {"AboveBaseGreen", 12, 10, "0xFF00FF00"}, {"AtBaseWhite", 10, 10, "0xFFFFFFFF"}};

// The parameter interface is mixed in beside the fixture. TestWithParam would bring a second Test
// base class along with the one the fixture already has.
class AttributeTest : public ::testing::WithParamInterface<AttributeCase>, public GamePanelsTest {};
TEST_P(AttributeTest, CurrentValueColouredAgainstItsBase) {
  const AttributeCase& c = GetParam();
  CharAttributesFixture attributes;
  attributes.attribute[0] = static_cast<uint8_t>(c.value);
  attributes.base[0] = static_cast<uint8_t>(c.base);
  DeliverCharAttributes(game, attributes);
  // Cleared after the delivery, so that a line written by the message itself cannot satisfy the
  // checks on the refresh.
  ui.ClearCalls();
  game.RefreshCharacterInfo();
  // Value and base are two separate appends to one widget: for 8 against 10, a red "8" followed by
  // a white "/10".
  EXPECT_TRUE(UiHas("Append 259 \"" + std::to_string(c.value) + "\" " + c.colour + " tag -1"));
  EXPECT_TRUE(UiHas("Append 259 \"/" + std::to_string(c.base) + "\" 0xFFFFFFFF tag -1"));
}
INSTANTIATE_TEST_SUITE_P(Colours, AttributeTest, ::testing::ValuesIn(kAttributeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each attribute and each damage range of the message in its own row of the sheet: PER in 262
// above MIN in 263, the fourth range in 275 below the fifth in 273.
TEST_F(GamePanelsTest, SheetPutsEachAttributeAndRangeInItsOwnWidget) {
  using A = OwnCharacterSheet;
  // Ties each attribute index to its widget by name, so the check does not depend on the order of
  // the indexes in the message.
  const struct {
    uint32_t attribute, widget;
  } rows[] = {{A::kStr, 259}, {A::kAgl, 260}, {A::kCon, 261}, {A::kPer, 262}, {A::kMin, 263}};
  CharAttributesFixture attributes;
  // Each attribute gets a different number, 11 plus its index, so a value in the wrong row is
  // noticed. Value and base are equal, which keeps the text white.
  for (uint32_t i = 0; i < A::kAttributes; ++i) attributes.attribute[i] = attributes.base[i] = static_cast<uint8_t>(11 + i);
  for (uint16_t i = 0; i < 5; ++i) attributes.rangeMin[i] = attributes.rangeMax[i] = static_cast<uint16_t>(i + 1);
  DeliverCharAttributes(game, attributes);
  ui.ClearCalls();
  game.RefreshCharacterInfo();
  for (const auto& row : rows)
    EXPECT_TRUE(UiHas("Append " + std::to_string(row.widget) + " \"" + std::to_string(11 + row.attribute) + "\" 0xFFFFFFFF tag -1"))
        << row.widget;
  // Range i has i + 1 at both ends, so the fourth reads "4-4". Equal ends are still written as a
  // pair, and each text must be found in the widget listed for that index.
  for (uint32_t i = 0; i < hx::sheet::kRanges; ++i) {
    const std::string r = std::to_string(i + 1);
    EXPECT_TRUE(UiHas("Text " + std::to_string(hx::sheet::kRangeWidgets[i]) + " \"" + r + "-" + r + "\" 0xFFFFFFFF")) << i;
  }
}

TEST_F(GamePanelsTest, SheetShowsZeroForNoProgressAndEnablesRaisesWithPoints) {
  CharAttributesFixture attributes;
  attributes.hitPoints = 40;
  attributes.maxHitPoints = 50;
  // A negative progress must appear as "0" in widget 258, not as "-1".
  attributes.progress = -1;
  attributes.attributePoints = 2;
  attributes.rangeMin[1] = 3;
  attributes.rangeMax[1] = 9;
  DeliverCharAttributes(game, attributes);
  ui.ClearCalls();
  game.RefreshCharacterInfo();
  EXPECT_TRUE(UiHas("Text 255 \"40/50\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Text 258 \"0\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Text 269 \"3-9\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Enable 285 1"));
  attributes.attributePoints = 0;
  // The changed points have to be delivered again, because the refresh reads the game's own copy
  // and not this fixture.
  DeliverCharAttributes(game, attributes);
  ui.ClearCalls();
  game.RefreshCharacterInfo();
  EXPECT_TRUE(UiHas("Enable 281 0"));
}

// ---- Target panel ---------------------------------------------------------------------------------

TEST_F(GamePanelsTest, TargetPanelNamesInRelationColourWithHealth) {
  CharacterRecord* r = game.Data().AddCharacter(5);
  std::copy_n(u"Ann", 3, r->name);
  r->nameLength = 3;
  // The relation sits above the two lowest bits of the flags, hence the shift: 6 shifted by 2 is
  // 24. Names and relation text take their colour from it.
  r->flags = 6u << 2;  // red
  r->healthPercent = 40;
  r->loadState = 2;
  Target(5);
  game.RefreshTargetPanel();
  EXPECT_TRUE(UiHas("Text 890 \"T1590\" 0xFFFF0000"));
  EXPECT_TRUE(UiHas("Progress 885 40"));
  EXPECT_TRUE(UiHas("Text 884 \"Ann\" 0xFFFF0000"));
  EXPECT_TRUE(UiHas("ShowWidget 885 1"));
  EXPECT_TRUE(UiHas("ShowWidget 888 1"));
  EXPECT_EQ(ui.open[UIWIN_TARGET], 1);
  // Setting the lowest bit makes the flags 25. The relation bits are still there, but the world
  // object case wins: the name turns yellow and the health bar is hidden.
  r->flags |= 1u;  // a world object: yellow, no relation
  ui.ClearCalls();
  game.RefreshTargetPanel();
  EXPECT_TRUE(UiHas("Text 884 \"Ann\" 0xFFFFFF00"));
  EXPECT_TRUE(UiHas("ShowWidget 885 0"));
  game.ClearTarget();
  // With the target gone, the refresh must leave the panel closed.
  game.RefreshTargetPanel();
  EXPECT_EQ(ui.open[UIWIN_TARGET], 0);
}

// Opening the panel shows all its widgets, so it opens before the state marks are chosen:
// a seated target's panel ends with only the seated mark shown.
TEST_F(GamePanelsTest, TargetPanelOpensBeforeItsStateMarksAreChosen) {
  CharacterRecord* r = game.Data().AddCharacter(5);
  r->flags = 2u << 2;
  r->pose = 2;
  // The log is deliberately not cleared after this click, because the opening it causes is part of
  // the order checked below.
  ASSERT_EQ(game.TargetEntityById(5), 1);  // the click opens the panel
  game.RefreshTargetPanel();
  const std::vector<std::string>& calls = ui.Calls();
  // Gives the position of a call's first appearance. A call that never came gives the size of the
  // log, which is why each position is first checked to lie below the end.
  const auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
  const auto end = static_cast<std::ptrdiff_t>(calls.size());
  ASSERT_LT(at("Show " + std::to_string(UIWIN_TARGET) + " 1"), end);
  // A seated target, pose 2, hides 888 and 887 and shows 882. If the panel opened after these
  // writes, it would show the hidden marks again.
  for (const char* mark : {"ShowWidget 888 0", "ShowWidget 887 0", "ShowWidget 882 1"}) {
    ASSERT_LT(at(mark), end) << mark;
    EXPECT_LT(at("Show " + std::to_string(UIWIN_TARGET) + " 1"), at(mark)) << mark;
  }
}

struct TitleCase {
  const char* name;
  uint8_t loadState;  // 1 player character, 2 NPC
  uint32_t title;     // 55000 + clan number, 0 none
  const char* line;   // what widget 889 gets
};
// The title number less 55000 is the clan: 55007 is clan 7, which has logo 12, while 55003 is clan
// 3, which has none and gets icon 0. Without a title the load state decides: a player character
// shows the guild name and an NPC an empty line.
const TitleCase kTitleCases[] = {
    {"TitleAfterItsFlagLogo", 1, 55007, "IconText 889 12 \"T55007\" 0xFF00FF00"},
    {"TitleWithoutLogoAlone", 2, 55003, "IconText 889 0 \"T55003\" 0xFF00FF00"},
    {"NoTitlePlayerShowsGuildName", 1, 0, "Text 889 \"Gd\" 0xFF00FF00"},
    {"NoTitleNpcEmpty", 2, 0, "Clear 889"},
};
class TargetTitleTest : public ::testing::WithParamInterface<TitleCase>, public GamePanelsTest {};
TEST_P(TargetTitleTest, TitleLineShowsTitleWithLogoElseGuildName) {
  const TitleCase& c = GetParam();
  // The clan logo file loaded at start: clan 7 flies logo 12.
  h.Folder().Write("logo.dat", "[Clan]\r\nClan1=7\r\nLogo1=12\r\n");
  game.Data().LoadClanLogos();
  // Registers the name for guild 44, the id given to the record below; the untitled player's line
  // shows it.
  game.Data().AddName(44, 0, u"Gd", 2);
  CharacterRecord* r = game.Data().AddCharacter(5);
  r->flags = 2u << 2;  // green
  r->loadState = c.loadState;
  r->guildId = 44;
  r->clanStringId = c.title;
  Target(5);
  game.RefreshTargetPanel();
  std::vector<std::string> lines;
  for (const std::string& call : ui.Calls())
    if (call.find(" 889") != std::string::npos) lines.push_back(call);
  // All writes that mention widget 889 are collected and compared as a whole, so a title followed
  // by a guild name, or a clear before the text, would fail.
  EXPECT_EQ(lines, std::vector<std::string>{c.line});
}
INSTANTIATE_TEST_SUITE_P(Titles, TargetTitleTest, ::testing::ValuesIn(kTitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GamePanelsTest, GuardWindowNamesOnceAndFlipsRangeWidgetsOnChange) {
  ObjectHandle handle;
  CharacterRecord* r = game.Data().AddCharacter(9);
  std::copy_n(u"Cy", 2, r->name);
  r->nameLength = 2;
  r->healthPercent = 70;
  r->handle = &handle;
  r->z = 100.0f;
  // The range is given squared: 200 units are passed as 40000. At z 100 the squared distance is
  // 10000, inside it; at z 300 it is 90000, outside.
  game.SetGuardState(9, 200.0f * 200.0f, true);
  EXPECT_EQ(ui.open[UIWIN_GUARD], 1);
  EXPECT_TRUE(UiHas("Text 1155 \"Cy\" 0xFFFFFF00"));
  EXPECT_TRUE(UiHas("ShowWidget 1159 1"));
  ui.ClearCalls();
  game.RefreshGuardWindow();
  EXPECT_TRUE(ui.Calls().empty());  // named once, range unchanged
  r->z = 300.0f;
  game.RefreshGuardWindow();
  // Leaving the range swaps the two widgets, 1159 off and 1158 on. The name is not written again,
  // as the exact comparison shows.
  EXPECT_EQ(ui.Calls(), (std::vector<std::string>{"ShowWidget 1159 0", "ShowWidget 1158 1"}));
  game.TargetGuardedEntity();
  EXPECT_EQ(game.Data().m_pTarget, r);
  // Id 0 stands for no guarded entity and closes the window.
  game.SetGuardState(0, 0.0f, false);
  EXPECT_EQ(ui.open[UIWIN_GUARD], 0);
}

// ---- Ability lists --------------------------------------------------------------------------------

TEST_F(GamePanelsTest, SkillPagingRequestsWhenTheNewPageEndsEmpty) {
  std::vector<std::pair<uint32_t, uint8_t>> skills;
  // Ten skills with ids 1 to 10 fill the indexes 0 to 9.
  for (uint32_t i = 0; i < 10; ++i) skills.push_back({i + 1, 1});
  DispatchWithGameProtocol(game, 0xD014, AbilityListPayload(10, 0, skills));
  // The page starting at index 7 has only three skills left, at 7, 8 and 9, so the game asks the
  // server for more from index 7.
  game.PageSkillList(0, 7);
  EXPECT_EQ(game.Panels().firstSkill, 7);
  EXPECT_EQ(Sends(), (std::vector<std::string>{"SendSkillListRequest 7"}));
  // A second step would start at 14, beyond the ten skills held. The page stays where it is and no
  // second request goes out.
  game.PageSkillList(0, 7);
  EXPECT_EQ(game.Panels().firstSkill, 7);
  EXPECT_EQ(Sends().size(), 1u);
  // Going back 10 from 7 stops at 0 instead of becoming negative.
  game.PageSkillList(1, 10);
  EXPECT_EQ(game.Panels().firstSkill, 0);
}

// Used for both the stance and the power window: the count the message claims, the first entry of
// the page, and the lines that must appear among the widget writes.
struct AbilityRowCase {
  const char* name;
  int32_t count;
  int32_t first;
  std::vector<std::string> expected;
};

// A row without an entry shows picture 100 and has its button disabled, whether it lies past the
// count or past the table. A claimed count of 200 is cut to the table's 10 before it is shown.
const AbilityRowCase kStanceRows[] = {
    {"OccupiedRowShowsIconNameLevel", 1, 0, {"Picture 386 30", "Frame 386 40", "Text 388 \"3\" 0xFFFFFFFF", "Enable 389 1"}},
    {"RowPastCountShowsPicture100", 1, 0, {"Picture 391 100", "Enable 394 0"}},
    {"RowPastTheTableShowsPicture100", 10, 4, {"Picture 420 100", "Enable 423 0"}},
    {"CountBeyondTheTableBounded", 200, 0, {"Text 411 \"10\" 0xFFFFFFFF"}},
};

class StanceRowTest : public ::testing::WithParamInterface<AbilityRowCase>, public GamePanelsTest {};
TEST_P(StanceRowTest, RowsCheckedAgainstCountAndTable) {
  const AbilityRowCase& c = GetParam();
  // The entries delivered share id 9 and level 3. Id 9 is the fixture's table entry, so an
  // occupied row shows picture 30, frame 40 and level "3".
  DeliverUniformAbilityList(game, 0xD016, static_cast<uint16_t>(c.count), OwnCharacterSheet::kStances, 9, 3);
  ui.ClearCalls();
  // The page has to be set before the refresh, which picks its rows from there; the adapter is a
  // temporary, but the page is kept by the game.
  CHXO_GameUIOps(game).SetStanceListPage(c.first);  // the stance window's page
  game.RefreshStanceList();
  for (const std::string& line : c.expected) EXPECT_TRUE(UiHas(line)) << line;
}
INSTANTIATE_TEST_SUITE_P(Rows, StanceRowTest, ::testing::ValuesIn(kStanceRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The power rows fill the boxes and raise buttons the power window's clicks and hover texts use.
const AbilityRowCase kPowerRows[] = {
    {"SecondRowFillsItsOwnNameAndLevelBoxes", 2, 0,
     {"Picture 488 30", "Text 486 \"3\" 0xFFFFFFFF", "Enable 487 1"}},
    {"ThirdRowFillsItsOwnBoxesAndRaiseButton", 3, 0, {"Picture 493 30", "Text 491 \"3\" 0xFFFFFFFF", "Enable 492 1"}},
    {"RowPastCountDisablesItsRaiseButton", 5, 0, {"Picture 509 100", "Clear 510", "Clear 511", "Enable 512 0"}},
    {"CountGoesToItsOwnBox", 4, 0, {"Text 505 \"4\" 0xFFFFFFFF"}},
};

class PowerRowTest : public ::testing::WithParamInterface<AbilityRowCase>, public GamePanelsTest {};
TEST_P(PowerRowTest, RowsFillTheWindowsOwnBoxes) {
  const AbilityRowCase& c = GetParam();
  DeliverUniformAbilityList(game, 0xD015, static_cast<uint16_t>(c.count), OwnCharacterSheet::kPowers, 9, 3);
  ui.ClearCalls();
  CHXO_GameUIOps(game).SetPowerListPage(c.first);  // the power window's page
  game.RefreshPowerList();
  for (const std::string& line : c.expected) EXPECT_TRUE(UiHas(line)) << line;
  // No row writes into another row's boxes: the level of row one never lands in row two's name.
  EXPECT_FALSE(UiHas("Text 489 \"3\" 0xFFFFFFFF"));
  // 491 is the level box of the third row, whose raise button is 492; enabling 491 would mean the
  // widgets are off by one.
  EXPECT_FALSE(UiHas("Enable 491 1"));
}
INSTANTIATE_TEST_SUITE_P(Rows, PowerRowTest, ::testing::ValuesIn(kPowerRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Auctions ---------------------------------------------------------------------------------

TEST_F(GamePanelsTest, AuctionSelectionTogglesAndIgnoresEmptyAndOutsideRows) {
  DeliverAuctionRows(game, 0, {{11, 1, 0}, {12, 1, 0}});
  const AuctionList& s = game.Items().auction;
  // The argument is a row of the visible page counted from 1, so row 2 selects index 1. Choosing
  // the same row again removes the selection, written as -1.
  game.SelectAuctionEntry(2);
  EXPECT_EQ(s.selected, 1);
  game.SelectAuctionEntry(2);
  EXPECT_EQ(s.selected, -1);
  game.SelectAuctionEntry(3);  // empty row
  EXPECT_EQ(s.selected, -1);
  game.SelectAuctionEntry(0);  // index -1
  EXPECT_EQ(s.selected, -1);
  // A full list of 50 rows, its last one 13, seen from row 45.
  std::vector<AuctionRowFixture> rows(49, AuctionRowFixture{11, 1, 0});
  rows.push_back({13, 1, 0});
  DeliverAuctionRows(game, 0, rows);
  game.PageAuctionList(0, 45);
  ASSERT_EQ(s.firstRow, 45u);
  // The index is first row plus visible row less 1: 45 + 5 - 1 = 49, the last of the 50 entries.
  // Row 6 would be index 50, so it is ignored and the selection stays.
  game.SelectAuctionEntry(5);
  EXPECT_EQ(s.selected, 49);
  game.SelectAuctionEntry(6);  // index 50
  EXPECT_EQ(s.selected, 49);
}

TEST_F(GamePanelsTest, AuctionPagingStopsAtEmptyRowsAndRowZero) {
  std::vector<AuctionRowFixture> rows;
  // Twelve entries fill the indexes 0 to 11, so a page starting at 6 has content and one starting
  // at 12 has none.
  for (uint32_t i = 0; i < 12; ++i) rows.push_back({100 + i, 1, 0});
  DeliverAuctionRows(game, 0, rows);
  const AuctionList& s = game.Items().auction;
  game.PageAuctionList(0, 6);
  EXPECT_EQ(s.firstRow, 6u);
  game.PageAuctionList(0, 6);  // row 12 empty
  EXPECT_EQ(s.firstRow, 6u);
  // Ten rows back from 6 would be -4; the first row stops at 0.
  game.PageAuctionList(1, 10);
  EXPECT_EQ(s.firstRow, 0u);
  game.PageAuctionList(1, 6);
  EXPECT_EQ(s.firstRow, 0u);
  // A list of 49 rows seen from its last one.
  DeliverAuctionRows(game, 0, std::vector<AuctionRowFixture>(49, AuctionRowFixture{1, 1, 0}));
  game.PageAuctionList(0, 48);
  ASSERT_EQ(s.firstRow, 48u);
  // 48 + 6 is 54, outside the 50 rows of the list, so the step must be refused by the bound and
  // not by looking at a row there.
  game.PageAuctionList(0, 6);  // past the 50 rows
  EXPECT_EQ(s.firstRow, 48u);
}

struct GoldCase {
  const char* typed;
  uint32_t sent;
};
// Leading blanks and a plus sign are accepted, and reading stops at the first character that is
// not a digit, so "  42abc" gives 42. Empty or negative text gives 0, and a number too large gives
// 2147483647, the largest signed 32-bit value.
const GoldCase kGoldCases[] = {{"-5", 0}, {"250", 250}, {"  42abc", 42}, {"", 0},
                               {"99999999999999999999", 2147483647u}, {"+7", 7}};

class GoldTest : public ::testing::WithParamInterface<GoldCase>, public GamePanelsTest {};
TEST_P(GoldTest, TypedAmountSentSaturatedAndNeverNegative) {
  game.ResetAuctionList(3);  // what the request for the list of set 3 does
  ui.text8 = GetParam().typed;
  // The window is marked open by hand, so that the check for 0 at the end proves that confirming
  // closed it.
  ui.open[UIWIN_AUCTION_POST] = 1;
  game.ConfirmAuctionSell();
  EXPECT_EQ(Sends(), (std::vector<std::string>{"SendAuctionItem 3 " + std::to_string(GetParam().sent)}));
  EXPECT_EQ(ui.open[UIWIN_AUCTION_POST], 0);
}
INSTANTIATE_TEST_SUITE_P(Amounts, GoldTest, ::testing::ValuesIn(kGoldCases));

TEST_F(GamePanelsTest, SellDialogNeedsAccessAndModeOne) {
  // No message or step of the game fills the own auction access and mode: set here.
  game.Panels().auctionAccess = 1;
  game.Panels().auctionMode = 2;
  game.OpenAuctionSellDialog();
  // Access alone is not enough: with mode 2 the player gets a system message, which is logged by
  // the harness interface and not by the panel double.
  EXPECT_EQ(h.Ui().Calls()[0], "AddSystemMsg \"T2008\" 0xffff00ff 1");
  game.Panels().auctionMode = 1;  // by hand too, for the same reason
  game.OpenAuctionSellDialog();
  EXPECT_EQ(ui.open[UIWIN_AUCTION_POST], 1);
  EXPECT_TRUE(UiHas("Focus 772"));
}

TEST_F(GamePanelsTest, GuildCreationSendsOnlyWhenAllowedAndNamed) {
  ui.text16 = u"Wolves";
  // A name is already typed, so the missing permission is the only thing that holds this send
  // back.
  game.ConfirmCreateGuild();
  EXPECT_TRUE(Sends().empty());
  DispatchWithGameProtocol(game, 0xE027, {});  // the server asks for the guild's name
  game.ConfirmCreateGuild();
  ui.text16 = u"";
  game.ConfirmCreateGuild();
  // Of three confirmations only the second, made after the server's request and with a name,
  // reaches the network.
  EXPECT_EQ(Sends(), (std::vector<std::string>{"SendCreateGuild \"Wolves\""}));
}

// ---- Flags and fades --------------------------------------------------------------------------

struct FlagCase {
  uint32_t flagType;
  uint32_t mask;
  int result;
};
// The type less 55000 picks the bit: 55006 needs bit 6, so a mask with only bit 5 fails. Types
// outside 55001 to 55006, here 55000, 55007 and 0, fall back to bit 0. An empty mask matches
// nothing, even for type 0.
const FlagCase kFlagCases[] = {{55001, 1u << 1, 1}, {55006, 1u << 6, 1}, {55006, 1u << 5, 0}, {55000, 1u, 1},
                               {55007, 1u, 1},      {0, 1u, 1},          {55003, 1u, 0},      {0, 0, 0}};
class FlagTest : public ::testing::TestWithParam<FlagCase> {};
TEST_P(FlagTest, MaskBitsMatchTheSides) {
  // The braces set the whole record to zero, so the flag type is the only value that differs
  // between cases.
  CharacterRecord r{};
  r.flagType = GetParam().flagType;
  EXPECT_EQ(CHXO_Game::IsFlagType(r, GetParam().mask), GetParam().result);
}
INSTANTIATE_TEST_SUITE_P(Sides, FlagTest, ::testing::ValuesIn(kFlagCases));

TEST(GameFlagTextTest, KindsMapToTheirTexts) {
  // Kind 0 is not one of the listed kinds and gets 326, the same text as 55104. The numbers do not
  // run in step with the kinds: 55101 gives 320.
  const std::pair<uint32_t, uint32_t> cases[] = {{55100, 323}, {55101, 320}, {55102, 324}, {55103, 325}, {55104, 326}, {0, 326}};
  for (const auto& [kind, text] : cases) EXPECT_EQ(CHXO_Game::FlagTypeToTextId(kind), text) << kind;
}

struct FadeCase {
  uint32_t start, end, tick;
  float factor;
};
// Halfway between 1000 and 2000 the factor is 0.25 + 0.25 * 0.5 = 0.375, and from the end on it
// jumps to 1. The fifth case crosses the 32-bit overflow: the start is 256 ticks before zero and
// the end 256 after, so tick 0 is again halfway. The last has a span of zero and must not divide
// by it.
const FadeCase kFadeCases[] = {{1000, 2000, 1500, 0.375f}, {1000, 2000, 1000, 0.25f}, {1000, 2000, 2000, 1.0f},
                               {1000, 2000, 5000, 1.0f},   {0xFFFFFF00u, 0x100, 0x0, 0.375f}, {500, 500, 400, 0.25f}};
class FadeTest : public ::testing::TestWithParam<FadeCase> {};
TEST_P(FadeTest, FactorRisesFromAQuarterToAHalfThenOne) {
  const FadeCase& c = GetParam();
  EXPECT_FLOAT_EQ(CHXO_Game::GetFadeFactor({c.start, c.end}, c.tick), c.factor);
}
INSTANTIATE_TEST_SUITE_P(Times, FadeTest, ::testing::ValuesIn(kFadeCases));

}  // namespace
