/*
 * Lays records out as fixed-size payloads, each built in a zeroed buffer, so that unused entries
 * and gaps read as zero. Most lists are stored as parallel arrays, one per field, and entry i of
 * each array belongs to the same record. Numbers go in little-endian at fixed offsets. Lists
 * longer than their arrays are cut, which keeps a long one from running into the next field.
 */
#include "tools/writers/CharWriters.h"

#include <algorithm>
#include <cstring>

#include "platform/sys/Sys.h"

namespace hx::data {

namespace {

// For listA the names fill bytes 0 to 19 and the descriptions 20 to 39, so entry 1 goes to 4 and
// 24.
void PutEntries(std::vector<uint8_t>& p, size_t names, size_t descriptions, const std::vector<CreationEntry>& list,
                size_t most) {
  for (size_t i = 0; i < list.size() && i < most; ++i) {
    platform::StoreU32LE(p.data() + names + 4 * i, list[i].name);
    platform::StoreU32LE(p.data() + descriptions + 4 * i, list[i].description);
  }
}

void PutF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  platform::StoreU32LE(p, bits);
}

}  // namespace

std::vector<uint8_t> CharListPayload(const std::vector<CharListEntry>& entries, uint8_t most, int count) {
  std::vector<uint8_t> p(kCharListSize, 0);
  // A negative count means the real number of entries, capped at 255. A given count is stored as
  // its low byte and may differ from the entries written.
  p[0] = static_cast<uint8_t>(count < 0 ? std::min<size_t>(entries.size(), 255) : static_cast<size_t>(count));
  p[1] = most;
  for (size_t i = 0; i < entries.size() && i < 3; ++i) {
    const CharListEntry& c = entries[i];
    // Each name has 40 bytes, so the second starts at 42. A name of 20 units fills its place and
    // has no terminating zero.
    for (size_t k = 0; k < c.name.size() && k < 20; ++k) platform::StoreU16LE(p.data() + 2 + 40 * i + 2 * k, c.name[k]);
    platform::StoreU16LE(p.data() + 122 + 2 * i, c.level);
    platform::StoreU16LE(p.data() + 128 + 2 * i, c.infoValue);
    platform::StoreU16LE(p.data() + 134 + 2 * i, c.infoText);
    platform::StoreU32LE(p.data() + 140 + 4 * i, c.appearance);
    for (size_t k = 0; k < 10; ++k) platform::StoreU32LE(p.data() + 152 + 40 * i + 4 * k, c.equipment[k]);
    platform::StoreU32LE(p.data() + 272 + 4 * i, c.pose);
    platform::StoreU32LE(p.data() + 284 + 4 * i, c.weapons);
  }
  return p;
}

std::vector<uint8_t> NewCharDataPayload(const CreationFields& fields) {
  std::vector<uint8_t> p(kNewCharDataSize, 0);
  PutEntries(p, 0, 20, fields.listA, 5);
  p[40] = fields.points;
  for (int a = 0; a < 5; ++a)
    for (int k = 0; k < 3; ++k) p[41 + 3 * a + k] = fields.attributes[a][k];
  PutEntries(p, 56, 96, fields.templates, 10);
  for (size_t i = 0; i < fields.classes.size() && i < 10; ++i) {
    platform::StoreU32LE(p.data() + 136 + 4 * i, fields.classes[i].name);
    platform::StoreU32LE(p.data() + 176 + 4 * i, fields.classes[i].description);
    platform::StoreU32LE(p.data() + 216 + 4 * i, fields.classes[i].pose);
    platform::StoreU32LE(p.data() + 256 + 4 * i, fields.classes[i].weapons);
  }
  for (size_t i = 0; i < fields.options.size() && i < 20; ++i) {
    platform::StoreU32LE(p.data() + 300 + 4 * i, fields.options[i].name);
    platform::StoreU32LE(p.data() + 380 + 4 * i, fields.options[i].description);
    // Codes take every second byte from 620, the last at 658; the bytes between stay zero.
    p[620 + 2 * i] = fields.options[i].code;
  }
  PutEntries(p, 460, 540, fields.listB, 20);
  return p;
}

std::vector<uint8_t> TemplateDataPayload(const uint8_t attributes[5], const uint8_t options[6], uint8_t klass,
                                         uint8_t listA) {
  std::vector<uint8_t> p(kTemplateDataSize, 0);
  // The first four bytes and the last three stay zero.
  std::memcpy(p.data() + 4, attributes, 5);
  std::memcpy(p.data() + 9, options, 6);
  p[15] = klass;
  p[16] = listA;
  return p;
}

std::vector<uint8_t> ZoneEntryPayload(uint32_t sceneId, uint32_t characterId, uint32_t modelId, float x, float y,
                                      float z, float facing) {
  std::vector<uint8_t> p(32, 0);
  platform::StoreU32LE(p.data(), sceneId);
  platform::StoreU32LE(p.data() + 4, characterId);
  platform::StoreU32LE(p.data() + 8, modelId);
  PutF32(p.data() + 12, x);
  PutF32(p.data() + 16, y);
  PutF32(p.data() + 20, z);
  PutF32(p.data() + 24, facing);
  return p;
}

}  // namespace hx::data
