// Portal scene per frame: render states and fog, the cell traversal that narrows the frustum
// through each visible portal, drawing of the visible brushes, and the ray and point queries.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/Intersect.h"
#include "engine/mesh/Model.h"
#include "engine/world/FogManager.h"
#include "engine/world/PortalScene.h"
#include "engine/world/Sky.h"
#include "engine/world/TimeOfDayKeys.h"
#include "renderer/Renderer.h"
#include "renderer/UserShader.h"

using platform::HRESULT;
using V3 = CBRG_Vector3;

namespace {

// Each channel is clamped to 0..1, scaled by 255 and truncated, then packed with alpha in the top
// byte. For example {1.0, 0.5, 0.0} with the default alpha becomes 255, 127, 0 and packs to
// 0xFFFF7F00.
uint32_t PackColour(const V3& c, float alpha = 1.0f) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return (byte(alpha) << 24) | (byte(c.x) << 16) | (byte(c.y) << 8) | byte(c.z);
}

// Gives black when there is no host or the host has no such track, so callers can use the result
// without a check.
V3 TrackColour(IBRG_WorldHost* host, int track) {
  CBRG_TimeOfDayKeys* keys = host != nullptr ? host->WorldDayTrack(track) : nullptr;
  if (keys == nullptr) return V3{0.0f, 0.0f, 0.0f};
  const float* c = keys->Current();
  return V3{c[0], c[1], c[2]};
}

float PlaneValue(const CBRG_Plane& p, const V3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

}  // namespace

// Vertices are carried into world space and the ray stays as it is, so the distance comes out in
// the ray's own units and can be compared with length directly. distance is left untouched when
// nothing is met.
int IntersectRayMesh(const CBRG_Matrix& world, const CBRG_Model* model, const V3& origin, const V3& dir, float length,
                     float* distance) {
  if (model == nullptr || model->m_pMeshes == nullptr) return 0;
  float best = FLT_MAX;
  for (int32_t m = 0; m < model->m_MeshCount; ++m) {
    const CBRG_Mesh& mesh = model->m_pMeshes[m];
    if (mesh.m_pVertices == nullptr || mesh.m_pIndices == nullptr) continue;
    // Both layouts start with the position.
    const size_t stride = mesh.m_TangentFlag != 0 ? sizeof(TangentVertex) : sizeof(StandardVertex);
    const auto* bytes = static_cast<const uint8_t*>(mesh.m_pVertices);
    // The position is copied out byte by byte because the stride is known only at run time. A
    // vertex shared by several triangles is transformed again for each of them.
    auto at = [&](uint16_t index) {
      float p[3];
      std::memcpy(p, bytes + static_cast<size_t>(index) * stride, sizeof(p));
      V3 out;
      TransformPoint(&out, world, V3{p[0], p[1], p[2]});
      return out;
    };
    // The bound drops an incomplete last triangle: with 8 indices the loop runs for i = 0 and 3
    // and stops at 6.
    for (int32_t i = 0; i + 2 < mesh.m_IndexCount; i += 3) {
      const uint16_t a = mesh.m_pIndices[i], b = mesh.m_pIndices[i + 1], c = mesh.m_pIndices[i + 2];
      // A triangle with an index beyond the vertex count is skipped, so the copy in at() stays
      // inside the vertex array.
      if (a >= mesh.m_VertexCount || b >= mesh.m_VertexCount || c >= mesh.m_VertexCount) continue;
      const V3 v0 = at(a), v1 = at(b), v2 = at(c);
      float t = 0.0f, u = 0.0f, v = 0.0f;
      // The second pass swaps the last two corners, which reverses the winding, so a triangle
      // counts whichever way it faces.
      for (int side = 0; side < 2; ++side) {
        const bool met = side == 0 ? IntersectRayTriangle(origin, dir, v0, v1, v2, &t, &u, &v) != 0
                                   : IntersectRayTriangle(origin, dir, v0, v2, v1, &t, &u, &v) != 0;
        if (met && t >= 0.0f && t <= length && t < best) best = t;
      }
    }
  }
  if (best == FLT_MAX) return 0;
  *distance = best;
  return 1;
}

// ---- Queries --------------------------------------------------------------------------------

