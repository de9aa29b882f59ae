// Scroll bars and sliders: part layout, clamped positions, track clicks and thumb drags.
#include "gui/RangeBar.h"

#include <algorithm>
#include <cstdlib>

#include "gui/Button.h"
#include "gui/Panel.h"

// Turns presses, clicks and drags on the parts of a bar into an integer position and shows that
// position by the place of the thumb. The first Setup creates the parts; their events then arrive
// in OnPartEvent, which hands them to SetPos, TrackClick or Drag. SetPos, TrackClick and slider
// drags end in Layout, which clamps the position, reports a change and moves the thumb, while a
// scroll bar drag does this itself. m_PreviousPos, saved before such a change, decides whether an
// event is sent.
CGUI_RangeBar::CGUI_RangeBar(int32_t kind, bool horizontal, bool slider)
    // Everything is set in the initialiser list.
    : CGUI_Widget(kind), m_Axis{horizontal}, m_Slider(slider), m_pPartListener(std::make_unique<PartListener>(this)) {}

CGUI_RangeBar::~CGUI_RangeBar() = default;

// AddPart takes ownership and the member pointers only refer to the parts. A slider leaves both
// arrow pointers null.
void CGUI_RangeBar::CreateParts() {
  auto make = [this](std::unique_ptr<CGUI_Widget> part, int32_t id) {
    part->SetId(id);
    part->Setup(m_pRenderer, m_Quad);
    part->SetUserShader(m_pUserShader);
    part->SetListener(m_pPartListener.get());
    return AddPart(std::move(part));
  };
  // Arrows and thumb before the track: they win the part hit test, the track is drawn first.
  if (!m_Slider) {
    m_pLowArrow = static_cast<CGUI_Button*>(make(std::make_unique<CGUI_Button>(), kLowArrow));
    m_pHighArrow = static_cast<CGUI_Button*>(make(std::make_unique<CGUI_Button>(), kHighArrow));
  }
  m_pThumb = static_cast<CGUI_Panel*>(make(std::make_unique<CGUI_Panel>(), kThumb));
  m_pTrack = static_cast<CGUI_Panel*>(make(std::make_unique<CGUI_Panel>(), kTrack));
}

void CGUI_RangeBar::Setup(CBRG_Renderer* renderer, const GUIQuad& quad) {
  // The base goes first because CreateParts and LayoutParts read m_pRenderer and m_Quad.
  CGUI_Widget::Setup(renderer, quad);
  if (!m_pTrack) CreateParts();
  LayoutParts();
}

void CGUI_RangeBar::UpdatePosition(const GUIQuad* quad, int absolute) {
  CGUI_Widget::UpdatePosition(quad, absolute);
  LayoutParts();
}

void CGUI_RangeBar::LayoutParts() {
  if (!m_pTrack) return;
  // The track lies under the arrows: in a bar from 0 to 99 they cover 0 to 15 and 84 to 99.
  m_pTrack->SetScreenQuad(m_Quad);
  if (!m_Slider) {
    GUIQuad low = m_Quad;
    m_Axis.SetEnd(low, m_Axis.Start(m_Quad) + kArrowLength);
    m_pLowArrow->SetScreenQuad(low);
    GUIQuad high = m_Quad;
    m_Axis.SetStart(high, m_Axis.End(m_Quad) - kArrowLength);
    m_pHighArrow->SetScreenQuad(high);
  }
  Layout(false);
}

// Pixels the thumb's start can travel: an axis length of 142 leaves 142 - 42 = 100 in a scroll bar
// and 130 in a slider.
int32_t CGUI_RangeBar::TrackLength() const {
  return m_Axis.Length(m_Quad) - (m_Slider ? kThumbLength : 2 * kArrowLength + kThumbLength);
}

float CGUI_RangeBar::TrackStart() const { return m_Axis.Start(m_Quad) + (m_Slider ? 0.0f : kArrowLength); }

float CGUI_RangeBar::Unit() const {
  // 64-bit, because the distance between two int32 limits can exceed int32.
  const int64_t range = std::llabs(static_cast<int64_t>(m_Max) - m_Min);
  const int32_t length = TrackLength();
  // A bar too short for its arrows and thumb has no track: nothing moves along it.
  if (range == 0 || length <= 0) return 0.0f;
  return static_cast<float>(length) / static_cast<float>(range);
}

void CGUI_RangeBar::NotifyPosition() {
  // The event data points to this local copy, so a listener must read it during the call.
  int32_t position = m_Pos;
  Notify(m_Slider ? GUI_EV_SLIDERMOVED : GUI_EV_SCROLLED, &position);
}

void CGUI_RangeBar::PlaceThumb(float start) {
  if (!m_pThumb) return;
  GUIQuad quad = m_Quad;
  m_Axis.SetStart(quad, start);
  m_Axis.SetEnd(quad, start + kThumbLength - 1);
  if (m_Slider)
    m_pThumb->SetScreenQuad(quad);
  else
    m_pThumb->SetQuad(quad);
}

void CGUI_RangeBar::Layout(bool notify) {
  // Without a range the thumb is hidden and the position is neither clamped nor reported.
  if (m_Max == m_Min) {
    if (m_pThumb) m_pThumb->SetVisible(0);
    return;
  }
  // Should the maximum lie below the minimum, the second clamp wins and the position becomes
  // m_Min.
  m_Pos = std::min(m_Pos, m_Max);
  m_Pos = std::max(m_Pos, m_Min);
  if (notify && m_Pos != m_PreviousPos) NotifyPosition();
  // Computed after the event, so a position set by the listener is the one shown.
  const double steps = static_cast<double>(std::llabs(static_cast<int64_t>(m_Pos) - m_Min));
  PlaceThumb(TrackStart() + static_cast<float>(GuiTruncClamped(steps * Unit())));
  if (m_pThumb) m_pThumb->SetVisible(1);
}

