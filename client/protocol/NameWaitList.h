// Received messages kept until the character or guild name that their text needs arrives,
// in arrival order, from blocks of 500 records. Capped: past kMaxHeld the oldest is dropped.
#pragma once

#include <cstdint>

#include "client/data/PoolList.h"

struct HeldMessage {
  // The payload is not zero-filled when a block of records is made: the holder writes the
  // bytes it keeps and the replay reads only those.
  HeldMessage() {}
  uint32_t entityId = 0;  // whose name is missing
  uint32_t nameKind = 0;  // 1 character name, 0 guild name
  uint16_t id = 0;
  uint16_t length = 0;
  uint8_t payload[1024];
};

class CHXO_NameWaitList {
 public:
  static constexpr uint32_t kMaxHeld = 2000;

  // A record linked at the tail (fields to be filled by the caller), or nullptr when no block
  // could be added. At the cap the oldest record is dropped first and `dropped` is set.
  HeldMessage* Append(bool* dropped = nullptr);
  // The count that remains; null or a record of another list changes nothing.
  uint32_t Remove(HeldMessage* record) { return m_List.Release(record); }
  void Clear() { m_List.Clear(); }
  uint32_t Count() const { return m_List.Count(); }
  HeldMessage* Head() const { return m_List.Head(); }
  static HeldMessage* NextOf(HeldMessage* record) { return CHXO_PoolList<HeldMessage>::NextOf(record); }

 private:
  CHXO_PoolList<HeldMessage> m_List;
};
