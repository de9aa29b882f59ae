// Event track copying, firing and the key record form.
#include "engine/core/EventTrack.h"

#include <algorithm>
#include <utility>

bool ReadEventKey(platform::ByteReader& reader, EventKey* key) {
  *key = EventKey{};
  if (reader.Remaining() < kEventKeyRecordSize) {
    reader.Skip(kEventKeyRecordSize);  // marks the reader failed
    return false;
  }
  key->command.id = reader.U32();
  key->command.params[0] = reader.U32();
  key->command.params[1] = reader.U32();
  reader.U32();  // the 32-bit build's target pointer; meaningless here
  key->command.target = nullptr;
  key->time = reader.F32();
  return reader.Ok();
}

void WriteEventKey(platform::ByteWriter& writer, const EventKey& key) {
  writer.U32(key.command.id);
  writer.U32(key.command.params[0]);
  writer.U32(key.command.params[1]);
  writer.U32(0);
  writer.F32(key.time);
}

// Takes the other track's keys; the moved-from track is left empty (its work is the initialiser list).
CBRG_EventTrack::CBRG_EventTrack(CBRG_EventTrack&& other) noexcept
    : m_keys(std::exchange(other.m_keys, nullptr)), m_count(std::exchange(other.m_count, 0)) {
  // The initialiser list does the move: nothing is left for the body.
}

CBRG_EventTrack& CBRG_EventTrack::operator=(CBRG_EventTrack&& other) noexcept {
  if (this != &other) {
    Free();
    m_keys = std::exchange(other.m_keys, nullptr);
    m_count = std::exchange(other.m_count, 0);
  }
  return *this;
}

void CBRG_EventTrack::Assign(const CBRG_EventTrack& other) {
  if (this == &other) return;
  SetKeys(other.m_keys, other.m_count);
}

void CBRG_EventTrack::SetKeys(const EventKey* keys, int32_t count) {
  Free();
  if (count <= 0 || keys == nullptr) return;
  m_keys = new EventKey[static_cast<size_t>(count)];
  std::copy(keys, keys + count, m_keys);
  m_count = count;
}

void CBRG_EventTrack::Free() {
  delete[] m_keys;
  m_keys = nullptr;
  m_count = 0;
}

void CBRG_EventTrack::Fire(IBRG_CommandReceiver* receiver, float from, float to) {
  if (m_count == 0 || m_keys == nullptr) return;
  const EventSource plain;
  // Written as "not inside" tests so that NaN, which compares false, never fires.
  int32_t i = 0;
  while (i < m_count && !(m_keys[i].time >= from)) ++i;
  for (; i < m_count; ++i) {
    const float time = m_keys[i].time;
    if (time > to) break;
    if (time <= to) receiver->ExecuteCommand(&m_keys[i], to - time, plain);
  }
}
