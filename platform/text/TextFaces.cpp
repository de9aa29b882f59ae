// Face resolution: the substitution table of face names to Debian font files, with
// fontconfig locating the files and answering for family names the table lacks.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/text/Text.h"

namespace platform::text {
namespace {

// Picks a font file for a face name, character set, weight and slant. An index of the fonts
// fontconfig lists is built once, on first use, and only read afterwards. Chinese character sets
// and the MingLiU names go to the CJK files, Arial to Liberation Sans, and other names to the
// index, where the recorded weight and slant decide between a family's faces. What finds nothing
// drops to a last resort, so an empty path comes back only when the index holds no files.
struct StyledFace {
  FaceFile file;
  int weight;  // fontconfig weight (80 regular, 200 bold)
  bool italic;
};

struct FontIndex {
  std::map<std::string, std::string> pathByFile;                 // base name -> path (first in path order)
  std::map<std::string, std::vector<StyledFace>> facesByFamily;  // lower-case family -> faces in path order
  // Takes only a face's first family name, in its own case, for listing; facesByFamily is keyed by
  // all its names.
  std::set<std::string> families;
};

// Index keys and looked-up names must both pass through this, or they would not match.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const FontIndex& Index() {
  static FontIndex index;
  static std::once_flag once;
  std::call_once(once, [] {
    // A failed start leaves the index empty for good, since call_once counts this return as done.
    if (!FcInit()) return;
    FcPattern* pattern = FcPatternCreate();
    // The listed patterns carry only these properties; one read below must also be named here.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    struct Entry {
      std::string path;
      int index;
      int weight;
      int slant;
      std::vector<std::string> families;
    };
    std::vector<Entry> entries;
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      int faceIndex = 0;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      // These defaults stand when a font does not state its weight or slant.
      int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &faceIndex);
      FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
      // The strings belong to the font set, so they are copied before it is destroyed.
      Entry entry{reinterpret_cast<const char*>(file), faceIndex, weight, slant, {}};
      FcChar8* family = nullptr;
      for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
        entry.families.emplace_back(reinterpret_cast<const char*>(family));
      entries.push_back(std::move(entry));
    }
    // fontconfig's list order depends on its cache: sort so every run chooses alike.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.path != b.path ? a.path < b.path : a.index < b.index; });
    for (const Entry& e : entries) {
      const size_t slash = e.path.find_last_of('/');
      // emplace keeps an existing entry, so of two files with the same base name the first in path
      // order wins.
      index.pathByFile.emplace(e.path.substr(slash == std::string::npos ? 0 : slash + 1), e.path);
      for (size_t n = 0; n < e.families.size(); ++n) {
        // Anything not roman counts as italic, oblique faces included.
        index.facesByFamily[Lower(e.families[n])].push_back(
            StyledFace{FaceFile{e.path, e.index}, e.weight, e.slant != FC_SLANT_ROMAN});
        if (n == 0) index.families.insert(e.families[n]);
      }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  });
  return index;
}

struct TableFace {
  const char* file;
  int32_t index;
};

// The first file of the list that fontconfig knows.
FaceFile FirstFound(std::initializer_list<TableFace> candidates) {
  const FontIndex& index = Index();
  for (const TableFace& c : candidates) {
    auto it = index.pathByFile.find(c.file);
    if (it != index.pathByFile.end()) return FaceFile{it->second, c.index};
  }
  return FaceFile{};
}

const char* StyleFile(const char* const files[4], int32_t weight, bool italic) {
  // The arrays must stay in the order regular, bold, italic, bold italic: weight 700 with italic
  // gives 1 + 2 = 3.
  return files[(weight >= 600 ? 1 : 0) + (italic ? 2 : 0)];
}

const char* const kLiberationSans[4] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                        "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"};
const char* const kDejaVuSans[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                    "DejaVuSans-BoldOblique.ttf"};

FaceFile LastResort(int32_t weight, bool italic) {
  // The regular file is second choice when the styled one is not installed.
  FaceFile face = FirstFound({{StyleFile(kDejaVuSans, weight, italic), 0}, {kDejaVuSans[0], 0}});
  // Without DejaVu Sans, any font is better than none: the one whose base name sorts first.
  if (face.path.empty() && !Index().pathByFile.empty()) face = FaceFile{Index().pathByFile.begin()->second, 0};
  return face;
}

// The face of a family nearest the wished weight, the slant deciding first.
FaceFile ClosestStyle(const std::vector<StyledFace>& faces, int32_t weight, bool italic) {
  const int wished = weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  const StyledFace* best = nullptr;
  int bestScore = 0;
  for (const StyledFace& f : faces) {
    // The 1000 outweighs any difference in weight. For upright bold, an upright regular face
    // scores |80 - 200| = 120 and an italic bold one 1000, so the upright face wins.
    const int score = (f.italic != italic ? 1000 : 0) + std::abs(f.weight - wished);
    // The strict comparison leaves ties with the first face in path order.
    if (!best || score < bestScore) {
      best = &f;
      bestScore = score;
    }
  }
  return best ? best->file : FaceFile{};
}

}  // namespace

FaceFile ResolveFallbackFace(int32_t charset) {
  // uming.ttc holds several faces: GB2312 takes face 0, every other character set face 2.
  FaceFile face = charset == kGb2312Charset ? FirstFound({{"uming.ttc", 0}, {"wqy-microhei.ttc", 0}})
                                            : FirstFound({{"uming.ttc", 2}, {"wqy-microhei.ttc", 0}});
  return face.path.empty() ? LastResort(400, false) : face;
}

FaceFile ResolveFace(std::string_view face, int32_t charset, int32_t weight, bool italic) {
  const std::string name = Lower(face);
  FaceFile found;
  // The character set goes before the name, so "Arial" with set 134 still gets a CJK face. Weight
  // and italic have no influence on this branch.
  if (charset == kGb2312Charset || charset == kChineseBig5Charset || name == "mingliu" || name == "pmingliu") {
    found = ResolveFallbackFace(charset);
  } else if (name == "arial") {
    // Tries the wanted style first, then the regular file, before giving up on the family.
    found = FirstFound({{StyleFile(kLiberationSans, weight, italic), 0}, {kLiberationSans[0], 0}});
  } else if (!name.empty()) {
    auto it = Index().facesByFamily.find(name);
    if (it != Index().facesByFamily.end()) found = ClosestStyle(it->second, weight, italic);
  }
  // Also reached by an empty name, which skips all the branches above.
  return found.path.empty() ? LastResort(weight, italic) : found;
}

std::vector<std::string> ListFamilies() {
  const FontIndex& index = Index();
  return std::vector<std::string>(index.families.begin(), index.families.end());
}

}  // namespace platform::text
