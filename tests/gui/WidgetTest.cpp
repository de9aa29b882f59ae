// Widget base: what it queues and in which order, colours, blinking, anchors, hit tests,
// event order and the tooltip step on a test clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/Button.h"
#include "gui/Panel.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"
#include "renderer/Renderer.h"
#include "tests/gui/GuiTestSupport.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

// A panel at the quad with full texture coordinates and an x marker in its colour's blue.
std::unique_ptr<CGUI_Widget> Panel(CBRG_Renderer* renderer, float x0, float y0, float x1, float y1, bool textured = true) {
  // Tests tell queued panels apart by their left edge, so panels in one test need different x0
  // values. With textured false the panel gets no texture coordinates and does not queue its own
  // quad, though it still draws what it holds and takes input.
  auto panel = std::make_unique<CGUI_Panel>();
  panel->Setup(renderer, MakeQuad(x0, y0, x1, y1));
  if (textured) panel->SetTexCoords(FullTexCoords());
  return panel;
}

using WidgetDrawTest = GuiFixture;

TEST_F(WidgetDrawTest, QueuesOneTexturedStripWithCornerColoursAndCoordinates) {
  TextureRecord* texture = SolidTexture("pic.tga", 0xffffffff);
  auto widget = Panel(&renderer, 10, 20, 109, 69);
  widget->SetPicture(texture, nullptr);
  widget->SetColour(0xff00ff00);
  const auto& draws = DrawFrame(widget.get());
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(draws[0].primitiveCount, 2u);
  EXPECT_EQ(draws[0].fvf, 0x144u);
  // A vertex is 28 bytes: four floats for x, y, z and rhw, four bytes of colour, and two floats
  // for u and v.
  EXPECT_EQ(draws[0].stride, 28u);
  EXPECT_FALSE(draws[0].textures[0].empty());
  const std::vector<GUIVertex> v = Vertices(draws[0]);
  ASSERT_EQ(v.size(), 4u);
  // Rows are x, y, u, v in strip order: top left, top right, bottom left, bottom right. Positions
  // reach the device exactly as set up, with no half-pixel shift, and vertex 3 is the corner
  // opposite vertex 0, which other tests rely on.
  const float expected[4][4] = {{10, 20, 0, 0}, {109, 20, 1, 0}, {10, 69, 0, 1}, {109, 69, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]);
    EXPECT_EQ(v[i].y, expected[i][1]);
    EXPECT_EQ(v[i].u, expected[i][2]);
    EXPECT_EQ(v[i].v, expected[i][3]);
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].colour, 0xff00ff00u);
  }
}

TEST_F(WidgetDrawTest, UntexturedWidgetStillDrawsPartsLayersOutlineAndChildrenInOrder) {
  // The widget has no texture coordinates, so its own quad is missing from the five shapes. The x
  // values 1 to 4 mark the first part, the second part, the layer and the child.
  auto widget = Panel(&renderer, 0, 0, 99, 99, false);
  widget->AddPart(Panel(&renderer, 1, 0, 5, 5));
  widget->AddPart(Panel(&renderer, 2, 0, 5, 5));
  widget->AddLayer(Panel(&renderer, 3, 0, 5, 5));
  widget->AddChild(Panel(&renderer, 4, 0, 5, 5));
  widget->ShowOutline();
  const auto shapes = Shapes(DrawFrame(widget.get()));
  ASSERT_EQ(shapes.size(), 5u);
  // Parts from the last to the first, then layers, the outline and the children.
  EXPECT_EQ(shapes[0].vertices[0].x, 2.0f);
  EXPECT_EQ(shapes[1].vertices[0].x, 1.0f);
  EXPECT_EQ(shapes[2].vertices[0].x, 3.0f);
  EXPECT_EQ(shapes[3].type, D3DPT_LINELIST);
  // Four separate line segments with two vertices each go round the quad; the first one ends at
  // the right edge, x = 99.
  ASSERT_EQ(shapes[3].vertices.size(), 8u);
  EXPECT_EQ(shapes[3].vertices[1].x, 99.0f);
  EXPECT_EQ(shapes[4].vertices[0].x, 4.0f);
}

