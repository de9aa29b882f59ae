// Character state messages: statistics, points, flags, appearance, inventory, the own
// character's data and attributes, ability lists and the target's health.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "client/protocol/Wire.h"
#include "platform/crash/Crash.h"

using H = HandlerId;

namespace {

// RefreshWindowIfShown takes these numbers. Some equal message ids handled in OnStatUpdate, but
// there is no link: message 0x2001 sets an attribute and then refreshes kSheet.
constexpr uint32_t kSheet = 0x2001, kInventoryMode = 0x2002, kSkillMode = 0x2003, kStanceMode = 0x2004,
                   kPowerMode = 0x2005;
// The hit and chi gauges are fed with a result of Percent; the level gauge takes the byte from the
// message as it stands.
constexpr uint32_t kGaugeHit = 56, kGaugeChi = 57, kGaugeLevel = 58;
constexpr uint32_t kGainColour = 0xFF00FF00u;  // (1, 0, 1, 0)

// A maximum of 0 gives 0 instead of a division by zero. The product is formed in 64 bits because a
// current value from 42,949,673 up, times 100, no longer fits 32 bits. The result is cut down, so
// 1 of 3 gives 33, and it is not capped: 150 of 100 gives 150.
uint32_t Percent(uint32_t current, uint32_t maximum) {
  return maximum == 0 ? 0 : static_cast<uint32_t>(uint64_t{current} * 100 / maximum);
}

// Widening to 64 bits first gives the lowest value a magnitude too: -2147483648 becomes
// 2147483648, which a 32-bit signed result could not hold.
uint32_t Magnitude(int32_t v) { return static_cast<uint32_t>(std::llabs(int64_t{v})); }

}  // namespace

// The message id names the field and the payload holds its new value. A case that ends in break
// goes on to the sheet refresh at the end; a case that returns has done its own refresh or needs
// none.
void CHXO_GameProtocol::OnStatUpdate() {
  if (!LengthIs("STAT_UPDATE", 8, H::kStatUpdate)) return;
  const uint16_t id = m_RecvMsg.id;
  const uint32_t value = wire::U32(m_RecvMsg, 0);
  Received(H::kStatUpdate, 0, 0, "CLIENT:: Received a stat update, MESSAGE_ID=0x%X VALUE=(SIGNED=%d or UNSIGNED=%u)\n",
           id, static_cast<int32_t>(value), value);
  OwnCharacterSheet& s = m_Data.m_Own.sheet;
  // The 16-bit readings start at the same offset as the 32-bit value; each case picks the width
  // and sign its field needs.
  const uint16_t u16 = wire::U16(m_RecvMsg, 0);
  const int16_t i16 = wire::I16(m_RecvMsg, 0);
  switch (id) {
    // The five ids are consecutive, so the id gives the index: 0x2003 writes entry 3. The base
    // value comes from the second half of the payload, at offset 4.
    case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004:
      s.attribute[id - 0x2000] = u16;
      s.attributeBase[id - 0x2000] = wire::U16(m_RecvMsg, 4);
      break;
    case 0x200B: s.valueA = value; break;
    case 0x200C: s.valueB = value; break;
    case 0x200D:
      s.level = u16;
      m_Host.RefreshWindowIfShown(kSheet);
      // A new level starts with an empty gauge, so the stored value and the gauge on screen are
      // both set to 0.
      s.levelGauge = 0;
      m_Host.SetGauge(kGaugeLevel, 0);
      m_Host.ShowLevelNotice(963);
      return;
    case 0x200E: s.valueD = i16; break;
    case 0x200F: s.valueE = i16; break;
    case 0x2010: s.valueG = i16; break;
    case 0x2011: s.valueF = i16; break;
    case 0x2012: s.valueC = i16; break;
    case 0x2013: s.valueH = u16; break;
    case 0x2014: {
      const int32_t now = static_cast<int32_t>(value);
      // A stored progress of -1 counts as no earlier value, so the number that replaces it shows
      // no gain. The subtraction runs in 64 bits because two 32-bit values can lie too far apart:
      // from -2,000,000,000 to 2,000,000,000 the gain is 4,000,000,000.
      const int64_t gain = s.progress == -1 ? 0 : int64_t{now} - s.progress;
      s.progress = now;
      m_Host.RefreshWindowIfShown(kSheet);
      // Only a rise is announced; a drop or an unchanged value is stored without any text.
      if (gain > 0) m_Host.ShowGainText(80, gain > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(gain), kGainColour);
      return;
    }
    // This id is accepted without effect. It has its own case so that it does not reach the
    // default and get logged as wrong.
    case 0x2015: return;
    case 0x202A: s.attributePoints = static_cast<int32_t>(value); break;
    // These three point counts belong to the skill, power and stance windows, so each case
    // refreshes its own window and returns before the sheet refresh.
    case 0x202B: s.skillPoints = static_cast<int32_t>(value); m_Host.RefreshWindowIfShown(kSkillMode); return;
    case 0x202C: s.powerPoints = static_cast<int32_t>(value); m_Host.RefreshWindowIfShown(kPowerMode); return;
    case 0x202D: s.stancePoints = static_cast<int32_t>(value); m_Host.RefreshWindowIfShown(kStanceMode); return;
    default: m_Host.EngineLogLine("Wrong message\n"); return;
  }
  m_Host.RefreshWindowIfShown(kSheet);
}

