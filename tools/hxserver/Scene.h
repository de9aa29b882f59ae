// Scripted zone scenes and the request layout check of the local zone server.
//
// A scene is a text table, one message a line:
//   <trigger> <message-id> <class> <field>...
// with the trigger "at <ms>" (that long after the own character's first position update),
// "on <request-id>" (when the client first sends that request) or "every <ms>" (again and again,
// that long apart from the entry on), and fields "u8 N", "u16 N",
// "u32 N", "f32 X", "own" (the own character's id as u32), "now" (the zone's tick when the
// message goes, as u32), "zeros N", "hex AABB..",
// "text N word" (N bytes, zero padded) and "wtext N word" (N UTF-16 units, zero padded); in the
// two text fields '_' stands for a space. '#' starts a comment.
//
// A layout table names the size and field rules of each request the client may send:
//   <request-id> <size> <rule>...
// with the size "N", "N..M" or a list of sizes "N,M" and rules "<type>@<offset><op><value>": type u8/u16/u32, op one of
// = != <= >=, value a number or "own".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct SceneMessage {
  bool onRequest = false;  // triggered by a request, else by time
  uint32_t atMs = 0;
  uint32_t everyMs = 0;    // when set: sent again each time this has passed
  uint16_t request = 0;
  uint16_t id = 0;
  int cls = 3;
  peers::Bytes fields;            // with the own id's places zero
  std::vector<size_t> ownPlaces;  // offsets the own id goes to
  std::vector<size_t> nowPlaces;  // offsets the sending tick goes to
  int line = 0;
};

class CScene {
 public:
  // False with "<name>:<line>: <reason>" in `error` on a malformed line.
  bool Parse(const std::string& text, const std::string& name, std::string* error);
  bool Load(const std::string& path, std::string* error);
  const std::vector<SceneMessage>& Messages() const { return m_Messages; }

  // The messages due now (each once, the repeated ones each `everyMs`): timed ones once `now` is
  // `atMs` past the entry, those waiting for a request once it came. `ownId` 0: not in the world yet (nothing is due).
  std::vector<peers::ZoneMessage> Due(uint32_t now, uint32_t ownId);
  void OnRequest(uint16_t id) { m_Seen[id] = true; }
  bool Finished() const;
  // The model data (0xD00D, 0xD00E, 0xD00F) last sent for character `id`, as a live zone answers
  // the client's unknown-entity request with it (a reordered send can reach the client before the
  // character it describes); none when the scene sent none for it.
  std::optional<peers::ZoneMessage> ModelDataOf(uint32_t id) const;

 private:
  std::vector<SceneMessage> m_Messages;
  std::vector<bool> m_Sent;
  std::vector<uint32_t> m_LastSent;  // the tick each message last went (repeated ones)
  std::map<uint16_t, bool> m_Seen;
  std::map<uint32_t, peers::ZoneMessage> m_ModelData;  // by character
  bool m_Entered = false;
  uint32_t m_EnteredAt = 0;
};

struct LayoutRule {
  int width = 1;  // bytes: 1, 2 or 4
  size_t offset = 0;
  enum Op { kEq, kNe, kLe, kGe } op = kEq;
  bool own = false;
  uint32_t value = 0;
  std::string text;  // as written, for the fault line
};

struct RequestLayout {
  size_t minSize = 0, maxSize = 0;
  std::vector<size_t> sizes;  // the only sizes allowed ("N,M"); empty for a range
  std::vector<LayoutRule> rules;
};

class CRequestLayouts {
 public:
  bool Parse(const std::string& text, const std::string& name, std::string* error);
  bool Load(const std::string& path, std::string* error);
  bool Empty() const { return m_Layouts.empty(); }
  // "" when the request fits its layout, else why not (an unlisted id does not).
  std::string Check(uint16_t id, const peers::Bytes& data, uint32_t ownId) const;

 private:
  std::map<uint16_t, RequestLayout> m_Layouts;
};

// The text tables' reading, shared by the tables of the zone server: the whole file; each
// non-empty line's words (before any '#') to `fn`, false with "<name>:<line>: <why>" when `fn`
// refuses one; a whole number (decimal or 0x hex) up to `max`.
bool ReadTableFile(const std::string& path, std::string* text, std::string* error);
bool ForEachTableLine(const std::string& text, const std::string& name, std::string* error,
                      const std::function<bool(const std::vector<std::string>& words, std::string* why)>& fn);
bool TableNumber(const std::string& word, uint64_t max, uint32_t* out);

// The bytes as upper-case hex pairs.
std::string HexBytes(const peers::Bytes& data);

}  // namespace hx::server
