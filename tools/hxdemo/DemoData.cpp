// Demo data generation.
#include "tools/hxdemo/DemoData.h"

#include "tests/common/AudioSamples.h"
#include "tools/hxdata/Description.h"
#include "tools/hxdemo/Characters.h"
#include "tools/hxdemo/Pictures.h"
#include "tools/hxdemo/Screens.h"
#include "tools/hxdemo/SecondZone.h"
#include "tools/hxdemo/Types.h"
#include "tools/hxdemo/World.h"
#include "tools/writers/CharacterWriters.h"
#include "tools/writers/EntityTableWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace hx::demo {

namespace fs = std::filesystem;

namespace {

// Replaces `out` with the whole file, its line ends unconverted. False when the file cannot be
// opened, with `out` left as it was; an empty file gives an empty string and true.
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
  // The error code is not looked at: if the folder is still missing, opening the file fails and
  // the return value tells it.
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

// For "menu.txt" the prefix is "menu-", so "menu-shop.txt" is joined on and "menus.txt" is not. A
// builder that counts lines counts them through the joined text, so a line number in its message
// can point into a companion.
bool ReadDescription(const std::string& path, std::string* text) {
  if (!ReadFile(path, text)) return false;
  const fs::path source(path);
  const std::string prefix = source.stem().string() + "-";
  std::vector<fs::path> companions;
  std::error_code ec;
  for (auto it = fs::directory_iterator(source.parent_path(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_regular_file() && name.rfind(prefix, 0) == 0 && it->path().extension() == source.extension())
      companions.push_back(it->path());
  }
  // Directory iteration has no fixed order; the sort makes the joined text the same wherever it is
  // built.
  std::sort(companions.begin(), companions.end());
  // The newline put before each companion keeps its first line from running on from a last line
  // that has no line end.
  for (const fs::path& companion : companions) {
    std::string more;
    if (!ReadFile(companion, &more)) return false;
    *text += "\n" + more;
  }
  return true;
}

namespace {

// Gives BuildStringTable the signature that the steps of GenerateDemoData share. The entry in
// `files` is made only once the whole table has parsed.
bool BuildStringFile(const std::string& source, std::map<std::string, std::string>* files, std::string* error) {
  std::string image;
  if (!BuildStringTable(source, &image, error)) return false;
  (*files)["string.bin"] = image;
  return true;
}

}  // namespace

namespace {

// "<id> <text>" lines (and '#' comments) into a text table of one language (English).
bool BuildTextTable(const std::string& source, uint32_t magic, std::string* image, std::string* error) {
  std::vector<data::TextTableEntry> entries;
  std::istringstream lines(source);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // getline leaves the '\r' of a CRLF line end, which would otherwise become part of the text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const std::string id = line.substr(0, space);
    std::u16string text;
    // Nine digits at most keep the id to 999999999, so stoul below cannot overflow 32 bits. Only
    // the first space separates: "12 Hello" gives id 12 and "Hello", a second space would belong
    // to the text, and "12 " gives an empty text.
    if (space == std::string::npos || id.empty() || id.size() > 9 || !std::all_of(id.begin(), id.end(), ::isdigit) ||
        !Utf8ToUtf16(line.substr(space + 1), &text) || text.size() > 0xFFFF) {
      *error = "line " + std::to_string(number) + ": expected \"<id> <text>\"";
      return false;
    }
    // Entries keep the order of the source, and a repeated id is passed on as it stands.
    entries.push_back({static_cast<uint32_t>(std::stoul(id)), {text}});
  }
  *image = data::TextTableBytes(magic, {0}, entries).Str();
  return true;
}

}  // namespace

// The string table and the tips share one source format; what differs is the magic number handed
// on.
bool BuildStringTable(const std::string& source, std::string* image, std::string* error) {
  return BuildTextTable(source, 1, image, error);
}

namespace {

bool BuildFont(const std::string& source, std::map<std::string, std::string>* files, std::string* error) {
  std::istringstream lines(source);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::vector<std::string> w;
    if (!SplitWords(line, &w) || w.empty()) continue;
    std::string fnt, tga;
    // A line without exactly four words gets size 0 and so fails the range test, which keeps w[0]
    // to w[3] from being read past the end. A height word that does not begin with a number
    // becomes 0 too.
    const int size = w.size() == 4 ? std::atoi(w[3].c_str()) : 0;
    if (size < 6 || size > 64) return *error = "line " + std::to_string(number) + ": expected \"<glyph file> <texture> <face> <height>\"", false;
    if (!RenderBitmapFont(w[2], size, &fnt, &tga)) return *error = "the face \"" + w[2] + "\" cannot be made", false;
    (*files)[w[0]] = fnt;
    (*files)[w[1]] = tga;
  }
  return true;
}

// The entry "tip.bin" exists before the source is parsed. A bad line makes GenerateDemoData return
// before it writes anything, so a table left empty that way does not reach the disk.
bool BuildTips(const std::string& source, std::map<std::string, std::string>* files, std::string* error) {
  return BuildTextTable(source, 7620, &(*files)["tip.bin"], error);
}

// "<id> <key> [values=<n>,<n>] <name> | <description>" lines into the item table (version 1, English).
bool BuildItems(const std::string& source, std::map<std::string, std::string>* files, std::string* error) {
  std::vector<data::ItemTableEntry> entries;
  std::istringstream lines(source);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    unsigned long id = 0, key = 0, value1 = 0, value2 = 0;
    std::string rest;
    // The chain stops at the first field that is not a number, and the line is then refused below.
    bool numbers = static_cast<bool>(fields >> id >> key);
    std::getline(fields >> std::ws, rest);
    // An optional "values=<first>,<second>" before the name: the entry's two numbers.
    if (numbers && rest.rfind("values=", 0) == 0) {
      const size_t space = rest.find(' ');
      char tail = 0;
      // `tail` catches whatever follows the second number: "3,4" converts two fields and passes,
      // "3,4x" converts three and fails. The 7 is the length of "values=".
      numbers = std::sscanf(rest.substr(7, space == std::string::npos ? std::string::npos : space - 7).c_str(),
                            "%lu,%lu%c", &value1, &value2, &tail) == 2 &&
                value1 <= 0xFFFFFFFFul && value2 <= 0xFFFFFFFFul;
      rest = space == std::string::npos ? std::string() : rest.substr(space + 1);
    }
    // The first " | " ends the name, so a description may hold further bars but a name may not.
    const size_t bar = rest.find(" | ");
    std::u16string name, description;
    // The test of `bar` must stay ahead of the substr calls: npos + 3 wraps round to 2 and would
    // cut the description from the wrong place. The id and key limits matter where unsigned long
    // has 64 bits.
    if (!numbers || id > 0xFFFFFFFFul || key > 0xFFFFFFFFul || bar == std::string::npos ||
        !Utf8ToUtf16(rest.substr(0, bar), &name) || !Utf8ToUtf16(rest.substr(bar + 3), &description) ||
        name.size() > 0xFFFF || description.size() > 0xFFFF)
      return *error = "line " + std::to_string(number) + ": expected \"<id> <key> [values=<n>,<n>] <name> | <description>\"",
             false;
    data::ItemTableEntry entry;
    entry.id = static_cast<uint32_t>(id);
    entry.key = static_cast<uint32_t>(key);
    entry.value1 = static_cast<uint32_t>(value1);
    entry.value2 = static_cast<uint32_t>(value2);
    entry.texts = {{name, description}};
    entries.push_back(entry);
  }
  (*files)["map.bin"] = data::ItemTableBytes(1, {0}, entries).Str();
  return true;
}

