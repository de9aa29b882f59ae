// A network client wired to test log-in, world and zone servers on loopback, driven step by
// step on a hand-moved tick clock.
#pragma once

#include "net/NetClient.h"
#include "tests/common/TempDir.h"
#include "tests/net/TestClock.h"
#include "tools/netpeers/LobbyPeer.h"
#include "tools/netpeers/ZonePeer.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hx::test {

using namespace hx::peers;

struct PolledMsg {
  uint16_t id = 0;
  Bytes data;
};

// The lobby answers of a well-behaved log-in and world server.
extern const char kTestAccount[];
extern const char kTestPasswordForm[];
extern const char kServerAccount[];
LobbyAction StandardLogin(const LobbyRequest& r);
LobbyAction StandardWorld(const LobbyRequest& r);
Bytes WorldListPayload(int count);
Bytes ZoneInfoReplyPayload(const char* address);

// One message as packed in a data packet's body: length, id, bytes.
Bytes PackedMsg(uint16_t id, const Bytes& data);

// The client's TCP notifications, queued by its poster and handed to it on the test thread.
class SocketNotices {
 public:
  platform::SocketPoster Poster();
  void DeliverTo(CNetClient& client);
  // True once the peer's close of this socket has been handed to the client (until the socket
  // connects anew).
  bool CloseDelivered(uint64_t socket) const;

 private:
  std::mutex m_mutex;
  std::deque<std::pair<uint64_t, uint64_t>> m_notices;
  std::vector<uint64_t> m_closed;  // test thread only
};

// A started client bound to 127.0.0.1 (its UDP ports free ones) for servers on these ports.
std::unique_ptr<CNetClient> MakeLoopbackClient(uint16_t loginPort, uint16_t worldPort, uint16_t zoneHelloPort,
                                               const std::string& logFolder, SocketNotices& notices);

class NetSession {
 public:
  explicit NetSession(uint32_t seed = 1);
  ~NetSession();

  CNetClient& Client() { return *m_client; }
  ZonePeer& Zone() { return m_zone; }
  LobbyPeer& Login() { return m_login; }
  LobbyPeer& World() { return m_world; }
  ManualClock& Clock() { return m_clock; }
  const std::string& LogFolder() const { return m_dir.Path(); }

  // One step: socket notifications to the client, the zone pumped, the receive thread given
  // time to take what the zone sent, then polls (up to `polls`), then the clock moves on.
  void Step(uint32_t advanceMs = 10, int polls = 1);
  // Steps until `done` holds (true) or the steps run out (false).
  bool StepUntil(const std::function<bool()>& done, int maxSteps = 2000, uint32_t advanceMs = 10, int polls = 1);
  bool StepUntilMessage(uint16_t id, int maxSteps = 2000, uint32_t advanceMs = 10, int polls = 1);
  // Runs log-in, world list, world selection and entering the world up to STAT_PLAYING.
  bool ReachPlaying();
  bool Received(uint16_t id) const;
  std::vector<PolledMsg>& Polled() { return m_polled; }
  void NoteSentToClient(uint32_t n) { m_extraToClient += n; }

 private:
  void DeliverNotices();
  void WaitForReceiveThread();
  // True while the receive thread reads the socket the zone sends to.
  bool ReceiveThreadReadsZone() const;
  // True while the client's log-in or world request waits on something already on its way: the
  // watcher's word on its connect or send, or a reply. A server that keeps the connection
  // without answering leaves nothing on its way, nor does a close that has reached the client.
  bool LobbyAnswerOnItsWay();
  void WaitForLobbyAnswer();

  ManualClock m_clock;
  TempDir m_dir;
  LobbyPeer m_login;
  LobbyPeer m_world;
  ZonePeer m_zone;
  std::unique_ptr<CNetClient> m_client;
  SocketNotices m_notices;
  std::vector<PolledMsg> m_polled;
  uint32_t m_extraToClient = 0;
  uint32_t m_seenOffset = 0;
};

}  // namespace hx::test
