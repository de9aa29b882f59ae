// CNetClient::Poll: lobby replies, zone connection progress and received game messages turned
// into messages for the game.
#include "net/NetClient.h"

#include <cstring>

using namespace platform;

void CNetClient::Report(MsgHeader& h, uint16_t id) {
  h.id = id;
  h.length = 0;
}

void CNetClient::ReportZoneOk(MsgHeader& h) {
  h.id = MSG_NET_ZONE_OK;
  h.length = kZoneEntrySize;
  if (h.payload != nullptr) std::memcpy(h.payload, m_ZoneEntry, kZoneEntrySize);
  SetState(STAT_PLAYING);
  m_AckTick = NowNonZero();
}

int CNetClient::TakeMessage(MsgHeader& h) {
  if (h.payload == nullptr) return 0;
  // A packet's messages before its last are read without the lock the receive thread fills the
  // queue under, and so is an empty queue.
  if (m_RcvPkt.ReadHeld(h)) return 1;
  if (m_RcvPkt.UsedCount() == 0) return 0;
  std::lock_guard<CriticalSection> lock(m_RecvLock);
  return m_RcvPkt.GetMessage(h);
}

int CNetClient::Poll(MsgHeader& h) {
  if (m_State == STAT_DISCONNECTED || m_LastError != 0) {
    Report(h, MSG_NET_DISCONNECTED);
    SetState(STAT_DISCONNECTED);
    return 1;
  }
  return PollAfter(h, PollState(h));
}

// Replies to a game message while playing: the result of the last lobby command.
bool CNetClient::ReportLobbyResult(MsgHeader& h) {
  ConsumeReply();
  const uint8_t* payload = m_Reply.Payload();
  if (m_ReplyCommand == LOBBY_GAME_MSG) return ParseLobbyGameMsg(payload, m_ReplyLength, h);
  if (m_ReplyCommand != LOBBY_OK && m_ReplyCommand != LOBBY_FAIL) return false;
  const bool ok = m_ReplyCommand == LOBBY_OK;
  switch (m_LastLobbyCommand) {
    case LOBBY_FRIEND: Report(h, ok ? MSG_NET_FRIEND_OK : MSG_NET_FRIEND_FAIL); return true;
    case LOBBY_MAIL: Report(h, ok ? MSG_MAIL_SEND_OK : MSG_MAIL_SEND_FAIL); return true;
    case LOBBY_MAIL_REQUEST: Report(h, ok ? MSG_NET_MAIL_OK : MSG_NET_MAIL_FAIL); return true;
    default: return false;
  }
}