float CBRG_PortalScene::RayTrace(CBRG_SceneNode** hit, const V3& origin, const V3& dir, float length) {
  RayState ray;
  ray.origin = origin;
  ray.dir = dir;
  ray.length = length;
  ray.end = origin + dir * length;
  // Starting at FLT_MAX lets the first accepted hit win and lets portals be followed while nothing
  // has been met yet.
  ray.best = FLT_MAX;
  m_RayNodes.m_Count = 0;
  m_RayCells.m_Count = 0;
  // Cleared before the early return below, so the caller gets no stale node from a scene without
  // cells.
  if (hit != nullptr) *hit = nullptr;
  if (m_CellCount <= 0) return 0.0f;
  m_RayCellMarks.assign(static_cast<size_t>(m_CellCount), 0);
  // With a single cell no search is needed; otherwise the grid supplies the cells whose boxes the
  // segment touches, and RayTraceCell goes on from them through portals.
  if (m_CellCount == 1) {
    RayTraceCell(0, &ray);
  } else if (m_pSquares != nullptr) {
    int32_t c0, r0, c1, r1;
    GridSquareOf(origin, &c0, &r0);
    GridSquareOf(ray.end, &c1, &r1);
    // The two end squares are sorted so the loops can count upwards. A ray from square (4, 3) to
    // (2, 5) visits columns 2 to 4 and rows 3 to 5, nine squares in all, including ones the ray
    // itself does not cross.
    if (c0 > c1) std::swap(c0, c1);
    if (r0 > r1) std::swap(r0, r1);
    for (int32_t row = r0; row <= r1; ++row) {
      for (int32_t column = c0; column <= c1; ++column) {
        for (PoolNode* n = m_pSquares[row * m_Columns + column].First(); n != nullptr; n = n->next) {
          const auto* box = static_cast<const SceneCellBox*>(n->data);
          // A cell can turn up in several squares, or may already have been reached through a
          // portal. The mark, set inside RayTraceCell, spares it a second box test.
          if (m_RayCellMarks[static_cast<size_t>(box->cell)] != 0) continue;
          V3 entry;
          if (ClipSegmentToBox(box->min, box->max, origin, ray.end, &entry)) RayTraceCell(box->cell, &ray);
        }
      }
    }
  }
  if (hit != nullptr) *hit = ray.hit;
  // m_Queued is the same flag TraverseCells uses to list a node once. Left set here, it would make
  // the next cull pass over every node this ray looked at.
  for (uint32_t i = 0; i < m_RayNodes.m_Count; ++i) static_cast<CBRG_SceneNode*>(m_RayNodes.m_pItems[i])->m_Queued = 0;
  m_RayNodes.m_Count = 0;
  m_RayCells.m_Count = 0;
  // A hit at distance 0 also gives 0.0, so the returned node, not the distance, tells whether
  // something was met.
  return ray.hit != nullptr ? ray.best : 0.0f;
}

void CBRG_PortalScene::RayTraceCell(int32_t cell, RayState* ray) {
  // The mark is set before the portals are followed, so cells joined in a loop end the recursion
  // here.
  if (m_RayCellMarks[static_cast<size_t>(cell)] != 0) return;
  if (!m_RayCells.Push(reinterpret_cast<void*>(static_cast<uintptr_t>(cell)))) {
    char line[128];
    platform::FormatBounded(line, sizeof(line), "ERROR:: Max temp cell list reached! (%i, %s)\n", __LINE__, __FILE__);
    Debug(line);
    return;
  }
  m_RayCellMarks[static_cast<size_t>(cell)] = 1;
  SceneCell& c = m_pCells[cell];
  for (PoolNode* n = c.lists[kCellNodes].First(); n != nullptr; n = n->next) {
    auto* node = static_cast<CBRG_SceneNode*>(n->data);
    // A node filed in several cells is tested once per ray. m_RayNodes remembers it so that
    // RayTrace can clear the flag afterwards.
    if (node->m_Queued != 0 || node->m_Type == kNodeNoRay) continue;
    node->m_Queued = 1;
    if (!m_RayNodes.Push(node)) {
      char line[128];
      platform::FormatBounded(line, sizeof(line), "ERROR:: Max temp object reached in RayTrace! (%i, %s)\n", __LINE__,
                              __FILE__);
      Debug(line);
      return;
    }
    if (node->m_pCollision == nullptr) continue;
    float t = 0.0f;
    V3 point;
    V3 sphere;
    float radius = 0.0f;
    node->RaySphere(&sphere, &radius);
    // The bounding sphere is a cheap first test; the triangle and box tests below run for nodes
    // whose sphere the ray meets.
    if (!IntersectRaySphere(ray->origin, ray->dir, ray->length, sphere, radius, &t, &point)) continue;
    float d = 0.0f;
    if (node->m_Type == kNodeLodMesh || node->m_Type == kNodeOwnMesh) {
      // Placed objects: the triangles of their model placed by its matrix, the nearest one.
      if (IntersectRayMesh(node->RayWorld(), node->RayModel(), ray->origin, ray->dir, ray->length, &d) &&
          d < ray->best) {
        ray->best = d;
        ray->hit = node;
      }
      continue;
    }
    // What is left can be hit as a box only if its type is kNodeBox and its flags do not exclude
    // it; other types are passed over.
    if (node->m_Type != kNodeBox || (node->m_Flags & kNodeNoBoxRay) != 0) continue;
    V3 centre = node->m_Centre, half = node->m_HalfExtents;
    // A scene object supplies its own box in place of the node's centre and half extents, which
    // serve as the fallback.
    if (auto* object = dynamic_cast<CBRG_SceneObject*>(node)) object->GetBoundingBox(&centre, &half);
    const bool met = RayMeetsPlacedBox(node->m_World, centre, half, ray->origin, ray->dir, &d);
    if (met && d >= 0.0f && d <= ray->length && d < ray->best) {
      ray->best = d;
      ray->hit = node;
    }
  }
  for (size_t p = c.portals.size(); p-- > 0;) {
    const ScenePortal& portal = c.portals[p];
    const V3* q = portal.corners;
    float t = 0.0f, u = 0.0f, v = 0.0f;
    bool through = false;
    // Both windings: the opening is crossed from either side.
    const int tris[4][3] = {{0, 1, 2}, {2, 3, 0}, {0, 2, 1}, {2, 0, 3}};
    for (const auto& tri : tris) {
      // An opening farther away than the nearest hit so far is not followed, since what the ray
      // meets behind it would be farther still. It must also lie within the ray's length.
      if (IntersectRayTriangle(ray->origin, ray->dir, q[tri[0]], q[tri[1]], q[tri[2]], &t, &u, &v) && t >= 0.0f &&
          t < ray->best && t <= ray->length) {
        through = true;
        break;
      }
    }
    // The neighbour is used as an array index at once, so it has to be a valid cell number.
    if (through) RayTraceCell(portal.neighbour, ray);
  }
}