// The tones of a sound's "<Hz>[,<Hz>...]" word; empty when one is not a number from 1 to 20000.
std::vector<double> Tones(const std::string& word) {
  std::vector<double> hz;
  std::istringstream parts(word);
  std::string part;
  while (std::getline(parts, part, ',')) {
    char* end = nullptr;
    const double v = std::strtod(part.c_str(), &end);
    // Written as "not inside the range" so that a NaN, which strtod accepts, is refused as well.
    // An empty part, as in "440,,880", refuses the whole word, while a comma at the very end gives
    // no further part.
    if (part.empty() || *end != '\0' || !(v >= 1.0 && v <= 20000.0)) return {};
    hz.push_back(v);
  }
  return hz;
}

// Each line makes one wave file of 16-bit samples, computed sample by sample from sines.
bool BuildSounds(const std::string& source, std::map<std::string, std::string>* files, std::string* error) {
  std::istringstream lines(source);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::vector<std::string> w;
    if (!SplitWords(line, &w) || w.empty()) continue;
    // With a wrong word count the numbers fall back to 0 and the notes to an empty list, which the
    // one test below refuses.
    const long rate = w.size() == 5 ? std::atol(w[1].c_str()) : 0;
    const double seconds = w.size() == 5 ? std::atof(w[2].c_str()) : 0, amplitude = w.size() == 5 ? std::atof(w[4].c_str()) : 0;
    const std::vector<double> notes = w.size() == 5 ? Tones(w[3]) : std::vector<double>();
    if (rate < 8000 || rate > 48000 || seconds <= 0 || seconds > 10 || notes.empty() || amplitude <= 0 || amplitude > 1)
      return *error = "line " + std::to_string(number) + ": expected \"<file> <rate> <seconds> <Hz>[,<Hz>...] <amplitude>\"",
             false;
    // The notes share the length evenly, one after another; each but a lone tone swells in and
    // dies away over its first and last tenth, so that the steps between them do not click.
    const auto frames = static_cast<uint32_t>(static_cast<double>(rate) * seconds);
    // Rounded down, so the last note takes the remainder: 4000 frames in three notes give 1333,
    // 1333 and 1334.
    const uint32_t noteFrames = frames / static_cast<uint32_t>(notes.size());
    std::string pcm;
    for (uint32_t i = 0; i < frames; ++i) {
      // The lower bound of 1 avoids a division by zero when there are more notes than frames. The
      // upper bound keeps the remainder in the last note: in the example above, frame 3999 / 1333
      // is 3 and becomes 2.
      const uint32_t n = std::min<uint32_t>(i / std::max<uint32_t>(noteFrames, 1), static_cast<uint32_t>(notes.size()) - 1);
      const uint32_t into = i - n * noteFrames, length = n + 1 == notes.size() ? frames - n * noteFrames : noteFrames;
      // A tenth of the note, but at least one frame so that it can be divided by. For a note of
      // 4000 frames it is 400, and frame 100 sounds at 100 / 400, a quarter of full strength.
      const double edge = std::max(1.0, length / 10.0);
      const double swell = notes.size() == 1 ? 1.0 : std::min({1.0, into / edge, (length - into) / edge});
      // The phase counts from the note's own start, so each note begins at a zero of the sine.
      // With amplitude and swell at most 1 the value stays within 32767 either way and fits the
      // 16-bit cast.
      const double v = amplitude * swell * 32767.0 * std::sin(2.0 * M_PI * notes[n] * into / static_cast<double>(rate));
      testaudio::Put16(pcm, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
    }
    (*files)[w[0]] = testaudio::WaveImage(1, 1, static_cast<uint32_t>(rate), 16, pcm);
  }
  return true;
}

}  // namespace

