// Scene collision-chunk payloads from a readable grid description.
#pragma once

#include <cstdint>
#include <vector>

namespace hx::data {

// Header (cell size, columns, rows, origin x and z), then per cell, row by row, a u16 count
// and its face references {u16 brush, u16 face}.
struct CollisionChunkDesc {
  float cellSize = 100.0f;
  int32_t columns = 0;
  int32_t rows = 0;
  float originX = 0.0f;
  float originZ = 0.0f;
  struct Ref {
    uint16_t mesh, face;
  };
  std::vector<std::vector<Ref>> cells;  // columns x rows entries; missing ones are empty

  std::vector<uint8_t> Write() const {
    std::vector<uint8_t> out;
    auto put = [&out](const void* p, size_t n) {
      const auto* b = static_cast<const uint8_t*>(p);
      out.insert(out.end(), b, b + n);
    };
    put(&cellSize, 4);
    put(&columns, 4);
    put(&rows, 4);
    put(&originX, 4);
    put(&originZ, 4);
    const int64_t count = static_cast<int64_t>(columns) * rows;
    for (int64_t i = 0; i < count; ++i) {
      const std::vector<Ref> empty;
      const std::vector<Ref>& refs = i < static_cast<int64_t>(cells.size()) ? cells[i] : empty;
      const uint16_t c = static_cast<uint16_t>(refs.size());
      put(&c, 2);
      for (const Ref& r : refs) {
        put(&r.mesh, 2);
        put(&r.face, 2);
      }
    }
    return out;
  }
};

}  // namespace hx::data
