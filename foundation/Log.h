// Text logs: CBRG_Log writes each message as a line to its file and hands it to a mirror
// sink; CBRG_ConsoleLog is the engine log "BRGEngineLog.txt", prefixed "->" and echoed to the
// console. Every message is formatted into a fixed 1024-byte buffer with bounded calls.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

class CBRG_Console;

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
