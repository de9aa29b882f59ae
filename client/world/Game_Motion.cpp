// Other characters' motion queues: the movement handlers' samples and facings.
#include "client/game/Game.h"

// The other methods of this file reach a queue through here, so it is bound to the process's
// sample pools and the game clock before each use. Null means no record or no queue, and callers
// have to test for it.
CHXO_MotionQueue* CHXO_Game::MotionQueueOf(CharacterRecord* record) {
  if (!record || !record->motionQueue) return nullptr;
  CHXO_MotionQueue* queue = record->motionQueue;
  queue->Bind(CHXO_SamplePools::Process(), m_Services.clock);
  return queue;
}

// Seeds the queue with the record's own place, stamped with server time. The speeds go in before
// that first sample.
void CHXO_Game::StartMotionQueue(CharacterRecord* record, const float speeds[4]) {
  CHXO_MotionQueue* queue = MotionQueueOf(record);
  if (!queue || !speeds) return;
  queue->SetSpeeds(speeds[0], speeds[1], speeds[2], speeds[3]);
  queue->AddPositionSample(m_Data.GetServerTime(), record->x, record->y, record->z, record->facing, 0);
  queue->SetFacing(record->facing);
}

// The speed is narrowed to one byte, so 258 would reach the queue as 2.
void CHXO_Game::AddPositionSample(CharacterRecord* record, uint32_t time, const float pos[3], float facing,
                                  uint32_t speed) {
  CHXO_MotionQueue* queue = MotionQueueOf(record);
  if (queue && pos) queue->AddPositionSample(time, pos[0], pos[1], pos[2], facing, static_cast<uint8_t>(speed));
}

void CHXO_Game::AddStopSample(CharacterRecord* record, uint32_t time, const float pos[3], float facing,
                              uint32_t speed, uint32_t moveFlags) {
  CHXO_MotionQueue* queue = MotionQueueOf(record);
  if (queue && pos) queue->AddStopSample(time, pos[0], pos[1], pos[2], facing, static_cast<uint8_t>(speed), moveFlags);
}

void CHXO_Game::ClearMotion(CharacterRecord* record) {
  if (CHXO_MotionQueue* queue = MotionQueueOf(record)) queue->Clear();
}

void CHXO_Game::SetMotionFacing(CharacterRecord* record, float facing) {
  if (CHXO_MotionQueue* queue = MotionQueueOf(record)) queue->SetFacing(facing);
}
