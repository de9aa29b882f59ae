// The render-state cache on a recording device: defaults, filtered repeats, range checks and
// the material-state table.
#include <gtest/gtest.h>

#include "renderer/StateCache.h"
#include "renderer/UserShader.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

// Owns a cache already initialised on the recording device. gtest builds a new fixture for each
// test, so no cached value passes from one test to the next.
class StateCacheTest : public hx::test::RecordingDeviceTest {
 protected:
  void SetUp() override {
    // The base SetUp has to come first, because device and Recording() belong to the base class
    // and the next two lines use them.
    RecordingDeviceTest::SetUp();
    cache.Init(device);
    // Init sends a long run of calls of its own; without this clear, the exact counts in the tests
    // below would include them.
    Recording()->ClearCalls();
  }
  size_t Calls(const char* name) const { return Recording()->CountCalls(name); }
  CBRG_StateCache cache;
};

TEST_F(StateCacheTest, InitSetsTheDefaultTableAndReadsItBack) {
  // SetUp has already run Init once, so this counts a second Init on a cache that holds the same
  // values. It still expects all 69 calls, which means Init must send its table past the repeat
  // filter.
  Recording()->ClearCalls();
  cache.Init(device);
  EXPECT_EQ(Calls("SetRenderState"), 69u);
  EXPECT_EQ(cache.GetRenderState(D3DRS_RANGEFOGENABLE), 1u);
  EXPECT_EQ(cache.GetRenderState(D3DRS_LIGHTING), 0u);
  // Direct3D 9 takes float-valued states as the bits of the float in a DWORD, hence the comparison
  // through FloatToDword and not with the integer 1.
  EXPECT_EQ(cache.GetRenderState(D3DRS_POINTSCALE_B), FloatToDword(1.0f));
  EXPECT_EQ(Calls("LightEnable"), 256u);
  // Starts at 7 so that a device call which left the output untouched could not pass for the
  // expected 0.
  DWORD value = 7;
  device->GetRenderState(D3DRS_CLIPPING, &value);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(cache.GetTextureStageState(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
}

TEST_F(StateCacheTest, RepeatedValuesReachTheDeviceOnce) {
  // The values in these pairs must differ from what Init left behind. Otherwise the first call of
  // a pair would be filtered too, and the counts would be 0 instead of 1.
  cache.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  cache.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  cache.SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
  cache.SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
  cache.SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  cache.SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  EXPECT_EQ(Calls("SetRenderState"), 1u);
  EXPECT_EQ(Calls("SetTextureStageState"), 1u);
  EXPECT_EQ(Calls("SetSamplerState"), 1u);
}

TEST_F(StateCacheTest, OutOfRangeIndicesAreIgnored) {
  // This is a real Direct3D 9 state, numbered 175, but it lies beyond the range the cache tracks,
  // so it is dropped and not forwarded.
  cache.SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, 5);
  // As a DWORD, -1 is 0xFFFFFFFF. A signed test against the upper bound alone would let it through
  // and index before the table.
  cache.SetTextureStageState(static_cast<DWORD>(-1), D3DTSS_COLOROP, D3DTOP_ADD);
  // Stages run from 0 to 7, so 8 is the first bad one. In the next call the stage is good and 33
  // is one past D3DTSS_CONSTANT (32), the highest stage state.
  cache.SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD);
  cache.SetTextureStageState(0, 33, 1);
  cache.SetSamplerState(static_cast<DWORD>(-2), D3DSAMP_MAGFILTER, 1);
  cache.SetTexture(static_cast<DWORD>(-1), nullptr);
  // Lights run from 0 to 255, matching the 256 LightEnable calls that Init makes.
  cache.LightEnable(256, 1);
  EXPECT_TRUE(Recording()->Calls().empty());
}

