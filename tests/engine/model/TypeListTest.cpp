// Type lists: the shared grammar, the player-character list, the NPC and item lists, and the
// game-object and decal lists, from memory and through the file system.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "engine/model/Character.h"
#include "engine/world/GOList.h"
#include "engine/model/NPCList.h"
#include "engine/model/PCList.h"
#include "tests/common/LogLines.h"
#include "tests/common/TempDir.h"

namespace {

using platform::E_FAIL;
using platform::S_OK;

// Feeds short texts to the type lists and checks which records and fields come out, then repeats
// the basics with real files. The text goes in with its length, as a buffer read from a file
// would. The lists differ in how they treat bad input, and the tests pin this down: the
// player-character list fills fixed records in place and keeps what it read before a failure,
// while the NPC list replaces its records once the whole text has been read.
template <class List>
platform::HRESULT Parse(List& list, const std::string& text) {
  return list.LoadFromMemory(text.data(), static_cast<uint32_t>(text.size()));
}

// ---- Player-character list --------------------------------------------------------------

TEST(PCListTest, LowerCaseKeywordFillsItsFixedRecord) {
  CBRG_PCList list;
  // MALE is record 0, and keywords match in any letter case.
  ASSERT_EQ(Parse(list, "male ( HAIR ( h1.msh h2.msh ) ANIMATION male.skl )\n"), S_OK);
  const PCType& male = list.Type(0);
  ASSERT_EQ(male.HairCount(), 2);
  EXPECT_STREQ(male.hair[0].text, "h1.msh");
  EXPECT_STREQ(male.hair[1].text, "h2.msh");
  EXPECT_STREQ(male.animation, "male.skl");
  EXPECT_EQ(male.HeadCount(), 0);
}

TEST(PCListTest, FixedKeywordsSelectTheirRecords) {
  CBRG_PCList list;
  // The keyword decides the record, not the place in the text: FEMALE is 1, MALE2 is 2, FEMALE2 is
  // 3, MALE3 is 4 and FEMALE3 is 5.
  ASSERT_EQ(Parse(list, "FEMALE3 ( ANIMLIST f3.lst ) MALE2 ( ACTIONLIST m2.act ) FEMALE ( ITEMLIST f.itm )"
                        " MALE3 ( SETUP ( a b c ) ) FEMALE2 ( BODY ( b1 ) HEAD ( x y ) )"),
            S_OK);
  EXPECT_STREQ(list.Type(5).animList, "f3.lst");
  EXPECT_STREQ(list.Type(2).actionList, "m2.act");
  EXPECT_STREQ(list.Type(1).itemList, "f.itm");
  EXPECT_EQ(list.Type(4).SetupCount(), 3);
  EXPECT_EQ(list.Type(3).BodyCount(), 1);
  EXPECT_EQ(list.Type(3).HeadCount(), 2);
}

TEST(PCListTest, KeywordAgainstItsParenthesisIsSkipped) {
  CBRG_PCList list;
  // Tokens are split at white space, so "MALE(" is one unknown word. No record is opened, and the
  // load still succeeds.
  ASSERT_EQ(Parse(list, "MALE( ANIMATION a.skl )"), S_OK);
  EXPECT_STREQ(list.Type(0).animation, "");
}

TEST(PCListTest, ElevenTempRecordsFillSixToFifteenAndDropTheLast) {
  std::string text;
  // The first TEMP goes to record 6 and the tenth, t9, to record 15. For t10 no record is left; it
  // is dropped without an error, and the MALE after it is still read.
  for (int i = 0; i < 11; ++i) text += "TEMP ( ANIMATION t" + std::to_string(i) + " )\n";
  text += "MALE ( ANIMATION m )";
  CBRG_PCList list;
  ASSERT_EQ(Parse(list, text), S_OK);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(std::string(list.Type(6 + i).animation), "t" + std::to_string(i));
  EXPECT_STREQ(list.Type(0).animation, "m");
}

TEST(PCListTest, DroppedTempBodyIsNotReadAsRecords) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "TEMP ( )\n";
  // Ten empty records have taken 6 to 15, so this one is dropped. Its body must be skipped as a
  // whole, or the word "male" inside it could be taken for the start of record 0.
  text += "TEMP ( HAIR ( male ) )";
  CBRG_PCList list;
  ASSERT_EQ(Parse(list, text), S_OK);
  EXPECT_EQ(list.Type(0).HairCount(), 0);
}

