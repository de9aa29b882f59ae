// Sky geometry, fog skirt, star fade and flash pulses.
#include "engine/world/Sky.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/MathLib.h"
#include "engine/mesh/Model.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneHelpers.h"
#include "renderer/Renderer.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// Draws a sky that follows the camera: a vertex-coloured dome, stars, two textured mesh layers,
// sun and moon quads with flares, flash pulses and a fog skirt. The constructor builds the
// geometry and points the render items at the member arrays; Load then supplies textures, shaders
// and the mesh. Update rewrites vertex colours, the sun and moon matrices and the flash states in
// place, so it runs before the render methods, which place those items around the camera and
// submit them. Before a successful Load, Update and the render methods return at once. Release
// undoes Load but keeps the built geometry.
constexpr float kPi = 3.14159265358979f;

// Centre vertex 0 and `rings` rings of 8 vertices: triangles from the centre to ring 0, then
// quads between rings.
void FanAndRings(uint16_t* indices, int rings) {
  // The caller's array must hold 24 + 48 * (rings - 1) indices: 120 for the skirt's 3 rings, 168
  // for the dome's 4. The modulo closes each ring, so segment 7 joins vertex 8 back to vertex 1.
  int n = 0;
  for (int i = 0; i < 8; ++i) {
    indices[n++] = 0;
    indices[n++] = static_cast<uint16_t>(1 + i);
    indices[n++] = static_cast<uint16_t>(1 + (i + 1) % 8);
  }
  for (int r = 0; r + 1 < rings; ++r) {
    for (int i = 0; i < 8; ++i) {
      auto a = static_cast<uint16_t>(1 + r * 8 + i);
      auto b = static_cast<uint16_t>(1 + r * 8 + (i + 1) % 8);
      auto c = static_cast<uint16_t>(a + 8);
      auto d = static_cast<uint16_t>(b + 8);
      indices[n++] = a;
      indices[n++] = c;
      indices[n++] = b;
      indices[n++] = b;
      indices[n++] = c;
      indices[n++] = d;
    }
  }
}

// Starts at +z and turns towards +x in steps of 45 degrees, so i = 2 lands on (radius, height, 0).
// FanAndRings relies on this same order in every ring to join neighbours. Only position and colour
// are written; normals and texture coordinates keep their values.
void Ring(SkyVertex* out, float radius, float height, uint32_t colour) {
  for (int i = 0; i < 8; ++i) {
    float a = static_cast<float>(i) * kPi / 4.0f;
    out[i].x = std::sin(a) * radius;
    out[i].y = height;
    out[i].z = std::cos(a) * radius;
    out[i].colour = colour;
  }
}

// Replaces the colour but keeps the target's alpha, which carries the fade shape of the skirt and
// the mesh while Update recolours them.
uint32_t WithRgb(uint32_t target, uint32_t rgb) { return (target & 0xFF000000u) | (rgb & 0x00FFFFFFu); }

// Rounds to the nearest byte: visibility 0.5 gives 127.5, so alpha 0x80. The clamp keeps an
// out-of-range value from spilling past the alpha byte.
uint32_t WithAlpha(uint32_t colour, float visibility) {
  auto a = static_cast<uint32_t>(std::lround(std::clamp(visibility, 0.0f, 1.0f) * 255.0f));
  return (colour & 0x00FFFFFFu) | (a << 24);
}

