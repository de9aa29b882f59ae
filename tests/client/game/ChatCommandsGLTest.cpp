// Slash-command replies and the chat list through the OpenGL device (headless llvmpipe): the
// interpreter's replies land in the system-message list in magenta, and "/channel" refills the
// chat list from the chat line queue in the lines' colours; checked by read-back pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/TextAreasGLFixture.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kWhite = 0xffffffff, kMagenta = 0xffff00ff, kGreen = 0xff00ff00;
constexpr uint32_t kSystemList = 68, kChatList = 78;

class ChatCommandsGLTest : public TextAreasGLFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWithAreas({{kSystemList, 2, 2, 61, 21}, {kChatList, 2, 34, 61, 53}}));
    // the system list's saved open state reaches the configuration only from the per-character
    // interface file, which this fixture does not write; set by hand
    game->Data().m_Config.windowOpen[0] = 0;
  }
  void Type(const std::u16string& line) { game->PreprocessChatCommand(line.data(), static_cast<int32_t>(line.size())); }
};

TEST_F(ChatCommandsGLTest, RepliesShowInMagentaInTheSystemList) {
  std::vector<D3DCOLOR> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  EXPECT_EQ(Count(pixels, 0, 63, kMagenta), 0);
  Type(u"/nosuchword");
  auto* area = dynamic_cast<CGUI_TextArea*>(project.GetRoot()->FindById(kSystemList));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetText(), u"T147");
  pixels = Frame();
  EXPECT_GT(Count(pixels, 2, 21, kMagenta), 10);
  EXPECT_EQ(Count(pixels, 34, 53, kMagenta), 0);
  EXPECT_EQ(Count(pixels, 2, 21, kWhite), 0);
}

TEST_F(ChatCommandsGLTest, ChannelRefillsTheChatListFromTheQueue) {
  // The filter window's rows as the player ticks them: the first tab without type 8, the fourth
  // without type 1.
  const uint32_t* words = game->Data().m_ChatFilters;
  game->OpenChatFilters(0);
  ToggleFiltersTo(*game, words[0], (words[0] | 1u) & ~8u);
  game->OpenChatFilters(3);
  ToggleFiltersTo(*game, words[3], (words[3] | 8u) & ~1u);
  game->ChatQueue().Push(u"HHHH HHHH", 9, 1, u"Al: ", 4, kGreen);
  game->ChatQueue().Push(u"HHHH", 4, 8, u"Bo: ", 4, kMagenta);
  std::vector<D3DCOLOR> pixels = Frame();
  EXPECT_EQ(Count(pixels, 34, 53, kGreen), 0);
  Type(u"/channel gen");
  pixels = Frame();
  EXPECT_GT(Count(pixels, 34, 53, kGreen), 10);
  EXPECT_EQ(Count(pixels, 34, 53, kMagenta), 0);
  Type(u"/chn party");
  pixels = Frame();
  EXPECT_EQ(Count(pixels, 34, 53, kGreen), 0);
  EXPECT_GT(Count(pixels, 34, 53, kMagenta), 5);
}

}  // namespace
}  // namespace hx::test
