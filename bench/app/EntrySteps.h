// The benchmarks' player: clicks and typing posted to the client's window, and the way from the
// title into the world on the demo data (account "demo", password "hxdemo").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/seams/Screens.h"
#include "gui/Widget.h"
#include "platform/window/Window.h"

namespace hx::bench {

inline void Click(platform::HWND window, int x, int y) {
  const platform::LPARAM at = platform::MAKELPARAM(x, y);
  platform::POINT cursor{x, y};
  platform::ClientToScreen(window, &cursor);
  platform::SetCursorPos(cursor.x, cursor.y);
  platform::PostMessageA(window, platform::WM_MOUSEMOVE, 0, at);
  platform::PostMessageA(window, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, at);
  platform::PostMessageA(window, platform::WM_LBUTTONUP, 0, at);
}

inline void Type(platform::HWND window, const std::string& text) {
  for (char c : text) platform::PostMessageA(window, platform::WM_CHAR, static_cast<unsigned char>(c), 0);
}

inline CGUI_Widget* Shown(CHXO_Game& game, int id) {
  CHXO_UIEventType* ui = game.UIEventIfAny();
  CGUI_Widget* w = ui != nullptr ? ui->FindWidget(id) : nullptr;
  return w != nullptr && w->IsVisible() ? w : nullptr;
}

inline bool ClickWidget(CHXO_Game& game, int id) {
  CGUI_Widget* w = Shown(game, id);
  if (w == nullptr) return false;
  int32_t x = 0, y = 0, width = 0, height = 0;
  w->GetRect(&x, &y, &width, &height);
  Click(game.Window(), x + width / 2, y + height / 2);
  return true;
}

// The player's way from the title into the world, each step once its widget shows (and what it
// waits for has come); the caller leaves a second at least between steps.
struct EntryStep {
  const char* name;
  std::function<bool(CHXO_Game&)> act;
};
inline std::vector<EntryStep> EntrySteps() {
  const auto on = [](CHXO_Game& g, uint32_t screen) { return g.UIEventIfAny() != nullptr && g.UIEvent().GetScreenId() == screen; };
  return {
      {"title", [on](CHXO_Game& g) { return on(g, SCREEN_TITLE) && ClickWidget(g, 5); }},
      // The account field has the focus; a tab moves it to the password.
      {"login",
       [](CHXO_Game& g) {
         if (Shown(g, 15) == nullptr) return false;
         Type(g.Window(), "demo\thxdemo");
         return ClickWidget(g, 18);
       }},
      {"world-list", [](CHXO_Game& g) { return g.FrontEnd().worldCount > 0 && ClickWidget(g, 30) && ClickWidget(g, 43); }},
      {"char-select", [](CHXO_Game& g) { return g.FrontEnd().charCount > 0 && ClickWidget(g, 62) && ClickWidget(g, 83); }},
      {"world", [](CHXO_Game& g) { return g.m_bInWorld != 0; }},
  };
}

}  // namespace hx::bench
