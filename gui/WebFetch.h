// Fetches one page over HTTP(S) through libcurl on a worker thread, so the frame loop never
// waits: a connect and a total time-out, a size cap, no other schemes (also on redirects).
// Start, Poll and Cancel are called from one thread; Cancel (and the destructor) stop a
// transfer in flight within a few tens of milliseconds and wait for the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CGUI_WebFetch {
 public:
  enum class State { Idle, Running, Done, Failed };
  struct Limits {
    int32_t connectMs = 5000;
    int32_t totalMs = 15000;
    size_t maxBytes = 1 << 20;
  };

  CGUI_WebFetch();
  ~CGUI_WebFetch();
  CGUI_WebFetch(const CGUI_WebFetch&) = delete;
  CGUI_WebFetch& operator=(const CGUI_WebFetch&) = delete;

  void SetLimits(const Limits& limits) { m_Limits = limits; }
  // Cancels a transfer in flight, then starts one for the address.
  void Start(const std::string& address);
  void Cancel();
  // Running until the worker finished; Done with the body, or Failed with the reason.
  State Poll();
  const std::string& GetBody() const { return m_Body; }
  const std::string& GetError() const { return m_Error; }
  const std::string& GetAddress() const { return m_Address; }

 private:
  void Run(std::string address, Limits limits);

  Limits m_Limits;
  std::thread m_Worker;
  std::atomic<bool> m_Cancel{false};
  std::atomic<bool> m_Finished{false};
  std::mutex m_Mutex;  // guards the worker's results until m_Finished
  bool m_Ok = false;
  std::string m_Result;
  std::string m_Reason;
  State m_State = State::Idle;
  std::string m_Body;
  std::string m_Error;
  std::string m_Address;
};
