// Writers of portal scenes from a readable description of rooms: the brush, cell and portal
// chunk payloads, and the "LMP" lightmap file.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/Sys.h"

namespace hx::data {

// Turns plain descriptions of brushes, cells, portals and lightmap entries into the byte layouts
// of their chunks and files. A caller fills the description structs, or lets Quad, Box, AcrossZ
// and AcrossX do it, and passes them to the matching write function, which appends the fields in
// file order to a ByteWriter and returns the bytes. WriteBrushChunk hands each brush to
// WriteBrush. References between chunks, such as cell numbers, go out unchecked. An override of
// zero or more replaces one count or size word and leaves the data after it as it was.
struct BrushVertex {
  float position[3] = {};
  float normal[3] = {0.0f, 1.0f, 0.0f};
  uint32_t colour = 0xFFFFFFFFu;
  float uv0[2] = {};
  float uv1[2] = {};
};

struct BrushDesc {
  std::vector<BrushVertex> vertices;
  std::vector<uint16_t> indices;
  uint16_t stageShader = 0;
  std::string textures[8];
  std::string shader;
  uint32_t lightmap = 0;
  uint32_t flags = 0;
  float extra = 1.0f;
  // While this is true, WriteBrush uses `half` and `centre` only if the vertex list is empty.
  bool boundsFromVertices = true;
  float half[3] = {};
  float centre[3] = {};
  int64_t vertexCountOverride = -1;
  int64_t indexCountOverride = -1;

  // A one-sided quad (corners in order, both triangles facing the same way), uv over 0..1.
  static BrushDesc Quad(const std::array<std::array<float, 3>, 4>& corners, const std::string& texture = "") {
    BrushDesc b;
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      BrushVertex v;
      for (int k = 0; k < 3; ++k) v.position[k] = corners[i][k];
      v.uv0[0] = v.uv1[0] = uv[i][0];
      v.uv0[1] = v.uv1[1] = uv[i][1];
      b.vertices.push_back(v);
    }
    // Both triangles share the diagonal from corner 0 to corner 2, so the corners must go round
    // the edge; a crossed order would fold the quad. The normals keep their +y default whichever
    // way the quad faces.
    b.indices = {0, 1, 2, 0, 2, 3};
    b.textures[0] = texture;
    return b;
  }
  // The twelve triangles of an axis-aligned box.
  static BrushDesc Box(const float centre[3], const float half[3], const std::string& texture = "") {
    BrushDesc b;
    // The bits of i choose the side on each axis: i = 5 is binary 101, which gives +x, -y, +z. The
    // faces share these eight vertices, so normals and uvs keep their defaults.
    for (int i = 0; i < 8; ++i) {
      BrushVertex v;
      v.position[0] = centre[0] + ((i & 1) ? half[0] : -half[0]);
      v.position[1] = centre[1] + ((i & 2) ? half[1] : -half[1]);
      v.position[2] = centre[2] + ((i & 4) ? half[2] : -half[2]);
      b.vertices.push_back(v);
    }
    // Six indices per face, in the order -z, +z, -y, +y, -x, +x. With positive half sizes, (v1 -
    // v0) x (v2 - v0) of each triangle points out of the box; an edit must keep that winding.
    b.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    b.textures[0] = texture;
    return b;
  }
};

struct BrushObjectDesc {
  std::string name = "object";
  std::vector<BrushDesc> brushes;
  int64_t brushCountOverride = -1;
};

