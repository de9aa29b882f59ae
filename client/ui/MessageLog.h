// A chat or system-message log file: one line per entry with its local date and time, 8-bit or
// UTF-16LE text, CR LF line ends. Logs are created only inside the working folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/sys/Sys.h"

class CHXO_MessageLog {
 public:
  using Clock = std::function<void(platform::SYSTEMTIME*)>;

  CHXO_MessageLog();
  virtual ~CHXO_MessageLog();
  CHXO_MessageLog(const CHXO_MessageLog&) = delete;
  CHXO_MessageLog& operator=(const CHXO_MessageLog&) = delete;

  // Copies each text given (null leaves the field), cut to 255 characters.
  void SetName(const char* prefix, const char* extension);
  // Opens a new file "<folder><prefix> - MM_DD_YY HH_MM_SS<extension>"; 1 when open, 0 when
  // already running or the file cannot be created. A folder that is absolute or holds a ".."
  // part falls back to the working folder; a prefix or extension holding a separator or ".."
  // takes its default.
  int Start(int32_t wide, const char* folder);
  // One entry line; 1 when written, 0 when not running or the write failed.
  int AddLine(const char16_t* text, uint32_t length);
  // Writes the end and closes; 0 when no file was open.
  int Stop();

  bool IsRunning() const { return m_bRunning != 0; }
  const std::string& FileName() const { return m_FileName; }
  // Local time source (tests fix it).
  void SetClock(Clock clock) { m_Clock = std::move(clock); }

 private:
  bool Write(const std::string& ascii);
  bool WriteUnits(const char16_t* units, size_t count);

  int32_t m_bRunning = 0;
  int32_t m_bWide = 0;
  FILE* m_pFile = nullptr;
  char m_szPrefix[256] = "";
  char m_szExtension[256] = "";
  std::string m_FileName;
  Clock m_Clock;
};
