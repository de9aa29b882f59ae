// Pop-up menus: their entries by kind, drawing, the actions behind the entries, the chat-command
// prefill and name insertion, and the quit procedure.
#include <algorithm>
#include <cstring>

#include "client/game/Emotes.h"
#include "client/game/Game.h"
#include "client/seams/ChatChannels.h"

namespace {
constexpr uint32_t kMagenta = 0xFFFF00FFu, kGreen = 0xFF00FF00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u, kYellow = 0xFFFFFF00u;
constexpr uint32_t kChatInput = 946;
// The list window's clan and guild information panels; clan texts are 55000 + the clan number.
constexpr uint32_t kClanInfoPanel = 0xF0000001u, kGuildInfoPanel = 0xF0000002u;
constexpr uint32_t kClanTextBase = 55000;
// Each entry's text widget lies two numbers after the last: entry 0 is 673, entry 1 is 675.
constexpr uint32_t kFirstEntryWidget = 673;
// The top four bits of an entry give its group and the low 28 bits its number. 0x1000000D opens
// menu 13, 0x30000002 is the third recent name, and 0x400001FE is action 510 in its guild form.
// Group 0 is a plain action.
constexpr uint32_t kSubMenu = 0x10000000, kRecentName = 0x30000000, kGuild = 0x40000000;
constexpr uint32_t kGroupMask = 0xF0000000, kIdMask = 0x0FFFFFFF;
constexpr uint32_t kSub(uint32_t n) { return kSubMenu | n; }

struct MenuKind {
  int32_t kind;
  // A zero ends a shorter list; a list of ten has no end mark. BuildPopupMenu bounds its reading
  // by HXO_PopupMenu::kEntries, so that limit must not exceed ten.
  uint32_t entries[10];
};
// Menus 10, 18 and 24 are built apart.
constexpr MenuKind kMenus[] = {
    {1, {529, 169, 167, 166, 2198, 168, 165, 590, 638}},
    {2, {529, 164, 169, 590}},
    {3, {170}},
    {4, {164}},
    {5, {170, 169, 669, 171}},
    {6, {48, 49, 50, 51, 52}},
    {7, {167, 504, 505, 863}},
    {8, {506, 507, 785, 508}},
    {9, {503, 509, 510, 512, 513, 514, 515, 516, 517, 936}},
    {11, {518, 519, 520, 523, 873, 870, 885, 796, 937}},
    {12, {525, 584, 526, 527, 585, 529, 530, 531, 601, kSub(13)}},
    {13, {586, 587, 588, 589, 591, kSub(12)}},
    {14, {532, 533, 534, 535, 536, 537, 538, 539, 540, kSub(15)}},
    {15, {541, 542, 543, 544, 545, 546, 547, 648, 649, kSub(16)}},
    {16, {650, 651, 652, 653, 654, kSub(14)}},
    {17, {558, 559, 560, 561, 562}},
    {19, {1251, 1253, 1259, 1269, 669, 165}},
    {20, {594, 551, 555, 592, 593, 595, 155, 556}},
    {21, {594, 552, 554, 553, 551, 555, 596, 556, 508, kSub(22)}},
    {22, {517, 2650, 155, 592, 593, 595, kSub(21)}},
    {23, {548, 550}},
    {25, {874, 875}},
    {26, {39}},
    {27, {18, 19, 20, 21, 22, 140, 46, 938}},
    {28, {23, 24, 936, 2649, 2662}},
    {29, {26, 2467, 126}},
    {30, {174, 47}},
    {31, {301, 302, 303, 304, 305, 306, 310, 311, 312, kSub(32)}},
    {32, {313, 314, 315, 318, 320, 324, 325, kSub(31)}},
    {33, {1963, 856, 2641}},
    {34, {kGuild | 0x1FE, kGuild | 0x200, kGuild | 0x201, kGuild | 0x202, kGuild | 0x203, kGuild | 0x204, 1998, 1999,
          2649, 2650}},
};

// Prefill commands: the text, whether the name is typed and whether a blank follows it.
struct Prefill {
  uint32_t id;
  const char16_t* text;
  // This text replaces the normal one when the chosen entry carries the guild group. Null means
  // that the normal text serves both forms.
  const char16_t* guildText;
  bool name;
  bool blank;
};
// Rows are found by the entry's number without its group bits. An action that falls back to typing
// needs a row here, because without one only a name and a blank are typed.
constexpr Prefill kPrefills[] = {
    {39, u"/clan unbar ", nullptr, true, false},
    {166, u"/clan invite ", nullptr, true, false},
    {503, u"/clan invite ", nullptr, true, false},
    {167, u"/party invite ", nullptr, true, false},
    {501, u"/party invite ", nullptr, true, false},
    {168, u"/brother invite ", nullptr, true, false},
    {506, u"/brother invite ", nullptr, true, false},
    {511, u"/clan ban ", nullptr, true, false},
    {512, u"/clan rank expel ", u"/guild rank expel ", true, false},
    {513, u"/clan rank member ", u"/guild rank member ", true, false},
    {514, u"/clan rank senior ", u"/guild rank senior ", true, false},
    {515, u"/clan rank master ", u"/guild rank master ", true, false},
    {516, u"/clan rank minister ", u"/guild rank minister ", true, false},
    {551, u"/tell ", nullptr, true, true},
    {552, u"/yell ", nullptr, false, false},
    {553, u"/whisper ", nullptr, false, false},
    {554, u"/say ", nullptr, false, false},
    {555, u"/message ", nullptr, true, true},
    {592, u"/friend ", nullptr, true, true},
    {593, u"/friend ", nullptr, true, true},
    {594, u"/chat ", nullptr, false, false},
    {619, u"/chat ", nullptr, false, false},
    {595, u"/ignore ", nullptr, true, false},
    {617, u"/pc ", nullptr, false, false},
    {618, u"/cc ", nullptr, false, false},
    {785, u"/brother kick ", nullptr, true, false},
    {2198, u"/guild invite ", nullptr, true, false},
};

uint32_t Length(const char16_t* text) { return static_cast<uint32_t>(std::char_traits<char16_t>::length(text)); }

// A server-given name as it may be typed: at most 20 units, control units dropped.
uint32_t CleanName(const char16_t* in, uint32_t length, char16_t* out) {
  // The result has no terminating zero, so callers must use the returned length, and out must have
  // room for kNameUnits. A zero unit ends the input early.
  uint32_t n = 0;
  for (uint32_t i = 0; i < length && n < kNameUnits && in[i]; ++i) {
    const char16_t c = in[i];
    // The ranges cover the control units below the blank, the delete unit and those from 0x80 to
    // 0x9F. Dropped units do not count toward the limit, since only n is compared with it.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
    out[n++] = c;
  }
  return n;
}
}  // namespace

