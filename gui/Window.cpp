// Window control: layers, icon groups, caption digit and layout.
#include "gui/Window.h"

#include <memory>

#include "gui/IconList.h"
#include "gui/Panel.h"
#include "gui/TextBox.h"

// Stacks picture panels under a caption box that the constructor puts in the layer list first and
// that stays last there. CreateLayers builds the panels, SetIconGroup fills them with cells, and
// Layout fits both panels and caption to the window's quad after each move or setup. The panel
// array only points at widgets the layer list owns, and m_LayerCount says how many entries are
// valid.
CGUI_Window::CGUI_Window() : CGUI_Widget(GUI_KIND_WINDOW) {
  m_pCaption = static_cast<CGUI_TextBox*>(AddLayer(std::make_unique<CGUI_TextBox>()));
}

void CGUI_Window::CreateLayers(int32_t n) {
  if (n < 1 || n > kMaxLayers) return;
  // RemoveLayer destroys the panel, so the count must drop to 0 before anyone reads the array
  // again.
  for (int32_t i = 0; i < m_LayerCount; ++i) RemoveLayer(m_LayerPanels[i]);
  m_LayerCount = 0;
  m_HasIconGroup = 0;
  m_pIconGroup = nullptr;
  // With only the caption in the list, panel 0 goes in at index 0 and panel 1 at index 1, so
  // higher panels cover lower ones.
  for (int32_t i = 0; i < n; ++i) {
    auto panel = std::make_unique<CGUI_Panel>();
    panel->Setup(m_pRenderer, m_Quad);
    panel->SetUserShader(m_pUserShader);
    panel->SetColour(m_Colour);
    // Below the caption box, which stays last.
    m_LayerPanels[i] = static_cast<CGUI_Panel*>(InsertLayer(std::move(panel), m_Layers.size() - 1));
    m_LayerPanels[i]->SetScreenQuad(m_Quad);
  }
  for (std::unique_ptr<CGUI_Widget>& layer : m_Layers) layer->SetIconList(m_pIconList);
  m_LayerCount = n;
}

void CGUI_Window::ClearLayer(CGUI_Panel* layer) {
  // A u of -1 makes SubmitQuad skip the panel, which would otherwise be drawn as a plain coloured
  // quad.
  static const float kNone[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  layer->SetTexCoords(kNone);
  layer->SetPicture(nullptr, nullptr);
}

void CGUI_Window::SetIconGroup(const GUIIconGroup* group) {
  if (!group || group->Count() > m_LayerCount) return;
  // Two cells on three layers fill panels 0 and 1 and blank panel 2, so no cell of an earlier
  // group remains.
  for (int32_t i = 0; i < m_LayerCount; ++i) {
    if (i < group->Count()) {
      const GUIIconRecord& icon = group->icons[static_cast<size_t>(i)];
      m_LayerPanels[i]->SetPicture(icon.texture, nullptr);
      m_LayerPanels[i]->SetTexCoords(icon.uv);
    } else {
      ClearLayer(m_LayerPanels[i]);
    }
  }
  // Only the pointer is kept; the group must outlive its use through GetIconGroup.
  m_pIconGroup = group;
  m_HasIconGroup = 1;
}

void CGUI_Window::ClearIconGroup() {
  m_HasIconGroup = 0;
  m_pIconGroup = nullptr;
  for (int32_t i = 0; i < m_LayerCount; ++i) ClearLayer(m_LayerPanels[i]);
}

void CGUI_Window::ShowCaption(int flag) { m_pCaption->SetVisible(flag); }

void CGUI_Window::ClearCaption() { m_pCaption->ClearText(); }

int CGUI_Window::HasCaptionTexture() const { return m_pCaption->GetPicture() ? 1 : 0; }

void CGUI_Window::SetCaptionDigit(int32_t n) {
  if (!HasCaptionTexture()) return;
  m_pCaption->ClearText();
  if (n < 0) return;
  // Keeps the full count even where the box shows only '+', as for 12; a negative n leaves the
  // earlier value.
  m_CaptionValue = n;
  const char16_t digit = n < 10 ? static_cast<char16_t>(u'0' + n) : u'+';
  m_pCaption->SetTextColour(0xffffffff);
  m_pCaption->InsertText(&digit, 1, 0);
}

void CGUI_Window::Layout() {
  for (int32_t i = 0; i < m_LayerCount; ++i) m_LayerPanels[i]->SetScreenQuad(m_Quad);
  SetOutlineFromQuad();
  GUIQuad square = m_Quad;
  const float left = m_Quad.v[0].x;
  const float bottom = m_Quad.v[2].y;
  // Corners 0 and 2 are the left side, 2 and 3 the bottom. With left 100 and bottom 200 the
  // caption covers x 100 to 111 and y 189 to 200.
  square.v[0].x = square.v[2].x = left;
  square.v[1].x = square.v[3].x = left + 11.0f;
  square.v[0].y = square.v[1].y = bottom - 11.0f;
  square.v[2].y = square.v[3].y = bottom;
  m_pCaption->SetScreenQuad(square);
}

void CGUI_Window::UpdatePosition(const GUIQuad* quad, int absolute) {
  // The base goes first, because Layout reads the quad it has just updated.
  CGUI_Widget::UpdatePosition(quad, absolute);
  Layout();
}

void CGUI_Window::Setup(CBRG_Renderer* renderer, const GUIQuad& quad) {
  CGUI_Widget::Setup(renderer, quad);
  // Gives the caption the whole window quad for now; Layout then shrinks it to the corner.
  m_pCaption->Setup(renderer, quad);
  Layout();
}
