// The ".ush" parser: a table of statements and the record each gives, the statements that fail
// the whole file, the out-of-range stage indices skipped with a warning, and the cache.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "renderer/UserShader.h"
#include "tests/renderer/MaterialsTestSupport.h"

namespace {

using hx::test::NewModifier;

// expect edits a freshly constructed record, so a row lists just the fields its text changes, and
// the others must come out of the parser with their constructor values.
struct ParseRow {
  const char* name;
  const char* text;
  void (*expect)(CBRG_UserShader& s);  // applied to a reset record
};

void PrintTo(const ParseRow& row, std::ostream* out) { *out << row.name; }

// Some rows state a keyword twice to tell "unchanged" from "reset": after sort true, sort maybe
// keeps the 1, while cull both after cull CCW puts m_Cull back to 0. The lambdas capture nothing,
// since they must convert to plain function pointers.
const ParseRow kParseRows[] = {
    {"SortOnlyKeepsDefaults", "sort true", [](CBRG_UserShader& s) { s.m_Sort = 1; }},
    {"SortOtherWordUnchanged", "sort true sort maybe", [](CBRG_UserShader& s) { s.m_Sort = 1; }},
    {"ZBiasCutTo16", "zbias 40", [](CBRG_UserShader& s) { s.m_ZBias = 16; }},
    {"ZBiasWordGivesZero", "zbias high", [](CBRG_UserShader& s) { s.m_ZBias = 0; }},
    {"ZBiasLevel", "zbias 3", [](CBRG_UserShader& s) { s.m_ZBias = 3; }},
    {"DepthOff", "zenable FALSE zwriteenable false",
     [](CBRG_UserShader& s) { s.m_ZEnable = s.m_ZWriteEnable = 0; }},
    {"DepthAnyOtherWordOn", "zenable false zenable yes", [](CBRG_UserShader&) {}},
    {"CullNone", "cull none", [](CBRG_UserShader& s) { s.m_Cull = 1; }},
    {"CullCW", "cull cw", [](CBRG_UserShader& s) { s.m_Cull = 2; }},
    {"CullCCW", "cull CCW", [](CBRG_UserShader& s) { s.m_Cull = 3; }},
    {"CullOther", "cull CCW cull both", [](CBRG_UserShader& s) { s.m_Cull = 0; }},
    {"AlphaFuncFalseReadsNoReference", "alphafunc FALSE sort true", [](CBRG_UserShader& s) { s.m_Sort = 1; }},
    {"AlphaFuncGreater", "alphafunc GREATER 128",
     [](CBRG_UserShader& s) {
       s.m_AlphaFunc = 5;
       s.m_AlphaRef = 128;
     }},
    {"AlphaReferenceWithoutNumberTest", "alphafunc less abc", [](CBRG_UserShader& s) { s.m_AlphaFunc = 2; }},
    {"Blend", "blend SRCALPHA invsrcalpha",
     [](CBRG_UserShader& s) {
       s.m_BlendOn = 1;
       s.m_SrcBlend = 5;
       s.m_DestBlend = 6;
     }},
    {"NoBlendKeepsFactors", "blend ONE ONE noblend",
     [](CBRG_UserShader& s) {
       // noblend clears the switch alone, so the two ONE factors stay in the record as 2 while
       // m_BlendOn is back at its starting value.
       s.m_SrcBlend = 2;
       s.m_DestBlend = 2;
     }},
    {"VfxRefractParameter", "vfx refract 1.33",
     [](CBRG_UserShader& s) {
       s.m_VfxMode = 2;
       s.m_VfxParameter = 1.33f;
     }},
    {"VfxReflectSkipsNumber", "vfx reflect 1.33", [](CBRG_UserShader& s) { s.m_VfxMode = 1; }},
    {"VfxReflectAndRefract", "vfx reflectandrefract 2",
     [](CBRG_UserShader& s) {
       s.m_VfxMode = 3;
       s.m_VfxParameter = 2.0f;
     }},
    {"VfxBump", "vfx BUMP", [](CBRG_UserShader& s) { s.m_VfxMode = 4; }},
    {"VfxSphereMapWordParameter", "vfx spheremap sort", [](CBRG_UserShader& s) { s.m_VfxMode = 5; }},
    {"VfxUnknown", "vfx bump vfx glow", [](CBRG_UserShader&) {}},
    {"DeformTwelveValues", "deform 1 2 3 4 5 6 7 8 9 10 11 12",
     [](CBRG_UserShader& s) {
       s.m_DeformOn = 1;
       for (int i = 0; i < 12; ++i) s.m_Deform[i] = static_cast<float>(i + 1);
     }},
    {"DeformWordsGiveZero", "deform 0.5 x 2",
     [](CBRG_UserShader& s) {
       // A word takes up its place as 0: x fills slot 1 and the 2 still lands in slot 2. The text
       // ends there, and the other nine stay 0.
       s.m_DeformOn = 1;
       s.m_Deform[0] = 0.5f;
       s.m_Deform[2] = 2.0f;
     }},
    {"StageOpsAndArguments",
     "colourop 1 MODULATE alphaop 4 selectarg1 colourarg1 0 DIFFUSE colourarg2 0 tfactor alphaarg1 3 CURRENT "
     "alphaarg2 2 TEXTURE",
     [](CBRG_UserShader& s) {
       // Operations carry D3DTEXTUREOP numbers (MODULATE 4, SELECTARG1 2), but arguments are
       // stored one above the D3DTA values: DIFFUSE is 1 here and 0 in Direct3D, TFACTOR 4 against
       // 3. Code that sends them to the device has to subtract that one.
       s.m_Stages[1].colourOp = 4;
       s.m_Stages[4].alphaOp = 2;
       s.m_Stages[0].colourArg1 = 1;
       s.m_Stages[0].colourArg2 = 4;
       s.m_Stages[3].alphaArg1 = 2;
       s.m_Stages[2].alphaArg2 = 3;
     }},
    {"UnknownOpNameUnchanged", "colourop 1 ADD colourop 1 MIX", [](CBRG_UserShader& s) { s.m_Stages[1].colourOp = 7; }},
    {"StageIndexNotANumberEndsStatement", "colourop one sort true", [](CBRG_UserShader& s) { s.m_Sort = 1; }},
    {"Embm", "EMBM 2 1 0.5 0.25",
     [](CBRG_UserShader& s) {
       s.m_EmbmMode = 2;
       s.m_EmbmStage = 1;
       s.m_EmbmScale = 0.5f;
       s.m_EmbmSpeed = 0.25f;
     }},
    {"EmbmKeywordAsSpeedSwitchesOff", "EMBM 2 1 0.5 sort true",
     [](CBRG_UserShader& s) {
       // The word sort is used up as the speed, so it does not act as a keyword and m_Sort keeps
       // its default. Without a number there, the mode ends at its default too, though stage and
       // scale are stored.
       s.m_EmbmStage = 1;
       s.m_EmbmScale = 0.5f;
     }},
    {"EmbmModeWord", "EMBM on 3 1 1",
     [](CBRG_UserShader& s) {
       s.m_EmbmStage = 3;
       s.m_EmbmScale = 1.0f;
       s.m_EmbmSpeed = 1.0f;
     }},
    {"UvModLinearAndWaveform", "uvmod 0 ( linear 0 0.5 1 waveform 0.1 1 0 1 )",
     [](CBRG_UserShader& s) {
       s.m_UvModifiersOn = 1;
       s.m_UvModifiers[0][0] = NewModifier(UvModifier::kLinear, 0.0f, 0.5f, 1.0f);
       s.m_UvModifiers[0][1] = NewModifier(UvModifier::kWaveform, 0.1f, 1.0f, 0.0f, 1.0f);
     }},
    {"UvModDefaultsForWords", "uvmod 1 ( linear x y z rotate a b )",
     [](CBRG_UserShader& s) {
       // Words give each parameter's default: 0 for the first two of linear and the first of
       // rotate, 10 for the last of both.
       s.m_UvModifiersOn = 1;
       s.m_UvModifiers[1][0] = NewModifier(UvModifier::kLinear, 0.0f, 0.0f, 10.0f);
       s.m_UvModifiers[1][1] = NewModifier(UvModifier::kRotate, 0.0f, 10.0f);
     }},
    {"UvModRotateInDegrees", "uvmod 0 ( rotate 90 2 )",
     [](CBRG_UserShader& s) {
       s.m_UvModifiersOn = 1;
       s.m_UvModifiers[0][0] = NewModifier(UvModifier::kRotate, 90.0f * 0.017453292f, 2.0f);
     }},
    {"UvModScaleOfOneOnlyTurnsOn", "uvmod 1 ( scale 2 1 )", [](CBRG_UserShader& s) { s.m_UvModifiersOn = 1; }},
    {"UvModScale", "uvmod 0 ( scale 2 3 )",
     [](CBRG_UserShader& s) {
       s.m_UvModifiersOn = 1;
       s.m_UvScales[0] = new UvScale{2.0f, 3.0f, 0.0f, 0.0f};
     }},
    {"UvModScaleWaveOrder", "uvmod 0 ( scalewave 2 3 4 5 )",
     [](CBRG_UserShader& s) {
       s.m_UvModifiersOn = 1;
       // The record's order differs from the text's: 2 3 4 5 is stored as {2, 4, 5, 3}, with the
       // second number moved to the end.
       s.m_UvScales[0] = new UvScale{2.0f, 4.0f, 5.0f, 3.0f};
     }},
    {"UvModListEndsAfterTwoModifiers", "uvmod 0 ( linear 1 2 3 rotate 4 5 sort true )",
     [](CBRG_UserShader& s) {
       // Two modifiers fill a stage, so the list ends without its parenthesis and sort true is
       // read as an ordinary statement. The ")" left over is not a keyword and changes nothing.
       s.m_UvModifiersOn = 1;
       s.m_Sort = 1;
       s.m_UvModifiers[0][0] = NewModifier(UvModifier::kLinear, 1.0f, 2.0f, 3.0f);
       s.m_UvModifiers[0][1] = NewModifier(UvModifier::kRotate, 4.0f * 0.017453292f, 5.0f);
     }},
    {"UvModStageTwoReadAsKeywords", "uvmod 2 ( sort true )", [](CBRG_UserShader& s) { s.m_Sort = 1; }},
    {"UvModTokensBeforeParenthesisSkipped", "uvmod 0 x y ( linear 1 )",
     [](CBRG_UserShader& s) {
       s.m_UvModifiersOn = 1;
       s.m_UvModifiers[0][0] = NewModifier(UvModifier::kLinear, 1.0f, 0.0f, 10.0f);
     }},
    {"CommentsAndCaseBlindKeywords", "// blend ONE ONE\r\nSORT TRUE\r\nZBias 2", [](CBRG_UserShader& s) {
       s.m_Sort = 1;
       s.m_ZBias = 2;
     }},
    {"UvModUnterminatedAtEnd", "uvmod 0 ( linear 1 2", [](CBRG_UserShader& s) {
       // Running out of text inside the list is no error: what was read is kept and the missing
       // third value becomes 10.
       s.m_UvModifiersOn = 1;
       s.m_UvModifiers[0][0] = NewModifier(UvModifier::kLinear, 1.0f, 2.0f, 10.0f);
     }},
    {"ValueMissingAtEnd", "alphafunc greater", [](CBRG_UserShader& s) { s.m_AlphaFunc = 5; }},
};

class UserShaderParseTable : public ::testing::TestWithParam<ParseRow> {
 protected:
  hx::test::MaterialFiles files;
};

TEST_P(UserShaderParseTable, GivesTheRecord) {
  const ParseRow& row = GetParam();
  auto parsed = files.Parse(row.text);
  ASSERT_NE(parsed, nullptr);
  CBRG_UserShader expected;
  row.expect(expected);
  hx::test::ExpectSameMaterial(*parsed, expected);
}

INSTANTIATE_TEST_SUITE_P(Statements, UserShaderParseTable, ::testing::ValuesIn(kParseRows),
                         [](const ::testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

// Statements whose stage index has no place in the record: skipped with a warning naming the
// file and the keyword, and the rest of the file loads.
struct BadStageRow {
  const char* name;
  const char* statement;
  const char* keyword;
};

void PrintTo(const BadStageRow& row, std::ostream* out) { *out << row.name; }

// Index 5 is the first past the five stages, 0 to 4, that the operations and arguments accept.
// 99999999999 does not fit in 32 bits, so it must be refused rather than wrapped into a small
// index. uvmod 2 is not among these rows because the parse table above covers it: its words are
// read on as keywords.
const BadStageRow kBadStageRows[] = {
    {"ColourOpFive", "colourop 5 MODULATE", "colourop"},
    {"AlphaOpNegative", "alphaop -1 ADD", "alphaop"},
    {"ColourArg1Large", "colourarg1 99999999999 TEXTURE", "colourarg1"},
    {"ColourArg2Five", "colourarg2 5 DIFFUSE", "colourarg2"},
    {"AlphaArg1Seven", "alphaarg1 7 TEXTURE", "alphaarg1"},
    {"AlphaArg2Negative", "alphaarg2 -3 CURRENT", "alphaarg2"},
    {"UvModNegative", "uvmod -1 ( linear 1 2 3 )", "uvmod"},
    {"EmbmStageEight", "EMBM 1 8 0.5 0.5", "EMBM"},
    {"EmbmStageNegative", "EMBM 2 -1 0.5 0.5", "EMBM"},
};

class UserShaderBadStage : public ::testing::TestWithParam<BadStageRow> {
 protected:
  hx::test::MaterialFiles files;
  hx::test::RendererLogCapture log;
};

// The bad statement stands between two good ones, and the expected record holds just those two. An
// EMBM or uvmod that stored part of its values before checking the index would fail the
// comparison.
TEST_P(UserShaderBadStage, IsSkippedWithAWarningAndTheRestLoads) {
  const BadStageRow& row = GetParam();
  auto parsed = files.Parse(std::string("colourop 0 ADD ") + row.statement + " sort true", "bad_stage.ush");
  ASSERT_NE(parsed, nullptr);
  CBRG_UserShader expected;
  expected.m_Sort = 1;
  expected.m_Stages[0].colourOp = 7;
  hx::test::ExpectSameMaterial(*parsed, expected);
  // Exactly one line: the statement's remaining words, such as MODULATE or a whole uvmod list,
  // must pass without a second warning.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("WARNING::", 0), 0u) << log.lines[0];
  EXPECT_NE(log.lines[0].find("bad_stage.ush"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find(row.keyword), std::string::npos) << log.lines[0];
}

INSTANTIATE_TEST_SUITE_P(Faults, UserShaderBadStage, ::testing::ValuesIn(kBadStageRows),
                         [](const ::testing::TestParamInfo<BadStageRow>& info) { return std::string(info.param.name); });

class UserShaderParseTest : public ::testing::Test {
 protected:
  hx::test::MaterialFiles files;
  hx::test::RendererLogCapture log;
};

// Unknown names here are fatal, unlike an unknown operation name, which leaves its stage
// unchanged. The first text shows that a good statement before the fault does not save the file.
TEST_F(UserShaderParseTest, UnknownComparisonOrBlendFailsTheFile) {
  for (const char* text : {"sort true alphafunc SOMETIMES", "blend ONE SOMETHING", "blend NOTHING ONE"}) {
    // Without this, the message of an earlier text could satisfy the checks for a later one.
    log.lines.clear();
    EXPECT_EQ(files.Parse(text, "broken.ush"), nullptr) << text;
    EXPECT_TRUE(log.Contains("ERROR: Failed to parse user shader ")) << text;
    EXPECT_TRUE(log.Contains("broken.ush !")) << text;
  }
}

TEST_F(UserShaderParseTest, MissingFileIsLogged) {
  CBRG_UserShader shader;
  const std::string path = files.dir.File("none.ush");
  EXPECT_EQ(shader.Parse(&files.fileSystem, path.c_str()), platform::E_FAIL);
  EXPECT_TRUE(log.Contains("ERROR: Cannot find user shader " + path + " !"));
}

// The folder is not part of the name, and the extension gets no special care: of 44 characters the
// first 31 remain, so ".ush" is lost as well.
TEST_F(UserShaderParseTest, NameIsTheFirst31CharactersOfTheFileName) {
  const std::string longName = std::string(40, 'n') + ".ush";
  auto parsed = files.Parse("sort true", longName);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(std::string(parsed->m_Name), std::string(31, 'n'));
  auto plain = files.Parse("sort true", "sub/water.ush");
  EXPECT_STREQ(plain->m_Name, "water.ush");
}

// The second uvmod for the same stage must win in full: slot 0 goes from linear to waveform, and
// the u value of the scale from 2 to 5.
TEST_F(UserShaderParseTest, RepeatedUvModReplacesTheModifierObjects) {
  auto parsed = files.Parse("uvmod 0 ( scale 2 3 linear 1 2 3 ) uvmod 0 ( scalewave 5 6 7 8 waveform 4 1 0 1 )");
  ASSERT_NE(parsed, nullptr);
  ASSERT_NE(parsed->m_UvModifiers[0][0], nullptr);
  ASSERT_NE(parsed->m_UvScales[0], nullptr);
  EXPECT_EQ(parsed->m_UvModifiers[0][0]->kind, UvModifier::kWaveform);
  EXPECT_FLOAT_EQ(parsed->m_UvScales[0]->uAmplitude, 5.0f);
}

// ---- Cache

class UserShaderCacheTest : public ::testing::Test {
 protected:
  hx::test::MaterialFiles files;
  hx::test::RendererLogCapture log;
};

// The lookup ignores case, so the second request raises the count of the same record and adds no
// entry.
TEST_F(UserShaderCacheTest, SamePathInAnyCaseSharesOneRecord) {
  const std::string path = files.Write("Mat/Water.ush", "sort true");
  CBRG_UserShader* first = files.cache.Acquire(path.c_str());
  ASSERT_NE(first, nullptr);
  std::string upper = path;
  // toupper is undefined for negative values other than EOF, so a char goes through unsigned char
  // first.
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  CBRG_UserShader* second = files.cache.Acquire(upper.c_str());
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->m_RefCount, 2);
  EXPECT_EQ(files.cache.Count(), 1u);
}

// Both files are called x.ush, so the cache has to tell them apart by path and not by m_Name.
TEST_F(UserShaderCacheTest, SameNameInTwoFoldersGivesTwoRecords) {
  const std::string a = files.Write("a/x.ush", "sort true");
  const std::string b = files.Write("b/x.ush", "cull none");
  CBRG_UserShader* first = files.cache.Acquire(a.c_str());
  CBRG_UserShader* second = files.cache.Acquire(b.c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->m_Sort, 1);
  EXPECT_EQ(second->m_Cull, 1);
  EXPECT_EQ(files.cache.Count(), 2u);
}

// Two requests make the count 2. After the first release the record is still alive and can be
// read; the second deletes it, so from then on the test asks the cache alone.
TEST_F(UserShaderCacheTest, ReleaseCountsDownAndTheLastDeletes) {
  const std::string path = files.Write("x.ush", "sort true");
  CBRG_UserShader* shader = files.cache.Acquire(path.c_str());
  files.cache.Acquire(path.c_str());
  EXPECT_EQ(files.cache.Release(shader), platform::S_OK);
  EXPECT_EQ(shader->m_RefCount, 1);
  EXPECT_EQ(files.cache.Release(shader), platform::S_OK);
  EXPECT_EQ(files.cache.Count(), 0u);
  EXPECT_TRUE(log.lines.empty());
}

// stranger lives on the stack, so Release has to refuse it without deleting it. A null pointer is
// refused the same way, and the two calls leave two log lines.
TEST_F(UserShaderCacheTest, ReleasingAShaderItDoesNotHoldFails) {
  CBRG_UserShader stranger;
  EXPECT_EQ(files.cache.Release(&stranger), platform::E_FAIL);
  EXPECT_EQ(files.cache.Release(nullptr), platform::E_FAIL);
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_TRUE(log.Contains("ERROR::Trying to deallocate unreference user shader!"));
}

// A failure leaves no entry, so once the file is rewritten the same path is parsed afresh and
// starts at a count of 1.
TEST_F(UserShaderCacheTest, AFailedParseIsNotCachedSoTheNextRequestTriesAgain) {
  const std::string path = files.Write("late.ush", "blend ONE NOWHERE");
  EXPECT_EQ(files.cache.Acquire(path.c_str()), nullptr);
  EXPECT_EQ(files.cache.Count(), 0u);
  files.Write("late.ush", "blend ONE ONE");
  CBRG_UserShader* shader = files.cache.Acquire(path.c_str());
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->m_RefCount, 1);
  EXPECT_EQ(shader->m_BlendOn, 1);
  EXPECT_EQ(files.cache.Acquire(files.dir.File("missing.ush").c_str()), nullptr);
}

}  // namespace
