// The log-in road: log-in with the list of log-in servers, world and character requests,
// log-out, text checks and the loading-progress report.
#include <crypt.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/frontend/FrontEndAdapters.h"
#include "client/game/Game.h"
#include "platform/sys/Sys.h"

namespace {

// The traditional DES form of crypt(3), salted by the password's first two characters, into
// `out` (24 bytes). False when crypt refuses the password ("*0": fewer than two characters or
// a salt outside ./0-9A-Za-z).
bool MakePasswordForm(const char* password, char out[24]) {
  // Zeroing first leaves an empty form on failure, which RepeatLogin takes as nothing to log in
  // with, and puts the terminator after the 13 characters.
  std::memset(out, 0, 24);
  if (std::strlen(password) < 2) return false;
  const char salt[3] = {password[0], password[1], '\0'};
  // crypt_data is large, so it goes on the heap. crypt_r works in it instead of in static memory,
  // and the returned string may lie inside it.
  auto data = std::make_unique<crypt_data>();
  const char* form = crypt_r(password, salt, data.get());
  // The DES form has exactly 13 characters, two of salt and eleven of hash; a result of any other
  // length is refused.
  bool ok = form && form[0] != '*' && std::strlen(form) == 13;
  if (ok) std::memcpy(out, form, 13);
  // Wipes the working data derived from the password. It must come after the copy above, as form
  // may point into it; unlike memset, explicit_bzero isn't optimized away before the memory is
  // freed.
  explicit_bzero(data.get(), sizeof(crypt_data));
  return ok;
}

}  // namespace

// Builds the client's own adapters and points the three service pointers at them.
// SetFrontEndServices must come later, or this would overwrite what it set. m_pUIEvent must
// already exist, since it is dereferenced here.
void CHXO_Game::InitFrontEnd() {
  m_DialogResponse.SetQueue(&m_EventQueue);
  m_pOwnLobby = std::make_unique<CHXO_LobbyAdapter>(m_NetClient);
  m_pOwnPreviews = std::make_unique<CHXO_EnginePreviewModels>(m_Engine.Characters());
  m_pOwnFrontUi = std::make_unique<CHXO_UIFrontEnd>(*m_pUIEvent);
  m_pFrontUi = m_pOwnFrontUi.get();
  m_GameRenderer.SetRenderer(&m_Engine.Renderer());
  m_GameRenderer.SetConsole(&m_Engine.Console());
  // These hooks and the two callbacks below capture this, so the renderer must not call them once
  // the game object is gone.
  m_GameRenderer.SetDeviceHooks([this] { m_Engine.OnDeviceLost(); }, [this] { m_Engine.OnDeviceReset(); });
  m_GameRenderer.SetView([this] { return MenuFrameView(); });
  m_GameRenderer.SetBackgroundDrawer([this](bool creation) {
    // Only the second creation screen uses the creation quad; other screens use the character
    // quad. A quad that isn't loaded draws nothing.
    const bool carousel = creation && m_Services.ui && m_Services.ui->GetScreenId() == SCREEN_CHAR_CREATE_2;
    CHXO_ScreenQuad& quad = carousel ? m_CreationQuad : m_CharQuad;
    if (quad.IsLoaded()) quad.Draw();
  });
  m_pLobby = m_pOwnLobby.get();
  m_pPreviews = m_pOwnPreviews.get();
}

// Null keeps the service in use. The pointers are stored without ownership, so the caller's
// objects must outlive their use here.
void CHXO_Game::SetFrontEndServices(IHXO_Lobby* lobby, IHXO_FrontEndUI* frontUi, IHXO_PreviewModels* previews) {
  if (lobby) m_pLobby = lobby;
  if (frontUi) m_pFrontUi = frontUi;
  if (previews) m_pPreviews = previews;
}

void CHXO_Game::SetHostLists(std::vector<ServerName> servers, std::vector<ServerName> webHosts) {
  m_ServerList = std::move(servers);
  m_WebHostList = std::move(webHosts);
  // The cursors index the lists just replaced, so both go back to the start.
  m_nServerCursor = 0;
  m_nWebHostCursor = 0;
}

