// The seams of the game's input, render step and console commands: the GUI manager's entries,
// the engine's view (cursor, picking, entity bounds, matrices, layers, collision) and the game
// operations that later parts build. Each has a production side (GUI manager adapter, engine
// view, pending operations) and a recording double in tests.
#pragma once

#include <cstdint>

#include "engine/core/Matrix.h"
#include "platform/window/Window.h"

class CGUI_Manager;
class CBRG_CharBase;
class CBRG_Engine;
class ObjectHandle;
struct EntityRecord;

// ---- GUI manager -------------------------------------------------------------------------
// What input and drawing use of the manager the game's interface derives from.
class IHXO_GuiInput {
 public:
  virtual ~IHXO_GuiInput() = default;
  // Non-zero when the manager consumed the message.
  virtual int HandleWindowMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                  platform::LPARAM lParam) = 0;
  // Non-zero when a widget lies under the point.
  virtual int OnLButtonDown(int32_t x, int32_t y) = 0;
  virtual int OnLButtonUp(int32_t x, int32_t y) = 0;
  virtual int OnRButtonDown(int32_t x, int32_t y) = 0;
  virtual int OnRButtonUp(int32_t x, int32_t y) = 0;
  virtual int OnMouseMove(int32_t x, int32_t y) = 0;
  // Non-zero when the focus widget took the character.
  virtual int InputChar(uint32_t code, int wide) = 0;
  virtual int InputControlChar(uint32_t code, int wide) = 0;
  virtual void SetFocusWidget(int32_t id) = 0;
  virtual void ClosePhoneticInput() = 0;
  virtual void ResetPhoneticInput() = 0;
  virtual void Render() = 0;
};

// The manager itself (or the game's listener derived from it) behind the seam.
class CHXO_GuiManagerInput final : public IHXO_GuiInput {
 public:
  explicit CHXO_GuiManagerInput(CGUI_Manager& manager) : m_Manager(manager) {}
  int HandleWindowMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                          platform::LPARAM lParam) override;
  int OnLButtonDown(int32_t x, int32_t y) override;
  int OnLButtonUp(int32_t x, int32_t y) override;
  int OnRButtonDown(int32_t x, int32_t y) override;
  int OnRButtonUp(int32_t x, int32_t y) override;
  int OnMouseMove(int32_t x, int32_t y) override;
  int InputChar(uint32_t code, int wide) override;
  int InputControlChar(uint32_t code, int wide) override;
  void SetFocusWidget(int32_t id) override;
  void ClosePhoneticInput() override;
  void ResetPhoneticInput() override;
  void Render() override;

 private:
  CGUI_Manager& m_Manager;
};

// ---- Engine view -------------------------------------------------------------------------
// Bounds of an entity: a game object's stored sphere, or a character's box (centre and half
// extents; radius = the largest half extent). The centre is relative to the entity's position
// (the translation row of its world matrix), in world axes: position + centre is the centre of
// the bounding sphere in the world.
struct EntityBounds {
  CBRG_Vector3 centre;
  float radius = 0.0f;
  CBRG_Vector3 halfExtents;  // zero: the radius on every axis
};

class IHXO_GameView {
 public:
  virtual ~IHXO_GameView() = default;
  // Cursor in client pixels (the engine's input handler).
  virtual void GetCursorPos(int32_t* x, int32_t* y) = 0;
  // The engine's own handling of a press in the world.
  virtual void WorldButtonDown(int button) = 0;
  // The handle under the cursor, or null.
  virtual ObjectHandle* PickObject() = 0;
  // World matrix and bounds of the entity behind a handle of type 0, 2 or 3; false when the
  // engine has none for it.
  virtual bool GetEntityMatrix(const ObjectHandle& handle, CBRG_Matrix* out) = 0;
  virtual bool GetEntityBounds(const ObjectHandle& handle, EntityBounds* out) = 0;
  // The engine frustum's sphere test: non-zero when the sphere is (partly) inside.
  virtual int SphereInView(const CBRG_Vector3& centre, float radius) = 0;
  // Distance of the first hit of the scene's collision along the unit direction; negative for
  // none (no scene, or a miss).
  virtual float CastRay(const CBRG_Vector3& origin, const CBRG_Vector3& direction, float range) = 0;
  // Renderer values: view and projection matrices, back-buffer size, layers.
  virtual const CBRG_Matrix& ViewMatrix() = 0;
  virtual const CBRG_Matrix& ProjectionMatrix() = 0;
  virtual void GetBackBufferSize(uint32_t* width, uint32_t* height) = 0;
  virtual int32_t LayerCount() = 0;
  virtual void SetLayer(int32_t layer) = 0;
};

