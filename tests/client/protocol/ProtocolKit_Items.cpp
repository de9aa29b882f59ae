// The test host's interface, chat and item operations: each call is recorded as a line.
#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {
// Turns interface, chat and item requests into lines of fixed format, so that a test can compare
// them as plain strings. Lookups go the other way: they answer from maps the test has filled, or
// make up a predictable text from an id. Requests such as showing a view leave the host's fields
// unchanged, so a later query still answers what the test set. The line formats are part of the
// tests' expectations, and changing one breaks each test that compares it.
const char* ViewName(ItemView view) {
  // Indexed by the numeric value of the view, without a range check: value 0 gives "Trade" and 3
  // gives "Loot". The order must follow ItemView, and a new view needs its name at the matching
  // place.
  static constexpr const char* kNames[] = {"Trade", "SidePockets", "Container", "Loot",   "Stash",         "Merchant",
                                           "Shop",  "ClanUpgrade", "Auction",   "Sheet",  "CharacterInfo", "Chat"};
  return kNames[static_cast<size_t>(view)];
}
}  // namespace

// Returns false for an unknown key or id and then leaves both outputs untouched, so the caller
// must not read them.
bool TestProtocolHost::ItemParams(uint32_t key, uint32_t id, uint32_t* a, uint32_t* b) {
  // itemParams has five maps, so this check has to come before the array is indexed.
  if (key >= 5) return false;
  // Uses find and not the index operator, which would insert a pair of zeros and make the unknown
  // id look known from then on.
  const auto it = itemParams[key].find(id);
  if (it == itemParams[key].end()) return false;
  *a = it->second.first;
  *b = it->second.second;
  return true;
}

// Writes the name with ": " added and returns the number of units, or -1 for an unknown sender
// with nothing written. "Bob" gives "Bob: " and 5. No terminator is added and no capacity is
// passed, so out must have room for the name plus two units.
int32_t TestProtocolHost::FormatChatName(uint32_t sender, char16_t* out, uint32_t, uint32_t, uint32_t) {
  const auto it = chatNames.find(sender);
  if (it == chatNames.end()) return -1;
  const std::string prefix = it->second + ": ";
  // Each byte becomes one UTF-16 unit, so names in chatNames should be ASCII.
  for (size_t i = 0; i < prefix.size(); ++i) out[i] = static_cast<char16_t>(prefix[i]);
  return static_cast<int32_t>(prefix.size());
}

void TestProtocolHost::PushChat(const char16_t* text, uint32_t length, uint32_t type, const char16_t* prefix,
                                uint32_t prefixLength, uint32_t colour) {
  // Brackets make empty texts and trailing spaces visible: text "hi", type 3 and prefix "Bob: "
  // give "PushChat [hi] 3 [Bob: ]" and then the colour.
  Record(Fmt("PushChat [%s] %u [%s] 0x%08X", Narrow(text, length).c_str(), type,
             Narrow(prefix, prefixLength).c_str(), colour));
}
void TestProtocolHost::AddChatLine(const char16_t* text, uint32_t length, uint32_t colour, int32_t finish,
                                   int32_t log) {
  Record(Fmt("ChatLine [%s] 0x%08X %d %d", Narrow(text, length).c_str(), colour, finish, log));
}
void TestProtocolHost::ExecuteUICommand(uint32_t group, uint32_t kind, uint32_t command, uint32_t flag,
                                        uint32_t* param) {
  // Logs the value param points to and not the address, which would differ between runs. The
  // pointer must therefore be valid.
  Record(Fmt("ExecuteUICommand %u %u %u %u %u", group, kind, command, flag, *param));
}
void TestProtocolHost::OpenTradeWindow(int32_t open, int32_t clear) {
  Record(Fmt("OpenTradeWindow %d %d", open, clear));
}
void TestProtocolHost::SetWidgetPicture(uint32_t widget, uint32_t icon) { Record(Fmt("Picture %u %u", widget, icon)); }
void TestProtocolHost::SetWidgetFrame(uint32_t widget, uint32_t frame) { Record(Fmt("Frame %u %u", widget, frame)); }
void TestProtocolHost::SetItemDescription(uint32_t widget, uint32_t item) {
  Record(Fmt("Description %u %u", widget, item));
}
void TestProtocolHost::FlashWidget(uint32_t widget, int32_t on, uint32_t ms, int32_t flag) {
  Record(Fmt("Flash %u %d %u %d", widget, on, ms, flag));
}
void TestProtocolHost::SetWidgetTextA(uint32_t widget, const char* text) { Record(Fmt("TextA %u %s", widget, text)); }
void TestProtocolHost::SetWidgetCheck(uint32_t widget, int32_t on) { Record(Fmt("Check %u %d", widget, on)); }
void TestProtocolHost::HideWidget(uint32_t widget) { Record(Fmt("Hide %u", widget)); }
void TestProtocolHost::ShowItemView(ItemView view, int32_t show, int32_t arg) {
  // The view appears by name, as in "Show Loot 1 0". openViews is not touched.
  Record(Fmt("Show %s %d %d", ViewName(view), show, arg));
}
void TestProtocolHost::RefreshItemView(ItemView view) { Record(Fmt("Refresh %s", ViewName(view))); }
void TestProtocolHost::TogglePanel(uint32_t screen) { Record(Fmt("TogglePanel 0x%X", screen)); }
void TestProtocolHost::SetItemInSlot(uint32_t item, uint8_t count, uint8_t location, uint8_t flags) {
  // Item and flags are in hex, count and location in decimal: item 255, count 1, location 2 and
  // flags 0 give "SetItemInSlot 0xFF 1 2 0x0".
  Record(Fmt("SetItemInSlot 0x%X %u %u 0x%X", item, count, location, flags));
}
void TestProtocolHost::ShowIdentifiedItem(uint32_t item, uint32_t comp, const uint32_t values[5]) {
  // An array parameter is only a pointer, so the caller has to supply five readable values.
  Record(Fmt("Evaluation %u %u %u,%u,%u,%u,%u", item, comp, values[0], values[1], values[2], values[3], values[4]));
}
// Makes up a name from the id and cuts it at capacity: item 42 gives "Item42" and 6, but with a
// capacity of 4 only "Item" and 4. The text is not terminated, so the caller has to use the
// returned length.
uint32_t TestProtocolHost::ItemName(uint32_t item, char16_t* out, uint32_t capacity) {
  const std::string name = Fmt("Item%u", item);
  uint32_t n = 0;
  for (; n < name.size() && n < capacity; ++n) out[n] = static_cast<char16_t>(name[n]);
  return n;
}
void TestProtocolHost::ShowSetItemInfo(uint32_t setItem) { Record(Fmt("SetItemInfo %u", setItem)); }

}  // namespace hx::test
