// A console with a command list parsed from text and a handler that records what reaches it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/CommandHandler.h"
#include "engine/core/Console.h"

namespace hx::test {

// The recorders fill this with a braced list, so the member order must match the order of the
// ExecuteCommand arguments.
struct ReceivedCommand {
  CommandRecord record;
  float mode;
  EventSource source;
};

// Replaces the routing entirely, so no command is carried out: "dump out.txt" is recorded and
// writes no file. Overriding one overload of ExecuteCommand hides the others, which is why the
// using declaration brings them back.
class RecordingHandler : public CBRG_CommandHandler {
 public:
  void ExecuteCommand(const CommandRecord& record, float mode, const EventSource& source) override {
    received.push_back({record, mode, source});
  }
  using CBRG_CommandHandler::ExecuteCommand;
  std::vector<ReceivedCommand> received;
};

// Counts redraws.
class CountingConsole : public CBRG_Console {
 public:
  void OnChanged() override { ++redraws; }
  int redraws = 0;
};

inline platform::HRESULT ParseCommands(CBRG_Console& console, const std::string& text) {
  return console.Commands().Parse(text.data(), static_cast<uint32_t>(text.size()));
}

// Output lines, oldest first.
inline std::vector<std::string> OutputLines(const CBRG_Console& console) {
  std::vector<std::string> lines;
  // Copies each text into a string, so the result stays valid after the console clears or reuses
  // its lines.
  for (PoolNode* node = console.Output().First(); node != nullptr; node = node->next) {
    lines.emplace_back(static_cast<const char*>(node->data));
  }
  return lines;
}

inline void Type(CBRG_Console& console, const std::string& text) {
  // The cast keeps characters above 127 from turning negative. A '\r' in the text acts as Enter.
  for (char c : text) console.HandleChar(static_cast<unsigned char>(c), true);
}

}  // namespace hx::test
