// The files the game reads at start-up, written by a test and loaded the way the game loads them:
// the engine's "setting.ini", the options file "HXConfig.ini" and the loading screen's
// "HXOProgBar.dat"; and the game's own start-up and main loop run on them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/game/Game.h"
#include "tests/client/harness/Harness.h"
#include "tests/common/IniFileWriter.h"

namespace hx::test {

// The name of key binding `binding` in the options file's [Key_Bindings]; empty for the words that
// no key fills.
inline std::string KeyBindingName(int32_t binding) {
  static const char* const kNames[] = {"Forward", "Back", "TurnLeft", "TurnRight", "Jump", "MLook", "MView", "GameMap",
                                       "Attack", "RunToggle", "CharacterScreen", "InventoryScreen", "SkillScreen",
                                       "Stance", "Power", "Party", "Brotherhood", "Clan", "QuestJournal", "Settings",
                                       "ScreenShot"};
  static const char* const kAfterUnused[] = {"TargetLastAttacker", "TargetNearestPC", "TargetNearestNPC",
                                             "TargetNearestObject", "TargetNearestFriendly", "TargetNearestHostile",
                                             "ToggleIME", "AutoRunToggle", "FaceTarget", "ToggleSit",
                                             "ToggleCombatMode"};
  const auto at = [](KeyBinding b) { return static_cast<int32_t>(b); };
  if (binding >= 0 && binding < at(kKeyUnused1)) return kNames[binding];
  if (binding >= at(kKeyTargetLastAttacker) && binding < at(kKeySlotGroup1))
    return kAfterUnused[binding - at(kKeyTargetLastAttacker)];
  if (binding >= at(kKeySlotGroup1) && binding < at(kKeyActivateSlot1))
    return "SlotGroup" + std::to_string(binding - at(kKeySlotGroup1) + 1);
  if (binding >= at(kKeyActivateSlot1) && binding < at(kKeyBindingCount))
    return "ActivateSlot" + std::to_string(binding - at(kKeyActivateSlot1) + 1);
  return "";
}

// Writes the engine's settings with a screen width, read as the game is built; the harness's
// services.
inline GameServices WriteSettings(GameHarness& harness, int width) {
  harness.Folder().Write("setting.ini", "[Init]\r\nwindow=1\r\nwidth=" + std::to_string(width) + "\r\nheight=600\r\n");
  return harness.Services();
}

// The options file "HXConfig.ini" of the working folder holding `text`, loaded as the game loads
// it at start-up.
inline void LoadConfigText(CHXO_Game& game, GameHarness& h, const std::string& text) {
  h.Folder().Write("HXConfig.ini", text);
  game.Data().LoadConfig();
}

// The options file with only a [System] section of `lines` ("Key=value" lines, each ended by
// "\r\n").
inline void LoadSystemConfig(CHXO_Game& game, GameHarness& h, const std::string& lines) {
  LoadConfigText(game, h, "[System]\r\n" + lines);
}

// The options file "HXConfig.ini" of the working folder, written with these key bindings (every
// other binding on no key) and [System] values, then loaded as the game loads it at start-up.
inline void LoadOptions(CHXO_Game& game, GameHarness& h, const std::vector<std::pair<int32_t, int32_t>>& keys,
                        std::vector<std::pair<std::string, std::string>> system = {}) {
  IniSection bindings{"Key_Bindings", {}};
  for (int32_t binding = 0; binding < static_cast<int32_t>(kKeyBindingCount); ++binding) {
    const std::string name = KeyBindingName(binding);
    if (name.empty()) continue;
    int32_t key = 0;
    for (const auto& [b, k] : keys)
      if (b == binding) key = k;
    bindings.keys.emplace_back(name, std::to_string(key));
  }
  system.emplace_back("MovedDataFiles", "2");
  LoadConfigText(game, h, IniText({bindings, IniSection{"System", std::move(system)}}));
}

// The loading screen's file with `images` pictures (textures by name only), loaded as at start-up.
inline void LoadProgressBarFile(CHXO_Game& game, GameHarness& h, int images) {
  std::vector<IniSection> sections{{"Main", {{"ImageCount", std::to_string(images)}}}};
  for (int i = 1; i <= images; ++i)
    sections.push_back({"Image" + std::to_string(i), {{"Texture", "picture" + std::to_string(i) + ".tga"}}});
  h.Folder().Write("HXOProgBar.dat", IniText(sections));
  game.Data().LoadProgressBar();
}

// The game RunGame runs: its window's messages go to it.
inline CHXO_Game* g_pRunningGame = nullptr;
inline platform::LRESULT ToRunningGame(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                       platform::LPARAM lParam) {
  if (!g_pRunningGame) return platform::DefWindowProcA(window, message, wParam, lParam);
  return g_pRunningGame->HandleWindowMessage(window, message, wParam, lParam);
}

// Runs the game's start-up and main loop; `onFrame` is called at the start of each loop pass
// (it ends the loop by posting the quit or closing the window). Answers Run's result. What the
// run left queued (the quit its window's destruction posts, a paint) goes with it, so that the
// next run's loop does not end at once.
inline int RunGame(CHXO_Game& game, std::function<void()> onFrame) {
  g_pRunningGame = &game;
  GameRunOptions options;
  options.windowProc = &ToRunningGame;
  options.onFrame = std::move(onFrame);
  const int result = game.Run(options);
  g_pRunningGame = nullptr;
  platform::MSG left;
  while (platform::PeekMessageA(&left, nullptr, 0, 0, platform::PM_REMOVE))
    if (left.message == platform::WM_PAINT) platform::ValidateRect(left.hwnd, nullptr);
  return result;
}

}  // namespace hx::test
