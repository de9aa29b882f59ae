// Test session of a network client with its servers.
#include "tests/net/peers/NetSession.h"

#include "platform/sys/Sys.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace hx::test {

using namespace platform;

// Drives one network client against a log-in, a world and a zone server in the same process, on a
// clock the test moves by hand. Two lobby scripts build the TCP replies, and SocketNotices queues
// the client's socket events until the test thread hands them over. Step is the centre: it
// delivers the events, pumps the zone, waits in real time for the receive thread to catch up,
// polls messages into m_polled and only then moves the clock. StepUntil and ReachPlaying are built
// on it.
const char kTestAccount[] = "someone";
const char kTestPasswordForm[] = "so3rA8Sb2tFgk";
const char kServerAccount[] = "ACC-0001";

namespace {

Bytes Field(const char* text, size_t size) {
  Bytes out(size, 0);
  std::memcpy(out.data(), text, std::min(std::strlen(text), size - 1));
  return out;
}

Bytes Cat(Bytes a, const Bytes& b) {
  for (uint8_t v_ : b) a.push_back(v_);
  return a;
}

LobbyAction Reply(uint8_t command, const Bytes& payload) {
  return LobbyAction{LobbyAction::kReply, LobbyFrameBytes(command, payload), {}};
}

}  // namespace

// Two count bytes, low byte first, then 50 bytes a world (24 + 24 + 2): two worlds make 102 bytes.
Bytes WorldListPayload(int count) {
  Bytes p{static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
  for (int i = 0; i < count; ++i) {
    p = Cat(p, Field(("World " + std::to_string(i + 1)).c_str(), 24));
    p = Cat(p, Field("127.0.0.1", 24));
    p = Cat(p, {static_cast<uint8_t>(i + 1), 0});
  }
  return p;
}

Bytes ZoneInfoReplyPayload(const char* address) {
  Bytes p(32);
  for (int i = 0; i < 32; ++i) p[i] = static_cast<uint8_t>(0xA0 + i);
  return Cat(p, Field(address, 24));
}

LobbyAction StandardLogin(const LobbyRequest& r) {
  if (r.command == LOBBY_LOGIN) {
    // The size test comes first because the ranges after it need all 54 bytes (21 + 33). The
    // comparisons take in the zero padding too, so stray bytes after the text fail the log-in.
    const bool ok = r.payload.size() == 54 && Field(kTestAccount, 21) == Bytes(r.payload.begin(), r.payload.begin() + 21) &&
                    Field(kTestPasswordForm, 33) == Bytes(r.payload.begin() + 21, r.payload.end());
    return ok ? Reply(LOBBY_LOGIN_OK, Field(kServerAccount, 13)) : Reply(LOBBY_FAIL, {});
  }
  if (r.command == LOBBY_RELOGIN) return Reply(LOBBY_WORLD_LIST, WorldListPayload(2));
  if (r.command == LOBBY_LOGOUT) return Reply(LOBBY_OK, {1});
  return Reply(LOBBY_FAIL, {});
}

LobbyAction StandardWorld(const LobbyRequest& r) {
  switch (r.command) {
    case LOBBY_SELECT_WORLD: return Reply(LOBBY_OK, {});
    case LOBBY_ENTER_WORLD:
    case LOBBY_ZONE_CHANGE: return Reply(LOBBY_ZONE_INFO, ZoneInfoReplyPayload("127.0.0.1"));
    case LOBBY_GAME_MSG: {
      // Echo with the id plus one.
      Bytes p(r.payload.begin() + 13, r.payload.end());
      // The id follows 13 leading bytes that the echo drops, so the request must hold at least 15
      // bytes. Id 0xFFFF comes back as 0.
      const uint16_t id = static_cast<uint16_t>(LoadU16LE(p.data()) + 1);
      StoreU16LE(p.data(), id);
      return Reply(LOBBY_GAME_MSG, p);
    }
    case LOBBY_LOGOUT: return Reply(LOBBY_OK, {1});
    default: return Reply(LOBBY_OK, {});
  }
}

// The poster keeps a pointer to this object, which must therefore outlive the client that holds
// it.
SocketPoster SocketNotices::Poster() {
  return [this](uint32_t msg, uint64_t w, uint64_t l) {
    if (msg != CNetClient::kSocketMessage) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notices.emplace_back(w, l);
  };
}

void SocketNotices::DeliverTo(CNetClient& client) {
  for (;;) {
    std::pair<uint64_t, uint64_t> n;
    {
      // The lock covers only the queue and is released before OnSocketEvent, so a notice posted
      // during that call can be queued without deadlock; the loop then delivers it as well.
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_notices.empty()) return;
      n = m_notices.front();
      m_notices.pop_front();
    }
    const uint32_t event = WSAGETSELECTEVENT(n.second);
    // A socket value can be used again after a close, so a new connect clears the old mark.
    if (event == FD_CONNECT) std::erase(m_closed, n.first);
    if (event == FD_CLOSE) m_closed.push_back(n.first);
    client.OnSocketEvent(n.first, n.second);
  }
}

