// Item slots, the hot bar and its keys, the dragged entry, skills, powers, chain powers and the
// cooldown display.
#include <algorithm>
#include <iterator>

#include "client/game/Game.h"
#include "client/seams/SlotWidgets.h"

namespace {
constexpr uint32_t kBareHands = 0x130001;
constexpr uint32_t kEmptyHotBarSlotTip = 1592;  // the tip of an empty hot-bar slot
// The first row of the widget table fixes where the hot bar begins, so slot - kHotBarFirstSlot is
// the index into hotBar. RefreshHotBar adds a page offset to the same difference, which needs the
// table's rows to be numbered upward from this first one.
constexpr uint32_t kHotBarFirstSlot = hx::slots::kHotBar[0].slot, kHotBarPage = hx::slots::kHotBarPageSlots;
constexpr uint32_t kHotBarEntries = hx::slots::kHotBarPages * kHotBarPage;
constexpr uint32_t kWeaponSlot = hx::slots::kWeaponSlot;
constexpr uint32_t kGreen = 0xFF00FF00u, kMagenta = 0xFFFF00FFu;
// The key tells the entity tables how to read an id: the same number is a skill under 3, a power
// under 2 and an item under 0. A lookup under the wrong key asks for another thing's picture.
constexpr uint32_t kSkillKey = 3, kPowerKey = 2, kItemKey = 0;
constexpr float kClassTwoRange = 3000.0f;
constexpr const uint32_t (&kChainPicture)[3] = hx::slots::kChainPictures;
constexpr uint32_t kPowerListScreen = 0x2005, kSkillListScreen = 0x2003;

// The range is half open and spans the entries of every page, not just the page on screen, so a
// slot can pass here and have no widget at the moment.
bool IsHotBarSlot(uint32_t slot) { return slot >= kHotBarFirstSlot && slot < kHotBarFirstSlot + kHotBarEntries; }
// Whatever is neither skill nor power comes out as a chain power, so callers must rule out an
// empty pointer and a carried item first. DropOnSlot does so with its mode test before it stores
// an entry.
uint8_t KindOfCursor(int32_t mode) {
  return mode == kCursorSkill ? kHotBarSkill : mode == kCursorPower ? kHotBarPower : kHotBarChainPower;
}
// The bits are tested one by one instead of comparing the whole byte, because an ability entry can
// carry the item bit as well. Kinds without a skill or power bit fall through to the chain mode,
// so item entries must not be passed.
int32_t CursorOfKind(uint8_t kind) {
  return kind & kHotBarSkill ? kCursorSkill : kind & kHotBarPower ? kCursorPower : kCursorChainPower;
}
bool IsAbility(uint8_t kind) { return (kind & (kHotBarSkill | kHotBarPower | kHotBarChainPower)) != 0; }
// An item or weapon entry of the hot bar. The set-item message marks every entry it places as an
// item or weapon, powers too: an ability's own bit wins.
bool IsItemEntry(const HotBarSlot& e) {
  return e.objectId && (e.kindFlags & (kHotBarItem | kHotBarWeapon)) && !IsAbility(e.kindFlags);
}
// Widget of chain row r (0-2), position p (0-4).
uint32_t ChainPositionWidget(uint32_t r, uint32_t p) {
  // The table's helpers count rows and positions from 1 while the arguments count from 0: r = 0
  // and p = 4 look for row 1, position 5. A pair that the table lacks gives widget 0.
  for (const hx::slots::SlotWidget& w : hx::slots::kChainGrid)
    if (hx::slots::ChainRowOf(w.slot) == r + 1 && hx::slots::ChainPositionOf(w.slot) == p + 1) return w.widget;
  return 0;
}
// The chain a chain-power entry of the hot bar holds (the entry keeps the index + 1).
uint32_t ChainOfEntry(const HotBarSlot& e) { return e.objectId - 1; }
// Whether the cooldown record is chain `chain`'s: the hot bar and the chain window both ask this.
bool CoolsChain(const CooldownEntry& c, uint32_t chain) { return c.kind == CHXO_CooldownList::kChain && c.id == chain; }
// Whether the hot-bar entry shows the cooldown record's ability.
bool EntryCools(const HotBarSlot& e, const CooldownEntry& c) {
  // An empty entry must leave first: with objectId 0, ChainOfEntry would wrap to 0xFFFFFFFF, and
  // the plain comparison below could match a record whose id is 0.
  if (e.objectId == 0) return false;
  if (e.kindFlags & kHotBarChainPower) return CoolsChain(c, ChainOfEntry(e));
  // The record's kind is turned into the matching hot-bar bit, so a skill and a power with the
  // same number do not dim each other. Any other record kind becomes 0, which matches no flags.
  const uint8_t kind = c.kind == CHXO_CooldownList::kPower ? kHotBarPower : c.kind == CHXO_CooldownList::kSkill ? kHotBarSkill : 0;
  return e.objectId == c.id && (e.kindFlags & kind);
}
// The chain window's methods check their indices against the HXO_ChainPowers limits but read the
// arrays of ChainPowerSet. Equal sizes keep those checks valid for the arrays.
static_assert(HXO_ChainPowers::kChains == ChainPowerSet::kChains && HXO_ChainPowers::kPositions == ChainPowerSet::kPowers);
}  // namespace

