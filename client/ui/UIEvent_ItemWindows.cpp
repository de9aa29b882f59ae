// CHXO_UIEvent: the stash, loot, gold-amount, merchant, shop, clan-upgrade, side-pocket, trade
// and auction windows. Each returns 1 for the widgets it lists and 0 for any other; a right
// release on a listed widget without a right action is suppressed.
#include "client/seams/SlotWidgets.h"
#include "client/seams/Pagers.h"
#include "client/ui/UIEvent.h"
#include "gui/TextBox.h"

namespace {

int32_t EventValue(const void* data) { return data ? *static_cast<const int32_t*>(data) : -1; }

// Limits the number of digits, not the value: ten digits go up to 9,999,999,999, which is more
// than 32 bits can hold.
constexpr int32_t kGoldDigits = 10;

// Row of a two-widget row list: {first widget of row 1, ..., row 7}, the second is first + 1.
int32_t PairRow(const uint32_t (&firsts)[7], int32_t id) {
  // With the merchant rows, 346 and 347 both give row 2, while 348 belongs to no pair and gives 0.
  // Rows count from 1 so that 0 can mean none.
  for (int32_t i = 0; i < 7; ++i)
    if (static_cast<uint32_t>(id) == firsts[i] || static_cast<uint32_t>(id) == firsts[i] + 1) return i + 1;
  return 0;
}

}  // namespace

int CHXO_UIEvent::TypeGoldDigit(uint32_t box, int32_t code, void* data) {
  CGUI_TextBox* text = FindTextBox(box);
  const int32_t c = EventValue(data);
  // Reported as handled, so the callers stop here and don't go on to test for enter or escape.
  if (!text) return 1;
  if (code == GUI_EV_CHAR) {
    // Anything but a digit, and any digit past the limit, is swallowed without a change to the
    // box.
    if (c >= '0' && c <= '9' && text->GetLength() < kGoldDigits) text->TypeChar(static_cast<char16_t>(c));
    return 1;
  }
  // Backspace and delete both remove the last step of typing. Other control codes return 0, which
  // leaves enter and escape to the caller.
  if (code == GUI_EV_CONTROLCHAR && (c == 8 || c == 46)) {
    text->Backspace();
    return 1;
  }
  return 0;
}

// ---- Stash and loot

int CHXO_UIEvent::ClickContainerRow(int32_t widget, int32_t row, int32_t code) {
  // Callers pass only the left or right release and have already checked m_pGame, so the else
  // branch is the right release. That one hands over the widget's corner as a position and ignores
  // shift.
  if (code == GUI_EV_LBUTTONUP) {
    m_pGame->ClickContainerSlot(row, 1, 0, 0, IsShiftHeld());
  } else {
    int32_t rect[4] = {};
    GetWidgetRect(static_cast<uint32_t>(widget), rect);
    m_pGame->ClickContainerSlot(row, 0, rect[0], rect[1], 0);
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnStashEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 108) {
    HandleTitleBar(107, code, data);
    return 1;
  }
  const int32_t stashRow = hx::slots::RowOf(hx::slots::kStashRows, static_cast<uint32_t>(id));
  // Turns the widget into its slot number, with 0 for a widget that isn't in the table. The tests
  // below rely on it, so a listed slot can't be numbered 0.
  const int32_t row = stashRow >= 0 ? static_cast<int32_t>(hx::slots::kStashRows[stashRow].slot) : 0;
  const bool listed = row || id == 110 || id == 130 || id == 131 || (id >= 132 && id <= 135);
  if (!listed) return 0;
  // The order of these two returns matters: an unlisted widget gives 0 and may be handled
  // elsewhere, a listed one is consumed even when there is no game to act on it.
  if (!m_pGame) return 1;
  // Must come before the general right-release branch, which would otherwise swallow the right
  // click that rows do react to.
  if (row && (code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP)) return ClickContainerRow(id, row, code);
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  switch (id) {
    case 110: m_pGame->CloseLootWindow(); break;
    case 130:
    case 131: m_pGame->ConfirmStashGoldEntry(); break;
    case 132: m_pGame->TakeAllLoot(); break;
    case 133:
    case 134:
    // Ids 133, 134 and 135 open groups 0, 1 and 2.
    case 135: m_pGame->OpenStashGroup(id - 133); break;
    default: break;
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnLootEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 164) {
    HandleTitleBar(163, code, data);
    return 1;
  }
  const int32_t lootRow = hx::slots::RowOf(hx::slots::kLootRows, static_cast<uint32_t>(id));
  const int32_t row = lootRow >= 0 ? static_cast<int32_t>(hx::slots::kLootRows[lootRow].slot) : 0;
  if (!row && id != 167 && id != 175) return 0;
  if (!m_pGame) return 1;
  if (row && (code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP)) return ClickContainerRow(id, row, code);
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  // A left release on a row has already returned above, so only 167 and 175 get this far.
  if (id == 167) m_pGame->CloseLootWindow();
  else if (id == 175) m_pGame->TakeAllLoot();
  Suppress();
  return 1;
}

