// The input interface's default operations and the message forwarder.
#include "engine/core/InputHandler.h"

using namespace platform;

// Defaults: a handler that does not override an event leaves it unhandled (0).
int CBRG_InputHandler::OnButtonUp(CBRG_InputHandler*, int) { return 0; }
// Buttons, moves, characters and keys a handler does not override read 0: not handled.
int CBRG_InputHandler::OnButtonDown(CBRG_InputHandler*, int) { return 0; }
// A move the handler does not override is not handled.
int CBRG_InputHandler::OnMouseMove(CBRG_InputHandler*, int, int) { return 0; }
// A character the handler does not override is not handled.
int CBRG_InputHandler::OnChar(CBRG_InputHandler*, int) { return 0; }
// A key release the handler does not override is not handled.
int CBRG_InputHandler::OnKeyUp(CBRG_InputHandler*, int) { return 0; }
// A key press the handler does not override is not handled.
int CBRG_InputHandler::OnKeyDown(CBRG_InputHandler*, int) { return 0; }

void CBRG_InputHandler::SetTarget(CBRG_InputHandler* target) { m_pTarget = target ? target : this; }

void CBRG_InputHandler::HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  CBRG_InputHandler* t = m_pTarget;
  const int key = static_cast<int>(wParam);
  switch (message) {
    case WM_KEYDOWN:
      t->OnKeyDown(this, key);
      break;
    case WM_KEYUP:
      t->OnKeyUp(this, key);
      break;
    case WM_CHAR:
      t->OnChar(this, key);
      break;
    case WM_MOUSEMOVE:
      t->OnMouseMove(this, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
      break;
    case WM_LBUTTONDOWN:
      t->OnButtonDown(this, kButtonLeft);
      break;
    case WM_LBUTTONUP:
      t->OnButtonUp(this, kButtonLeft);
      break;
    case WM_MBUTTONDOWN:
      t->OnButtonDown(this, kButtonMiddle);
      break;
    case WM_MBUTTONUP:
      t->OnButtonUp(this, kButtonMiddle);
      break;
    case WM_RBUTTONDOWN:
      t->OnButtonDown(this, kButtonRight);
      break;
    case WM_RBUTTONUP:
      t->OnButtonUp(this, kButtonRight);
      break;
    default:
      break;
  }
}

void CBRG_InputHandler::GetCursorPos(int* x, int* y) const {
  POINT p{0, 0};
  platform::GetCursorPos(&p);
  if (m_hWnd) ScreenToClient(m_hWnd, &p);
  if (x) *x = p.x;
  if (y) *y = p.y;
}

SHORT CBRG_InputHandler::GetKeyState(int virtualKey) const {
  if (m_hWnd && GetForegroundWindow() != m_hWnd) return 0;
  return GetAsyncKeyState(virtualKey);
}
