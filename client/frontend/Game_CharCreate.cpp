// Character creation: the creation data, the page sequence, the choices, the appearance
// steppers, the name check and the new-character request.
#include <cstring>

#include "client/game/Game.h"
#include "platform/sys/Sys.h"
#include "platform/window/Window.h"

namespace {

// SetCreationPageWidgets fills one of these for a page and then applies it. A zero tab or step
// makes no call, so the earlier selection stays, while a zero title empties the title widget.
struct PageLook {
  uint32_t screen;
  uint32_t tab;    // 0 none
  uint32_t step;   // 0 none
  bool list;       // the page chooses from the list of rows
  uint32_t title;  // text naming the page (0 none)
};

// Titles of the third screen's pages 2 to 8: template, attributes, class, options, list A, list
// B, name.
constexpr uint32_t kPageTitles[7] = {2320, 2321, 2322, 2323, 2324, 2325, 2326};
// The carousel starts with no look chosen: its "Choose" then says how to choose one.
constexpr uint32_t kNoLookText = 2291;
// The name page's hint line: the letters a name may hold.
constexpr uint32_t kNameRuleText = 1348;

// Empties the lists a page does not own: list B's seven rows and caption unless `kind` is list
// B, the fourteen rows when it is (kind -1, a page without a list: both).
void EmptyOtherCreationLists(IHXO_FrontEndUI& ui, int32_t kind) {
  if (kind != kListB) {
    ui.SetWidgetTextColour(125, nullptr, 0, 0xFFFFFFFFu);
    for (int32_t row = 0; row < 7; ++row) ui.SetCreationRow7(row, nullptr, 0, 0);
  }
  if (kind == kListB || kind < 0)
    for (int32_t row = 0; row < 14; ++row) ui.SetCreationRow(row, nullptr, 0, 0);
}

// The name box (at most 20 units) into the record, up to its first zero unit.
void ReadNameEntry(IHXO_FrontEndUI& ui, CharCreationRecord& r) {
  char16_t name[CharCreationRecord::kNameUnits] = {};
  int32_t read = ui.GetCharNameInput(name, CharCreationRecord::kNameUnits);
  // The count is brought into 0 to kNameUnits, so a failed read gives an empty name and the loop
  // below stays inside the buffer.
  if (read < 0) read = 0;
  if (read > CharCreationRecord::kNameUnits) read = CharCreationRecord::kNameUnits;
  // The whole field is cleared first, so a shorter name leaves no tail of a longer one typed
  // before.
  std::memset(r.name, 0, sizeof r.name);
  int32_t length = 0;
  while (length < read && name[length] != 0) {
    r.name[length] = name[length];
    ++length;
  }
  r.nameLength = length;
}

}  // namespace

// ---- Messages ----------------------------------------------------------------------------------

void CHXO_Game::OnNewCharData(const MsgHeader& message) {
  m_LoginTimer.SetActive(0);
  auto data = std::make_unique<NewCharData>();
  // The message is read into a local object, so the creation in progress is replaced only once the
  // new data has been read completely. A bad message ends the login and returns to the title.
  if (!message.payload || !data->Read(message.payload, message.length)) {
    Logout(1);
    ShowFrontScreen(SCREEN_TITLE);
    FrontBox(72, 1);
    return;
  }
  // The earlier record and data go together, so that a record never meets the lists of another
  // message. The new data must be in place before Start, which sets the record up from it.
  FinishCreation();
  m_pCreationData = std::move(data);
  m_pCreation = std::make_unique<CharCreationRecord>();
  LoadCharScreenBackground(true);
  LoadCharScreenBackground(false);
  if (m_nRecvLog) LogLine("CLIENT:: Received new character data\n");
  m_pCreation->Start(*m_pCreationData);
  m_nCreationScroll = 0;
  LoadCreationPreview();
}

