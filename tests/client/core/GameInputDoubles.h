// One recording double behind the input seams (GUI manager, engine view, later parts'
// operations), so that a test sees every call in order in one log. Answers are scripted per
// operation name through CallLog::Return, or through the public fields.
#pragma once

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "client/core/DataRecords.h"
#include "client/core/Game.h"
#include "client/core/GameInput.h"
#include "engine/core/HandlePool.h"
#include "tests/client/core/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"

namespace hx::test {

// One object stands behind all three seams, so calls made through different interfaces keep their
// relative order in the log. Operations that act are logged as their name followed by arguments;
// most plain queries answer from a field and leave no line, so a test can compare the log without
// counting lookups.
class RecordingInputWorld final : public IHXO_GuiInput, public IHXO_GameView, public IHXO_GameOps, public CallLog {
 public:
  // The 64-bit parameter holds both signed and unsigned 32-bit values unchanged: -1 prints as "-1"
  // and 0x40000007 as "1073741831".
  static std::string N(int64_t v) { return std::to_string(v); }

  // ---- GUI manager
  int HandleWindowMessage(platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) override {
    // Only the message number is logged; the window handle and both message parameters are
    // dropped, so a test can't check them here.
    Record("Gui.HandleWindowMessage " + N(message));
    return static_cast<int>(Answer("Gui.HandleWindowMessage"));
  }
  int OnLButtonDown(int32_t x, int32_t y) override { return Button("Gui.OnLButtonDown", x, y); }
  int OnLButtonUp(int32_t x, int32_t y) override { return Button("Gui.OnLButtonUp", x, y); }
  int OnRButtonDown(int32_t x, int32_t y) override { return Button("Gui.OnRButtonDown", x, y); }
  int OnRButtonUp(int32_t x, int32_t y) override { return Button("Gui.OnRButtonUp", x, y); }
  int OnMouseMove(int32_t x, int32_t y) override { return Button("Gui.OnMouseMove", x, y); }
  // Character codes are logged as decimal numbers: 'A' with wide 0 gives "Gui.InputChar 65 0".
  int InputChar(uint32_t code, int wide) override { return Button("Gui.InputChar", code, wide); }
  int InputControlChar(uint32_t code, int wide) override { return Button("Gui.InputControlChar", code, wide); }
  void SetFocusWidget(int32_t id) override { Record("Gui.SetFocusWidget " + N(id)); }
  void ClosePhoneticInput() override { Record("Gui.ClosePhoneticInput"); }
  void ResetPhoneticInput() override { Record("Gui.ResetPhoneticInput"); }
  void Render() override { Record("Gui.Render"); }

  // ---- Engine view
  void GetCursorPos(int32_t* x, int32_t* y) override {
    *x = cursorX;
    *y = cursorY;
  }
  void WorldButtonDown(int button) override { Record("WorldButtonDown " + N(button)); }
  ObjectHandle* PickObject() override { return picked; }
  // A handle of type 9 lets a test play an entity without a matrix: the call fails and leaves the
  // output untouched. For other types the position is the same whatever the handle, and only the
  // translation is set here.
  bool GetEntityMatrix(const ObjectHandle& handle, CBRG_Matrix* out) override {
    if (handle.m_Type == 9) return false;
    out->SetTranslation(entityPosition.x, entityPosition.y, entityPosition.z);
    return true;
  }
  // The handle is ignored: one set of bounds serves all entities, and the call succeeds every
  // time.
  bool GetEntityBounds(const ObjectHandle&, EntityBounds* out) override {
    *out = bounds;
    return true;
  }
  // Coordinates and radius are cut toward zero for the log, so 1.9 appears as 1 and -1.9 as -1.
  // The sphere always counts as in view.
  int SphereInView(const CBRG_Vector3& c, float r) override {
    Record("SphereInView " + N(static_cast<int64_t>(c.x)) + " " + N(static_cast<int64_t>(c.y)) + " " +
           N(static_cast<int64_t>(c.z)) + " " + N(static_cast<int64_t>(r)));
    return 1;
  }
  // Only the range is logged. Origin and direction go into fields so that a test can compare them
  // as floats; the next cast overwrites them.
  float CastRay(const CBRG_Vector3& origin, const CBRG_Vector3& direction, float range) override {
    Record("CastRay " + N(static_cast<int64_t>(range)));
    rayOrigin = origin;
    rayDirection = direction;
    return rayDistance;
  }
  const CBRG_Matrix& ViewMatrix() override { return view; }
  const CBRG_Matrix& ProjectionMatrix() override { return projection; }
  void GetBackBufferSize(uint32_t* width, uint32_t* height) override {
    *width = backWidth;
    *height = backHeight;
  }
  int32_t LayerCount() override { return layers; }
  void SetLayer(int32_t layer) override { Record("SetLayer " + N(layer)); }

