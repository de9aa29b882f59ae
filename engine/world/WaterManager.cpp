/*
 * Keeps water meshes as world-space surfaces and takes the nearest visible one, m_pCurrent, as the
 * water that heights, ray tests, ripples and the reflection refer to. Water nodes flag their
 * surfaces through MarkVisible; Render reads and clears the flags, sorts the flagged surfaces,
 * picks m_pCurrent and draws the reflection, and RenderRipples draws the same list. Queries
 * therefore answer for the choice made by the last Render and find no water before the first one.
 * ApplyMode copies the target texture into each surface's draw item, so it has to run again after
 * the targets or the mode change.
 */
#include "engine/world/WaterManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/StableSort.h"
#include "engine/mesh/Model.h"
#include "engine/world/GOManager.h"
#include "engine/world/LODModelManager.h"
#include "engine/world/Scene.h"
#include "engine/world/WaterNode.h"
#include "engine/world/WorldHost.h"
#include "platform/gfx/Gfx.h"
#include "renderer/Renderer.h"

namespace gfx = platform::gfx;
using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

constexpr uint32_t kFadeFormat = 580;
constexpr uint16_t kReflectStageShader = 13;

// Height of the triangle at p's x and z, false when p lies outside it seen from above.
bool HeightAt(const CBRG_Vector3& p, const StandardVertex& a, const StandardVertex& b, const StandardVertex& c,
              float* y) {
  // Barycentric test in the x-z plane, then the height of the triangle at p.
  const float x0 = a.position[0], z0 = a.position[2];
  const float e1x = b.position[0] - x0, e1z = b.position[2] - z0;
  const float e2x = c.position[0] - x0, e2z = c.position[2] - z0;
  const float det = e1x * e2z - e2x * e1z;
  // A determinant near zero means a degenerate triangle or one standing on edge when seen from
  // above, which has no single height and would divide by zero.
  if (std::fabs(det) < 1e-12f) return false;
  const float px = p.x - x0, pz = p.z - z0;
  // Dividing by the signed determinant makes the test work for both windings. With a at (0, 0), b
  // at (4, 0), c at (0, 4) and p at (1, 1), det is 16 and u and v are both 0.25, so p is inside;
  // heights 0, 8 and 0 then give y = 2.
  const float u = (px * e2z - e2x * pz) / det;
  const float v = (e1x * pz - px * e1z) / det;
  if (u < 0.0f || v < 0.0f || u + v > 1.0f) return false;
  *y = a.position[1] + u * (b.position[1] - a.position[1]) + v * (c.position[1] - a.position[1]);
  return true;
}

}  // namespace

// The node keeps a plain pointer back to its surface. It stays valid because a surface can't be
// copied and the manager holds each one by unique_ptr, so a growing list never moves it.
WaterSurface::WaterSurface() : node(std::make_unique<CBRG_WaterNode>()) { node->m_pSurface = this; }
// Defined here and not in the header because destroying the unique_ptr needs the full type of the
// node.
WaterSurface::~WaterSurface() = default;

// Builds the ripple pool and the parts of the fade quad that never change; nothing here needs the
// renderer, which arrives with Init.
CBRG_WaterManager::CBRG_WaterManager() : m_pRipples(std::make_unique<WaterRipple[]>(kRipples)) {
  // The array owns the ripples and the lists only link them, so neither list may delete its nodes.
  m_FreeRipples.SetOwns(false);
  m_LiveRipples.SetOwns(false);
  for (int32_t i = 0; i < kRipples; ++i) m_FreeRipples.PushBack(&m_pRipples[i]);
  // Two screen triangles over the 256 x 256 target.
  const float corners[6][2] = {{0, 0}, {256, 0}, {0, 256}, {0, 256}, {256, 0}, {256, 256}};
  for (int v = 0; v < 6; ++v) {
    FadeVertex& out = m_FadeQuad[v];
    out.x = corners[v][0];
    out.y = corners[v][1];
    // The vertices are already in screen space, so depth and rhw are constants and no matrix
    // applies to them. Both coordinate pairs run from 0 to 1 across the target, 256 / 256 being 1.
    out.z = 1.0f;
    out.rhw = 1.0f;
    out.colour = 0xFFFFFFFF;
    out.uv0[0] = out.uv1[0] = corners[v][0] / 256.0f;
    out.uv0[1] = out.uv1[1] = corners[v][1] / 256.0f;
  }
}

