// Text logs: CBRG_Log writes each message as a line to its file and hands it to a mirror
// sink (the engine log, engine/core/ConsoleLog.h, echoes to the console). Every message is
// formatted into a fixed 1024-byte buffer with bounded calls.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Receives each finished line of a log.
class CBRG_LogSink {
 public:
  virtual ~CBRG_LogSink() = default;
  virtual void Line(const char* text) = 0;
};

class CBRG_Log {
 public:
  static constexpr size_t kLineSize = 1024;

  CBRG_Log() = default;
  virtual ~CBRG_Log();
  CBRG_Log(const CBRG_Log&) = delete;
  CBRG_Log& operator=(const CBRG_Log&) = delete;

  // Nothing happens without the file flag and without a sink. Otherwise the message is cut
  // to 1023 characters; with the flag it and "\n" go to the file (flushed), with a sink the
  // line is handed to it.
  virtual void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void PrintV(const char* format, va_list args);
  // The text as it stands, never read as a format.
  void PrintText(const char* text);

  // Opens the file ("wt") only when the file flag is set; clears the flag when that fails.
  void Open(const char* path);
  void Close();
  void SetFileFlag(bool on) { m_FileFlag = on; }
  bool FileFlag() const { return m_FileFlag; }
  bool IsOpen() const { return m_pFile != nullptr; }
  void SetSink(CBRG_LogSink* sink) { m_pSink = sink; }

 protected:
  FILE* m_pFile = nullptr;
  bool m_FileFlag = false;
  CBRG_LogSink* m_pSink = nullptr;
  char m_Line[kLineSize] = {};
};