void CHXO_Game::OnTemplateData(const MsgHeader& message) {
  // The answer may come after the creation has ended, so a missing record drops it, as does any
  // size but the exact one.
  if (message.length != kTemplateDataSize || !message.payload || !m_pCreation || !m_pCreationData) return;
  const uint8_t* p = message.payload;
  CharCreationRecord& r = *m_pCreation;
  if (m_nRecvLog) LogLine("CLIENT:: Received template data\n");
  for (int a = 0; a < 5; ++a) r.attributes[a] = p[4 + a];
  // No points are left to spend under a template, and StepCreationAttribute refuses to move the
  // attributes while one is chosen.
  r.points = 0;
  // Entry numbers stay within the counted lists.
  for (int i = 0; i < CharCreationRecord::kOptionPlaces; ++i)
    r.options[i] = p[9 + i] <= r.lengths[kListOptions] ? p[9 + i] : 0;
  // Entries count from 1 and 0 means none, hence the -1 on indexing. With eight classes, a 9 in
  // the message becomes 0, and pose and weapons then become 0 too. List B is not taken from this
  // message, so its choice stays as it was.
  r.klass = p[15] <= r.lengths[kListClasses] ? p[15] : 0;
  r.pose = r.klass ? m_pCreationData->classPose[r.klass - 1] : 0;
  r.weapons = r.klass ? m_pCreationData->classWeapons[r.klass - 1] : 0;
  r.listA = p[16] <= r.lengths[kListA] ? p[16] : 0;
  RefreshCreationStats();
  m_nCreationScroll = 0;
  RefreshCreationList();
  RefreshPreviewAttachments();
}

// The record is dropped before page 0 is shown, so ShowCharScreenPage neither reads the name box
// into it nor shows its hint. The message box comes last, after the page change and the new list
// request.
void CHXO_Game::OnCharGenOk(const MsgHeader& message) {
  if (message.length != kCharGenAnswerSize || !message.payload) return;
  if (m_nRecvLog) LogLine("CLIENT:: Received OK for character generation\n");
  m_Front.createdSlot = m_Front.selectedSlot;
  m_Front.createdText = platform::LoadU16LE(message.payload);
  FinishCreation();
  ShowCharScreenPage(0);
  RequestCharacterList();
  FrontBox(m_Front.createdText, 1);
}

// The record and the page are kept, so the player can change the name and send the request again.
void CHXO_Game::OnCharGenFail(const MsgHeader& message) {
  if (message.length != kCharGenAnswerSize || !message.payload) return;
  if (m_nRecvLog) LogLine("CLIENT:: Received FAIL for character generation\n");
  FrontBox(platform::LoadU16LE(message.payload), 1);
}

// A null m_pCreation is what the other methods here take as no creation running, and they return
// early or clear their text. The record's preview model goes with it.
void CHXO_Game::FinishCreation() {
  m_CreationQuad.Release();
  m_pCreation.reset();
  m_pCreationData.reset();
}

// ---- Pages ---------------------------------------------------------------------------------

int32_t CHXO_Game::CreationListKind() const {
  switch (m_nCreationPage) {
    case 2: return kListTemplates;
    case 4: return kListClasses;
    case 5: return kListOptions;
    case 6: return kListA;
    case 7: return kListB;
    default: return -1;
  }
}

void CHXO_Game::SetCreationPageWidgets(int32_t page) {
  const bool templ = m_pCreation && m_pCreation->templ != 0;
  // These defaults are those of a list page on the third screen, so most cases set just what
  // differs.
  PageLook look{SCREEN_CHAR_CREATE_3, 0, 0, true, 0};
  switch (page) {
    case 0: look = {SCREEN_CHAR_SELECT, 0, 0, true, 0}; break;
    case 1: look = {SCREEN_CHAR_CREATE_1, 0, 0, false, 0}; break;
    case 2: look.tab = 129; look.step = 59; break;
    case 3: look.tab = 131; look.list = false; break;
    case 4: look.tab = 130; look.step = 58; break;
    case 5: look.tab = 132; look.step = 60; break;
    case 6: look.tab = 133; look.step = 61; break;
    default:  // 7 and 8
      // List B and the name page have no tab of their own. They keep that of the page before them
      // in the sequence: templates when one is chosen, otherwise list A.
      look.tab = templ ? 129 : 133;
      look.step = templ ? 59 : 61;
      look.list = page == 7;
      break;
  }
  // Page 2 takes the first title, 2320, and page 8 the last, 2326.
  if (page >= 2 && page <= 8) look.title = kPageTitles[page - 2];
  ShowFrontScreen(look.screen);
  if (look.tab) m_pFrontUi->SelectCreationTab(look.tab);
  if (look.step) m_pFrontUi->SelectCreationStep(look.step);
  // The list, name and title widgets set below belong to the third creation screen, so pages 0 and
  // 1 stop here.
  if (look.screen != SCREEN_CHAR_CREATE_3) return;
  m_pFrontUi->ShowWidget(kCreationList, look.list);
  // The name's prompt and box belong to the name page.
  for (uint32_t widget : {113u, 114u}) m_pFrontUi->ShowWidget(widget, page == 8);
  if (look.title)
    WidgetText(kCreationTitle, look.title, 0xFFFFFFFFu);
  else
    m_pFrontUi->SetWidgetTextColour(kCreationTitle, nullptr, 0, 0xFFFFFFFFu);
}

