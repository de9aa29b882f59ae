// The zone server's chat and emote echo: requests of the exact sizes are answered and recorded,
// every other size is left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/Sys.h"
#include "tools/hxserver/LocalServer_Chat.h"

namespace hx::server {
namespace {

peers::ZoneMessage Message(uint16_t id, size_t size) {
  peers::ZoneMessage m;
  m.id = id;
  m.data.assign(size, 0);
  return m;
}

struct EchoCase {
  uint16_t id;
  size_t size;
  bool answered;
};

class ChatEchoTest : public ::testing::TestWithParam<EchoCase> {};

TEST_P(ChatEchoTest, OnlyExactSizesAreAnsweredAndRecorded) {
  peers::ZonePeer zone;
  ChatEcho echo;
  std::vector<std::string> lines;
  echo.OnZoneMessage(Message(GetParam().id, GetParam().size), zone, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(lines.size(), GetParam().answered ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChatEchoTest,
                         ::testing::Values(EchoCase{0xC020, 180, true}, EchoCase{0xC020, 179, false},
                                           EchoCase{0xC020, 0, false}, EchoCase{0xC020, 4000, false},
                                           EchoCase{0xC019, 8, true}, EchoCase{0xC019, 7, false},
                                           EchoCase{0xC019, 12, false}, EchoCase{0xC021, 180, false}));

TEST(ChatEcho, ChatLineIsRecordedWithItsChannelAndPrintableTextFromTheOwnCharacter) {
  peers::ZonePeer zone;
  ChatEcho echo;
  std::vector<std::string> lines;
  auto record = [&](const std::string& l) { lines.push_back(l); };
  peers::ZoneMessage position = Message(0xC003, 24);
  platform::StoreU32LE(position.data.data(), 1001);
  echo.OnZoneMessage(position, zone, record);
  EXPECT_EQ(echo.character, 1001u);
  peers::ZoneMessage chat = Message(0xC020, 180);
  const std::u16string text = u"hi\nthere";
  for (size_t i = 0; i < text.size(); ++i) platform::StoreU16LE(chat.data.data() + 2 * i, text[i]);
  platform::StoreU32LE(chat.data.data() + 160, 1);
  echo.OnZoneMessage(chat, zone, record);
  peers::ZoneMessage emote = Message(0xC019, 8);
  platform::StoreU16LE(emote.data.data() + 4, 26);
  echo.OnZoneMessage(emote, zone, record);
  EXPECT_EQ(lines, (std::vector<std::string>{"zone chat channel=1 text=hi?there", "zone emote action=26 target=0"}));
}

// A line is sent back only when the chat filter of the tab the client shows lets its type
// through: the word from the data request at the entry, then from each filter request (0xC029).
// A filtered line is still recorded, marked so.
TEST(ChatEcho, ALineOfATypeTheShownTabsFilterLeavesOutIsNotSentBack) {
  peers::ZonePeer zone;
  ChatEcho echo;
  std::vector<std::string> lines;
  const auto record = [&](const std::string& l) { lines.push_back(l); };
  const auto say = [&](uint32_t type) {
    peers::ZoneMessage chat = Message(0xC020, 180);
    platform::StoreU16LE(chat.data.data(), u'a');
    platform::StoreU32LE(chat.data.data() + 160, type);
    echo.OnZoneMessage(chat, zone, record);
  };
  peers::ZoneMessage request = Message(0xC008, 16);
  platform::StoreU32LE(request.data.data(), 1001);
  platform::StoreU32LE(request.data.data() + 4, 80);  // the World tab: types 16 and 64
  echo.OnZoneMessage(request, zone, record);
  say(1);
  say(16);
  peers::ZoneMessage filters = Message(0xC029, 4);
  platform::StoreU32LE(filters.data.data(), 0xFFFFFFFFu);  // the Say tab's word
  echo.OnZoneMessage(filters, zone, record);
  say(1);
  peers::ZoneMessage bad = Message(0xC029, 3);
  echo.OnZoneMessage(bad, zone, record);
  EXPECT_EQ(echo.filter, 0xFFFFFFFFu) << "a filter request of another size changes nothing";
  EXPECT_EQ(lines, (std::vector<std::string>{"zone chat channel=1 filtered text=a", "zone chat channel=16 text=a",
                                             "zone chat filter=FFFFFFFF", "zone chat channel=1 text=a"}));
}

// The own character is known from its data request at the entry, before its first position
// update: a line said at once is echoed from it. A request of another size names no one.
TEST(ChatEcho, TheOwnDataRequestNamesTheOwnCharacterBeforeAnyPositionUpdate) {
  peers::ZonePeer zone;
  ChatEcho echo;
  const auto record = [](const std::string&) {};
  peers::ZoneMessage shortRequest = Message(0xC008, 15);
  platform::StoreU32LE(shortRequest.data.data(), 7);
  echo.OnZoneMessage(shortRequest, zone, record);
  EXPECT_EQ(echo.character, 0u);
  peers::ZoneMessage request = Message(0xC008, 16);
  platform::StoreU32LE(request.data.data(), 1001);
  echo.OnZoneMessage(request, zone, record);
  EXPECT_EQ(echo.character, 1001u);
}

}  // namespace
}  // namespace hx::server