// A request object set directly on the game wins over the protocol's own. With neither present the
// result is null, so callers test it before sending.
IHXO_GameRequests* CHXO_Game::Requests() {
  if (m_pRequests) return m_pRequests;
  return m_pProtocol ? m_pProtocol->Requests() : nullptr;
}

uint8_t CHXO_Game::ItemKindFlags(uint32_t item) {
  // The kind comes from the upper 16 bits of the id alone: 0x000C0001 gives 12 and counts as a
  // weapon, while kBareHands, 0x130001, gives 19 and counts as an item.
  const uint32_t high = item >> 16;
  return (high >= 11 && high <= 14) || (high >= 111 && high <= 114) ? kHotBarWeapon : kHotBarItem;
}

// Id 0 and a failed lookup both give picture 0, which callers treat as nothing to draw. The second
// value is needed by the call and dropped here; UseSkill makes the same lookup for its sake.
uint32_t CHXO_Game::ItemPicture(uint32_t id, uint32_t key) {
  uint32_t picture = 0, second = 0;
  return id && m_EntityTables.GetItemParams(id, key, &picture, &second) ? picture : 0;
}

void CHXO_Game::SetSlotItem(ItemSlot& slot, uint32_t item, uint8_t count, uint8_t flags) {
  slot.item = item;
  slot.count = count;
  slot.flag = flags;
}

void CHXO_Game::SetItemInSlot(uint32_t item, uint8_t count, uint8_t slot, uint8_t flags) {
  OwnCharacterSheet& sheet = m_Data.m_Own.sheet;
  // The slot number decides which array takes the item. The three container ranges also need the
  // matching container kind to be open, so an update for another kind falls through every branch
  // and is dropped.
  const uint16_t container = m_Items.container.kind;
  if (slot == 1) {
    // Slot 1 is the pointer. Bare hands are never carried there, and item 0 means that the pointer
    // is now empty, which also ends a pending use through ResetCursorMode.
    if (item == kBareHands) return;
    if (item == 0) {
      ResetCursorMode();
      return;
    }
    // Only bit 0 of the flags travels with the carried item. The hot-bar branch below does the
    // reverse: it clears bit 0 and keeps the rest as the entry's kind.
    m_Cursor = {kCursorItem, item, count, static_cast<uint8_t>(flags & 1), static_cast<int32_t>(ItemPicture(item, kItemKey))};
    if (m_Services.ui) m_Services.ui->SetDragIcon(m_Cursor.icon);
  } else if (slot >= 2 && slot <= kWeaponSlot) {
    SetSlotItem(sheet.equipment[slot - 2], item, count, flags);
    RefreshCharacterSheetIfOpen();
  } else if (slot >= 12 && slot <= 27 && container == 5) {
    SetSlotItem(m_Items.container.slots[slot - 12], item, count, flags);
    ContainerSlotChanged();
  } else if (slot >= 175 && slot <= 180 && container == 0) {
    SetSlotItem(m_Items.container.slots[slot - 175], item, count, flags);
    ContainerSlotChanged();
  } else if (slot >= 182 && slot <= 229 && container == 3) {
    // The 48 slot numbers of this container share one array of kSlots elements, so numbers that
    // lie kSlots apart land in the same element: 182 and 182 + kSlots both write element 0.
    // ClickContainerSlot adds the group back when a row is clicked.
    SetSlotItem(m_Items.container.slots[(slot - 182) % OpenContainer::kSlots], item, count, flags);
    ContainerSlotChanged();
  } else if (IsHotBarSlot(slot)) {
    const uint32_t entry = slot - kHotBarFirstSlot;
    m_Data.m_Own.hotBar[entry] = {item, count, static_cast<uint8_t>(flags & ~1u)};
    // An entry on a page that is not showing is stored without a redraw; it appears when
    // RefreshHotBar next draws its page.
    if (m_Services.ui && entry / kHotBarPage == m_Services.ui->GetHotbarGroup()) RefreshHotBar();
  } else if (slot >= 86 && slot <= 133) {
    SetSlotItem(sheet.items[slot - 86], item, count, flags);
    RefreshCharacterSheetIfOpen();
  } else if (slot >= 151 && slot <= 156) {
    SetSlotItem(m_Items.sidePockets[slot - 151], item, count, flags);
    // The side pockets can be seen in the trade window or in their own view. The trade window is
    // asked first and only one of the two is redrawn; with neither open the stored item is enough.
    if (IsItemViewOpen(ItemView::kTrade))
      RefreshTradeWindow();
    else if (IsItemViewOpen(ItemView::kSidePockets))
      RefreshSidePockets();
  }
}

// The open container's window shows the change; once its last item is gone the loot is closed
// and the container windows with it.
void CHXO_Game::ContainerSlotChanged() {
  IHXO_GameUI* ui = m_Services.ui;
  // Nothing below runs while the container window is closed, so emptying or filling slots at that
  // time neither sends a request nor closes a window.
  if (!ui || !ui->IsWindowOpen(kUiContainers)) return;
  const ItemSlot* slots = m_Items.container.slots;
  if (std::any_of(slots, slots + OpenContainer::kSlots, [](const ItemSlot& s) { return s.item != 0; })) {
    if (m_bInWorld) RefreshItemView(ItemView::kContainer);
    return;
  }
  // The request goes out before the window is hidden, and it is sent for any container kind that
  // has just become empty, since the kind is not looked at here.
  if (IHXO_GameRequests* r = Requests()) r->SendCloseLoot();
  ui->ShowWindow(kUiContainers, 0);
  RefreshWindowIfShown(0x2002);
}

