// Local log-in, world and zone servers.
#include "tools/hxserver/LocalServer.h"
#include "tools/hxserver/LocalServer_Chat.h"
#include "tools/hxserver/LocalServer_Items.h"
#include "tools/hxserver/LocalServer_Lists.h"
#include "tools/hxserver/LocalServer_Presence.h"
#include "tools/hxserver/LocalServer_Rest.h"
#include "tools/hxserver/LocalServer_Second.h"
#include "tools/hxserver/LocalServer_Sheet.h"
#include "tools/hxserver/LocalServer_TargetData.h"
#include "tools/hxserver/LocalServer_Weapon.h"

#include "foundation/Crc32.h"
#include "net/NetProtocol.h"
#include "platform/sys/Sys.h"

#include <crypt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <iterator>

namespace hx::server {

using namespace platform;
using peers::LobbyAction;
using peers::LobbyFrameBytes;
using peers::LobbyRequest;

namespace {

// Plays the server side of an online game on one machine: one handler answers log-in requests, a
// second answers character, chat and zone-entry requests, and a loop on its own thread serves the
// zone. Start checks the options, opens the ports and starts that thread; Stop joins it before the
// peers go away. Control passes from the log-in answer, whose account name must lead each world
// request, to the zone entry, which stores the entering character's id for the zone loop to use.
// The character list and the record file are shared between these paths and are guarded by
// m_mutex, which Log and Record also take, so neither may be called with it held.
constexpr char kServerAccount[] = "ACC-0001";
constexpr uint32_t kCharGenOkText = 2310;
constexpr uint32_t kCharGenFailText = 2311;
// A class's weapons word: item 1 of the player types' item lists (the blade) in slot 9, none in 10.
constexpr uint32_t kBladeInSlot9 = 1;
// The message-of-the-day version answer: version, line count, 3 spare bytes, names version.
constexpr uint16_t kMotdVersionMessage = 0xA030;
// Adds up as 4 bytes of version, 1 of line count, 3 spare and 4 of names version.
constexpr size_t kMotdVersionSize = 12;
constexpr uint32_t kMotdVersion = 1;
// The tell's channel; the system line of a tell to no one.
constexpr uint32_t kTellChannel = 64;
constexpr uint16_t kNoOneToTellText = 2245;

// Wraps a payload in a lobby frame to send back; the handlers below build their answers through
// this, directly or by way of GameReply.
LobbyAction Reply(uint8_t command, const Bytes& payload) {
  return LobbyAction{LobbyAction::kReply, LobbyFrameBytes(command, payload), {}};
}

// Puts a 4-byte header before the payload: the message id, then the payload's length, both
// little-endian 16-bit. A 16-byte payload thus becomes 20 bytes with 16 in the second word. The
// length field limits a payload to 65535 bytes. OnWorld expects the same framing on incoming game
// messages.
LobbyAction GameReply(uint16_t id, const Bytes& payload) {
  Bytes p(4);
  StoreU16LE(p.data(), id);
  StoreU16LE(p.data() + 2, static_cast<uint16_t>(payload.size()));
  p.insert(p.end(), payload.begin(), payload.end());
  return Reply(LOBBY_GAME_MSG, p);
}

// Appends a field of exactly `size` bytes, filled up with zeros. At most size - 1 bytes of text
// are copied, so the field ends in a zero even when the text is cut; `size` must be at least 1.
// "ACC-0001" in a 13-byte field is 8 characters and 5 zeros.
void PutField(Bytes& out, const std::string& text, size_t size) {
  const size_t at = out.size();
  out.resize(at + size, 0);
  std::memcpy(out.data() + at, text.data(), std::min(text.size(), size - 1));
}

// A zero-terminated text field of at most `size` bytes.
std::string TakeField(const uint8_t* p, size_t size) {
  // The size test comes first, so a field without a terminator is read to its end and no further.
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Gathers the differences of the whole string instead of stopping at the first one, so the time
// taken doesn't depend on where two strings of equal length differ. Unequal lengths return at
// once.
bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Turns a UTF-16 name into plain ASCII for the log and record lines. Each unit outside 0x20 to
// 0x7E becomes '?', so a surrogate pair shows as two.
std::string Printable(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  return out;
}

// Copies the float's bits into an integer, so that StoreU32LE can fix the byte order whatever the
// machine's own is.
void StoreF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  StoreU32LE(p, bits);
}

}  // namespace

// Gives the crypt form of a password, with the password's own first two characters as the salt.
// The same password therefore gives the same form each time, which lets OnLogin compare forms
// without knowing the password. Fewer than two characters leave no salt and give an empty string,
// which Start refuses as a password form.
std::string PasswordForm(const std::string& password) {
  if (password.size() < 2) return {};
  // crypt_r needs its work area zeroed before the first use.
  crypt_data data{};
  const char* form = crypt_r(password.c_str(), password.substr(0, 2).c_str(), &data);
  // crypt_r reports failure by a null pointer or by a string that starts with '*'; both become the
  // empty string here.
  std::string out = form != nullptr && form[0] != '*' ? form : "";
  // The result may lie inside `data`, so it has to be copied to `out` before the work area is
  // wiped.
  std::memset(&data, 0, sizeof data);
  return out;
}

CLocalServer::CLocalServer(ServerOptions options) : m_options(std::move(options)) {
  // One character to start with: the account can play at once and create two more.
  m_characters.push_back(Character{u"Aldric", 12, 0x00000001u, 0, m_nextCharacterId++, 1, {}, {14, 12, 13, 11, 10}});
}

// Stop joins the zone thread; destroying a std::thread that is still joinable would end the
// program.
CLocalServer::~CLocalServer() { Stop(); }

// Writes one whole line under m_mutex, so lines from different threads don't mix. The mutex isn't
// recursive: a caller that already holds it would deadlock. Without a log stream this does
// nothing.
void CLocalServer::Log(const char* format, ...) {
  if (m_options.log == nullptr) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::fputs("hxserver: ", m_options.log);
  va_list args;
  va_start(args, format);
  std::vfprintf(m_options.log, format, args);
  va_end(args);
  std::fputc('\n', m_options.log);
  std::fflush(m_options.log);
}

// Formats one line and hands it to the onRecord callback, the record file, or both. The callback
// runs with m_mutex held, so it must not call Record, Log or Characters.
void CLocalServer::Record(const char* format, ...) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_record == nullptr && !m_options.onRecord) return;
  va_list args, again;
  va_start(args, format);
  // The first vsnprintf, which only measures, uses up `args`; the second one needs a list of its
  // own.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A formatting error gives a negative length, which is treated as an empty line.
  std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The size passed includes the terminator, which lands on the zero the string already keeps
  // behind its last character. Five characters of text mean a size of 6.
  if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
  va_end(again);
  if (m_options.onRecord) m_options.onRecord(line);
  if (m_record == nullptr) return;
  std::fputs(line.c_str(), m_record);
  std::fputc('\n', m_record);
  std::fflush(m_record);
}

