// The configuration file "HXConfig.ini" written with a test's lines and loaded as the program
// loads it at start, so that a test reaches configuration values the way the program does.
#pragma once

#include <string>

#include "client/game/Game.h"
#include "tests/client/harness/Harness.h"

namespace hx::test {

// `lines`: "Key=value" lines of the [System] section, each ended by "\r\n".
inline void LoadSystemConfig(GameHarness& h, CHXO_Game& game, const std::string& lines) {
  h.Folder().Write("HXConfig.ini", "[System]\r\n" + lines);
  game.Data().LoadConfig();
}

}  // namespace hx::test
