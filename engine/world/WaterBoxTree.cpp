#include "engine/world/WaterBoxTree.h"

#include <algorithm>
#include <cfloat>

namespace {

// Deep enough for any split of a 32-bit triangle count; the query stack holds twice this.
constexpr uint32_t kMaxDepth = 30;

}  // namespace

void CBRG_WaterBoxTree::Build(const std::vector<StandardVertex>& vertices, const std::vector<uint32_t>& indices) {
  Clear();
  const uint32_t triangles = static_cast<uint32_t>(indices.size() / 3);
  if (triangles < kMinTriangles) return;
  // Per triangle: x-z box (low x, low z, high x, high z).
  std::vector<float> boxes(static_cast<size_t>(triangles) * 4);
  for (uint32_t t = 0; t < triangles; ++t) {
    float* box = &boxes[static_cast<size_t>(t) * 4];
    box[0] = box[1] = FLT_MAX;
    box[2] = box[3] = -FLT_MAX;
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t index = indices[static_cast<size_t>(t) * 3 + k];
      if (index >= vertices.size()) {
        Clear();
        return;
      }
      const float* p = vertices[index].position;
      box[0] = std::min(box[0], p[0]);
      box[1] = std::min(box[1], p[2]);
      box[2] = std::max(box[2], p[0]);
      box[3] = std::max(box[3], p[2]);
    }
  }
  m_Order.resize(triangles);
  for (uint32_t t = 0; t < triangles; ++t) m_Order[t] = t;
  m_Nodes.reserve(static_cast<size_t>(triangles / kLeafTriangles) * 2 + 1);
  m_Nodes.push_back(Node{});
  Fill(0, boxes, 0, triangles, 0);
}

// Writes node `slot` for entries [first, first + count) of m_Order; an inner node's two
// children sit side by side.
void CBRG_WaterBoxTree::Fill(uint32_t slot, const std::vector<float>& boxes, uint32_t first, uint32_t count,
                             uint32_t depth) {
  Node node{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}, first, count};
  for (uint32_t k = 0; k < count; ++k) {
    const float* box = &boxes[static_cast<size_t>(m_Order[first + k]) * 4];
    node.low[0] = std::min(node.low[0], box[0]);
    node.low[1] = std::min(node.low[1], box[1]);
    node.high[0] = std::max(node.high[0], box[2]);
    node.high[1] = std::max(node.high[1], box[3]);
  }
  m_Nodes[slot] = node;
  if (count <= kLeafTriangles || depth >= kMaxDepth) return;
  // Halve along the wider side by the boxes' centres.
  const int axis = node.high[0] - node.low[0] >= node.high[1] - node.low[1] ? 0 : 1;
  auto centre = [&](uint32_t t) {
    return boxes[static_cast<size_t>(t) * 4 + axis] + boxes[static_cast<size_t>(t) * 4 + 2 + axis];
  };
  const uint32_t half = count / 2;
  std::nth_element(m_Order.begin() + first, m_Order.begin() + first + half, m_Order.begin() + first + count,
                   [&](uint32_t a, uint32_t b) { return centre(a) < centre(b); });
  const uint32_t children = static_cast<uint32_t>(m_Nodes.size());
  m_Nodes.push_back(Node{});
  m_Nodes.push_back(Node{});
  Fill(children, boxes, first, half, depth + 1);
  Fill(children + 1, boxes, first + half, count - half, depth + 1);
  m_Nodes[slot].first = children;
  m_Nodes[slot].count = 0;
}