void CHXO_Game::RefreshHotBar() {
  IHXO_GameUI* ui = m_Services.ui;
  if (!ui || !ui->IsWindowOpen(kUiHotBar)) return;
  // The group number is capped at 3, the fourth page, so that an odd value from the interface
  // cannot push the index below past that page. The key, cooldown and list methods cap it in the
  // same way.
  const uint32_t page = std::min<uint32_t>(ui->GetHotbarGroup(), 3);
  for (const hx::slots::SlotWidget& w : hx::slots::kHotBar) {
    const uint32_t widget = w.widget;
    const HotBarSlot& entry = m_Data.m_Own.hotBar[page * kHotBarPage + w.slot - kHotBarFirstSlot];
    const bool empty = entry.objectId == 0;
    uint32_t picture = 0, key = 0;
    if (!empty && (entry.kindFlags & kHotBarChainPower)) {
      // Chain entries keep the chain index plus 1, so chain 0 is stored as 1 and gets picture 101.
      // RefreshChainPowerSlots reaches the same picture as chain + 101. No table lookup is made
      // for them.
      picture = entry.objectId + 100;
    } else if (!empty) {
      // The skill and power bits are tested before falling back to the item key, because a power
      // placed by the set-item message carries an item or weapon bit too and would otherwise be
      // looked up as an item.
      key = entry.kindFlags & kHotBarSkill ? kSkillKey : entry.kindFlags & kHotBarPower ? kPowerKey : kItemKey;
      picture = ItemPicture(entry.objectId, key);
    }
    // Setting the picture clears the slot's tip: each tip is set after it.
    ui->SetPicture(widget, static_cast<int32_t>(picture));
    if (empty) {
      // A click on an empty slot puts the weapon away: its tip says so.
      char16_t tip[128];
      const int n = m_pSteps->GetText(kEmptyHotBarSlotTip, tip, static_cast<int>(std::size(tip)), 0, nullptr);
      ui->SetToolTip(widget, tip, std::max(n, 0));
    } else if (picture && !(entry.kindFlags & kHotBarChainPower)) {
      if (key == kItemKey) ui->SetPictureFrame(widget, entry.count);
      // A weapon's tip ends saying that a click draws or sheathes it.
      char16_t line[128];
      const int n = entry.kindFlags & kHotBarWeapon
                        ? m_pSteps->GetText(hx::slots::kWeaponClickLine, line, static_cast<int>(std::size(line)), 0, nullptr)
                        : 0;
      SetDescriptionText(entry.objectId, key, 0, widget, 1, n > 0 ? line : nullptr, static_cast<uint32_t>(std::max(n, 0)));
    }
  }
  // The fades are applied last, after the pictures are in place, because the page just drawn can
  // hold other abilities than the one before it. The call also drops cooldown records that have
  // run out.
  UpdateCooldownIcons();
}

void CHXO_Game::UseHotBarKey(int32_t n) {
  if (n < 0 || n >= static_cast<int32_t>(kHotBarPage) || !m_Services.ui) return;
  // A key counts within the page on screen, from 0: key 2 on page 1 uses entry kHotBarPage + 2.
  UseHotBarEntry(std::min<uint32_t>(m_Services.ui->GetHotbarGroup(), 3) * kHotBarPage + static_cast<uint32_t>(n));
}

void CHXO_Game::UseHotBarEntry(uint32_t entry) {
  IHXO_GameRequests* r = Requests();
  // The index is not checked here; the key path bounds it by page and the click path comes through
  // IsHotBarSlot. The ability bits are tested before the weapon bit below, so a power that is also
  // marked as a weapon is used as a power.
  const HotBarSlot& e = m_Data.m_Own.hotBar[entry];
  const uint8_t slot = static_cast<uint8_t>(kHotBarFirstSlot + entry);
  if (e.objectId == 0) {
    if (r) r->SendWeaponChange(kBareHands, slot);
  } else if (e.kindFlags & kHotBarSkill) {
    UseSkill(e.objectId);
  } else if (e.kindFlags & kHotBarPower) {
    UsePower(e.objectId);
  } else if (e.kindFlags & kHotBarChainPower) {
    if (r) r->SendActivateChainPower(0, ChainOfEntry(e));
  } else if (e.kindFlags & kHotBarWeapon) {
    if (r) r->SendWeaponChange(e.objectId, slot);
  } else if (r) {
    r->SendActivateItem(e.objectId, m_Data.m_dwOwnCharId, slot);
  }
}

void CHXO_Game::ShowItemMenu(uint32_t item, uint8_t slot) {
  // The selection outlives this call: the menu's repair and confirm entries read it later to know
  // which slot they act on. The request object is told of the same item before the menu opens, so
  // a use from the menu refers to it.
  m_Slots.selectedId = item;
  m_Slots.selectedLock = 0;
  m_Slots.selectedSlot = slot;
  if (IHXO_GameRequests* r = Requests()) r->SelectItem(item, slot);
  BuildPopupMenu(5, 1);
}