void CGUI_RangeBar::SetMax(int32_t n, int notify) {
  m_Max = n;
  Layout(notify != 0);
}

void CGUI_RangeBar::SetMin(int32_t n, int notify) {
  m_Min = n;
  Layout(notify != 0);
}

void CGUI_RangeBar::SetPos(int32_t n, int notify) {
  m_PreviousPos = m_Pos;
  m_Pos = n;
  Layout(notify != 0);
}

// Counts the whole steps n from the track start to the click. With minimum 0, 20 pixels per step,
// the track at 15 and position 3, the thumb starts at 75. A click at 90 gives d = 76 and n = 3,
// the current position, so it moves on to 4. A click at 70 gives n = 2 with 16 pixels left, more
// than a thumb length; n + 1 would be the current position, so it moves to 2.
void CGUI_RangeBar::TrackClick(int32_t along) {
  const float unit = Unit();
  if (m_Max == m_Min || unit <= 0.0f) return;
  m_PreviousPos = m_Pos;
  const double d = static_cast<double>(along) - TrackStart() + 1.0;
  const int64_t n = GuiTruncClamped(d / unit);
  const double r = (d - static_cast<double>(n) * unit) / kThumbLength;
  int64_t next;
  if (static_cast<float>(along) >= m_Axis.Start(m_pThumb->GetQuad()))
    next = n == m_Pos ? n + 1 : n;
  else if (r >= 0.0 && r <= 1.0)
    next = n;
  else
    next = n + 1 == m_Pos ? n : n + 1;
  m_Pos = GuiClampToInt(next);
  Layout(true);
}

void CGUI_RangeBar::Drag(int32_t along) {
  const float unit = Unit();
  if (!m_Dragging || m_Max == m_Min || unit <= 0.0f) return;
  m_PreviousPos = m_Pos;
  if (m_Slider) {
    // Nearest step over the whole height; the layout clamps and moves the thumb.
    const int64_t range = std::llabs(static_cast<int64_t>(m_Max) - m_Min);
    // With length 100, range 10 and start 0, a pointer at 36 gives d = 37, k = 3 and rest 7, which
    // rounds up to 4.
    const double fullUnit = static_cast<float>(m_Axis.Length(m_Quad)) / static_cast<float>(range);
    const double d = static_cast<double>(along) - m_Axis.Start(m_Quad) + 1.0;
    const int64_t k = GuiTruncClamped(d / fullUnit);
    const double rest = d - static_cast<double>(k) * fullUnit;
    m_Pos = GuiClampToInt(rest > fullUnit / 2 ? k + 1 : k);
    Layout(true);
    return;
  }
  const float wished = static_cast<float>(along) + m_GrabOffsets[0];
  const float lo = TrackStart();
  // Truncated as in Layout, so the far end is where the thumb rests at m_Max.
  const float hi = lo + static_cast<float>(
                            GuiTruncClamped(static_cast<double>(std::llabs(static_cast<int64_t>(m_Max) - m_Min)) * unit));
  if (wished < lo) {
    PlaceThumb(lo);
    m_Pos = m_Min;
  } else if (wished > hi) {
    PlaceThumb(hi);
    m_Pos = m_Max;
  } else {
    GUIQuad quad = m_pThumb->GetQuad();
    // The thumb follows the pointer pixel by pixel; going through Layout would snap it to a step.
    for (int i = 0; i < 4; ++i) m_Axis.SetCorner(quad, i, static_cast<float>(along) + m_GrabOffsets[i]);
    m_pThumb->SetQuad(quad);
    const double c = static_cast<double>(m_Axis.Start(quad)) - lo + 1.0;
    const int64_t k = GuiTruncClamped(c / unit);
    const double rest = c - static_cast<double>(k) * unit;
    const int32_t next = GuiClampToInt(rest > unit / 2.0 ? k + 1 : k);
    m_Pos = std::max(std::min(next, m_Max), m_Min);
  }
  if (m_Pos != m_PreviousPos) NotifyPosition();
}

int CGUI_RangeBar::OnPartEvent(int32_t partId, int32_t code, void* data) {
  const GUIPoint* point = static_cast<const GUIPoint*>(data);
  switch (partId) {
    case kTrack:
      if (code == GUI_EV_LBUTTONDOWN && point) TrackClick(m_Axis.Along(point->x, point->y));
      break;
    case kThumb:
      if (code == GUI_EV_LBUTTONDOWN && point) {
        m_Dragging = 1;
        const int32_t along = m_Axis.Along(point->x, point->y);
        // Keeps the grabbed spot under the pointer: a thumb at 45 pressed at 50 stores -5, so a
        // move to 60 puts it at 55.
        for (int i = 0; i < 4; ++i) m_GrabOffsets[i] = m_Axis.Corner(m_pThumb->GetQuad(), i) - static_cast<float>(along);
      } else if (code == GUI_EV_LBUTTONUP) {
        m_Dragging = 0;
        // Snaps the freely dragged thumb to the place of its step.
        Layout(true);
      } else if (code == GUI_EV_MOUSEMOVE && point) {
        Drag(m_Axis.Along(point->x, point->y));
      }
      break;
    case kLowArrow:
      if (code == GUI_EV_PRESSED && !m_Slider) SetPos(GuiClampToInt(static_cast<int64_t>(m_Pos) - 1), 1);
      break;
    case kHighArrow:
      if (code == GUI_EV_PRESSED && !m_Slider) SetPos(GuiClampToInt(static_cast<int64_t>(m_Pos) + 1), 1);
      break;
    default:
      break;
  }
  return 0;
}