// Horizontal square of half size h at height y, facing down (seen from below).
void HorizontalQuad(SkyVertex* quad, float h, float y) {
  const float corners[4][4] = {{-h, -h, 0, 0}, {h, -h, 1, 0}, {h, h, 1, 1}, {-h, h, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    quad[i] = SkyVertex{};
    quad[i].x = corners[i][0];
    quad[i].y = y;
    quad[i].z = corners[i][1];
    quad[i].ny = -1.0f;
    quad[i].u0 = quad[i].u1 = corners[i][2];
    quad[i].v0 = quad[i].v1 = corners[i][3];
  }
}

// Stores the pointers without copying, so the arrays must outlive the item, and later writes to
// the vertices show up in the next draw.
RenderItem MakeItem(void* vertices, int32_t vertexCount, uint16_t* indices, int32_t indexCount) {
  RenderItem item;
  item.primitiveType = 4;  // triangle list
  item.vertexData = vertices;
  item.indexData = indices;
  item.vertexCount = vertexCount;
  item.indexCount = indexCount;
  item.primitiveCount = indexCount / 3;
  item.vertexFormat = static_cast<int32_t>(kStandardVertexFvf);
  item.stride = static_cast<int32_t>(sizeof(SkyVertex));
  return item;
}

// A null texture doesn't raise the count. Render and RenderSunFlare depend on this: a count of 0
// tells them that an optional texture is absent and the quad is to be skipped. The count never
// goes down here; Release resets the slots.
void SetTexture(RenderItem& item, int slot, TextureRecord* texture) {
  item.textures.textures[slot] = texture;
  if (texture != nullptr && item.textures.textureCount < slot + 1) item.textures.textureCount = static_cast<uint16_t>(slot + 1);
}

// The descriptor's names are fixed-size arrays that may be filled to the last byte without a
// terminator, so the length is bounded by the array size.
std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

constexpr float kSunDistance = 13000.0f;

}  // namespace

// Items describe SkyVertex data with the standard vertex format, so both structs must share one
// layout. This catches a change in size only; the order of the fields has to be kept in step by
// hand.
static_assert(sizeof(SkyVertex) == sizeof(StandardVertex));

// The items keep pointers into this object's own arrays, so a bytewise copy of the sky would still
// draw from the first object. Star faces have four corners each, hence the offset f * 4: face 1
// uses vertices 4 to 7.
CBRG_Sky::CBRG_Sky() {
  BuildDome();
  BuildStars(1.0f);
  FanAndRings(m_SkirtIndices, 3);
  for (int f = 0; f < 5; ++f) {
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) m_StarIndices[f * 6 + k] = static_cast<uint16_t>(f * 4 + quad[k]);
  }
  BuildQuads();
  m_DomeItem = MakeItem(m_Dome, kDomeVertices, m_DomeIndices, kDomeIndices);
  m_StarItem = MakeItem(m_Stars, kStarVertices, m_StarIndices, 30);
  m_SkirtItem = MakeItem(m_Skirt, kSkirtVertices, m_SkirtIndices, kSkirtIndices);
  for (int q = 0; q < kQuadCount; ++q) m_QuadItems[q] = MakeItem(m_Quads[q], 4, m_QuadIndices, 6);
  SetViewDistance(10000.0f);
}

CBRG_Sky::~CBRG_Sky() { Release(); }

void CBRG_Sky::BuildQuads() {
  HorizontalQuad(m_Quads[kSun], 1200.0f, kSunDistance);
  HorizontalQuad(m_Quads[kMoon], 1000.0f, kSunDistance);
  // The flares lie 100 units nearer than the sun and moon discs, which keeps the two quads of a
  // pair from sharing a plane.
  HorizontalQuad(m_Quads[kSunFlare], 4000.0f, kSunDistance - 100.0f);
  HorizontalQuad(m_Quads[kMoonFlare], 3000.0f, kSunDistance - 100.0f);
  HorizontalQuad(m_Quads[kFlashQuad], 3200.0f, 1120.0f);
  // The ring quads get only their texture coordinates and normals here for lasting use;
  // RenderSunFlare overwrites positions and colours on each call.
  HorizontalQuad(m_Quads[kRing0], 1.0f, 0.0f);
  HorizontalQuad(m_Quads[kRing1], 1.0f, 0.0f);
}

void CBRG_Sky::BuildDome() {
  m_Dome[0].x = 0.0f;
  m_Dome[0].y = 13000.0f;
  m_Dome[0].z = 0.0f;
  const float rings[4][2] = {{10000.0f, 12000.0f}, {13000.0f, 5500.0f}, {13500.0f, 4000.0f}, {15500.0f, -2500.0f}};
  for (int r = 0; r < 4; ++r) Ring(m_Dome + 1 + 8 * r, rings[r][0], rings[r][1], 0xFFFFFFFFu);
  FanAndRings(m_DomeIndices, 4);
}