// Checks the options first, then loads the optional data files, then opens the ports, and starts
// the zone thread last. Each failure is logged and returns false. A record file opened before a
// later failure stays open until Stop or the destructor closes it.
bool CLocalServer::Start() {
  // 20 characters plus a terminator fill the 21-byte account field that OnLogin reads. 13
  // characters is the length of a traditional crypt result.
  if (m_options.account.empty() || m_options.account.size() > 20 || m_options.passwordForm.size() != 13) {
    Log("the test account needs a name of 1 to 20 characters and a password of at least 2 characters");
    return false;
  }
  // Put as a negated range so that NaN, which fails both comparisons, is refused as well. 0 is
  // accepted, 24 is not.
  if (!(m_options.startHours >= 0.0f && m_options.startHours < 24.0f)) {
    Log("the time of day must lie in 0 to 24 hours");
    return false;
  }
  if (!std::all_of(std::begin(m_options.startPlace), std::end(m_options.startPlace), [](float v) { return std::isfinite(v); })) {
    Log("the entry place and facing must be numbers");
    return false;
  }
  if (m_options.markerMs == 0) {
    Log("the zone's marker interval must not be 0");
    return false;
  }
  if (inet_addr(m_options.address.c_str()) == INADDR_NONE) {
    Log("\"%s\" is not an IPv4 address", m_options.address.c_str());
    return false;
  }
  if (!m_options.recordPath.empty()) {
    // Mode "w" empties an existing file, so the record holds one run.
    m_record = std::fopen(m_options.recordPath.c_str(), "w");
    if (m_record == nullptr) {
      Log("cannot write the record file \"%s\"", m_options.recordPath.c_str());
      return false;
    }
  }
  std::string why;
  if (!m_options.scenePath.empty()) {
    m_scene = std::make_unique<CScene>();
    if (!m_scene->Load(m_options.scenePath, &why)) {
      Log("scene: %s", why.c_str());
      return false;
    }
  }
  if (!m_options.layoutPath.empty()) {
    m_layouts = std::make_unique<CRequestLayouts>();
    if (!m_layouts->Load(m_options.layoutPath, &why)) {
      Log("request layouts: %s", why.c_str());
      return false;
    }
  }
  if (!m_options.zonesPath.empty()) {
    m_zoneMap = std::make_unique<CZoneMap>();
    if (!m_zoneMap->Load(m_options.zonesPath, &why)) {
      Log("zones: %s", why.c_str());
      return false;
    }
    // The zone life exists only with a zone map. Code further down tests m_life to choose between
    // zones and the fixed start scene and place.
    m_life = std::make_unique<CZoneLife>(*m_zoneMap, m_options.foeRespawnMs);
  }
  const char* address = m_options.address.c_str();
  m_login = std::make_unique<peers::LobbyPeer>([this](const LobbyRequest& r) { return OnLogin(r); }, address, m_options.loginPort);
  m_world = std::make_unique<peers::LobbyPeer>([this](const LobbyRequest& r) { return OnWorld(r); }, address, m_options.worldPort);
  m_zone = std::make_unique<peers::ZonePeer>(address, m_options.zonePort);
  // The peers are built first and asked afterwards whether they got their ports. If one didn't,
  // Stop below drops those that did.
  if (!m_login->Listening() || !m_world->Listening() || !m_zone->Listening()) {
    Log("cannot listen on %s (log-in %u, world %u, zone %u): %s", address, m_options.loginPort, m_options.worldPort,
        m_options.zonePort, !m_login->Listening() ? "log-in port taken" : !m_world->Listening() ? "world port taken" : "zone port taken");
    Stop();
    return false;
  }
  if (m_options.web) {
    // The web host gets its record lines and player count through callbacks: Record does its own
    // locking, and m_playersOnline is refreshed by the zone loop on each pass.
    m_web = std::make_unique<FactsWeb>(
        address, m_options.webPort, [this](const std::string& line) { Record("%s", line.c_str()); },
        [this] { return m_playersOnline.load(); });
    if (!m_web->Listening()) {
      Log("cannot listen on %s (web %u): web port taken", address, m_options.webPort);
      Stop();
      return false;
    }
  }
  m_zonePort = m_zone->HelloPort();
  m_zone->SetSimulation(m_options.toZone, m_options.toClient);
  Log("log-in server listening on %s TCP %u", address, LoginPort());
  Log("world server listening on %s TCP %u", address, WorldPort());
  Log("zone server listening on %s UDP %u (data on UDP %u)", address, m_zonePort, m_zone->DataPort());
  if (m_web) Log("web host listening on %s TCP %u", address, WebPort());
  // Must come before the thread starts: after an earlier Stop the flag is still true, and the loop
  // in RunZone would end at once.
  m_stop = false;
  // Started last, since RunZone uses the zone peer, the scene, the layouts and the zone life
  // without checking whether setup is done.
  m_zoneThread = std::thread([this] { RunZone(); });
  return true;
}

