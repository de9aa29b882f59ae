// The name wait list.
#include "client/protocol/NameWaitList.h"

HeldMessage* CHXO_NameWaitList::Append(bool* dropped) {
  if (dropped != nullptr) *dropped = false;
  if (m_List.Count() >= kMaxHeld) {
    // Freed before Alloc, so the list at 2000 drops to 1999 and doesn't pass the cap.
    m_List.Free(m_List.Head());
    if (dropped != nullptr) *dropped = true;
  }
  return m_List.Alloc();
}