inline void WriteBrush(platform::ByteWriter& w, const BrushDesc& b) {
  w.FixedString("brush", 64);
  w.U32(b.vertexCountOverride >= 0 ? static_cast<uint32_t>(b.vertexCountOverride)
                                   : static_cast<uint32_t>(b.vertices.size()));
  // The limits start inverted so that the first vertex replaces both of them on each axis.
  float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
  for (const BrushVertex& v : b.vertices) {
    for (float f : v.position) w.F32(f);
    for (float f : v.normal) w.F32(f);
    w.U32(v.colour);
    for (float f : v.uv0) w.F32(f);
    for (float f : v.uv1) w.F32(f);
    for (int k = 0; k < 3; ++k) {
      mn[k] = std::min(mn[k], v.position[k]);
      mx[k] = std::max(mx[k], v.position[k]);
    }
  }
  w.U32(b.indexCountOverride >= 0 ? static_cast<uint32_t>(b.indexCountOverride)
                                  : static_cast<uint32_t>(b.indices.size()));
  for (uint16_t i : b.indices) w.U16(i);
  w.U16(b.stageShader);
  // All eight slots are written, empty ones too, so the fields after them keep a fixed distance
  // from the end of the indices.
  for (const std::string& t : b.textures) w.FixedString(t.c_str(), 256);
  w.FixedString(b.shader.c_str(), 256);
  w.U32(b.lightmap);
  // With no vertices the limits are still inverted and would give a half size of -1e30, so the
  // description's own values are used instead.
  const bool derive = b.boundsFromVertices && !b.vertices.empty();
  // Vertices from x = 2 to x = 10 give a half size of 4 here and a centre of 6 in the next loop.
  for (int k = 0; k < 3; ++k) w.F32(derive ? (mx[k] - mn[k]) * 0.5f : b.half[k]);
  for (int k = 0; k < 3; ++k) w.F32(derive ? (mx[k] + mn[k]) * 0.5f : b.centre[k]);
  w.U32(b.flags);
  w.F32(b.extra);
}

inline std::vector<uint8_t> WriteBrushChunk(const std::vector<BrushObjectDesc>& objects, int64_t totalOverride = -1) {
  platform::ByteWriter w;
  uint32_t total = 0;
  // The total stands ahead of the objects, so it is summed first. It counts the real brush lists,
  // which means a brushCountOverride does not change it.
  for (const BrushObjectDesc& o : objects) total += static_cast<uint32_t>(o.brushes.size());
  w.U32(totalOverride >= 0 ? static_cast<uint32_t>(totalOverride) : total);
  w.U32(static_cast<uint32_t>(objects.size()));
  for (const BrushObjectDesc& o : objects) {
    w.FixedString(o.name.c_str(), 64);
    w.U32(0);
    w.U32(o.brushCountOverride >= 0 ? static_cast<uint32_t>(o.brushCountOverride)
                                    : static_cast<uint32_t>(o.brushes.size()));
    for (const BrushDesc& b : o.brushes) WriteBrush(w, b);
    w.Zeros(24);
  }
  return w.TakeVector();
}

// A cell box: axis-aligned at a centre, or turned about y by `yaw` radians.
struct CellBoxDesc {
  float centre[3] = {};
  float half[3] = {100.0f, 100.0f, 100.0f};
  float yaw = 0.0f;
};

struct CellDesc {
  std::string name = "cell";
  uint32_t flags = 0;
  std::vector<CellBoxDesc> boxes;
  std::vector<int32_t> brushes;
  int64_t boxCountOverride = -1;
  int64_t brushCountOverride = -1;
};

inline std::vector<uint8_t> WriteCellChunk(const std::vector<CellDesc>& cells, int64_t countOverride = -1) {
  platform::ByteWriter w;
  w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(cells.size()));
  for (const CellDesc& c : cells) {
    w.FixedString(c.name.c_str(), 64);
    w.U32(c.flags);
    w.Zeros(12);
    w.U32(c.boxCountOverride >= 0 ? static_cast<uint32_t>(c.boxCountOverride) : static_cast<uint32_t>(c.boxes.size()));
    for (const CellBoxDesc& b : c.boxes) {
      // The half sizes stay in the box's own axes; only the matrix below carries the turn.
      for (float h : b.half) w.F32(h);
      const float cs = std::cos(b.yaw), sn = std::sin(b.yaw);
      // Rows are the box's x, y and z axes in the world, then its centre. A yaw of a quarter turn
      // gives cs = 0 and sn = 1, so local x points to -z and local z to +x.
      const float m[16] = {cs, 0, -sn, 0, 0, 1, 0, 0, sn, 0, cs, 0, b.centre[0], b.centre[1], b.centre[2], 1};
      for (float f : m) w.F32(f);
    }
    w.U32(c.brushCountOverride >= 0 ? static_cast<uint32_t>(c.brushCountOverride)
                                    : static_cast<uint32_t>(c.brushes.size()));
    for (int32_t b : c.brushes) w.I32(b);
  }
  return w.TakeVector();
}