// Runs once from the constructor and again from FillItems with the scene's tiling. The vertices
// start with alpha 0, so the stars are invisible until Update raises it.
void CBRG_Sky::BuildStars(float tiling) {
  // Top face, then the four sides (no bottom): four corners each.
  const float h = 7000.0f;
  const float faces[5][4][3] = {
      {{-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}},
      {{-h, h, h}, {h, h, h}, {h, -h, h}, {-h, -h, h}},
      {{h, h, h}, {h, h, -h}, {h, -h, -h}, {h, -h, h}},
      {{h, h, -h}, {-h, h, -h}, {-h, -h, -h}, {h, -h, -h}},
      {{-h, h, -h}, {-h, h, h}, {-h, -h, h}, {-h, -h, -h}},
  };
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int f = 0; f < 5; ++f) {
    for (int c = 0; c < 4; ++c) {
      SkyVertex& v = m_Stars[f * 4 + c];
      v.x = faces[f][c][0];
      v.y = faces[f][c][1];
      v.z = faces[f][c][2];
      v.u0 = v.u1 = uv[c][0] * tiling;
      v.v0 = v.v1 = uv[c][1] * tiling;
      v.colour = 0x00FFFFFFu;
    }
  }
}

// Drops the previous sky first, so it can be called again for a new scene. A mesh that fails to
// load is tolerated and leaves the model null, which the other methods test for; a failing
// required texture releases everything and returns E_FAIL. FillItems comes after the textures and
// shaders because it copies their pointers into the items, and m_Loaded is set last.
HRESULT CBRG_Sky::Load(const SceneSkyDesc& desc) {
  Release();
  m_WeatherLight = 1.0f;
  m_WeatherColour = 0xFFE0E0E0u;
  if (m_pRenderer == nullptr) return E_FAIL;
  std::string mesh = Bounded(desc.mesh, sizeof(desc.mesh));
  m_pModel = std::make_unique<CBRG_Model>(m_pRenderer);
  if (platform::Failed(m_pModel->LoadByName(m_pRenderer->FileSystem(), mesh.empty() ? "skybox.brm" : mesh.c_str(), 0, 0)) ||
      m_pModel->m_MeshCount <= 0) {
    m_pModel.reset();
  } else {
    CBRG_Mesh& first = m_pModel->m_pMeshes[0];
    // Copies the first texture coordinates to the second set, so that FillItems can scale both by
    // the same tiling. Meshes with the tangent flag set are left alone here, in FillItems and in
    // Update, since their vertices aren't treated as StandardVertex.
    if (first.m_TangentFlag == 0 && first.m_pVertices != nullptr) {
      auto* vertices = static_cast<StandardVertex*>(first.m_pVertices);
      for (int32_t i = 0; i < first.m_VertexCount; ++i) {
        vertices[i].uv1[0] = vertices[i].uv0[0];
        vertices[i].uv1[1] = vertices[i].uv0[1];
      }
    }
  }
  if (platform::Failed(LoadTextures(desc))) {
    Release();
    return E_FAIL;
  }
  static const char* const kShaderNames[kShaderCount] = {"Star.ush", "Sky.ush",       "Sky1.ush", "Fog.ush",  "SkyDome.ush",
                                                         "Flare.ush", "moonFlare.ush", "Sun.ush",  "Flash.ush"};
  for (int i = 0; i < kShaderCount; ++i) m_pShaders[i] = m_pRenderer->UserShaderCache().Acquire(kShaderNames[i]);
  FillItems(desc);
  SetViewDistance(static_cast<float>(desc.value3));
  m_Loaded = 1;
  return S_OK;
}

