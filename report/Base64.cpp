// Base64 coder of the mail composer.
#include "report/Base64.h"

#include <array>

namespace {

// Converts bytes to base64 text and back. Encode turns three bytes at a time into four symbols and
// fills up the last group with "=". Decode maps each character through a table built once on first
// use, gathers six bits per symbol and writes out bytes whenever four symbols are complete.
// DecodeString runs Decode and copies the bytes, also after a failure.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;
constexpr uint8_t kFill = 0xFE;

std::array<uint8_t, 256> BuildTable() {
  std::array<uint8_t, 256> t{};
  t.fill(kInvalid);
  for (uint8_t i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = i;
  t['='] = kFill;
  return t;
}

bool IsBlank(uint8_t c) { return (c >= 7 && c <= 13) || c == 32; }

}  // namespace

std::string CBase64::Encode(const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < length) {
    // One byte left over gives two symbols and two fills, so "M" becomes "TQ=="; two bytes give
    // three symbols and one fill.
    const bool two = length - i == 2;
    const uint32_t v = (uint32_t{p[i]} << 16) | (two ? uint32_t{p[i + 1]} << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += two ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool CBase64::Decode(std::string_view text, std::vector<uint8_t>& out) {
  static const std::array<uint8_t, 256> table = BuildTable();
  out.clear();
  uint32_t group = 0;
  int count = 0;
  int fills = 0;
  for (unsigned char c : text) {
    if (IsBlank(c)) continue;
    const uint8_t v = table[c];
    if (v == kInvalid) return false;
    if (v == kFill) {
      // A group needs two symbols to hold a whole byte, so a fill can stand only in third or
      // fourth place.
      if (count < 2) return false;
      ++fills;
      group <<= 6;
      ++count;
    } else {
      if (fills > 0) return false;  // data after the fill
      group = (group << 6) | v;
      ++count;
    }
    if (count == 4) {
      out.push_back(static_cast<uint8_t>(group >> 16));
      // Each fill takes one byte away: "TQ==" has two and yields the single byte 77.
      if (fills < 2) out.push_back(static_cast<uint8_t>(group >> 8));
      if (fills < 1) out.push_back(static_cast<uint8_t>(group));
      group = 0;
      count = 0;
      if (fills > 0) fills = 3;  // nothing may follow a filled group
    }
  }
  return count == 0;
}

bool CBase64::DecodeString(std::string_view text, std::string& out) {
  std::vector<uint8_t> bytes;
  const bool ok = Decode(text, bytes);
  out.assign(bytes.begin(), bytes.end());
  return ok;
}
