// The engine's sound facade: sounds by their index in "SndList.txt", played at once or queued
// nearest first, placed in the camera's space, cached when finished; two music slots with
// cross-fades; the effect and music volumes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/SoundManager.h"
#include "foundation/Log.h"
#include "foundation/Matrix.h"
#include "foundation/Vector3.h"
#include "engine/world/NameList.h"
#include "engine/world/UsageStats.h"
#include "engine/world/WorldHost.h"
#include "platform/window/Window.h"

class CBRG_Engine;
class CBRG_FileSystem;

// The per-scene sound usage counts (sound index -> plays) that precaching reads.
struct SoundUsagePair {
  uint16_t index;
  uint16_t count;
};
class CBRG_SoundUsage {
 public:
  virtual ~CBRG_SoundUsage() = default;
  virtual void CountSound(uint32_t index) = 0;
  // The most used sounds, most used first; the number written (at most `max`).
  virtual uint32_t SortedSounds(SoundUsagePair* out, uint32_t max) = 0;
};

// A scene's sound usage statistics ("sound.bhv") as the precache and the play counts see them.
class CBRG_SoundUsageTable : public CBRG_SoundUsage {
 public:
  explicit CBRG_SoundUsageTable(CBRG_UsageStats* stats) : m_pStats(stats) {}
  void CountSound(uint32_t index) override { m_pStats->Count(index); }
  uint32_t SortedSounds(SoundUsagePair* out, uint32_t max) override;

 private:
  CBRG_UsageStats* m_pStats;
};

struct SoundInstance : public CBRG_ListNode {
  enum : uint32_t {
    kLoop = 0x01,
    kPositional = 0x02,
    kPlaying = 0x04,
    kTimed = 0x08,
    kLoopingList = 0x10,
    kStream = 0x20,
  };
  // The sound acted on: the stream's own sound for kStream.
  CBRG_Sound* Sound() const;

  CBRG_Sound* m_pSound = nullptr;
  CBRG_SoundStream* m_pStream = nullptr;  // with kStream
  uint32_t m_Index = 0;
  float m_Duration = 0.0f;
  float m_StartTime = 0.0f;
  const CBRG_Matrix* m_pAttached = nullptr;
  CBRG_Vector3 m_Position{0.0f, 0.0f, 0.0f};
  uint32_t m_Flags = 0;
  CBRG_List* m_pList = nullptr;  // the list that holds it
};

struct SoundRequest : public CBRG_ListNode {
  uint32_t index = 0;
  uint32_t flags = 0;
  float time = 0.0f;
  CBRG_Vector3 position{0.0f, 0.0f, 0.0f};
  int32_t key = 0;
};

struct MusicSlot {
  CBRG_SoundStream* stream = nullptr;
  int32_t index = -1;
};

class CBRG_AudioManager : public CBRG_SoundManager, public IBRG_WorldSound {
 public:
  static constexpr uint32_t kInstances = 1000;
  static constexpr uint32_t kRequests = 20;
  static constexpr int32_t kMaxActive = 30;
  static constexpr uint32_t kMaxCached = 30;
  static constexpr uint32_t kCountedSounds = 2048;
  static constexpr uint32_t kPrecachePairs = 50;

  CBRG_AudioManager();
  ~CBRG_AudioManager() override;

  void SetEngine(CBRG_Engine* engine) { m_pEngine = engine; }
  void SetSoundUsage(CBRG_SoundUsage* usage) { m_pUsage = usage; }

  // Keeps the file system, starts the device and logs its name; E_FAIL turns sound off.
  platform::HRESULT Init(platform::HWND window, int32_t eax, int32_t sound3D, CBRG_FileSystem* fileSystem);
  platform::HRESULT LoadSoundList(const char* fileName);
  const CBRG_NameList& SoundNames() const { return m_Names; }

