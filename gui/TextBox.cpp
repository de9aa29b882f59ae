// Text box: text keeping, limit and screen clamping.
#include "gui/TextBox.h"

#include <algorithm>

#include "renderer/Renderer.h"

void CGUI_TextBox::InsertText(const char16_t* text, int32_t count, int) {
  if (!text || count <= 0) return;
  const size_t room = m_Text.size() < static_cast<size_t>(m_CharLimit) ? m_CharLimit - m_Text.size() : 0;
  m_Text.append(text, std::min(room, static_cast<size_t>(count)));
}

void CGUI_TextBox::FitToText() {
  if (!m_pRenderer) return;
  int32_t x = 0, y = 0, w = 0, h = 0;
  GetRect(&x, &y, &w, &h);
  const int32_t screenW = static_cast<int32_t>(m_pRenderer->BackBufferDesc().Width);
  const int32_t screenH = static_cast<int32_t>(m_pRenderer->BackBufferDesc().Height);
  const int32_t nx = std::max(0, std::min(x, screenW - w));
  const int32_t ny = std::max(0, std::min(y, screenH - h));
  if (nx != x || ny != y) MoveTo(nx, ny);
}
