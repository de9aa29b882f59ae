// CHXO_UIEvent::ExecuteUICommand: the zone server's window commands. A group names a window
// or a place of the interface, the kind which of its widgets flash, the command what happens.
// Only the widgets of the table below are ever touched.
#include <iterator>

#include "client/ui/UIEvent.h"

namespace {

// The values are the command numbers themselves. ExecuteUICommand rejects anything above kSelect,
// so kSelect has to stay the largest value for that test to hold.
enum : uint32_t { kClose = 0, kOpen = 1, kFlash = 2, kStop = 3, kSpecial = 4, kSelect = 5 };

// The widgets of a group's kind; count 0 when the kind lists none.
struct FlashSet {
  // Room for eight ids. Set fills the array without a bounds test, so a list passed to it may not
  // be longer; the longest below, kind 30 of groups 8, 9 and 10, has seven.
  uint32_t ids[8];
  // Only this count marks the end of the list. An id of 0 can't do so, because group 5 flashes
  // widget 0.
  int32_t count;
};

FlashSet Set(std::initializer_list<uint32_t> ids) {
  FlashSet s{};
  for (uint32_t id : ids) s.ids[s.count++] = id;
  return s;
}

// Three widgets a, a+1, a+2 for row k of a list (k from 1), rows `step` apart.
FlashSet Rows(uint32_t first, uint32_t step, uint32_t k) {
  // Rows(431, 5, 3) gives a = 431 + 5 * 2 = 441 and so the widgets 441, 442 and 443. With k = 0
  // the unsigned subtraction would wrap, which is why the callers test kind >= 1 first.
  const uint32_t a = first + step * (k - 1);
  return Set({a, a + 1, a + 2});
}

// A plain lookup without side effects. A group or kind that has no entry yields an empty set, for
// which FlashGroup does nothing. Only group 3 looks at layout.
FlashSet FlashWidgetsOf(uint32_t group, uint32_t kind, uint32_t layout) {
  switch (group) {
    case 0: return Set({50, 51, 52, 53});
    case 1: return Set({34});
    // Kinds from 1 up share ten widgets: kind 1 gives 24, kind 10 gives 33, and kind 11 wraps
    // round to 24 again.
    case 2: return kind == 0 ? Set({6}) : Set({24 + (kind - 1) % 10});
    case 3: {
      static constexpr uint32_t kChat[5][3] = {
          {71, 1036, 1055}, {79, 1044, 1063}, {72, 1043, 1062}, {73, 1042, 1061}, {74, 1041, 1060}};
      // The remainder keeps the column within the three that each row has, whatever layout number
      // is passed in.
      const uint32_t l = layout % 3;
      if (kind == 0) return Set({kChat[0][l]});
      // Row 0 belongs to kind 0, so kinds 32 to 35 map to rows 1 to 4. Kind 33 in layout 1, for
      // example, reads kChat[2][1], which is widget 1043.
      if (kind >= 32 && kind <= 35) return Set({kChat[kind - 31][l]});
      return {};
    }
    case 4: return Set({66});
    case 5: return Set({0});
    case 6:
      if (kind == 0) return Set({249});
      if (kind == 29) return Set({264});
      if (kind == 30) return Set({281, 283, 285, 284, 282});
      return {};
    case 7: {
      if (kind == 0) return Set({286});
      // Kinds 1 to 16 map straight to widgets 311 to 326.
      if (kind >= 1 && kind <= 16) return Set({310 + kind});
      static constexpr uint32_t kPairs[8][2] = {{293, 292}, {295, 294}, {303, 302}, {299, 298},
                                                {305, 306}, {301, 300}, {307, 304}, {297, 296}};
      // The pairs follow no fixed step, hence the table: kind 17 flashes 293 and 292, kind 21
      // flashes 305 and 306.
      if (kind >= 17 && kind <= 24) return Set({kPairs[kind - 17][0], kPairs[kind - 17][1]});
      if (kind == 27) return Set({329});
      if (kind == 28) return Set({331});
      if (kind == 31) return Set({334});
      return {};
    }
    case 8: {
      static constexpr uint32_t kRows[7][3] = {{480, 481, 482}, {488, 485, 486}, {493, 490, 491}, {498, 495, 496},
                                               {503, 500, 501}, {509, 510, 511}, {514, 515, 516}};
      if (kind == 0) return Set({475});
      // Rows can't serve here, since the first widget of some rows isn't next to the other two:
      // kind 2 flashes 488, 485 and 486.
      if (kind >= 1 && kind <= 7) return Set({kRows[kind - 1][0], kRows[kind - 1][1], kRows[kind - 1][2]});
      if (kind == 29) return Set({504});
      if (kind == 30) return Set({483, 487, 492, 497, 502, 512, 517});
      return {};
    }
    case 9:
      if (kind == 0) return Set({428});
      // Kind 5 ends this run at 451 to 453. Kinds 6 and 7 leave the step of five (it would give
      // 456 for kind 6, not 462), so they are written out below.
      if (kind >= 1 && kind <= 5) return Rows(431, 5, kind);
      if (kind == 6) return Set({462, 463, 464});
      if (kind == 7) return Set({467, 468, 469});
      if (kind == 29) return Set({457});
      if (kind == 30) return Set({434, 439, 444, 449, 454, 465, 470});
      return {};
    case 10:
      if (kind == 0) return Set({381});
      if (kind >= 1 && kind <= 5) return Rows(386, 5, kind);
      if (kind == 6) return Set({415, 416, 417});
      if (kind == 7) return Set({420, 421, 422});
      if (kind == 29) return Set({410});
      if (kind == 30) return Set({389, 394, 399, 404, 409, 418, 423});
      return {};
    case 11: return Set({618});
    case 12: return Set({522});
    case 13: return Set({643});
    case 14: return Set({632});
    case 15: return Set({654});
    case 16: return Set({746});
    case 17: return Set({695});
    case 18:
      if (kind == 0) return Set({176});
      if (kind >= 1 && kind <= 6) return Set({180 + kind});
      return {};
    case 20: return Set({42});
    case 21:
      if (kind == 25) return Set({56});
      if (kind == 26) return Set({57});
      return {};
    case 22:
      if (kind == 0) return Set({339});
      // These are the first five rows that OnMerchantEvent lists, with a step of four: kind 2
      // gives 346, 347 and 348.
      if (kind >= 1 && kind <= 5) return Rows(342, 4, kind);
      // Kinds 36 to 39 give 361 to 364, the buy, sell, identify and appraise buttons of
      // OnMerchantEvent, in that order.
      if (kind >= 36 && kind <= 39) return Set({325 + kind});
      return {};
    default: return {};
  }
}

}  // namespace

