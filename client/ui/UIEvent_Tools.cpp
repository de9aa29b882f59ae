// CHXO_UIEvent: the options window and its four pages, the hot bar, radar, map, target,
// window 880, guard, chain powers, respawn box, filter window, bug report, tutorial, the tip
// window 1160 and window 0.
#include "client/seams/RadarZoom.h"
#include "client/seams/SlotWidgets.h"
#include "client/ui/UIEvent.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"

namespace {

// Turns mouse and keyboard events from the tool windows into calls on m_pGame and on the window
// show methods. A handler receives a widget id, an event code and a payload, sends its title bar
// (if it has one) to HandleTitleBar, then sorts the remaining ids and returns 0 for those it does
// not own. A result of 1 means the event was taken, though the radar picking areas and some
// options buttons give 0 even after acting. Handled button releases generally end in Suppress. The
// options methods share m_OptionsPage, which selects the kPages row against which an id is read.
int32_t EventValue(const void* data) { return data ? *static_cast<const int32_t*>(data) : -1; }

// Widget ids of one options page. The index into pageButtons is the number of the page that the
// button opens.
struct OptionsPage {
  uint32_t window, title, close;
  uint32_t pageButtons[4];
};
// The row index is the page number used by m_OptionsPage and by the switch in RefreshOptionsPage,
// so the orders must match. Pages carry their own copies of the page buttons: page 2 is reached
// through id 196 on page 0 but through id 240 on page 1.
constexpr OptionsPage kPages[4] = {{189, 190, 193, {195, 194, 196, 210}},
                                   {233, 234, 237, {238, 239, 240, 248}},
                                   {211, 212, 215, {217, 218, 219, 227}},
                                   {1116, 1118, 1124, {1120, 1121, 1122, 1123}}};

// Page buttons of the options window: 1 when the widget is a page button of `page`.
int32_t PageButtonTarget(const OptionsPage& page, uint32_t id) {
  // The result is the index of the page to open, so 0 is a valid hit and callers must test for a
  // negative value. On page 0, id 196 gives 2 and id 198 gives -1.
  for (int32_t p = 0; p < 4; ++p)
    if (page.pageButtons[p] == id) return p;
  return -1;
}

// These two ids serve both to recognise the input an event belongs to and to move the focus
// between the inputs on Tab.
constexpr uint32_t kBugAddressBox = 821;
constexpr uint32_t kBugMessageArea = 824;

}  // namespace

// ---- Options

void CHXO_UIEvent::RefreshOptionsPage(uint32_t page) {
  if (!m_pGame) return;
  switch (page) {
    case 0: m_pGame->RefreshDetailOptions(); break;
    case 1: m_pGame->RefreshSoundOptions(); break;
    case 2: m_pGame->RefreshControlOptions(); break;
    case 3: m_pGame->RefreshGameOptions(); break;
    default: break;
  }
}

// Closes an open window, or reopens it on the page held in m_OptionsPage. The refresh comes after
// the window is shown here, while OpenOptionsPage refreshes first.
void CHXO_UIEvent::ToggleOptionsWindow() {
  if (m_WindowOpen[UIWIN_OPTIONS]) {
    ShowOptionsWindow(0, 0, 1);
    return;
  }
  ShowOptionsWindow(1, static_cast<int32_t>(m_OptionsPage), 1);
  RefreshOptionsPage(m_OptionsPage);
}

// Pages above 3 are refused before anything is refreshed or shown, because kPages has rows for 0
// to 3.
void CHXO_UIEvent::OpenOptionsPage(uint32_t page) {
  if (page > 3) return;
  RefreshOptionsPage(page);
  ShowOptionsWindow(1, static_cast<int32_t>(page), 1);
}

