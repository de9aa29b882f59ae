// The player's target: selecting, cycling by distance, facing, following, the reply name, the
// guarded character and party rows, and attacking it (the attack mode and its 2,000 ms repeat).
#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

#include "client/game/Game.h"
#include "engine/world/GOManager.h"

namespace {

// Keeps the player's current target and everything that hangs on it. Choosing by id, last
// attacker, distance, reply name or party row ends in SelectTarget, the one place here that sets
// m_pTarget; it also updates the health bar, animations and windows. Choices made on the client
// send a target request as well, while SelectServerTarget does not. Attack mode 2 keeps a timer
// running, and RepeatAttack checks mode and target again before it sends an attack.
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
// Ranges are kept squared so they compare directly with squared distances, without a square root:
// 3,000 times 3,000 is 9,000,000.
constexpr float kTargetRangeSquared = 9000000.0f;  // 3,000 units
constexpr float kFollowRangeSquared = 2250000.0f;  // 1,500 units
constexpr uint32_t kAttackRepeatMs = 2000;

// The top four bits of an id tell its class: 0x20000001 shifted right by 28 gives 2, so it is an
// object.
bool IsObjectId(uint32_t id) {
  const uint32_t top = id >> 28;
  return top == 0x2 || top == 0x3;
}

// The clip player of an animated game object's model; null for anything else.
CBRG_AnimController* ObjectAnimation(const EntityRecord* record) {
  // Accepts null, so callers can pass a failed lookup straight in. The handle's type must be
  // tested before the cast, because m_pObject is a GORecord only for game objects.
  const ObjectHandle* handle = record ? record->handle : nullptr;
  if (!handle || handle->m_Type != kHandleGameObject || !handle->m_pObject) return nullptr;
  CBRG_AnimGONode* node = static_cast<const GORecord*>(handle->m_pObject)->AnimNode();
  return node ? &node->m_Controller : nullptr;
}

}  // namespace

// Measures to the position in the record, not to the model on the screen as GetDistanceToEntity
// does for TargetNextNearest.
float CHXO_Game::DistanceSquaredToRecord(const EntityRecord& record) {
  CBRG_Vector3 own{};
  GetOwnPosition(&own);
  const float dx = record.x - own.x, dy = record.y - own.y, dz = record.z - own.z;
  return dx * dx + dy * dy + dz * dz;
}

void CHXO_Game::FaceEntity(const EntityRecord& record) {
  FaceOwnCharacterTo(CBRG_Vector3{record.x, record.y, record.z}, 1);
}

int32_t CHXO_Game::IsOwnDeadOrSeated() { return m_World.ownState == 1 || m_World.ownState == 2; }

uint8_t CHXO_Game::EntityStateOf(const CharacterRecord& character) const {
  // The own character's state is taken from m_World, not from the pose in its record.
  return character.id == m_Data.m_dwOwnCharId ? m_World.ownState : character.pose;
}

