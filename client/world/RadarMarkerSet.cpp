// Radar and map markers: the visible window, placing, colouring, expiry and drawing.
#include "client/world/RadarMarkerSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/gfx/Gfx.h"
#include "platform/sys/Sys.h"
#include "renderer/Renderer.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Packs channels of 0 to 1 as 0xAARRGGBB, clamping them first and rounding to the nearest step.
// For example 0.25 gives 64 (0x40) and 0.5 gives 128 (0x80), so (1, 0.25, 0, 0.5) becomes
// 0xFF400080.
uint32_t Argb(float a, float r, float g, float b) {
  auto byte = [](float f) { return static_cast<uint32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

}  // namespace

CHXO_RadarMarkerSet::CHXO_RadarMarkerSet() {
  InitQuad(m_Avatar);
  InitQuad(m_Background);
  // Must follow InitQuad, which sets the background's vertices back to opaque white.
  SetAlpha(1.0f);
}

// The quads are released through the renderer given to SetRenderer, so that renderer has to
// outlive the set. The markers' textures go before the hash that holds their pointers.
CHXO_RadarMarkerSet::~CHXO_RadarMarkerSet() {
  Clear();
  ReleaseQuad(m_Avatar);
  ReleaseQuad(m_Background);
  m_Markers.Destroy();
}

// The render item points into the quad's own vertex and index arrays, so a quad must be set up at
// its final address. A copy would still draw from the arrays of the original.
void CHXO_RadarMarkerSet::InitQuad(RadarMarker& quad) {
  // Drops the texture and shader pointers without releasing them, so use it only on a new or
  // already released quad.
  quad = RadarMarker{};
  // Two triangles that share the diagonal from vertex 0 to vertex 2.
  static constexpr uint16_t kIndices[6] = {0, 2, 3, 0, 1, 2};
  std::copy(std::begin(kIndices), std::end(kIndices), quad.indices);
  static constexpr float kUv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    quad.vertices[i] = CHXO_ScreenQuad::Vertex{0, 0, 0, 1, 0xFFFFFFFFu, kUv[i][0], kUv[i][1]};
  }
  quad.item = RenderItem{};
  quad.item.primitiveType = platform::gfx::D3DPT_TRIANGLELIST;
  quad.item.vertexData = quad.vertices;
  quad.item.indexData = quad.indices;
  quad.item.vertexCount = 4;
  quad.item.indexCount = 6;
  quad.item.primitiveCount = 2;
  quad.item.stride = CHXO_ScreenQuad::kStride;
  quad.item.vertexFormat = CHXO_ScreenQuad::kVertexFormat;
  quad.item.stageShader = kUserValue;
}

void CHXO_RadarMarkerSet::ReleaseQuad(RadarMarker& quad) {
  ReleaseQuadTexture(m_pRenderer, quad.item, quad.texture, quad.shader);
}

bool CHXO_RadarMarkerSet::LoadQuad(RadarMarker& quad, const char* texture) {
  return LoadQuadTexture(m_pRenderer, quad.item, quad.texture, quad.shader, texture, m_szShader);
}

// A null name keeps the present one. The names are read when a quad loads, so existing markers
// keep their texture and the avatar changes with the next Init.
void CHXO_RadarMarkerSet::SetTextureNames(const char* avatar, const char* marker) {
  if (avatar) platform::StrCopy(m_szAvatarTexture, sizeof m_szAvatarTexture, avatar);
  if (marker) platform::StrCopy(m_szMarkerTexture, sizeof m_szMarkerTexture, marker);
}

void CHXO_RadarMarkerSet::SetAlpha(float alpha) {
  // The clamp would let a NaN through, so it is turned into 0 first.
  m_fAlpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  // Only the background fades, its colour staying white. The value is cut off, not rounded: 0.5
  // gives 127, so 0x7FFFFFFF.
  const uint32_t colour = (static_cast<uint32_t>(m_fAlpha * 255.0f) << 24) | 0x00FFFFFFu;
  for (CHXO_ScreenQuad::Vertex& v : m_Background.vertices) v.colour = colour;
}