// Tries the title bar, then the slider table, then the button table, and last the close and page
// buttons. Both tables are matched on page and id together, so a widget of another page falls
// through to the final test and returns 0.
int CHXO_UIEvent::OnOptionsEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  // An out-of-range page falls back to 0 so that the kPages index stays valid.
  const uint32_t pageIndex = m_OptionsPage <= 3 ? m_OptionsPage : 0;
  const OptionsPage& page = kPages[pageIndex];
  const uint32_t uid = static_cast<uint32_t>(id);
  // The title bar is handled before the game pointer is tested, so it works without a game.
  if (uid == page.title) {
    HandleTitleBar(page.window, code, data);
    return 1;
  }
  IHXO_UIGame* game = m_pGame;
  if (!game) return 0;
  const int32_t value = EventValue(data);
  // Sliders: (page, widget, setter); a left release on them is only suppressed.
  struct Slider {
    // The mask is applied to the slider value before the setter sees it: 0xFF keeps the low byte,
    // so 300 would arrive as 44, and ~0u passes the value unchanged.
    uint32_t page, id;
    void (IHXO_UIGame::*set)(int32_t);
    uint32_t mask;
  };
  static constexpr Slider kSliders[] = {
      {0, 198, &IHXO_UIGame::SetGamma, 0xFF},           {0, 202, &IHXO_UIGame::SetCharacterDetail, 0xFF},
      {0, 203, &IHXO_UIGame::SetShadowDetail, 0xFF},    {0, 204, &IHXO_UIGame::SetEnvironmentDetail, 0xFF},
      {0, 205, &IHXO_UIGame::SetViewDistance, ~0u},      {1, 243, &IHXO_UIGame::SetMusicVolume, 0xFF},
      {1, 244, &IHXO_UIGame::SetSoundVolume, 0xFF},     {2, 230, &IHXO_UIGame::SetMouseSpeed, 0xFF},
      {2, 231, &IHXO_UIGame::SetToolTipSpeed, 0xFFFF},  {2, 232, &IHXO_UIGame::SetCameraTurnSpeed, 0xFFFF}};
  for (const Slider& s : kSliders) {
    if (s.page != pageIndex || s.id != uid) continue;
    // A missing payload reads as -1 and is dropped here together with other negative values, so
    // the setter is not called for them.
    if (code == GUI_EV_SCROLLED && value >= 0) (game->*s.set)(static_cast<int32_t>(static_cast<uint32_t>(value) & s.mask));
    else if (code == GUI_EV_LBUTTONUP) Suppress();
    return 1;
  }
  // Buttons: (page, widget, setter, argument, result).
  struct Button {
    // A row fills either set, which is called with argument, or run, which takes none; the other
    // stays null. The result field is returned for any event on the button, not just for a click.
    uint32_t page, id;
    void (IHXO_UIGame::*set)(int32_t);
    void (IHXO_UIGame::*run)();
    int32_t argument;
    int result;
  };
  static constexpr Button kButtons[] = {
      {0, 206, &IHXO_UIGame::SetDetailPreset, nullptr, 0, 1},
      {0, 207, &IHXO_UIGame::SetDetailPreset, nullptr, 1, 1},
      {0, 208, &IHXO_UIGame::SetDetailPreset, nullptr, 2, 1},
      {0, 209, &IHXO_UIGame::SetDetailPreset, nullptr, 3, 1},
      {0, 201, nullptr, &IHXO_UIGame::ResetDetailOptions, 0, 1},
      {1, 246, &IHXO_UIGame::SetRepeatMusic, nullptr, 1, 1},
      {1, 247, &IHXO_UIGame::SetRepeatMusic, nullptr, 0, 1},
      {1, 241, nullptr, &IHXO_UIGame::ResetSoundOptions, 0, 1},
      {2, 224, &IHXO_UIGame::SetFeedbackMode, nullptr, 0, 0},
      {2, 222, &IHXO_UIGame::SetFeedbackMode, nullptr, 1, 0},
      {2, 223, &IHXO_UIGame::SetFeedbackMode, nullptr, 2, 0},
      {2, 225, &IHXO_UIGame::SetToolTipEnabled, nullptr, 1, 0},
      {2, 226, &IHXO_UIGame::SetToolTipEnabled, nullptr, 0, 0},
      {2, 216, nullptr, &IHXO_UIGame::ResetControlOptions, 0, 1},
      {3, 1128, &IHXO_UIGame::SetShowVFX, nullptr, 1, 1},
      {3, 1129, &IHXO_UIGame::SetShowVFX, nullptr, 0, 1},
      {3, 1132, &IHXO_UIGame::SetGameOptionBit8, nullptr, 1, 1},
      {3, 1133, &IHXO_UIGame::SetGameOptionBit8, nullptr, 0, 1},
      {3, 1136, &IHXO_UIGame::SetGameOptionBit4, nullptr, 1, 1},
      {3, 1137, &IHXO_UIGame::SetGameOptionBit4, nullptr, 0, 1},
      {3, 1140, &IHXO_UIGame::SetGameOptionBit2, nullptr, 1, 1},
      {3, 1141, &IHXO_UIGame::SetGameOptionBit2, nullptr, 0, 1},
      {3, 1144, &IHXO_UIGame::SetShowMotionBlur, nullptr, 1, 1},
      {3, 1145, &IHXO_UIGame::SetShowMotionBlur, nullptr, 0, 1},
      {3, 1125, nullptr, &IHXO_UIGame::ResetGameOptions, 0, 1}};
  for (const Button& b : kButtons) {
    if (b.page != pageIndex || b.id != uid) continue;
    // Events other than a left release have no effect, yet still report the row's own result,
    // which is 0 for the feedback and tool tip buttons of page 2.
    if (code != GUI_EV_LBUTTONUP) return b.result;
    // A row with a null set must have a run, since run is called without a test of its own.
    if (b.set) (game->*b.set)(b.argument);
    else (game->*b.run)();
    Suppress();
    return b.result;
  }
  const int32_t target = PageButtonTarget(page, uid);
  // What is left must be the close button or a page button. The target is negative for the close
  // button, which is why both conditions are needed.
  if (uid != page.close && target < 0) return 0;
  if (code != GUI_EV_LBUTTONUP) return 1;
  if (uid == page.close) {
    ToggleOptionsWindow();
  } else if (static_cast<uint32_t>(target) == pageIndex) {
    // A click on the button of the page already shown just sets its check again; nothing is
    // refreshed or reopened.
    SetCheck(uid, 1);
  } else {
    RefreshOptionsPage(static_cast<uint32_t>(target));
    ShowOptionsWindow(1, target, 1);
  }
  Suppress();
  return 1;
}

