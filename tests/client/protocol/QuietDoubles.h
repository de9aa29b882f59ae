// Quiet doubles of the protocol's neighbours for the dispatch fuzz target and benchmark:
// nothing is logged or kept, later handlers only count.
#pragma once

#include <cstdint>

#include "client/core/GameServices.h"
#include "client/core/DataRecords.h"
#include "client/core/ProtocolHost.h"
#include "net/NetProtocol.h"

namespace hx::test {
class QuietHost final : public IHXO_ProtocolHost {
 public:
  uint32_t status = 0, missing = 0;
  GmWarList list{};
  uint32_t SendLogLevel() override { return 2; }
  uint32_t RecvLogLevel() override { return 2; }
  uint32_t LogIdFilter() override { return 0; }
  void ConsoleLine(const char*) override {}
  void EngineLogLine(const char*) override {}
  uint32_t LastExpandStatus() override { return status; }
  uint32_t LastExpandMissingId() override { return missing; }
  uint32_t ExpandText(uint32_t, uint32_t, char16_t* out, uint32_t capacity) override {
    if (capacity > 0) out[0] = u'x';
    return capacity > 0 ? 1 : 0;
  }
  int HandleSystemMessage(uint16_t) override { return 1; }
  uint64_t later = 0;
  void HandleLater(HandlerId, uint16_t, uint32_t) override { ++later; }
  bool OwnPose(float* x, float* y, float* z, float* h) override {
    *x = *y = *z = *h = 0.0f;
    return true;
  }
  uint8_t OwnSpeedByte() override { return 0; }
  uint8_t OwnStateByte() override { return 0; }
  bool IsQuitPending() override { return false; }
  void ClearPendingQuit() override {}
  void StopSteeringForPower() override {}
  void ShowSystemText(uint32_t, uint32_t) override {}
  void ShowListWindow(ListWindow, int32_t) override {}
  bool IsListPageOpen() override { return false; }
  void ShowInfoWindow(int32_t, int32_t, int32_t) override {}
  void ShowAdminClanList() override {}
  uint32_t ShownChatTab() override { return 0; }
  void AddInfoLine(uint32_t, uint32_t, uint32_t, bool) override {}
  void OpenInfoWindow() override {}
  void ReopenJournal(uint32_t) override {}
  uint32_t PartyMemberIds(uint32_t*, uint32_t) override { return 0; }
  int32_t LastStoryQuestPage() override { return 0; }
  void SetAwaitedQuest(uint32_t) override {}
  void ResetAuctionList(uint32_t) override {}
  GmWarList& WarList() override { return list; }
  ObjectHandle* CreateGameObjectHandle(uint32_t, float, float, float, float, uint32_t) override {
    return reinterpret_cast<ObjectHandle*>(&list);
  }
  void SetEntityEffectSlot(CharacterRecord* record, uint32_t slot, uint32_t effect) override {
    if (slot < 10) record->effectSlots[slot] = effect;
  }
};

class NullNet final : public IHXO_Network {
 public:
  int Init(void*) override { return 0; }
  int Poll(MsgHeader&) override { return 0; }
  int Send(const MsgHeader&, int) override { return 0; }
  int32_t GetState() const override { return 0; }
  uint32_t GetLastError() const override { return 0; }
  int Disconnect() override { return 0; }
};

class StepClock final : public IHXO_Clock {
 public:
  uint32_t now = 0;
  uint32_t Now() override { return now += 7; }
  void Sleep(uint32_t ms) override { now += ms; }
};

}  // namespace hx::test
