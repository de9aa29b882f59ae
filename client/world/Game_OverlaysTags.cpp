// Name tags over characters and world objects, the radar markers of other characters, and the
// guild-name requests the tags need.
#include <algorithm>
#include <cstring>

#include "client/game/Game.h"

namespace {

constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kTagLift = 20.0f;
// Filter bits combine: 6 selects NPCs and flagged characters together.
constexpr uint32_t kFilterPlayers = 1, kFilterNpcs = 2, kFilterFlagged = 4, kFilterFriendly = 8,
                   kFilterUnfriendly = 16;
// Marker kinds A and B keep the plain player bit: 33 is 32 + 1 and 65 is 64 + 1.
constexpr uint32_t kMarkerPlayer = 1, kMarkerPlayerA = 33, kMarkerPlayerB = 65, kMarkerNpc = 4;

// A tag slot with its text, taken on first need; false when none is free.
bool EnsureTag(IHXO_GameUI& ui, int32_t* slot, const char16_t* text, int32_t length, uint32_t colour) {
  // A slot already held keeps its old text and colour. A changed name or relation therefore shows
  // only after the tag was freed, which is what the one-argument UpdateNameTag does.
  if (*slot >= 0) return true;
  const int32_t taken = ui.AllocNameTag();
  if (taken < 0) return false;
  *slot = taken;
  ui.SetNameTag(taken, text, length, colour);
  return true;
}

// The stored length is held within 0 and the name buffer's size, so a bad length cannot make the
// tag read outside it.
int32_t NameUnits(const EntityRecord& r) { return std::clamp<int32_t>(r.nameLength, 0, static_cast<int32_t>(kNameUnits)); }

float DistanceSquared(const EntityRecord& r, float x, float y, float z) {
  const float dx = r.x - x, dy = r.y - y, dz = r.z - z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Flag bit 0 wins over the relation's colour.
uint32_t CHXO_Game::NameTagColour(uint32_t flags) { return (flags & 1u) ? kYellow : RelationColour(flags); }

// One matching bit is enough, and a filter of 0 selects nobody. A flagged character with load
// state 2 is passed over by the NPC bit, but the flagged bit or a relation bit can still select
// it.
bool CHXO_Game::NameTagFilterSelects(const CharacterRecord& r, uint32_t filter) const {
  const bool flagged = (r.flags & 1u) != 0;
  if ((filter & kFilterPlayers) && r.loadState == 1) return true;
  if ((filter & kFilterNpcs) && r.loadState == 2 && !flagged) return true;
  if ((filter & kFilterFlagged) && flagged) return true;
  const bool friendly = IsFlagType(r, m_Data.m_dwFriendlyFilters) != 0;
  if ((filter & kFilterFriendly) && friendly) return true;
  return (filter & kFilterUnfriendly) && !friendly;
}

// True only when a request went out. Tags ask again on each pass while a name is missing, so the
// remembered tick keeps a guild from being asked for again within the retry time.
bool CHXO_Game::RequestGuildName(uint32_t guild) {
  if (guild == 0) return false;
  const uint32_t now = m_Services.clock->Now();
  for (GuildRequest& r : m_GuildRequests) {
    if (r.guild != guild) continue;
    // Unsigned subtraction, so the age stays right when the tick counter wraps.
    if (now - r.tick < kGuildRequestRetryMs) return false;
    r.guild = 0;  // unanswered for too long: ask again
  }
  IHXO_GameRequests* requests = Requests();
  // Leaves before a slot is filled, so a request that could not be sent does not hold back the
  // next try.
  if (!requests) return false;
  requests->SendGuildNameRequest(guild);
  // The slots are reused in turn, so a new guild may push out one still waiting, which can then be
  // asked for again before its retry time.
  GuildRequest& slot = m_GuildRequests[m_nNextGuildRequest++ % kGuildRequestSlots];
  slot = GuildRequest{guild, now};
  return true;
}

// The clan string comes before the guild name. The result is the number of units in `out`, with 0
// for no second line; the copied guild name gets no terminator, so callers must go by the count.
uint32_t CHXO_Game::SecondTagLine(CharacterRecord& record, char16_t* out, uint32_t capacity) {
  if (record.clanStringId != 0) {
    const int n = m_pSteps->GetText(record.clanStringId, out, static_cast<int>(capacity), 0, nullptr);
    return n > 0 ? std::min(static_cast<uint32_t>(n), capacity) : 0;
  }
  if (record.guildId == 0) return 0;
  if (const NameEntry* name = m_Data.FindName(record.guildId, 0)) {
    // The name has arrived, so its waiting slot is released. The guild id is not 0 here, so slots
    // already free do not match.
    for (GuildRequest& r : m_GuildRequests)
      if (r.guild == record.guildId) r.guild = 0;
    const uint32_t n = std::min({name->length, kNameUnits, capacity});
    std::memcpy(out, name->text, n * sizeof(char16_t));
    return n;
  }
  RequestGuildName(record.guildId);
  return 0;
}

// -1 marks a slot as not held. It is set even without an interface, so a second call frees nothing
// twice.
void CHXO_Game::FreeNameTags(EntityRecord* record) {
  IHXO_GameUI* ui = m_Services.ui;
  if (record->nameTag >= 0 && ui) ui->FreeNameTag(record->nameTag);
  record->nameTag = -1;
  if (record->kind != kEntityKindCharacter) return;
  auto* character = static_cast<CharacterRecord*>(record);
  if (character->nameTag2 >= 0 && ui) ui->FreeNameTag(character->nameTag2);
  character->nameTag2 = -1;
}

// For a name or colour that changed: tags on show are freed first, because EnsureTag would keep
// the old text.
void CHXO_Game::UpdateNameTag(EntityRecord* record) {
  if (!record) return;
  const bool shown =
      record->nameTag >= 0 ||
      (record->kind == kEntityKindCharacter && static_cast<CharacterRecord*>(record)->nameTag2 >= 0);
  if (!shown) return;  // the overlay pass builds it when it is due
  FreeNameTags(record);
  UpdateNameTag(record, 1);
}

void CHXO_Game::UpdateNameTag(EntityRecord* record, int32_t show) {
  if (!record) return;
  if (record->kind != kEntityKindCharacter) {
    UpdateObjectNameTag(record, show);
    return;
  }
  if (!show) {
    FreeNameTags(record);
    return;
  }
  IHXO_GameUI* ui = m_Services.ui;
  if (!ui) return;
  auto* character = static_cast<CharacterRecord*>(record);
  const uint32_t colour = NameTagColour(character->flags);
  // Without a slot for the name, the second line is not tried either.
  if (!EnsureTag(*ui, &character->nameTag, character->name, NameUnits(*character), colour)) return;
  // Tried on each pass until there is a text and a free slot, so a guild name that arrives late
  // appears by itself.
  if (character->nameTag2 < 0) {
    char16_t line[256];
    const uint32_t n = SecondTagLine(*character, line, 256);
    if (n > 0) EnsureTag(*ui, &character->nameTag2, line, static_cast<int32_t>(n), colour);
  }
  CBRG_Matrix world;
  float half[3];
  // Without a usable box the tag keeps its slot and is passed a 0; the box and matrix mean nothing
  // then.
  const bool placed = EntityBox(*character, &world, half);
  const bool two = character->nameTag2 >= 0;
  // A name alone is lifted by 20. With a second line the name goes to 0 and the second line takes
  // the 20, so the two do not overlap.
  ui->PlaceNameTag(character->nameTag, placed ? 1 : 0, half, world, two ? 0.0f : kTagLift);
  if (two) ui->PlaceNameTag(character->nameTag2, placed ? 1 : 0, half, world, kTagLift);
}

void CHXO_Game::UpdateObjectNameTag(EntityRecord* record, int32_t show) {
  if (!record) return;
  if (!show) {
    FreeNameTags(record);
    return;
  }
  IHXO_GameUI* ui = m_Services.ui;
  if (!ui) return;
  if (!EnsureTag(*ui, &record->nameTag, record->name, NameUnits(*record), kWhite)) return;
  CBRG_Matrix world;
  float half[3];
  const bool placed = EntityBox(*record, &world, half);
  ui->PlaceNameTag(record->nameTag, placed ? 1 : 0, half, world, kTagLift);
}

void CHXO_Game::UpdateObjectNameTags() {
  CBRG_Vector3 own{};
  GetOwnPosition(&own);
  // For world objects only the flagged bit counts, besides being the target.
  const bool byFilter = (m_Data.m_dwNameTagFilters & kFilterFlagged) != 0;
  for (EntityRecord* o = m_Data.FirstObject(); o; o = m_Data.NextObject()) {
    if (!o->handle) continue;
    const bool due = (m_Data.m_pTarget == o || byFilter) && DistanceSquared(*o, own.x, own.y, own.z) <= kTagRangeSquared &&
                     IsEntityInView(o->handle);
    // An object that is not due gives its slot back, which leaves it for others.
    UpdateObjectNameTag(o, due ? 1 : 0);
  }
}

// Two ranges apply: past the marker range model, markers and tags all go; within it the model and
// markers show, and tags also need the shorter test below.
void CHXO_Game::UpdateEntityOverlays(CharacterRecord* record, float x, float y, float z) {
  if (!record || !record->handle) return;
  const float d2 = DistanceSquared(*record, x, y, z);
  // The negated test also treats a distance that is not a number as out of range.
  if (!(d2 <= kMarkerRangeSquared)) {
    m_pModels->SetDrawn(record->handle, false);
    m_Radar.RemoveMarker(record->id);
    m_MapMarkers.RemoveMarker(record->id);
    FreeNameTags(record);
    return;
  }
  // This also shows a body that HideBodiesAtCamera has hidden, so whichever of the two runs later
  // in a frame decides.
  m_pModels->SetDrawn(record->handle, true);
  uint32_t kind = kMarkerNpc;
  if (record->loadState == 1)
    kind = (record->flags & 0x1000u) ? kMarkerPlayerA : (record->flags & 0x2000u) ? kMarkerPlayerB : kMarkerPlayer;
  const float at[3] = {record->x, record->y, record->z};
  SetRadarMarker(record->id, at, kind);
  const uint32_t filter = m_Data.m_dwNameTagFilters;
  const bool isTarget = m_Data.m_pTarget == record;
  // The target gets a tag even with no filter set, but it too must be near and in view.
  if ((isTarget || filter != 0) && d2 <= kTagRangeSquared && IsEntityInView(record->handle)) {
    UpdateNameTag(record, isTarget || NameTagFilterSelects(*record, filter) ? 1 : 0);
  } else {
    FreeNameTags(record);
  }
}

void CHXO_Game::UpdateWorldOverlays() {
  CBRG_Vector3 own{};
  GetOwnPosition(&own);
  // The radar and the map window follow the own character.
  m_Radar.SetViewMatrix(m_World.ownTransform);
  m_MapMarkers.SetViewMatrix(m_World.ownTransform);
  // The walk's position is kept in the data object, so nothing called for a character may start
  // another walk over the characters.
  for (CharacterRecord* c = m_Data.FirstCharacter(); c; c = m_Data.NextCharacter()) {
    if (c->id != m_Data.m_dwOwnCharId) UpdateEntityOverlays(c, own.x, own.y, own.z);
  }
  UpdateObjectNameTags();
}

// The name passed in is not used: the refresh is only a signal to the panel, and only when it is
// open on this id.
void CHXO_Game::CharacterNameKnown(uint32_t id, const char16_t*, uint32_t) {
  if (id != 0 && m_Data.m_pTarget && m_Data.m_pTarget->id == id && IsTargetPanelOpen()) RefreshTargetPanel();
}
