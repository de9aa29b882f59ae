// Scroll bars (two arrows, track, thumb) and sliders (track, thumb), vertical and horizontal:
// an integer position between a minimum and a maximum shown by the thumb, changed by the
// arrows, clicks on the track and thumb drags. The parts report to a part listener of the
// control, which reports GUI_EV_SCROLLED (scroll bars) or GUI_EV_SLIDERMOVED (sliders).
#pragma once

#include <cstdint>
#include <memory>

#include "gui/Axis.h"
#include "gui/Manager.h"
#include "gui/Widget.h"

class CGUI_Panel;
class CGUI_Button;

class CGUI_RangeBar : public CGUI_Widget {
 public:
  static constexpr int32_t kArrowLength = 15;  // an arrow covers 16 pixels
  static constexpr int32_t kThumbLength = 12;
  enum PartId : int32_t { kTrack = 0, kThumb = 1, kLowArrow = 2, kHighArrow = 3 };

  ~CGUI_RangeBar() override;

  int32_t GetMax() const { return m_Max; }
  int32_t GetMin() const { return m_Min; }
  int32_t GetPos() const { return m_Pos; }
  // Store, then lay out (with notify: an event when the clamped position changed).
  void SetMax(int32_t n, int notify);
  void SetMin(int32_t n, int notify);
  // previous position = position; position = n; laid out.
  void SetPos(int32_t n, int notify);
  int IsDragging() const { return m_Dragging; }
  // Pixels per step along the track; 0 when the bar has no track or no range.
  float Unit() const;
  CGUI_Panel* GetTrack() const { return m_pTrack; }
  CGUI_Panel* GetThumb() const { return m_pThumb; }
  CGUI_Button* GetLowArrow() const { return m_pLowArrow; }
  CGUI_Button* GetHighArrow() const { return m_pHighArrow; }

  void UpdatePosition(const GUIQuad* quad, int absolute) override;
  // Creates the parts (first time) with the bar's renderer and user shader, then lays out.
  void Setup(CBRG_Renderer* renderer, const GUIQuad& quad) override;

  // The part handler: the part's id, event code, data and the part.
  int OnPartEvent(int32_t partId, int32_t code, void* data);

 protected:
  CGUI_RangeBar(int32_t kind, bool horizontal, bool slider);

 private:
  using PartListener = CGUI_PartListener<CGUI_RangeBar>;

  void CreateParts();
  void LayoutParts();
  void Layout(bool notify);
  int32_t TrackLength() const;
  float TrackStart() const;
  void NotifyPosition();
  void TrackClick(int32_t along);
  void Drag(int32_t along);
  void PlaceThumb(float start);

  GuiAxis m_Axis;
  bool m_Slider;
  int32_t m_Max = 0;
  int32_t m_Min = 0;
  int32_t m_Pos = 0;
  CGUI_Panel* m_pTrack = nullptr;
  CGUI_Panel* m_pThumb = nullptr;
  CGUI_Button* m_pLowArrow = nullptr;
  CGUI_Button* m_pHighArrow = nullptr;
  std::unique_ptr<PartListener> m_pPartListener;
  float m_GrabOffsets[4] = {};
  int32_t m_Dragging = 0;
  int32_t m_PreviousPos = 0;
};

class CGUI_VScrollBar : public CGUI_RangeBar {
 public:
  CGUI_VScrollBar() : CGUI_RangeBar(GUI_KIND_VSCROLLBAR, false, false) {}
};

class CGUI_HScrollBar : public CGUI_RangeBar {
 public:
  CGUI_HScrollBar() : CGUI_RangeBar(GUI_KIND_HSCROLLBAR, true, false) {}
};

class CGUI_VSlider : public CGUI_RangeBar {
 public:
  CGUI_VSlider() : CGUI_RangeBar(GUI_KIND_VSLIDER, false, true) {}
};

// Stores GUI_KIND_VSLIDER in its kind field.
class CGUI_HSlider : public CGUI_RangeBar {
 public:
  CGUI_HSlider() : CGUI_RangeBar(GUI_KIND_VSLIDER, true, true) {}
};
