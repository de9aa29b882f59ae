// The game's side of the panel, item, list, option and tool-window handlers and of the
// server's window commands: the game core's operations and the protocol's requests.
#include "client/game/Game.h"
#include "client/seams/GameRequests.h"
#include "client/game/GameUIOps.h"
#include "client/seams/ProtocolSeam.h"

namespace {

// The interface declares these handlers with int32_t parameters only, while many game and protocol
// calls take unsigned ones. The cast keeps the bit pattern and checks nothing: -1 becomes
// 0xFFFFFFFF.
uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
// Keeps the low 16 bits only, so 65537 becomes 1 and -1 becomes 65535. Callers must pass a value
// that already fits.
uint16_t U16(int32_t v) { return static_cast<uint16_t>(v); }

}  // namespace

// Hooks the interface calls on hovers, panel and merchant changes; the game does nothing with them.
void CHXO_GameUIOps::EmptyUIHook(int32_t, int32_t) {}
// Hover and merchant changes: the interface redraws itself; no game state follows from them.
void CHXO_GameUIOps::HoverHook(int32_t) {}
// A merchant change: the store window redraws from its own list; nothing else follows.
void CHXO_GameUIOps::MerchantNoOp(int32_t) {}

// ---- Requests through the protocol
#define HX_SEND(Call) \
  do {                \
    if (IHXO_Protocol* p = m_Game.Protocol()) p->Call; \
  } while (0)
// The same pattern as HX_SEND, on the separate request interface. The call is pasted in after the
// pointer test, so its arguments are not evaluated when there is no interface, and the request is
// dropped without a word. The do/while (0) makes the whole a single statement that needs its
// semicolon.
#define HX_REQUEST(Call) \
  do {                   \
    if (IHXO_GameRequests* r = m_Game.Requests()) r->Call; \
  } while (0)

