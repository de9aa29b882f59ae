// The engine's command handler: executes console command records and fired event keys. It
// carries out what needs only the console, passes 640 to 1535 to the game, and hands the
// commands that act on the engine's members to the engine's command interface.
#pragma once

#include <cstdint>

#include "engine/core/EventTrack.h"

class CBRG_Console;

// One parameter of a command record: a whole number, a real, or for "VEC" and "STR" a
// pointer to the three reals or to the word.
union CommandParam {
  int32_t i;
  uint32_t u;
  float f;
  const void* p;
};

// The engine command record: id and three parameters (not given: zero).
struct CommandRecord {
  uint32_t id;
  CommandParam params[3];
};

// Mode values of a command: parameters parsed, or an optional-parameter command entered alone.
constexpr float kCommandModeParsed = -1.0f;
constexpr float kCommandModeQuery = -2.0f;

// Where the handler sends a command id.
enum class CommandRoute {
  Ignored,
  Console,  // carried out by the handler with the console
  Engine,   // acts on the engine's members: the engine's command interface
  Game,     // 640 to 1535: the game's console command operation
};
CommandRoute RouteCommand(uint32_t id);
// Commands whose parameters are pointers typed at the console (file names, positions); they
// are executed only from console records, never from event keys.
bool IsConsoleOnlyCommand(uint32_t id);
// The parameter such a command reads as a pointer and the type (ConsoleParamType code) the
// command list must declare for it; null for every other command.
struct ConsolePointerParam {
  uint32_t id;
  uint32_t index;
  uint32_t type;
};
const ConsolePointerParam* FindConsolePointerParam(uint32_t id);

// The engine object's side: the commands that act on its members.
class IBRG_EngineCommands {
 public:
  virtual void ExecuteEngineCommand(const CommandRecord& record, float mode, const EventSource& source) = 0;

 protected:
  ~IBRG_EngineCommands() = default;
};

// The game's console command operation.
class IBRG_GameCommands {
 public:
  virtual void OnConsoleCommand(const CommandRecord& record, float mode, const EventSource& source) = 0;

 protected:
  ~IBRG_GameCommands() = default;
};

class CBRG_CommandHandler : public IBRG_CommandReceiver {
 public:
  static constexpr uint32_t kEngineBuild = 138;

  CBRG_CommandHandler() = default;
  virtual ~CBRG_CommandHandler() = default;
  CBRG_CommandHandler(const CBRG_CommandHandler&) = delete;
  CBRG_CommandHandler& operator=(const CBRG_CommandHandler&) = delete;

  void SetConsole(CBRG_Console* console) { m_pConsole = console; }
  void SetEngine(IBRG_EngineCommands* engine) { m_pEngine = engine; }
  void SetGame(IBRG_GameCommands* game) { m_pGame = game; }

  // A command record from the console (mode -1.0 or -2.0, plain source) or from the game.
  virtual void ExecuteCommand(const CommandRecord& record, float mode, const EventSource& source);
  // A fired event key: parameters 0 and 1 are the key's numbers, parameter 2 its target;
  // mode is the lateness.
  void ExecuteCommand(EventKey* key, float lateness, const EventSource& source) override;

 private:
  void Dispatch(const CommandRecord& record, float mode, const EventSource& source, bool fromEvent);
  void ExecuteConsoleCommand(const CommandRecord& record);
  // Range rules of the commands that check their parameter; false (range text printed) when
  // the command must change nothing.
  bool CheckRange(const CommandRecord& record, float mode);

  CBRG_Console* m_pConsole = nullptr;
  IBRG_EngineCommands* m_pEngine = nullptr;
  IBRG_GameCommands* m_pGame = nullptr;
};
