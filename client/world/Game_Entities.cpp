// Other characters and objects: removal, the world upkeep, the weather codes and the characters'
// flag types.
#include "client/game/Game.h"

namespace {

constexpr uint32_t kSilenceMs = 20000;
constexpr float kForgetDistance2 = 9000000.0f;  // 3000 units

uint32_t IdKind(uint32_t id) { return id >> 28; }
bool IsCharacterId(uint32_t id) { return IdKind(id) == 0x1 || IdKind(id) == 0x4; }
bool IsObjectId(uint32_t id) { return IdKind(id) == 0x2 || IdKind(id) == 0x3; }

float Distance2(const EntityRecord& r, const CBRG_Vector3& p) {
  const float dx = r.x - p.x, dy = r.y - p.y, dz = r.z - p.z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

WeatherAction DecideWeather(uint8_t code, const GameConfig& config) {
  const int32_t intensities[3] = {static_cast<int32_t>(config.lightWeatherCount),
                                  static_cast<int32_t>(config.mediumWeatherCount),
                                  static_cast<int32_t>(config.heavyWeatherCount)};
  if (code >= 17 && code <= 19) return {WeatherAction::kRain, intensities[code - 17]};
  if (code >= 33 && code <= 35) return {WeatherAction::kSnow, intensities[code - 33]};
  return {WeatherAction::kStop, 0};
}

void CHXO_Game::SetWeather(uint8_t code) {
  CBRG_Weather& weather = m_Engine.Weather();
  const WeatherAction action = DecideWeather(code, m_Data.m_Config);
  switch (action.kind) {
    case WeatherAction::kRain: weather.StartRain(action.intensity, 0); break;
    case WeatherAction::kSnow: weather.StartSnow(action.intensity, 0); break;
    default:
      if (weather.IsPrecipitating()) weather.StopPrecipitation();
      break;
  }
}

void CHXO_Game::DropTargetIfItIs(uint32_t id) {
  if (!m_Data.m_pTarget || m_Data.m_pTarget->id != id) return;
  ClearTarget();
  if (m_pProtocol) m_pProtocol->SendTargetRequest(0);
}

void CHXO_Game::ForgetEntity(EntityRecord* record) {
  const uint32_t id = record->id;
  DropTargetIfItIs(id);
  ReleaseEntityModel(record);
  record->handle = nullptr;
  m_Radar.RemoveMarker(id);
  m_MapMarkers.RemoveMarker(id);
  if (m_Services.ui) {
    if (record->nameTag >= 0) m_Services.ui->FreeNameTag(record->nameTag);
    if (record->kind == kEntityKindCharacter) {
      auto* character = static_cast<CharacterRecord*>(record);
      if (character->nameTag2 >= 0) m_Services.ui->FreeNameTag(character->nameTag2);
      character->nameTag2 = -1;
    }
  }
  record->nameTag = -1;
  m_Data.RemoveCombatTextsOf(id);
  if (record->kind == kEntityKindCharacter) {
    m_Data.RemoveCharacter(static_cast<CharacterRecord*>(record));
  } else {
    m_Data.RemoveObject(record);
  }
}

int CHXO_Game::RemoveEntityRecord(uint32_t id) {
  DropTargetIfItIs(id);
  if (IsCharacterId(id)) {
    CharacterRecord* r = m_Data.FindCharacter(id);
    if (!r) return 0;
    if (r->handle) {
      const CBRG_Vector3 p = GetEntityPosition(r->handle);
      r->x = p.x;
      r->y = p.y;
      r->z = p.z;
    }
    r->removalPending = 1;
    r->removalStart = m_Services.clock->Now() + 5;
    m_Data.RemoveCombatTextsOf(id);
    return 1;
  }
  if (IsObjectId(id)) {
    EntityRecord* r = m_Data.FindObject(id);
    if (!r) return 0;
    ForgetEntity(r);
    return 1;
  }
  return 0;
}

void CHXO_Game::RemoveEntity(uint32_t id) { RemoveEntityRecord(id); }

void CHXO_Game::RemoveAllEntities() {
  // Erase-safe walks: objects are erased as they go, characters only start fading.
  for (EntityRecord* o = m_Data.FirstObject(); o; o = m_Data.NextObject()) RemoveEntityRecord(o->id);
  for (CharacterRecord* c = m_Data.FirstCharacter(); c; c = m_Data.NextCharacter()) {
    if (c->id != m_Data.m_dwOwnCharId) RemoveEntityRecord(c->id);
  }
}

void CHXO_Game::UpdateWorldNow() {
  const uint32_t now = m_Services.clock->Now();
  CBRG_Vector3 own{};
  GetOwnPosition(&own);
  for (CharacterRecord* c = m_Data.FirstCharacter(); c; c = m_Data.NextCharacter()) {
    if (!c->handle || c->id == m_Data.m_dwOwnCharId) continue;
    if (now - c->lastUpdate > kSilenceMs || Distance2(*c, own) > kForgetDistance2) ForgetEntity(c);
  }
  for (EntityRecord* o = m_Data.FirstObject(); o; o = m_Data.NextObject()) {
    if (o->loadState == 4 && o->handle && now - o->lastUpdate > kSilenceMs && Distance2(*o, own) > kForgetDistance2)
      ForgetEntity(o);
  }
  UpdateWorldRequests(now);
}

// ---- Picking and landmarks --------------------------------------------------------------------

namespace {

constexpr float kPickRange2 = 40000.0f;  // 200 units in x and z

bool WithinPick(const EntityRecord& r, float x, float z) {
  const float dx = r.x - x, dz = r.z - z;
  return dx * dx + dz * dz <= kPickRange2;
}

}  // namespace

CharacterRecord* CHXO_Game::FindCharacterAt(float x, float, float z) {
  for (CharacterRecord* c = m_Data.FirstCharacter(); c; c = m_Data.NextCharacter()) {
    if (c->handle && c->pose != 1 && WithinPick(*c, x, z)) return c;
  }
  return nullptr;
}

EntityRecord* CHXO_Game::FindObjectAt(float x, float, float z) {
  for (EntityRecord* o = m_Data.FirstObject(); o; o = m_Data.NextObject()) {
    if (o->handle && WithinPick(*o, x, z)) return o;
  }
  return nullptr;
}

const Landmark* CHXO_Game::FindLandmark(float x, float, float z, int32_t* index) {
  if (index) *index = -1;
  if (!m_Data.m_Landmarks.present) return nullptr;
  for (uint32_t i = 0; i < LandmarkRecord::kMax; ++i) {
    const Landmark& mark = m_Data.m_Landmarks.marks[i];
    if (mark.stringId == 0) break;
    const float dx = x - mark.x, dz = z - mark.z;
    if (dx * dx + dz * dz <= mark.radius * mark.radius) {
      if (index) *index = static_cast<int32_t>(i);
      return &mark;
    }
  }
  return nullptr;
}

void CHXO_Game::CheckLandmarkEntry() {
  if (m_bZoneTransfer) return;
  CBRG_Vector3 own{};
  GetOwnPosition(&own);
  int32_t index = -1;
  const Landmark* found = FindLandmark(own.x, own.y, own.z, &index);
  if (found && index != m_nLandmark) {
    ShowColouredText(786, kSystemColour, 1, &found->stringId);
  } else if (!found && m_nLandmark >= 0 && m_nLandmark < static_cast<int32_t>(LandmarkRecord::kMax)) {
    ShowColouredText(787, kSystemColour, 1, &m_Data.m_Landmarks.marks[m_nLandmark].stringId);
  }
  m_nLandmark = index;
}

// ---- Flag types --------------------------------------------------------------------------------

int CHXO_Game::IsFlagType(const CharacterRecord& record, uint32_t mask) {
  const uint32_t flag = record.flagType;
  for (uint32_t i = 1; i <= 6; ++i)
    if ((mask & (1u << i)) && flag == 55000 + i) return 1;
  return (mask & 1u) && (flag <= 55000 || flag > 55006) ? 1 : 0;
}

uint32_t CHXO_Game::FlagTypeToTextId(uint32_t kind) {
  switch (kind) {
    case 55100: return 323;
    case 55101: return 320;
    case 55102: return 324;
    case 55103: return 325;
    default: return 326;
  }
}

uint32_t CHXO_Game::GetFlagLogo(uint32_t flagId) const {
  if (flagId >= 55000) flagId -= 55000;
  return flagId == 0 ? 0 : m_Data.GetClanLogo(flagId);
}
