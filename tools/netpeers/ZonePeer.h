// A zone server for the tests and the local server: a hello socket and a data socket, the zone's side of
// the packet protocol (port answer, acknowledgements, resends of its own reliable packets,
// leave, zone transfer), with a seeded network simulator in each direction. Pumped by the
// test thread on the test's tick clock.
#pragma once

#include "net/Lzo.h"
#include "net/NetSendPool.h"
#include "net/RcvPkt.h"
#include "platform/net/Net.h"
#include "tools/netpeers/NetSim.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hx::peers {

using Bytes = std::vector<uint8_t>;

struct ZoneScript {
  enum Hello { kAnswerPort, kRefuse, kSilent } hello = kAnswerPort;
  uint16_t answerPort = 0;  // port named in PKT_ZONE_PORT; 0 = the data socket's
  enum Transfer { kAccept, kRefuseTransfer, kSameServer, kIgnore } transfer = kAccept;
  bool answerLeave = true;
};

// The first of three consecutive UDP ports free on every local address, the first given by the
// system (in its range of ephemeral ports): the client's local datagram ports in a test. They are
// free when this returns; 0 when no such run was found.
uint16_t FreeUdpPortBase();

struct ZoneMessage {
  uint16_t id = 0;
  Bytes data;
  int cls = 0;
};

class ZonePeer {
 public:
  ZonePeer(uint32_t seed = 1, NetSimSettings toZone = {}, NetSimSettings toClient = {});
  // A second zone server on another loopback address, its hello socket on the given port.
  ZonePeer(const char* address, uint16_t helloPort);
  ~ZonePeer();
  // False when a socket could not be bound (the port is taken).
  bool Listening() const { return m_hello != platform::INVALID_SOCKET && m_data != platform::INVALID_SOCKET; }
  uint16_t HelloPort() const { return m_helloPort; }
  uint16_t DataPort() const { return m_dataPort; }
  ZoneScript& Script() { return m_script; }
  void SetSimulation(NetSimSettings toZone, NetSimSettings toClient);

  // Reads waiting datagrams, handles the due ones, resends, acknowledges and sends.
  void Pump(uint32_t now);

  // Zone to client: a game message through the zone's send pool (class 3/7 reliable); -1 when
  // the pool refuses it (every slot waiting for an acknowledgement).
  int SendGameMessage(uint16_t id, const Bytes& data, int cls);
  // From now on reliable messages wait for the next pump and join a packet of their class
  // that is due for its resend, when one has room: the resend carries a longer body under
  // the same number.
  void GrowResends(bool on) { m_growResends = on; }
  uint32_t GrownResends() const { return m_grown; }
  // A one-off packet with the given header fields and body (no resends), through the simulator.
  void SendPacket(uint8_t type, uint8_t sequence, uint8_t flags, const Bytes& body);
  // A reliable one-off packet (no resends) numbered from the zone's own reliable sequence.
  void SendReliablePacket(uint8_t type, const Bytes& body) { SendPacket(type, m_pool.NextSequence(), 3, body); }
  // Datagram bytes straight to the client, past the simulator.
  void SendRaw(const Bytes& datagram);

  // What the client sent, duplicates of reliable packets removed.
  const std::vector<ZoneMessage>& Messages() const { return m_messages; }
  const std::string& HelloAccount() const { return m_helloAccount; }
  int HelloCount() const { return m_helloCount; }
  int CountOf(uint8_t type) const;
  // Packets of a type handled, resent copies of reliable ones not counted.
  int HandledCountOf(uint8_t type) const;
  uint32_t LastTransferZone() const { return m_lastTransferZone; }
  bool HasClient() const { return m_haveClient; }
  platform::SockAddrIn ClientAddress() const { return m_client; }
  bool ResendPending() const { return m_pool.ResendPending() || m_pool.GetFirst() != nullptr; }
  uint32_t GivenUp() const { return m_pool.GivenUpCount(); }
  // Datagrams put on the client's wire, in order (after loss and duplication); kept only
  // while recording is on (the default), counted always.
  const std::vector<Bytes>& DeliveredToClient() const { return m_delivered; }
  size_t DeliveredCount() const { return m_deliveredCount; }
  void RecordDelivered(bool on) { m_recordDelivered = on; }
  uint32_t DuplicatesDropped() const { return m_duplicates; }
  // Datagrams that did not decode (dropped).
  uint32_t BadDatagrams() const { return m_badDatagrams; }
  // Numbers the client's acknowledgement blocks have named so far.
  bool ClientAcknowledged(uint8_t sequence) const { return m_acked[sequence]; }
  uint32_t SimulatedLosses() const { return m_toZone.Lost() + m_toClient.Lost(); }
  uint32_t SimulatedDuplicates() const { return m_toZone.Duplicated() + m_toClient.Duplicated(); }

 private:
  void Receive(platform::SOCKET s, uint32_t now);
  void Handle(const Bytes& datagram);
  void HandleMessages(const uint8_t* body, size_t length, size_t offset, int cls);
  void Answer(uint8_t type, const Bytes& body, bool fromHelloSocket);
  void FlushPool(uint32_t now);
  // Forgets the connection's packet numbers both ways and what is still owed to the client.
  void EndConnection();
  void PlaceWaiting();

  platform::SOCKET m_hello = platform::INVALID_SOCKET;
  platform::SOCKET m_data = platform::INVALID_SOCKET;
  uint16_t m_helloPort = 0;
  uint16_t m_dataPort = 0;
  ZoneScript m_script;
  NetSim m_toZone;
  NetSim m_toClient;
  CNetSendPool m_pool;
  std::vector<uint8_t> m_work;
  CReliableRecord m_record;  // reliable packets from the client, for duplicates
  bool m_ackDue = false;
  bool m_left = false;  // the client sent its leave; its next hello starts a new connection
  bool m_haveClient = false;
  platform::SockAddrIn m_client;
  uint32_t m_now = 0;
  std::vector<ZoneMessage> m_messages;
  std::map<uint8_t, int> m_typeCounts;
  std::map<uint8_t, int> m_handledCounts;
  std::string m_helloAccount;
  int m_helloCount = 0;
  uint32_t m_lastTransferZone = 0;
  std::vector<Bytes> m_delivered;
  size_t m_deliveredCount = 0;
  bool m_recordDelivered = true;
  Bytes m_body = Bytes(kMaxBody);  // decoded body of the datagram being handled
  Bytes m_datagram = Bytes(1 + kPacketHeaderSize + LzoBound(kMaxBody));  // the one being built
  uint32_t m_duplicates = 0;
  uint32_t m_badDatagrams = 0;
  bool m_acked[256] = {};
  bool m_growResends = false;
  std::vector<ZoneMessage> m_waiting;
  uint32_t m_grown = 0;
};

}  // namespace hx::peers
