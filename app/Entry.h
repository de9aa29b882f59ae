// The program entry as a library function: decides from the command line whether the client
// may run, keeps a second copy out, runs the game object and starts the sibling programs.
#pragma once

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
};

// Tokens of the command line split at blanks and newlines; any length.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
bool HasToken(const std::vector<std::string>& tokens, const std::string& token);

// The process exit code: the game's Run result when it ran, else 0.
int HxMain(const std::string& commandLine, const EntryOptions& options);

// The one game object while it runs (null otherwise).
CHXO_Game* GetGame();