// The name inside the macro is pasted after `p->`, so it calls the protocol's method of that name
// and does not recurse. The handlers below that use HX_SEND work the same way.
void CHXO_GameUIOps::SendCharAttributesRequest() { HX_SEND(SendCharAttributesRequest()); }
// The open and all flags are made unsigned, but the group passes on signed, so a negative group
// reaches the protocol unchanged.
void CHXO_GameUIOps::SendInventoryOpen(int32_t open, int32_t group, int32_t all) {
  HX_SEND(SendInventoryOpen(U(open), group, U(all)));
}
// Goes to the game and not through HX_SEND, so it runs even when there is no protocol.
void CHXO_GameUIOps::PutBackLiftedItem() { m_Game.PutBackLiftedItem(); }
// The skill, stance and power lists are asked for from a 16-bit index; a larger one would wrap and
// ask for the wrong part of the list.
void CHXO_GameUIOps::SendSkillListRequest(int32_t index) { HX_SEND(SendSkillListRequest(U16(index))); }
void CHXO_GameUIOps::SendStanceListRequest(int32_t index) { HX_SEND(SendStanceListRequest(U16(index))); }
void CHXO_GameUIOps::SendPowerListRequest(int32_t index) { HX_SEND(SendPowerListRequest(U16(index))); }
// This index is not narrowed, unlike those of the lists above: the full signed value is passed.
void CHXO_GameUIOps::SendStoryQuestRequest(int32_t index) { HX_SEND(SendStoryQuestRequest(index)); }
void CHXO_GameUIOps::SendQuestJournalRequest() { HX_SEND(SendQuestJournalRequest()); }
void CHXO_GameUIOps::SendWarDiaryRequest() { HX_SEND(SendWarDiaryRequest()); }
void CHXO_GameUIOps::SendPartyListRequest() { HX_SEND(SendPartyListRequest()); }
void CHXO_GameUIOps::SendRaiseAttribute(int32_t attribute) { HX_SEND(SendRaiseAttribute(U(attribute))); }
// The line is cut to 16 bits here, although SendStoryQuestRequest passes its index whole.
void CHXO_GameUIOps::SendStoryQuestInfoRequest(int32_t line) { HX_SEND(SendStoryQuestInfoRequest(U16(line))); }
void CHXO_GameUIOps::SendQuitTask() { HX_SEND(SendQuitTask()); }
// Two widths in one call: the index is cut to 16 bits, while `fresh` keeps all 32. The friend,
// brother and who lists below follow the same form.
void CHXO_GameUIOps::SendGuildAllyListRequest(int32_t index, int32_t fresh) {
  HX_SEND(SendGuildAllyListRequest(U16(index), U(fresh)));
}
void CHXO_GameUIOps::SendTradeAgree(int32_t flag) { HX_SEND(SendTradeAgree(U(flag))); }
void CHXO_GameUIOps::SendCancelGuard() { HX_SEND(SendCancelGuard()); }
void CHXO_GameUIOps::SendMerchantBuy() { HX_SEND(SendMerchantBuy()); }
void CHXO_GameUIOps::SendMerchantSell() { HX_SEND(SendMerchantSell()); }
void CHXO_GameUIOps::SendIdentify() { HX_SEND(SendIdentify()); }
void CHXO_GameUIOps::SendAppraise() { HX_SEND(SendAppraise()); }
// Merchant scrolling and row selection go to the protocol object, whereas the skill, power and
// stance lists are paged by the game. With no protocol, the merchant list therefore does not
// react.
void CHXO_GameUIOps::ScrollMerchantList(int32_t up, int32_t step) { HX_SEND(ScrollMerchantList(U(up), U(step))); }
void CHXO_GameUIOps::SelectMerchantSlot(int32_t row, int32_t flags) { HX_SEND(SelectMerchantSlot(U(row), U(flags))); }
// Has the same shape as the merchant pair above, but its own protocol methods, so a change to one
// list's handling does not carry over to the other.
void CHXO_GameUIOps::ScrollClanUpgradeList(int32_t up, int32_t step) {
  HX_SEND(ScrollClanUpgradeList(U(up), U(step)));
}
void CHXO_GameUIOps::SelectClanUpgradeSlot(int32_t row, int32_t flags) {
  HX_SEND(SelectClanUpgradeSlot(U(row), U(flags)));
}
void CHXO_GameUIOps::SendClanUpgradeSelected() { HX_SEND(SendClanUpgradeSelected()); }

// From here on the handlers use the request interface in place of the protocol. The two pointers
// are tested separately, so one group can work while the other does nothing.
void CHXO_GameUIOps::SendLeaveParty() { HX_REQUEST(SendLeaveParty()); }
void CHXO_GameUIOps::SendSidePocketsRequest() { HX_REQUEST(SendSidePocketsRequest()); }
void CHXO_GameUIOps::SendCloseMerchant() { HX_REQUEST(SendCloseMerchant()); }
// The set is passed with all 32 bits, unlike the list indexes below, which are cut to 16.
void CHXO_GameUIOps::SendAuctionListRequest(int32_t set) { HX_REQUEST(SendAuctionListRequest(U(set))); }
void CHXO_GameUIOps::SendFriendListRequest(int32_t index, int32_t fresh) {
  HX_REQUEST(SendFriendListRequest(U16(index), U(fresh)));
}
void CHXO_GameUIOps::SendBrotherListRequest(int32_t index, int32_t fresh) {
  HX_REQUEST(SendBrotherListRequest(U16(index), U(fresh)));
}
void CHXO_GameUIOps::SendWhoRequest(int32_t index, int32_t fresh) { HX_REQUEST(SendWhoRequest(U16(index), U(fresh))); }
#undef HX_SEND
#undef HX_REQUEST

