// Terrain visibility and drawing: the level-of-detail index tables, the terrain buffers, the
// visibility pass over patches and their objects, the tiled and layered drawing paths, render
// states, fog colour and device release and restore.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/StableSort.h"
#include "foundation/MathLib.h"
#include "engine/world/FogManager.h"
#include "engine/world/LandscapeScene.h"
#include "engine/world/Sky.h"
#include "engine/world/TimeOfDayKeys.h"
#include "renderer/Renderer.h"
#include "renderer/Shader.h"
#include "renderer/UserShader.h"
#include "renderer/UserShaderCache.h"

using namespace terrain;
using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// One shared set of triangle indices for a patch of 11 by 11 vertices, built once with three
// levels of detail laid end to end. Level 0 takes 200 triangles (600 indices), level 1 takes 120
// (360) and level 2 takes 80 (240), 1200 in all. BuildBuffers relies on these sizes when it copies
// the levels. Each level keeps all 40 edges of the patch border, so neighbours drawn at different
// levels still meet vertex to vertex.
struct IndexTables {
  uint16_t indices[CBRG_LandscapeScene::kIndexCount] = {};

  IndexTables() {
    int n = 0;
    // Grid points become vertex numbers as row times 11 plus column, so (1, 0) is 1 and (0, 1) is
    // 11. The lambda holds n by reference, which lets Strip take a copy of it and still append to
    // the same place.
    auto add = [&](int ai, int aj, int bi, int bj, int ci, int cj) {
      // Same winding as the first triangle (0, 1, 11) for every level.
      int cross = (bi - ai) * (cj - aj) - (bj - aj) * (ci - ai);
      // The first triangle has a cross product of +1, so a negative one means the opposite turn;
      // exchanging b and c reverses it without moving the triangle. Callers can therefore pass
      // corners in either turn.
      if (cross < 0) std::swap(bi, ci), std::swap(bj, cj);
      indices[n++] = static_cast<uint16_t>(aj * 11 + ai);
      indices[n++] = static_cast<uint16_t>(bj * 11 + bi);
      indices[n++] = static_cast<uint16_t>(cj * 11 + ci);
    };
    // Level 0: every cell, split as the height query splits it.
    for (int j = 0; j < 10; ++j) {
      for (int i = 0; i < 10; ++i) {
        // The diagonal alternates like a chessboard: cells with an even i + j are cut from (i + 1,
        // j) to (i, j + 1), odd ones from (i, j) to (i + 1, j + 1). Changing this without the
        // height query would make the drawn ground differ from the queried one.
        if (((i + j) & 1) == 0) {
          add(i, j, i + 1, j, i, j + 1);
          add(i + 1, j, i + 1, j + 1, i, j + 1);
        } else {
          add(i, j, i + 1, j + 1, i, j + 1);
          add(i, j, i + 1, j, i + 1, j + 1);
        }
      }
    }
    // Level 1: each 2 x 2 square fanned from its centre; border sides keep their middles.
    for (int b = 0; b < 5; ++b) {
      for (int a = 0; a < 5; ++a) {
        // Square (a, b) has its centre at an odd vertex, for example (1, 1) for the first and (9,
        // 9) for the last.
        int ci = 2 * a + 1, cj = 2 * b + 1;
        // Four corners plus at most two border middles fit easily. An inner square gives 4
        // triangles, a side square 5 and a corner square 6, which makes 25 x 4 + 20 = 120.
        int loop[12][2];
        int m = 0;
        auto corner = [&](int i, int j) { loop[m][0] = i, loop[m][1] = j, ++m; };
        corner(2 * a, 2 * b);
        // A middle is added only where the square touches the patch border. Dropping it there
        // would leave a long edge against the neighbour's two short ones and open a crack when the
        // middle vertex lies off the line.
        if (b == 0) corner(2 * a + 1, 0);
        corner(2 * a + 2, 2 * b);
        if (a == 4) corner(10, 2 * b + 1);
        corner(2 * a + 2, 2 * b + 2);
        if (b == 4) corner(2 * a + 1, 10);
        corner(2 * a, 2 * b + 2);
        if (a == 0) corner(0, 2 * b + 1);
        for (int k = 0; k < m; ++k) add(ci, cj, loop[k][0], loop[k][1], loop[(k + 1) % m][0], loop[(k + 1) % m][1]);
      }
    }
    // Level 2: the border ring, the ring at 1 and 9, the square of (3, 3) to (7, 7) and the
    // centre, each pair of neighbouring rings joined by a strip.
    std::vector<std::pair<int, int>> border = Ring(0, 10, 1);
    // This ring has 16 vertices and the square 4, so the strips give 40 + 16 and 16 + 4 triangles;
    // with the 4 of the centre fan that is 80.
    std::vector<std::pair<int, int>> inner = Ring(1, 9, 2);
    std::vector<std::pair<int, int>> square = Ring(3, 7, 4);
    Strip(border, inner, add);
    Strip(inner, square, add);
    for (size_t k = 0; k < square.size(); ++k) {
      const auto& p = square[k];
      const auto& q = square[(k + 1) % square.size()];
      add(5, 5, p.first, p.second, q.first, q.second);
    }
  }

  // The square ring from lo to hi in steps, clockwise from (lo, lo).
  static std::vector<std::pair<int, int>> Ring(int lo, int hi, int step) {
    std::vector<std::pair<int, int>> ring;
    // Each side stops one step short of its end, because the next side starts with that corner; no
    // vertex appears twice. Ring(3, 7, 4) gives (3, 3), (7, 3), (7, 7), (3, 7). The step has to
    // divide hi - lo for the sides to meet at the corners.
    for (int i = lo; i < hi; i += step) ring.emplace_back(i, lo);
    for (int j = lo; j < hi; j += step) ring.emplace_back(hi, j);
    for (int i = hi; i > lo; i -= step) ring.emplace_back(i, hi);
    for (int j = hi; j > lo; j -= step) ring.emplace_back(lo, j);
    return ring;
  }

