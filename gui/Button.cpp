// Buttons, check boxes and radio buttons.
#include "gui/Button.h"

#include <algorithm>

// Runs the press and release cycle of three controls and picks which of two texture coordinate
// sets is drawn. A press sets kPressed, and the release then becomes a click or a release outside,
// depending on where it lands; an x of -1 counts as a click whatever y is. The check box builds on
// the button's handlers, while the radio button has its own and keeps its choice exclusive by
// walking the parent's child list.
CGUI_Button::CGUI_Button(int32_t kind) : CGUI_Widget(kind) {
  std::fill(std::begin(m_NormalTexCoords), std::end(m_NormalTexCoords), -1.0f);
  std::fill(std::begin(m_PressedTexCoords), std::end(m_PressedTexCoords), -1.0f);
}

void CGUI_Button::SetNormalTexCoords(const float uv[8]) {
  std::copy(uv, uv + 8, m_NormalTexCoords);
  SetTexCoords(m_NormalTexCoords);
}

void CGUI_Button::SetPressedTexCoords(const float uv[8]) { std::copy(uv, uv + 8, m_PressedTexCoords); }

void CGUI_Button::OnLButtonDown(int32_t, int32_t) {
  m_PressState = kPressed;
  Notify(GUI_EV_PRESSED, nullptr);
}

void CGUI_Button::OnLButtonUp(int32_t x, int32_t y) {
  if (m_PressState != kPressed) return;
  if (x == -1 || Contains(x, y)) {
    // Sent before the state changes, so GetPressState still gives kPressed at this point.
    Notify(GUI_EV_CLICKED, nullptr);
    m_PressState = kClicked;
  } else {
    Notify(GUI_EV_RELEASEDOUTSIDE, nullptr);
    m_PressState = kReleased;
  }
}

void CGUI_Button::Draw(CBRG_UserShader* shader) {
  if (!m_Visible) return;
  SetTexCoords(ShowsPressedSet() ? m_PressedTexCoords : m_NormalTexCoords);
  CGUI_Widget::Draw(shader);
}

// ---- Check box ------------------------------------------------------------------------------

void CGUI_CheckBox::OnLButtonDown(int32_t x, int32_t y) {
  CGUI_Button::OnLButtonDown(x, y);
  // Previews the toggle while the button is held; m_Checked itself waits for a click.
  m_ShownChecked = !m_Checked;
}

void CGUI_CheckBox::OnLButtonUp(int32_t x, int32_t y) {
  if (m_PressState != kPressed) return;
  CGUI_Button::OnLButtonUp(x, y);
  // The base handler has already sent GUI_EV_CLICKED, so IsChecked gives the old value during that
  // event and the new one after it.
  if (m_PressState == kClicked) m_Checked = !m_Checked;
  m_ShownChecked = m_Checked;
}

// ---- Radio button ---------------------------------------------------------------------------

CGUI_RadioButton* CGUI_RadioButton::LastCheckedSibling() const {
  if (!m_pParent) return nullptr;
  CGUI_RadioButton* last = nullptr;
  for (const std::unique_ptr<CGUI_Widget>& w : m_pParent->GetChildList())
    if (w->GetKind() == GUI_KIND_RADIOBUTTON) {
      auto* radio = static_cast<CGUI_RadioButton*>(w.get());
      if (radio->m_Checked) last = radio;
    }
  return last;
}

void CGUI_RadioButton::UncheckSiblings() {
  if (!m_pParent) return;
  for (const std::unique_ptr<CGUI_Widget>& w : m_pParent->GetChildList())
    if (w.get() != this && w->GetKind() == GUI_KIND_RADIOBUTTON) static_cast<CGUI_RadioButton*>(w.get())->SetChecked(0);
}

void CGUI_RadioButton::SetChecked(int flag) {
  m_Checked = m_ShownChecked = flag ? 1 : 0;
  if (flag) UncheckSiblings();
}

void CGUI_RadioButton::OnLButtonDown(int32_t, int32_t) {
  m_pPreviousChoice = nullptr;
  m_PressState = kPressed;
  Notify(GUI_EV_PRESSED, nullptr);
  if (m_Checked) return;
  // Must come before the siblings are unchecked, or there would be no earlier choice left to find.
  m_pPreviousChoice = LastCheckedSibling();
  m_Checked = m_ShownChecked = 1;
  UncheckSiblings();
}

void CGUI_RadioButton::OnLButtonUp(int32_t x, int32_t y) {
  // Unlike the other buttons, this accepts -1 even when no press came first.
  if (x == -1) {
    Notify(GUI_EV_CLICKED, nullptr);
    m_PressState = kClicked;
    return;
  }
  if (m_PressState != kPressed) return;
  if (Contains(x, y)) {
    Notify(GUI_EV_CLICKED, nullptr);
    m_PressState = kClicked;
    return;
  }
  Notify(GUI_EV_RELEASEDOUTSIDE, nullptr);
  m_PressState = kReleased;
  // Undoes the choice made on the press: checking the earlier button also unchecks this one
  // through UncheckSiblings. With no earlier choice, this one stays checked.
  if (m_pPreviousChoice) m_pPreviousChoice->SetChecked(1);
}