TEST_F(WidgetDrawTest, UntexturedWidgetStillTakesInput) {
  RecordingListener listener;
  auto widget = Panel(&renderer, 0, 0, 99, 99, false);
  widget->SetId(7);
  widget->SetListener(&listener);
  EXPECT_EQ(widget->HitTest(50, 50), widget.get());
  widget->InputLButtonDown(50, 50);
  // Calling the input method directly goes past the manager, so no focus event comes before the
  // press, unlike in the button test further down.
  EXPECT_EQ(listener.CodesOf(7), (std::vector<int32_t>{GUI_EV_LBUTTONDOWN}));
}

TEST_F(WidgetDrawTest, DisabledWidgetsAreGreyExceptTextBoxes) {
  auto panel = Panel(&renderer, 0, 0, 9, 9);
  panel->SetColour(0xff0000ff);
  panel->SetEnabled(0);
  // Grey replaces the widget's colour completely instead of darkening it: the blue that was set
  // leaves no trace.
  EXPECT_EQ(Vertices(DrawFrame(panel.get())[0])[0].colour, 0xff808080u);
  CGUI_TextBox box;
  box.Setup(&renderer, MakeQuad(0, 0, 9, 9));
  box.SetTexCoords(FullTexCoords());
  box.SetColour(0xff0000ff);
  box.SetEnabled(0);
  // A disabled text box is drawn white, neither grey nor the blue that was set.
  EXPECT_EQ(Vertices(DrawFrame(&box)[0])[0].colour, 0xffffffffu);
}

struct BlinkCase {
  uint32_t tick;
  uint32_t colour;
};
class WidgetBlinkTest : public GuiFixture, public ::testing::WithParamInterface<BlinkCase> {};

TEST_P(WidgetBlinkTest, ShowsBlinkColourUpToHalfASecond) {
  // The clock is fixed before blinking starts and does not move, so the start and the drawing
  // happen at the same tick.
  GuiTestClock clock(GetParam().tick);
  auto panel = Panel(&renderer, 0, 0, 9, 9);
  panel->SetColour(0xff0000ff);
  panel->SetBlinkColour(0xffff0000);
  panel->StartBlink();
  EXPECT_EQ(Vertices(DrawFrame(panel.get())[0])[0].colour, GetParam().colour);
}
// The phase comes from the tick within its second, not from the moment blinking started. 7500 and
// 8000 give 500 and 0, which show the blink colour; 7501 and 8999 give 501 and 999, which show the
// widget's own. The upper bound of 500 is included.
INSTANTIATE_TEST_SUITE_P(Ticks, WidgetBlinkTest,
                         ::testing::ValuesIn(std::vector<BlinkCase>{{7500, 0xffff0000}, {7501, 0xff0000ff},
                                                                    {8000, 0xffff0000}, {8999, 0xff0000ff}}));

TEST_F(WidgetDrawTest, GroupDrawsOnlyChildrenAndHiddenDrawsNothing) {
  auto group = Panel(&renderer, 0, 0, 9, 9);
  // As a group the panel no longer queues its own quad, although it has texture coordinates, so
  // the single draw is the child's. Hiding the group afterwards removes the child from the frame
  // as well.
  group->SetGroup(1);
  group->AddChild(Panel(&renderer, 4, 0, 5, 5));
  ASSERT_EQ(DrawFrame(group.get()).size(), 1u);
  EXPECT_EQ(Vertices(DrawFrame(group.get())[0])[0].x, 4.0f);
  group->SetVisible(0);
  EXPECT_TRUE(DrawFrame(group.get()).empty());
}

TEST_F(WidgetDrawTest, RenderItemReplacesTheQuadAndTakesTheGivenShader) {
  auto panel = Panel(&renderer, 0, 0, 9, 9);
  GUIVertex line[2];
  line[0].x = 42.0f;
  RenderItem item;
  item.primitiveType = D3DPT_LINELIST;
  item.vertexData = line;
  item.vertexCount = 2;
  item.primitiveCount = 1;
  item.vertexFormat = 0x144;
  item.stride = 28;
  item.stageShader = 7;
  // The item points at the local vertex array, and both live until the drawing below is done. It
  // takes the place of the panel's strip, which is why exactly one draw is expected.
  panel->SetRenderItem(&item);
  const auto& draws = DrawFrame(panel.get());
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].type, D3DPT_LINELIST);
  EXPECT_EQ(Vertices(draws[0])[0].x, 42.0f);
}

// ---- Anchors ----------------------------------------------------------------------------------

struct AnchorCase {
  // Also serves as the test's name suffix, so it may hold only letters, digits and underscores.
  const char* name;
  int32_t screenW, screenH;
  uint32_t flags;
  float in[4];   // x0, y0, x1, y1
  float out[4];
};

