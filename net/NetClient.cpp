// Network client life cycle, settings and the statistics log switch.
#include "net/NetClient.h"

#include "net/Lzo.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

using namespace platform;

namespace {
// Runs the client from start to shutdown and holds its small settings and log switch. Start clears
// what an earlier session left and launches the receive thread suspended; Disconnect joins that
// thread, closes the sockets and returns to STAT_SHUTDOWN, the one state Start accepts. SetState
// is the common path for state changes and also wakes the receive thread. The send pool and the
// received-packet queue are shared between threads, so they are touched here under m_SendLock and
// m_RecvLock.
std::atomic<uint16_t> g_UdpPortBase{8989};
}

void CNetWatch::Begin() {
  state = 1;
  startTime = static_cast<int64_t>(std::time(nullptr));
}

CNetClient::CNetClient(NetConfig config) : m_Config(std::move(config)) {
  // The statistics are global, so constructing a client clears figures gathered before it.
  GlobalNetLogStats().Clear();
  m_SendPool.SetStats(&GlobalNetLogStats());
  m_RecvWatch.kind = 1;
  m_LzoWork = LzoWorkMemory();
  LzoReady();
}

CNetClient::~CNetClient() {
  if (m_pNetTxt != nullptr) std::fclose(m_pNetTxt);
  // Must come before WSACleanup, because it joins the receive thread and closes sockets that still
  // need the library.
  Disconnect();
  WSACleanup();
}

int CNetClient::Init(SocketPoster poster) {
  if (WSAStartup(0x0202) != 0) m_LastError = 1;
  m_Poster = std::move(poster);
  return Start();
}

void CNetClient::SetUdpPortBase(uint16_t base) { g_UdpPortBase = base; }

// The sum is cut to 16 bits; with the default base 8989, index 2 gives 8991.
uint16_t CNetClient::GetUdpPort(int index) { return static_cast<uint16_t>(g_UdpPortBase.load() + index); }

int CNetClient::Start() {
  // Cycles through 1, 2, 0, so consecutive starts use different indexes.
  m_LocalPortIndex = (m_LocalPortIndex + 1) % 3;
  if (m_State != STAT_SHUTDOWN) return -1;
  SetState(STAT_RUNNING);
  m_LastError = 0;
  m_FlushPeriod = kFlushPeriod;
  m_TcpPhase = kIdle;
  m_ReplyLength = 0;
  m_Worlds.clear();
  m_WorldCursor = 0;
  m_szZoneAddress[0] = 0;
  m_ZonePeerAddr = 0;
  m_ZonePeerPort = 0;
  {
    std::lock_guard<CriticalSection> lock(m_SendLock);
    m_SendPool.Reset();
    m_SendPool.SetInitialTimeout(CNetSendPool::kInitialTimeout);
  }
  {
    std::lock_guard<CriticalSection> lock(m_RecvLock);
    m_RcvPkt.Reset();
  }
  m_StopThread = false;
  // Set before the thread exists. PollGettingZoneInfo clears it once ConnectZone has accepted the
  // zone's address.
  m_Suspended = true;
  m_InMainLoop = false;
  m_Waker.Clear();
  // Start still returns 0 when the thread cannot be created; the next Poll sees the error and
  // reports MSG_NET_DISCONNECTED.
  if (!platform::StartThread(&m_Thread, [this] { ReceiveThread(); }, "network receive", nullptr)) {
    m_RecvWatch.state = 3;
    m_LastError = 5;
    SetState(STAT_DISCONNECTED);
  }
  m_RecvWatch.SetTimeout(5);
  m_TcpPeer = SockAddrIn{};
  m_TcpPeer.family = AF_INET;
  return 0;
}

void CNetClient::StopThread() {
  if (!m_Thread.joinable()) return;
  m_StopThread = true;
  {
    // Changing the flag under the mutex keeps a waiter from missing the notification between its
    // check and its wait.
    std::lock_guard<std::mutex> lock(m_ResumeMutex);
    m_Suspended = false;
  }
  m_ResumeCond.notify_all();
  m_Waker.Wake();
  // A wait in the receive call ends at the shutdown; the socket is closed after the join.
  const SOCKET udp = m_UdpSocket.load();
  if (udp != INVALID_SOCKET) shutdown(udp, SD_RECEIVE);
  m_Thread.join();
  m_ThreadTid = 0;
}

