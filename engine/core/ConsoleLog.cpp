// The engine log.
#include "engine/core/ConsoleLog.h"

#include "engine/core/Console.h"
#include "platform/sys/Sys.h"

// Each message is formatted once behind a fixed "->", and that one buffer serves both the file and
// the console.
CBRG_ConsoleLog::~CBRG_ConsoleLog() { Close(); }

void CBRG_ConsoleLog::OpenFile(const char* path) {
  SetFileFlag(true);
  Open(path);
}

void CBRG_ConsoleLog::PrintV(const char* format, va_list args) {
  m_Line[0] = '-';
  m_Line[1] = '>';
  platform::FormatBoundedV(m_Line + 2, sizeof(m_Line) - 2, format, args);
  if (m_FileFlag && m_pFile != nullptr) {
    std::fputs(m_Line, m_pFile);
    // Flushing per message keeps the file current if the process stops abruptly.
    std::fflush(m_pFile);
  }
  if (m_pConsole != nullptr) m_pConsole->AddLine(m_Line);
}
