// INI profile files with the Windows profile-function semantics.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/sys/Sys.h"

namespace platform {
namespace {

struct IniLine {
  std::string text;  // without its line end
  std::string eol;   // the line's own end ("\r\n", "\n", or "" for a last line without one)
  enum Kind { Other, Section, Key } kind = Other;
  std::string name;  // section or key name, trimmed
  std::string value; // key value, trimmed
};

struct IniFile {
  std::vector<IniLine> lines;
  std::string eol = "\r\n";  // for new lines: the end of the file's first line
  bool loaded = false;
  std::string original;  // the bytes as loaded
};

std::string_view Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

IniLine ParseLine(std::string text) {
  IniLine line;
  line.text = std::move(text);
  std::string_view t = Trim(line.text);
  if (t.empty() || t[0] == ';' || t[0] == '#') return line;
  if (t[0] == '[') {
    size_t close = t.find(']');
    std::string_view name = t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1);
    line.kind = IniLine::Section;
    line.name = std::string(Trim(name));
    return line;
  }
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return line;
  line.kind = IniLine::Key;
  line.name = std::string(Trim(t.substr(0, eq)));
  std::string_view value = Trim(t.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  line.value = std::string(value);
  return line;
}

bool LoadIni(const char* file, IniFile& ini) {
  std::vector<uint8_t> bytes;
  if (file == nullptr || !ReadWholeFile(file, bytes)) return false;
  ini.loaded = true;
  ini.original.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string_view all(ini.original);
  size_t firstLf = all.find('\n');
  ini.eol = (firstLf != std::string_view::npos && firstLf > 0 && all[firstLf - 1] == '\r') ? "\r\n" : "\n";
  if (firstLf == std::string_view::npos) ini.eol = "\r\n";
  size_t pos = 0;
  while (pos < all.size()) {
    size_t lf = all.find('\n', pos);
    size_t end = lf == std::string_view::npos ? all.size() : lf;
    std::string_view raw = all.substr(pos, end - pos);
    std::string eol;
    if (lf != std::string_view::npos) {
      eol = "\n";
      if (!raw.empty() && raw.back() == '\r') {
        raw.remove_suffix(1);
        eol = "\r\n";
      }
    }
    ini.lines.push_back(ParseLine(std::string(raw)));
    ini.lines.back().eol = std::move(eol);
    pos = lf == std::string_view::npos ? all.size() : lf + 1;
  }
  return true;
}

bool SaveIni(const char* file, const IniFile& ini) {
  std::string out;
  for (const IniLine& line : ini.lines) out += line.text + line.eol;
  if (ini.loaded && out == ini.original) return true;  // nothing changed: keep the file as it is
  return WriteWholeFile(file, out.data(), out.size());
}

// Inserts a new line ending with the file's line end; a last line without one gets it first.
void InsertLine(IniFile& ini, size_t at, const std::string& text) {
  if (at > 0 && ini.lines[at - 1].eol.empty()) ini.lines[at - 1].eol = ini.eol;
  IniLine line = ParseLine(text);
  line.eol = ini.eol;
  ini.lines.insert(ini.lines.begin() + static_cast<long>(at), std::move(line));
}

// Index of the first header line of the section, or npos.
size_t FindSection(const IniFile& ini, const char* section) {
  for (size_t i = 0; i < ini.lines.size(); ++i)
    if (ini.lines[i].kind == IniLine::Section && StrEqualNoCase(ini.lines[i].name, section)) return i;
  return std::string::npos;
}

// One past the last line of the section that starts at `header`.
size_t SectionEnd(const IniFile& ini, size_t header) {
  size_t i = header + 1;
  while (i < ini.lines.size() && ini.lines[i].kind != IniLine::Section) ++i;
  return i;
}

size_t FindKey(const IniFile& ini, size_t header, const char* key) {
  size_t end = SectionEnd(ini, header);
  for (size_t i = header + 1; i < end; ++i)
    if (ini.lines[i].kind == IniLine::Key && StrEqualNoCase(ini.lines[i].name, key)) return i;
  return std::string::npos;
}

// Copies a list of names, each terminated, with a final extra zero, Windows style.
DWORD CopyNameList(const std::vector<std::string>& names, char* out, DWORD size) {
  if (size == 0) return 0;
  if (size == 1) {
    out[0] = '\0';
    return 0;
  }
  DWORD pos = 0;
  for (const std::string& name : names) {
    for (char c : name) {
      if (pos + 2 >= size) {
        out[pos] = '\0';
        out[pos + 1] = '\0';
        return size - 2;
      }
      out[pos++] = c;
    }
    if (pos + 2 >= size) {
      out[pos] = '\0';
      out[pos + 1] = '\0';
      return size - 2;
    }
    out[pos++] = '\0';
  }
  out[pos] = '\0';
  return pos;
}

DWORD CopyValue(std::string_view value, char* out, DWORD size) {
  if (size == 0) return 0;
  size_t n = std::min<size_t>(value.size(), size - 1);
  if (n > 0) std::memcpy(out, value.data(), n);  // an empty view may hold a null pointer
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

// The value of `key` in the first section named `section`, found line by line without building
// the line table (the same reading as LoadIni and ParseLine).
bool FindValue(std::string_view all, const char* section, const char* key, std::string_view* value) {
  bool inSection = false;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t lf = all.find('\n', pos);
    size_t end = lf == std::string_view::npos ? all.size() : lf;
    std::string_view t = Trim(all.substr(pos, end - pos));
    pos = lf == std::string_view::npos ? all.size() : lf + 1;
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      if (inSection) return false;  // the section ended without the key
      size_t close = t.find(']');
      inSection = StrEqualNoCase(Trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos || !StrEqualNoCase(Trim(t.substr(0, eq)), key)) continue;
    std::string_view v = Trim(t.substr(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    *value = v;
    return true;
  }
  return false;
}

}  // namespace

ProfileFile::ProfileFile(const char* file) : m_Read(file != nullptr && ReadWholeFile(file, m_Bytes)) {}

DWORD ProfileFile::GetString(const char* section, const char* key, const char* defaultValue, char* out,
                             DWORD size) const {
  if (out == nullptr || size == 0) return 0;
  std::string_view value;
  if (m_Read && section != nullptr && key != nullptr &&
      FindValue(std::string_view(reinterpret_cast<const char*>(m_Bytes.data()), m_Bytes.size()), section, key, &value)) {
    return CopyValue(value, out, size);
  }
  std::string_view def = defaultValue != nullptr ? Trim(defaultValue) : std::string_view();
  return CopyValue(def, out, size);
}

UINT ProfileFile::GetInt(const char* section, const char* key, int32_t defaultValue) const {
  char buffer[256];
  DWORD n = GetString(section, key, "", buffer, sizeof buffer);
  if (n == 0) return static_cast<UINT>(defaultValue);
  const char* p = buffer;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  uint32_t value = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
    for (p += 2; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
      int digit = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (std::tolower(*p) - 'a' + 10);
      value = value * 16u + static_cast<uint32_t>(digit);
    }
  } else {
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  }
  return negative ? 0u - value : value;
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* out, DWORD size, const char* file) {
  if (out == nullptr || size == 0) return 0;
  // One value: read without the line table, the common case and a cheap one.
  if (section != nullptr && key != nullptr) return ProfileFile(file).GetString(section, key, defaultValue, out, size);
  IniFile ini;
  bool loaded = LoadIni(file, ini);
  if (section == nullptr) {
    std::vector<std::string> names;
    for (const IniLine& line : ini.lines)
      if (line.kind == IniLine::Section) names.push_back(line.name);
    return CopyNameList(names, out, size);
  }
  // key == nullptr: the section's key names.
  size_t header = loaded ? FindSection(ini, section) : std::string::npos;
  std::vector<std::string> names;
  if (header != std::string::npos) {
    size_t end = SectionEnd(ini, header);
    for (size_t i = header + 1; i < end; ++i)
      if (ini.lines[i].kind == IniLine::Key) names.push_back(ini.lines[i].name);
  }
  return CopyNameList(names, out, size);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int32_t defaultValue, const char* file) {
  return ProfileFile(file).GetInt(section, key, defaultValue);
}

namespace {

// One key set (value) or deleted (value null), or the whole section deleted (key null), in the
// line table. False when a key to delete had no section or no line: nothing to write back.
bool ApplyWrite(IniFile& ini, const char* section, const char* key, const char* value) {
  size_t header = FindSection(ini, section);
  if (key == nullptr) {
    if (header != std::string::npos) {
      size_t end = SectionEnd(ini, header);
      ini.lines.erase(ini.lines.begin() + static_cast<long>(header), ini.lines.begin() + static_cast<long>(end));
    }
    return true;
  }
  std::string text = std::string(key) + "=" + (value != nullptr ? value : "");
  if (header == std::string::npos) {
    if (value == nullptr) return false;
    InsertLine(ini, ini.lines.size(), "[" + std::string(section) + "]");
    InsertLine(ini, ini.lines.size(), text);
    return true;
  }
  size_t at = FindKey(ini, header, key);
  if (at != std::string::npos) {
    if (value == nullptr) {
      ini.lines.erase(ini.lines.begin() + static_cast<long>(at));
    } else {
      std::string eol = ini.lines[at].eol;
      ini.lines[at] = ParseLine(text);
      ini.lines[at].eol = eol;
    }
    return true;
  }
  if (value == nullptr) return false;
  // Insert after the last non-blank line of the section.
  size_t insert = SectionEnd(ini, header);
  while (insert > header + 1 && Trim(ini.lines[insert - 1].text).empty()) --insert;
  InsertLine(ini, insert, text);
  return true;
}

}  // namespace

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file) {
  const ProfileWrite write{section, key, value};
  return WritePrivateProfileStrings(&write, 1, file);
}

BOOL WritePrivateProfileStrings(const ProfileWrite* writes, size_t count, const char* file) {
  if (file == nullptr) return 0;
  for (size_t i = 0; i < count; ++i)
    if (writes[i].section == nullptr) return 0;
  IniFile ini;
  LoadIni(file, ini);  // a missing file starts empty
  bool changed = false;
  for (size_t i = 0; i < count; ++i) changed = ApplyWrite(ini, writes[i].section, writes[i].key, writes[i].value) || changed;
  return !changed || SaveIni(file, ini) ? 1 : 0;
}

}  // namespace platform