void CHXO_Game::ShowCharScreenPage(int32_t page) {
  // Page 9 stands for the page already shown: its widgets and texts are set again, while the page
  // number and the record's hint stay.
  if (page != 9) {
    if (page < 0 || page > 8) return;
    // The name typed so far stays with the record when the name page is left.
    if (m_nCreationPage == 8 && page != 8 && m_pCreation) ReadNameEntry(*m_pFrontUi, *m_pCreation);
    m_nCreationPage = page;
  }
  SetCreationPageWidgets(m_nCreationPage);
  // The scroll goes back to the top before the list is refreshed below, because the rows are
  // numbered from it.
  m_nCreationScroll = 0;
  // "About" belongs to the page shown: a hint of another page goes.
  if (m_pCreation) {
    if (page != 9) m_pCreation->hint = 0;
    SetCreationText();
  } else {
    m_pFrontUi->SetCreationText(nullptr, 0);
  }
  // The pages of the third creation screen share its widgets: each shows only its own texts.
  if (m_nCreationPage >= 2 && m_nCreationPage != 8)
    for (uint32_t widget : {113u, 114u}) m_pFrontUi->SetWidgetTextColour(widget, nullptr, 0, 0xFFFFFFFFu);
  switch (m_nCreationPage) {
    case 0:
      RefreshCharSlotTexts();
      ShowSlotInfo();
      break;
    case 3:
      EmptyOtherCreationLists(*m_pFrontUi, -1);
      RefreshCreationStats();
      break;
    case 8:
      EmptyOtherCreationLists(*m_pFrontUi, -1);
      // The screen's entry hid the hint line: the name page's line is the rule a name keeps, as
      // each other page has its own line.
      if (m_pCreation) {
        m_pCreation->hint2 = kNameRuleText;
        m_pCreation->hint2Arg = 0;
        SetCreationHint();
      }
      FocusNameEntry();
      break;
    case 2:
    case 4:
    case 5:
    case 6:
    case 7: RefreshCreationList(); break;
    default: break;
  }
  SetCharScreenCamera(0, 0);
}

// A nonzero `ok` moves forward and zero moves back. Leaving a page forward checks that its choice
// is complete; going back checks nothing.
void CHXO_Game::ConfirmCharScreenPage(int32_t ok) {
  const int32_t page = m_nCreationPage;
  if (page == 0) {
    if (!ok) {
      ShowFrontScreen(SCREEN_WORLD_LIST);
      return;
    }
    // The new-character row sends a select request, and any other row enters the world with the
    // chosen character. A negative result from EnterWorld logs out and returns to the title.
    if (m_Front.selectedSlot == m_Front.newCharRow) {
      SendSelectCharacter();
    } else if (EnterWorld() < 0) {
      Logout(1);
      ShowFrontScreen(SCREEN_TITLE);
      FrontBox(75, 1);
    } else {
      FrontBox(60, 0);
    }
    return;
  }
  if (!m_pCreation) return;
  const CharCreationRecord& r = *m_pCreation;
  const bool templ = r.templ != 0;
  // Page 7 is part of the sequence only when the data has list B entries; both directions must
  // skip it otherwise.
  const bool listB = r.lengths[kListB] > 0;
  if (!ok) {
    switch (page) {
      case 1:
        // Going back from the first page shows no page directly; it makes the same call that
        // OnNewCharData ends with.
        LoadCreationPreview();
        return;
      case 2:
        // Back to the look alone: the template and what the pages after it chose go, with the
        // class's weapons and pose on the preview.
        ApplyCreationPreset(0);
        ShowCharScreenPage(1);
        return;
      case 7: ShowCharScreenPage(templ ? 2 : 6); return;
      // This mirrors the forward path. With a template and no list B the pages run 1, 2, 8, so
      // back from 8 is 2; without a template but with list B they run 1 to 8 in full.
      case 8: ShowCharScreenPage(listB ? 7 : (templ ? 2 : 6)); return;
      default: ShowCharScreenPage(page - 1); return;
    }
  }
  switch (page) {
    case 1: ShowCharScreenPage(2); break;
    // A template already brings attributes, class, options and list A, so pages 3 to 6 are
    // skipped.
    case 2: ShowCharScreenPage(templ ? (listB ? 7 : 8) : 3); break;
    case 3:
      // The page cannot be left forward until all points are spent.
      if (r.points) FrontBox(2287, 1);
      else ShowCharScreenPage(4);
      break;
    case 4:
      if (!r.klass) FrontBox(2289, 1);
      else ShowCharScreenPage(5);
      break;
    case 5:
      // Fewer options than kChosenOptions are refused; more cannot be chosen, as
      // SelectCreationOption stops adding at that number.
      if (r.OptionCount() < CharCreationRecord::kChosenOptions) m_pFrontUi->ShowMessageBox2(1, 2288, 3, 0, 1);
      else ShowCharScreenPage(6);
      break;
    case 6:
      if (!r.listA) FrontBox(2290, 1);
      else ShowCharScreenPage(listB ? 7 : 8);
      break;
    case 7:
      if (!r.listB) FrontBox(2286, 1);
      else ShowCharScreenPage(8);
      break;
    case 8:
      if (ValidateCharacterName()) SendCreateCharacter();
      break;
    default: break;
  }
}