void CHXO_Game::PickUpHotBarEntry(uint32_t entry) {
  HotBarSlot& e = m_Data.m_Own.hotBar[entry];
  // Only ability entries may come here, as DropOnSlot checks. An entry without the chain or skill
  // bit is looked up as a power, which would be the wrong key for an item.
  const uint32_t picture = e.kindFlags & kHotBarChainPower ? e.objectId + 100
                           : ItemPicture(e.objectId, e.kindFlags & kHotBarSkill ? kSkillKey : kPowerKey);
  m_Cursor = {CursorOfKind(e.kindFlags), e.objectId, 0, 0, static_cast<int32_t>(picture)};
  if (m_Services.ui) m_Services.ui->SetDragIcon(m_Cursor.icon);
  // The entry is emptied only after the pointer has taken its id and kind, since e refers to the
  // stored entry itself. Lifting an ability is a local change and sends no request.
  e = {};
  RefreshHotBar();
}

namespace {
// The item a slot of the own character holds (null for slots without one).
ItemSlot* OwnSlot(OwnCharacterSheet& sheet, ItemSlot* pockets, OpenContainer& open, uint32_t slot) {
  // The ranges mirror those of SetItemInSlot, including the container kind each one needs. The
  // result points into the live arrays, so a later update changes what it shows. The pointer and
  // the hot bar give null.
  if (slot >= 2 && slot <= 10) return &sheet.equipment[slot - 2];
  if (slot >= 12 && slot <= 27 && open.kind == 5) return &open.slots[slot - 12];
  if (slot >= 86 && slot <= 133) return &sheet.items[slot - 86];
  if (slot >= 151 && slot <= 156) return &pockets[slot - 151];
  if (slot >= 175 && slot <= 180 && open.kind == 0) return &open.slots[slot - 175];
  if (slot >= 182 && slot <= 229 && open.kind == 3) return &open.slots[(slot - 182) % OpenContainer::kSlots];
  return nullptr;
}
}  // namespace

void CHXO_Game::ClickItemSlot(uint8_t slot, int32_t left, uint32_t modifiers) {
  // Any click that is not a left click only opens a menu and never moves an item. Among left
  // clicks, Alt turns off direct use without setting the shift value, so an Alt click lifts a
  // hot-bar ability instead of using it.
  if (!left) {
    OpenSlotMenu(slot);
    return;
  }
  // With an empty pointer and no modifier a left click acts on what the slot holds: the weapon
  // slot draws or sheathes, a hot-bar entry is used. Everything else puts down or lifts.
  const bool plain = m_Cursor.mode == kCursorEmpty && !(modifiers & (kClickShift | kClickAlt));
  if (plain && slot == kWeaponSlot) {
    ChangeWeaponFromSlot();
  } else if (plain && IsHotBarSlot(slot)) {
    UseHotBarEntry(slot - kHotBarFirstSlot);
  } else {
    DropOnSlot(slot, (modifiers & kClickShift) ? 1 : 0);
  }
}

void CHXO_Game::DropOnSlot(uint8_t slot, uint8_t shift) {
  IHXO_GameRequests* r = Requests();
  if (slot == 0) {
    if (m_Cursor.mode == kCursorEmpty) {
      SystemText(1040, kMagenta);
      return;
    }
    // Nothing is sent yet: the click on slot 0 is prepared with the carried item's bound value,
    // and confirm box 131 is shown for the answer.
    m_DialogResponse.PrepareSlotClick(0, m_Cursor.bound);
    if (m_Services.ui) m_Services.ui->ShowConfirmBox(131);
    return;
  }
  if (IsHotBarSlot(slot)) {
    const uint32_t entry = slot - kHotBarFirstSlot;
    HotBarSlot& e = m_Data.m_Own.hotBar[entry];
    const bool item = IsItemEntry(e);
    // Shift with an empty pointer removes an ability from the bar without lifting it. Item entries
    // are left out here, so they go on to the click request at the end.
    if (shift && e.objectId && IsAbility(e.kindFlags) && m_Cursor.mode == kCursorEmpty) {
      e = {};
      RefreshHotBar();
      return;
    }
    if (m_Cursor.mode == kCursorItem && m_Cursor.count) {
      // A carried item pushes a skill or power out of the entry locally, and then the click is
      // still sent below. The entry is filled again when the item arrives through SetItemInSlot.
      if (e.objectId && (e.kindFlags & (kHotBarSkill | kHotBarPower))) {
        e = {};
        RefreshHotBar();
      }
    } else if (m_Cursor.mode >= kCursorSkill && !item && slot != m_World.weaponLocation) {
      // An ability is placed without any request. It does not replace an item entry, nor go into
      // the slot that the weapon in use comes from. The pointer is emptied afterwards, so one lift
      // places one entry.
      e = {m_Cursor.id, 1, KindOfCursor(m_Cursor.mode)};
      RefreshHotBar();
      ResetCursorMode();
      return;
    } else if (e.objectId && IsAbility(e.kindFlags)) {
      if (m_Cursor.mode == kCursorEmpty) PickUpHotBarEntry(entry);
      return;
    }
  }
  // The slot is remembered only on the path that sends a click, because PutBackLiftedItem returns
  // a carried item to it. The ability branches above return before this line.
  m_Slots.lastClicked = slot;
  if (r) r->SendClickSlot(slot, shift);
}

