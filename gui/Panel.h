// CGUI_Panel (kind 0): the plain picture element.
#pragma once

#include "gui/Widget.h"

class CGUI_Panel : public CGUI_Widget {
 public:
  CGUI_Panel() : CGUI_Widget(GUI_KIND_PANEL) {}
};
