// Sound names and the start of the audio manager.
#include "engine/audio/AudioManager.h"

platform::HRESULT CBRG_AudioManager::Init(platform::HWND, int32_t, int32_t, CBRG_FileSystem* fileSystem) {
  m_pFileSystem = fileSystem;
  return platform::E_NOTIMPL;
}

platform::HRESULT CBRG_AudioManager::LoadSoundList(const char* fileName) {
  if (m_pFileSystem == nullptr) return platform::E_FAIL;
  return m_Names.Load(m_pFileSystem, fileName);
}

void CBRG_AudioManager::GetStats(uint32_t* playing, uint32_t* duration, uint32_t* cached) const {
  if (playing != nullptr) *playing = 0;
  if (duration != nullptr) *duration = 0;
  if (cached != nullptr) *cached = 0;
}