TEST(PCListTest, UnclosedRecordFailsButKeepsEarlierRecords) {
  CBRG_PCList list;
  // Records are filled as they are read, so the closed MALE record survives the failure of the one
  // after it.
  EXPECT_EQ(Parse(list, "MALE ( ANIMATION m ) FEMALE ( ANIMATION f"), E_FAIL);
  EXPECT_STREQ(list.Type(0).animation, "m");
}

TEST(PCListTest, ItemListTakesTheClosingParenthesisAndFails) {
  CBRG_PCList list;
  // A field takes the next token whatever it is. Here that is the closing parenthesis, so the
  // record has nothing left to close it and the text ends too early.
  EXPECT_EQ(Parse(list, "MALE ( ITEMLIST )"), E_FAIL);
  EXPECT_STREQ(list.Type(0).itemList, ")");
}

TEST(PCListTest, FieldWithoutValueFails) {
  CBRG_PCList list;
  // The text may run out in two places: before a field's single value, and inside a list of names.
  EXPECT_EQ(Parse(list, "MALE ( ANIMATION"), E_FAIL);
  EXPECT_EQ(Parse(list, "MALE ( HAIR ( a b"), E_FAIL);
}

TEST(PCListTest, CommentedRecordDefinesNothing) {
  CBRG_PCList list;
  // A comment reaches to the end of its line, so the record on the next line is read as usual.
  ASSERT_EQ(Parse(list, "// MALE ( ANIMATION x )\r\nFEMALE ( ANIMATION f )"), S_OK);
  EXPECT_STREQ(list.Type(0).animation, "");
  EXPECT_STREQ(list.Type(1).animation, "f");
}

TEST(PCListTest, LaterRecordReplacesEarlierAndLoadEmptiesFirst) {
  CBRG_PCList list;
  // The second MALE starts from an empty record, so the hair names of the first do not carry over
  // although the second has none.
  ASSERT_EQ(Parse(list, "MALE ( HAIR ( a b ) ANIMATION one ) MALE ( ANIMATION two )"), S_OK);
  EXPECT_EQ(list.Type(0).HairCount(), 0);
  EXPECT_STREQ(list.Type(0).animation, "two");
  // A new load empties the records it does not mention too, so MALE is blank afterwards.
  ASSERT_EQ(Parse(list, "FEMALE ( )"), S_OK);
  EXPECT_STREQ(list.Type(0).animation, "");
}

TEST(PCListTest, LongNamesAreCutTo63Characters) {
  std::string longName(100, 'n');
  CBRG_PCList list;
  // A name that is too long is cut, not refused. The rest of it is dropped with it, so HAIR is
  // still recognised as the next keyword. The limit holds for single fields and for names inside a
  // list.
  ASSERT_EQ(Parse(list, "MALE ( ANIMATION " + longName + " HAIR ( " + longName + " ) )"), S_OK);
  EXPECT_EQ(std::strlen(list.Type(0).animation), 63u);
  EXPECT_EQ(std::strlen(list.Type(0).hair[0].text), 63u);
}

// ---- NPC and item lists -----------------------------------------------------------------

