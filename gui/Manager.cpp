// GUI manager: listener base, mouse routing, focus and the tree's tooltip fields.
#include "gui/Manager.h"

#include "gui/TextBox.h"
#include "gui/Widget.h"

CGUI_Manager::CGUI_Manager() = default;

CGUI_Manager::~CGUI_Manager() { DetachTree(m_pRoot); }

void CGUI_Manager::AttachTree(CGUI_Widget* root) {
  if (!root) return;
  root->SetListener(this);
  root->SetTooltipSlots(&m_pTooltipOwner, &m_TooltipHideMark, m_pTooltipBox.get());
}

void CGUI_Manager::DetachTree(CGUI_Widget* root) {
  if (!root || root->GetListener() != this) return;
  root->SetListener(nullptr);
  root->SetTooltipSlots(nullptr, nullptr, nullptr);
}

CGUI_Widget* CGUI_Manager::FindWidget(int32_t id) { return m_pRoot ? m_pRoot->FindById(id) : nullptr; }

int CGUI_Manager::OnEvent(int32_t, int32_t, void*, CGUI_Widget*) { return 0; }

void CGUI_Manager::SetRoot(CGUI_Widget* root) {
  m_pFocusWidget = nullptr;
  m_pHoverWidget = nullptr;
  m_LastButtonEvent = GUI_BUTTON_LUP;
  m_pRoot = root;
  AttachTree(root);
}

void CGUI_Manager::Reset() {
  m_pRoot = nullptr;
  m_TooltipHideMark = 0;
  m_LastButtonEvent = GUI_BUTTON_LUP;
  m_pFocusWidget = nullptr;
  m_pHoverWidget = nullptr;
}

void CGUI_Manager::RefreshLayout() {
  if (m_pRoot) m_pRoot->UpdatePosition(nullptr, 0);
}

int CGUI_Manager::OnMouseMove(int32_t x, int32_t y) {
  m_CursorX = x;
  m_CursorY = y;
  CGUI_Widget* found = m_pRoot ? m_pRoot->HitTest(x, y) : nullptr;
  CGUI_Widget::TrackHover(m_LastButtonEvent, x, y, found, m_pHoverWidget);
  return found ? 1 : 0;
}

int CGUI_Manager::OnLButtonDown(int32_t x, int32_t y) {
  m_LastButtonEvent = GUI_BUTTON_LDOWN;
  CGUI_Widget* hit = m_pRoot ? m_pRoot->HitTest(x, y) : nullptr;
  if (!hit) return 0;
  if (hit != m_pFocusWidget) {
    hit->InputFocusGained();
    if (m_pFocusWidget) m_pFocusWidget->InputFocusLost();
  }
  hit->InputLButtonDown(x, y);
  m_pFocusWidget = hit;
  m_pHoverWidget = hit;
  return 1;
}

int CGUI_Manager::Release(int32_t buttonEvent, void (CGUI_Widget::*input)(int32_t, int32_t), int32_t x, int32_t y) {
  m_LastButtonEvent = buttonEvent;
  if (m_pFocusWidget) (m_pFocusWidget->*input)(x, y);
  m_pHoverWidget = nullptr;
  return (m_pRoot && m_pRoot->HitTest(x, y)) ? 1 : 0;
}

int CGUI_Manager::OnLButtonUp(int32_t x, int32_t y) {
  return Release(GUI_BUTTON_LUP, &CGUI_Widget::InputLButtonUp, x, y);
}

int CGUI_Manager::OnRButtonDown(int32_t x, int32_t y) {
  m_LastButtonEvent = GUI_BUTTON_RDOWN;
  CGUI_Widget* hit = m_pRoot ? m_pRoot->HitTest(x, y) : nullptr;
  m_pHoverWidget = nullptr;
  if (!hit) return 0;
  hit->InputRButtonDown(x, y);
  m_pFocusWidget = hit;
  return 1;
}

int CGUI_Manager::OnRButtonUp(int32_t x, int32_t y) {
  return Release(GUI_BUTTON_RUP, &CGUI_Widget::InputRButtonUp, x, y);
}

void CGUI_Manager::SetFocusWidget(int32_t id) {
  CGUI_Widget* widget = FindWidget(id);
  if (!widget || widget == m_pFocusWidget) return;
  widget->InputFocusGained();
  if (m_pFocusWidget) m_pFocusWidget->InputFocusLost();
  m_pFocusWidget = widget;
}

void CGUI_Manager::ClearFocus(int notify) {
  if (notify && m_pFocusWidget) m_pFocusWidget->InputFocusLost();
  m_pFocusWidget = nullptr;
}