// Sends through the shared m_SendMsg. The payload is only borrowed, often from a caller's local
// array, so the pointer is cleared after the call; the cast is there because the message's field
// isn't const.
void CHXO_Game::SendRequest(uint16_t id, const void* payload, uint16_t length, int packetClass) {
  m_SendMsg.id = id;
  m_SendMsg.length = length;
  m_SendMsg.payload = static_cast<uint8_t*>(const_cast<void*>(payload));
  m_Services.net->Send(m_SendMsg, packetClass);
  m_SendMsg.payload = nullptr;
}

void CHXO_Game::ClearLists() {
  for (WorldSlot& world : m_Front.worlds) world = WorldSlot{};
  m_Front.selectedWorld = m_Front.firstWorld = m_Front.worldCount = 0;
  for (CharSlot& slot : m_Front.slots) slot = CharSlot{};
  m_Front.selectedSlot = 0;
  // -1 means no new-character row; 0 would name the first row.
  m_Front.newCharRow = -1;
  m_Front.rowCount = 0;
  m_Front.charCount = 0;
}

// Keeps the account name and the crypted password form for later attempts, then starts with the
// first server. A result of 0 or more only says that an attempt has begun; its outcome comes later
// as a network message.
int CHXO_Game::Login(const char* account, const char* password) {
  if (!account || !password) return platform::E_FAIL;
  m_Front.retryCount = 0;
  if (m_Services.net->GetLastError() != 0) return platform::E_FAIL;
  if (m_ServerList.empty() || m_ServerList[0][0] == '\0') return platform::E_FAIL;
  // The caller may pass the member buffer itself, and snprintf must not copy a buffer onto itself.
  if (account != m_szLoginUser) std::snprintf(m_szLoginUser, sizeof m_szLoginUser, "%s", account);
  if (password != m_szLoginPassword) std::snprintf(m_szLoginPassword, sizeof m_szLoginPassword, "%s", password);
  const bool formed = MakePasswordForm(m_szLoginPassword, m_szPasswordForm);
  // The plain copy is wiped whether or not the form could be made; RepeatLogin and RetryLogin need
  // only the form.
  explicit_bzero(m_szLoginPassword, sizeof m_szLoginPassword);
  if (!formed) {
    FrontBox(153, 1);
    return platform::E_FAIL;
  }
  return LoginFrom(0);
}

int CHXO_Game::RepeatLogin() {
  if (m_Services.net->GetLastError() != 0 || m_szPasswordForm[0] == '\0') return platform::E_FAIL;
  return LoginFrom(0);
}

// Tries servers in list order until the lobby accepts one; an empty name ends the list early. The
// cursor stays on the accepted server, so RetryLogin can go on from there: if servers 0 and 1 are
// refused and 2 accepted, the next retry starts at 3.
int CHXO_Game::LoginFrom(size_t first) {
  m_nServerCursor = first;
  if (m_nServerCursor >= m_ServerList.size() || m_ServerList[m_nServerCursor][0] == '\0') return platform::E_FAIL;
  LogLine("CLIENT:: Logging in as %s\n", m_szLoginUser);
  int result = platform::E_FAIL;
  for (;;) {
    // When the list runs out, the lobby's last failure code is returned.
    if (m_nServerCursor >= m_ServerList.size() || m_ServerList[m_nServerCursor][0] == '\0') {
      ClearLists();
      return result;
    }
    result = m_pLobby->Login(m_ServerList[m_nServerCursor].data(), m_szLoginUser, m_szPasswordForm);
    if (result >= 0) break;
    ++m_nServerCursor;
  }
  m_LoginTimer.Start(m_Data.m_Config.menuTimeOut);
  FrontBox(60, 0);
  ClearLists();
  return result;
}

// Steps the cursor before trying, so the server that just failed is skipped. Once the list is used
// up, further calls fail too until LoginFrom sets the cursor again.
int CHXO_Game::RetryLogin() {
  if (m_Services.net->GetLastError() != 0) return platform::E_FAIL;
  while (++m_nServerCursor < m_ServerList.size() && m_ServerList[m_nServerCursor][0] != '\0') {
    if (m_pLobby->Login(m_ServerList[m_nServerCursor].data(), m_szLoginUser, m_szPasswordForm) >= 0) {
      m_LoginTimer.Start(m_Data.m_Config.menuTimeOut);
      return 0;
    }
  }
  return platform::E_FAIL;
}