// ---- Hot bar, radar, map

int CHXO_UIEvent::OnHotbarEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 22 || id == 23) {
    HandleTitleBar(6, code, data);
    return 1;
  }
  // Leaves ids 7 to 11, the buttons, and 24 to 33. The gap from 12 to 23 is refused, with 22 and
  // 23 already taken as title bar above.
  if (id < 7 || id > 33 || (id > 11 && id < 24) || !m_pGame) return 0;
  if (const int32_t entry = hx::slots::RowOf(hx::slots::kHotBar, static_cast<uint32_t>(id)); entry >= 0) {
    // The group shifts the widget's slot by whole pages, and the mask keeps the sum within a byte.
    // The widget id stays the same for all groups; the slot number passed on is what differs.
    const uint32_t page = m_HotbarGroup * hx::slots::kHotBarPageSlots;
    const int32_t slot = static_cast<int32_t>((hx::slots::kHotBar[entry].slot + page) & 0xFF);
    if (code == GUI_EV_MOUSEENTER) {
      // The hover number counts from 1: id 24 gives 1 and id 33 gives 10.
      m_pGame->HoverHook(id - 23);
    } else if (code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP) {
      // Alt adds 2 and Shift adds 1, so both held give 3. The same value is passed for both
      // modifier arguments of ClickSlotWidget.
      const int32_t modifiers = (IsAltHeld() ? 2 : 0) + (IsShiftHeld() ? 1 : 0);
      ClickSlotWidget(static_cast<uint32_t>(id), slot, code, modifiers, modifiers);
    }
    return 1;
  }
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  if (id == 7) {
    ShowHotbar(0, 0, 1);
  } else {
    // Ids 8 to 11 select groups 0 to 3. The bar is shown with the new group before its contents
    // are refreshed.
    ShowHotbar(1, id - 8, 1);
    m_pGame->RefreshHotBar();
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnRadarEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id < 34 || id > 41 || !m_pGame) return 0;
  // The first argument of PickEntityAtCursor tells the kind of event: 0 for a move with its
  // coordinates, 1 for a left release, 2 for a right release and 3 for leaving. The branch returns
  // 0 even after a pick.
  if (id == 34 || id == 36) {
    if (code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP) {
      m_pGame->PickEntityAtCursor(code == GUI_EV_LBUTTONUP ? 1 : 2, 0, 0);
      Suppress();
    } else if (code == GUI_EV_MOUSEMOVE && data) {
      const auto* p = static_cast<const GUIPoint*>(data);
      m_pGame->PickEntityAtCursor(0, p->x, p->y);
    } else if (code == GUI_EV_MOUSELEAVE) {
      m_pGame->PickEntityAtCursor(3, 0, 0);
    }
    return 0;
  }
  if (id == 35 || id == 37 || code != GUI_EV_LBUTTONUP) return 1;
  // Only ids 38 to 41 get this far. Id 38 hides the radar; of the others, those with a zoom step
  // of 0 or more zoom, and a negative step means the button toggles the map.
  const int32_t zoom = RadarZoomOf(static_cast<uint32_t>(id));
  if (id == 38) ShowRadarWindow(0);
  else if (zoom >= 0) m_pGame->ZoomRadar(zoom);
  else ShowMapWindow(m_WindowOpen[UIWIN_MAP] ? 0 : 1);
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnMapEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (!m_pGame) return 0;
  if (id == 901) {
    // While the title bar is moved with the left button down, the map is sent code 4 in place of
    // the 0, 2 and 3 used for moves, right releases and leaving below.
    if (HandleTitleBar(891, code, data) && code == GUI_EV_MOUSEMOVE && IsLeftButton())
      m_pGame->PickMapMarkerAt(4, 0, 0);
    return 1;
  }
  if (id == 892) {
    if (code == GUI_EV_LBUTTONUP) {
      Suppress();
    } else if (code == GUI_EV_RBUTTONUP) {
      m_pGame->PickMapMarkerAt(2, 0, 0);
      Suppress();
    } else if (code == GUI_EV_MOUSEMOVE && data) {
      const auto* p = static_cast<const GUIPoint*>(data);
      m_pGame->PickMapMarkerAt(0, p->x, p->y);
    } else if (code == GUI_EV_MOUSELEAVE) {
      m_pGame->PickMapMarkerAt(3, 0, 0);
    }
    return 1;
  }
  if (id != 902) return 0;
  if (code == GUI_EV_LBUTTONUP) {
    ShowMapWindow(0);
    Suppress();
  }
  return 1;
}