// ---- Render states --------------------------------------------------------------------------

void CBRG_PortalScene::SetLevel(int32_t level) {
  // Levels outside the queue are pulled to its nearest layer: with 5 layers, level 7 selects layer
  // 4. Without a renderer or layers nothing changes.
  if (m_pRenderer == nullptr) return;
  CBRG_RenderQueue& queue = m_pRenderer->Queue();
  if (queue.LayerCount() <= 0) return;
  queue.SetCurrentLayer(std::clamp(level, 0, queue.LayerCount() - 1));
}

void CBRG_PortalScene::PrepareFrame() {
  // The first call computes the colour targets, the lines after it jump the smoothed values to
  // their targets, and the second call builds the lights from the jumped colours. With one call
  // the lights would still carry the old, half-blended colours.
  SetupRenderStates();
  m_SunColour.m_Current = m_SunColour.m_Target;
  m_MoonColour.m_Current = m_MoonColour.m_Target;
  m_FogDistance = m_FogTarget;
  if (m_pHost != nullptr && m_pHost->WorldFog() != nullptr) m_pHost->WorldFog()->Snap();
  SetupRenderStates();
}

void CBRG_PortalScene::GetFogColour(uint32_t* colour) {
  if (colour == nullptr) return;
  // Picks between two day tracks by the sky's m_Lod; Render passes the same two to the sky as its
  // zenith and ring3 colours.
  const CBRG_Sky* sky = m_pHost != nullptr ? m_pHost->WorldSky() : nullptr;
  *colour = PackColour(TrackColour(m_pHost, sky != nullptr && sky->m_Lod >= 1 ? 2 : 5));
}

HRESULT CBRG_PortalScene::SetupRenderStates() {
  if (m_pRenderer == nullptr) return platform::E_FAIL;
  CBRG_RenderQueue& queue = m_pRenderer->Queue();
  const int32_t b = m_BaseLevel;
  // The scene uses the five layers from m_BaseLevel to m_BaseLevel + 4. If the queue has fewer,
  // nothing is set up and the call still reports success.
  if (queue.LayerCount() < b + 5) return platform::S_OK;
  auto level = [&](int32_t i) { return queue.LayerStates(b + i); };
  // Ambient light is day track 7 at 30 percent, shared by layers 2 and 3 below.
  const uint32_t ambient = PackColour(TrackColour(m_pHost, 7) * 0.3f);
  if (m_Enclosed == 0) {
    level(0)->lightingMode = 2;
    level(1)->lightingMode = 2;
    SetupFog(level(1), m_Sheltered);
    // Sun and moon colours follow the day tracks; a roof over a sheltered camera darkens the sun.
    // The rain under a roof sounds quieter by the same factor.
    const uint32_t shade = QueryPoint(m_pRenderer->ViewInverse().GetRow(3), 8);
    float fade = 0.0f;
    // The shade works as a percentage: 25 leaves a factor of 0.75. In the open a shade of 0 gives
    // the full factor 1, but for a sheltered camera a shade of 0 means no sun at all, and the
    // weather sound factor is 0 too.
    if (m_Sheltered == 0 || shade != 0) {
      fade = (100.0f - static_cast<float>(shade)) / 100.0f;
      // This sets the target only. Cull moves the current colour towards it over time, and the
      // lights below are built from the current colour.
      m_SunColour.m_Target = TrackColour(m_pHost, 0) * fade;
    } else {
      m_SunColour.m_Target = V3{0.0f, 0.0f, 0.0f};
    }
    if (m_pHost != nullptr) m_pHost->SetWorldWeatherSoundFade(fade);
    m_MoonColour.m_Target = TrackColour(m_pHost, 1);
    const CBRG_Sky* sky = m_pHost != nullptr ? m_pHost->WorldSky() : nullptr;
    // The weather factor dims the sun light alone; the moon is multiplied by 1.
    const float weatherLight = sky != nullptr && sky->m_WeatherActive != 0 ? sky->m_WeatherLight : 1.0f;
    const float angle = m_pHost != nullptr ? m_pHost->WorldSunRotation() : 0.0f;
    const V3 sun = SkyLightDirection(m_pHost != nullptr ? m_pHost->WorldSunDirection() : V3{0.0f, 1.0f, 0.0f}, angle);
    const V3 moon = SkyLightDirection(m_pHost != nullptr ? m_pHost->WorldMoonDirection() : V3{0.0f, 1.0f, 0.0f}, angle);
    // The shadow light follows the sun from 6:00 to 19:00.
    const float day = GetTimeOfDay();
    m_ShadowDirection = day >= 21600.0f && day <= 68400.0f ? sun : V3{0.0f, -1.0f, 0.1f};
    int slot = 0;
    // The sun goes into light slot 0 and the moon into slot 1 of layers 2 and 3. Render counts on
    // this and puts the scene's own lights in from slot 2 on.
    for (const CBRG_SmoothedVector* colour : {&m_SunColour, &m_MoonColour}) {
      platform::gfx::D3DLIGHT9 light{};
      light.Type = platform::gfx::D3DLIGHT_DIRECTIONAL;
      const V3 c = colour->m_Current * (slot == 0 ? weatherLight : 1.0f);
      light.Diffuse = {c.x, c.y, c.z, 1.0f};
      light.Specular = light.Diffuse;
      light.Ambient = {c.x * 0.3f, c.y * 0.3f, c.z * 0.3f, 1.0f};
      const V3 d = slot == 0 ? sun : moon;
      light.Direction = {d.x, d.y, d.z};
      light.Range = 1000.0f;
      light.Falloff = 1.0f;
      light.Attenuation0 = 1.0f;
      for (int32_t i : {2, 3}) {
        level(i)->lights[slot] = light;
        level(i)->lightModes[slot] = 1;
      }
      ++slot;
    }
    level(2)->lightingMode = 1;
  } else {
    // An enclosed scene has no sun or moon, so shadows fall almost straight down, and layer 2
    // takes lighting mode 1 only when the scene has lights of its own.
    m_ShadowDirection = V3{0.0f, -1.0f, 0.1f};
    level(1)->lightingMode = 2;
    SetupFog(level(1), 1);
    level(2)->lightingMode = m_Lights.empty() ? 2 : 1;
  }
  if (m_pHost != nullptr) m_pHost->SetWorldShadowDirection(m_ShadowDirection);
  for (int32_t i : {2, 3}) {
    level(i)->ambientMode = 1;
    level(i)->ambient = ambient;
  }
  // This runs after the sun and moon loop, so the mode 1 written there for layer 3 is replaced and
  // the layer ends with mode 2 in all eight slots.
  for (int32_t s = 0; s < 8; ++s) level(3)->lightModes[s] = 2;
  level(4)->lightingMode = 2;
  return platform::S_OK;
}