// Release fills the free list again through ClearWaters, so the lists are emptied after it and not
// before.
CBRG_WaterManager::~CBRG_WaterManager() {
  Release();
  m_FreeRipples.Clear();
  m_LiveRipples.Clear();
}

// Fails only without a renderer. A ripple batch that can't be created is left null, and the code
// that draws ripples tests for that. The reflection targets are not made here but on the first
// SetReflectionMode that asks for them.
HRESULT CBRG_WaterManager::Init(IBRG_WorldHost* host) {
  m_pHost = host;
  m_pRenderer = host != nullptr ? host->WorldRenderer() : nullptr;
  if (m_pRenderer == nullptr) return E_FAIL;
  auto batch = std::make_unique<CBRG_QuadBatch>();
  batch->m_pRenderer = m_pRenderer;
  if (platform::Succeeded(batch->Create("ripple.dds", "alphaNoZ.ush", 0, kRippleQuads))) m_pRippleBatch = std::move(batch);
  CBRG_UserShaderCache& shaders = m_pRenderer->UserShaderCache();
  m_pBumpShader = shaders.Acquire("embmwave.ush");
  m_pReflectShader = shaders.Acquire("waterref.ush");
  m_pFadeShader = shaders.Acquire("fade.ush");
  m_pFadeTexture = m_pRenderer->TextureManager().FindOrLoad("Fade.dds", 5, 1, 0, 0);
  m_pBumpTexture = m_pRenderer->TextureManager().FindOrLoad("bumpwave.dds", 5, 1, 0, 0);
  // The item points at m_FadeQuad inside this object, which holds because the manager can't be
  // copied. Its texture slots stay empty until CreateTargets fills them.
  m_FadeItem = RenderItem{};
  m_FadeItem.primitiveType = gfx::D3DPT_TRIANGLELIST;
  m_FadeItem.vertexData = m_FadeQuad;
  m_FadeItem.vertexCount = 6;
  m_FadeItem.primitiveCount = 2;
  m_FadeItem.vertexFormat = static_cast<int32_t>(kFadeFormat);
  m_FadeItem.stride = static_cast<int32_t>(sizeof(FadeVertex));
  m_FadeItem.userShader = m_pFadeShader;
  m_Enabled = 1;
  return S_OK;
}

// Drops old targets first, so it can be called again at any time. On failure the fade item is left
// without textures, and callers turn the mode off.
HRESULT CBRG_WaterManager::CreateTargets() {
  if (m_pRenderer == nullptr) return E_FAIL;
  ReleaseTargets();
  if (platform::Failed(m_Targets.Create(m_pRenderer, "$BRG$WaterRen", "$BRG$WaterRenTemp", kTargetSize, 0xFF000000))) {
    return E_FAIL;
  }
  m_FadeItem.textures = TextureSlots{};
  // The fade pass reads the temporary target, where the mirrored scene was drawn, together with
  // the fade texture, and writes the main target.
  m_FadeItem.textures.textures[0] = m_Targets.Texture(CBRG_TargetTextures::kTemp);
  m_FadeItem.textures.textures[1] = m_pFadeTexture;
  m_FadeItem.textures.textureCount = 2;
  return S_OK;
}

void CBRG_WaterManager::ReleaseTargets() {
  // The fade item borrows the temporary target's texture, so its slots are emptied before that
  // texture goes away.
  m_FadeItem.textures = TextureSlots{};
  m_Targets.Release(m_pRenderer);
}

