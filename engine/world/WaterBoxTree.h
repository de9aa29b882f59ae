// A small tree of x-z boxes over a water surface's triangles, so that a vertical ray test over a
// large surface visits only the triangles whose boxes hold the point. Small surfaces are scanned
// whole and keep no tree.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer/GeometryBuffer.h"

class CBRG_WaterBoxTree {
 public:
  // Surfaces of fewer triangles are scanned; leaves hold at most kLeafTriangles.
  static constexpr uint32_t kMinTriangles = 32;
  static constexpr uint32_t kLeafTriangles = 8;

  // Builds over the triangles of `indices` (three entries each, all inside `vertices`); no tree
  // for fewer than kMinTriangles.
  void Build(const std::vector<StandardVertex>& vertices, const std::vector<uint32_t>& indices);
  void Clear() {
    m_Nodes.clear();
    m_Order.clear();
  }
  bool Empty() const { return m_Nodes.empty(); }
  uint32_t NodeCount() const { return static_cast<uint32_t>(m_Nodes.size()); }

  // Calls visit(t) for each triangle t whose x-z box holds (x, z).
  template <class Visit>
  void Query(float x, float z, Visit&& visit) const {
    if (m_Nodes.empty()) return;
    uint32_t stack[64];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
      const Node& node = m_Nodes[stack[--depth]];
      if (x < node.low[0] || x > node.high[0] || z < node.low[1] || z > node.high[1]) continue;
      if (node.count > 0) {
        for (uint32_t k = 0; k < node.count; ++k) visit(m_Order[node.first + k]);
      } else if (depth + 2 <= 64) {
        stack[depth++] = node.first;
        stack[depth++] = node.first + 1;
      }
    }
  }

 private:
  struct Node {
    float low[2];
    float high[2];
    uint32_t first;  // leaf: first entry of m_Order; inner: the first of two children
    uint32_t count;  // triangles of a leaf, 0 for an inner node
  };
  void Fill(uint32_t slot, const std::vector<float>& boxes, uint32_t first, uint32_t count, uint32_t depth);

  std::vector<Node> m_Nodes;
  std::vector<uint32_t> m_Order;  // triangle numbers, leaves' ranges
};
