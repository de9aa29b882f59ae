// Debug boxes as line lists in the standard vertex layout, freed by the queue after the frame.
#include "renderer/DebugBox.h"

#include <cstdlib>
#include <cstring>

#include "renderer/GeometryBuffer.h"
#include "renderer/Renderer.h"

using namespace platform;

namespace {
// Builds a box's twelve edges as a line list and submits it to the renderer as one item. Both
// entry points share SubmitEdges: the axis-aligned box passes its own centre, the oriented one
// passes the origin and lets the pushed world matrix place it.
constexpr int kEdges = 12;

// Queues the edges between the eight corners (corner bit 0: +x, bit 1: +y, bit 2: +z).
void SubmitEdges(CBRG_Renderer* renderer, const float centre[3], const float half[3], uint32_t colour) {
  // Zeroed memory matters because only position and colour are filled in below; freeAfterFrame
  // hands the block over with the item.
  auto* vertices = static_cast<StandardVertex*>(std::calloc(2 * kEdges, sizeof(StandardVertex)));
  if (!vertices) return;
  int v = 0;
  for (int corner = 0; corner < 8; ++corner) {
    for (int axis = 0; axis < 3; ++axis) {
      const int bit = 1 << axis;
      // Each edge is emitted once, from the end whose axis bit is clear: corner 0 starts three
      // edges, corner 5 only the one to 7, corner 7 none.
      if (corner & bit) continue;
      for (const int end : {corner, corner | bit}) {
        StandardVertex& vertex = vertices[v++];
        for (int i = 0; i < 3; ++i) vertex.position[i] = centre[i] + ((end >> i) & 1 ? half[i] : -half[i]);
        vertex.colour = colour;
      }
    }
  }
  RenderItem item;
  item.primitiveType = platform::gfx::D3DPT_LINELIST;
  item.vertexData = vertices;
  item.freeAfterFrame = 1;
  item.vertexCount = 2 * kEdges;
  item.primitiveCount = kEdges;
  item.vertexFormat = static_cast<int32_t>(kStandardVertexFvf);
  item.stride = sizeof(StandardVertex);
  std::memcpy(item.centre, centre, sizeof(item.centre));
  renderer->Submit(item);
}
}  // namespace

void DrawDebugBox(CBRG_Renderer* renderer, const DebugBox& box, uint32_t colour) {
  if (!renderer) return;
  SubmitEdges(renderer, box.centre, box.halfExtent, colour);
}

HRESULT DrawDebugOrientedBox(CBRG_Renderer* renderer, const DebugOrientedBox& box, uint32_t colour) {
  if (!renderer) return E_FAIL;
  static const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
  renderer->PushWorldMatrix(box.transform);
  SubmitEdges(renderer, kOrigin, box.halfExtent, colour);
  // The earlier world matrix is not brought back, so a caller that still needs its own must push
  // it again.
  renderer->PushWorldMatrix(CBRG_Matrix());
  return S_OK;
}