// Any command other than kFlash takes the branch that passes zeros, so the caller must let only
// kFlash and kStop through. The colour matters for kFlash alone.
void CHXO_UIEvent::FlashGroup(const uint32_t* ids, int32_t count, uint32_t command, uint32_t colour) {
  for (int32_t i = 0; i < count; ++i) {
    if (command == kFlash) FlashWidget(ids[i], 1, 0, colour);
    else FlashWidget(ids[i], 0, 0, 0);
  }
}

void CHXO_UIEvent::ExecuteUICommand(uint32_t group, uint32_t kind, uint32_t command, uint32_t parameter) {
  IHXO_UIGame* game = m_pGame;
  // Valid groups are 0 to 22 without 19. Anything else is dropped here, before a window or widget
  // is touched.
  if (!game || group > 22 || group == 19 || command > kSelect) return;
  if (command == kSelect && group != 22) return;
  // The parameter is read in three ways: as a yes or no for kSpecial, as a slot number in its low
  // byte for kSelect, and as the flash colour for kFlash.
  const int32_t choice = parameter != 0 ? 1 : 0;

  // Groups whose command 2 flashes without opening, and group 22 with its own commands.
  const bool flashOnly = group == 0 || group == 20 || group == 21 || group == 22;
  // Group 22 is dealt with here and then runs on: flashOnly keeps it out of the opening switch,
  // the later switches have no case for it, and kFlash or kStop still reach the flash step at the
  // end.
  if (group == 22) {
    if (command == kClose) ShowMerchantWindow(0, 1);
    else if (command == kSpecial) game->ScrollMerchantList(choice, 7);
    else if (command == kSelect) game->SelectMerchantSlot(static_cast<int32_t>(parameter & 0xFF) + 1, 0);
  }

  // Open (command 1, the opening part of 2, and of 4 where the group says so).
  const bool opensOnSpecial = group == 2 || (group >= 8 && group <= 17);
  // For group 8, kSpecial first opens the screen and then pages its list further down. For group 1
  // it only zooms, because opensOnSpecial is false there.
  const bool open = !flashOnly && (command == kOpen || command == kFlash || (command == kSpecial && opensOnSpecial));
  // Read once before any window changes. Case 7 of the opening switch still needs the screen that
  // was up when the command arrived, after it has called ShowInventory.
  const uint32_t screen = m_ScreenId;
  if (command == kClose) {
    switch (group) {
      case 1: ShowRadarWindow(0); break;
      case 2: ShowHotbar(0, 0, 1); break;
      case 3: ShowChatWindow(0, 1, 0); break;
      case 4: ShowSystemMsgWindow(0, 1, 0); break;
      case 5: ShowPanel0(0, 1); break;
      case 6:
        // CloseGameScreen takes no screen to close, so each of these cases first checks that its
        // own screen is the current one. Without the test, a close command for one screen could
        // act on another.
        if (screen == SCREEN_CHAR_SHEET) CloseGameScreen();
        break;
      case 7:
        if (screen == SCREEN_INVENTORY) {
          CloseGameScreen();
          game->SendInventoryOpen(0, 0, 1);
        }
        break;
      case 8:
        if (screen == SCREEN_POWERS) CloseGameScreen();
        break;
      case 9:
        if (screen == SCREEN_SKILLS) CloseGameScreen();
        break;
      case 10:
        if (screen == SCREEN_STANCES) CloseGameScreen();
        break;
      case 11:
        if (screen == SCREEN_JOURNAL) CloseGameScreen();
        break;
      case 12:
        if (screen == SCREEN_PARTY_LIST) CloseGameScreen();
        break;
      case 13:
        // Windows tracked in m_WindowOpen are closed only while they are open, so a repeated close
        // command does nothing.
        if (m_WindowOpen[UIWIN_CLAN_MEMBERS]) ShowClanMemberWindow(0, 1);
        break;
      case 14:
        if (m_WindowOpen[UIWIN_BROTHER_LIST]) ShowBrotherListWindow(0, 1);
        break;
      case 15:
        if (m_WindowOpen[UIWIN_FRIEND_LIST]) ShowFriendListWindow(0, 1);
        break;
      case 16:
        if (m_WindowOpen[UIWIN_WHO_LIST]) ShowWhoListWindow(0, 1);
        break;
      case 17:
        if (m_WindowOpen[UIWIN_AUCTION_COLLECT]) ShowAuctionCollectWindow(0, 1);
        break;
      case 18:
        if (m_WindowOpen[UIWIN_SIDE_POCKET]) ShowSidePocketWindow(0, 1, 0);
        break;
      default: break;
    }
  } else if (open) {
    switch (group) {
      case 1: ShowRadarWindow(1); break;
      case 2:
        ShowHotbar(1, static_cast<int32_t>(m_HotbarGroup), 1);
        game->RefreshHotBar();
        break;
      case 3:
        ShowChatWindow(1, 1, 0);
        game->RefillChatWindow(static_cast<int32_t>(m_ChatChannel));
        break;
      case 4: ShowSystemMsgWindow(1, 1, 0); break;
      case 5: ShowPanel0(1, 1); break;
      case 6:
        ShowCharSheet();
        game->SendCharAttributesRequest();
        game->RefreshCharacterInfo();
        break;
      case 7:
        ShowInventory(static_cast<int32_t>(m_InventoryTab));
        // The last argument is 1 only when the inventory was not already the current screen. The
        // first two are sent again on each open command.
        game->SendInventoryOpen(1, static_cast<int32_t>(m_InventoryTab), screen != SCREEN_INVENTORY ? 1 : 0);
        game->RefreshCharacterSheet();
        break;
      case 8:
        // When the screen is already up, it is neither shown again nor is its list requested a
        // second time. The cases below follow the same rule.
        if (screen != SCREEN_POWERS) {
          ShowPowers();
          game->SendPowerListRequest(0);
        }
        break;
      case 9:
        if (screen != SCREEN_SKILLS) {
          ShowSkills();
          game->SendSkillListRequest(0);
        }
        break;
      case 10:
        if (screen != SCREEN_STANCES) {
          ShowStances();
          game->SendStanceListRequest(0);
        }
        break;
      case 11:
        if (screen != SCREEN_JOURNAL) ToggleJournal();
        break;
      case 12:
        if (screen != SCREEN_PARTY_LIST) TogglePartyList(0);
        break;
      case 13:
        if (!m_WindowOpen[UIWIN_CLAN_MEMBERS]) {
          ShowClanMemberWindow(1, 1);
          game->SendGuildAllyListRequest(0, 1);
        }
        break;
      case 14:
        if (!m_WindowOpen[UIWIN_BROTHER_LIST]) {
          ShowBrotherListWindow(1, 1);
          game->SendBrotherListRequest(0, 1);
        }
        break;
      case 15:
        if (!m_WindowOpen[UIWIN_FRIEND_LIST]) {
          ShowFriendListWindow(1, 1);
          game->SendFriendListRequest(0, 1);
        }
        break;
      case 16:
        if (!m_WindowOpen[UIWIN_WHO_LIST]) {
          ShowWhoListWindow(1, 1);
          game->SendWhoRequest(0, 1);
        }
        break;
      case 17:
        if (!m_WindowOpen[UIWIN_AUCTION_COLLECT]) {
          ShowAuctionCollectWindow(1, 1);
          game->SendAuctionListRequest(1);
        }
        break;
      case 18:
        if (!m_WindowOpen[UIWIN_SIDE_POCKET]) {
          ShowSidePocketWindow(1, 1, 567);
          game->SendSidePocketsRequest();
        }
        break;
      default: break;
    }
  }

  // This runs after the opening switch, so the groups that open on kSpecial have their window up
  // before the list is paged.
  if (command == kSpecial) {
    switch (group) {
      case 1: game->ZoomRadar(choice); break;
      case 2: {
        int32_t hotbar = static_cast<int32_t>(m_HotbarGroup);
        // A nonzero parameter steps down and zero steps up, within 0 to 3. At either end the
        // number stays as it is and the same bar is shown again.
        if (choice && hotbar > 0) --hotbar;
        else if (!choice && hotbar < 3) ++hotbar;
        ShowHotbar(1, hotbar, 1);
        game->RefreshHotBar();
        break;
      }
      case 8: game->PagePowerList(choice, 7); break;
      case 9: game->PageSkillList(choice, 7); break;
      case 10: game->PageStanceList(choice, 7); break;
      case 11:
        if (choice) {
          m_JournalTab = 0;
          game->SendStoryQuestRequest(-1);
        } else {
          m_JournalTab = 1;
          game->SendQuestJournalRequest();
        }
        break;
      case 12: game->PagePartyMembers(choice); break;
      case 13: game->PageClanMemberList(choice); break;
      case 14: game->PageBrotherList(choice); break;
      case 15: game->PageFriendList(choice); break;
      case 16: game->PageWhoList(choice); break;
      case 17: game->PageAuctionList(choice, 6); break;
      default: break;
    }
  }

  // For kStop this is the only step that acts: it neither opens nor closes anything.
  if (command == kFlash || command == kStop) {
    // The clan-member and who windows open on command 2 but flash nothing.
    if (command == kFlash && (group == 13 || group == 16)) return;
    const FlashSet set = FlashWidgetsOf(group, kind, m_ChatLayout);
    FlashGroup(set.ids, set.count, command, parameter);
  }
}
