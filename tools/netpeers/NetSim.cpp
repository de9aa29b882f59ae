// Seeded datagram simulator.
#include "tools/netpeers/NetSim.h"

#include <algorithm>

namespace hx::peers {

// The loss draw comes first, so a lost datagram is never counted as duplicated. Chance() stays
// below 1, so a chance of 0 never happens and a chance of 1 always does.
void NetSim::Offer(std::vector<uint8_t> datagram, uint32_t now) {
  if (Chance() < m_settings.loss) {
    ++m_lost;
    return;
  }
  const int copies = Chance() < m_settings.duplicate ? 2 : 1;
  if (copies == 2) ++m_duplicated;
  for (int i = 0; i < copies; ++i) {
    uint32_t jitter = 0;
    if (m_settings.jitterMs > 0) jitter = std::uniform_int_distribution<uint32_t>(0, m_settings.jitterMs)(m_rng);
    if (m_settings.reorder > 0.0 && Chance() < m_settings.reorder) jitter += m_settings.reorderMs;
    // Each copy draws its own delay, so the second may arrive first. Only the last copy may move
    // the bytes out.
    m_pending.push_back(Item{now + m_settings.delayMs + jitter, m_order++, i + 1 < copies ? datagram : std::move(datagram)});
  }
}

std::vector<std::vector<uint8_t>> NetSim::TakeDue(uint32_t now, std::vector<uint32_t>* dueTimes) {
  std::vector<Item> due;
  // The signed difference survives the clock's wrap: now 5 and due 0xFFFFFFFE give 7, so the item
  // is due. Items still waiting keep to the front.
  auto split = std::stable_partition(m_pending.begin(), m_pending.end(),
                                     [&](const Item& it) { return static_cast<int32_t>(now - it.due) < 0; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(m_pending.end()));
  m_pending.erase(split, m_pending.end());
  std::stable_sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
    return a.due != b.due ? static_cast<int32_t>(a.due - b.due) < 0 : a.order < b.order;
  });
  std::vector<std::vector<uint8_t>> out;
  if (dueTimes != nullptr) dueTimes->clear();
  for (Item& it : due) {
    if (dueTimes != nullptr) dueTimes->push_back(it.due);
    out.push_back(std::move(it.bytes));
  }
  return out;
}

}  // namespace hx::peers
