// Target arrows and health bar: view-space placing, bobbing, texture slide and drawing.
#include "client/world/TargetOverlays.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/frontend/ScreenQuad.h"
#include "platform/gfx/Gfx.h"
#include "renderer/Renderer.h"

namespace {

// Draws quads that stay turned to the camera around a target, by building them directly in view
// space. For both overlays Init loads the texture and shader, Place fits the quads to the target's
// view-space box, and Draw submits them under the inverse of the view. Place reads the renderer's
// view while Draw is handed one, so the quads sit on the target when the two match. The marker's
// Animate changes a bob that shows after the next Place.
bool LoadOverlay(CBRG_Renderer* renderer, OverlayQuad& quad, const char* texture, const char* shader) {
  return LoadQuadTexture(renderer, quad.item, quad.texture, quad.shader, texture, shader);
}

void ReleaseOverlay(CBRG_Renderer* renderer, OverlayQuad& quad) {
  ReleaseQuadTexture(renderer, quad.item, quad.texture, quad.shader);
}

// The inverse of the view as world transform, the quads, then the identity.
void DrawFacingCamera(CBRG_Renderer* renderer, const CBRG_Matrix& view, OverlayQuad* quads, int count) {
  // With the inverse view as world matrix, world times view is the identity, so the view-space
  // vertices reach the projection unchanged.
  CBRG_Matrix inverse;
  view.Inverse(&inverse);
  renderer->PushWorldMatrix(inverse);
  for (int i = 0; i < count; ++i) renderer->Submit(quads[i].item);
  // Puts the identity back so that what is submitted next does not inherit the inverse view.
  renderer->PushWorldMatrix(CBRG_Matrix());
}

}  // namespace

OverlayQuad::OverlayQuad() {
  static constexpr float kCorners[4][2] = {{-12, 12}, {-12, -12}, {12, -12}, {12, 12}};
  for (int i = 0; i < 4; ++i) {
    vertices[i] = StandardVertex{{kCorners[i][0], kCorners[i][1], 0}, {0, 0, -1}, 0xFFFFFFFFu, {0, 0}, {0, 0}};
  }
  item.primitiveType = platform::gfx::D3DPT_TRIANGLELIST;
  // The item points into this object's own arrays, so a copied quad would still draw the source's
  // vertices; this is why copying is deleted.
  item.vertexData = vertices;
  item.indexData = indices;
  item.vertexCount = 4;
  item.indexCount = 6;
  item.primitiveCount = 2;
  item.stride = sizeof(StandardVertex);
  item.vertexFormat = kStandardVertexFvf;
  item.stageShader = 7;  // textured and alpha-blended, as the screen quads
}

void OverlayQuad::SetCorners(float left, float bottom, float right, float top, float z) {
  const float corners[4][2] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
  for (int i = 0; i < 4; ++i) {
    vertices[i].position[0] = corners[i][0];
    vertices[i].position[1] = corners[i][1];
    vertices[i].position[2] = z;
  }
}

// All eight corners are transformed because a rotation can make any of them the extreme one. The
// low three bits of i pick the signs of x, y and z: i = 5 gives (+x, -y, +z).
void TargetViewBox(const CBRG_Matrix& view, const float half[3], const CBRG_Matrix& world, CBRG_Vector3* min,
                   CBRG_Vector3* max) {
  const CBRG_Matrix worldView = MatrixMultiply(world, view);
  for (int i = 0; i < 8; ++i) {
    const CBRG_Vector3 corner{(i & 1) ? half[0] : -half[0], (i & 2) ? half[1] : -half[1],
                              (i & 4) ? half[2] : -half[2]};
    CBRG_Vector3 p;
    TransformPoint(&p, worldView, corner);
    // The first corner seeds both results, so the box needs no starting limits and the caller's
    // old values do not matter.
    if (i == 0) {
      *min = p;
      *max = p;
      continue;
    }
    min->x = std::min(min->x, p.x);
    min->y = std::min(min->y, p.y);
    min->z = std::min(min->z, p.z);
    max->x = std::max(max->x, p.x);
    max->y = std::max(max->y, p.y);
    max->z = std::max(max->z, p.z);
  }
}

