// The protocol test kit.
#include "tests/client/protocol/ProtocolKit.h"

#include <algorithm>
#include <cstdio>

#include "platform/crash/Crash.h"

namespace hx::test {

// Implements a fake protocol host that turns calls from the protocol into text lines, plus the
// fixture helpers that drive it. Deliver hands a payload to the zone dispatcher, the handlers call
// the host, and Record keeps each formatted line for the test to compare. Queries are answered
// from fields the test sets beforehand, such as pose, party or selectResult, and some of them
// leave no line. A few calls also change a record or a host field, so that later handler steps see
// the effect. Tests match these lines literally, so changing a format breaks their expected
// strings.
std::string Fmt(const char* format, ...) {
  // Longer text is cut to 255 characters, because vsnprintf never writes past the given size and
  // keeps room for the terminator.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

namespace {
// With count 0 the array is not read and the result is empty, so SetOwnAnimation shows []. Two ids
// 12 and 13 give 12,13.
std::string Ids(const uint32_t* ids, uint32_t count) {
  std::string s;
  for (uint32_t i = 0; i < count; ++i) s += (i ? "," : "") + std::to_string(ids[i]);
  return s;
}
// The innermost guarded place of this thread, "-" outside any.
std::string Place() {
  const platform::CrashPlace* p = platform::CrashPlace::Innermost();
  return p != nullptr ? p->Text() : "-";
}
}  // namespace

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  // Room for two digits and the terminator. Small values keep their leading zero, so bytes 0x0A
  // and 0xFF give 0aff.
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

// Produces a predictable text instead of a real one: id 7 with value 3 gives T7:3. The output is
// not terminated, so the caller must use the returned length, which stops at capacity. The call is
// not recorded.
uint32_t TestProtocolHost::ExpandText(uint32_t textId, uint32_t value, char16_t* out, uint32_t capacity) {
  const std::string text = Fmt("T%u:%u", textId, value);
  uint32_t n = 0;
  for (; n < text.size() && n < capacity; ++n) out[n] = static_cast<char16_t>(text[n]);
  return n;
}
int TestProtocolHost::HandleSystemMessage(uint16_t id) {
  Record(Fmt("HandleSystemMessage 0x%04X", id));
  // The test chooses the result beforehand, which lets it steer what the protocol does after the
  // host has seen the message.
  return systemResult;
}
// Fills all four outputs even when hasPose is false, so the return value alone says whether they
// count. It records nothing, which lets movement tests expect an empty call log although the pose
// was read.
bool TestProtocolHost::OwnPose(float* x, float* y, float* z, float* heading) {
  *x = pose[0];
  *y = pose[1];
  *z = pose[2];
  *heading = pose[3];
  return hasPose;
}
void TestProtocolHost::ClearPendingQuit() {
  // Changes the flag as well as recording, so a test can check either.
  quitPending = false;
  Record("ClearPendingQuit");
}
void TestProtocolHost::ShowSystemText(uint32_t textId, uint32_t colour) {
  // The colour is written as eight hex digits here, whereas ShowGainText writes it in decimal;
  // expected strings have to follow each form.
  Record(Fmt("ShowSystemText %u 0x%08X", textId, colour));
}
void TestProtocolHost::ShowListWindow(ListWindow window, int32_t show) {
  Record(Fmt("ShowListWindow %u %d", static_cast<unsigned>(window), show));
}
void TestProtocolHost::ShowInfoWindow(int32_t a, int32_t b, int32_t c) { Record(Fmt("ShowInfoWindow %d %d %d", a, b, c)); }
void TestProtocolHost::AddInfoLine(uint32_t textId, uint32_t value, uint32_t colour, bool firstLine) {
  Record(Fmt("AddInfoLine %u %u 0x%08X %d", textId, value, colour, firstLine ? 1 : 0));
}
void TestProtocolHost::ReopenJournal(uint32_t tab) { Record(Fmt("ReopenJournal %u", tab)); }
// Copies at most capacity ids from the party the test set and returns the number copied, not the
// party size. Leaves no line in the log.
uint32_t TestProtocolHost::PartyMemberIds(uint32_t* ids, uint32_t capacity) {
  uint32_t n = 0;
  for (; n < party.size() && n < capacity; ++n) ids[n] = party[n];
  return n;
}
void TestProtocolHost::SetAwaitedQuest(uint32_t questId) { Record(Fmt("SetAwaitedQuest %u", questId)); }
void TestProtocolHost::ResetAuctionList(uint32_t set) { Record(Fmt("ResetAuctionList %u", set)); }
ObjectHandle* TestProtocolHost::CreateGameObjectHandle(uint32_t id, uint32_t model, float x, float y, float z,
                                                       float facing, uint32_t label) {
  // The id is in hex here, unlike the decimal ids of the entity calls.
  Record(Fmt("CreateGameObjectHandle 0x%X %u %.1f %.1f %.1f %.1f %u", id, model, static_cast<double>(x),
             static_cast<double>(y), static_cast<double>(z), static_cast<double>(facing), label));
  // Every object gets the same handle, the one tests also assign to records themselves, so handles
  // do not tell objects apart.
  return handle;
}
void TestProtocolHost::SetEntityEffectSlot(CharacterRecord* record, uint32_t slot, uint32_t effect) {
  // The slot is really stored, so handlers and tests can read it back from the record. slot must
  // be a valid index of effectSlots, as it is not checked here.
  record->effectSlots[slot] = effect;
  Record(Fmt("SetEntityEffectSlot %u %u 0x%X", record->id, slot, effect));
}

// Only reports the request and returns the prepared answer; the current target is not changed. A
// null record is logged as id 0.
bool TestProtocolHost::SelectServerTarget(EntityRecord* record) {
  Record(Fmt("SelectServerTarget %u", record ? record->id : 0u));
  return selectResult;
}
bool TestProtocolHost::LoadCharacterModel(CharacterRecord* record, uint32_t model, bool player) {
  // Recorded before the failure check, so a failed load shows in the log too.
  Record(Fmt("LoadCharacterModel %u %u %d", record->id, model, player ? 1 : 0));
  // Models listed by the test fail to load, and the record then keeps the handle it had.
  if (std::find(failModels.begin(), failModels.end(), model) != failModels.end()) return false;
  record->handle = handle;
  return true;
}
// With clear false this is a silent query. With clear true it records, resets the flag and
// therefore returns false. The flag belongs to the host, not to the record, so it holds for
// whichever record is asked about.
bool TestProtocolHost::ModelOutOfDate(EntityRecord* record, bool clear) {
  if (clear) {
    Record(Fmt("ClearModelOutOfDate %u", record->id));
    outOfDate = false;
  }
  return outOfDate;
}

void TestProtocolHost::ClearTarget() {
  // The slot is a pointer to the target pointer and is optional; when the test has set it,
  // clearing the target takes real effect there.
  if (targetSlot != nullptr) *targetSlot = nullptr;
  Record(Fmt("ClearTarget"));
}
// Nothing but the line is produced: the entity's record keeps its state, so a change seen there
// comes from the protocol.
void TestProtocolHost::SetEntityState(uint32_t entity, uint8_t state, uint32_t cause) {
  Record(Fmt("SetEntityState %u %u %u", static_cast<unsigned>(entity), static_cast<unsigned>(state), static_cast<unsigned>(cause)));
}
void TestProtocolHost::RemoveEntity(uint32_t entity) {
  Record(Fmt("RemoveEntity %u", static_cast<unsigned>(entity)));
}
void TestProtocolHost::SetEntityAttachment(uint32_t entity, uint16_t item, uint8_t location) {
  Record(Fmt("SetEntityAttachment %u %u %u", static_cast<unsigned>(entity), static_cast<unsigned>(item), static_cast<unsigned>(location)));
}
void TestProtocolHost::SetEntityStance(uint32_t entity, uint32_t stance) {
  Record(Fmt("SetEntityStance %u %u", static_cast<unsigned>(entity), static_cast<unsigned>(stance)));
}
void TestProtocolHost::SetEntityWeapon(uint32_t entity, uint32_t weapon, int32_t a, int32_t readied) {
  Record(Fmt("SetEntityWeapon %u %u %d %d", static_cast<unsigned>(entity), static_cast<unsigned>(weapon), a, readied));
}
void TestProtocolHost::ReleaseEntityModel(EntityRecord* record) {
  Record(Fmt("ReleaseEntityModel %u", record ? record->id : 0u));
  // The tag index is reset on the record itself; the model handle is left as it was.
  record->nameTag = -1;
}
void TestProtocolHost::StartMotionQueue(CharacterRecord* record, const float speeds[4]) {
  Record(Fmt("StartMotionQueue %u (%.1f %.1f %.1f %.1f)", record ? record->id : 0u, static_cast<double>(speeds[0]), static_cast<double>(speeds[1]), static_cast<double>(speeds[2]), static_cast<double>(speeds[3])));
}
void TestProtocolHost::PlayCharacterAction(CharacterRecord* record, uint32_t modeFromEnd, uint32_t action, bool blend) {
  // The crash place is part of the line, so a test can prove that the action ran inside the
  // expected guarded section; outside any it reads place=-.
  Record(Fmt("PlayCharacterAction %u %u %u %d place=%s", record ? record->id : 0u, static_cast<unsigned>(modeFromEnd), static_cast<unsigned>(action), blend ? 1 : 0, Place().c_str()));
}
void TestProtocolHost::UpdateEntityStatusEffects(CharacterRecord* record) {
  Record(Fmt("UpdateEntityStatusEffects %u", record ? record->id : 0u));
}
void TestProtocolHost::UpdateNameTag(EntityRecord* record) {
  Record(Fmt("UpdateNameTag %u", record ? record->id : 0u));
}
void TestProtocolHost::CharacterNameKnown(uint32_t id, const char16_t* name, uint32_t length) {
  // The name is passed with its length, which bounds what is converted to narrow text.
  Record(Fmt("CharacterNameKnown %u %s", static_cast<unsigned>(id), Narrow(name, length).c_str()));
}
void TestProtocolHost::RefreshListWindow(uint32_t option) {
  Record(Fmt("RefreshListWindow %u", static_cast<unsigned>(option)));
}
void TestProtocolHost::AddPositionSample(CharacterRecord* record, uint32_t time, const float pos[3], float facing, uint32_t speed) {
  // Positions keep one decimal and the facing two, so a quarter turn reads 1.57 and smaller
  // differences do not show.
  Record(Fmt("AddPositionSample %u %u (%.1f %.1f %.1f) %.2f %u", record ? record->id : 0u, static_cast<unsigned>(time), static_cast<double>(pos[0]), static_cast<double>(pos[1]), static_cast<double>(pos[2]), static_cast<double>(facing), static_cast<unsigned>(speed)));
}
void TestProtocolHost::AddStopSample(CharacterRecord* record, uint32_t time, const float pos[3], float facing, uint32_t speed, uint32_t moveFlags) {
  // Same layout as a position sample with the move flags added at the end; a jump of type 2 ends
  // in 264.
  Record(Fmt("AddStopSample %u %u (%.1f %.1f %.1f) %.2f %u %u", record ? record->id : 0u, static_cast<unsigned>(time), static_cast<double>(pos[0]), static_cast<double>(pos[1]), static_cast<double>(pos[2]), static_cast<double>(facing), static_cast<unsigned>(speed), static_cast<unsigned>(moveFlags)));
}
void TestProtocolHost::ClearMotion(CharacterRecord* record) {
  // No samples are held here, so the place of this line in the log is what shows whether the queue
  // was emptied before new samples came.
  Record(Fmt("ClearMotion %u", record ? record->id : 0u));
}
void TestProtocolHost::SetMotionFacing(CharacterRecord* record, float facing) {
  Record(Fmt("SetMotionFacing %u %.2f", record ? record->id : 0u, static_cast<double>(facing)));
}
void TestProtocolHost::PlaceObjectModel(EntityRecord* record, const float pos[3], float facing) {
  Record(Fmt("PlaceObjectModel %u (%.1f %.1f %.1f) %.2f", record ? record->id : 0u, static_cast<double>(pos[0]), static_cast<double>(pos[1]), static_cast<double>(pos[2]), static_cast<double>(facing)));
}
void TestProtocolHost::SetRadarMarker(uint32_t id, const float pos[3], uint32_t flags) {
  Record(Fmt("SetRadarMarker %u (%.1f %.1f %.1f) %u", static_cast<unsigned>(id), static_cast<double>(pos[0]), static_cast<double>(pos[1]), static_cast<double>(pos[2]), static_cast<unsigned>(flags)));
}
void TestProtocolHost::SetRelicMarker(uint32_t id, const float pos[3]) {
  Record(Fmt("SetRelicMarker %u (%.1f %.1f %.1f)", static_cast<unsigned>(id), static_cast<double>(pos[0]), static_cast<double>(pos[1]), static_cast<double>(pos[2])));
}
void TestProtocolHost::SetModelMotionBlur(CharacterRecord* record, bool on) {
  Record(Fmt("SetModelMotionBlur %u %d", record ? record->id : 0u, on ? 1 : 0));
}
void TestProtocolHost::SetModelSpeedFactor(CharacterRecord* record, float factor) {
  Record(Fmt("SetModelSpeedFactor %u %.2f", record ? record->id : 0u, static_cast<double>(factor)));
}
void TestProtocolHost::AnimateEntity(uint32_t entity, uint32_t animation, uint32_t target) {
  Record(Fmt("AnimateEntity %u %u %u", static_cast<unsigned>(entity), static_cast<unsigned>(animation), static_cast<unsigned>(target)));
}
void TestProtocolHost::RefreshGuardWindow() {
  Record(Fmt("RefreshGuardWindow"));
}
void TestProtocolHost::SetGuardHealth(uint32_t percent) {
  Record(Fmt("SetGuardHealth %u", static_cast<unsigned>(percent)));
}
void TestProtocolHost::SnapOwnCharacter(const float pos[3], float facing) {
  // pose is not moved, so the next OwnPose still returns the old place unless the test changes it.
  Record(Fmt("SnapOwnCharacter (%.1f %.1f %.1f) %.2f", static_cast<double>(pos[0]), static_cast<double>(pos[1]), static_cast<double>(pos[2]), static_cast<double>(facing)));
}
void TestProtocolHost::SetOwnAnimation(uint32_t animation, uint32_t tick, uint32_t target, float factor, const uint32_t* followUps, uint32_t count) {
  // followUps must hold at least count ids, since that many are read. Follow-ups 12 and 13 appear
  // as [12,13] 2.
  Record(Fmt("SetOwnAnimation %u %u %u %.2f [%s] %u", static_cast<unsigned>(animation), static_cast<unsigned>(tick), static_cast<unsigned>(target), static_cast<double>(factor), Ids(followUps, count).c_str(), static_cast<unsigned>(count)));
}
void TestProtocolHost::SetOwnPlaybackFactor(float factor) {
  Record(Fmt("SetOwnPlaybackFactor %.2f", static_cast<double>(factor)));
}
void TestProtocolHost::SetOwnMoveSpeed(float speed) {
  Record(Fmt("SetOwnMoveSpeed %.2f", static_cast<double>(speed)));
}
void TestProtocolHost::ChangeAppearance(CharacterRecord* record, uint32_t appearance) {
  // Carries the crash place for the same reason as PlayCharacterAction.
  Record(Fmt("ChangeAppearance %u %u place=%s", record ? record->id : 0u, static_cast<unsigned>(appearance), Place().c_str()));
}
void TestProtocolHost::SetOwnEffectSlot(uint32_t slot, uint32_t effect) {
  // Slots 0 to 9 are stored for later checks; a higher slot is still recorded but stores nothing.
  if (slot < 10) ownEffects[slot] = effect;
  Record(Fmt("SetOwnEffectSlot %u %u", static_cast<unsigned>(slot), static_cast<unsigned>(effect)));
}
void TestProtocolHost::RefreshWindowIfShown(uint32_t screenMode) {
  Record(Fmt("RefreshWindowIfShown %u", static_cast<unsigned>(screenMode)));
}
void TestProtocolHost::RefreshHotBar() {
  Record(Fmt("RefreshHotBar"));
}
void TestProtocolHost::SetGauge(uint32_t widget, uint32_t percent) {
  Record(Fmt("SetGauge %u %u", static_cast<unsigned>(widget), static_cast<unsigned>(percent)));
}
void TestProtocolHost::ShowLevelNotice(uint32_t textId) {
  Record(Fmt("ShowLevelNotice %u", static_cast<unsigned>(textId)));
}
void TestProtocolHost::ShowGainText(uint32_t textId, uint32_t value, uint32_t colour) {
  // All three values are decimal, the colour included.
  Record(Fmt("ShowGainText %u %u %u", static_cast<unsigned>(textId), static_cast<unsigned>(value), static_cast<unsigned>(colour)));
}
void TestProtocolHost::SetDragIcon(uint32_t icon) {
  Record(Fmt("SetDragIcon %u", static_cast<unsigned>(icon)));
}
void TestProtocolHost::SetWeather(uint8_t code) {
  Record(Fmt("SetWeather %u", static_cast<unsigned>(code)));
}
// Returns made-up values derived from the id, so a test can predict them: id 7 gives 8 and 9. The
// key affects only the recorded line.
void TestProtocolHost::EntityTableValues(uint32_t key, uint32_t id, uint32_t* a, uint32_t* b) {
  *a = id + 1;
  *b = id + 2;
  Record(Fmt("EntityTableValues %u %u", static_cast<unsigned>(key), static_cast<unsigned>(id)));
}
void TestProtocolHost::SetTargetHealth(uint32_t percent) {
  Record(Fmt("SetTargetHealth %u", static_cast<unsigned>(percent)));
}
void TestProtocolHost::RefreshTargetPanel() {
  Record(Fmt("RefreshTargetPanel"));
}
void TestProtocolHost::SetTargetPanelHealth(uint32_t percent) {
  Record(Fmt("SetTargetPanelHealth %u", static_cast<unsigned>(percent)));
}
void TestProtocolHost::MarkMotdToOpen() {
  Record(Fmt("MarkMotdToOpen"));
}
void TestProtocolHost::ShowTipOfTheDay() {
  Record(Fmt("ShowTipOfTheDay"));
}
void TestProtocolHost::ShowTutorialWindow() {
  Record(Fmt("ShowTutorialWindow"));
}

// Goes through the dispatcher rather than calling a handler directly, so the mapping from message
// id to handler is tested as well. The dispatcher's result is passed back.
int ProtocolFixture::Deliver(uint16_t id, const std::vector<uint8_t>& payload) {
  return zone::Dispatch(protocol, id, payload);
}

// Sets the target pointer directly, without a message or a host call, so the log stays empty. Id 0
// means no target.
void ProtocolFixture::SetTarget(uint32_t id) {
  if (id == 0) {
    data.m_pTarget = nullptr;
    return;
  }
  EntityRecord* r = data.FindEntity(id);
  // An unknown id gets a character record whatever its range; a test that wants an object as
  // target must add it first. With a full registry AddCharacter returns null and the target ends
  // up null.
  if (r == nullptr) r = data.AddCharacter(id);
  data.m_pTarget = r;
}

}  // namespace hx::test