int CNetClient::Disconnect() {
  // The receive thread writes the state itself: it is stopped before the state is set.
  StopThread();
  SetState(STAT_SHUTDOWN);
  m_Worlds.clear();
  m_WorldCursor = 0;
  CloseTcp();
  // The exchange leaves INVALID_SOCKET behind, so a second Disconnect, such as the destructor's,
  // does not close the socket twice.
  const SOCKET udp = m_UdpSocket.exchange(INVALID_SOCKET);
  if (udp != INVALID_SOCKET) closesocket(udp);
  NetLogStats& stats = GlobalNetLogStats();
  if (stats.IsOn()) {
    stats.stopTime = static_cast<int64_t>(std::time(nullptr));
    if (!WriteNetLogReport(m_Config.logFolder.empty() ? "NetLog.txt" : m_Config.logFolder + "/NetLog.txt", stats))
      LogLine("ERROR::Cannot write the network log \"NetLog.txt\"\n");
    stats.Clear();
  }
  return 0;
}

void CNetClient::SetState(int32_t state) {
  // Stored before the wake, so the woken thread finds the new state.
  m_State = state;
  m_Waker.Wake();
}

// Zero in m_AckTick means no acknowledgement is timed, so a tick count of 0 is passed on as 1.
uint32_t CNetClient::NowNonZero() const {
  const uint32_t now = GetTickCount();
  return now == 0 ? 1 : now;
}

void CNetClient::FlushReceived() {
  std::lock_guard<CriticalSection> lock(m_RecvLock);
  m_RcvPkt.Reset();
}

// A negative value latches: after -5 is stored, a later call with 2 yields -1, and so does each
// call after that.
void CNetClient::SetNetPriority(int32_t value) { m_NetPriority = m_NetPriority < 0 ? -1 : value; }

int CNetClient::SetThreadPriority(int priority) {
  const int tid = m_ThreadTid.load();
  if (tid == 0) return -1;
  // Windows thread priorities (-15 .. 15) mapped onto nice values (19 .. -20).
  int nice = -priority * 4;
  if (nice < -20) nice = -20;
  if (nice > 19) nice = 19;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0 ? 0 : -1;
}

uint32_t CNetClient::GivenUpPackets() {
  std::lock_guard<CriticalSection> lock(m_SendLock);
  return m_SendPool.GivenUpCount();
}

bool CNetClient::HasUnacknowledged() {
  std::lock_guard<CriticalSection> lock(m_SendLock);
  // Both tests share one lock, so a packet moving from waiting to sent between them cannot be
  // overlooked.
  return m_SendPool.ResendPending() || m_SendPool.GetFirst() != nullptr;
}

int CNetClient::ToggleNetLog(const char* name, uint32_t charId) {
  NetLogStats& stats = GlobalNetLogStats();
  const std::string folder = m_Config.logFolder.empty() ? std::string() : m_Config.logFolder + "/";
  if (!stats.IsOn()) {
    if (m_pNetTxt == nullptr) m_pNetTxt = OpenFile((folder + "net.txt").c_str(), "a+");
    stats.SwitchOn(name, charId);
    return 0;
  }
  stats.stopTime = static_cast<int64_t>(std::time(nullptr));
  // A failed write returns before Clear, so the gathered figures are not cleared here.
  if (!WriteNetLogReport(folder + "NetLog.txt", stats)) {
    LogLine("ERROR::Cannot write the network log \"NetLog.txt\"\n");
    return -1;
  }
  stats.Clear();
  return 0;
}

void CNetClient::RecordError(uint32_t code, uint32_t location, bool onlyWhenOn) {
  GlobalNetLogStats().RecordError(code, location, m_State.load(), onlyWhenOn);
}