// Rebuilds the surface's draw item from the mesh's own item each time, so nothing set for one mode
// is left over in the other. The vertices are replaced by the world-space copy, and the buffer is
// cleared because it belongs to the mesh's untransformed data.
void CBRG_WaterManager::ApplyMode(WaterSurface* surface) {
  if (surface->mesh == nullptr) return;
  RenderItem& item = surface->object.m_Item;
  item = surface->mesh->m_Item;
  item.vertexData = surface->vertices.data();
  item.buffer = nullptr;
  if (m_ReflectionMode != kOff && m_Targets.Exist()) {
    item.textures.textures[1] = m_Targets.Texture(CBRG_TargetTextures::kMain);
    item.textures.animated[1] = nullptr;
    item.textures.textureCount = 2;
    item.userShader = m_pReflectShader;
    item.stageShader = kReflectStageShader;
  } else {
    item.textures.textures[1] = nullptr;
    // Keeps at most the base texture: a count of 3 becomes 1, and an untextured mesh stays at 0.
    item.textures.textureCount = std::min<uint16_t>(item.textures.textureCount, 1);
  }
}

// The targets are made or released before the surfaces are updated, because ApplyMode looks at
// whether they exist. If they can't be made, the mode falls back to kOff and the surfaces draw
// with their plain textures.
void CBRG_WaterManager::SetReflectionMode(int32_t mode) {
  const bool hardware =
      m_pRenderer != nullptr && (m_pRenderer->Caps().DevCaps & gfx::D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
  if (!hardware) {
    m_ReflectionMode = kOff;
    return;
  }
  m_ReflectionMode = mode != kOff ? kReflection : kOff;
  if (m_ReflectionMode == kReflection) {
    if (!m_Targets.Exist() && platform::Failed(CreateTargets())) m_ReflectionMode = kOff;
  } else {
    ReleaseTargets();
  }
  for (const auto& surface : m_Surfaces) ApplyMode(surface.get());
}

// Counterpart of ReleaseTargets, which leaves m_ReflectionMode alone, so the wanted mode survives
// the loss of the targets. The surfaces are updated even on failure, since their items may still
// name the old texture.
void CBRG_WaterManager::RestoreTargets() {
  if (m_ReflectionMode == kOff || m_Targets.Exist()) return;
  if (platform::Failed(CreateTargets())) m_ReflectionMode = kOff;
  for (const auto& surface : m_Surfaces) ApplyMode(surface.get());
}

// The surface keeps a pointer to the mesh, not a copy, and ApplyMode reads it again on later mode
// changes, so the mesh must outlive the surface. Nothing is added to the list or the scene when a
// check fails.
HRESULT CBRG_WaterManager::AddSurfaceMesh(CBRG_SceneObject* object, const CBRG_Mesh& mesh, CBRG_Scene* scene) {
  const StandardVertex* source = mesh.Vertices();
  const int32_t vertexCount = mesh.m_VertexCount;
  const int32_t indexCount = mesh.m_IndexCount;
  // A surface needs a whole triangle and indices inside its vertices.
  if (object == nullptr || source == nullptr || mesh.m_pIndices == nullptr || indexCount < 3 || vertexCount <= 0) {
    return E_FAIL;
  }
  // Later code, such as the plane and VerticalHit, indexes the vertices without checks and relies
  // on this loop.
  for (int32_t i = 0; i < indexCount; ++i) {
    if (mesh.m_pIndices[i] >= vertexCount) return E_FAIL;
  }
  auto surface = std::make_unique<WaterSurface>();
  surface->sceneObject = object;
  surface->mesh = &mesh;
  const CBRG_Matrix& world = object->m_World;
  // The box starts inside out, so the first vertex sets both corners.
  CBRG_Vector3 low{FLT_MAX, FLT_MAX, FLT_MAX}, high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  surface->vertices.assign(source, source + vertexCount);
  for (StandardVertex& v : surface->vertices) {
    CBRG_Vector3 p;
    TransformPoint(&p, world, CBRG_Vector3{v.position[0], v.position[1], v.position[2]});
    v.position[0] = p.x;
    v.position[1] = p.y;
    v.position[2] = p.z;
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  const CBRG_Vector3 half = (high - low) * 0.5f;
  const CBRG_Vector3 centre = low + half;
  surface->centre[0] = centre.x;
  surface->centre[1] = centre.y;
  surface->centre[2] = centre.z;
  surface->indices.assign(mesh.m_pIndices, mesh.m_pIndices + indexCount);
  surface->tree.Build(surface->vertices, surface->indices);
  auto at = [&](uint32_t k) {
    const StandardVertex& v = surface->vertices[surface->indices[k]];
    return CBRG_Vector3{v.position[0], v.position[1], v.position[2]};
  };
  // The first triangle is read backwards, from index 2 to index 0, which decides the side the
  // normal points to. The plane comes from this triangle alone, so it describes the whole surface
  // only when the mesh is flat.
  const CBRG_Vector3 a = at(2), b = at(1), c = at(0);
  CBRG_Vector3 n;
  TriangleNormal(a, b, c, &n);
  surface->normal[0] = n.x;
  surface->normal[1] = n.y;
  surface->normal[2] = n.z;
  // For an upward normal (0, 1, 0) and a point at height 12 this gives d = -12, and GetWaterHeight
  // then returns 12.
  surface->d = -(n.x * a.x + n.y * a.y + n.z * a.z);
  CBRG_WaterNode& node = *surface->node;
  node.m_Centre = centre;
  node.m_HalfExtents = half;
  // Half extents of 100, 5 and 60 give a radius of 170, well past the box's corner at about 117.
  node.m_Radius = std::max({half.x, half.y, half.z}) * 1.7f;
  // The vertices are in world space already; the object's matrix here would apply the transform
  // twice.
  node.m_World.SetIdentity();
  ApplyMode(surface.get());
  if (scene != nullptr) {
    // The scene is handed the node's bare address, and ClearWaters uses m_pScene to take it out
    // again. One scene is remembered, so all surfaces alive together have to be in the same one.
    scene->AddObject(&node);
    m_pScene = scene;
  }
  m_Surfaces.push_back(std::move(surface));
  return S_OK;
}

// Takes the first mesh of the first detail level. The result of AddSurfaceMesh is dropped, so an
// unusable mesh just adds no water.
void CBRG_WaterManager::AddSurface(CBRG_SceneObject* object) {
  auto* node = dynamic_cast<CBRG_GONode*>(object);
  if (node == nullptr || node->m_pLOD == nullptr || node->m_pLOD->levelCount <= 0) return;
  const CBRG_Model* model = node->m_pLOD->levels[0];
  if (model == nullptr || model->m_pMeshes == nullptr || model->m_MeshCount <= 0) return;
  AddSurfaceMesh(object, model->m_pMeshes[0], m_pHost != nullptr ? m_pHost->WorldScene() : nullptr);
}

float CBRG_WaterManager::GetWaterHeight() const { return m_pCurrent != nullptr ? -m_pCurrent->d : 0.0f; }

// Measures from the point to each candidate triangle along the vertical and keeps the smallest
// distance that is not behind the point. For a point at 10 under water at 12, sign 1 gives a hit
// at 2, while sign -1 gives -2 and is rejected.
float CBRG_WaterManager::VerticalHit(const CBRG_Vector3& point, float sign, float reach) const {
  m_LastTested = 0;
  if (m_pCurrent == nullptr) return -1.0f;
  const WaterSurface& s = *m_pCurrent;
  float best = -1.0f;
  auto test = [&](uint32_t t) {
    ++m_LastTested;
    const size_t k = static_cast<size_t>(t) * 3;
    float y = 0.0f;
    if (!HeightAt(point, s.vertices[s.indices[k]], s.vertices[s.indices[k + 1]], s.vertices[s.indices[k + 2]], &y)) {
      return;
    }
    const float hit = (y - point.y) * sign;
    // A negative best means nothing was found yet, so a distance of exactly 0 still counts as a
    // hit.
    if (hit >= 0.0f && hit <= reach && (best < 0.0f || hit < best)) best = hit;
  };
  if (!s.tree.Empty()) {
    s.tree.Query(point.x, point.z, test);
  } else {
    // Without a tree each whole triangle is tested; one or two indices left over at the end are
    // ignored.
    for (size_t k = 0; k + 2 < s.indices.size(); k += 3) test(static_cast<uint32_t>(k / 3));
  }
  return best;
}

// The distance is written only on a hit, so callers must test the result before using it.
int32_t CBRG_WaterManager::RayTestWater(const CBRG_Vector3& point, float* distance) const {
  const float best = VerticalHit(point, 1.0f, kRayReach);
  if (best < 0.0f) return 0;
  if (distance != nullptr) *distance = best;
  return 1;
}

int32_t CBRG_WaterManager::RayTestWaterBelow(const CBRG_Vector3& point, float reach, float* distance) const {
  const float best = VerticalHit(point, -1.0f, reach);
  if (best < 0.0f) return 0;
  if (distance != nullptr) *distance = best;
  return 1;
}

// The first test finds the water above the point, the second limits the depth: with maxDepth 50 a
// point 30 under the surface makes a ripple and one exactly 50 under does not. When the pool is
// used up the ripple is silently dropped.
void CBRG_WaterManager::AddRipple(const CBRG_Vector3& point, float maxDepth, float size) {
  float distance = 0.0f;
  if (m_pCurrent == nullptr || RayTestWater(point, &distance) == 0) return;
  const float h = point.y + distance;
  if (!(point.y + maxDepth > h)) return;
  auto* ripple = static_cast<WaterRipple*>(m_FreeRipples.First());
  if (ripple == nullptr) return;
  m_FreeRipples.Remove(ripple);
  m_LiveRipples.PushBack(ripple);
  ripple->start = m_pHost != nullptr ? m_pHost->WorldTime() : 0.0f;
  ripple->centre[0] = point.x;
  // Lifted slightly so the quad does not lie in the same plane as the water.
  ripple->centre[1] = h + 0.05f;
  ripple->centre[2] = point.z;
  ripple->size = size;
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    QuadVertex& v = ripple->quad[k];
    // All four corners start at the centre. Render spreads x and z as the ripple ages and leaves y
    // as set here.
    std::copy(ripple->centre, ripple->centre + 3, v.position);
    v.normal[0] = v.normal[2] = 0.0f;
    v.normal[1] = 1.0f;
    v.colour = 0xFFFFFFFF;
    v.uv[0] = uv[k][0];
    v.uv[1] = uv[k][1];
  }
}

void CBRG_WaterManager::Render() {
  const float now = m_pHost != nullptr ? m_pHost->WorldTime() : 0.0f;
  if (m_pRippleBatch != nullptr) {
    m_pRippleBatch->Clear();
    for (CBRG_ListNode* node = m_LiveRipples.First(); node != nullptr;) {
      auto* ripple = static_cast<WaterRipple*>(node);
      // The next node is read first, because moving an expired ripple to the free list changes its
      // links.
      node = node->m_pNext;
      const float age = now - ripple->start;
      const bool small = ripple->size < 2.0f;
      const float lifetime = small ? 1.25f : 2.5f;
      if (age > lifetime) {
        m_LiveRipples.Remove(ripple);
        m_FreeRipples.PushBack(ripple);
        continue;
      }
      // A small ripple ends after 1.25 at alpha 0.25, a large one fades to 0 at 2.5. Every
      // ripple's half width grows by 9 per unit of time, so one of size 0 is 18 wide at age 1.
      const float alpha = small ? 1.0f - 0.6f * age : 1.0f - 0.4f * age;
      const float w = ripple->size + 9.0f * age;
      const float dx[4] = {-w, w, w, -w}, dz[4] = {-w, -w, w, w};
      for (int k = 0; k < 4; ++k) {
        ripple->quad[k].position[0] = ripple->centre[0] + dx[k];
        ripple->quad[k].position[2] = ripple->centre[2] + dz[k];
      }
      m_pRippleBatch->AddQuad(ripple->quad, alpha);
    }
  }
  m_Visible.clear();
  const CBRG_Vector3 camera = m_pRenderer != nullptr ? m_pRenderer->ViewInverse().GetRow(3) : CBRG_Vector3{};
  for (const auto& surface : m_Surfaces) {
    if (surface->visible == 0) continue;
    // Clearing the flag means a surface has to be marked again before the next call to count as
    // visible.
    surface->visible = 0;
    const CBRG_Vector3 d{surface->centre[0] - camera.x, surface->centre[1] - camera.y, surface->centre[2] - camera.z};
    surface->distance = d.x * d.x + d.y * d.y + d.z * d.z;
    m_Visible.push_back(surface.get());
  }
  if (m_Visible.empty()) {
    // With nothing visible there is no current water: heights read 0, ray tests miss and AddRipple
    // does nothing.
    m_pCurrent = nullptr;
    return;
  }
  // A strict order; equal distances keep the surfaces' own order.
  StableSort(
      m_Visible.data(), m_Visible.data() + m_Visible.size(),
      [](const WaterSurface* a, const WaterSurface* b) { return a->distance < b->distance; }, m_SortScratch);
  m_pCurrent = m_Visible.front();
  if (m_Enabled != 0 && m_ReflectionMode != kOff && m_Targets.Exist()) DrawReflection();
}

// Draws the scene mirrored in the current surface's plane into the temporary target, then blends
// that through the fade quad into the main target, which the surfaces sample. View, projection,
// viewport and clip plane are changed on the way and put back at the end for the main scene.
void CBRG_WaterManager::DrawReflection() {
  CBRG_Renderer& renderer = *m_pRenderer;
  gfx::Device* device = renderer.GetDevice();
  if (device == nullptr || m_pHost == nullptr) return;
  const CBRG_Matrix savedView = renderer.ViewMatrix();
  CBRG_Matrix savedProjection[CBRG_StateCache::kProjectionLevels];
  std::copy(std::begin(renderer.StateCache().m_Projection), std::end(renderer.StateCache().m_Projection),
            savedProjection);
  const float plane[4] = {m_pCurrent->normal[0], m_pCurrent->normal[1], m_pCurrent->normal[2], m_pCurrent->d};
  CBRG_Matrix mirror;
  MatrixReflect(&mirror, plane);
  // The mirror comes first in the product: a world point is reflected in the water plane and then
  // seen by the ordinary camera.
  CBRG_Matrix view = MatrixMultiply(mirror, savedView);
  renderer.SetProjection(60.0f * 3.14159265f / 180.0f, 5.0f, 70000.0f);
  if (platform::Failed(renderer.SetRenderTarget(m_Targets.Target(CBRG_TargetTextures::kTemp)))) return;
  // Only the side the normal points to is kept. Without the clip plane, things under the water
  // would be mirrored up into the reflection.
  device->SetClipPlane(0, plane);
  device->SetRenderState(gfx::D3DRS_CLIPPLANEENABLE, 1);
  view.m[3][1] += 55.2f;
  m_pHost->WorldRenderSceneView(view);
  gfx::D3DVIEWPORT9 viewport{0, 0, kTargetSize, kTargetSize, 0.0f, 1.0f};
  // A second target is needed because a texture can't be read while it is being drawn to.
  if (platform::Succeeded(renderer.SetRenderTarget(m_Targets.Target(CBRG_TargetTextures::kMain)))) {
    // The two targets share one depth surface: the mirrored scene's depths would hide the fade
    // quad wherever something was drawn.
    renderer.BeginFrame(0, gfx::D3DCLEAR_ZBUFFER);
    device->SetViewport(&viewport);
    renderer.Submit(m_FadeItem);
    renderer.EndFrame(m_pHost->WorldTime());
  }
  renderer.RestoreRenderTarget();
  device->SetViewport(&renderer.Viewport());
  std::copy(std::begin(savedProjection), std::end(savedProjection), renderer.StateCache().m_Projection);
  renderer.SetProjectionMatrix(savedProjection[0], 0);
  // Left on, the clip plane would also cut the main scene at the water level.
  device->SetRenderState(gfx::D3DRS_CLIPPLANEENABLE, 0);
  renderer.SetViewMatrix(savedView);
}

// Draws from the list Render built, so it must follow Render in the same frame with no ClearWaters
// between them. With no visible surface the ripples are skipped too.
void CBRG_WaterManager::RenderRipples() {
  if (m_pCurrent == nullptr || m_pRenderer == nullptr) return;
  CBRG_Renderer& renderer = *m_pRenderer;
  const CBRG_Matrix identity;
  renderer.PushWorldMatrix(identity);
  if (m_ReflectionMode != kOff && m_Targets.Exist()) {
    CBRG_Matrix bias;
    // Turns projected positions into texture coordinates: x from -1..1 to 0..1, and y flipped, so
    // that 1 at the top of the screen becomes 0 at the top of the texture.
    bias.SetScale(0.5f, -0.5f, 1.0f);
    bias.m[3][0] = 0.5f;
    bias.m[3][1] = 0.5f;
    CBRG_Matrix projective = MatrixMultiply(renderer.StateCache().m_Projection[0], bias);
    projective.PreScale(0.9995f, 0.9995f, 1.0f);
    // Stage 1 matches the slot where ApplyMode puts the reflection texture.
    renderer.PushTextureMatrix(1, projective);
  } else {
    renderer.PushTextureMatrix(0, identity);
  }
  for (WaterSurface* surface : m_Visible) renderer.SubmitObject(&surface->object);
  // Ripples go last, over the water they lie on.
  if (m_pRippleBatch != nullptr) m_pRippleBatch->Submit();
}

// The order matters: nodes leave the scene before the surfaces that own them are destroyed, and
// m_Visible and m_pCurrent, which point into those surfaces, are emptied with them. Both ripple
// lists are cleared before the refill, so no ripple is linked twice.
void CBRG_WaterManager::ClearWaters() {
  m_LiveRipples.Clear();
  m_FreeRipples.Clear();
  for (int32_t i = 0; i < kRipples; ++i) m_FreeRipples.PushBack(&m_pRipples[i]);
  for (const auto& surface : m_Surfaces) {
    if (m_pScene != nullptr) m_pScene->RemoveObject(surface->node.get());
    surface->object.m_Item = RenderItem{};
  }
  m_Surfaces.clear();
  m_Visible.clear();
  m_pScene = nullptr;
  m_pCurrent = nullptr;
}

// Can run more than once, as it does when the destructor follows an explicit call: each pointer is
// set to null once its resource is given back.
void CBRG_WaterManager::Release() {
  ClearWaters();
  if (m_pRippleBatch != nullptr) m_pRippleBatch->Free();
  m_pRippleBatch.reset();
  if (m_pRenderer != nullptr) {
    for (CBRG_UserShader** shader : {&m_pBumpShader, &m_pReflectShader, &m_pFadeShader}) {
      if (*shader != nullptr) m_pRenderer->UserShaderCache().Release(*shader);
      *shader = nullptr;
    }
    for (TextureRecord** texture : {&m_pFadeTexture, &m_pBumpTexture}) {
      if (*texture != nullptr) m_pRenderer->TextureManager().Release(*texture);
      *texture = nullptr;
    }
  }
  ReleaseTargets();
  m_Enabled = 0;
}