// Sets the five current values in index order from consecutive 16-bit fields. The base values stay
// as they were; OnStatUpdate and OnCharAttributes set those.
void CHXO_GameProtocol::OnPrimaryStatUpdate() {
  if (!LengthIs("PRIMARY_STAT_UPDATE", 10, H::kPrimaryStatUpdate)) return;
  OwnCharacterSheet& s = m_Data.m_Own.sheet;
  for (uint32_t i = 0; i < OwnCharacterSheet::kAttributes; ++i) s.attribute[i] = wire::U16(m_RecvMsg, 2 * i);
  // The format prints CON before AGL while the table holds them at 2 and 1, hence the swapped
  // arguments.
  Received(H::kPrimaryStatUpdate, 0, 0, "CLIENT:: Received primary attr, STR=%u CON=%u AGL=%u MIN=%u PER=%u\n",
           s.attribute[0], s.attribute[2], s.attribute[1], s.attribute[3], s.attribute[4]);
  m_Host.RefreshWindowIfShown(kSheet);
}

// Shared by hit points and chi points. Selector 0 writes the current value and any other selector
// the maximum. The same test picks the log line, so both lines must take exactly one unsigned
// argument.
void CHXO_GameProtocol::OnPoints(HandlerId handler, const char* name, uint32_t selector, uint32_t* current,
                                 uint32_t* maximum, const char* currentLine, const char* maximumLine) {
  if (!LengthIs(name, 8, handler)) return;
  // The sign is dropped before storing: a received -5 is kept as 5.
  const uint32_t v = Magnitude(wire::I32(m_RecvMsg, 0));
  Received(handler, 0, 0, selector == 0 ? currentLine : maximumLine, v);
  *(selector == 0 ? current : maximum) = v;
  m_Host.RefreshWindowIfShown(kSheet);
}

// Hands over both fields and both log lines and lets OnPoints choose between them by the selector.
void CHXO_GameProtocol::OnHitPoint(uint32_t selector) {
  OwnCharacterSheet& s = m_Data.m_Own.sheet;
  OnPoints(H::kHitPoint, "HITPOINT", selector, &s.hitPoints, &s.maxHitPoints,
           "CLIENT:: Received current hit points, VALUE=%u\n", "CLIENT:: Received max hit points, VALUE=%u\n");
}

void CHXO_GameProtocol::OnChiPoint(uint32_t selector) {
  OwnCharacterSheet& s = m_Data.m_Own.sheet;
  OnPoints(H::kChiPoint, "CHIPOINT", selector, &s.chiPoints, &s.maxChiPoints,
           "CLIENT:: Received current chi points, VALUE=%u\n", "CLIENT:: Received max chi points, VALUE=%u\n");
}

// Only entry 0 of the range tables changes here; OnCharAttributes fills all five entries.
void CHXO_GameProtocol::OnDamageUpdate() {
  if (!LengthIs("DAMAGE_UPDATE", 4, H::kDamageUpdate)) return;
  OwnCharacterSheet& s = m_Data.m_Own.sheet;
  s.rangeMin[0] = wire::U16(m_RecvMsg, 0);
  s.rangeMax[0] = wire::U16(m_RecvMsg, 2);
  Received(H::kDamageUpdate, 0, 0, "CLIENT:: Received damage update, MIN_DMG=%u MAX_DMG=%u\n", s.rangeMin[0],
           s.rangeMax[0]);
  m_Host.RefreshWindowIfShown(kSheet);
}