// Returns at the first failure without cleaning up; Load calls Release, which frees whatever was
// already stored in the slots.
HRESULT CBRG_Sky::LoadTextures(const SceneSkyDesc& desc) {
  CBRG_TextureManager& textures = m_pRenderer->TextureManager();
  auto load = [&](const std::string& name) { return textures.FindOrLoad(name.c_str(), 5, 255, 0, 0); };
  std::string name0 = Bounded(desc.names[0], sizeof(desc.names[0]));
  // The layer number goes in before the extension: "cloud.tga" gives "cloud0.tga" and
  // "cloud1.tga". Only the first is required; the second may stay null.
  size_t dot = name0.rfind('.');
  std::string base = dot == std::string::npos ? name0 : name0.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name0.substr(dot + 1);
  for (int i = 0; i < 2; ++i) {
    char name[160];
    std::snprintf(name, sizeof(name), "%s%d.%s", base.c_str(), i, extension.c_str());
    m_pTextures[kSky0Tex + i] = load(name);
  }
  if (m_pTextures[kSky0Tex] == nullptr) return E_FAIL;
  m_pTextures[kStarTex] = load(Bounded(desc.names[3], sizeof(desc.names[3])));
  if (m_pTextures[kStarTex] == nullptr) return E_FAIL;
  std::string moon = Bounded(desc.names[2], sizeof(desc.names[2]));
  if (platform::Failed(m_Moon.Init(m_pRenderer, moon.c_str(), "", 64, 15))) return E_FAIL;
  m_pTextures[kSunTex] = load(Bounded(desc.names[1], sizeof(desc.names[1])));
  if (m_pTextures[kSunTex] == nullptr) return E_FAIL;
  char names[4][256];
  std::string ini = (m_WorkFolder.empty() ? platform::GetWorkingDirectory() : m_WorkFolder) + "/Weather.ini";
  ReadSkySection(ini.c_str(), names);
  for (int i = 0; i < 4; ++i) {
    // NONE, which is also the default for a missing key, leaves the slot null and the sky simply
    // lacks that glow. A texture that is named but can't be loaded fails the whole load instead.
    if (platform::StrCompareNoCase(names[i], "NONE") == 0) continue;
    m_pTextures[kRingTex + i] = load(names[i]);
    if (m_pTextures[kRingTex + i] == nullptr) return E_FAIL;
  }
  return S_OK;
}

void CBRG_Sky::FillItems(const SceneSkyDesc& desc) {
  const float tiling = static_cast<float>(desc.value1);
  for (int layer = 0; layer < 2; ++layer) {
    // Both layers share the model's vertex and index memory and differ only in texture and shader.
    // They are therefore valid only while m_pModel lives, and Release clears them before it frees
    // the model.
    m_Layers[layer].m_Item = RenderItem{};
    if (m_pModel != nullptr) {
      const RenderItem& mesh = m_pModel->m_pMeshes[0].m_Item;
      RenderItem& item = m_Layers[layer].m_Item;
      item.primitiveType = mesh.primitiveType;
      item.vertexData = mesh.vertexData;
      item.indexData = mesh.indexData;
      item.vertexCount = mesh.vertexCount;
      item.indexCount = mesh.indexCount;
      item.primitiveCount = mesh.primitiveCount;
      item.vertexFormat = mesh.vertexFormat;
      item.stride = mesh.stride;
      SetTexture(item, 0, m_pTextures[kSky0Tex + layer]);
      item.userShader = m_pShaders[layer == 0 ? kSky : kSky1];
    }
  }
  if (m_pModel != nullptr) {
    CBRG_Mesh& first = m_pModel->m_pMeshes[0];
    if (first.m_TangentFlag == 0 && first.m_pVertices != nullptr) {
      auto* vertices = static_cast<StandardVertex*>(first.m_pVertices);
      for (int32_t i = 0; i < first.m_VertexCount; ++i) {
        // Scales the shared vertices in place, so this may run only once per loaded model; a
        // second pass with tiling 4 would give 16. Load meets this by creating a new model each
        // time.
        for (float* c : {&vertices[i].uv0[0], &vertices[i].uv0[1], &vertices[i].uv1[0], &vertices[i].uv1[1]}) *c *= tiling;
      }
    }
  }
  BuildStars(static_cast<float>(desc.value2));
  m_DomeItem.userShader = m_pShaders[kSkyDome];
  m_StarItem.userShader = m_pShaders[kStar];
  SetTexture(m_StarItem, 0, m_pTextures[kStarTex]);
  m_SkirtItem.userShader = m_pShaders[kFog];
  SetTexture(m_QuadItems[kSun], 0, m_pTextures[kSunTex]);
  m_QuadItems[kSun].userShader = m_pShaders[kSunShader];
  SetTexture(m_QuadItems[kMoon], 0, m_Moon.Texture());
  m_QuadItems[kMoon].userShader = m_pShaders[kSunShader];
  SetTexture(m_QuadItems[kSunFlare], 0, m_pTextures[kSunFlareTex]);
  m_QuadItems[kSunFlare].userShader = m_pShaders[kFlare];
  SetTexture(m_QuadItems[kMoonFlare], 0, m_pTextures[kMoonFlareTex]);
  m_QuadItems[kMoonFlare].userShader = m_pShaders[kMoonFlareShader];
  SetTexture(m_QuadItems[kFlashQuad], 0, m_pTextures[kFlashTex]);
  m_QuadItems[kFlashQuad].userShader = m_pShaders[kFlash];
  for (int ring : {kRing0, kRing1}) {
    SetTexture(m_QuadItems[ring], 0, m_pTextures[kRingTex]);
    m_QuadItems[ring].userShader = m_pShaders[kFlare];
  }
}