// ---- Traversal ------------------------------------------------------------------------------

void CBRG_PortalScene::Cull(const CBRG_Matrix& view, const CBRG_Frustum& frustum, int32_t mode,
                            const V3* cullPosition) {
  m_VisibleBillboards.m_Count = 0;
  m_Depth = 0;
  const float now = m_pHost != nullptr ? m_pHost->WorldTime() : 0.0f;
  m_SunColour.Update(now);
  m_MoonColour.Update(now);
  // The inverse of the view matrix places the camera in the world: row 3 is its position and row 2
  // its forward direction.
  view.Inverse(&m_CameraMatrix);
  m_CameraPosition = m_CameraMatrix.GetRow(3);
  // A caller can cull from a point other than the camera. Start cell, distances and portal
  // directions are then measured from that point, while the forward direction still comes from the
  // view.
  m_CullPosition = cullPosition != nullptr ? *cullPosition : m_CameraPosition;
  // Render clears the drawn mark of the brushes in these two lists, so run it before the next
  // Cull. Brushes still marked would be passed over by TraverseCells.
  m_VisibleOpaque.m_Count = 0;
  m_VisibleBlended.m_Count = 0;
  m_ExaminedPortals.m_Count = 0;
  m_VisibleObjects.m_Count = 0;
  m_CellsEntered.clear();
  ClearBillboardBatches();
  // BeginPlacedPass is paired with EndPlacedPass on both ways out of this method, so a new early
  // return has to close the pass as well.
  if (mode == 0) BeginPlacedPass();
  const CBRG_Matrix* engineCamera = m_pHost != nullptr ? m_pHost->WorldCameraMatrix() : nullptr;
  m_LightSelector.BeginFrame(engineCamera != nullptr ? *engineCamera : m_CameraMatrix);
  int32_t cell = FindCameraCell(m_CullPosition);
  m_Reflection = mode;
  m_DebugLevel = m_pHost != nullptr ? m_pHost->WorldPortalDebugLevel() : 0;
  m_Sheltered = 0;
  m_OutsideVisible = 0;
  if (m_CellCount <= 0) {
    if (mode == 0) EndPlacedPass();
    return;
  }
  // Shelter is decided by the first cell found to hold the cull position; further cells that
  // overlap there do not change it.
  if ((m_pCells[cell].flags & kCellSheltered) != 0) m_Sheltered = 1;
  // Cells may overlap, so each one holding the cull position starts its own traversal with the
  // full frustum. The queued and drawn marks keep things seen from two starts from being listed
  // twice.
  while (cell >= 0) {
    m_TraversalCamera = m_CameraMatrix;
    m_TraversalView = view;
    m_TraversalPosition = m_CullPosition;
    m_Forward = m_CameraMatrix.GetRow(2);
    if (m_DebugLevel == 2) {
      char head[64];
      platform::FormatBounded(head, sizeof(head), "%10u Traversing", m_pHost != nullptr ? m_pHost->WorldFrameNumber() : 0u);
      m_DebugLine = head;
      Debug("Traversing ");
    }
    m_Depth = 0;
    TraverseCells(-1, cell, -1, frustum);
    if (m_DebugLevel == 2) {
      Log("%s\n", m_DebugLine.c_str());
      Debug("\n");
    }
    cell = FindNextCameraCell(m_CullPosition, cell);
  }
  for (uint32_t i = 0; i < m_ExaminedPortals.m_Count; ++i) static_cast<ScenePortal*>(m_ExaminedPortals.m_pItems[i])->mark = 0;
  m_ExaminedPortals.m_Count = 0;
  if (mode == 0) EndPlacedPass();
}