void CHXO_Game::SelectTarget(EntityRecord* target, int32_t silent) {
  // Looked up again by id, so health, text and animation come from the record now held under that
  // id; without one the bar shows 100 and no line is printed.
  EntityRecord* record = target ? m_Data.FindEntity(target->id) : nullptr;
  if (record && record->kind == kEntityKindCharacter) {
    const CharacterRecord* character = static_cast<const CharacterRecord*>(record);
    SetTargetHealth(character->healthPercent);
    if (silent == 0) {
      const bool named = record->loadState == 1 || (character->flags & 0x2u);
      ShowColouredText(named ? 105 : 106, kGreen, 1, &record->id);
    }
  } else {
    SetTargetHealth(100);
    if (record && silent == 0) ShowColouredText(106, kGreen, 1, &record->id);
  }
  if (CBRG_AnimController* animation = ObjectAnimation(record)) animation->PlayDefault(m_Engine.WorldTime());
  const uint32_t id = target ? target->id : 0;
  // What follows belongs to a real change of target. Selecting the same one again still refreshes
  // health, animation and panel, but closes no windows.
  if (id != m_dwPreviousTargetId) {
    // The previous target, an animated object, goes back to its idles.
    if (CBRG_AnimController* animation = ObjectAnimation(m_Data.FindEntity(m_dwPreviousTargetId)))
      animation->PlayRandom(m_Engine.WorldTime());
    if (m_bInWorld) {
      for (HXO_UIWindow w : {UIWIN_MERCHANT, UIWIN_SHOP, UIWIN_CLAN_UPGRADE})
        if (m_pPanelUi->IsOpen(w)) m_pPanelUi->Show(w, 0);
    }
    // Container kinds 1 to 5 close along with the target they were opened from; kind 0 is left
    // open.
    if (m_pPanelUi->IsOpen(UIWIN_STASH) && m_Items.container.kind >= 1 && m_Items.container.kind <= 5)
      m_pPanelUi->Show(UIWIN_STASH, 0);
    if (m_Control.mouseLook && !m_Items.camera.active && silent == 1 && m_pProtocol) m_pProtocol->SendStopAttack();
  }
  // Stored only now, because the block above needs the old id to find the previous target's
  // animation.
  m_dwPreviousTargetId = id;
  m_Data.m_pTarget = target;
  // Without a target the attack ends: its repeat would otherwise name the next one chosen.
  if (!target) EndAttack();
  RefreshTargetPanel();
  // Asked for only on a silent selection of something that is not an object, so a target set
  // through SelectServerTarget doesn't trigger another request.
  if (target && silent == 1 && !IsObjectId(id) && m_pProtocol) m_pProtocol->SendTargetDataRequest(id);
}

// Passes silent as 0: the selection prints its line and sends no data request. Returns true only
// for a character, though other records are selected too.
bool CHXO_Game::SelectServerTarget(EntityRecord* record) {
  SelectTarget(record, 0);
  m_bServerTargetData = record != nullptr;
  return record && record->kind == kEntityKindCharacter;
}

void CHXO_Game::ClearTarget() { SelectTarget(nullptr, 1); }

int CHXO_Game::TargetEntityById(uint32_t id) {
  EntityRecord* record = m_Data.FindEntity(id);
  if (!record) return 0;
  // Already being the target counts as success, and returning here avoids sending the request a
  // second time.
  if (m_Data.m_pTarget == record) return 1;
  if (record->kind == kEntityKindCharacter && static_cast<CharacterRecord*>(record)->removalPending) return 0;
  if (m_pProtocol) m_pProtocol->SendTargetRequest(id);
  SelectTarget(record, 1);
  return 1;
}

void CHXO_Game::TargetLastAttacker() {
  const uint32_t id = m_World.lastAttacker;
  if (id == 0 || (m_Data.m_pTarget && m_Data.m_pTarget->id == id)) return;
  CharacterRecord* record = m_Data.FindCharacter(id);
  if (!record || record->removalPending) {
    // An attacker who is gone is forgotten. One who is out of range or has no model yet is kept,
    // so a later try can still succeed.
    m_World.lastAttacker = 0;
    return;
  }
  if (DistanceSquaredToRecord(*record) > kTargetRangeSquared) return;
  if (!record->handle) {
    if (IHXO_GameRequests* r = Requests()) r->SendUnknownEntityRequest(id, 0, record);
    return;
  }
  SelectTarget(record, 1);
  if (m_pProtocol) m_pProtocol->SendTargetRequest(id);
  FaceEntity(*record);
}