// The tick count is read only by the states that time something: playing reads it once per
// poll in PollPlaying.
int CNetClient::PollState(MsgHeader& h) {
  switch (m_State.load()) {
    case STAT_AUTHORIZING:
      if (ReplyWaiting() && m_ReplyCommand == LOBBY_LOGIN_OK) {
        ConsumeReply();
        // The account field is 13 bytes; a shorter reply leaves the rest empty.
        std::memset(m_szAccount, 0, sizeof m_szAccount);
        std::memcpy(m_szAccount, m_Reply.Payload(), std::min<size_t>(m_ReplyLength, kAccountNameSize));
        m_szAccount[kAccountNameSize - 1] = 0;
        Report(h, MSG_NET_LOGIN_OK);
        SetState(STAT_AUTHORIZED);
        return 1;
      }
      // Any other reply stays waiting: the error replies are reported below, the rest give
      // a poll without an id.
      return ReplyWaiting() ? 1 : 0;
    case STAT_AUTHORIZED:
      if (ReplyWaiting() && m_ReplyCommand == LOBBY_WORLD_LIST) {
        ConsumeReply();
        m_WorldCursor = 0;
        if (ParseWorldList(m_Reply.Payload(), m_ReplyLength, m_Worlds)) {
          Report(h, MSG_NET_WORLD_LIST);
        } else {
          LogLine("ERROR::COMMS:: World list of %u bytes refused\n", m_ReplyLength);
        }
        return 1;
      }
      return ReplyWaiting() ? 1 : 0;
    case STAT_AUTHENTICATING_WORLD:
      if (ReplyWaiting()) {
        ConsumeReply();
        if (m_ReplyCommand == LOBBY_OK) {
          Report(h, MSG_NET_WORLD_OK);
          SetState(STAT_LOBBY);
        } else if (m_ReplyCommand == LOBBY_FAIL) {
          Report(h, MSG_NET_GENERAL_FAILURE);
          SetState(STAT_AUTHORIZED);
        }
        return 1;
      }
      if (GetTickCount() - m_ConnectTick >= kLobbyTimeout) {
        CloseTcp();
        Report(h, MSG_NET_GENERAL_FAILURE);
        SetState(STAT_AUTHORIZED);
        m_TcpPhase = kIdle;
        return 1;
      }
      return 0;
    case STAT_LOBBY:
      if (ReplyWaiting()) {
        ConsumeReply();
        if (m_ReplyCommand == LOBBY_OK) Report(h, MSG_NET_REQUEST_OK);
        else if (m_ReplyCommand == LOBBY_FAIL) Report(h, MSG_NET_GENERAL_FAILURE);
        else if (m_ReplyCommand == LOBBY_GAME_MSG) {
          if (!ParseLobbyGameMsg(m_Reply.Payload(), m_ReplyLength, h)) {
            LogLine("ERROR::COMMS:: Lobby game message longer than its frame dropped\n");
            return 0;
          }
        } else {
          return 0;
        }
        return 1;
      }
      if (m_TcpPhase >= kConnecting && GetTickCount() - m_ConnectTick >= kLobbyTimeout) {
        CloseTcp();
        Report(h, MSG_NET_GENERAL_FAILURE);
        m_TcpPhase = kIdle;
        return 1;
      }
      return 0;
    case STAT_GETTING_ZONE_INFO: return PollGettingZoneInfo(h);
    case STAT_CONNECTING_TO_ZONE:
      if (m_Retries > 5) {
        Report(h, MSG_NET_ZONE_CONNECT_FAILED);
        m_ReplyLength = 0;
        return 1;
      }
      if (GetTickCount() - m_RequestTime >= kZoneRetryWait) {
        ConnectZone(nullptr);
        ++m_Retries;
      }
      return 0;
    case STAT_CONNECTED_TO_ZONE:
      ReportZoneOk(h);
      return 1;
    case STAT_PLAYING: return PollPlaying(h);
    case STAT_DISCONNECTING_AUTHWORLD:
      // The log-out is over once a fresh LOBBY_OK has been read.
      if (ReplyWaiting() && m_ReplyCommand == LOBBY_OK) {
        ConsumeReply();
        Report(h, MSG_NET_DISCONNECTED);
        m_ReplyLength = 0;
        SetState(STAT_DISCONNECTED);
        return 1;
      }
      return 0;
    case STAT_DISCONNECTED_ZONE:
      Report(h, MSG_NET_DISCONNECTED);
      m_SendWatch.state = 2;
      m_RecvWatch.state = 2;
      m_ReplyLength = 0;
      SetState(STAT_DISCONNECTED);
      return 1;
    case STAT_ZONING: return PollZoning(h);
    case STAT_ZONING_W: return PollZoningW(h);
    default: return 0;
  }
}

bool CNetClient::TakeZoneInfo(uint8_t* entry, char* address) {
  if (!ReplyWaiting() || m_ReplyCommand != LOBBY_ZONE_INFO || m_ReplyLength != kZoneInfoReplySize) return false;
  ConsumeReply();
  m_Retries = 0;
  ParseZoneInfoReply(m_Reply.Payload(), m_ReplyLength, entry, address);
  return true;
}

int CNetClient::PollGettingZoneInfo(MsgHeader& h) {
  if (!ReplyWaiting()) return 0;
  uint8_t entry[kZoneEntrySize];
  char address[kWorldTextSize + 1];
  if (TakeZoneInfo(entry, address)) {
    m_ReplyLength = 0;
    if (ConnectZone(address) < 0) return ZoneConnectFailed(h);
    std::memcpy(m_ZoneEntry, entry, kZoneEntrySize);
    m_SendWatch.state = 0;
    m_RecvWatch.state = 0;
    {
      std::lock_guard<std::mutex> lock(m_ResumeMutex);
      m_Suspended = false;
    }
    m_ResumeCond.notify_all();
    return 1;
  }
  if (m_ReplyCommand == LOBBY_CHAR_DISABLED || m_ReplyCommand == LOBBY_ZONE_UNAVAILABLE) {
    ConsumeReply();
    Report(h, m_ReplyCommand == LOBBY_CHAR_DISABLED ? MSG_NET_CHAR_DISABLED : MSG_NET_ZONE_UNAVAILABLE);
    m_ReplyCommand = 0;
    return 1;
  }
  return 0;
}

int CNetClient::PollPlaying(MsgHeader& h) {
  if (m_AckTick != 0) {
    const uint32_t now = NowNonZero();
    // Nothing to do without a due acknowledgement or a packet awaiting its resend: seen
    // without the lock the receive thread acknowledges under.
    if (now - m_AckTick >= kAckPeriod || m_SendPool.MayHaveResends()) {
      std::lock_guard<CriticalSection> lock(m_SendLock);
      bool queued = false;
      if (now - m_AckTick >= kAckPeriod) {
        m_AckTick = now;
        queued = m_SendPool.QueueAck() == 0;
      }
      if (m_SendPool.ResendDue() != 0 || queued) FlushSendQueue();
    }
  }
  const int got = TakeMessage(h);
  if (got > 0) {
    if (h.id == MSG_PC_DATA) m_AckTick = 0;
    return 1;
  }
  if (ReplyWaiting()) return ReportLobbyResult(h) ? 1 : 0;
  return 0;
}

