// The network client: one-request TCP exchanges with the log-in and world servers, the
// reliable UDP connection to the zone server with its receive thread, the connection states
// and the pseudo-messages that report them, and the statistics log.
#pragma once

#include "net/NetLog.h"
#include "net/NetProtocol.h"
#include "net/NetSendPool.h"
#include "net/RcvPkt.h"
#include "platform/net/Net.h"
#include "platform/sys/Sys.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Ports and addresses; the defaults are the game's. Tests move them to free loopback ports.
struct NetConfig {
  uint16_t loginPort = 7777;
  uint16_t worldPort = 8888;
  uint16_t zoneHelloPort = 9999;
  uint32_t bindAddress = platform::INADDR_ANY;  // network order; local address of every socket
  std::string logFolder;                        // where "NetLog.txt" and "net.txt" go; "" = working folder
};

// Marks a thread's blocking socket call (0 idle, 1 in a call, 2 suspension asked, 3 creation failed).
struct CNetWatch {
  std::atomic<int32_t> state{0};
  uint32_t timeoutSeconds = 0;
  int64_t startTime = 0;
  int32_t kind = 0;
  void Begin();
  void End() { state = 0; }
  void SetTimeout(uint32_t seconds) { timeoutSeconds = seconds; }
};

class CNetClient {
 public:
  static constexpr uint32_t kSocketMessage = 0x401;  // window message of TCP notifications
  static constexpr uint32_t kFlushPeriod = 100;
  static constexpr uint32_t kLobbyTimeout = 10000;
  static constexpr uint32_t kZoneRetryWait = 6000;
  static constexpr uint32_t kAckPeriod = 500;
  // Longest wait of the receive thread in its socket call: a state change made on the main
  // thread is seen within it.
  static constexpr uint32_t kReceiveWait = 50;
  static constexpr int kReceiveBuffer = 1 << 20;

  explicit CNetClient(NetConfig config = NetConfig{});
  ~CNetClient();
  CNetClient(const CNetClient&) = delete;
  CNetClient& operator=(const CNetClient&) = delete;

  // ---- Life cycle (main thread) ----
  // Starts the socket library and the client; TCP notifications go through `poster` as
  // (kSocketMessage, socket, WSAMAKESELECTREPLY(event, error)).
  int Init(platform::SocketPoster poster);
  int Start();
  // Stops the receive thread (by request, joined), closes both sockets, writes the statistics
  // report when the log is on; state STAT_SHUTDOWN.
  int Disconnect();

  // ---- Front-end requests; 0 or -1 ----
  int Login(const char* host, const char* account, const char* password);
  // op 1: first record (cursor on it); op 2: cursor record, cursor advances; op 3: asks the
  // log-in server for the list again (returns null). `count` receives the world count.
  const WorldListEntry* WorldListOp(int op, uint16_t* count);
  int SelectWorld(uint16_t number);
  int EnterWorld(uint8_t slot);
  int Logout();
  // Window message 0x401: wParam and lParam as posted.
  void OnSocketEvent(uint64_t socket, uint64_t lParam);

  // ---- Per frame and sending ----
  // 1 when it filled `header` (id 0 means nothing for the game), 0 when nothing waits.
  int Poll(MsgHeader& header);
  // Routes one message by state and id; copies it before returning. 0, or -1 when it could
  // not be placed.
  int Send(const MsgHeader& header, int packetClass);

