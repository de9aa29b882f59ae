// The help pages and the facts page as the GUI manager drives them, and the page slots.
#pragma once

#include <cstdint>

#include "platform/window/Window.h"

class CGUI_Widget;
class CBRG_UserShader;

// The three panes, in the order of their window ids.
enum GuiPageSlot : int32_t {
  GUI_PAGE_HELP_CONTENTS = 0,
  GUI_PAGE_HELP_PAGE = 1,
  GUI_PAGE_FACTS = 2,
  GUI_PAGE_COUNT = 3,
};

// The help pages and the facts page as the manager drives them (CGUI_HelpPages): the manager
// forwards its open calls, window messages, link notices and drawing here once one is set.
class CGUI_PageSet {
 public:
  virtual ~CGUI_PageSet() = default;
  // The window brought to the front, or null.
  virtual CGUI_Widget* OpenHelpPages(int open, int32_t languageType, platform::HWND mainWindow) = 0;
  virtual CGUI_Widget* OpenFactsPage(int open, const char* accountName, const char* webHost, int32_t characterId,
                                     const char* worldName, int32_t languageType, platform::HWND mainWindow) = 0;
  virtual int IsHelpOpen() const = 0;
  virtual int IsFactsOpen() const = 0;
  // The scroll bars that accompany the panes.
  virtual void SetHelpTocWindow(int32_t id) = 0;
  virtual void SetHelpPageWindow(int32_t id) = 0;
  virtual void SetFactsWindow(int32_t id) = 0;
  // 1 when an open pane took the message.
  virtual int ForwardMouseMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) = 0;
  // 1 when the WM_COMMAND word parameter was a pane's notice.
  virtual int OnCommand(platform::WPARAM wParam) = 0;
  // 1 while a text field of an open pane has the keyboard.
  virtual int IsTextInputFocused() const = 0;
  // A typed UTF-16 unit (control units too) for that field; 1 when it took it.
  virtual int InputChar(char16_t unit) = 0;
  virtual void Render(CBRG_UserShader* shader) = 0;
};