int32_t CHXO_UIEvent::IsLeftButton() const { return m_pGame && m_pGame->IsLeftButtonDown(); }

// ---- Target, window 880, guard, chain powers

int CHXO_UIEvent::OnTargetEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 878) {
    HandleTitleBar(875, code, data);
    return 1;
  }
  if ((id != 877 && id != 879) || !m_pGame) return 0;
  // Both releases are suppressed even where they do nothing, as a right release on 877 does. Other
  // events return 1 without being suppressed.
  if (code == GUI_EV_LBUTTONUP) {
    if (id == 877) m_pGame->ClearReplyName();
    else m_pGame->TargetReplyName();
  } else if (code == GUI_EV_RBUTTONUP) {
    if (id == 879) m_pGame->BuildPopupMenu(24, 1);
  } else {
    return 1;
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnPanel880Event(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 881) {
    HandleTitleBar(880, code, data);
    return 1;
  }
  if ((id != 883 && id != 884) || !m_pGame) return 0;
  // A left release on 883 hides the window and one on 884 faces the target; the popup menu opens
  // on a right release over 884 alone.
  if (code == GUI_EV_LBUTTONUP) {
    if (id == 883) ShowPanel880(0, 1);
    else m_pGame->FaceTarget();
  } else if (code == GUI_EV_RBUTTONUP) {
    if (id == 884) m_pGame->OpenTargetPopupMenu();
  } else {
    return 1;
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnGuardEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 1154) {
    HandleTitleBar(1152, code, data);
    return 1;
  }
  if ((id != 1153 && id != 1155) || !m_pGame) return 0;
  if (code == GUI_EV_LBUTTONUP) {
    if (id == 1153) {
      ShowGuardWindow(0, 1);
      m_pGame->SendCancelGuard();
    } else if (m_pGame->TargetGuardedEntity()) {
      m_pGame->FaceTarget();
    }
  } else if (code == GUI_EV_RBUTTONUP) {
    if (id == 1155 && m_pGame->TargetGuardedEntity()) m_pGame->OpenTargetPopupMenu();
  } else {
    return 1;
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnChainPowerEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 949) {
    HandleTitleBar(947, code, data);
    return 1;
  }
  // Rows count from 1, so 0 can stand for no match. A picture sets useRow, a grid cell sets row
  // and column, and ids 952 to 954 leave both at 0.
  int32_t useRow = 0, row = 0, column = 0;
  for (int32_t r = 0; r < 3; ++r)
    if (hx::slots::kChainPictures[r] == static_cast<uint32_t>(id)) useRow = r + 1;
  if (const int32_t cell = hx::slots::RowOf(hx::slots::kChainGrid, static_cast<uint32_t>(id)); cell >= 0) {
    row = static_cast<int32_t>(hx::slots::ChainRowOf(hx::slots::kChainGrid[cell].slot));
    column = static_cast<int32_t>(hx::slots::ChainPositionOf(hx::slots::kChainGrid[cell].slot));
  }
  if (!useRow && !row && (id < 952 || id > 954)) return 0;
  if (!m_pGame) return 1;
  const bool left = code == GUI_EV_LBUTTONUP;
  if (!left && code != GUI_EV_RBUTTONUP) return 1;
  // Pictures use a whole row, while grid cells pass row, column, button and Shift. The remaining
  // buttons react to a left release alone: 952 hides the window, 953 pages with 0 and 954 with 1.
  if (useRow) m_pGame->UseChainPowerSlot(useRow, left ? 1 : 0, 0);
  else if (row) m_pGame->ClickChainPowerSlot(row, column, left ? 1 : 0, IsShiftHeld() ? 1 : 0);
  else if (left && id == 952) ShowChainPowerWindow(0, 1);
  else if (left) m_pGame->PageChainPowerSlots(id == 953 ? 0 : 1);
  Suppress();
  return 1;
}

