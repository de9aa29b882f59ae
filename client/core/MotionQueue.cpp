// A character's queue of timed position samples.
#include "client/core/MotionQueue.h"

void CHXO_MotionQueue::Clear() {
  m_pHead = nullptr;
  m_pTail = nullptr;
  m_nCount = 0;
  m_bPendingStop = 0;
}
