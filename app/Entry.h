// The program entry as a library function: decides from the command line whether the client
// may run, keeps a second copy out, runs the game object and starts the sibling programs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CHXO_Game;

struct EntryOptions {
  std::string launchToken;  // the updater's token; without it only the updater starts
  std::string secondToken;  // with it: no instance lock, no patch program
  // Folder of the instance lock (null: the user's runtime folder).
  const char* lockFolder = nullptr;
  // Installs the process-wide crash handler and its reporter (off in in-process tests).
  bool crashHandler = true;
  // Windows without an SDL window and the headless GL device.
  bool headless = false;
  // Installs the SDL dialog as the message box (tests keep their own sink).
  bool dialogMessageBox = true;
  // Called once per main-loop pass with the running game.
  std::function<void(CHXO_Game&)> onFrame;
  // Called once the loading screen is on screen, before the scene loads (tests save it).
  std::function<void(CHXO_Game&)> onLoadingScreen;
};

// Tokens of the command line split at blanks and newlines; any length.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
bool HasToken(const std::vector<std::string>& tokens, const std::string& token);

// The "-ports=LOGIN,WORLD,ZONE,DATAGRAM" token: the log-in, world and zone servers' ports and the
// first of the three local datagram ports. Without the token the game's own ports stay.
struct NetPortsToken {
  bool given = false;
  uint16_t login = 0, world = 0, zone = 0, datagramBase = 0;
};
// False with `error` set when the token is given but is not four decimal ports (servers 1-65535,
// the datagram base 1024-65533) or is given twice.
bool ReadNetPortsToken(const std::vector<std::string>& tokens, NetPortsToken* out, std::string* error);

// The process exit code: the game's Run result when it ran, 1 when the command line's ports are
// unusable, else 0.
int HxMain(const std::string& commandLine, const EntryOptions& options);

// The one game object while it runs (null otherwise).
CHXO_Game* GetGame();
