// The data object's short-lived lists: combat texts, effect icons and the list window.
#include <algorithm>
#include <cstring>

#include "client/data/Data.h"
#include "client/seams/GameServices.h"
#include "platform/sys/Sys.h"

namespace {

// Passed to both PerfStart and PerfStop, which have to name the same counter to form a pair.
constexpr uint32_t kPerfCombatAlloc = 7;

// True when `start` lies after `now` on the wrapping tick.
bool IsLater(uint32_t start, uint32_t now) { return static_cast<int32_t>(start - now) > 0; }

// A text without an entity belongs to nobody, whatever id is asked for.
bool IsOf(const CombatText& text, uint32_t entityId) { return text.entity && text.entity->id == entityId; }

}  // namespace

// A null source gives an empty text, and the copy is bounded by the field's size.
void CombatText::SetText(const char* source) { platform::StrCopy(text, sizeof(text), source ? source : ""); }

// ---- Combat texts -----------------------------------------------------------------------------

CombatText* CHXO_Data::NewCombatText() {
  PerfStart(kPerfCombatAlloc);
  CombatText* record = m_CombatTexts.Alloc();
  // Resets the record to its defaults, so callers need not clear fields themselves. They do have
  // to check for null, which is passed on when the pool gives no record.
  if (record) *record = CombatText{};
  PerfStop(kPerfCombatAlloc, 0);
  return record;
}

uint32_t CHXO_Data::CountCombatTexts(uint32_t entityId) const {
  // Id 0 asks for the whole list, including texts that have no entity.
  if (entityId == 0) return m_CombatTexts.Count();
  uint32_t n = 0;
  for (CombatText* t = m_CombatTexts.Head(); t; t = CHXO_PoolList<CombatText>::NextOf(t)) {
    if (IsOf(*t, entityId)) ++n;
  }
  return n;
}

void CHXO_Data::ScheduleCombatTexts(uint32_t entityId) {
  uint32_t seen = 0;
  // First pass, from the tail: the entity's texts beyond kMaxCombatTextsPerEntity are removed,
  // which spares those nearest the tail. The neighbour is fetched before a removal, since a freed
  // record can no longer be stepped from.
  for (CombatText* t = m_CombatTexts.Tail(); t;) {
    CombatText* prev = CHXO_PoolList<CombatText>::PrevOf(t);
    if (IsOf(*t, entityId) && ++seen > kMaxCombatTextsPerEntity) RemoveCombatText(t);
    t = prev;
  }
  const uint32_t now = platform::GetTickCount();
  uint32_t next = now;
  for (CombatText* t = m_CombatTexts.Head(); t;) {
    CombatText* following = CHXO_PoolList<CombatText>::NextOf(t);
    if (IsOf(*t, entityId)) {
      // Second pass: waiting texts are moved up in list order, the first to `now`, the next to now
      // + kCombatTextSpacing, and so on. Those whose start has come, even on this very tick, are
      // removed. The signed difference survives the tick's wrap: start 0x10 against now 0xFFFFFFF0
      // gives 0x20, which is later.
      if (IsLater(t->start, now)) {
        t->start = next;
        t->end = next + kCombatTextDuration;
        next += kCombatTextSpacing;
      } else {
        RemoveCombatText(t);
      }
    }
    t = following;
  }
}

void CHXO_Data::RemoveCombatText(CombatText* record) { m_CombatTexts.Free(record); }

// Shared by the bulk removals, which may run in the middle of a FirstCombatText/NextCombatText
// walk. The cursor is saved before and put back after, or set to null if its own record was
// dropped, so it never points at a freed one.
template <class Pred>
void CHXO_Data::RemoveCombatTextsWhere(Pred drop) {
  CombatText* cursor = m_CombatTexts.Cursor();
  for (CombatText* t = m_CombatTexts.Head(); t;) {
    CombatText* following = CHXO_PoolList<CombatText>::NextOf(t);
    if (drop(*t)) {
      if (t == cursor) cursor = nullptr;
      m_CombatTexts.Free(t);
    }
    t = following;
  }
  m_CombatTexts.SetCursor(cursor);
}

