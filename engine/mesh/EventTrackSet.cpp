// Event track sets: growth, copies and the file record.
#include "engine/mesh/EventTrackSet.h"

#include <memory>
#include <utility>
#include <vector>

// Owns an array of event tracks that can be grown, cut, deep-copied, rebuilt from a byte record
// and fired one track at a time. Grow allocates a larger array and moves the old tracks over, so
// pointers to tracks taken before a Grow, Free, CopyFrom or rebuilding Assign go stale. Assign
// parses into staging first and then moves the finished tracks into place.
void CBRG_EventTrackSet::Grow(uint32_t n) {
  if (n == 0) return;
  auto* tracks = new CBRG_EventTrack[static_cast<size_t>(m_Count) + n];
  for (uint32_t i = 0; i < m_Count; ++i) tracks[i] = std::move(m_pTracks[i]);
  delete[] m_pTracks;
  m_pTracks = tracks;
  m_Count += n;
}

void CBRG_EventTrackSet::Truncate(uint32_t n) {
  for (uint32_t i = n; i < m_Count; ++i) m_pTracks[i].Free();
  // The array keeps its size; a later Grow moves just the kept tracks.
  if (n < m_Count) m_Count = n;
}

void CBRG_EventTrackSet::Free() {
  delete[] m_pTracks;
  m_pTracks = nullptr;
  m_Count = 0;
}

void CBRG_EventTrackSet::CopyFrom(const CBRG_EventTrackSet& other) {
  if (this == &other) return;
  Free();
  Grow(other.m_Count);
  for (uint32_t i = 0; i < m_Count; ++i) m_pTracks[i].Assign(other.m_pTracks[i]);
}

bool CBRG_EventTrackSet::Assign(const uint8_t* record, size_t size, uint32_t first) {
  if (m_Count == 0) return true;
  platform::ByteReader reader(record, record != nullptr ? size : 0);
  const uint32_t trackCount = reader.U32();
  if (!reader.Ok() || first > m_Count) return false;
  // With first 0 the set is rebuilt to T tracks; otherwise T must fit from first on.
  if (first != 0 && trackCount > m_Count - first) return false;
  // Read every track into staging first so that a bad record changes nothing.
  std::vector<CBRG_EventTrack> staged;
  // The bytes left cap the reserve, whatever count the record claims: with 40 left and a count of
  // 1000000, room for 11 tracks is reserved.
  staged.reserve(trackCount < reader.Remaining() / 4 ? trackCount : reader.Remaining() / 4 + 1);
  std::vector<EventKey> keys;
  for (uint32_t t = 0; t < trackCount; ++t) {
    const uint32_t n = reader.U32();
    if (!reader.Ok() || n > reader.Remaining() / kEventKeyRecordSize) return false;
    keys.resize(n);
    for (uint32_t k = 0; k < n; ++k) ReadEventKey(reader, &keys[k]);
    CBRG_EventTrack track;
    track.SetKeys(keys.data(), static_cast<int32_t>(n));
    staged.push_back(std::move(track));
  }
  if (first == 0) {
    Free();
    // A count of 0 leaves the set empty, and an empty set then reads no further record.
    Grow(trackCount);
  }
  for (uint32_t t = 0; t < trackCount; ++t) m_pTracks[first + t] = std::move(staged[t]);
  return true;
}

void CBRG_EventTrackSet::FireClip(IBRG_CommandReceiver* receiver, uint32_t clip, float from, float to) {
  if (receiver == nullptr || m_pTracks == nullptr || clip >= m_Count) return;
  m_pTracks[clip].Fire(receiver, from, to);
}
