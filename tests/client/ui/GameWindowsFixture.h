// The game with its own interface on the in-game tree that has every window the handlers use.
#pragma once

#include <memory>

#include "client/game/Game.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/ui/UIWindowsTestSupport.h"

namespace hx::test {

class GameWindowsFixture : public UIWindowsFixture {
 public:
  void SetUp() override {
    UIWindowsFixture::SetUp();
    services = harness.Services();
    services.ui = nullptr;  // the game's own interface
    g = std::make_unique<CHXO_Game>(&services, RealSteps() ? nullptr : &steps);
    gameProject = std::make_unique<CGUI_Project>();
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(WindowsProject());
    ASSERT_EQ(gameProject->LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0), 1);
    g->UIEvent().AttachProject(gameProject.get());
    g->UIEvent().ResetGameUI();
  }
  void TearDown() override {
    g.reset();
    gameProject.reset();
    UIWindowsFixture::TearDown();
  }
  // The game's own steps instead of the recording ones (whose texts read "T<id>").
  virtual bool RealSteps() const { return false; }
  CHXO_UIEvent& Ui() { return g->UIEvent(); }

  GameHarness harness{false};
  RecordingSteps steps;
  GameServices services;
  std::unique_ptr<CHXO_Game> g;
  std::unique_ptr<CGUI_Project> gameProject;
};

}  // namespace hx::test