// The engine's renderer, input handler, handle pool and scene collision. Entity matrices and
// bounds come from the handle's character (its matrix and model box) or game object (its
// scene node's world matrix, box and radius).
class CHXO_EngineView final : public IHXO_GameView {
 public:
  explicit CHXO_EngineView(CBRG_Engine& engine) : m_Engine(engine) {}
  void GetCursorPos(int32_t* x, int32_t* y) override;
  void WorldButtonDown(int button) override;
  ObjectHandle* PickObject() override;
  bool GetEntityMatrix(const ObjectHandle& handle, CBRG_Matrix* out) override;
  bool GetEntityBounds(const ObjectHandle& handle, EntityBounds* out) override;
  int SphereInView(const CBRG_Vector3& centre, float radius) override;
  float CastRay(const CBRG_Vector3& origin, const CBRG_Vector3& direction, float range) override;
  const CBRG_Matrix& ViewMatrix() override;
  const CBRG_Matrix& ProjectionMatrix() override;
  void GetBackBufferSize(uint32_t* width, uint32_t* height) override;
  int32_t LayerCount() override;
  void SetLayer(int32_t layer) override;

 private:
  // The live character behind a character handle, or null.
  CBRG_CharBase* Character(const ObjectHandle& handle);

  CBRG_Engine& m_Engine;
};

// ---- Game operations of later parts --------------------------------------------------------
// Windows the input opens, closes and asks about, in no particular order.
enum GameWindow : uint32_t {
  kWinPopupMenu,
  kWinAuctionPost,
  kWinAmountDialog,
  kWinMap,
  kWin1160,
  kWinInfo,
  kWinLoot,  // closed through CloseLootWindow
  kWinBrotherList,
  kWinFriendList,
  kWinClanMember,
  kWinClanHallList,
  kWinClanOfficer,
  kWinList927,
  kWinGuild,
  kWinWhoList,
  kWinIgnoreList,
  kWinClanBanList,
  kWinChainPower,
  kWinMerchant,
  kWinShop,
  kWinClanUpgrade,
  kWinAuctionCollect,
  kWinSidePocket,
  kWinOptions,
  kWinBugReport,
  kWinParty,
  kWinFilterOptions,  // closed through RevertFilterOptions
  kWinRadar,
  kWinSystemMsg,
  kWinChat,  // opening refills its current tab
  kWinPanel0,
  kWinCount,
};
const char* GameWindowName(GameWindow window);

// What the input, render step and console call of the interface, the protocol senders and the
// world code that later parts build.
class IHXO_GameOps {
 public:
  virtual ~IHXO_GameOps() = default;

  // ---- Interface (the game's listener)
  virtual int IsWindowOpen(GameWindow window) = 0;
  // The window's own close (loot: CloseLootWindow; filter options: RevertFilterOptions).
  // Non-zero when it reported something closed.
  virtual int CloseWindow(GameWindow window) = 0;
  virtual void ToggleWindow(GameWindow window) = 0;
  // A text box has the focus / the interface's windows are hidden (ToggleHideUI).
  virtual int IsTextEntryFocused() = 0;
  virtual int AreWindowsHidden() = 0;
  // The text area under the cursor, or 0.
  virtual uint32_t TextAreaUnderCursor() = 0;
  virtual void ToggleHotBar() = 0;
  virtual void ShowHotBarGroup(int32_t group) = 0;
  virtual void ToggleCharSheet() = 0;
  virtual void ToggleInventory() = 0;
  virtual void ToggleSkills() = 0;
  virtual void ToggleStances() = 0;
  virtual void TogglePowers() = 0;
  virtual void TogglePartyList(uint32_t optionFlag) = 0;
  virtual void ToggleOptionsWindow() = 0;
  virtual void ToggleJournal() = 0;
  virtual void SetCursorPicture(int32_t picture) = 0;
  virtual void DrawNameTags(const CBRG_Matrix& view) = 0;