// ---- Choices -------------------------------------------------------------------------------

void CHXO_Game::SelectCreationOption(int32_t n) {
  if (m_nCreationPage == 0) {
    ShowCharSlot(n);
    return;
  }
  if (!m_pCreation || !m_pCreationData || n < 1) return;
  CharCreationRecord& r = *m_pCreation;
  const NewCharData& d = *m_pCreationData;
  // `k` is the entry number, also counted from 1: row 3 of a list scrolled by 2 is entry 5, at
  // index 4 of the data.
  const int32_t k = n + m_nCreationScroll;
  // Choosing the entry already chosen clears it, and 0 means no choice.
  auto toggle = [](uint8_t& choice, int32_t entry) { choice = choice == entry ? 0 : static_cast<uint8_t>(entry); };
  switch (m_nCreationPage) {
    case 2:
      if (k > r.lengths[kListTemplates] + 1) return;
      // One row more than there are templates is allowed: with five templates, entry 6 is the row
      // for none.
      if (k == r.lengths[kListTemplates] + 1)
        r.templ = 0;  // the row for no template
      else
        toggle(r.templ, k);
      if (r.templ) {
        r.hint = d.templates[1][r.templ - 1];
        // Only the choice is stored here. The attributes, class, options and list A follow when
        // OnTemplateData receives the answer.
        RequestCharacterTemplate(r.templ);
      } else {
        r.hint = 2300;
        // Without a template the choices return to their starting values. Holding Shift skips
        // that, so the values a template filled in stay as a base for changes; the high bit of the
        // key state means the key is down.
        if (!(platform::GetAsyncKeyState(platform::VK_SHIFT) & 0x8000)) ApplyCreationPreset(0);
      }
      break;
    case 4:
      // A chosen template fixes the class, so clicks on it are ignored; the options below follow
      // the same rule.
      if (r.templ || k > r.lengths[kListClasses]) return;
      toggle(r.klass, k);
      r.hint = d.classes[1][k - 1];
      r.pose = r.klass ? d.classPose[r.klass - 1] : 0;
      r.weapons = r.klass ? d.classWeapons[r.klass - 1] : 0;
      RefreshPreviewAttachments();
      break;
    case 5: {
      if (r.templ || k > r.lengths[kListOptions]) return;
      bool removed = false;
      // The options are a set kept in places, with 0 for a free one. A click first tries to remove
      // the entry, which may leave a gap: 3, 7, 9 without 7 becomes 3, 0, 9.
      for (uint8_t& place : r.options)
        if (place == k) {
          place = 0;
          removed = true;
        }
      // A new option takes the first free place. When enough are chosen already, the click adds
      // nothing and the description stays as it was.
      if (!removed && r.OptionCount() < CharCreationRecord::kChosenOptions) {
        for (uint8_t& place : r.options)
          if (place == 0) {
            place = static_cast<uint8_t>(k);
            break;
          }
        r.hint = d.options[1][k - 1];
      }
      break;
    }
    case 6:
      if (k > r.lengths[kListA]) return;
      toggle(r.listA, k);
      r.hint = d.listA[1][k - 1];
      break;
    case 7:
      if (k > r.lengths[kListB]) return;
      toggle(r.listB, k);
      r.hint = d.listB[1][k - 1];
      break;
    default: return;
  }
  RefreshCreationList();
  SetCreationText();
}

