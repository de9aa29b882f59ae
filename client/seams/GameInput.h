// The seams of the game's input, render step and console commands: the GUI manager's entries and
// the engine's view (cursor, picking, entity bounds, matrices, layers, collision). Each has a
// production side (GUI manager adapter, engine view) and a recording double in tests. The windows
// the keys open and close are named here.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"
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
  // As GetEntityBounds, a character's box being that of the pose it is drawn in now.
  virtual bool GetEntityPoseBounds(const ObjectHandle& handle, EntityBounds* out) = 0;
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
  bool GetEntityPoseBounds(const ObjectHandle& handle, EntityBounds* out) override;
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
  // A character's box: `posed`, that of the pose drawn now; else its mode's.
  bool Bounds(const ObjectHandle& handle, bool posed, EntityBounds* out);

  CBRG_Engine& m_Engine;
};

// ---- Windows of the keys -----------------------------------------------------------------------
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
  kWinConfirmBox,   // closed as its No button closes it
  kWinGuildCreate,  // closed as its Cancel button closes it
  kWinMessageBox,   // closed as its OK button closes it; a box without its OK stays
  kWinCount,
};
const char* GameWindowName(GameWindow window);
