// Production adapters of the game's seams over the real network client, audio manager, engine
// and system clock. The interface's adapter is its GUI listener (client/ui); the performance
// log implements IHXO_PerfCounters itself.
#pragma once

#include "client/seams/GameServices.h"

class CNetClient;
class CBRG_AudioManager;
class CBRG_Engine;

class CHXO_NetClientAdapter final : public IHXO_Network {
 public:
  explicit CHXO_NetClientAdapter(CNetClient& client) : m_Client(client) {}
  // Notifications of the client's TCP sockets are posted to `window` as they arrive.
  int Init(void* window) override;
  int Poll(MsgHeader& header) override;
  int Send(const MsgHeader& header, int packetClass) override;
  int32_t GetState() const override;
  uint32_t GetLastError() const override;
  int Disconnect() override;

 private:
  CNetClient& m_Client;
};

class CHXO_AudioAdapter final : public IHXO_Audio {
 public:
  explicit CHXO_AudioAdapter(CBRG_AudioManager& audio) : m_Audio(audio) {}
  void SetSoundVolume(int32_t hundredthsDb) override;
  void SetMusicVolume(int32_t hundredthsDb) override;
  void PlayMusic(int32_t track, float time, int32_t loop, int32_t secondFlag) override;
  void StopMusic(float time) override;
  int32_t GetCurrentMusic() const override;
  void PlaySound(uint32_t soundId, float time, float x, float y, float z) override;

 private:
  CBRG_AudioManager& m_Audio;
};

class CHXO_EngineAdapter final : public IHXO_Engine {
 public:
  explicit CHXO_EngineAdapter(CBRG_Engine& engine) : m_Engine(engine) {}
  int32_t Start(void* window) override;
  void Frame() override;
  int32_t LoadScene(const char* name, const uint8_t* data, uint32_t size) override;
  int32_t TakeScreenshot(char* pathOut, size_t capacity) override;
  void ExecuteCommand(const CommandRecord& record) override;
  void LogLine(const char* text) override;

 private:
  CBRG_Engine& m_Engine;
};

// The system layer's tick count and sleep.
class CHXO_SystemClock final : public IHXO_Clock {
 public:
  uint32_t Now() override;
  void Sleep(uint32_t milliseconds) override;
};
