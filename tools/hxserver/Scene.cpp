// Scene tables and request layouts of the local zone server.
#include "tools/hxserver/Scene.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/sys/Sys.h"

namespace hx::server {

namespace {

// The words of a line before any '#'.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  // With no '#', find gives npos and substr takes the whole line; a line that starts with '#'
  // yields no words. Splitting at whitespace also drops a carriage return at the line's end.
  std::istringstream in(line.substr(0, line.find('#')));
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Signs are refused first because strtoull would take "-1" and wrap it to a huge value. Base 0
// reads "0x10" as 16, but a leading 0 means octal, so "010" is 8. `out` is written only on
// success.
bool Number(const std::string& w, uint64_t max, uint32_t* out) {
  if (w.empty() || w[0] == '-' || w[0] == '+') return false;
  // strtoull reports overflow through errno and does not clear it, so an old error would otherwise
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v > max) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

bool ReadWhole(const std::string& path, std::string* text, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read \"" + path + "\"";
    return false;
  }
  std::stringstream s;
  // An empty file puts `s` in a failed state here, yet str() still gives "", so it reads as an
  // empty table and not as an error.
  s << in.rdbuf();
  *text = s.str();
  return true;
}

// Stops at the first line `fn` refuses. The lines before it have already been handled, which is
// why both Parse methods clear their tables on failure. Blank and comment lines count towards `n`,
// so the number in the error is the line's place in the file.
template <class Fn>
bool EachLine(const std::string& text, const std::string& name, std::string* error, Fn fn) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    std::string why;
    if (!fn(words, n, &why)) {
      *error = name + ":" + std::to_string(n) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadTableFile(const std::string& path, std::string* text, std::string* error) { return ReadWhole(path, text, error); }

bool ForEachTableLine(const std::string& text, const std::string& name, std::string* error,
                      const std::function<bool(const std::vector<std::string>& words, std::string* why)>& fn) {
  return EachLine(text, name, error, [&fn](const std::vector<std::string>& words, int, std::string* why) { return fn(words, why); });
}

bool TableNumber(const std::string& word, uint64_t max, uint32_t* out) { return Number(word, max, out); }

namespace {

// Appends the fields of words[from..] to `m`.
bool Fields(const std::vector<std::string>& w, size_t from, SceneMessage* m, std::string* why) {
  peers::Bytes& b = m->fields;
  for (size_t i = from; i < w.size(); ++i) {
    const std::string& f = w[i];
    // Reads the number after the field name and steps `i` onto it, so the loop's own ++i lands on
    // the next field name.
    const auto arg = [&](uint64_t max, uint32_t* v) {
      if (i + 1 < w.size() && Number(w[i + 1], max, v)) {
        ++i;
        return true;
      }
      *why = "\"" + f + "\" needs a number up to " + std::to_string(max);
      return false;
    };
    uint32_t v = 0;
    if (f == "u8") {
      if (!arg(0xFF, &v)) return false;
      b.push_back(static_cast<uint8_t>(v));
    } else if (f == "u16") {
      if (!arg(0xFFFF, &v)) return false;
      // Low byte first, as in all the number fields: "u16 0x1234" appends 34 12.
      b.push_back(static_cast<uint8_t>(v));
      b.push_back(static_cast<uint8_t>(v >> 8));
    } else if (f == "u32") {
      if (!arg(0xFFFFFFFFu, &v)) return false;
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    } else if (f == "f32") {
      char* end = nullptr;
      // The comma form, used throughout the parsers, sets the reason and then returns false.
      if (i + 1 >= w.size()) return *why = "\"f32\" needs a number", false;
      const float x = std::strtof(w[i + 1].c_str(), &end);
      if (*end != '\0') return *why = "\"" + w[i + 1] + "\" is no number", false;
      ++i;
      // The float's bits go out unchanged, low byte first: 1.0 is 0x3F800000 and becomes 00 00 80
      // 3F.
      std::memcpy(&v, &x, 4);
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    } else if (f == "own") {
      // The offset is taken before the four zero bytes are added, so it points at the first of
      // them. Due writes the id there in its copy of the message.
      m->ownPlaces.push_back(b.size());
      b.insert(b.end(), 4, 0);
    } else if (f == "now") {
      m->nowPlaces.push_back(b.size());
      b.insert(b.end(), 4, 0);
    } else if (f == "zeros") {
      if (!arg(4096, &v)) return false;
      b.insert(b.end(), v, 0);
    } else if (f == "hex") {
      if (i + 1 >= w.size() || w[i + 1].size() % 2 != 0) return *why = "\"hex\" needs pairs of digits", false;
      const std::string& h = w[++i];
      for (size_t k = 0; k < h.size(); k += 2) {
        uint32_t byte = 0;
        // The prefix makes Number read the pair as hex. The even length checked above means substr
        // finds two digits each time.
        if (!Number("0x" + h.substr(k, 2), 0xFF, &byte)) return *why = "\"" + h + "\" is no hex", false;
        b.push_back(static_cast<uint8_t>(byte));
      }
    } else if (f == "text" || f == "wtext") {
      if (!arg(4096, &v)) return false;
      if (i + 1 >= w.size()) return *why = "\"" + f + "\" needs a word", false;
      std::string t = w[++i];
      for (char& c : t)
        if (c == '_') c = ' ';
      const size_t unit = f == "text" ? 1 : 2;
      // The word must be shorter than the field, so at least one zero unit ends it: "text 4 abcd"
      // is refused and "text 5 abcd" fits.
      if (t.size() >= v) return *why = "\"" + t + "\" does not fit " + std::to_string(v), false;
      const size_t at = b.size();
      b.insert(b.end(), v * unit, 0);
      // In a wtext each byte of the word is the low byte of its own unit: "wtext 3 hi" gives 68 00
      // 69 00 00 00.
      for (size_t k = 0; k < t.size(); ++k) b[at + k * unit] = static_cast<uint8_t>(t[k]);
    } else {
      *why = "unknown field \"" + f + "\"";
      return false;
    }
  }
  // Limits the sum of the fields, as a single "zeros" or "text" may already ask for up to 4096
  // units. Exactly 4000 bytes still pass.
  if (b.size() > 4000) return *why = "message longer than 4000 bytes", false;
  return true;
}

}  // namespace

std::string HexBytes(const peers::Bytes& data) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

bool CScene::Parse(const std::string& text, const std::string& name, std::string* error) {
  m_Messages.clear();
  const bool ok = EachLine(text, name, error, [this](const std::vector<std::string>& w, int line, std::string* why) {
    SceneMessage m;
    m.line = line;
    uint32_t v = 0;
    // Makes w[0] to w[3] present for the checks below. Fields may be missing altogether, which
    // gives a message with an empty payload.
    if (w.size() < 4) return *why = "a line needs a trigger, a message id and a class", false;
    if (w[0] == "at") {
      if (!Number(w[1], 600000, &v)) return *why = "\"at\" needs milliseconds up to 600000", false;
      m.atMs = v;
    } else if (w[0] == "every") {
      // Zero is refused because Due takes an everyMs of 0 to mean that the message does not
      // repeat.
      if (!Number(w[1], 600000, &v) || v == 0) return *why = "\"every\" needs milliseconds from 1 to 600000", false;
      m.everyMs = v;
    } else if (w[0] == "on") {
      if (!Number(w[1], 0xFFFF, &v)) return *why = "\"on\" needs a request id", false;
      m.onRequest = true;
      m.request = static_cast<uint16_t>(v);
    } else {
      return *why = "unknown trigger \"" + w[0] + "\"", false;
    }
    if (w.size() < 4 || !Number(w[2], 0xFFFF, &v)) return *why = "no message id", false;
    m.id = static_cast<uint16_t>(v);
    if (!Number(w[3], 7, &v)) return *why = "the class must be 0 to 7", false;
    m.cls = static_cast<int>(v);
    if (!Fields(w, 4, &m, why)) return false;
    m_Messages.push_back(std::move(m));
    return true;
  });
  if (!ok) m_Messages.clear();
  // Both lists run parallel to m_Messages and share its index in Due, so they are sized again
  // after a failure too, then to zero.
  m_Sent.assign(m_Messages.size(), false);
  m_LastSent.assign(m_Messages.size(), 0);
  return ok;
}

bool CScene::Load(const std::string& path, std::string* error) {
  std::string text;
  return ReadWhole(path, &text, error) && Parse(text, path, error);
}

std::vector<peers::ZoneMessage> CScene::Due(uint32_t now, uint32_t ownId) {
  std::vector<peers::ZoneMessage> out;
  if (ownId == 0) return out;
  // The first call with a nonzero id fixes the moment of entry, from which the "at" times and the
  // first "every" interval count.
  if (!m_Entered) {
    m_Entered = true;
    m_EnteredAt = now;
  }
  bool heldBack = false;
  for (size_t i = 0; i < m_Messages.size(); ++i) {
    const SceneMessage& s = m_Messages[i];
    if (s.everyMs != 0) {
      // Unsigned subtraction stays right when the tick wraps: from 0xFFFFFFFB to 5 is 10. Missed
      // intervals are not made up: with "every 1000" and entry at 500, a call at 1600 sends once
      // and the next is due at 2600.
      if (now - (m_Sent[i] ? m_LastSent[i] : m_EnteredAt) < s.everyMs) continue;
    } else if (m_Sent[i] || heldBack) {
      // A held-back table also stops "on" messages further down, even when their request has come.
      // With "at 5000" before "at 1000", both go at 5000.
      continue;
    } else if (!s.onRequest && now - m_EnteredAt < s.atMs) {
      // Timed messages go in table order: one not yet due holds back those after it (the
      // repeated ones go on).
      heldBack = true;
      continue;
    }
    // An "on" message still waiting for its request does not set heldBack, so later lines pass it.
    // A request seen once stays seen, even if it came before the entry.
    if (s.onRequest && !m_Seen[s.request]) continue;
    m_Sent[i] = true;
    m_LastSent[i] = now;
    peers::ZoneMessage m;
    m.id = s.id;
    m.cls = s.cls;
    // The ids and ticks are written into this copy; the table keeps its zero places for the next
    // repeat.
    m.data = s.fields;
    for (size_t at : s.ownPlaces) platform::StoreU32LE(m.data.data() + at, ownId);
    for (size_t at : s.nowPlaces) platform::StoreU32LE(m.data.data() + at, now);
    // Must come after the places are filled, as the first four bytes are the key: a message that
    // begins with "own" is then stored under the real id. A later message for the same character
    // replaces the earlier one, whichever of the three ids it has.
    if ((m.id == 0xD00D || m.id == 0xD00E || m.id == 0xD00F) && m.data.size() >= 4)
      m_ModelData[platform::LoadU32LE(m.data.data())] = m;
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<peers::ZoneMessage> CScene::ModelDataOf(uint32_t id) const {
  const auto it = m_ModelData.find(id);
  if (it == m_ModelData.end()) return std::nullopt;
  return it->second;
}

// A repeated message counts from its first sending, and an empty scene is finished at once. An
// "on" message whose request never comes keeps this false.
bool CScene::Finished() const {
  for (bool sent : m_Sent)
    if (!sent) return false;
  return true;
}

bool CRequestLayouts::Parse(const std::string& text, const std::string& name, std::string* error) {
  m_Layouts.clear();
  const bool ok = EachLine(text, name, error, [this](const std::vector<std::string>& w, int, std::string* why) {
    uint32_t id = 0, lo = 0, hi = 0;
    if (w.size() < 2 || !Number(w[0], 0xFFFF, &id)) return *why = "a line needs a request id and a size", false;
    // Refused because the assignment at the end would silently replace the first layout. Ids
    // compare as numbers, so "5" and "0x5" are the same request.
    if (m_Layouts.count(static_cast<uint16_t>(id))) return *why = "request " + w[0] + " listed twice", false;
    RequestLayout layout;
    // "16..32" splits here into 16 and 32; equal ends are allowed, reversed ones are not. A comma
    // is looked for first, so "4,8..12" is read as a list and fails on "8..12".
    const size_t dots = w[1].find("..");
    if (w[1].find(',') != std::string::npos) {
      std::istringstream list(w[1]);
      std::string size;
      while (std::getline(list, size, ',')) {
        if (!Number(size, 4000, &lo)) return *why = "bad size \"" + w[1] + "\"", false;
        layout.sizes.push_back(lo);
      }
      if (layout.sizes.size() < 2) return *why = "bad size \"" + w[1] + "\"", false;
      layout.minSize = *std::min_element(layout.sizes.begin(), layout.sizes.end());
      layout.maxSize = *std::max_element(layout.sizes.begin(), layout.sizes.end());
    } else if (dots == std::string::npos ? !Number(w[1], 4000, &lo)
                                         : !Number(w[1].substr(0, dots), 4000, &lo) ||
                                               !Number(w[1].substr(dots + 2), 4000, &hi) || hi < lo) {
      return *why = "bad size \"" + w[1] + "\"", false;
    } else {
      layout.minSize = lo;
      layout.maxSize = dots == std::string::npos ? lo : hi;
    }
    // For "u16@4>=0x10", `at` is 3, the width 2 and `op` 5; the offset is the "4" between them,
    // and the value starts at 7, after the two-character operator.
    for (size_t i = 2; i < w.size(); ++i) {
      LayoutRule r;
      r.text = w[i];
      const std::string& t = w[i];
      const size_t at = t.find('@');
      const std::string type = t.substr(0, at);
      r.width = type == "u8" ? 1 : type == "u16" ? 2 : type == "u32" ? 4 : 0;
      if (at == std::string::npos || r.width == 0) return *why = "bad rule \"" + t + "\"", false;
      const size_t op = t.find_first_of("=!<>", at);
      uint32_t offset = 0;
      if (op == std::string::npos || !Number(t.substr(at + 1, op - at - 1), 4000, &offset))
        return *why = "bad rule \"" + t + "\"", false;
      r.offset = offset;
      size_t valueAt = op + 1;
      if (t[op] == '=') r.op = LayoutRule::kEq;
      else if (t.compare(op, 2, "!=") == 0) r.op = LayoutRule::kNe, valueAt = op + 2;
      else if (t.compare(op, 2, "<=") == 0) r.op = LayoutRule::kLe, valueAt = op + 2;
      else if (t.compare(op, 2, ">=") == 0) r.op = LayoutRule::kGe, valueAt = op + 2;
      else return *why = "bad rule \"" + t + "\"", false;
      const std::string value = t.substr(valueAt);
      // The id is not known while the table is read, so the rule only notes that Check must
      // compare with its `ownId`.
      if (value == "own") r.own = true;
      else if (!Number(value, 0xFFFFFFFFu, &r.value)) return *why = "bad rule \"" + t + "\"", false;
      // Check reads the field without a bounds test of its own and relies on this: "u32@4" needs a
      // smallest size of at least 8.
      if (r.offset + static_cast<size_t>(r.width) > layout.minSize)
        return *why = "rule \"" + t + "\" lies past the smallest size", false;
      layout.rules.push_back(r);
    }
    m_Layouts[static_cast<uint16_t>(id)] = std::move(layout);
    return true;
  });
  if (!ok) m_Layouts.clear();
  return ok;
}

bool CRequestLayouts::Load(const std::string& path, std::string* error) {
  std::string text;
  return ReadWhole(path, &text, error) && Parse(text, path, error);
}

// The size comes first because the rules may read only once it holds. The first fault found is
// returned, such as "field u16@4=1 is 3".
std::string CRequestLayouts::Check(uint16_t id, const peers::Bytes& data, uint32_t ownId) const {
  const auto it = m_Layouts.find(id);
  if (it == m_Layouts.end()) return "unlisted request";
  const RequestLayout& l = it->second;
  if (!l.sizes.empty()) {
    if (std::find(l.sizes.begin(), l.sizes.end(), data.size()) == l.sizes.end()) {
      std::string sizes;
      for (size_t n : l.sizes) sizes += (sizes.empty() ? "" : ",") + std::to_string(n);
      return "size " + std::to_string(data.size()) + " outside " + sizes;
    }
  } else if (data.size() < l.minSize || data.size() > l.maxSize) {
    return "size " + std::to_string(data.size()) + " outside " + std::to_string(l.minSize) +
           (l.maxSize != l.minSize ? ".." + std::to_string(l.maxSize) : "");
  }
  for (const LayoutRule& r : l.rules) {
    const uint8_t* p = data.data() + r.offset;
    const uint32_t got = r.width == 1 ? p[0] : r.width == 2 ? platform::LoadU16LE(p) : platform::LoadU32LE(p);
    const uint32_t want = r.own ? ownId : r.value;
    const bool ok = r.op == LayoutRule::kEq ? got == want
                    : r.op == LayoutRule::kNe ? got != want
                    : r.op == LayoutRule::kLe ? got <= want
                                              : got >= want;
    if (!ok) return "field " + r.text + " is " + std::to_string(got);
  }
  return {};
}

}  // namespace hx::server
