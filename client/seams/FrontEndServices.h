// Seams of the log-in road and the front-end screens: the network client's log-in, world and
// log-out requests; the interface's front-end boxes, screens and creation widgets; the
// character-screen preview models. Each has a production adapter (FrontEndAdapters.h) and a
// recording double in the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/model/NPCList.h"
#include "engine/model/PCList.h"

struct WorldListEntry;

// ---- Network client: the log-in road ----------------------------------------------------------
class IHXO_Lobby {
 public:
  virtual ~IHXO_Lobby() = default;
  virtual int Start() = 0;
  // Connects to a log-in server with the account and the password form; negative on failure.
  virtual int Login(const char* host, const char* account, const char* passwordForm) = 0;
  // 1 first record, 2 next record (null at the end), 3 asks the log-in server for the list.
  virtual const WorldListEntry* WorldListOp(int op) = 0;
  virtual int SelectWorld(uint16_t number) = 0;
  virtual int EnterWorld(uint8_t slot) = 0;
  virtual int Logout() = 0;
  virtual uint32_t GetRoundTripTime() = 0;
};

// ---- Interface: front-end boxes, screens and creation widgets ----------------------------------
// The third creation screen's page title and its list of choices (rows and scroll arrows).
constexpr uint32_t kCreationTitle = 80;
constexpr uint32_t kCreationList = 79;

class IHXO_FrontEndUI {
 public:
  virtual ~IHXO_FrontEndUI() = default;
  // The message box: shown (show 1) with text `textId` expanded with two numbers, OK button
  // when `button` is 1; show 0 hides it.
  virtual void ShowMessageBox2(int32_t show, uint32_t textId, uint32_t number1, uint32_t number2, int32_t button) = 0;
  // The main-menu box (front-end screens only).
  virtual void ShowMenuBox(int32_t show, uint32_t textId, int32_t button) = 0;
  // One of the front-end screens (0x1000 to 0x1009).
  virtual void ShowScreen(uint32_t screenId) = 0;
  // Text with its colour into a widget; a null text clears it.
  virtual void SetWidgetTextColour(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) = 0;
  virtual void SetFocus(uint32_t widget) = 0;
  // Shows (and enables) or hides (and disables) a widget with all it holds.
  virtual void ShowWidget(uint32_t widget, bool shown) = 0;
  // Creation pages: tab groups 129-134, step markers 57-61, stat widgets 1-6, list rows.
  virtual void SelectCreationTab(uint32_t group) = 0;
  virtual void SelectCreationStep(uint32_t marker) = 0;
  virtual void SetCreationStat(int32_t stat, int32_t value) = 0;
  virtual void SetCreationRow(int32_t row, const char16_t* text, int32_t length, int32_t marked) = 0;
  // A row of the 7-row list (list B's page).
  virtual void SetCreationRow7(int32_t row, const char16_t* text, int32_t length, int32_t marked) = 0;
  // The creation text and hint widgets; a null text clears them.
  virtual void SetCreationText(const char16_t* text, int32_t length) = 0;
  virtual void SetCreationHint(const char16_t* text, int32_t length) = 0;
  // The name box (widget 114); units read.
  virtual int32_t GetCharNameInput(char16_t* buffer, int32_t capacity) = 0;
};

// ---- Preview characters ----------------------------------------------------------------------
// The model operations a preview character needs; parts: 0 body, 1 head, 2 hair.
class IHXO_PreviewModel {
 public:
  virtual ~IHXO_PreviewModel() = default;
  virtual bool LoadModel(const char* name) = 0;
  virtual bool LoadHeadModel(const char* name) = 0;
  virtual bool LoadHairModel(const char* name) = 0;
  virtual bool LoadAnimation(const char* name) = 0;
  virtual bool LoadSetup(const char* name) = 0;
  virtual bool LoadActionAndAnimList(const char* actions, const char* animations) = 0;
  virtual void SetMaterialSet(int32_t part, uint32_t set) = 0;
  virtual uint32_t MaterialSetCount(int32_t part) = 0;
  virtual void SetMode(uint32_t mode, float time) = 0;
  virtual void EmptySlot(uint32_t slot) = 0;
  virtual void AttachMesh(const char* mesh, uint32_t value, uint32_t slot, uint32_t value2, const float offset[3]) = 0;
  virtual void PlayAction(uint32_t action, float time) = 0;
  virtual uint32_t ActionState() = 0;
  virtual void Update(float time) = 0;
  virtual void Draw(uint32_t layer) = 0;
  // Transform rows (x axis, y axis, z axis, position) and scale.
  virtual void SetTransform(const float rows[4][3], float scale) = 0;
  // Bounding box centre and half extents in model space.
  virtual void GetBounds(float centre[3], float half[3]) = 0;
};

class IHXO_PreviewModels {
 public:
  virtual ~IHXO_PreviewModels() = default;
  // A new character; null when characters cannot be made.
  virtual std::unique_ptr<IHXO_PreviewModel> Create() = 0;
  // The engine's player-character type lists (null outside 0..15) and the type's item record
  // of an item id (null outside the type's list).
  virtual const PCType* TypeOf(uint32_t type) = 0;
  virtual const NPCItem* ItemOf(uint32_t type, uint32_t item) = 0;
};
