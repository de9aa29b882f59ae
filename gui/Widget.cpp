// Widget base: lists, input entry points and events, hit test, layout and anchors.
#include "gui/Widget.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gui/Manager.h"
#include "platform/sys/Sys.h"
#include "renderer/Renderer.h"

// The colour is set before the quad is copied, so all three quads start out equal.
CGUI_Widget::CGUI_Widget(int32_t kind) : m_Kind(kind) {
  for (GUIVertex& v : m_Quad.v) v.colour = m_Colour;
  m_PreviousQuad = m_Quad;
  m_SetupQuad = m_Quad;
}

CGUI_Widget::~CGUI_Widget() {
  // The slot is shared and lives outside the widget, so it would keep pointing at a deleted
  // object. It must therefore outlive every widget that was given it.
  if (IsTooltipOwner()) *m_ppTooltipOwner = nullptr;
  // Members go before the widget; their own destructors clear what they own.
  m_Children.clear();
  m_Parts.clear();
  m_Layers.clear();
}

// Visits direct members only. The setters below reach deeper because the function they pass calls
// the same setter on each member, which visits its own lists in turn.
template <class Fn>
void CGUI_Widget::ForAllLists(Fn fn) {
  for (WidgetList* list : {&m_Children, &m_Parts, &m_Layers})
    for (std::unique_ptr<CGUI_Widget>& member : *list) fn(member.get());
}

// ---- Lists ----------------------------------------------------------------------------------

CGUI_Widget* CGUI_Widget::InsertInto(WidgetList& list, std::unique_ptr<CGUI_Widget> member, size_t index) {
  // A null member is ignored and null returned, so the lists hold no null entries and the loops
  // over them need no check.
  if (!member) return nullptr;
  member->m_pParent = this;
  // Taken before the move, which leaves member empty.
  CGUI_Widget* raw = member.get();
  // An index past the end appends instead of running out of the list.
  list.insert(list.begin() + static_cast<ptrdiff_t>(std::min(index, list.size())), std::move(member));
  return raw;
}

// The list owns the child and the returned pointer is only borrowed. Nothing but the parent is
// set: a child added after SetListener or SetTooltipSlots has to be given those itself.
CGUI_Widget* CGUI_Widget::AddChild(std::unique_ptr<CGUI_Widget> child) {
  return InsertInto(m_Children, std::move(child), m_Children.size());
}

CGUI_Widget* CGUI_Widget::AddPart(std::unique_ptr<CGUI_Widget> part) {
  return InsertInto(m_Parts, std::move(part), m_Parts.size());
}

CGUI_Widget* CGUI_Widget::AddLayer(std::unique_ptr<CGUI_Widget> layer) {
  return InsertInto(m_Layers, std::move(layer), m_Layers.size());
}

CGUI_Widget* CGUI_Widget::InsertPart(std::unique_ptr<CGUI_Widget> part, size_t index) {
  return InsertInto(m_Parts, std::move(part), index);
}

CGUI_Widget* CGUI_Widget::InsertLayer(std::unique_ptr<CGUI_Widget> layer, size_t index) {
  return InsertInto(m_Layers, std::move(layer), index);
}

// Removing also deletes the layer, so the caller's pointer is dead after a true result. An unknown
// or null pointer returns false.
bool CGUI_Widget::RemoveLayer(CGUI_Widget* layer) {
  auto it = std::find_if(m_Layers.begin(), m_Layers.end(), [&](const auto& p) { return p.get() == layer; });
  if (it == m_Layers.end()) return false;
  m_Layers.erase(it);
  return true;
}

bool CGUI_Widget::MoveChildToEnd(CGUI_Widget* child) {
  auto it = std::find_if(m_Children.begin(), m_Children.end(), [&](const auto& p) { return p.get() == child; });
  if (it == m_Children.end()) return false;
  // Moves one entry and keeps the order of the rest: B in A, B, C, D gives A, C, D, B. HitTest
  // lets the last matching child win, so the moved child now comes first for the mouse.
  std::rotate(it, it + 1, m_Children.end());
  return true;
}

