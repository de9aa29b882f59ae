// Demo data generation.
#include "tools/hxdemo/DemoData.h"

#include "tools/writers/CharacterWriters.h"
#include "tools/writers/EntityTableWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hx::demo {

namespace fs = std::filesystem;

const char* const kTextFiles[4] = {"setting.ini", "searchdir.ini", "cmdlist.txt", "HXConfig.ini"};

namespace {

bool ReadFile(const fs::path& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// UTF-8 to UTF-16 (the basic plane); false on a malformed or longer sequence.
bool Widen(const std::string& text, std::u16string* out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t v = 0;
    size_t n = 0;
    if (c < 0x80) v = c, n = 1;
    else if ((c & 0xE0) == 0xC0) v = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) v = c & 0x0F, n = 3;
    else return false;
    if (i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      v = (v << 6) | (t & 0x3F);
    }
    out->push_back(static_cast<char16_t>(v));
    i += n;
  }
  return true;
}

}  // namespace

bool BuildStringTable(const std::string& source, std::string* image, std::string* error) {
  std::vector<data::TextTableEntry> entries;
  std::istringstream lines(source);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const std::string id = line.substr(0, space);
    std::u16string text;
    if (space == std::string::npos || id.empty() || id.size() > 9 || !std::all_of(id.begin(), id.end(), ::isdigit) ||
        !Widen(line.substr(space + 1), &text) || text.size() > 0xFFFF) {
      *error = "line " + std::to_string(number) + ": expected \"<id> <text>\"";
      return false;
    }
    entries.push_back({static_cast<uint32_t>(std::stoul(id)), {text}});
  }
  *image = data::TextTableBytes(1, {0}, entries).Str();
  return true;
}

bool GenerateDemoData(const std::string& sourceDir, const std::string& shaderDir, const std::string& outDir,
                      std::vector<std::string>* written, std::string* error) {
  written->clear();
  const fs::path src(sourceDir), out(outDir);
  std::string bytes;
  for (const char* name : kTextFiles) {
    if (!ReadFile(src / name, &bytes)) return *error = "cannot read " + (src / name).string(), false;
    if (!WriteFile(out / name, bytes)) return *error = "cannot write " + (out / name).string(), false;
    written->push_back(name);
  }
  if (!ReadFile(src / "strings.txt", &bytes)) return *error = "cannot read " + (src / "strings.txt").string(), false;
  std::string table;
  if (!BuildStringTable(bytes, &table, error)) return *error = "strings.txt: " + *error, false;
  if (!WriteFile(out / "string.bin", table)) return *error = "cannot write string.bin", false;
  written->push_back("string.bin");
  // User shaders: every ".ush" source, as it stands.
  std::error_code ec;
  std::vector<std::string> shaders;
  for (const auto& entry : fs::directory_iterator(src, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".ush") shaders.push_back(entry.path().filename().string());
  std::sort(shaders.begin(), shaders.end());
  for (const std::string& name : shaders) {
    if (!ReadFile(src / name, &bytes) || !WriteFile(out / name, bytes)) return *error = "cannot copy " + name, false;
    written->push_back(name);
  }
  // The character kit.
  for (const auto& [name, image] : data::MakeCharacterKit().files) {
    if (!WriteFile(out / name, std::string(image.begin(), image.end()))) return *error = "cannot write " + name, false;
    written->push_back(name);
  }
  std::vector<std::string> programs;
  for (const auto& entry : fs::directory_iterator(shaderDir, ec)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".vso" || ext == ".pso")) programs.push_back(entry.path().filename().string());
  }
  if (ec || programs.empty()) return *error = "no GPU programs in " + shaderDir, false;
  std::sort(programs.begin(), programs.end());
  for (const std::string& name : programs) {
    if (!ReadFile(fs::path(shaderDir) / name, &bytes) || !WriteFile(out / "Shaders" / name, bytes))
      return *error = "cannot copy " + name, false;
    written->push_back("Shaders/" + name);
  }
  std::sort(written->begin(), written->end());
  return true;
}

uint64_t ChecksumFiles(const std::string& dir, const std::vector<std::string>& files) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0xFF) * 1099511628211ull;
  };
  std::string bytes;
  for (const std::string& f : files) {
    mix(f);
    mix(ReadFile(fs::path(dir) / f, &bytes) ? bytes : std::string("\xFF<missing>"));
  }
  return h;
}

}  // namespace hx::demo
