// What the game protocol needs of the game object: its log settings and console, the string
// table's last lookup, and the in-world operations the senders and handlers call. The game
// object implements it; tests use a double that logs calls.
#pragma once

#include <cstdint>

struct CharacterRecord;
struct ObjectHandle;
enum class HandlerId : uint16_t;

// List windows that the list requests show (ShowListWindow).
enum class ListWindow : uint8_t { kIgnore, kFriend, kBrother, kWho, kClanMember, kClanBan };

// The administrator war list kept by the data object (184 bytes on the wire of the game).
struct GmWarList {
  uint32_t count;
  uint32_t a[10], b[10], c[10], d[10];
  uint8_t e[10], f[10];
};

class IHXO_ProtocolHost {
 public:
  virtual ~IHXO_ProtocolHost() = default;

  // ---- Logs: levels set by console commands; lines go to the console ring or engine log ----
  virtual uint32_t SendLogLevel() = 0;
  virtual uint32_t RecvLogLevel() = 0;
  virtual uint32_t LogIdFilter() = 0;  // 0 = none
  virtual void ConsoleLine(const char* text) = 0;
  virtual void EngineLogLine(const char* text) = 0;

  // ---- String table: status of the last expansion and the id whose name was missing ----
  virtual uint32_t LastExpandStatus() = 0;
  virtual uint32_t LastExpandMissingId() = 0;
  // Expands text `textId` with one value into out (at most capacity units); its length.
  virtual uint32_t ExpandText(uint32_t textId, uint32_t value, char16_t* out, uint32_t capacity) = 0;

  // ---- Dispatch neighbours ----
  // Connection events of group 0xA000; 1 when the id is known.
  virtual int HandleSystemMessage(uint16_t id) = 0;
  // Handlers built by later parts of the protocol: the message is consumed here.
  virtual void HandleLater(HandlerId handler, uint16_t id, uint32_t selector) = 0;

  // ---- Own character, quit and movement ----
  // Position and heading (radians) of the own character; false without a scene object.
  virtual bool OwnPose(float* x, float* y, float* z, float* heading) = 0;
  virtual uint8_t OwnSpeedByte() = 0;  // 0 standing, 1 walking, 2 running, 3 sprinting
  virtual uint8_t OwnStateByte() = 0;
  virtual bool IsQuitPending() = 0;
  // Clears the pending-quit values and stops the countdown timer.
  virtual void ClearPendingQuit() = 0;
  // Auto-run off, a running follow ended with text 2096, a move to a clicked point ended.
  virtual void StopSteeringForPower() = 0;

  // ---- Interface ----
  virtual void ShowSystemText(uint32_t textId, uint32_t colour) = 0;
  virtual void ShowListWindow(ListWindow window, int32_t show) = 0;
  virtual bool IsListPageOpen() = 0;
  virtual void ShowInfoWindow(int32_t a, int32_t b, int32_t c) = 0;
  virtual void ShowAdminClanList() = 0;  // clan member window on its administrator list
  virtual uint32_t ShownChatTab() = 0;
  // One line of the information reader: text `textId` expanded with `value`.
  virtual void AddInfoLine(uint32_t textId, uint32_t value, uint32_t colour, bool firstLine) = 0;
  virtual void OpenInfoWindow() = 0;
  // Journal: closed when shown, set to `tab`, shown and refreshed.
  virtual void ReopenJournal(uint32_t tab) = 0;

  // ---- Lists of the game object ----
  virtual uint32_t PartyMemberIds(uint32_t* ids, uint32_t capacity) = 0;
  virtual int32_t LastStoryQuestPage() = 0;
  virtual void SetAwaitedQuest(uint32_t questId) = 0;
  virtual void ResetAuctionList(uint32_t set) = 0;  // rows emptied, selection -1, set kept
  virtual GmWarList& WarList() = 0;

  // ---- World ----
  // Loads game object `model` through the handle pool (profiling category 11); null on failure.
  virtual ObjectHandle* CreateGameObjectHandle(uint32_t model, float x, float y, float z, float facing,
                                               uint32_t label) = 0;
  virtual void SetEntityEffectSlot(CharacterRecord* record, uint32_t slot, uint32_t effect) = 0;
};
