/*
 * Checks how per-character macro texts are loaded from and saved to macro.dat, mostly by comparing
 * the saved file byte for byte with one built by MacroFileBytes. The usual path is to write a file
 * into the harness's folder, load one character, change slots and save. The load has to come
 * first, because slots cannot be set before it and a save is refused for a character other than
 * the loaded one. Broken inputs go through one shared scenario, fed from a table of damaged files.
 */
#include "client/ui/MacroList.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sys/Sys.h"
#include "tests/client/harness/Harness.h"
#include "tests/common/ChatFileWriters.h"

namespace {

using namespace hx::test;

class MacroListTest : public ::testing::Test {
 protected:
  // A full slot fills all 250 units and leaves no room for a terminator, so the string is built
  // from the returned length.
  std::u16string Slot(uint32_t n) {
    char16_t out[250];
    const uint32_t length = m_Macros.GetSlot(n, out);
    return std::u16string(out, length);
  }
  GameHarness m_H{false};
  CHXO_MacroList m_Macros;
};

// A missing file counts as a successful load, unlike an empty one, which fails in the damaged
// cases below. The first save writes an 8-byte file header and one record of 8 bytes plus ten
// slots of 250 two-byte units: 8 + 10 * 500 = 5008.
TEST_F(MacroListTest, MissingFileGivesEmptySlotsAndTheFirstSaveCreatesIt) {
  EXPECT_EQ(m_Macros.SetSlot(0, u"x", 1), 0);  // nothing loaded yet
  ASSERT_EQ(m_Macros.LoadMacroFile(7), 1);
  EXPECT_EQ(Slot(0), u"");
  ASSERT_EQ(m_Macros.SetSlot(2, u"wave|sit", 8), 1);
  ASSERT_EQ(m_Macros.SaveMacroFile(7), 1);
  MacroRecordFixture r{7, std::vector<std::u16string>(10)};
  r.slots[2] = u"wave|sit";
  EXPECT_EQ(m_H.Folder().Read("macro.dat"), MacroFileBytes({r}).Str());
  EXPECT_EQ(m_H.Folder().Read("macro.dat").size(), 8u + 5008u);
}

// A stored record may have more slots than the ten that can be reached. The texts run from sa to
// sl: index 9 gives sj, while sk and sl stay out of GetSlot's range. The save must still write
// those two back, and the other character's record too, so that only slot 0 differs.
TEST_F(MacroListTest, TwelveSlotRecordLoadsTenAndSaveKeepsTheRest) {
  MacroRecordFixture other{3, {u"o1", u"o2"}};
  std::vector<std::u16string> slots;
  for (int i = 0; i < 12; ++i) slots.push_back(u"s" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
  m_H.Folder().Write("macro.dat", MacroFileBytes({other, {9, slots}}).Str());
  ASSERT_EQ(m_Macros.LoadMacroFile(9), 1);
  EXPECT_EQ(Slot(9), u"sj");
  EXPECT_EQ(Slot(10), u"");
  m_Macros.SetSlot(0, u"new", 3);
  ASSERT_EQ(m_Macros.SaveMacroFile(9), 1);
  slots[0] = u"new";
  EXPECT_EQ(m_H.Folder().Read("macro.dat"), MacroFileBytes({other, {9, slots}}).Str());
}

TEST_F(MacroListTest, FullSlotsAndLongTexts) {
  m_H.Folder().Write("macro.dat", MacroFileBytes({{5, {std::u16string(250, u'z')}}}).Str());
  ASSERT_EQ(m_Macros.LoadMacroFile(5), 1);
  EXPECT_EQ(Slot(0).size(), 250u);
  const std::u16string text(256, u'q');
  // Text over 250 units is cut rather than refused: 256 go in, the call returns 1 and 250 come
  // back. Index 10 is the first one refused.
  EXPECT_EQ(m_Macros.SetSlot(1, text.data(), 256), 1);
  EXPECT_EQ(Slot(1).size(), 250u);
  EXPECT_EQ(m_Macros.SetSlot(10, text.data(), 1), 0);
  char16_t out[250];
  EXPECT_EQ(m_Macros.GetSlot(10, out), 0u);
}

TEST_F(MacroListTest, SavingAnotherCharacterAppends5008Bytes) {
  m_H.Folder().Write("macro.dat", MacroFileBytes({{1, {u"a"}}}).Str());
  ASSERT_EQ(m_Macros.LoadMacroFile(2), 1);
  ASSERT_EQ(m_Macros.SaveMacroFile(2), 1);
  // Character 1's one-slot record keeps its size of 8 + 500 bytes; it is not widened to ten slots
  // when character 2 is added.
  EXPECT_EQ(m_H.Folder().Read("macro.dat").size(), 8u + (8 + 500) + 5008);
}

struct BadMacroFile {
  const char* name;
  std::string bytes;
};

std::vector<BadMacroFile> BadMacroFiles() {
  const Bytes good = MacroFileBytes({{4, {u"a", u"b"}}});
  // The good file has 8 + 8 + 2 * 500 = 1016 bytes, so cutting at 12 leaves half of the record's
  // header. The count cases store a number larger than the single slot that follows. Passing ten
  // is fine in itself, as the twelve-slot test shows, but here the data is too short. The two
  // largest counts times 500 no longer fit in 32 bits.
  std::vector<BadMacroFile> cases = {
      {"empty", ""},
      {"wrong magic", "MOXZ" + good.Str().substr(4)},
      {"six bytes", good.Cut(6)},
      {"record cut in its header", good.Cut(12)},
      {"record cut in its slots", good.Cut(good.Size() - 1)},
      {"count 11", MacroFileBytes({{4, {u"a"}, 11}}).Str()},
      {"count 0x00FFFFFF", MacroFileBytes({{4, {u"a"}, 0x00FFFFFF}}).Str()},
      {"count 0xFFFFFFFF", MacroFileBytes({{4, {u"a"}, 0xFFFFFFFF}}).Str()},
  };
  return cases;
}

class BadMacroFileTest : public ::testing::WithParamInterface<BadMacroFile>, public MacroListTest {};

// A file that cannot be used leaves the character's slots empty and settable; the save keeps the
// damaged file unread aside and writes a new one.
TEST_P(BadMacroFileTest, LoadFailsYetTheSlotsCanBeSetAndTheSaveKeepsTheDamagedFileAside) {
  m_H.Folder().Write("macro.dat", GetParam().bytes);
  // Despite the 0, character 9 now counts as loaded, which is what lets SetSlot and SaveMacroFile
  // succeed below.
  EXPECT_EQ(m_Macros.LoadMacroFile(9), 0);
  EXPECT_FALSE(m_H.DebugLines().empty());
  EXPECT_EQ(Slot(0), u"");
  ASSERT_EQ(m_Macros.SetSlot(0, u"x", 1), 1);
  EXPECT_EQ(Slot(0), u"x");
  ASSERT_EQ(m_Macros.SaveMacroFile(9), 1);
  MacroRecordFixture r{9, std::vector<std::u16string>(10)};
  r.slots[0] = u"x";
  EXPECT_EQ(m_H.Folder().Read("macro.dat"), MacroFileBytes({r}).Str());
  if (GetParam().bytes.empty())
    EXPECT_FALSE(platform::FileExists("macro.dat.bad"));  // nothing to keep
  else
    EXPECT_EQ(m_H.Folder().Read("macro.dat.bad"), GetParam().bytes);
  ASSERT_EQ(m_Macros.LoadMacroFile(9), 1);
  EXPECT_EQ(Slot(0), u"x");
}
INSTANTIATE_TEST_SUITE_P(Cases, BadMacroFileTest, ::testing::ValuesIn(BadMacroFiles()));

// Character 4's record lacks its last byte, so it is dropped, while character 3's whole record
// stays ahead of the new one for 9.
TEST_F(MacroListTest, SaveOverADamagedTailKeepsTheWholeRecordsBeforeIt) {
  const Bytes damaged = MacroFileBytes({{3, {u"three"}}, {4, {u"a", u"b"}}});
  m_H.Folder().Write("macro.dat", damaged.Cut(damaged.Size() - 1));
  EXPECT_EQ(m_Macros.LoadMacroFile(9), 0);
  m_Macros.SetSlot(1, u"nine", 4);
  ASSERT_EQ(m_Macros.SaveMacroFile(9), 1);
  MacroRecordFixture r{9, std::vector<std::u16string>(10)};
  r.slots[1] = u"nine";
  EXPECT_EQ(m_H.Folder().Read("macro.dat"), MacroFileBytes({{3, {u"three"}}, r}).Str());
  ASSERT_EQ(m_Macros.LoadMacroFile(3), 1);
  EXPECT_EQ(Slot(0), u"three");
}

// Aside names run from macro.dat.bad through macro.dat.bad2 to macro.dat.bad9, and a taken one is
// not overwritten. With all nine taken the save must leave macro.dat alone, since replacing it
// would lose the damaged content.
TEST_F(MacroListTest, ASecondDamagedFileTakesTheNextAsideNameAndNoneFreeSavesNothing) {
  m_H.Folder().Write("macro.dat.bad", "first");
  m_H.Folder().Write("macro.dat", "XXXXxxxx");
  m_Macros.LoadMacroFile(9);
  ASSERT_EQ(m_Macros.SaveMacroFile(9), 1);
  EXPECT_EQ(m_H.Folder().Read("macro.dat.bad"), "first");
  EXPECT_EQ(m_H.Folder().Read("macro.dat.bad2"), "XXXXxxxx");
  for (int n = 3; n <= 9; ++n) m_H.Folder().Write("macro.dat.bad" + std::to_string(n), "taken");
  m_H.Folder().Write("macro.dat", "YYYYyyyy");
  m_Macros.LoadMacroFile(9);
  EXPECT_EQ(m_Macros.SaveMacroFile(9), 0);
  EXPECT_EQ(m_H.Folder().Read("macro.dat"), "YYYYyyyy");
  EXPECT_EQ(m_H.DebugLines().back(), "CHXO_MacroList::SaveMacroFile() - Error keeping the damaged file!\n");
}

// A record with count 0 is just its 8-byte header, so the search for character 5 must step exactly
// that far. Loading 4 afterwards succeeds and clears the text left from 5.
TEST_F(MacroListTest, CountZeroRecordIsFoundAndSkippedCorrectly) {
  m_H.Folder().Write("macro.dat", MacroFileBytes({{4, {}, 0}, {5, {u"five"}}}).Str());
  ASSERT_EQ(m_Macros.LoadMacroFile(5), 1);
  EXPECT_EQ(Slot(0), u"five");
  ASSERT_EQ(m_Macros.LoadMacroFile(4), 1);
  EXPECT_EQ(Slot(0), u"");
}

TEST_F(MacroListTest, LoadMessagesAreTheDebugTexts) {
  m_H.Folder().Write("macro.dat", "");
  m_Macros.LoadMacroFile(1);
  EXPECT_EQ(m_H.DebugLines().back(), "CHXO_MacroLisg::LoadMacroFile() - File size is 0!\n");
  m_H.Folder().Write("macro.dat", "XXXXxxxx");
  m_Macros.LoadMacroFile(1);
  EXPECT_EQ(m_H.DebugLines().back(), "CHXO_MacroLisg::LoadMacroFile() - Bad file header!\n");
}

// The refused save must not create the file either, or character 1's slots could end up stored
// under 2.
TEST_F(MacroListTest, SaveOnlyForTheLoadedCharacter) {
  ASSERT_EQ(m_Macros.LoadMacroFile(1), 1);
  EXPECT_EQ(m_Macros.SaveMacroFile(2), 0);
  EXPECT_FALSE(platform::FileExists("macro.dat"));
}

}  // namespace
