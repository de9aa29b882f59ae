/*
 * Passes the interface event handler's calls on to the game core, its dialog response, its event
 * queue and, when there is one, the network protocol. The object holds a reference to the game,
 * which must outlive it, and one piece of state of its own, the window settings.
 * TakeWindowSettings fills these from the configuration and PutWindowSettings copies them back, so
 * the first has to run before the second, or the configuration is overwritten with the object's
 * initial values. Negative argument counts and filter tabs are caught here, before they are made
 * unsigned.
 */
#include "client/game/GameUIOps.h"

#include "client/game/Game.h"

int32_t CHXO_GameUIOps::GetScreenWidth() { return m_Game.Engine().Settings().width; }
int32_t CHXO_GameUIOps::GetScreenHeight() { return m_Game.Engine().Settings().height; }
int32_t CHXO_GameUIOps::IsLeftButtonDown() { return m_Game.m_bLeftDown; }
void CHXO_GameUIOps::GetCursorPosition(int32_t& x, int32_t& y) {
  // The forwarder writes through int pointers while the interface hands in int32_t references, so
  // the values pass through locals; these start at 0 in case nothing is written.
  int cx = 0, cy = 0;
  m_Game.Engine().InputForwarder().GetCursorPos(&cx, &cy);
  x = cx;
  y = cy;
}
void CHXO_GameUIOps::GetPrevCursorPosition(int32_t& x, int32_t& y) {
  x = m_Game.m_nLastCursorX;
  y = m_Game.m_nLastCursorY;
}
void CHXO_GameUIOps::GetWindowMargins(int32_t& x, int32_t& y) {
  x = m_Game.Data().m_Config.windowOffset[0];
  y = m_Game.Data().m_Config.windowOffset[1];
}

int32_t CHXO_GameUIOps::GetText(uint32_t id, char16_t* buffer, int32_t capacity, int32_t argCount, const uint32_t* args) {
  // A negative count is taken as no arguments. Cast directly, -1 would become 4294967295 and claim
  // that many entries in args.
  return m_Game.GameText(id, buffer, capacity, argCount < 0 ? 0u : static_cast<uint32_t>(argCount), args);
}