void CHXO_Game::TargetNextNearest(int32_t kind) {
  if (kind < 1 || kind > 5) return;
  EntityRecord* current = m_Data.m_pTarget;
  const uint32_t currentId = current ? current->id : 0;
  // Distances to where the characters stand on the screen: a walker's record already holds the
  // end of the step its model is still walking.
  const float c = current ? GetDistanceToEntity(current->handle, 1) : 0.0f;
  NearestRound& round = m_NearestRound;
  const auto restart = [&] {
    round.kind = kind;
    round.picked.clear();
    // The current target opens the new round as already picked, so the search can't return it.
    if (current) round.picked.push_back(currentId);
  };
  // The round goes on only if its last pick is still the target; a target chosen in any other way,
  // or another kind, begins a new one.
  if (round.kind != kind || round.picked.empty() || round.picked.back() != currentId) restart();
  struct Candidate {
    CharacterRecord* record;
    float distance;
  };
  std::vector<Candidate> inReach;
  for (CharacterRecord* r = m_Data.FirstCharacter(); r; r = m_Data.NextCharacter()) {
    if (r->removalPending || r->id == m_Data.m_dwOwnCharId || r == current) continue;
    const bool player = r->loadState == 1, npc = r->loadState == 2, dead = r->pose == 1;
    const bool object = (r->flags & 1u) != 0;
    bool fits = false;
    // Kinds 1 and 4 take living players, 2 living NPCs without the object flag, 3 flagged NPCs
    // even when dead, and 5 living players and NPCs that fail the friendly filter.
    switch (kind) {
      case 1: fits = player && !dead; break;
      case 2: fits = npc && !dead && !object; break;
      case 3: fits = npc && object; break;
      case 4: fits = player && !dead && IsFlagType(*r, m_Data.m_dwFriendlyFilters); break;
      case 5: fits = (player || npc) && !dead && !IsFlagType(*r, m_Data.m_dwFriendlyFilters); break;
      default: break;
    }
    if (!fits) continue;
    // Without a handle there is no model to measure to; the character is requested and left out of
    // this press.
    if (!r->handle) {
      if (IHXO_GameRequests* q = Requests()) q->SendUnknownEntityRequest(r->id, 0, r);
      continue;
    }
    const float d = GetDistanceToEntity(r->handle, 1);
    if (d <= kTargetRangeSquared) inReach.push_back({r, d});
  }
  // The nearest one farther than the target, else the nearest one; characters already picked in
  // this round are passed over while any other is left, since walking reorders them between presses.
  const auto choose = [&]() -> CharacterRecord* {
    // With the target at 400 and others at 100, 900 and 1600, all standing still, successive
    // presses choose 900, 1600 and then 100. After that everyone has been picked, and a new round
    // begins from 100.
    const Candidate* farther = nullptr;
    const Candidate* nearer = nullptr;
    for (const Candidate& k : inReach) {
      if (std::find(round.picked.begin(), round.picked.end(), k.record->id) != round.picked.end()) continue;
      // A reference to one of the two pointers, so the assignment at the end of the line updates
      // farther or nearer itself.
      const Candidate*& best = k.distance > c ? farther : nearer;
      if (!best || k.distance < best->distance) best = &k;
    }
    const Candidate* winner = farther ? farther : nearer;
    return winner ? winner->record : nullptr;
  };
  CharacterRecord* winner = choose();
  if (!winner) {
    // Everyone in reach has been picked, so the round starts over with just the current target
    // excluded. If that finds nobody either, the target stays as it is.
    restart();
    winner = choose();
  }
  if (!winner) {
    ShowColouredText(139, kGreen, 0, nullptr);
    return;
  }
  // The winner must be the last entry when it becomes the target, or the next press would take the
  // round for broken and restart it.
  round.picked.push_back(winner->id);
  if (m_pProtocol) m_pProtocol->SendTargetRequest(winner->id);
  SelectTarget(winner, 1);
}

void CHXO_Game::FaceTarget() {
  if (!m_Data.m_pTarget) {
    ShowColouredText(1105, kGreen, 0, nullptr);
    return;
  }
  FaceEntity(*m_Data.m_pTarget);
}

int CHXO_Game::FollowTarget(int32_t mode) {
  const EntityRecord* target = m_Data.m_pTarget;
  if (!target) {
    ShowColouredText(1105, kMagenta, 0, nullptr);
    return 0;
  }
  if (IsOwnDeadOrSeated()) {
    ShowColouredText(1040, kMagenta, 0, nullptr);
    return 0;
  }
  // Following starts only below 1,500 units; at exactly that distance it is refused, with a text
  // that depends on the mode.
  if (DistanceSquaredToRecord(*target) >= kFollowRangeSquared) {
    ShowColouredText(mode == 0 ? 2097u : 1059u, kMagenta, 0, nullptr);
    return 0;
  }
  // Keeps the id rather than the record, so following doesn't depend on the pointer staying valid.
  m_Panels.followId = target->id;
  m_Panels.followMode = mode;
  m_Panels.followFlag = 0;
  m_Follow.active = 0;
  if (mode == 0) ShowColouredText(2095, kMagenta, 0, nullptr);
  m_Control.autoRun = 0;
  if (m_Control.mouseLook && !m_Items.camera.active) UpdateCameraFollow(1);
  return 1;
}

