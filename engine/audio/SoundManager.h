// The sound device layer: the device and its listener, the cache of decoded sound files,
// sound buffers, streamed music and the fades a worker thread advances.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/SoundFile.h"
#include "foundation/List.h"
#include "platform/sound/Sound.h"
#include "platform/sys/Sys.h"

class CBRG_FileSystem;
class CBRG_Log;
class CBRG_SoundManager;

// One buffer holding a whole sound (or a stream's ring), with a volume and a fade factor.
class CBRG_Sound : public CBRG_ListNode {
 public:
  explicit CBRG_Sound(CBRG_SoundManager* layer) : m_pLayer(layer) {}
  ~CBRG_Sound() override;

  platform::HRESULT CreateBuffer(CBRG_SoundFile* file, uint32_t flags, uint32_t bytes);
  platform::HRESULT FillBuffer(int32_t repeat);
  // 0 when restored, 1 when the buffer was not lost.
  platform::HRESULT RestoreBuffer(int32_t* restored);
  platform::HRESULT Play(int32_t looping, uint32_t priority);
  platform::HRESULT Stop();
  int32_t IsPlaying();
  platform::HRESULT SetVolume(int32_t volume);
  void SetFade(float factor, int32_t apply);
  // The fade factor, read under the layer's lock (the update thread's fades write it).
  float Fade();
  // volume - trunc((1 - fade) * (volume + 10000)), clamped to -10000..0.
  static int32_t EffectiveVolume(int32_t volume, float fade);

  platform::SoundBuffer* Buffer() const { return m_pBuffer.get(); }
  bool Has3D() const { return m_pBuffer != nullptr && m_pBuffer->Has3D(); }

  CBRG_SoundManager* m_pLayer;
  std::unique_ptr<platform::SoundBuffer> m_pBuffer;
  CBRG_SoundFile* m_pFile = nullptr;
  uint32_t m_BufferSize = 0;
  int32_t m_Volume = 0;
  float m_Fade = 1.0f;
};

// A long file played through a 3-second ring of 12 segments; a thread of its own refills the
// segment the play cursor has just left.
class CBRG_SoundStream : public CBRG_ListNode {
 public:
  static constexpr uint32_t kSegments = 12;

  CBRG_SoundStream() = default;
  ~CBRG_SoundStream() override;

  virtual platform::HRESULT Refill();
  virtual platform::HRESULT Reset();
  // Takes the file; on failure the file is gone too.
  virtual platform::HRESULT Create(std::unique_ptr<CBRG_SoundFile> file, uint32_t flags, CBRG_SoundManager* layer);
  platform::HRESULT Play(int32_t repeat, uint32_t priority);
  // Asks the thread to stop, waits for it, then destroys the sound and the file.
  void Shutdown();
  // One pass of the notification thread: waits up to `waitMs` for the notification and
  // refills on it. False once a stop was asked for.
  bool NotifyStep(uint32_t waitMs);

  // Segment and ring size for a format (0 when it cannot be streamed).
  static void Geometry(const platform::WAVEFORMATEX& format, uint32_t* segment, uint32_t* bufferSize);

  CBRG_Sound* Sound() const { return m_pSound.get(); }
  bool EndOfData() const { return m_EndOfData != 0; }

 private:
  std::unique_ptr<CBRG_Sound> m_pSound;
  std::unique_ptr<CBRG_SoundFile> m_pFile;
  std::unique_ptr<platform::Event> m_pEvent;
  std::thread m_Thread;
  std::atomic<bool> m_StopRequest{false};
  std::mutex m_RefillLock;  // Refill against Reset and Shutdown
  uint32_t m_LastPosition = 0;
  uint32_t m_PlayedTotal = 0;
  uint32_t m_SegmentSize = 0;
  uint32_t m_WriteOffset = 0;
  uint32_t m_NotificationCount = 0;
  int32_t m_EndOfData = 0;
  int32_t m_Repeat = 0;
};

struct SoundFade : public CBRG_ListNode {
  uint32_t start = 0;
  uint32_t duration = 0;
  float rate = 0.0f;
  float from = 0.0f;
  float to = 0.0f;
  CBRG_Sound* sound = nullptr;
  CBRG_SoundStream* stream = nullptr;
};

