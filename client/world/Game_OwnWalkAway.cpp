// Walking away from places: what belongs to where the character stood closes once it leaves.
#include "client/game/Game.h"
#include "client/seams/GameRequests.h"

namespace {

constexpr uint32_t kMove = 0x01;
constexpr uint32_t kMerchantScreen = 0x200C;
constexpr float kContainerReachSquared = 62500.0f;  // 250 units
constexpr float kOfferReachSquared = 2500.0f;       // 50 units
constexpr uint32_t kBoxOpen = 0x80, kLeaveAlways = 0x08, kLeaveBeyondReach = 0x10;

float DistanceSquared(const CBRG_Vector3& a, const CBRG_Vector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void CHXO_Game::WalkAwayFromPlaces(uint32_t moveFlags, const CBRG_Vector3& position) {
  IHXO_GameUI* ui = m_Services.ui;
  const bool moving = (moveFlags & kMove) != 0;
  // The merchant screen without a trade window: one close request for each visit.
  if (ui && ui->GetScreenId() == kMerchantScreen) {
    if (moving && !IsItemViewOpen(ItemView::kTrade) && !m_WalkAway.merchantCloseSent) {
      m_WalkAway.merchantCloseSent = 1;
      if (IHXO_GameRequests* requests = Requests()) requests->SendCloseMerchant();
    }
  } else {
    m_WalkAway.merchantCloseSent = 0;
  }
  // An open loot or stash window closes beyond 250 units of where its container message found
  // the character (a stash without the loot request).
  if (ui && ui->IsWindowOpen(kUiContainers)) {
    const float* at = m_Items.container.openedAt;
    if (!(DistanceSquared(position, CBRG_Vector3{at[0], at[1], at[2]}) <= kContainerReachSquared)) CloseLootWindow();
  }
  if (!moving) return;
  for (GameWindow window : {kWinMerchant, kWinShop, kWinClanUpgrade})
    if (IsWindowOpen(window)) CloseWindow(window);
  // The question box of a pending answer: its rule may answer it (1 decline, 2 accept, 3 only
  // close) when the character walks off.
  const uint32_t box = m_DialogResponse.m_dwBoxFlags;
  if (!(box & kBoxOpen)) return;
  const CBRG_Vector3 offer{m_DialogResponse.m_OfferPosition[0], m_DialogResponse.m_OfferPosition[1],
                           m_DialogResponse.m_OfferPosition[2]};
  const bool leave =
      (box & kLeaveAlways) != 0 || ((box & kLeaveBeyondReach) != 0 && !(DistanceSquared(position, offer) <= kOfferReachSquared));
  if (!leave) return;
  if ((box & 7u) == 1u) m_DialogResponse.Decline();
  if ((box & 7u) == 2u) m_DialogResponse.Accept();
  m_DialogResponse.m_dwBoxFlags &= ~kBoxOpen;
  if (CHXO_UIEventType* events = UIEventIfAny()) events->ShowConfirmBox(0, 0, 0, nullptr);
}