bool CGUI_Widget::MoveChildToStart(CGUI_Widget* child) {
  auto it = std::find_if(m_Children.begin(), m_Children.end(), [&](const auto& p) { return p.get() == child; });
  if (it == m_Children.end()) return false;
  // The reverse case: C in A, B, C, D gives C, A, B, D, and every overlapping sibling now wins
  // over it in HitTest.
  std::rotate(m_Children.begin(), it, it + 1);
  return true;
}

// ---- Events ---------------------------------------------------------------------------------

void CGUI_Widget::Notify(int32_t code, void* data) {
  // Callers often pass the address of a local variable as data, so a listener must copy what it
  // wants to keep beyond the call.
  if (m_pListener) m_pListener->OnEvent(m_Id, code, data, this);
}

// The first part containing the point wins, whereas in HitTest it is the last child. A disabled
// part is found too; its own input methods then turn the event away.
CGUI_Widget* CGUI_Widget::PartAt(int32_t x, int32_t y) const {
  for (const std::unique_ptr<CGUI_Widget>& part : m_Parts)
    if (part->Contains(x, y)) return part.get();
  return nullptr;
}

// The order is fixed: the widget's two hooks, then the listener, then the focused part, which does
// the same for its own focused part. A disabled widget stops the whole chain.
void CGUI_Widget::InputControlChar(uint16_t code) {
  if (!m_Enabled) return;
  OnControlChar(code);
  AfterControlChar(code);
  // Widened because the listener gets a pointer to a 32-bit value, not to the 16-bit code.
  int32_t value = code;
  Notify(GUI_EV_CONTROLCHAR, &value);
  if (m_pFocusedPart) m_pFocusedPart->InputControlChar(code);
}

void CGUI_Widget::InputChar(uint16_t code) {
  if (!m_Enabled) return;
  OnChar(code);
  AfterChar(code);
  int32_t value = code;
  Notify(GUI_EV_CHAR, &value);
  if (m_pFocusedPart) m_pFocusedPart->InputChar(code);
}

// Shared front half of the mouse inputs: both hooks run before the listener hears of the event.
// False means the widget is disabled, and the button handlers then leave their parts and state
// alone.
bool CGUI_Widget::ReportMouse(int32_t code, int32_t x, int32_t y, MouseHook hook, MouseHook after) {
  if (!m_Enabled) return false;
  // A press ends the hover state before the hooks run, so they already see it cleared.
  if (code == GUI_EV_LBUTTONDOWN || code == GUI_EV_RBUTTONDOWN) m_Hovered = 0;
  (this->*hook)(x, y);
  (this->*after)(x, y);
  GUIPoint point{x, y};
  Notify(code, &point);
  return true;
}

void CGUI_Widget::InputMouseMove(int32_t x, int32_t y) {
  if (!m_Enabled) return;
  m_LastMouseX = x;
  m_LastMouseY = y;
  ReportMouse(GUI_EV_MOUSEMOVE, x, y, &CGUI_Widget::OnMouseMove, &CGUI_Widget::AfterMouseMove);
  // m_pHoverPart goes in by reference, as TrackHover replaces it when the pointer changes parts.
  TrackHover(m_LastPartEvent, x, y, PartAt(x, y), m_pHoverPart);
}

void CGUI_Widget::InputLButtonDown(int32_t x, int32_t y) {
  if (!ReportMouse(GUI_EV_LBUTTONDOWN, x, y, &CGUI_Widget::OnLButtonDown, &CGUI_Widget::AfterLButtonDown)) return;
  CGUI_Widget* part = PartAt(x, y);
  if (part) {
    // Pressing the part that has the focus sends no focus events. On a change the new part gains
    // it before the old one loses it, and m_pFocusedPart still names the old part during both
    // calls.
    if (part != m_pFocusedPart) {
      part->InputFocusGained();
      if (m_pFocusedPart) m_pFocusedPart->InputFocusLost();
    }
    part->InputLButtonDown(x, y);
    m_pFocusedPart = part;
    // The pressed part becomes the hover part, so TrackHover sends it the moves of a drag even
    // when the pointer leaves it.
    m_pHoverPart = part;
  }
  // Also set when no part was hit. In that case the focused part stays as it was and goes on
  // receiving characters.
  m_LastPartEvent = GUI_BUTTON_LDOWN;
}

