// The game's radar and map markers, target arrows and health bar, and the floating combat
// numbers.
#include <algorithm>
#include <cmath>

#include "client/world/CombatTextLayout.h"
#include "client/game/Game.h"

// The result is that of the health bar's Init alone. Both marker sets get their renderer, textures
// and log here, while map name, corners and centre wait for SetupSceneMarkers.
int CHXO_Game::InitWorldMarkers(const char* healthTexture) {
  CBRG_Renderer* renderer = &m_Engine.Renderer();
  const GameConfig& config = m_Data.m_Config;
  for (CHXO_RadarMarkerSet* set : {&m_Radar, &m_MapMarkers}) {
    set->SetRenderer(renderer);
    set->SetTextureNames(m_Data.m_szAvatarNodeTexture, m_Data.m_szNodeTexture);
    set->SetLog([this](const char* line) { EngineLogLine(line); });
  }
  m_Radar.SetScale(config.radarScale, 1);
  m_MapMarkers.SetScale(1.0f, 0);
  m_TargetMarker.SetDistanceScaling(config.scaleRecticle);
  m_TargetMarker.SetSize(static_cast<float>(config.recticleSize));
  m_TargetMarker.Init(renderer, config.selectionRecticleTexture);
  m_HealthIndicator.SetLayout(config.indicatorPosition, static_cast<float>(config.indicatorLength),
                              config.indicatorAlignment);
  return m_HealthIndicator.Init(renderer, healthTexture);
}

// Runs for a scene's map and entry point. Each set is emptied before it takes the new map, so no
// marker of the last scene stays, and both are centred on the entry point until
// UpdateWorldOverlays gives them the own transform.
void CHXO_Game::SetupSceneMarkers(const MapRecord& map, const SceneEntry& entry) {
  struct SetUp {
    CHXO_RadarMarkerSet* set;
    uint32_t widget;
    float scale;
    int32_t clamp;
  };
  const SetUp sets[2] = {{&m_Radar, kRadarWidget, m_Data.m_Config.radarScale, 1}, {&m_MapMarkers, kMapWidget, 1.0f, 0}};
  for (const SetUp& s : sets) {
    s.set->Clear();
    s.set->SetTextureNames(m_Data.m_szAvatarNodeTexture, m_Data.m_szNodeTexture);
    s.set->Init(map.mapName, map.corners, nullptr);
    int32_t rect[4];
    // The rectangle holds left, top, right and bottom, and the call takes a width and height: 10,
    // 20, 110, 90 is passed as 10, 20, 100, 70. Without a rectangle only this step is left out.
    if (m_pPanelUi->GetWidgetRect(s.widget, rect))
      s.set->GetQuadCorners(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
    s.set->SetCenter(entry.x, entry.y, entry.z);
    s.set->SetScale(s.scale, s.clamp);
  }
  m_pPanelUi->SetWidgetData(kMapWidget, &m_MapMarkers);
}

// Both sets hold the marker under the same id, so whoever removes it has to remove it from both,
// as UpdateEntityOverlays does.
void CHXO_Game::SetRadarMarker(uint32_t id, const float pos[3], uint32_t flags) {
  m_Radar.SetMarker(id, pos, flags);
  m_MapMarkers.SetMarker(id, pos, flags);
}

void CHXO_Game::SetRelicMarker(uint32_t id, const float pos[3]) {
  const uint32_t flags = CHXO_RadarMarkerSet::kBlink | CHXO_RadarMarkerSet::kReplaceFlags;
  m_Radar.SetMarker(id, pos, flags);
  m_MapMarkers.SetMarker(id, pos, flags);
}

// A nonzero `in` halves the scale, zero doubles it: 1.0 becomes 0.5 or 2.0. The scale is read back
// from the set, so the configuration holds what the set kept, and SetupSceneMarkers applies that
// value in the next scene.
void CHXO_Game::ZoomRadar(int32_t in) {
  m_Radar.SetScale(in ? m_Radar.Scale() / 2.0f : m_Radar.Scale() * 2.0f, 1);
  m_Data.m_Config.radarScale = m_Radar.Scale();
}

// ---- Target arrows and health bar ----------------------------------------------------------------

bool CHXO_Game::EntityBox(const EntityRecord& record, CBRG_Matrix* world, float half[3]) {
  // The kind is tested before the cast, since only a character record has a pose.
  const bool lying = record.kind == kEntityKindCharacter && static_cast<const CharacterRecord&>(record).pose == 1;
  EntityBounds bounds;
  CBRG_Vector3 centre;
  if (!record.handle) return false;
  // A lying character gets its matrix and bounds from one call. Anything else needs two, and the
  // failure of either means no box.
  if (lying ? !EntityCentreMatrix(record.handle, true, &centre, world, &bounds)
            : !GetEntityCenterMatrix(record.handle, &centre, world) || !m_pView->GetEntityBounds(*record.handle, &bounds))
    return false;
  // When no half extent is above zero, the radius stands in on all three axes: a radius of 30
  // gives half sizes of 30, 30, 30.
  const bool boxed = bounds.halfExtents.x > 0.0f || bounds.halfExtents.y > 0.0f || bounds.halfExtents.z > 0.0f;
  half[0] = boxed ? bounds.halfExtents.x : bounds.radius;
  half[1] = boxed ? bounds.halfExtents.y : bounds.radius;
  half[2] = boxed ? bounds.halfExtents.z : bounds.radius;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(half[i])) return false;
  const CBRG_Vector3 at = world->GetRow(3);
  return std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z);
}