bool SocketNotices::CloseDelivered(uint64_t socket) const {
  return std::find(m_closed.begin(), m_closed.end(), socket) != m_closed.end();
}

std::unique_ptr<CNetClient> MakeLoopbackClient(uint16_t loginPort, uint16_t worldPort, uint16_t zoneHelloPort,
                                               const std::string& logFolder, SocketNotices& notices) {
  NetConfig config;
  config.loginPort = loginPort;
  config.worldPort = worldPort;
  config.zoneHelloPort = zoneHelloPort;
  config.bindAddress = inet_addr("127.0.0.1");
  config.logFolder = logFolder;
  CNetClient::SetUdpPortBase(hx::peers::FreeUdpPortBase());
  auto client = std::make_unique<CNetClient>(config);
  client->Init(notices.Poster());
  return client;
}

// The client is made in the body because m_notices is declared after m_client and does not exist
// yet in the initialiser list. The servers are up by then, so their ports are known.
NetSession::NetSession(uint32_t seed)
    : m_clock(1000), m_login(StandardLogin), m_world(StandardWorld), m_zone(seed) {
  m_client = MakeLoopbackClient(m_login.Port(), m_world.Port(), m_zone.HelloPort(), m_dir.Path(), m_notices);
}

// Members are destroyed in reverse order, which would take m_notices away before the client whose
// poster points to it; the client has to go first.
NetSession::~NetSession() { m_client.reset(); }

void NetSession::DeliverNotices() { m_notices.DeliverTo(*m_client); }

bool NetSession::ReceiveThreadReadsZone() const {
  const int32_t state = m_client->GetState();
  const bool reading = state == STAT_CONNECTING_TO_ZONE || state == STAT_PLAYING || state == STAT_DISCONNECTING_ZONE ||
                       state == STAT_ZONING || state == STAT_ZONING_W;
  // Both ports are in network byte order. They differ once the client has moved to another port
  // than the one the zone still sends to.
  return reading && m_zone.ClientAddress().port == htons(CNetClient::GetUdpPort(m_client->LocalPortIndex()));
}

void NetSession::WaitForReceiveThread() {
  // Compares running totals: datagrams delivered by the zone plus those noted by the test, against
  // those the client has counted plus m_seenOffset.
  const uint32_t expected = static_cast<uint32_t>(m_zone.DeliveredCount()) + m_extraToClient;
  // A datagram sent to the socket the receive thread reads, while it reads, is always seen: that
  // wait is bounded only against a hang, so a busy machine cannot cut it short. One sent while
  // the thread does not read, or to a socket since re-created, never is: a short grace lets a
  // thread still handling the datagram that changed its state count it.
  const auto start = std::chrono::steady_clock::now();
  const int32_t state = m_client->GetState();
  const bool connecting = state == STAT_GETTING_ZONE_INFO || state == STAT_CONNECTING_TO_ZONE;
  while (m_client->DatagramsSeen() + m_seenOffset < expected) {
    const bool reads = connecting || ReceiveThreadReadsZone();
    const auto limit = reads ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(200);
    if (std::chrono::steady_clock::now() - start > limit) {
      // Writes off the datagrams that never got counted, so later steps don't wait for them again.
      // With 10 expected and 7 seen the offset becomes 3, and an 11th is awaited until the client
      // has seen 8.
      m_seenOffset = expected - m_client->DatagramsSeen();
      break;
    }
    std::this_thread::yield();
  }
}

