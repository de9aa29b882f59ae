// Buttons, check boxes and radio buttons: press, click and release outside through the
// manager, the shown texture coordinates, radio groups.
#include <gtest/gtest.h>

#include <memory>

#include "gui/Button.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

// Normal uses the left half of the texture and pressed the right half, so u at corner 0 is 0 or
// 0.5 and tells which picture is shown.
const float kNormal[8] = {0, 0, 0.5f, 0, 0.5f, 1, 0, 1};
const float kPressed[8] = {0.5f, 0, 1, 0, 1, 1, 0.5f, 1};

class ButtonTest : public ::testing::Test {
 protected:
  template <class T>
  T* Add(int32_t id, float x0, CGUI_Widget* parent = nullptr) {
    auto control = std::make_unique<T>();
    control->Setup(nullptr, MakeQuad(x0, 0, x0 + 49, 19));
    control->SetId(id);
    control->SetNormalTexCoords(kNormal);
    control->SetPressedTexCoords(kPressed);
    // The raw pointer is taken before ownership moves to the parent; it stays usable as long as
    // the tree does.
    T* raw = control.get();
    (parent ? parent : &root)->AddChild(std::move(control));
    return raw;
  }
  void Attach() {
    root.SetGroup(1);
    listener.SetRoot(&root);
  }
  // Texture u of corner 0 as the button will draw it.
  static float ShownU(CGUI_Button* button) {
    // Draw comes first so that the quad holds the coordinates for the current state.
    button->Draw(nullptr);
    return button->GetQuad().v[0].u;
  }

  // Declared before the listener, so it is destroyed after it and outlives the object that was
  // given its address.
  CGUI_Widget root;
  RecordingListener listener;
};

// x = 200 is outside the button's 0 to 49, yet the move and the release still reach it: a pressed
// button keeps the mouse until release.
TEST_F(ButtonTest, DragOutAndReleaseSendsReleasedOutsideAndNoClick) {
  CGUI_Button* button = Add<CGUI_Button>(1, 0);
  Attach();
  listener.OnLButtonDown(10, 10);
  EXPECT_EQ(ShownU(button), 0.5f);
  listener.OnMouseMove(200, 10);
  listener.OnLButtonUp(200, 10);
  EXPECT_EQ(listener.CodesOf(1), (std::vector<int32_t>{GUI_EV_FOCUSGAINED, GUI_EV_PRESSED, GUI_EV_LBUTTONDOWN,
                                                       GUI_EV_MOUSEMOVE, GUI_EV_RELEASEDOUTSIDE, GUI_EV_LBUTTONUP}));
  EXPECT_EQ(button->GetPressState(), CGUI_Button::kReleased);
  EXPECT_EQ(ShownU(button), 0.0f);
}

TEST_F(ButtonTest, ReleaseWithoutPressRaisesNoClick) {
  CGUI_Button* button = Add<CGUI_Button>(1, 0);
  Attach();
  // This calls the button directly, past the manager, to deliver a release that no press came
  // before.
  button->InputLButtonUp(10, 10);
  EXPECT_EQ(listener.CodesOf(1), (std::vector<int32_t>{GUI_EV_LBUTTONUP}));
}

// An x of -1 counts as inside whatever y is, here 500 on a button 20 high. The direct press raises
// PRESSED and LBUTTONDOWN without a focus event, so the click is at index 2.
TEST_F(ButtonTest, ReleaseAtMinusOneCountsAsInside) {
  CGUI_Button* button = Add<CGUI_Button>(1, 0);
  Attach();
  button->InputLButtonDown(10, 10);
  button->InputLButtonUp(-1, 500);
  EXPECT_EQ(listener.CodesOf(1).at(2), GUI_EV_CLICKED);
  EXPECT_EQ(button->GetPressState(), CGUI_Button::kClicked);
}

// The shown state and the real state are separate: a press flips only the shown one, and the real
// one follows on a release inside.
TEST_F(ButtonTest, CheckBoxPreviewsWhileHeldAndTogglesOnClickInside) {
  CGUI_CheckBox* box = Add<CGUI_CheckBox>(1, 0);
  Attach();
  listener.OnLButtonDown(10, 10);
  EXPECT_EQ(box->IsShownChecked(), 1);
  EXPECT_EQ(box->IsChecked(), 0);
  EXPECT_EQ(ShownU(box), 0.5f);
  listener.OnLButtonUp(10, 10);
  EXPECT_EQ(box->IsChecked(), 1);
  EXPECT_EQ(ShownU(box), 0.5f);
  // Released outside: unchanged, preview withdrawn.
  listener.OnLButtonDown(10, 10);
  // The box is now checked, so the preview shows the opposite, unchecked.
  EXPECT_EQ(box->IsShownChecked(), 0);
  listener.OnLButtonUp(300, 10);
  EXPECT_EQ(box->IsChecked(), 1);
  EXPECT_EQ(box->IsShownChecked(), 1);
  // A release that ends no press changes nothing.
  box->InputLButtonUp(10, 10);
  EXPECT_EQ(box->IsChecked(), 1);
}

