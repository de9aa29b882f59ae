// Press controls: CGUI_Button reports press, click and release outside; CGUI_CheckBox adds a
// checked state a click toggles; CGUI_RadioButton one exclusive among its sibling radio
// buttons. Each shows its normal or its pressed (checked) texture coordinates.
#pragma once

#include <cstdint>

#include "gui/Widget.h"

class CGUI_Button : public CGUI_Widget {
 public:
  static constexpr int32_t kPressed = 10;
  static constexpr int32_t kClicked = 6;
  static constexpr int32_t kReleased = 9;

  CGUI_Button() : CGUI_Button(GUI_KIND_BUTTON) {}
  // u, v of top-left, top-right, bottom-right, bottom-left; applied to the quad at once.
  void SetNormalTexCoords(const float uv[8]);
  // Stored only: shown while pressed (checked).
  void SetPressedTexCoords(const float uv[8]);
  int32_t GetPressState() const { return m_PressState; }

  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void Draw(CBRG_UserShader* shader) override;

 protected:
  explicit CGUI_Button(int32_t kind);
  // The pressed (checked) set is shown.
  virtual bool ShowsPressedSet() const { return m_PressState == kPressed; }

  float m_NormalTexCoords[8];
  float m_PressedTexCoords[8];
  int32_t m_PressState = kReleased;
};

// The checked state shared by check boxes and radio buttons: the checked set is shown while
// shown checked is set.
class CGUI_ToggleButton : public CGUI_Button {
 public:
  int IsChecked() const { return m_Checked; }
  int IsShownChecked() const { return m_ShownChecked; }

 protected:
  explicit CGUI_ToggleButton(int32_t kind) : CGUI_Button(kind) {}
  bool ShowsPressedSet() const override { return m_ShownChecked != 0; }

  int32_t m_Checked = 0;
  int32_t m_ShownChecked = 0;
};

class CGUI_CheckBox : public CGUI_ToggleButton {
 public:
  CGUI_CheckBox() : CGUI_ToggleButton(GUI_KIND_CHECKBOX) {}
  // No event.
  void SetChecked(int flag) { m_Checked = m_ShownChecked = flag ? 1 : 0; }

  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
};

class CGUI_RadioButton : public CGUI_ToggleButton {
 public:
  CGUI_RadioButton() : CGUI_ToggleButton(GUI_KIND_RADIOBUTTON) {}
  // Checking unchecks every other radio button of the parent's child list. No event.
  void SetChecked(int flag);

  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;

 private:
  void UncheckSiblings();
  CGUI_RadioButton* LastCheckedSibling() const;

  CGUI_RadioButton* m_pPreviousChoice = nullptr;
};
