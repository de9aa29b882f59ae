/*
 * Turns the server's creation payload into lists, checks a proposed name and packs the finished
 * choices into the 64-byte request. Read fills the data first; Start then takes the list lengths
 * and starting points from it, and BuildCreateCharacter needs the same data again to turn chosen
 * options into their codes. The carousel and appearance helpers keep no state of their own and
 * work on the values passed in.
 */
#include "client/frontend/CharCreate.h"

#include <algorithm>
#include <cstring>

#include "platform/sys/Sys.h"

namespace {

void ReadIds(const uint8_t* p, uint32_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = platform::LoadU32LE(p + 4 * i);
}

int32_t CountNamed(const uint32_t* names, int32_t most) {
  // The bound is tested before the entry, so a full list without a closing zero is not read past
  // its end.
  int32_t n = 0;
  while (n < most && names[n] != 0) ++n;
  return n;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Letters of Latin-1: the ASCII letters and the accented ones (not the multiplication and
// division signs).
bool IsLetterBelow256(char16_t c) {
  if (IsAsciiLetter(c)) return true;
  // The two ordinal signs and the micro sign count as letters too, though they lie below the
  // accented range.
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  return c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Units above 255 that a name may not hold: lone surrogates and invisible format characters.
bool IsRefusedWide(const char16_t* name, int32_t length, int32_t i) {
  const char16_t c = name[i];
  // Each half of a surrogate pair is checked against its neighbour: D83D DE00 passes at both
  // positions, but a second DE00 after it is refused because the unit before it is not a high
  // half.
  if (c >= 0xD800 && c <= 0xDBFF) return !(i + 1 < length && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF);
  if (c >= 0xDC00 && c <= 0xDFFF) return !(i > 0 && name[i - 1] >= 0xD800 && name[i - 1] <= 0xDBFF);
  if (c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x180E || c == 0x3164 || c == 0xFEFF ||
      c == 0xFFA0)
    return true;
  if (c >= 0x17B4 && c <= 0x17B5) return true;
  if (c >= 0x180B && c <= 0x180F) return true;
  if (c >= 0x200B && c <= 0x200F) return true;  // zero widths, direction marks
  if (c >= 0x2028 && c <= 0x202E) return true;  // separators, embeddings and overrides
  if (c >= 0x2060 && c <= 0x206F) return true;
  if (c >= 0xFE00 && c <= 0xFE0F) return true;  // variation selectors
  if (c >= 0xFFF0 && c <= 0xFFFB) return true;
  return false;
}

}  // namespace

bool NewCharData::Read(const uint8_t* p, size_t length) {
  // The exact size covers the fixed offsets below, the last being byte 658; on failure the fields
  // keep their old values.
  if (!p || length != kNewCharDataSize) return false;
  ReadIds(p + 0, listA[0], 5);
  ReadIds(p + 20, listA[1], 5);
  points = p[40];
  for (int a = 0; a < 5; ++a)
    for (int k = 0; k < 3; ++k) attributes[a][k] = p[41 + 3 * a + k];
  ReadIds(p + 56, templates[0], 10);
  ReadIds(p + 96, templates[1], 10);
  ReadIds(p + 136, classes[0], 10);
  ReadIds(p + 176, classes[1], 10);
  ReadIds(p + 216, classPose, 10);
  ReadIds(p + 256, classWeapons, 10);
  // Bytes 296 to 299, between the weapons and the options, are skipped.
  ReadIds(p + 300, options[0], 20);
  ReadIds(p + 380, options[1], 20);
  ReadIds(p + 460, listB[0], 20);
  ReadIds(p + 540, listB[1], 20);
  // Codes sit two bytes apart, and only the first byte of each pair is kept.
  for (int i = 0; i < 20; ++i) optionCodes[i] = p[620 + 2 * i];
  return true;
}

void CharCreationRecord::Start(const NewCharData& data) {
  lengths[kListB] = CountNamed(data.listB[0], 20);
  lengths[kListClasses] = CountNamed(data.classes[0], 10);
  lengths[kListOptions] = CountNamed(data.options[0], 20);
  lengths[kListTemplates] = CountNamed(data.templates[0], 10);
  lengths[kListA] = CountNamed(data.listA[0], 5);
  initialPoints = points = data.points;
  for (int a = 0; a < 5; ++a) initialAttributes[a] = attributes[a] = data.attributes[a][0];
}

int32_t CharCreationRecord::OptionCount() const {
  int32_t n = 0;
  for (uint8_t option : options) n += option != 0;
  return n;
}

uint32_t CheckCharacterName(const char16_t* name, int32_t length) {
  if (length <= 0) return 98;
  bool narrow = false, letter = false, nonDigit = false;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t c = name[i];
    if (c < 256) {
      narrow = true;
      if (!IsLetterBelow256(c) && !IsDigit(c)) return 1348;
      letter |= IsLetterBelow256(c);
      nonDigit |= !IsDigit(c);
    } else {
      if (IsRefusedWide(name, length, i)) return 1348;
      nonDigit = true;
    }
  }
  // A refused unit returns earlier, so "a!" gives 1348 while "ab" gives 1356. A name wholly above
  // 255 may be shorter than three units.
  if (length < 3 && narrow) return 1356;
  // With a unit below 256 present, a Latin-1 letter is required: "a12" passes, while "123" and
  // digits mixed only with wide units do not.
  if (nonDigit && (letter || !narrow)) return 0;
  return 1348;
}

void BuildCreateCharacter(const CharCreationRecord& r, const NewCharData& data, int32_t slot,
                          uint8_t out[kCreateCharSize]) {
  // Clearing first pads a short name with zeros up to byte 47 and leaves unused option places at
  // 0.
  std::memset(out, 0, kCreateCharSize);
  out[0] = static_cast<uint8_t>(slot + 1);
  platform::StoreU32LE(out + 4, r.appearance);
  const int32_t units = r.nameLength < 0 ? 0 : (r.nameLength > 20 ? 20 : r.nameLength);
  for (int32_t i = 0; i < units; ++i) platform::StoreU16LE(out + 8 + 2 * i, r.name[i]);
  int at = 48;
  for (uint8_t option : r.options) {
    // Chosen options close up over empty places: {3, 0, 7, 0, 0, 0} puts optionCodes[2] in byte 48
    // and optionCodes[6] in byte 49. Six places end at byte 53 at the latest, just before klass.
    if (option == 0) continue;
    out[at++] = option <= 20 ? data.optionCodes[option - 1] : 0;
  }
  out[54] = r.klass;
  out[55] = r.listB;
  for (int a = 0; a < 5; ++a) out[56 + a] = r.attributes[a];
  const uint32_t type = r.appearance & 0xF;
  out[61] = (type == 1 || type == 3 || type == 5) ? 1 : 0;
  out[62] = r.listA;
  out[63] = r.templ;
}

void StepCarousel(int32_t& selection, int32_t& first, bool next, const bool filled[CharCreationRecord::kCarousel]) {
  constexpr int32_t n = CharCreationRecord::kCarousel;
  // Without any look the step goes over every entry: their presets still lead on.
  const bool any = std::find(filled, filled + n, true) != filled + n;
  int32_t at = selection;
  for (int32_t tries = 0; tries < n; ++tries) {
    // From -1, next starts at 0 and previous at 15. Otherwise adding 15 modulo 16 steps back
    // without going negative, so 0 leads to 15.
    if (at < 0)
      at = next ? 0 : n - 1;
    else
      at = (at + (next ? 1 : n - 1)) % n;
    if (filled[at] || !any) break;
  }
  selection = at;
  // Selection 7 with first 0 moves first to 2, showing 2 to 7; a wrap from 15 to 0 brings first
  // back to 0.
  if (selection >= first + 6) first = selection - 5;
  if (selection < first) first = selection;
}

Appearance UnpackAppearance(uint32_t w) {
  return Appearance{w & 0xF, (w >> 4) & 0x1F, (w >> 9) & 0x1F, (w >> 14) & 0x1F, (w >> 19) & 0x1F, (w >> 24) & 0x7, (w >> 27) & 0x1F};
}

uint32_t PackAppearance(const Appearance& a) {
  // The masks keep an oversized field from spilling into its neighbour: head 33 is packed as 1.
  return (a.type & 0xF) | (a.head & 0x1F) << 4 | (a.headMaterial & 0x1F) << 9 | (a.body & 0x1F) << 14 |
         (a.bodyMaterial & 0x1F) << 19 | (a.hairMaterial & 0x7) << 24 | (a.hair & 0x1F) << 27;
}