  // Angle of a ring vertex around the centre (5, 5), measured from the (lo, lo) corner and growing
  // in the order Ring emits: (0, 0) gives 0, (10, 0) a quarter turn, and (0, 1), the last of the
  // border, just under a full turn. This makes rings with different vertex counts comparable.
  static double Angle(const std::pair<int, int>& p) {
    double a = std::atan2(static_cast<double>(p.second - 5), static_cast<double>(p.first - 5));
    double start = std::atan2(-1.0, -1.0);  // the rings start at the north-west corner
    a -= start;
    while (a < 0.0) a += 2.0 * 3.14159265358979;
    return a;
  }

  // Joins two rings around the centre, advancing on the one whose next vertex comes first.
  template <class Add>
  static void Strip(const std::vector<std::pair<int, int>>& outer, const std::vector<std::pair<int, int>>& inner, Add add) {
    // Each step emits one triangle and moves one of the two positions, so a strip always has as
    // many triangles as both rings have vertices together. Both rings must start at the same
    // corner.
    size_t o = 0, i = 0;
    const size_t no = outer.size(), ni = inner.size();
    while (o < no || i < ni) {
      const auto& a = outer[o % no];
      const auto& b = inner[i % ni];
      // A ring that has been walked round gets an angle beyond any real one, so the other ring
      // finishes alone.
      double nextOuter = o < no ? Angle(outer[(o + 1) % no]) : 1e9;
      double nextInner = i < ni ? Angle(inner[(i + 1) % ni]) : 1e9;
      // The last edge leads back to vertex 0, whose angle is 0. It has to count as a full turn
      // here, or that edge would be taken far too early and the strip would fold over.
      if (o + 1 == no) nextOuter = 2.0 * 3.14159265358979;
      if (i + 1 == ni) nextInner = 2.0 * 3.14159265358979;
      if (o < no && (nextOuter <= nextInner || i >= ni)) {
        const auto& c = outer[(o + 1) % no];
        // The triangle stands on an outer edge with its tip at the current inner vertex; the other
        // branch does the reverse. The turn does not matter, since add corrects it.
        add(a.first, a.second, c.first, c.second, b.first, b.second);
        ++o;
      } else {
        const auto& c = inner[(i + 1) % ni];
        add(a.first, a.second, c.first, c.second, b.first, b.second);
        ++i;
      }
    }
  }
};

// Built on the first call and kept until the program ends, so pointers into the table handed to
// patches stay valid.
const IndexTables& Tables() {
  static const IndexTables tables;
  return tables;
}

float TableSqrt(float value) { return SqrtLookup(value); }

// Whether a pass drawn with the shader mixes by its source alpha: none leaves the target as it is.
bool BlendsBySourceAlpha(const CBRG_UserShader* shader) {
  return shader != nullptr && shader->m_BlendOn != 0 && shader->m_SrcBlend == platform::gfx::D3DBLEND_SRCALPHA &&
         shader->m_DestBlend == platform::gfx::D3DBLEND_INVSRCALPHA;
}

// A texture-stage state of a layer pass as the draw sets it: the material's value where it gives
// one (arguments stored plus 1), else the stage shader's; -1 where neither does (the device keeps
// whatever the draw before left).
int64_t PassStageState(const ShaderStage& stage, const UserShaderStage* material, int32_t UserShaderStage::*field,
                       platform::DWORD type, bool argument) {
  // A stored 0 means the material gives no value. Arguments are stored plus 1 because 0 is itself
  // a valid argument (D3DTA_DIFFUSE); D3DTA_TEXTURE, which is 2, is therefore stored as 3.
  const int32_t stored = material != nullptr ? material->*field : 0;
  if (stored != 0) return argument ? stored - 1 : stored;
  for (int k = 0; k < ShaderStage::kStageTypes; ++k)
    if (kShaderStageTypes[k] == type) return (stage.stageMask & (1 << k)) != 0 ? stage.stageValues[k] : -1;
  return -1;
}

// Whether a layer pass drawn with the stage shader, the material and no override leaves the
// pixels where its layer weighs nothing, so that the patch marks may skip it: it mixes by source
// alpha, its last stage takes its alpha from the weight picture (item texture 1) alone or times
// something else, and that stage's sampler clamps at the group's edge (a wrapping one reads
// texels the marks need not cover).
bool LayerPassLeavesUnweighted(const CBRG_Shader* stages, const CBRG_UserShader* material, const CBRG_UserShader* override) {
  using namespace platform::gfx;
  // The answer is false whenever the states cannot be established. A false answer only costs extra
  // passes, while a wrong true one would make RenderLayered leave out visible ground.
  if (stages == nullptr || override != nullptr || !BlendsBySourceAlpha(material) || stages->StageCount() < 1) return false;
  int32_t last = stages->StageCount() - 1;
  for (int32_t i = 0; i < CBRG_UserShader::kStages; ++i) {
    const UserShaderStage& m = material->m_Stages[i];
    // A material that turns on a stage the stage shader leaves off draws with states unknown here.
    if (i > last && m.colourOp != 0 && m.colourOp != static_cast<int32_t>(D3DTOP_DISABLE)) return false;
    // Disabling a stage ends the chain before it, so the alpha that reaches the blend comes from
    // the stage below. With three stages and the second disabled, last falls from 2 to 0; a
    // disabled first stage gives -1 and is refused after the loop.
    if (i <= last && m.colourOp == static_cast<int32_t>(D3DTOP_DISABLE)) last = i - 1;
  }
  if (last < 0) return false;
  const ShaderStage& stage = stages->Stage(last);
  const UserShaderStage* m = last < CBRG_UserShader::kStages ? &material->m_Stages[last] : nullptr;
  // RenderLayered puts the layer's weight picture in item texture 1 for the passes after the
  // first, which are the ones this answer is used for.
  if (stage.textureIndex != 1) return false;
  const int64_t op = PassStageState(stage, m, &UserShaderStage::alphaOp, D3DTSS_ALPHAOP, false);
  const bool first = PassStageState(stage, m, &UserShaderStage::alphaArg1, D3DTSS_ALPHAARG1, true) == D3DTA_TEXTURE;
  const bool second = PassStageState(stage, m, &UserShaderStage::alphaArg2, D3DTSS_ALPHAARG2, true) == D3DTA_TEXTURE;
  // Selecting the weight passes a zero straight through, and multiplying by it gives zero whatever
  // the other argument is, also with the 2X and 4X forms. Source alpha 0 then keeps the target's
  // colour unchanged.
  const bool weighted = (op == D3DTOP_SELECTARG1 && first) || (op == D3DTOP_SELECTARG2 && second) ||
                        ((op == D3DTOP_MODULATE || op == D3DTOP_MODULATE2X || op == D3DTOP_MODULATE4X) && (first || second));
  const auto clamps = [&stage](platform::DWORD type) {
    // Sampler types count from 1 while mask bits and values count from 0: D3DSAMP_ADDRESSU is bit
    // 0 and D3DSAMP_ADDRESSV bit 1.
    const int bit = static_cast<int>(type) - 1;
    return (stage.samplerMask & (1 << bit)) != 0 && stage.samplerValues[bit] == static_cast<int32_t>(D3DTADDRESS_CLAMP);
  };
  return weighted && clamps(D3DSAMP_ADDRESSU) && clamps(D3DSAMP_ADDRESSV);
}