// ---- Gold amount

int CHXO_UIEvent::OnAmountDialogEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 100) {
    HandleTitleBar(99, code, data);
    return 1;
  }
  if (!m_pGame) return 0;
  // The one way out of the dialog for keys and buttons alike. The slot tells the game which it
  // was: 0 for enter, 1 for button 103, 2 for 102, and 3 for escape, 101 or 104. The amount is
  // confirmed before the dialog closes.
  auto confirm = [&](int32_t slot) {
    m_pGame->ConfirmGoldEntry();
    m_pGame->PostGoldEntrySlot(slot);
    ShowAmountDialog(0);
    Suppress();
  };
  if (id == 106) {
    if (code == GUI_EV_CHAR) return TypeGoldDigit(106, code, data);
    if (code == GUI_EV_CONTROLCHAR) {
      // Editing keys are tried first; only a code that TypeGoldDigit turns down is compared with
      // enter and escape.
      if (TypeGoldDigit(106, code, data)) return 1;
      const int32_t c = EventValue(data);
      if (c == 13) confirm(0);
      else if (c == 27) confirm(3);
      return 1;
    }
    if (code == GUI_EV_LBUTTONUP && IsPhoneticInputActive()) ClosePhoneticInput();
    return 1;
  }
  if (id < 101 || id > 104) return 0;
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  if (id == 101 || id == 104) confirm(3);
  else if (id == 102) confirm(2);
  else confirm(1);
  return 1;
}

// ---- Merchant, shop and clan upgrade

int CHXO_UIEvent::OnMerchantEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  static constexpr uint32_t kRows[7] = {342, 346, 350, 354, 358, 370, 374};
  if (id == 366) {
    HandleTitleBar(339, code, data);
    return 1;
  }
  // Rows 1 to 7 by either of their two widgets, or 0. The ids between 361 and 364 are buttons,
  // which is why the rows jump from 358 to 370.
  const int32_t row = PairRow(kRows, id);
  const bool listed = row || id == 340 || (id >= 361 && id <= 364) || id == 379 || id == 380;
  if (!listed) return 0;
  if (!m_pGame) return 1;
  if (row && code == GUI_EV_MOUSEENTER) {
    m_pGame->MerchantNoOp(row);
    return 1;
  }
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  if (row) {
    // Holding Alt passes 2 in place of 0 as the second argument. The shop and clan-upgrade rows do
    // the same.
    m_pGame->SelectMerchantSlot(row, IsAltHeld() ? 2 : 0);
  } else {
    switch (id) {
      case 340: ShowMerchantWindow(0, 1); break;
      case 361: m_pGame->SendMerchantBuy(); break;
      case 362: m_pGame->SendMerchantSell(); break;
      case 363: m_pGame->SendIdentify(); break;
      case 364: m_pGame->SendAppraise(); break;
      // The first argument is the direction, as for group 22 in ExecuteUICommand; the 7 equals the
      // number of rows in kRows.
      case 379: m_pGame->ScrollMerchantList(1, 7); break;
      case 380: m_pGame->ScrollMerchantList(0, 7); break;
      default: break;
    }
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnShopEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  static constexpr uint32_t kRows[7] = {1000, 1004, 1008, 1012, 1016, 1020, 1024};
  if (id == 996) {
    HandleTitleBar(994, code, data);
    return 1;
  }
  const int32_t row = PairRow(kRows, id);
  const bool listed = row || id == 1029 || id == 1030 || id == 1031 || id == 1032;
  if (!listed) return 0;
  if (!m_pGame) return 1;
  if (row && code == GUI_EV_MOUSEENTER) {
    m_pGame->MerchantNoOp(row);
    return 1;
  }
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  // The shop has its own widgets but works through the merchant calls. The last else may assume
  // 1031 or 1032, because the listed test has let no other id through.
  if (row) m_pGame->SelectMerchantSlot(row, IsAltHeld() ? 2 : 0);
  else if (id == 1029) ShowShopWindow(0, 1);
  else if (id == 1030) m_pGame->SendMerchantBuy();
  else m_pGame->ScrollMerchantList(id == 1031 ? 1 : 0, 7);
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnClanUpgradeEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  static constexpr uint32_t kRows[7] = {1078, 1082, 1086, 1090, 1094, 1098, 1102};
  if (id == 1076) {
    HandleTitleBar(1074, code, data);
    return 1;
  }
  const int32_t row = PairRow(kRows, id);
  // No row here reacts to the pointer entering, so that event falls to the release test below and
  // is consumed without effect.
  if (!row && (id < 1109 || id > 1112)) return 0;
  if (!m_pGame) return 1;
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  if (row) m_pGame->SelectClanUpgradeSlot(row, IsAltHeld() ? 2 : 0);
  else if (id == 1109) ShowClanUpgradeWindow(0, 0, 1);
  else if (id == 1110) m_pGame->SendClanUpgradeSelected();
  else m_pGame->ScrollClanUpgradeList(id == 1111 ? 1 : 0, 7);
  Suppress();
  return 1;
}

