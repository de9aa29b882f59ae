// Game objects announced by the server, loaded a few per frame by the update. An object already
// pending is not appended again, so the list never holds more entries than object ids.
#pragma once

#include <cstdint>

#include "client/data/PoolList.h"

struct ObjectInfo {
  uint32_t objectId;
  uint32_t model;
  uint32_t label;
};

class CHXO_ObjectInfoList {
 public:
  // False when the object is pending already or no block could be added.
  bool Append(uint32_t objectId, uint32_t model, uint32_t label);
  // Takes the head entry into `out`; false when empty.
  bool TakeFront(ObjectInfo* out);
  uint32_t Count() const { return m_List.Count(); }
  void Clear() { m_List.Clear(); }

 private:
  CHXO_PoolList<ObjectInfo> m_List;
};