TEST_F(StateCacheTest, TextureBoundBeforeAResetIsBoundAgain) {
  Texture* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  cache.SetTexture(3, texture);
  // Init must forget the bound texture. If the cache still remembered this pointer at stage 3, the
  // bind below would be filtered as a repeat and never reach the device.
  cache.Init(device);
  Recording()->ClearCalls();
  cache.SetTexture(3, texture);
  EXPECT_EQ(Calls("SetTexture"), 1u);
  // Unbinds before the test gives up its reference, so stage 3 no longer names the texture when it
  // is released.
  cache.SetTexture(3, nullptr);
  texture->Release();
}

TEST_F(StateCacheTest, ProgramAndFormatSwitchStageCoordinates) {
  cache.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  cache.SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  // Saves the stage settings that a later switch back to a vertex format has to restore: here
  // coordinate set 0 and COUNT2 on stage 1.
  cache.Snapshot();
  // With 1 as second argument the handle is a vertex program. Stage 1 then reads its own
  // coordinate set, 1, with no texture transform; with 0, as below, the value is a vertex format
  // and the saved settings return.
  cache.SetVertexProgramOrFormat(0x1234, 1);
  EXPECT_EQ(cache.GetTextureStageState(1, D3DTSS_TEXCOORDINDEX), 1u);
  EXPECT_EQ(cache.GetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS), 0u);
  Recording()->ClearCalls();
  cache.SetVertexProgramOrFormat(594, 0);
  EXPECT_EQ(cache.GetTextureStageState(1, D3DTSS_TEXCOORDINDEX), 0u);
  EXPECT_EQ(cache.GetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS), D3DTTFF_COUNT2);
  EXPECT_EQ(Calls("SetFVF"), 1u);
  cache.SetVertexProgramOrFormat(594, 0);
  EXPECT_EQ(Calls("SetFVF"), 1u);
}

TEST_F(StateCacheTest, ZBiasAboveNineSelectsLevelNine) {
  CBRG_UserShader shader;
  shader.m_ZBias = 12;
  cache.ApplyMaterialStates(&shader, nullptr);
  EXPECT_EQ(cache.CurrentProjectionLevel(), 9);
}

TEST_F(StateCacheTest, SamePairTwiceAppliesOnce) {
  CBRG_UserShader shader;
  shader.m_BlendOn = 1;
  shader.m_SrcBlend = D3DBLEND_SRCALPHA;
  shader.m_DestBlend = D3DBLEND_INVSRCALPHA;
  cache.ApplyMaterialStates(&shader, nullptr);
  // Counts calls of all names, so a state of any kind sent again by the second application would
  // show.
  const size_t calls = Recording()->Calls().size();
  cache.ApplyMaterialStates(&shader, nullptr);
  EXPECT_EQ(Recording()->Calls().size(), calls);
  // After a snapshot the same pair is applied once more. What is checked is that blending is still
  // on, not how many calls it took.
  cache.Snapshot();
  cache.ApplyMaterialStates(&shader, nullptr);
  EXPECT_EQ(cache.GetRenderState(D3DRS_ALPHABLENDENABLE), 1u);
}