  SoundInstance* PlaySound(uint32_t index, float time, const CBRG_Vector3& position, uint32_t flags) override;
  SoundInstance* PlaySoundNow(uint32_t index, float time, const CBRG_Vector3& position, uint32_t flags);
  SoundInstance* LoadSound(uint32_t index) override;
  SoundInstance* LoadSoundAt(uint32_t index, float time, const CBRG_Matrix* attached, uint32_t flags) override;
  platform::HRESULT ReplaySound(SoundInstance* instance, float time, const CBRG_Vector3& position,
                                uint32_t flags) override;
  void StopSound(SoundInstance* instance) override;
  void CacheSound(SoundInstance* instance) override;
  platform::HRESULT CheckSound(SoundInstance* instance, uint32_t unused) const override;
  void Update(float time, const CBRG_Matrix& view);
  void Precache();
  void ClearSounds();
  void ReleaseAll();
  // Looping, playing and cached counts.
  void GetStats(uint32_t* looping, uint32_t* playing, uint32_t* cached) const;
  void SetEnvironment(uint32_t value) override { m_Environment = value == 0 ? 1 : value; }
  platform::HRESULT UpdateEnvironment(uintptr_t unused);
  uint32_t Environment() const { return m_Environment; }

  platform::HRESULT PlayMusic(int32_t index, float time, int32_t repeat, int32_t immediate);
  void StopMusic(float time);
  int32_t IsMusicPlaying();
  int32_t GetCurrentMusic() const;
  void SetSoundVolume(int32_t volume);
  void SetMusicVolume(int32_t volume);
  void FadeInSound(SoundInstance* instance, float unused, float seconds) override;
  void FadeOutSound(SoundInstance* instance, float unused, float seconds) override;
  void SetInstanceFade(SoundInstance* instance, float factor) override;
  int32_t IsSoundPlaying(SoundInstance* instance) override;

  const MusicSlot& SlotA() const { return m_SlotA; }
  const MusicSlot& SlotB() const { return m_SlotB; }
  int32_t CrossFading() const { return m_CrossFading; }
  int32_t StopPending() const { return m_StopPending; }
  int32_t ActiveCount() const { return m_ActiveCount; }
  uint32_t PendingRequests() const { return m_Pending.Count() + static_cast<uint32_t>(m_Queue.size()); }
  int32_t SoundVolume() const { return m_SoundVolume; }
  int32_t MusicVolume() const { return m_MusicVolume; }

  // "setting.ini": music disabled is the init-failed flag, sound disabled the sound-off flag;
  // both set keep the device closed.
  int32_t m_MusicDisabled = 0;
  int32_t m_SoundDisabled = 0;
  int32_t m_Enabled = 1;

 private:
  SoundInstance* TakeInstance(uint32_t index, bool logErrors, bool countFirst);
  SoundInstance* TakeFromCache(uint32_t index);
  void MakeRoom();
  void ReleaseOldestCached();
  void MoveTo(SoundInstance* instance, CBRG_List* list);
  void Finish(SoundInstance* instance);
  CBRG_Vector3 ListenerSpace(const SoundInstance& instance) const;
  void Prepare(SoundInstance* instance, uint32_t index, uint32_t flags, const CBRG_Matrix* attached,
               const CBRG_Vector3& position, float time);
  void SetDistances(CBRG_Sound* sound);
  // Places a 3D buffer where the instance is, sets the effect volume and plays.
  platform::HRESULT StartInstance(SoundInstance* instance);
  void ProcessRequests(float time);
  void EndOfFade(float time);
  void ReleaseSlot(MusicSlot* slot);
  CBRG_SoundStream* CreateMusic(int32_t index);
  void FadeSound(SoundInstance* instance, float from, float to, float seconds);

  CBRG_NameList m_Names;
  CBRG_Matrix m_Listener;
  std::unique_ptr<SoundInstance[]> m_Instances;
  std::unique_ptr<SoundRequest[]> m_RequestPool;
  SoundRequest* m_SortArea[kRequests] = {};
  CBRG_List m_FreeInstances, m_Cache, m_Playing, m_Looping;
  std::vector<SoundRequest*> m_Queue;
  CBRG_List m_Pending, m_FreeRequests;
  CBRG_Engine* m_pEngine = nullptr;
  CBRG_SoundUsage* m_pUsage = nullptr;
  int32_t m_3D = 0;
  MusicSlot m_SlotA, m_SlotB;
  int32_t m_CrossFading = 0;
  int32_t m_StopPending = 0;
  float m_FadeStart = 0.0f;
  int32_t m_SoundVolume = 0;
  int32_t m_MusicVolume = 0;
  int32_t m_ActiveCount = 0;
  uint32_t m_Environment = 1;
  float m_LastListenerTime = 0.0f;
};