void CHXO_Game::PutBackLiftedItem() {
  if (m_Cursor.mode != kCursorItem || !m_Cursor.id) return;
  IHXO_GameRequests* r = Requests();
  if (!r) return;
  // Lifted from a worn, pack or side-pocket slot: back there, or, when that slot holds another
  // item by now (a swap), into the first empty pack slot.
  OwnCharacterSheet& sheet = m_Data.m_Own.sheet;
  const uint8_t from = m_Slots.lastClicked;
  const bool inventory = (from >= 2 && from <= kWeaponSlot) || (from >= 86 && from <= 133) || (from >= 151 && from <= 156);
  if (!inventory) return;
  const ItemSlot* held = OwnSlot(sheet, m_Items.sidePockets, m_Items.container, from);
  // Slot 0 stands for no place found, which works because it is not an inventory slot. The old
  // slot is used only if it is empty now.
  uint8_t to = held && held->item == 0 ? from : 0;
  // The search stops at the first free pack slot. If the item came from 90, which holds a swapped
  // item, and items[0] is full but items[1] is free, the target is 87. A full pack leaves the item
  // on the pointer.
  for (uint8_t i = 0; to == 0 && i < std::size(sheet.items); ++i)
    if (sheet.items[i].item == 0) to = static_cast<uint8_t>(86 + i);
  if (to == 0) return;
  m_Slots.lastClicked = to;
  r->SendClickSlot(to, 0);
}

void CHXO_Game::ChangeWeaponFromSlot() {
  IHXO_GameRequests* r = Requests();
  if (!r) return;
  const ItemSlot& weapon = m_Data.m_Own.sheet.equipment[kWeaponSlot - 2];
  // The weapon is drawn when it is not already out from this slot, even if another slot's weapon
  // is out. An empty weapon slot with nothing drawn asks for bare hands; the two remaining cases
  // send 0, 0 to put away what is out.
  if (weapon.item && m_World.weaponLocation != kWeaponSlot)
    r->SendWeaponChange(weapon.item, kWeaponSlot);
  else if (!weapon.item && m_World.weaponLocation == 0)
    r->SendWeaponChange(kBareHands, kWeaponSlot);
  else
    r->SendWeaponChange(0, 0);
}

void CHXO_Game::OpenSlotMenu(uint8_t slot) {
  OwnCharacterSheet& sheet = m_Data.m_Own.sheet;
  if (IsHotBarSlot(slot)) {
    const HotBarSlot& e = m_Data.m_Own.hotBar[slot - kHotBarFirstSlot];
    if (IsItemEntry(e)) ShowItemMenu(e.objectId, slot);
    return;
  }
  // The subtraction is unsigned: a slot below the partner's first offer slot wraps to a huge
  // number and fails the bound, so one comparison checks both ends.
  const uint32_t partner = slot - hx::slots::kFirstPartnerOfferSlot;
  if (partner < std::size(hx::slots::kTradePartner)) {
    if (m_Items.pTrade && m_Items.pTrade->partnerItems[partner]) ShowItemMenu(m_Items.pTrade->partnerItems[partner], slot);
    return;
  }
  if (const ItemSlot* held = OwnSlot(sheet, m_Items.sidePockets, m_Items.container, slot); held && held->item)
    ShowItemMenu(held->item, slot);
}

void CHXO_Game::ClickContainerSlot(int32_t row, int32_t left, uint32_t modifiers) {
  // Rows count from 1, and the open container's kind selects the base added to them. An unknown
  // kind or a row outside the list leaves -1, and the click is ignored.
  int32_t slot = -1;
  switch (m_Items.container.kind) {
    case 0:
      if (row >= 1 && row <= 6) slot = static_cast<int32_t>(hx::slots::kLootRowBase) + row;
      break;
    case 3:
      if (row >= 1 && row <= 16)
        slot = static_cast<int32_t>(hx::slots::kStashRowBase + std::min<uint32_t>(m_Slots.stashGroup, 2) * hx::slots::kStashGroupSlots) + row;
      break;
    case 5:
      if (row >= 1 && row <= 16) slot = static_cast<int32_t>(hx::slots::kRelicRowBase) + row;
      break;
    default: break;
  }
  if (slot > 0) ClickItemSlot(static_cast<uint8_t>(slot), left, modifiers);
}