void CHXO_Game::TargetReplyName() {
  const int32_t selected = m_Data.m_nChatNameSelected;
  if (selected < 0 || selected >= static_cast<int32_t>(CHXO_Data::kChatNames)) return;
  const int32_t length = std::min<int32_t>(m_Data.m_ChatNameLengths[selected], kNameUnits);
  if (length <= 0) return;
  const char16_t* name = m_Data.m_ChatNames[selected];
  for (CharacterRecord* r = m_Data.FirstCharacter(); r; r = m_Data.NextCharacter()) {
    // Equal length is required before the characters are compared, so a name that merely begins
    // with the reply name doesn't match. The comparison is exact, including case.
    if (r->loadState != 1 || r->nameLength != length) continue;
    if (std::memcmp(r->name, name, static_cast<size_t>(length) * sizeof(char16_t)) != 0) continue;
    if (m_pProtocol) m_pProtocol->SendTargetRequest(r->id);
    SelectTarget(r, 1);
    FaceEntity(*r);
    return;
  }
}

void CHXO_Game::ClearReplyName() {
  if (m_Data.m_nChatNameSelected >= 0) {
    m_Data.m_nChatNameSelected = -1;
    ShowColouredText(291, kMagenta, 0, nullptr);
  }
  RefreshReplyName();
}

int CHXO_Game::TargetGuardedEntity() {
  // An id of 0 means nobody is guarded, and the lookup is then skipped.
  return m_Panels.guardedId != 0 && TargetEntityById(m_Panels.guardedId);
}

void CHXO_Game::TargetPartyMember(int32_t n, int32_t skipOwn) {
  const PartyList& party = m_Data.m_Party;
  const int32_t count = static_cast<int32_t>(std::min<uint32_t>(party.count, PartyList::kMembers));
  // With skipOwn, n counts the other members from the start of the party, beginning at 1, whatever
  // the panel shows. Otherwise n is a panel row: with firstShown 2, n = 1 targets members[2].
  if (skipOwn) {
    int32_t seen = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (party.members[i].id == m_Data.m_dwOwnCharId) continue;
      if (++seen == n) {
        TargetEntityById(party.members[i].id);
        return;
      }
    }
    return;
  }
  // Must be tested before the cast below, where n - 1 would otherwise wrap to a huge row.
  if (n < 1) return;
  if (const PartyMember* m = PartyPanelMember(static_cast<uint32_t>(n - 1))) TargetEntityById(m->id);
}

float CHXO_PendingSteps::GetTargetDistanceSquared() {
  const EntityRecord* target = m_Game.Data().m_pTarget;
  // A result of -1 stands for no usable distance: no target, no model, or a value that isn't
  // finite. Callers must test for it before comparing with a range.
  if (!target || !target->handle) return -1.0f;
  const float d2 = m_Game.GetDistanceToEntity(target->handle, 1);
  return std::isfinite(d2) ? d2 : -1.0f;
}

// ---- Attacks -----------------------------------------------------------------------------------

void CHXO_Game::AttackTarget(uint32_t value) {
  if (IHXO_GameRequests* r = Requests()) r->SendAttackRequest(value);
}

void CHXO_Game::SetAttackMode(uint8_t mode) {
  m_byAttackMode = mode;
  if (mode != 2) m_AttackTimer.Stop();
  else if (!m_AttackTimer.IsActive()) m_AttackTimer.Start(kAttackRepeatMs);
}

void CHXO_Game::RepeatAttack() {
  const EntityRecord* target = m_Data.m_pTarget;
  // Checked each time because the target may have changed since the timer started. The cast below
  // relies on the kind test, and returning here does not stop the timer.
  if (m_byAttackMode != 2 || !target || target->kind != kEntityKindCharacter) return;
  if (static_cast<const CharacterRecord*>(target)->pose == 1) return;  // dead
  AttackTarget(1u);
}