void CGUI_Widget::InputLButtonUp(int32_t x, int32_t y) {
  if (!ReportMouse(GUI_EV_LBUTTONUP, x, y, &CGUI_Widget::OnLButtonUp, &CGUI_Widget::AfterLButtonUp)) return;
  m_LastPartEvent = GUI_BUTTON_LUP;
  // The release goes to the focused part, not to the one under the pointer, so a press that ends
  // elsewhere is still finished.
  ReleaseFocusedPart(&CGUI_Widget::InputLButtonUp, x, y);
}

void CGUI_Widget::InputRButtonDown(int32_t x, int32_t y) {
  if (!ReportMouse(GUI_EV_RBUTTONDOWN, x, y, &CGUI_Widget::OnRButtonDown, &CGUI_Widget::AfterRButtonDown)) return;
  // While this is the last button event, TrackHover does nothing: no part is entered, left or sent
  // moves until a button is released.
  m_LastPartEvent = GUI_BUTTON_RDOWN;
  if (CGUI_Widget* part = PartAt(x, y)) {
    part->InputRButtonDown(x, y);
    m_pFocusedPart = part;
    m_pHoverPart = nullptr;
  }
}

void CGUI_Widget::InputRButtonUp(int32_t x, int32_t y) {
  if (!ReportMouse(GUI_EV_RBUTTONUP, x, y, &CGUI_Widget::OnRButtonUp, &CGUI_Widget::AfterRButtonUp)) return;
  m_LastPartEvent = GUI_BUTTON_RUP;
  ReleaseFocusedPart(&CGUI_Widget::InputRButtonUp, x, y);
}

void CGUI_Widget::ReleaseFocusedPart(MouseHook input, int32_t x, int32_t y) {
  if (!m_pFocusedPart) return;
  (m_pFocusedPart->*input)(x, y);
  // With no hover part set, the next move over a part enters it afresh. The focus itself stays, so
  // characters still reach that part.
  m_pHoverPart = nullptr;
}

void CGUI_Widget::InputMouseEnter() {
  if (!m_Enabled) return;
  OnMouseEnter();
  AfterMouseEnter();
  // Set after the hooks but before the listener is told, so the listener sees the new state.
  m_Hovered = 1;
  m_HoverStartMs = platform::GetTickCount();
  Notify(GUI_EV_MOUSEENTER, nullptr);
}

void CGUI_Widget::InputMouseLeave() {
  if (!m_Enabled) return;
  OnMouseLeave();
  AfterMouseLeave();
  m_Hovered = 0;
  Notify(GUI_EV_MOUSELEAVE, nullptr);
}

// Focus events do not look at m_Enabled, unlike the mouse and character inputs, so a part disabled
// while it has the focus still hears of losing it.
void CGUI_Widget::InputFocusGained() {
  OnFocusGained();
  AfterFocusGained();
  Notify(GUI_EV_FOCUSGAINED, nullptr);
}

void CGUI_Widget::InputFocusLost() {
  OnFocusLost();
  AfterFocusLost();
  Notify(GUI_EV_FOCUSLOST, nullptr);
}

void CGUI_Widget::TrackHover(int32_t lastButtonEvent, int32_t x, int32_t y, CGUI_Widget* found, CGUI_Widget*& hover) {
  // During a left drag only the part pressed first gets moves, whatever lies under the pointer.
  if (lastButtonEvent == GUI_BUTTON_LDOWN) {
    if (hover) hover->InputMouseMove(x, y);
    return;
  }
  if (lastButtonEvent != GUI_BUTTON_LUP && lastButtonEvent != GUI_BUTTON_RUP) return;
  if (!found) {
    if (hover) hover->InputMouseLeave();
    hover = nullptr;
    return;
  }
  if (found == hover) {
    found->InputMouseMove(x, y);
    return;
  }
  // From part A to part B the calls are: B enter, B move, A leave. The reference is changed last,
  // so it still names A while they run.
  found->InputMouseEnter();
  found->InputMouseMove(x, y);
  if (hover) hover->InputMouseLeave();
  hover = found;
}