// Walks the portal graph depth first. Each level gathers what its own frustum sees in the cell and
// then enters the neighbours with a frustum cut down to the opening, so the deeper the walk goes,
// the less passes the tests. A cell reached by two paths is entered twice, each time with a
// different frustum.
void CBRG_PortalScene::TraverseCells(int32_t previous, int32_t cell, int32_t portalNumber, const CBRG_Frustum& frustum) {
  (void)previous;
  (void)portalNumber;
  const bool debug = m_DebugLevel == 2;
  if (debug) {
    char piece[32];
    platform::FormatBounded(piece, sizeof(piece), " %d ", cell);
    m_DebugLine += piece;
    Debug(piece);
  }
  SceneCell& c = m_pCells[cell];
  if (cell == 0 || (c.flags & kCellOpenToSky) != 0) m_OutsideVisible = 1;
  // Checked before the push because m_Stack has exactly kTraversalDepth entries.
  if (m_Depth >= kTraversalDepth) {
    Log("ERROR:: Cell traverse count is bigger than 1000!");
    return;
  }
  m_Stack[m_Depth++] = cell;
  m_CellsEntered.push_back(cell);

  const float timeOfDay = GetTimeOfDay();
  for (PoolNode* n = c.lists[kCellLights].First(); n != nullptr; n = n->next) {
    auto* light = static_cast<SceneLight*>(n->data);
    if ((light->m_Flags & kLightNeverOffered) == 0) m_LightSelector.AddCandidate(light, timeOfDay);
  }
  // Sounds and events are offered in the main pass alone, so a reflection does not offer them a
  // second time.
  if (m_Reflection == 0) {
    for (PoolNode* n = c.lists[kCellSounds].First(); n != nullptr; n = n->next) OfferSound(static_cast<SceneSound*>(n->data));
    for (PoolNode* n = c.lists[kCellEvents].First(); n != nullptr; n = n->next)
      OfferEvent(static_cast<SceneEventObject*>(n->data));
  }
  for (PoolNode* n = c.lists[kCellBillboards].First(); n != nullptr; n = n->next) {
    auto* billboard = static_cast<CBRG_BillboardNode*>(n->data);
    if (billboard->m_Queued != 0 || !frustum.TestSphere(billboard->m_Centre, billboard->m_Radius)) continue;
    // When the array grows, the entry is still taken, marked and measured; the walk goes on.
    m_VisibleBillboards.Push(billboard);
    billboard->m_Queued = 1;
    billboard->m_DistanceSq = (billboard->m_Centre - m_CullPosition).LengthSq();
  }
  uint32_t nodes = 0;
  for (PoolNode* n = c.lists[kCellNodes].First(); n != nullptr; n = n->next) {
    auto* node = static_cast<CBRG_SceneNode*>(n->data);
    if (node->m_Queued != 0 || (node->m_Flags & kNodeNeverCulled) != 0) continue;
    const float distanceSq = (node->m_Centre - m_CullPosition).LengthSq();
    if (!frustum.TestSphere(node->m_Centre, node->m_Radius)) {
      // A node outside the frustum but within 5000 units (2.5e7 is 5000 squared) is still updated
      // in the main pass. It stays unmarked, because the frustum of another path may yet show it.
      if (m_Reflection == 0 && distanceSq < 2.5e7f) node->Update(m_pHost != nullptr ? m_pHost->WorldTime() : 0.0f);
      continue;
    }
    m_VisibleObjects.Push(node);
    node->m_Queued = 1;
    node->m_Distance = (node->m_Centre - m_CullPosition).FastLength();
    if (m_Reflection == 0) node->OnVisible(m_pHost, node->m_Distance);
    ++nodes;
  }
  uint32_t brushes = 0;
  auto offer = [&](int32_t index) {
    SceneBrush& brush = m_Brushes[static_cast<size_t>(index)];
    // The mark is set only after the frustum test passes, so a brush missed through one portal can
    // still be picked up through another.
    if (brush.drawn != 0 || (brush.flags & kBrushNeverDrawn) != 0) return;
    if (!frustum.TestSphere(brush.centre, brush.radius)) return;
    brush.drawn = 1;
    // A brush without a user shader counts as opaque.
    const CBRG_UserShader* shader = brush.item.userShader;
    (shader != nullptr && shader->m_BlendOn ? m_VisibleBlended : m_VisibleOpaque).Push(&brush);
    ++brushes;
  };
  // When a cell has sub-boxes, a whole group of brushes is rejected with one box test and the
  // cell's plain brush list is not consulted.
  if (c.subBoxes.empty()) {
    for (int32_t b : c.brushes) offer(b);
  } else {
    for (const SceneSubBox& sub : c.subBoxes) {
      if (!frustum.TestBox(sub.centre, sub.half)) continue;
      for (uint32_t k = 0; k < sub.count; ++k) offer(c.subBrushes[sub.first + k]);
    }
  }
  if (debug) {
    char piece[64];
    platform::FormatBounded(piece, sizeof(piece), "<B=%u M=%u> (", brushes, nodes);
    m_DebugLine += piece;
    Debug(piece);
  }

  for (ScenePortal& portal : c.portals) {
    m_ExaminedPortals.Push(&portal);
    if (!frustum.TestPortal(portal.corners)) continue;
    const CBRG_Plane& nearPlane = frustum.WorldPlane(CBRG_Frustum::kNear);
    const float plane[4] = {nearPlane.a, nearPlane.b, nearPlane.c, nearPlane.d};
    // An opening cut by the near plane, as when the camera stands in a doorway, gives no usable
    // rectangle to narrow to. The direction tests are skipped and the neighbour gets the unchanged
    // frustum.
    const bool straddles = PolygonStraddlesPlane(plane, &portal.corners[0].x, 4) != 0;
    if (!straddles) {
      const float facing = V3::Dot(portal.normal, m_Forward);
      V3 towards = portal.centre - m_TraversalPosition;
      // With the viewer exactly at the portal's centre the vector stays zero, which avoids
      // dividing by zero; seen is then 0 and passes.
      if (towards.LengthSq() > 0.0f) towards.Normalize();
      const float seen = V3::Dot(portal.normal, towards);
      // The portal's normal has to point away from the viewer, through the opening. The lower
      // limits are loose: the normal may turn up to 120 degrees from the view direction (cosine
      // -0.5), and an opening seen almost edge-on still passes. The upper limits leave room for
      // rounding above 1.
      if (!(facing > -0.5f && facing <= 1.05001f && seen > -0.05f && seen <= 1.05001f)) continue;
    }
    // Only the current path is searched. This stops the walk from going round in circles but still
    // lets a cell be reached along different paths.
    if (std::find(m_Stack, m_Stack + m_Depth, portal.neighbour) != m_Stack + m_Depth) continue;
    const int32_t depth = m_Depth;
    if (straddles) {
      TraverseCells(cell, portal.neighbour, portal.number, frustum);
    } else {
      CBRG_Frustum narrowed = frustum;
      V3 corners[4];
      NarrowFrustum(portal, frustum, &narrowed, corners);
      if (m_DebugLevel != 0 && m_Reflection == 0) DrawVolume(corners);
      TraverseCells(cell, portal.neighbour, portal.number, narrowed);
    }
    // Drops the branch just walked from the path. From cell 0 the stack grows to 0, 3 for one
    // portal, falls back to 0, and becomes 0, 5 for the next; otherwise cell 3 would be barred
    // from the second branch.
    m_Depth = depth;
  }
  if (debug) {
    m_DebugLine += ")";
    Debug(")");
  }
}