int CHXO_RadarMarkerSet::Init(const char* background, const float description[12], const char* shader) {
  // Cleared first, so that after a failed Init both Draw and SetMarker refuse to work.
  m_bLoaded = 0;
  // Has to be stored before the first LoadQuad, which reads the shader name from this member.
  platform::StrCopy(m_szShader, sizeof m_szShader, shader && shader[0] ? shader : "AlphaXZ.USH");
  if (!LoadQuad(m_Background, background)) return 0;
  // The corners may come in any order, as only the smallest and largest x and z count. The y
  // values are not read.
  float minX = description[0], maxX = description[0], minZ = description[2], maxZ = description[2];
  bool finite = true;
  for (int i = 0; i < 4; ++i) {
    finite = finite && std::isfinite(description[i * 3]) && std::isfinite(description[i * 3 + 2]);
    minX = std::min(minX, description[i * 3]);
    maxX = std::max(maxX, description[i * 3]);
    minZ = std::min(minZ, description[i * 3 + 2]);
    maxZ = std::max(maxZ, description[i * 3 + 2]);
  }
  // Two finite corners can still lie so far apart that their difference overflows, hence the test
  // on the differences. MapPoint divides by both of them, so neither may be 0.
  if (!finite || !std::isfinite(maxX - minX) || !std::isfinite(maxZ - minZ) || !(maxX > minX) || !(maxZ > minZ)) {
    if (m_Log) {
      char line[320];
      std::snprintf(line, sizeof line, "CLIENT:: Map extent of \"%s\" is empty, no radar\n", background);
      m_Log(line);
    }
    ReleaseQuad(m_Background);
    return 0;
  }
  m_fMinX = minX;
  m_fMaxX = maxX;
  m_fMinZ = minZ;
  m_fMaxZ = maxZ;
  // The avatar is optional: if its texture does not load, the set still counts as loaded and Draw
  // leaves the avatar out.
  LoadQuad(m_Avatar, m_szAvatarTexture);
  m_bLoaded = 1;
  // The window comes before the placing, here and in the setters below, because WorldToPixel works
  // from the window's edges.
  UpdateWindow();
  PlaceAll();
  return 1;
}

void CHXO_RadarMarkerSet::SetViewMatrix(const CBRG_Matrix& matrix) {
  m_Centre = matrix;
  m_fCentreX = matrix.m[3][0];
  m_fCentreY = matrix.m[3][1];
  m_fCentreZ = matrix.m[3][2];
  UpdateWindow();
  PlaceAll();
}

// Replaces the whole centre matrix, so a heading set earlier by SetViewMatrix is lost.
void CHXO_RadarMarkerSet::SetCenter(float x, float y, float z) {
  CBRG_Matrix m;
  m.SetTranslation(x, y, z);
  SetViewMatrix(m);
}

// The scale is the share of the map's side that is visible: 0.125 shows an eighth of it along u
// and along v. With `clamp` set, at most a quarter is shown.
void CHXO_RadarMarkerSet::SetScale(float scale, int32_t clamp) {
  if (!(scale >= 0.03125f)) scale = 0.03125f;  // NaN too
  if (clamp && scale > 0.25f) scale = 0.25f;
  m_fScale = scale;
  UpdateWindow();
  PlaceAll();
}

void CHXO_RadarMarkerSet::Window(float out[4]) const {
  out[0] = m_fUMin;
  out[1] = m_fUMax;
  out[2] = m_fVMin;
  out[3] = m_fVMax;
}

// u grows with x, while v shrinks as z grows. With an extent of 0 to 1000 on both axes, the point
// (250, 250) gives u 0.25 and v 0.75. Points off the map give values outside 0 to 1.
void CHXO_RadarMarkerSet::MapPoint(float x, float z, float* u, float* v) const {
  *u = (x - m_fMinX) / (m_fMaxX - m_fMinX);
  *v = 1.0f - (z - m_fMinZ) / (m_fMaxZ - m_fMinZ);
}

