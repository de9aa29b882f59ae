// The host double's party, list, journal, clan and guild operations.
#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {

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
  if (!hasExpandColour) return false;
  *colour = expandColour;
  return true;
}
void TestProtocolHost::ShowClanWindow(ClanWindow window) {
  Record(Fmt("ShowClanWindow %u", static_cast<unsigned>(window)));
}

}  // namespace hx::test