// One row of the material table: the two shaders' settings and the states expected.
struct MaterialRow {
  const char* name;
  bool hasFirst, hasSecond;
  // The second shader's blend wins when it is on, otherwise the first's is used. The exception is
  // a first shader with factors 2 and 2, which keeps its blend even over a second one with 5 and
  // 6.
  int firstBlend, firstSrc, firstDest, secondBlend, secondSrc, secondDest;
  int firstAlphaFunc, secondAlphaFunc;
  int firstCull, secondCull;
  int firstZ, secondZ;
  // The second bias wins when above zero: 3 and 5 give level 5, while 2 and 0 give level 2. Both 0
  // and -1 leave level 0.
  int firstBias, secondBias;
  // Arguments are stored plus one, so that 0 can mean "not set"; D3DTA_DIFFUSE is itself 0.
  // D3DTA_TFACTOR + 1 is stored as 4 and reaches the stage as 3.
  int firstColourOp, secondColourOp, firstArg1, secondArg1;
  // expected
  DWORD blendEnable, srcBlend, destBlend, alphaTest, alphaFunc, cull, zEnable;
  int level;
  DWORD colourOp, colourArg1;
};
// Base: blend off, SRCBLEND 2, DESTBLEND 1, cull 3, z on, level 0, stage 0 MODULATE, arg1 TEXTURE.
const MaterialRow kMaterialRows[] = {
    {"Neither", false, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, -1, -1, 0, 0, 0, 0,
     0, 2, 1, 0, 8, 3, 1, 0, D3DTOP_MODULATE, D3DTA_TEXTURE},
    {"FirstOnly", true, false, 1, 5, 6, 0, 0, 0, 5, 0, 1, 0, 1, 1, 0, -1, D3DTOP_ADD, 0, D3DTA_DIFFUSE + 1, 0,
     1, 5, 6, 1, 5, 1, 1, 0, D3DTOP_ADD, D3DTA_DIFFUSE},
    {"AdditiveFirstWins", true, true, 1, 2, 2, 1, 5, 6, 0, 0, 0, 0, 1, 1, -1, -1, 0, 0, 0, 0,
     1, 2, 2, 0, 8, 3, 1, 0, D3DTOP_MODULATE, D3DTA_TEXTURE},
    {"SecondBlendWins", true, true, 1, 5, 6, 1, 9, 1, 0, 0, 0, 0, 1, 1, -1, -1, 0, 0, 0, 0,
     1, 9, 1, 0, 8, 3, 1, 0, D3DTOP_MODULATE, D3DTA_TEXTURE},
    {"FirstBlendWhenSecondOff", true, true, 1, 5, 6, 0, 0, 0, 0, 0, 0, 0, 1, 1, -1, -1, 0, 0, 0, 0,
     1, 5, 6, 0, 8, 3, 1, 0, D3DTOP_MODULATE, D3DTA_TEXTURE},
    {"SecondAlphaTestAndCullWin", true, true, 0, 0, 0, 0, 0, 0, 5, 7, 2, 1, 1, 1, -1, -1, 0, 0, 0, 0,
     0, 2, 1, 1, 7, 1, 1, 0, D3DTOP_MODULATE, D3DTA_TEXTURE},
    {"OverrideWithoutDepthTest", true, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, -1, 0, 0, 0, 0,
     0, 2, 1, 0, 8, 3, 0, 0, D3DTOP_MODULATE, D3DTA_TEXTURE},
    {"SecondBiasAndStagesWin", true, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 3, 5, D3DTOP_ADD, D3DTOP_SUBTRACT,
     D3DTA_DIFFUSE + 1, D3DTA_TFACTOR + 1,
     0, 2, 1, 0, 8, 3, 1, 5, D3DTOP_SUBTRACT, D3DTA_TFACTOR},
    {"FirstStagesWhenSecondSilent", true, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, D3DTOP_ADD, 0,
     D3DTA_DIFFUSE + 1, 0,
     0, 2, 1, 0, 8, 3, 1, 2, D3DTOP_ADD, D3DTA_DIFFUSE},
};

void Fill(CBRG_UserShader& shader, int blend, int src, int dest, int alphaFunc, int cull, int z, int bias, int op,
          int arg1) {
  shader.m_BlendOn = blend;
  shader.m_SrcBlend = src;
  shader.m_DestBlend = dest;
  shader.m_AlphaFunc = alphaFunc;
  shader.m_AlphaRef = alphaFunc ? 128 : 0;
  shader.m_Cull = cull;
  shader.m_ZEnable = z;
  shader.m_ZBias = bias;
  shader.m_Stages[0].colourOp = op;
  shader.m_Stages[0].colourArg1 = arg1;
}

class MaterialStatesTest : public StateCacheTest, public ::testing::WithParamInterface<MaterialRow> {};

