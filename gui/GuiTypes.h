// Records shared by every widget: the pre-transformed vertex of widget quads, the widget
// kinds and the event codes widgets report to their listener.
#pragma once

#include <cstdint>

// x, y, z, rhw, ARGB colour, u, v: XYZRHW | DIFFUSE | TEX1.
struct GUIVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float rhw = 1.0f;
  uint32_t colour = 0xffffffff;
  float u = -1.0f;
  float v = -1.0f;
};
static_assert(sizeof(GUIVertex) == 28, "GUIVertex is the 28-byte device vertex");
constexpr uint32_t kGuiVertexFormat = 0x144;
constexpr int32_t kGuiVertexStride = 28;
constexpr uint16_t kGuiStageShader = 7;

// Corners in strip order: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right. Right and
// bottom edges are inclusive pixel coordinates.
struct GUIQuad {
  GUIVertex v[4];
};

// A mouse position handed to listeners as event data.
struct GUIPoint {
  int32_t x;
  int32_t y;
};

enum GuiKind : int32_t {
  GUI_KIND_PANEL = 0,
  GUI_KIND_BUTTON = 1,
  GUI_KIND_CHECKBOX = 2,
  GUI_KIND_RADIOBUTTON = 3,
  GUI_KIND_VSCROLLBAR = 4,
  GUI_KIND_HSCROLLBAR = 5,
  GUI_KIND_VPROGRESSBAR = 6,
  GUI_KIND_HPROGRESSBAR = 7,
  GUI_KIND_TEXTBOX = 8,
  GUI_KIND_TEXTAREA = 10,
  GUI_KIND_VSLIDER = 11,
  GUI_KIND_HSLIDER = 12,  // the horizontal slider stores GUI_KIND_VSLIDER in its kind field
  GUI_KIND_WINDOW = 13,
  GUI_KIND_ROOT = 50,
};

enum GuiEvent : int32_t {
  GUI_EV_LBUTTONDOWN = 0,
  GUI_EV_LBUTTONUP = 1,
  GUI_EV_RBUTTONUP = 2,
  GUI_EV_RBUTTONDOWN = 3,
  GUI_EV_CHAR = 4,
  GUI_EV_MOUSEMOVE = 5,
  GUI_EV_CLICKED = 6,
  GUI_EV_MOUSEENTER = 7,
  GUI_EV_MOUSELEAVE = 8,
  GUI_EV_RELEASEDOUTSIDE = 9,
  GUI_EV_PRESSED = 10,
  GUI_EV_SCROLLED = 11,
  GUI_EV_SLIDERMOVED = 12,
  GUI_EV_TEXTCHANGED = 13,
  GUI_EV_LINESELECTED = 15,
  GUI_EV_FOCUSGAINED = 17,
  GUI_EV_FOCUSLOST = 18,
  GUI_EV_CONTROLCHAR = 19,
};

// Last mouse-button event of a widget or the manager.
enum GuiButtonEvent : int32_t {
  GUI_BUTTON_LDOWN = 0,
  GUI_BUTTON_LUP = 1,
  GUI_BUTTON_RUP = 2,
  GUI_BUTTON_RDOWN = 3,
};