// Can be called again without effect, as happens when Start fails and the destructor follows: the
// thread is no longer joinable and the pointers are already empty.
void CLocalServer::Stop() {
  m_stop = true;
  // The join precedes m_zone.reset() because the loop uses m_zone until it sees m_stop.
  if (m_zoneThread.joinable()) m_zoneThread.join();
  m_login.reset();
  m_world.reset();
  m_zone.reset();
  m_web.reset();
  // Taken only after the peers and the web host are gone, since their callbacks lock the same
  // mutex through Record. Clearing m_record under the lock makes a later Record skip the file.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_record != nullptr) std::fclose(m_record);
  m_record = nullptr;
}

// Returns a copy made under the lock, so callers can walk it, and call Log or Record meanwhile,
// without holding the mutex.
std::vector<Character> CLocalServer::Characters() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_characters;
}

// Answers one log-in request. A refused log-in gets the same LOBBY_FAIL whether the length, the
// account or the password was wrong; the log and record lines tell a bad length from a refused
// account.
LobbyAction CLocalServer::OnLogin(const LobbyRequest& r) {
  switch (r.command) {
    case LOBBY_LOGIN: {
      // 21 bytes of account name and 33 of password form make 54. The exact check also keeps the
      // two TakeField calls below inside the payload.
      if (r.payload.size() != 54) {
        Log("log-in: LOBBY_LOGIN of %zu bytes refused (54 expected)", r.payload.size());
        Record("login LOBBY_LOGIN bad-length=%zu -> LOBBY_FAIL", r.payload.size());
        return Reply(LOBBY_FAIL, {});
      }
      const std::string account = TakeField(r.payload.data(), 21);
      const bool ok = account == m_options.account && SameSecret(TakeField(r.payload.data() + 21, 33), m_options.passwordForm);
      Record("login LOBBY_LOGIN account=%s -> %s", account.c_str(), ok ? "LOBBY_LOGIN_OK" : "LOBBY_FAIL");
      if (!ok) {
        Log("log-in: refused for account \"%s\"", account.c_str());
        return Reply(LOBBY_FAIL, {});
      }
      Bytes p;
      // The client sends this name back in front of its world requests, where OnWorld compares it.
      PutField(p, kServerAccount, kAccountNameSize);
      return Reply(LOBBY_LOGIN_OK, p);
    }
    case LOBBY_RELOGIN: {
      // Two worlds on this machine; the status words carry a load value (bit 15 set).
      Bytes p{2, 0};
      // Load values 10 and 55 with bit 15 set are 0x800A and 0x8037; the loop sends the low byte
      // first, so the first one travels as 0A 80.
      const uint16_t status[2] = {0x8000 | 10, 0x8000 | 55};
      for (int i = 0; i < 2; ++i) {
        PutField(p, "Demo World " + std::to_string(i + 1), kWorldTextSize);
        PutField(p, m_options.address, kWorldTextSize);
        p.push_back(static_cast<uint8_t>(status[i]));
        p.push_back(static_cast<uint8_t>(status[i] >> 8));
      }
      Record("login LOBBY_RELOGIN -> LOBBY_WORLD_LIST worlds=2");
      return Reply(LOBBY_WORLD_LIST, p);
    }
    case LOBBY_LOGOUT: Record("login LOBBY_LOGOUT -> LOBBY_OK"); return Reply(LOBBY_OK, {1});
    default:
      Log("log-in: unexpected command %u with %zu bytes dropped", r.command, r.payload.size());
      Record("login unexpected command=%u length=%zu -> LOBBY_FAIL", r.command, r.payload.size());
      return Reply(LOBBY_FAIL, {});
  }
}