void CHXO_GameProtocol::OnTemplateUpdate() {
  if (!LengthIs("TEMPLATE_UPDATE", 1, H::kTemplateUpdate)) return;
  const uint8_t flag = wire::U8(m_RecvMsg, 0);
  Received(H::kTemplateUpdate, 0, 0, "CLIENT:: Received set template, FLAG=%u\n", flag);
  m_Data.m_Own.sheet.templateFlag = flag;
  // Flag 0 shows text 570, any other value text 569.
  m_Host.ShowSystemText(flag == 0 ? 570 : 569, kSystemColour);
  m_Host.RefreshWindowIfShown(kSheet);
}

void CHXO_GameProtocol::OnLvlGauge() {
  if (!LengthIs("LVL_GAUGE", 1, H::kLvlGauge)) return;
  const uint8_t v = wire::U8(m_RecvMsg, 0);
  Received(H::kLvlGauge, 0, 0, "CLIENT:: Received level gauge, VAL=%u\n", v);
  m_Data.m_Own.sheet.levelGauge = v;
}

// The own character is changed through a null record, since its state lives in m_Own. Any other
// character must have a record with a handle and be a player character model before its appearance
// is touched.
void CHXO_GameProtocol::OnModelID() {
  if (!LengthIs("MODELID", 8, H::kModelID)) return;
  const uint32_t id = wire::U32(m_RecvMsg, 0);
  const uint32_t appearance = wire::U32(m_RecvMsg, 4);
  Received(H::kModelID, 0, 0, "CLIENT:: Received modelID, CHAR=%u MODEL=%u\n", id, appearance);
  if (id == m_Data.m_dwOwnCharId) {
    {
      platform::CrashPlace place("MPC Handle OnModelID()", __FILE__, __LINE__);
      m_Host.ChangeAppearance(nullptr, appearance);
    }
    // Blur is set after the appearance change so that it applies to the new appearance. This
    // method only turns it on, never off.
    if (m_Data.m_Config.showMotionBlur != 0) m_Host.SetModelMotionBlur(nullptr, true);
    return;
  }
  CharacterRecord* r = m_Data.FindCharacter(id);
  if (r == nullptr) return;
  // A record without a handle gets no appearance change. The server is asked about the id instead,
  // and the appearance from this message is not stored.
  if (r->handle == nullptr) {
    SendUnknownEntityRequest(id, 0, r);
    return;
  }
  if (!m_Host.IsPlayerCharacterModel(r)) return;
  {
    platform::CrashPlace place("PC Handle %u at OnModelID()", id, __FILE__, __LINE__);
    m_Host.ChangeAppearance(r, appearance);
  }
  // For other characters blur needs both the record's own setting and the configuration; for the
  // own character the configuration alone decides.
  if (r->motionBlur != 0 && m_Data.m_Config.showMotionBlur != 0) m_Host.SetModelMotionBlur(r, true);
}