// ---- Side pocket and trade

void CHXO_UIEvent::ToggleSidePocket() {
  // Closing is possible at any time, so it is tested first. Opening is refused while the trade
  // window is open, or when there is no game to ask for the contents.
  if (m_WindowOpen[UIWIN_SIDE_POCKET]) {
    ShowSidePocketWindow(0, 1, 0);
    return;
  }
  if (m_WindowOpen[UIWIN_TRADE] || !m_pGame) return;
  ShowSidePocketWindow(1, 1, 0);
  m_pGame->SendSidePocketsRequest();
  m_pGame->RefreshSidePockets();
}

int CHXO_UIEvent::OnSidePocketEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 177) {
    HandleTitleBar(176, code, data);
    return 1;
  }
  const int32_t pocket = hx::slots::RowOf(hx::slots::kSidePockets, static_cast<uint32_t>(id));
  const int32_t slot = pocket >= 0 ? static_cast<int32_t>(hx::slots::kSidePockets[pocket].slot) : 0;
  if (!slot && id != 179 && id != 187) return 0;
  if (!m_pGame) return 1;
  // Slots take both mouse buttons, so they are finished here, before the branch that suppresses
  // right releases for the other two widgets.
  if (slot) {
    if (code == GUI_EV_MOUSEENTER) m_pGame->HoverHook(slot);
    else if (code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP)
      ClickSlotWidget(static_cast<uint32_t>(id), slot, code, IsShiftHeld(), 0);
    return 1;
  }
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  if (id == 179) ShowSidePocketWindow(0, 1, 0);
  else m_pGame->BuildPopupMenu(19, 1);
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnTradeEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 137) {
    HandleTitleBar(136, code, data);
    return 1;
  }
  const int32_t partnerRow = hx::slots::RowOf(hx::slots::kTradePartner, static_cast<uint32_t>(id));
  const int32_t ownRow = hx::slots::RowOf(hx::slots::kTradeOwn, static_cast<uint32_t>(id));
  const bool own = ownRow >= 0;
  // Both tables lead to one slot number, with 0 for neither. Whose side it was survives only in
  // own, which the click handling below needs.
  const int32_t slot = partnerRow >= 0 ? static_cast<int32_t>(hx::slots::kTradePartner[partnerRow].slot)
                       : own           ? static_cast<int32_t>(hx::slots::kTradeOwn[ownRow].slot)
                                       : 0;
  const bool listed = slot || id == 140 || id == 150 || id == 151 || id == 154 || id == 155;
  if (!listed) return 0;
  if (!m_pGame) return 1;
  if (slot) {
    const int32_t shift = IsShiftHeld();
    // A right release works on both sides, a left release only on the player's own. On the
    // partner's side the left release is merely suppressed.
    if (code == GUI_EV_MOUSEENTER) {
      m_pGame->HoverHook(slot);
    } else if (code == GUI_EV_RBUTTONUP || (code == GUI_EV_LBUTTONUP && own)) {
      ClickSlotWidget(static_cast<uint32_t>(id), slot, code, shift, shift);
    } else if (code == GUI_EV_LBUTTONUP) {
      Suppress();
    }
    return 1;
  }
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  switch (id) {
    case 140:
      m_pGame->SendCloseMerchant();
      ShowTradeWindow(0, 1, 0);
      break;
    // The tick is flipped by hand here, while 155 just reads its state and sends it on.
    case 151: SetCheck(151, GetCheck(151) ? 0 : 1); break;
    case 154: m_pGame->ConfirmTradeGoldEntry(); break;
    case 155: m_pGame->SendTradeAgree(GetCheck(155)); break;
    default: break;
  }
  Suppress();
  return 1;
}