// ---- Respawn, filter, bug report, tutorial, tips, window 0

int CHXO_UIEvent::OnRespawnBoxEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 1147) {
    HandleTitleBar(1146, code, data);
    return 1;
  }
  if ((id != 1150 && id != 1151) || !m_pGame) return 0;
  if (code == GUI_EV_LBUTTONUP) {
    // Id 1150 sends 0 and id 1151 sends 1. The box is hidden straight after the request, without
    // waiting for a result.
    m_pGame->Respawn(id == 1150 ? 0 : 1);
    ShowRespawnBox2(0, 0, 0, 0);
  }
  if (code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP) Suppress();
  return 1;
}

int CHXO_UIEvent::OnFilterWindowEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  static constexpr uint32_t kRows[7] = {779, 782, 785, 788, 791, 794, 797};
  if (id == 776) {
    HandleTitleBar(775, code, data);
    return 1;
  }
  int32_t row = 0;
  // A row answers to two neighbouring ids and is numbered from 1: 779 and 780 give row 1, 797 and
  // 798 give row 7.
  for (int32_t i = 0; i < 7; ++i)
    if (static_cast<uint32_t>(id) == kRows[i] || static_cast<uint32_t>(id) == kRows[i] + 1) row = i + 1;
  if (!row && (id < 801 || id > 804)) return 0;
  if (!m_pGame) return 1;
  if (code == GUI_EV_RBUTTONUP) {
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  if (row) m_pGame->ToggleFilterOption(row);
  else if (id == 801 || id == 802) m_pGame->ScrollFilterOptions(id == 801 ? 1 : 0);
  else if (id == 803) m_pGame->RevertFilterOptions();
  else m_pGame->ApplyFilterOptions();
  Suppress();
  return 1;
}