void CHXO_RadarMarkerSet::UpdateWindow() {
  float u, v;
  MapPoint(m_fCentreX, m_fCentreZ, &u, &v);
  const float h = m_fScale / 2.0f;
  // Pushes the window back onto the map when it would stick out. With scale 0.125, h is 0.0625,
  // and a centre at 0.02 moves to 0.0625, so the window runs from 0 to 0.125. Near the border the
  // avatar therefore leaves the middle of the radar.
  auto keepInside = [h](float c) {
    if (c - h < 0.0f) return h;
    if (c + h > 1.0f) return 1.0f - h;
    return c;
  };
  u = keepInside(u);
  v = keepInside(v);
  m_fUMin = u - h;
  m_fUMax = u + h;
  m_fVMin = v - h;
  m_fVMax = v + h;
  // The order must match the corners in PlaceBackground. Vertex 3, the top-left on screen, gets
  // the largest u and the smallest v, which makes the quarter turn.
  const float uv[4][2] = {{m_fUMin, m_fVMin}, {m_fUMin, m_fVMax}, {m_fUMax, m_fVMax}, {m_fUMax, m_fVMin}};
  for (int i = 0; i < 4; ++i) {
    m_Background.vertices[i].u = uv[i][0];
    m_Background.vertices[i].v = uv[i][1];
  }
}

// Tests the marker's centre, edges included, so a marker at the border may reach beyond the radar
// by half its side.
bool CHXO_RadarMarkerSet::InWindow(float x, float z) const {
  float u, v;
  MapPoint(x, z, &u, &v);
  return u >= m_fUMin && u <= m_fUMax && v >= m_fVMin && v <= m_fVMax;
}

// With a window of u 0.25 to 0.5 and v 0.5 to 0.75 on a 100 by 100 square at (0, 0), a point at u
// 0.4375 and v 0.5625 gives fu 0.75 and fv 0.25, so the pixel is (25, 25).
void CHXO_RadarMarkerSet::WorldToPixel(float x, float z, float* px, float* py) const {
  float u, v;
  MapPoint(x, z, &u, &v);
  const float fu = (u - m_fUMin) / (m_fUMax - m_fUMin);
  const float fv = (v - m_fVMin) / (m_fVMax - m_fVMin);
  // Width along x and height along y, as the background quad and ScreenToMap have them.
  *px = static_cast<float>(m_nLeft) + static_cast<float>(m_nRight - m_nLeft) * fv;
  *py = static_cast<float>(m_nTop) + static_cast<float>(m_nBottom - m_nTop) * (1.0f - fu);
}

// The reverse of WorldToPixel for pixels inside the rectangle. The height is unknown here and
// comes back as 0, and a rectangle without width or height counts as fraction 0 to avoid dividing
// by zero.
CBRG_Vector3 CHXO_RadarMarkerSet::ScreenToMap(float px, float py) const {
  const float width = static_cast<float>(m_nRight - m_nLeft), height = static_cast<float>(m_nBottom - m_nTop);
  const float dx = width != 0.0f ? std::fabs((px - static_cast<float>(m_nLeft)) / width) : 0.0f;
  const float dy = height != 0.0f ? std::fabs((py - static_cast<float>(m_nTop)) / height) : 0.0f;
  const float u = m_fUMin + (m_fUMax - m_fUMin) * (1.0f - dy);
  const float v = m_fVMin + (m_fVMax - m_fVMin) * dx;
  return {m_fMinX + (m_fMaxX - m_fMinX) * u, 0.0f, m_fMinZ + (m_fMaxZ - m_fMinZ) * (1.0f - v)};
}

// Stores the screen rectangle and moves all quads to it. The visible part of the map stays the
// same.
void CHXO_RadarMarkerSet::GetQuadCorners(int32_t x, int32_t y, int32_t width, int32_t height) {
  m_nLeft = x;
  m_nTop = y;
  m_nRight = x + width;
  m_nBottom = y + height;
  PlaceBackground();
  PlaceAll();
}