bool NetSession::LobbyAnswerOnItsWay() {
  const SOCKET s = m_client->LobbySocket();
  if (s == INVALID_SOCKET || m_notices.CloseDelivered(s)) return false;
  // The client's local address is what identifies this connection to the servers; both are asked,
  // as either may hold it.
  SockAddrIn local;
  if (getsockname(s, &local) != 0) return false;
  return !m_login.KeepsSilentTo(local) && !m_world.KeepsSilentTo(local);
}

void NetSession::WaitForLobbyAnswer() {
  // Bounded in real time for a request whose server never reads it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (LobbyAnswerOnItsWay() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    // Answers reach the client only through queued notices, so without this call the wait could
    // not end before its deadline.
    DeliverNotices();
  }
}

void NetSession::Step(uint32_t advanceMs, int polls) {
  DeliverNotices();
  m_zone.Pump(m_clock.Now());
  WaitForReceiveThread();
  uint8_t buffer[kMaxMsgLength];
  for (int i = 0; i < polls; ++i) {
    MsgHeader h{0, 0, buffer};
    if (m_client->Poll(h) == 0) break;
    // Id 0 carries no message for the test but does not end the polling. The bytes are copied
    // because the next poll reuses the buffer.
    if (h.id != 0) m_polled.push_back(PolledMsg{h.id, Bytes(buffer, buffer + h.length)});
  }
  // The clock moves on only once no answer is on its way, so no timeout or retry on the test
  // clock runs out while a real one is under way.
  if (advanceMs > 0) WaitForLobbyAnswer();
  m_clock.Advance(advanceMs);
}

// The condition is tested before each step and once more after the last, so one that already holds
// costs no step.
bool NetSession::StepUntil(const std::function<bool()>& done, int maxSteps, uint32_t advanceMs, int polls) {
  for (int i = 0; i < maxSteps; ++i) {
    if (done()) return true;
    Step(advanceMs, polls);
    // TCP replies travel in real time; a wait without moving the clock is a wait for them.
    if (advanceMs == 0 || m_client->GetState() != STAT_PLAYING)
      std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return done();
}

// Looks through everything polled since the list was last cleared. An id left from an earlier
// session ends a wait for it at once, so clear Polled() before reconnecting.
bool NetSession::Received(uint16_t id) const {
  for (const PolledMsg& m : m_polled) {
    if (m.id == id) return true;
  }
  return false;
}

bool NetSession::StepUntilMessage(uint16_t id, int maxSteps, uint32_t advanceMs, int polls) {
  return StepUntil([&] { return Received(id); }, maxSteps, advanceMs, polls);
}

// The length is that of the data alone, without the 4 bytes before it, low byte first: 700 bytes
// give BC 02.
Bytes PackedMsg(uint16_t id, const Bytes& data) {
  Bytes out{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(id),
            static_cast<uint8_t>(id >> 8)};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Each request waits for the message that answers the one before. A failure returns at once and
// leaves the client in the state it had reached.
bool NetSession::ReachPlaying() {
  if (m_client->Login("127.0.0.1", kTestAccount, kTestPasswordForm) != 0) return false;
  if (!StepUntilMessage(MSG_NET_LOGIN_OK)) return false;
  m_client->WorldListOp(3, nullptr);
  if (!StepUntilMessage(MSG_NET_WORLD_LIST)) return false;
  if (m_client->SelectWorld(1) != 0) return false;
  if (!StepUntilMessage(MSG_NET_WORLD_OK)) return false;
  if (m_client->EnterWorld(1) != 0) return false;
  return StepUntilMessage(MSG_NET_ZONE_OK) && m_client->GetState() == STAT_PLAYING;
}

}  // namespace hx::test