// ---- Target marker ----------------------------------------------------------------------------

CHXO_TargetMarker::CHXO_TargetMarker() {
  // One arrow picture serves four corners by mirroring. The arrows run upper left, upper right,
  // lower left, lower right: the second flips u, the third v, the fourth both. The order must
  // match the SetCorners calls in Place.
  static constexpr float kUv[4][4][2] = {
      {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
      {{1, 0}, {1, 1}, {0, 1}, {0, 0}},
      {{0, 1}, {0, 0}, {1, 0}, {1, 1}},
      {{1, 1}, {1, 0}, {0, 0}, {0, 1}},
  };
  for (int a = 0; a < 4; ++a) {
    for (int i = 0; i < 4; ++i) {
      m_Arrows[a].vertices[i].uv0[0] = kUv[a][i][0];
      m_Arrows[a].vertices[i].uv0[1] = kUv[a][i][1];
    }
  }
}

CHXO_TargetMarker::~CHXO_TargetMarker() { Release(); }

void CHXO_TargetMarker::Release() {
  for (OverlayQuad& q : m_Arrows) ReleaseOverlay(m_pRenderer, q);
  m_bLoaded = 0;
}

int CHXO_TargetMarker::Init(CBRG_Renderer* renderer, const char* texture) {
  // Comes before m_pRenderer changes, so what an earlier Init loaded goes back through the
  // renderer that loaded it.
  Release();
  m_pRenderer = renderer;
  for (OverlayQuad& q : m_Arrows) {
    if (!LoadOverlay(renderer, q, texture, "AlphaXZ.USH")) {
      // All or nothing: when one arrow fails, those already loaded are given back too and Draw
      // stays idle.
      Release();
      return 0;
    }
  }
  m_bLoaded = 1;
  return 1;
}

void CHXO_TargetMarker::SetSize(float size) {
  // Zero, negative and NaN sizes fail the comparison and leave the earlier size in force.
  if (size > 0.0f) m_fSize = size;
}

void CHXO_TargetMarker::Animate(float seconds) {
  // A NaN or infinite step would turn the phase into NaN, and no later step could bring it back.
  if (!std::isfinite(seconds)) return;
  // 540 degrees a second is one and a half bobs a second. From phase 0, half a second gives 270
  // degrees and a bob of -2.
  m_fPhase = std::fmod(m_fPhase + seconds * 540.0f, 360.0f);
  // fmod keeps the sign, so a negative step can leave a negative phase; this brings it back into
  // the range from 0.
  if (m_fPhase < 0.0f) m_fPhase += 360.0f;
  m_fBob = 2.0f * std::sin(m_fPhase * std::numbers::pi_v<float> / 180.0f);
}

void CHXO_TargetMarker::Place(const float half[3], const CBRG_Matrix& world) {
  if (!m_pRenderer) return;
  const CBRG_Matrix& view = m_pRenderer->ViewMatrix();
  CBRG_Vector3 mn, mx;
  TargetViewBox(view, half, world, &mn, &mx);
  float size = m_fSize;
  if (m_bScaleByDistance) {
    CBRG_Vector3 origin;
    // Row 3 of the world matrix is the target's position; in view space its length is the distance
    // from the camera. Size 12 at distance 500 becomes 500 * 12 / 250 = 24, which offsets the
    // shrinking by perspective.
    TransformPoint(&origin, view, CBRG_Vector3{world.m[3][0], world.m[3][1], world.m[3][2]});
    size = std::sqrt(origin.x * origin.x + origin.y * origin.y + origin.z * origin.z) * m_fSize / 250.0f;
  }
  // A positive bob moves all four arrows inward, a negative one outward. With mn.x = -20, size 12
  // and bob 2, the left arrows span -30 to -18; at bob 0 they end exactly at the box edge. The
  // depth is the middle of the box.
  const float b = m_fBob, z = (mn.z + mx.z) / 2.0f;
  const float leftX[2] = {mn.x - size + b, mn.x + b}, rightX[2] = {mx.x - b, mx.x + size - b};
  const float topY[2] = {mx.y - b, mx.y + size - b}, bottomY[2] = {mn.y - size + b, mn.y + b};
  m_Arrows[0].SetCorners(leftX[0], topY[0], leftX[1], topY[1], z);
  m_Arrows[1].SetCorners(rightX[0], topY[0], rightX[1], topY[1], z);
  m_Arrows[2].SetCorners(leftX[0], bottomY[0], leftX[1], bottomY[1], z);
  m_Arrows[3].SetCorners(rightX[0], bottomY[0], rightX[1], bottomY[1], z);
}

void CHXO_TargetMarker::Draw(const CBRG_Matrix& view) {
  if (m_bLoaded && m_pRenderer) DrawFacingCamera(m_pRenderer, view, m_Arrows, 4);
}

// ---- Health indicator -------------------------------------------------------------------------

CHXO_HealthIndicator::CHXO_HealthIndicator() {
  m_Bar.SetCorners(-100, -100, 100, 100, 0);
  SetPercent(100);
}

CHXO_HealthIndicator::~CHXO_HealthIndicator() { Release(); }

void CHXO_HealthIndicator::Release() {
  ReleaseOverlay(m_pRenderer, m_Bar);
  m_bLoaded = 0;
}

int CHXO_HealthIndicator::Init(CBRG_Renderer* renderer, const char* texture) {
  Release();
  m_pRenderer = renderer;
  m_bLoaded = LoadOverlay(renderer, m_Bar, texture, "Alpha.USH") ? 1 : 0;
  return m_bLoaded;
}

void CHXO_HealthIndicator::SetLayout(int32_t orientation, float length, int32_t alignment) {
  m_nOrientation = orientation;
  // A length of 0 or less keeps the earlier one, while the other two values are stored as given;
  // Place treats unknown ones as horizontal and centred.
  if (length > 0.0f) m_fLength = length;
  m_nAlignment = alignment;
}

void CHXO_HealthIndicator::SetPercent(int32_t percent) {
  if (percent < 0 || percent > 100) return;
  // The bar shows a window half the texture high that slides with the percentage: 100 shows v 0.5
  // to 1, 40 shows 0.2 to 0.7, and 0 shows 0 to 0.5.
  const float b = static_cast<float>(100 - percent) * 0.005f;
  // Vertices 0 and 3 lie on the bottom edge, 1 and 2 on the top.
  const float uv[4][2] = {{0, 0.5f - b}, {0, 1.0f - b}, {1, 1.0f - b}, {1, 0.5f - b}};
  for (int i = 0; i < 4; ++i) {
    m_Bar.vertices[i].uv0[0] = uv[i][0];
    m_Bar.vertices[i].uv0[1] = uv[i][1];
  }
}

void CHXO_HealthIndicator::Place(const float half[3], const CBRG_Matrix& world) {
  if (!m_pRenderer) return;
  CBRG_Vector3 mn, mx;
  TargetViewBox(m_pRenderer->ViewMatrix(), half, world, &mn, &mx);
  const bool vertical = m_nOrientation == 1;
  // The span along the bar: x for a horizontal bar, y for a vertical one.
  const float lo = vertical ? mn.y : mn.x, hi = vertical ? mx.y : mx.x;
  float from, to;
  switch (m_nAlignment) {
    case 1: from = lo, to = lo + m_fLength; break;
    case 2: from = hi - m_fLength, to = hi; break;
    case 3: from = lo, to = hi; break;
    // Centred on the box, whatever its width: a span of -20 to 20 with length 50 gives -25 to 25,
    // past both ends.
    default: from = (lo + hi - m_fLength) / 2.0f, to = from + m_fLength; break;
  }
  const float z = (mn.z + mx.z) / 2.0f;
  if (vertical) {
    // The bar is 3 units thick with a gap of 3: right of the box when vertical, above it when
    // horizontal.
    m_Bar.SetCorners(mx.x + 3.0f, from, mx.x + 6.0f, to, z);
  } else {
    m_Bar.SetCorners(from, mx.y + 3.0f, to, mx.y + 6.0f, z);
  }
}

void CHXO_HealthIndicator::Draw(const CBRG_Matrix& view) {
  if (m_bLoaded && m_pRenderer) DrawFacingCamera(m_pRenderer, view, &m_Bar, 1);
}
