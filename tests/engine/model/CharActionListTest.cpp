// Action lists and anim lists: action lines, modes, the default effect, line ends, clip
// vectors, and files that are missing or malformed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/model/CharacterTestSupport.h"
#include "tools/hxdata/Description.h"

namespace {

using hx::data::CharacterKit;
using platform::E_FAIL;
using platform::S_OK;

// Feeds action lists and anim lists to the character's parsers as text and checks the tables they
// fill. Single action lines go straight to the static ParseAction; whole lists go through a
// fixture whose character already has a model and a skeleton, because an anim list is checked
// against the skeleton's clip count. The last table writes real files and checks only the result
// of loading both lists together. A recurring rule is that a value missing at the end of the text
// is an error for actions and for vfx, while a word in its place is often tolerated.
struct ActionLineCase {
  const char* name;
  const char* line;
  platform::HRESULT result;
  std::vector<int32_t> clips;
  int32_t blend;
  int32_t effect;
};

class ActionLineTest : public ::testing::TestWithParam<ActionLineCase> {};

TEST_P(ActionLineTest, ReadsTheLine) {
  const ActionLineCase& c = GetParam();
  CharAction action;
  // The length is passed separately and leaves out the terminating zero.
  EXPECT_EQ(CBRG_CharBase::ParseAction(&action, c.line, static_cast<uint32_t>(std::strlen(c.line))), c.result);
  // This stops the test on a wrong count, because the loop below indexes the parsed clips by the
  // expected size.
  ASSERT_EQ(action.count, static_cast<int32_t>(c.clips.size()));
  for (size_t i = 0; i < c.clips.size(); ++i) EXPECT_EQ(action.clips[i], c.clips[i]) << i;
  EXPECT_EQ(action.blend, c.blend);
  EXPECT_EQ(action.effect, c.effect);
}

// A line reads as count, clips, blend flag, effect, so " 3 4 5 6 1 17" is clips 4, 5 and 6,
// blended, with effect 17. With twelve clips only ten are stored, but the other two are still
// consumed; otherwise 11 would be taken for the blend flag. A missing flag or effect fails the
// line, a word there reads as zero, and a failed line leaves a count of 0 even if some clips were
// readable.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionLineTest,
    ::testing::Values(
        ActionLineCase{"ThreeClipsBlendedWithEffect", " 3 4 5 6 1 17", S_OK, {4, 5, 6}, 1, 17},
        ActionLineCase{
            "TwelveClipsKeepTen", " 12 1 2 3 4 5 6 7 8 9 10 11 12 0 0", S_OK, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 0},
        ActionLineCase{"ClipWithoutBlendFlagIsMalformed", " 1 7", E_FAIL, {}, 0, 0},
        ActionLineCase{"WordInsteadOfBlendFlag", " 1 7 word", S_OK, {7}, 0, 0},
        ActionLineCase{"BlendWithoutEffectIsMalformed", " 1 7 1", E_FAIL, {}, 0, 0},
        ActionLineCase{"WordInsteadOfEffect", " 1 7 1 none", S_OK, {7}, 1, 0},
        ActionLineCase{"ZeroClips", " 0 7 0 0", E_FAIL, {}, 0, 0},
        ActionLineCase{"NegativeCount", " -2 7 0 0", E_FAIL, {}, 0, 0},
        ActionLineCase{"CountNotANumber", " two 7 0 0", E_FAIL, {}, 0, 0},
        ActionLineCase{"ClipNotANumber", " 2 7 x 0 0", E_FAIL, {}, 0, 0},
        ActionLineCase{"FewerClipsThanCounted", " 3 7 8", E_FAIL, {}, 0, 0},
        ActionLineCase{"Empty", "", E_FAIL, {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class CharActionListTest : public hx::test::CharacterFixture {
 protected:
  // The base fixture comes first because it provides the managers and the files. The skeleton must
  // be loaded before any anim list, which is rejected without one.
  void SetUp() override {
    CharacterFixture::SetUp();
    character.SetManagers(&meshes, &effects, &messages);
    ASSERT_EQ(character.LoadModel(CharacterKit::kModel), S_OK);
    ASSERT_EQ(character.LoadAnimation(CharacterKit::kSkeleton), S_OK);
  }
  platform::HRESULT ParseActions(const std::string& text) {
    return character.ParseActionList(text.data(), static_cast<uint32_t>(text.size()));
  }
  platform::HRESULT ParseAnim(const std::string& text) {
    return character.ParseAnimList(text.data(), static_cast<uint32_t>(text.size()));
  }
  // Neither index is range-checked, so a test should assert the mode and action counts before
  // calling this.
  const CharAction& Action(int32_t mode, int32_t action) {
    return character.m_ActionTable[static_cast<size_t>(mode)].actions[static_cast<size_t>(action)];
  }
  CBRG_CharBase character;
};

TEST_F(CharActionListTest, TheVfxKeywordInEitherCaseSetsTheDefaultEffect) {
  EXPECT_EQ(ParseActions("VFX 12 mode ( action 1 0 0 0 )"), S_OK);
  EXPECT_EQ(character.m_DefaultVFX, 12);
  EXPECT_EQ(ParseActions("vfx 13\r\nmode ( action 1 0 0 0 )"), S_OK);
  EXPECT_EQ(character.m_DefaultVFX, 13);
  // Still 1 after two parses: a list that is read successfully replaces the earlier modes instead
  // of adding to them.
  EXPECT_EQ(character.m_ModeCount, 1);
}

TEST_F(CharActionListTest, AMalformedVfxValueEndsTheListKeepingTheOldModes) {
  ASSERT_EQ(ParseActions("mode ( action 1 0 0 0 )"), S_OK);
  // The value after vfx is a word, so reading stops there and reports success, but the mode
  // already read from this text is dropped. The old table had one action and this mode has two, so
  // the count of 1 below tells them apart.
  EXPECT_EQ(ParseActions("mode ( action 1 1 0 0 action 1 2 0 0 ) vfx none mode ( )"), S_OK);
  EXPECT_EQ(character.m_ModeCount, 1);
  EXPECT_EQ(character.m_ActionTable[0].ActionCount(), 1);
  // Here the value is missing altogether, which is an error and not just an early end.
  EXPECT_EQ(ParseActions("mode ( action 1 0 0 0 ) vfx"), E_FAIL) << "vfx at the end of the text";
}

TEST_F(CharActionListTest, ModesAndActionsKeepFileOrderAndMalformedActionsTheirPlace) {
  const std::string text =
      "// two modes\r\nmode\r\naction 1 9 0 0\r\n(\r\n action 1 0 0 0\r\n action 1 7\r\n action 2 1 2 1 5\r\n)\r\n"
      "mode ( action 1 2 0 0 )\r\n";
  // The second action inside the brackets, "1 7", has no blend flag before its line ends. The line
  // end bounds an action: if reading ran on, the next word \"action\" would pass as a word in
  // place of the flag and the clip would be kept.
  ASSERT_EQ(ParseActions(text), S_OK);
  ASSERT_EQ(character.m_ModeCount, 2);
  ASSERT_EQ(character.m_ActionTable[0].ActionCount(), 3) << "the action before \"(\" is skipped";
  EXPECT_EQ(Action(0, 0).clips[0], 0);
  EXPECT_EQ(Action(0, 1).count, 0) << "the malformed action stays all zero in its place";
  EXPECT_EQ(Action(0, 2).count, 2);
  EXPECT_EQ(Action(0, 2).clips[1], 2);
  EXPECT_EQ(Action(0, 2).blend, 1);
  EXPECT_EQ(Action(0, 2).effect, 5);
  EXPECT_EQ(Action(1, 0).clips[0], 2);
}

TEST_F(CharActionListTest, AnLfOnlyFileReadsEveryAction) {
  hx::data::ActionListFile file;
  file.lineEnd = "\n";
  // Each entry holds clips, blend flag and effect, so the last one is clips 1 and 2, blended, with
  // effect 4.
  file.modes.push_back({{{0}, 0, 0}, {{1}, 0, 0}, {{2}, 0, 0}, {{1, 2}, 1, 4}});
  ASSERT_EQ(ParseActions(hx::data::WriteActionList(file)), S_OK);
  ASSERT_EQ(character.m_ModeCount, 1);
  ASSERT_EQ(character.m_ActionTable[0].ActionCount(), 4);
  EXPECT_EQ(Action(0, 1).clips[0], 1);
  EXPECT_EQ(Action(0, 3).count, 2);
  EXPECT_EQ(Action(0, 3).effect, 4);
}

TEST_F(CharActionListTest, AnOverlongActionLineIsCutToItsBuffer) {
  std::string line = "mode ( action 1 2 0 0";
  // The 5000 spaces push the 7 beyond the line buffer. The values in front of them must survive
  // the cut, and the action on the next line must still be found.
  line += std::string(5000, ' ') + "7\r\naction 1 1 0 0 )";
  ASSERT_EQ(ParseActions(line), S_OK);
  ASSERT_EQ(character.m_ActionTable[0].ActionCount(), 2);
  EXPECT_EQ(Action(0, 0).clips[0], 2);
  EXPECT_EQ(Action(0, 1).clips[0], 1);
}

TEST_F(CharActionListTest, AWriterMadeListReadsBack) {
  std::vector<uint8_t> bytes;
  std::string error;
  // The description orders an action as blend, effect, clips, unlike the list itself: \"action 1
  // 17 4 5 6\" stands for three clips with blend 1 and effect 17.
  ASSERT_TRUE(hx::data::BuildFromDescription(
      "actionlist lf\nvfx 3\nmode\naction 0 0 0\naction 1 17 4 5 6\nmode\naction 0 0 2\n", &bytes, &error))
      << error;
  ASSERT_EQ(ParseActions(std::string(bytes.begin(), bytes.end())), S_OK);
  EXPECT_EQ(character.m_DefaultVFX, 3);
  ASSERT_EQ(character.m_ModeCount, 2);
  EXPECT_EQ(Action(0, 1).count, 3);
  EXPECT_EQ(Action(0, 1).effect, 17);
  EXPECT_EQ(Action(1, 0).clips[0], 2);
}

// The field clip selects the entry to inspect after parsing, and x, y and z are what it must hold.
struct AnimListCase {
  const char* name;
  const char* text;
  platform::HRESULT result;
  int32_t clip;
  float x, y, z;
};

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class AnimListTest : public CharActionListTest, public ::testing::WithParamInterface<AnimListCase> {};

TEST_P(AnimListTest, ReadsTheVectors) {
  const AnimListCase& c = GetParam();
  EXPECT_EQ(ParseAnim(c.text), c.result);
  // The table has one vector per clip of the skeleton even when the text is empty or rejected, so
  // every clip can be looked up.
  ASSERT_EQ(character.m_AnimInfo.size(), static_cast<size_t>(CharacterKit::kClipCount));
  EXPECT_FLOAT_EQ(character.m_AnimInfo[static_cast<size_t>(c.clip)].x, c.x);
  EXPECT_FLOAT_EQ(character.m_AnimInfo[static_cast<size_t>(c.clip)].y, c.y);
  EXPECT_FLOAT_EQ(character.m_AnimInfo[static_cast<size_t>(c.clip)].z, c.z);
}

// A line is a clip index followed by x, y and z. Values are stored as they are read and are not
// undone on failure: \"1 1 up 1\" fails, yet clip 1 keeps x = 1 with y and z at zero. A text that
// simply ends early succeeds, so \"2 1.5 0\" gives clip 2 the vector (1.5, 0, 0). The index must
// be at least 0 and below the clip count, which is why 8 fails.
INSTANTIATE_TEST_SUITE_P(Cases, AnimListTest,
                         ::testing::Values(AnimListCase{"Whole", "1 0 0 200\r\n2 0 300 100\r\n", S_OK, 2, 0, 300, 100},
                                           AnimListCase{"ShortListKeepsWhatWasRead", "2 1.5 0", S_OK, 2, 1.5f, 0, 0},
                                           AnimListCase{"IndexEqualToCountFails", "8 1 1 1", E_FAIL, 2, 0, 0, 0},
                                           AnimListCase{"NegativeIndexFails", "-1 1 1 1", E_FAIL, 0, 0, 0, 0},
                                           AnimListCase{"WordForIndexFails", "walk 1 1 1", E_FAIL, 0, 0, 0, 0},
                                           AnimListCase{"WordForAValueFails", "1 1 up 1", E_FAIL, 1, 1, 0, 0},
                                           AnimListCase{"LfOnly", "1 5 6 7\n", S_OK, 1, 5, 6, 7},
                                           AnimListCase{"Empty", "", S_OK, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CharActionListTest, TheAnimListNeedsASkeletonWithClips) {
  CBRG_CharBase bare;
  const std::string text = "0 1 2 3";
  // Without a skeleton there is no clip count to check the index against, so even a well-formed
  // line is refused.
  EXPECT_EQ(bare.ParseAnimList(text.data(), static_cast<uint32_t>(text.size())), E_FAIL);
}

struct LoadCase {
  const char* name;
  const char* actionList;  // written as "a.txt" unless null
  const char* animList;    // written as "b.txt" unless null
  const char* animName;
  platform::HRESULT result;
};

class LoadListsTest : public CharActionListTest, public ::testing::WithParamInterface<LoadCase> {};

// A null text means the file is never written, which is how the missing-file cases arise; the
// action list is requested as a.txt in any case.
TEST_P(LoadListsTest, ReportsTheResult) {
  const LoadCase& c = GetParam();
  if (c.actionList != nullptr) dir.Write("a.txt", c.actionList);
  if (c.animList != nullptr) dir.Write("b.txt", c.animList);
  EXPECT_EQ(character.LoadActionAndAnimList("a.txt", c.animName), c.result);
}

// A null or empty anim list name means there is none to load and is no error, but a name whose
// file is absent fails the whole call. An error in either list also fails it. An action list
// without any mode keyword still succeeds, as the binary case shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadListsTest,
    ::testing::Values(LoadCase{"Both", "mode ( action 1 0 0 0 )", "1 0 0 1", "b.txt", S_OK},
                      LoadCase{"NoAnimListName", "mode ( action 1 0 0 0 )", nullptr, "", S_OK},
                      LoadCase{"NullAnimListName", "mode ( action 1 0 0 0 )", nullptr, nullptr, S_OK},
                      LoadCase{"MissingActionList", nullptr, "1 0 0 1", "b.txt", E_FAIL},
                      LoadCase{"MissingAnimList", "mode ( action 1 0 0 0 )", nullptr, "b.txt", E_FAIL},
                      LoadCase{"BadVfxAtTheEnd", "vfx", "1 0 0 1", "b.txt", E_FAIL},
                      LoadCase{"BadAnimIndex", "mode ( action 1 0 0 0 )", "9 0 0 1", "b.txt", E_FAIL},
                      LoadCase{"BinaryActionList", "\x01\xff\x7f( action )", "1 0 0 1", "b.txt", S_OK}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
