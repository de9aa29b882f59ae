// Lobby replies as the TCP reader takes them, in pieces, then parsed as the poll does.
// Input: byte 0 sets the read size (1..64), the rest is the stream of reply frames.
#include "net/NetProtocol.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = (data[0] % 64) + 1;
  static CLobbyReply* reply = new CLobbyReply();
  reply->Begin();
  std::vector<WorldListEntry> worlds;
  uint8_t message[kMaxMsgLength];
  uint8_t entry[kZoneEntrySize];
  char address[kWorldTextSize + 1];
  size_t at = 1;
  while (at < size) {
    size_t n = reply->Missing() < piece ? reply->Missing() : piece;
    if (n > size - at) n = size - at;
    std::memcpy(reply->WritePtr(), data + at, n);
    at += n;
    const CLobbyReply::Step step = reply->Advance(n);
    if (step == CLobbyReply::kNeedMore) continue;
    if (step == CLobbyReply::kComplete) {
      const uint8_t* p = reply->Payload();
      const size_t length = reply->Length();
      if (length > kLobbyMaxPayload) __builtin_trap();
      if (ParseWorldList(p, length, worlds)) {
        for (const WorldListEntry& w : worlds) {
          if (std::strlen(w.name) > kWorldTextSize || std::strlen(w.address) > kWorldTextSize) __builtin_trap();
        }
      }
      if (ParseZoneInfoReply(p, length, entry, address) && std::strlen(address) > kWorldTextSize) __builtin_trap();
      MsgHeader h{0, 0, message};
      if (ParseLobbyGameMsg(p, length, h) && h.length + 4u > length) __builtin_trap();
    }
    reply->Begin();
  }
  return 0;
}
