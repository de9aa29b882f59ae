// Test zone server.
#include "tools/netpeers/ZonePeer.h"

#include "net/Lzo.h"
#include "platform/sys/Sys.h"

#include <algorithm>
#include <iterator>

namespace hx::peers {

using namespace platform;

namespace {
// Each datagram given to m_toClient begins with one of these markers, because the two sockets
// share one simulator. Pump reads the marker to choose the sending socket and strips it before
// sending.
constexpr uint8_t kFromData = 0;
constexpr uint8_t kFromHello = 1;

SOCKET OpenUdp(uint16_t* port, const char* address = "127.0.0.1") {
  SOCKET s = socket(SOCK_DGRAM);
  if (s == INVALID_SOCKET || bind(s, MakeSockAddr(inet_addr(address), *port)) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    *port = 0;
    return INVALID_SOCKET;
  }
  // Receive reads until recvfrom fails, so a blocking socket would hold up the test thread in Pump
  // once nothing is waiting.
  SetNonBlocking(s, true);
  SetReceiveBuffer(s, 1 << 20);
  SockAddrIn addr;
  // With port 0 the system picks the number, so the real one is read back for the caller.
  getsockname(s, &addr);
  *port = ntohs(addr.port);
  return s;
}

// The data socket on a port of 40000 or above: a client in the world takes only such a port in
// a zone's answer to its hello. The system's free ports are drawn at random; one below is let go.
SOCKET OpenDataUdp(uint16_t* port, const char* address = "127.0.0.1") {
  for (int attempt = 0; attempt < 64; ++attempt) {
    *port = 0;
    const SOCKET s = OpenUdp(port, address);
    if (s == INVALID_SOCKET || *port >= 40000) return s;
    closesocket(s);
  }
  *port = 0;
  // After 64 draws below 40000 the next port is taken whatever its number.
  return OpenUdp(port, address);
}
}  // namespace

uint16_t FreeUdpPortBase() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    // All three held at once while they are tried; let go on return.
    SOCKET held[3] = {INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET};
    uint16_t base = 0;
    bool free = true;
    for (int i = 0; i < 3 && free; ++i) {
      held[i] = socket(SOCK_DGRAM);
      // The first socket lets the system choose; the other two must get exactly the next numbers.
      // If the first gets 50000, they try 50001 and 50002, and a failure starts a new attempt.
      const uint16_t port = i == 0 ? 0 : static_cast<uint16_t>(base + i);
      free = held[i] != INVALID_SOCKET && bind(held[i], MakeSockAddr(INADDR_ANY, port)) == 0;
      if (free && i == 0) {
        SockAddrIn a;
        getsockname(held[0], &a);
        base = ntohs(a.port);
        // A base of 65533 is the highest that leaves room for base + 2 = 65535.
        free = base != 0 && base <= 65533;
      }
    }
    for (SOCKET s : held)
      if (s != INVALID_SOCKET) closesocket(s);
    if (free) return base;
  }
  return 0;
}

// The directions get different seeds, so that they don't lose and delay datagrams in step. The
// default seed 1 gives 1 * 7919 + 1 = 7920, the pair the other constructor uses.
ZonePeer::ZonePeer(uint32_t seed, NetSimSettings toZone, NetSimSettings toClient)
    : m_toZone(seed, toZone), m_toClient(seed * 7919u + 1, toClient), m_work(LzoWorkMemory()) {
  m_hello = OpenUdp(&m_helloPort);
  m_data = OpenDataUdp(&m_dataPort);
}

ZonePeer::ZonePeer(const char* address, uint16_t helloPort)
    : m_toZone(1, {}), m_toClient(7920u, {}), m_work(LzoWorkMemory()) {
  m_helloPort = helloPort;
  m_hello = OpenUdp(&m_helloPort, address);
  m_data = OpenDataUdp(&m_dataPort, address);
}

ZonePeer::~ZonePeer() {
  closesocket(m_hello);
  closesocket(m_data);
}

void ZonePeer::SetSimulation(NetSimSettings toZone, NetSimSettings toClient) {
  m_toZone.SetSettings(toZone);
  m_toClient.SetSettings(toClient);
}

int ZonePeer::CountOf(uint8_t type) const {
  auto it = m_typeCounts.find(type);
  return it == m_typeCounts.end() ? 0 : it->second;
}

int ZonePeer::HandledCountOf(uint8_t type) const {
  auto it = m_handledCounts.find(type);
  return it == m_handledCounts.end() ? 0 : it->second;
}

void ZonePeer::Receive(SOCKET s, uint32_t now) {
  uint8_t buffer[kMaxDatagram + 1];
  for (;;) {
    SockAddrIn from;
    const int n = recvfrom(s, buffer, sizeof buffer, &from);
    if (n < 0) return;
    // The latest sender on either socket becomes the client that answers go to. It is noted before
    // the simulator, so even a datagram lost there sets it.
    m_client = from;
    m_haveClient = true;
    m_toZone.Offer(Bytes(buffer, buffer + n), now);
  }
}