void CHXO_Game::PutOnHotBar(uint32_t list, int32_t row, int32_t use, uint32_t flags) {
  const OwnCharacterSheet& sheet = m_Data.m_Own.sheet;
  const AbilityEntry* entries = list == 0 ? sheet.skills : sheet.powers;
  // The stored count is held between 0 and the array size, so a wrong count cannot lead the index
  // check below past the end of the list.
  const int32_t count = std::clamp<int32_t>(list == 0 ? sheet.skillCount : sheet.powerCount, 0,
                                            static_cast<int32_t>(list == 0 ? OwnCharacterSheet::kSkills
                                                                           : OwnCharacterSheet::kPowers));
  // Rows count from 1 on top of the list's scroll position: with firstPower at 8, row 1 is element
  // 8. The sum is made in 64 bits so that large arguments cannot wrap into the valid range.
  const int64_t index = int64_t{list == 0 ? m_Panels.firstSkill : m_Panels.firstPower} + row - 1;
  if (index < 0 || index >= count || entries[index].id == 0) return;
  const uint32_t id = entries[index].id;
  const uint8_t kind = list == 0 ? kHotBarSkill : kHotBarPower;
  const int32_t mode = list == 0 ? kCursorSkill : kCursorPower;
  // A zero argument is what uses the ability at once; a nonzero one goes on to place it or pick it
  // up.
  if (!use) {
    list == 0 ? UseSkill(id) : UsePower(id);
    return;
  }
  // Flag 0x02 puts the ability straight into the first free entry of the page on screen. A full
  // page changes nothing, and other pages are not searched. If the pointer was carrying the same
  // ability, it is emptied.
  if (flags & 0x02) {
    if (!m_Services.ui) return;
    const uint32_t page = std::min<uint32_t>(m_Services.ui->GetHotbarGroup(), 3);
    for (uint32_t e = page * kHotBarPage; e < (page + 1) * kHotBarPage; ++e) {
      HotBarSlot& slot = m_Data.m_Own.hotBar[e];
      if (slot.objectId) continue;
      slot = {id, 1, kind};
      if (m_Cursor.mode == mode && m_Cursor.id == id) ResetCursorMode();
      RefreshHotBar();
      return;
    }
    return;
  }
  if (m_Cursor.mode == kCursorItem || m_byAttackMode == 3) return;
  if (m_Cursor.mode == mode && m_Cursor.id == id) {
    ResetCursorMode();
    return;
  }
  m_Cursor = {mode, id, 0, 0, static_cast<int32_t>(ItemPicture(id, list == 0 ? kSkillKey : kPowerKey))};
  if (m_Services.ui) m_Services.ui->SetDragIcon(m_Cursor.icon);
}

void CHXO_Game::PutSkillOnHotBar(int32_t row, int32_t use, uint32_t flags) { PutOnHotBar(0, row, use, flags); }
void CHXO_Game::PutPowerOnHotBar(int32_t row, int32_t use, uint32_t flags) { PutOnHotBar(1, row, use, flags); }

void CHXO_Game::UseSkill(uint32_t id) {
  uint32_t picture = 0, word = 0;
  m_EntityTables.GetItemParams(id, kSkillKey, &picture, &word);
  const uint32_t target = m_Data.m_pTarget ? m_Data.m_pTarget->id : 0;
  // The low 16 bits of the second table value say whether the skill needs a target. The check
  // comes before the switch, so the requests below that take a target get 0 only for skills that
  // do not ask for one.
  if ((word & 0xFFFF) && !target) {
    SystemText(1105, kGreen);
    return;
  }
  IHXO_GameRequests* r = Requests();
  if (!r) return;
  switch (id) {
    case 1: r->SendCraftMedicine(); break;
    case 2: r->SendCraftWeapon(); break;
    case 3: r->SendDetectHidden(); break;
    case 4: r->SendEvaluate(target); break;
    case 5: r->SendIdentifySkill(); break;
    case 6: r->SendSteal(target); break;
    case 7: r->SendResuscitate(target); break;
    case 8: r->SendStealth(); break;
    case 9: r->SendSprint(); break;
    case 10: r->SendCraftJewelry(); break;
    case 11: r->SendCraftWearable(); break;
    case 12: r->SendTaunt(target); break;
    case 13: r->SendGuardSkill(target); break;
    default: break;
  }
}

// The result is right only after UsePower has stored the range class and the pending range; any
// class other than 1 gives the fixed range.
float CHXO_Game::PowerReach() const { return m_Control.rangeCheck == 1 ? m_fPendingRange : kClassTwoRange; }

void CHXO_Game::UsePower(uint32_t id) {
  if (m_Cursor.mode == kCursorItem) return;
  if (m_Data.m_Own.stance == 0) {
    SystemText(2125, kMagenta);
    return;
  }
  // The power's table values: its picture, its use word (range class << 16 | needs a target) and
  // its own range in units, which class 1 checks.
  uint32_t picture = 0, word = 0, range = 0;
  m_EntityTables.GetItemData(id, kPowerKey, &picture, &word, &range);
  // A word of 0x00010001 means class 1 with a target needed; 0x00020000 means class 2 without one.
  const uint32_t rangeClass = word >> 16;
  const bool needsTarget = (word & 0xFFFF) != 0;
  m_Control.rangeCheck = static_cast<int32_t>(rangeClass);
  // Only a class-1 power's own range becomes the pending range that an approach stops at; class 2
  // reaches its fixed range without it.
  m_fPendingRange = rangeClass == 1 ? static_cast<float>(range) : 0.0f;
  IHXO_GameRequests* r = Requests();
  // Class 0 works on the own character whatever is targeted, so no distance is checked.
  if (rangeClass == 0) {
    if (r) r->SendActivatePower(id, m_Data.m_dwOwnCharId);
    return;
  }
  if (rangeClass > 2) return;
  const EntityRecord* target = m_Data.m_pTarget;
  if (target && target->kind == kEntityKindCharacter) {
    const auto* character = static_cast<const CharacterRecord*>(target);
    if (character->removalPending || target->loadState == 0) {
      SystemText(1104, kGreen);
      return;
    }
    // The limit is squared because the distance arrives squared: 3000 units become 9,000,000. A
    // negative distance is refused as well as one beyond the limit.
    const float limit = PowerReach() * PowerReach();
    const float distance = m_pSteps->GetTargetDistanceSquared();
    if (distance < 0.0f || distance > limit) {
      SystemText(1059, kGreen);
      return;
    }
    if (r) r->SendActivatePower(id, target->id);
    return;
  }
  // Here the target is missing or is not a character. A power that needs one stops with a text for
  // the case at hand; any other is used on the own character.
  if (needsTarget) {
    SystemText(target ? 1030 : 1105, kGreen);
    return;
  }
  if (r) r->SendActivatePower(id, m_Data.m_dwOwnCharId);
}