void CBRG_PortalScene::DrawVolume(const V3 corners[4]) {
  if (m_pRenderer == nullptr) return;
  // The memory comes from the heap because freeAfterFrame leaves its release to the renderer;
  // nothing here frees it. Zero filling covers the normals and texture coordinates, which are not
  // written below.
  auto* vertices = static_cast<uint8_t*>(std::calloc(8, kPortalVertexStride));
  if (vertices == nullptr) return;
  const uint32_t white = 0xFFFFFFFFu;
  const V3 eye = m_TraversalCamera.GetRow(3);
  for (int k = 0; k < 4; ++k) {
    V3 world;
    // The corners arrive in view space, so the camera matrix takes them back to the world.
    TransformPoint(&world, m_TraversalCamera, corners[k]);
    uint8_t* a = vertices + static_cast<size_t>(2 * k) * kPortalVertexStride;
    uint8_t* b = a + kPortalVertexStride;
    std::memcpy(a, &eye, 12);
    std::memcpy(b, &world, 12);
    // Diffuse follows position and normal, 12 bytes each, hence offset 24.
    std::memcpy(a + 24, &white, 4);
    std::memcpy(b + 24, &white, 4);
  }
  RenderItem item;
  item.primitiveType = platform::gfx::D3DPT_LINELIST;
  item.vertexData = vertices;
  item.freeAfterFrame = 1;
  item.vertexCount = 8;
  item.primitiveCount = 4;
  item.vertexFormat = kPortalVertexFormat;
  item.stride = kPortalVertexStride;
  std::memcpy(item.centre, &eye, sizeof(item.centre));
  // The current layer is saved and put back, since this runs in the middle of culling and the
  // caller's layer should not change.
  const int32_t level = m_pRenderer->Queue().CurrentLayer();
  SetLevel(m_BaseLevel + 4);
  m_pRenderer->PushWorldMatrix(CBRG_Matrix());
  m_pRenderer->Submit(item);
  SetLevel(level);
}