// ---- Auctions

int CHXO_UIEvent::OnAuctionCollectEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  static constexpr uint32_t kRows[6] = {702, 706, 710, 714, 721, 725};
  if (id == 697) {
    HandleTitleBar(695, code, data);
    return 1;
  }
  // Each row is three widgets wide, so PairRow doesn't fit: 702 to 704 give row 1 and 705 gives
  // none. Between rows 4 and 5 lie the buttons 717 to 719.
  int32_t row = 0;
  for (int32_t i = 0; i < 6 && !row; ++i)
    if (static_cast<uint32_t>(id) >= kRows[i] && static_cast<uint32_t>(id) <= kRows[i] + 2) row = i + 1;
  const bool listed = row || id == 698 || (id >= 717 && id <= 719) || PageStepOf(HXO_Pager::kAuction, static_cast<uint32_t>(id)) >= 0 || id == 734;
  if (!listed) return 0;
  if (!m_pGame) return 1;
  if (row && code == GUI_EV_MOUSEENTER) {
    m_pGame->HoverHook(row);
    return 1;
  }
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  if (row) {
    m_pGame->SelectAuctionEntry(row);
  } else {
    switch (id) {
      case 698: ShowAuctionCollectWindow(0, 1); break;
      case 717: m_pGame->BidOnAuctionItem(); break;
      case 718: m_pGame->OpenAuctionSellDialog(); break;
      case 719: m_pGame->CollectAuctionItem(); break;
      // As case labels, these ids have to be compile-time constants and differ from the other
      // labels in the switch. PageStepOf then tells which of the two was pressed.
      case PagerButtons(HXO_Pager::kAuction).next:
      case PagerButtons(HXO_Pager::kAuction).back:
        m_pGame->PageAuctionList(PageStepOf(HXO_Pager::kAuction, static_cast<uint32_t>(id)), 6);
        break;
      case 734: m_pGame->BuildPopupMenu(31, 1); break;
      default: break;
    }
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnAuctionPostEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 769) {
    HandleTitleBar(768, code, data);
    return 1;
  }
  if (!m_pGame) return 0;
  if (id == 772) {
    if (code == GUI_EV_CHAR) return TypeGoldDigit(772, code, data);
    if (code == GUI_EV_CONTROLCHAR) {
      // As in OnAmountDialogEvent, digits and deletions are dealt with first, and only what is
      // left can confirm or close the dialog.
      if (TypeGoldDigit(772, code, data)) return 1;
      const int32_t c = EventValue(data);
      if (c == 13) {
        m_pGame->ConfirmAuctionSell();
        ClearFocus(1);
      } else if (c == 27) {
        m_pGame->CloseAuctionSellDialog();
        ClearFocus(1);
      }
    }
    return 1;
  }
  if (id != 770 && id != 773 && id != 774) return 0;
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  // Both 770 and 774 close without selling; nothing else can reach the else after the id test
  // above.
  if (id == 773) m_pGame->ConfirmAuctionSell();
  else m_pGame->CloseAuctionSellDialog();
  Suppress();
  return 1;
}
