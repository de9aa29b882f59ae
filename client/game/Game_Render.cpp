// The game's render step (loading screen, front end, interface, markers, overlays, name tags,
// combat texts) and the screen projection and entity geometry it and the input use.
#include <algorithm>
#include <cmath>

#include "client/game/Game.h"

// Orders drawing by moving the view's layer around the one given to Render: the interface on it,
// the map's markers one above, target overlays, name tags and combat texts one below.
// SetRenderLayer clamps the index, so neighbouring layers fall together at either end. While the
// scene is hidden, Render returns early after drawing at most one of loading screen, front end or
// interface. The geometry methods treat points as row vectors with the translation in row 3, and
// entity lookups reach m_pView only after KnownType has accepted the handle.
void CHXO_Game::SetRenderLayer(int32_t layer) {
  const int32_t count = m_pView->LayerCount();
  m_pView->SetLayer(std::max(0, std::min(layer, count - 1)));
}

void CHXO_Game::Render(int32_t layer) {
  SetRenderLayer(layer);
  if (m_Engine.m_bSceneHidden) {
    if (m_LoadingScreen.m_bActive) {
      m_LoadingScreen.Draw();
    } else if (!m_bInWorld) {
      RenderFrontEndFrame();
    } else if (InterfaceVisible() && m_pGui) {
      m_pGui->Render();
    }
    return;
  }
  // Hidden windows suppress only the radar markers and the map's text and markers; the interface
  // itself still renders.
  const bool windowsHidden = AreWindowsHidden() != 0;
  if (InterfaceVisible()) {
    if (IsWindowOpen(kWinRadar) && !windowsHidden) DrawMarkers(0);
    if (m_pGui) m_pGui->Render();
  }
  if (IsWindowOpen(kWinMap) && !windowsHidden) {
    RenderMapText();
    SetRenderLayer(layer + 1);
    DrawMarkers(1);
  }
  SetRenderLayer(layer - 1);
  RenderTargetOverlays();
  const CBRG_Matrix view = m_pView->ViewMatrix();
  DrawNameTags(view);
  RenderCombatTexts();
}

void CHXO_Game::RenderMapText() {
  if (!m_Services.ui) return;
  CBRG_Vector3 own;
  GetOwnPosition(&own);
  const uint32_t args[2] = {static_cast<uint32_t>(static_cast<int32_t>(own.x)),
                            static_cast<uint32_t>(static_cast<int32_t>(own.z))};
  char16_t text[256];
  const int length = m_pSteps->GetText(797, text, 256, 2, args);
  if (length > 0) SetChangedText(894, text, length);
}

// Writes the widget only when its text differs, since the map text comes through here on every
// frame the map is drawn. The caller must have checked m_Services.ui. A text longer than 256 units
// is written without comparing.
void CHXO_Game::SetChangedText(uint32_t id, const char16_t* text, int32_t length) {
  // The box lays out its text anew on every write, and its line store may take memory for it.
  char16_t shown[256];
  if (length <= 256 && m_Services.ui->GetTextW(id, shown, 256) == length && std::equal(text, text + length, shown)) return;
  m_Services.ui->SetWidgetText(id, text, length);
}

// ---- Projection -------------------------------------------------------------------------------

bool CHXO_Game::WorldToScreen(const CBRG_Vector3& p, int32_t* sx, int32_t* sy) {
  const CBRG_Matrix m = MatrixMultiply(m_pView->ViewMatrix(), m_pView->ProjectionMatrix());
  const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  // Written as a negated test so that a NaN depth is refused too. On any false return the outputs
  // stay unwritten.
  const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  // w is the view depth: on or behind the camera plane nothing is projected.
  if (!(w > 0.0f)) return false;
  uint32_t width = 0, height = 0;
  m_pView->GetBackBufferSize(&width, &height);
  constexpr float kLimit = 1.0e9f;
  // Maps -1..1 to pixels, with y turned over because screen rows grow downwards. At a width of
  // 800, x / w = 0 gives 400; y / w = 1 gives row 0.
  const float fx = static_cast<float>(width) * (x / w + 1.0f) * 0.5f;
  const float fy = static_cast<float>(height) * (0.5f - y / w * 0.5f);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
  *sx = static_cast<int32_t>(std::clamp(fx, -kLimit, kLimit));
  *sy = static_cast<int32_t>(std::clamp(fy, -kLimit, kLimit));
  return true;
}