// ---- The game core's panel state and operations
void CHXO_GameUIOps::CloseMerchantIfOpen() { m_Game.CloseMerchantIfOpen(); }
// From here on the calls go straight to the game, which is held by reference, so there is no null
// test and no case in which the call is dropped.
void CHXO_GameUIOps::RefreshCharacterInfo() { m_Game.RefreshCharacterInfo(); }
void CHXO_GameUIOps::RefreshCharacterSheet() { m_Game.RefreshCharacterSheet(); }
// Only stores the first row, as given, with no range check and no redraw. RefreshSkillList is a
// separate call that the interface has to make itself. The stance and power setters do the same
// with their own fields, so the three lists keep their places independently.
void CHXO_GameUIOps::SetSkillListPage(int32_t first) { m_Game.Panels().firstSkill = first; }
void CHXO_GameUIOps::SetStanceListPage(int32_t first) { m_Game.Panels().firstStance = first; }
void CHXO_GameUIOps::SetPowerListPage(int32_t first) { m_Game.Panels().firstPower = first; }
void CHXO_GameUIOps::RefreshSkillList() { m_Game.RefreshSkillList(); }
void CHXO_GameUIOps::RefreshStanceList() { m_Game.RefreshStanceList(); }
void CHXO_GameUIOps::RefreshPowerList() { m_Game.RefreshPowerList(); }
void CHXO_GameUIOps::RefreshPartyWindow() { m_Game.RefreshPartyWindow(); }
void CHXO_GameUIOps::ShowTwoValueInfo() { m_Game.ShowTwoValueInfo(); }
void CHXO_GameUIOps::OpenInventoryGroup(int32_t tab) { m_Game.OpenInventoryGroup(tab); }
// The game core places its item menu itself: the slot widget's corner is not used.
void CHXO_GameUIOps::ClickItemSlot(int32_t slot, int32_t left, int32_t, int32_t, int32_t modifiers) {
  // The slot is cut to 8 bits, so 256 would arrive as slot 0; the modifiers keep all their bits.
  m_Game.ClickItemSlot(static_cast<uint8_t>(slot), left, U(modifiers));
}
// Also ignores the two unnamed parameters. The row stays a full signed number here, where
// ClickItemSlot narrows its slot.
void CHXO_GameUIOps::ClickContainerSlot(int32_t row, int32_t left, int32_t, int32_t, int32_t shift) {
  m_Game.ClickContainerSlot(row, left, U(shift));
}
void CHXO_GameUIOps::RaiseSkill(int32_t row) { m_Game.RaiseSkill(row); }
void CHXO_GameUIOps::RaisePower(int32_t row) { m_Game.RaisePower(row); }
void CHXO_GameUIOps::RaiseStance(int32_t row) { m_Game.RaiseStance(row); }
// The row and `use` pass on unchanged; only the flags are made unsigned, since the game takes them
// as a set of bits. PutPowerOnHotBar does the same for powers.
void CHXO_GameUIOps::PutSkillOnHotBar(int32_t row, int32_t use, int32_t flags) {
  m_Game.PutSkillOnHotBar(row, use, U(flags));
}
void CHXO_GameUIOps::PutPowerOnHotBar(int32_t row, int32_t use, int32_t flags) {
  m_Game.PutPowerOnHotBar(row, use, U(flags));
}
// Passes both a direction and a step, so the caller sets how far the list moves. The party and
// quest handlers below pass the direction alone.
void CHXO_GameUIOps::PageSkillList(int32_t back, int32_t step) { m_Game.PageSkillList(back, step); }
void CHXO_GameUIOps::PagePowerList(int32_t back, int32_t step) { m_Game.PagePowerList(back, step); }
void CHXO_GameUIOps::PageStanceList(int32_t back, int32_t step) { m_Game.PageStanceList(back, step); }
void CHXO_GameUIOps::TargetPartyMember(int32_t n, int32_t skipOwn) { m_Game.TargetPartyMember(n, skipOwn); }
void CHXO_GameUIOps::PagePartyMembers(int32_t back) { m_Game.PagePartyMembers(back); }
void CHXO_GameUIOps::PageStoryQuests(int32_t back) { m_Game.PageStoryQuests(back); }
void CHXO_GameUIOps::CloseLootWindow() { m_Game.CloseLootWindow(); }
void CHXO_GameUIOps::ConfirmStashGoldEntry() { m_Game.ConfirmStashGoldEntry(); }
void CHXO_GameUIOps::TakeAllLoot() { m_Game.TakeAllLoot(); }
void CHXO_GameUIOps::OpenStashGroup(int32_t tab) { m_Game.OpenStashGroup(tab); }
// No amount is passed: the game has to get the entered sum itself. The stash and trade entries
// have confirm operations of their own, so the three must not be swapped.
void CHXO_GameUIOps::ConfirmGoldEntry() { m_Game.ConfirmGoldEntry(); }
// Picks one of four posting methods of the game's gold entry. Slots 1, 2 and 3 name theirs
// directly; any other number, 0 and negative ones included, falls to PostSelected.
void CHXO_GameUIOps::PostGoldEntrySlot(int32_t slot) {
  // Bound by reference, so the post acts on the game's own entry and not on a copy.
  CHXO_GoldEntryResponse& entry = m_Game.GoldEntry();
  switch (slot) {
    case 1: entry.PostSlot1(); break;
    case 2: entry.PostSlot2(); break;
    case 3: entry.PostSlot3(); break;
    default: entry.PostSelected(); break;
  }
}
void CHXO_GameUIOps::RefreshSidePockets() { m_Game.RefreshSidePockets(); }
void CHXO_GameUIOps::ConfirmTradeGoldEntry() { m_Game.ConfirmTradeGoldEntry(); }
void CHXO_GameUIOps::SelectAuctionEntry(int32_t row) { m_Game.SelectAuctionEntry(row); }
void CHXO_GameUIOps::OpenAuctionSellDialog() { m_Game.OpenAuctionSellDialog(); }
void CHXO_GameUIOps::CollectAuctionItem() { m_Game.CollectAuctionItem(); }
// Takes a row count as well as the direction, unlike the friend, clan, brother, who and ignore
// pages below, whose step is left to the game.
void CHXO_GameUIOps::PageAuctionList(int32_t back, int32_t rows) { m_Game.PageAuctionList(back, rows); }
void CHXO_GameUIOps::CloseAuctionSellDialog() { m_Game.CloseAuctionSellDialog(); }
// Like ConfirmGoldEntry, carries no values: the game must already hold or fetch the sale's details
// when this is called.
void CHXO_GameUIOps::ConfirmAuctionSell() { m_Game.ConfirmAuctionSell(); }
void CHXO_GameUIOps::PageFriendList(int32_t back) { m_Game.PageFriendList(back); }
void CHXO_GameUIOps::PageClanMemberList(int32_t back) { m_Game.PageClanMemberList(back); }
void CHXO_GameUIOps::PageBrotherList(int32_t back) { m_Game.PageBrotherList(back); }
void CHXO_GameUIOps::PageWhoList(int32_t back) { m_Game.PageWhoList(back); }
void CHXO_GameUIOps::PageIgnoreList(int32_t back) { m_Game.PageIgnoreList(back); }
void CHXO_GameUIOps::PageClanBanList(int32_t back) { m_Game.PageClanBanList(back); }
// The distance is not an argument: only the direction travels, and the choice between this and
// ScrollListBy8 selects the step. Each must keep calling the game method of its own name.
void CHXO_GameUIOps::ScrollListBy16(int32_t back) { m_Game.ScrollListBy16(back); }
void CHXO_GameUIOps::ScrollListBy8(int32_t back) { m_Game.ScrollListBy8(back); }
void CHXO_GameUIOps::PageGuildList(int32_t back) { m_Game.PageGuildList(back); }
void CHXO_GameUIOps::OpenListPopupMenu() { m_Game.OpenListPopupMenu(); }
void CHXO_GameUIOps::ConfirmCreateGuild() { m_Game.ConfirmCreateGuild(); }
void CHXO_GameUIOps::RunPopupMenuEntry(int32_t entry) { m_Game.RunPopupMenuEntry(entry); }
void CHXO_GameUIOps::RefreshDetailOptions() { m_Game.RefreshDetailOptions(); }
void CHXO_GameUIOps::RefreshSoundOptions() { m_Game.RefreshSoundOptions(); }
void CHXO_GameUIOps::RefreshControlOptions() { m_Game.RefreshControlOptions(); }
void CHXO_GameUIOps::RefreshGameOptions() { m_Game.RefreshGameOptions(); }
void CHXO_GameUIOps::RefreshHotBar() { m_Game.RefreshHotBar(); }
void CHXO_GameUIOps::ZoomRadar(int32_t in) { m_Game.ZoomRadar(in); }
void CHXO_GameUIOps::ClearReplyName() { m_Game.ClearReplyName(); }
void CHXO_GameUIOps::TargetReplyName() { m_Game.TargetReplyName(); }
void CHXO_GameUIOps::FaceTarget() { m_Game.FaceTarget(); }
void CHXO_GameUIOps::OpenTargetPopupMenu() { m_Game.OpenTargetPopupMenu(); }
// Returns the game's result unchanged, where the handlers around it return nothing.
int32_t CHXO_GameUIOps::TargetGuardedEntity() { return m_Game.TargetGuardedEntity(); }
void CHXO_GameUIOps::PageChainPowerSlots(int32_t forward) { m_Game.PageChainPowerSlots(forward); }
// Takes a row only, while ClickChainPowerSlot also needs the column. In both, just the last
// argument is turned into unsigned bits.
void CHXO_GameUIOps::UseChainPowerSlot(int32_t row, int32_t use, int32_t flags) {
  m_Game.UseChainPowerSlot(row, use, U(flags));
}
void CHXO_GameUIOps::ClickChainPowerSlot(int32_t row, int32_t column, int32_t left, int32_t modifiers) {
  m_Game.ClickChainPowerSlot(row, column, left, U(modifiers));
}
// Only the row is given. The page, tab and scroll position that it belongs to are not passed, so
// the game's filter window state must be up to date before the call.
void CHXO_GameUIOps::ToggleFilterOption(int32_t row) { m_Game.ToggleFilterOption(row); }
void CHXO_GameUIOps::ScrollFilterOptions(int32_t back) { m_Game.ScrollFilterOptions(back); }
void CHXO_GameUIOps::RevertFilterOptions() { m_Game.RevertFilterOptions(); }
void CHXO_GameUIOps::ApplyFilterOptions() { m_Game.ApplyFilterOptions(); }
void CHXO_GameUIOps::SubmitBugReport(int32_t step) { m_Game.SubmitBugReport(step); }