void CHXO_Data::RemoveCombatTextsOf(uint32_t entityId) {
  // Texts that have lost their entity are swept out along the way, whichever id was given.
  RemoveCombatTextsWhere([entityId](const CombatText& t) { return !t.entity || t.entity->id == entityId; });
}

void CHXO_Data::RemovePendingCombatTexts(uint32_t entityId) {
  const uint32_t now = platform::GetTickCount();
  RemoveCombatTextsWhere(
      [entityId, now](const CombatText& t) { return !t.entity || (t.entity->id == entityId && IsLater(t.start, now)); });
}

void CHXO_Data::RemoveCombatTextsPointingAt(const EntityRecord* record) {
  // Compares addresses, not ids, and does not read the entity, so only texts holding this very
  // record go.
  RemoveCombatTextsWhere([record](const CombatText& t) { return t.entity == record; });
}

// Starts a walk that NextCombatText continues. The position is kept in the list itself, so two
// walks cannot be nested.
void CHXO_Data::FirstCombatText() { m_CombatTexts.First(); }
CombatText* CHXO_Data::NextCombatText() { return m_CombatTexts.Next(); }

// ---- Effect icons -----------------------------------------------------------------------------

EffectIcon* CHXO_Data::FindEffectIcon(uint32_t icon) {
  for (EffectIcon* e = m_EffectIcons.Head(); e; e = CHXO_PoolList<EffectIcon>::NextOf(e)) {
    if (e->icon == icon) return e;
  }
  return nullptr;
}

// Keeps one record per icon. A repeat overwrites the value and raises the count only with
// `countUp`; a new icon starts at 1 either way. If the pool gives no record, the icon is silently
// left out.
void CHXO_Data::AddEffectIcon(uint32_t icon, uint32_t value, bool countUp) {
  if (EffectIcon* e = FindEffectIcon(icon)) {
    if (countUp) ++e->count;
    e->value = value;
    return;
  }
  if (EffectIcon* e = m_EffectIcons.Alloc()) *e = EffectIcon{icon, 1, value};
}

void CHXO_Data::RemoveEffectIcon(uint32_t icon, bool force) {
  EffectIcon* e = FindEffectIcon(icon);
  if (!e) return;
  // An icon counted twice needs two removals to vanish, unless `force` drops it at once.
  if (!force && e->count > 1) {
    --e->count;
    return;
  }
  m_EffectIcons.Free(e);
}

void CHXO_Data::AddEffectIcons(uint32_t mask, uint32_t mask2, uint32_t value) {
  // The special values are compared as whole masks before any bit is looked at; otherwise their
  // bits would be taken for ordinary icons.
  if (mask == kIconSpecial76 || mask == kIconSpecial75) {
    AddEffectIcon(mask == kIconSpecial76 ? 76 : 75, value, false);
    return;
  }
  const uint32_t* map = m_Config.iconMap;
  for (uint32_t i = 0; i < 32; ++i) {
    // Bit i selects map[i], so a mask of 5 adds the icons in map[0] and map[2].
    if (mask & (1u << i)) AddEffectIcon(map[i], value, true);
  }
  // The second mask counts only when the first is 0. Its bits use the upper half of the map: bit 3
  // gives map[35].
  if (mask == 0 && mask2 != 0) {
    for (uint32_t i = 0; i < 32; ++i) {
      if (mask2 & (1u << i)) AddEffectIcon(map[32 + i], value, true);
    }
  }
}

void CHXO_Data::RemoveEffectIcons(uint32_t mask, uint32_t mask2, int32_t force) {
  if (mask == kIconSpecial76 || mask == kIconSpecial75) {
    // Special icons are added without counting, so one removal is enough.
    RemoveEffectIcon(mask == kIconSpecial76 ? 76 : 75, true);
    return;
  }
  const uint32_t* map = m_Config.iconMap;
  for (uint32_t i = 0; i < 32; ++i) {
    if (mask & (1u << i)) RemoveEffectIcon(map[i], force != 0);
    if (mask2 & (1u << i)) RemoveEffectIcon(map[32 + i], force != 0);
  }
}

void CHXO_Data::ClearEffectIcons() { m_EffectIcons.Clear(); }

