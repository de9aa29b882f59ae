// Event tracks: time-sorted arrays of 20-byte command keys that fire the keys falling inside
// a time window, and the receiver interface that fired keys are delivered to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sys/Sys.h"

// An engine command as it lives in memory. In files the target is a 32-bit field; here it is
// a pointer that whoever forwards the key fills in (a world matrix or a character).
struct EngineCommand {
  uint32_t id;         // command kind: below 128 engine commands, 128 sound, 256 effect, ...
  uint32_t params[2];  // the command's parameters, interpreted by the command handler
  void* target;
};

// One key of a track: a command and the time it fires at (seconds from the start).
struct EventKey {
  EngineCommand command;
  float time;
};

// File form of a key: u32 id, two u32 parameters, u32 target field, f32 time, little-endian.
constexpr size_t kEventKeyRecordSize = 20;
// Reads one key record; the file's target field is not a pointer here, so target is null.
// False (key zeroed) when fewer than 20 bytes remain.
bool ReadEventKey(platform::ByteReader& reader, EventKey* key);
// Writes one key record with a target field of 0.
void WriteEventKey(platform::ByteWriter& writer, const EventKey& key);

class CBRG_CharBase;

// Kinds of firer a command sees.
enum EventSourceKind : uint32_t {
  kEventSourcePlain = 0,      // the console, the game or a plain track
  kEventSourceObject = 1,     // a character's sound or effect key: the target is the character
                              // (marked keys) or its matrix
  kEventSourceEffect = 2,     // an effect; the target is its world matrix
  kEventSourceAnimModel = 3,  // an animated model; the target is its world matrix
  kEventSourceCharacter = 4,  // any other key a character passes on
};

// Who fired a key: the kind, and apart from it the issuing character (kind 4 only), so that a
// kind is never taken for an object.
struct EventSource {
  uint32_t kind = kEventSourcePlain;
  CBRG_CharBase* character = nullptr;
};

// Receives fired keys. lateness = the firing time - the key's time. Receivers that forward the
// key may write its target.
class IBRG_CommandReceiver {
 public:
  virtual void ExecuteCommand(EventKey* key, float lateness, const EventSource& source) = 0;

 protected:
  ~IBRG_CommandReceiver() = default;
};

class CBRG_EventTrack {
 public:
  CBRG_EventTrack() = default;
  ~CBRG_EventTrack() { Free(); }
  CBRG_EventTrack(const CBRG_EventTrack&) = delete;
  CBRG_EventTrack& operator=(const CBRG_EventTrack&) = delete;
  CBRG_EventTrack(CBRG_EventTrack&& other) noexcept;
  CBRG_EventTrack& operator=(CBRG_EventTrack&& other) noexcept;

  // Deep copy of other's keys (null keys when other is empty).
  void Assign(const CBRG_EventTrack& other);
  // Takes a copy of `count` keys, which must be in ascending time order.
  void SetKeys(const EventKey* keys, int32_t count);
  void Free();
  // Passes every key with from <= time <= to to the receiver, in order, with lateness
  // to - time and a plain source. Both ends are inclusive; from > to, a NaN end or a NaN key
  // time fires nothing.
  void Fire(IBRG_CommandReceiver* receiver, float from, float to);

  const EventKey* Keys() const { return m_keys; }
  int32_t Count() const { return m_count; }

 private:
  EventKey* m_keys = nullptr;
  int32_t m_count = 0;
};