  // ---- Queries and settings ----
  int32_t GetState() const { return m_State.load(); }
  uint32_t GetRoundTripTime() const { return m_RoundTrip.load(); }
  uint32_t GetLastError() const { return m_LastError.load(); }
  void FlushReceived();
  // Ports and addresses for the next log-in; before Start (the receive thread reads them).
  void SetConfig(const NetConfig& config) { m_Config = config; }
  const NetConfig& Config() const { return m_Config; }
  static void SetUdpPortBase(uint16_t base);
  static uint16_t GetUdpPort(int index);
  void SetNetPriority(int32_t value);
  int32_t GetNetPriority() const { return m_NetPriority; }
  int SetThreadPriority(int priority);
  int ToggleNetLog(const char* name, uint32_t charId);
  int IsNetLogOn() const { return GlobalNetLogStats().IsOn() ? 1 : 0; }
  const char* AccountName() const { return m_szAccount; }
  const char* ZoneAddress() const { return m_szZoneAddress; }
  uint32_t DroppedDatagrams() const { return m_Dropped.load(); }
  // Datagrams the receive thread has taken off the UDP socket and finished with, any sender.
  uint32_t DatagramsSeen() const { return m_Seen.load(); }
  // The socket of the log-in or world request under way; INVALID_SOCKET when none is open.
  platform::SOCKET LobbySocket() const { return m_TcpSocket; }
  uint32_t GivenUpPackets();
  // True while sent reliable packets wait for their acknowledgement or packets wait to go.
  bool HasUnacknowledged();
  int LocalPortIndex() const { return m_LocalPortIndex; }

  // ---- Zone transfer ----
  int RequestZoneTransfer(uint32_t zoneId, bool repeat = false);
  int SendZoneChange();

 private:
  enum TcpPhase { kReplyWaiting = 0, kIdle = 1, kConnecting = 2, kSendPending = 3, kReadHeader = 4, kReadBody = 5 };

  // Lobby (NetClient_Lobby.cpp)
  int ConnectTcp(size_t frameLength, uint32_t addr, uint16_t port);
  int SendLobbyRequest(size_t frameLength, uint32_t addr, uint16_t port);
  void SendTcp();
  void ReceiveTcp();
  void CloseTcp();
  bool ReplyWaiting() const { return m_TcpPhase == kReplyWaiting; }
  void ConsumeReply() { m_TcpPhase = kIdle; }
  void RecordError(uint32_t code, uint32_t location, bool onlyWhenOn = false);
  int SendWorldRequest(size_t frameLength, uint8_t lastCommand);

  // Poll steps (NetClient_Poll.cpp)
  int PollState(MsgHeader& h);
  int PollPlaying(MsgHeader& h);
  int PollZoning(MsgHeader& h);
  int PollZoningW(MsgHeader& h);
  int PollGettingZoneInfo(MsgHeader& h);
  // Takes a waiting zone-info reply of the full size (the retry count starts over); false
  // when no such reply waits.
  bool TakeZoneInfo(uint8_t* entry, char* address);
  // Greets the zone the world server named for a transfer, the one in use too; 0, or the
  // failure reported.
  int GreetTransferZone(MsgHeader& h, const uint8_t* entry, const char* address);
  int PollAfter(MsgHeader& h, int result);
  int ZoneConnectFailed(MsgHeader& h);
  bool ReportLobbyResult(MsgHeader& h);
  void ReportZoneOk(MsgHeader& h);
  static void Report(MsgHeader& h, uint16_t id);
  int TakeMessage(MsgHeader& h);

  // Zone (NetClient_Zone.cpp)
  int SendNormal(const MsgHeader& h, int cls);
  int SendPlaying(const MsgHeader& h, int cls);
  int QueueControlAndFlush(uint8_t type, const void* data, size_t length);
  int FlushSendQueue(bool allowCompression = true);
  int BindUdp();
  int ConnectZone(const char* address);
  void SetState(int32_t state);
  uint32_t NowNonZero() const;
  // Queues an acknowledgement packet, or brings the one still waiting up to date (both threads).
  void QueueAcknowledgement();