void CHXO_Game::StepCreationSelection(int32_t up) {
  const int32_t kind = CreationListKind();
  if (!m_pCreation || kind < 0) return;
  const int32_t rows = kind == kListB ? 7 : 14;
  // The last scroll position still fills the rows: twenty classes in 14 rows scroll from 0 to 6,
  // and ten classes would give -4, which becomes 0.
  int32_t most = m_pCreation->lengths[kind] - rows;
  if (most < 0) most = 0;
  if (up) {
    if (m_nCreationScroll > 0) --m_nCreationScroll;
  } else if (m_nCreationScroll < most) {
    ++m_nCreationScroll;
  }
  RefreshCreationList();
}

// Raising an attribute takes one point and lowering it returns one, so points plus attributes keep
// the same sum. The data's second and third values for the attribute are its lower and upper
// limits.
void CHXO_Game::StepCreationAttribute(int32_t attribute, int32_t raise) {
  if (!m_pCreation || !m_pCreationData || attribute < 1 || attribute > 5) return;
  CharCreationRecord& r = *m_pCreation;
  if (r.templ) return;
  const int a = attribute - 1;
  const uint8_t minimum = m_pCreationData->attributes[a][1];
  const uint8_t maximum = m_pCreationData->attributes[a][2];
  if (raise) {
    if (r.points > 0 && r.attributes[a] < maximum) {
      ++r.attributes[a];
      --r.points;
    }
  } else if (r.attributes[a] > minimum) {
    --r.attributes[a];
    ++r.points;
  }
  // Attributes 1 to 5 have the descriptions 88 to 92, shown even when a limit stopped the step.
  r.hint = 87u + static_cast<uint32_t>(attribute);
  RefreshCreationStats();
  SetCreationText();
}

void CHXO_Game::SetCreationChoice(int32_t n) {
  if (!m_pCreation || n < 1 || n > 5) return;
  m_pCreation->hint = 87u + static_cast<uint32_t>(n);
  SetCreationText();
}

// Shows the description of row `n` without choosing it. The row for no template lies one past the
// list and is turned away by the length check, as it has no description to index.
void CHXO_Game::StepCreationChoice(int32_t n) {
  const int32_t kind = CreationListKind();
  if (!m_pCreation || !m_pCreationData || kind < 0 || n < 1) return;
  const int32_t k = n + m_nCreationScroll;
  if (k > m_pCreation->lengths[kind]) return;
  const NewCharData& d = *m_pCreationData;
  // The order must match the list kinds, since `kind` is the index.
  const uint32_t* descriptions[5] = {d.listB[1], d.classes[1], d.options[1], d.templates[1], d.listA[1]};
  m_pCreation->hint = descriptions[kind][k - 1];
  SetCreationText();
}

