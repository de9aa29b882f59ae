// GUI manager: listener base, mouse routing, focus and the tree's tooltip fields.
#include "gui/Manager.h"

#include <algorithm>

#include "gui/CodePage.h"
#include "gui/Panel.h"
#include "gui/TextContext.h"
#include "platform/sys/Sys.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"

CGUI_Manager::CGUI_Manager() : m_KeyboardCodePage(KeyboardCodePage()) {
  static const float kPlain[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    m_Frame[i] = std::make_unique<CGUI_Panel>();
    m_Frame[i]->SetTexCoords(kPlain);
    m_Frame[i]->SetColour(i < 4 ? m_FrameColour : m_InnerStripColour);
  }
}

CGUI_Manager::~CGUI_Manager() { DetachTree(m_pRoot); }

CGUI_Panel* CGUI_Manager::GetFrameWidget(int32_t i) const { return (i >= 0 && i < 5) ? m_Frame[i].get() : nullptr; }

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
  m_MouseX = x;
  m_MouseY = y;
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

// ---- Drawing --------------------------------------------------------------------------------

void CGUI_Manager::Render() {
  if (!m_pRoot) return;
  const uint32_t now = platform::GetTickCount();
  if (now - m_LastTick > m_TickInterval) {
    m_LastTick = now;
    if (m_pClock) m_pClock->Raise();
  }
  m_pRoot->Draw(nullptr);
  RenderTooltip();
  if (m_pClock) m_pClock->Lower();
}

void CGUI_Manager::RenderTooltip() {
  CGUI_Widget* owner = m_pTooltipOwner;
  CGUI_TextBox* box = m_pTooltipBox.get();
  if (!owner) return;
  if (!box || !owner->IsHovered() || !owner->IsVisible() || !owner->IsEnabled() || owner->GetTooltip().empty() ||
      m_pRoot->HitTest(m_MouseX, m_MouseY) != owner) {
    m_pTooltipOwner = nullptr;
    OnMouseMove(m_MouseX, m_MouseY);  // the hover state catches up
    return;
  }
  box->FitToText();
  int32_t bx = 0, by = 0;
  box->GetRect(&bx, &by, nullptr, nullptr);
  const float x = static_cast<float>(bx), y = static_cast<float>(by);
  const float w = static_cast<float>(box->GetTextWidth()), h = static_cast<float>(box->GetTextHeight());
  auto place = [&](int i, float x0, float y0, float x1, float y1) {
    CGUI_Panel* strip = m_Frame[i].get();
    if (!strip->GetRenderer()) strip->Setup(box->GetRenderer(), GUIQuad{});
    GUIQuad q;
    q.v[0].x = q.v[2].x = x0;
    q.v[1].x = q.v[3].x = x1;
    q.v[0].y = q.v[1].y = y0;
    q.v[2].y = q.v[3].y = y1;
    strip->SetScreenQuad(q);
    strip->Draw(nullptr);
  };
  if (m_FrameOn) {
    place(0, x - 2, y - 2, x + w + 4, y);
    place(1, x + w + 2, y - 2, x + w + 4, y + h + 2);
    place(2, x - 2, y + h, x + w + 4, y + h + 2);
    place(3, x - 2, y - 2, x, y + h + 2);
  }
  place(4, x + w, y, x + w + 2, y + h);
  box->Draw(nullptr);
}
