// The protocol test kit.
#include "tests/client/protocol/ProtocolKit.h"

#include <cstdio>

namespace hx::test {

std::string Fmt(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

uint32_t TestProtocolHost::ExpandText(uint32_t textId, uint32_t value, char16_t* out, uint32_t capacity) {
  const std::string text = Fmt("T%u:%u", textId, value);
  uint32_t n = 0;
  for (; n < text.size() && n < capacity; ++n) out[n] = static_cast<char16_t>(text[n]);
  return n;
}
int TestProtocolHost::HandleSystemMessage(uint16_t id) {
  Record(Fmt("HandleSystemMessage 0x%04X", id));
  return systemResult;
}
void TestProtocolHost::HandleLater(HandlerId handler, uint16_t id, uint32_t selector) {
  Record(Fmt("%s 0x%04X %u", HandlerName(handler), id, selector));
}
bool TestProtocolHost::OwnPose(float* x, float* y, float* z, float* heading) {
  *x = pose[0];
  *y = pose[1];
  *z = pose[2];
  *heading = pose[3];
  return hasPose;
}
void TestProtocolHost::ClearPendingQuit() {
  quitPending = false;
  Record("ClearPendingQuit");
}
void TestProtocolHost::ShowSystemText(uint32_t textId, uint32_t colour) {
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
uint32_t TestProtocolHost::PartyMemberIds(uint32_t* ids, uint32_t capacity) {
  uint32_t n = 0;
  for (; n < party.size() && n < capacity; ++n) ids[n] = party[n];
  return n;
}
void TestProtocolHost::SetAwaitedQuest(uint32_t questId) { Record(Fmt("SetAwaitedQuest %u", questId)); }
void TestProtocolHost::ResetAuctionList(uint32_t set) { Record(Fmt("ResetAuctionList %u", set)); }
ObjectHandle* TestProtocolHost::CreateGameObjectHandle(uint32_t model, float x, float y, float z, float facing,
                                                       uint32_t label) {
  Record(Fmt("CreateGameObjectHandle %u %.1f %.1f %.1f %.1f %u", model, static_cast<double>(x),
             static_cast<double>(y), static_cast<double>(z), static_cast<double>(facing), label));
  return handle;
}
void TestProtocolHost::SetEntityEffectSlot(CharacterRecord* record, uint32_t slot, uint32_t effect) {
  record->effectSlots[slot] = effect;
  Record(Fmt("SetEntityEffectSlot %u %u 0x%X", record->id, slot, effect));
}

int ProtocolFixture::Deliver(uint16_t id, const std::vector<uint8_t>& payload) {
  MsgHeader& m = protocol.RecvMsg();
  m.id = id;
  m.length = static_cast<uint16_t>(payload.size());
  if (!payload.empty()) std::memcpy(m.payload, payload.data(), payload.size());
  return protocol.DispatchGameMsg();
}

void ProtocolFixture::SetTarget(uint32_t id) {
  if (id == 0) {
    data.m_pTarget = nullptr;
    return;
  }
  EntityRecord* r = data.FindEntity(id);
  if (r == nullptr) r = data.AddCharacter(id);
  data.m_pTarget = r;
}

}  // namespace hx::test
