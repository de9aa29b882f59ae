// The player's bug report: the window's opener and send steps, and the game's side of the report.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "client/game/Game.h"

// Carries a bug report from its window to sending. Opening fills in the stored address and puts
// the focus on the message box; submitting hands the typed text to m_BugReport, which may refuse
// it. Step 0 is the player's submission: with the screenshot box ticked it only posts an event,
// and step 1 is the call that captures and composes. The CHXO_GameBugReportHost methods work the
// other way round, answering with identity, character state and screen pixels read out of m_Game,
// and passing system texts and the send request on to it.
void CHXO_Game::OpenBugReport() {
  if (!m_BugReport.CanOpen() || !m_Services.ui) return;
  IHXO_GameUI& ui = *m_Services.ui;
  // An open window is closed first, so the call below opens it anew instead of repeating the
  // request on a window already shown.
  if (ui.IsWindowOpen(kUiBugReport)) ui.ShowWindow(kUiBugReport, 0);
  ui.ShowWindow(kUiBugReport, 1);
  if (m_Data.m_BugReport.email[0]) ui.SetWidgetTextA(kBugAddressBox, m_Data.m_BugReport.email);
  m_pUIEvent->SetFocusWidget(static_cast<int32_t>(kBugMessageBox));
}

// Returns 1 when the step was carried out and 0 for an unknown step, a missing interface or a
// refused text. On a refusal the window is not hidden here, so the player can correct the entry.
int CHXO_Game::SubmitBugReport(int32_t step) {
  if (step == 1) {
    m_BugReport.TakeScreenshotAndCompose();
    return 1;
  }
  if (step != 0 || !m_Services.ui) return 0;
  IHXO_GameUI& ui = *m_Services.ui;
  // One byte longer than the 256 given to GetTextA, with the last byte zeroed after the call, so
  // the address is terminated even when the box fills all 256.
  char address[257] = {};
  ui.GetTextA(kBugAddressBox, address, 256);
  address[256] = '\0';
  // 8-bit reports keep up to 2048 bytes, UTF-16 ones 1023 units (the files cut them).
  char16_t message[2049] = {};
  const int32_t units = ui.GetTextW(kBugMessageBox, message, 2048);
  // Zero or a negative count becomes an empty message, and a count such as 3000 is held to 2048,
  // so the view stays inside the array.
  const size_t length = units > 0 ? std::min<size_t>(static_cast<size_t>(units), 2048) : 0;
  if (!m_BugReport.AcceptSubmission(address, std::u16string_view(message, length))) return 0;
  ui.ShowWindow(kUiBugReport, 0);
  // The screenshot is taken in the next frame, with the window gone.
  if (ui.GetCheck(kBugScreenshotBox))
    m_EventQueue.Post(GAME_EVENT_BUG_SCREENSHOT, 0, 0, 0);
  else
    m_BugReport.Compose(false);
  return 1;
}

// ---- The game's side of the report -------------------------------------------------------------

uint32_t CHXO_GameBugReportHost::OwnCharacterId() { return m_Game.m_Data.m_dwOwnCharId; }

std::string CHXO_GameBugReportHost::AccountName() { return m_Game.m_szLoginUser; }

std::string CHXO_GameBugReportHost::VersionText() { return m_Game.m_szVersion; }