void CHXO_Game::ClickChainPowerSlot(int32_t row, int32_t position, int32_t left, uint32_t modifiers) {
  const int64_t chain = int64_t{m_Chains.first} + row - 1;
  if (!left || position < 1 || position > static_cast<int32_t>(HXO_ChainPowers::kPositions)) return;
  if (chain < 0 || chain >= HXO_ChainPowers::kChains) return;
  const uint32_t p = static_cast<uint32_t>(position);
  const ChainPowerSet::Chain& held = m_Data.m_ChainPowers.chains[chain];
  const bool holds = p <= std::min(held.count, HXO_ChainPowers::kPositions) && held.powers[p - 1] != 0;
  // A position can be clicked if it is unlocked or if the chain already reaches that far, so a
  // power in place stays within reach when the unlocked number is lower.
  const bool open = p <= m_Data.m_ChainPowers.unlocked || p <= held.count;
  // The request packs both numbers counted from 0, the chain in the upper half: the third chain's
  // position 3 gives 0x00020002.
  const uint32_t slot = static_cast<uint32_t>(chain) << 16 | (p - 1);
  IHXO_GameRequests* r = Requests();
  if (m_Cursor.mode == kCursorPower) {
    if (!open)
      SystemText(2104, kMagenta);
    else if (r)
      r->SendChainPowerSlot(slot, m_Cursor.id);
    // The pointer lets go of the power even when the position was refused, so another try must
    // lift it again.
    ResetCursorMode();
  } else if (m_Cursor.mode != kCursorEmpty) {
    SystemText(2104, kMagenta);
  } else if (modifiers & kClickShift) {
    if (holds && r) r->SendChainPowerSlot(slot, 0);
  } else if (holds) {
    // A click uses the single power at this position, with all of UsePower's checks. The whole
    // chain is started from the hot bar or by UseChainPowerSlot.
    UsePower(held.powers[p - 1]);
  }
}

void CHXO_Game::RefreshChainPowerSlots() {
  IHXO_GameUI* ui = m_Services.ui;
  if (!ui || !ui->IsWindowOpen(kUiChainPower)) return;
  for (uint32_t row = 0; row < 3; ++row) {
    const uint32_t chain = m_Chains.first + row;
    const bool known = chain < HXO_ChainPowers::kChains;
    ui->SetPicture(kChainPicture[row], known ? static_cast<int32_t>(chain + 101) : 0);
    for (uint32_t p = 0; p < HXO_ChainPowers::kPositions; ++p) {
      const uint32_t widget = ChainPositionWidget(row, p);
      // Rows past the last chain and locked positions get the same picture, 100. Testing known
      // first also keeps the chains array from being read with an index past its end.
      if (!known || p >= m_Data.m_ChainPowers.unlocked) {
        ui->SetPicture(widget, 100);
      } else if (p < m_Data.m_ChainPowers.chains[chain].count) {
        const uint32_t power = m_Data.m_ChainPowers.chains[chain].powers[p];
        ui->SetPicture(widget, static_cast<int32_t>(ItemPicture(power, kPowerKey)));
        SetDescriptionText(power, kPowerKey, 0, widget, 1, nullptr, 0);
      } else {
        ui->SetPicture(widget, 0);
      }
    }
  }
  UpdateCooldownIcons();
}

void CHXO_Game::PageChainPowerSlots(int32_t forward) {
  // Pages move by three. Going back from 4 gives 1, while 3 or less goes to 0, which avoids an
  // unsigned wrap below zero; going forward stops at kFirstMost.
  if (forward)
    m_Chains.first = std::min(m_Chains.first + 3, HXO_ChainPowers::kFirstMost);
  else
    m_Chains.first = m_Chains.first < 4 ? 0 : m_Chains.first - 3;
  RefreshChainPowerSlots();
}

float CHXO_Game::GetFadeFactor(const FadeRecord& fade, uint32_t tick) {
  // The signed difference keeps working when the tick counter wraps: with end at 0xFFFFFFFB and
  // tick at 5 the difference is 10, so the fade is over. This holds while the two are less than
  // half the counter's range apart.
  if (static_cast<int32_t>(tick - fade.end) >= 0) return 1.0f;
  const uint32_t span = fade.end - fade.start;
  if (span == 0) return 0.25f;
  // The icon brightens slowly while it cools: from 1000 to 5000, tick 3000 gives 0.25 + 0.25 * 0.5
  // = 0.375. It stays at 0.5 or less until the end, when the factor jumps to 1.
  const float f = 0.25f + 0.25f * static_cast<float>(tick - fade.start) / static_cast<float>(span);
  return f < 0.25f ? 0.25f : (f > 0.5f ? 0.5f : f);
}