void CHXO_Game::BuildPopupMenu(int32_t kind, int32_t atPointer) {
  if (kind < 1 || kind >= 35) return;
  uint32_t entries[HXO_PopupMenu::kEntries] = {};
  uint32_t count = 0;
  if (kind == 18) {
    // The input method decides the length of this menu: modes 0 to 2 get three entries, mode 3
    // gets one, and any other value opens no menu.
    const int32_t mode = m_Data.m_Config.inputMethod;
    if (mode < 0 || mode > 3) return;
    entries[count++] = 563;
    if (mode < 3) entries[count++] = 564, entries[count++] = 565;
  } else if (kind == 24) {
    // Each entry keeps the name's own index, so empty places can be skipped without shifting what
    // a click selects. The entry array needs room for all chat names plus the closing entry 44.
    for (uint32_t i = 0; i < CHXO_Data::kChatNames; ++i)
      if (m_Data.m_ChatNameLengths[i] > 0) entries[count++] = kRecentName | i;
    entries[count++] = 44;
  } else {
    const MenuKind* menu = std::find_if(std::begin(kMenus), std::end(kMenus), [&](const MenuKind& m) { return m.kind == kind; });
    // An unknown kind leaves before m_Popup is touched, so the menu that was built last stays in
    // force.
    if (menu == std::end(kMenus)) return;
    while (count < HXO_PopupMenu::kEntries && menu->entries[count]) entries[count] = menu->entries[count], ++count;
  }
  // The whole array is copied, zeros included, so a shorter menu leaves no entries of a longer one
  // behind for RunPopupMenuEntry to find.
  std::copy(std::begin(entries), std::end(entries), m_Popup.entries);
  ShowPopupMenuEntries(entries, count, atPointer == 1 ? m_nLastCursorX : -1, atPointer == 1 ? m_nLastCursorY : -1);
}

