// The protocol test kit: the host double's combat, world text and offer operations.
#include "tests/client/protocol/ProtocolKit.h"

#include "platform/crash/Crash.h"

namespace hx::test {


// Records combat, world text and offer requests as comparable lines and answers the related
// queries from the host's fields. It also holds Joined and Narrow, which turn a call list or
// UTF-16 text into one plain string for such comparisons. A few operations carry state between
// calls: opening a talk, clearing a pending quest and taking the window request for the message of
// the day change fields that later calls read. Text expansion is replaced by a readable form of
// the id and its arguments, so expected lines do not depend on real string tables.
std::string Joined(const std::vector<std::string>& calls) {
  std::string s;
  // The bar is added only when something is already there, so "A" and "B" give "A|B" without a
  // leading bar. The parentheses are needed because + binds more tightly than the conditional.
  for (const std::string& c : calls) s += (s.empty() ? "" : "|") + c;
  return s;
}

std::string Narrow(const char16_t* text, uint32_t length) {
  std::string s;
  // Works unit by unit, so a character stored as a surrogate pair becomes two question marks. The
  // result has exactly length characters, a zero unit included, though printing it through c_str
  // stops at that zero.
  for (uint32_t i = 0; i < length; ++i) s += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return s;
}

void TestProtocolHost::SetAttackMode(uint8_t mode) { Record(Fmt("SetAttackMode %u", mode)); }
void TestProtocolHost::ApplyCombatHealth(uint32_t attacker, uint32_t target, uint8_t percent) {
  Record(Fmt("ApplyCombatHealth %u %u %u", attacker, target, percent));
}
void TestProtocolHost::PlayCombatHit(uint32_t target, int32_t feedback) {
  Record(Fmt("PlayCombatHit %u %d", target, feedback));
}
// "T<id>" then ":" and the arguments joined by ",".
uint32_t TestProtocolHost::ExpandTextArgs(uint32_t textId, const uint32_t* args, uint32_t count, char16_t* out,
                                          uint32_t capacity) {
  // Returns 0 without writing to out, which is how a test plays a missing string.
  if (unknownTexts.count(textId)) return 0;
  std::string text = Fmt("T%u", textId);
  // Text 7 with arguments 3 and 9 becomes "T7:3,9"; without arguments it is just "T7".
  for (uint32_t i = 0; i < count; ++i) text += Fmt("%s%u", i == 0 ? ":" : ",", args[i]);
  uint32_t n = 0;
  // Stops at capacity and adds no terminator, so only the returned number of units is valid.
  for (; n < text.size() && n < capacity; ++n) out[n] = static_cast<char16_t>(text[n]);
  return n;
}
void TestProtocolHost::AddSystemMessage(const char16_t* text, uint32_t length, uint32_t colour) {
  Record(Fmt("System %s 0x%08X", Narrow(text, length).c_str(), colour));
}
bool TestProtocolHost::FloatCombatNumber(uint32_t target, bool own, const char* text, uint8_t kind) {
  Record(Fmt("Float %u %d %s %u", target, own ? 1 : 0, text, kind));
  // Reports success for each number, so a caller's path for a refused number is not reached with
  // this host.
  return true;
}
void TestProtocolHost::SetOwnWeapon(uint8_t location) {
  Record(Fmt("SetOwnWeapon %u", location));
}
void TestProtocolHost::KeepPoseAfterStance(uint32_t character) {
  // Reads the crash place in force at the moment of the call, so the line also shows which place
  // the protocol had entered around it. Innermost may return null, which is logged as "-".
  const platform::CrashPlace* p = platform::CrashPlace::Innermost();
  Record(Fmt("KeepPoseAfterStance %u place=%s", character, p != nullptr ? p->Text() : "-"));
}
void TestProtocolHost::BeginWager(uint32_t partner) { Record(Fmt("BeginWager %u", partner)); }
void TestProtocolHost::DebugOutput(const char* text) { Record(Fmt("Debug %s", text)); }
void TestProtocolHost::AddInfoText(const char16_t* text, uint32_t length, uint32_t colour, uint32_t answerId,
                                   int32_t firstLine) {
  Record(Fmt("Info [%s] 0x%08X %u %d", Narrow(text, length).c_str(), colour, answerId, firstLine));
}
void TestProtocolHost::ShowInfoReader(int32_t option) { Record(Fmt("ShowInfoReader %d", option)); }
void TestProtocolHost::AddAnnouncement(const char16_t* text, uint32_t length, uint32_t colour) {
  Record(Fmt("Announce %s 0x%08X", Narrow(text, length).c_str(), colour));
}
void TestProtocolHost::SetTextBuffer(const char16_t* text, uint32_t length) {
  Record(Fmt("SetTextBuffer [%s]", Narrow(text, length).c_str()));
}
bool TestProtocolHost::PendingQuestTitle(uint32_t* titleTextId, uint32_t* kind) {
  *titleTextId = questTitle;
  *kind = questKind;
  // Asking does not use up the quest: the answer stays the same until ClearPendingQuest or the
  // test resets the flag.
  return questPending;
}
void TestProtocolHost::ClearPendingQuest() {
  // Only the flag is dropped; questTitle and questKind keep their values.
  questPending = false;
  Record("ClearPendingQuest");
}
bool TestProtocolHost::BeginNpcDialog(uint32_t label) {
  Record(Fmt("BeginNpcDialog %u", label));
  talkLabel = label;
  // The old state must be saved before the flag is set, as it is the result: a first call returns
  // false, and a second one returns true.
  const bool was = npcShowing;
  npcShowing = true;
  return was;
}
void TestProtocolHost::ShowEffect(uint32_t effect, uint32_t target, float x, float y, float z) {
  // One decimal is kept, so a coordinate of 1.26 is logged as 1.3 and smaller differences cannot
  // be seen in the line.
  Record(Fmt("ShowEffect %u %u %.1f %.1f %.1f", effect, target, static_cast<double>(x), static_cast<double>(y),
              static_cast<double>(z)));
}
void TestProtocolHost::ShowConstEffect(uint32_t entity, uint32_t effect) {
  Record(Fmt("ShowConstEffect %u %u", entity, effect));
}
void TestProtocolHost::PlayEmote(uint32_t character, uint16_t emote, uint32_t target) {
  Record(Fmt("PlayEmote %u %u %u", character, emote, target));
}
void TestProtocolHost::ShowGenericEmote(uint32_t emote, uint32_t character, uint32_t target) {
  Record(Fmt("ShowGenericEmote %u %u %u", emote, character, target));
}
void TestProtocolHost::SetGameTime(float time, float speed) {
  // Two decimals are kept, so a speed of 0.0166 appears as 0.02.
  Record(Fmt("SetGameTime %.2f %.2f", static_cast<double>(time), static_cast<double>(speed)));
}
void TestProtocolHost::ShowConfirmBox(uint32_t textId, const uint32_t* args, uint32_t count) {
  // Built piece by piece, so Fmt's length limit applies to each piece and not to the whole line.
  // Text 12 with arguments 5 and 6 gives "ShowConfirmBox 12 5 6".
  std::string line = Fmt("ShowConfirmBox %u", textId);
  for (uint32_t i = 0; i < count; ++i) line += Fmt(" %u", args[i]);
  Record(line);
}
bool TestProtocolHost::DistanceSquaredTo(uint32_t, float* squared) {
  *squared = distanceSquared;
  // The output is written in both cases, so the caller must go by the result and not by the value.
  return hasDistance;
}
void TestProtocolHost::SetGuardState(uint32_t character, float rangeSquared, bool inRange) {
  // The range is logged without decimals, so 100.4 reads as 100.
  Record(Fmt("SetGuardState %u %.0f %d", character, static_cast<double>(rangeSquared), inRange ? 1 : 0));
}

void TestProtocolHost::ZoneEnded(bool suppressMoveLock) { Record(Fmt("ZoneEnded %d", suppressMoveLock ? 1 : 0)); }
bool TestProtocolHost::TakeMotdWindowRequest() {
  // Saved before the reset so that a request is reported once: the first call returns true, and
  // the next returns false unless a test sets the flag again.
  const bool was = motdWindowRequest;
  motdWindowRequest = false;
  return was;
}
// Masks every 'x'.
uint32_t TestProtocolHost::FilterChatText(char16_t* text, uint32_t length) {
  // Changes the caller's buffer in place and one unit for one, so "fox" becomes "fo*" and the
  // length stays 3. A capital X is left alone.
  for (uint32_t i = 0; i < length; ++i)
    if (text[i] == u'x') text[i] = u'*';
  return length;
}

}  // namespace hx::test