// Checks the account field, strips it, and sends the rest to the handler of the command. Chat
// commands are looked up in the channel table before the switch, so a command found there doesn't
// reach the cases below.
LobbyAction CLocalServer::OnWorld(const LobbyRequest& r) {
  // Every world request starts with the 13-byte account field of the log-in answer.
  if (r.payload.size() < kAccountNameSize || TakeField(r.payload.data(), kAccountNameSize) != kServerAccount) {
    Log("world: command %u with %zu bytes from an unknown account dropped", r.command, r.payload.size());
    Record("world unknown-account command=%u length=%zu -> LOBBY_FAIL", r.command, r.payload.size());
    return Reply(LOBBY_FAIL, {});
  }
  const uint8_t* body = r.payload.data() + kAccountNameSize;
  const size_t length = r.payload.size() - kAccountNameSize;
  if (const WorldChatChannel* channel = FindWorldChatChannel(r.command)) return OnWorldChat(*channel, body, length);
  switch (r.command) {
    case LOBBY_SELECT_WORLD: Record("world LOBBY_SELECT_WORLD -> LOBBY_OK"); return Reply(LOBBY_OK, {});
    case LOBBY_ENTER_WORLD:
    case LOBBY_ZONE_CHANGE: {
      // A zone change moves the character that entered last.
      const bool entry = r.command == LOBBY_ENTER_WORLD;
      // Slots count from 1. An entry request without a slot byte falls back on the slot entered
      // last, as a zone change does.
      const uint8_t slot = entry && length >= 1 ? body[0] : m_enteredSlot.load();
      // Must run before MoveToFirstSlot, because `slot` refers to the list order the client last
      // saw. It also notes the character's id in m_enteringId for the zone loop.
      Bytes info = ZoneInfo(slot, entry);
      const char* name = entry ? "LOBBY_ENTER_WORLD" : "LOBBY_ZONE_CHANGE";
      if (info.empty()) {
        Log("world: %s for slot %u, which holds no character", name, slot);
        Record("world %s slot=%u -> LOBBY_FAIL", name, slot);
        return Reply(LOBBY_FAIL, {});
      }
      if (entry) {
        // The list leads with the character played last, which the selection then shows first.
        MoveToFirstSlot(slot);
        // The entered character now leads the list, so a later zone change has to find it in slot
        // 1, whatever slot was asked for here.
        m_enteredSlot = 1;
      }
      Record("world %s slot=%u -> LOBBY_ZONE_INFO", name, slot);
      return Reply(LOBBY_ZONE_INFO, info);
    }
    case LOBBY_GAME_MSG: {
      // The header's length must match what arrived exactly: a 2-byte message needs 4 + 2 = 6
      // bytes. The test for 4 bytes comes first so that the length word can be read.
      if (length < 4 || 4u + LoadU16LE(body + 2) != length) {
        Log("world: game message frame of %zu bytes with a wrong length dropped", length);
        Record("world LOBBY_GAME_MSG bad-length=%zu -> LOBBY_FAIL", length);
        return Reply(LOBBY_FAIL, {});
      }
      return OnGameMessage(LoadU16LE(body), body + 4, length - 4);
    }
    case LOBBY_LOGOUT: Record("world LOBBY_LOGOUT -> LOBBY_OK"); return Reply(LOBBY_OK, {1});
    case LOBBY_CHAT_BIT6: return OnTell(body, length);
    case LOBBY_MOTD_LIST_NEW: {
      // The request carries the client's language; the local world has no messages of the day.
      if (length != 1) {
        Log("world: LOBBY_MOTD_LIST_NEW of %zu bytes refused", length);
        Record("world LOBBY_MOTD_LIST_NEW bad-length=%zu -> LOBBY_FAIL", length);
        return Reply(LOBBY_FAIL, {});
      }
      Bytes p(kMotdVersionSize, 0);
      // The rest of the answer stays zero, line count included, which tells the client there are
      // no messages.
      StoreU32LE(p.data(), kMotdVersion);
      Record("world LOBBY_MOTD_LIST_NEW language=%u -> MSG_MOTD_VER count=0", body[0]);
      return GameReply(kMotdVersionMessage, p);
    }
    case LOBBY_MOTD_LIST:
      // Asked after a version without lines: the local world has no list to send.
      Record("world LOBBY_MOTD_LIST -> LOBBY_OK");
      return Reply(LOBBY_OK, {});
    default:
      Log("world: unexpected command %u with %zu bytes dropped", r.command, r.payload.size());
      Record("world unexpected command=%u length=%zu -> LOBBY_FAIL", r.command, r.payload.size());
      return Reply(LOBBY_FAIL, {});
  }
}

// Finds the addressee by hashing each known name and comparing with the hash in the request, as
// the name itself isn't sent. On a match the answer is the teller's own chat line; without one it
// is a system line.
LobbyAction CLocalServer::OnTell(const uint8_t* body, size_t length) {
  // The name's hash, the text (80 UTF-16 units), a closing word.
  constexpr size_t kHashedUnits = 20;
  // The exact size makes the hash and text reads further down stay within the body.
  if (length != kWorldChatSize) {
    Log("world: tell of %zu bytes refused (%zu expected)", length, kWorldChatSize);
    Record("world tell bad-length=%zu -> LOBBY_FAIL", length);
    return Reply(LOBBY_FAIL, {});
  }
  // Those a tell reaches: the second player and the players the who list names.
  std::vector<std::u16string> names = {SecondCharacter::kName};
  ZoneLists listed;
  listed.listed = m_options.whoPlayers;
  for (uint32_t i = 0; i < m_options.whoPlayers; ++i) names.push_back(listed.ListedName(ZoneLists::kFirstListed + i));
  const CCrc32 crc;
  const uint32_t hash = LoadU32LE(body);
  const std::u16string* to = nullptr;
  for (const std::u16string& name : names) {
    // Room for 20 UTF-16 units, 40 bytes. A longer name is hashed by its first 20 units.
    uint8_t bytes[2 * kHashedUnits];
    const size_t units = std::min(name.size(), kHashedUnits);
    // The hash covers the little-endian bytes of the name without a terminator: "Ada" is hashed as
    // the six bytes 41 00 64 00 61 00.
    for (size_t i = 0; i < units; ++i) StoreU16LE(bytes + 2 * i, name[i]);
    if (crc.Compute(bytes, 2 * units) == hash) to = &name;
  }
  if (to == nullptr) {
    Bytes why(16, 0);
    StoreU16LE(why.data(), kNoOneToTellText);
    why[12] = kYellowSystemLine;
    Record("world tell name-hash=%08X -> no one of that name", hash);
    return GameReply(kSystemString, why);
  }
  // The teller's own tell line, as the chat message carries it.
  std::string shown;
  // ChatLine also fills `shown`, the text for the record line, so it has to run before Record.
  const Bytes line = ChatLine(m_enteringId.load(), body + kWorldChatText, kTellChannel, &shown);
  Record("world tell to=%s text=%s -> delivered", std::string(to->begin(), to->end()).c_str(), shown.c_str());
  return GameReply(kChatMessage, line);
}

