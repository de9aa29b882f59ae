// Widget base: drawing through the render queue, blinking and the tooltip step.
#include "gui/TextBox.h"
#include "gui/Widget.h"
#include "platform/gfx/Gfx.h"
#include "platform/sys/Sys.h"
#include "renderer/Renderer.h"

// Draw takes a visible widget through the render queue: the current colour goes into the quad's
// corners, the quad is submitted, then parts, layers, the tooltip step, the outline and the
// children follow, so children end up over everything else. A group skips straight to the outline
// and its children. Nothing is drawn or stepped below a hidden widget.
uint32_t CGUI_Widget::CurrentColour() const {
  // The phase comes from the shared tick, so all blinking widgets flash together: tick 12300 gives
  // 300 and the blink colour, tick 12700 gives 700 and the normal one.
  const bool blinkOn = m_Blinking && platform::GetTickCount() % 1000 <= 500;
  // Tested before the enabled flag, so a disabled text box keeps a white quad instead of the
  // disabled colour.
  if (m_Kind == GUI_KIND_TEXTBOX) return blinkOn ? m_BlinkColour : 0xffffffff;
  if (!m_Enabled) return m_DisabledColour;
  return blinkOn ? m_BlinkColour : m_Colour;
}

void CGUI_Widget::SubmitQuad(CBRG_UserShader* shader) {
  if (!m_pRenderer) return;
  if (m_pRenderItem) {
    // Written into the item itself, so the shader stays there for later draws that pass null.
    if (shader) m_pRenderItem->userShader = shader;
    m_pRenderer->Submit(*m_pRenderItem);
    return;
  }
  // A u of -1 in corner 0 marks a quad without a picture; parts, layers and children are still
  // drawn.
  if (m_Quad.v[0].u == -1.0f) return;
  RenderItem item;
  item.primitiveType = platform::gfx::D3DPT_TRIANGLESTRIP;
  item.vertexData = m_Quad.v;
  item.stageShader = kGuiStageShader;
  item.vertexCount = 4;
  item.primitiveCount = 2;
  item.vertexFormat = static_cast<int32_t>(kGuiVertexFormat);
  item.stride = kGuiVertexStride;
  TextureRecord* texture = m_pTextureOverride ? m_pTextureOverride : m_pPicture;
  if (texture) {
    item.textures.textures[0] = texture;
    item.textures.textureCount = 1;
  }
  item.userShader = shader ? shader : m_pUserShader;
  m_pRenderer->Submit(item);
}

void CGUI_Widget::SubmitOutline(CBRG_UserShader* shader) {
  RenderItem item;
  item.primitiveType = platform::gfx::D3DPT_LINELIST;
  item.vertexData = m_Outline;
  item.stageShader = kGuiStageShader;
  item.vertexCount = 8;
  item.primitiveCount = 4;
  item.vertexFormat = static_cast<int32_t>(kGuiVertexFormat);
  item.stride = kGuiVertexStride;
  item.userShader = shader ? shader : m_pUserShader;
  m_pRenderer->Submit(item);
}

void CGUI_Widget::Draw(CBRG_UserShader* shader) {
  if (!m_Visible) return;
  if (!m_Group) {
    const uint32_t colour = CurrentColour();
    for (GUIVertex& v : m_Quad.v) {
      v.colour = colour;
      v.z = 0.0f;
    }
    SubmitQuad(shader);
    // Backwards, so the first part lies on top; layers run forwards and the last one lies on top.
    for (auto it = m_Parts.rbegin(); it != m_Parts.rend(); ++it) (*it)->Draw(shader);
    for (std::unique_ptr<CGUI_Widget>& layer : m_Layers) layer->Draw(shader);
    TooltipStep();
  }
  // SubmitOutline uses the renderer unchecked, so the test has to stay here.
  if (m_OutlineOn && m_pRenderer) SubmitOutline(shader);
  for (std::unique_ptr<CGUI_Widget>& child : m_Children) child->Draw(shader);
}

void CGUI_Widget::TooltipStep() {
  if (!m_Hovered || !m_pListener || !m_ppTooltipOwner || !m_pTooltipBox || m_Tooltip.empty()) return;
  const int32_t px = m_LastMouseX + 34;
  const int32_t py = m_LastMouseY + 34;
  // Already showing for this widget: the box only follows the pointer and its text is not rebuilt.
  if (*m_ppTooltipOwner == this) {
    m_pTooltipBox->MoveTo(px, py);
    return;
  }
  // Unsigned difference: right across the tick's wrap.
  if (platform::GetTickCount() - m_HoverStartMs < m_TooltipDelayMs) return;
  m_pTooltipBox->SetTextColour(m_TooltipColour);
  m_pTooltipBox->SetDefaultTextColour(m_TooltipColour);
  // MoveTo keeps the size, so the setup size must be restored first; the box may still have
  // another tooltip's size.
  m_pTooltipBox->SetScreenQuad(m_pTooltipBox->GetSetupQuad());
  m_pTooltipBox->MoveTo(px, py);
  m_pTooltipBox->ClearText();
  m_pTooltipBox->InsertText(m_Tooltip.data(), static_cast<int32_t>(m_Tooltip.size()), 0);
  m_pTooltipBox->FitToText();
  *m_ppTooltipOwner = this;
}
