// Production adapters of the front-end seams: the log-in requests of the real network client,
// and preview models of the engine (none can be made until characters load models).
#pragma once

#include "client/core/FrontEndServices.h"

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

// The engine's characters load no models yet: no preview is made and no carousel record exists.
class CHXO_EnginePreviewModels final : public IHXO_PreviewModels {
 public:
  explicit CHXO_EnginePreviewModels(const CBRG_Character& characters) : m_Characters(characters) {}
  std::unique_ptr<IHXO_PreviewModel> Create() override { return nullptr; }
  const PCType* TypeOf(uint32_t type) override;
  const NPCItem* ItemOf(uint32_t type, uint32_t item) override;
  uint32_t CarouselModelCount() override { return 0; }
  bool CarouselModel(uint32_t, CarouselModelNames&) override { return false; }

 private:
  const CBRG_Character& m_Characters;
};

// No front-end interface object attached: nothing is shown and the name box reads empty.
class CHXO_NoFrontEndUI final : public IHXO_FrontEndUI {
 public:
  void ShowMessageBox2(int32_t, uint32_t, uint32_t, uint32_t, int32_t) override {}
  void ShowMenuBox(int32_t, uint32_t, int32_t) override {}
  void ShowScreen(uint32_t) override {}
  void SetWidgetTextColour(uint32_t, const char16_t*, int32_t, uint32_t) override {}
  void SetFocus(uint32_t) override {}
  void SelectCreationTab(uint32_t) override {}
  void SelectCreationStep(uint32_t) override {}
  void SetCreationStat(int32_t, int32_t) override {}
  void SetCreationRow(int32_t, const char16_t*, int32_t, int32_t) override {}
  void SetCreationText(const char16_t*, int32_t) override {}
  void SetCreationHint(const char16_t*, int32_t) override {}
  int32_t GetCharNameInput(char16_t*, int32_t) override { return 0; }
};