void CHXO_Data::GetEffectIcons(uint32_t* ids, uint32_t n, uint32_t* values, uint32_t* counts) {
  // Each of the three arrays may be null. The others are zeroed over all n entries first, so slots
  // beyond the last icon read as 0.
  for (uint32_t* array : {ids, values, counts}) {
    if (array) std::fill(array, array + n, 0u);
  }
  uint32_t i = 0;
  for (EffectIcon* e = m_EffectIcons.Head(); e && i < n; e = CHXO_PoolList<EffectIcon>::NextOf(e), ++i) {
    if (ids) ids[i] = e->icon;
    if (values) values[i] = e->value;
    if (counts) counts[i] = e->count;
  }
}

// ---- List window ------------------------------------------------------------------------------

ListWindowEntry* CHXO_Data::InsertListWindowEntry(const ListWindowEntry& entry) {
  if ((entry.flags & ListWindowEntry::kFlagAppend) || m_ListEntries.Count() == 0) return m_ListEntries.Alloc();
  for (ListWindowEntry* e = m_ListEntries.Head(); e; e = CHXO_PoolList<ListWindowEntry>::NextOf(e)) {
    // Keeps the list by falling sort key, ties by the first character of the first text. A new key
    // 7 among 9, 5, 5 goes before the first 5; a full tie goes behind its equals. Only the slot is
    // made here, and the caller fills it.
    if (entry.sortKey > e->sortKey || (entry.sortKey == e->sortKey && entry.text[0][0] < e->text[0][0])) {
      return m_ListEntries.InsertBefore(e);
    }
  }
  return m_ListEntries.Alloc();
}

void CHXO_Data::AddListWindowEntry(const ListWindowEntry& entry, int32_t kind) {
  // The list holds one kind at a time. The new kind is stored after the clear, because clearing
  // sets it to -1.
  if (kind != m_nListKind) {
    ClearListWindowEntries();
    m_nListKind = kind;
  }
  const bool uniqueKey = (entry.flags & ListWindowEntry::kFlagUniqueKey) != 0;
  if (entry.id != 0 || uniqueKey) {
    for (ListWindowEntry* e = m_ListEntries.Head(); e; e = CHXO_PoolList<ListWindowEntry>::NextOf(e)) {
      // A duplicate is dropped and the existing entry stays unchanged. Id 0 means no id and is not
      // compared.
      if ((entry.id != 0 && e->id == entry.id) || (uniqueKey && e->sortKey == entry.sortKey)) return;
    }
  }
  ListWindowEntry* record = InsertListWindowEntry(entry);
  if (!record) return;
  *record = entry;
  // Caps the copied lengths at the size of the text fields, so later reads stay inside them.
  for (uint32_t& length : record->length) length = std::min(length, ListWindowEntry::kTextUnits);
}

// Resets the kind too, so the next AddListWindowEntry of another kind clears once more. Owner and
// paging values set between the two calls would be lost.
void CHXO_Data::ClearListWindowEntries() {
  m_nListKind = -1;
  m_dwListOwnerId = 0;
  m_nListRemaining = 0;
  m_nListTotal = 0;
  m_nListStart = 0;
  m_bListNewPage = 0;
  m_ListEntries.Clear();
}

void CHXO_Data::FirstListWindowEntry() { m_ListEntries.First(); }
ListWindowEntry* CHXO_Data::NextListWindowEntry() { return m_ListEntries.Next(); }

uint32_t CHXO_Data::GetListWindowText(uint32_t id, uint32_t index, char16_t* buffer, uint32_t capacity) {
  if (index > 2 || !buffer) return 0;
  for (ListWindowEntry* e = m_ListEntries.Head(); e; e = CHXO_PoolList<ListWindowEntry>::NextOf(e)) {
    if (e->id != id) continue;
    // Capacity and result count char16_t units, not bytes. No terminator is written, so the caller
    // must use the returned length; 0 can mean an empty text as well as an unknown id.
    const uint32_t units = std::min({e->length[index], capacity, ListWindowEntry::kTextUnits});
    std::memcpy(buffer, e->text[index], units * sizeof(char16_t));
    return units;
  }
  return 0;
}
