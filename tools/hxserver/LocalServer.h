// The local servers for running the client on one machine: a log-in server, a world server with
// two worlds and an account's characters (list, select, create), and a zone server that accepts
// the client, and with a web port a web host that serves the facts page. Listens on loopback unless told otherwise. Every exchange is written to a record
// file; the password form is never logged or recorded.
#pragma once

#include "tools/hxserver/LocalServer_Chat.h"
#include "tools/hxserver/LocalServer_Web.h"
#include "tools/hxserver/LocalServer_Zones.h"
#include "tools/hxserver/Scene.h"
#include "tools/netpeers/LobbyPeer.h"
#include "tools/netpeers/ZonePeer.h"
#include "tools/writers/CharWriters.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hx::server {

using peers::Bytes;

constexpr int kMaxCharacters = 3;

struct Character {
  std::u16string name;
  uint16_t level = 1;
  uint32_t appearance = 0;
  uint32_t pose = 0;
  uint32_t characterId = 0;
  uint8_t klass = 0;
  Bytes request;  // the MSG_CREATE_CHAR payload that made it
  std::array<uint8_t, 5> attributes{};  // attributes 1 to 5 in the order of the creation request
};

struct ServerOptions {
  std::string address = "127.0.0.1";  // where all three servers listen
  uint16_t loginPort = 7777;
  uint16_t worldPort = 8888;
  uint16_t zonePort = 9999;           // the zone's hello port
  std::string account = "demo";
  std::string passwordForm;           // the crypt form the client sends; see PasswordForm
  std::string recordPath;             // "" = no record
  FILE* log = stdout;
  uint32_t markerMs = 5000;           // the zone's marker of the own place, this often
  float startHours = 12.0f;           // the time of day (0 to 24) when a character enters
  uint32_t startScene = 1;            // the scene it enters (HXOSceneMap.ini: 1 the landscape, 2 the inn)
  float startPlace[4] = {100.0f, 0.0f, 100.0f, 0.0f};  // where it enters (x, y, z) and its facing (radians)
  uint8_t startWeather = 0;           // the weather code when it enters (0 clear, 17-19 rain, 33-35 snow)
  uint32_t weatherMs = 0;             // each weather of the turn lasts this long; 0: the entry's stays
  uint32_t foeRespawnMs = CZoneLife::kRespawnMs;  // how long a fallen foe of the zones lies
  bool web = false;                   // whether the web host serves the facts page
  uint16_t webPort = 0;               // its TCP port; 0 = any free port (see WebPort)
  uint32_t secondSitAfterMs = 3000;   // the second character sits this long after it is targeted
  uint32_t secondWaveAfterMs = 0;     // and waves this long after it (0: it does not wave)
  uint32_t secondStepMs = 1500;       // the second character's walk from one corner to the next
  uint32_t whoPlayers = 0;            // demo players the who list names besides those in the zone
  // When set: each record line as it is written (on the server's threads).
  std::function<void(const std::string& line)> onRecord;
  std::string scenePath;   // a scene table the zone plays (see Scene.h); "" = none
  std::string layoutPath;  // request layouts every zone request is checked against; "" = none
  std::string zonesPath;   // the zones, their gates and characters (see LocalServer_Zones.h); "" = scene 1 alone
  peers::NetSimSettings toZone, toClient;  // the zone's simulated network, each way
};

// The form the client sends for a password: traditional DES crypt with the password's first two
// characters as salt. "" when the password is shorter than two characters or crypt fails.
std::string PasswordForm(const std::string& password);

class CLocalServer {
 public:
  explicit CLocalServer(ServerOptions options);
  ~CLocalServer();
  CLocalServer(const CLocalServer&) = delete;
  CLocalServer& operator=(const CLocalServer&) = delete;

  // Opens the three servers and prints where they listen; false (with a logged reason) when a
  // port cannot be bound or the options are unusable.
  bool Start();
  void Stop();

  uint16_t LoginPort() const { return m_login ? m_login->Port() : 0; }
  uint16_t WorldPort() const { return m_world ? m_world->Port() : 0; }
  uint16_t ZonePort() const { return m_zonePort; }
  uint16_t WebPort() const { return m_web ? m_web->Port() : 0; }
  std::vector<Character> Characters();
  // From the zone's next pump on, each datagram it sends to the client is held back `ms` (the
  // fixed delay of its simulated network towards the client), so that a test sees the client's
  // round trip grow. Any thread.
  void SetZoneAnswerDelay(uint32_t ms) { m_answerDelay = ms; }

 private:
  peers::LobbyAction OnLogin(const peers::LobbyRequest& r);
  peers::LobbyAction OnWorld(const peers::LobbyRequest& r);
  peers::LobbyAction OnGameMessage(uint16_t id, const uint8_t* data, size_t length);
  // A tell to a character of the world named by the hash of its name: delivered, it comes back to
  // the teller as its tell line; for a name no one in the world has, a system line says so.
  peers::LobbyAction OnTell(const uint8_t* data, size_t length);
  // A line on one of the world's chat channels: carried back to the speaker as its chat line, or
  // on a group's channel a system line that the character is in no such group.
  peers::LobbyAction OnWorldChat(const WorldChatChannel& channel, const uint8_t* data, size_t length);
  Bytes CharList();
  // The zone entry of the character in `slot`; `entering` the world, at the place it left (else
  // at its arrival through the gate it took).
  Bytes ZoneInfo(uint8_t slot, bool entering);
  // Moves the character in `slot` (from 1) to the list's front, the others keeping their order.
  void MoveToFirstSlot(uint8_t slot);
  void RunZone();
  void PlayScene(uint32_t now, uint32_t ownId, std::deque<peers::ZoneMessage>& waiting);
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));

  ServerOptions m_options;
  std::mutex m_mutex;  // the characters, the log and the record
  std::vector<Character> m_characters;
  uint32_t m_nextCharacterId = 1001;
  FILE* m_record = nullptr;
  std::unique_ptr<peers::LobbyPeer> m_login;
  std::unique_ptr<peers::LobbyPeer> m_world;
  std::unique_ptr<peers::ZonePeer> m_zone;  // pumped by the zone thread only
  std::unique_ptr<FactsWeb> m_web;
  uint16_t m_zonePort = 0;
  std::unique_ptr<CScene> m_scene;
  std::unique_ptr<CRequestLayouts> m_layouts;
  std::unique_ptr<CZoneMap> m_zoneMap;
  std::unique_ptr<CZoneLife> m_life;  // played by the zone thread; its scene read by the world's
  std::atomic<uint8_t> m_enteredSlot{1};  // the slot of the last world entry
  std::atomic<uint32_t> m_enteringId{0};
  std::atomic<uint32_t> m_playersOnline{0};  // the zone's who-list total, published for the web host
  bool m_sceneDone = false;  // zone thread only  // the character the last zone entry named
  std::atomic<bool> m_stop{false};
  std::atomic<int64_t> m_answerDelay{-1};  // a delay set and not yet applied by the zone thread; -1 none
  std::thread m_zoneThread;
};

// The client's ports token ("-ports=LOGIN,WORLD,ZONE,DATAGRAM") for the started servers, with
// three local datagram ports from `datagramBase` (see peers::FreeUdpPortBase).
inline std::string ClientPortsToken(const CLocalServer& server, uint16_t datagramBase) {
  return "-ports=" + std::to_string(server.LoginPort()) + "," + std::to_string(server.WorldPort()) + "," +
         std::to_string(server.ZonePort()) + "," + std::to_string(datagramBase);
}

}  // namespace hx::server