void CHXO_Game::ShowPopupMenuEntries(const uint32_t* entries, uint32_t count, int32_t x, int32_t y) {
  IHXO_GameUI* ui = m_Services.ui;
  if (!ui || !entries) return;
  const uint32_t shown = std::min<uint32_t>(count, HXO_PopupMenu::kEntries);
  for (uint32_t i = 0; i < shown; ++i) {
    const uint32_t v = entries[i];
    // Texts are written in order from the first widget, whatever the entry values are. The
    // position in the menu, not the entry's number, is what a click reports back.
    const uint32_t widget = kFirstEntryWidget + 2 * i;
    char16_t text[256];
    int32_t length = 0;
    uint32_t colour = kWhite;
    const uint32_t group = v & kGroupMask, low = v & kIdMask;
    if (v == 0) {
    } else if (group == kRecentName) {
      if (low < CHXO_Data::kChatNames && m_Data.m_ChatNameLengths[low] > 0) {
        // The name is read again from the chat names each time the menu is drawn. If nothing is
        // left after cleaning, the length stays 0 and the entry is shown as invalid.
        length = static_cast<int32_t>(CleanName(m_Data.m_ChatNames[low],
                                                static_cast<uint32_t>(m_Data.m_ChatNameLengths[low]), text));
        if (static_cast<int32_t>(low) == m_Data.m_nChatNameSelected) colour = kBlue;
      }
    } else if (group == kSubMenu || group == 0 || group == kGuild) {
      // Entries leading to another page all share text 557; the others use their own number as the
      // text id, and the guild form has the same text as the plain one.
      length = m_pSteps->GetText(group == kSubMenu ? 557 : low, text, 256, 0, nullptr);
      const int32_t rest = m_World.ownState;
      // Blue marks the choice in force. Entry 44 is marked while no recent name is selected, which
      // is a negative index, and 796 and 937 follow the two flags that RunMenuAction toggles.
      const bool marked = (low == 44 && m_Data.m_nChatNameSelected < 0) || (low == 48 && rest == 3) ||
                          (low == 49 && rest == 4) || (low == 50 && rest == 2) || (low == 51 && rest == 1) ||
                          (low == 52 && !m_Control.autoRun) || (low == 521 && m_Data.m_Own.sheet.templateFlag) ||
                          ((low == 524 || low == 796) && m_Popup.flags[0]) || (low == 937 && m_Popup.flags[1]);
      if (group != kSubMenu && marked) colour = kBlue;
    }
    // An empty entry, an unknown group, a vanished name and a failed text lookup all arrive here
    // with no length, so their widget gets a visible text instead of keeping the last menu's.
    if (length <= 0) {
      m_pPanelUi->SetText(widget, u"Invalid ID", 10, kRed);
      continue;
    }
    m_pPanelUi->SetText(widget, text, length, colour);
  }
  ui->ShowPopupMenu(1, static_cast<int32_t>(shown), x, y);
}

void CHXO_Game::RunPopupMenuEntry(int32_t index) {
  // Positions count from 1, so position 1 is entries[0].
  if (index < 1 || index > static_cast<int32_t>(HXO_PopupMenu::kEntries)) return;
  const uint32_t v = m_Popup.entries[index - 1];
  const uint32_t group = v & kGroupMask, low = v & kIdMask;
  IHXO_GameUI* ui = m_Services.ui;
  if (group == kSubMenu) {
    // The next page takes the place of this one.
    BuildPopupMenu(static_cast<int32_t>(low), 0);
    return;
  }
  if (group == kRecentName) {
    if (low >= CHXO_Data::kChatNames) return;
    // The selected index stays after the menu closes; TypeReplyPrefix reads it to address the next
    // line. The prompt is shown even if the name has since been emptied.
    m_Data.m_nChatNameSelected = static_cast<int32_t>(low);
    SetChatInputPrompt(1);
    if (ui) ui->ShowWindow(kUiPopupMenu, 0);
    if (m_Data.m_ChatNameLengths[low] > 0) {
      char16_t name[kNameUnits];
      const uint32_t n = CleanName(m_Data.m_ChatNames[low], static_cast<uint32_t>(m_Data.m_ChatNameLengths[low]), name);
      m_StringTable.SetBuffer(name, static_cast<int>(n));
      SystemText(290, kMagenta);
    }
    return;
  }
  // Of the entries with group bits only the guild ones may go on; the page and recent-name groups
  // have returned by now.
  if (v > kIdMask && group != kGuild) return;
  // The full value is kept, group bits included, and must be set before the action runs: the
  // fallback that types a command reads it to pick between clan and guild wording.
  m_Popup.chosen = v;
  RunMenuAction(low, group == kGuild);
  // Entries that open another menu leave the window showing it.
  constexpr uint32_t kOpensMenu[] = {26, 46, 47, 126, 174, 524, 531, 638, 873};
  // This list has to match the cases in RunMenuAction that call BuildPopupMenu. An entry missing
  // from it would have its new menu hidden at once by the line below.
  if (group == 0 && std::find(std::begin(kOpensMenu), std::end(kOpensMenu), low) != std::end(kOpensMenu)) return;
  if (ui) ui->ShowWindow(kUiPopupMenu, 0);
}

