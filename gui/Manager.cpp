// GUI manager: listener base, mouse routing, focus and the tree's tooltip fields.
#include "gui/Manager.h"

#include <algorithm>

#include "gui/CodePage.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"

CGUI_Manager::CGUI_Manager() : m_KeyboardCodePage(KeyboardCodePage()) {}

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

CGUI_Widget* CGUI_Manager::BringToFront(int32_t id) {
  if (!m_pRoot) return nullptr;
  for (const std::unique_ptr<CGUI_Widget>& child : m_pRoot->GetChildList())
    if (child->GetId() == id) {
      CGUI_Widget* found = child.get();
      m_pRoot->MoveChildToEnd(found);
      return found;
    }
  return nullptr;
}

// ---- Characters -----------------------------------------------------------------------------

void CGUI_Manager::DeliverChar(char16_t unit) {
  if (m_pFocusWidget) m_pFocusWidget->InputChar(unit);
}

int CGUI_Manager::InputChar(uint32_t code, int wide) {
  if (!m_pFocusWidget) return 0;
  if (wide) {
    DeliverChar(static_cast<char16_t>(code));
    return 1;
  }
  const uint8_t low = static_cast<uint8_t>(code), high = static_cast<uint8_t>(code >> 8);
  char16_t unit = 0;
  if (low && high) {
    if (ConvertDoubleByte(m_KeyboardCodePage, high, low, &unit)) DeliverChar(unit);
    return 1;
  }
  if (m_ByteState == 0) {
    if (IsLeadByte(m_KeyboardCodePage, low)) {
      m_HeldBytes[0] = low;
      m_ByteState = 1;
    } else {
      DeliverChar(low);
    }
    return 1;
  }
  m_ByteState = 0;
  if (ConvertDoubleByte(m_KeyboardCodePage, m_HeldBytes[0], low, &unit)) DeliverChar(unit);
  return 1;
}

int CGUI_Manager::InputControlChar(uint32_t code, int) {
  if (!m_pFocusWidget) return 0;
  m_pFocusWidget->InputControlChar(static_cast<uint16_t>(code));
  return 1;
}

int CGUI_Manager::TypeText(const char16_t* text, int32_t length) {
  if (!m_pFocusWidget || !text || length <= 0) return 0;
  CGUI_TextBox* box = nullptr;
  if (m_pFocusWidget->GetKind() == GUI_KIND_TEXTBOX) box = static_cast<CGUI_TextBox*>(m_pFocusWidget);
  if (m_pFocusWidget->GetKind() == GUI_KIND_TEXTAREA) box = static_cast<CGUI_TextArea*>(m_pFocusWidget)->GetTextBox();
  if (!box) return 0;
  box->InsertText(text, length, 0);
  return 1;
}

int CGUI_Manager::HandleWindowMessage(platform::HWND window, platform::UINT message, platform::WPARAM,
                                      platform::LPARAM lParam) {
  switch (message) {
    case platform::WM_INPUTLANGCHANGE:
      m_KeyboardCodePage = KeyboardCodePage();
      m_ByteState = 0;
      return 0;
    case platform::WM_IME_COMPOSITION: {
      m_ByteState = 0;
      if (!(lParam & platform::GCS_RESULTSTR)) return 0;
      platform::HIMC context = platform::ImmGetContext(window);
      char16_t result[128] = {};  // 256 bytes
      const platform::LONG bytes = platform::ImmGetCompositionStringW(context, platform::GCS_RESULTSTR, result, sizeof(result));
      platform::ImmReleaseContext(window, context);
      int32_t units = bytes > 0 ? static_cast<int32_t>(std::min<platform::LONG>(bytes, sizeof(result)) / 2) : 0;
      // A result cut at the bound never ends in half a surrogate pair.
      if (units > 0 && result[units - 1] >= 0xD800 && result[units - 1] <= 0xDBFF) --units;
      TypeText(result, units);
      m_LastCompositionLength = units;
      return 0;
    }
    case platform::WM_IME_CHAR:
      return 1;
    default:
      // Link notices of the web pages are refused until the page controls exist.
      return 0;
  }
}