void CHXO_Game::RefreshCreationList() {
  const int32_t kind = CreationListKind();
  if (!m_pCreation || !m_pCreationData || kind < 0) return;
  const CharCreationRecord& r = *m_pCreation;
  const NewCharData& d = *m_pCreationData;
  const uint32_t* names[5] = {d.listB[0], d.classes[0], d.options[0], d.templates[0], d.listA[0]};
  const int32_t rows = kind == kListB ? 7 : 14;
  // All visible rows are written, also those past the end of the list, so that no text of a longer
  // list remains.
  for (int32_t row = 0; row < rows; ++row) {
    const int32_t entry = m_nCreationScroll + row + 1;
    char16_t text[256];
    int length = 0;
    int32_t marked = 0;
    if (entry <= r.lengths[kind]) {
      length = m_pSteps->GetText(names[kind][entry - 1], text, 256, 0, nullptr);
      switch (kind) {
        case kListB: marked = r.listB == entry; break;
        case kListClasses: marked = r.klass == entry; break;
        case kListTemplates: marked = r.templ == entry; break;
        case kListA: marked = r.listA == entry; break;
        default:
          // Options can hold several entries, so a row is marked when any place holds it.
          for (uint8_t place : r.options) marked |= place == entry;
          break;
      }
    } else if (kind == kListTemplates && entry == r.lengths[kind] + 1) {
      length = m_pSteps->GetText(2285, text, 256, 0, nullptr);
      marked = r.templ == 0;
    }
    // A text that could not be had has a length of 0 or less. The row is then emptied, as the
    // buffer holds nothing usable.
    if (kind == kListB)
      m_pFrontUi->SetCreationRow7(row, length > 0 ? text : nullptr, length > 0 ? length : 0, marked);
    else
      m_pFrontUi->SetCreationRow(row, length > 0 ? text : nullptr, length > 0 ? length : 0, marked);
  }
  static constexpr uint32_t kHints[5] = {97, 94, 95, 93, 96};
  m_pCreation->hint2 = kHints[kind];
  m_pCreation->hint2Arg = 0;
  SetCreationHint();
  if (kind == kListB) WidgetText(125, 2286, 0xFFFFFFFFu);
  EmptyOtherCreationLists(*m_pFrontUi, kind);
}

// ---- Appearance ----------------------------------------------------------------------------

void CHXO_Game::StepHead(int32_t next) {
  if (!m_pCreation) return;
  Appearance a = UnpackAppearance(m_pCreation->appearance);
  const PCType* type = m_pPreviews->TypeOf(a.type);
  if (!type || type->head.empty()) return;
  const uint32_t heads = static_cast<uint32_t>(type->head.size());
  // The count comes from the head on the shown preview. Without a preview it is taken as 1, so a
  // step forward goes straight to the next head.
  const uint32_t sets = m_pCreation->preview ? m_pCreation->preview->MaterialSetCount(1) : 1;
  if (next) {
    if (a.headMaterial + 1 < sets) {
      ++a.headMaterial;
    } else {
      a.headMaterial = 0;
      a.head = (a.head + 1) % heads;
    }
  } else if (a.headMaterial > 0) {
    --a.headMaterial;
  } else {
    // The count is added before subtracting because the numbers are unsigned: with four heads, 0
    // becomes (0 + 4 - 1) % 4 = 3. The probe below is built just to learn how many material sets
    // that head has.
    a.head = (a.head + heads - 1) % heads;
    // The previous head's last material set.
    std::unique_ptr<IHXO_PreviewModel> probe = RebuildPreviewModel(PackAppearance(a));
    const uint32_t count = probe ? probe->MaterialSetCount(1) : 1;
    a.headMaterial = count ? count - 1 : 0;
  }
  m_pCreation->appearance = PackAppearance(a);
  // The appearance is stored first and the model built from it. It is a new model, so the class's
  // weapons and pose have to be applied to it again.
  m_pCreation->preview = RebuildPreviewModel(m_pCreation->appearance);
  RefreshPreviewAttachments();
}

void CHXO_Game::StepHair(int32_t next) {
  if (!m_pCreation) return;
  Appearance a = UnpackAppearance(m_pCreation->appearance);
  const PCType* type = m_pPreviews->TypeOf(a.type);
  if (!type || type->hair.empty()) return;
  const uint32_t count = static_cast<uint32_t>(type->hair.size());
  Appearance stepped = a;
  stepped.hair = next ? (a.hair + 1) % count : (a.hair + count - 1) % count;
  // The new hair is tried on a separate model, so a hair that fails to load leaves the record and
  // the shown preview untouched.
  std::unique_ptr<IHXO_PreviewModel> probe = m_pPreviews->Create();
  const bool loads = probe && probe->LoadHairModel(type->hair[stepped.hair].text);
  if (!loads && stepped.hair != 0) return;  // the new hair does not load: the step is dropped
  const uint32_t sets = loads ? probe->MaterialSetCount(2) : 0;
  // The hair's material carries over when the new hair has that many sets: set 2 stays with three
  // sets and becomes 0 with two. Hair 0 takes set 0 in any case, also when its model did not load.
  if (stepped.hair == 0 || stepped.hairMaterial >= sets) stepped.hairMaterial = 0;
  m_pCreation->appearance = PackAppearance(stepped);
  m_pCreation->preview = RebuildPreviewModel(m_pCreation->appearance);
  RefreshPreviewAttachments();
}

