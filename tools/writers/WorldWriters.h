// Writers of the world's small data files (tests, fuzz seeds, hxdata): "BHVD" usage files,
// "FogList.txt" and scene files (header and chunks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/Sys.h"

namespace hx::data {

// Builds the bytes of usage files and scene files, and the payloads of box, environment and light
// chunks. Each payload writer returns a vector that can be placed in a SceneChunk, and
// WriteSceneFile then puts the header in front and frames the chunks in the order given. The
// environment and light writers take the scene version as an argument of their own, so the caller
// must pass the same number that goes into SceneFileDesc. Overrides of zero or more change a
// single count or size word, not the data.
struct UsageRecord {
  std::string scene;
  // Ids run from 0 to 2047, and if an id is listed twice the later count wins.
  std::vector<std::pair<uint16_t, uint16_t>> counts;  // {id, count}; others zero
};

inline std::string WriteBhvd(const std::vector<UsageRecord>& records, uint32_t magic = 0x44564842u,
                             uint32_t version = 100) {
  platform::ByteWriter w;
  w.U32(magic);
  w.U32(version);
  // No record count is written. Each record has the same length, 256 + 2048 x 4 = 8448 bytes,
  // because ids without a count are written as zeros.
  for (const UsageRecord& record : records) {
    w.FixedString(record.scene.c_str(), 256);
    std::vector<uint16_t> table(2048, 0);
    for (auto [id, count] : record.counts) table[id] = count;
    for (uint32_t i = 0; i < 2048; ++i) {
      w.U16(static_cast<uint16_t>(i));
      w.U16(table[i]);
    }
  }
  std::vector<uint8_t> bytes = w.TakeVector();
  return std::string(bytes.begin(), bytes.end());
}

// One chunk of a scene file: id and payload (the size word is written from it).
struct SceneChunk {
  int32_t id = 0;
  std::vector<uint8_t> payload;
  int64_t sizeOverride = -1;  // a size word of its own (bad-input cases)
};

struct SceneFileDesc {
  std::string magic = "BRSC";
  uint32_t version = 15;
  uint32_t kind = 0;
  std::vector<SceneChunk> chunks;
  float boundsMin[3] = {-1000.0f, -1000.0f, -1000.0f};
  float boundsMax[3] = {1000.0f, 1000.0f, 1000.0f};
};

inline std::vector<uint8_t> WriteSceneFile(const SceneFileDesc& desc) {
  platform::ByteWriter w;
  w.FixedString(desc.magic.c_str(), 5);
  std::vector<uint8_t> bytes = w.TakeVector();
  // Cutting the five bytes to four leaves the magic without a terminator and the version word at
  // offset 4.
  bytes.resize(4);
  platform::ByteWriter rest;
  rest.U32(desc.version);
  rest.Zeros(64);
  for (float v : desc.boundsMin) rest.F32(v);
  for (float v : desc.boundsMax) rest.F32(v);
  rest.U32(desc.kind);
  rest.U32(0);
  for (const SceneChunk& chunk : desc.chunks) {
    rest.I32(chunk.id);
    // The size covers the id and size words too: a payload of 100 bytes gives 108, and an empty
    // one gives 8.
    rest.U32(chunk.sizeOverride >= 0 ? static_cast<uint32_t>(chunk.sizeOverride)
                                     : static_cast<uint32_t>(chunk.payload.size() + 8));
    rest.Bytes(chunk.payload.data(), chunk.payload.size());
  }
  std::vector<uint8_t> tail = rest.TakeVector();
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// Collision box chunk payload: n boxes of 152 bytes (translation in the matrix's last row).
struct BoxDesc {
  uint32_t id = 0;
  float half[3] = {1.0f, 1.0f, 1.0f};
  float position[3] = {0.0f, 0.0f, 0.0f};
  uint32_t mask = 1;
  uint32_t value = 0;
};

inline std::vector<uint8_t> WriteBoxChunk(const std::vector<BoxDesc>& boxes, int64_t countOverride = -1) {
  platform::ByteWriter w;
  w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(boxes.size()));
  for (const BoxDesc& box : boxes) {
    w.U32(box.id);
    w.FixedString("box", 64);
    for (float h : box.half) w.F32(h);
    for (int r = 0; r < 4; ++r) {
      // An identity matrix with the position in its last row: a box at (5, 6, 7) ends with 5, 6,
      // 7, 1.
      for (int c = 0; c < 4; ++c) w.F32(r == 3 ? (c < 3 ? box.position[c] : 1.0f) : (r == c ? 1.0f : 0.0f));
    }
    w.U32(box.mask);
    w.U32(box.value);
  }
  return w.TakeVector();
}

// Keys are written in the order of their list, 16 bytes each; nothing sorts them by time.
struct DayKeyDesc {
  float time;
  float r, g, b;
};

// Environment chunk payload of a version: the nine lists in file order are
// ambient(7), sun(0), moon(1), 2, 3 (version 13 and later), 4, 5, 6, 8 (version 14 and later).
struct EnvironmentDesc {
  uint32_t audio = 3;
  std::string skyNames[4] = {"sky.dds", "sun.dds", "moon.dds", "star.dds"};
  std::string mesh = "dome.brm";
  uint32_t value1 = 2, value2 = 4, value3 = 20000;
  // Indexed by track number, not by place in the file, so tracks[7] is written first.
  std::vector<DayKeyDesc> tracks[9];
  uint32_t fogId = 7;
  uint32_t oldFog[4] = {1, 2, 3, 4};
  int64_t keyCountOverride = -1;  // written as the first list's count
};

inline std::vector<uint8_t> WriteEnvironmentChunk(const EnvironmentDesc& d, uint32_t version) {
  platform::ByteWriter w;
  w.U32(d.audio);
  for (const std::string& name : d.skyNames) w.FixedString(name.c_str(), 64);
  if (version >= 15) w.FixedString(d.mesh.c_str(), 64);
  w.U32(d.value1);
  w.U32(d.value2);
  // Track 3 has to be added before 4, 5 and 6 to land in its place. Version 12 writes seven lists,
  // version 13 eight and version 14 nine; a track left out is dropped even if it has keys.
  std::vector<int> order = {7, 0, 1, 2};
  if (version >= 13) order.push_back(3);
  order.insert(order.end(), {4, 5, 6});
  if (version >= 14) order.push_back(8);
  bool first = true;
  for (int track : order) {
    const auto& keys = d.tracks[track];
    // Only the first list, track 7, can take the override; its real keys still follow.
    w.U32(first && d.keyCountOverride >= 0 ? static_cast<uint32_t>(d.keyCountOverride)
                                           : static_cast<uint32_t>(keys.size()));
    first = false;
    for (const DayKeyDesc& k : keys) {
      w.F32(k.time);
      w.F32(k.r);
      w.F32(k.g);
      w.F32(k.b);
    }
  }
  // Before version 11 four fog words stand where the single id is now; value3 closes the payload
  // in both layouts.
  if (version >= 11) {
    w.U32(d.fogId);
    w.U32(d.value3);
  } else {
    for (uint32_t v : d.oldFog) w.U32(v);
    w.U32(d.value3);
  }
  return w.TakeVector();
}

struct LightDesc {
  float position[3] = {0.0f, 0.0f, 0.0f};
  float ambient[3] = {1.0f, 1.0f, 1.0f};
  float diffuse[3] = {1.0f, 0.5f, 0.25f};
  float specular[3] = {0.5f, 0.5f, 0.5f};
  float range = 1000.0f;
  float attenuation[3] = {1.0f, 0.5f, 0.25f};
  uint32_t placed = 1;
  uint32_t flags = 0;
  float startHour = 0.0f, endHour = 24.0f;
  float period = 0.0f, onShare = 0.0f;  // words at 168 and 172
};

inline std::vector<uint8_t> WriteLightChunk(const std::vector<LightDesc>& lights, uint32_t version,
                                            int64_t countOverride = -1) {
  platform::ByteWriter w;
  w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(lights.size()));
  for (const LightDesc& l : lights) {
    w.FixedString("light", 64);
    for (float v : l.position) w.F32(v);
    for (float v : l.ambient) w.F32(v);
    for (float v : l.diffuse) w.F32(v);
    for (float v : l.specular) w.F32(v);
    // The description has no direction field, so each light gets the fixed vector (0, -1, 0).
    for (int i = 0; i < 3; ++i) w.F32(i == 1 ? -1.0f : 0.0f);
    w.F32(l.range);
    w.F32(1.0f);
    w.F32(l.attenuation[0]);
    w.F32(l.attenuation[1]);
    w.F32(l.attenuation[2]);
    w.F32(0.5f);
    w.F32(1.0f);
    w.U32(l.placed);
    w.U32(l.flags);
    // The shared part is 160 bytes, so these four floats start at 160, 164, 168 and 172 from the
    // start of the light and end it at 176. Older versions have one zero word instead, 164 bytes
    // in all, and drop the hours, period and share.
    if (version >= 6) {
      w.F32(l.startHour);
      w.F32(l.endHour);
      w.F32(l.period);
      w.F32(l.onShare);
    } else {
      w.Zeros(4);
    }
  }
  return w.TakeVector();
}

}  // namespace hx::data
