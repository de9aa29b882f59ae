// The audio manager the engine owns: the sound name list "SndList.txt", the two disable flags
// from "setting.ini" and the operations the engine and the game call. The name list is read
// here; the sound device, sounds and music belong to the audio code, so the start reports
// that no device could be started and the playing operations do nothing for now.
#pragma once

#include <cstdint>

#include "engine/core/Matrix.h"
#include "engine/world/NameList.h"
#include "platform/window/Window.h"

class CBRG_Engine;
class CBRG_FileSystem;

class CBRG_AudioManager {
 public:
  CBRG_AudioManager() = default;
  CBRG_AudioManager(const CBRG_AudioManager&) = delete;
  CBRG_AudioManager& operator=(const CBRG_AudioManager&) = delete;

  void SetEngine(CBRG_Engine* engine) { m_pEngine = engine; }
  // Keeps the file system for the sound list, then starts the device. Interface only: no
  // device is started (E_NOTIMPL; the engine logs it and goes on).
  platform::HRESULT Init(platform::HWND window, int32_t eax, int32_t sound3D, CBRG_FileSystem* fileSystem);
  // Reads the sound names through the file system given to Init.
  platform::HRESULT LoadSoundList(const char* fileName);
  const CBRG_NameList& SoundNames() const { return m_Names; }

  void Update(float /*time*/, const CBRG_Matrix& /*view*/) {}
  void UpdateEnvironment(uintptr_t /*environment*/) {}
  // Interface only: nothing plays.
  void PlaySound(uint32_t /*soundId*/, float /*time*/, const CBRG_Vector3& /*position*/, int32_t /*mode*/) {}
  void ClearSounds() {}
  void Precache() {}
  void ReleaseAll() {}
  // Sounds playing, their total duration, sounds cached: none.
  void GetStats(uint32_t* playing, uint32_t* duration, uint32_t* cached) const;
  void SetSoundVolume(int32_t /*hundredthsDb*/) {}
  void SetMusicVolume(int32_t /*hundredthsDb*/) {}
  void PlayMusic(int32_t /*track*/, float /*fade*/, int32_t /*loop*/, int32_t /*secondFlag*/) {}
  void StopMusic(float /*fade*/) {}
  // The incoming or playing track: -1, none plays.
  int32_t GetCurrentMusic() const { return -1; }
  bool IsMusicPlaying() const { return false; }

  int32_t m_MusicDisabled = 0;
  int32_t m_SoundDisabled = 0;

 private:
  CBRG_Engine* m_pEngine = nullptr;
  CBRG_FileSystem* m_pFileSystem = nullptr;
  CBRG_NameList m_Names;
};
