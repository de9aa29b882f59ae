// Zone datagrams as the receive thread takes them: decode (with LZO), body checks, the
// receive queue, then every message read back through GetMessage.
// Input: records of {u16 length, length bytes}; a record of length 0 drains the queue.
#include "net/RcvPkt.h"
#include "platform/sys/Sys.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CRcvPkt* queue = new CRcvPkt();
  queue->Reset();
  uint8_t body[kMaxBody];
  uint8_t message[kMaxMsgLength];
  MsgHeader h{0, 0, message};
  size_t at = 0;
  auto drain = [&] {
    for (int guard = 0; guard < 4 * CRcvPkt::kSlotCount && queue->UsedCount() > 0; ++guard) {
      if (queue->GetMessage(h) > 0 && h.length > kMaxMsgLength) __builtin_trap();
    }
  };
  while (at + 2 <= size) {
    const size_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    if (length == 0) {
      drain();
      continue;
    }
    const size_t take = length < size - at ? length : size - at;
    PacketHeader header;
    size_t bodyLength = 0;
    DatagramError e = DecodeDatagram(data + at, take, header, body, bodyLength);
    at += take;
    if (e == DatagramError::kNone) e = CheckZoneBody(header, body, bodyLength);
    if (e != DatagramError::kNone || bodyLength > kMaxBody) continue;
    if (header.type != PKT_DATA && header.type != PKT_DATA_ACK) continue;
    const uint32_t offset = header.type == PKT_DATA_ACK ? kAckBlockSize : 0;
    bodyLength = WholePackedMsgsEnd(body, bodyLength, offset);  // as the receive thread keeps it
    if (bodyLength <= offset) continue;
    RcvSlot* slot = queue->WriteSlot();
    if (slot == nullptr) continue;
    slot->header = header;
    std::memcpy(slot->body, body, bodyLength);
    slot->bodyLength = static_cast<uint32_t>(bodyLength);
    queue->QueuePacket(offset, platform::GetTickCount());
  }
  drain();
  return 0;
}