// Arrows and health bar share one box, so the bar is drawn only where the arrows are. It comes
// last because the early returns below leave it out for some targets.
void CHXO_Game::RenderTargetOverlays() {
  EntityRecord* target = m_Data.m_pTarget;
  if (!target) return;
  CBRG_Matrix world;
  float half[3];
  if (!EntityBox(*target, &world, half)) return;
  const float least = m_Data.m_Config.minRecticleSize;
  // Enlarged by a tenth, then raised to the configured least size: with a least of 30, a half size
  // of 20 becomes 22 and then 30, while 50 becomes 55. The array is changed in place, so the
  // health bar uses these sizes too.
  for (float& h : half) h = std::max(h * 1.1f, least);
  // The point goes down by a twentieth of the (enlarged) box height.
  CBRG_Vector3 at = world.GetRow(3);
  at.y -= 0.05f * 2.0f * half[1];
  world.SetRow(3, at);
  const CBRG_Matrix view = m_pView->ViewMatrix();
  m_TargetMarker.Place(half, world);
  m_TargetMarker.Draw(view);
  // The animation advances after the drawing, so this frame's step shows in the next one.
  m_TargetMarker.Animate(m_Engine.FrameTimer().m_Step);
  if (target->kind != kEntityKindCharacter) return;
  const auto* character = static_cast<const CharacterRecord*>(target);
  // Only characters get this far. State 1 or flag bit 0 leaves the arrows without a health bar.
  if (EntityStateOf(*character) == 1 || (character->flags & 1u)) return;
  m_HealthIndicator.Place(half, world);
  m_HealthIndicator.Draw(view);
}

void CHXO_Game::SetTargetHealth(uint32_t percent) {
  // The limit only keeps the cast from turning negative: 0xFFFFFFFF goes on as 0x7FFFFFFF. A value
  // above 100 is passed on as it is.
  m_HealthIndicator.SetPercent(static_cast<int32_t>(std::min<uint32_t>(percent, 0x7FFFFFFFu)));
}

// ---- Floating combat numbers ---------------------------------------------------------------------

namespace {

constexpr uint16_t kCombatTextShader = 6;

uint32_t PackColour(float a, float r, float g, float b) {
  auto unit = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return unit(a) << 24 | unit(r) << 16 | unit(g) << 8 | unit(b);
}

}  // namespace

// The entry is taken before the target is known, so each failure after that has to give it back.
// An own number needs only the own record, as RenderCombatTexts looks up the model itself; another
// entity needs a handle and must not be a character about to be removed.
bool CHXO_Game::FloatCombatNumber(uint32_t target, bool own, const char* text, uint8_t kind) {
  CombatText* entry = m_Data.NewCombatText();
  if (!entry) return false;
  entry->kind = kind;
  EntityRecord* entity = nullptr;
  if (own) {
    entity = m_Data.FindCharacter(m_Data.m_dwOwnCharId);
  } else if (EntityRecord* record = m_Data.FindEntity(target); record && record->handle) {
    const bool leaving = record->kind == kEntityKindCharacter && static_cast<CharacterRecord*>(record)->removalPending;
    if (!leaving) entity = record;
  }
  if (!entity) {
    m_Data.RemoveCombatText(entry);
    return false;
  }
  entry->entity = entity;
  // Counted once the entry has its entity. Numbers on one entity are staggered: a count of 3
  // starts this one two spacings from now, and its end moves along with its start.
  const uint32_t n = m_Data.CountCombatTexts(entity->id);
  const uint32_t now = m_Services.clock->Now();
  entry->start = n > 1 ? now + (n - 1) * CHXO_Data::kCombatTextSpacing : now;
  entry->end = entry->start + CHXO_Data::kCombatTextDuration;
  entry->SetText(text);
  uint32_t width = 0;
  // Half the text's width to the left centres it on the point: a width of 41 gives -20. The limit
  // keeps the cast within the signed range.
  if (m_GameRenderer.Font().MeasureText(entry->text, &width, nullptr))
    entry->xOffset = -static_cast<int32_t>(std::min<uint32_t>(width, 0x7FFFFFFEu) / 2);
  if (n > CHXO_Data::kMaxCombatTextsPerEntity) m_Data.ScheduleCombatTexts(entity->id);
  return true;
}

