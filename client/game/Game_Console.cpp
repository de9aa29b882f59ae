// The game's console commands 1024-1034: network log switches, diagnostics, teleport, echo,
// a log-in server name and the UDP port base.
#include <cstring>

#include "client/game/Game.h"

namespace {

// Carries out numbered console commands, printing a confirmation or a refusal to the console for
// many of them. The dispatcher reads the first parameter as an unsigned number, while teleport and
// the server name read it as a float or a pointer. Server names and port bases go to helpers that
// check their input before changing anything.
constexpr const char* kInvalidParameter = "Invalid parameter!\n";
constexpr uint32_t kTitleScreen = 0x1000;
constexpr uint32_t kUdpPortOffset = 8989;
constexpr size_t kMaxServerName = 22;  // the list reader's limit

}  // namespace

void CHXO_Game::OnConsoleCommand(const CommandRecord& record, float, const EventSource&) {
  CBRG_Console& console = m_Engine.Console();
  const uint32_t p1 = record.params[0].u;
  switch (record.id) {
    case 1024:
    case 1025:
      // Both log switches accept 0 to 2; a larger value leaves the old setting in place.
      if (p1 > 2) {
        console.AddLine(kInvalidParameter);
      } else if (record.id == 1024) {
        m_nRecvLog = static_cast<int32_t>(p1);
        console.Printf("CLIENT:: RECV LOG output set to %u\n", p1);
      } else {
        m_nSendLog = static_cast<int32_t>(p1);
        console.Printf("CLIENT:: SEND LOG output set to %u\n", p1);
      }
      return;
    case 1026:
      if (IsOwnModelLoaded()) {
        CBRG_Vector3 own;
        GetOwnPosition(&own);
        console.Printf("CLIENT:: X=%5.2f Y=%5.2f Z=%5.2f\n", static_cast<double>(own.x), static_cast<double>(own.y),
                       static_cast<double>(own.z));
      } else {
        console.AddLine("CLIENT:: No avatar model currently loaded!\n");
      }
      return;
    case 1027:
      Teleport(record.params[0].f, record.params[1].f, record.params[2].f);
      return;
    case 1028:
      console.Printf("CLIENT:: %s (%s) %s\n", kTitle, " ", m_szVersion);
      return;
    case 1029:
      m_dwLogIdFilter = p1;
      console.Printf("CLIENT:: ID filter set to %u\n", p1);
      return;
    case 1030:
      m_bHideInterface = p1 != 0 ? 1 : 0;
      console.Printf("CLIENT:: Hide interface flag is now %u\n", static_cast<unsigned>(m_bHideInterface));
      return;
    case 1031:
      console.AddLine("CLIENT:: Sending echo\n");
      SendEcho();
      return;
    case 1033:
      AddServerName(static_cast<const char*>(record.params[0].p));
      return;
    case 1034:
      SetUdpPortBase(p1);
      return;
    default:
      return;
  }
}

void CHXO_Game::AddServerName(const char* text) {
  if (!text || !text[0]) return;
  // A name that does not fit its entry is refused whole, never cut.
  const size_t length = strnlen(text, kMaxServerName + 1);
  // The scan stops at 23 characters, enough to tell a name that is too long from one of exactly 22
  // without reading further.
  if (length > kMaxServerName) {
    m_Engine.Console().AddLine(kInvalidParameter);
    return;
  }
  // Starts zeroed, so the bytes after the copied name stay zero.
  ServerName entry{};
  std::memcpy(entry.data(), text, length);
  // Only the front entry is replaced; a second command overwrites the first one's name, and later
  // entries stay.
  if (m_ServerList.empty())
    m_ServerList.push_back(entry);
  else
    m_ServerList.front() = entry;
}

void CHXO_Game::SetUdpPortBase(uint32_t value) {
  const uint32_t screen = m_Services.ui ? m_Services.ui->GetScreenId() : 0;
  // Without an interface the screen reads as 0, so the change is refused just as it is after
  // login.
  if (screen != kTitleScreen || value == 0) {
    m_Engine.Console().AddLine("Warning: can only set UDP ports before login\n");
    return;
  }
  // The three ports base to base + 2 must neither wrap nor fall below 1024.
  const uint64_t base = static_cast<uint64_t>(value) + kUdpPortOffset;
  // The 64-bit sum matters: in 32 bits, 0xFFFFFFFF + 8989 would wrap to 8988 and pass. The largest
  // accepted value is 56544, giving ports 65533 to 65535.
  if (base < 1024 || base + 2 > 65535) {
    m_Engine.Console().AddLine(kInvalidParameter);
    return;
  }
  CNetClient::SetUdpPortBase(static_cast<uint16_t>(base));
}
