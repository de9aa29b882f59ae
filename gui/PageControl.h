// What the manager needs of an embedded web page (help contents, help page, facts page) and of
// the check that decides which links a page may follow. The web page control implements the
// first, the help pages the second; the manager only drives them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/Window.h"

class CGUI_Widget;
class CBRG_UserShader;

class CGUI_PageControl {
 public:
  virtual ~CGUI_PageControl() = default;
  // A window message offered to the page: 1 when the page took it (the cursor lies over it).
  virtual int HandleMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                            platform::LPARAM lParam) = 0;
  // Brings the page's texture up to date; called once a frame while the page is shown.
  virtual void Refresh() = 0;
  // Height in pixels of a page that finished loading since the last call, then forgotten; 0
  // when none finished (or it is empty).
  virtual int32_t TakeFinishedPageHeight() = 0;
  // The address of the link the page's user followed last, or empty.
  virtual std::string PendingAddress() const = 0;
  virtual void Navigate(const std::string& address) = 0;
  // Vertical scroll position in pixels (from the page's scroll bar).
  virtual void ScrollTo(int32_t y) = 0;
};

// Which page a link notice came from.
enum GuiPageSlot : int32_t {
  GUI_PAGE_HELP_CONTENTS = 0,
  GUI_PAGE_HELP_PAGE = 1,
  GUI_PAGE_FACTS = 2,
  GUI_PAGE_COUNT = 3,
};

// Decides whether a page may navigate to an address; without one every link is refused.
class CGUI_LinkCheck {
 public:
  virtual ~CGUI_LinkCheck() = default;
  virtual bool Allows(GuiPageSlot from, const std::string& address) const = 0;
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
  virtual void Render(CBRG_UserShader* shader) = 0;
};