void CHXO_RadarMarkerSet::PlaceBackground() {
  const float l = static_cast<float>(m_nLeft), t = static_cast<float>(m_nTop);
  const float r = static_cast<float>(m_nRight), b = static_cast<float>(m_nBottom);
  const float corners[4][2] = {{l, b}, {r, b}, {r, t}, {l, t}};  // vertex 3 gets the top-left
  for (int i = 0; i < 4; ++i) {
    m_Background.vertices[i].x = corners[i][0];
    m_Background.vertices[i].y = corners[i][1];
  }
}

float CHXO_RadarMarkerSet::MarkerSide() const { return std::clamp(0.5f / m_fScale, 1.0f, 12.0f); }

uint32_t CHXO_RadarMarkerSet::MarkerColour(const RadarMarker& marker) const {
  // Markers fade with their height above or below the centre: 1250 units give alpha 0.5, and from
  // 2500 on they are fully transparent.
  const float a = std::max(0.0f, 1.0f - std::fabs(marker.y - m_fCentreY) / kAlphaHeight);
  const uint32_t f = marker.flags;
  // Tested before the others, so a blinking marker keeps its colour and stays opaque at whatever
  // height.
  if (f & kBlink) return 0xFFFF7FFFu;
  if (f & kEntity) {
    if (f & kGreen) return Argb(a, 0, 1, 0);
    if (f & kDark) return Argb(a, 0.01f, 0.01f, 0.01f);
    return Argb(a, 0.25f, 0, 0.5f);
  }
  return Argb(a, 0, 0, 1);  // moving entities (0x08, 0x10) and the rest: blue
}

void CHXO_RadarMarkerSet::PlaceMarker(RadarMarker& marker) const {
  float px, py;
  WorldToPixel(marker.x, marker.z, &px, &py);
  float side = MarkerSide();
  // A blinking marker is a third larger and at least 8 pixels wide: side 4 becomes 8, side 12
  // becomes 16.
  if (marker.flags & kBlink) side = std::max(side * 4.0f / 3.0f, 8.0f);
  const float h = side / 2.0f;
  const float corners[4][2] = {{px - h, py - h}, {px - h, py + h}, {px + h, py + h}, {px + h, py - h}};
  const uint32_t colour = MarkerColour(marker);
  for (int i = 0; i < 4; ++i) {
    marker.vertices[i].x = corners[i][0];
    marker.vertices[i].y = corners[i][1];
    marker.vertices[i].colour = colour;
  }
}

