// Window control: layers, icon groups, caption digit, colours and layout.
#include <gtest/gtest.h>

#include <memory>

#include "gui/IconList.h"
#include "gui/Panel.h"
#include "gui/TextBox.h"
#include "gui/Window.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

// An address that is compared but not dereferenced here, so any non-null value does. A test that
// draws needs a real record, as SolidTexture gives the drawing test below.
TextureRecord* const kTextureA = reinterpret_cast<TextureRecord*>(0x1000);

// Gives each icon its own u, 0.1 for the first, 0.2 for the second, 0.3 for the third, so that a
// layer's texture coordinate shows which icon it was handed.
GUIIconGroup Group(int count) {
  GUIIconGroup group;
  for (int i = 0; i < count; ++i) {
    GUIIconRecord icon;
    icon.texture = kTextureA;
    icon.uv[0] = 0.1f * static_cast<float>(i + 1);
    group.icons.push_back(icon);
  }
  return group;
}

class WindowTest : public ::testing::Test {
 protected:
  // A null renderer is enough while nothing is drawn. The window spans 31 units each way, from 100
  // to 131 and from 200 to 231, and the numbers expected below follow from that.
  void SetUp() override { window.Setup(nullptr, MakeQuad(100, 200, 131, 231)); }
  CGUI_Window window;
};

TEST_F(WindowTest, CreateLayersOutsideOneToFourMakesNothing) {
  window.CreateLayers(0);
  window.CreateLayers(5);
  EXPECT_EQ(window.GetLayerCount(), 0);
  ASSERT_EQ(window.GetLayerList().size(), 1u);
  // With no layers made, the caption box is the one entry in the list.
  EXPECT_EQ(window.GetLayerList()[0].get(), window.GetCaptionBox());
}

TEST_F(WindowTest, LayersStayBelowTheCaptionAndASecondCallReplacesThem) {
  window.CreateLayers(4);
  ASSERT_EQ(window.GetLayerList().size(), 5u);
  EXPECT_EQ(window.GetLayerList().back().get(), window.GetCaptionBox());
  // The right edge of the last layer is the window's own, 131: layers cover the whole window.
  EXPECT_EQ(window.GetLayer(3)->GetQuad().v[3].x, 131.0f);
  window.CreateLayers(2);
  EXPECT_EQ(window.GetLayerCount(), 2);
  ASSERT_EQ(window.GetLayerList().size(), 3u);
  EXPECT_EQ(window.GetLayerList().back().get(), window.GetCaptionBox());
  // Entry 2 of the list is now the caption box, so the null shows that the layer getter does not
  // hand out the caption as a layer.
  EXPECT_EQ(window.GetLayer(2), nullptr);
}

TEST_F(WindowTest, ThreeIconsInFourLayersLeaveTheFourthEmpty) {
  window.CreateLayers(4);
  const GUIIconGroup group = Group(3);
  window.SetIconGroup(&group);
  EXPECT_EQ(window.HasIconGroup(), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(window.GetLayer(i)->GetPicture(), kTextureA);
    EXPECT_FLOAT_EQ(window.GetLayer(i)->GetQuad().v[0].u, 0.1f * static_cast<float>(i + 1));
    EXPECT_EQ(window.GetLayer(i)->GetMaskState(), -1);
  }
  EXPECT_EQ(window.GetLayer(3)->GetPicture(), nullptr);
  // A layer without an icon gets -1 as u along with the null picture, which sets it apart from a
  // real coordinate.
  EXPECT_EQ(window.GetLayer(3)->GetQuad().v[0].u, -1.0f);
  window.ClearIconGroup();
  EXPECT_EQ(window.HasIconGroup(), 0);
  EXPECT_EQ(window.GetLayer(0)->GetPicture(), nullptr);
}