// Four messages share one layout of id and value. The message id decides whether the value is
// added, cleared, stored whole, or merged into the visual bits only.
void CHXO_GameProtocol::OnSetFlag() {
  if (!LengthIs("SET_FLAG", 8, H::kSetFlag)) return;
  const uint16_t msg = m_RecvMsg.id;
  const uint32_t id = wire::U32(m_RecvMsg, 0);
  const uint32_t value = wire::U32(m_RecvMsg, 4);
  if (ShouldLogReceived(H::kSetFlag, id)) {
    Received(H::kSetFlag, id, 0, "CLIENT:: Received flags, CHAR=%u FLAGS=%u\n", id, value);
    Received(H::kSetFlag, id, 0, "%s",
             msg == 0x203F   ? "CLIENT::    Message is an ADDFLAG\n"
             : msg == 0x2040 ? "CLIENT::    Message is an CLEARFLAG\n"
             : msg == 0x2041 ? "CLIENT::    Message is an SETFLAG\n"
                             : "CLIENT::    Message is an SETVISUALFLAG\n");
  }
  const bool own = id == m_Data.m_dwOwnCharId;
  // Stays null for the own character. The last line passes it on as it is, since null stands for
  // the own character there, and tests own first so that the kind is never read through a null
  // pointer.
  EntityRecord* e = nullptr;
  uint32_t* flags = &m_Data.m_Own.flags;
  if (!own) {
    e = m_Data.FindEntity(id);
    // Flags for an unknown entity are dropped; unlike OnModelID, no request is sent.
    if (e == nullptr) return;
    flags = &e->flags;
  }
  // Bits the visual message may change; all others keep their value. With flags 0x41 and value
  // 0x82, 0x40 is cleared, 0x01 stays, 0x80 is taken over and 0x02 is ignored, which gives 0x81.
  constexpr uint32_t kVisual = 0x40 | 0x80 | 0x800 | 0x10000 | 0x20000 | 0x40000 | 0x80000;
  switch (msg) {
    case 0x203F: *flags |= value; break;
    case 0x2040: *flags &= ~value; break;
    case 0x2041: *flags = value; break;
    default: *flags = (*flags & ~kVisual) | (value & kVisual); break;
  }
  // Objects carry no status effects.
  if (own || e->kind == kEntityKindCharacter) m_Host.UpdateEntityStatusEffects(static_cast<CharacterRecord*>(e));
}