void CHXO_RadarMarkerSet::PlaceAvatar() {
  float px, py;
  WorldToPixel(m_fCentreX, m_fCentreZ, &px, &py);
  const float h = std::max(MarkerSide() * 4.0f / 3.0f, 8.0f) / 2.0f;
  float m20 = m_Centre.m[2][0], m22 = m_Centre.m[2][2];
  // With the up axis pointing down, both values change sign before the angle is taken from them.
  if (m_Centre.m[1][1] < 0.0f) {
    m20 = -m20;
    m22 = -m22;
  }
  // An identity matrix gives pi / 2, which turns the quad's top to the left, the side where larger
  // z lies on this map. The two lines below bring the angle into 0 to 2 pi.
  float heading = std::atan2(-m20, m22) + kPi / 2.0f;
  if (heading < 0.0f) heading += 2.0f * kPi;
  if (heading > 2.0f * kPi) heading -= 2.0f * kPi;
  const float c = std::cos(heading), s = std::sin(heading);
  const float offsets[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
  for (int i = 0; i < 4; ++i) {
    const float dx = offsets[i][0], dy = offsets[i][1];
    m_Avatar.vertices[i].x = px + dx * c + dy * s;
    m_Avatar.vertices[i].y = py - dx * s + dy * c;
  }
}

// Needed after each change of centre, scale or rectangle, as the quads hold finished pixels and
// colours. First starts the walk that Next continues, so do not call this from inside another walk
// over the markers.
void CHXO_RadarMarkerSet::PlaceAll() {
  PlaceAvatar();
  if (!m_Markers.First()) return;
  while (RadarMarker* m = m_Markers.Next()) PlaceMarker(*m);
}

int CHXO_RadarMarkerSet::SetMarker(uint32_t id, const float position[3], uint32_t flags) {
  if (id == 0 || !position || !m_bLoaded || !m_pRenderer) return 0;
  RadarMarker* marker = m_Markers.Find(id);
  if (!marker) {
    if (!m_Markers.IsInitialised()) m_Markers.Init(kBuckets);
    marker = m_Markers.Insert(id);
    if (!marker) return 0;
    InitQuad(*marker);
    // A new marker takes the flags whether or not a control bit is set; the control bits
    // themselves are not stored.
    marker->flags = flags & ~(kReplaceFlags | kAddFlags);
    if (!LoadQuad(*marker, m_szMarkerTexture)) {
      // Takes the entry out again, so that no marker without a texture stays in the hash.
      m_Markers.Erase(id);
      return 0;
    }
  }
  // A blinking marker ignores entity updates. It returns before the position and the tick change,
  // so they do not move it or extend its life.
  if ((marker->flags & kBlink) && (flags & kEntity)) return 1;
  // Adding wins when both control bits are set, and with neither the old flags stay. For example
  // flags 0x01 updated with 0x80000020 become 0x21.
  if (flags & kAddFlags) {
    marker->flags |= flags & ~(kReplaceFlags | kAddFlags);
  } else if (flags & kReplaceFlags) {
    marker->flags = flags & ~(kReplaceFlags | kAddFlags);
  }
  marker->x = position[0];
  marker->y = position[1];
  marker->z = position[2];
  marker->lastUpdate = platform::GetTickCount();
  PlaceMarker(*marker);
  return 1;
}

void CHXO_RadarMarkerSet::RemoveMarker(uint32_t id) {
  RadarMarker* marker = m_Markers.Find(id);
  if (!marker) return;
  // Released before the erase, while the entry still holds the texture and shader pointers.
  ReleaseQuad(*marker);
  m_Markers.Erase(id);
}

void CHXO_RadarMarkerSet::Clear() {
  if (m_Markers.First()) {
    while (RadarMarker* m = m_Markers.Next()) ReleaseQuad(*m);
  }
  m_Markers.Clear();
}

void CHXO_RadarMarkerSet::Draw(uint32_t flags) {
  if (!m_bLoaded || !m_pRenderer) return;
  if (!(flags & kNoBackground)) m_pRenderer->Submit(m_Background.item);
  const uint32_t now = platform::GetTickCount();
  // Expired ids are only noted during the walk and removed after it, so the hash does not change
  // while it is being walked.
  uint32_t expired[kMostRemovedPerDraw];
  uint32_t expiredCount = 0;
  if (m_Markers.First()) {
    uint32_t key = 0;
    while (RadarMarker* m = m_Markers.Next(&key)) {
      // Stands before the expiry test, so a draw of only the blinking markers does not remove the
      // others.
      if ((flags & kOnlyBlinking) && !(m->flags & kBlink)) continue;
      // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it
      // is 512 ms.
      if (now - m->lastUpdate > kExpiryMs) {
        // At most five go per draw; the rest are still not drawn and wait for a later one. Twelve
        // expired markers take three full draws.
        if (expiredCount < kMostRemovedPerDraw) expired[expiredCount++] = key;
        continue;
      }
      if (!InWindow(m->x, m->z)) continue;
      // Hidden for the first 250 ms of each half second and shown for the rest, so all blinking
      // markers flash together.
      if ((m->flags & kBlink) && now % 500 <= 249) continue;
      m_pRenderer->Submit(m->item);
    }
  }
  if (!(flags & kNoAvatar) && m_Avatar.texture) m_pRenderer->Submit(m_Avatar.item);
  for (uint32_t i = 0; i < expiredCount; ++i) RemoveMarker(expired[i]);
}