bool CHXO_Game::CombatPointHidden(const CBRG_Vector3& anchor, const CBRG_Vector3& eye) {
  // The number's point: the character's chest above its feet; hidden when the scene's collision
  // meets the line from the eye short of it.
  constexpr float kChest = 60.0f, kNearPoint = 10.0f;
  const CBRG_Vector3 point{anchor.x, anchor.y + kChest, anchor.z};
  const CBRG_Vector3 way = point - eye;
  const float length = std::sqrt(way.x * way.x + way.y * way.y + way.z * way.z);
  // Written as a negation so that a length that is not a number also counts as not hidden. It also
  // keeps the division below away from zero.
  if (!(length > kNearPoint) || !std::isfinite(length)) return false;
  // The ray stops 10 units before the point, so a surface right at the character does not hide its
  // number: at a distance of 200 the ray is 190 long. A negative result is read as nothing hit.
  const float hit = m_pView->CastRay(eye, way * (1.0f / length), length - kNearPoint);
  return hit >= 0.0f;
}

void CHXO_Game::RenderCombatTexts() {
  if (m_Data.CombatTexts().Count() == 0) return;
  const uint32_t now = m_Services.clock->Now();
  uint32_t width = 0, height = 0;
  m_pView->GetBackBufferSize(&width, &height);
  const auto w = static_cast<int32_t>(std::min<uint32_t>(width, 0x7FFFFFFF));
  const auto h = static_cast<int32_t>(std::min<uint32_t>(height, 0x7FFFFFFF));
  CharacterRecord* own = m_Data.FindCharacter(m_Data.m_dwOwnCharId);
  IHXO_CharacterModels& models = *m_pModels;
  CBRG_Font& font = m_GameRenderer.Font();
  CBRG_Matrix camera;
  // The translation row of the inverted view matrix is the eye's position in the world.
  m_pView->ViewMatrix().Inverse(&camera);
  const CBRG_Vector3 eye = camera.GetRow(3);
  m_Data.FirstCombatText();
  while (CombatText* t = m_Data.NextCombatText()) {
    // The signed difference stays right when the tick counter wraps: with an end of 0xFFFFFFFB and
    // now at 5 it is 10, so the text has expired.
    if (static_cast<int32_t>(now - t->end) > 0 || !t->entity) {
      // Entries are removed in the middle of the walk, here singly and below for a whole entity,
      // so NextCombatText must be able to go on after either. The removed entry must not be
      // touched again.
      m_Data.RemoveCombatText(t);
      continue;
    }
    // A staggered number that is not due yet stays in the list.
    if (static_cast<int32_t>(t->start - now) > 0) continue;
    EntityRecord* entity = t->entity;
    const bool isOwn = entity == own;
    CBRG_Vector3 anchor;
    if (isOwn) {
      CBRG_Matrix pose;
      ObjectHandle* model = models.OwnModel();
      if (!model || !models.GetTransform(model, &pose)) {
        m_Data.RemoveCombatTextsOf(entity->id);
        continue;
      }
      anchor = pose.GetRow(3);
    } else {
      if (!entity->handle ||
          (entity->kind == kEntityKindCharacter && static_cast<CharacterRecord*>(entity)->pose == 1)) {
        m_Data.RemoveCombatTextsOf(entity->id);
        continue;
      }
      // Out of view only skips the number for this frame; it can still appear later if its time
      // has not run out.
      if (!IsEntityInView(entity->handle)) continue;
      anchor = GetEntityPosition(entity->handle);
    }
    int32_t x = 0, y = 0;
    // The projection comes first, so the ray is cast only for points that have a place on the
    // screen.
    if (!WorldToScreen(anchor, &x, &y) || CombatPointHidden(anchor, eye)) continue;
    const CombatTextPlacement p =
        PlaceCombatText(x, y, t->xOffset, t->yOffset, t->start, t->end, now, isOwn, t->kind, w, h);
    if (!p.visible) continue;
    font.DrawText(static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y), t->text,
                  PackColour(p.alpha, p.red, p.green, p.blue), kCombatTextShader);
  }
}

void CHXO_Game::DrawNameTags(const CBRG_Matrix& view) {
  if (m_pUIEvent) m_pUIEvent->DrawNameTags(&m_Engine.Renderer(), view);
}
