// A recording double of the game's steps (the operations the start-up and the update call).
#pragma once

#include <functional>
#include <string>

#include "client/game/Game.h"
#include "tests/client/harness/TextSteps.h"
#include "tests/client/harness/Harness.h"

namespace hx::test {

// A parsed console command with one word: the way the log levels (1024, 1025) and the other
// console switches are set.
inline void RunConsoleCommand(CHXO_Game& game, uint32_t id, uint32_t word) {
  CommandRecord record{};
  record.id = id;
  record.params[0].u = word;
  game.OnConsoleCommand(record, kCommandModeParsed, EventSource{});
}

// Texts come back as "T<id>" with ":<arg>" per argument; the dispatcher knows every id
// unless told otherwise.
class RecordingSteps final : public IHXO_GameSteps, public CallLog {
 public:
  int GetText(uint32_t id, char16_t* buffer, int capacity, uint32_t count, const uint32_t* args) override {
    return MadeUpText(id, buffer, capacity, count, args);
  }
  void ReturnToMainMenu(uint32_t how) override { Record("ReturnToMainMenu " + std::to_string(how)); }
  void LoadScene() override { Record("LoadScene"); }
  int GetDialogResponse(uint32_t slot, MsgHeader& out) override {
    Record("GetDialogResponse " + std::to_string(slot));
    out.id = 0x3001;
    out.length = 2;
    out.payload = m_Dialog;
    return 1;
  }
  void SubmitBugReport(int32_t with) override { Record("SubmitBugReport " + std::to_string(with)); }
  void SetOwnCharacterHidden(int32_t hidden) override { Record("SetOwnCharacterHidden " + std::to_string(hidden)); }
  int DispatchGameMsg(MsgHeader& m) override {
    Record("Dispatch " + std::to_string(m.id) + " " + std::to_string(m.length));
    return m.id == unknownId ? 0 : 1;
  }
  void OnMenuMessage(MsgHeader& m) override { Record("OnMenuMessage " + std::to_string(m.id)); }
  void RetryLogin() override { Record("RetryLogin"); }
  void OnMenuTimeout() override { Record("OnMenuTimeout"); }
  void RemoveCharacter(uint32_t id) override { Record("RemoveCharacter " + std::to_string(id)); }
  void SendPositionUpdate() override { Record("SendPositionUpdate"); }
  void CreatePendingObjects(uint32_t most) override { Record("CreatePendingObjects " + std::to_string(most)); }
  float GetTargetDistanceSquared() override { return targetDistanceSquared; }
  void UpdateWorld() override { Record("UpdateWorld"); }
  void UpdateMusic() override { Record("UpdateMusic"); }
  void UpdateWorldFrame() override { Record("UpdateWorldFrame"); }
  void ReportMailerState() override { Record("ReportMailerState"); }
  void FrontEndFrame() override { Record("FrontEndFrame"); }
  int LoadIconList() override {
    Record("LoadIconList");
    return iconListOk;
  }
  int LoadUIProject(const char* name, uint32_t screen) override {
    Record(std::string("LoadUIProject ") + name + " " + std::to_string(screen));
    if (onLoadUIProject) onLoadUIProject();
    return uiProjectOk;
  }
  int InitHealthIndicator(const char* texture) override {
    Record(std::string("InitHealthIndicator ") + texture);
    return indicatorOk;
  }

  uint16_t unknownId = 0xFFFF;
  float targetDistanceSquared = -1.0f;
  int iconListOk = 1;
  // Stands in for what a loaded project gives the interface (a widget tree).
  std::function<void()> onLoadUIProject;
  int uiProjectOk = 1;
  int indicatorOk = 1;

 private:
  uint8_t m_Dialog[2] = {7, 9};
};

}  // namespace hx::test
