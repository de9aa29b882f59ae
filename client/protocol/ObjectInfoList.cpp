// The pending object list.
#include "client/protocol/ObjectInfoList.h"

bool CHXO_ObjectInfoList::Append(uint32_t objectId, uint32_t model, uint32_t label) {
  // Linear scan over the pending entries; a repeated id keeps the first entry's model and label.
  for (ObjectInfo* e = m_List.Head(); e != nullptr; e = CHXO_PoolList<ObjectInfo>::NextOf(e))
    if (e->objectId == objectId) return false;
  ObjectInfo* e = m_List.Alloc();
  if (e == nullptr) return false;
  *e = {objectId, model, label};
  return true;
}

bool CHXO_ObjectInfoList::TakeFront(ObjectInfo* out) {
  ObjectInfo* e = m_List.Head();
  if (e == nullptr) return false;
  *out = *e;
  // Freed after the copy, since the record belongs to the list.
  m_List.Free(e);
  return true;
}
