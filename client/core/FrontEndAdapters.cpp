#include "client/core/FrontEndAdapters.h"

#include "engine/model/Character.h"
#include "net/NetClient.h"

int CHXO_LobbyAdapter::Start() { return m_Client.Start(); }

int CHXO_LobbyAdapter::Login(const char* host, const char* account, const char* passwordForm) {
  return m_Client.Login(host, account, passwordForm);
}

const WorldListEntry* CHXO_LobbyAdapter::WorldListOp(int op) { return m_Client.WorldListOp(op, nullptr); }

int CHXO_LobbyAdapter::SelectWorld(uint16_t number) { return m_Client.SelectWorld(number); }

int CHXO_LobbyAdapter::EnterWorld(uint8_t slot) { return m_Client.EnterWorld(slot); }

int CHXO_LobbyAdapter::Logout() { return m_Client.Logout(); }

uint32_t CHXO_LobbyAdapter::GetRoundTripTime() { return m_Client.GetRoundTripTime(); }

const PCType* CHXO_EnginePreviewModels::TypeOf(uint32_t type) {
  return type < CBRG_PCList::kTypeCount ? &m_Characters.PCTypes().Type(type) : nullptr;
}

const NPCItem* CHXO_EnginePreviewModels::ItemOf(uint32_t type, uint32_t item) {
  if (type >= CBRG_PCList::kTypeCount) return nullptr;
  const CBRG_NPCItemList& items = m_Characters.PCItems(type);
  return item < items.Count() ? &items.Type(item) : nullptr;
}