int CNetClient::PollZoning(MsgHeader& h) {
  {
    std::lock_guard<CriticalSection> lock(m_SendLock);
    if (m_SendPool.ResendDue() != 0) FlushSendQueue();
  }
  // The world server's answer goes before the zone's messages, which may keep coming on every poll.
  uint8_t entry[kZoneEntrySize];
  char address[kWorldTextSize + 1];
  if (TakeZoneInfo(entry, address)) return GreetTransferZone(h, entry, address);
  const int got = TakeMessage(h);
  if (got > 0 && h.id == MSG_NET_ZONE_CHANGE && h.length >= 20) {
    // Scene id and position; character id, model id and the extra value stay.
    std::memcpy(m_ZoneEntry, h.payload, 4);
    std::memcpy(m_ZoneEntry + 12, h.payload + 4, 16);
    ReportZoneOk(h);
    std::lock_guard<CriticalSection> lock(m_SendLock);
    m_SendPool.QueueAck();
    return 1;
  }
  if (GetTickCount() - m_RequestTime >= kZoneRetryWait) {
    if (++m_Retries > 5) {
      // A message taken by this poll goes out first; the next poll reports the failure.
      if (got == 0) Report(h, MSG_NET_ZONE_CONNECT_FAILED);
      return 1;
    }
    RequestZoneTransfer(m_PendingZoneId, true);
    SendZoneChange();
  }
  return got > 0 ? 1 : 0;
}

int CNetClient::PollZoningW(MsgHeader& h) {
  if (m_ZoneChangeWanted.exchange(false)) SendZoneChange();
  if (!ReplyWaiting()) return 0;
  uint8_t entry[kZoneEntrySize];
  char address[kWorldTextSize + 1];
  if (TakeZoneInfo(entry, address)) return GreetTransferZone(h, entry, address);
  if (m_ReplyCommand == LOBBY_FAIL) {
    ConsumeReply();
    SendZoneChange();
  }
  return 0;
}

// The world server names the zone only after the transfer was asked of the zone in use, which
// lets the character go when it accepts (in STAT_ZONING its acceptance was lost on the way). So
// the named zone is greeted even when it is the one in use, at once, and the connecting state
// greets it again until it answers; its answer is reported as the zone connected.
int CNetClient::GreetTransferZone(MsgHeader& h, const uint8_t* entry, const char* address) {
  const int rc = ConnectZone(address);
  if (rc < 0 || (rc == 1 && ConnectZone(nullptr) < 0)) return ZoneConnectFailed(h);
  std::memcpy(m_ZoneEntry, entry, kZoneEntrySize);
  return 0;
}

// A zone connect that failed is reported once, on this poll; the client is disconnected after it.
int CNetClient::ZoneConnectFailed(MsgHeader& h) {
  Report(h, MSG_NET_ZONE_CONNECT_FAILED);
  SetState(STAT_DISCONNECTED);
  m_ConnectFailReported = true;
  return 1;
}

int CNetClient::PollAfter(MsgHeader& h, int result) {
  const int32_t state = m_State;
  if (m_ConnectFailReported) {
    m_ConnectFailReported = false;
    return result;
  }
  if (state == STAT_DISCONNECTED) {
    Report(h, MSG_NET_DISCONNECTED);
    return 1;
  }
  if (state >= STAT_AUTHORIZING && state <= STAT_LOBBY && ReplyWaiting()) {
    switch (m_ReplyCommand) {
      case LOBBY_LOGOUT: Report(h, MSG_NET_DISCONNECTED); SetState(STAT_DISCONNECTED); return 1;
      case LOBBY_FAIL: Report(h, MSG_NET_GENERAL_FAILURE); SetState(STAT_RUNNING); return 1;
      case LOBBY_IN_USE: Report(h, MSG_NET_IN_USE); SetState(STAT_RUNNING); return 1;
      case LOBBY_DISABLED: Report(h, MSG_NET_DISABLED); SetState(STAT_DISCONNECTED); return 1;
      case LOBBY_NO_CREDIT: Report(h, MSG_NET_NO_CREDIT); SetState(STAT_DISCONNECTED); return 1;
      case LOBBY_BILLING_ISSUE: Report(h, MSG_NET_BILLING_ISSUE); SetState(STAT_DISCONNECTED); return 1;
      default: break;
    }
  }
  if (state == STAT_PLAYING && m_LastError == 5) {
    Report(h, MSG_NET_DISCONNECTED);
    SetState(STAT_DISCONNECTED);
    return 1;
  }
  if (state == STAT_DISCONNECTING_ZONE && GetTickCount() - m_RequestTime >= kZoneRetryWait) {
    Report(h, MSG_NET_DISCONNECTED);
    SetState(STAT_DISCONNECTED);
    return 1;
  }
  if (state == STAT_ZONE_FAIL) {
    Report(h, MSG_NET_ZONE_FAIL);
    return 1;
  }
  return result;
}
