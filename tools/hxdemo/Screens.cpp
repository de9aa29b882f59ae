// UI projects from their description.
#include "tools/hxdemo/Screens.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "tests/common/GuiFileWriters.h"
#include "tools/hxdemo/Pictures.h"
#include "tools/writers/DataWriters.h"

namespace hx::demo {

namespace {

constexpr int32_t kPageSize = 1024;
constexpr int32_t kPadding = 2;
constexpr int32_t kMaxPages = 20;  // slots of the first picture list
constexpr int32_t kSpaceCount = 7;  // texture spaces text boxes render into
constexpr int32_t kSpaceSize = 512;
// A window's count caption: the square in its bottom-left corner.
constexpr int32_t kCaptionSize = 12;
// The rows of a space the text cells may fill. The interface manager renders into three spaces of
// its own: the drag icon's count into the bottom rows of the first, the 50 overlay cells (names
// and numbers over the world, 255 x 20 each, 25 rows) into the fifth down to row 500, the tool
// tip into the top half of the sixth.
constexpr int32_t SpaceTop(int32_t space) { return space == 4 ? 501 : space == 5 ? 257 : 0; }
constexpr int32_t SpaceBottom(int32_t space) { return space == 0 ? 484 : kSpaceSize; }
const char* const kFace = "Arial";

struct Kind {
  const char* word;
  uint32_t tag;
};
constexpr Kind kKinds[] = {{"panel", 0},   {"button", 1},   {"checkbox", 2}, {"hscroll", 5},
                           {"hbar", 7},    {"textbox", 8},  {"textarea", 10}, {"window", 13}};

// A drawing: its size at 800 x 600 and its operations.
struct Look {
  int32_t width = 0;
  int32_t height = 0;
  bool twoStates = false;  // normal above, pressed (or checked) below
  std::vector<std::vector<std::string>> ops;
};

struct Widget {
  uint32_t tag = 0;
  int32_t id = 0;
  int32_t rect[4] = {};
  std::string name;
  int32_t look = -1;  // index into the looks
  bool hidden = false, disabled = false, password = false, editable = false, centred = false;
  uint32_t colour = 0xFFFFFFFF;
  uint32_t textColour = 0xFFFFFFFF;
  uint32_t fillColour = 0xFFFFFFFF;  // a bar's filled part
  int32_t limit = -1;
  int32_t lines = 1;
  int32_t layers = 0;  // a window's icon layers
  int32_t cellOf = -1;  // a text box that renders into the cell of this earlier one (never shown with it)
};

// A widget, or an open (100) or close (101) mark.
struct Entry {
  uint32_t mark = 0;
  Widget widget;
};

struct Project {
  double scale = 1.0;
  std::string file, list, pagePrefix;
  uint32_t version = 1;
};

struct NamedPicture {
  std::string file;
  int32_t look = -1;
};

// A project style: a part of a look (scroll-bar arrows, thumb and track).
struct Style {
  int32_t index = 0;
  int32_t look = -1;
  int32_t rect[4] = {};
};

struct Description {
  std::vector<Project> projects;
  std::vector<Style> styles;
  std::vector<Look> looks;
  std::map<std::string, int32_t> named;
  std::vector<Entry> entries;
  std::vector<NamedPicture> pictures;
};

bool Number(const std::string& word, int64_t* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  const long long v = std::strtoll(word.c_str(), &end, hex ? 16 : 10);
  if (*end != '\0' || (hex && word.size() > 10)) return false;
  *out = v;
  return true;
}

bool Colour(const std::string& word, uint32_t* out) {
  int64_t v = 0;
  if (word.size() != 10 || !Number(word, &v)) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

int32_t Scaled(double v, double scale) { return static_cast<int32_t>(std::lround(v * scale)); }

// The texture coordinate of a text cell's first texel: the client renders into the texel the
// coordinate times 511 rounds to, and the screen quad's first pixel samples the coordinate times
// 512; the texel's middle gives both the cell's own texel anywhere in the space, so the text is
// drawn texel for pixel (a coordinate on the texel's edge blends every column with its neighbour).
float CellStart(int32_t texel) { return (static_cast<float>(texel) + 0.5f) / 512.0f; }

// The generated looks of buttons, check boxes, boxes and fields.
Look ButtonLook(int32_t w, int32_t h, const std::string& label) {
  Look look{w, h, true, {}};
  const std::string sw = std::to_string(w), sh = std::to_string(h), sh2 = std::to_string(2 * h);
  look.ops = {{"gradient", "0", "0", sw, sh, "0xFF5A7AAE", "0xFF22385E"},
              {"frame", "0", "0", sw, sh, "0xFFC8D8F0"},
              {"text", "center", "0", sh, "15", "0xFFFFFFFF", label},
              {"gradient", "0", sh, sw, sh2, "0xFF22385E", "0xFF4A6A9A"},
              {"frame", "0", sh, sw, sh2, "0xFFFFE08A"},
              {"text", "center", sh, sh2, "15", "0xFFFFE08A", label}};
  return look;
}

Look CheckLook(int32_t w, int32_t h, const std::string& label) {
  Look look{w, h, true, {}};
  const std::string sh = std::to_string(h), sh2 = std::to_string(2 * h), box = std::to_string(h - 2);
  look.ops = {{"fill", "1", "1", box, box, "0xFF081018"},
              {"frame", "1", "1", box, box, "0xFFC8D8F0"},
              {"text", std::to_string(h + 4), "0", sh, "14", "0xFFFFFFFF", label},
              {"fill", "1", std::to_string(h + 1), box, std::to_string(2 * h - 2), "0xFF081018"},
              {"fill", "5", std::to_string(h + 5), std::to_string(h - 6), std::to_string(2 * h - 6), "0xFFFFE08A"},
              {"frame", "1", std::to_string(h + 1), box, std::to_string(2 * h - 2), "0xFFC8D8F0"},
              {"text", std::to_string(h + 4), sh, sh2, "14", "0xFFFFFFFF", label}};
  return look;
}

Look BoxLook(int32_t w, int32_t h, const std::string& heading) {
  Look look{w, h, false, {}};
  const std::string sw = std::to_string(w), sh = std::to_string(h);
  look.ops = {{"fill", "0", "0", sw, sh, "0xD0101A2C"}, {"frame", "0", "0", sw, sh, "0xFF8CA0C8", "2"}};
  if (!heading.empty()) look.ops.push_back({"text", "center", "6", "34", "18", "0xFFFFE08A", heading});
  return look;
}

Look FieldLook(int32_t w, int32_t h) {
  Look look{w, h, false, {}};
  const std::string sw = std::to_string(w), sh = std::to_string(h);
  look.ops = {{"fill", "0", "0", sw, sh, "0xFF060C14"}, {"frame", "0", "0", sw, sh, "0xFF6A7CA0"}};
  return look;
}

// Draws one operation, coordinates and sizes scaled. Operations:
//   fill x0 y0 x1 y1 colour | gradient x0 y0 x1 y1 top bottom | frame x0 y0 x1 y1 colour [width]
//   glow x0 y0 x1 y1 centre rim
//   text x|center y0 y1 size colour "text"   (centred between y0 and y1)
bool Draw(Picture& p, const std::vector<std::string>& op, double s, std::string* error) {
  auto bad = [&] { return *error = "bad drawing \"" + op[0] + "\"", false; };
  int64_t v[5] = {};
  if (op[0] == "fill" || op[0] == "gradient" || op[0] == "frame" || op[0] == "glow") {
    const bool twoColours = op[0] == "gradient" || op[0] == "glow";
    const size_t need = twoColours ? 7 : 6;
    if (op.size() < need || op.size() > need + (op[0] == "frame" ? 1 : 0)) return bad();
    for (int i = 0; i < 4; ++i)
      if (!Number(op[1 + i], &v[i])) return bad();
    uint32_t c1 = 0, c2 = 0;
    if (!Colour(op[5], &c1) || (twoColours && !Colour(op[6], &c2))) return bad();
    const int32_t x0 = Scaled(v[0], s), y0 = Scaled(v[1], s), x1 = Scaled(v[2], s), y1 = Scaled(v[3], s);
    if (op[0] == "fill") p.Fill(x0, y0, x1, y1, c1);
    if (op[0] == "gradient") p.Gradient(x0, y0, x1, y1, c1, c2);
    if (op[0] == "glow") p.Glow(x0, y0, x1, y1, c1, c2);
    if (op[0] == "frame") {
      int64_t width = 1;
      if (op.size() == 7 && (!Number(op[6], &width) || width < 1)) return bad();
      p.Frame(x0, y0, x1, y1, c1, std::max(1, Scaled(static_cast<double>(width), s)));
    }
    return true;
  }
  if (op[0] == "text") {
    uint32_t colour = 0;
    if (op.size() != 7 || !Number(op[2], &v[1]) || !Number(op[3], &v[2]) || !Number(op[4], &v[3]) || v[3] < 4 ||
        !Colour(op[5], &colour))
      return bad();
    const int32_t size = Scaled(static_cast<double>(v[3]), s);
    int32_t x = 0;
    if (op[1] == "center")
      x = (p.Width() - Picture::TextWidth(kFace, size, op[6])) / 2;
    else if (Number(op[1], &v[0]))
      x = Scaled(v[0], s);
    else
      return bad();
    const int32_t y0 = Scaled(v[1], s), y1 = Scaled(v[2], s);
    if (!p.Text(kFace, size, x, y0 + (y1 - y0 - size) / 2, op[6], colour)) return *error = "text cannot be drawn", false;
    return true;
  }
  return bad();
}

bool ParseWidget(const std::vector<std::string>& w, Description& d, Widget* out, std::string* error) {
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds)
    if (w[0] == k.word) kind = &k;
  int64_t n[5] = {};
  if (!kind || w.size() < 6) return *error = "expected \"<kind> <id> <x0> <y0> <x1> <y1> [options]\"", false;
  for (int i = 0; i < 5; ++i)
    if (!Number(w[1 + i], &n[i])) return *error = "bad number \"" + w[1 + i] + "\"", false;
  if (n[3] <= n[1] || n[4] <= n[2]) return *error = "empty rectangle", false;
  Widget& x = *out;
  x.tag = kind->tag;
  x.id = static_cast<int32_t>(n[0]);
  if (x.tag == 8 || x.tag == 10) x.colour = 0;  // text over what lies below, unless given
  for (int i = 0; i < 4; ++i) x.rect[i] = static_cast<int32_t>(n[1 + i]);
  const int32_t width = x.rect[2] - x.rect[0], height = x.rect[3] - x.rect[1];
  auto look = [&](Look l) {
    d.looks.push_back(std::move(l));
    x.look = static_cast<int32_t>(d.looks.size() - 1);
  };
  for (size_t i = 6; i < w.size(); ++i) {
    const std::string& o = w[i];
    const bool hasValue = i + 1 < w.size();
    int64_t value = 0;
    if (o == "hidden") x.hidden = true;
    else if (o == "disabled") x.disabled = true;
    else if (o == "password") x.password = true;
    else if (o == "editable") x.editable = true;
    else if (o == "centred") x.centred = true;
    else if (o == "field") look(FieldLook(width, height));
    else if (o == "label" && hasValue)
      look(x.tag == 2 ? CheckLook(width, height, w[++i]) : ButtonLook(width, height, w[++i]));
    else if (o == "box" && hasValue) look(BoxLook(width, height, w[++i]));
    else if (o == "name" && hasValue) x.name = w[++i];
    else if (o == "look" && hasValue) {
      const auto found = d.named.find(w[++i]);
      if (found == d.named.end()) return *error = "unknown look \"" + w[i] + "\"", false;
      x.look = found->second;
    } else if ((o == "colour" || o == "textcolour" || o == "fillcolour") && hasValue) {
      uint32_t* target = o == "colour" ? &x.colour : (o == "textcolour" ? &x.textColour : &x.fillColour);
      if (!Colour(w[++i], target)) return *error = "bad colour \"" + w[i] + "\"", false;
    } else if ((o == "limit" || o == "lines") && hasValue && Number(w[i + 1], &value)) {
      (o == "limit" ? x.limit : x.lines) = static_cast<int32_t>(value);
      ++i;
    } else if (o == "layers" && x.tag == 13 && hasValue && Number(w[i + 1], &value) && value >= 1 && value <= 4) {
      x.layers = static_cast<int32_t>(value);
      ++i;
    } else if (o == "layers") {
      return *error = "\"layers\" takes 1 to 4 and goes on a window", false;
    } else if (o == "cell" && (x.tag == 8 || x.tag == 10) && hasValue && Number(w[i + 1], &value)) {
      x.cellOf = static_cast<int32_t>(value);
      ++i;
    } else if (o == "cell") {
      return *error = "\"cell\" takes the id of a text box and goes on a text box", false;
    } else {
      return *error = "unknown option \"" + o + "\"", false;
    }
  }
  return true;
}

bool Parse(const std::string& text, Description* d, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int32_t openLook = -1;  // a `look` or `picture` block being read
  int depth = 0;
  int64_t lastIndex = -1;  // the entry of the widget above
  std::set<std::pair<int32_t, uint32_t>> ids;  // the widget ids declared so far, with their kinds
  for (int number = 1; std::getline(lines, line); ++number) {
    std::vector<std::string> w;
    auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (!SplitWords(line, &w)) return fail("unterminated quote");
    if (w.empty()) continue;
    int64_t a = 0, b = 0;
    if (openLook >= 0) {
      if (w[0] == "end") {
        openLook = -1;
        continue;
      }
      // The next block (in this file or the one read after it) begins before this one ended.
      if (w[0] == "look" || w[0] == "picture") return fail("a look has no \"end\" before this " + w[0]);
      d->looks[openLook].ops.push_back(w);
      std::string why;
      Picture probe(1, 1);
      if (!Draw(probe, w, 1.0, &why)) return fail(why);
      continue;
    }
    if (w[0] == "project") {
      double scale = 0;
      const long version = w.size() == 6 ? std::atol(w[5].c_str()) : 1;
      if ((w.size() != 5 && w.size() != 6) || (scale = std::atof(w[1].c_str())) <= 0 || version < 1 || version > 2)
        return fail("expected \"project <scale> <file> <picture list> <page prefix> [version]\"");
      d->projects.push_back({scale, w[2], w[3], w[4], static_cast<uint32_t>(version)});
    } else if (w[0] == "look" || w[0] == "picture") {
      if (w.size() != 4 || !Number(w[2], &a) || !Number(w[3], &b) || a < 1 || b < 1 || a > 2048 || b > 2048)
        return fail("expected \"" + w[0] + " <name> <width> <height>\"");
      d->looks.push_back({static_cast<int32_t>(a), static_cast<int32_t>(b), false, {}});
      openLook = static_cast<int32_t>(d->looks.size() - 1);
      if (w[0] == "look") d->named[w[1]] = openLook;
      else d->pictures.push_back({w[1], openLook});
    } else if (w[0] == "style") {
      int64_t n[5] = {};
      bool numbers = w.size() == 7 && Number(w[1], &n[0]);
      for (int i = 1; numbers && i < 5; ++i) numbers = Number(w[2 + i], &n[i]);
      const auto found = numbers ? d->named.find(w[2]) : d->named.end();
      if (!numbers || n[0] < 0 || n[0] >= 20 || found == d->named.end() || n[1] < 0 || n[2] < 0 || n[3] <= n[1] ||
          n[4] <= n[2] || n[3] > d->looks[found->second].width || n[4] > d->looks[found->second].height)
        return fail("expected \"style <0-19> <look> <x0> <y0> <x1> <y1>\", a part of a named look");
      d->styles.push_back({static_cast<int32_t>(n[0]), found->second,
                           {static_cast<int32_t>(n[1]), static_cast<int32_t>(n[2]), static_cast<int32_t>(n[3]),
                            static_cast<int32_t>(n[4])}});
    } else if (w[0] == "{" || w[0] == "}") {
      if (w.size() != 1) return fail("a brace stands alone");
      if (w[0] == "{" && lastIndex < 0) return fail("\"{\" without a widget");
      depth += w[0] == "{" ? 1 : -1;
      if (depth < 0) return fail("unmatched \"}\"");
      d->entries.push_back({w[0] == "{" ? 100u : 101u, {}});
      lastIndex = -1;
    } else if (w[0] == "text") {
      // More text on the look of the widget above (its own look, made when it has none).
      if (lastIndex < 0) return fail("\"text\" without a widget");
      Widget* last = &d->entries[static_cast<size_t>(lastIndex)].widget;
      if (last->look < 0 || d->named.end() != std::find_if(d->named.begin(), d->named.end(), [&](const auto& e) {
            return e.second == last->look;
          })) {
        Look copy = last->look < 0 ? Look{last->rect[2] - last->rect[0], last->rect[3] - last->rect[1], false, {}}
                                   : d->looks[last->look];
        d->looks.push_back(copy);
        last->look = static_cast<int32_t>(d->looks.size() - 1);
      }
      std::string why;
      Picture probe(1, 1);
      if (!Draw(probe, w, 1.0, &why)) return fail(why);
      d->looks[last->look].ops.push_back(w);
    } else {
      Entry entry;
      std::string why;
      if (!ParseWidget(w, *d, &entry.widget, &why)) return fail(why);
      // The game finds a widget by its id and kind: a second one of both would never be reached.
      if (entry.widget.id >= 0 && !ids.insert({entry.widget.id, entry.widget.tag}).second)
        return fail("widget " + std::to_string(entry.widget.id) + " of this kind is declared twice");
      d->entries.push_back(entry);
      lastIndex = static_cast<int64_t>(d->entries.size() - 1);
    }
  }
  if (openLook >= 0) return *error = "a look has no \"end\"", false;
  if (depth != 0) return *error = "unmatched \"{\"", false;
  if (d->projects.empty() && d->pictures.empty()) return *error = "no \"project\" or \"picture\" line", false;
  return true;
}

struct Placed {
  int32_t page = -1, x = 0, y = 0, w = 0, h = 0;
};

void SetUv(float uv[8], const Placed& at, int32_t top, int32_t height, int32_t pageW, int32_t pageH) {
  // Pixel centres sit on whole coordinates: half a texel on, each pixel samples its texel's centre.
  const float u0 = (static_cast<float>(at.x) + 0.5f) / static_cast<float>(pageW);
  const float u1 = (static_cast<float>(at.x + at.w) + 0.5f) / static_cast<float>(pageW);
  const float v0 = (static_cast<float>(at.y + top) + 0.5f) / static_cast<float>(pageH);
  const float v1 = (static_cast<float>(at.y + top + height) + 0.5f) / static_cast<float>(pageH);
  const float values[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
  std::copy(values, values + 8, uv);
}

bool BuildProject(const Description& d, const Project& project, std::map<std::string, std::string>* files,
                  std::string* error) {
  const double s = project.scale;
  // Looks the widgets use, drawn at this scale.
  // Looks drawn alike (same size and operations) share one drawing.
  std::map<std::string, int32_t> byKey;
  std::map<int32_t, int32_t> same;
  std::vector<int32_t> used;
  std::vector<int32_t> wanted;
  for (const Entry& e : d.entries)
    if (!e.mark && e.widget.look >= 0) wanted.push_back(e.widget.look);
  for (const Style& style : d.styles) wanted.push_back(style.look);
  for (int32_t index : wanted) {
    if (same.count(index)) continue;
    const Look& look = d.looks[index];
    std::string key = std::to_string(look.width) + "x" + std::to_string(look.height) + (look.twoStates ? "2" : "1");
    for (const auto& op : look.ops)
      for (const std::string& word : op) key += "\x1f" + word;
    const auto [it, added] = byKey.emplace(key, index);
    same[index] = it->second;
    if (added) used.push_back(index);
  }
  std::map<int32_t, Picture> drawn;
  for (int32_t index : used) {
    const Look& look = d.looks[index];
    Picture p(Scaled(look.width, s), Scaled(look.height, s) * (look.twoStates ? 2 : 1));
    for (const auto& op : look.ops)
      if (!Draw(p, op, s, error)) return false;
    drawn.emplace(index, std::move(p));
  }
  // Shelf packing, tallest first (ties in order of use).
  std::vector<int32_t> order = used;
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return drawn.at(a).Height() > drawn.at(b).Height(); });
  std::map<int32_t, Placed> placed;
  std::vector<int32_t> pageHeights;
  int32_t x = 0, y = 0, shelf = 0;
  for (int32_t index : order) {
    const Picture& p = drawn.at(index);
    if (p.Width() > kPageSize || p.Height() > kPageSize) return *error = "a look is larger than a picture page", false;
    if (pageHeights.empty() || x + p.Width() > kPageSize) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    if (pageHeights.empty() || y + p.Height() > kPageSize) {
      pageHeights.push_back(0);
      x = y = shelf = 0;
    }
    placed[index] = {static_cast<int32_t>(pageHeights.size() - 1), x, y, p.Width(), p.Height()};
    x += p.Width() + kPadding;
    shelf = std::max(shelf, p.Height() + kPadding);
    pageHeights.back() = std::max(pageHeights.back(), y + p.Height());
  }
  if (static_cast<int32_t>(pageHeights.size()) > kMaxPages) return *error = "too many picture pages", false;
  std::vector<Picture> pages;
  std::vector<std::string> pageNames;
  for (size_t i = 0; i < pageHeights.size(); ++i) {
    int32_t h = 1;
    while (h < pageHeights[i]) h *= 2;
    pages.emplace_back(kPageSize, h, 0);
    pageNames.push_back(project.pagePrefix + std::to_string(i) + ".tga");
  }
  for (const auto& [index, at] : placed) pages[at.page].Place(drawn.at(index), at.x, at.y);
  for (size_t i = 0; i < pages.size(); ++i) {
    (*files)[pageNames[i]] = pages[i].Tga();
    // Its hit mask: a bit for each pixel that is not fully transparent, rows of whole bytes.
    test::MaskRecord mask;
    mask.width = static_cast<uint32_t>(pages[i].Width());
    mask.height = static_cast<uint32_t>(pages[i].Height());
    const size_t row = (mask.width + 7) / 8;
    mask.bits.assign(row * mask.height, 0);
    for (int32_t y = 0; y < pages[i].Height(); ++y)
      for (int32_t x = 0; x < pages[i].Width(); ++x)
        if (pages[i].At(x, y) >> 24) mask.bits[static_cast<size_t>(y) * row + static_cast<size_t>(x) / 8] |= 0x80 >> (x % 8);
    std::string name = pageNames[i];
    (*files)[name.replace(name.size() - 3, 3, "msk")] = test::WriteMask(mask);
  }
  (*files)[project.list] = data::WritePictureList(pageNames);