// The short form replaces one group of 16 item slots. The long form carries the same data followed
// by the equipment and four further values.
void CHXO_GameProtocol::OnInventory() {
  if (!LengthIsEither("INVENTORY", 116, 164, H::kInventory)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint8_t group = wire::U8(m, 0);
  Received(H::kInventory, 0, 0, "CLIENT:: Received inventory list\n");
  // Groups count from 1. Group 0 would make the offset below wrap, and a group above 3 would point
  // past slot 47, so both are turned away before any slot is written.
  if (group == 0 || group > 3) {
    if (m_Host.RecvLogLevel() != 0) {
      char line[80];
      std::snprintf(line, sizeof line, "CLIENT:: Invalid inventory group, VALUE=%u\n", group);
      m_Host.ConsoleLine(line);
    }
    return;
  }
  OwnCharacterSheet& s = m_Data.m_Own.sheet;
  // Group 2 starts at slot 16 and covers slots 16 to 31.
  ItemSlot* slots = s.items + (group - 1) * 16;
  // Each slot is put together from three parallel arrays: items from 4, counts from 68 in steps of
  // two, flags from 100. Slot 3 of the group reads offsets 16, 74 and 103. An item of 0 is written
  // too, so a slot that has become empty is overwritten.
  for (uint32_t i = 0; i < 16; ++i)
    slots[i] = {wire::U32(m, 4 + 4 * i), wire::U8(m, 68 + 2 * i), static_cast<uint8_t>(wire::U8(m, 100 + i) != 0)};
  if (m.length == 164) {
    // Payload order and slot order differ: offset 124 fills slot 3 and offset 132 fills slot 2.
    // The gap between 144 and 160 holds the further values read after the loop.
    static constexpr struct { uint16_t offset; uint8_t slot; } kEquip[] = {
        {116, 0}, {120, 1}, {124, 3}, {128, 4}, {132, 2}, {136, 5}, {140, 6}, {144, 7}, {160, 8}};
    for (const auto& e : kEquip) {
      const uint32_t item = wire::U32(m, e.offset);
      // An item of 0 empties the slot, with count and flag at 0; any other item gets 1 for both.
      s.equipment[e.slot] = {item, static_cast<uint8_t>(item != 0), static_cast<uint8_t>(item != 0)};
    }
    s.further[0] = wire::U32(m, 148);
    s.further[1] = wire::U32(m, 152);
    s.further[2] = wire::U16(m, 156);
    s.further[3] = wire::U16(m, 158);
  }
  m_Host.RefreshWindowIfShown(kInventoryMode);
}

// Fills the sheet, mouse item, hot bar, attachments and flags after a scene entry, then sends the
// follow-up requests and decides on tip and tutorial windows. The game time is checked first, so a
// malformed message changes none of these.
void CHXO_GameProtocol::OnPCData() {
  // Even a short message tells that the server answered the scene entry.
  m_bPCDataReceived = true;
  if (!LengthIs("PC_DATA", 252, H::kPCData)) return;
  const MsgHeader& m = m_RecvMsg;
  const float gameTime = wire::F32(m, 248);
  if (!wire::Finite({gameTime})) return Malformed("PC_DATA", H::kPCData);
  Received(H::kPCData, 0, 0, "CLIENT:: Received my PC Data\n");
  m_Host.OnOwnDataReady();
  OwnCharacterSheet& s = m_Data.m_Own.sheet;
  s.hitPoints = wire::U16(m, 0);
  s.maxHitPoints = wire::U16(m, 2);
  s.chiPoints = wire::U16(m, 4);
  s.maxChiPoints = wire::U16(m, 6);
  m_Host.SetGauge(kGaugeHit, Percent(s.hitPoints, s.maxHitPoints));
  m_Host.SetGauge(kGaugeChi, Percent(s.chiPoints, s.maxChiPoints));
  s.levelGauge = wire::U8(m, 245);
  m_Host.SetGauge(kGaugeLevel, s.levelGauge);

  // The item on the mouse pointer is the one the mouse-slot message also sets.
  ItemSlot& mouse = m_Host.Items().mouse;
  mouse.item = wire::U32(m, 12);
  // Without an item the count and flag are forced to 0, whatever the payload holds for them.
  mouse.count = mouse.item != 0 ? wire::U8(m, 240) : 0;
  mouse.flag = mouse.item != 0 && wire::U8(m, 241) != 0 ? 1 : 0;
  m_Host.SetDragIcon(mouse.item != 0 ? m_Host.ItemIcon(mouse.item) : 0);

  // The payload counts attack modes from 1: 1 becomes 0, and 0 wraps to 255 in the cast.
  m_Host.SetAttackMode(static_cast<uint8_t>(wire::U8(m, 242) - 1));
  s.allowedMoveMode = wire::U8(m, 243);
  // The current mode is only lowered to the allowed limit, never raised to it.
  if (m_Data.m_Own.moveMode > s.allowedMoveMode) m_Data.m_Own.moveMode = s.allowedMoveMode;

  // The 40 entries go to slots 8 to 47, so slots 0 to 7 are not touched. An entry with no item or
  // a count of 0 leaves its slot as it was.
  for (uint32_t k = 0; k < 40; ++k) {
    const uint32_t item = wire::U32(m, 20 + 4 * k);
    const uint8_t count = wire::U8(m, 180 + k);
    if (item == 0 || count == 0) continue;
    // The upper 16 bits of an item are its type: 0x000C0001 has type 12, falls in the range 11 to
    // 14 and gets flag 17 instead of 9.
    const uint32_t type = item >> 16;
    const bool special = (type >= 11 && type <= 14) || (type >= 111 && type <= 114);
    s.items[8 + k] = {item, count, static_cast<uint8_t>(special ? 17 : 9)};
  }
  m_Host.RefreshHotBar();

  const uint32_t own = m_Data.m_dwOwnCharId;
  // Locations count from 1 while the array starts at 220, so location 3 is read at 224. An item of
  // 0 makes no call for its location.
  for (uint8_t location = 1; location <= 8; ++location) {
    const uint16_t item = wire::U16(m, 220 + 2 * (location - 1));
    if (item != 0) m_Host.SetEntityAttachment(own, item, location);
  }
  m_Host.SetEntityWeapon(own, wire::U32(m, 16), 1, 1);
  // The flags must be stored before the status effects are updated; null stands for the own
  // character.
  m_Data.m_Own.flags = wire::U32(m, 8);
  m_Host.UpdateEntityStatusEffects(nullptr);
  m_Host.SetGameTime(gameTime, 0.0f);
  m_Host.SetWeather(wire::U8(m, 244));

  m_bResyncClock = true;
  SendCharAttributesRequest();
  // Both values are read before the calls below, so the later tests work on the state from before
  // this message. Bit 0 is set at the end, which makes the first branch run only while it is still
  // clear.
  const uint32_t options = m_Host.OptionFlags();
  const bool motdKnown = m_Host.MotdVersionKnown();
  if ((options & 1) == 0) {
    m_Host.MarkMotdToOpen();
    SendMOTDListRequestNew();
  } else if (motdKnown) {
    SendMOTDListRequest();
  } else {
    SendMOTDListRequestNew();
  }
  // A tip needs bit 0 to have been set before this message and no tutorial to be waiting or open.
  // Then an unknown message-of-the-day version or a wish for tips is enough.
  if ((!motdKnown || m_Host.WantsTips()) && (options & 1) != 0 && !m_Host.TutorialPending() &&
      !m_Host.TutorialWindowOpen())
    m_Host.ShowTipOfTheDay();
  m_Host.SetOptionFlags(options | 1);
  // OnTutorialZoneIn leaves the tutorial pending when it comes before this data; the window is
  // opened here in that case.
  if (m_Host.TutorialPending()) m_Host.ShowTutorialWindow();
}

// Replaces most of the sheet in one go, then redraws the gauges and the sheet window and brings
// effect slot 5 in line with the own flags.
void CHXO_GameProtocol::OnCharAttributes() {
  if (!LengthIs("CHAR_ATTRIBUTES", 124, H::kCharAttributes)) return;
  const MsgHeader& m = m_RecvMsg;
  Received(H::kCharAttributes, 0, 0, "CLIENT:: Received character attributes\n");
  OwnCharacterState& own = m_Data.m_Own;
  OwnCharacterSheet& s = own.sheet;
  // Stored without a gain text; OnStatUpdate measures the next gain from this value.
  s.progress = wire::I32(m, 0);
  s.valueD = wire::I16(m, 4);
  s.valueE = wire::I16(m, 6);
  s.valueG = wire::I16(m, 8);
  s.valueF = wire::I16(m, 10);
  s.valueC = wire::I16(m, 12);
  own.nameLength = wire::Name(m, 14, own.name);
  using A = OwnCharacterSheet;
  // Order of the attributes in the payload, which is not their order in the sheet.
  static constexpr uint32_t kOrder[5] = {A::kStr, A::kPer, A::kAgl, A::kMin, A::kCon};
  for (uint32_t i = 0; i < 5; ++i) {
    // Value and base alternate as single bytes: i = 2 is AGL, read at 58 and 59.
    s.attribute[kOrder[i]] = wire::U8(m, 54 + 2 * i);
    s.attributeBase[kOrder[i]] = wire::U8(m, 55 + 2 * i);
  }
  // The maximum comes before the current value here, the reverse of the order in OnPCData.
  s.maxChiPoints = wire::U16(m, 64);
  s.chiPoints = wire::U16(m, 66);
  s.maxHitPoints = wire::U16(m, 68);
  s.hitPoints = wire::U16(m, 70);
  // Five pairs of minimum and maximum, four bytes apart, from 72 to 91.
  for (uint32_t i = 0; i < 5; ++i) {
    s.rangeMin[i] = wire::U16(m, 72 + 4 * i);
    s.rangeMax[i] = wire::U16(m, 74 + 4 * i);
  }
  s.valueA = wire::U16(m, 92);
  s.valueB = wire::U16(m, 94);
  s.valueH = wire::U16(m, 96);
  s.attrFurther[0] = wire::U16(m, 98);
  s.level = wire::U8(m, 100);
  s.flagType = wire::U16(m, 102);
  s.attrFurther[1] = wire::U16(m, 104);
  s.attributePoints = wire::U16(m, 106);
  s.templateFlag = wire::U8(m, 108);
  s.valueI = wire::U32(m, 112);
  s.valueJ = wire::U32(m, 116);
  s.valueK = wire::U32(m, 120);
  s.attrFurtherF = 0.0f;
  m_Host.SetGauge(kGaugeHit, Percent(s.hitPoints, s.maxHitPoints));
  m_Host.SetGauge(kGaugeChi, Percent(s.chiPoints, s.maxChiPoints));
  m_Host.RefreshWindowIfShown(kSheet);
  // The bit comes from flags stored by OnPCData or OnSetFlag, not from this message. The slot is
  // written only when bit and slot disagree; a slot already in use with the bit set keeps its
  // effect.
  const bool flagged = (own.flags & 0x8000u) != 0;
  const uint32_t slot5 = m_Host.OwnEffectSlot(5);
  if (flagged && slot5 == 0)
    m_Host.SetOwnEffectSlot(5, FlagTypeEffect(s.flagType));
  else if (!flagged && slot5 != 0)
    m_Host.SetOwnEffectSlot(5, 0xDEADBEEFu);
}

// Shared by the skill, power and stance lists. One message carries up to ten entries that start at
// a given index, so a longer list arrives in parts, and entries outside the part keep their
// values.
void CHXO_GameProtocol::OnAbilityList(HandlerId handler, const char* name, const char* line, uint32_t key,
                                      AbilityEntry* table, uint32_t capacity, int32_t* points, int32_t* count,
                                      uint32_t screenMode) {
  if (!LengthIs(name, 60, handler)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint16_t total = wire::U16(m, 0);
  const uint16_t first = wire::U16(m, 2);
  Received(handler, 0, 0, line, first, total);
  for (uint32_t i = 0; i < 10; ++i) {
    // The first id of 0 ends the part; later entries are not looked at.
    const uint32_t id = wire::U32(m, 8 + 4 * i);
    if (id == 0) break;
    // With a first index of 20, entry 3 goes to slot 23. The sum is formed in 32 bits so that a
    // large first index cannot wrap back into the table, and slots past the capacity are skipped.
    const uint32_t slot = uint32_t{first} + i;
    if (slot >= capacity) continue;
    AbilityEntry& e = table[slot];
    // The table values depend on the id alone, so they are fetched only when the slot changes its
    // id. The test must come before the new id is stored.
    if (e.id != id) m_Host.EntityTableValues(key, id, &e.a, &e.b);
    e.id = id;
    e.level = wire::U8(m, 48 + i);
  }
  *points = wire::U16(m, 4);
  *count = total;
  m_Host.RefreshWindowIfShown(screenMode);
}

// The key, table, capacity and window passed here belong together; the power and stance versions
// differ only in these arguments.
void CHXO_GameProtocol::OnSkillList() {
  OwnCharacterSheet& s = m_Data.m_Own.sheet;
  OnAbilityList(H::kSkillList, "SKILL_LIST", "CLIENT:: Received skill list, INDEX=%u COUNT=%u\n", 3, s.skills,
                OwnCharacterSheet::kSkills, &s.skillPoints, &s.skillCount, kSkillMode);
}

void CHXO_GameProtocol::OnPowerList() {
  OwnCharacterSheet& s = m_Data.m_Own.sheet;
  OnAbilityList(H::kPowerList, "POWER_LIST", "CLIENT:: Received power list, INDEX=%u COUNT=%u\n", 2, s.powers,
                OwnCharacterSheet::kPowers, &s.powerPoints, &s.powerCount, kPowerMode);
}

void CHXO_GameProtocol::OnStanceList() {
  OwnCharacterSheet& s = m_Data.m_Own.sheet;
  OnAbilityList(H::kStanceList, "STANCE_LIST", "CLIENT:: Received stance list, INDEX=%u COUNT=%u\n", 1, s.stances,
                OwnCharacterSheet::kStances, &s.stancePoints, &s.stanceCount, kStanceMode);
}

// Health is stored for any known character, but the relation and the target display change only
// when that character is the current target.
void CHXO_GameProtocol::OnTargetData() {
  if (!LengthIs("TARGET_DATA", 8, H::kTargetData)) return;
  const uint32_t id = wire::U32(m_RecvMsg, 0);
  const uint8_t percent = wire::U8(m_RecvMsg, 4);
  const uint8_t state = wire::U8(m_RecvMsg, 5);
  Received(H::kTargetData, id, 0, "CLIENT:: Received target data, CHAR=%u HP=%u%%\n", id, percent);
  CharacterRecord* r = m_Data.FindCharacter(id);
  if (r == nullptr) return;
  r->healthPercent = percent;
  if (m_Data.m_pTarget == r) {
    m_Host.SetTargetHealth(percent);
    // State 1 becomes relation 2, state 2 becomes 1, and any other state becomes 0.
    const uint8_t relation = state == 1 ? 2 : state == 2 ? 1 : 0;
    // Compared before the new relation is stored, since it decides whether the panel needs a full
    // refresh or just the new health.
    const bool changed = r->relation != relation;
    r->relation = relation;
    if (m_Host.IsTargetPanelOpen()) {
      if ((r->flags & 1u) != 0 || changed)
        m_Host.RefreshTargetPanel();
      else
        m_Host.SetTargetPanelHealth(percent);
    }
  }
  // The guarded character need not be the target, so it is tested separately. The test for 0 keeps
  // an id of 0 from matching a guard id of 0.
  if (id != 0 && id == m_Host.GuardedCharacterId()) m_Host.SetGuardHealth(percent);
}
