// Progress bars, vertical (fill grows from the bottom) and horizontal (from the left): a
// value between a minimum and a maximum shown by a fill panel in the layer list. The value
// is not clamped: above the maximum the fill overruns the bar.
#pragma once

#include <cstdint>

#include "gui/Axis.h"
#include "gui/Widget.h"

class CGUI_Panel;

class CGUI_ProgressBar : public CGUI_Widget {
 public:
  int32_t GetMax() const { return m_Max; }
  int32_t GetMin() const { return m_Min; }
  int32_t GetValue() const { return m_Value; }
  // Store, then lay out the fill.
  void SetMax(int32_t n);
  void SetMin(int32_t n);
  void SetValue(int32_t n);
  void SetFillColour(uint32_t argb) { m_FillColour = argb; }
  uint32_t GetFillColour() const { return m_FillColour; }
  float GetFilledAmount() const { return m_Filled; }
  CGUI_Panel* GetFill() const { return m_pFill; }

  void UpdatePosition(const GUIQuad* quad, int absolute) override;
  // Creates the fill (first time; texture coordinates all 1.0), then lays it out.
  void Setup(CBRG_Renderer* renderer, const GUIQuad& quad) override;
  // The fill is invisible (colour 0) while nothing is filled.
  void Draw(CBRG_UserShader* shader) override;

 protected:
  CGUI_ProgressBar(int32_t kind, bool horizontal) : CGUI_Widget(kind), m_Axis{horizontal} {}

 private:
  void Layout();

  GuiAxis m_Axis;
  CGUI_Panel* m_pFill = nullptr;
  int32_t m_Max = 0;
  int32_t m_Min = 0;
  int32_t m_Value = 0;
  float m_Filled = 0.0f;
  uint32_t m_FillColour = 0xffffffff;
};

class CGUI_VProgressBar : public CGUI_ProgressBar {
 public:
  CGUI_VProgressBar() : CGUI_ProgressBar(GUI_KIND_VPROGRESSBAR, false) {}
};

class CGUI_HProgressBar : public CGUI_ProgressBar {
 public:
  CGUI_HProgressBar() : CGUI_ProgressBar(GUI_KIND_HPROGRESSBAR, true) {}
};