void CHXO_Game::RunMenuAction(uint32_t id, bool guild) {
  IHXO_GameRequests* r = Requests();
  IHXO_GameUI* ui = m_Services.ui;
  const uint32_t target = m_Data.m_pTarget ? m_Data.m_pTarget->id : 0;
  const bool pc = IsTargetPC() != 0;
  // Actions on a player-character target; without one the command is typed instead.
  auto onPC = [&](auto&& send) {
    if (pc)
      send();
    else
      PrefillChatCommand(m_Popup.chosen);
  };
  // Closing is immediate, but opening only sends a request or runs the given call; the window is
  // not shown here.
  auto toggleList = [&](GameWindow window, auto&& request) {
    if (IsWindowOpen(window))
      CloseWindow(window);
    else
      request();
  };
  // Without a request object no action runs at all, not even those that only open a window, which
  // is why the cases below use r without testing it.
  if (!r) return;
  // Emotes are looked up before the switch, so a number that is an emote never reaches a case
  // below.
  if (const HXO_Emote* emote = EmoteOfMenuEntry(id)) {
    r->SendEmote(emote->id);
    return;
  }
  if ((id >= 301 && id <= 306) || (id >= 310 && id <= 315) || id == 318 || id == 320 || id == 324 || id == 325) {
    // The request counts from 1 where the menu texts start at 301: entry 301 asks for 1 and entry
    // 325 for 25.
    r->SendAuctionListRequest(id - 300);
    if (ui) ui->ShowWindow(kUiAuction, 1);
    return;
  }
  switch (id) {
    case 18: ToggleCharSheet(); break;
    case 19: ToggleInventory(); break;
    case 20: ToggleSkills(); break;
    case 21: TogglePowers(); break;
    case 22: ToggleStances(); break;
    case 23:
    case 508: toggleList(kWinBrotherList, [&] { r->SendBrotherListRequest(0, 1); }); break;
    case 24:
    case 505: TogglePartyWindow(0x10); break;
    case 26: BuildPopupMenu(11, 1); break;
    case 46: BuildPopupMenu(6, 1); break;
    case 47: BuildPopupMenu(12, 1); break;
    case 126: BuildPopupMenu(23, 1); break;
    case 174: BuildPopupMenu(14, 1); break;
    case 524: BuildPopupMenu(18, 1); break;
    case 531: BuildPopupMenu(31, 1); break;
    case 638: BuildPopupMenu(33, 1); break;
    case 873: BuildPopupMenu(25, 1); break;
    case 39: onPC([&] { r->SendClanUnban(1, target); }); break;
    // Entries 48 to 51 send one more than the ownState value under which they are marked: 48 sends
    // 4 and is marked in state 3, 51 sends 2 and is marked in state 1.
    case 48: r->SendAttackMode(4); break;
    case 49: r->SendAttackMode(5); break;
    case 50: r->SendAttackMode(3); break;
    case 51: r->SendAttackMode(2); break;
    case 52: r->SendAttackMode(1); break;
    case 140: ToggleJournal(); break;
    case 155: r->SendIgnoreListRequest(0, 1); break;
    case 164: r->SendTalk(); break;
    case 165:
      if (pc)
        r->SendTradeRequest();
      else
        SystemText(1105, kGreen);
      break;
    case 166: onPC([&] { InviteTargetToClan(); }); break;
    case 167:
    case 501: onPC([&] { r->SendPartyOffer(); }); break;
    case 168:
    case 506: onPC([&] { r->SendBrotherhoodOffer(); }); break;
    case 169: r->SendEvaluate(0); break;
    // The argument names nothing, so the use falls on whatever was last selected. ShowItemMenu
    // selects an item and OpenEntityMenu clears that choice, which lets item, object and
    // fallen-character menus share this entry.
    case 170: r->SendUseEntity(0); break;
    case 171: ConfirmMenuAction(); break;
    case 502:
    case 504: r->SendLeaveParty(); break;
    case 503: onPC([&] { r->SendClanInvite(1, target); }); break;
    case 507: r->SendLeaveBrotherhood(); break;
    case 509: r->SendLeaveClan(); break;
    case 510:
      // With a player targeted the first argument is 1 and the target is named; otherwise it is 4
      // with target 0. No command is typed in its place, unlike the rank actions below.
      guild ? r->SendGuildStepdown(pc ? 1 : 4, pc ? target : 0) : r->SendClanStepdown(pc ? 1 : 4, pc ? target : 0);
      break;
    case 512:
    case 513:
    case 514:
    case 515:
    case 516: {
      // The table turns the entry into a rank number: 514 gives kRanks[2], which is 4, and 512
      // gives 0 to expel. The order follows the entry numbers, as the typed commands for the same
      // entries do.
      constexpr uint8_t kRanks[5] = {0, 5, 4, 3, 2};
      const uint8_t rank = kRanks[id - 512];
      onPC([&] { guild ? r->SendGuildSetRank(1, rank, target) : r->SendClanSetRank(1, rank, target); });
      break;
    }
    case 517: r->SendHallListRequest(0, 1); break;
    case 518:
    case 519:
    case 520: OpenOptionsPage(static_cast<int32_t>(id - 518)); break;
    case 521: r->SendTemplateFlag(m_Data.m_Own.sheet.templateFlag ? 0 : 1); break;
    case 523: OpenBugReport(); break;
    case 525: r->SendAction(1); break;
    case 584: r->SendAction(2); break;
    case 526:
    case 527: {
      // Entry 526 stands for move mode 1 and 527 for mode 2. Choosing the mode already in force
      // sends nothing.
      const uint8_t speed = id == 526 ? 1 : 2;
      if (m_Data.m_Own.moveMode != speed) r->SendMoveSpeed(speed);
      break;
    }
    case 529:
      // The attack request depends on the follow being accepted; if FollowTarget returns 0,
      // nothing is sent.
      if (FollowTarget(1)) r->SendAttackRequest(1);
      break;
    case 530: toggleList(kWinSidePocket, [&] { r->SendSidePocketsRequest(); }); break;
    case 548: DoAction(kActionLogOut); break;
    case 549: DoAction(2); break;
    case 550: DoAction(kActionQuit); break;
    case 551:
    case 552:
    case 553:
    case 554:
    case 555:
    case 592:
    case 593:
    case 594:
    case 595: PrefillChatCommand(m_Popup.chosen); break;
    case 556: toggleList(kWinFriendList, [&] { r->SendFriendListRequest(0, 1); }); break;
    case 558:
      if (ui && ui->IsWindowOpen(kUiHotBar)) {
        ui->ShowHotbar(0, static_cast<int32_t>(ui->GetHotbarGroup()), 1);
      } else if (ui) {
        // The bar is shown before it is refreshed because RefreshHotBar returns at once while its
        // window is closed. The chain-power window in entry 938 needs the same order.
        ui->ShowHotbar(1, static_cast<int32_t>(ui->GetHotbarGroup()), 1);
        RefreshHotBar();
      }
      break;
    case 559: ToggleWindow(kWinRadar); break;
    case 560: ToggleWindow(kWinPanel0); break;
    case 561: ToggleWindow(kWinChat); break;
    case 562: ToggleWindow(kWinSystemMsg); break;
    case 585: ToggleAutoRun(); break;
    case 586: TargetNextNearest(2); break;
    case 587: TargetNextNearest(1); break;
    case 588: TargetLastAttacker(); break;
    case 589: TargetNextNearest(3); break;
    case 590: FollowTarget(0); break;
    case 591: ShowGameTime(); break;
    case 596: r->SendWhoRequest(0, 1); break;
    case 601: r->SendRespawn(); break;
    // The slot chosen in the last item menu is named if it is set and not locked; otherwise slot 0
    // is sent.
    case 669: r->SendRepair(m_Slots.selectedId && !m_Slots.selectedLock ? m_Slots.selectedSlot : 0); break;
    case 785: onPC([&] { r->SendKickBrother(target, 0); }); break;
    case 796: m_Popup.flags[0] = !m_Popup.flags[0]; break;
    case 937: m_Popup.flags[1] = !m_Popup.flags[1]; break;
    case 856: r->SendDuelChallenge(1); break;
    case 1963: r->SendDuelChallenge(0); break;
    case 863: r->SendPartyFinderRequest(0); break;
    case 870: OpenGameFilters(); break;
    case 885: OpenNameTagFilters(); break;
    case 874: OpenFriendlyFilters(0); break;
    case 875: OpenFriendlyFilters(1); break;
    case 938:
      if (ui && ui->IsWindowOpen(kUiChainPower)) {
        ui->ShowChainPowerWindow(0, 1);
      } else if (ui) {
        ui->ShowChainPowerWindow(1, 1);
        RefreshChainPowerSlots();
        r->SendChainPowersRequest();
      }
      break;
    case 1251: r->SendCraftMedicine(); break;
    case 1253: r->SendCraftWeapon(); break;
    case 1259: r->SendCraftJewelry(); break;
    case 1269: r->SendCraftWearable(); break;
    case 1998:
      if (pc)
        r->SendGuildAlly(1, target);
      else
        SystemText(1105, kGreen);
      break;
    case 1999: r->SendBreakAllegiance(); break;
    case 2198: onPC([&] { InviteTargetToGuild(); }); break;
    case 2641: r->SendTeamChallenge(0); break;
    case 25:
    case 936: {
      ShowSocialList(kClanInfoPanel);
      const uint32_t clan = m_Data.m_Allegiance.clanStringId;
      // Clan text ids are turned into the number that the request expects: 55003 gives 3 + 10536 =
      // 10539. A value of 55000 or less names no clan, and then the panel opens without a request.
      if (clan > kClanTextBase) r->SendClanInfoRequest(static_cast<uint16_t>(clan - kClanTextBase + 10536));
      break;
    }
    case 2649:
      ShowSocialList(kGuildInfoPanel);
      r->SendGuildInfoRequest();
      break;
    case 2650:
      // The old rows go first, then the list kind is set, and only then is the window shown and
      // the new list requested. Kind 13 also makes OpenListPopupMenu choose menu 34. Without a
      // guild the list stays empty.
      m_Data.ClearListWindowEntries();
      m_Data.m_nListKind = 13;
      ShowClanWindow(ClanWindow::kGuildMembers);
      if (m_Data.m_Allegiance.guildId) r->SendGuildMemberListRequest(m_Data.m_Allegiance.guildId, 0, 1);
      break;
    case 2662: r->SendClanRatingRequest(); break;
    case 2466: ShowFactsPage(); break;
    case 2467: ShowHelpPages(); break;
    default: break;
  }
}

