// Writers of what scenes place besides their geometry: the model, effect, sound, event,
// billboard and billboard-group chunk payloads, and "BLM" level-of-detail definitions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/Sys.h"

namespace hx::data {

// A row-major matrix: identity rotation, translation `at`.
struct PlacedMatrix {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Only the translation differs from identity. It sits in elements 12 to 14, the fourth row,
  // which is where WriteEventChunk picks it out for older versions.
  static PlacedMatrix At(float x, float y, float z) {
    PlacedMatrix p;
    p.m[12] = x;
    p.m[13] = y;
    p.m[14] = z;
    return p;
  }
};

inline void WriteMatrix(platform::ByteWriter& w, const PlacedMatrix& matrix) {
  for (float v : matrix.m) w.F32(v);
}

struct ModelRecordDesc {
  std::string object = "object";
  std::string model;
  std::string anim;  // empty: a static object
  PlacedMatrix world;
  uint32_t clip = 0;
  float phase = 0.0f;
  uint32_t flags = 0;
  uint32_t skip = 0;
  uint32_t flags2 = 0;
};

// Records of 284 bytes (version 8 and later) or 280, each ending in four bytes not read.
inline std::vector<uint8_t> WriteModelChunk(const std::vector<ModelRecordDesc>& records, uint32_t version,
                                            int64_t countOverride = -1) {
  platform::ByteWriter w;
  // The override is 64 bits wide so that -1 can mean the real count while each value of a 32-bit
  // word, 0 and 0xFFFFFFFF included, stays available. It changes this word only; the records given
  // are all still written. The other chunk writers here follow the same rule.
  w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(records.size()));
  for (const ModelRecordDesc& r : records) {
    w.U32(0);
    w.FixedString(r.object.c_str(), 64);
    w.FixedString(r.model.c_str(), 64);
    w.FixedString(r.anim.c_str(), 64);
    WriteMatrix(w, r.world);
    w.U32(r.clip);
    w.F32(r.phase);
    w.U32(r.flags);
    w.U32(r.skip);
    // This word goes ahead of the closing one and makes up the 4 bytes between the two record
    // sizes.
    if (version >= 8) w.U32(r.flags2);
    w.U32(0);  // not read
  }
  return w.TakeVector();
}

struct EffectRecordDesc {
  std::string name = "effect";
  std::string file;
  PlacedMatrix world;
  float timeOffset = 0.0f;
  uint32_t flags = 0;
};

// Each record takes 392 bytes: strings of 64 and 256, the 64-byte matrix and two words. There is
// one layout, so no version is passed in.
inline std::vector<uint8_t> WriteEffectChunk(const std::vector<EffectRecordDesc>& records, int64_t countOverride = -1) {
  platform::ByteWriter w;
  w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(records.size()));
  for (const EffectRecordDesc& r : records) {
    w.FixedString(r.name.c_str(), 64);
    w.FixedString(r.file.c_str(), 256);
    WriteMatrix(w, r.world);
    w.F32(r.timeOffset);
    w.U32(r.flags);
  }
  return w.TakeVector();
}

struct SoundRecordDesc {
  PlacedMatrix world;
  uint32_t soundId = 0;
  uint32_t flags = 0;
  float windowStart = 0.0f;  // hours
  float windowEnd = 24.0f;
  float interval = 1.0f;
  float chance = 100.0f;
  uint32_t stored = 0;
};

inline std::vector<uint8_t> WriteSoundChunk(const std::vector<SoundRecordDesc>& records, int64_t countOverride = -1) {
  platform::ByteWriter w;
  w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(records.size()));
  for (const SoundRecordDesc& r : records) {
    // SoundRecordDesc has no name, so each record carries this one. The field must still be
    // written to keep the matrix at offset 64 of a 156-byte record.
    w.FixedString("sound", 64);
    WriteMatrix(w, r.world);
    w.U32(r.soundId);
    w.U32(r.flags);
    w.F32(r.windowStart);
    w.F32(r.windowEnd);
    w.F32(r.interval);
    w.F32(r.chance);
    w.U32(r.stored);
  }
  return w.TakeVector();
}

struct EventRecordDesc {
  PlacedMatrix world;  // version 12 on; before, only its translation is written
  float range[3] = {};
  uint32_t flags = 0;
  float lifetime = 1.0f;
  float windowStart = 0.0f;  // hours
  float windowEnd = 24.0f;
  float interval = 1.0f;
  // An integer here, where a sound's chance is a float; the two writers keep that difference in
  // the bytes.
  uint32_t chance = 100;
  uint32_t clip = 0;
  std::string file;
  std::string anim;
};

// Records of 680 bytes (version 12 and later) or 628.
inline std::vector<uint8_t> WriteEventChunk(const std::vector<EventRecordDesc>& records, uint32_t version,
                                            int64_t countOverride = -1) {
  platform::ByteWriter w;
  w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(records.size()));
  for (const EventRecordDesc& r : records) {
    w.FixedString("event", 64);
    if (version >= 12) {
      WriteMatrix(w, r.world);
    } else {
      // Elements 12 to 14 are the translation, so older records lose any rotation or scale held in
      // world. Writing 12 bytes in place of 64 accounts for the 52 between the two record sizes.
      for (int i = 12; i < 15; ++i) w.F32(r.world.m[i]);
    }
    for (float v : r.range) w.F32(v);
    w.U32(r.flags);
    w.F32(r.lifetime);
    w.F32(r.windowStart);
    w.F32(r.windowEnd);
    w.F32(r.interval);
    w.U32(r.chance);
    w.U32(r.clip);
    w.FixedString(r.file.c_str(), 256);
    w.FixedString(r.anim.c_str(), 256);
  }
  return w.TakeVector();
}