// The names and kRequiredPlainCount must change together: a count larger than the list leaves null
// pointers at its end, from which the lookup in GenerateDemoData would have to make strings.
const char* const kRequiredPlainFiles[kRequiredPlainCount] = {"setting.ini", "searchdir.ini", "cmdlist.txt", "HXConfig.ini",
                                                              "Shaders/shader.shd"};

// Gathers the whole data set in `files`, a map from relative name to bytes, and writes only at the
// end, so an earlier failure leaves the output folder untouched. Stages replace or extend entries
// of earlier ones by name, which is why their order matters.
bool GenerateDemoData(const std::string& sourceDir, const std::string& shaderDir, const std::string& outDir,
                      std::vector<std::string>* written, std::string* error) {
  written->clear();
  const fs::path src(sourceDir), out(outDir);
  std::map<std::string, std::string> files;
  // Files taken over as they stand.
  std::error_code ec;
  const fs::path plain = src / "files";
  for (auto it = fs::recursive_directory_iterator(plain, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string bytes;
    if (!ReadFile(it->path(), &bytes)) return *error = "cannot read " + it->path().string(), false;
    // generic_string puts '/' between folders on every platform, so the keys match names such as
    // "Shaders/shader.shd".
    files[fs::relative(it->path(), plain).generic_string()] = bytes;
  }
  // Binary files from their descriptions ("<name>.desc" gives <name>).
  const fs::path described = src / "described";
  for (auto it = fs::directory_iterator(described, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".desc") continue;
    std::string text;
    std::vector<uint8_t> image;
    if (!ReadFile(it->path(), &text)) return *error = "cannot read " + it->path().string(), false;
    if (!data::BuildFromDescription(text, &image, error))
      return *error = it->path().filename().string() + ": " + *error, false;
    // stem() takes off the last extension only: "a.bin.desc" gives "a.bin". A plain file of the
    // same name is replaced.
    files[it->path().stem().string()] = std::string(image.begin(), image.end());
  }
  // Looks in the map, so a name made from a description counts too. A missing "files" folder shows
  // up here, since the loop over it just ends.
  for (const char* name : kRequiredPlainFiles)
    if (!files.count(name)) return *error = "cannot read " + (plain / name).string(), false;
  // Generated files, each from its source.
  struct Step {
    const char* source;
    // Takes the source text, adds its results to the map, and on false leaves a message to which
    // the loop below adds the source's name.
    bool (*build)(const std::string&, std::map<std::string, std::string>*, std::string*);
  };
  const Step steps[] = {{"strings.txt", &BuildStringFile}, {"font.txt", &BuildFont}, {"tips.txt", &BuildTips}, {"items.txt", &BuildItems},
                        {"sounds.txt", &BuildSounds},
                        {"pictures.txt", &BuildScreens}, {"menu.txt", &BuildScreens}, {"game.txt", &BuildScreens}};
  for (const Step& step : steps) {
    std::string bytes;
    if (!ReadDescription((src / step.source).string(), &bytes)) return *error = "cannot read " + (src / step.source).string(), false;
    if (!step.build(bytes, &files, error)) return *error = std::string(step.source) + ": " + *error, false;
  }
  if (!BuildWorld(&files, error)) return false;
  // The character kit and the type lists over it; the PC type serves both MALE and FEMALE.
  // Scaled to stand about 100 units high, as the camera's distance of 200 expects; two-sided,
  // so that the character screens' cameras in front of it see it as well as the world's behind.
  constexpr float kCharacterScale = 36.0f;
  // Its skins are pictures of pictures.txt. With the seated and dead modes after the stance mode.
  for (const auto& [name, image] : data::MakeCharacterDataSet(kCharacterScale, "kitbody.tga", "kithead.tga", true, true))
    files[name] = std::string(image.begin(), image.end());
  // Needs the hair line of "PCList.txt" and the blade's item of "pcitems.txt" in the map, and
  // replaces models of the kit by name. Run before the loop above, its models could be overwritten
  // again.
  if (!BuildPlayerLooks(kCharacterScale, &files, error)) return false;
  std::string& pcList = files["PCList.txt"];
  // Repeats everything from the first line end on under the new name, so the first line must hold
  // the type's name alone. Placed after BuildPlayerLooks so that the copy has the new hair line as
  // well. Without a CRLF in the list, substr would throw.
  pcList += "FEMALE" + pcList.substr(pcList.find("\r\n"));
  if (!CompletePlayerTypes(&files, error)) return false;
  // The non-player characters' types after the kit's, and the second zone.
  std::string npcs;
  if (!ReadDescription((src / "npcs.txt").string(), &npcs)) return *error = "cannot read " + (src / "npcs.txt").string(), false;
  // Numbers its types on from the records it counts in "NPCList.txt", so the kit's list must be in
  // the map by now.
  if (!BuildNpcTypes(npcs, &files, error)) return *error = "npcs.txt: " + *error, false;
  BuildSecondZone(&files);
  BuildEffects(&files);
  std::vector<std::string> programs;
  for (const auto& entry : fs::directory_iterator(shaderDir, ec)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".vso" || ext == ".pso")) programs.push_back(entry.path().filename().string());
  }
  // A folder that cannot be opened sets `ec` and gives an empty loop, so it ends in the same
  // message as a folder without programs.
  if (ec || programs.empty()) return *error = "no GPU programs in " + shaderDir, false;
  for (const std::string& name : programs) {
    std::string bytes;
    if (!ReadFile(fs::path(shaderDir) / name, &bytes)) return *error = "cannot copy " + name, false;
    files["Shaders/" + name] = bytes;
  }
  // The map runs in name order, which makes `written` sorted and so keeps ChecksumFiles, which
  // depends on the order, the same from run to run. Files of other names already in the folder
  // stay there.
  for (const auto& [name, bytes] : files) {
    if (!WriteFile(out / name, bytes)) return *error = "cannot write " + (out / name).string(), false;
    written->push_back(name);
  }
  return true;
}

uint64_t ChecksumFiles(const std::string& dir, const std::vector<std::string>& files) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    // One more round with 0xFF marks the end of each string; without it the name "ab" with bytes
    // "c" would sum up like "a" with "bc".
    h = (h ^ 0xFF) * 1099511628211ull;
  };
  std::string bytes;
  for (const std::string& f : files) {
    mix(f);
    // An unreadable file is mixed in as a marker, so it changes the sum instead of ending the
    // call.
    mix(ReadFile(fs::path(dir) / f, &bytes) ? bytes : std::string("\xFF<missing>"));
  }
  return h;
}

}  // namespace hx::demo
