// CGUI_Webform: an HTML page shown inside the game's interface. The page (litehtml, no
// script) is drawn into an off-screen canvas, copied into a 512 x 512 texture and drawn as a
// screen quad. The control never follows a link itself: a click on a link is stored with its
// decoded query and reported to the owner window (WM_COMMAND, notice 2); a completed document
// is reported as notice 3. Local pages are read from files, remote ones fetched on a worker
// thread. Main thread only (the fetch worker only fills its own buffer).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiTypes.h"
#include "gui/WebFetch.h"
#include "gui/WebPage.h"
#include "platform/window/Window.h"
#include "renderer/RendererTypes.h"

class CBRG_Renderer;
class CBRG_UserShader;

class CGUI_Webform {
 public:
  static constexpr int32_t kTextureSize = 512;
  static constexpr size_t kBitmapBytes = 512 * 512 * 4 + 1024;
  static constexpr size_t kMaxAddress = 260;
  static constexpr uint32_t kCaptureMs = 150;
  static constexpr uint32_t kNoticeLink = 2;
  static constexpr uint32_t kNoticeComplete = 3;

  CGUI_Webform();
  ~CGUI_Webform();
  CGUI_Webform(const CGUI_Webform&) = delete;
  CGUI_Webform& operator=(const CGUI_Webform&) = delete;

  // A new control, or null when Create fails.
  static CGUI_Webform* CreateInstance(platform::HWND owner, int32_t controlId, CBRG_Renderer* renderer);
  int Create(platform::HWND owner, int32_t controlId, CBRG_Renderer* renderer);
  void Destroy();

  // A new temporary page "wbf<n>.html" in the program's folder opened for writing, or null
  // (also when one is already prepared). The control closes it on Go.
  std::FILE* Ready();
  // With an address: goes there (refused while a page is prepared). Null: the prepared page.
  void Go(const char16_t* address);
  void Go(const char* address);
  void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
  // Captures when due and queues the page quad with the shader; also takes a fetched page.
  void Render(CBRG_UserShader* shader);
  // Takes a fetched page when it arrived (Render calls it too).
  void Update();
  int ForwardMouseMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);
  void GetScrollSize(int32_t* width, int32_t* height) const;
  void ScrollTo(int32_t x, int32_t y);
  const std::string& GetLastAddress() const { return m_LastAddress; }
  const std::u16string& GetLastAddressWide() const { return m_LastAddressWide; }
  // name, 0, value, 0, ..., 0.
  const std::vector<char>& GetLastQuery() const { return m_LastQuery; }
  // 1 while the pane has the focus and a text field of its page (a TEXTAREA, or an INPUT of type
  // text or password) is the active element.
  int IsTextInputFocused() const { return m_HasFocus && m_Page.HasFocusedField() ? 1 : 0; }
  // A typed UTF-16 unit for the focused text field (Backspace and Return included; Return in a
  // one-line field submits its form as a link the owner is told of). 1 when a field took it.
  int InputChar(char16_t unit);
  const CGUI_WebPage& Page() const { return m_Page; }
  const GUIVertex* GetCaretQuad() const { return m_CaretQuad; }
  // 1 when the last Render queued the caret.
  int IsCaretShown() const { return m_CaretShown; }
  int IsEnabled() const { return m_Enabled; }
  void SetEnabled(int flag) { m_Enabled = flag ? 1 : 0; }
  // Read and cleared by the GUI manager.
  int32_t TakeNoticePosted();
  int32_t GetNoticePosted() const { return m_NoticePosted; }
  uint32_t GetStateFlags() const { return m_StateFlags; }
  int GetNavigationCompleted() const { return m_NavigationCompleted; }
  int GetRedrawNeeded() const { return m_RedrawNeeded; }
  int HasFocus() const { return m_HasFocus; }
  // The pane takes or gives back the keyboard focus.
  void SetFocused(int flag) { m_HasFocus = flag ? 1 : 0; }
  void GetRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const {
    *x = m_X, *y = m_Y, *width = m_Width, *height = m_Height;
  }
  // The address of the page shown (file:// for local pages).
  const std::string& GetPageAddress() const { return m_PageBase; }
  int32_t GetScrollX() const { return m_ScrollX; }
  int32_t GetScrollY() const { return m_ScrollY; }
  TextureRecord* GetTexture() const { return m_pTexture; }
  const GUIVertex* GetPageQuad() const { return m_PageQuad; }
  const std::string& GetFileToDelete() const { return m_FileToDelete; }
  const std::string& GetPreparedPath() const { return m_PreparedPath; }
  CGUI_WebFetch& Fetch() { return m_Fetch; }

  // Tests: the clock in ms and the folder temporary pages go to (default: the program's).
  void SetClock(std::function<uint32_t()> clock) { m_Clock = std::move(clock); }
  void SetFolder(const std::string& folder) { m_Folder = folder; }

  // The query list of an address (the part behind its first '?'), decoded.
  static std::vector<char> DecodeQuery(std::string_view address);

 private:
  void Navigate(const std::string& address);
  void OnBeforeNavigate(const std::string& address);
  void OnDocumentComplete();
  void ShowPage(const std::string& html, const std::string& folder);
  void Capture();
  void Post(uint32_t code);
  void DeleteWaitingFile();
  std::string ProgramFolder() const;

  uint32_t m_StateFlags = 0;
  int32_t m_NoticePosted = 0;
  std::vector<uint8_t> m_Bitmap;
  int32_t m_X = 0, m_Y = 0, m_Width = 200, m_Height = 200;
  uint32_t m_LastCapture = 0;
  platform::HWND m_Owner = nullptr;
  int32_t m_ControlId = 0;
  int m_Enabled = 1;
  int m_HasFocus = 0;
  int32_t m_RedrawNeeded = 0;
  int m_CaretShown = 0;
  CBRG_Renderer* m_pRenderer = nullptr;
  TextureRecord* m_pTexture = nullptr;
  GUIVertex m_PageQuad[4];
  GUIVertex m_CaretQuad[4];
  RenderItem m_PageItem;
  RenderItem m_CaretItem;
  std::string m_FileToDelete;
  std::FILE* m_Prepared = nullptr;
  std::string m_PreparedPath;
  uint8_t m_NavigationCompleted = 0;
  std::u16string m_LastAddressWide;
  std::string m_LastAddress;
  std::vector<char> m_LastQuery;

  CGUI_WebPage m_Page;
  CGUI_WebFetch m_Fetch;
  bool m_Fetching = false;
  std::string m_PageBase;  // address of the page shown, for resolving its links
  int32_t m_ScrollX = 0, m_ScrollY = 0;
  std::function<uint32_t()> m_Clock;
  std::string m_Folder;
};

// Destroys and deletes the control and clears the pointer.
void DeleteWebform(CGUI_Webform** webform);