// Can be called repeatedly and on a sky that was never loaded: null entries are skipped and the
// pointers are cleared afterwards, even without a renderer. Item textures and shaders are cleared
// too, because they are plain copies of the pointers given back here.
void CBRG_Sky::Release() {
  for (SkyFlash& flash : m_Flashes) flash = SkyFlash{};
  if (m_pRenderer != nullptr) {
    for (TextureRecord*& texture : m_pTextures) {
      if (texture != nullptr) m_pRenderer->TextureManager().Release(texture);
    }
    for (CBRG_UserShader*& shader : m_pShaders) {
      if (shader != nullptr) m_pRenderer->UserShaderCache().Release(shader);
    }
  }
  for (TextureRecord*& texture : m_pTextures) texture = nullptr;
  for (CBRG_UserShader*& shader : m_pShaders) shader = nullptr;
  for (CBRG_GeometryBuffer& layer : m_Layers) layer.m_Item = RenderItem{};
  m_Moon.Free();
  m_pModel.reset();
  for (int q = 0; q < kQuadCount; ++q) {
    m_QuadItems[q].textures = TextureSlots{};
    m_QuadItems[q].userShader = nullptr;
  }
  for (RenderItem* item : {&m_DomeItem, &m_StarItem, &m_SkirtItem}) {
    item->textures = TextureSlots{};
    item->userShader = nullptr;
  }
  m_StarVisibility = m_SunVisibility = m_MoonVisibility = 0.0f;
  m_LastUpdate = 0.0f;
  m_Loaded = 0;
}

