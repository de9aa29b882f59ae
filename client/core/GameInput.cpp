// Production sides of the input seams: the GUI manager adapter, the engine's view and the
// pending operations' log-out.
#include "client/core/GameInput.h"

#include "client/core/GameServices.h"
#include "engine/Engine.h"
#include "gui/Manager.h"

// Supplies names for the game's windows and puts the live GUI manager, engine and network behind
// abstract interfaces, so input and drawing code need not know the concrete classes. The adapters
// hold references, not copies, so the manager, engine and services must outlive them. GUI calls
// pass straight through with the manager's result unchanged, while the engine view also adapts
// results, turning out-parameters into return values and a ray miss into a negative distance.
const char* GameWindowName(GameWindow window) {
  // Indexed by the enum value, so the order must match GameWindow exactly: kWinLoot is 6 and finds
  // "Loot". A window added to the enum without a name here still compiles, but leaves a null
  // pointer in the last slot.
  static constexpr const char* kNames[kWinCount] = {
      "PopupMenu",  "AuctionPost", "AmountDialog", "Map",         "1160",           "Info",       "Loot",
      "BrotherList", "FriendList", "ClanMember",  "ClanHallList", "ClanOfficer",   "List927",    "Guild",
      "WhoList",    "IgnoreList",  "ClanBanList", "ChainPower",  "Merchant",       "Shop",       "ClanUpgrade",
      "AuctionCollect", "SidePocket", "Options",  "BugReport",   "Party",          "FilterOptions", "Radar",
      "SystemMsg",  "Chat",        "Panel0",
  };
  // The enum is unsigned, so this one comparison covers every bad value; kWinCount itself (31)
  // gives "?".
  return window < kWinCount ? kNames[window] : "?";
}

// ---- GUI manager --------------------------------------------------------------------------

int CHXO_GuiManagerInput::HandleWindowMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                              platform::LPARAM lParam) {
  return m_Manager.HandleWindowMessage(window, message, wParam, lParam);
}
int CHXO_GuiManagerInput::OnLButtonDown(int32_t x, int32_t y) { return m_Manager.OnLButtonDown(x, y); }
int CHXO_GuiManagerInput::OnLButtonUp(int32_t x, int32_t y) { return m_Manager.OnLButtonUp(x, y); }
int CHXO_GuiManagerInput::OnRButtonDown(int32_t x, int32_t y) { return m_Manager.OnRButtonDown(x, y); }
int CHXO_GuiManagerInput::OnRButtonUp(int32_t x, int32_t y) { return m_Manager.OnRButtonUp(x, y); }
int CHXO_GuiManagerInput::OnMouseMove(int32_t x, int32_t y) { return m_Manager.OnMouseMove(x, y); }
int CHXO_GuiManagerInput::InputChar(uint32_t code, int wide) { return m_Manager.InputChar(code, wide); }
int CHXO_GuiManagerInput::InputControlChar(uint32_t code, int wide) { return m_Manager.InputControlChar(code, wide); }
void CHXO_GuiManagerInput::SetFocusWidget(int32_t id) { m_Manager.SetFocusWidget(id); }
void CHXO_GuiManagerInput::ClosePhoneticInput() { m_Manager.ClosePhoneticInput(); }
void CHXO_GuiManagerInput::ResetPhoneticInput() { m_Manager.ResetPhoneticInput(); }
void CHXO_GuiManagerInput::Render() { m_Manager.Render(); }

// ---- Engine view --------------------------------------------------------------------------

void CHXO_EngineView::GetCursorPos(int32_t* x, int32_t* y) {
  // Starting from zero gives the caller 0, 0 if the handler writes nothing.
  int cx = 0, cy = 0;
  m_Engine.InputForwarder().GetCursorPos(&cx, &cy);
  *x = cx;
  *y = cy;
}

void CHXO_EngineView::WorldButtonDown(int button) { m_Engine.OnButtonDown(&m_Engine.InputForwarder(), button); }

ObjectHandle* CHXO_EngineView::PickObject() {
  // Stays null unless the pool writes a handle, which is how callers see that nothing was picked.
  ObjectHandle* handle = nullptr;
  m_Engine.HandlePool().PickObject(&handle);
  return handle;
}

bool CHXO_EngineView::GetEntityMatrix(const ObjectHandle&, CBRG_Matrix*) { return false; }
bool CHXO_EngineView::GetEntityBounds(const ObjectHandle&, EntityBounds*) { return false; }

int CHXO_EngineView::SphereInView(const CBRG_Vector3& centre, float radius) {
  return m_Engine.Frustum().TestSphere(centre, radius);
}

float CHXO_EngineView::CastRay(const CBRG_Vector3& origin, const CBRG_Vector3& direction, float range) {
  CBRG_Collision* collision = m_Engine.SceneCollision();
  // Without a scene there is nothing to hit, so this reports the same negative value as a miss.
  if (!collision) return -1.0f;
  int boxHit = 0;
  // With a range of 50, a hit at 12.5 returns 12.5, while a result of 50 becomes -1; a surface
  // exactly at the range therefore counts as a miss. The box-hit output is required by the call
  // but not used.
  const float distance = collision->RayCast(origin, direction, range, &boxHit, 0, 0);
  // A collision mesh answers a miss with the range itself.
  return distance >= range ? -1.0f : distance;
}

const CBRG_Matrix& CHXO_EngineView::ViewMatrix() { return m_Engine.Renderer().ViewMatrix(); }
// Refers to the state cache's own entry, so a caller that needs the value to survive a later
// projection change must copy it.
const CBRG_Matrix& CHXO_EngineView::ProjectionMatrix() { return m_Engine.Renderer().StateCache().m_Projection[0]; }

void CHXO_EngineView::GetBackBufferSize(uint32_t* width, uint32_t* height) {
  *width = m_Engine.Renderer().BackBufferDesc().Width;
  *height = m_Engine.Renderer().BackBufferDesc().Height;
}

int32_t CHXO_EngineView::LayerCount() { return m_Engine.Renderer().Queue().LayerCount(); }
void CHXO_EngineView::SetLayer(int32_t layer) { m_Engine.Renderer().Queue().SetCurrentLayer(layer); }

// ---- Pending operations -------------------------------------------------------------------

void CHXO_PendingOps::Logout(int32_t) {
  // The restart argument is ignored, so both kinds of log-out only disconnect. The pointer is read
  // at call time and may be null, in which case nothing happens.
  if (m_Services.net) m_Services.net->Disconnect();
}
