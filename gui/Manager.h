// CGUI_Manager: the listener every widget reports to, and the top of the GUI run-time that
// holds the root of the attached tree, routes the mouse into it and keeps focus, hover and
// the shared tooltip fields. Composite controls derive small listeners from it whose OnEvent
// is their part handler. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/GuiTypes.h"
#include "gui/PageControl.h"
#include "platform/window/Window.h"

class CGUI_Widget;
class CGUI_TextBox;
class CGUI_Panel;
class CGUI_Clock;
class CGUI_Window;
class CGUI_Project;
class CGUI_IconList;
class CBRG_UserShader;
class CGUI_PhoneticInput;

class CGUI_Manager {
 public:
  static constexpr int32_t kOverlayCells = 50;
  static constexpr int32_t kPageViewHeight = 512;
  // Link notices of the web pages (WM_COMMAND, notification 2).
  static constexpr uint16_t kHelpContentsLink = 1005;
  static constexpr uint16_t kHelpPageLink = 1006;
  static constexpr uint16_t kFactsLink = 1007;

  CGUI_Manager();
  // Detaches the tree (listener and tooltip fields) so no widget writes into a freed manager.
  virtual ~CGUI_Manager();
  CGUI_Manager(const CGUI_Manager&) = delete;
  CGUI_Manager& operator=(const CGUI_Manager&) = delete;

  // ---- Listener operations
  // Widget by id in the root tree, or null.
  virtual CGUI_Widget* FindWidget(int32_t id);
  // An event of a widget: its id, the code (GuiEvent), the code's data, the widget. The result
  // is ignored by the run-time.
  virtual int OnEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  // Keeps the root; focus and hover cleared; the tree gets this listener, the tooltip fields
  // and the tooltip box; the drag and cursor windows show the icon list's cursor group.
  virtual void SetRoot(CGUI_Widget* root);
  // Builds the manager's own widgets on the project's renderer, fonts and texture spaces (50
  // overlay cells, the tooltip box, the drag and cursor windows), attaches the project's tree
  // and takes its clock; loads "Browse.ush". The project outlives the attachment.
  void AttachProject(CGUI_Project* project);
  // Given to the tree on attach; group 0 is the cursor group.
  void SetIconList(CGUI_IconList* icons) { m_pIconList = icons; }
  CGUI_Project* GetProject() const { return m_pProject; }
  CGUI_TextBox* GetOverlayCell(int32_t i) const;
  CGUI_Window* GetDragWindow() const { return m_pDragWindow.get(); }
  CGUI_Window* GetCursorWindow() const { return m_pCursorWindow.get(); }
  CBRG_UserShader* GetBrowseShader() const { return m_pBrowseShader; }

  // ---- The help and facts pages; the window ids name their scroll bars
  // Store the id, then hide and disable the widget (the page set's bars too, once set).
  void SetHelpTocWindow(int32_t id);
  void SetHelpPageWindow(int32_t id);
  void SetFactsWindow(int32_t id);
  // The help and facts pages (not owned); once set, the open calls, window messages, link
  // notices and drawing of the pages go to it; the window ids given so far reach it. Null
  // detaches.
  void SetPageSet(CGUI_PageSet* pages);
  CGUI_PageSet* GetPageSet() const { return m_pPageSet; }
  // Forwarded to the page set (null and nothing open without one); the open flags follow it.
  CGUI_Widget* OpenHelpPages(int open, int32_t languageType, platform::HWND mainWindow);
  CGUI_Widget* OpenFactsPage(int open, const char* accountName, const char* webHost, int32_t characterId,
                             const char* worldName, int32_t languageType, platform::HWND mainWindow);
  void SetHelpPagesOpen(int flag) { m_HelpPagesOpen = flag; }
  void SetFactsPageOpen(int flag) { m_FactsPageOpen = flag; }
  int IsHelpPagesOpen() const { return m_HelpPagesOpen; }
  int IsFactsPageOpen() const { return m_FactsPageOpen; }
  // The opaque black quad behind the help and facts pages, drawn while one is open.
  void SetBackdropQuad(const GUIQuad& quad);
  const GUIQuad& GetBackdropQuad() const { return m_BackdropQuad; }
  // Mouse buttons in screen pixels; 1 when a widget lies under the point.
  virtual int OnLButtonDown(int32_t x, int32_t y);
  virtual int OnLButtonUp(int32_t x, int32_t y);
  virtual int OnRButtonDown(int32_t x, int32_t y);
  virtual int OnRButtonUp(int32_t x, int32_t y);

  // ---- Routing
  // Hover tracking over the root's hit test; 1 when a widget lies under the point.
  int OnMouseMove(int32_t x, int32_t y);
  // Root, hover and focus cleared before a tree is attached again.
  void Reset();
  // The root's relative position update: pending anchors and parent moves.
  void RefreshLayout();
  // Focus to the widget with that id (focus-gained, then focus-lost of the old one).
  void SetFocusWidget(int32_t id);
  CGUI_Widget* GetFocusWidget() const { return m_pFocusWidget; }
  // With notify the focus widget gets focus-lost; focus null.
  void ClearFocus(int notify);
  CGUI_Widget* GetRoot() const { return m_pRoot; }
  // Searches the root's direct children; moves the widget to the end of the root's child list
  // (drawn last, hit first). The widget, or null.
  CGUI_Widget* BringToFront(int32_t id);