void CBRG_Sky::Update(const SkyParams& params) {
  if (m_Loaded == 0) return;
  uint32_t fog = ScaleColourRgb(params.fog, m_WeatherLight);
  // Keeps the alpha set by SetViewDistance, so the skirt still fades out towards its outer ring
  // whatever the fog colour.
  for (SkyVertex& v : m_Skirt) v.colour = WithRgb(v.colour, fog);
  m_StarVisibility = StarVisibility(params.timeOfDay);
  if (m_StarVisibility > 0.00001f) {
    // Only the upper corners receive the star alpha; the lower ones stay at 0, so the side faces
    // fade out downwards. Below the threshold the old alpha remains, which does no harm because
    // Render skips the stars by the same test.
    for (SkyVertex& v : m_Stars) v.colour = v.y > 0.0f ? WithAlpha(v.colour, m_StarVisibility) : (v.colour & 0x00FFFFFFu);
  }
  uint32_t zenith = ScaleColourRgb(params.zenith, m_WeatherLight);
  uint32_t ring2 = ScaleColourRgb(params.ring2, m_WeatherLight);
  uint32_t ring3 = ScaleColourRgb(params.ring3, m_WeatherLight);
  // The mesh tint follows the strongest zenith channel, with 0.35 added so a black sky still
  // leaves some light: a maximum of 128 gives 0.50 + 0.35 = 0.85, and anything from 166 up is
  // capped at 1.
  float brightness = static_cast<float>(std::max({(zenith >> 16) & 0xFFu, (zenith >> 8) & 0xFFu, zenith & 0xFFu})) / 255.0f + 0.35f;
  if (brightness > 1.0f) brightness = 1.0f;
  const uint32_t ringColours[4] = {zenith, params.ring1, ring2, ring3};
  m_Dome[0].colour = zenith;
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; i < 8; ++i) m_Dome[1 + r * 8 + i].colour = ringColours[r];
  }
  m_WeatherColour = params.weather;
  if (m_pModel != nullptr) {
    CBRG_Mesh& first = m_pModel->m_pMeshes[0];
    if (first.m_TangentFlag == 0 && first.m_pVertices != nullptr) {
      auto* vertices = static_cast<StandardVertex*>(first.m_pVertices);
      uint32_t tinted = ScaleColourRgb(m_WeatherColour, brightness);
      for (int32_t i = 0; i < first.m_VertexCount; ++i) {
        // Vertices with alpha 0 keep their colour, since the tint is written only where something
        // is drawn with alpha.
        if ((vertices[i].colour & 0xFF000000u) != 0) vertices[i].colour = WithRgb(vertices[i].colour, tinted);
      }
    }
  }
  // If the clock has gone back, as after a restart of time, the step becomes 0 instead of
  // negative, which would reverse the fades. At 3.3 per second a full fade takes about 0.3
  // seconds.
  if (m_LastUpdate > params.time) m_LastUpdate = params.time;
  float step = (params.time - m_LastUpdate) * 3.3f;
  m_SunVisibility = std::clamp(m_SunVisibility + (params.sunShown != 0 ? step : -step), 0.0f, 1.0f);
  m_MoonVisibility = std::clamp(m_MoonVisibility + (params.moonShown != 0 ? step : -step), 0.0f, 1.0f);
  for (SkyVertex& v : m_Quads[kSun]) v.colour = WithAlpha(v.colour, m_SunVisibility);
  for (SkyVertex& v : m_Quads[kMoon]) v.colour = WithAlpha(v.colour, m_MoonVisibility);
  m_LastUpdate = params.time;
  // Shifts the angle by a quarter turn because the quads are built overhead: a moon angle of pi /
  // 2 gives no rotation and puts it at the zenith. One turn is added at most, so angle 0 becomes 3
  // pi / 2.
  auto wrapped = [](float angle) {
    float a = angle - kPi / 2.0f;
    if (a < 0.0f) a += 2.0f * kPi;
    return a;
  };
  CBRG_Matrix spin;
  spin.SetRotationZ(-0.1f * params.time);
  CBRG_Matrix tilt;
  tilt.SetRotationX(-wrapped(params.sunAngle));
  m_SunMatrix = MatrixMultiply(spin, tilt);
  m_MoonMatrix.SetRotationX(-wrapped(params.moonAngle));
  if (m_Moon.FrameCount() > 0) {
    // The modulo wraps the phase onto the frames present, and the count test above protects it
    // from dividing by zero.
    const float* frame = m_Moon.Frame(m_Phase % m_Moon.FrameCount());
    // Frame corners (left, bottom), (left, top), (right, top), (right, bottom) onto the quad.
    const int order[4] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
      m_Quads[kMoon][i].u0 = m_Quads[kMoon][i].u1 = frame[order[i] * 2];
      m_Quads[kMoon][i].v0 = m_Quads[kMoon][i].v1 = frame[order[i] * 2 + 1];
    }
  }
  UpdateFlashes(params.time);
}

void CBRG_Sky::Draw(const CBRG_Matrix& world, const RenderItem& item) {
  m_pRenderer->PushWorldMatrix(world);
  m_pRenderer->Submit(item);
}

