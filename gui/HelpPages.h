// The in-game help (a contents pane and a page pane read from the "help" folder) and the facts
// page (fetched from the game's web host), each a web page control over the manager's backdrop with
// a scroll bar of the UI project at its right edge. The GUI manager forwards its open/close,
// mouse, notice and drawing calls here. Links a pane reports are followed only inside the help
// folder (help panes) or under the facts base address (facts page). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/GuiTypes.h"
#include "gui/Manager.h"
#include "platform/window/Window.h"

class CBRG_Renderer;
class CBRG_UserShader;
class CBRG_Log;
class CGUI_Webform;
class CGUI_Widget;

// Turns the scroll events of a bar into ScrollTo on its web page control.
class CGUI_WebScrollListener : public CGUI_Manager {
 public:
  explicit CGUI_WebScrollListener(CGUI_Webform* webform) : m_pWebform(webform) {}
  int OnEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget) override;

 private:
  CGUI_Webform* m_pWebform;
};

class CGUI_HelpPages final : public CGUI_PageSet {
 public:
  static constexpr int32_t kContentsId = 1005;
  static constexpr int32_t kPageId = 1006;
  static constexpr int32_t kFactsId = 1007;
  enum Pane { kContents = 0, kPage = 1, kFacts = 2 };

  // `manager` finds the scroll bars and brings windows to the front.
  CGUI_HelpPages(CGUI_Manager* manager, CBRG_Renderer* renderer);
  ~CGUI_HelpPages() override;
  CGUI_HelpPages(const CGUI_HelpPages&) = delete;
  CGUI_HelpPages& operator=(const CGUI_HelpPages&) = delete;

  void SetLog(CBRG_Log* log) { m_pLog = log; }
  // The folder holding "help" (default: the current folder).
  void SetWorkingFolder(const std::string& folder) { m_WorkingFolder = folder; }
  // Store the scroll bar's id, then hide and disable it.
  void SetHelpTocWindow(int32_t id) override;
  void SetHelpPageWindow(int32_t id) override;
  void SetFactsWindow(int32_t id) override;

  // The facts window brought to the front, or null.
  CGUI_Widget* OpenFactsPage(int open, const char* accountName, const char* webHost, int32_t characterId,
                             const char* worldName, int32_t languageType, platform::HWND mainWindow) override;
  // The help page window brought to the front, or null.
  CGUI_Widget* OpenHelpPages(int open, int32_t languageType, platform::HWND mainWindow) override;
  int IsHelpOpen() const override { return m_HelpOpen; }
  int IsFactsOpen() const override { return m_FactsOpen; }

  // Mouse button messages offered to the open panes; 1 when one took it.
  int ForwardMouseMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;
  // A WM_COMMAND word parameter from a pane: follows a reported link when it is allowed. 1 when
  // the notice was a pane's.
  int OnCommand(platform::WPARAM wParam) override;
  int IsTextInputFocused() const override { return FocusedField() != nullptr; }
  int InputChar(char16_t unit) override;
  // Panes and scroll bars of what is open (the manager draws the backdrop under them).
  void Render(CBRG_UserShader* shader) override;

  CGUI_Webform* GetWebform(Pane pane) const { return m_Forms[pane]; }
  const std::string& GetFactsBase() const { return m_FactsBase; }
  const std::string& GetHelpFolder() const { return m_HelpFolder; }

  // The facts page address for the account, character, world and language type.
  static std::string FactsAddress(const std::string& webHost, const std::string& accountName, int32_t characterId,
                                  const std::string& worldName, int32_t languageType);
  // A local page inside `helpFolder` (after resolving "." and ".." and links): its path, else
  // empty. Other schemes, hosts and folders are refused.
  static std::string ResolveHelpLink(const std::string& helpFolder, const std::string& address);
  // The address lies under the facts base: scheme, host and path prefix compared exactly.
  static bool IsFactsLink(const std::string& base, const std::string& address);

 private:
  CGUI_Webform* Ensure(Pane pane, platform::HWND mainWindow);
  // The open pane whose text field has the keyboard, or null.
  CGUI_Webform* FocusedField() const;
  void PlaceBar(int32_t id, int32_t x, int32_t y);
  void HideBar(int32_t id);
  void SetBackdrop(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void RenderPane(Pane pane, int32_t barId, CBRG_UserShader* shader);
  void Refuse(const std::string& address);

  CGUI_Manager* m_pManager;
  CBRG_Renderer* m_pRenderer;
  CBRG_Log* m_pLog = nullptr;
  std::string m_WorkingFolder = ".";
  int m_HelpOpen = 0;
  int m_FactsOpen = 0;
  platform::HWND m_MainWindow = nullptr;
  int32_t m_TocWindow = 0;
  int32_t m_PageWindow = 0;
  int32_t m_FactsWindow = 0;
  std::string m_FactsBase;
  std::string m_HelpFolder;
  CGUI_Webform* m_Forms[3] = {};
  std::unique_ptr<CGUI_WebScrollListener> m_Listeners[3];
};