void CHXO_Game::ScreenToRay(int32_t x, int32_t y, CBRG_Vector3* origin, CBRG_Vector3* direction) {
  const CBRG_Matrix projection = m_pView->ProjectionMatrix();
  CBRG_Matrix inverse;
  // The inverse view matrix leads from camera space to the world, so its row 3 is the camera's
  // position and the ray's origin.
  m_pView->ViewMatrix().Inverse(&inverse);
  int32_t width = 0, height = 0;
  GetScreenSize(&width, &height);
  const float w = static_cast<float>(static_cast<uint32_t>(width));
  const float h = static_cast<float>(static_cast<uint32_t>(height));
  const CBRG_Vector3 view{(2.0f * static_cast<float>(x) / w - 1.0f) / projection.m[0][0],
                          -(2.0f * static_cast<float>(y) / h - 1.0f) / projection.m[1][1], 1.0f};
  *origin = inverse.GetRow(3);
  // Without its translation the matrix only turns the view vector; otherwise the camera's position
  // would be added to the direction.
  inverse.SetRow(3, CBRG_Vector3{});
  TransformPoint(direction, inverse, view);
  direction->Normalize();
}

void CHXO_Game::GetScreenSize(int32_t* width, int32_t* height) const {
  *width = m_Engine.Settings().width;
  *height = m_Engine.Settings().height;
}

// ---- Entities ---------------------------------------------------------------------------------

namespace {

bool KnownType(const ObjectHandle* handle) {
  return handle && (handle->m_Type == kHandleGameObject || handle->m_Type == kHandlePlayerCharacter ||
                    handle->m_Type == kHandleNonPlayerCharacter);
}

}  // namespace

CBRG_Vector3 CHXO_Game::GetEntityPosition(const ObjectHandle* handle) {
  CBRG_Matrix matrix;
  if (!KnownType(handle) || !m_pView->GetEntityMatrix(*handle, &matrix)) return CBRG_Vector3{};
  return matrix.GetRow(3);
}

void CHXO_Game::GetOwnPosition(CBRG_Vector3* out) {
  // The own position comes from the character record, not from the view; without a record *out
  // keeps what the caller put there.
  if (const CharacterRecord* own = m_Data.FindCharacter(m_Data.m_dwOwnCharId)) *out = CBRG_Vector3{own->x, own->y, own->z};
}

bool CHXO_Game::GetEntityCenterMatrix(const ObjectHandle* handle, CBRG_Vector3* centre, CBRG_Matrix* matrix) {
  EntityBounds bounds;
  return EntityCentreMatrix(handle, false, centre, matrix, &bounds);
}

// Moves the entity's matrix to the middle of its bounds, taken from the current pose when posed is
// set. The centre handed back stays relative to the entity, while the matrix holds the world
// position. Both are written only on success.
bool CHXO_Game::EntityCentreMatrix(const ObjectHandle* handle, bool posed, CBRG_Vector3* centre, CBRG_Matrix* matrix,
                                   EntityBounds* out) {
  EntityBounds& bounds = *out;
  CBRG_Matrix world;
  if (!KnownType(handle) || !m_pView->GetEntityMatrix(*handle, &world) ||
      !(posed ? m_pView->GetEntityPoseBounds(*handle, &bounds) : m_pView->GetEntityBounds(*handle, &bounds)))
    return false;
  CBRG_Vector3 translation = world.GetRow(3);
  translation += bounds.centre;
  world.SetRow(3, translation);
  *matrix = world;
  *centre = bounds.centre;
  return true;
}

int CHXO_Game::IsEntityInView(const ObjectHandle* handle) {
  EntityBounds bounds;
  CBRG_Matrix world;
  if (!KnownType(handle) || !m_pView->GetEntityMatrix(*handle, &world) || !m_pView->GetEntityBounds(*handle, &bounds))
    return 0;
  // The bounds' centre is relative to the entity's position.
  return m_pView->SphereInView(world.GetRow(3) + bounds.centre, bounds.radius);
}

float CHXO_Game::GetEntityHeading(const CBRG_Vector3& direction, float speed) {
  // Negative speed reverses the direction, so an entity moving backwards keeps facing forwards.
  // Direction (0, 0, 1) gives 0 at speed 1 and a half turn at speed -1.
  const float sign = speed < 0.0f ? -1.0f : 1.0f;
  return std::atan2(-direction.x * sign, direction.z * sign);
}

float CHXO_Game::GetDistanceToEntity(const ObjectHandle* handle, int32_t squared) {
  if (!handle) return 0.0f;
  CBRG_Vector3 own;
  GetOwnPosition(&own);
  const CBRG_Vector3 position = GetEntityPosition(handle);
  const float dx = position.x - own.x, dy = position.y - own.y, dz = position.z - own.z;
  const float d2 = dx * dx + dy * dy + dz * dz;
  // Callers that only compare distances can skip the root: offsets of 3, 0 and 4 give 25 squared,
  // or 5.
  return squared ? d2 : std::sqrt(d2);
}