int CHXO_Game::RequestWorldList() {
  // Asks for the list; it is read record by record with 2 when MSG_NET_WORLD_LIST arrives.
  m_pLobby->WorldListOp(3);
  m_LoginTimer.Start(m_Data.m_Config.menuTimeOut);
  return 0;
}

int CHXO_Game::SelectWorld() {
  // The lobby counts worlds from 1 and the slots count from 0. EnterWorld and the character
  // requests shift their numbers in the same way.
  const int result = m_pLobby->SelectWorld(static_cast<uint16_t>(m_Front.selectedWorld + 1));
  if (result < 0) return result;
  m_LoginTimer.Start(m_Data.m_Config.menuTimeOut);
  const int32_t index = m_Front.selectedWorld;
  if (index >= 0 && index < FrontEndState::kMaxWorlds) {
    // The world's address serves as its id, 0 if it can't be read, and is set before the guild
    // names are loaded.
    m_Data.m_dwWorldId = IPv4ToNumber(m_Front.worlds[index].address);
    m_Data.LoadGuildNames();
  }
  return result;
}

int CHXO_Game::EnterWorld() {
  const int result = m_pLobby->EnterWorld(static_cast<uint8_t>(m_Front.selectedSlot + 1));
  if (result < 0) return result;
  m_LoginTimer.Start(m_Data.m_Config.menuTimeOut);
  return result;
}

int CHXO_Game::SendSelectCharacter() {
  const uint8_t payload[2] = {static_cast<uint8_t>(m_Front.selectedSlot + 1), 0};
  SendRequest(MSG_SELECT_CHAR, payload, 2);
  m_LoginTimer.Start(m_Data.m_Config.menuTimeOut);
  return 0;
}

int CHXO_Game::RequestCharacterList() {
  SendRequest(MSG_REQ_CHAR_LIST, nullptr, 0);
  return 0;
}

int CHXO_Game::RequestCharacterTemplate(uint8_t kind) {
  SendRequest(MSG_REQ_NEW_CHAR_DATA, &kind, 1);
  return 0;
}

int CHXO_Game::RequestDeleteCharacter() {
  // charCount is the index just past the server's characters, where the new-character row stands:
  // with 2 characters that is row 2. There is nothing to delete there, so 1 is returned.
  if (m_Front.selectedSlot == m_Front.charCount) return 1;
  const uint8_t slot = static_cast<uint8_t>(m_Front.selectedSlot + 1);
  m_DialogResponse.Reset(0);
  // Nothing is sent yet: the delete request is stored as a response before the confirm box is
  // shown.
  m_DialogResponse.SetResponse(0, MSG_DELETE_CHAR, 1, &slot);
  if (m_Services.ui) m_Services.ui->ShowConfirmBox(138);
  return 0;
}

