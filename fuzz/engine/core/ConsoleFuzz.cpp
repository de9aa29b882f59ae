// Parses arbitrary text as a command list, then runs its lines as typed command lines.
#include <cstdint>
#include <string>

#include "engine/core/CommandHandler.h"
#include "engine/core/Console.h"

namespace {

// Swallows the commands, so a run tests only the console's own handling of a line. The using line
// keeps the base overloads visible, which the override would otherwise hide.
class NullHandler : public CBRG_CommandHandler {
 public:
  void ExecuteCommand(const CommandRecord&, float, const EventSource&) override {}
  using CBRG_CommandHandler::ExecuteCommand;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  // Static, so output and history build up over the inputs and the limits below are tested on a
  // console already in use.
  static CBRG_Console console;
  static NullHandler handler;
  console.Commands().Parse(text, static_cast<uint32_t>(size));
  console.SetHandler(&handler);
  if (console.Commands().Count() > CBRG_CommandTable::kMaxCommands) __builtin_trap();

  std::string line;
  for (size_t i = 0; i <= size; ++i) {
    // The end test comes first, so text[size] is not read. "a\nb" runs "a" at i = 1 and "b" at i =
    // 3.
    if (i == size || text[i] == '\n' || text[i] == '\0') {
      console.ExecuteLine(line.c_str());
      for (char c : line) console.HandleChar(static_cast<unsigned char>(c), false);
      console.HandleChar('\t', false);
      console.HandleChar(13, false);
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (console.Output().Count() > CBRG_Console::kMaxOutput) __builtin_trap();
  // A line is free, output or history; another sum means one was lost or counted twice.
  if (console.FreeLineCount() + console.Output().Count() + console.History().Count() != CBRG_Console::kLineCount)
    __builtin_trap();
  return 0;
}