void CBRG_PortalScene::NarrowFrustum(const ScenePortal& portal, const CBRG_Frustum& parent, CBRG_Frustum* out,
                                     V3 corners[4]) const {
  V3 v[4];
  for (int k = 0; k < 4; ++k) TransformPoint(&v[k], m_TraversalView, portal.corners[k]);
  V3 mn = v[0], mx = v[0];
  // The bounds are taken over view-space x, y and z. A rotated opening therefore yields an upright
  // rectangle that encloses it, so the narrowed volume may let through slightly more than the
  // opening shows.
  for (const V3& p : v) {
    mn = V3{std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
    mx = V3{std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
  }
  // The opening's plane in view space gives each rectangle corner its depth.
  V3 n = V3::Cross(v[0] - v[1], v[2] - v[1]);
  const float nd = V3::Dot(n, v[0]);
  auto at = [&](float x, float y) {
    float z = (mn.z + mx.z) * 0.5f;
    // Solves the plane equation for z. For an upright opening running from x = -100 at depth 400
    // to x = 100 at depth 600, the corners get depths 400 and 600 and the middle gets 500. If the
    // plane runs along the view direction no single depth exists, and the middle of the range is
    // used.
    if (std::fabs(n.z) > 1e-6f) z = (nd - n.x * x - n.y * y) / n.z;
    return V3{x, y, z};
  };
  const V3 A = at(mn.x, mx.y), B = at(mx.x, mx.y), C = at(mx.x, mn.y), D = at(mn.x, mn.y);
  corners[0] = A;
  corners[1] = B;
  corners[2] = C;
  corners[3] = D;
  const bool flat = mx.x - mn.x <= 0.0f;
  const V3 inside = at((mn.x + mx.x) * 0.5f, (mn.y + mx.y) * 0.5f);
  auto plane = [&](const V3& p, const V3& q) {
    V3 normal = V3::Cross(p, q);  // through the eye at the origin
    if (normal.LengthSq() > 0.0f) normal.Normalize();
    // The cross product's sign depends on the order of the points, so the normal is turned towards
    // the middle of the opening. View planes thus face inward.
    if (V3::Dot(normal, inside) < 0.0f) normal = -normal;
    return CBRG_Plane{normal.x, normal.y, normal.z, 0.0f};
  };
  CBRG_Plane fresh[4];
  fresh[CBRG_Frustum::kLeft] = plane(D, A);
  fresh[CBRG_Frustum::kRight] = plane(B, C);
  // In an opening of zero width A and B coincide and their cross product would vanish; a second
  // point 10 units to the side still gives a plane.
  fresh[CBRG_Frustum::kTop] = plane(A, flat ? A + V3{10.0f, 0.0f, 0.0f} : B);
  fresh[CBRG_Frustum::kBottom] = plane(C, flat ? C + V3{10.0f, 0.0f, 0.0f} : D);
  *out = parent;
  // Only the four side planes are replaced; the rest stay as copied from the parent.
  for (int i = 0; i < 4; ++i) {
    const CBRG_Plane& N = fresh[i];
    const CBRG_Plane& P = parent.ViewPlane(i);
    CBRG_Plane chosen = N;
    if (i == CBRG_Frustum::kLeft || i == CBRG_Frustum::kRight) {
      const bool nLow = N.c < 0.00001f, pLow = P.c < 0.00001f;
      // The tighter of the two planes is kept, so the volume cannot widen from portal to portal.
      // The sign of c tells on which side of the view axis the plane lies. For left planes, a
      // parent of (0.707, 0, 0.707) loses to a new (0.894, 0, -0.447), which lies beyond the axis.
      if (nLow != pLow) {
        chosen = nLow ? N : P;
      } else if (!nLow) {
        // Both planes lie on their own side of the axis, so the larger |a| is closer to it: 0.894
        // beats 0.707. Beyond the axis, in the next branch, the order is reversed and the smaller
        // |a| is tighter.
        chosen = std::fabs(N.a) < std::fabs(P.a) ? P : N;
      } else {
        chosen = std::fabs(N.a) > std::fabs(P.a) ? P : N;
      }
    } else {
      chosen = std::fabs(N.b) < std::fabs(P.b) ? P : N;
    }
    out->SetViewPlane(i, chosen);
    // World plane: the inward view plane carried back through the view matrix, facing out.
    const CBRG_Matrix& m = m_TraversalView;
    const V3 q{chosen.a * m.m[0][0] + chosen.b * m.m[0][1] + chosen.c * m.m[0][2],
               chosen.a * m.m[1][0] + chosen.b * m.m[1][1] + chosen.c * m.m[1][2],
               chosen.a * m.m[2][0] + chosen.b * m.m[2][1] + chosen.c * m.m[2][2]};
    // Row 3 of the view matrix is its translation, which moves into d. With a translation of (0,
    // 0, 5), the view plane (0, 0, 1, 0) is stored as the world plane (0, 0, -1, -5).
    const float d = chosen.a * m.m[3][0] + chosen.b * m.m[3][1] + chosen.c * m.m[3][2] + chosen.d;
    out->SetWorldPlane(i, CBRG_Plane{-q.x, -q.y, -q.z, -d});
  }
  (void)PlaneValue;
}

// ---- Render ---------------------------------------------------------------------------------

void CBRG_PortalScene::Render() {
  if (m_pRenderer == nullptr) return;
  // Runs again after Cull, so the layers get the shelter state and the smoothed colours of this
  // pass.
  SetupRenderStates();
  const int32_t b = m_BaseLevel;
  SetLevel(b);
  const float now = m_pHost != nullptr ? m_pHost->WorldTime() : 0.0f;
  CBRG_Sky* sky = m_pHost != nullptr ? m_pHost->WorldSky() : nullptr;
  const bool drawSky = m_OutsideVisible != 0 && m_Options.skyOn != 0 && m_Reflection == 0 && sky != nullptr &&
                       sky->Loaded() != 0;
  // A sky was obtained through the host, so m_pHost needs no further check inside this block.
  if (drawSky) {
    const V3 forward = m_CameraMatrix.GetRow(2);
    const V3 sunAt = sky->SunMatrix().GetRow(1) * 1000.0f;
    const V3 moonAt = sky->MoonMatrix().GetRow(1) * 1000.0f;
    SkyParams params;
    params.sunShown = TestSunFlare(m_CameraPosition, forward, sunAt.y, sunAt.z);
    params.moonShown = TestMoonFlare(m_CameraPosition, forward, moonAt.y, moonAt.z);
    params.sunAngle = m_pHost->WorldSunRotation();
    params.moonAngle = params.sunAngle + 3.14159265f;
    params.zenith = PackColour(TrackColour(m_pHost, 2));
    params.ring1 = PackColour(TrackColour(m_pHost, 3));
    params.ring2 = PackColour(TrackColour(m_pHost, 4));
    params.ring3 = PackColour(TrackColour(m_pHost, 5));
    params.fog = PackColour(TrackColour(m_pHost, 6));
    params.weather = m_Version >= 14 ? PackColour(TrackColour(m_pHost, 8)) : 0xFFE0E0E0u;
    params.timeOfDay = GetTimeOfDay();
    params.time = now;
    sky->Update(params);
    sky->Render(m_CullPosition, 0);
    SetLevel(b + 4);
    sky->RenderSunFlare(m_CameraPosition, now);
  }
  CBRG_StateCache& states = m_pRenderer->StateCache();
  // Light slots: the kind with sky keeps the sun and moon in slots 0 and 1.
  const uint32_t firstSlot = m_Enclosed != 0 ? 0 : 2;
  SceneLight* chosen[8] = {};
  const float step = m_pHost != nullptr ? m_pHost->WorldFrameStep() : 0.0f;
  // The slots are switched off first, so that a light chosen for an earlier pass does not keep
  // shining when fewer are selected now. That leaves up to six scene lights under a sky and eight
  // in an enclosed scene.
  for (uint32_t s = firstSlot; s < 8; ++s) states.LightEnable(s, 0);
  const uint32_t count = m_LightSelector.SelectActive(chosen, 8 - firstSlot, now, step);
  for (uint32_t i = 0; i < count; ++i) {
    const SceneLight& l = *chosen[i];
    platform::gfx::D3DLIGHT9 light{};
    light.Type = static_cast<platform::gfx::D3DLIGHTTYPE>(l.m_Type);
    light.Diffuse = {l.m_Diffuse.r, l.m_Diffuse.g, l.m_Diffuse.b, l.m_Diffuse.a};
    light.Specular = {l.m_Specular.r, l.m_Specular.g, l.m_Specular.b, l.m_Specular.a};
    light.Ambient = {l.m_Ambient.r, l.m_Ambient.g, l.m_Ambient.b, l.m_Ambient.a};
    light.Position = {l.m_Position.x, l.m_Position.y, l.m_Position.z};
    light.Direction = {l.m_Direction.x, l.m_Direction.y, l.m_Direction.z};
    light.Range = l.m_Range;
    light.Falloff = l.m_Falloff;
    light.Attenuation0 = l.m_Attenuation0;
    light.Attenuation1 = l.m_Attenuation1;
    light.Attenuation2 = l.m_Attenuation2;
    light.Theta = l.m_Theta;
    light.Phi = l.m_Phi;
    states.SetLight(firstSlot + i, light);
    states.LightEnable(firstSlot + i, 1);
  }

  SetLevel(b + 2);
  m_pRenderer->PushWorldMatrix(CBRG_Matrix());
  // The end of the fade, 1000 units short of the view distance: 9000 for the default of 10000.
  const float e = (m_pHost != nullptr ? m_pHost->WorldViewDistance() : 10000.0f) - 1000.0f;
  const V3 camera = m_CameraPosition;
  m_Counts.terrain = 0;
  for (CBRG_GrowArray* list : {&m_VisibleOpaque, &m_VisibleBlended}) {
    const float share = list == &m_VisibleOpaque ? 0.013f : 0.015f;
    for (uint32_t i = 0; i < list->m_Count; ++i) {
      auto* brush = static_cast<SceneBrush*>(list->m_pItems[i]);
      // Cleared before the size test below can skip the brush, so that it can be found again by
      // the next cull.
      brush->drawn = 0;
      const float d = (brush->centre - camera).FastLength();
      // Beyond 5000 units, brushes too small for their distance are dropped. At 10000 an opaque
      // brush needs a radius of at least 130 and a blended one 150.
      if (d > 5000.0f && d * share > brush->radius) continue;
      ++m_Counts.terrain;
      const int32_t raised = (brush->flags & kBrushRaised) != 0 ? b + 4 : b + 2;
      // Brushes with more than one texture, or with either flag, are submitted whole at any
      // distance; the fade item replaces the remaining ones near the end of the view.
      if (brush->item.textures.textureCount > 1 || (brush->flags & (kBrushNeverFaded | kBrushOverride)) != 0) {
        if ((brush->flags & kBrushOverride) != 0) {
          SetLevel((brush->flags & kBrushOverrideRaised) != 0 ? b + 2 : b + 1);
          m_pRenderer->SetOverrideShader(m_pLightmapShader);
        } else {
          SetLevel(raised);
          m_pRenderer->SetOverrideShader(nullptr);
        }
        m_pRenderer->Submit(brush->item);
      } else if (e - 4000.0f > d + brush->radius || brush->half.y < 500.0f) {
        m_pRenderer->SetOverrideShader(nullptr);
        SetLevel(raised);
        m_pRenderer->Submit(brush->item);
      } else {
        m_pRenderer->SetOverrideShader(nullptr);
        SetLevel(b + 2);
        CBRG_Matrix fade(0);
        fade.m[0][0] = 0.0f;
        fade.m[2][0] = 0.0005f;  // u from the view depth
        // Together with the scale above, u runs from 0 at depth e - 2000 to 1 at depth e: with e =
        // 9000, depth 7000 gives 0, 8000 gives 0.5 and 9000 gives 1.
        fade.m[3][0] = -0.0005f * (e - 2000.0f);
        fade.m[3][3] = 1.0f;
        m_pRenderer->PushTextureMatrix(1, fade);
        m_pRenderer->Submit(brush->fade);
        // Puts the identity back for stage 1, so items submitted later are not affected by the
        // fade.
        m_pRenderer->PushTextureMatrix(1, CBRG_Matrix());
      }
    }
  }
  m_pRenderer->SetOverrideShader(nullptr);
  if (m_OutsideVisible == 0) {
    // With no outside cell in view, the sun direction sent by SetupRenderStates is replaced with
    // the steep default, so shadows indoors do not follow the sun.
    m_ShadowDirection = V3{0.0f, -1.0f, 0.1f};
    if (m_pHost != nullptr) m_pHost->SetWorldShadowDirection(m_ShadowDirection);
  } else if (m_Reflection == 0 && sky != nullptr && sky->Loaded() != 0) {
    SetLevel(b);
    sky->RenderFog(m_CameraPosition);
  }
  // The sky fog may have switched to the base layer, so the layer for objects and billboards is
  // selected again.
  SetLevel(b + 2);
  RenderVisibleObjects();
  SubmitBillboardBatches();
}
