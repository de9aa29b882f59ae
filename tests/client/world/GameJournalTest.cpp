// The journal window on the harness: the war entries from the war diary (the game masters' war
// list for a game master), lines tagged from 1, the details of a line, the quest and story modes.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/game/Game.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/ZoneMessages.h"

namespace {

using namespace hx::test;

// Fills the journal's text area and opens the details of a line, then compares the recorded UI
// calls with expected strings, so wording, colour and order all count. State comes either from
// direct writes into the diary and the war list or, in the mode table, from zone messages sent
// through the game's protocol. The fill gives an entry line its tag, and the details call takes
// that same number back. Text area calls are read from ui and information lines from h.Ui(), which
// is cleared between two steps so that indexes start at 0.
class GameJournalTest : public PanelGameTest {
 protected:
  // The war diary message gives every record of a list the same flag, and these lists mix them;
  // set by hand
  void Diary(uint32_t i, WarDiaryRecord r) { game.Data().m_Journal.diary[i] = r; }
  std::vector<std::string> Appends() const {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a prefix test; Clear and other calls drop out and the order of the lines stays.
    for (const std::string& c : ui.Calls())
      if (c.rfind("Append ", 0) == 0) out.push_back(c);
    return out;
  }
};

TEST_F(GameJournalTest, WarDiaryLinesTaggedWithTheirNumberFromOne) {
  Diary(0, WarDiaryRecord{7, 0, 0, 4, 0, 0});
  Diary(1, WarDiaryRecord{2, 3, 5, 1, 2, 1});
  Diary(3, WarDiaryRecord{8, 9, 1, 1, 1, 0});  // after the first empty record: not shown
  game.FillJournalList();
  EXPECT_EQ(ui.Calls()[0], "Clear 623");
  // An id is shown as text 55000 plus the id. Record 0 has no second id and takes the one-name
  // form T55007; record 1 with ids 2 and 3 takes T2359 with both names.
  EXPECT_EQ(Appends(), (std::vector<std::string>{"Append 623 \"- T55007\" 0xFF00FF00 tag 1",
                                                 "Append 623 \"- T2359:55002:55003\" 0xFF00FF00 tag 2"}));
  h.Ui().ClearCalls();
  game.ShowJournalEntryDetails(2);
  EXPECT_EQ(h.Ui().Calls(),
            (std::vector<std::string>{"AddInfoText \"T2359:55002:55003\" 0xff00ff00 0 1 1",
                                      "AddInfoText \"T2360:2364\" 0xffffffff 0 0 1", "AddInfoText \"T2361:5\" 0xffffffff 0 0 1",
                                      "AddInfoText \"T2362:2368\" 0xffffffff 0 0 1", "AddInfoText \"T2363:1\" 0xffffffff 0 0 1",
                                      "ShowWindow 8 1"}));
  h.Ui().ClearCalls();
  for (int32_t line : {0, 3, -1}) game.ShowJournalEntryDetails(line);
  EXPECT_TRUE(h.Ui().Calls().empty());
}

TEST_F(GameJournalTest, FullDiaryShowsTenLines) {
  // The ids grow with the index, so the last line can be told apart: index 9 gives ids 10 and 11,
  // shown as 55010 and 55011 with tag 10.
  for (uint32_t i = 0; i < QuestJournalData::kDiary; ++i) Diary(i, WarDiaryRecord{i + 1, i + 2, 0, 1, 1, 0});
  game.FillJournalList();
  ASSERT_EQ(Appends().size(), 10u);
  EXPECT_EQ(Appends().back(), "Append 623 \"- T2359:55010:55011\" 0xFF00FF00 tag 10");
}

TEST_F(GameJournalTest, GameMasterSeesTheWarListInsteadOfTheDiary) {
  Diary(0, WarDiaryRecord{2, 3, 5, 1, 2, 1});
  // Bit 0x8000 in the own flags makes the game master. The diary record above would show 55002 and
  // 55003, so the 55020 expected below can come from the war list alone.
  game.Data().m_Own.flags |= 0x8000u;
  GmWarList& list = game.WarList();
  list.count = 40;  // more than the list holds: bounded
  for (uint32_t i = 0; i < 10; ++i) {
    list.a[i] = 20 + i;
    list.b[i] = 30;
    list.c[i] = 4;
    list.d[i] = 6;
    list.e[i] = 2;
    list.f[i] = 3;
  }
  game.RefreshJournalWindow(2);
  ASSERT_EQ(Appends().size(), 10u);
  EXPECT_EQ(Appends()[0], "Append 623 \"- T2359:55020:55030\" 0xFF00FF00 tag 1");
  h.Ui().ClearCalls();
  game.ShowJournalEntryDetails(1);
  EXPECT_EQ(h.Ui().Calls()[1], "AddInfoText \"T2360:2365\" 0xffffffff 0 0 1");
  EXPECT_EQ(h.Ui().Calls()[3], "AddInfoText \"T2362:2369\" 0xffffffff 0 0 1");
  EXPECT_EQ(h.Ui().Calls()[4], "AddInfoText \"T2363:6\" 0xffffffff 0 0 1");
}

// The list is the same for both calls and the flag is the one thing that changes, so the silence
// of the first call is due to the missing flag and not to an empty list.
TEST_F(GameJournalTest, EntryDetailsOnTheWarTabOnlyForAGameMaster) {
  game.WarList().count = 1;
  game.WarList().a[0] = 4;
  game.WarList().e[0] = 4;
  h.Ui().ClearCalls();
  game.ShowEntryDetailsGM(1);
  EXPECT_TRUE(h.Ui().Calls().empty());
  game.Data().m_Own.flags |= 0x8000u;
  game.ShowEntryDetailsGM(1);
  ASSERT_FALSE(h.Ui().Calls().empty());
  EXPECT_EQ(h.Ui().Calls()[0], "AddInfoText \"T55004\" 0xff00ff00 0 1 1");
}

struct ModeCase {
  const char* name;
  int32_t mode;
  bool filled;
  std::vector<std::string> appends;
};

// The story page starts at row 20, so its four rows are numbered 21 to 24 and the closing line
// reads 21, 24 and 40. Their states 1 to 4 give yellow, green, red and white.
const ModeCase kModeCases[] = {
    {"WarModeWithoutEntriesSays1023", 2, false, {"Append 623 \"T1023\" 0xFFFFFFFF tag -1"}},
    {"WarModeListsTheDiary", 2, true, {"Append 623 \"- T2359:55002:55003\" 0xFF00FF00 tag 1"}},
    {"QuestModeExpandsParameters", 1, true, {"Append 623 \"T900:1:2:3:4:5\" 0xFFFFFFFF tag -1"}},
    {"QuestModeEmpty", 1, false, {}},
    {"StoryModeNumbersColoursAndCounts", 0, true,
     {"Append 623 \"21) T700\" 0xFFFFFF00 tag -1", "Append 623 \"22) T701\" 0xFF00FF00 tag -1",
      "Append 623 \"23) T702\" 0xFFFF0000 tag -1", "Append 623 \"24) T703\" 0xFFFFFFFF tag -1",
      "Append 623 \"T603:21:24:40\" 0xFF00FFFF tag -1"}},
    {"StoryModeEmpty", 0, false, {}},
};

class JournalModeTest : public ::testing::WithParamInterface<ModeCase>, public GameJournalTest {};

TEST_P(JournalModeTest, FillsTheTextAreaByMode) {
  const ModeCase& c = GetParam();
  if (c.filled) {
    // The zone's war diary of one record (flagged), its dynamic quests (quest 900 with the arguments 1 to 5) and a story page of four
    // from row 20 of 40.
    DispatchWithGameProtocol(game, 0xD025,
                             PayloadBuilder(148).Put<uint8_t>(0, 1).Put(4, 2u).Put(44, 3u).Put(84, 5u)
                                 .Put<uint8_t>(124, 1).Put<uint8_t>(134, 2).Put<uint8_t>(144, 1).Bytes());
    PayloadBuilder quests(156);
    // The quest id is a 16-bit value at offset 0; the five arguments are 32-bit values at offsets
    // 16, 20, 24, 28 and 32.
    quests.Put<uint16_t>(0, 900);
    for (uint32_t a = 0; a < 5; ++a) quests.Put(16 + 4 * a, a + 1);
    DispatchWithGameProtocol(game, 0xD01B, quests.Bytes());
    std::vector<StoryQuestRow> rows;
    for (uint16_t i = 0; i < 4; ++i) rows.push_back({static_cast<uint16_t>(i + 1), static_cast<uint16_t>(700 + i), static_cast<uint8_t>(i + 1)});
    const ZoneMessage page = StoryQuestPage(20, 40, rows);
    DispatchWithGameProtocol(game, page.id, page.payload);
    // Whatever the messages drew is dropped, so that the first call checked below is the refresh's
    // own Clear.
    ui.ClearCalls();
  }
  game.RefreshJournalWindow(c.mode);
  EXPECT_EQ(ui.Calls()[0], "Clear 623");
  EXPECT_EQ(Appends(), c.appends);
}

INSTANTIATE_TEST_SUITE_P(Modes, JournalModeTest, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