// A quad standing in the x-y plane from (x, y, z) to (x + size, y + size, z): corners 0 top
// left, 1 bottom left, 2 bottom right, 3 top right, each 44 bytes of the brush layout.
// With `turned` the quad stands in the z-y plane instead, from (x, y, z) to (x, y + size, z + size).
struct QuadDesc {
  float x = 0.0f, y = 0.0f, z = 0.0f, size = 100.0f;
  uint32_t colour = 0xFFFFFFFFu;
  bool turned = false;
};

inline void WriteQuadCorners(platform::ByteWriter& w, const QuadDesc& q) {
  // Each row holds the offset along the quad's width, the finished y, then the texture u and v.
  // The first stays an offset because it is added to x or, when turned, to z; y is the same either
  // way.
  const float corners[4][4] = {{0, q.y + q.size, 0, 0}, {0, q.y, 0, 1}, {q.size, q.y, 1, 1}, {q.size, q.y + q.size, 1, 0}};
  for (const auto& c : corners) {
    // With x = 10, y = 0, z = 5 and size 100, corner 2 lands at (110, 0, 5), or at (10, 0, 105)
    // when turned.
    w.F32(q.turned ? q.x : q.x + c[0]);
    w.F32(c[1]);
    w.F32(q.turned ? q.z + c[0] : q.z);
    // The normal lies along the axis the quad doesn't span: -z, or -x when turned.
    w.F32(q.turned ? -1.0f : 0.0f);
    w.F32(0.0f);
    w.F32(q.turned ? 0.0f : -1.0f);
    w.U32(q.colour);
    w.F32(c[2]);
    w.F32(c[3]);
    // The second pair of texture coordinates stays zero, but is needed to fill the corner's 44
    // bytes.
    w.F32(0.0f);
    w.F32(0.0f);
  }
}

struct BillboardRecordDesc {
  std::string name = "billboard";
  std::string texture;
  std::string shader;
  QuadDesc quad;
  uint32_t flags = 0;
  float half[3] = {50.0f, 50.0f, 50.0f};
  float centre[3] = {};
};

// Each record takes 780 bytes, with the quad's 176 between the names and the flags.
inline std::vector<uint8_t> WriteBillboardChunk(const std::vector<BillboardRecordDesc>& records,
                                                int64_t countOverride = -1) {
  platform::ByteWriter w;
  w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(records.size()));
  for (const BillboardRecordDesc& r : records) {
    w.FixedString(r.name.c_str(), 64);
    w.FixedString(r.texture.c_str(), 256);
    w.FixedString(r.shader.c_str(), 256);
    WriteQuadCorners(w, r.quad);
    w.U32(r.flags);
    // Half size and centre go out as given. Nothing here works them out from the quad, so a caller
    // that moves or resizes the quad has to set them too.
    for (float v : r.half) w.F32(v);
    for (float v : r.centre) w.F32(v);
  }
  return w.TakeVector();
}

struct BillboardGroupDesc {
  std::string name = "group";
  std::string texture;
  std::string shader;
  uint32_t flags = 0;
  float half[3] = {500.0f, 500.0f, 500.0f};
  float centre[3] = {};
  std::vector<QuadDesc> quads;
  int64_t countOverride = -1;  // the group's own billboard count word
};

// Here the names, flags and box belong to the group and come before its quads, which add corners
// only. The head takes 608 bytes and each quad 176, so a group of two quads takes 960.
inline std::vector<uint8_t> WriteBillboardGroupChunk(const std::vector<BillboardGroupDesc>& groups,
                                                     int64_t countOverride = -1) {
  platform::ByteWriter w;
  w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(groups.size()));
  for (const BillboardGroupDesc& g : groups) {
    w.FixedString(g.name.c_str(), 64);
    w.FixedString(g.texture.c_str(), 256);
    w.FixedString(g.shader.c_str(), 256);
    w.U32(g.flags);
    for (float v : g.half) w.F32(v);
    for (float v : g.centre) w.F32(v);
    // This count is overridden separately from the chunk's group count, and the quads given are
    // written whatever it says.
    w.U32(g.countOverride >= 0 ? static_cast<uint32_t>(g.countOverride) : static_cast<uint32_t>(g.quads.size()));
    for (const QuadDesc& q : g.quads) WriteQuadCorners(w, q);
  }
  return w.TakeVector();
}

// A "BLM" definition: levels (model, distance) and an optional billboard line.
struct BlmDesc {
  struct Level {
    std::string model;
    float distance = 0.0f;
  };
  std::vector<Level> levels;
  std::string texture;  // empty: no billboard
  float corners[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  int32_t countOverride = -1;
};

// Builds lines of text, not binary fields. Names go in unquoted with single spaces between fields,
// so a name containing a space would split into two fields.
inline std::string WriteBlm(const BlmDesc& d) {
  std::string text = "BLM\r\n// level-of-detail definition\r\n";
  text += "count " + std::to_string(d.countOverride >= 0 ? d.countOverride : static_cast<int32_t>(d.levels.size())) +
          "\r\n";
  // std::to_string gives a float six decimals: model "a" at distance 50 becomes "m a 50.000000".
  for (const BlmDesc::Level& level : d.levels) text += "m " + level.model + " " + std::to_string(level.distance) + "\r\n";
  // Without a texture the whole line is left out and corners has no effect.
  if (!d.texture.empty()) {
    text += "t " + d.texture;
    for (float v : d.corners) text += " " + std::to_string(v);
    text += "\r\n";
  }
  return text;
}

}  // namespace hx::data