class WidgetAnchorTest : public GuiFixture, public ::testing::WithParamInterface<AnchorCase> {
 protected:
  // Leaves out the usual start of the fixture, because the screen size comes from the parameter
  // and the test body starts the screen itself.
  void SetUp() override {}
};

TEST_P(WidgetAnchorTest, PlacesOnceAtFirstLayout) {
  const AnchorCase& c = GetParam();
  StartScreen(c.screenW, c.screenH);
  CGUI_Widget root;
  root.SetGroup(1);
  CGUI_Widget* w = root.AddChild(Panel(&renderer, c.in[0], c.in[1], c.in[2], c.in[3]));
  w->SetAnchorFlags(c.flags);
  // The first layout applies the anchor flags and clears them, so the position is worked out once.
  // Later layouts find no flags and leave a moved widget where it is.
  root.UpdatePosition(nullptr, 0);
  const GUIQuad& q = w->GetQuad();
  EXPECT_FLOAT_EQ(q.v[0].x, c.out[0]);
  EXPECT_FLOAT_EQ(q.v[0].y, c.out[1]);
  EXPECT_FLOAT_EQ(q.v[3].x, c.out[2]);
  EXPECT_FLOAT_EQ(q.v[3].y, c.out[3]);
  EXPECT_EQ(w->GetAnchorFlags(), 0u);
  // Not again: a move sticks through later layouts.
  w->MoveTo(5, 6);
  root.UpdatePosition(nullptr, 0);
  EXPECT_EQ(w->GetQuad().v[0].x, 5.0f);
  EXPECT_EQ(w->GetQuad().v[0].y, 6.0f);
}

