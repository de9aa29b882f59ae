// Small client classes: the interval timer that paces the world update, the holder of the
// gold-amount dialog's replies, and the reader of the server-name list files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MsgHeader;
class CHXO_GameEventQueue;

class CHXO_IntervalTimer {
 public:
  CHXO_IntervalTimer() = default;
  virtual ~CHXO_IntervalTimer() = default;
  void Start(uint32_t interval);
  // 1 when active and the due time has come (by wrapping difference); the due time then
  // advances by one interval.
  int IsDue();
  void Stop() { m_Active = 0; }
  int32_t IsActive() const { return m_Active; }

 private:
  int32_t m_Active = 0;
  uint32_t m_Interval = 0;
  uint32_t m_Next = 0;
};

class CHXO_GoldEntryResponse {
 public:
  static constexpr uint32_t kSlots = 3;
  static constexpr uint32_t kPayloadSize = 1024;

  CHXO_GoldEntryResponse() = default;
  virtual ~CHXO_GoldEntryResponse() = default;
  void SetQueue(CHXO_GameEventQueue* queue) { m_pQueue = queue; }
  void Reset(int32_t packetClass);
  // Slots 1-3; a payload longer than the slot is refused (the slot stays as it was).
  void SetSlot(uint32_t slot, uint16_t id, uint16_t length, const uint8_t* payload);
  void SelectSlot(uint32_t slot) { m_Selected = slot; }
  void PostSlot1() { PostSlot(1); }
  void PostSlot2() { PostSlot(2); }
  void PostSlot3() { PostSlot(3); }
  void PostSelected() { PostSlot(m_Selected); }
  int GetSlot(uint32_t slot, MsgHeader& out);
  int32_t PacketClass() const { return m_PacketClass; }

 private:
  struct Slot {
    uint16_t id = 0;
    uint16_t length = 0;
    uint8_t payload[kPayloadSize] = {};
  };
  void PostSlot(uint32_t slot);

  CHXO_GameEventQueue* m_pQueue = nullptr;
  Slot m_Slots[kSlots];
  int32_t m_PacketClass = 7;
  uint32_t m_Selected = 0;
};

// A server name: at most 23 characters, zero-padded to 24 bytes.
using ServerName = std::array<char, 24>;

// Names separated by blanks, tabs or line ends; lines beginning with "//" are skipped; names
// longer than 23 characters are skipped.
std::vector<ServerName> ParseServerNames(const char* text, size_t size);