  // ---- Later parts' operations
  int IsWindowOpen(GameWindow w) override { return open.count(w) ? 1 : 0; }
  // Closing is logged but doesn't remove the window from the open set, and ToggleWindow doesn't
  // change the set either. IsWindowOpen keeps its answer until the test edits the set.
  int CloseWindow(GameWindow w) override {
    Record(std::string("CloseWindow ") + GameWindowName(w));
    return static_cast<int>(Answer("CloseWindow"));
  }
  void ToggleWindow(GameWindow w) override { Record(std::string("ToggleWindow ") + GameWindowName(w)); }
  int IsTextEntryFocused() override { return textFocused; }
  int AreWindowsHidden() override { return windowsHidden; }
  uint32_t TextAreaUnderCursor() override { return textArea; }
  void ToggleHotBar() override { Record("ToggleHotBar"); }
  void ShowHotBarGroup(int32_t g) override { Record("ShowHotBarGroup " + N(g)); }
  void ToggleCharSheet() override { Record("ToggleCharSheet"); }
  void ToggleInventory() override { Record("ToggleInventory"); }
  void ToggleSkills() override { Record("ToggleSkills"); }
  void ToggleStances() override { Record("ToggleStances"); }
  void TogglePowers() override { Record("TogglePowers"); }
  void TogglePartyList(uint32_t f) override { Record("TogglePartyList " + N(f)); }
  void ToggleOptionsWindow() override { Record("ToggleOptionsWindow"); }
  void ToggleJournal() override { Record("ToggleJournal"); }
  void SetCursorPicture(int32_t p) override { Record("SetCursorPicture " + N(p)); }
  // One matrix element is enough for a test to tell which matrix was passed; it is cut to a whole
  // number, so test matrices should differ there by at least 1.
  void DrawNameTags(const CBRG_Matrix& m) override { Record("DrawNameTags " + N(static_cast<int64_t>(m.m[3][2]))); }
  void SetChatInputPrompt(int32_t on) override { Record("SetChatInputPrompt " + N(on)); }
  int IsChatPromptShowing() override { return chatPrompt; }
  int TypeReplyPrefix() override {
    Record("TypeReplyPrefix");
    return static_cast<int>(Answer("TypeReplyPrefix"));
  }
  void TypeIntoChatInput(const char16_t* t, int32_t n) override { Record("TypeIntoChatInput " + Quote(t, n)); }
  // A null record is a valid argument here and is logged as "SelectTarget none"; otherwise the
  // record's id is logged.
  void SelectTarget(EntityRecord* r) override { Record("SelectTarget " + (r ? N(r->id) : std::string("none"))); }
  int FollowTarget(int32_t mode) override {
    Record("FollowTarget " + N(mode));
    return static_cast<int>(Answer("FollowTarget"));
  }
  void FaceTarget() override { Record("FaceTarget"); }
  void AttackTarget(int32_t mode) override { Record("AttackTarget " + N(mode)); }
  void TargetLastAttacker() override { Record("TargetLastAttacker"); }
  void TargetNextNearest(int32_t k) override { Record("TargetNextNearest " + N(k)); }
  void TakeAllLoot() override { Record("TakeAllLoot"); }
  void UseHotBarKey(int32_t s) override { Record("UseHotBarKey " + N(s)); }
  void RefreshHotBar() override { Record("RefreshHotBar"); }
  void BuildPopupMenu(int32_t k) override { Record("BuildPopupMenu " + N(k)); }
  void ResetCursorMode() override { Record("ResetCursorMode"); }
  void CancelPendingAction(uint32_t t) override { Record("CancelPendingAction " + N(t)); }
  void ResetCamera(int32_t on) override { Record("ResetCamera " + N(on)); }
  void ToggleRunMode() override { Record("ToggleRunMode"); }
  void ToggleAutoRun() override { Record("ToggleAutoRun"); }
  // The angle is multiplied by 1000 before it is cut to a whole number, so 0.5 is logged as 500.
  // Without the scaling, angles between -1 and 1 would all read 0.
  void TurnOwnCharacter(float a) override { Record("TurnOwnCharacter " + N(static_cast<int64_t>(a * 1000.0f))); }
  // Of the position only z is logged, so a test that uses this line should place its points apart
  // in z.
  void FaceOwnCharacterTo(const CBRG_Vector3& p, int32_t f) override {
    Record("FaceOwnCharacterTo " + N(static_cast<int64_t>(p.z)) + " " + N(f));
  }
  void UpdateCameraFollow(int32_t m) override { Record("UpdateCameraFollow " + N(m)); }
  void DoAction(int32_t a) override { Record("DoAction " + N(a)); }
  void Logout(int32_t r) override { Record("Logout " + N(r)); }
  void Teleport(uint32_t a, uint32_t b, uint32_t c) override { Record("Teleport " + N(a) + " " + N(b) + " " + N(c)); }
  int IsOwnModelLoaded() override { return ownModel; }
  // Answers by the record's id, unlike ObjectFlags below, which gives the same flags for all
  // records.
  int IsNotSelectable(const EntityRecord& r) override { return notSelectable.count(r.id) ? 1 : 0; }
  uint32_t ObjectFlags(const EntityRecord&) override { return objectFlags; }
  void SendTargetRequest(uint32_t id) override { Record("SendTargetRequest " + N(id)); }
  void SendAdminSpawnDetail(uint32_t id) override { Record("SendAdminSpawnDetail " + N(id)); }
  void SendActivatePower(uint32_t p, uint32_t t) override { Record("SendActivatePower " + N(p) + " " + N(t)); }
  void SendActivateSkill(uint32_t s, uint32_t t) override { Record("SendActivateSkill " + N(s) + " " + N(t)); }
  void SendUseObject(uint32_t id, uint32_t l) override { Record("SendUseObject " + N(id) + " " + N(l)); }
  void SendAction(int32_t a) override { Record("SendAction " + N(a)); }
  void SendNextStanceRequest() override { Record("SendNextStanceRequest"); }
  void SendBrotherListRequest() override { Record("SendBrotherListRequest"); }
  void SendGuildAllyListRequest() override { Record("SendGuildAllyListRequest"); }
  void SendEcho() override { Record("SendEcho"); }
  void RenderFrontEndFrame() override { Record("RenderFrontEndFrame"); }
  void DrawMarkers(int32_t set) override { Record("DrawMarkers " + N(set)); }
  void RenderTargetOverlays() override { Record("RenderTargetOverlays"); }
  void RenderCombatTexts() override { Record("RenderCombatTexts"); }
  // Settings window.
  void OpenOptionsPage(int32_t page) override { Record("OpenOptionsPage " + N(page)); }