TEST(NPCListTest, ReadsEveryFieldInFileOrder) {
  CBRG_NPCList list;
  // The second record is in lower case and has a fractional weapon number: 2.9 is cut to 2, not
  // rounded.
  ASSERT_EQ(Parse(list, "NPC ( MODEL wolf.mdl ANIMATION wolf.skl BXD wolf.bxd ACTIONLIST w.act ANIMLIST w.lst"
                        " WEAPON 3 MATID 1 )\nnpc ( model bear.mdl weapon 2.9 )"),
            S_OK);
  ASSERT_EQ(list.Count(), 2u);
  const NPCType& wolf = list.Type(0);
  EXPECT_STREQ(wolf.model, "wolf.mdl");
  EXPECT_STREQ(wolf.animation, "wolf.skl");
  EXPECT_STREQ(wolf.setup, "wolf.bxd");
  EXPECT_STREQ(wolf.actionList, "w.act");
  EXPECT_STREQ(wolf.animList, "w.lst");
  EXPECT_EQ(wolf.weapon, 3u);
  EXPECT_EQ(wolf.materialSet, 1u);
  EXPECT_STREQ(list.Type(1).model, "bear.mdl");
  EXPECT_EQ(list.Type(1).weapon, 2u);
}

TEST(NPCListTest, BadNumberFailsAndKeepsTheOldList) {
  CBRG_NPCList list;
  ASSERT_EQ(Parse(list, "NPC ( MODEL a ) NPC ( MODEL b )"), S_OK);
  // "1x" is not a number, so the whole load fails. Record c was read correctly but is not kept
  // either, and the list still holds a and b.
  EXPECT_EQ(Parse(list, "NPC ( MODEL c ) NPC ( MATID 1x )"), E_FAIL);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_STREQ(list.Type(0).model, "a");
}

TEST(NPCListTest, TextWithoutRecordsKeepsTheOldList) {
  CBRG_NPCList list;
  ASSERT_EQ(Parse(list, "NPC ( MODEL a )"), S_OK);
  // ITEM is no keyword of this list, so no record is found. That counts as success but does not
  // replace the old list, unlike the player-character list, which is emptied by each load.
  ASSERT_EQ(Parse(list, "// nothing here\nITEM ( MESH x )"), S_OK);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_STREQ(list.Type(0).model, "a");
}

TEST(NPCItemListTest, ScaleDefaultsToOneAndUnclosedRecordCounts) {
  CBRG_NPCItemList list;
  // The second record has a stray word before its parenthesis, mixed-case keywords and no closing
  // parenthesis. All of that is accepted here, while the player-character list fails on an
  // unclosed record.
  ASSERT_EQ(Parse(list, "ITEM ( MESH sword.msh ATTACH 4 ) ITEM junk ( SCALE 0.5 rotx 90 AttachRotZ -1.5 EFFECTID -2"
                        " ATTACHSTORE 7 X 1 Y 2 Z 3 ANIM swing"),
            S_OK);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_STREQ(list.Type(0).mesh, "sword.msh");
  EXPECT_EQ(list.Type(0).attach, 4);
  // The first record names no scale and gets 1, not 0.
  EXPECT_FLOAT_EQ(list.Type(0).scale, 1.0f);
  const NPCItem& second = list.Type(1);
  EXPECT_FLOAT_EQ(second.scale, 0.5f);
  EXPECT_FLOAT_EQ(second.rotation[0], 90.0f);
  EXPECT_FLOAT_EQ(second.attachRotation[2], -1.5f);
  EXPECT_EQ(second.effectId, -2);
  EXPECT_EQ(second.attachStore, 7);
  EXPECT_FLOAT_EQ(second.position[1], 2.0f);
  EXPECT_STREQ(second.anim, "swing");
}

TEST(NPCItemListTest, FieldKeywordAtTheEndFails) {
  CBRG_NPCItemList list;
  // An unclosed record is accepted, but a field keyword with no value after it is not.
  EXPECT_EQ(Parse(list, "ITEM ( MESH"), E_FAIL);
  EXPECT_EQ(list.Count(), 0u);
}