// Nonzero reflectionPass leaves out the dome. A detail value of 2 or more drops the stars and both
// mesh layers, while the flares, flashes, moon and sun remain.
void CBRG_Sky::Render(const CBRG_Vector3& camera, int32_t reflectionPass) {
  if (m_Loaded == 0 || m_pRenderer == nullptr) return;
  const bool full = m_Lod < 2;
  CBRG_Matrix at;
  at.SetTranslation(camera.x, camera.y, camera.z);
  if (reflectionPass == 0) Draw(at, m_DomeItem);
  if (full && m_StarVisibility > 0.00001f) {
    CBRG_Matrix stars;
    stars.SetTranslation(camera.x, camera.y + 6000.0f, camera.z);
    Draw(stars, m_StarItem);
  }
  CBRG_Matrix sun = m_SunMatrix;
  // Row 3 holds the translation, so the rotated quads circle the camera and never come closer as
  // it moves.
  sun.SetRow(3, camera);
  CBRG_Matrix moon = m_MoonMatrix;
  moon.SetRow(3, camera);
  if (m_SunVisibility > 0.0f && m_QuadItems[kSunFlare].textures.textureCount > 0) Draw(sun, m_QuadItems[kSunFlare]);
  if (m_MoonVisibility > 0.0f && m_QuadItems[kMoonFlare].textures.textureCount > 0) Draw(moon, m_QuadItems[kMoonFlare]);
  // Like the flares, the flash is a textured glow: without its texture it would be a bare square.
  const bool flashTextured = m_QuadItems[kFlashQuad].textures.textureCount > 0;
  for (const SkyFlash& flash : m_Flashes) {
    if (flash.state == 0 || !flashTextured) continue;
    CBRG_Matrix place;
    // The flash's x and z are world coordinates, but its y is an offset from the camera's height,
    // so the flash stays overhead when the camera climbs.
    place.SetTranslation(flash.position.x, camera.y + flash.position.y, flash.position.z);
    auto b = static_cast<uint32_t>(std::clamp(flash.brightness, 0.0f, 1.0f) * 255.0f);
    // The multiplication copies the brightness byte into all four channels: 0.5 gives 127, so
    // 0x7F7F7F7F. The factor must be set before each flash is submitted and is put back to white
    // after the loop, or later draws would be dimmed.
    m_pRenderer->SetTextureFactor(b * 0x01010101u);
    Draw(place, m_QuadItems[kFlashQuad]);
  }
  m_pRenderer->SetTextureFactor(0xFFFFFFFFu);
  if (full) {
    CBRG_Matrix below;
    if (m_pModel != nullptr) {
      below.SetTranslation(camera.x, camera.y - 420.0f, camera.z);
      m_pRenderer->PushWorldMatrix(below);
      m_pRenderer->SubmitObject(&m_Layers[1]);
    }
    below.SetTranslation(camera.x, camera.y - 450.0f, camera.z);
    m_pRenderer->PushWorldMatrix(below);
    if (m_pModel != nullptr) m_pRenderer->SubmitObject(&m_Layers[0]);
  }
  Draw(moon, m_QuadItems[kMoon]);
  Draw(sun, m_QuadItems[kSun]);
  // Leaves the identity as the last pushed matrix, so a following item in world coordinates isn't
  // moved by the sun's matrix.
  m_pRenderer->PushWorldMatrix(CBRG_Matrix());
}

void CBRG_Sky::RenderFog(const CBRG_Vector3& camera) {
  if (m_Loaded == 0 || m_pRenderer == nullptr) return;
  CBRG_Matrix at;
  at.SetTranslation(camera.x, camera.y - 700.0f, camera.z);
  Draw(at, m_SkirtItem);
  m_pRenderer->PushWorldMatrix(CBRG_Matrix());
}

// Builds two camera-facing quads on the line from a point 500 units ahead of the camera towards
// the sun, at 9000 and 3000 units along it. The rows of the inverse view matrix give the camera's
// axes in world space, so the corners are already world positions and are drawn with the identity.
// The half sizes sway with t, the first by 100 around 2000.
void CBRG_Sky::RenderSunFlare(const CBRG_Vector3& camera, float t) {
  if (m_Loaded == 0 || m_pRenderer == nullptr || !(m_SunVisibility > 0.0f)) return;
  const CBRG_Matrix& view = m_pRenderer->ViewInverse();
  CBRG_Vector3 forward = view.GetRow(2);
  CBRG_Vector3 right = view.GetRow(0);
  CBRG_Vector3 up = view.GetRow(1);
  CBRG_Vector3 start = camera;
  start += forward * 500.0f;
  CBRG_Vector3 sunPoint;
  CBRG_Matrix sun = m_SunMatrix;
  sun.SetRow(3, camera);
  TransformPoint(&sunPoint, sun, CBRG_Vector3{0.0f, kSunDistance, 0.0f});
  CBRG_Vector3 direction = sunPoint;
  direction -= start;
  if (direction.Length() <= 0.0f) return;
  direction.Normalize();
  const float rings[2][3] = {{9000.0f, 2000.0f, 100.0f}, {3000.0f, 1600.0f, 80.0f}};
  const float wave = g_SinTable[SinTableIndex(0.75f * t)];
  for (int r = 0; r < 2; ++r) {
    CBRG_Vector3 centre = start;
    centre += direction * rings[r][0];
    float half = rings[r][1] + rings[r][2] * wave;
    SkyVertex* quad = m_Quads[kRing0 + r];
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
      CBRG_Vector3 p = centre;
      p += right * (corners[i][0] * half);
      p += up * (corners[i][1] * half);
      quad[i].x = p.x;
      quad[i].y = p.y;
      quad[i].z = p.z;
      quad[i].colour = 0xFFFFFFFFu;
    }
    if (m_QuadItems[kRing0 + r].textures.textureCount > 0) Draw(CBRG_Matrix(), m_QuadItems[kRing0 + r]);
  }
}