// Asks the lobby to log out, then blocks until the disconnect message comes or three seconds pass,
// and closes the connection in either case.
int CHXO_Game::Logout(int32_t restart) {
  m_pLobby->Logout();
  m_LoginTimer.Start(3000);
  // The wait has a timer of its own: a socket notification handled while waiting can stop the
  // login timer, and the wait must still end.
  CHXO_TickTimer wait;
  wait.Start(3000);
  // Socket notifications reach the client only through the window queue: pass them on while
  // waiting, in short steps.
  for (;;) {
    if (m_hWnd) {
      platform::MSG msg{};
      // The filter takes only socket messages for this window; input and paint messages stay in
      // the queue for the main loop.
      while (platform::PeekMessageA(&msg, m_hWnd, CNetClient::kSocketMessage, CNetClient::kSocketMessage,
                                    platform::PM_REMOVE))
        HandleWindowMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    // Reset before each poll, so that the id and length of an earlier message aren't carried over.
    m_RecvMsg.id = 0;
    m_RecvMsg.length = kMaxMsgLength;
    const int polled = m_Services.net->Poll(m_RecvMsg);
    // Only the disconnect message ends the wait early; other messages that arrive meanwhile are
    // dropped.
    if (polled > 0 && m_RecvMsg.id == MSG_NET_DISCONNECTED) break;
    // Tested on each pass, even when messages keep coming, so steady traffic can't prolong the
    // wait.
    if (wait.IsExpired()) break;
    if (polled <= 0) m_Services.clock->Sleep(50);
  }
  m_RecvMsg.id = 0;
  m_RecvMsg.length = 0;
  // A caller that needs the login timer has to start it after Logout returns.
  m_LoginTimer.SetActive(0);
  m_Services.net->Disconnect();
  if (restart) m_pLobby->Start();
  return 0;
}

void CHXO_Game::CancelLogin() {
  // Acts only on the log-in screen and outside the world; elsewhere the connection is left alone.
  if (m_bInWorld || !m_Services.ui || m_Services.ui->GetScreenId() != SCREEN_LOGIN) return;
  m_LoginTimer.SetActive(0);
  m_Services.net->Disconnect();
  m_pLobby->Start();
  ShowFrontScreen(SCREEN_TITLE);
}

// Returns 0 for null or for text with a space, a double quote, a percent sign or an apostrophe.
// Empty text passes.
int CHXO_Game::IsValidLoginText(const char* account, const char* password) {
  for (const char* text : {account, password}) {
    if (!text) return 0;
    if (std::strpbrk(text, " \"%'")) return 0;
  }
  return 1;
}

// Packs four dotted fields with the first in the top byte: fields 1, 2, 3 and 4 give 0x01020304.
// Fewer than four fields give 0, and each field is cut to 8 bits, so 300 counts as 44.
uint32_t CHXO_Game::IPv4ToNumber(const char* text) {
  if (!text) return 0;
  // strtok_r writes into its string, so it works on a copy.
  char copy[256];
  std::snprintf(copy, sizeof copy, "%s", text);
  uint32_t number = 0;
  char* save = nullptr;
  char* field = strtok_r(copy, ".\n", &save);
  for (int i = 0; i < 4; ++i) {
    if (!field) return 0;
    number = (number << 8) | (static_cast<uint32_t>(std::atoi(field)) & 0xFF);
    field = strtok_r(nullptr, ".\n", &save);
  }
  return number;
}

// 0 goes back to the first host, any other value moves one on. Past the end it returns an empty
// string and holds the cursor at the list's size, so more steps can't run further.
const char* CHXO_Game::NextHostName(int32_t next) {
  m_nWebHostCursor = next ? m_nWebHostCursor + 1 : 0;
  if (m_nWebHostCursor >= m_WebHostList.size()) {
    m_nWebHostCursor = m_WebHostList.size();
    return "";
  }
  return m_WebHostList[m_nWebHostCursor].data();
}

void CHXO_Game::ReportLoadProgress(int32_t done, int32_t total, float percent) {
  if (!m_LoadingScreen.m_bActive) return;
  float fill = 0.0f;
  const uint32_t now = m_Services.clock->Now();
  // A done of 0 marks the start and -1 the end; both are sent at once. Other values are step
  // numbers.
  if (done == 0) {
    m_LoadProgress = LoadProgressState{now, 0};
    SendLoadProgress(0);
  } else if (done == -1) {
    fill = 1.0f;
    m_LoadProgress = LoadProgressState{now, -1};
    SendLoadProgress(100);
  } else {
    const uint32_t steps = static_cast<uint32_t>(total);
    // Step 3 of 10 at 50 percent gives (3 + 0.5) / 10 = 0.35, sent as about 35. A total of 0 gives
    // 0 and avoids the division.
    fill = steps ? (static_cast<float>(static_cast<uint32_t>(done)) + percent * 0.01f) / static_cast<float>(steps) : 0.0f;
    // Limits only what is sent: a new step and more than three seconds since the last report are
    // both needed. The bar below moves on each call.
    if (done != m_LoadProgress.lastStep && now - m_LoadProgress.lastTick > 3000) {
      SendLoadProgress(static_cast<uint32_t>(fill * 100.0f));
      m_LoadProgress = LoadProgressState{now, done};
    }
  }
  m_LoadingScreen.Quad(CHXO_LoadingScreen::kBar).SetFill(fill, 0, 0);
}

void CHXO_Game::SendLoadProgress(uint32_t percent) {
  // Cut to 100 before the cast, as a byte would turn 300 into 44.
  if (m_pProtocol) m_pProtocol->SendLoadProgress(static_cast<uint8_t>(percent > 100 ? 100 : percent));
}