// The menu of an entity, 0 for none: an object's "Use" unless its flag 0x1 forbids it, a
// player's, a non-player character's; a fallen non-player character's is its body's "Use", the
// request the zone answers with its loot.
int32_t CHXO_Game::EntityMenuKind(const EntityRecord& record, bool player) {
  if (record.kind == kEntityKindObject) return (ObjectFlags(record) & 1) ? 0 : 3;
  if (player) return 1;
  // The cast holds because objects have returned above; what is left must be a CharacterRecord.
  return static_cast<const CharacterRecord&>(record).pose == 1 ? 3 : 2;
}

void CHXO_Game::OpenEntityMenu(const EntityRecord& record, bool player) {
  // Kind 0 returns before the item selection is cleared, so an object that cannot be used leaves
  // the earlier selection as it was.
  const int32_t kind = EntityMenuKind(record, player);
  if (kind == 0) return;
  // The entity's "Use" names the entity: an item chosen from an earlier item menu no longer
  // stands for it.
  if (IHXO_GameRequests* r = Requests()) r->SelectItem(0, 0);
  BuildPopupMenu(kind, 1);
}

void CHXO_Game::OpenTargetPopupMenu() {
  // The load state stands in for the player test, as in IsTargetPC. For an object it makes no
  // difference, since EntityMenuKind looks at the record's kind first.
  if (const EntityRecord* target = m_Data.m_pTarget) OpenEntityMenu(*target, target->loadState == 1);
}