// Answers a chat line on one of the table's channels. A channel with a refusal text gets that text
// as a system line; otherwise the line goes back to its sender under the channel's chat type.
LobbyAction CLocalServer::OnWorldChat(const WorldChatChannel& channel, const uint8_t* body, size_t length) {
  if (length != kWorldChatSize) {
    Log("world: %s chat of %zu bytes refused (%zu expected)", channel.name, length, kWorldChatSize);
    Record("world chat %s bad-length=%zu -> LOBBY_FAIL", channel.name, length);
    return Reply(LOBBY_FAIL, {});
  }
  if (channel.refusal != 0) {
    Bytes why(16, 0);
    StoreU16LE(why.data(), channel.refusal);
    why[12] = kYellowSystemLine;
    Record("world chat %s -> refused, text %u", channel.name, channel.refusal);
    return GameReply(kSystemString, why);
  }
  std::string shown;
  const Bytes line = ChatLine(m_enteringId.load(), body + kWorldChatText, channel.chatType, &shown);
  Record("world chat %s text=%s -> carried", channel.name, shown.c_str());
  return GameReply(kChatMessage, line);
}

// Builds the list in slot order from the characters held now. It takes m_mutex itself, so callers
// release theirs first, as the deletion case does. The payload's first byte is the count the
// record lines print.
Bytes CLocalServer::CharList() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<data::CharListEntry> entries;
  for (const Character& c : m_characters) {
    data::CharListEntry e;
    e.name = c.name;
    e.level = c.level;
    e.appearance = c.appearance;
    e.pose = c.pose;
    entries.push_back(e);
  }
  return data::CharListPayload(entries, kMaxCharacters);
}

void CLocalServer::MoveToFirstSlot(uint8_t slot) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (slot < 1 || slot > m_characters.size()) return;
  // Brings one slot to the front and moves those before it back by one, keeping their order. Slot
  // 3 of A B C D gives C A B D; slot 1 changes nothing.
  std::rotate(m_characters.begin(), m_characters.begin() + (slot - 1), m_characters.begin() + slot);
}

// Builds the zone entry followed by the zone server's address. An empty result means the slot
// holds no character, which OnWorld turns into LOBBY_FAIL. Slots run from 1 to the list's size.
Bytes CLocalServer::ZoneInfo(uint8_t slot, bool entering) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (slot < 1 || slot > m_characters.size()) return {};
  const Character& c = m_characters[slot - 1u];
  // Set on both entry and zone change; the zone loop uses it to pick the character sheet and to
  // check request layouts.
  m_enteringId = c.characterId;
  // The zone entry: scene, character id, model id (base type in the low bits), place, facing;
  // with zones, the zone the character is in and, entering the world, where it stood there when
  // it left; through a gate where it arrives.
  const ZoneDesc* zone = m_life ? m_life->Current() : nullptr;
  Bytes p(kZoneEntrySize, 0);
  StoreU32LE(p.data(), zone ? zone->scene : m_options.startScene);
  StoreU32LE(p.data() + 4, c.characterId);
  StoreU32LE(p.data() + 8, c.appearance);
  if (zone) {
    const ZonePlace arrival = entering ? m_life->EntryPlace() : m_life->Arrival();
    StoreF32(p.data() + 12, arrival.at[0]);
    // A zone place has two coordinates, written as x and z; the height between them is sent as 0.
    StoreF32(p.data() + 16, 0.0f);
    StoreF32(p.data() + 20, arrival.at[1]);
    // Facing counts in steps of 2 degrees, so the factor to radians is pi / 90: 45 gives pi / 2, a
    // quarter turn.
    StoreF32(p.data() + 24, static_cast<float>(arrival.facing) * static_cast<float>(M_PI) / 90.0f);
  } else {
    // The four start values, x, y, z and facing, go to offsets 12, 16, 20 and 24, the same places
    // the zone branch fills.
    for (int i = 0; i < 4; ++i) StoreF32(p.data() + 12 + 4 * i, m_options.startPlace[i]);
  }
  PutField(p, m_options.address, kWorldTextSize);
  return p;
}