// ---- Hit tests and lookups ------------------------------------------------------------------

bool CGUI_Widget::Contains(int32_t x, int32_t y) const {
  // Borders count on all sides: a quad from x 10 to 19 is hit by ten columns, the width GetRect
  // reports for it.
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  return m_Quad.v[0].x <= fx && fx <= m_Quad.v[1].x && m_Quad.v[1].y <= fy && fy <= m_Quad.v[3].y;
}

CGUI_Widget* CGUI_Widget::HitTest(int32_t x, int32_t y) {
  if (m_MouseTransparent) return nullptr;
  // A group passes the point to its children whatever its own area or enabled state. Any other
  // widget must be enabled and contain the point, so a child reaching beyond such a parent is not
  // hit out there.
  if (!((Contains(x, y) && m_Enabled) || m_Group)) return nullptr;
  CGUI_Widget* found = nullptr;
  // The loop does not stop at the first hit: later children replace earlier ones, so the last in
  // the list wins.
  for (std::unique_ptr<CGUI_Widget>& child : m_Children)
    if (CGUI_Widget* hit = child->HitTest(x, y)) found = hit;
  if (found) return found;
  // A group is never the answer itself, and null lets the search go on among its siblings.
  return m_Group ? nullptr : this;
}

CGUI_Widget* CGUI_Widget::FindById(int32_t id) {
  // Depth first, so a match inside an earlier child comes before a later sibling. Groups are
  // searched but not returned, the widget itself is not tested, and parts and layers are left out.
  for (std::unique_ptr<CGUI_Widget>& child : m_Children) {
    if (!child->m_Group && child->m_Id == id) return child.get();
    if (CGUI_Widget* found = child->FindById(id)) return found;
  }
  return nullptr;
}

// ---- Layout ---------------------------------------------------------------------------------

void CGUI_Widget::CopyPositions(const GUIQuad& quad) {
  // Only positions are taken, with z flattened to 0; colour and texture coordinates stay as they
  // are.
  for (int i = 0; i < 4; ++i) {
    m_Quad.v[i].x = quad.v[i].x;
    m_Quad.v[i].y = quad.v[i].y;
    m_Quad.v[i].z = 0.0f;
  }
}

void CGUI_Widget::SetOutlineFromQuad() {
  // Corners are stored top left, top right, bottom left, bottom right, so each pair here is one
  // border line: 0-1, 1-3, 3-2, 2-0.
  static const int kEdges[8] = {0, 1, 1, 3, 3, 2, 2, 0};
  for (int i = 0; i < 8; ++i) {
    m_Outline[i].x = m_Quad.v[kEdges[i]].x;
    m_Outline[i].y = m_Quad.v[kEdges[i]].y;
    m_Outline[i].z = 0.0f;
  }
}

void CGUI_Widget::Setup(CBRG_Renderer* renderer, const GUIQuad& quad) {
  CopyPositions(quad);
  for (int i = 0; i < 4; ++i) {
    m_SetupQuad.v[i].x = quad.v[i].x;
    m_SetupQuad.v[i].y = quad.v[i].y;
    m_SetupQuad.v[i].z = 0.0f;
  }
  // Reads m_Quad, so it has to follow CopyPositions.
  SetOutlineFromQuad();
  m_pRenderer = renderer;
}

// Keeps the given z, unlike CopyPositions, and leaves the outline, the previous quad and the
// children untouched.
void CGUI_Widget::SetQuad(const GUIQuad& quad) {
  for (int i = 0; i < 4; ++i) {
    m_Quad.v[i].x = quad.v[i].x;
    m_Quad.v[i].y = quad.v[i].y;
    m_Quad.v[i].z = quad.v[i].z;
  }
}