// ---- Game-object and decal lists --------------------------------------------------------

struct FlagCase {
  const char* value;
  platform::HRESULT result;
  // Compared when the load succeeds; for a failing row the value has no meaning.
  int32_t flag;
};
void PrintTo(const FlagCase& c, std::ostream* os) { *os << "FLAG " << c.value; }

class GOFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(GOFlagTest, FlagPassesTheNumericTest) {
  CBRG_GOList list;
  ASSERT_EQ(Parse(list, std::string("OBJ ( MESH m FLAG ") + GetParam().value + " )"), GetParam().result);
  // After a failed load there is no record to look at, so the flag is read in the successful cases
  // alone.
  if (GetParam().result == S_OK) {
    EXPECT_EQ(list.Type(0).flag, GetParam().flag);
  }
}

// The text must first pass as a number, then it is converted. The x in 0x10 fails the first step.
// 2.5 passes and is cut to 2, a value too large for the field ends at INT32_MAX, and a lone sign
// passes and reads as 0.
const FlagCase kFlagCases[] = {
    {"16", S_OK, 16},  {"0x10", E_FAIL, 0},          {"-3", S_OK, -3},
    {"2.5", S_OK, 2},  {"99999999999", S_OK, INT32_MAX}, {"+", S_OK, 0},
};
INSTANTIATE_TEST_SUITE_P(Values, GOFlagTest, ::testing::ValuesIn(kFlagCases));

TEST(GOListTest, LongMeshKeepsThirtyOneCharactersAndTokensBeforeBodyAreIgnored) {
  CBRG_GOList list;
  std::string mesh(40, 'm');
  // FLAG 5 stands before the parenthesis and is skipped like the name "tree", so the flag keeps
  // its default of 0. The 40-character mesh name is cut to 31, and ANIM after it is still read.
  ASSERT_EQ(Parse(list, "OBJ tree FLAG 5 ( MESH " + mesh + " ANIM sway.ani )"), S_OK);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(std::string(list.Type(0).mesh), mesh.substr(0, 31));
  EXPECT_STREQ(list.Type(0).anim, "sway.ani");
  EXPECT_EQ(list.Type(0).flag, 0);
}

TEST(DecalListTest, SizeAndDurationGoToTheirFields) {
  CBRG_DecalList list;
  // The second record gives no duration and ends up with 0.
  ASSERT_EQ(Parse(list, "Decal ( TEX blood.tga SIZE 2 DURATION 30 ) DECAL ( TEX mark.tga SIZE 1.5 )"), S_OK);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_STREQ(list.Type(0).texture, "blood.tga");
  EXPECT_FLOAT_EQ(list.Type(0).size, 2.0f);
  EXPECT_FLOAT_EQ(list.Type(0).duration, 30.0f);
  EXPECT_FLOAT_EQ(list.Type(1).duration, 0.0f);
}

// ---- Through the file system ------------------------------------------------------------

class TypeListFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the process-wide path cache, so that names found in another test's folder are looked
    // up again in this one.
    platform::ClearPathCache();
    fs.AddSearchDir(dir.Path().c_str());
  }
  hx::test::TempDir dir;
  CBRG_FileSystem fs;
};

