// Synthetic brush sets (44-byte vertices, u16 faces) for the collision tests, benchmark and
// fuzz target.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/world/BrushCache.h"
#include "tools/writers/CollisionWriters.h"

using hx::data::CollisionChunkDesc;

// Builds brush geometry in memory and exposes it as the records that collision code reads.
// Vertices and faces are appended to a brush's byte and index arrays, and the set then points its
// records straight into those arrays without copying. Finish all brushes before asking for
// records, since growing an array can move its storage.
struct SyntheticBrush {
  std::vector<uint8_t> vertices;
  std::vector<uint16_t> faces;
  uint32_t flags = 0;
  float slide = 1.0f;

  uint16_t AddVertex(float x, float y, float z) {
    const size_t at = vertices.size();
    // The resize zero-fills the whole vertex; only the position at its start is then written.
    vertices.resize(at + kBrushVertexStride);
    const float p[3] = {x, y, z};
    std::memcpy(&vertices[at], p, sizeof p);
    // The index is 16 bits, so it wraps beyond 65536 vertices in one brush.
    return static_cast<uint16_t>(at / kBrushVertexStride);
  }
  uint32_t AddFace(uint16_t a, uint16_t b, uint16_t c) {
    faces.insert(faces.end(), {a, b, c});
    return static_cast<uint32_t>(faces.size() / 3 - 1);
  }
  uint32_t AddTriangle(const float a[3], const float b[3], const float c[3]) {
    const uint16_t ia = AddVertex(a[0], a[1], a[2]);
    const uint16_t ib = AddVertex(b[0], b[1], b[2]);
    const uint16_t ic = AddVertex(c[0], c[1], c[2]);
    return AddFace(ia, ib, ic);
  }
};

class SyntheticBrushSet {
 public:
  SyntheticBrush& Add() { return m_brushes.emplace_back(); }
  // Records pointing into the brushes (valid while the set lives and is not changed).
  const std::vector<BrushRecord>& Records() {
    m_records.clear();
    for (const SyntheticBrush& b : m_brushes) {
      BrushRecord r;
      r.vertices = b.vertices.data();
      r.vertexCount = static_cast<uint32_t>(b.vertices.size() / kBrushVertexStride);
      r.faces = b.faces.data();
      r.faceCount = static_cast<uint32_t>(b.faces.size() / 3);
      r.flags = b.flags;
      r.slide = b.slide;
      m_records.push_back(r);
    }
    return m_records;
  }

 private:
  // A deque keeps the references returned by Add valid while further brushes are appended.
  std::deque<SyntheticBrush> m_brushes;
  std::vector<BrushRecord> m_records;
};