void CGUI_Widget::ApplyAnchors() {
  if (!m_pRenderer) return;  // no screen size yet: the flags wait for a layout with a renderer
  const int32_t screenW = static_cast<int32_t>(m_pRenderer->BackBufferDesc().Width);
  const int32_t screenH = static_cast<int32_t>(m_pRenderer->BackBufferDesc().Height);
  // Corners are inclusive: from 10 to 109 is 109 - 10 + 1 = 100 wide.
  const float w = m_Quad.v[1].x - m_Quad.v[0].x + 1.0f;
  const float h = m_Quad.v[3].y - m_Quad.v[1].y + 1.0f;
  float left = m_Quad.v[0].x;
  float top = m_Quad.v[0].y;
  const uint32_t f = m_AnchorFlags;
  // Scaling an axis switches off centring and edge alignment on that axis, and the other axis is
  // free to use them.
  const bool scaleX = (f & 0x20) != 0;
  const bool scaleY = (f & 0x40) != 0;
  if (f & 0x10) {
    // On a screen 1024 wide, a widget of 100 gets left = (1024 - 100) / 2 - 1 = 461. The edge
    // flags below come later and override centring.
    if (!scaleX) left = static_cast<float>((screenW - static_cast<int32_t>(w)) / 2 - 1);
    if (!scaleY) top = static_cast<float>((screenH - static_cast<int32_t>(h)) / 2 - 1);
  }
  if ((f & 0x01) && !scaleX) left = 0.0f;
  if ((f & 0x02) && !scaleX) left = static_cast<float>(screenW) - w;
  if ((f & 0x04) && !scaleY) top = 0.0f;
  if ((f & 0x08) && !scaleY) top = static_cast<float>(screenH) - h;
  float right = left + w - 1.0f;
  float bottom = top + h - 1.0f;
  if (scaleX) {
    // The layout is taken as made for 800 x 600. On a screen 1600 wide k is 2: left 100 becomes
    // 200, and right 199 becomes 1600 - 2 * (799 - 199) = 400, so the gap to the right edge scales
    // as well.
    const float k = static_cast<float>(screenW) / 800.0f;
    const float oldRight = std::trunc(right);
    left = std::trunc(left) * k;
    right = static_cast<float>(screenW) - k * (799.0f - oldRight);
  }
  if (scaleY) {
    const float k = static_cast<float>(screenH) / 600.0f;
    const float oldBottom = std::trunc(bottom);
    top = std::trunc(top) * k;
    bottom = static_cast<float>(screenH) - k * (599.0f - oldBottom);
  }
  m_Quad.v[0].x = m_Quad.v[2].x = left;
  m_Quad.v[1].x = m_Quad.v[3].x = right;
  m_Quad.v[0].y = m_Quad.v[1].y = top;
  m_Quad.v[2].y = m_Quad.v[3].y = bottom;
  for (GUIVertex& v : m_Quad.v) v.z = 0.0f;
  // Anchors are applied once. Left set, the flags would scale an already scaled quad again at the
  // next UpdatePosition.
  m_AnchorFlags = 0;
}

void CGUI_Widget::UpdatePosition(const GUIQuad* quad, int absolute) {
  // Saved before anything moves, because the children work out their shift from the difference
  // between the two quads.
  m_PreviousQuad = m_Quad;
  if (!m_Group) {
    // Waiting anchors win over an absolute quad, and that wins over following the parent. A group
    // leaves its own quad alone but still passes the call on.
    if (m_AnchorFlags) {
      ApplyAnchors();
    } else if (absolute) {
      if (quad) CopyPositions(*quad);
    } else if (m_pParent) {
      // Only the movement of the parent's top left corner counts: from x 100 to 130 shifts the
      // widget by 30. A parent that merely grows to the right or downwards leaves it in place.
      const GUIVertex& before = m_pParent->m_PreviousQuad.v[0];
      const GUIVertex& now = m_pParent->m_Quad.v[0];
      for (GUIVertex& v : m_Quad.v) {
        v.x = v.x - before.x + now.x;
        v.y = v.y - before.y + now.y;
        v.z = v.z - before.z + now.z;
      }
    }
  }
  // Comes last, as the children read this widget's old and new quads. Parts and layers are not
  // moved here.
  for (std::unique_ptr<CGUI_Widget>& child : m_Children) child->UpdatePosition(nullptr, 0);
}