// A radio button takes the check at the press, not at the click, so the group must remember who
// held it: releasing at x = 500 hands it back from c to b.
TEST_F(ButtonTest, RadioGroupChangesOnPressAndReleaseOutsideRestores) {
  CGUI_RadioButton* a = Add<CGUI_RadioButton>(1, 0);
  CGUI_RadioButton* b = Add<CGUI_RadioButton>(2, 100);
  CGUI_RadioButton* c = Add<CGUI_RadioButton>(3, 200);
  Attach();
  b->SetChecked(1);
  // Setting the check from code raises no event.
  EXPECT_TRUE(listener.events.empty());
  listener.OnLButtonDown(210, 10);
  EXPECT_EQ(c->IsChecked(), 1);
  EXPECT_EQ(b->IsChecked(), 0);
  EXPECT_EQ(a->IsChecked(), 0);
  listener.OnLButtonUp(500, 10);
  EXPECT_EQ(b->IsChecked(), 1);
  EXPECT_EQ(c->IsChecked(), 0);
  // Focus, pressed and button-down come first, and no move is sent, so the outside release is at
  // index 3.
  EXPECT_EQ(listener.CodesOf(3).at(3), GUI_EV_RELEASEDOUTSIDE);
  // Pressed again and released inside: checked, clicked.
  listener.OnLButtonDown(210, 10);
  listener.OnLButtonUp(210, 10);
  EXPECT_EQ(c->IsChecked(), 1);
  EXPECT_EQ(b->IsChecked(), 0);
}

// The press and click events are raised as usual even though the check has nowhere to move.
TEST_F(ButtonTest, PressingACheckedRadioChangesNothing) {
  CGUI_RadioButton* a = Add<CGUI_RadioButton>(1, 0);
  CGUI_RadioButton* b = Add<CGUI_RadioButton>(2, 100);
  Attach();
  a->SetChecked(1);
  listener.OnLButtonDown(10, 10);
  listener.OnLButtonUp(10, 10);
  EXPECT_EQ(listener.CodesOf(1), (std::vector<int32_t>{GUI_EV_FOCUSGAINED, GUI_EV_PRESSED, GUI_EV_LBUTTONDOWN,
                                                       GUI_EV_CLICKED, GUI_EV_LBUTTONUP}));
  EXPECT_EQ(a->IsChecked(), 1);
  EXPECT_EQ(b->IsChecked(), 0);
}

TEST_F(ButtonTest, RadioButtonsUnderTwoParentsAreSeparateGroups) {
  CGUI_Widget* left = root.AddChild(std::make_unique<CGUI_Widget>());
  CGUI_Widget* right = root.AddChild(std::make_unique<CGUI_Widget>());
  CGUI_RadioButton* a = Add<CGUI_RadioButton>(1, 0, left);
  CGUI_RadioButton* b = Add<CGUI_RadioButton>(2, 100, right);
  // The check box shares a parent with radio button a, so it shows that checking a radio button
  // clears only other radio buttons.
  CGUI_CheckBox* check = Add<CGUI_CheckBox>(3, 200, left);
  check->SetChecked(1);
  a->SetChecked(1);
  b->SetChecked(1);
  EXPECT_EQ(a->IsChecked(), 1);
  EXPECT_EQ(b->IsChecked(), 1);
  EXPECT_EQ(check->IsChecked(), 1);  // only kind 3 siblings are touched
}

// Unlike a plain button's release at a point inside, a radio button's release at -1 raises a click
// even with no press before it.
TEST_F(ButtonTest, RadioReleaseAtMinusOneClicksWithoutPress) {
  CGUI_RadioButton* a = Add<CGUI_RadioButton>(1, 0);
  Attach();
  a->InputLButtonUp(-1, -1);
  EXPECT_EQ(listener.CodesOf(1), (std::vector<int32_t>{GUI_EV_CLICKED, GUI_EV_LBUTTONUP}));
}

}  // namespace
}  // namespace hx::test