TEST_F(TypeListFileTest, ListsLoadThroughTheFileSystem) {
  dir.Write("PCList.txt", "MALE ( ANIMATION m.skl )\r\n");
  dir.Write("NPCList.txt", "NPC ( MODEL n.mdl )\r\n");
  dir.Write("NPCItemL.txt", "ITEM ( MESH i.msh )\r\n");
  dir.Write("GameObjL.txt", "OBJ ( MESH g.msh FLAG 1 )\r\n");
  dir.Write("Decal.txt", "Decal ( TEX d.tga )\r\n");
  CBRG_PCList pcs;
  CBRG_NPCList npcs;
  CBRG_NPCItemList items;
  CBRG_GOList objects;
  CBRG_DecalList decals;
  ASSERT_EQ(pcs.Load("PCList.txt", &fs), S_OK);
  ASSERT_EQ(npcs.Load("NPCList.txt", &fs), S_OK);
  ASSERT_EQ(items.Load("NPCItemL.txt", &fs), S_OK);
  ASSERT_EQ(objects.Load("GameObjL.txt", &fs), S_OK);
  ASSERT_EQ(decals.Load("Decal.txt", &fs), S_OK);
  EXPECT_STREQ(pcs.Type(0).animation, "m.skl");
  EXPECT_STREQ(npcs.Type(0).model, "n.mdl");
  EXPECT_STREQ(items.Type(0).mesh, "i.msh");
  EXPECT_EQ(objects.Type(0).flag, 1);
  EXPECT_STREQ(decals.Type(0).texture, "d.tga");
  // Each load takes a buffer from the file system for the text and has to give it back; a count
  // above zero would mean that one was kept.
  EXPECT_EQ(fs.BuffersInUseCount(), 0u);
}

using hx::test::LineSink;

TEST_F(TypeListFileTest, ItemListsOfEveryPCTypeThenTheNPCsLoadAndMissingOnesOnlyWarn) {
  // MALE is type 0, FEMALE is type 1 and the first TEMP is type 6. Types 0 and 6 name the same
  // file and each get their own list from it; the file for type 1 does not exist.
  dir.Write("PCList.txt", "MALE ( ITEMLIST male.itm ) FEMALE ( ITEMLIST gone.itm ) TEMP ( ITEMLIST male.itm )\r\n");
  dir.Write("male.itm", "ITEM ( MESH sword.msh ) ITEM ( MESH axe.msh )\r\n");
  CBRG_Log log;
  LineSink sink;
  log.SetSink(&sink);
  CBRG_Character characters;
  characters.SetLog(&log);
  ASSERT_EQ(characters.LoadPCList("PCList.txt", &fs), S_OK);
  EXPECT_EQ(characters.LoadItemLists("NPCItemL.txt", &fs), S_OK);
  EXPECT_EQ(characters.PCItems(0).Count(), 2u);
  EXPECT_STREQ(characters.PCItems(6).Type(1).mesh, "axe.msh");
  EXPECT_EQ(characters.PCItems(1).Count(), 0u);
  // Types without a list name warn too; the NPC list is missing as well.
  ASSERT_EQ(sink.lines.size(), 14u + 1u);
  EXPECT_EQ(sink.lines[0], "WARNING:: Failed to load PC Itemlist (gone.itm)!\n");
  // Type 2 is not in the text, so its list name is empty and the warning shows empty parentheses.
  EXPECT_EQ(sink.lines[1], "WARNING:: Failed to load PC Itemlist ()!\n");
  EXPECT_EQ(sink.lines.back(), "WARNING:: Failed to load NPC Itemlist (NPCItemL.txt)!\n");
  // The name was looked up in vain a moment ago. The second call finds the new file, so the
  // earlier miss does not stick.
  dir.Write("NPCItemL.txt", "ITEM ( MESH club.msh )\r\n");
  EXPECT_EQ(characters.LoadItemLists("NPCItemL.txt", &fs), S_OK);
  EXPECT_STREQ(characters.Items().Type(0).mesh, "club.msh");
  EXPECT_EQ(fs.BuffersInUseCount(), 0u);
}

TEST_F(TypeListFileTest, MissingFileFails) {
  CBRG_PCList pcs;
  CBRG_NPCList npcs;
  CBRG_GOList objects;
  EXPECT_EQ(pcs.Load("PCList.txt", &fs), E_FAIL);
  EXPECT_EQ(npcs.Load("NPCList.txt", &fs), E_FAIL);
  // A null file system is answered with a failure as well.
  EXPECT_EQ(objects.Load("GameObjL.txt", nullptr), E_FAIL);
}

}  // namespace