// Colour of one of the host's day tracks; opaque white stands in when there is no host or no such
// track.
uint32_t TrackColour(IBRG_WorldHost* host, int track) {
  CBRG_TimeOfDayKeys* keys = host != nullptr ? host->WorldDayTrack(track) : nullptr;
  return keys != nullptr ? keys->Colour() : 0xFFFFFFFFu;
}

}  // namespace

const uint16_t* CBRG_LandscapeScene::IndexTables() { return Tables().indices; }

uint32_t CBRG_LandscapeScene::DeviceTextureCount() const {
  return m_pRenderer != nullptr ? m_pRenderer->Caps().MaxSimultaneousTextures : 0;
}

void CBRG_LandscapeScene::LoadShaders() {
  // Gives back what an earlier call took, so loading twice does not keep a second hold on the
  // shaders.
  ReleaseShaders();
  if (m_pRenderer == nullptr) return;
  // The position in this list is the index into m_pShaders, so the order has to keep step with
  // constants such as kSH2Alpha.
  static const char* const kNames[kShaderCount] = {"Alpha.USH",  "NoTex.USH",   "SH5Alpha.USH", "shdmy.USH",   "shblend.ush",
                                                   "SHAlpha.USH", "SH3Alpha.USH", "SH2Alpha.USH", "SH4Alpha.USH"};
  for (int i = 0; i < kShaderCount; ++i) m_pShaders[i] = m_pRenderer->UserShaderCache().Acquire(kNames[i]);
}

void CBRG_LandscapeScene::ReleaseShaders() {
  for (CBRG_UserShader*& shader : m_pShaders) {
    if (shader != nullptr && m_pRenderer != nullptr) m_pRenderer->UserShaderCache().Release(shader);
    shader = nullptr;
  }
}

// Makes one index buffer shared by all slots and one vertex buffer for each slot. It refuses to
// run twice or before the slots exist. On failure nothing stays allocated and m_BuffersBuilt stays
// 0, so Cull tries again on its next pass.
HRESULT CBRG_LandscapeScene::BuildBuffers() {
  if (m_BuffersBuilt != 0 || m_pSlots == nullptr || m_SlotCount <= 0 || m_pRenderer == nullptr) return E_FAIL;
  m_pRenderer->EvictManagedResources();
  auto* index = new RenderBuffer;
  InitRenderBuffer(index);
  index->indexCount = kIndexCount;
  index->vertexFormat = kVertexFormat;
  index->stride = kVertexStride;
  index->flags = RenderBuffer::kBorrowedVertices | RenderBuffer::kManaged;
  // The member is set only after this succeeds, so a failure here has just the local object to
  // delete.
  if (platform::Failed(m_pRenderer->CreateBuffer(index, 1))) {
    delete index;
    return E_FAIL;
  }
  m_pIndexBuffer = index;
  for (int32_t s = 0; s < m_SlotCount; ++s) {
    auto* vertices = new RenderBuffer;
    InitRenderBuffer(vertices);
    vertices->vertexCount = kPatchesPerBlock * kVertsPerPatch;
    vertices->vertexFormat = kVertexFormat;
    vertices->stride = kVertexStride;
    vertices->flags = RenderBuffer::kBorrowedIndices | RenderBuffer::kManaged;
    if (platform::Failed(m_pRenderer->CreateBuffer(vertices, 1))) {
      // The failed buffer is not in m_VertexBuffers yet and must be deleted here; ReleaseBuffers
      // takes care of the index buffer and the slots already done.
      delete vertices;
      ReleaseBuffers();
      m_BuffersBuilt = 0;
      return E_FAIL;
    }
    // Drawn with the shared index buffer from the level's start index; marked borrowing again
    // when released.
    vertices->indexBuffer = index->indexBuffer;
    vertices->flags &= ~RenderBuffer::kBorrowedIndices;
    m_VertexBuffers.push_back(vertices);
    m_pSlots[s].m_pVertexBuffer = vertices;
    m_pSlots[s].m_BaseVertex = 0;
  }
  Log("Terrain:: Filling IB...\n");
  const uint16_t* tables = IndexTables();
  // Offsets and sizes are in bytes at 2 per index, while the table pointer moves in indices: 600
  // indices are 1200 bytes, the next 360 are 720 and the last 240 are 480, so the third level
  // starts at index 960, byte 1920.
  m_pRenderer->FillIndexBuffer(index->indexBuffer, tables, 0, 1200, 0);
  m_pRenderer->FillIndexBuffer(index->indexBuffer, tables + 600, 1200, 720, 0);
  m_pRenderer->FillIndexBuffer(index->indexBuffer, tables + 960, 1920, 480, 0);
  Log("Terrain:: Filling IB... Done!\n");
  // Blocks loaded before the buffers existed are dropped, to be streamed in again now that the
  // slots have vertex buffers.
  ReleaseAllBlocks();
  m_BuffersBuilt = 1;
  return S_OK;
}