// Runs one full turn: input passes through the simulator to Handle, then everything queued goes
// out through the other simulator. With no delay set, a request read here is answered within the
// same call. m_now is set first because Answer and SendPacket stamp their datagrams with it.
void ZonePeer::Pump(uint32_t now) {
  m_now = now;
  Receive(m_hello, now);
  Receive(m_data, now);
  for (const Bytes& d : m_toZone.TakeDue(now)) Handle(d);
  m_pool.ResendDue();
  // Held messages are placed after ResendDue, so that there are resends to join, and before
  // FlushPool, which empties the send queue.
  PlaceWaiting();
  // The flag stays set when QueueAck returns anything but 0, so the next pump tries again.
  if (m_ackDue && m_pool.QueueAck() == 0) m_ackDue = false;
  FlushPool(now);
  for (Bytes& d : m_toClient.TakeDue(now)) {
    if (!m_haveClient) continue;
    const SOCKET from = d[0] == kFromHello ? m_hello : m_data;
    d.erase(d.begin());
    sendto(from, d.data(), static_cast<int>(d.size()), m_client);
    ++m_deliveredCount;
    if (m_recordDelivered) m_delivered.push_back(std::move(d));
  }
}

// A hello after the client left starts a connection whose packet numbers begin again, so
// neither the numbers seen from it nor the packets still owed to it carry over.
void ZonePeer::EndConnection() {
  m_left = false;
  m_pool.Reset();
  m_record.Reset();
  m_waiting.clear();
  m_ackDue = false;
  // Only the connection's state is dropped. The messages and counts gathered for the test run on
  // across connections.
  std::fill(std::begin(m_acked), std::end(m_acked), false);
}

void ZonePeer::FlushPool(uint32_t now) {
  while (NetPacket* p = m_pool.GetFirst()) {
    uint8_t* out = m_datagram.data();
    out[0] = kFromData;
    const size_t n = BuildZoneDatagram(*p, out + 1, m_work.data());
    m_toClient.Offer(Bytes(out, out + 1 + n), now);
    // PacketSent has to take the packet off the front of the queue, as GetFirst would otherwise
    // return it forever. The datagram was copied out of m_datagram before, so the next packet may
    // reuse that buffer.
    m_pool.PacketSent(p);
  }
}

void ZonePeer::Answer(uint8_t type, const Bytes& body, bool fromHelloSocket) {
  // The header is written by hand with sequence 0 and flags 1, past the send pool. Nothing resends
  // such an answer if the simulator loses it.
  Bytes d{fromHelloSocket ? kFromHello : kFromData, type, 0, 1, 0};
  for (uint8_t v_ : body) d.push_back(v_);
  m_toClient.Offer(std::move(d), m_now);
}

int ZonePeer::SendGameMessage(uint16_t id, const Bytes& data, int cls) {
  // A held message returns 0 before the pool has seen it, so here 0 doesn't mean that it was
  // queued.
  if (m_growResends && (cls == 3 || cls == 7)) {
    m_waiting.push_back(ZoneMessage{id, data, cls});
    return 0;
  }
  MsgHeader h{id, static_cast<uint16_t>(data.size()), const_cast<uint8_t*>(data.data())};
  return m_pool.AddMessage(h, cls) < 0 ? -1 : 0;
}

// Places held messages: into a resend of their class back in the send queue when one has
// room (its next datagram then carries a longer body under the same number), else as usual.
void ZonePeer::PlaceWaiting() {
  for (const ZoneMessage& m : m_waiting) {
    const size_t need = m.data.size() + kPackedMsgHeader;
    MsgHeader h{m.id, static_cast<uint16_t>(m.data.size()), const_cast<uint8_t*>(m.data.data())};
    NetPacket* target = nullptr;
    for (NetPacket* p = m_pool.GetFirst(); p != nullptr && target == nullptr; p = p->next) {
      // Only a data packet sent at least once qualifies, and the message must fit whole, header
      // included, within kFillLimit.
      if (p->header.type == PKT_DATA && p->sendCount > 0 && p->Class() == m.cls && p->bodyLength + need <= kFillLimit)
        target = p;
    }
    if (target == nullptr) {
      m_pool.AddMessage(h, m.cls);
      continue;
    }
    // The layout is the one HandleMessages reads: length, id, then data. Three bytes under id
    // 0x0102 begin 03 00 02 01.
    StoreU16LE(target->body + target->bodyLength, h.length);
    StoreU16LE(target->body + target->bodyLength + 2, h.id);
    std::copy(m.data.begin(), m.data.end(), target->body + target->bodyLength + kPackedMsgHeader);
    target->bodyLength += static_cast<uint32_t>(need);
    ++m_grown;
  }
  m_waiting.clear();
}

void ZonePeer::SendPacket(uint8_t type, uint8_t sequence, uint8_t flags, const Bytes& body) {
  Bytes d{kFromData, type, sequence, flags, 0};
  for (uint8_t v_ : body) d.push_back(v_);
  m_toClient.Offer(std::move(d), m_now);
}