// The order of the keys is tied to the texture slots: LoadTextures stores name i at kRingTex + i,
// and FillItems reads the flare and flash slots by name.
void CBRG_Sky::ReadSkySection(const char* iniPath, char names[4][256]) {
  static const char* const kKeys[4] = {"ring", "sunflare", "moonflare", "flash"};
  for (int i = 0; i < 4; ++i) platform::GetPrivateProfileStringA("sky", kKeys[i], "NONE", names[i], 256, iniPath);
}

// Distances under 10000 are raised to that value. The rings widen by 1000 and 3000 while alpha
// drops from 0xFF through 0xFB to 0, so the outer edge blends into the sky. Only the alpha lasts:
// Update replaces the red with the fog colour.
void CBRG_Sky::SetViewDistance(float distance) {
  float r = distance < 10000.0f ? 10000.0f : distance;
  m_ViewDistance = r;
  m_Skirt[0] = SkyVertex{};
  m_Skirt[0].y = -11000.0f;
  m_Skirt[0].colour = 0xFFFF0000u;
  Ring(m_Skirt + 1, r, -7000.0f, 0xFFFF0000u);
  Ring(m_Skirt + 9, r + 1000.0f, -1000.0f, 0xFBFF0000u);
  Ring(m_Skirt + 17, r + 3000.0f, 0.0f, 0x00FF0000u);
}

// Restarts the slot even if a flash is still running there. Taking lastTime from the caller makes
// the first update count from the start: 0.04 seconds later the brightness is 0.5. A slot out of
// range is ignored.
void CBRG_Sky::StartFlash(int slot, const CBRG_Vector3& position, float time) {
  if (slot < 0 || slot >= kFlashSlots) return;
  SkyFlash& flash = m_Flashes[slot];
  flash.state = 1;
  flash.position = position;
  flash.brightness = 0.0f;
  flash.lastTime = time;
  flash.pulse = 0;
}

// Each started flash gives two pulses. Brightness rises at 12.5 per second, about 0.08 seconds,
// then falls at 4 per second, about 0.25. State 0 with pulse 1 starts the second rise on the next
// update, and its fall runs at 2 per second, about 0.5. Pulse is then 2, so state 0 resets it and
// the slot stays idle until StartFlash.
void CBRG_Sky::UpdateFlashes(float time) {
  for (SkyFlash& flash : m_Flashes) {
    switch (flash.state) {
      case 0:
        if (flash.pulse == 1) {
          flash.state = 1;
          flash.lastTime = time;
        } else {
          flash.pulse = 0;
          flash.lastTime = 0.0f;
        }
        flash.brightness = 0.0f;
        break;
      case 1:
        flash.brightness += (time - flash.lastTime) * 12.5f;
        if (flash.brightness <= 0.0f) flash.brightness = 0.0f;
        if (flash.brightness > 1.0f) {
          flash.brightness = 1.0f;
          flash.state = 2;
        }
        break;
      case 2:
        flash.brightness -= (time - flash.lastTime) * static_cast<float>(2 - flash.pulse) * 2.0f;
        if (flash.brightness > 1.0f) flash.brightness = 1.0f;
        if (flash.brightness <= 0.0f) {
          flash.pulse += 1;
          flash.state = 0;
          flash.brightness = 0.0f;
        }
        break;
      default: break;
    }
    // Each update measures only the time since the previous one; without this the whole elapsed
    // time would be added again every frame.
    flash.lastTime = time;
  }
}

// Stars are full from 21:00 to 4:30, fade out until 6:30, are absent by day and fade in from
// 19:00, both fades lasting 7200 seconds. At 20:00, t = 72000 gives 3600 / 7200 = 0.5. Times
// beyond one day wrap; a negative time stays negative after fmod and counts as night.
float CBRG_Sky::StarVisibility(float secondsOfDay) {
  float t = std::fmod(secondsOfDay, 86400.0f);
  if (t >= 75600.0f || t <= 16200.0f) return 1.0f;
  if (t > 68400.0f && t < 75600.0f) return (t - 68400.0f) / 7200.0f;
  if (t > 16200.0f && t < 23400.0f) return (23400.0f - t) / 7200.0f;
  return 0.0f;
}