void CBRG_LandscapeScene::ReleaseBuffers() {
  for (RenderBuffer* buffer : m_VertexBuffers) {
    // The index buffer belongs to m_pIndexBuffer. Marking it as borrowed keeps the vertex buffers
    // from claiming it, and it is released itself only after the last of them.
    buffer->flags |= RenderBuffer::kBorrowedIndices;
    if (m_pRenderer != nullptr) m_pRenderer->ReleaseBuffer(buffer);
    delete buffer;
  }
  if (m_pIndexBuffer != nullptr && m_pRenderer != nullptr) m_pRenderer->ReleaseBuffer(m_pIndexBuffer);
  delete m_pIndexBuffer;
  m_VertexBuffers.clear();
  m_pIndexBuffer = nullptr;
  // The slots made, not the count asked for: a tier change may set the count before new slots.
  for (int32_t s = 0; s < m_SlotsMade; ++s) m_pSlots[s].m_pVertexBuffer = nullptr;
  // Patch items outlive the buffers, so their pointers are cleared to keep a later submit from
  // reaching a deleted one.
  for (int32_t p = 0; p < m_PatchCount; ++p) m_pPatches[p].item.buffer = nullptr;
  m_BuffersBuilt = 0;
}

// This is the queue level Render uses for the visible objects: m_BaseLevel + 2, or + 3 when
// m_Layered is 1, because the layered path takes one more level for its separate shadow pass.
uint32_t CBRG_LandscapeScene::GetShaderIndex() { return static_cast<uint32_t>(m_BaseLevel + 2 + m_Layered); }

void CBRG_LandscapeScene::PrepareFrame() {
  SetupRenderStates();
  m_FogDistance = m_FogTarget;
  if (m_pHost != nullptr && m_pHost->WorldFog() != nullptr) m_pHost->WorldFog()->Snap();
  // The states are written a second time because the fog distance and the host's fog have just
  // jumped to their targets; the levels should hold the settled fog, not the one before the jump.
  SetupRenderStates();
}

void CBRG_LandscapeScene::ReleaseDeviceObjects() {
  // Blocks go first, while the slots still point at live vertex buffers.
  ReleaseAllBlocks();
  ReleaseBuffers();
}

void CBRG_LandscapeScene::RestoreDeviceObjects() {
  // A failure is not reported here; m_BuffersBuilt stays 0 and Cull builds again.
  BuildBuffers();
  UpdateStreaming(m_CameraPosition);
}

void CBRG_LandscapeScene::GetFogColour(uint32_t* colour) {
  CBRG_Sky* sky = m_pHost != nullptr ? m_pHost->WorldSky() : nullptr;
  // The caller's colour is left as it was when there is no sky or its m_Lod is below 1, so it
  // should be set beforehand.
  if (sky != nullptr && sky->m_Lod >= 1 && colour != nullptr) *colour = TrackColour(m_pHost, 2);
}

void CBRG_LandscapeScene::FillSkyLight(platform::gfx::D3DLIGHT9* light, int track, const CBRG_Vector3& direction) {
  uint32_t c = TrackColour(m_pHost, track);
  CBRG_Sky* sky = m_pHost != nullptr ? m_pHost->WorldSky() : nullptr;
  // Weather dims the colour before it is split into floats, so diffuse, specular and ambient all
  // follow it.
  if (sky != nullptr && sky->m_WeatherActive != 0) c = ScaleColourRgb(c, sky->m_WeatherLight);
  ColourFloats f{};
  ColourToFloats(c, f);
  *light = platform::gfx::D3DLIGHT9{};
  light->Type = platform::gfx::D3DLIGHT_DIRECTIONAL;
  light->Diffuse = {f.r, f.g, f.b, f.a};
  light->Specular = light->Diffuse;
  // Ambient is 0.3 of the diffuse light: a red of 0.5 adds 0.15 to surfaces facing away.
  light->Ambient = {f.r * 0.3f, f.g * 0.3f, f.b * 0.3f, 0.0f};
  light->Direction = {direction.x, direction.y, direction.z};
  // Direct3D ignores range, attenuation and falloff for directional lights; these are just
  // well-formed values.
  light->Range = 1000.0f;
  light->Attenuation0 = 1.0f;
  light->Falloff = 1.0f;
}

// Writes the states of the queue levels from m_BaseLevel on. The terrain level, m_BaseLevel + 1,
// is filled first with sun, moon, ambient and fog, and the fogged levels then copy its fog. Render
// later extends the same terrain level with the local lights.
HRESULT CBRG_LandscapeScene::SetupRenderStates() {
  if (m_pRenderer == nullptr || m_pHost == nullptr) return E_FAIL;
  CBRG_RenderQueue& queue = m_pRenderer->Queue();
  LayerRenderStates* lit = queue.LayerStates(m_BaseLevel + 1);
  if (lit == nullptr) return E_FAIL;
  const float rotation = m_pHost->WorldSunRotation();
  const CBRG_Vector3 sun = SkyLightDirection(m_pHost->WorldSunDirection(), rotation);
  const CBRG_Vector3 moon = SkyLightDirection(m_pHost->WorldMoonDirection(), rotation);
  float t = m_pHost->WorldTimeOfDay();
  // From 21600 to 64800, both included, shadows follow the sun. Outside that span a fixed
  // direction, almost straight down, takes its place.
  m_pHost->SetWorldShadowDirection(t >= 21600.0f && t <= 64800.0f ? sun : CBRG_Vector3{0.0f, -1.0f, 0.1f});
  lit->lightingMode = 1;
  FillSkyLight(&lit->lights[0], 0, sun);
  FillSkyLight(&lit->lights[1], 1, moon);
  lit->lightModes[0] = lit->lightModes[1] = 1;
  lit->ambientMode = 1;
  lit->ambient = TrackColour(m_pHost, 7);
  // Has to come before the loop below, which copies the fog fields from lit.
  SetupFog(lit, 0);
  // With m_BaseLevel 0 and m_Layered 1 the loop covers levels 0 to 6: 1 is skipped as already
  // filled, 0, 5 and 6 get no fog, and 2, 3 and 4 share the terrain's fog.
  for (int level = m_BaseLevel; level <= m_BaseLevel + 5 + m_Layered; ++level) {
    if (level == m_BaseLevel + 1) continue;
    LayerRenderStates* states = queue.LayerStates(level);
    if (states == nullptr) continue;
    states->lightingMode = 2;  // off
    // The sky (base) and the skirt and flares above the objects stay clear of the fog.
    if (level == m_BaseLevel || level >= m_BaseLevel + 4 + m_Layered) {
      states->fogMode = 2;
      continue;
    }
    states->fogMode = lit->fogMode;
    states->fogColourMode = 1;
    states->fogColour = lit->fogColour;
    states->fogRangeMode = lit->fogRangeMode;
    states->fogVertexMode = lit->fogVertexMode;
    states->fogStart = lit->fogStart;
    states->fogEnd = lit->fogEnd;
  }
  return S_OK;
}

