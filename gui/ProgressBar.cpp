// Progress bars: fill layout and drawing.
#include "gui/ProgressBar.h"

#include <cstdlib>
#include <memory>

#include "gui/Panel.h"

void CGUI_ProgressBar::Setup(CBRG_Renderer* renderer, const GUIQuad& quad) {
  CGUI_Widget::Setup(renderer, quad);
  if (!m_pFill) {
    auto fill = std::make_unique<CGUI_Panel>();
    fill->Setup(renderer, quad);
    static const float kOnes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    fill->SetTexCoords(kOnes);
    fill->SetUserShader(m_pUserShader);
    m_pFill = static_cast<CGUI_Panel*>(AddLayer(std::move(fill)));
  }
  Layout();
}

void CGUI_ProgressBar::UpdatePosition(const GUIQuad* quad, int absolute) {
  CGUI_Widget::UpdatePosition(quad, absolute);
  Layout();
}

void CGUI_ProgressBar::SetMax(int32_t n) {
  m_Max = n;
  Layout();
}

void CGUI_ProgressBar::SetMin(int32_t n) {
  m_Min = n;
  Layout();
}

void CGUI_ProgressBar::SetValue(int32_t n) {
  m_Value = n;
  Layout();
}

void CGUI_ProgressBar::Layout() {
  // Equal limits would divide by zero below; the fill then keeps its last place.
  if (m_Max == m_Min || !m_pFill) return;
  // The difference is taken in 64 bits, since two extreme 32-bit values could overflow.
  m_Filled = static_cast<float>(static_cast<int64_t>(m_Value) - m_Min);
  // An empty bar keeps its old fill quad, which is harmless because Draw gives it colour 0.
  if (m_Filled == 0.0f) return;
  const float range = static_cast<float>(std::llabs(static_cast<int64_t>(m_Max) - m_Min));
  const float length = static_cast<float>(m_Axis.Length(m_Quad));
  GUIQuad quad = m_Quad;
  // The one-pixel correction keeps the end inclusive. With limits 0 and 5, value 4 and length 100,
  // a horizontal fill ends at start + 79, and a vertical one starts at end - 79.
  if (m_Axis.horizontal)
    m_Axis.SetEnd(quad, m_Axis.Start(m_Quad) + m_Filled * length / range - 1.0f);
  else
    m_Axis.SetStart(quad, m_Axis.End(m_Quad) - m_Filled * (length / range) + 1.0f);
  m_pFill->SetScreenQuad(quad);
}

void CGUI_ProgressBar::Draw(CBRG_UserShader* shader) {
  if (m_pFill) m_pFill->SetColour(m_Filled == 0.0f ? 0u : m_FillColour);
  CGUI_Widget::Draw(shader);
}
