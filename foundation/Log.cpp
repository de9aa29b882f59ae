// The log object.
#include "foundation/Log.h"

#include "platform/sys/Sys.h"

// Formats each message once into a shared line buffer, then passes it to the file and the sink.
// Open needs the file flag set beforehand.
CBRG_Log::~CBRG_Log() { Close(); }

void CBRG_Log::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintV(format, args);
  va_end(args);
}

void CBRG_Log::PrintV(const char* format, va_list args) {
  if (!m_FileFlag && m_pSink == nullptr) return;
  // The next message overwrites m_Line, so a sink must copy text it wants to keep.
  platform::FormatBoundedV(m_Line, sizeof(m_Line), format, args);
  if (m_FileFlag && m_pFile != nullptr) {
    std::fputs(m_Line, m_pFile);
    std::fputs("\n", m_pFile);
    std::fflush(m_pFile);
  }
  if (m_pSink != nullptr) m_pSink->Line(m_Line);
}

void CBRG_Log::PrintText(const char* text) { Print("%s", text != nullptr ? text : ""); }

void CBRG_Log::Open(const char* path) {
  if (!m_FileFlag) return;
  Close();
  m_pFile = platform::OpenFile(path, "wt");
  if (m_pFile == nullptr) m_FileFlag = false;
}

void CBRG_Log::Close() {
  if (m_pFile != nullptr) std::fclose(m_pFile);
  m_pFile = nullptr;
}
