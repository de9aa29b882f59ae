// How the game object reaches the game protocol (client/protocol implements it): the received
// message it polls into, the dispatch, the held messages, and the requests the game core sends.
#pragma once

#include <cstdint>

struct MsgHeader;
class IHXO_GameRequests;

class IHXO_Protocol {
 public:
  virtual ~IHXO_Protocol() = default;
  // The received message; its payload buffer holds 1024 bytes. Poll into it, then dispatch.
  virtual MsgHeader& RecvMsg() = 0;
  // 1 when handled or of an ignored group, 0 when no dispatcher lists the id.
  virtual int DispatchGameMsg() = 0;
  // Dispatches again every held message waiting for that name (kind 1 character, 0 guild).
  virtual void ReplayHeldMessages(uint32_t entityId, uint32_t nameKind) = 0;
  // The zone, message-of-the-day and mail events of group 0xA000; 0 for other ids.
  virtual int HandleZoneMessage(uint16_t id) = 0;
  // Drops every held message (return to the main menu).
  virtual void ClearHeldMessages() = 0;
  // Tells the zone server that the bug report with this id (character id, time) was sent.
  virtual int SendBugReport(uint32_t low, uint32_t high) = 0;
  // Loads at most `max` of the pending game objects (the update: three a frame); the number loaded.
  virtual uint32_t LoadPendingObjects(uint32_t max) = 0;
  // The requests of the game's item, menu and quit operations; null when none are sent.
  virtual IHXO_GameRequests* Requests() { return nullptr; }
  // ---- Requests of the entity upkeep and removal
  // Selects a target on the server (0 none).
  virtual int SendTargetRequest(uint32_t entityId) = 0;
  // ---- Scene entry
  // Asks the zone server for the own character's full data.
  virtual int SendPCDataRequest() = 0;
};
