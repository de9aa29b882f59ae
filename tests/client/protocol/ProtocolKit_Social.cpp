// The host double's party, list, journal, clan and guild operations.
#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {

// Turns window, list and name tag calls on the host double into one text line each through Record,
// so a test can compare both the call and its arguments as strings. TakeExpandColour differs: it
// answers from fields of the double and records nothing. ListRows prints a client's list window
// entries as text rows, and PutName writes a name into a payload under construction.
void TestProtocolHost::ShowChainPowerWindow(int32_t show, int32_t refresh) {
  Record(Fmt("ShowChainPowerWindow %d %d", show, refresh));
}
void TestProtocolHost::AddWidgetText(uint32_t widget, const char16_t* text, uint32_t length, uint32_t colour,
                                     bool clear) {
  Record(Fmt("Widget %u [%s] 0x%08X%s", widget, Narrow(text, length).c_str(), colour, clear ? " clear" : ""));
}
void TestProtocolHost::ShowSocialList(uint32_t panel) { Record(Fmt("ShowSocialList 0x%08X", panel)); }
void TestProtocolHost::FreeNameTag(int32_t slot) { Record(Fmt("FreeNameTag %d", slot)); }
void TestProtocolHost::OpenGuildCreateWindow(const char16_t* text, uint32_t length) {
  Record(Fmt("OpenGuildCreateWindow [%s]", Narrow(text, length).c_str()));
}
bool TestProtocolHost::TakeExpandColour(uint32_t* colour) {
  // Without a colour, *colour keeps whatever the caller had in it.
  if (!hasExpandColour) return false;
  *colour = expandColour;
  return true;
}
void TestProtocolHost::ShowClanWindow(ClanWindow window) {
  Record(Fmt("ShowClanWindow %u", static_cast<unsigned>(window)));
}

std::vector<std::string> ListRows(CHXO_Data& data) {
  std::vector<std::string> out;
  data.FirstListWindowEntry();
  while (ListWindowEntry* e = data.NextListWindowEntry())
    out.push_back(Fmt("%u %X [%s|%s|%s] %08X %08X %08X %u", e->id, e->sortKey, Narrow(e->text[0], e->length[0]).c_str(),
                      Narrow(e->text[1], e->length[1]).c_str(), Narrow(e->text[2], e->length[2]).c_str(), e->values[0],
                      e->values[1], e->values[2], e->flags));
  return out;
}

void PutName(PayloadBuilder& b, size_t offset, const char* name) {
  // Each character takes two bytes and no terminator is written: for "ab", b lands at offset + 2.
  // Names are cut after 20 characters, which is 40 bytes.
  for (size_t i = 0; name[i] != '\0' && i < 20; ++i)
    b.Put<char16_t>(offset + 2 * i, static_cast<char16_t>(name[i]));
}

}  // namespace hx::test
