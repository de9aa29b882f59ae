// Production adapters of the front-end seams: the log-in requests of the real network client,
// preview models of the engine and the front-end widgets of the interface event handler.
#pragma once

#include "client/seams/FrontEndServices.h"

class CNetClient;
class CBRG_Character;

class CHXO_LobbyAdapter final : public IHXO_Lobby {
 public:
  explicit CHXO_LobbyAdapter(CNetClient& client) : m_Client(client) {}
  int Start() override;
  int Login(const char* host, const char* account, const char* passwordForm) override;
  const WorldListEntry* WorldListOp(int op) override;
  int SelectWorld(uint16_t number) override;
  int EnterWorld(uint8_t slot) override;
  int Logout() override;
  uint32_t GetRoundTripTime() override;

 private:
  CNetClient& m_Client;
};

// Preview characters of the engine: player-character models with the engine's managers.
class CHXO_EnginePreviewModels final : public IHXO_PreviewModels {
 public:
  explicit CHXO_EnginePreviewModels(CBRG_Character& characters) : m_Characters(characters) {}
  std::unique_ptr<IHXO_PreviewModel> Create() override;
  const PCType* TypeOf(uint32_t type) override;
  const NPCItem* ItemOf(uint32_t type, uint32_t item) override;

 private:
  CBRG_Character& m_Characters;
};

class CHXO_UIEvent;

// The front-end boxes, screens and creation widgets of the game's interface event handler.
class CHXO_UIFrontEnd final : public IHXO_FrontEndUI {
 public:
  explicit CHXO_UIFrontEnd(CHXO_UIEvent& ui) : m_UI(ui) {}
  void ShowMessageBox2(int32_t show, uint32_t textId, uint32_t number1, uint32_t number2, int32_t button) override;
  void ShowMenuBox(int32_t show, uint32_t textId, int32_t button) override;
  void ShowScreen(uint32_t screenId) override;
  void SetWidgetTextColour(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) override;
  void SetFocus(uint32_t widget) override;
  void ShowWidget(uint32_t widget, bool shown) override;
  void SelectCreationTab(uint32_t group) override;
  void SelectCreationStep(uint32_t marker) override;
  void SetCreationStat(int32_t stat, int32_t value) override;
  void SetCreationRow(int32_t row, const char16_t* text, int32_t length, int32_t marked) override;
  void SetCreationRow7(int32_t row, const char16_t* text, int32_t length, int32_t marked) override;
  void SetCreationText(const char16_t* text, int32_t length) override;
  void SetCreationHint(const char16_t* text, int32_t length) override;
  int32_t GetCharNameInput(char16_t* buffer, int32_t capacity) override;

 private:
  CHXO_UIEvent& m_UI;
};
