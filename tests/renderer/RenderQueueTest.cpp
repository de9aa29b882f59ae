// The render queue on the recording device: layers, buckets, capacities, passes, matrices,
// program parameters, freeing after the frame and layer render states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/renderer/QueueTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace hx::test {
namespace {

// Runs whole frames through the renderer's queue on the recording device, then checks the recorded
// draws and calls, the frame statistics or the queue entries themselves. Each test item carries an
// id as the x of its first vertex, so DrawnIds turns the recorded draws back into an order to
// compare. Layers and stage-shader buckets exist only once a shader list is loaded, so tests that
// expect draws load the two shaders first, then submit between BeginFrame and EndFrame. Layer
// states, projection and render target are set before the frame, because the draws are made when
// it ends.
class RenderQueueTest : public QueueFixture {};

TEST_F(RenderQueueTest, LayerAboveCountSelectsLastLayer) {
  LoadTwoShaders();
  ASSERT_EQ(renderer.Queue().LayerCount(), kLayers);
  // Valid layers are 0 to 14 here, so 99 is clamped to kLayers - 1 instead of being refused or
  // leaving the selection unchanged.
  renderer.Queue().SetCurrentLayer(99);
  EXPECT_EQ(renderer.Queue().CurrentLayer(), 14);
}

TEST_F(RenderQueueTest, DrawsLayersInAscendingOrder) {
  LoadTwoShaders();
  Frame([&] {
    // Submission order is 3, 1, 2 on layers 2, 0, 1, so the expected 1, 2, 3 can come only from
    // walking the layers by index.
    renderer.Queue().SetCurrentLayer(2);
    renderer.Submit(Triangle(3));
    renderer.Queue().SetCurrentLayer(0);
    renderer.Submit(Triangle(1));
    renderer.Queue().SetCurrentLayer(1);
    renderer.Submit(Triangle(2));
  });
  EXPECT_EQ(DrawnIds(), (std::vector<float>{1, 2, 3}));
}

TEST_F(RenderQueueTest, GroupsItemsOfALayerByStageShader) {
  LoadTwoShaders();
  Frame([&] {
    renderer.Submit(Triangle(1, 1));
    renderer.Submit(Triangle(2, 0));
    renderer.Submit(Triangle(3, 1));
    renderer.Submit(Triangle(4, 0));
  });
  // Bucket 0 holds 2 and 4, bucket 1 holds 1 and 3. Buckets are drawn by shader index, and
  // submission order is kept inside each one.
  EXPECT_EQ(DrawnIds(), (std::vector<float>{2, 4, 1, 3}));
}

TEST_F(RenderQueueTest, DrawsOpaqueItemsThenTranslucentOnesBackToFront) {
  LoadTwoShaders();
  CBRG_UserShader glass;
  MakeTranslucent(&glass);
  Frame([&] {
    // The id doubles as the depth, and 5, 10, 1 is neither rising nor falling, so the expected 10,
    // 5, 1 needs a real sort, farthest first.
    for (float z : {5.0f, 10.0f, 1.0f}) {
      RenderItem item = Triangle(z, 0, z);
      item.userShader = &glass;
      renderer.Submit(item);
    }
    // Submitted last and with the higher stage shader, yet drawn first: opaque items of the layer
    // precede all of its translucent ones.
    renderer.Submit(Triangle(100, 1));
  });
  EXPECT_EQ(DrawnIds(), (std::vector<float>{100, 10, 5, 1}));
}

TEST_F(RenderQueueTest, OverrideShaderWithSortFlagMakesItemTranslucent) {
  LoadTwoShaders();
  CBRG_UserShader glass;
  MakeTranslucent(&glass);
  Frame([&] {
    // The override is cleared again before the frame ends, so the item must be classed as
    // translucent when it is submitted, not at the flush. As an opaque item, 1 would come first,
    // since its stage shader 0 precedes shader 1.
    renderer.SetOverrideShader(&glass);
    renderer.Submit(Triangle(1, 0, 1.0f));
    renderer.SetOverrideShader(nullptr);
    renderer.Submit(Triangle(2, 1));
  });
  EXPECT_EQ(DrawnIds(), (std::vector<float>{2, 1}));
}

TEST_F(RenderQueueTest, TakesAtMost3499ItemsAFrameUntilTheNextBegin) {
  LoadTwoShaders();
  // The vertices belong to the fixture and outlive the frames, so one item can be submitted
  // thousands of times.
  const RenderItem item = Triangle(7);
  Frame([&] {
    for (int i = 0; i < 3500; ++i) renderer.Submit(item);
  });
  EXPECT_EQ(Device()->Draws().size(), 3499u);
  // The statistics count submissions, not accepted items: 3499 are drawn and one is refused, but
  // 3500 are reported.
  EXPECT_EQ(renderer.Stats().items, 3500u);
  Device()->ClearDraws();
  // One draw and a count of 1 show that BeginFrame resets both the room in the queue and the
  // counter after an overfull frame.
  Frame([&] { renderer.Submit(item); });
  EXPECT_EQ(Device()->Draws().size(), 1u);
  EXPECT_EQ(renderer.Stats().items, 1u);
  // Refused items keep raising the count that the frame statistics report.
  Device()->ClearDraws();
  Frame([&] {
    for (int i = 0; i < 3600; ++i) renderer.Submit(item);
  });
  EXPECT_EQ(Device()->Draws().size(), 3499u);
  EXPECT_EQ(renderer.Stats().items, 3600u);
}

TEST_F(RenderQueueTest, TakesAtMost4999ObjectsAFrame) {
  LoadTwoShaders();
  CBRG_RenderObject object;
  object.m_Item = Triangle(9);
  Frame([&] {
    // Objects have a limit of their own. 4999 draws are more than the 3499 that the item limit
    // would let through.
    for (int i = 0; i < 5000; ++i) renderer.SubmitObject(&object);
  });
  EXPECT_EQ(Device()->Draws().size(), 4999u);
  EXPECT_EQ(renderer.Stats().objects, 5000u);
  Device()->ClearDraws();
  Frame([&] {
    for (int i = 0; i < 5100; ++i) renderer.SubmitObject(&object);
  });
  EXPECT_EQ(Device()->Draws().size(), 4999u);
  EXPECT_EQ(renderer.Stats().objects, 5100u);
}

TEST_F(RenderQueueTest, ObjectsHaveTheirUserShaderAppliedAtTheFlush) {
  LoadTwoShaders();
  CBRG_UserShader sphere;
  sphere.m_VfxMode = 5;  // sphere map: a texture matrix for stage 1
  MakeTranslucent(&sphere);
  CBRG_RenderObject shiny;
  // Submitted before the opaque object, so drawing it second shows that the sort flag of its user
  // shader is honoured for objects too.
  shiny.m_Item = Triangle(5, 0, 2.0f);
  shiny.m_Item.userShader = &sphere;
  CBRG_RenderObject plain;
  plain.m_Item = Triangle(6, 0, 1.0f);
  Frame([&] {
    renderer.SubmitObject(&shiny);
    renderer.SubmitObject(&plain);
  });
  EXPECT_EQ(DrawnIds(), (std::vector<float>{6, 5}));  // the sorted one after the opaque one
  // Entries stay in submission order whatever the draw order, so objects[0] is the shiny one. They
  // can still be read after the frame has ended.
  const CBRG_Matrix* stage1 = renderer.Frame().objects[0].textureMatrices[1];
  ASSERT_NE(stage1, nullptr);
  // A sphere map scales the y of the normal by -0.5 to bring -1..1 into texture range with v
  // pointing down. The plain object keeps an identity matrix, hence 1.0 below.
  EXPECT_EQ(stage1->m[1][1], -0.5f);
  EXPECT_EQ(renderer.Frame().objects[1].textureMatrices[1]->m[1][1], 1.0f);
}

TEST_F(RenderQueueTest, ItemWithStageShaderOutOfRangeIsNeverDrawnAndItsDataFreed) {
  LoadTwoShaders();
  // Two shaders are loaded, with indices 0 and 1, so 2 is the first index out of range.
  RenderItem item = Triangle(1, 2);
  item.vertexData = std::malloc(3 * sizeof(StandardVertex));  // the queue owns it now (ASan checks)
  item.freeAfterFrame = 1;
  Frame([&] { renderer.Submit(item); });
  EXPECT_TRUE(Device()->Draws().empty());
}

TEST_F(RenderQueueTest, FreesVertexAndIndexDataAfterTheFrame) {
  LoadTwoShaders();
  Frame([&] {
    // One item has vertices only, the other has indices as well, so both kinds of draw go through
    // the release.
    for (bool indexed : {false, true}) {
      RenderItem item = Triangle(1);
      // The queue releases this block itself, so it must come from malloc and not from the
      // fixture's vector, which frees its own memory.
      void* vertices = std::malloc(3 * sizeof(StandardVertex));
      std::memcpy(vertices, item.vertexData, 3 * sizeof(StandardVertex));
      item.vertexData = vertices;
      if (indexed) {
        item.indexData = static_cast<uint16_t*>(std::malloc(3 * sizeof(uint16_t)));
        for (uint16_t i = 0; i < 3; ++i) item.indexData[i] = i;
        item.indexCount = 3;
      }
      item.freeAfterFrame = 1;
      renderer.Submit(item);
    }
  });
  EXPECT_EQ(Device()->Draws().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    // The pointers are cleared as well as released, so an entry read after the frame does not
    // point at freed memory.
    EXPECT_EQ(renderer.Frame().items[i].item.vertexData, nullptr);
    EXPECT_EQ(renderer.Frame().items[i].item.indexData, nullptr);
  }
}

TEST_F(RenderQueueTest, EntriesTakeTheLastPushedMatricesAndIdentityBeforeAnyPush) {
  LoadTwoShaders();
  renderer.BeginFrame(0, 0);
  renderer.Submit(Triangle(1));
  CBRG_Matrix moved;
  // Matrices use row vectors, so the translation 1, 2, 3 sits in m[3][0] to m[3][2]. The checks
  // below read those cells.
  moved.SetTranslation(1, 2, 3);
  // A push affects only later submissions: the first item keeps the identity although the flush
  // has not happened yet.
  renderer.PushWorldMatrix(moved);
  renderer.PushTextureMatrix(2, moved);
  renderer.Submit(Triangle(2));
  const RenderQueueEntry& first = renderer.Frame().items[0];
  const RenderQueueEntry& second = renderer.Frame().items[1];
  EXPECT_EQ(first.worldMatrix->m[3][0], 0.0f);
  EXPECT_EQ(first.worldMatrix->m[0][0], 1.0f);
  EXPECT_EQ(second.worldMatrix->m[3][1], 2.0f);
  EXPECT_EQ(second.textureMatrices[2]->m[3][2], 3.0f);
  // Stages are independent. The push went to stage 2, so stage 0 of the same entry is still the
  // identity.
  EXPECT_EQ(second.textureMatrices[0]->m[3][2], 0.0f);
  renderer.EndFrame(0.0f);
}

TEST_F(RenderQueueTest, EntryWithoutPushedParametersRefersToNoRecord) {
  LoadTwoShaders();
  renderer.BeginFrame(0, 0);
  renderer.Submit(Triangle(1));
  renderer.PushVertexProgramParams(1, 2, 3, 4, 5);
  const float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  // Only the address of the colour is queued, as the check on words[0] shows, so the array has to
  // stay alive until EndFrame.
  renderer.QueuePixelShaderConstant(colour, 0, 0, 0, 0);
  renderer.Submit(Triangle(2));
  EXPECT_EQ(renderer.Frame().items[0].vertexParams, nullptr);
  EXPECT_EQ(renderer.Frame().items[0].pixelParams, nullptr);
  ASSERT_NE(renderer.Frame().items[1].vertexParams, nullptr);
  EXPECT_EQ(renderer.Frame().items[1].vertexParams->words[4], 5u);
  EXPECT_EQ(reinterpret_cast<const float*>(renderer.Frame().items[1].pixelParams->words[0]), colour);
  renderer.EndFrame(0.0f);
  // The next frame starts with empty arrays again.
  renderer.BeginFrame(0, 0);
  renderer.Submit(Triangle(3));
  // Parameters pushed in the previous frame do not carry over, so an item submitted before any new
  // push has no record again.
  EXPECT_EQ(renderer.Frame().items[0].vertexParams, nullptr);
  renderer.EndFrame(0.0f);
}

TEST_F(RenderQueueTest, TranslucentSortIsSoundForDepthsCloserThanItsResolution) {
  LoadTwoShaders();
  CBRG_UserShader glass;
  MakeTranslucent(&glass);
  renderer.BeginFrame(0, 0);
  for (int i = 0; i < 3000; ++i) {
    // Seven depths, 0.00001 apart, repeat over 3000 items, so the list is full of ties and near
    // ties. Treating close depths as equal would be inconsistent: neighbours would match while the
    // first and seventh might not, and a sort cannot rely on that.
    RenderItem item = Triangle(static_cast<float>(i), 0, 5.0f + static_cast<float>(i % 7) * 0.00001f);
    item.userShader = &glass;
    renderer.Submit(item);
  }
  CBRG_EntryArray& list = renderer.Queue().TranslucentList(0);
  // Sorted here directly so that the list can be inspected before EndFrame draws it.
  renderer.SortByViewDepth(list);
  // Greater or equal, since items with the same depth may stand in either order.
  for (uint32_t i = 1; i < list.Count(); ++i) EXPECT_GE(list[i - 1]->viewDepth, list[i]->viewDepth);
  renderer.EndFrame(0.0f);
  EXPECT_EQ(Device()->Draws().size(), 3000u);
}

TEST_F(RenderQueueTest, DropsItemsOfALayerOutOfRange) {
  // The shaders are left unloaded on purpose. The layer count is then zero, and even the default
  // layer is out of range.
  renderer.BeginFrame(0, 0);
  renderer.Submit(Triangle(1));  // no stage shaders, no layers yet
  renderer.EndFrame(0.0f);
  EXPECT_TRUE(Device()->Draws().empty());
}

// ---- Layer states -------------------------------------------------------------------------

struct LayerStateRow {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*fill)(LayerRenderStates*);
  std::vector<std::string> expected;  // calls that must appear, in order
  std::vector<std::string> absent = {};  // beginnings of calls that must not appear
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Failures then show the row's name instead of raw bytes.
void PrintTo(const LayerStateRow& row, std::ostream* os) { *os << row.name; }

// In these rows a mode of 1 applies a setting and 2 turns it off, while a separate field holds the
// value. The numbers in the expected texts are Direct 3D render state indices.
const LayerStateRow kLayerStateRows[] = {
    {"LightingOffSkipsLights",
     [](LayerRenderStates* s) {
       // Lighting off overrides the single lights: slot 0 asks to be on and slot 1 to be off, yet
       // neither may cause a light call.
       s->lightingMode = 2;
       s->lightModes[0] = 1;
       s->lights[0].Type = D3DLIGHT_POINT;
       s->lights[0].Range = 5.0f;
       s->lightModes[1] = 2;
     },
     {},
     {"SetLight(", "LightEnable(", "SetRenderState(137, 1)"}},
    {"LightingOnSetsAndEnablesLights",
     [](LayerRenderStates* s) {
       s->lightingMode = 1;
       s->lightModes[1] = 1;
       s->lights[1].Type = D3DLIGHT_POINT;
       s->lights[1].Range = 5.0f;
     },
     {"SetRenderState(137, 1)", "LightEnable(1, 1)"}},
    {"FogWithRange",
     [](LayerRenderStates* s) {
       // Colour and range have modes of their own besides the fog switch, so each must be set for
       // its values to reach the device. Start and end are recorded as floats, hence the f in the
       // texts.
       s->fogMode = 1;
       s->fogColourMode = 1;
       s->fogColour = 0xFF112233;
       s->fogRangeMode = 1;
       s->fogVertexMode = 3;
       s->fogStart = 10.0f;
       s->fogEnd = 20.0f;
     },
     {"SetRenderState(28, 1)", "SetRenderState(34, 0xFF112233)", "SetRenderState(140, 3)",
      "SetRenderState(36, 10f)", "SetRenderState(37, 20f)"}},
    {"DepthOffIgnoresWrite",
     [](LayerRenderStates* s) {
       // With depth testing off, the write mode is not sent at all, not even as a disabling call.
       s->depthMode = 2;
       s->depthWriteMode = 2;
     },
     {"SetRenderState(7, 0)"},
     {"SetRenderState(14, "}},
    {"StencilValues",
     [](LayerRenderStates* s) {
       s->stencilMode = 1;
       // Gives 2 to 8, all different, so a swapped slot would show: stencilValues[0] = 2 goes to
       // state 53 and stencilValues[6] = 8 to state 59.
       for (int i = 0; i < 7; ++i) s->stencilValues[i] = 2 + i;
     },
     {"SetRenderState(52, 1)", "SetRenderState(53, 2)", "SetRenderState(54, 3)", "SetRenderState(55, 4)",
      "SetRenderState(56, 5)", "SetRenderState(57, 6)", "SetRenderState(58, 7)", "SetRenderState(59, 8)"}},
    {"CullAndAmbient",
     [](LayerRenderStates* s) {
       s->ambientMode = 1;
       s->ambient = 0xFF808080;
       // cullModeMode decides whether the state is set, and cullMode is the value sent.
       s->cullModeMode = 1;
       s->cullMode = 1;
     },
     {"SetRenderState(139, 0xFF808080)", "SetRenderState(22, 1)"}},
};

// Each row gets a fresh fixture and so a new renderer, which keeps the states of one row out of
// the next.
class LayerStateTest : public QueueFixture, public ::testing::WithParamInterface<LayerStateRow> {};

TEST_P(LayerStateTest, SetsTheGivenStatesInOrder) {
  LoadTwoShaders();
  // The states must be filled after the shaders are loaded, since layer 0 does not exist before
  // that.
  GetParam().fill(renderer.Queue().LayerStates(0));
  // Drops the calls made during setup, so that only those of the frame are searched.
  Device()->ClearCalls();
  Frame([&] { renderer.Submit(Triangle(1)); });
  const std::vector<std::string> calls = Device()->CallTexts({"SetRenderState", "SetLight", "LightEnable"});
  auto at = calls.begin();
  for (const std::string& wanted : GetParam().expected) {
    // Each search starts at the previous match, so the expected calls must appear in this order,
    // with other calls allowed between them.
    at = std::find(at, calls.end(), wanted);
    ASSERT_NE(at, calls.end()) << wanted << " in " << ::testing::PrintToString(calls);
  }
  for (const std::string& unwanted : GetParam().absent) {
    // rfind with position 0 can match only at the start of the text, which makes this a prefix
    // test.
    for (const std::string& call : calls) EXPECT_NE(call.rfind(unwanted, 0), 0u) << call;
  }
}

// GoogleTest builds the test names from these strings, so row names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LayerStateTest, ::testing::ValuesIn(kLayerStateRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed BeginScene draws nothing, and the frame's items do not come back in the next one.
TEST_F(RenderQueueTest, FailedBeginSceneDrawsNothingAndEmptiesTheQueue) {
  LoadTwoShaders();
  Device()->FailCall("BeginScene", E_FAIL);
  Frame([&] {
    renderer.Submit(Triangle(1));
    renderer.Submit(Triangle(2));
  });
  EXPECT_TRUE(Device()->Draws().empty());
  Frame([&] { renderer.Submit(Triangle(3)); });
  // Items 1 and 2 would appear before 3 if the failed frame had left them queued.
  EXPECT_EQ(DrawnIds(), (std::vector<float>{3}));
}

// Each layer draws with its own projection level; levels past 9 or below 0 act as 9.
TEST_F(RenderQueueTest, EachLayerDrawsWithItsProjectionLevel) {
  LoadTwoShaders();
  ASSERT_EQ(renderer.SetProjection(1.0f, 1.0f, 100.0f), S_OK);
  // Level 3 is used as it is, while 12 and -1 both fall back to 9, one from each side of the
  // range.
  const int levels[3] = {3, 12, -1};
  for (int layer = 0; layer < 3; ++layer) renderer.Queue().LayerStates(layer)->projectionLevel = levels[layer];
  std::vector<float> nearTerms;
  // The projection is read at the moment of each draw. After the frame only the last one set would
  // be left on the device.
  Device()->SetDrawObserver([&](const DrawRecord&) {
    D3DMATRIX projection{};
    Device()->GetTransform(D3DTS_PROJECTION, &projection);
    // In a perspective matrix this cell depends on the near and far planes, so it tells the levels
    // apart.
    nearTerms.push_back(projection.m[3][2]);
  });
  Frame([&] {
    for (int layer = 0; layer < 3; ++layer) {
      renderer.Queue().SetCurrentLayer(layer);
      renderer.Submit(Triangle(static_cast<float>(layer + 1)));
    }
    // Layer 0 with level 3 is current when the frame ends, so draws that took the level of the
    // current layer would all show level 3.
    renderer.Queue().SetCurrentLayer(0);
  });
  // The observer refers to locals of this test, so it is removed before they go out of scope.
  Device()->SetDrawObserver(nullptr);
  const CBRG_Matrix* projection = renderer.StateCache().m_Projection;
  EXPECT_EQ(nearTerms, (std::vector<float>{projection[3].m[3][2], projection[9].m[3][2], projection[9].m[3][2]}));
  // Guards the comparison above, which would prove nothing if both levels had the same term.
  EXPECT_NE(projection[3].m[3][2], projection[9].m[3][2]);
}

TEST_F(RenderQueueTest, LayerViewportIsNotAppliedWhileARenderTargetIsCurrent) {
  LoadTwoShaders();
  LayerRenderStates* states = renderer.Queue().LayerStates(0);
  states->viewportMode = 1;
  states->viewport = {1, 2, 30, 40, 0.0f, 1.0f};
  RenderTargetRecord target;
  target.width = target.height = 32;
  target.colourFormat = D3DFMT_A8R8G8B8;
  target.depthFormat = D3DFMT_D24X8;
  target.flags = RenderTargetRecord::kCreateColour | RenderTargetRecord::kCreateDepth;
  ASSERT_EQ(renderer.CreateRenderTarget(&target, 1), S_OK);
  ASSERT_EQ(renderer.SetRenderTarget(&target), S_OK);
  // Setting the target may itself set a viewport, so earlier calls are dropped and only those of
  // the frame count.
  Device()->ClearCalls();
  Frame([&] { renderer.Submit(Triangle(1)); });
  EXPECT_EQ(Device()->CountCalls("SetViewport"), 0u);
  renderer.RestoreRenderTarget();
  Device()->ClearCalls();
  Frame([&] { renderer.Submit(Triangle(1)); });
  // The same layer state takes effect once the target is restored: it was skipped for that frame,
  // not discarded.
  EXPECT_EQ(Device()->CountCalls("SetViewport"), 1u);
  renderer.ReleaseRenderTarget(&target, 1);
}

TEST_F(RenderQueueTest, ScreenTransformMapsTheViewCentreToTheViewportCentre) {
  // The angle is 90 degrees, so half the view height equals the distance: 10 units at depth 10.
  ASSERT_EQ(renderer.SetProjection(1.5707963f, 0.1f, 100.0f), S_OK);
  CBRG_Matrix view;
  view.SetTranslation(0, 0, 5);
  renderer.SetViewMatrix(view);
  const CBRG_Matrix screen = renderer.ScreenTransform();
  // The world point (0, 0, 5) lies 10 units ahead on the view axis; (10, 0, 5) at its right edge.
  auto project = [&](float x, float y, float z, float* out) {
    // Row vector times matrix. The result must be divided by w to give pixels.
    const float w = x * screen.m[0][3] + y * screen.m[1][3] + z * screen.m[2][3] + screen.m[3][3];
    for (int i = 0; i < 2; ++i) out[i] = (x * screen.m[0][i] + y * screen.m[1][i] + z * screen.m[2][i] + screen.m[3][i]) / w;
  };
  float centre[2], edge[2];
  project(0, 0, 5, centre);
  // 10 * 640 / 480 is about 13.33. Scaled by 480 / 640 it is 10 again, equal to the depth, which
  // is the right edge.
  project(10 * 640.0f / 480.0f, 0, 5, edge);  // x is scaled by height / width
  const D3DVIEWPORT9& viewport = renderer.Viewport();
  EXPECT_NEAR(centre[0], viewport.Width * 0.5f, 0.01f);
  EXPECT_NEAR(centre[1], viewport.Height * 0.5f, 0.01f);
  EXPECT_NEAR(edge[0], viewport.Width, 0.05f);
}

// ---- Quads in a row --------------------------------------------------------------------

class QuadRunTest : public QueueFixture {
 protected:
  // A strip of four vertices whose first x is `id`.
  RenderItem Quad(float id) {
    std::vector<StandardVertex>& v = m_Vertices.emplace_back(4);
    std::memset(v.data(), 0, v.size() * sizeof(StandardVertex));
    for (int i = 0; i < 4; ++i) {
      // i / 2 gives the column and i % 2 the row, so the corners (0,0), (0,1), (1,0), (1,1) form a
      // unit square in strip order, shifted by id.
      v[i].position[0] = id + static_cast<float>(i / 2);
      v[i].position[1] = static_cast<float>(i % 2);
    }
    RenderItem item;
    item.primitiveType = D3DPT_TRIANGLESTRIP;
    item.vertexData = v.data();
    item.vertexCount = 4;
    item.primitiveCount = 2;
    return item;
  }
  struct Drawn {
    D3DPRIMITIVETYPE type;
    UINT primitives;
    // Lets EXPECT_EQ compare whole vectors of draws.
    bool operator==(const Drawn&) const = default;
  };
  std::vector<Drawn> DrawnKinds() const {
    std::vector<Drawn> kinds;
    for (const DrawRecord& d : Device()->Draws()) kinds.push_back({d.type, d.primitiveCount});
    return kinds;
  }
};

TEST_F(QuadRunTest, QuadsOfOneStateInARowGoToTheDeviceAsOneListAndAnyChangeStartsAnother) {
  LoadTwoShaders();
  D3DMATERIAL9 shiny{};
  // Points supplies two vertices with the id 50. Changing the type and count turns them into a
  // single line.
  RenderItem line = Points(2, 50.0f);
  line.primitiveType = D3DPT_LINELIST;
  line.primitiveCount = 1;
  Frame([&] {
    for (float id : {1.0f, 2.0f, 3.0f}) renderer.Submit(Quad(id));
    RenderItem own = Quad(4);
    // The material only has to differ from that of the neighbours, which have none. It must live
    // until the frame ends.
    own.material = &shiny;  // another state
    renderer.Submit(own);
    renderer.Submit(Quad(5));
    renderer.Submit(Quad(6));
    renderer.Submit(line);
    renderer.Submit(Quad(7));
  });
  // Quads 1 to 3 merge into one list of 6 triangles, and 5 and 6 into one of 4. Quads 4 and 7 have
  // no neighbour of the same state and stay strips of 2.
  EXPECT_EQ(DrawnKinds(), (std::vector<Drawn>{{D3DPT_TRIANGLELIST, 6},
                                              {D3DPT_TRIANGLESTRIP, 2},
                                              {D3DPT_TRIANGLELIST, 4},
                                              {D3DPT_LINELIST, 1},
                                              {D3DPT_TRIANGLESTRIP, 2}}));
  // In submission order: each run starts with its first quad.
  EXPECT_EQ(DrawnIds(), (std::vector<float>{1, 4, 5, 50, 7}));
  // The statistics count what was submitted, not the merged draws: seven quads of 2 triangles and
  // 4 vertices plus the line give 15 primitives and 30 vertices.
  EXPECT_EQ(renderer.Frame().stats.primitives, 2u * 7u + 1u);
  EXPECT_EQ(renderer.Frame().stats.vertices, 4u * 7u + 2u);
}

}  // namespace
}  // namespace hx::test