// Shifts all four corners alike, so the size stays. If anchor flags are still waiting,
// UpdatePosition ignores the quad passed here.
void CGUI_Widget::MoveTo(int32_t x, int32_t y) {
  GUIQuad quad = m_Quad;
  const float dx = static_cast<float>(x) - m_Quad.v[0].x;
  const float dy = static_cast<float>(y) - m_Quad.v[0].y;
  for (GUIVertex& v : quad.v) {
    v.x += dx;
    v.y += dy;
  }
  UpdatePosition(&quad, 1);
}

void CGUI_Widget::SetTexCoords(const float uv[8]) {
  // The caller lists the corners around the rectangle, while the quad stores them as a strip, so
  // the last two change places: pair 2 goes to corner 3 and pair 3 to corner 2.
  static const int kCorner[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; ++i) {
    m_Quad.v[kCorner[i]].u = uv[2 * i];
    m_Quad.v[kCorner[i]].v = uv[2 * i + 1];
  }
}

void CGUI_Widget::GetRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const {
  if (x) *x = static_cast<int32_t>(m_Quad.v[0].x);
  if (y) *y = static_cast<int32_t>(m_Quad.v[0].y);
  // One is added because the right and bottom corners belong to the widget. Null outputs are
  // skipped.
  if (width) *width = static_cast<int32_t>(m_Quad.v[1].x - m_Quad.v[0].x + 1.0f);
  if (height) *height = static_cast<int32_t>(m_Quad.v[3].y - m_Quad.v[1].y + 1.0f);
}

// ---- State ----------------------------------------------------------------------------------

bool CGUI_Widget::IsTooltipOwner() const { return m_ppTooltipOwner && *m_ppTooltipOwner == this; }

// Clears the hover state and the hide mark, but the owner slot still names this widget; SetTooltip
// and ClearTooltip are what reset that.
void CGUI_Widget::DropTooltipIfOwner() {
  if (!IsTooltipOwner()) return;
  m_Hovered = 0;
  if (m_pTooltipHideMark) *m_pTooltipHideMark = 0;
}

void CGUI_Widget::SetVisible(int flag) {
  // Compared as yes or no, so going from 1 to 2 is no change and the hook stays silent.
  const bool changed = (m_Visible != 0) != (flag != 0);
  m_Visible = flag;
  if (changed) OnVisibilityChanged(flag);
  if (!flag) DropTooltipIfOwner();
  // Members get the flag even when nothing changed here. Showing a widget therefore also shows
  // members that had been hidden one by one.
  ForAllLists([flag](CGUI_Widget* w) { w->SetVisible(flag); });
}

void CGUI_Widget::SetEnabled(int flag) {
  m_Enabled = flag;
  // Set on every call, even when the flag keeps its value, until TakeEnabledChanged reads and
  // clears it.
  m_EnabledChanged = 1;
  if (!flag) DropTooltipIfOwner();
  ForAllLists([flag](CGUI_Widget* w) { w->SetEnabled(flag); });
}

int CGUI_Widget::TakeEnabledChanged() { return std::exchange(m_EnabledChanged, 0); }

void CGUI_Widget::SetColour(uint32_t argb) {
  m_Colour = argb;
  // Only a window hands its colour on, and only to layers that are no text boxes; children and
  // parts keep theirs.
  if (m_Kind != GUI_KIND_WINDOW) return;
  for (std::unique_ptr<CGUI_Widget>& layer : m_Layers)
    if (layer->m_Kind != GUI_KIND_TEXTBOX) layer->SetColour(argb);
}

void CGUI_Widget::SetBlinkColour(uint32_t argb) {
  m_BlinkColour = argb;
  ForAllLists([argb](CGUI_Widget* w) { w->SetBlinkColour(argb); });
}

void CGUI_Widget::StartBlink() {
  m_Blinking = 1;
  ForAllLists([](CGUI_Widget* w) { w->StartBlink(); });
}

void CGUI_Widget::StopBlink() {
  m_Blinking = 0;
  ForAllLists([](CGUI_Widget* w) { w->StopBlink(); });
}