void CHXO_Game::OpenListPopupMenu() { BuildPopupMenu(m_Data.m_nListKind == 12 ? 9 : 34, 1); }

int32_t CHXO_Game::EntityName(uint32_t entity, char16_t* out, uint32_t capacity) {
  char16_t raw[kNameUnits];
  uint32_t length = 0;
  if (entity == 0) return 0;
  // The sources are tried from the nearest outward: the own name, the live record, the cached name
  // and last the name table. Each length is cut to kNameUnits before use so that raw cannot
  // overflow, and an entity found nowhere ends with length 0.
  if (entity == m_Data.m_dwOwnCharId && m_Data.m_Own.nameLength) {
    length = std::min<uint32_t>(m_Data.m_Own.nameLength, kNameUnits);
    std::copy_n(m_Data.m_Own.name, length, raw);
  } else if (EntityRecord* record = m_Data.FindEntity(entity); record && record->nameLength > 0) {
    length = std::min<uint32_t>(static_cast<uint32_t>(record->nameLength), kNameUnits);
    std::copy_n(record->name, length, raw);
  } else if (m_Data.GetCachedEntityName(entity, raw, kNameUnits, &length)) {
    length = std::min<uint32_t>(length, kNameUnits);
  } else if (NameEntry* name = m_Data.FindName(entity, 1)) {
    length = std::min<uint32_t>(name->length, kNameUnits);
    std::copy_n(name->text, length, raw);
  }
  // The cleaned name can fill kNameUnits, so a smaller buffer gets nothing rather than a cut name.
  // The output has no terminating zero.
  if (capacity < kNameUnits) return 0;
  return static_cast<int32_t>(CleanName(raw, length, out));
}