int32_t CHXO_GameUIOps::IsValidLoginText(const char* account, const char* password) {
  return CHXO_Game::IsValidLoginText(account, password);
}
void CHXO_GameUIOps::KeepAccountName(const char* account) {
  char* kept = m_Game.Data().m_Config.keptAccount;
  // Emptied before the check, so an account that may not be kept leaves an empty name and not the
  // one kept earlier.
  kept[0] = '\0';
  // The size is taken from the GameConfig field because `kept` is a pointer, whose own sizeof
  // would give the pointer's size and not the buffer's.
  if (CHXO_Data::IsKeepableAccount(account)) platform::StrCopy(kept, sizeof(GameConfig::keptAccount), account);
}
// Hands out the configuration's own buffer, not a copy: the next KeepAccountName changes the text
// behind the pointer.
const char* CHXO_GameUIOps::KeptAccountName() { return m_Game.Data().m_Config.keptAccount; }
int32_t CHXO_GameUIOps::Login(const char* account, const char* password) { return m_Game.Login(account, password); }
void CHXO_GameUIOps::Logout(int32_t restart) { m_Game.Logout(restart); }
void CHXO_GameUIOps::CancelLogin() { m_Game.CancelLogin(); }
int32_t CHXO_GameUIOps::SelectWorld() { return m_Game.SelectWorld(); }
void CHXO_GameUIOps::SelectWorldRow(int32_t row) { m_Game.SelectWorldRow(row); }
void CHXO_GameUIOps::PageWorldList(int32_t up) { m_Game.PageWorldList(up); }
int32_t CHXO_GameUIOps::RequestDeleteCharacter() { return m_Game.RequestDeleteCharacter(); }
void CHXO_GameUIOps::SetCharScreenCamera(int32_t toggle, int32_t zoomed) { m_Game.SetCharScreenCamera(toggle, zoomed); }
void CHXO_GameUIOps::SelectCreationOption(int32_t option) { m_Game.SelectCreationOption(option); }
void CHXO_GameUIOps::StepCreationChoice(int32_t option) { m_Game.StepCreationChoice(option); }
void CHXO_GameUIOps::StepCreationSelection(int32_t up) { m_Game.StepCreationSelection(up); }
void CHXO_GameUIOps::ConfirmCharScreenPage(int32_t forward) { m_Game.ConfirmCharScreenPage(forward); }
// The interface has one handler for each attribute, while the game has one operation that takes
// the number. These five supply 1 to 5, so the number must match the method's name.
void CHXO_GameUIOps::StepCreationAttribute1(int32_t up) { m_Game.StepCreationAttribute(1, up); }
void CHXO_GameUIOps::StepCreationAttribute2(int32_t up) { m_Game.StepCreationAttribute(2, up); }
void CHXO_GameUIOps::StepCreationAttribute3(int32_t up) { m_Game.StepCreationAttribute(3, up); }
void CHXO_GameUIOps::StepCreationAttribute4(int32_t up) { m_Game.StepCreationAttribute(4, up); }
void CHXO_GameUIOps::StepCreationAttribute5(int32_t up) { m_Game.StepCreationAttribute(5, up); }
void CHXO_GameUIOps::SetCreationChoice(int32_t attribute) { m_Game.SetCreationChoice(attribute); }
void CHXO_GameUIOps::ApplyCreationPreset(int32_t preset) { m_Game.ApplyCreationPreset(preset); }
void CHXO_GameUIOps::StepAppearanceList(int32_t up) { m_Game.StepAppearanceList(up); }
void CHXO_GameUIOps::StepHead(int32_t up) { m_Game.StepHead(up); }
void CHXO_GameUIOps::StepAppearanceField(int32_t up) { m_Game.StepAppearanceField(up); }
void CHXO_GameUIOps::StepHair(int32_t up) { m_Game.StepHair(up); }
void CHXO_GameUIOps::LoadCreationPreview() { m_Game.LoadCreationPreview(); }
void CHXO_GameUIOps::ShowCharScreenPage(int32_t page) { m_Game.ShowCharScreenPage(page); }
void CHXO_GameUIOps::ApplySelectedPreset() { m_Game.ApplySelectedPreset(); }
void CHXO_GameUIOps::StepPreviewAction(int32_t up) { m_Game.StepPreviewAction(up); }
void CHXO_GameUIOps::PickCreationPreview(int32_t x, int32_t y) { m_Game.PickCreationPreview(x, y); }
void CHXO_GameUIOps::RefocusNameEntry() { m_Game.RefocusNameEntry(); }

void CHXO_GameUIOps::Accept() { m_Game.DialogResponse().Accept(); }
void CHXO_GameUIOps::Decline() { m_Game.DialogResponse().Decline(); }
// Clears just the bits set in the argument and leaves the others: flags 7 with bits 5 become 2.
void CHXO_GameUIOps::ClearDialogResponseFlags(uint32_t bits) { m_Game.DialogResponse().m_dwBoxFlags &= ~bits; }
int32_t CHXO_GameUIOps::QuestionNamesSlot() { return m_Game.DialogResponse().NamesSlot() ? 1 : 0; }

// The interface supplies only a kind and one value; the queue's two remaining arguments are always
// 0 for events posted from here.
void CHXO_GameUIOps::PostGameEvent(uint32_t kind, uint32_t value) { m_Game.EventQueue().Post(kind, value, 0, 0); }
void CHXO_GameUIOps::UpdateLagIndicator() { m_Game.UpdateLagIndicator(); }
// Reads the cursor at the time of the call. PickMapMarkerAt reaches the same game operation with a
// position given by the caller.
void CHXO_GameUIOps::PickMapMarker(int32_t mode) {
  int32_t x = 0, y = 0;
  GetCursorPosition(x, y);
  m_Game.PickMapMarker(mode, x, y);
}