TEST_P(MaterialStatesTest, CombinesTheShadersAsTheTableSays) {
  const MaterialRow& row = GetParam();
  CBRG_UserShader first, second;
  Fill(first, row.firstBlend, row.firstSrc, row.firstDest, row.firstAlphaFunc, row.firstCull, row.firstZ,
       row.firstBias, row.firstColourOp, row.firstArg1);
  Fill(second, row.secondBlend, row.secondSrc, row.secondDest, row.secondAlphaFunc, row.secondCull, row.secondZ,
       row.secondBias, row.secondColourOp, row.secondArg1);
  // Something other than the base first, so the "neither" row has work to do.
  CBRG_UserShader other;
  // Each setting here differs from the base, so a state that the next call failed to put back
  // would show up as a leftover.
  Fill(other, 1, 9, 9, 3, 2, 0, 4, D3DTOP_DOTPRODUCT3, D3DTA_TFACTOR + 1);
  cache.ApplyMaterialStates(&other, nullptr);
  cache.ApplyMaterialStates(row.hasFirst ? &first : nullptr, row.hasSecond ? &second : nullptr);
  EXPECT_EQ(cache.GetRenderState(D3DRS_ALPHABLENDENABLE), row.blendEnable);
  // The factors have no effect while blending is off, so they are compared just for rows that turn
  // it on. The alpha function below is treated the same way.
  if (row.blendEnable) {
    EXPECT_EQ(cache.GetRenderState(D3DRS_SRCBLEND), row.srcBlend);
    EXPECT_EQ(cache.GetRenderState(D3DRS_DESTBLEND), row.destBlend);
  }
  EXPECT_EQ(cache.GetRenderState(D3DRS_ALPHATESTENABLE), row.alphaTest);
  if (row.alphaTest) {
    EXPECT_EQ(cache.GetRenderState(D3DRS_ALPHAFUNC), row.alphaFunc);
  }
  EXPECT_EQ(cache.GetRenderState(D3DRS_CULLMODE), row.cull);
  EXPECT_EQ(cache.GetRenderState(D3DRS_ZENABLE), row.zEnable);
  EXPECT_EQ(cache.CurrentProjectionLevel(), row.level);
  EXPECT_EQ(cache.GetTextureStageState(0, D3DTSS_COLOROP), row.colourOp);
  EXPECT_EQ(cache.GetTextureStageState(0, D3DTSS_COLORARG1), row.colourArg1);
  // Asks the device as well, since a cache that updated its own copy without sending the state
  // would pass the checks above.
  DWORD deviceValue = 0;
  device->GetRenderState(D3DRS_CULLMODE, &deviceValue);
  EXPECT_EQ(deviceValue, row.cull);
}
INSTANTIATE_TEST_SUITE_P(Rows, MaterialStatesTest, ::testing::ValuesIn(kMaterialRows),
                         [](const ::testing::TestParamInfo<MaterialRow>& info) { return std::string(info.param.name); });

TEST_F(StateCacheTest, FirstOnlyBumpMatrixSetsScaleAndOffset) {
  CBRG_UserShader shader;
  shader.m_EmbmMode = 1;
  shader.m_EmbmStage = 2;
  // Entries 0 and 3 are the diagonal of the 2 x 2 bump matrix. Entry 0 has to arrive in
  // BUMPENVMAT00 of the stage named by m_EmbmStage, not of stage 0.
  shader.m_BumpMatrix[0] = 1.5f;
  shader.m_BumpMatrix[3] = 1.5f;
  cache.ApplyMaterialStates(&shader, nullptr);
  EXPECT_EQ(cache.GetTextureStageState(2, D3DTSS_BUMPENVMAT00), FloatToDword(1.5f));
  EXPECT_EQ(cache.GetTextureStageState(2, D3DTSS_BUMPENVLSCALE), FloatToDword(8.0f));
}

}  // namespace
