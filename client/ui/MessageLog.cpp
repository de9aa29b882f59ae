// Chat and message log files.
#include "client/ui/MessageLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace {

// Compares whole parts between separators, so "a/../b" matches and "a..b" does not. A path ending
// in a separator gives one last empty part, which is why `start` may equal the size.
bool HasDotDot(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// A name part may not leave its folder.
const char* SafePart(const char* value, const char* fallback) {
  if (!value || !*value) return fallback;
  const std::string_view v(value);
  if (v.find_first_of("/\\") != std::string_view::npos || v.find("..") != std::string_view::npos) return fallback;
  return value;
}

// Backslashes become slashes before the checks, so a leading one counts as absolute too. A
// relative "logs\chat" comes out as "logs/chat/", ready for the file name to follow.
std::string SafeFolder(const char* folder) {
  std::string f = folder ? folder : "";
  for (char& c : f) {
    if (c == '\\') c = '/';
  }
  if (f.empty() || f == "./" || f == ".") return "./";
  if (f[0] == '/' || HasDotDot(f)) {
    platform::LogLine("message log: folder \"%s\" is outside the working folder; using the working folder", folder);
    return "./";
  }
  if (f.back() != '/') f += '/';
  return f;
}

// Keeps the last two digits: 2024 gives "24" and 7 gives "07".
std::string Two(unsigned v) { return platform::Format("%02u", v % 100); }

}  // namespace

CHXO_MessageLog::CHXO_MessageLog() : m_Clock([](platform::SYSTEMTIME* t) { platform::GetLocalTime(t); }) {}

CHXO_MessageLog::~CHXO_MessageLog() { Stop(); }

void CHXO_MessageLog::SetName(const char* prefix, const char* extension) {
  if (prefix) platform::StrCopy(m_szPrefix, sizeof(m_szPrefix), prefix);
  if (extension) platform::StrCopy(m_szExtension, sizeof(m_szExtension), extension);
}

int CHXO_MessageLog::Start(int32_t wide, const char* folder) {
  if (m_bRunning) return 0;
  platform::SYSTEMTIME t{};
  // One clock reading serves both the file name and the start line, so the two agree.
  m_Clock(&t);
  const std::string date = Two(t.wMonth) + "_" + Two(t.wDay) + "_" + Two(t.wYear);
  const std::string time = Two(t.wHour) + "_" + Two(t.wMinute) + "_" + Two(t.wSecond);
  const std::string name = SafeFolder(folder) + SafePart(m_szPrefix, "MessageLog") + " - " + date + " " + time +
                           SafePart(m_szExtension, ".txt");
  const std::string path = platform::ResolvePath(name);
  // Never through a symbolic link; an earlier file of the same second is replaced.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  m_pFile = ::fdopen(fd, "wb");
  // fdopen takes over the descriptor only when it succeeds; on failure it must be closed here.
  if (!m_pFile) {
    ::close(fd);
    return 0;
  }
  m_FileName = name;
  // Set before the first Write, which picks 8-bit or UTF-16 output by it.
  m_bWide = wide ? 1 : 0;
  if (m_bWide) std::fwrite("\xFF\xFE", 1, 2, m_pFile);
  Write("Log started at " + date + " on " + time + "\r\n");
  m_bRunning = 1;
  return 1;
}

// In wide mode each char becomes one unit without conversion, so only ASCII text may be passed.
bool CHXO_MessageLog::Write(const std::string& ascii) {
  if (!m_bWide) return std::fwrite(ascii.data(), 1, ascii.size(), m_pFile) == ascii.size();
  std::u16string units(ascii.begin(), ascii.end());
  return WriteUnits(units.data(), units.size());
}

bool CHXO_MessageLog::WriteUnits(const char16_t* units, size_t count) {
  std::string bytes(count * 2, '\0');
  for (size_t i = 0; i < count; ++i) platform::StoreU16LE(&bytes[i * 2], units[i]);
  return std::fwrite(bytes.data(), 1, bytes.size(), m_pFile) == bytes.size();
}

int CHXO_MessageLog::AddLine(const char16_t* text, uint32_t length) {
  if (!m_bRunning) return 0;
  platform::SYSTEMTIME t{};
  m_Clock(&t);
  const std::string stamp = Two(t.wMonth) + "/" + Two(t.wDay) + "/" + Two(t.wYear) + " " + Two(t.wHour) + ":" +
                            Two(t.wMinute) + ":" + Two(t.wSecond) + " :: ";
  bool ok = Write(stamp);
  if (m_bWide) {
    // Each write stands left of `&& ok`, so it runs even after an earlier one failed.
    ok = (!text || WriteUnits(text, length)) && ok;
  } else {
    // 8-bit entries are cut at 255 units, wide ones are not; null text gives an empty entry.
    const uint32_t units = text ? std::min<uint32_t>(length, 255) : 0;
    ok = Write(platform::Utf16ToCp1252(std::u16string_view(text, units))) && ok;
  }
  ok = Write("\r\n") && ok;
  // Flushed per entry, so lines already added are not lost in the stream's buffer if the process
  // ends abruptly.
  ok = std::fflush(m_pFile) == 0 && ok;
  return ok ? 1 : 0;
}

int CHXO_MessageLog::Stop() {
  // Goes by the file pointer, which is nulled below, so a second Stop, or the destructor after a
  // Stop, does nothing.
  if (!m_pFile) return 0;
  Write("\r\nLog ended\r\n");
  std::fclose(m_pFile);
  m_pFile = nullptr;
  m_bRunning = 0;
  return 1;
}