  // ---- Chat input
  virtual void SetChatInputPrompt(int32_t on) = 0;
  virtual int IsChatPromptShowing() = 0;
  // Types "/name> " for the selected recent chat name; 0 when none is selected.
  virtual int TypeReplyPrefix() = 0;
  virtual void TypeIntoChatInput(const char16_t* text, int32_t length) = 0;

  // ---- Targeting, combat, hot bar, movement and camera
  virtual void SelectTarget(EntityRecord* record) = 0;  // null clears
  virtual int FollowTarget(int32_t mode) = 0;           // non-zero when following started
  virtual void FaceTarget() = 0;
  virtual void AttackTarget(int32_t mode) = 0;
  virtual void TargetLastAttacker() = 0;
  virtual void TargetNextNearest(int32_t kind) = 0;
  virtual void TakeAllLoot() = 0;
  virtual void UseHotBarKey(int32_t slot) = 0;
  virtual void RefreshHotBar() = 0;
  virtual void BuildPopupMenu(int32_t kind) = 0;
  virtual void ResetCursorMode() = 0;
  virtual void CancelPendingAction(uint32_t textId) = 0;
  virtual void ResetCamera(int32_t on) = 0;
  virtual void ToggleRunMode() = 0;
  virtual void ToggleAutoRun() = 0;
  // Turns the own character by the angle (unless it sits or lies) and puts the camera behind it.
  virtual void TurnOwnCharacter(float angle) = 0;
  virtual void FaceOwnCharacterTo(const CBRG_Vector3& point, int32_t flag) = 0;
  virtual void UpdateCameraFollow(int32_t mode) = 0;
  virtual void DoAction(int32_t action) = 0;
  virtual void Logout(int32_t restart) = 0;
  virtual void Teleport(uint32_t p1, uint32_t p2, uint32_t p3) = 0;
  // The own character's model is loaded.
  virtual int IsOwnModelLoaded() = 0;
  // A character the server marked not selectable / an object's flags.
  virtual int IsNotSelectable(const EntityRecord& record) = 0;
  virtual uint32_t ObjectFlags(const EntityRecord& record) = 0;

  // ---- Requests to the server
  virtual void SendTargetRequest(uint32_t entityId) = 0;
  virtual void SendAdminSpawnDetail(uint32_t id) = 0;
  virtual void SendActivatePower(uint32_t power, uint32_t targetId) = 0;
  virtual void SendActivateSkill(uint32_t skill, uint32_t targetId) = 0;
  virtual void SendUseObject(uint32_t objectId, uint32_t label) = 0;
  virtual void SendAction(int32_t action) = 0;
  virtual void SendNextStanceRequest() = 0;
  virtual void SendBrotherListRequest() = 0;
  virtual void SendGuildAllyListRequest() = 0;
  virtual void SendEcho() = 0;

  // ---- Drawing
  virtual void RenderFrontEndFrame() = 0;  // marks the front-end renderer busy first
  virtual void DrawMarkers(int32_t set) = 0;  // 0 radar, 1 map window
  virtual void RenderTargetOverlays() = 0;
  virtual void RenderCombatTexts() = 0;

  // ---- Settings window
  // Opens the options window on the page (0-3), refreshed from the settings.
  virtual void OpenOptionsPage(int32_t page) = 0;
};