// Steps round the material sets of the current hair, which is part 2 of the preview model.
void CHXO_Game::StepAppearanceList(int32_t next) {
  if (!m_pCreation || !m_pCreation->preview) return;
  Appearance a = UnpackAppearance(m_pCreation->appearance);
  const uint32_t sets = m_pCreation->preview->MaterialSetCount(2);
  // No sets means nothing to step through, and would make the modulo below divide by zero.
  if (sets == 0) return;
  a.hairMaterial = next ? (a.hairMaterial + 1) % sets : (a.hairMaterial + sets - 1) % sets;
  m_pCreation->appearance = PackAppearance(a);
  m_pCreation->preview = RebuildPreviewModel(m_pCreation->appearance);
  RefreshPreviewAttachments();
}

// Does for the body, part 0 of the model, what StepAppearanceList does for the hair: with three
// sets, back from 0 gives 2.
void CHXO_Game::StepAppearanceField(int32_t next) {
  if (!m_pCreation || !m_pCreation->preview) return;
  Appearance a = UnpackAppearance(m_pCreation->appearance);
  const uint32_t sets = m_pCreation->preview->MaterialSetCount(0);
  if (sets == 0) return;
  a.bodyMaterial = next ? (a.bodyMaterial + 1) % sets : (a.bodyMaterial + sets - 1) % sets;
  m_pCreation->appearance = PackAppearance(a);
  m_pCreation->preview = RebuildPreviewModel(m_pCreation->appearance);
  RefreshPreviewAttachments();
}

// `k` counts from 0 while the data records are asked for from 1, hence k + 1. Only the low four
// bits of the model id are kept for the type, and the six defaults are not in the order of the
// fields.
uint32_t PresetAppearance(const CHXO_Data& data, int32_t k) {
  const CharTypeData& looks = data.CharType(k + 1);
  Appearance a{};
  a.type = static_cast<uint32_t>(data.CharModel(k + 1).modelId) & 0xF;
  a.head = static_cast<uint32_t>(looks.defaults[0]);
  a.body = static_cast<uint32_t>(looks.defaults[1]);
  a.hair = static_cast<uint32_t>(looks.defaults[2]);
  a.headMaterial = static_cast<uint32_t>(looks.defaults[3]);
  a.bodyMaterial = static_cast<uint32_t>(looks.defaults[4]);
  a.hairMaterial = static_cast<uint32_t>(looks.defaults[5]);
  return PackAppearance(a);
}

void CHXO_Game::ApplySelectedPreset() {
  if (!m_pCreation) return;
  // A negative selection means that no look has been chosen on the carousel, so there is no preset
  // to read.
  if (m_pCreation->carouselSelection < 0) {
    FrontBox(kNoLookText, 1);
    return;
  }
  m_pCreation->appearance = PresetAppearance(m_Data, m_pCreation->carouselSelection);
  ShowCharScreenPage(1);
  SetCreationText();
  SetCharScreenCamera(0, 0);
  m_pCreation->preview = RebuildPreviewModel(m_pCreation->appearance);
  // The preview counts as shown only if the model could be built.
  m_pCreation->previewShown = m_pCreation->preview ? 1 : 0;
  RefreshPreviewAttachments();
}

// Puts points and attributes back to their starting values and clears template, class, options and
// both lists. The look changes only when `withLooks` is set; going back from the template page
// passes 0 to keep it.
void CHXO_Game::ApplyCreationPreset(int32_t withLooks) {
  if (!m_pCreation) return;
  CharCreationRecord& r = *m_pCreation;
  r.points = r.initialPoints;
  std::memcpy(r.attributes, r.initialAttributes, sizeof r.attributes);
  r.klass = r.listA = r.listB = r.templ = 0;
  r.pose = r.weapons = 0;
  std::memset(r.options, 0, sizeof r.options);
  RefreshCreationStats();
  if (withLooks) {
    if (r.carouselSelection >= 0) {
      r.appearance = PresetAppearance(m_Data, r.carouselSelection);
    } else {
      // With nothing chosen on the carousel the look is all zeros except for hair 1.
      Appearance a{};
      a.hair = 1;
      r.appearance = PackAppearance(a);
    }
    r.preview = RebuildPreviewModel(r.appearance);
    r.previewShown = r.preview ? 1 : 0;
  }
  // The class's weapons and pose go with the class.
  RefreshPreviewAttachments();
}

