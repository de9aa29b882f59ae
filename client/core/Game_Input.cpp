// The game's input operations: presses, releases, moves and characters offered to the
// interface. Positions are the last mouse move's, which the window reports in client
// coordinates.
#include <algorithm>
#include <cctype>

#include "client/core/Game.h"
#include "platform/sys/Sys.h"

// Offers mouse and character input to the interface and tracks which buttons are held. Each
// handler stamps the last-input tick first, even if it then ignores the input. Presses and
// releases use the cursor OnMouseMove stored, so a move must come before them for the place to be
// right. A press the interface uses sets the capture flag, and the release clears it.
int CHXO_Game::OnButtonDown(CBRG_InputHandler*, int button) {
  m_dwLastInputTick = platform::GetTickCount();
  if (!m_bZoneReady) return 0;
  if (button == CBRG_InputHandler::kButtonLeft) m_bLeftDown = 1, m_bDragging = 0;
  else if (button == CBRG_InputHandler::kButtonRight) m_bRightDown = 1, m_bDragging = 0;
  else return 0;
  // The down flag is already set, so a press with the interface hidden still counts as held.
  if (m_bHideInterface) return 0;
  const int used = button == CBRG_InputHandler::kButtonLeft ? m_pUIEvent->OnLButtonDown(m_nLastCursorX, m_nLastCursorY)
                                                            : m_pUIEvent->OnRButtonDown(m_nLastCursorX, m_nLastCursorY);
  if (used) m_bUICapturedButton = 1;
  return used;
}

int CHXO_Game::OnButtonUp(CBRG_InputHandler*, int button) {
  m_dwLastInputTick = platform::GetTickCount();
  // Locked input clears both buttons, whichever one came up, so neither stays held after the lock
  // ends.
  if (m_bInputLocked) {
    m_bLeftDown = m_bRightDown = m_bUICapturedButton = m_bDoubleClick = 0;
    return 0;
  }
  if (m_bDoubleClick && button == CBRG_InputHandler::kButtonLeft) {
    m_bDoubleClick = 0;
    return 0;
  }
  if (!m_bZoneReady) return 0;
  int used = 0;
  if (button == CBRG_InputHandler::kButtonRight) {
    m_bRightDown = m_bUICapturedButton = 0;
    if (!m_bHideInterface) used = m_pUIEvent->OnRButtonUp(m_nLastCursorX, m_nLastCursorY);
  } else if (button == CBRG_InputHandler::kButtonLeft) {
    m_bLeftDown = m_bUICapturedButton = 0;
    if (!m_bHideInterface) used = m_pUIEvent->OnLButtonUp(m_nLastCursorX, m_nLastCursorY);
  }
  if (!used && m_bDragging) m_bDragging = 0;
  return used;
}

int CHXO_Game::OnMouseMove(CBRG_InputHandler*, int x, int y) {
  m_dwLastInputTick = platform::GetTickCount();
  // The position word's halves are signed: a captured drag past the left or top edge is 0.
  x = std::clamp(static_cast<int>(static_cast<int16_t>(x)), 0, static_cast<int>(m_Engine.Settings().width));
  y = std::clamp(static_cast<int>(static_cast<int16_t>(y)), 0, static_cast<int>(m_Engine.Settings().height));
  if (!m_bHideInterface) m_pUIEvent->OnMouseMove(x, y);
  // The interface still sees a move while input is locked, but the stored cursor keeps its place
  // from before the lock.
  if (m_bInputLocked) return 0;
  m_nLastCursorX = x;
  m_nLastCursorY = y;
  return 0;
}

int CHXO_Game::OnChar(CBRG_InputHandler*, int character) {
  m_dwLastInputTick = platform::GetTickCount();
  if (m_bInputLocked || m_bHideInterface) return 0;
  const auto code = static_cast<uint32_t>(character);
  // iscntrl is defined only for unsigned char values and EOF, so the range test must come first. A
  // negative character becomes a large code and goes to InputChar.
  if (code < 0x80 && std::iscntrl(static_cast<int>(code))) return m_pUIEvent->InputControlChar(code, 0);
  return m_pUIEvent->InputChar(code, 0);
}
