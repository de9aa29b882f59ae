// A seeded network simulator for datagrams: loss, delay, jitter (hence reordering) and
// duplication, on the tick clock the test drives.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace hx::peers {

struct NetSimSettings {
  double loss = 0.0;         // chance a datagram is lost
  double duplicate = 0.0;    // chance it is delivered twice
  uint32_t delayMs = 0;      // fixed part of the delay
  uint32_t jitterMs = 0;     // random extra delay 0..jitter (reorders)
  double reorder = 0.0;      // chance a datagram is held back by reorderMs, behind later ones
  uint32_t reorderMs = 0;
};

class NetSim {
 public:
  NetSim(uint32_t seed, NetSimSettings settings) : m_rng(seed), m_settings(settings) {}
  void SetSettings(NetSimSettings s) { m_settings = s; }
  // Offers a datagram at time `now`; it is lost, or waits for its delivery time (twice when
  // duplicated).
  void Offer(std::vector<uint8_t> datagram, uint32_t now);
  // Datagrams due at `now`, in delivery-time order (ties in offer order); with `dueTimes`, each
  // one's delivery time there too (a receiver's arrival stamps).
  std::vector<std::vector<uint8_t>> TakeDue(uint32_t now, std::vector<uint32_t>* dueTimes = nullptr);
  size_t Pending() const { return m_pending.size(); }
  uint32_t Lost() const { return m_lost; }
  uint32_t Duplicated() const { return m_duplicated; }

 private:
  struct Item {
    uint32_t due;
    uint64_t order;
    std::vector<uint8_t> bytes;
  };
  double Chance() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng); }
  std::mt19937 m_rng;
  NetSimSettings m_settings;
  std::vector<Item> m_pending;
  uint64_t m_order = 0;
  uint32_t m_lost = 0;
  uint32_t m_duplicated = 0;
};

}  // namespace hx::peers
