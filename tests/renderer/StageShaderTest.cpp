// Stage shaders: the file grammar, the list file, validation and the draw loop's device calls
// on the recording device (static and streamed geometry, cursor wrap, failures).
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/renderer/QueueTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace hx::test {
namespace {

// ---- Grammar ------------------------------------------------------------------------------

struct StageRow {
  // Doubles as the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  const char* keys;   // the inside of stage 0's block
  DWORD type;         // stage-state type expected set (0: none), or sampler type with `sampler`
  // Needed because stage and sampler types are numbered separately and overlap, so the number in
  // `type` does not say which set is meant.
  bool sampler;
  // Compared only when `type` is not 0.
  int32_t value;
  // Compared in every row. It stays 0 for rows that do not mention the key, as they describe stage
  // 0.
  int32_t textureIndex;
};

// GoogleTest finds this through the argument's namespace and prints the row's name in place of its
// raw bytes.
void PrintTo(const StageRow& row, std::ostream* os) { *os << row.name; }

// Turns a stage-state type into its position in kShaderStageTypes, which serves both as the bit in
// stageMask and as the index into stageValues. The type itself cannot be used because the Direct3D
// numbers have gaps.
int StageBitOf(DWORD type) {
  for (int k = 0; k < ShaderStage::kStageTypes; ++k)
    if (kShaderStageTypes[k] == type) return k;
  // No valid bit, so a row has to name a type that the table holds.
  return -1;
}

// The last two rows cover the error rules. An unknown value such as SHINY leaves both masks empty.
// An unknown key is skipped alone: in "sparkle colorop ADD" the word after sparkle is read as the
// next key, so colorop still receives 7. Were it taken as sparkle's value, ADD would be left over
// as a key.
const StageRow kStageRows[] = {
    {"TextureIndexInRange", "textureindex 3", 0, false, 0, 3},
    {"TextureIndexNineKeepsOwnNumber", "textureindex 9", 0, false, 0, 0},
    {"TexCoordIndexNumber", "texcoordindex 2", D3DTSS_TEXCOORDINDEX, false, 2, 0},
    {"TexCoordIndexName", "texcoordindex CAMERASPACENORMAL", D3DTSS_TEXCOORDINDEX, false, 0x10000, 0},
    {"ColourOpNameCaseBlind", "COLOROP modulate2x", D3DTSS_COLOROP, false, 5, 0},
    {"AlphaArgument", "alphaarg2 tfactor", D3DTSS_ALPHAARG2, false, 3, 0},
    {"ResultArgument", "resultarg TEMP", D3DTSS_RESULTARG, false, 5, 0},
    {"TransformFlagsProjected", "texturetransformflags PROJECTED", D3DTSS_TEXTURETRANSFORMFLAGS, false, 259, 0},
    {"BumpMatrixDecimal", "BUMPENVMAT01 7", D3DTSS_BUMPENVMAT01, false, 7, 0},
    {"MagFilter", "magfilter LINEAR", D3DSAMP_MAGFILTER, true, 2, 0},
    {"AddressMirrorOnce", "addressv mirroronce", D3DSAMP_ADDRESSV, true, 5, 0},
    {"UnknownValueLeavesStateUnset", "colorop SHINY", 0, false, 0, 0},
    {"UnknownKeyTakesNoValue", "sparkle colorop ADD", D3DTSS_COLOROP, false, 7, 0},
};

class StageGrammarTest : public ::testing::TestWithParam<StageRow> {};

// Parses one generated file in memory, without a renderer or device, and compares the masks as
// whole values. A state set by mistake fails the row just as a missing one does.
TEST_P(StageGrammarTest, ReadsTheKey) {
  const StageRow& row = GetParam();
  CBRG_Shader shader;
  const std::string text = StageFile("t", row.keys);
  shader.Parse(text.data(), static_cast<uint32_t>(text.size()));
  ASSERT_EQ(shader.StageCount(), 1);
  const ShaderStage& stage = shader.Stage(0);
  EXPECT_EQ(stage.textureIndex, row.textureIndex);
  // Rows without a state expect that nothing at all was set, for a texture index as well as for a
  // rejected value.
  if (row.type == 0) {
    EXPECT_EQ(stage.stageMask, 0);
    EXPECT_EQ(stage.samplerMask, 0);
  } else if (row.sampler) {
    // Sampler types start at 1 and have no gaps, so type minus 1 is both bit and index.
    // D3DSAMP_ADDRESSV is 2, which gives bit 1, mask 2 and samplerValues[1].
    EXPECT_EQ(stage.samplerMask, 1 << (row.type - 1));
    EXPECT_EQ(stage.samplerValues[row.type - 1], row.value);
  } else {
    const int bit = StageBitOf(row.type);
    EXPECT_EQ(stage.stageMask, 1 << bit);
    EXPECT_EQ(stage.stageValues[bit], row.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, StageGrammarTest, ::testing::ValuesIn(kStageRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Mixes a comment, carriage returns and a stage keyword whose bracket follows on the next line,
// all of which the reader must treat as plain separators.
TEST(StageShaderFile, ReadsNameStagesAndComments) {
  const std::string text =
      "// a comment line\r\nname water\r\nstage ( colorop MODULATE )\r\nstage\r\n( textureindex 0 colorop ADD )\r\n";
  CBRG_Shader shader;
  shader.Parse(text.data(), static_cast<uint32_t>(text.size()));
  EXPECT_STREQ(shader.Name(), "water");
  ASSERT_EQ(shader.StageCount(), 2);
  // The second stage asks for texture 0 explicitly, so the index must be taken from the key and
  // not from the stage's position.
  EXPECT_EQ(shader.Stage(1).textureIndex, 0);
  // Entry 0 is the colour operation, and ADD is 7.
  EXPECT_EQ(shader.Stage(1).stageValues[0], 7);
}

TEST(StageShaderFile, UnclosedBlockEndsAtTheFileEnd) {
  // The text ends inside the block and right after a key. The finished pair before it is kept,
  // with MODULATE as 4, while magfilter has no value and sets nothing.
  const std::string text = "stage ( colorop MODULATE magfilter";
  CBRG_Shader shader;
  shader.Parse(text.data(), static_cast<uint32_t>(text.size()));
  ASSERT_EQ(shader.StageCount(), 1);
  EXPECT_EQ(shader.Stage(0).stageValues[0], 4);
  EXPECT_EQ(shader.Stage(0).samplerMask, 0);
}

// ---- List file ----------------------------------------------------------------------------

class StageShaderListTest : public QueueFixture {};

// Each later shader begins as a copy of the first one and its file overrides just what it
// mentions. The second file gives only a name and so keeps both stages. The third replaces the
// colour operation of stage 0, ADD of stage 1 staying as it was.
TEST_F(StageShaderListTest, LaterShadersStartFromTheFirst) {
  ASSERT_EQ(LoadShaders({StageFile("first", "colorop MODULATE", "colorop ADD"), "name second\n",
                         "name third\nstage ( colorop SELECTARG2 )\n"}),
            S_OK);
  ASSERT_EQ(renderer.Queue().ShaderCount(), 3);
  const CBRG_Shader& second = renderer.Queue().Shaders()[1];
  EXPECT_STREQ(second.Name(), "second");
  ASSERT_EQ(second.StageCount(), 2);
  EXPECT_EQ(second.Stage(1).stageValues[0], 7);
  const CBRG_Shader& third = renderer.Queue().Shaders()[2];
  ASSERT_EQ(third.StageCount(), 2);
  // SELECTARG2 is 3 and comes from the third file itself, while the 7 checked next is inherited
  // from stage 1 of the first.
  EXPECT_EQ(third.Stage(0).stageValues[0], 3);
  EXPECT_EQ(third.Stage(1).stageValues[0], 7);
  EXPECT_NE(LogText().find("The Shader Initialization OK!"), std::string::npos);
}

TEST_F(StageShaderListTest, MissingListedFileFailsTheStart) {
  // The missing entry stands between two good files, so the load has already read one shader when
  // it fails.
  const std::string list = dir.Write("Shaders/a.shd", "name a\n") + "\n" + dir.File("Shaders/missing.shd") + "\n" +
                           dir.Write("Shaders/c.shd", "name c\n");
  EXPECT_EQ(renderer.LoadShaderInit(dir.Write("Shaders/shader.shd", list).c_str()), E_FAIL);
  EXPECT_NE(LogText().find("The Shader Initialization failed while loading " + dir.File("Shaders/missing.shd") + "!"),
            std::string::npos);
  // All or nothing: the shader read before the failure must not stay in the queue.
  EXPECT_EQ(renderer.Queue().ShaderCount(), 0);
}

TEST_F(StageShaderListTest, MissingOrEmptyListFails) {
  EXPECT_EQ(renderer.LoadShaderInit(dir.File("nothing.shd").c_str()), E_FAIL);
  EXPECT_NE(LogText().find("Error! Cannot load the Shader Initialization file"), std::string::npos);
  // A list of blanks and comments opens without trouble but names no shader. It fails like a
  // missing one, with a message of its own.
  EXPECT_EQ(renderer.LoadShaderInit(dir.Write("blank.shd", "  \r\n// only a comment\r\n").c_str()), E_FAIL);
  EXPECT_NE(LogText().find("Error! The Shader Initialization file is empty"), std::string::npos);
}

TEST_F(StageShaderListTest, ShaderTheDeviceRejectsBecomesACopyOfTheFirst) {
  // The last two arguments let one call pass and then fail one, so shader 0 validates and shader 1
  // is rejected. This must be in place before the shaders are loaded, as validation is part of
  // loading.
  Device()->FailCall("ValidateDevice", D3DERR_UNSUPPORTEDCOLOROPERATION, 1, 1);
  ASSERT_EQ(LoadShaders({StageFile("first", "colorop MODULATE"), StageFile("odd", "colorop DOTPRODUCT3")}), S_OK);
  EXPECT_NE(LogText().find("Shader 1 failed to be validated"), std::string::npos);
  // The replacement takes over the name too, so the rejected shader can no longer be found as
  // "odd". The load as a whole still succeeds.
  EXPECT_STREQ(renderer.Queue().Shaders()[1].Name(), "first");
  EXPECT_EQ(renderer.Queue().Shaders()[1].Stage(0).stageValues[0], 4);
  EXPECT_NE(LogText().find("Done Validating Shaders!"), std::string::npos);
}

// ---- Draw loop ----------------------------------------------------------------------------

class StageShaderDrawTest : public QueueFixture {
 protected:
  // The base set-up comes first because it provides the renderer that the shaders are loaded into.
  void SetUp() override {
    QueueFixture::SetUp();
    LoadTwoShaders();
  }
  // Returns the recorded calls with the given names, in the order they were made, as text with
  // their arguments.
  std::vector<std::string> Calls(const std::vector<std::string>& names) const { return Device()->CallTexts(names); }
};

TEST_F(StageShaderDrawTest, SetsShaderStatesOnceAndMatricesOnlyWhenTheyChange) {
  // Loading the shaders has already set states on the device. Clearing here makes the counts below
  // cover the frame alone.
  Device()->ClearCalls();
  Frame([&] {
    renderer.Submit(Triangle(1, 1));
    renderer.Submit(Triangle(2, 1));
    CBRG_Matrix moved;
    moved.SetTranslation(0, 0, 5);
    // Pushed between the second and third item, so the first two share one world matrix and the
    // third needs another. That gives the two world transforms expected below.
    renderer.PushWorldMatrix(moved);
    renderer.SetTextureFactor(0xFF00FF00);
    renderer.Submit(Triangle(3, 1));
    // The factor goes back to white before the frame ends, yet the green one must reach the device
    // once. It therefore has to be kept with the item at the time of Submit.
    renderer.SetTextureFactor(0xFFFFFFFF);
  });
  EXPECT_EQ(Device()->Draws().size(), 3u);
  const std::vector<std::string> stages = Calls({"SetTextureStageState"});
  EXPECT_EQ(std::count(stages.begin(), stages.end(), "SetTextureStageState(1, 1, 4)"), 1);  // stage 1 MODULATE
  size_t worlds = 0;
  for (const RecordedCall& call : Device()->Calls())
    if (call.name == "SetTransform" && call.args.rfind("256,", 0) == 0) ++worlds;
  EXPECT_EQ(worlds, 2u);
  const std::vector<std::string> states = Calls({"SetRenderState"});
  EXPECT_EQ(std::count(states.begin(), states.end(), "SetRenderState(60, 0xFF00FF00)"), 1);
}

// A stage without a texture of its own must get the white one, since a binding left over from an
// earlier draw would otherwise colour the item.
TEST_F(StageShaderDrawTest, UserShaderItemWithoutTexturesGetsWhiteOnBothStages) {
  CBRG_UserShader plain;
  Frame([&] {
    RenderItem item = Triangle(1, 1);
    item.userShader = &plain;
    renderer.Submit(item);
  });
  // Asserted because the checks below index the first draw.
  ASSERT_EQ(Device()->Draws().size(), 1u);
  const std::string white = Device()->NameOf(renderer.WhiteTexture()->texture);
  EXPECT_EQ(Device()->Draws()[0].textures[0], white);
  EXPECT_EQ(Device()->Draws()[0].textures[1], white);
}

TEST_F(StageShaderDrawTest, StreamedItemsAppendAndWrapTheDynamicBuffer) {
  // 1000 vertices of 44 bytes: the third item of 400 vertices wraps to the start.
  Device()->ClearCalls();
  Frame([&] {
    for (int i = 0; i < 3; ++i) renderer.Submit(Points(400, static_cast<float>(i)));
  });
  // The first two items take vertices 0 to 399 and 400 to 799. The third would end at 1200, beyond
  // the 1000 available, so it starts at 0 again.
  EXPECT_EQ(Calls({"DrawPrimitive"}),
            (std::vector<std::string>{"DrawPrimitive(1, 0, 400)", "DrawPrimitive(1, 400, 400)", "DrawPrimitive(1, 0, 400)"}));
  const std::vector<std::string> locks = Calls({"Lock"});
  ASSERT_EQ(locks.size(), 3u);
  EXPECT_NE(locks[0].find("0x2800"), std::string::npos);  // discard at offset 0
  // Appending promises the driver that vertices already in use are left untouched, which holds
  // only while the cursor moves forward. After a wrap the buffer has to be discarded instead.
  EXPECT_NE(locks[1].find("0x1800"), std::string::npos);  // append behind it
  EXPECT_NE(locks[2].find("0x2800"), std::string::npos);
  // The third item overwrites the place of the first, so this also shows that the first draw had
  // its own vertices when it was issued.
  EXPECT_EQ(DrawnIds(), (std::vector<float>{0, 1, 2}));
}

// Both items use indices 0 to 2. The second one's vertices lie at 3 to 5 and its indices at 3 to 5
// in the shared buffers, so base vertex and start index both become 3 while the index values stay
// unchanged.
TEST_F(StageShaderDrawTest, IndexedItemsAdvanceBaseVertexAndStartIndex) {
  Device()->ClearCalls();
  Frame([&] {
    for (int i = 0; i < 2; ++i) {
      RenderItem item = Triangle(static_cast<float>(i));
      static uint16_t indices[3] = {0, 1, 2};
      item.indexData = indices;
      item.indexCount = 3;
      renderer.Submit(item);
    }
  });
  EXPECT_EQ(Calls({"DrawIndexedPrimitive"}),
            (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)", "DrawIndexedPrimitive(4, 3, 0, 3, 3, 1)"}));
}

TEST_F(StageShaderDrawTest, ItemLargerThanTheDynamicBufferIsSkipped) {
  RendererLogCapture log;
  Frame([&] {
    // 1200 vertices exceed the capacity of 1000, so not even a wrap to the start makes room. The
    // item is dropped with a log line and the small one after it is still drawn.
    renderer.Submit(Points(1200, 1));
    renderer.Submit(Points(10, 2));
  });
  EXPECT_TRUE(log.Contains("Error::Failed to Fill Vertex Buffer at file BRG_Shader line "));
  EXPECT_EQ(DrawnIds(), (std::vector<float>{2}));
}

TEST_F(StageShaderDrawTest, FailedFillSkipsTheItemDrawsTheRestAndRestoresBaseStates) {
  RendererLogCapture log;
  CBRG_UserShader glow;
  // Blending is switched on so that the item changes a state the frame has to undo. Without it the
  // restore check below would prove nothing.
  glow.m_BlendOn = 1;
  glow.m_SrcBlend = D3DBLEND_ONE;
  glow.m_DestBlend = D3DBLEND_ONE;
  // Without further arguments one call fails, the next Lock. That belongs to the first item, so
  // items 2 and 3 are filled normally.
  Device()->FailCall("Lock", D3DERR_INVALIDCALL);
  Frame([&] {
    for (int i = 1; i <= 3; ++i) {
      RenderItem item = Triangle(static_cast<float>(i));
      item.userShader = &glow;
      renderer.Submit(item);
    }
  });
  EXPECT_TRUE(log.Contains("Error::Failed to Fill Vertex Buffer"));
  EXPECT_EQ(DrawnIds(), (std::vector<float>{2, 3}));
  EXPECT_EQ(renderer.StateCache().GetRenderState(D3DRS_ALPHABLENDENABLE), 0u);
  // The failed item must leave the bucket along with the drawn ones, or it would come back in the
  // next frame.
  EXPECT_EQ(renderer.Queue().Shaders()[0].Bucket(0).Count(), 0u);
  // Nothing is drawn again in the next frame.
  Device()->ClearDraws();
  // An empty frame: any draw recorded here could only come from items left over from the frame
  // before.
  Frame([] {});
  EXPECT_TRUE(Device()->Draws().empty());
}

TEST_F(StageShaderDrawTest, FailedSetIndicesSkipsOnlyThatItem) {
  RendererLogCapture log;
  static uint16_t indices[3] = {0, 1, 2};
  // The index binding of the first item is the one that fails, and the second item must get
  // through to the device by itself.
  Device()->FailCall("SetIndices", D3DERR_INVALIDCALL, 1, 1);  // the one after BeginFrame's
  Frame([&] {
    for (int i = 1; i <= 2; ++i) {
      RenderItem item = Triangle(static_cast<float>(i));
      item.indexData = indices;
      item.indexCount = 3;
      renderer.Submit(item);
    }
  });
  EXPECT_TRUE(log.Contains("Error::Failed to SetIndices"));
  EXPECT_EQ(DrawnIds(), (std::vector<float>{2}));
}

TEST_F(StageShaderDrawTest, StaticItemsBindTheirBufferOnce) {
  std::vector<StandardVertex> vertices(4);
  // DrawnIds reports this x coordinate, so 42 marks the draws that read from the static buffer.
  for (int i = 0; i < 4; ++i) vertices[i].position[0] = 42.0f;
  uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  RenderBuffer buffer;
  InitRenderBuffer(&buffer);
  buffer.vertexData = vertices.data();
  buffer.vertexCount = 4;
  buffer.indexData = indices;
  buffer.indexCount = 6;
  buffer.vertexFormat = static_cast<int32_t>(kStandardVertexFvf);
  buffer.stride = 44;
  ASSERT_EQ(renderer.CreateBuffer(&buffer, 1), S_OK);
  // Follows CreateBuffer so that the calls made while creating the buffer do not count.
  Device()->ClearCalls();
  Frame([&] {
    for (int i = 0; i < 2; ++i) {
      RenderItem item;
      item.buffer = &buffer;
      item.primitiveType = D3DPT_TRIANGLELIST;
      item.vertexCount = 4;
      item.primitiveCount = 2;
      item.vertexFormat = static_cast<int32_t>(kStandardVertexFvf);
      item.stride = 44;
      renderer.Submit(item);
    }
  });
  const std::string vb = Device()->NameOf(buffer.vertexBuffer);
  const std::vector<std::string> streams = Calls({"SetStreamSource"});
  // Both items share buffer and stride, so the second draw must reuse the binding. The buffer's
  // recorded name is part of the text, which keeps other stream bindings out of the count.
  EXPECT_EQ(std::count(streams.begin(), streams.end(), "SetStreamSource(0, " + vb + ", 0, 44)"), 1);
  EXPECT_EQ(Calls({"DrawIndexedPrimitive"}).size(), 2u);
  EXPECT_EQ(DrawnIds(), (std::vector<float>{42, 42}));
  // The buffer is a local of this test, so its device objects are released here and not left to
  // TearDown.
  renderer.ReleaseBuffer(&buffer);
}

TEST_F(StageShaderDrawTest, StreamedItemAfterAStaticItemWithBorrowedIndicesDrawsItsOwnVertices) {
  // The static item refills the dynamic index buffer from 0; the next streamed item's base vertex
  // must still point at the vertices it wrote.
  std::vector<StandardVertex> vertices(3);
  for (StandardVertex& vertex : vertices) vertex.position[0] = 42.0f;
  static uint16_t indices[3] = {0, 1, 2};
  RenderBuffer buffer;
  InitRenderBuffer(&buffer);
  // The buffer owns vertices but no indices, so an item drawn from it has to bring its own.
  buffer.flags = RenderBuffer::kBorrowedIndices;
  buffer.vertexData = vertices.data();
  buffer.vertexCount = 3;
  buffer.vertexFormat = static_cast<int32_t>(kStandardVertexFvf);
  buffer.stride = 44;
  ASSERT_EQ(renderer.CreateBuffer(&buffer, 1), S_OK);
  Frame([&] {
    for (int i = 1; i <= 3; ++i) {
      RenderItem item = Triangle(static_cast<float>(i));
      item.indexData = indices;
      item.indexCount = 3;
      // Only the middle item reads the static vertices, but all three pass the same indices
      // through the dynamic index buffer.
      if (i == 2) item.buffer = &buffer;
      renderer.Submit(item);
    }
  });
  // If the third item wrote its vertices behind those of the first but drew with base vertex 0,
  // the last id would read 1 and not 3.
  EXPECT_EQ(DrawnIds(), (std::vector<float>{1, 42, 3}));
  renderer.ReleaseBuffer(&buffer);
}

}  // namespace
}  // namespace hx::test
