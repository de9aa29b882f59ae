// The engine's input interface: six input operations, and the forwarder that turns window
// messages into calls on its target and answers cursor and key queries for the main window.
#pragma once

#include <cstdint>

#include "platform/window/Window.h"

class CBRG_InputHandler {
 public:
  // Mouse button codes of OnButtonDown / OnButtonUp.
  static constexpr int kButtonLeft = 1;
  static constexpr int kButtonMiddle = 2;
  static constexpr int kButtonRight = 4;

  CBRG_InputHandler() = default;
  virtual ~CBRG_InputHandler() = default;
  CBRG_InputHandler(const CBRG_InputHandler&) = delete;
  CBRG_InputHandler& operator=(const CBRG_InputHandler&) = delete;

  // The six input operations, in slot order; each does nothing by default. `source` is the
  // forwarding handler. Results are 0 unless a derived handler says otherwise.
  virtual int OnButtonUp(CBRG_InputHandler* source, int button);
  virtual int OnButtonDown(CBRG_InputHandler* source, int button);
  virtual int OnMouseMove(CBRG_InputHandler* source, int x, int y);
  virtual int OnChar(CBRG_InputHandler* source, int character);
  virtual int OnKeyUp(CBRG_InputHandler* source, int key);
  virtual int OnKeyDown(CBRG_InputHandler* source, int key);

  // The handler that receives forwarded input; null makes it this handler again.
  void SetTarget(CBRG_InputHandler* target);
  CBRG_InputHandler* GetTarget() const { return m_pTarget; }
  // The main window when the game runs in a window; null in full screen (set once, by the
  // engine's start).
  void SetWindow(platform::HWND window) { m_hWnd = window; }
  platform::HWND GetWindow() const { return m_hWnd; }

  // Key and mouse messages become calls on the target (buttons 1, 2, 4; the position word's
  // halves as unsigned 16-bit x and y); every other message, double clicks included, is ignored.
  void HandleMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                     platform::LPARAM lParam);
  // The cursor position, in client coordinates of the window when one is set.
  void GetCursorPos(int* x, int* y) const;
  // Bit 15 while the key is down, bit 0 when it was pressed since the previous query; 0 when a
  // window is set and it is not in front.
  platform::SHORT GetKeyState(int virtualKey) const;

 private:
  CBRG_InputHandler* m_pTarget = this;
  platform::HWND m_hWnd = nullptr;
};