  // Receive thread (NetClient_Recv.cpp)
  void ReceiveThread();
  bool WaitWhileSuspended();
  struct RecvBatch;
  int ReceiveOne(RecvBatch& batch, const uint8_t** data, platform::SockAddrIn* from, uint32_t* arrived, bool mainLoop);
  bool FromZone(const platform::SockAddrIn& from) const;
  void HandleHelloAnswer(const uint8_t* data, size_t size);
  bool HandleDatagram(const uint8_t* data, size_t size, uint32_t arrived);
  void HandleZoneInfo(const PacketHeader& header, const uint8_t* body, size_t length, uint32_t arrived);
  void HandleData(const PacketHeader& header, const uint8_t* body, size_t length, bool withAcks, uint32_t arrived);
  void DropDatagram(const char* why, uint8_t type);
  bool AcceptSender(const platform::SockAddrIn& from);
  void StopThread();
  // Shuts the old UDP socket for receiving and closes it once the receive thread is out of its
  // receive call.
  void CloseUdpSocket(platform::SOCKET old);

  NetConfig m_Config;
  std::atomic<int32_t> m_State{STAT_SHUTDOWN};
  char m_szAccount[kAccountNameSize] = {};
  uint32_t m_FlushPeriod = kFlushPeriod;
  std::atomic<uint32_t> m_RoundTrip{250};
  uint32_t m_RttSum = 0;
  uint32_t m_RttLeft = 10;
  int m_LocalPortIndex = 0;
  std::vector<WorldListEntry> m_Worlds;
  size_t m_WorldCursor = 0;
  char m_szZoneAddress[80] = {};
  int32_t m_NetPriority = 0;
  std::atomic<int32_t> m_Rebinding{0};
  uint32_t m_AckTick = 0;
  uint32_t m_LastFlush = 0;
  uint8_t m_ZoneEntry[kZoneEntrySize] = {};
  std::atomic<int32_t> m_Retries{0};
  std::atomic<uint32_t> m_RequestTime{0};
  uint32_t m_LoginServer = 0;
  uint32_t m_WorldServer = 0;
  platform::SockAddrIn m_TcpPeer;
  std::atomic<uint32_t> m_ZonePeerAddr{0};
  std::atomic<uint16_t> m_ZonePeerPort{0};  // network order
  CLobbyReply m_Reply;
  uint8_t m_ReplyCommand = 0;
  uint16_t m_ReplyLength = 0;
  uint8_t m_Request[kLobbyRequestCap] = {};
  size_t m_RequestLength = 0;
  size_t m_RequestSent = 0;
  std::atomic<platform::SOCKET> m_UdpSocket{platform::INVALID_SOCKET};
  platform::SOCKET m_TcpSocket = platform::INVALID_SOCKET;
  CNetWatch m_SendWatch;
  CNetWatch m_RecvWatch;
  CNetSendPool m_SendPool;
  CRcvPkt m_RcvPkt;
  // Both threads hold either lock only briefly (but for a send): a little spinning takes it
  // without a sleep and a wake-up of the thread.
  static constexpr uint32_t kLockSpins = 100;
  platform::CriticalSection m_SendLock{kLockSpins};
  platform::CriticalSection m_RecvLock{kLockSpins};
  ZoneInfo m_ZoneInfo;
  std::atomic<uint32_t> m_PendingZoneId{0};
  platform::SocketPoster m_Poster;
  uint32_t m_ConnectTick = 0;
  int32_t m_TcpPhase = kIdle;
  uint8_t m_LastLobbyCommand = 0;
  std::atomic<uint32_t> m_LastError{0};
  std::atomic<bool> m_ZoneChangeWanted{false};
  bool m_ConnectFailReported = false;  // this poll reported a failed zone connect
  std::atomic<uint32_t> m_Dropped{0};
  std::atomic<uint32_t> m_Seen{0};
  FILE* m_pNetTxt = nullptr;
  std::vector<uint8_t> m_LzoWork;

  // Receive thread control.
  std::thread m_Thread;
  std::atomic<bool> m_StopThread{false};
  std::mutex m_ResumeMutex;
  std::condition_variable m_ResumeCond;
  bool m_Suspended = true;
  std::atomic<int> m_ThreadTid{0};
  std::atomic<bool> m_InReceive{false};  // the receive thread is in its socket call
  platform::SocketWaker m_Waker;
  bool m_InMainLoop = false;
  uint8_t m_RecvBody[kMaxBody] = {};
};