class CBRG_SoundManager {
 public:
  static constexpr uint32_t kBuckets = 1024;
  static constexpr uint32_t kMaxIdleFiles = 60;
  static constexpr uint32_t kFadeStepMs = 20;

  CBRG_SoundManager();
  virtual ~CBRG_SoundManager();
  CBRG_SoundManager(const CBRG_SoundManager&) = delete;
  CBRG_SoundManager& operator=(const CBRG_SoundManager&) = delete;

  platform::HRESULT Init(const void* window, uint32_t level, uint32_t channels, uint32_t rate, uint32_t bits,
                         uint32_t eaxProbe);
  void Shutdown();
  platform::HRESULT SetPrimaryBufferFormat(uint32_t channels, uint32_t rate, uint32_t bits);
  platform::HRESULT SetPrimaryVolume(int32_t volume);
  platform::HRESULT SetRolloffFactor(float factor, uint32_t apply);
  void CommitListener();

  CBRG_SoundFile* GetSoundFile(const char* name);
  void ReleaseSoundFile(CBRG_SoundFile* file);
  CBRG_Sound* CreateSound(const char* name, uint32_t flags, uint32_t unused = 0);
  void ReleaseSound(CBRG_Sound* sound);
  CBRG_SoundStream* CreateStream(const char* name, uint32_t flags);
  void ReleaseStream(CBRG_SoundStream* stream);
  void StartSoundFade(CBRG_Sound* sound, float from, float to, int32_t ms);
  void StartStreamFade(CBRG_SoundStream* stream, float from, float to, int32_t ms);
  // One pass of the update thread at the system tick (or the given one).
  void UpdateFades();
  void UpdateFades(uint32_t now);

  void SetFileSystem(CBRG_FileSystem* fileSystem) { m_pFileSystem = fileSystem; }
  // How the device is opened (the default output device; tests give a loopback device).
  void SetDeviceOpener(std::function<std::unique_ptr<platform::SoundDevice>()> opener) {
    m_DeviceOpener = std::move(opener);
  }
  void SetLog(CBRG_Log* log) { m_pLog = log; }
  // Off: no update or notification threads start; tests call their step functions.
  void SetStartThreads(bool start) { m_StartThreads = start; }
  bool StartThreads() const { return m_StartThreads; }
  // One pass of each stream's notification thread, for tests that run without threads.
  void StepStreamThreads();
  platform::SoundDevice* Device() const { return m_pDevice.get(); }
  bool EaxSupported() const { return m_EaxSupported; }
  uint32_t CachedFileCount() const { return m_FileCount; }
  uint32_t IdleFileCount() const { return m_IdleFiles.Count(); }
  uint32_t FadeCount();
  uint32_t StreamCount();
  platform::CriticalSection& Lock() { return m_Lock; }

 protected:
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Starts `body` on `thread`; false, with the system's reason logged, when it cannot start.
  bool StartThread(std::thread* thread, std::function<void()> body, const char* name);

  CBRG_FileSystem* m_pFileSystem = nullptr;

 private:
  void UpdateThreadProc();
  SoundFade* FindFade(const void* target);
  void StartFade(CBRG_Sound* sound, CBRG_SoundStream* stream, float from, float to, int32_t ms);
  void DestroyFile(CBRG_SoundFile* file);

  uint32_t m_Settings[6] = {};
  std::unique_ptr<platform::SoundDevice> m_pDevice;
  std::unique_ptr<platform::SoundBuffer> m_pPrimary;
  platform::SoundListener* m_pListener = nullptr;
  bool m_EaxSupported = false;
  std::thread m_UpdateThread;
  int32_t m_Run = 0;
  platform::CriticalSection m_Lock;
  std::array<std::vector<CBRG_SoundFile*>, kBuckets> m_Table;
  uint32_t m_FileCount = 0;
  CBRG_List m_InUseFiles;  // not owning: files are destroyed by DestroyFile
  CBRG_List m_IdleFiles;
  CBRG_List m_Sounds;
  CBRG_List m_Streams;
  CBRG_List m_Fades;
  uint32_t m_LastFadeTick = 0;
  std::function<std::unique_ptr<platform::SoundDevice>()> m_DeviceOpener;
  bool m_StartThreads = true;
  CBRG_Log* m_pLog = nullptr;

  friend class CBRG_Sound;
  friend class CBRG_SoundStream;
};
