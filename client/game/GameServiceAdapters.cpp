// Production adapters of the game's seams.
#include "client/game/GameServiceAdapters.h"

#include "engine/Engine.h"
#include "engine/audio/AudioManager.h"
#include "net/NetClient.h"
#include "platform/sys/Sys.h"
#include "platform/window/Window.h"

// The window arrives as an untyped pointer and must be a real window handle. The callback copies
// the handle, so it works after this call has returned; the window must last as long as the client
// can still notify.
int CHXO_NetClientAdapter::Init(void* window) {
  auto hwnd = static_cast<platform::HWND>(window);
  return m_Client.Init([hwnd](uint32_t msg, uint64_t wParam, uint64_t lParam) {
    // Posting puts the notification in the window's message queue and returns without waiting for
    // it to be handled, so the client is not held up by the window procedure.
    platform::PostMessageA(hwnd, msg, static_cast<platform::WPARAM>(wParam), static_cast<platform::LPARAM>(lParam));
  });
}
int CHXO_NetClientAdapter::Poll(MsgHeader& header) { return m_Client.Poll(header); }
int CHXO_NetClientAdapter::Send(const MsgHeader& header, int packetClass) { return m_Client.Send(header, packetClass); }
int32_t CHXO_NetClientAdapter::GetState() const { return m_Client.GetState(); }
uint32_t CHXO_NetClientAdapter::GetLastError() const { return m_Client.GetLastError(); }
int CHXO_NetClientAdapter::Disconnect() { return m_Client.Disconnect(); }

void CHXO_AudioAdapter::SetSoundVolume(int32_t hundredthsDb) { m_Audio.SetSoundVolume(hundredthsDb); }
void CHXO_AudioAdapter::SetMusicVolume(int32_t hundredthsDb) { m_Audio.SetMusicVolume(hundredthsDb); }
void CHXO_AudioAdapter::PlayMusic(int32_t track, float time, int32_t loop, int32_t secondFlag) {
  m_Audio.PlayMusic(track, time, loop, secondFlag);
}
void CHXO_AudioAdapter::StopMusic(float time) { m_Audio.StopMusic(time); }
int32_t CHXO_AudioAdapter::GetCurrentMusic() const { return m_Audio.GetCurrentMusic(); }
// The seam takes three separate floats and packs them into one vector here. The last argument is
// fixed at 2, so callers of the seam cannot choose it.
void CHXO_AudioAdapter::PlaySound(uint32_t soundId, float time, float x, float y, float z) {
  m_Audio.PlaySound(soundId, time, CBRG_Vector3{x, y, z}, 2);
}

int32_t CHXO_EngineAdapter::Start(void* window) { return m_Engine.Init(static_cast<platform::HWND>(window)); }
void CHXO_EngineAdapter::Frame() { m_Engine.Update(); }
int32_t CHXO_EngineAdapter::LoadScene(const char* name, const uint8_t* data, uint32_t size) {
  return m_Engine.LoadScene(name, data, size);
}
int32_t CHXO_EngineAdapter::TakeScreenshot(char* pathOut, size_t capacity) {
  return m_Engine.TakeScreenshot(pathOut, capacity);
}
// The record is handed over under the parsed mode with a default event source, so no
// caller-specific source reaches the engine.
void CHXO_EngineAdapter::ExecuteCommand(const CommandRecord& record) {
  m_Engine.ExecuteCommand(record, kCommandModeParsed, EventSource{});
}
// The text goes in as the argument of "%s" and not as the format, so a percent sign in it is
// printed as it stands.
void CHXO_EngineAdapter::LogLine(const char* text) { m_Engine.Log().Print("%s", text); }

// Milliseconds held in 32 bits, which wrap to 0 after about 49.7 days. Measure spans by unsigned
// subtraction: 0x10 - 0xFFFFFFF0 still gives 32.
uint32_t CHXO_SystemClock::Now() { return platform::GetTickCount(); }
void CHXO_SystemClock::Sleep(uint32_t milliseconds) { platform::Sleep(milliseconds); }
