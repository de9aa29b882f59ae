// Routing of engine command ids and the commands the handler carries out with the console.
#include "engine/core/CommandHandler.h"

#include "engine/core/Console.h"
#include "platform/window/Window.h"

namespace {

// Decides who carries out a command id and passes the record on. Both ExecuteCommand overloads end
// in Dispatch, which first turns away ids that the record's source may not use and then switches
// on RouteCommand. Console ids are carried out here, engine ids must pass CheckRange before they
// reach the engine interface, and game ids go on unchecked. The console, engine and game pointers
// may each be null; a command whose receiver is null is dropped.
bool IsOneOf(uint32_t id, std::initializer_list<uint32_t> ids) {
  for (uint32_t candidate : ids) {
    if (candidate == id) return true;
  }
  return false;
}

}  // namespace

// Both ends of the game range are inclusive: 640 and 1535 go to the game, while 639 and 1536 match
// no list and are ignored. A new engine or console id has to be added to its list here, or
// Dispatch drops it.
CommandRoute RouteCommand(uint32_t id) {
  if (id >= 640 && id <= 1535) return CommandRoute::Game;
  if (IsOneOf(id, {1, 2, 3, 4, 5, 32, 127})) return CommandRoute::Console;
  if (IsOneOf(id, {10, 11, 12, 13, 30, 31, 34, 35, 50, 55, 56, 57, 58, 59, 61, 62, 63, 64, 65, 66, 80,
                   81, 82, 83, 84, 85, 86, 87, 88, 89, 100, 101, 110, 128, 256, 384, 385})) {
    return CommandRoute::Engine;
  }
  return CommandRoute::Ignored;
}

// The one table behind two checks: Dispatch uses it to refuse event keys, and the command list
// parser uses it to check declared types. The index counts from zero, so ids 100 and 101 read
// their second parameter as a pointer.
const ConsolePointerParam* FindConsolePointerParam(uint32_t id) {
  static constexpr ConsolePointerParam kPointerParams[] = {
      {3, 0, kParamWord}, {5, 0, kParamWord}, {100, 1, kParamVector}, {101, 1, kParamVector}, {1033, 0, kParamWord}};
  for (const ConsolePointerParam& param : kPointerParams) {
    if (param.id == id) return &param;
  }
  return nullptr;
}

bool IsConsoleOnlyCommand(uint32_t id) { return FindConsolePointerParam(id) != nullptr; }

// Their third parameter is an event target (a transform or an object), which a typed line
// cannot give.
bool IsEventOnlyCommand(uint32_t id) { return IsOneOf(id, {128, 256, 384, 385}); }

void CBRG_CommandHandler::ExecuteCommand(const CommandRecord& record, float mode, const EventSource& source) {
  Dispatch(record, mode, source, false);
}

void CBRG_CommandHandler::ExecuteCommand(EventKey* key, float lateness, const EventSource& source) {
  if (key == nullptr) return;
  CommandRecord record{};
  record.id = key->command.id;
  record.params[0].u = key->command.params[0];
  record.params[1].u = key->command.params[1];
  record.params[2].p = key->command.target;
  Dispatch(record, lateness, source, true);
}

void CBRG_CommandHandler::Dispatch(const CommandRecord& record, float mode, const EventSource& source, bool fromEvent) {
  // An event key carries plain numbers in parameters 0 and 1. Without this test, id 5 with the
  // number 7 would hand address 7 to RunScript as a file name.
  if (fromEvent && IsConsoleOnlyCommand(record.id)) return;
  if (!fromEvent && IsEventOnlyCommand(record.id)) return;
  switch (RouteCommand(record.id)) {
    case CommandRoute::Console:
      ExecuteConsoleCommand(record);
      return;
    case CommandRoute::Engine:
      // CheckRange runs before the null test, so the range text is printed even when no engine is
      // attached.
      if (CheckRange(record, mode) && m_pEngine != nullptr) m_pEngine->ExecuteEngineCommand(record, mode, source);
      return;
    case CommandRoute::Game:
      if (m_pGame != nullptr) m_pGame->OnConsoleCommand(record, mode, source);
      return;
    case CommandRoute::Ignored:
      return;
  }
}

bool CBRG_CommandHandler::CheckRange(const CommandRecord& record, float mode) {
  const char* text = nullptr;
  switch (record.id) {
    case 55:
    case 56:
      if (record.params[0].i < 10 || record.params[0].i > 700) text = "->Parameter Range is (10-700)";
      break;
    case 83:
    case 84:
      // A query (-2.0) skips the check because its parameters are only zeros. The comparison is
      // unsigned, so a typed -1 reads as 4294967295 and is refused too.
      if (mode >= kCommandModeParsed && record.params[0].u > 2) text = "->Parameter Range is (0-2)";
      break;
    default:
      break;
  }
  if (text == nullptr) return true;
  if (m_pConsole != nullptr) m_pConsole->AddLine(text);
  return false;
}

void CBRG_CommandHandler::ExecuteConsoleCommand(const CommandRecord& record) {
  if (m_pConsole == nullptr) return;
  // Used by ids 3 and 5 only; both are in the pointer table, so their parameter cannot be a number
  // from an event key.
  const auto* word = static_cast<const char*>(record.params[0].p);
  switch (record.id) {
    case 1:
      m_pConsole->Clear();
      break;
    case 2:
      m_pConsole->Printf("->Brisgale Engine Build %u", kEngineBuild);
      break;
    case 3:
      m_pConsole->AddLine(platform::Succeeded(m_pConsole->SaveOutput(word)) ? "Console dump completed successfully!"
                                                                             : "Failed to dump console outputs!");
      break;
    case 4:
      m_pConsole->ListCommands();
      break;
    case 5:
      m_pConsole->RunScript(word);
      break;
    case 32:
      m_pConsole->AddLine("->Memory Information is only available in DEBUG version!");
      break;
    case 127:
      m_pConsole->AddLine("->Exitting Program!");
      platform::PostQuitMessage(0);
      break;
    default:
      break;
  }
}