// Collects what one pass will draw. Patches in reach of the camera are tested and sorted, then the
// objects, billboards and lights hanging on the accepted ones are gathered. Mode 0 is the full
// pass, which also offers sounds and events and runs node callbacks; other modes only gather.
// Render uses the lists, camera and mode left here, so it must follow the matching Cull.
void CBRG_LandscapeScene::Cull(const CBRG_Matrix& view, const CBRG_Frustum& frustum, int32_t mode,
                               const CBRG_Vector3* cullPosition) {
  if (m_pPatches == nullptr) return;
  m_PassFlag = mode;
  view.Inverse(&m_CameraMatrix);
  // The last row of the inverted view matrix is the camera's position in the world.
  const CBRG_Vector3 camera = m_CameraMatrix.GetRow(3);
  m_CameraPosition = camera;
  m_CullPosition = cullPosition != nullptr ? *cullPosition : camera;
  UpdateStreaming(camera);
  if (m_BuffersBuilt == 0) BuildBuffers();
  m_LightSelector.BeginFrame(m_CameraMatrix);
  int32_t range[4];
  const float reach = m_ViewDistance + 2000.0f;
  PatchRange(camera.x - reach, camera.z - reach, camera.x + reach, camera.z + reach, range);
  if (m_ShadowsOff == 0 || m_Layered != 0) {
    m_ShadowCache.BeginFrame();
    for (CBRG_TextureBlockCache& cache : m_LayerCaches) cache.BeginFrame();
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    // Block rows grow as z falls, so the low row comes from z + 19000 and the high one from z -
    // 19000. Swapping the signs would leave the loops with nothing to do.
    BlockAt(CBRG_Vector3{camera.x - 19000.0f, 0.0f, camera.z + 19000.0f}, &c0, &r0);
    BlockAt(CBRG_Vector3{camera.x + 19000.0f, 0.0f, camera.z - 19000.0f}, &c1, &r1);
    for (int32_t r = r0; r <= r1; ++r) {
      for (int32_t c = c0; c <= c1; ++c) {
        if (m_ShadowsOff == 0) LoadShadowGroup(c, r, nullptr);
        if (m_Layered != 0) LoadLayerGroup(c, r, nullptr);
      }
    }
  }
  // Only the counts are reset; the arrays keep their storage from pass to pass.
  m_VisibleObjects.m_Count = 0;
  m_VisibleBillboards.m_Count = 0;
  m_VisiblePatches.m_Count = 0;
  ClearBillboardBatches();
  if (mode == 0) BeginPlacedPass();
  const CBRG_Plane& nearPlane = frustum.WorldPlane(CBRG_Frustum::kNear);
  for (int32_t row = range[2]; row <= range[3]; ++row) {
    for (int32_t column = range[0]; column <= range[1]; ++column) {
      TerrainPatch& patch = m_pPatches[row * m_N + column];
      // Sound objects of the whole range are offered, whether the patch is seen or not.
      if (mode == 0) {
        for (PoolNode* n = patch.sounds.First(); n != nullptr; n = n->next) OfferSound(static_cast<SceneSound*>(n->data));
      }
      if (patch.item.vertexData == nullptr || (patch.flags & kPatchHidden) != 0) continue;
      if (frustum.TestBox(patch.centre, m_CullExtents) == 0) continue;
      float dx = camera.x - patch.centre.x, dz = camera.z - patch.centre.z;
      float d2 = dx * dx + patch.centre.y * patch.centre.y + dz * dz;
      // Detail falls with the squared distance. With m_LodScale 10, a patch at 10000 units has d2
      // = 1e8 and gets 1e8 x 10 x 1e-9 = 1, level 1. The limits keep the level inside the three
      // entries of kLodStart and kLodIndices.
      int32_t level = std::min(RoundToInt(d2 * m_LodScale * 1e-9f), 2);
      if (level < 0) level = 0;
      float plane = std::fabs(nearPlane.a * patch.centre.x + nearPlane.b * patch.centre.y + nearPlane.c * patch.centre.z +
                              nearPlane.d);
      // The limit applies to depth in front of the near plane, not to straight distance, so the
      // cut-off is a plane parallel to the screen.
      if (plane > m_ViewDistance) continue;
      patch.item.material = const_cast<platform::gfx::D3DMATERIAL9*>(&m_pRenderer->DefaultMaterial());
      // The pointer already stands at the level's first index, so startIndex is 0 while there are
      // no buffers; with the shared index buffer startIndex has to select the level instead.
      patch.item.indexData = const_cast<uint16_t*>(IndexTables() + kLodStart[level]);
      patch.item.indexCount = kLodIndices[level];
      patch.item.primitiveCount = kLodIndices[level] / 3;
      patch.item.startIndex = m_BuffersBuilt != 0 ? kLodStart[level] : 0;
      // RenderTiled changes the shaders inside the patch's own item, so they are reset on each
      // pass.
      patch.item.stageShader = 0;
      patch.item.userShader = nullptr;
      patch.distance = TableSqrt(d2);
      patch.planeDistance = plane;
      m_VisiblePatches.Push(&patch);
    }
  }
  auto** patches = reinterpret_cast<TerrainPatch**>(m_VisiblePatches.m_pItems);
  // Nearest patches come first. Distances that round to a difference of 0, such as 100.0 and
  // 100.4, count as equal and keep the order of the grid walk, which spares near ties from
  // changing places as the camera moves.
  StableSort(
      patches, patches + m_VisiblePatches.m_Count,
      [](const TerrainPatch* a, const TerrainPatch* b) { return RoundToInt(a->distance - b->distance) < 0; },
      m_SortScratch);
  // Without a host the distance is 0, and since planeDistance is never negative no billboard is
  // gathered.
  const float billboardDistance = m_pHost != nullptr ? m_pHost->WorldBillboardDistance() : 0.0f;
  // Near nodes out of view keep their animation clock running: the engine's clock, as their
  // drawing uses.
  const float now = m_pHost != nullptr ? m_pHost->WorldTime() : 0.0f;
  const float timeOfDay = GetTimeOfDay();
  for (uint32_t k = 0; k < m_VisiblePatches.m_Count; ++k) {
    TerrainPatch& patch = *patches[k];
    for (PoolNode* n = patch.nodes.First(); n != nullptr; n = n->next) {
      auto* node = static_cast<CBRG_SceneNode*>(n->data);
      // m_Queued keeps a node from entering the list twice, for example when two visible patches
      // hold it.
      if (node->m_Queued != 0 || (node->m_Flags & kNodeNeverCulled) != 0) continue;
      CBRG_Vector3 d = node->m_Centre;
      d -= camera;
      if (mode == 0) {
        float s = std::max(d.LengthSq() - node->m_Radius, 0.0f);
        if (frustum.TestSphere(node->m_Centre, node->m_Radius) != 0) {
          // A growing array still takes the entry: it is marked and the walk goes on.
          m_VisibleObjects.Push(node);
          node->m_Queued = 1;
          node->m_Distance = TableSqrt(s);
          node->OnVisible(m_pHost, node->m_Distance);
        } else if (s <= 2.5e7f) {
          // The limit 2.5e7 is 5000 squared, so unseen nodes stay animated up to about 5000 units
          // away and those farther off stand still.
          node->Update(now);
        }
      } else if (frustum.TestSphere(node->m_Centre, node->m_Radius) != 0) {
        // Other modes neither call OnVisible nor advance the animation, so a second pass in the
        // same frame does not run those steps twice.
        m_VisibleObjects.Push(node);
        node->m_Queued = 1;
        node->m_Distance = TableSqrt(d.LengthSq());
      }
    }
    // The patch's depth decides for all its billboards at once; they are not tested against the
    // distance one by one.
    if (patch.planeDistance < billboardDistance) {
      for (PoolNode* n = patch.billboards.First(); n != nullptr; n = n->next) {
        auto* billboard = static_cast<CBRG_BillboardNode*>(n->data);
        if (billboard->m_Queued != 0 || frustum.TestSphere(billboard->m_Centre, billboard->m_Radius) == 0) continue;
        CBRG_Vector3 d = billboard->m_Centre;
        d -= camera;
        m_VisibleBillboards.Push(billboard);
        billboard->m_Queued = 1;
        billboard->m_DistanceSq = d.LengthSq();
      }
    }
    for (PoolNode* n = patch.lights.First(); n != nullptr; n = n->next) {
      auto* light = static_cast<SceneLight*>(n->data);
      if ((light->m_Flags & kLightNeverOffered) == 0) m_LightSelector.AddCandidate(light, timeOfDay);
    }
    if (mode == 0) {
      for (PoolNode* n = patch.events.First(); n != nullptr; n = n->next)
        OfferEvent(static_cast<SceneEventObject*>(n->data));
    }
  }
  if (mode == 0) EndPlacedPass();
}