TEST_F(WindowTest, GroupLargerThanTheLayersOrNullIsRefused) {
  window.CreateLayers(2);
  const GUIIconGroup two = Group(2);
  window.SetIconGroup(&two);
  const GUIIconGroup three = Group(3);
  window.SetIconGroup(&three);
  window.SetIconGroup(nullptr);
  // The window holds the caller's group by address, so the group must outlive its use there. A
  // refused call leaves the earlier address in place.
  EXPECT_EQ(window.GetIconGroup(), &two);
  EXPECT_FLOAT_EQ(window.GetLayer(1)->GetQuad().v[0].u, 0.2f);
}

TEST_F(WindowTest, CaptionDigitNeedsACaptionPictureAndShowsPlusFromTen) {
  window.SetCaptionDigit(3);
  EXPECT_TRUE(window.GetCaptionBox()->GetText().empty());
  window.GetCaptionBox()->SetPicture(kTextureA, nullptr);
  EXPECT_EQ(window.HasCaptionTexture(), 1);
  window.SetCaptionDigit(3);
  EXPECT_EQ(window.GetCaptionBox()->GetText(), u"3");
  window.SetCaptionDigit(12);
  EXPECT_EQ(window.GetCaptionBox()->GetText(), u"+");
  EXPECT_EQ(window.GetCaptionValue(), 12);
  EXPECT_EQ(window.GetCaptionBox()->GetTextColour(), 0xffffffffu);
  window.SetCaptionDigit(-1);
  EXPECT_TRUE(window.GetCaptionBox()->GetText().empty());
  // A negative digit clears the text but leaves the stored value at 12.
  EXPECT_EQ(window.GetCaptionValue(), 12);
}

TEST_F(WindowTest, ColouringTheWindowColoursLayersButNotTheCaption) {
  window.CreateLayers(2);
  // Given its own colour first, so that a window colour reaching the caption would show.
  window.GetCaptionBox()->SetColour(0xff000000);
  window.SetColour(0xffff0000);
  EXPECT_EQ(window.GetLayer(0)->GetColour(), 0xffff0000u);
  EXPECT_EQ(window.GetLayer(1)->GetColour(), 0xffff0000u);
  EXPECT_EQ(window.GetCaptionBox()->GetColour(), 0xff000000u);
}

TEST_F(WindowTest, LayoutPutsTheCaptionInTheBottomLeftSquareAndMovesEverything) {
  window.CreateLayers(1);
  const GUIQuad& caption = window.GetCaptionBox()->GetQuad();
  EXPECT_EQ(caption.v[0].x, 100.0f);
  EXPECT_EQ(caption.v[3].x, 111.0f);
  // The caption is an 11 unit square on the bottom edge: 231 - 11 = 220. After the move to the
  // origin the same sum is 31 - 11 = 20.
  EXPECT_EQ(caption.v[0].y, 220.0f);
  EXPECT_EQ(caption.v[3].y, 231.0f);
  window.MoveTo(0, 0);
  EXPECT_EQ(window.GetCaptionBox()->GetQuad().v[0].y, 20.0f);
  EXPECT_EQ(window.GetLayer(0)->GetQuad().v[3].x, 31.0f);
  EXPECT_EQ(window.GetOutline()[1].x, 31.0f);  // corner 1 ends the first edge
  EXPECT_EQ(window.GetOutline()[7].y, 0.0f);
}

using WindowDrawTest = GuiFixture;

TEST_F(WindowDrawTest, WindowWithoutLayersDrawsItsQuadThenItsCaption) {
  TextureRecord* texture = SolidTexture("w.tga", 0xffffffff);
  CGUI_Window window;
  window.Setup(&renderer, MakeQuad(0, 0, 31, 31));
  window.SetTexCoords(FullTexCoords());
  window.SetPicture(texture, nullptr);
  window.GetCaptionBox()->SetPicture(texture, nullptr);
  window.GetCaptionBox()->SetTexCoords(FullTexCoords());
  window.CreateLayers(0);
  const auto shapes = Shapes(DrawFrame(&window));
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].vertices[0].y, 0.0f);
  // The caption's top, 31 - 11 = 20, tells the second shape from the window's quad, which starts
  // at 0.
  EXPECT_EQ(shapes[1].vertices[0].y, 20.0f);
}

}  // namespace
}  // namespace hx::test
