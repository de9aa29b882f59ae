// CGUI_Window (kind 13): a framed picture holder with up to four stacked layer panels that
// show the cells of an icon group, and a one-character caption box in its bottom-left corner
// for a count. The caption box is the last member of the layer list, so it is drawn over the
// layers whether or not there are any.
#pragma once

#include <cstdint>

#include "gui/Widget.h"

class CGUI_Panel;
struct GUIIconGroup;

class CGUI_Window : public CGUI_Widget {
 public:
  static constexpr int32_t kMaxLayers = 4;

  CGUI_Window();

  // Nothing unless 1 <= n <= 4; replaces earlier layers with n panels of the window's quad,
  // renderer and user shader, below the caption box.
  void CreateLayers(int32_t n);
  int32_t GetLayerCount() const { return m_LayerCount; }
  CGUI_Panel* GetLayer(int32_t i) const { return (i >= 0 && i < m_LayerCount) ? m_LayerPanels[i] : nullptr; }
  // Layer i shows cell i; the rest show nothing. Refused (nothing changes) for a null group
  // or one with more cells than layers.
  void SetIconGroup(const GUIIconGroup* group);
  void ClearIconGroup();
  int HasIconGroup() const { return m_HasIconGroup; }
  const GUIIconGroup* GetIconGroup() const { return m_pIconGroup; }
  void ShowCaption(int flag);
  void ClearCaption();
  int HasCaptionTexture() const;
  // With a caption picture: '0' + n below 10, '+' from 10, in white; n < 0 only clears.
  void SetCaptionDigit(int32_t n);
  int32_t GetCaptionValue() const { return m_CaptionValue; }
  CGUI_TextBox* GetCaptionBox() const { return m_pCaption; }

  void UpdatePosition(const GUIQuad* quad, int absolute) override;
  void Setup(CBRG_Renderer* renderer, const GUIQuad& quad) override;

 private:
  void Layout();
  void ClearLayer(CGUI_Panel* layer);

  CGUI_Panel* m_LayerPanels[kMaxLayers] = {};
  int32_t m_HasIconGroup = 0;
  const GUIIconGroup* m_pIconGroup = nullptr;
  int32_t m_LayerCount = 0;
  CGUI_TextBox* m_pCaption = nullptr;
  int32_t m_CaptionValue = 0;
};