// The operations above: the game's own once SetGame named it; before that nothing is open and
// nothing happens. The interface's text-entry focus and the text area under the pointer are not
// asked (always none). The log-out closes the network connection.
struct GameServices;
class CHXO_Game;
class CHXO_PendingOps final : public IHXO_GameOps {
 public:
  explicit CHXO_PendingOps(const GameServices& services) : m_Services(services) {}
  // Windows, panels and the hot bar: the game's interface once SetGame named the game.
  int IsWindowOpen(GameWindow window) override;
  int CloseWindow(GameWindow window) override;
  void ToggleWindow(GameWindow window) override;
  int IsTextEntryFocused() override { return 0; }
  int AreWindowsHidden() override;
  uint32_t TextAreaUnderCursor() override { return 0; }
  void ToggleHotBar() override;
  void ShowHotBarGroup(int32_t group) override;
  void ToggleCharSheet() override;
  void ToggleInventory() override;
  void ToggleSkills() override;
  void ToggleStances() override;
  void TogglePowers() override;
  void TogglePartyList(uint32_t optionFlag) override;
  void ToggleOptionsWindow() override;
  void ToggleJournal() override;
  void SetCursorPicture(int32_t picture) override;
  void DrawNameTags(const CBRG_Matrix& view) override;
  // Chat input: the game's own operations once SetGame named it.
  void SetChatInputPrompt(int32_t on) override;
  int IsChatPromptShowing() override;
  int TypeReplyPrefix() override;
  void TypeIntoChatInput(const char16_t* text, int32_t length) override;
  // Targeting: the game's own operations once SetGame named it.
  void SelectTarget(EntityRecord* record) override;
  int FollowTarget(int32_t mode) override;
  void FaceTarget() override;
  void AttackTarget(int32_t mode) override;
  void TargetLastAttacker() override;
  void TargetNextNearest(int32_t kind) override;
  void TakeAllLoot() override;
  void UseHotBarKey(int32_t slot) override;  // the game's, once SetGame named it
  void RefreshHotBar() override;
  void BuildPopupMenu(int32_t kind) override;  // the game's, at the pointer, once SetGame named it
  void ResetCursorMode() override;
  void CancelPendingAction(uint32_t textId) override;
  // Own character: the game's own operations once SetGame named it (Game_OwnOps.cpp).
  void ResetCamera(int32_t on) override;
  void ToggleRunMode() override;
  void ToggleAutoRun() override;
  void TurnOwnCharacter(float) override {}
  void FaceOwnCharacterTo(const CBRG_Vector3& point, int32_t updateCamera) override;
  void UpdateCameraFollow(int32_t flags) override;
  void DoAction(int32_t) override {}
  void Logout(int32_t) override;
  void Teleport(uint32_t, uint32_t, uint32_t) override {}
  int IsOwnModelLoaded() override;
  int IsNotSelectable(const EntityRecord&) override { return 0; }
  uint32_t ObjectFlags(const EntityRecord&) override { return 0; }
  void SendTargetRequest(uint32_t entityId) override;
  void SendAdminSpawnDetail(uint32_t) override {}
  void SendActivatePower(uint32_t, uint32_t) override {}
  void SendActivateSkill(uint32_t, uint32_t) override {}
  void SendUseObject(uint32_t objectId, uint32_t label) override;
  void SendAction(int32_t) override {}
  void SendNextStanceRequest() override {}
  void SendBrotherListRequest() override;
  void SendGuildAllyListRequest() override;
  void SendEcho() override {}
  void RenderFrontEndFrame() override {}
  // The game's radar (0) and map window (1) markers once SetGame named it.
  void DrawMarkers(int32_t set) override;
  // The game's own once SetGame named it.
  void RenderTargetOverlays() override;
  void RenderCombatTexts() override;
  // Through the game's interface (Game_Options.cpp).
  void OpenOptionsPage(int32_t page) override;

  void SetGame(CHXO_Game* game) { m_pGame = game; }

 private:
  const GameServices& m_Services;
  CHXO_Game* m_pGame = nullptr;
};
