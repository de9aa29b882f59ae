// The engine log "BRGEngineLog.txt": each message prefixed "->" and echoed to the console.
#pragma once

#include <cstdarg>

#include "foundation/Log.h"

class CBRG_Console;

// The engine log: "->" and the message (at most 1021 characters) go to the file as they stand
// (callers end their texts with "\n") and always to the console as a line.
class CBRG_ConsoleLog : public CBRG_Log {
 public:
  static constexpr const char* kFileName = "BRGEngineLog.txt";

  CBRG_ConsoleLog() = default;
  ~CBRG_ConsoleLog() override;

  // Sets the file flag and opens the file; a file that cannot be opened leaves only the echo.
  void OpenFile(const char* path);
  void SetConsole(CBRG_Console* console) { m_pConsole = console; }
  void PrintV(const char* format, va_list args) override;

 private:
  CBRG_Console* m_pConsole = nullptr;
};