// A portal between cells a and b: the opening's corners as seen from a (their normal
// (c0 - c1) x (c2 - c1) points from a into b); b sees them in the reverse order.
struct PortalDesc {
  int32_t a = 0;
  int32_t b = 1;
  std::array<std::array<float, 3>, 4> corners{};

  // The rectangle x0..x1 by y0..y1 in the plane z = z, a on the low-z side.
  static PortalDesc AcrossZ(int32_t a, int32_t b, float z, float x0, float x1, float y0, float y1) {
    PortalDesc p;
    p.a = a;
    p.b = b;
    // c0 - c1 runs along +y and c2 - c1 along -x, so their cross product points to +z, from a into
    // b. This needs x0 < x1 and y0 < y1; swapping one pair turns the portal round.
    p.corners = {{{x1, y1, z}, {x1, y0, z}, {x0, y0, z}, {x0, y1, z}}};
    return p;
  }
  // The rectangle z0..z1 by y0..y1 in the plane x = x, a on the low-x side.
  static PortalDesc AcrossX(int32_t a, int32_t b, float x, float z0, float z1, float y0, float y1) {
    PortalDesc p;
    p.a = a;
    p.b = b;
    // Here c2 - c1 runs along +z, and +y cross +z is +x, again from a into b as long as z0 < z1
    // and y0 < y1.
    p.corners = {{{x, y1, z0}, {x, y0, z0}, {x, y0, z1}, {x, y1, z1}}};
    return p;
  }
};

inline std::vector<uint8_t> WritePortalChunk(const std::vector<PortalDesc>& portals, int64_t countOverride = -1) {
  platform::ByteWriter w;
  w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(portals.size()));
  for (const PortalDesc& p : portals) {
    w.FixedString("portal", 64);
    w.I32(p.a);
    for (const auto& c : p.corners)
      for (float f : c) w.F32(f);
    w.I32(p.b);
    // Writing corners 3, 2, 1, 0 flips the normal, so it points from b into a.
    for (int i = 3; i >= 0; --i)
      for (float f : p.corners[static_cast<size_t>(i)]) w.F32(f);
  }
  return w.TakeVector();
}

// "BRLM" lightmap file: per entry a first image and, for version 101, a second image; for
// version 100 the second part is edge x edge 16-bit texels.
struct LightmapFileDesc {
  std::string magic = "BRLM";
  uint32_t version = 101;
  uint32_t edge = 4;
  uint32_t stored = 0;
  int64_t countOverride = -1;
  struct Entry {
    std::string first;
    std::string second;
    int64_t firstSizeOverride = -1;
  };
  std::vector<Entry> entries;
};

inline std::string WriteLightmapFile(const LightmapFileDesc& d) {
  platform::ByteWriter w;
  // A longer magic is cut to four bytes and a shorter one filled with zeros, so the version word
  // stays at offset 4 for bad magics too.
  w.Bytes(d.magic.data(), std::min<size_t>(4, d.magic.size()));
  for (size_t i = d.magic.size(); i < 4; ++i) w.U8(0);
  w.U32(d.version);
  w.U32(d.countOverride >= 0 ? static_cast<uint32_t>(d.countOverride) : static_cast<uint32_t>(d.entries.size()));
  w.U32(d.edge);
  w.U32(0);
  w.U32(0);
  w.U32(d.stored);
  for (const LightmapFileDesc::Entry& e : d.entries) {
    w.U32(e.firstSizeOverride >= 0 ? static_cast<uint32_t>(e.firstSizeOverride) : static_cast<uint32_t>(e.first.size()));
    w.Bytes(e.first.data(), e.first.size());
    // Version 100 has no size word here, so `second` must itself hold edge x edge x 2 bytes, 32
    // for an edge of 4; its length is not checked.
    if (d.version != 100) w.U32(static_cast<uint32_t>(e.second.size()));
    w.Bytes(e.second.data(), e.second.size());
  }
  std::vector<uint8_t> bytes = w.TakeVector();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace hx::data