// ---- Name and request ---------------------------------------------------------------------

int CHXO_Game::ValidateCharacterName() {
  if (!m_pCreation) return 0;
  CharCreationRecord& r = *m_pCreation;
  // The box is read into the record before the check, so the name that was checked is the one
  // SendCreateCharacter puts in the request.
  ReadNameEntry(*m_pFrontUi, r);
  // The result is 0 for an accepted name, otherwise the number of the text that says why it was
  // refused.
  const uint32_t refusal = CheckCharacterName(r.name, r.nameLength);
  if (refusal == 1356)
    m_pFrontUi->ShowMessageBox2(1, 1356, 3, 0, 1);
  else if (refusal)
    FrontBox(refusal, 1);
  return refusal == 0 ? 1 : 0;
}

// Sends the record as it stands, so the name must have passed ValidateCharacterName first. The
// record is kept until the answer: OnCharGenOk drops it and OnCharGenFail leaves it for another
// try.
void CHXO_Game::SendCreateCharacter() {
  if (!m_pCreation || !m_pCreationData) return;
  uint8_t payload[kCreateCharSize];
  BuildCreateCharacter(*m_pCreation, *m_pCreationData, m_Front.selectedSlot, payload);
  SendRequest(MSG_CREATE_CHAR, payload, kCreateCharSize, 0);
  if (m_nSendLog) LogLine("CLIENT:: Sent new char data\n");
  FrontBox(60, 0);
  // Lets the next frame skip the pacing, so the box appears without waiting.
  m_GameRenderer.RequestRedraw();
}

// ---- Texts -------------------------------------------------------------------------------

void CHXO_Game::SetCreationText() {
  if (!m_pCreation) return;
  char16_t text[512];
  // Hint 0 means no description and empties the text, as does a text that cannot be had.
  const int length = m_pCreation->hint ? m_pSteps->GetText(m_pCreation->hint, text, 512, 0, nullptr) : 0;
  m_pFrontUi->SetCreationText(length > 0 ? text : nullptr, length > 0 ? length : 0);
}

void CHXO_Game::SetCreationHint() {
  if (!m_pCreation) return;
  char16_t text[512];
  const uint32_t arg = m_pCreation->hint2Arg;
  // Unlike the description, this line takes one argument, which RefreshCreationStats uses for the
  // points left.
  const int length = m_pCreation->hint2 ? m_pSteps->GetText(m_pCreation->hint2, text, 512, 1, &arg) : 0;
  m_pFrontUi->SetCreationHint(length > 0 ? text : nullptr, length > 0 ? length : 0);
}

void CHXO_Game::RefreshCreationStats() {
  if (!m_pCreation) return;
  const CharCreationRecord& r = *m_pCreation;
  // The first value is the points, then come the attributes. The second and third attributes
  // change places here, so widget 3 shows attributes[2] and widget 4 shows attributes[1]; keep
  // this order when adding a value.
  const int32_t values[6] = {r.points, r.attributes[0], r.attributes[2], r.attributes[1], r.attributes[3], r.attributes[4]};
  for (int32_t i = 0; i < 6; ++i) m_pFrontUi->SetCreationStat(i + 1, values[i]);
  // The points left are the attribute page's line; the other pages keep their own.
  if (m_nCreationPage != 3) return;
  m_pCreation->hint2 = 1366;
  m_pCreation->hint2Arg = r.points;
  SetCreationHint();
}

void CHXO_Game::RefocusNameEntry() {
  if (m_pCreation && m_nCreationPage == 8) m_pFrontUi->SetFocus(114);
}

void CHXO_Game::FocusNameEntry() {
  if (!m_pCreation) return;
  m_pFrontUi->SetCreationText(nullptr, 0);
  WidgetText(113, 98, 0xFFFFFFFFu);
  // The box is filled from the record, so a name that ShowCharScreenPage saved on leaving the page
  // is there again on return.
  m_pFrontUi->SetWidgetTextColour(114, m_pCreation->name, m_pCreation->nameLength, 0xFFFFFFFFu);
  m_pFrontUi->SetFocus(114);
}