namespace {

CBRG_Matrix ScaleUV(float scale) {
  CBRG_Matrix m;
  m.m[0][0] = scale;
  m.m[1][1] = scale;
  return m;
}

// Camera depth to u: 0 at E - 2000, 1 at E.
CBRG_Matrix FadeTransform(float viewDistance) {
  // Column 0 makes u depend on depth alone, so the x scale is cleared. For E = 13000 the offset is
  // -11000 x 0.0005 = -5.5: a depth of 11000 gives 0, 12000 gives 0.5 and 13000 gives 1.
  CBRG_Matrix m;
  m.m[0][0] = 0.0f;
  m.m[2][0] = 0.0005f;
  m.m[3][0] = (viewDistance - 2000.0f) * -0.0005f;
  return m;
}

}  // namespace

void CBRG_LandscapeScene::SubmitPatch(TerrainPatch* patch) {
  // Counts patches, not passes; RenderTiled submits its second shadow pass directly so that a
  // patch is not counted twice.
  ++m_Counts.terrain;
  m_pRenderer->Submit(patch->item);
}

// Draws each visible patch with its block's single tile picture in one of three bands: near ones
// add the repeating colour map, middle ones only the shadows, and those close to the view distance
// fade out.
void CBRG_LandscapeScene::RenderTiled(float viewDistance) {
  const bool shadows = m_ShadowsOff == 0;
  const uint32_t deviceTextures = DeviceTextureCount();
  CBRG_RenderQueue& queue = m_pRenderer->Queue();
  auto** patches = reinterpret_cast<TerrainPatch**>(m_VisiblePatches.m_pItems);
  for (uint32_t k = 0; k < m_VisiblePatches.m_Count; ++k) {
    TerrainPatch* patch = patches[k];
    RenderItem& item = patch->item;
    TextureRecord* shadow = m_pBlocks[patch->block].shadow;
    TextureRecord* tile = item.textures.textures[0];
    // Slot 2 is filled in advance; textureCount decides whether a pass uses it.
    item.textures.textures[2] = shadow;
    queue.SetCurrentLayer(m_BaseLevel + 1);
    if (patch->planeDistance >= m_NearDistance) {
      // The switch uses the distance of the patch's centre and lies 2100 units before the fade
      // begins at viewDistance - 2000. For 13000 that is 8900 against 11000, which leaves room for
      // a patch's far side to reach the fade before its centre does.
      if (patch->distance >= viewDistance - 4100.0f) {
        item.userShader = m_pFadeShader;
        std::memcpy(item.centre, &patch->centre, sizeof(item.centre));
        item.stageShader = 14;
        item.textures.textures[1] = m_pFadeTexture;
        item.textures.textureCount = 2;
        m_pRenderer->PushTextureMatrix(1, FadeTransform(viewDistance));
      } else {
        // Replaces the fade or colour map transform a previous patch may have left, so the shadow
        // picture gets unscaled coordinates.
        m_pRenderer->PushTextureMatrix(1, CBRG_Matrix());
        item.userShader = nullptr;
        item.stageShader = 8;
        item.textures.textureCount = 1;
        if (shadows) {
          item.userShader = m_pShaders[kSH2Alpha];
          item.textures.textures[1] = shadow;
          item.textures.textureCount = 2;
        }
      }
      SubmitPatch(patch);
    } else {
      m_pRenderer->PushTextureMatrix(1, ScaleUV(m_ColourScale));
      item.textures.textures[1] = m_pColourMap;
      item.textures.textureCount = 2;
      item.userShader = nullptr;
      item.stageShader = 10;
      // Without shadows one pass is enough. Below 12 device textures the shadow is laid over in a
      // second pass; from 12 on, tile, colour map and shadow go into a single pass.
      if (!shadows) {
        SubmitPatch(patch);
      } else if (deviceTextures < 12) {
        SubmitPatch(patch);
        item.textures.textures[2] = shadow;
        item.textures.textureCount = 3;
        item.stageShader = 17;
        item.userShader = m_pShaders[kSHAlpha];
        m_pRenderer->Submit(item);
      } else {
        item.textures.textures[2] = shadow;
        item.textures.textureCount = 3;
        item.userShader = m_pShaders[kSH3Alpha];
        SubmitPatch(patch);
      }
    }
    item.textures.textures[0] = tile;
  }
}

