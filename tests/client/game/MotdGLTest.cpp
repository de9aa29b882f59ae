// The message of the day, the announcement list and the tip of the day drawn through the OpenGL
// device (headless llvmpipe): the lines land in the information list and the tip area in their
// colours; checked by read-back pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/world/PanelUI.h"
#include "tests/client/harness/TextAreasGLFixture.h"
#include "tools/writers/EntityTableWriter.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kWhite = 0xffffffff, kGreen = 0xff00ff00, kRed = 0xffff0000;
constexpr uint32_t kInfoList = 670, kTipArea = 1176;

class MotdGLTest : public TextAreasGLFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWithAreas({{kInfoList, 2, 2, 61, 45}, {kTipArea, 2, 48, 61, 61}}));
    panel = std::make_unique<CHXO_PanelUIAdapter>(ui);
    game->SetPanelUI(panel.get());
    game->EntityTables().SetFileSystem(&fileSystem);
  }
  void TearDown() override {
    game.reset();
    panel.reset();
    TextAreasGLFixture::TearDown();
  }
  // Light cyan: green and blue lit, red clearly below them (half of full in the colour).
  static int CountLightCyan(const std::vector<D3DCOLOR>& pixels, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = 0; x < 64; ++x) {
        const D3DCOLOR c = pixels[static_cast<size_t>(y) * 64 + x];
        const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        n += g > 0x60 && b > 0x60 && r > 0x10 && r * 4 < g * 3;
      }
    return n;
  }

  std::unique_ptr<CHXO_PanelUIAdapter> panel;
};

TEST_F(MotdGLTest, TheMessageOfTheDayDrawsGreenInTheInformationList) {
  std::vector<D3DCOLOR> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  EXPECT_EQ(Count(pixels, 2, 45, kGreen), 0);
  MotdRecord& record = game->Motd().record;
  record.lineCount = 1;
  const std::u16string line = u"HHHH HHHH";
  std::copy(line.begin(), line.end(), record.lines[0]);
  record.lengths[0] = static_cast<uint32_t>(line.size());
  game->ShowMotd();
  EXPECT_EQ(AreaText(kInfoList).substr(0, line.size()), line);
  pixels = Frame();
  EXPECT_GT(Count(pixels, 2, 45, kGreen), 10);
  EXPECT_EQ(Count(pixels, 2, 45, kRed), 0);
  EXPECT_EQ(Count(pixels, 48, 61, kGreen), 0);
}

TEST_F(MotdGLTest, AnnouncementsDrawTheirTimeInCyanAndTheirTextInTheirColour) {
  game->AddAnnouncement(u"HHHHHHHH", 8, kRed);
  game->ShowAnnouncements();
  EXPECT_EQ(AreaText(kInfoList).size(), 11u + 8u);
  ui.ScrollTextArea(kInfoList, -0x7FFF);  // the list follows its last line; the time is on the first
  const std::vector<D3DCOLOR> pixels = Frame();
  EXPECT_GT(CountLightCyan(pixels, 2, 45), 5);
  EXPECT_GT(Count(pixels, 2, 45, kRed), 5);
  EXPECT_EQ(Count(pixels, 48, 61, kRed), 0);
}

TEST_F(MotdGLTest, TheFirstTipsDrawWhiteInTheTipArea) {
  dir.Write("tip.bin", hx::data::TextTableBytes(7620, {0}, {{0, {u"HHHH"}}, {1, {u"HHHH HHHH"}}}).Str());
  game->EntityTables().LoadTOTD("tip.bin", 0);
  ASSERT_TRUE(game->EntityTables().IsLoaded(CHXO_EntityTableManager::kTips));
  EXPECT_EQ(Count(Frame(), 48, 61, kWhite), 0);
  game->ShowTipOfTheDay();
  EXPECT_NE(AreaText(kTipArea).find(u"HHHH HHHH"), std::u16string::npos);
  const std::vector<D3DCOLOR> pixels = Frame();
  EXPECT_GT(Count(pixels, 48, 61, kWhite), 10);
  EXPECT_EQ(Count(pixels, 2, 45, kWhite), 0);
}

}  // namespace
}  // namespace hx::test