void CGUI_Widget::SetOutlineColour(uint32_t argb) {
  // The outline has its own vertices, so SetColour does not affect it.
  for (GUIVertex& v : m_Outline) v.colour = argb;
}

void CGUI_Widget::SetUserShader(CBRG_UserShader* shader) {
  m_pUserShader = shader;
  ForAllLists([shader](CGUI_Widget* w) { w->SetUserShader(shader); });
}

void CGUI_Widget::SetPicture(TextureRecord* picture, CGUI_HitMask* mask) {
  m_pPicture = picture;
  m_pHitMask = mask;
  // 0 with a mask and -1 without one, so a state from the previous mask does not carry over.
  m_MaskState = mask ? 0 : -1;
}

void CGUI_Widget::SetPartsPicture(TextureRecord* texture) {
  // Passing no mask drops any hit mask a part had before.
  for (std::unique_ptr<CGUI_Widget>& part : m_Parts) part->SetPicture(texture, nullptr);
}

void CGUI_Widget::SetTooltip(const char16_t* text, int32_t length) {
  // The length alone decides how much is copied; no terminator is looked for. Null text or a
  // length of 0 or less gives an empty tooltip.
  const size_t count = (text && length > 0) ? static_cast<size_t>(length) : 0;
  m_Tooltip.assign(text ? text : u"", count);
  // Empties the shared slot whichever widget is in it, while ClearTooltip does so only for its
  // own.
  if (m_ppTooltipOwner) *m_ppTooltipOwner = nullptr;
}

void CGUI_Widget::SetTooltip(const char* text, int32_t length) {
  const size_t count = (text && length > 0) ? static_cast<size_t>(length) : 0;
  const std::u16string wide = platform::Cp1252ToUtf16(std::string_view(text ? text : "", count));
  // The length is that of the converted text, not of the bytes that came in.
  SetTooltip(wide.data(), static_cast<int32_t>(wide.size()));
}

void CGUI_Widget::ClearTooltip() {
  m_Tooltip.clear();
  if (IsTooltipOwner()) *m_ppTooltipOwner = nullptr;
}

void CGUI_Widget::SetTooltipDelay(float seconds) {
  // Milliseconds, clamped: negative or not-a-number delays show at once.
  const float ms = seconds * 1000.0f;
  // Written as "not greater than 0" so that not-a-number lands on 0 too. The upper limit keeps the
  // conversion in range; 0.5 seconds gives 500.
  m_TooltipDelayMs = !(ms > 0.0f) ? 0u : ms >= 2147483647.0f ? 2147483647u : static_cast<uint32_t>(ms);
  for (std::unique_ptr<CGUI_Widget>& child : m_Children) child->SetTooltipDelay(seconds);
}

// ---- Attaching ------------------------------------------------------------------------------

void CGUI_Widget::SetListener(CGUI_Manager* listener) {
  // Only children are given the listener; parts and layers keep the one they have.
  m_pListener = listener;
  for (std::unique_ptr<CGUI_Widget>& child : m_Children) child->SetListener(listener);
}

// The widget keeps the addresses of the slots and writes through them later, so all widgets given
// the same ones share a single tooltip owner. Parts and layers are not reached.
void CGUI_Widget::SetTooltipSlots(CGUI_Widget** owner, int32_t* hideMark, CGUI_TextBox* tooltipBox) {
  m_ppTooltipOwner = owner;
  m_pTooltipHideMark = hideMark;
  m_pTooltipBox = tooltipBox;
  for (std::unique_ptr<CGUI_Widget>& child : m_Children) child->SetTooltipSlots(owner, hideMark, tooltipBox);
}

// Goes to children, parts and layers alike, unlike the listener and the tooltip slots.
void CGUI_Widget::SetLog(CBRG_Log* log) {
  m_pLog = log;
  ForAllLists([log](CGUI_Widget* w) { w->SetLog(log); });
}

void CGUI_Widget::SetIconList(CGUI_IconList* iconList) {
  m_pIconList = iconList;
  ForAllLists([iconList](CGUI_Widget* w) { w->SetIconList(iconList); });
}
