// The radar's and the map's pointer: tool tips and names under the pointer, click to target and
// the game master's teleport (onto an entity, else onto the ground under the point).
#include <algorithm>
#include <cmath>

#include "client/game/Game.h"

namespace {

// Turns pointer events on the radar and the map window into world points, then into tips, names, a
// target or a teleport. Both handlers take a kind: 0 is a move, 1 and 2 are clicks, 3 puts back
// the resting text, and the map's 4 recomputes its corners. A move stores the pointer position in
// members and the clicks read it back, so a move has to come before a click. The radar looks for
// entities, while the map looks only for landmarks and ground.
constexpr uint32_t kRadarRect = 35, kRadarTip = 36;
constexpr uint32_t kMapRect = 892, kMapPosition = 895, kMapName = 900;
constexpr uint32_t kGreen = 0xFF00FF00u, kYellow = 0xFFFFFF00u;
constexpr uint32_t kGameMasterFlag = 0x8000u;
constexpr float kRayHeight = 250000.0f;
constexpr float kRayRange = 1000000.0f;

// The bounds are the largest floats that fit int32_t, since converting a float outside that range
// is undefined; NaN and infinity become 0. Going through int32_t keeps negatives as two's
// complement: -5.7 becomes -5, passed on as 0xFFFFFFFB.
uint32_t WholeNumber(float v) {
  const float clamped = std::isfinite(v) ? std::clamp(v, -2147483520.0f, 2147483520.0f) : 0.0f;
  return static_cast<uint32_t>(static_cast<int32_t>(clamped));
}

// The rectangle is left, top, right, bottom, with all four edges counted as inside.
bool Inside(const int32_t rect[4], int32_t x, int32_t y) {
  return x >= rect[0] && x <= rect[2] && y >= rect[1] && y <= rect[3];
}

}  // namespace

// A character wins over an object at the same point; null means neither was found.
EntityRecord* CHXO_Game::EntityAtMapPoint(const CBRG_Vector3& point) {
  if (CharacterRecord* character = FindCharacterAt(point.x, point.y, point.z)) return character;
  return FindObjectAt(point.x, point.y, point.z);
}

// The ray starts at height 250000 and points straight down, so the ground is the start height
// minus the distance: a hit at 249400 gives y = 600. A distance outside 0 to kRayRange counts as a
// miss and shows a text instead.
void CHXO_Game::TeleportToGround(const CBRG_Vector3& point) {
  const float distance = m_pView->CastRay(CBRG_Vector3{point.x, kRayHeight, point.z}, CBRG_Vector3{0.0f, -1.0f, 0.0f},
                                          kRayRange);
  if (distance >= 0.0f && distance <= kRayRange) {
    if (m_pProtocol) m_pProtocol->SendAdminTeleport(point.x, kRayHeight - distance, point.z);
  } else {
    ShowColouredText(1039, kYellow, 0, nullptr);
  }
}

void CHXO_Game::PickEntityAtCursor(int32_t kind, int32_t x, int32_t y) {
  if (kind == 3) {
    m_pPanelUi->SetToolTip(kRadarTip, u"", 0);
    return;
  }
  if (kind < 0 || kind > 2) return;
  if (kind == 0) {
    // The flag lets the first move through even when it matches the stored coordinates.
    if (m_bRadarPointer && x == m_nRadarPointerX && y == m_nRadarPointerY) return;
    m_bRadarPointer = 1;
    m_nRadarPointerX = x;
    m_nRadarPointerY = y;
  } else {
    // Clicks ignore the x and y passed in.
    x = m_nRadarPointerX;
    y = m_nRadarPointerY;
  }
  int32_t rect[4];
  if (!m_pPanelUi->GetWidgetRect(kRadarRect, rect) || !Inside(rect, x, y)) {
    m_pPanelUi->SetToolTip(kRadarTip, u"", 0);
    return;
  }
  const CBRG_Vector3 point = m_Radar.ScreenToMap(static_cast<float>(x), static_cast<float>(y));
  EntityRecord* entity = EntityAtMapPoint(point);
  if (kind == 0) {
    if (entity) {
      m_pPanelUi->SetToolTip(kRadarTip, entity->name, entity->nameLength);
      return;
    }
    if (const Landmark* mark = FindLandmark(point.x, point.y, point.z, nullptr)) {
      char16_t name[256];
      const int n = GameText(mark->stringId, name, 256, 0, nullptr);
      m_pPanelUi->SetToolTip(kRadarTip, name, n > 0 ? n : 0);
      return;
    }
    m_pPanelUi->SetToolTip(kRadarTip, u"", 0);
    return;
  }
  if (kind == 1) {
    if (!entity) return;
    SelectTarget(entity, 1);
    if (m_pProtocol) m_pProtocol->SendTargetRequest(entity->id);
    FaceEntity(*entity);
    return;
  }
  // This check covers both teleports below, onto an entity and onto the ground.
  if (!(m_Data.m_Own.flags & kGameMasterFlag)) return;
  if (entity) {
    if (m_pProtocol) m_pProtocol->SendAdminTeleport(entity->x, entity->y, entity->z);
    return;
  }
  TeleportToGround(point);
}

void CHXO_Game::ShowMapName(uint32_t textId, uint32_t colour) {
  char16_t name[256];
  const int n = GameText(textId, name, 256, 0, nullptr);
  if (n > 0)
    m_pPanelUi->SetText(kMapName, name, n, colour);
  else
    m_pPanelUi->ClearText(kMapName);
}

void CHXO_Game::PickMapMarker(int32_t kind, int32_t x, int32_t y) {
  int32_t rect[4];
  if (kind == 4) {
    if (m_pPanelUi->GetWidgetRect(kMapRect, rect))
      m_MapMarkers.GetQuadCorners(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
    return;
  }
  if (kind == 3) {
    // Scene names start at text 4700, so scene 12 reads text 4712.
    ShowMapName(4700 + m_Front.sceneEntry.sceneId, 0xFFFFFFFFu);
    return;
  }
  if (kind < 0 || kind > 2) return;
  if (kind == 0) {
    m_nMapPointerX = x;
    m_nMapPointerY = y;
  } else {
    x = m_nMapPointerX;
    y = m_nMapPointerY;
  }
  if (!m_pPanelUi->GetWidgetRect(kMapRect, rect) || !Inside(rect, x, y)) return;
  const CBRG_Vector3 point = m_MapMarkers.ScreenToMap(static_cast<float>(x), static_cast<float>(y));
  const uint32_t args[2] = {WholeNumber(point.x), WholeNumber(point.z)};
  PanelText(kMapPosition, 798, 0xFFFFFFFFu, 2, args);
  if (kind == 0) {
    if (const Landmark* mark = FindLandmark(point.x, point.y, point.z, nullptr))
      ShowMapName(mark->stringId, kGreen);
    else
      ShowMapName(4700 + m_Front.sceneEntry.sceneId, 0xFFFFFFFFu);
    return;
  }
  // Kind 1 ends here, having only refreshed the position text.
  if (kind == 2 && (m_Data.m_Own.flags & kGameMasterFlag)) TeleportToGround(point);
}
