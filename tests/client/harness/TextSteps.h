// The game's own later-part steps with made-up texts, for tests that drive the real game.
#pragma once

#include <memory>
#include <string>

#include "client/game/Game.h"

namespace hx::test {

// "T<id>" with ":<arg>" per argument, cut to the capacity; the units written.
inline int MadeUpText(uint32_t id, char16_t* buffer, int capacity, uint32_t count, const uint32_t* args) {
    std::string text = "T" + std::to_string(id);
    // With id 7 and arguments 3 and 12 the text grows from "T7" to "T7:3:12"; a count of 0 leaves
    // `args` unread.
    for (uint32_t i = 0; i < count; ++i) text += ":" + std::to_string(args[i]);
    int n = 0;
    // Characters past the capacity are dropped one by one: "T7:3:12" into a capacity of 4 stores
    // "T7:3" and answers 4, and a capacity of 0 leaves the buffer untouched.
    for (char c : text)
      if (n < capacity) buffer[n++] = static_cast<char16_t>(c);
    // No terminating zero is written, so the caller has to take the length from this result.
    return n;
}

// The production steps of a game with texts "T<id>" (":<arg>" per argument), so that every
// text exists.
class TextSteps final : public IHXO_GameSteps {
 public:
  // The production steps need the game, while a game takes its steps when it is built, so they are
  // made here in a second stage. Binding again replaces the earlier ones.
  void Bind(CHXO_Game& game) { m_Own = std::make_unique<CHXO_PendingSteps>(game); }
  // Answered without `m_Own`, so texts can be had even before Bind.
  int GetText(uint32_t id, char16_t* buffer, int capacity, uint32_t count, const uint32_t* args) override {
    return MadeUpText(id, buffer, capacity, count, args);
  }
  // From here on each call goes unchanged to the production steps through `m_Own`, so Bind must
  // have run first.
  void ReturnToMainMenu(uint32_t how) override { m_Own->ReturnToMainMenu(how); }
  void LoadScene() override { m_Own->LoadScene(); }
  int GetDialogResponse(uint32_t slot, MsgHeader& out) override { return m_Own->GetDialogResponse(slot, out); }
  void SubmitBugReport(int32_t w) override { m_Own->SubmitBugReport(w); }
  void SetOwnCharacterHidden(int32_t h) override { m_Own->SetOwnCharacterHidden(h); }
  int DispatchGameMsg(MsgHeader& m) override { return m_Own->DispatchGameMsg(m); }
  void OnMenuMessage(MsgHeader& m) override { m_Own->OnMenuMessage(m); }
  void RetryLogin() override { m_Own->RetryLogin(); }
  void OnMenuTimeout() override { m_Own->OnMenuTimeout(); }
  void RemoveCharacter(uint32_t id) override { m_Own->RemoveCharacter(id); }
  void SendPositionUpdate() override { m_Own->SendPositionUpdate(); }
  void CreatePendingObjects(uint32_t n) override { m_Own->CreatePendingObjects(n); }
  float GetTargetDistanceSquared() override { return m_Own->GetTargetDistanceSquared(); }
  void UpdateWorld() override { m_Own->UpdateWorld(); }
  void UpdateMusic() override { m_Own->UpdateMusic(); }
  void UpdateWorldFrame() override { m_Own->UpdateWorldFrame(); }
  void ReportMailerState() override { m_Own->ReportMailerState(); }
  void FrontEndFrame() override { m_Own->FrontEndFrame(); }
  int LoadIconList() override { return m_Own->LoadIconList(); }
  int LoadUIProject(const char* n, uint32_t s) override { return m_Own->LoadUIProject(n, s); }
  int InitHealthIndicator(const char* t) override { return m_Own->InitHealthIndicator(t); }

 private:
  // Null until Bind.
  std::unique_ptr<CHXO_PendingSteps> m_Own;
};

}  // namespace hx::test