  data::UiProject ui;
  ui.version = project.version;
  ui.list1 = pageNames;
  // Text boxes render into their own cell of a texture space, and so do the count captions of
  // windows with layers (item slots), packed over the seven spaces.
  struct Cell {
    int32_t space, x, y;
  };
  std::map<size_t, Cell> cells;  // by entry
  const auto captioned = [&](const Widget& w) { return w.tag == 13 && w.layers > 0; };
  // The cell's width and height: a text box's own, a caption's the window's fixed square.
  const auto cellSize = [&](size_t i) {
    const Widget& w = d.entries[i].widget;
    if (captioned(w)) return std::pair<int32_t, int32_t>{kCaptionSize, kCaptionSize};
    return std::pair<int32_t, int32_t>{Scaled(w.rect[2] - w.rect[0], s), Scaled(w.rect[3] - w.rect[1], s)};
  };
  {
    std::vector<size_t> boxes;
    std::map<int32_t, size_t> boxOf;  // the text boxes declared so far, by id
    std::vector<std::pair<size_t, size_t>> sharing;  // (box, the box whose cell it renders into)
    for (size_t i = 0; i < d.entries.size(); ++i) {
      const Widget& w = d.entries[i].widget;
      if (d.entries[i].mark) continue;
      if (captioned(w)) boxes.push_back(i);
      if (w.tag != 8 && w.tag != 10) continue;
      const int32_t cw = Scaled(w.rect[2] - w.rect[0], s), ch = Scaled(w.rect[3] - w.rect[1], s);
      if (cw > kSpaceSize || ch > kSpaceSize) return *error = "text box " + std::to_string(w.id) + " is larger than a texture space", false;
      if (w.cellOf >= 0) {
        sharing.emplace_back(i, 0);
        continue;
      }
      if (w.id >= 0) boxOf[w.id] = i;
      boxes.push_back(i);
    }
    // A box that takes another's cell (the two never shown at once) names a box, declared before
    // or after it, with a cell of its own at least as large.
    for (auto& [box, owner] : sharing) {
      const Widget& w = d.entries[box].widget;
      const int32_t cw = Scaled(w.rect[2] - w.rect[0], s), ch = Scaled(w.rect[3] - w.rect[1], s);
      const auto found = boxOf.find(w.cellOf);
      const Widget* o = found == boxOf.end() ? nullptr : &d.entries[found->second].widget;
      if (!o || Scaled(o->rect[2] - o->rect[0], s) < cw || Scaled(o->rect[3] - o->rect[1], s) < ch)
        return *error = "text box " + std::to_string(w.id) + " takes the cell of " + std::to_string(w.cellOf) +
                        ", which is no text box of its own cell at least as large",
               false;
      owner = found->second;
    }
    // Maximal free rectangles: each box, longest side first, goes where it leaves the least of a
    // free rectangle's shorter side. A cell keeps a texel clear to its right and below it, except
    // at a space's edge: the free rectangles run one texel past the edges.
    const auto longer = [&](size_t i) { return std::max(cellSize(i).first, cellSize(i).second); };
    std::stable_sort(boxes.begin(), boxes.end(), [&](size_t a, size_t b) { return longer(a) > longer(b); });
    struct Free {
      int32_t space, x, y, w, h;
    };
    std::vector<Free> free;
    for (int32_t space = 0; space < kSpaceCount; ++space)
      free.push_back({space, 0, SpaceTop(space), kSpaceSize + 1, SpaceBottom(space) + 1 - SpaceTop(space)});
    for (size_t i : boxes) {
      const int32_t w = cellSize(i).first + 1, h = cellSize(i).second + 1;
      const Free* best = nullptr;
      std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t> bestKey{};
      for (const Free& f : free) {
        if (w > f.w || h > f.h) continue;
        const std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t> key{
            std::min(f.w - w, f.h - h), std::max(f.w - w, f.h - h), f.space, f.y, f.x};
        if (!best || key < bestKey) best = &f, bestKey = key;
      }
      if (!best) return *error = "the text boxes do not fit the texture spaces", false;
      const Free at{best->space, best->x, best->y, w, h};
      cells[i] = {at.space, at.x, at.y};
      // Every free rectangle the cell overlaps gives way to the parts of it left, right, above
      // and below the cell; then those inside another are dropped.
      std::vector<Free> next;
      for (const Free& f : free) {
        if (f.space != at.space || at.x >= f.x + f.w || at.x + at.w <= f.x || at.y >= f.y + f.h || at.y + at.h <= f.y) {
          next.push_back(f);
          continue;
        }
        if (at.x > f.x) next.push_back({f.space, f.x, f.y, at.x - f.x, f.h});
        if (at.x + at.w < f.x + f.w) next.push_back({f.space, at.x + at.w, f.y, f.x + f.w - at.x - at.w, f.h});
        if (at.y > f.y) next.push_back({f.space, f.x, f.y, f.w, at.y - f.y});
        if (at.y + at.h < f.y + f.h) next.push_back({f.space, f.x, at.y + at.h, f.w, f.y + f.h - at.y - at.h});
      }
      free.clear();
      for (size_t a = 0; a < next.size(); ++a) {
        const Free& f = next[a];
        bool inside = false;
        for (size_t b = 0; b < next.size() && !inside; ++b) {
          const Free& g = next[b];
          if (a == b || g.space != f.space) continue;
          const bool within = g.x <= f.x && g.y <= f.y && g.x + g.w >= f.x + f.w && g.y + g.h >= f.y + f.h;
          // Of two equal rectangles the first stays.
          const bool equal = g.x == f.x && g.y == f.y && g.w == f.w && g.h == f.h;
          inside = within && (!equal || b < a);
        }
        if (!inside) free.push_back(f);
      }
    }
    for (const auto& [box, owner] : sharing) cells[box] = cells.at(owner);
  }
  for (const Style& style : d.styles) {
    const Placed& at = placed.at(same.at(style.look));
    const Placed part{at.page, at.x + Scaled(style.rect[0], s), at.y + Scaled(style.rect[1], s),
                      Scaled(style.rect[2], s) - Scaled(style.rect[0], s), 0};
    data::UiStyle& target = ui.styles[style.index];
    target.picture = static_cast<uint32_t>(at.page);
    SetUv(target.uv, part, 0, Scaled(style.rect[3], s) - Scaled(style.rect[1], s), kPageSize, pages[at.page].Height());
  }
  ui.records.push_back(data::UiRecord::Tag(100));  // the root's children
  for (const Entry& e : d.entries) {
    if (e.mark) {
      ui.records.push_back(data::UiRecord::Tag(e.mark));
      continue;
    }
    const Widget& w = e.widget;
    const bool text = w.tag == 8 || w.tag == 10;
    data::UiRecord r = data::UiRecord::Tag(w.tag);
    data::UiHeader& h = r.header;
    h.Rect(static_cast<float>(Scaled(w.rect[0], s)), static_cast<float>(Scaled(w.rect[1], s)),
           static_cast<float>(Scaled(w.rect[2], s)), static_cast<float>(Scaled(w.rect[3], s)));
    h.name = w.name;
    h.id = w.id;
    h.colour = w.colour;
    r.fillColour = w.fillColour;
    h.visible = w.hidden ? 0 : 1;
    h.enabled = w.disabled ? 0 : 1;
    if (text) {
      // The look goes on a panel of its own behind the box (hidden and shown with it).
      if (w.look >= 0) {
        data::UiRecord back = data::UiRecord::Tag(0);
        back.header = h;
        back.header.id = -1;
        back.header.colour = 0xFFFFFFFF;
        const Placed& at = placed.at(same.at(w.look));
        back.header.picture = static_cast<uint32_t>(at.page);
        back.header.source = 0;
        SetUv(back.uv, at, 0, at.h, kPageSize, pages[at.page].Height());
        ui.records.push_back(back);
      }
      const int32_t cw = Scaled(w.rect[2] - w.rect[0], s), ch = Scaled(w.rect[3] - w.rect[1], s);
      const Cell& at = cells.at(static_cast<size_t>(&e - d.entries.data()));
      const float u0 = CellStart(at.x), v0 = CellStart(at.y);
      // The far corner one texel a pixel on from the first.
      const float u1 = u0 + static_cast<float>(cw) / kSpaceSize, v1 = v0 + static_cast<float>(ch) / kSpaceSize;
      const float cell[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
      std::copy(cell, cell + 8, r.text.uv);
      h.picture = static_cast<uint32_t>(at.space);
      h.source = 3;
    } else if (w.look >= 0) {
      const Placed& at = placed.at(same.at(w.look));
      const Look& look = d.looks[w.look];
      const int32_t state = Scaled(look.height, s);
      const int32_t pageH = pages[at.page].Height();
      h.picture = static_cast<uint32_t>(at.page);
      h.source = 0;
      SetUv(r.uv, at, 0, state, kPageSize, pageH);
      SetUv(r.uv2, at, look.twoStates ? state : 0, state, kPageSize, pageH);
    } else if (w.tag == 0) {
      h.colour = w.colour & 0x00FFFFFF;  // a container without a look draws nothing
    }
    r.layers = w.layers;
    if (captioned(w)) {
      const Cell& at = cells.at(static_cast<size_t>(&e - d.entries.data()));
      const float u0 = CellStart(at.x), v0 = CellStart(at.y);
      const float u1 = static_cast<float>(at.x + kCaptionSize) / (kSpaceSize - 1);
      const float v1 = static_cast<float>(at.y + kCaptionSize) / (kSpaceSize - 1);
      const float cell[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
      std::copy(cell, cell + 8, r.uv2);
      r.captionSpace = at.space;
    }
    r.text.editable = w.editable ? 1 : 0;
    r.text.password = w.password ? 1 : 0;
    r.text.charLimit = w.limit;
    r.text.maxLines = w.lines;
    r.text.textColour = w.textColour;
    r.text.centred = w.centred ? 1 : 0;
    r.text.leftMargin = 4;
    // One line sits in the middle of its box (the project's text is 14 pixels in a 16-pixel cell).
    if (w.lines == 1) r.text.lineGap = std::max(1, (Scaled(w.rect[3] - w.rect[1], s) - 16) / 2);
    if (w.tag == 10) {
      r.textHeader = h;  // the text part: the whole area, in the cell
      h.source = -1;
      h.colour &= 0x00FFFFFF;
    }
    ui.records.push_back(r);
  }
  ui.records.push_back(data::UiRecord::Tag(101));
  const std::vector<uint8_t> bytes = data::WriteUiProject(ui);
  (*files)[project.file] = std::string(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

bool SplitWords(const std::string& line, std::vector<std::string>* words) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) return false;
      words->push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t end = line.find_first_of(" \t\r", i);
      if (end == std::string::npos) end = line.size();
      words->push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

bool WidgetPlaces(const std::string& description, double scale, std::map<int32_t, WidgetPlace>* places,
                  std::string* error) {
  Description d;
  if (!Parse(description, &d, error)) return false;
  places->clear();
  for (const Entry& e : d.entries)
    if (!e.mark && e.widget.id >= 0)
      places->emplace(e.widget.id, WidgetPlace{static_cast<int32_t>(e.widget.tag), Scaled(e.widget.rect[0], scale),
                                               Scaled(e.widget.rect[1], scale), Scaled(e.widget.rect[2], scale),
                                               Scaled(e.widget.rect[3], scale)});
  return true;
}

bool BuildScreens(const std::string& description, std::map<std::string, std::string>* files, std::string* error) {
  Description d;
  if (!Parse(description, &d, error)) return false;
  for (const Project& project : d.projects)
    if (!BuildProject(d, project, files, error)) return false;
  for (const NamedPicture& picture : d.pictures) {
    const Look& look = d.looks[picture.look];
    Picture p(look.width, look.height);
    for (const auto& op : look.ops)
      if (!Draw(p, op, 1.0, error)) return false;
    (*files)[picture.file] = p.FileImage(picture.file);
  }
  return true;
}

}  // namespace hx::demo