// Character and object entries are appended, so `out` should arrive with those lists empty. Party
// and rank entries beyond the current counts, and the model and position when the own record is
// not found, keep what `out` held before.
void CHXO_GameBugReportHost::FillStatData(CHXO_BugStatData& out) {
  CHXO_Data& data = m_Game.m_Data;
  const OwnCharacterSheet& sheet = data.m_Own.sheet;
  const ItemState& items = m_Game.m_Items;
  out.charId = data.m_dwOwnCharId;
  out.level = sheet.level;
  // Zero or less is written as 0; a plain cast would turn -1 into 4294967295.
  out.xp = sheet.progress > 0 ? static_cast<uint32_t>(sheet.progress) : 0;
  out.factionString = data.m_Allegiance.clanStringId;
  out.statusString = data.m_Allegiance.statusStringId;
  out.hp[0] = sheet.hitPoints, out.hp[1] = sheet.maxHitPoints;
  out.cp[0] = sheet.chiPoints, out.cp[1] = sheet.maxChiPoints;
  // AR/DR are values A and B. The five damage ranges run physical, fire, cold, poison, lightning;
  // their resistances are C, D, E, G and F (the sheet pairs each range with one), written in the
  // line's order fire, cold, poison, lightning, physical.
  out.arDr[0] = sheet.valueA, out.arDr[1] = sheet.valueB;
  // One index walks these separately named pairs and the sheet's rangeMin and rangeMax together,
  // so the list must keep the sheet's order.
  uint32_t (*damage[5])[2] = {&out.physical, &out.fire, &out.cold, &out.poison, &out.lightning};
  for (size_t i = 0; i < std::size(damage); ++i) {
    (*damage[i])[0] = sheet.rangeMin[i];
    (*damage[i])[1] = sheet.rangeMax[i];
  }
  const int16_t resistances[5] = {sheet.valueD, sheet.valueE, sheet.valueG, sheet.valueF, sheet.valueC};
  std::copy(std::begin(resistances), std::end(resistances), out.resistances);
  out.stanceWeapon[0] = data.m_Own.stance;
  out.stanceWeapon[1] = m_Game.m_World.weaponLocation;
  // Each pair takes the current value first and the base second. A further attribute index needs
  // its own pointer here, or the loop would write through null.
  uint32_t (*attributes[OwnCharacterSheet::kAttributes])[2] = {&out.strength, &out.agility, &out.constitution,
                                                                &out.mind, &out.perception};
  for (uint32_t i = 0; i < OwnCharacterSheet::kAttributes; ++i) {
    (*attributes[i])[0] = sheet.attribute[i];
    (*attributes[i])[1] = sheet.attributeBase[i];
  }
  out.attributePoints = static_cast<uint32_t>(std::max(sheet.attributePoints, 0));
  out.gold = items.gold, out.stash = items.stashGold;
  out.weight[0] = items.weight, out.weight[1] = items.maxWeight;
  auto item = [](const ItemSlot& slot) { return CHXO_BugStatData::Item{slot.item, slot.count, slot.flag}; };
  out.mouse = item(items.mouse);
  // The report's array sizes bound these copies, so the source arrays must have at least as many
  // slots.
  for (size_t i = 0; i < std::size(out.actionSlots); ++i) out.actionSlots[i] = item(items.sidePockets[i]);
  for (size_t i = 0; i < std::size(out.inventory); ++i) out.inventory[i] = item(sheet.items[i]);
  // The nine worn slots in their order: two rings, bracer, footwear, amulet, shoulder pads,
  // armour, mask and the weapon (item slot 10).
  uint32_t* worn[OwnCharacterSheet::kEquipment] = {&out.rings[0], &out.rings[1], &out.bracer,
                                                   &out.footwear, &out.amulet,   &out.shoulderPads,
                                                   &out.armour,   &out.mask,     &out.weapon};
  for (uint32_t i = 0; i < OwnCharacterSheet::kEquipment; ++i) *worn[i] = sheet.equipment[i].item;
  for (size_t i = 0; i < std::size(out.quickSlots); ++i) {
    const HotBarSlot& slot = data.m_Own.hotBar[i];
    out.quickSlots[i] = {slot.objectId, slot.count, slot.kindFlags};
  }
  // Copies no more than the list holds and the report has room for: 12 entries into 10 places give
  // 10. A negative count is raised to 0 first, because as size_t it would become a huge number.
  auto ranks = [](const AbilityEntry* list, int32_t count, size_t capacity, CHXO_BugStatData::IdRank* to) {
    const size_t n = std::min<size_t>(static_cast<size_t>(std::max(count, 0)), capacity);
    for (size_t i = 0; i < n; ++i) to[i] = {list[i].id, list[i].level};
  };
  ranks(sheet.stances, sheet.stanceCount, std::size(out.stances), out.stances);
  ranks(sheet.skills, sheet.skillCount, std::size(out.skills), out.skills);
  ranks(sheet.powers, sheet.powerCount, std::size(out.powers), out.powers);
  out.stancePoints = static_cast<uint32_t>(std::max(sheet.stancePoints, 0));
  out.skillPoints = static_cast<uint32_t>(std::max(sheet.skillPoints, 0));
  out.powerPoints = static_cast<uint32_t>(std::max(sheet.powerPoints, 0));
  const size_t members = std::min<size_t>(data.m_Party.count, std::size(out.party));
  for (size_t i = 0; i < members; ++i) {
    const PartyMember& m = data.m_Party.members[i];
    out.party[i] = {m.id, m.health, m.energy, {m.effects1, m.effects2}};
  }
  out.sceneId = m_Game.m_Front.sceneId == kNoScene ? 0 : m_Game.m_Front.sceneId;
  if (const CharacterRecord* own = data.FindCharacter(data.m_dwOwnCharId)) {
    out.modelId = own->model;
    out.position[0] = own->x, out.position[1] = own->y, out.position[2] = own->z;
  }
  // Position and dump are filled only for a record with a model handle, and the dump only for
  // characters.
  auto entity = [this](const EntityRecord& record, bool character) {
    CHXO_BugStatData::Entity e;
    e.id = record.id;
    e.modelId = record.model;
    e.label = record.label;
    e.kind = record.loadState;
    e.modelLoaded = record.handle != nullptr;
    if (e.modelLoaded) {
      const CBRG_Vector3 p = m_Game.GetEntityPosition(record.handle);
      e.position[0] = p.x, e.position[1] = p.y, e.position[2] = p.z;
      if (character) {
        ObjectHandle* handle = record.handle;
        // The callback can run after this method has returned and holds the host and the raw
        // handle, so both must still exist when it is called.
        e.dump = [this, handle](FILE* f) { m_Game.Models().DumpDebugInfo(handle, f); };
      }
    }
    return e;
  };
  // NextCharacter takes no argument: the place in the walk is kept by m_Data, so the loop body
  // must not start another walk over the characters.
  for (CharacterRecord* c = data.FirstCharacter(); c; c = data.NextCharacter())
    out.characters.push_back(entity(*c, true));
  for (EntityRecord* o = data.FirstObject(); o; o = data.NextObject()) out.objects.push_back(entity(*o, false));
}

// On failure `bgra` is left unchanged, and the sizes alone do not show whether pixels were
// delivered.
bool CHXO_GameBugReportHost::GrabFrontBuffer(uint32_t& width, uint32_t& height, std::vector<uint8_t>& bgra) {
  width = height = 0;
  std::unique_ptr<uint8_t[]> pixels = m_Game.m_Engine.Renderer().GrabFrontBuffer(&width, &height);
  if (!pixels || width == 0 || height == 0) return false;
  // Four bytes per pixel, with rows taken as packed without gaps: 1920 by 1080 copies 8294400
  // bytes.
  bgra.assign(pixels.get(), pixels.get() + static_cast<size_t>(width) * height * 4);
  return true;
}

// Ids of zero or below show nothing; cast to unsigned, a negative one would become a large id.
void CHXO_GameBugReportHost::ShowSystemText(int textId) {
  if (textId > 0) m_Game.ShowSystemText(static_cast<uint32_t>(textId));
}

void CHXO_GameBugReportHost::SendBugReport(uint32_t charId, uint32_t time) {
  if (m_Game.m_pProtocol) m_Game.m_pProtocol->SendBugReport(charId, time);
}