// Journal window modes (the tab), list entries, auctions, map and radar pointers.
void CHXO_GameUIOps::RefreshJournalWindow(int32_t tab) { m_Game.RefreshJournalWindow(tab); }
void CHXO_GameUIOps::ShowEntryDetailsGM(int32_t line) { m_Game.ShowEntryDetailsGM(line); }
// The id travels through the interface as a signed number. The cast restores its bits, so an id of
// 0x80000001, negative on the way, reaches the game intact.
void CHXO_GameUIOps::ActOnListEntry(int32_t id) { m_Game.ActOnListEntry(U(id)); }
void CHXO_GameUIOps::BidOnAuctionItem() { m_Game.BidOnAuctionItem(); }
void CHXO_GameUIOps::PickEntityAtCursor(int32_t kind, int32_t x, int32_t y) { m_Game.PickEntityAtCursor(kind, x, y); }
// Calls the same game operation as PickMapMarker, but with the caller's position in place of the
// current cursor, so it suits a point taken from an earlier event.
void CHXO_GameUIOps::PickMapMarkerAt(int32_t kind, int32_t x, int32_t y) { m_Game.PickMapMarker(kind, x, y); }

// Option pages: the game's setters.
void CHXO_GameUIOps::SetGamma(int32_t value) { m_Game.SetGamma(value); }
// The detail setters pass the preset or value on as it is; no range is enforced at this level, so
// limits have to be kept by the caller or the game.
void CHXO_GameUIOps::SetCharacterDetail(int32_t preset) { m_Game.SetCharacterDetail(preset); }
void CHXO_GameUIOps::SetShadowDetail(int32_t value) { m_Game.SetShadowDetail(value); }
void CHXO_GameUIOps::SetEnvironmentDetail(int32_t preset) { m_Game.SetEnvironmentDetail(preset); }
void CHXO_GameUIOps::SetViewDistance(int32_t preset) { m_Game.SetViewDistance(preset); }
void CHXO_GameUIOps::SetDetailPreset(int32_t preset) { m_Game.SetDetailPreset(preset); }
void CHXO_GameUIOps::ResetDetailOptions() { m_Game.ResetDetailOptions(); }
// The unit is a percentage, whereas IHXO_Audio takes hundredths of a decibel. Nothing is converted
// here, so neither volume setter may be wired straight to the audio seam.
void CHXO_GameUIOps::SetMusicVolume(int32_t percent) { m_Game.SetMusicVolume(percent); }
void CHXO_GameUIOps::SetSoundVolume(int32_t percent) { m_Game.SetSoundVolume(percent); }
void CHXO_GameUIOps::SetRepeatMusic(int32_t on) { m_Game.SetRepeatMusic(on); }
void CHXO_GameUIOps::ResetSoundOptions() { m_Game.ResetSoundOptions(); }
void CHXO_GameUIOps::SetMouseSpeed(int32_t speed) { m_Game.SetMouseSpeed(speed); }
// In milliseconds, while the mouse and camera speeds around it are plain speed numbers; a larger
// value here is a longer time.
void CHXO_GameUIOps::SetToolTipSpeed(int32_t milliseconds) { m_Game.SetToolTipSpeed(milliseconds); }
void CHXO_GameUIOps::SetCameraTurnSpeed(int32_t speed) { m_Game.SetCameraTurnSpeed(speed); }
void CHXO_GameUIOps::SetFeedbackMode(int32_t mode) { m_Game.SetFeedbackMode(mode); }
void CHXO_GameUIOps::SetToolTipEnabled(int32_t on) { m_Game.SetToolTipEnabled(on); }
void CHXO_GameUIOps::ResetControlOptions() { m_Game.ResetControlOptions(); }
void CHXO_GameUIOps::SetShowVFX(int32_t value) { m_Game.SetShowVFX(value); }
// This setter and the next two take `off`, the opposite sense to the `on` of SetToolTipEnabled and
// SetShowMotionBlur. The value is passed without being inverted, so a caller with an "on" state
// must turn it round first.
void CHXO_GameUIOps::SetGameOptionBit8(int32_t off) { m_Game.SetGameOptionBit8(off); }
void CHXO_GameUIOps::SetGameOptionBit4(int32_t off) { m_Game.SetGameOptionBit4(off); }
void CHXO_GameUIOps::SetGameOptionBit2(int32_t off) { m_Game.SetGameOptionBit2(off); }
void CHXO_GameUIOps::SetShowMotionBlur(int32_t on) { m_Game.SetShowMotionBlur(on); }
// Each option page has a reset of its own: this one, and those for detail, sound and controls.
// None of them calls another here, so resetting everything takes four calls.
void CHXO_GameUIOps::ResetGameOptions() { m_Game.ResetGameOptions(); }

// The party list.
void CHXO_GameUIOps::TogglePartyList() { m_Game.TogglePartyList(); }