  // Compares whole lines, arguments included: "DoAction 1" doesn't match a logged "DoAction 12".
  // It says nothing about order or repeats; for those, compare Calls() itself.
  bool Has(const std::string& line) const {
    for (const std::string& call : Calls())
      if (call == line) return true;
    return false;
  }

  // From here on, most fields are answers that a test sets before it drives the game; the queries
  // above read them at each call, so a change takes effect at once.
  int32_t cursorX = 0;
  int32_t cursorY = 0;
  // Not owned: the test keeps the handle alive while the game may pick it. Null, the default, is
  // handed to the game as it is.
  ObjectHandle* picked = nullptr;
  CBRG_Vector3 entityPosition;
  EntityBounds bounds;
  float rayDistance = -1.0f;
  // Written by CastRay, not read by it; meaningful only after a cast has been logged.
  CBRG_Vector3 rayOrigin, rayDirection;
  CBRG_Matrix view;
  CBRG_Matrix projection;
  uint32_t backWidth = 640;
  uint32_t backHeight = 480;
  int32_t layers = 10;
  // Starts empty, so every window reads as closed until the test inserts it.
  std::set<GameWindow> open;
  int textFocused = 0;
  int windowsHidden = 0;
  uint32_t textArea = 0;
  int chatPrompt = 0;
  int ownModel = 0;
  std::set<uint32_t> notSelectable;
  uint32_t objectFlags = 0;

 private:
  // Logs the call first, then looks up the scripted answer under the same name, without the
  // arguments. Return("Gui.OnMouseMove", 1) thus scripts the answer by operation, not by position.
  // The 64-bit parameters take signed coordinates and unsigned character codes alike.
  int Button(const char* op, int64_t x, int64_t y) {
    Record(std::string(op) + " " + N(x) + " " + N(y));
    return static_cast<int>(Answer(op));
  }
};

// A game on the harness with the recording double behind its input seams.
class GameSeamTest : public ::testing::Test {
 protected:
  // The same double is passed for all three seams. This happens in the constructor body, after all
  // members exist.
  GameSeamTest() : services(h.Services()), game(&services, &steps) { game.SetInputSeams(&w, &w, &w); }

  GameHarness h;
  RecordingSteps steps;
  RecordingInputWorld w;
  GameServices services;
  // Declared last, so it is destroyed first, while the services, steps and input double it points
  // to still exist.
  CHXO_Game game;
};

}  // namespace hx::test