void CHXO_GameUIOps::SetChatInputPrompt(int32_t on) { m_Game.SetChatInputPrompt(on); }
void CHXO_GameUIOps::BuildPopupMenu(int32_t kind, int32_t show) { m_Game.BuildPopupMenu(kind, show); }
void CHXO_GameUIOps::RefillChatWindow(int32_t tab) { m_Game.RefillChatWindow(tab); }
void CHXO_GameUIOps::OpenChatFilters(int32_t tab) {
  // A negative tab is ignored; made unsigned, -1 would reach the game as 4294967295. There is no
  // upper limit here, unlike in SendChatFilters.
  if (tab >= 0) m_Game.OpenChatFilters(static_cast<uint32_t>(tab));
}
void CHXO_GameUIOps::InsertEntityName(uint32_t entity, int32_t clear, int32_t blank) {
  m_Game.InsertEntityName(entity, clear, blank);
}

void CHXO_GameUIOps::SuppressWorldClick() { m_Game.SuppressWorldClick(); }
void CHXO_GameUIOps::SetTextEntryActive() { m_Game.SetTextEntryActive(); }
void CHXO_GameUIOps::CycleChatLayout(int32_t next) { m_Game.CycleChatLayout(next); }
void CHXO_GameUIOps::SendChatFilters(int32_t tab) {
  // Only tabs 0 to 5 are sent. Any other tab, or a game without a protocol, makes the call do
  // nothing, and the caller is not told.
  if (IHXO_Protocol* protocol = m_Game.Protocol(); protocol && tab >= 0 && tab < 6)
    protocol->SendChatFilters(static_cast<uint32_t>(tab));
}
void CHXO_GameUIOps::SendDialogResponse(uint16_t response) {
  if (IHXO_Protocol* protocol = m_Game.Protocol()) protocol->SendDialogResponse(response);
}

// Copies the player's layout out of the configuration. Each group's positions are flattened from
// [layout][axis] to layout * 2 + axis, so layout 1, axis 0 lands at index 2. PutWindowSettings
// must use the same formula.
void CHXO_GameUIOps::TakeWindowSettings(const GameConfig& config) {
  HXO_UIWindowSettings& w = m_WindowSettings;
  // Stops at the smaller of the two group counts, so neither array is overrun if they differ;
  // interface groups beyond that keep what they had.
  for (int32_t g = 0; g < HXO_UIWindowSettings::kGroups && g < static_cast<int32_t>(GameConfig::kWindowGroups); ++g)
    for (int32_t layout = 0; layout < 2; ++layout)
      for (int32_t axis = 0; axis < 2; ++axis) w.positions[g][layout * 2 + axis] = config.windowPos[g][layout][axis];
  // Any non-zero flag becomes 1. The order of the five slots is shared with PutWindowSettings:
  // changing one side alone would swap windows when the settings are saved.
  w.systemMsgOpen = config.windowOpen[0] ? 1 : 0;
  w.chatOpen = config.windowOpen[1] ? 1 : 0;
  w.hotbarOpen = config.windowOpen[2] ? 1 : 0;
  w.window0Open = config.windowOpen[3] ? 1 : 0;
  w.radarOpen = config.windowOpen[4] ? 1 : 0;
}

// The reverse of TakeWindowSettings, to be called before the configuration is written. It changes
// only the positions and the five open flags, and leaves the configuration's other fields alone.
void CHXO_GameUIOps::PutWindowSettings(GameConfig& config) const {
  const HXO_UIWindowSettings& w = m_WindowSettings;
  for (int32_t g = 0; g < HXO_UIWindowSettings::kGroups && g < static_cast<int32_t>(GameConfig::kWindowGroups); ++g)
    for (int32_t layout = 0; layout < 2; ++layout)
      for (int32_t axis = 0; axis < 2; ++axis) config.windowPos[g][layout][axis] = w.positions[g][layout * 2 + axis];
  // The flags are stored as they are, without the reduction to 0 or 1 done on the way in, which is
  // applied again at the next TakeWindowSettings.
  config.windowOpen[0] = static_cast<int32_t>(w.systemMsgOpen);
  config.windowOpen[1] = static_cast<int32_t>(w.chatOpen);
  config.windowOpen[2] = static_cast<int32_t>(w.hotbarOpen);
  config.windowOpen[3] = static_cast<int32_t>(w.window0Open);
  config.windowOpen[4] = static_cast<int32_t>(w.radarOpen);
}
