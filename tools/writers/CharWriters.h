// Writers of the character exchange with the world server: character list, creation data,
// template and OK-to-play payloads, from readable records. The tests and the local server use
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/frontend/CharCreate.h"
#include "client/frontend/FrontEnd.h"

namespace hx::data {

struct CharListEntry {
  std::u16string name;  // at most 20 units are written
  uint16_t level = 1;
  uint16_t infoValue = 0;
  uint16_t infoText = 0;
  uint32_t appearance = 0;
  uint32_t equipment[10] = {};
  uint32_t pose = 0;
  uint32_t weapons = 0;
};
// The 296-byte MSG_CHAR_LIST payload; entries past three are not written (the count is).
std::vector<uint8_t> CharListPayload(const std::vector<CharListEntry>& entries, uint8_t most, int count = -1);

// Creation data by list: each entry is {name text id, description text id}.
struct CreationEntry {
  uint32_t name;
  uint32_t description;
};
struct CreationClass {
  uint32_t name;
  uint32_t description;
  uint32_t pose;
  uint32_t weapons;
};
struct CreationOption {
  uint32_t name;
  uint32_t description;
  uint8_t code;
};
struct CreationFields {
  std::vector<CreationEntry> listA;      // at most 5
  uint8_t points = 0;
  uint8_t attributes[5][3] = {};         // value, minimum, maximum
  std::vector<CreationEntry> templates;  // at most 10
  std::vector<CreationClass> classes;    // at most 10
  std::vector<CreationOption> options;   // at most 20
  std::vector<CreationEntry> listB;      // at most 20
};
// The 660-byte MSG_NEW_CHAR_DATA payload.
std::vector<uint8_t> NewCharDataPayload(const CreationFields& fields);

// The 20-byte MSG_TEMPLATE_DATA payload.
std::vector<uint8_t> TemplateDataPayload(const uint8_t attributes[5], const uint8_t options[6], uint8_t klass,
                                         uint8_t listA);

// The 32-byte zone entry of MSG_NET_ZONE_OK (the last four bytes zero).
std::vector<uint8_t> ZoneEntryPayload(uint32_t sceneId, uint32_t characterId, uint32_t modelId, float x, float y,
                                      float z, float facing);

}  // namespace hx::data