// Answers the character-selection messages. A case that finds a wrong length breaks out of the
// switch and shares the failure answer at the end with unknown ids; the length test therefore has
// to come before the first read of `data`.
LobbyAction CLocalServer::OnGameMessage(uint16_t id, const uint8_t* data, size_t length) {
  switch (id) {
    case MSG_REQ_CHAR_LIST: {
      Bytes list = CharList();
      Record("world MSG_REQ_CHAR_LIST -> MSG_CHAR_LIST count=%u", list[0]);
      return GameReply(MSG_CHAR_LIST, list);
    }
    case MSG_SELECT_CHAR: {
      if (length != 2) break;
      // Creation data: two classes (the fighter's preview holds the blade), one template, three
      // options and one entry in each list.
      data::CreationFields fields;
      fields.listA = {{2400, 2401}};
      fields.points = 5;
      for (auto& attribute : fields.attributes) attribute[0] = 10, attribute[1] = 5, attribute[2] = 20;
      fields.templates = {{2410, 2411}};
      // The last value of each class is its weapons word: the first class carries the blade, the
      // second nothing.
      fields.classes = {{2420, 2421, 0, kBladeInSlot9}, {2422, 2423, 0, 0}};
      fields.options = {{2430, 2431, 1}, {2432, 2433, 2}, {2434, 2435, 3}};
      fields.listB = {{2440, 2441}};
      const Bytes p = data::NewCharDataPayload(fields);
      Record("world MSG_SELECT_CHAR slot=%u -> MSG_NEW_CHAR_DATA", data[0]);
      return GameReply(MSG_NEW_CHAR_DATA, p);
    }
    case MSG_REQ_NEW_CHAR_DATA: {
      if (length != 1) break;
      const uint8_t attributes[5] = {12, 12, 12, 12, 12};
      const uint8_t options[6] = {1, 2, 3, 0, 0, 0};
      const Bytes p = data::TemplateDataPayload(attributes, options, 1, 1);
      Record("world MSG_REQ_NEW_CHAR_DATA template=%u -> MSG_TEMPLATE_DATA", data[0]);
      return GameReply(MSG_TEMPLATE_DATA, p);
    }
    case MSG_CREATE_CHAR: {
      if (length != kCreateCharSize) break;
      Character c;
      // The name takes up to 20 UTF-16 units at bytes 8 to 47 and ends at the first zero, or after
      // 20 units if there is none.
      for (size_t k = 0; k < 20; ++k) {
        const char16_t u = LoadU16LE(data + 8 + 2 * k);
        if (u == 0) break;
        c.name.push_back(u);
      }
      c.appearance = LoadU32LE(data + 4);
      c.klass = data[54];
      std::copy(data + 56, data + 61, c.attributes.begin());
      // Keeps the raw request with the character, including the bytes not read out above.
      c.request.assign(data, data + length);
      std::string reason;
      {
        // The checks and the insertion share one lock, so no other change to the list can come
        // between them. The block ends before Record and Log, which take the same mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (c.name.empty()) reason = "no name";
        else if (m_characters.size() >= static_cast<size_t>(kMaxCharacters)) reason = "no free slot";
        // Names are compared unit by unit, so a difference in case makes a different name. This
        // test runs last, so "name taken" replaces "no free slot" when both hold.
        for (const Character& o : m_characters)
          if (o.name == c.name) reason = "name taken";
        if (reason.empty()) {
          // An id is drawn only once the request has passed, so refused requests use none up.
          c.characterId = m_nextCharacterId++;
          m_characters.push_back(c);
        }
      }
      const std::string name = Printable(c.name);
      Record("world MSG_CREATE_CHAR name=%s -> %s", name.c_str(), reason.empty() ? "MSG_CHAR_GEN_OK" : "MSG_CHAR_GEN_FAIL");
      Bytes p(2);
      StoreU16LE(p.data(), static_cast<uint16_t>(reason.empty() ? kCharGenOkText : kCharGenFailText));
      if (!reason.empty()) {
        Log("world: character \"%s\" not created: %s", name.c_str(), reason.c_str());
        return GameReply(MSG_CHAR_GEN_FAIL, p);
      }
      return GameReply(MSG_CHAR_GEN_OK, p);
    }
    case MSG_DELETE_CHAR: {
      if (length != 1) break;
      bool deleted = false;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (data[0] >= 1 && data[0] <= m_characters.size()) {
          // Slot 1 is index 0. The characters behind the deleted one move up a slot, which is why
          // the whole list is sent back, even when nothing was deleted.
          m_characters.erase(m_characters.begin() + (data[0] - 1));
          deleted = true;
        }
      }
      if (!deleted) Log("world: MSG_DELETE_CHAR for slot %u, which holds no character", data[0]);
      Bytes list = CharList();
      Record("world MSG_DELETE_CHAR slot=%u -> MSG_CHAR_LIST count=%u", data[0], list[0]);
      return GameReply(MSG_CHAR_LIST, list);
    }
    default: break;
  }
  Log("world: game message 0x%04X with %zu bytes not understood", id, length);
  Record("world LOBBY_GAME_MSG id=0x%04X length=%zu -> LOBBY_FAIL", id, length);
  return Reply(LOBBY_FAIL, {});
}