// Draws each visible patch as a stack of up to four ground layers: the first as the base, the
// others laid over it by their weight pictures. Devices with three or more textures take the
// shadow in with each layer; others get it in one pass at the end.
void CBRG_LandscapeScene::RenderLayered(float viewDistance) {
  const bool shadows = m_ShadowsOff == 0;
  const uint32_t deviceTextures = DeviceTextureCount();
  // The shader of the passes after the first, which lay each layer over the ones before.
  CBRG_UserShader* const over = m_pShaders[deviceTextures < 3 ? kShblend : kSH5Alpha];
  CBRG_RenderQueue& queue = m_pRenderer->Queue();
  CBRG_Shader* const layerStages =
      queue.ShaderCount() > kLayerPassStages ? &queue.Shaders()[kLayerPassStages] : nullptr;
  // The answer depends only on shader states, not on the patch, so it is worked out once before
  // the loop.
  const bool overByWeight = LayerPassLeavesUnweighted(layerStages, over, m_pRenderer->OverrideShader());
  auto** patches = reinterpret_cast<TerrainPatch**>(m_VisiblePatches.m_pItems);
  for (uint32_t k = 0; k < m_VisiblePatches.m_Count; ++k) {
    TerrainPatch* patch = patches[k];
    const TerrainBlock& block = m_pBlocks[patch->block];
    // Works on a copy, unlike RenderTiled, so the patch's own item keeps its tile picture and
    // shaders.
    RenderItem item = patch->item;
    queue.SetCurrentLayer(m_BaseLevel + 1);
    // A block without the weight picture of layer 0 cannot be layered, so at any distance it is
    // drawn with the first layer's picture through the fade shader.
    if (block.alpha[0] == nullptr || patch->distance >= viewDistance - 4100.0f) {
      item.userShader = m_pFadeShader;
      std::memcpy(item.centre, &patch->centre, sizeof(item.centre));
      item.stageShader = 14;
      item.textures.textures[0] = m_Layers[0].texture;
      item.textures.textures[1] = m_pFadeTexture;
      item.textures.textureCount = 2;
      m_pRenderer->PushTextureMatrix(1, FadeTransform(viewDistance));
      m_pRenderer->Submit(item);
      ++m_Counts.terrain;
      continue;
    }
    m_pRenderer->PushTextureMatrix(1, CBRG_Matrix());
    int passes = 0;
    int lastLayer = -1;
    for (int l = 0; l < 4; ++l) {
      uint8_t layer = patch->layers[l];
      // Indices 4 to 254 end the list like 0xFF.
      if (layer >= 4 || block.alpha[layer] == nullptr) break;
      // Set before the skip below, so the separate shadow pass uses the last listed layer even
      // when that layer's own pass was left out.
      lastLayer = layer;
      // A layer laid over the first by its weight leaves the pixels where it weighs nothing.
      if (passes > 0 && overByWeight && (patch->weightedLayers & (1u << layer)) == 0) continue;
      // Only the ground picture repeats at the layer's scale; weights and shadows keep the
      // identity transform pushed on stage 1.
      m_pRenderer->PushTextureMatrix(0, ScaleUV(m_Layers[layer].scale));
      item.stageShader = kLayerPassStages;
      item.textures.textures[0] = m_Layers[layer].texture;
      queue.SetCurrentLayer(m_BaseLevel + 1);
      if (deviceTextures < 3) {
        item.textures.textures[1] = block.alpha[layer];
        item.textures.textureCount = 2;
        // The first pass covers the ground without blending, so the later ones have something to
        // mix with.
        item.userShader = passes == 0 ? nullptr : over;
      } else if (passes == 0) {
        item.textures.textures[1] = block.shadow;
        item.textures.textureCount = 2;
        item.userShader = m_pShaders[kSH2Alpha];
      } else {
        item.textures.textures[1] = block.alpha[layer];
        item.textures.textures[2] = block.shadow;
        item.textures.textureCount = 3;
        item.userShader = over;
      }
      m_pRenderer->Submit(item);
      ++passes;
    }
    // The shadow could not join the layer passes with fewer than three textures, so it goes on a
    // queue level of its own, m_BaseLevel + 1 + m_Layered, between the terrain and the objects.
    if (deviceTextures < 3 && shadows && lastLayer >= 0) {
      queue.SetCurrentLayer(m_BaseLevel + 1 + m_Layered);
      item.textures.textures[0] = m_Layers[lastLayer].texture;
      item.textures.textures[1] = block.alpha[lastLayer];
      item.textures.textures[2] = block.shadow;
      item.textures.textureCount = 3;
      item.stageShader = 17;
      item.userShader = m_pShaders[kSH4Alpha];
      m_pRenderer->Submit(item);
    }
    ++m_Counts.terrain;
  }
}