// Routes typing to the two inputs and clicks to ids 825 to 827. Control codes are ASCII: 8 deletes
// backwards, 9 moves to the other input, 13 drops the focus without submitting, and 27 clears the
// text and drops the focus.
int CHXO_UIEvent::OnBugReportEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 819) {
    HandleTitleBar(816, code, data);
    return 1;
  }
  const int32_t c = EventValue(data);
  if (static_cast<uint32_t>(id) == kBugAddressBox) {
    CGUI_TextBox* box = FindTextBox(kBugAddressBox);
    if (!box) return 1;
    if (code == GUI_EV_CHAR) {
      // The address takes printable characters up to the box's own limit.
      if (c >= 0x20 && c != 0x7F) box->TypeChar(static_cast<char16_t>(c));
    } else if (code == GUI_EV_CONTROLCHAR) {
      switch (c) {
        case 8: box->Backspace(); break;
        case 9: SetFocusWidget(static_cast<int32_t>(kBugMessageArea)); break;
        case 13: ClearFocus(1); break;
        case 27:
          box->ClearText();
          ClearFocus(1);
          break;
        default: break;
      }
    }
    return 1;
  }
  if (static_cast<uint32_t>(id) == kBugMessageArea) {
    CGUI_TextArea* area = FindTextArea(kBugMessageArea);
    if (!area) return 1;
    // Unlike the address box, the message area takes any code from 0 up; the test just drops the
    // -1 of a missing payload.
    if (code == GUI_EV_CHAR && c >= 0) {
      area->TypeChar(static_cast<char16_t>(c));
    } else if (code == GUI_EV_CONTROLCHAR) {
      switch (c) {
        case 8: area->Backspace(); break;
        case 9: SetFocusWidget(static_cast<int32_t>(kBugAddressBox)); break;
        case 13: ClearFocus(1); break;
        case 27:
          area->ClearText();
          ClearFocus(1);
          break;
        default: break;
      }
    }
    return 1;
  }
  if (id < 825 || id > 827) return 0;
  if (code == GUI_EV_LBUTTONUP) {
    // Id 827 submits and leaves the window open at this point, while 825 and 826 close it without
    // submitting.
    if (id == 827) {
      if (m_pGame) m_pGame->SubmitBugReport(0);
    } else {
      ShowBugReportWindow(0, 1);
    }
    Suppress();
  }
  return 1;
}

int CHXO_UIEvent::OnTutorialEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 1245 || id == 1246) {
    HandleTitleBar(1244, code, data);
    return 1;
  }
  if (id < 1260 || id > 1262) return 0;
  if (code == GUI_EV_LBUTTONUP) {
    if (id == 1260) ShowTutorialWindow(0);
    else if (m_pGame) m_pGame->CloseTutorialWindow(id == 1261 ? 1 : 0);
    Suppress();
  } else if (code == GUI_EV_RBUTTONUP) {
    Suppress();
  }
  return 1;
}

// Id 1179 has no action of its own; its clicks are just suppressed, as are those on 1163 and 1167
// when there is no game.
int CHXO_UIEvent::OnPanel1160Event(int32_t id, int32_t code, void*, CGUI_Widget*) {
  if (id != 1163 && id != 1167 && id != 1179) return 0;
  if (code == GUI_EV_LBUTTONUP) {
    if (id == 1163 && m_pGame) m_pGame->CloseTipOfTheDay();
    else if (id == 1167 && m_pGame) m_pGame->NextTip();
    Suppress();
  } else if (code == GUI_EV_RBUTTONUP) {
    Suppress();
  }
  return 1;
}

int CHXO_UIEvent::OnPanel0Event(int32_t id, int32_t code, void*, CGUI_Widget*) {
  if (id < 0 || id > 5) return 0;
  if (code == GUI_EV_LBUTTONUP) {
    // Ids 0 to 5 all swallow a left release, but only id 2 closes the window.
    if (id == 2) ShowPanel0(0, 1);
    Suppress();
  }
  return 1;
}