// Needs a client heard from before, since only Receive fills in m_client.
void ZonePeer::SendRaw(const Bytes& datagram) {
  sendto(m_data, datagram.data(), static_cast<int>(datagram.size()), m_client);
}

void ZonePeer::HandleMessages(const uint8_t* body, size_t length, size_t offset, int cls) {
  while (offset + kPackedMsgHeader <= length) {
    const uint16_t m = LoadU16LE(body + offset);
    const uint16_t id = LoadU16LE(body + offset + 2);
    offset += kPackedMsgHeader;
    // A message whose stated length runs past the body ends the walk; those before it are kept.
    // With a 4-byte header, a body of 10 and a first message of 2 bytes, the second must be empty
    // to fit.
    if (offset + m > length) return;
    m_messages.push_back(ZoneMessage{id, Bytes(body + offset, body + offset + m), cls});
    offset += m;
  }
}

void ZonePeer::Handle(const Bytes& datagram) {
  PacketHeader h;
  Bytes& body = m_body;
  size_t length = 0;
  if (DecodeDatagram(datagram.data(), datagram.size(), h, body.data(), length) != DatagramError::kNone) {
    ++m_badDatagrams;
    return;
  }
  // Counts every decoded copy, while m_handledCounts further down leaves out repeated reliable
  // ones. A hello returns before that, so HandledCountOf stays 0 for it.
  ++m_typeCounts[h.type];
  if (h.type == PKT_ZONE_HELLO) {
    ++m_helloCount;
    if (m_left) EndConnection();
    // m_body is reused for each datagram, so the name may not be read past this one's length.
    m_helloAccount.assign(reinterpret_cast<const char*>(body.data()), BoundedLength(reinterpret_cast<const char*>(body.data()), std::min<size_t>(length, kAccountNameSize)));
    if (m_script.hello == ZoneScript::kRefuse) Answer(PKT_ZONE_REFUSED, {}, true);
    if (m_script.hello == ZoneScript::kAnswerPort) {
      const uint16_t port = m_script.answerPort != 0 ? m_script.answerPort : m_dataPort;
      // The port goes high byte first, unlike the little-endian message fields: 40000 is sent as
      // 0x9C, 0x40.
      Answer(PKT_ZONE_PORT, {static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)}, true);
    }
    return;
  }
  // Messages from this offset on are new; a reliable copy already handled has none.
  uint32_t newFrom = h.type == PKT_DATA_ACK ? kAckBlockSize : 0;
  bool copy = false;
  if (IsReliableFlags(h.flags)) {
    // Noted before the duplicate check, so that a resent copy is acknowledged again in case the
    // first acknowledgement was lost.
    m_pool.NoteReceived(h.sequence);
    m_ackDue = true;
    if (!m_record.Accept(h.type, h.sequence, body.data(), static_cast<uint32_t>(length), m_now, newFrom)) {
      ++m_duplicates;
      if (h.type != PKT_DATA_ACK) return;
      // A repeated acknowledgement packet still has its block processed below, but starting at its
      // end leaves HandleMessages nothing to record twice.
      newFrom = static_cast<uint32_t>(length);
      copy = true;
    }
  }
  if (!copy) ++m_handledCounts[h.type];
  switch (h.type) {
    case PKT_DATA_ACK:
      // A 0 in the block marks no number, and a number once marked stays marked until
      // EndConnection.
      for (size_t i = 0; i < kAckBlockSize && i < length; ++i) m_acked[body[i]] = m_acked[body[i]] || body[i] != 0;
      m_pool.ProcessAcks(body.data());
      // Each acknowledgement packet is answered with one, as the client answers the zone's: the
      // client times its round trip on those answers.
      m_ackDue = true;
      HandleMessages(body.data(), length, newFrom, ClassOfFlags(h.flags));
      break;
    case PKT_DATA: HandleMessages(body.data(), length, newFrom, ClassOfFlags(h.flags)); break;
    case PKT_LEAVE:
      if (m_script.answerLeave) Answer(PKT_ZONE_PORT, {0, 0}, false);
      // The connection's state is kept until the next hello, so packets still owed can be resent
      // after the leave.
      m_left = true;
      break;
    case PKT_ZONE_TRANSFER:
      m_lastTransferZone = length >= 4 ? LoadU32LE(body.data()) : 0;
      // The two bytes are port 40000, high byte first; kIgnore matches none of these branches and
      // sends nothing.
      if (m_script.transfer == ZoneScript::kAccept) Answer(PKT_ZONE_PORT, {0x9C, 0x40}, false);
      if (m_script.transfer == ZoneScript::kRefuseTransfer) Answer(PKT_ZONE_REFUSED, {}, false);
      if (m_script.transfer == ZoneScript::kSameServer) {
        Bytes change(20, 0);
        StoreU32LE(change.data(), 0x77);
        StoreF32LE(change.data() + 4, 1.5f);
        SendGameMessage(MSG_NET_ZONE_CHANGE, change, 3);
      }
      break;
    default: break;
  }
}

}  // namespace hx::peers
