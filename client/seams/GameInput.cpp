// Production sides of the input seams: the GUI manager adapter and the engine's view.
#include "client/seams/GameInput.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/model/CharHandle.h"
#include "engine/world/GOManager.h"
#include "gui/Manager.h"

// Connects the input code to the GUI manager and the engine, and names game windows. The GUI
// adapter hands each event straight to the manager and returns the manager's int results
// unchanged. The engine view does more: it resolves an object handle to a live character or a
// scene node, then reads the matrix or bounds from whichever it found. Queries that can fail
// report it by null, false or a negative distance, so callers must test the result before using
// any output.
const char* GameWindowName(GameWindow window) {
  // Indexed by GameWindow, so the strings must stay in the enum's order. An entry too many fails
  // to compile, but one too few leaves a null pointer at the end.
  static constexpr const char* kNames[kWinCount] = {
      "PopupMenu",  "AuctionPost", "AmountDialog", "Map",         "1160",           "Info",       "Loot",
      "BrotherList", "FriendList", "ClanMember",  "ClanHallList", "ClanOfficer",   "List927",    "Guild",
      "WhoList",    "IgnoreList",  "ClanBanList", "ChainPower",  "Merchant",       "Shop",       "ClanUpgrade",
      "AuctionCollect", "SidePocket", "Options",  "BugReport",   "Party",          "FilterOptions", "Radar",
      "SystemMsg",  "Chat",        "Panel0",      "ConfirmBox",  "GuildCreate",   "MessageBox",
  };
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
  // The forwarder writes through int pointers, hence the locals; starting at 0 keeps the result
  // defined even if nothing is written.
  int cx = 0, cy = 0;
  m_Engine.InputForwarder().GetCursorPos(&cx, &cy);
  *x = cx;
  *y = cy;
}

void CHXO_EngineView::WorldButtonDown(int button) { m_Engine.OnButtonDown(&m_Engine.InputForwarder(), button); }

ObjectHandle* CHXO_EngineView::PickObject() {
  // Starts null so that a pick that sets nothing returns null.
  ObjectHandle* handle = nullptr;
  m_Engine.HandlePool().PickObject(&handle);
  return handle;
}

namespace {

// The scene node of a game-object handle, or null.
const CBRG_SceneObject* ObjectNode(const ObjectHandle& handle) {
  // The type is tested before the cast because m_pObject does not tell what it points to; a wrong
  // cast would read another structure as a GORecord.
  if (handle.m_Type != kHandleGameObject || handle.m_pObject == nullptr) return nullptr;
  return static_cast<const GORecord*>(handle.m_pObject)->node;
}

}  // namespace

// Player and non-player handles share one handle class, so both types pass. Null means "not a live
// character", which lets callers go on to try the handle as a scene object.
CBRG_CharBase* CHXO_EngineView::Character(const ObjectHandle& handle) {
  if (handle.m_Type != kHandlePlayerCharacter && handle.m_Type != kHandleNonPlayerCharacter) return nullptr;
  auto* character = static_cast<CBRG_CharHandle*>(handle.m_pObject);
  // A freed handle has no object; one whose character the manager let go is not live.
  return m_Engine.Characters().IsLive(character) ? character->m_pCharacter : nullptr;
}

// On false `out` is left untouched, so the caller must not read it.
bool CHXO_EngineView::GetEntityMatrix(const ObjectHandle& handle, CBRG_Matrix* out) {
  if (const CBRG_CharBase* character = Character(handle)) {
    *out = character->m_Matrix;
    return true;
  }
  if (const CBRG_SceneObject* node = ObjectNode(handle)) {
    *out = node->m_World;
    return true;
  }
  return false;
}

bool CHXO_EngineView::GetEntityBounds(const ObjectHandle& handle, EntityBounds* out) { return Bounds(handle, false, out); }

bool CHXO_EngineView::GetEntityPoseBounds(const ObjectHandle& handle, EntityBounds* out) { return Bounds(handle, true, out); }

// `posed` matters only for characters, where it picks the pose box over the bounding box; a scene
// object gives the same answer either way.
bool CHXO_EngineView::Bounds(const ObjectHandle& handle, bool posed, EntityBounds* out) {
  CBRG_Vector3 centre;
  CBRG_Vector3 half;
  const CBRG_Matrix* world = nullptr;
  float radius = 0.0f;
  if (CBRG_CharBase* character = Character(handle)) {
    const float* box = posed ? character->GetPoseBox() : character->GetBoundingBox();
    // Both boxes are six floats: the centre in 0 to 2, the half extents in 3 to 5.
    centre = CBRG_Vector3{box[0], box[1], box[2]};
    half = CBRG_Vector3{box[3], box[4], box[5]};
    // The radius is the largest half extent, not the distance to a corner: halves of 0.5, 0.5 and
    // 1 give 1, while the corner lies about 1.22 away.
    radius = std::max({half.x, half.y, half.z});
    world = &character->m_Matrix;
  } else if (const CBRG_SceneObject* node = ObjectNode(handle)) {
    CBRG_Vector3 unusedHalf;
    node->GetBoundingBox(&centre, &unusedHalf);
    // A scene object brings its own radius, so none is derived from its box.
    radius = node->m_Radius;
    world = &node->m_World;
  } else {
    return false;
  }
  // The model's box centre turned into world axes, still relative to the position.
  Vec3RotateByMatrix(&out->centre, *world, centre);
  // Only the centre is turned by the matrix; the radius is copied as it stands.
  out->radius = radius;
  out->halfExtents = half;
  return true;
}

int CHXO_EngineView::SphereInView(const CBRG_Vector3& centre, float radius) {
  return m_Engine.Frustum().TestSphere(centre, radius);
}

// Gives the distance to the hit, or -1 both for a miss and when there is no scene collision, so
// test for a negative value. With a range of 50, a hit at 12.5 returns 12.5, while an answer of 50
// counts as a miss and returns -1.
float CHXO_EngineView::CastRay(const CBRG_Vector3& origin, const CBRG_Vector3& direction, float range) {
  CBRG_Collision* collision = m_Engine.SceneCollision();
  if (!collision) return -1.0f;
  // RayCast needs somewhere to write this; the value is not used afterwards.
  int boxHit = 0;
  const float distance = collision->RayCast(origin, direction, range, &boxHit, 0, 0);
  // A collision mesh answers a miss with the range itself.
  return distance >= range ? -1.0f : distance;
}

// Both matrices are handed out by reference, so a caller that must keep the present values should
// copy them.
const CBRG_Matrix& CHXO_EngineView::ViewMatrix() { return m_Engine.Renderer().ViewMatrix(); }
const CBRG_Matrix& CHXO_EngineView::ProjectionMatrix() { return m_Engine.Renderer().StateCache().m_Projection[0]; }

void CHXO_EngineView::GetBackBufferSize(uint32_t* width, uint32_t* height) {
  *width = m_Engine.Renderer().BackBufferDesc().Width;
  *height = m_Engine.Renderer().BackBufferDesc().Height;
}

int32_t CHXO_EngineView::LayerCount() { return m_Engine.Renderer().Queue().LayerCount(); }
// The layer is set on the renderer's own queue and stays current after the call; the number is
// passed on without a range check here, so keep it below LayerCount.
void CHXO_EngineView::SetLayer(int32_t layer) { m_Engine.Renderer().Queue().SetCurrentLayer(layer); }