// Submits the whole scene from the lists Cull left: sky, terrain, fog skirt, objects and
// billboards, each on its own queue level. The local lights are chosen after that, and the
// finished light states are copied to the objects' level last.
void CBRG_LandscapeScene::Render() {
  if (m_pRenderer == nullptr || m_pPatches == nullptr) return;
  SetupRenderStates();
  CBRG_RenderQueue& queue = m_pRenderer->Queue();
  queue.SetCurrentLayer(m_BaseLevel);
  const float viewDistance = m_pHost != nullptr ? m_pHost->WorldViewDistance() : m_ViewDistance;
  CBRG_Sky* sky = m_pHost != nullptr ? m_pHost->WorldSky() : nullptr;
  if (sky != nullptr && sky->Loaded() != 0) {
    // Only the main pass updates the sky; other passes draw it in the state of the last update.
    if (m_PassFlag == 0) {
      SkyParams params;
      params.sunShown = 1;
      params.moonShown = 1;
      params.zenith = TrackColour(m_pHost, 2);
      params.ring1 = TrackColour(m_pHost, 3);
      params.ring2 = TrackColour(m_pHost, 4);
      params.ring3 = TrackColour(m_pHost, 5);
      params.fog = TrackColour(m_pHost, 6);
      // Files before version 14 have no weather track: a fixed light grey.
      params.weather = m_Version >= 14 ? TrackColour(m_pHost, 8) : 0xFFE0E0E0u;
      params.timeOfDay = GetTimeOfDay();
      params.time = m_pHost->WorldTime();
      params.sunAngle = m_pHost->WorldSunRotation();
      // Half a turn, pi, keeps the moon opposite the sun.
      params.moonAngle = params.sunAngle + 3.14159265f;
      CBRG_Vector3 forward = m_CameraMatrix.GetRow(2);
      // The direction is that in which the light travels, so turning it round and stretching it to
      // 13000 units gives the sun's place in the sky.
      CBRG_Vector3 sunDir = m_pHost->WorldSunDirection() * -13000.0f;
      CBRG_Vector3 moonDir = m_pHost->WorldMoonDirection() * -13000.0f;
      params.sunShown = TestSunFlare(m_CameraPosition, forward, sunDir.y, sunDir.z);
      params.moonShown = TestMoonFlare(m_CameraPosition, forward, moonDir.y, moonDir.z);
      sky->Update(params);
    }
    sky->Render(m_CameraPosition, m_PassFlag);
  }
  m_pRenderer->PushTextureMatrix(1, ScaleUV(m_ColourScale));
  m_pRenderer->PushTextureMatrix(2, CBRG_Matrix());
  m_pRenderer->PushWorldMatrix(CBRG_Matrix());
  m_Counts.terrain = 0;
  if (m_Layered != 0) RenderLayered(viewDistance);
  else RenderTiled(viewDistance);
  // The terrain paths leave their last layer scale or fade transform behind; without this reset
  // the objects would be drawn with it.
  m_pRenderer->PushTextureMatrix(0, CBRG_Matrix());
  m_pRenderer->PushTextureMatrix(1, CBRG_Matrix());
  m_pRenderer->PushWorldMatrix(CBRG_Matrix());
  if (sky != nullptr) {
    queue.SetCurrentLayer(m_BaseLevel + 4 + m_Layered);
    sky->RenderFog(m_CameraPosition);
  }
  queue.SetCurrentLayer(m_BaseLevel + 2 + m_Layered);
  RenderVisibleObjects();
  SubmitBillboardBatches();
  // Lights of the lit level: the sun and moon keep slots 0 and 1.
  LayerRenderStates* lit = queue.LayerStates(m_BaseLevel + 1);
  if (lit != nullptr) {
    // Slots 2 to 7 are switched off before the choice, so lights of an earlier frame do not
    // linger. With two lights chosen, slots 2 and 3 come back on and 4 to 7 stay dark.
    for (int slot = 2; slot < 8; ++slot) lit->lightModes[slot] = 2;
    SceneLight* chosen[6] = {};
    uint32_t count = m_LightSelector.SelectActive(chosen, 6, m_pHost != nullptr ? m_pHost->WorldTime() : 0.0f,
                                                  m_pHost != nullptr ? m_pHost->WorldFrameStep() : 0.0f);
    m_Counts.lights = count;
    for (uint32_t i = 0; i < count; ++i) {
      SceneLight* light = chosen[i];
      // Six lights at most plus the two reserved slots fill the eight entries exactly; asking for
      // more would write past them.
      platform::gfx::D3DLIGHT9& out = lit->lights[2 + i];
      out.Type = light->m_Type;
      out.Diffuse = {light->m_Diffuse.r, light->m_Diffuse.g, light->m_Diffuse.b, light->m_Diffuse.a};
      out.Specular = {light->m_Specular.r, light->m_Specular.g, light->m_Specular.b, light->m_Specular.a};
      out.Ambient = {light->m_Ambient.r, light->m_Ambient.g, light->m_Ambient.b, light->m_Ambient.a};
      out.Position = {light->m_Position.x, light->m_Position.y, light->m_Position.z};
      out.Direction = {light->m_Direction.x, light->m_Direction.y, light->m_Direction.z};
      out.Range = light->m_Range;
      out.Falloff = light->m_Falloff;
      out.Attenuation0 = light->m_Attenuation0;
      out.Attenuation1 = light->m_Attenuation1;
      out.Attenuation2 = light->m_Attenuation2;
      out.Theta = light->m_Theta;
      out.Phi = light->m_Phi;
      lit->lightModes[2 + i] = 1;
    }
    if (sky != nullptr) {
      queue.SetCurrentLayer(m_BaseLevel + 4 + m_Layered);
      // The host needs no test here, because a sky can only have come from it.
      sky->RenderSunFlare(m_CameraPosition, m_pHost->WorldTime());
    }
    LayerRenderStates* objects = queue.LayerStates(m_BaseLevel + 2 + m_Layered);
    // SetupRenderStates switched lighting off on the objects' level. Copying the complete terrain
    // states gives the objects the same sun, moon, ambient, fog and local lights, so this must
    // stay after the slots are filled.
    if (objects != nullptr) *objects = *lit;
  }
}