void CHXO_Game::UpdateCooldownIcons() {
  IHXO_GameUI* ui = m_Services.ui;
  const uint32_t now = m_Services.clock->Now();
  const uint32_t page = ui ? std::min<uint32_t>(ui->GetHotbarGroup(), 3) : 0;
  const uint32_t screen = ui ? ui->GetScreenId() : 0;
  const bool chainsOpen = ui && ui->IsWindowOpen(kUiChainPower);
  // The list keeps its own place in the walk, and records are removed inside the loop, so Next
  // must stay valid after the current record has gone. A nested walk of the same list would
  // disturb it.
  for (CooldownEntry* c = m_Cooldowns.First(); c; c = m_Cooldowns.Next()) {
    const float alpha =
        (c->flags & CHXO_CooldownList::kEndedEarly) ? 1.0f : GetFadeFactor(FadeRecord{c->start, c->end}, now);
    if (ui) {
      for (const hx::slots::SlotWidget& w : hx::slots::kHotBar)
        if (EntryCools(m_Data.m_Own.hotBar[page * kHotBarPage + w.slot - kHotBarFirstSlot], *c)) ui->SetAlpha(w.widget, alpha);
      const OwnCharacterSheet& sheet = m_Data.m_Own.sheet;
      if (c->kind == CHXO_CooldownList::kPower && screen == kPowerListScreen) {
        for (uint32_t row = 0; row < hx::slots::kListRows; ++row) {
          const int64_t i = int64_t{m_Panels.firstPower} + row;
          if (i < sheet.powerCount && i < OwnCharacterSheet::kPowers && sheet.powers[i].id == c->id)
            ui->SetAlpha(hx::slots::kPowerRows[row].icon, alpha);
        }
      }
      if (c->kind == CHXO_CooldownList::kSkill && screen == kSkillListScreen) {
        for (uint32_t row = 0; row < hx::slots::kListRows; ++row) {
          const int64_t i = int64_t{m_Panels.firstSkill} + row;
          if (i < sheet.skillCount && i < OwnCharacterSheet::kSkills && sheet.skills[i].id == c->id)
            ui->SetAlpha(hx::slots::kSkillRows[row].icon, alpha);
        }
      }
      if (chainsOpen) {
        for (uint32_t row = 0; row < 3; ++row) {
          const uint32_t chain = m_Chains.first + row;
          if (chain >= HXO_ChainPowers::kChains) continue;
          if (CoolsChain(*c, chain)) ui->SetAlpha(kChainPicture[row], alpha);
          if (c->kind != CHXO_CooldownList::kPower) continue;
          for (uint32_t p = 0; p < std::min(m_Data.m_ChainPowers.chains[chain].count, HXO_ChainPowers::kPositions); ++p)
            if (m_Data.m_ChainPowers.chains[chain].powers[p] == c->id) ui->SetAlpha(ChainPositionWidget(row, p), alpha);
        }
      }
    }
    // The record goes only after its full alpha has been written to the icons; removing it earlier
    // would leave them dimmed. Without an interface the records still expire.
    if (alpha >= 1.0f) m_Cooldowns.Remove(c);
  }
}

void CHXO_Game::ResetCursorMode() {
  // The pending use is cleared together with the pointer because a lifted chain sets both.
  // Clearing one alone would leave a chain waiting that the pointer no longer shows.
  m_Cursor = {};
  m_dwPendingKind = 0;
  m_dwPendingSlot = 0;
  if (!m_Services.ui) return;
  m_Services.ui->SetCursorPicture(m_Control.weaponDrawn ? 2 : 1);
  m_Services.ui->SetDragIcon(0);
}

void CHXO_Game::UseChainPowerSlot(int32_t slot, int32_t activate, uint32_t flags) {
  const int64_t index = int64_t{m_Chains.first} + slot - 1;
  if (index < 0 || index >= HXO_ChainPowers::kChains || m_Data.m_ChainPowers.chains[index].count == 0) return;
  // A zero argument starts the chain at once, and a nonzero one lifts it onto the pointer. Empty
  // chains have already been turned away above.
  if (!activate) {
    if (IHXO_GameRequests* r = Requests()) r->SendActivateChainPower(0, static_cast<uint32_t>(index));
    return;
  }
  if ((flags & 2) || m_dwPendingKind == 1) return;
  if (m_dwPendingKind == 4 && m_dwPendingSlot == index + 1) {
    ResetCursorMode();
    return;
  }
  // The pointer carries the chain (a release over the hot bar places it) and its use waits for a
  // character.
  m_Cursor = {kCursorChainPower, static_cast<uint32_t>(index + 1), 0, 0, static_cast<int32_t>(index + 101)};
  // Kind 4 with the index plus 1 marks this chain as waiting, so pressing the same chain again
  // cancels it above. Chain 4 is carried as id 5 with picture 105, and DropOnSlot stores that id
  // in the hot bar unchanged.
  m_dwPendingKind = 4;
  m_dwPendingSlot = m_Cursor.id;
  if (m_Services.ui) m_Services.ui->SetDragIcon(m_Cursor.icon);
}