// Hands the scene's due messages to the zone's send pool, in order; those it has no room for
// wait for the next pass.
void CLocalServer::PlayScene(uint32_t now, uint32_t ownId, std::deque<peers::ZoneMessage>& waiting) {
  // New messages join behind those still waiting, so the scene's order holds across passes.
  for (peers::ZoneMessage& m : m_scene->Due(now, ownId)) waiting.push_back(std::move(m));
  while (!waiting.empty()) {
    const peers::ZoneMessage& m = waiting.front();
    // A negative result means the pool didn't take the message. It stays at the front, since
    // pop_front runs only after a successful send, and nothing behind it may overtake it.
    if (m_zone->SendGameMessage(m.id, m.data, m.cls) < 0) break;
    Record("zone scene sent id=0x%04X length=%zu", m.id, m.data.size());
    waiting.pop_front();
  }
  // Waits for the queue to empty as well as for the scene to end; m_sceneDone keeps the line from
  // being recorded on each later pass.
  if (waiting.empty() && m_scene->Finished() && !m_sceneDone) {
    m_sceneDone = true;
    Record("zone scene finished");
  }
}

// The zone thread's body. Each pass pumps the peer, offers new messages to the helpers, then lets
// scene, zone life and helpers do their timed work. The helpers are locals of this thread and need
// no lock; what they want to know of the account's characters comes through Characters().
void CLocalServer::RunZone() {
  // Counts the messages already handled. The peer's list is read from here on, so each message is
  // processed once.
  size_t seen = 0;
  int hellos = 0;
  uint32_t bad = 0;
  ChatEcho chat;
  ZoneItems items;
  SecondCharacter second;
  TargetData targetData;  // answers the target-data request for the second character
  OwnSheet sheet;          // answers the character-attributes request for the entering character
  sheet.entering = [this](OwnSheet::Entering* out) {
    for (const Character& c : Characters()) {
      // Id 0 stands for no character, so a request before any entry finds none and the callback
      // returns false.
      if (c.characterId != m_enteringId || c.characterId == 0) continue;
      *out = {c.name, c.level, c.attributes};
      return true;
    }
    return false;
  };
  ZonePresence presence;
  ZoneWeapon weapon;
  ZoneLists lists;
  presence.markerMs = m_options.markerMs;
  second.sitAfterMs = m_options.secondSitAfterMs;
  second.waveAfterMs = m_options.secondWaveAfterMs;
  second.stepMs = m_options.secondStepMs;
  presence.startHours = m_options.startHours;
  presence.weather = m_options.startWeather;
  presence.weatherMs = m_options.weatherMs;
  presence.place[0] = m_options.startPlace[0];
  presence.place[1] = m_options.startPlace[1];
  presence.place[2] = m_options.startPlace[2];
  RestAnswer rest;
  int leaves = 0, quitCancels = 0;
  uint32_t ownId = 0;          // the character of the last position update
  std::deque<peers::ZoneMessage> sceneWaiting;  // scene messages the send pool had no room for
  // The fight's loot goes into the pack the slot clicks move.
  if (m_life) m_life->onLoot = [&items](uint32_t item) { return items.Stow(item); };
  // A draught drunk heals the character the fight strikes.
  if (m_life) items.onDrink = [this](peers::ZonePeer& zone) { return m_life->Drink(zone); };
  lists.listed = m_options.whoPlayers;
  // Looks an id up among the second character, then the listed players, then the account's
  // characters. An unknown id gives an empty name.
  items.nameOf = [this, &lists](uint32_t id) {
    if (id == SecondCharacter::kId) return std::u16string(SecondCharacter::kName);
    if (const std::u16string listed = lists.ListedName(id); !listed.empty()) return listed;
    for (const Character& c : Characters())
      if (c.characterId == id) return c.name;
    return std::u16string();
  };
  lists.levelOf = [this](uint32_t id) {
    for (const Character& c : Characters())
      if (c.characterId == id) return c.level;
    return uint16_t{0};
  };
  const auto record = [this](const std::string& line) { Record("%s", line.c_str()); };
  const auto log = [this](const std::string& line) { Log("%s", line.c_str()); };
  while (!m_stop) {
    presence.indoors = m_life && m_life->Current() && m_life->Current()->indoors;
    // The exchange takes a requested delay once and leaves -1, meaning no request. 0 is a valid
    // request that sets the delay to nothing. The direction to the zone keeps its configured
    // settings.
    if (const int64_t delay = m_answerDelay.exchange(-1); delay >= 0) {
      peers::NetSimSettings toClient = m_options.toClient;
      toClient.delayMs = static_cast<uint32_t>(delay);
      m_zone->SetSimulation(m_options.toZone, toClient);
    }
    m_zone->Pump(GetTickCount());
    // Compares counts, so several hellos within one pump give a single line, with the account the
    // peer reports then.
    if (m_zone->HelloCount() != hellos) {
      hellos = m_zone->HelloCount();
      Record("zone PKT_ZONE_HELLO account=%s -> PKT_ZONE_PORT", m_zone->HelloAccount().c_str());
    }
    // A leave is the quit request of a seated character and the log-out's; the peer answers it.
    for (; leaves < m_zone->HandledCountOf(PKT_LEAVE); ++leaves) Record("zone PKT_LEAVE -> PKT_ZONE_PORT");
    // Catches up one line at a time: with 1 recorded and 3 handled, two more lines follow.
    for (; quitCancels < m_zone->HandledCountOf(PKT_QUIT_CANCEL); ++quitCancels) Record("zone PKT_QUIT_CANCEL");
    const auto& messages = m_zone->Messages();
    for (; seen < messages.size(); ++seen) {
      const peers::ZoneMessage& m = messages[seen];
      Record("zone message id=0x%04X length=%zu class=%d bytes=%s", m.id, m.data.size(), m.cls, HexBytes(m.data).c_str());
      if (m_layouts) {
        // A layout fault is only recorded; the message still goes to the handlers below.
        const std::string fault = m_layouts->Check(m.id, m.data, m_enteringId);
        if (!fault.empty()) Record("zone layout fault id=0x%04X: %s", m.id, fault.c_str());
      }
      if (m_scene) m_scene->OnRequest(m.id);
      chat.OnZoneMessage(m, *m_zone, record);
      items.OnZoneMessage(m, *m_zone, GetTickCount(), record);
      // The scene answers the unknown-entity request for a character it described.
      bool answered = false;
      // The length test guards the read of the entity's id from the first 4 bytes. If the scene
      // doesn't know the entity, `answered` stays false and the zone's characters get their turn.
      if (m_scene && m.id == 0xC005 && m.data.size() == 8) {
        if (const auto data = m_scene->ModelDataOf(LoadU32LE(m.data.data()))) {
          m_zone->SendGameMessage(data->id, data->data, data->cls);
          Record("zone unknown entity request id=%u -> scene model data", LoadU32LE(m.data.data()));
          answered = true;
        }
      }
      // The zone's own characters answer the unknown-entity and target-data requests for them and
      // take the player's fight.
      if (!answered && (!m_life || !m_life->OnZoneMessage(m, *m_zone, GetTickCount(), record))) {
        // Reached only if neither the scene nor the zone life took the message, so a request isn't
        // answered twice.
        second.OnZoneMessage(m, *m_zone, GetTickCount(), record);
        targetData.OnZoneMessage(m, *m_zone, record);
      }
      // These helpers see the message whether or not it was answered above.
      sheet.OnZoneMessage(m, *m_zone, record);
      weapon.OnZoneMessage(m, *m_zone, GetTickCount(), record);
      lists.OnZoneMessage(m, *m_zone, second.Here(), record);
      presence.OnZoneMessage(m, GetTickCount());
      // The own character's data answers its request: full health and chi, running allowed.
      if (m.id == 0xC008) {
        // The body is 252 bytes, ending with the 4-byte time of day at offset 248. Bytes not set
        // below stay 0.
        Bytes data(252, 0);
        StoreU16LE(data.data(), kOwnHitPoints);
        StoreU16LE(data.data() + 2, kOwnHitPoints);
        StoreU16LE(data.data() + 4, 50);
        StoreU16LE(data.data() + 6, 50);
        data[242] = 1;   // attack mode 0
        data[243] = 3;   // movement up to sprint
        // The weather and the time of day are the zone's now: a zone change keeps the day going.
        const float hours = presence.HoursAt(GetTickCount());
        data[244] = presence.WeatherHere();
        data[245] = 40;  // experience gauge
        StoreF32(data.data() + 248, hours);
        m_zone->SendGameMessage(0xD012, data, 3);
        Record("zone PC data request -> own data hours=%.2f", double{hours});
      }
      rest.OnZoneMessage(m, *m_zone, record, log);
      // Position updates: character, time, x, y, z, heading byte, speed byte.
      if (m.id == 0xC003 && m.data.size() == 24) {
        const uint8_t* p = m.data.data();
        // Remembered for PlayScene, which passes it to the scene; it stays 0 until the first
        // position update.
        ownId = LoadU32LE(p);
        Record("zone position id=%u x=%.1f y=%.1f z=%.1f heading=%u speed=%u", LoadU32LE(p), LoadF32LE(p + 8),
               LoadF32LE(p + 12), LoadF32LE(p + 16), p[20], p[21]);
      }
    }
    if (m_scene) PlayScene(GetTickCount(), ownId, sceneWaiting);
    if (m_life) {
      // Read before Tick, which may move the player to another zone; comparing afterwards shows
      // whether it did.
      const uint32_t scene = m_life->Scene();
      m_life->Tick(*m_zone, GetTickCount(), record);
      // Moved to another zone: the zone's marker tells the arrival until the client reports a place.
      if (m_life->Scene() != scene && m_life->Current()) {
        const ZonePlace arrival = m_life->Arrival();
        presence.place[0] = arrival.at[0];
        // The arrival place has no height, so 0 is used, as in ZoneInfo.
        presence.place[1] = 0.0f;
        presence.place[2] = arrival.at[1];
      }
    }
    items.Tick(*m_zone, GetTickCount(), record);
    second.Tick(*m_zone, GetTickCount(), record);
    presence.Tick(*m_zone, GetTickCount(), record);
    m_playersOnline = lists.Online(second.Here());
    // The peer's count is a running total, so the difference is what came since the last report:
    // from 3 to 5 logs 2.
    if (m_zone->BadDatagrams() != bad) {
      Log("zone: %u datagram(s) that do not decode dropped", m_zone->BadDatagrams() - bad);
      Record("zone bad datagrams=%u", m_zone->BadDatagrams() - bad);
      bad = m_zone->BadDatagrams();
    }
    // Gives up the processor between passes instead of spinning, and bounds how long Stop waits on
    // an idle loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // `items` goes out of scope here, and the callback would be left holding a dangling reference.
  if (m_life) m_life->onLoot = nullptr;
}

}  // namespace hx::server