// Scaling starts from an 800 x 600 layout with inclusive edges, so the far edge is scaled as one
// past its pixel: at width 1024, 100 becomes 128 and 199 becomes (199 + 1) * 1.28 = 256. Height
// works alike, 199 becoming 400 at 1200. Right and bottom anchoring keep the size and end on the
// last pixel, 639 and 479. Centring gives (640 - 100) / 2 - 1 = 269. Scaling in x overrides the
// right anchor and horizontal centring.
INSTANTIATE_TEST_SUITE_P(
    Flags, WidgetAnchorTest,
    ::testing::ValuesIn(std::vector<AnchorCase>{
        {"RightBottom", 640, 480, 0x02 | 0x08, {0, 0, 99, 49}, {540, 430, 639, 479}},
        {"LeftTop", 640, 480, 0x01 | 0x04, {30, 40, 129, 89}, {0, 0, 99, 49}},
        {"ScaleWholeWidth", 1024, 768, 0x20, {0, 10, 799, 20}, {0, 10, 1024, 20}},
        {"ScaleSpan", 1024, 768, 0x20, {100, 10, 199, 20}, {128, 10, 256, 20}},
        {"ScaleWinsOverRight", 1024, 768, 0x20 | 0x02, {100, 10, 199, 20}, {128, 10, 256, 20}},
        {"Centre", 640, 480, 0x10, {0, 0, 99, 49}, {269, 214, 368, 263}},
        {"CentreWithScaledX", 1024, 768, 0x10 | 0x20, {100, 0, 199, 49}, {128, 358, 256, 407}},
        {"ScaleHeight", 800, 1200, 0x40, {0, 100, 9, 199}, {0, 200, 9, 400}},
        {"ScaleWholeHeight", 800, 1200, 0x40, {0, 0, 9, 599}, {0, 0, 9, 1200}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetDrawTest, ChildrenFollowTheirParentsMove) {
  auto parent = Panel(&renderer, 10, 10, 109, 109);
  CGUI_Widget* child = parent->AddChild(Panel(&renderer, 20, 30, 29, 39));
  parent->MoveTo(110, 10);
  // Children hold screen positions, not offsets from the parent, so a move has to be passed down:
  // the parent goes from x 10 to 110, and the child's 20 becomes 120 while its y stays.
  EXPECT_EQ(child->GetQuad().v[0].x, 120.0f);
  EXPECT_EQ(child->GetQuad().v[3].y, 39.0f);
}

// ---- Hit tests ----------------------------------------------------------------------------------

enum class HitChange { None, HideB, DisableA, TransparentB, DisableRoot };
struct HitCase {
  const char* name;
  HitChange change;
  int32_t x, y;
  const char* expected;  // "A", "A1", "B", "" for none
};

class WidgetHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(WidgetHitTest, FindsTheTopmostEnabledWidget) {
  const HitCase& c = GetParam();
  CGUI_Widget root;
  // The group's own quad is only 10 x 10, and the tested points lie outside it. Finding children
  // there shows that a group does not limit hits to its quad.
  root.Setup(nullptr, MakeQuad(0, 0, 10, 10));
  root.SetGroup(1);
  // No renderer is needed, since nothing is drawn in these tests.
  auto make = [](float x0, float y0, float x1, float y1) {
    auto w = std::make_unique<CGUI_Panel>();
    w->Setup(nullptr, MakeQuad(x0, y0, x1, y1));
    return w;
  };
  // A covers 20 to 60 and B 40 to 80 on both axes, so they overlap from 40 to 60; A1 lies inside
  // A, clear of B.
  CGUI_Widget* a = root.AddChild(make(20, 20, 60, 60));
  CGUI_Widget* a1 = a->AddChild(make(25, 25, 30, 30));
  CGUI_Widget* b = root.AddChild(make(40, 40, 80, 80));
  if (c.change == HitChange::HideB) b->SetVisible(0);
  if (c.change == HitChange::DisableA) a->SetEnabled(0);
  if (c.change == HitChange::TransparentB) b->SetMouseTransparent(1);
  if (c.change == HitChange::DisableRoot) root.SetEnabled(0);
  CGUI_Widget* hit = root.HitTest(c.x, c.y);
  // An unexpected widget, such as the root itself, becomes "?" so that it cannot pass for no hit
  // at all.
  const std::string name = hit == a ? "A" : hit == a1 ? "A1" : hit == b ? "B" : hit ? "?" : "";
  EXPECT_EQ(name, c.expected);
}

// The later child is on top, and edges belong to the widget: (60, 20) is A's corner. Visibility
// plays no part, so a hidden B still takes the hit. Disabling a widget takes its whole subtree out
// of the search, while a mouse-transparent one lets the point through to what lies beneath.
INSTANTIATE_TEST_SUITE_P(
    Points, WidgetHitTest,
    ::testing::ValuesIn(std::vector<HitCase>{
        {"OverlapLaterWins", HitChange::None, 50, 50, "B"},
        {"EdgeIncluded", HitChange::None, 60, 20, "A"},
        {"Grandchild", HitChange::None, 27, 27, "A1"},
        {"GroupPassesOutsidePoints", HitChange::None, 22, 22, "A"},
        {"Nothing", HitChange::None, 100, 100, ""},
        {"HiddenStillWins", HitChange::HideB, 50, 50, "B"},
        {"DisabledSubtreeSkipped", HitChange::DisableA, 27, 27, ""},
        {"TransparentSkipped", HitChange::TransparentB, 50, 50, "A"},
        {"DisabledRootDisablesAll", HitChange::DisableRoot, 50, 50, ""},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Events through the manager --------------------------------------------------------------

TEST_F(WidgetDrawTest, PressBeforeButtonDownAndClickBeforeButtonUp) {
  CGUI_Widget root;  // the tree outlives its manager
  RecordingListener listener;
  root.SetGroup(1);
  auto button = std::make_unique<CGUI_Button>();
  button->Setup(&renderer, MakeQuad(0, 0, 49, 19));
  button->SetId(3);
  root.AddChild(std::move(button));
  // Setting the root also connects the widgets below it to the listener; the button is never given
  // one directly, yet its events arrive.
  listener.SetRoot(&root);
  EXPECT_EQ(listener.OnLButtonDown(10, 10), 1);
  EXPECT_EQ(listener.OnLButtonUp(10, 10), 1);
  // Focus comes first, then the button's own event ahead of the raw mouse event, both at the press
  // and at the release. A handler of the click therefore runs before the release is reported.
  EXPECT_EQ(listener.CodesOf(3), (std::vector<int32_t>{GUI_EV_FOCUSGAINED, GUI_EV_PRESSED, GUI_EV_LBUTTONDOWN,
                                                       GUI_EV_CLICKED, GUI_EV_LBUTTONUP}));
}

TEST_F(WidgetDrawTest, DisabledWidgetSendsOnlyFocusEvents) {
  RecordingListener listener;
  auto panel = Panel(&renderer, 0, 0, 9, 9);
  panel->SetListener(&listener);
  panel->SetEnabled(0);
  panel->InputLButtonDown(1, 1);
  panel->InputMouseEnter();
  panel->InputChar(u'a');
  panel->InputFocusGained();
  panel->InputFocusLost();
  // The press, the mouse entering and the typed character are dropped, while focus changes still
  // get through. A widget disabled while it has the focus can therefore still report losing it.
  EXPECT_EQ(listener.Codes(), (std::vector<int32_t>{GUI_EV_FOCUSGAINED, GUI_EV_FOCUSLOST}));
}

TEST_F(WidgetDrawTest, PartsTakePressesAndFocus) {
  RecordingListener listener;
  auto host = Panel(&renderer, 0, 0, 99, 99);
  host->SetListener(&listener);
  host->SetId(1);
  // The parts overlap from x 40 to 49. For a point in both, the part added first wins, which is
  // the reverse of hit tests among children, where the later one does.
  CGUI_Widget* p1 = host->AddPart(Panel(&renderer, 0, 0, 49, 99));
  CGUI_Widget* p2 = host->AddPart(Panel(&renderer, 40, 0, 99, 99));
  p1->SetId(10);
  p2->SetId(20);
  p1->SetListener(&listener);
  p2->SetListener(&listener);
  host->InputLButtonDown(45, 5);  // both hold it: the first wins
  EXPECT_EQ(host->GetFocusedPart(), p1);
  host->InputLButtonDown(60, 5);
  EXPECT_EQ(host->GetFocusedPart(), p2);
  // The second press moves the focus, so the first part's record ends with the loss and it sees
  // nothing of the press at x = 60.
  EXPECT_EQ(listener.CodesOf(10), (std::vector<int32_t>{GUI_EV_FOCUSGAINED, GUI_EV_LBUTTONDOWN, GUI_EV_FOCUSLOST}));
  // While the button is held the pressed part gets every move, wherever it is.
  host->InputMouseMove(5, 5);
  // The point (5, 5) lies inside the first part, but the second one took the press and keeps
  // receiving moves up to and including the release.
  EXPECT_EQ(listener.CodesOf(20).back(), GUI_EV_MOUSEMOVE);
  host->InputLButtonUp(5, 5);
  EXPECT_EQ(listener.CodesOf(20).back(), GUI_EV_LBUTTONUP);
  EXPECT_EQ(host->GetHoverPart(), nullptr);
}

// ---- Tooltips ---------------------------------------------------------------------------------

class WidgetTooltipTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    listener.MakeTooltipBox(&renderer, MakeQuad(0, 0, 99, 13));
    root.SetGroup(1);
    owner = root.AddChild(Panel(&renderer, 100, 100, 199, 149));
    other = root.AddChild(Panel(&renderer, 300, 100, 399, 149));
    owner->SetTooltip(u"Hello", 5);
    listener.SetRoot(&root);
  }
  void Frame() { DrawFrame(&root); }

  // Members are destroyed in reverse order: first the listener, then the tree, then the clock. The
  // two pointers at the end are borrowed from the tree, which owns the widgets.
  GuiTestClock clock{5000};
  CGUI_Widget root;  // outlives the manager, as a project outlives the game's manager
  RecordingListener listener;
  CGUI_Widget* owner = nullptr;
  CGUI_Widget* other = nullptr;
};

TEST_F(WidgetTooltipTest, ShowsAfterTheFullDelayBesideTheCursor) {
  listener.OnMouseMove(120, 110);
  // One millisecond short of the delay shows nothing; the next one completes 1000 ms and the
  // tooltip appears on that frame.
  clock.Advance(999);
  Frame();
  EXPECT_EQ(listener.GetTooltipOwner(), nullptr);
  clock.Advance(1);
  Frame();
  EXPECT_EQ(listener.GetTooltipOwner(), owner);
  CGUI_TextBox* box = listener.GetTooltipBox();
  EXPECT_EQ(box->GetText(), u"Hello");
  // The box stands 34 pixels right of and below the cursor: 120 + 34 = 154 and 110 + 34 = 144.
  // After the move to x = 130 it is at 164.
  EXPECT_EQ(box->GetQuad().v[0].x, 154.0f);
  EXPECT_EQ(box->GetQuad().v[0].y, 144.0f);
  EXPECT_EQ(box->GetTextColour(), 0xff111111u);
  // The box follows the cursor.
  listener.OnMouseMove(130, 115);
  Frame();
  EXPECT_EQ(box->GetQuad().v[0].x, 164.0f);
}

TEST_F(WidgetTooltipTest, DelayIsMeasuredAcrossTheTickWrap) {
  clock.Set(0xFFFFFF00u);
  listener.OnMouseMove(120, 110);
  // From 0xFFFFFF00 to the wrap are 256 ticks, and 0x2E8 is another 744, together 1000. An
  // unsigned difference gets this right, whereas comparing the tick values directly would not.
  clock.Set(0x000002E8u);  // 1000 ms later
  Frame();
  EXPECT_EQ(listener.GetTooltipOwner(), owner);
}

TEST_F(WidgetTooltipTest, APressEndsTheHover) {
  listener.OnMouseMove(120, 110);
  listener.OnLButtonDown(120, 110);
  // Far more than the delay passes with the cursor still over the owner, so only the press can
  // have kept the tooltip away.
  clock.Advance(5000);
  Frame();
  EXPECT_EQ(listener.GetTooltipOwner(), nullptr);
  EXPECT_EQ(owner->IsHovered(), 0);
}

TEST_F(WidgetTooltipTest, AnySetTooltipRebuildsTheShownOne) {
  listener.OnMouseMove(120, 110);
  clock.Advance(1000);
  Frame();
  ASSERT_EQ(listener.GetTooltipOwner(), owner);
  // Changing the text of a widget that is not being shown still drops the current tooltip. The
  // cursor has not moved and the delay has already passed, so the next frame shows the owner's new
  // text without a fresh wait.
  other->SetTooltip("Other", 5);
  EXPECT_EQ(listener.GetTooltipOwner(), nullptr);
  owner->SetTooltip(u"New", 3);
  Frame();
  EXPECT_EQ(listener.GetTooltipOwner(), owner);
  EXPECT_EQ(listener.GetTooltipBox()->GetText(), u"New");
}

TEST_F(WidgetTooltipTest, HidingTheOwnerDropsItAndNegativeLengthsAreEmpty) {
  listener.OnMouseMove(120, 110);
  clock.Advance(1000);
  Frame();
  ASSERT_EQ(listener.GetTooltipOwner(), owner);
  // Hiding ends the hover at once, without waiting for a frame or a mouse move.
  owner->SetVisible(0);
  EXPECT_EQ(owner->IsHovered(), 0);
  EXPECT_EQ(listener.GetTooltipHideMark(), 0);
  // A negative length is taken as an empty text and must not reach a string constructor, where it
  // would turn into a huge unsigned count.
  other->SetTooltip(u"xyz", -4);
  EXPECT_TRUE(other->GetTooltip().empty());
}

TEST_F(WidgetTooltipTest, EightBitTooltipsWidenFromCodePage1252) {
  // In code page 1252 the byte 0x80 is the euro sign, U+20AC. The space also ends the hex escape,
  // which would otherwise take in the 5 as a further digit; the length 3 counts bytes.
  owner->SetTooltip("\x80 5", 3);
  EXPECT_EQ(owner->GetTooltip(), u"\u20ac 5");
}

TEST_F(WidgetTooltipTest, DestroyingTheOwnerClearsTheManagersField) {
  // Uses a tree of its own, because the fixture's root lives as long as the fixture and this one
  // has to be destroyed during the test.
  auto tree = std::make_unique<CGUI_Widget>();
  tree->SetGroup(1);
  tree->AddChild(Panel(&renderer, 0, 0, 49, 49))->SetTooltip(u"x", 1);
  listener.SetRoot(tree.get());
  listener.OnMouseMove(10, 10);
  clock.Advance(1000);
  DrawFrame(tree.get());
  ASSERT_NE(listener.GetTooltipOwner(), nullptr);
  // The manager is reset while the tree is still alive, so it can let go of its widgets before
  // they are freed.
  listener.Reset();
  tree.reset();
  EXPECT_EQ(listener.GetTooltipOwner(), nullptr);
}

TEST_F(GuiFixture, ManagerGoingFirstDetachesItsTree) {
  CGUI_Widget root;
  root.AddChild(std::make_unique<CGUI_Panel>());
  {
    RecordingListener listener;
    listener.SetRoot(&root);
    EXPECT_EQ(root.GetChildList()[0]->GetListener(), &listener);
  }
  // The listener was destroyed at the end of the block and took itself out of the tree. A pointer
  // left behind would be used by the next call, since setting a tooltip also reaches the manager.
  EXPECT_EQ(root.GetChildList()[0]->GetListener(), nullptr);
  root.GetChildList()[0]->SetTooltip(u"x", 1);  // writes into no freed manager
}

}  // namespace
}  // namespace hx::test