  // ---- Characters
  // wide: a UTF-16 unit for the focus widget. Else a byte of the keyboard code page: a code
  // with two non-zero low bytes is a lead and trail pair; a lead byte is held until its trail
  // byte. 0 without a focus widget.
  int InputChar(uint32_t code, int wide);
  // wide: a UTF-16 unit for the focus widget. Else a byte (virtual keys pass here too), or a
  // lead and trail pair as for InputChar; a held lead byte is dropped. 0 without a focus widget.
  int InputControlChar(uint32_t code, int wide);
  // UTF-16 text into the focus widget when it is a text box or a text area. 1 when it went in.
  int TypeText(const char16_t* text, int32_t length);
  // Language change, input-method results and characters; 1 when consumed.
  int HandleWindowMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                          platform::LPARAM lParam);
  int32_t GetKeyboardCodePage() const { return m_KeyboardCodePage; }
  int32_t GetHeldByteCount() const { return m_ByteState; }
  int32_t GetLastCompositionLength() const { return m_LastCompositionLength; }
  // The phonetic-input slot (not owned; it gets this manager as its listener). Without one the
  // three operations below do nothing and report inactive.
  void SetPhoneticInput(CGUI_PhoneticInput* input);
  CGUI_PhoneticInput* GetPhoneticInput() const { return m_pPhonetic; }
  int IsPhoneticInputActive() const;
  // Empties the key and the candidates.
  void ResetPhoneticInput();
  // Empties it and switches it off.
  void ClosePhoneticInput();
  CGUI_Widget* GetHoverWidget() const { return m_pHoverWidget; }
  int32_t GetLastButtonEvent() const { return m_LastButtonEvent; }

  // ---- Drawing
  // Once a frame: the tick, the tree, the tooltip with its frame. Nothing without a root.
  void Render();
  void SetTickInterval(uint32_t ms) { m_TickInterval = ms; }
  void SetCursorOffset(int32_t x, int32_t y) {
    m_DragOffsetX = x;
    m_DragOffsetY = y;
  }
  CGUI_Panel* GetFrameWidget(int32_t i) const;

  // ---- Tooltip fields the widgets reach through pointers
  CGUI_Widget* GetTooltipOwner() const { return m_pTooltipOwner; }
  int32_t GetTooltipHideMark() const { return m_TooltipHideMark; }
  CGUI_TextBox* GetTooltipBox() const { return m_pTooltipBox.get(); }

 protected:
  // A button release: the focus widget gets it, hover is dropped.
  int Release(int32_t buttonEvent, void (CGUI_Widget::*input)(int32_t, int32_t), int32_t x, int32_t y);
  void AttachTree(CGUI_Widget* root);
  void DetachTree(CGUI_Widget* root);
  void ShowCursorGroup();
  void SetPageWindow(GuiPageSlot slot, int32_t id);

  int32_t m_LastButtonEvent = GUI_BUTTON_LUP;
  CGUI_Widget* m_pRoot = nullptr;
  CGUI_Widget* m_pHoverWidget = nullptr;
  CGUI_Widget* m_pFocusWidget = nullptr;
  int32_t m_CursorX = -1;
  int32_t m_CursorY = -1;
  CGUI_Widget* m_pTooltipOwner = nullptr;
  int32_t m_TooltipHideMark = 0;
  std::unique_ptr<CGUI_TextBox> m_pTooltipBox;
  int32_t m_LastCompositionLength = 0;
  int32_t m_ByteState = 0;
  uint8_t m_HeldBytes[2] = {};
  int32_t m_KeyboardCodePage;
  uint32_t m_LastTick = 0;
  uint32_t m_TickInterval = 150;
  int32_t m_DragOffsetX = 26;
  int32_t m_DragOffsetY = 26;
  int32_t m_MouseX = -1;  // the last move's point, before any drag offset
  int32_t m_MouseY = -1;
  CGUI_Clock* m_pClock = nullptr;
  std::unique_ptr<CGUI_Panel> m_Frame[5];
  int32_t m_FrameOn = 1;
  uint32_t m_TooltipTextColour = 0xff111111;
  uint32_t m_InnerStripColour = 0xffffffff;
  uint32_t m_FrameColour = 0xff000000;
  CGUI_Project* m_pProject = nullptr;
  CGUI_IconList* m_pIconList = nullptr;
  std::unique_ptr<CGUI_TextBox> m_OverlayCells[kOverlayCells];
  std::unique_ptr<CGUI_Window> m_pDragWindow;
  std::unique_ptr<CGUI_Window> m_pCursorWindow;
  int32_t m_CursorSize = 32;
  CBRG_UserShader* m_pBrowseShader = nullptr;
  int32_t m_PageWindow[GUI_PAGE_COUNT] = {};
  int32_t m_HelpPagesOpen = 0;
  int32_t m_FactsPageOpen = 0;
  std::unique_ptr<CGUI_Panel> m_pBackdrop;
  GUIQuad m_BackdropQuad{};
  CGUI_PageSet* m_pPageSet = nullptr;
  CGUI_PhoneticInput* m_pPhonetic = nullptr;

 private:
  void DeliverChar(char16_t unit);
  // A focus widget, or a web page's text field.
  bool HasKeyboardTarget() const;
  void RenderTooltip();
};

// The listener a composite control gives its parts: every event goes to the owner's part
// handler OnPartEvent(part id, code, data).
template <class Owner>
class CGUI_PartListener : public CGUI_Manager {
 public:
  explicit CGUI_PartListener(Owner* owner) : m_pOwner(owner) {}
  int OnEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) override {
    return m_pOwner->OnPartEvent(id, code, data);
  }

 private:
  Owner* m_pOwner;
};
