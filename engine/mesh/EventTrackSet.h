// Event track sets: one event track per clip of a skeleton or per track of an effect, read
// from the set's file record and fired one track at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/EventTrack.h"

class CBRG_EventTrackSet {
 public:
  CBRG_EventTrackSet() = default;
  ~CBRG_EventTrackSet() { Free(); }
  CBRG_EventTrackSet(const CBRG_EventTrackSet&) = delete;
  CBRG_EventTrackSet& operator=(const CBRG_EventTrackSet&) = delete;

  // n more empty tracks at the end; existing tracks keep their keys.
  void Grow(uint32_t n);
  // Keeps the first n tracks; the tracks behind them are freed.
  void Truncate(uint32_t n);
  void Free();
  // Deep copy of other (same track count, each track's keys duplicated).
  void CopyFrom(const CBRG_EventTrackSet& other);
  // Reads a file record (u32 track count T, then per track u32 key count and its 20-byte
  // keys) into tracks first..first+T-1. First 0 rebuilds the set with T empty tracks; a set
  // without tracks reads nothing. A record with more tracks than the set has from `first` on,
  // or whose keys run past `size`, is refused whole (false) and the set stays as it was. The
  // file's target fields are never taken as pointers.
  bool Assign(const uint8_t* record, size_t size, uint32_t first);
  // Fires track `clip` over [from, to]; nothing without a receiver, tracks or such a track.
  void FireClip(IBRG_CommandReceiver* receiver, uint32_t clip, float from, float to);

  uint32_t Count() const { return m_Count; }
  const CBRG_EventTrack* Tracks() const { return m_pTracks; }
  CBRG_EventTrack* Track(uint32_t index) { return index < m_Count ? &m_pTracks[index] : nullptr; }

 private:
  CBRG_EventTrack* m_pTracks = nullptr;
  uint32_t m_Count = 0;
};
