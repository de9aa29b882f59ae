// The device calls each user-shader keyword adds to a queued object's draw on the recording
// device: the same object is drawn once with an empty material and once with the keyword,
// and the calls the keyword frame has beyond the empty one are its own (set, then restored).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "foundation/MathLib.h"
#include "tests/renderer/MaterialsTestSupport.h"
#include "tests/renderer/QueueTestSupport.h"

using namespace platform;

namespace {

// Calls of `keyword` that are not in the longest common run with `plain` (both in order).
std::vector<std::string> ExtraCalls(const std::vector<std::string>& plain, const std::vector<std::string>& keyword) {
  const size_t n = plain.size(), m = keyword.size();
  std::vector<std::vector<uint32_t>> common(n + 1, std::vector<uint32_t>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      common[i][j] = plain[i] == keyword[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  std::vector<std::string> extra;
  size_t i = 0, j = 0;
  while (j < m) {
    if (i < n && plain[i] == keyword[j]) {
      ++i;
      ++j;
    } else if (i < n && common[i + 1][j] >= common[i][j + 1]) {
      ++i;
    } else {
      extra.push_back(keyword[j++]);
    }
  }
  return extra;
}

struct KeywordRow {
  const char* name;
  const char* text;
  std::vector<std::string> calls;  // each the start of one extra call, in order
};

void PrintTo(const KeywordRow& row, std::ostream* out) { *out << row.name; }

// Render state numbers: ZENABLE 7, ZWRITEENABLE 14, ALPHATESTENABLE 15, SRCBLEND 19,
// DESTBLEND 20, CULLMODE 22, ALPHAREF 24, ALPHAFUNC 25, ALPHABLENDENABLE 27. Stage types:
// COLOROP 1, COLORARG1 2, COLORARG2 3, ALPHAOP 4, ALPHAARG1 5, ALPHAARG2 6, BUMPENVMAT00..11
// 7..10, BUMPENVLSCALE 22. Transforms: PROJECTION 3, TEXTURE0 16, TEXTURE1 17.
const KeywordRow kKeywordRows[] = {
    {"ZEnable", "zenable false", {"SetRenderState(7, 0)", "SetRenderState(7, 1)"}},
    {"ZWriteEnable", "zwriteenable false", {"SetRenderState(14, 0)", "SetRenderState(14, 1)"}},
    {"ZBias", "zbias 3", {"SetTransform(3, ", "SetTransform(3, "}},
    {"Cull", "cull CW", {"SetRenderState(22, 2)", "SetRenderState(22, 3)"}},
    {"AlphaFunc",
     "alphafunc GREATER 128",
     {"SetRenderState(15, 1)", "SetRenderState(25, 5)", "SetRenderState(24, 128)", "SetRenderState(15, 0)"}},
    {"Blend",
     "blend SRCALPHA INVSRCALPHA",
     {"SetRenderState(27, 1)", "SetRenderState(19, 5)", "SetRenderState(20, 6)", "SetRenderState(27, 0)"}},
    {"NoBlend", "blend ONE ONE noblend", {}},
    {"Sort", "sort true", {}},
    {"ColourOp", "colourop 0 ADD", {"SetTextureStageState(0, 1, 7)", "SetTextureStageState(0, 1, 4)"}},
    {"AlphaOp", "alphaop 1 MODULATE", {"SetTextureStageState(1, 4, 4)", "SetTextureStageState(1, 4, 1)"}},
    {"ColourArg1", "colourarg1 0 DIFFUSE", {"SetTextureStageState(0, 2, 0)", "SetTextureStageState(0, 2, 2)"}},
    {"ColourArg2", "colourarg2 0 TFACTOR", {"SetTextureStageState(0, 3, 3)", "SetTextureStageState(0, 3, 0)"}},
    {"AlphaArg1", "alphaarg1 0 DIFFUSE", {"SetTextureStageState(0, 5, 0)", "SetTextureStageState(0, 5, 2)"}},
    {"AlphaArg2", "alphaarg2 0 TFACTOR", {"SetTextureStageState(0, 6, 3)", "SetTextureStageState(0, 6, 1)"}},
    {"StageOutOfRange", "colourop 5 ADD", {}},
    {"Embm",
     "EMBM 1 1 0.5 2",
     {"SetTextureStageState(1, 7, 2.5f)", "SetTextureStageState(1, 10, 2.5f)", "SetTextureStageState(1, 22, 8f)"}},
    {"VfxReflect", "vfx reflect", {"SetTransform(17, [0.877583 -0 0.479426 0 0 1 -0 0 -0.479426 0 0.877583 0 0 0 0 1])"}},
    {"VfxRefract", "vfx refract 1.2", {}},
    {"VfxSphereMap", "vfx spheremap", {"SetTransform(17, [0.5 0 0 0 0 -0.5 0 0 0 0 0 0 0.5 0.5 1 1])"}},
    {"VfxReflectAndRefract",
     "vfx reflectandrefract 1.2",
     {"SetTransform(16, [0.877583 -0 0.479426 0 0 1 -0 0 -0.479426 0 0.877583 0 0 0 0 1])"}},
    {"VfxBump", "vfx bump", {"SetTransform(17, [0.5 0 0 0 0 -0.5 0 0 0 0 0 0 0.5 0.5 1 1])"}},
    {"UvModLinear", "uvmod 0 ( linear 0.25 1 1 )", {"SetTransform(16, [1 0 0 0 0 1 0 0 1.25 0 1 0 0 0 0 1])"}},
    {"UvModScale", "uvmod 1 ( scale 2 3 )", {"SetTransform(17, [2 0 0 0 0 3 0 0 0 0 1 0 0 0 0 1])"}},
    {"Deform", "deform 0.5 1 0 0 0 0 0 0 0 0 0 0", {}},
};

class UserShaderKeywordCalls : public hx::test::QueueFixture, public ::testing::WithParamInterface<KeywordRow> {
 protected:
  void SetUp() override {
    InitMathLibrary();
    QueueFixture::SetUp();
    LoadTwoShaders();
    CBRG_Matrix view;
    view.SetRotationY(-0.5f);
    renderer.SetViewMatrix(view);
  }
  // The render-state, stage-state and transform calls of one frame drawing the triangle with
  // the material of `text`.
  std::vector<std::string> FrameCalls(const std::string& text, int run) {
    std::unique_ptr<CBRG_UserShader> shader = files.Parse(text, "k" + std::to_string(run) + ".ush");
    EXPECT_NE(shader, nullptr);
    CBRG_RenderObject object;
    RenderItem item = Triangle(1.0f);
    auto* vertices = new StandardVertex[3];
    std::memcpy(vertices, item.vertexData, 3 * sizeof(StandardVertex));
    object.SetGeometry(vertices, 3, nullptr, 0);
    object.m_Item.primitiveType = item.primitiveType;
    object.m_Item.primitiveCount = 1;
    object.m_Item.userShader = shader.get();
    Device()->ClearCalls();
    renderer.BeginFrame(0, 0);
    renderer.SubmitObject(&object);
    renderer.EndFrame(1.0f);
    return Device()->CallTexts({"SetRenderState", "SetTextureStageState", "SetTransform"});
  }
  hx::test::MaterialFiles files;
};

TEST_P(UserShaderKeywordCalls, AddsItsOwnCalls) {
  const KeywordRow& row = GetParam();
  FrameCalls("// no statements", 0);
  const std::vector<std::string> plain = FrameCalls("// no statements", 1);
  const std::vector<std::string> extra = ExtraCalls(plain, FrameCalls(row.text, 2));
  ASSERT_EQ(extra.size(), row.calls.size()) << ::testing::PrintToString(extra);
  for (size_t i = 0; i < extra.size(); ++i)
    EXPECT_EQ(extra[i].rfind(row.calls[i], 0), 0u) << extra[i] << " does not start with " << row.calls[i];
}

INSTANTIATE_TEST_SUITE_P(Keywords, UserShaderKeywordCalls, ::testing::ValuesIn(kKeywordRows),
                         [](const ::testing::TestParamInfo<KeywordRow>& info) { return std::string(info.param.name); });

TEST(UserShaderCallDiff, FindsInsertedAndReplacedCalls) {
  EXPECT_EQ(ExtraCalls({"a", "b", "c"}, {"a", "x", "b", "c", "y"}), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(ExtraCalls({"a", "b", "c"}, {"a", "q", "c"}), (std::vector<std::string>{"q"}));
  EXPECT_TRUE(ExtraCalls({"a"}, {}).empty());
}

}  // namespace