void CHXO_Game::TypeChatText(const char16_t* text, uint32_t length, int32_t clearFirst) {
  if (!m_Services.ui) return;
  // The text goes in as single typed units, and only the first one may clear the line. With length
  // 0 nothing is typed, and the line is not cleared either.
  for (uint32_t i = 0; i < length; ++i) m_Services.ui->TypeChar(kChatInput, 0, text[i], i == 0 && clearFirst);
}

void CHXO_Game::PrefillChatCommand(uint32_t menuId) {
  const uint32_t low = menuId & kIdMask;
  const bool guild = menuId >= kGuild && menuId <= 0x4FFFFFFF;
  const Prefill* command = std::find_if(std::begin(kPrefills), std::end(kPrefills), [&](const Prefill& p) { return p.id == low; });
  if (command == std::end(kPrefills)) command = nullptr;
  char16_t name[kNameUnits];
  int32_t nameLength = 0;
  // The yell, whisper and say commands take no name, so this step is skipped for them and a chosen
  // list entry stays stored for a later command.
  if (low != 552 && low != 553 && low != 554) {
    if (m_dwListEntryId) {
      if (NameEntry* entry = m_Data.FindName(m_dwListEntryId, 1))
        nameLength = static_cast<int32_t>(CleanName(entry->text, entry->length, name));
      // The list entry counts once: it is cleared even if its name was not found, and the next
      // command falls back to the target. While it is set it goes before the target.
      m_dwListEntryId = 0;
    } else if (IsTargetPC()) {
      nameLength = EntityName(m_Data.m_pTarget->id, name, kNameUnits);
    }
  }
  // These values serve entries without a command row, for which just the name and a blank are
  // typed.
  bool typeName = true, blank = true;
  if (command) {
    const char16_t* text = guild && command->guildText ? command->guildText : command->text;
    // The prompt goes as it does for the "/" key, or the line typed after the command is dropped.
    if (IsChatPromptShowing()) SetChatInputPrompt(0);
    TypeIntoChatInput(text, static_cast<uint32_t>(Length(text)));
    typeName = command->name;
    blank = command->blank;
  }
  // The command text already ends in a blank, so the name follows directly. Entry 551 with a
  // player called Name gives "/tell Name " with a blank after it; without a name the line stops
  // after the command.
  if (typeName && nameLength > 0) {
    TypeChatText(name, static_cast<uint32_t>(nameLength), 0);
    if (blank) TypeChatText(u" ", 1, 0);
  }
  if (m_pGui) m_pGui->SetFocusWidget(kChatInput);
}

void CHXO_Game::InsertEntityName(uint32_t entity, int32_t clear, int32_t blank) {
  // Entity 0 means the current target. With no target either, EntityName gets 0 and returns no
  // length, so the line is left alone even when clearing was asked for.
  const uint32_t id = entity ? entity : m_Data.m_pTarget ? m_Data.m_pTarget->id : 0;
  char16_t name[kNameUnits];
  const int32_t length = EntityName(id, name, kNameUnits);
  if (length <= 0) return;
  TypeChatText(name, static_cast<uint32_t>(length), clear);
  if (blank) TypeChatText(u" ", 1, 0);
}

int CHXO_Game::TypeReplyPrefix() {
  const int32_t selected = m_Data.m_nChatNameSelected;
  if (selected < 0 || selected >= static_cast<int32_t>(CHXO_Data::kChatNames)) return 0;
  char16_t name[kNameUnits];
  // A stored length below 0 is raised to 0 before the cast; as an unsigned number it would become
  // huge and defeat the length check in CleanName.
  const uint32_t length = CleanName(m_Data.m_ChatNames[selected],
                                    static_cast<uint32_t>(std::max(m_Data.m_ChatNameLengths[selected], 0)), name);
  if (length == 0) return 0;
  // Only the first piece clears the line, and the rest is added to it, giving "/Name> " in front
  // of the message. The return value is 1 when the prefix was typed and 0 when there is no usable
  // name.
  TypeChatText(u"/", 1, 1);
  TypeChatText(name, length, 0);
  TypeChatText(u"> ", 2, 0);
  return 1;
}

