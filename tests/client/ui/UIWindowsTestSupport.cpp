/*
 * Supplies the widget tree, flash recorder and modifier keys for the window tests. The fixture's
 * SetUp puts a recording handler in place, connects it to the game double and the simulated keys,
 * attaches the enlarged tree and then empties the logs. A test therefore starts with a reset
 * interface and sees just the calls and flashes it causes itself.
 */
#include "tests/client/ui/UIWindowsTestSupport.h"

#include "platform/window/Window.h"

namespace hx::test {

using hx::data::UiProject;

namespace {

// Both ends are included.
struct IdRange {
  int32_t first, last;
};

}  // namespace

// Ids already in the base project keep their records, and the first kind added for an id wins.
// That makes the order below matter: the specific kinds come first and the broad button ranges
// last.
UiProject WindowsProject() {
  UiProject p = GameProject();
  std::set<int32_t> have;
  for (const hx::data::UiRecord& r : p.records) have.insert(r.header.id);
  auto add = [&](uint32_t kind, int32_t id) {
    if (!have.insert(id).second) return;
    // Cells are 24 by 22 units, 25 to a row and 20 rows, so positions repeat every 500 ids. Id 772
    // lands at column 22, row 10, which is x 528, y 220.
    const float x = static_cast<float>((id % 25) * 24);
    const float y = static_cast<float>(((id / 25) % 20) * 22);
    if (kind == 8) p.records.push_back(UiWidget(kind, id, x, y, x + 299, y + 19));
    else if (kind == 10) p.records.push_back(UiWidget(kind, id, x, y, x + 299, y + 99));
    else p.records.push_back(UiWidget(kind, id, x, y, x + 19, y + 19));
  };
  for (int32_t id : {695, 768, 632, 643, 654, 735, 746, 757, 916, 934, 927, 1230, 911, 875, 880, 1152, 947, 775, 816,
                     1244, 1160, 891})
    add(0, id);
  for (int32_t id : {151, 155, 336, 337, 338, 624, 625, 631, 1128, 1129, 1132, 1133, 1136, 1137, 1140, 1141, 1144, 1145})
    add(2, id);
  for (int32_t id : {202, 203, 204, 205, 230, 231, 232}) add(5, id);
  // Text boxes: the chat channel's label, the character sheet's values.
  for (int32_t id : {772, 821, 912, 915, 84}) add(8, id);
  for (int32_t id = 254; id <= 280; ++id) add(8, id);
  add(10, 824);
  // These ranges also cover ids added above, such as panel 695 and text boxes 254 to 280; add
  // skips those, so they don't turn into buttons.
  static constexpr IdRange kButtons[] = {{0, 5},      {6, 41},      {100, 135},   {137, 187},   {249, 338},
                                         {339, 380},  {381, 631},   {632, 767},   {768, 774},   {775, 804},
                                         {816, 827},  {875, 884},   {891, 902},   {911, 944},   {947, 993},
                                         {994, 1032}, {1074, 1112}, {1116, 1145}, {1146, 1155}, {1160, 1179},
                                         {1188, 1262}};
  for (const IdRange& r : kButtons)
    for (int32_t id = r.first; id <= r.last; ++id) add(1, id);
  // An unnamed panel, as the look drawn behind a text box.
  p.records.push_back(UiWidget(0, -1, 600, 0, 619, 19));
  // The information reader lights the line under the pointer, so that a chosen line is known.
  for (hx::data::UiRecord& r : p.records)
    if (r.header.id == 670) r.text.hoverMode = 0;
  return p;
}

// The request is logged before the real handler runs. The duration is left out of the entry, and
// flashedIds keeps an id even after its flash is stopped.
void FlashRecordingUI::FlashWidget(uint32_t id, int32_t on, uint32_t durationMs, uint32_t colour) {
  flashes.push_back("Flash " + std::to_string(id) + " " + std::to_string(on) + " " + std::to_string(colour));
  flashedIds.insert(id);
  CHXO_UIEvent::FlashWidget(id, on, durationMs, colour);
}

int32_t HeldKeys::shift = 0;
int32_t HeldKeys::alt = 0;

// A held key is reported by the high bit, as in the Windows key state calls, which makes the
// 16-bit result negative.
int16_t HeldKeys::State(int virtualKey) {
  const bool down = (virtualKey == static_cast<int>(platform::VK_SHIFT) && shift) ||
                    (virtualKey == static_cast<int>(platform::VK_MENU) && alt);
  return down ? static_cast<int16_t>(0x8000) : 0;
}

void UIWindowsFixture::SetUp() {
  UIEventFixture::SetUp();
  auto recording = std::make_unique<FlashRecordingUI>();
  // A borrowed pointer: ui owns the handler, so flashUi is valid just as long as ui holds this
  // object.
  flashUi = recording.get();
  ui = std::move(recording);
  ui->SetGame(&game);
  ui->SetKeyStateSource(&HeldKeys::State);
  Attach(WindowsProject());
  ui->ResetGameUI();
  // Clearing comes last because attaching and resetting may leave entries of their own.
  game.ClearCalls();
  flashUi->flashes.clear();
  flashUi->flashedIds.clear();
}

}  // namespace hx::test