void CHXO_Game::SetChatInputPrompt(int32_t on) {
  if (m_Services.ui) {
    char16_t text[256];
    // The prompt names the channel the next line goes to.
    const uint32_t caption = ChatChannelCaption(m_pUIEvent ? m_pUIEvent->GetChatChannel() : 0);
    // Switching the prompt off writes a text of length 0, which empties the input line. A failed
    // lookup is raised to 0 and has the same result.
    const int32_t length = on ? std::max(m_pSteps->GetText(960, text, 256, 1, &caption), 0) : 0;
    m_Services.ui->SetWidgetText(kChatInput, 0, text, length, -1, 1, kYellow, 0);
  }
  if (m_pUIEvent) m_pUIEvent->SetChatPromptFlag(on ? 1 : 0);
}

void CHXO_Game::CancelPendingAction(uint32_t textId) {
  // The kind and the approach are read before the fields below are cleared, because the choice at
  // the end whether to show the text depends on both.
  const uint32_t kind = m_dwPendingKind;
  const bool approach = m_Panels.followId != 0 && (m_Panels.followMode == 1 || m_Panels.followMode == 2);
  m_dwPendingKind = 0;
  m_dwPendingSlot = 0;
  // The follow ends with the pending use, and the power range it was closing in to.
  m_Panels.followId = 0;
  m_Panels.followFlag = 0;
  m_fPendingRange = 0.0f;
  m_Follow.active = 0;
  // Kinds 1 and 2 and a running approach end silently. Any other call shows the text, including
  // one made when nothing was pending.
  if (kind != 1 && kind != 2 && !approach) SystemText(textId, kMagenta);
}

int CHXO_Game::IsTargetPC() {
  const EntityRecord* t = m_Data.m_pTarget;
  // A character counts as a player only in load state 1; objects and characters in other states do
  // not, and without a target the answer is 0.
  return t && t->kind == kEntityKindCharacter && t->loadState == 1;
}

void CHXO_Game::InviteTargetToClan() {
  if (m_Data.m_pTarget)
    if (IHXO_GameRequests* r = Requests()) r->SendClanInvite(1, m_Data.m_pTarget->id);
}

void CHXO_Game::InviteTargetToGuild() {
  if (m_Data.m_pTarget)
    if (IHXO_GameRequests* r = Requests()) r->SendGuildInvite(1, m_Data.m_pTarget->id);
}

void CHXO_Game::ConfirmMenuAction() {
  // A locked selection is refused as if nothing were selected. ShowItemMenu clears the lock each
  // time it selects an item.
  if (!m_Slots.selectedId || m_Slots.selectedLock) return;
  // As when a carried item is dropped on slot 0, the click is only prepared here and box 131 is
  // shown. The slot is the one chosen in the item menu, with 2 in place of the pointer's bound
  // value.
  m_DialogResponse.PrepareSlotClick(m_Slots.selectedSlot, 2);
  if (m_Services.ui) m_Services.ui->ShowConfirmBox(131);
}

void CHXO_Game::DoAction(int32_t action) {
  // This action skips the count-down and the state check: it logs out and ends the message loop
  // straight away.
  if (action == kActionQuitNow) {
    Logout(0);
    platform::PostQuitMessage(0);
    return;
  }
  // The action is stored before the timer is looked at, so choosing another action during a
  // count-down replaces the stored one while the time goes on.
  m_dwCountdownAction = static_cast<uint32_t>(action);
  IHXO_GameRequests* r = Requests();
  // The count-down starts only in states 1 and 2. In any other state a running timer is stopped
  // and action 1 is sent instead, the same request as menu entry 525, so the player has to choose
  // again afterwards.
  if (m_World.ownState != 1 && m_World.ownState != 2) {
    m_CountdownTimer.Stop();
    if (r) r->SendAction(1);
    return;
  }
  // A quit while the count-down runs keeps its start: a second close does not count again.
  if (m_CountdownTimer.IsActive()) return;
  // The count-down starts locally before the request goes out, so it runs even without a request
  // object.
  StartCountdown(static_cast<uint32_t>(action));
  if (r) r->SendQuitRequest(1);
  const uint32_t seconds = 20;
  ShowColouredText(613, kMagenta, 1, &seconds);
}
