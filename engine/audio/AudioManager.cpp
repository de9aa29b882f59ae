// The audio manager: sound instances and requests, music slots and volumes.
#include "engine/audio/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <climits>

#include "platform/crash/Crash.h"

using namespace platform;

namespace {
// The crash report names this place for a fault while a sound buffer is let go.
constexpr const char* kEvictionPlace = "sound cache eviction";
}  // namespace

// A streamed instance takes its sound from the stream and any other from its own pointer. Either
// can be null, so callers must test the result unless they have just set the sound.
CBRG_Sound* SoundInstance::Sound() const {
  if ((m_Flags & kStream) != 0) return m_pStream != nullptr ? m_pStream->Sound() : nullptr;
  return m_pSound;
}

CBRG_AudioManager::CBRG_AudioManager()
    : m_Instances(new SoundInstance[kInstances]), m_RequestPool(new SoundRequest[kRequests]) {
  for (CBRG_List* list : {&m_FreeInstances, &m_Cache, &m_Playing, &m_Looping, &m_Pending, &m_FreeRequests}) {
    // The nodes live in the two arrays allocated above, so the lists must link them without ever
    // deleting them.
    list->SetOwns(false);
  }
  for (uint32_t i = 0; i < kInstances; ++i) MoveTo(&m_Instances[i], &m_FreeInstances);
  for (uint32_t i = 0; i < kRequests; ++i) m_FreeRequests.PushBack(&m_RequestPool[i]);
  m_Queue.reserve(kRequests);
  // Stands in as the listener until the first Update passes a view matrix.
  m_Listener.SetIdentity();
}

CBRG_AudioManager::~CBRG_AudioManager() {
  ReleaseAll();
  // Unlinks the nodes before the arrays that hold them are destroyed.
  for (CBRG_List* list : {&m_FreeInstances, &m_Cache, &m_Playing, &m_Looping, &m_Pending, &m_FreeRequests}) {
    list->Clear();
  }
}

HRESULT CBRG_AudioManager::Init(HWND window, int32_t, int32_t sound3D, CBRG_FileSystem* fileSystem) {
  m_pFileSystem = fileSystem;
  m_3D = sound3D;
  if (m_MusicDisabled != 0 && m_SoundDisabled != 0) return S_OK;
  if (Failed(CBRG_SoundManager::Init(window, DSSCL_PRIORITY, 2, 22050, 16, 0))) {
    // Turning both kinds off makes later calls such as TakeInstance and PlayMusic return early
    // instead of using a device that did not open.
    m_MusicDisabled = 1;
    m_SoundDisabled = 1;
    return E_FAIL;
  }
  // The card lines name the OpenAL device; it has no manufacturer or product ids.
  Print("\n\t\tSound Card Name: %s \n", Device()->DeviceName());
  Print("\t\tMid = %u Pid = %u \n", 0u, 0u);
  uint32_t major = 0;
  uint32_t minor = 0;
  Device()->Version(&major, &minor);
  Print("\t\tVersion = %u.%u \n", major, minor);
  Print("\t\tFormat = %d, Channel = %d \n", static_cast<int>(Device()->MixRate()), 2);
  Print("\t\t---");
  SetRolloffFactor(5.0f, DS3D_IMMEDIATE);
  SetPrimaryVolume(0);
  return S_OK;
}

HRESULT CBRG_AudioManager::LoadSoundList(const char* fileName) {
  // The file system is the one Init stores, so Init has to come first.
  if (m_pFileSystem == nullptr) return E_FAIL;
  return Failed(m_Names.Load(m_pFileSystem, fileName)) ? E_FAIL : S_OK;
}

// ---- Instances ------------------------------------------------------------------------

void CBRG_AudioManager::MoveTo(SoundInstance* instance, CBRG_List* list) {
  // An instance is a list node itself and can be in one list at a time, so it leaves the old one
  // first. m_pList records where it is; a null list leaves it detached.
  if (instance->m_pList != nullptr) instance->m_pList->Remove(instance);
  instance->m_pList = list;
  if (list != nullptr) list->PushBack(instance);
}

// A hit comes back detached from the cache, and the caller has to put it into another list. The
// sound is reused without being loaded again.
SoundInstance* CBRG_AudioManager::TakeFromCache(uint32_t index) {
  for (CBRG_ListNode* n = m_Cache.First(); n != nullptr; n = n->m_pNext) {
    auto* instance = static_cast<SoundInstance*>(n);
    if (instance->m_Index == index) {
      MoveTo(instance, nullptr);
      // A reused buffer starts at its beginning.
      if (CBRG_Sound* sound = instance->Sound(); sound != nullptr && sound->Buffer() != nullptr) {
        sound->Stop();
        sound->Buffer()->SetCurrentPosition(0);
      }
      return instance;
    }
  }
  return nullptr;
}

void CBRG_AudioManager::ReleaseOldestCached() {
  // Instances enter the cache at the back, so the first is the one that has waited longest.
  auto* oldest = static_cast<SoundInstance*>(m_Cache.First());
  if (oldest == nullptr) return;
  platform::CrashPlace place(kEvictionPlace, __FILE__, __LINE__);
  MoveTo(oldest, &m_FreeInstances);
  ReleaseSound(oldest->m_pSound);
  // An instance in the free list holds no sound; TakeInstance fills in a new one when it takes the
  // instance out.
  oldest->m_pSound = nullptr;
  oldest->m_pStream = nullptr;
}

void CBRG_AudioManager::MakeRoom() {
  // Active and cached sounds share one limit, but only cached ones can be let go. If the limit
  // were 64, with 40 active and 30 cached, seven would go, leaving 63. The loop also ends once the
  // cache is empty.
  while (m_Cache.Count() > 0 && m_Cache.Count() + static_cast<uint32_t>(m_ActiveCount) >= kMaxCached) {
    ReleaseOldestCached();
  }
}

// Returns an instance that has a sound, is in no list and is already counted as active. The caller
// must Prepare it and move it to m_Playing or m_Looping, since CacheSound refuses an instance
// outside those lists. `countFirst` counts the use before the name table and index are checked.
SoundInstance* CBRG_AudioManager::TakeInstance(uint32_t index, bool logErrors, bool countFirst) {
  if (m_SoundDisabled != 0) return nullptr;
  if (countFirst && index < kCountedSounds && m_pUsage != nullptr) m_pUsage->CountSound(index);
  if (m_Names.Table() == nullptr) {
    if (logErrors) Print("ERROR: Could not load sound index %u == NULL \n", index);
    return nullptr;
  }
  if (index >= m_Names.Count()) {
    if (logErrors) Print("ERROR: Trying to play invalid sound index %u > %u \n", index, m_Names.Count());
    return nullptr;
  }
  SoundInstance* instance = TakeFromCache(index);
  // Here only indices found in the table are counted, and a use counts even if the load below
  // fails.
  if (!countFirst && index < kCountedSounds && m_pUsage != nullptr) m_pUsage->CountSound(index);
  if (instance == nullptr) {
    MakeRoom();
    // Applies only to sounds that must be loaded; a cache hit is not held to the active limit.
    if (m_ActiveCount >= kMaxActive || m_FreeInstances.Count() == 0) return nullptr;
    const char* name = m_Names.Name(index);
    CBRG_Sound* sound = CreateSound(name, m_3D != 0 ? DSBCAPS_CTRL3D : 0, 0);
    if (sound == nullptr) {
      Print("ERROR: Could not load sound %s (%u)\n", name, index);
      return nullptr;
    }
    // Taken from the free list only after the sound exists, so a failed load leaves the pools as
    // they were.
    instance = static_cast<SoundInstance*>(m_FreeInstances.Last());
    MoveTo(instance, nullptr);
    instance->m_pSound = sound;
    instance->m_pStream = nullptr;
  }
  // Finish and CacheSound take this back when the instance moves to the cache.
  ++m_ActiveCount;
  return instance;
}

CBRG_Vector3 CBRG_AudioManager::ListenerSpace(const SoundInstance& instance) const {
  CBRG_Vector3 world = instance.m_Position;
  if (instance.m_pAttached != nullptr) {
    const CBRG_Matrix& m = *instance.m_pAttached;
    // Uses the matrix's translation row, raised by 50 units in y, instead of the stored position.
    world = CBRG_Vector3{m.m[3][0], m.m[3][1] + 50.0f, m.m[3][2]};
  }
  CBRG_Vector3 out;
  TransformPoint(&out, m_Listener, world);
  // Scales world units down for the sound buffer. With an identity view, an object attached at
  // (100, 0, 0) is heard at (2, 1, 0).
  out *= 0.02f;
  return out;
}

void CBRG_AudioManager::Prepare(SoundInstance* instance, uint32_t index, uint32_t flags, const CBRG_Matrix* attached,
                                const CBRG_Vector3& position, float time) {
  instance->m_Index = index;
  instance->m_Flags = flags;
  // Only the pointer is kept, and it is read again at each position update, so the matrix must
  // outlive its use by this instance.
  instance->m_pAttached = attached;
  instance->m_Position = position;
  instance->m_StartTime = time;
}

void CBRG_AudioManager::SetDistances(CBRG_Sound* sound) {
  if (!sound->Has3D()) return;
  // These are in the scaled units of ListenerSpace: 100 stands for 5000 world units and the
  // minimum of 8 for 400.
  sound->Buffer()->SetMaxDistance(100.0f, DS3D_IMMEDIATE);
  sound->Buffer()->SetMinDistance(8.0f, DS3D_IMMEDIATE);
}

// The instance must have a sound, as it is used without a test.
HRESULT CBRG_AudioManager::StartInstance(SoundInstance* instance) {
  CBRG_Sound* sound = instance->Sound();
  if (sound->Has3D()) {
    const CBRG_Vector3 p = ListenerSpace(*instance);
    // Applied immediately, before Play, so that the sound does not begin at the buffer's previous
    // place and jump.
    sound->Buffer()->SetPosition(p.x, p.y, p.z, DS3D_IMMEDIATE);
  }
  sound->SetVolume(m_SoundVolume);
  return sound->Play((instance->m_Flags & SoundInstance::kLoop) != 0 ? 1 : 0, 0);
}

SoundInstance* CBRG_AudioManager::PlaySoundNow(uint32_t index, float time, const CBRG_Vector3& position, uint32_t flags) {
  SoundInstance* instance = TakeInstance(index, true, false);
  if (instance == nullptr) return nullptr;
  Prepare(instance, index, flags, nullptr, position, time);
  SetDistances(instance->Sound());
  StartInstance(instance);
  // Update moves silent instances out of m_Playing by itself, while those in m_Looping stay until
  // CacheSound or ReleaseAll takes them.
  MoveTo(instance, (flags & SoundInstance::kLoop) != 0 ? &m_Looping : &m_Playing);
  return instance;
}

// A looping sound starts now and its instance is returned. Any other is only queued for
// ProcessRequests and returns null even when accepted, so null does not mean failure.
SoundInstance* CBRG_AudioManager::PlaySound(uint32_t index, float time, const CBRG_Vector3& position, uint32_t flags) {
  if ((flags & SoundInstance::kLoop) != 0) return PlaySoundNow(index, time, position, flags);
  // With every request in use, the sound is dropped.
  if (m_FreeRequests.Count() == 0) return nullptr;
  auto* request = static_cast<SoundRequest*>(m_FreeRequests.Last());
  m_FreeRequests.Remove(request);
  if (m_Queue.size() == m_Queue.capacity()) m_Queue.reserve(m_Queue.capacity() + 10);
  m_Queue.push_back(request);
  request->index = index;
  request->flags = flags;
  request->time = time;
  request->position = position;
  return nullptr;
}

// Loads a sound without starting it. It goes to m_Looping because Update would soon send a silent
// instance in m_Playing to the cache, taking it from the caller who holds the pointer.
SoundInstance* CBRG_AudioManager::LoadSound(uint32_t index) {
  SoundInstance* instance = TakeInstance(index, false, true);
  if (instance == nullptr) return nullptr;
  Prepare(instance, index, SoundInstance::kPositional | SoundInstance::kLoopingList, nullptr,
          CBRG_Vector3{0.0f, 0.0f, 0.0f}, 0.0f);
  instance->Sound()->SetVolume(m_SoundVolume);
  SetDistances(instance->Sound());
  MoveTo(instance, &m_Looping);
  return instance;
}

// Starts at once, with no request queue, and follows the attached matrix as Update repositions it.
SoundInstance* CBRG_AudioManager::LoadSoundAt(uint32_t index, float time, const CBRG_Matrix* attached, uint32_t flags) {
  SoundInstance* instance = TakeInstance(index, false, false);
  if (instance == nullptr) return nullptr;
  // Distances stay as the buffer has them.
  Prepare(instance, index, flags, attached, CBRG_Vector3{0.0f, 0.0f, 0.0f}, time);
  StartInstance(instance);
  MoveTo(instance, (flags & SoundInstance::kLoop) != 0 ? &m_Looping : &m_Playing);
  return instance;
}

// Restarts a held instance with its existing index and a fixed position, dropping any attached
// matrix. List and active count do not change, so the instance must still be in use and not in the
// cache.
HRESULT CBRG_AudioManager::ReplaySound(SoundInstance* instance, float time, const CBRG_Vector3& position,
                                       uint32_t flags) {
  if (m_SoundDisabled != 0) return 1;
  if (instance == nullptr || instance->Sound() == nullptr) return 0;
  Prepare(instance, instance->m_Index, flags | SoundInstance::kPlaying | SoundInstance::kLoopingList, nullptr,
          position, time);
  return StartInstance(instance);
}

// The instance stays in its list and still counts as active; CacheSound is what gives it back.
void CBRG_AudioManager::StopSound(SoundInstance* instance) {
  if (instance == nullptr) return;
  instance->m_Flags &= ~SoundInstance::kPlaying;
  if (CBRG_Sound* sound = instance->Sound()) sound->Stop();
}

void CBRG_AudioManager::CacheSound(SoundInstance* instance) {
  // The list test makes a second call on the same instance do nothing, which keeps m_ActiveCount
  // from being lowered twice.
  if (instance == nullptr || (instance->m_pList != &m_Playing && instance->m_pList != &m_Looping)) return;
  if (m_Cache.Count() >= kMaxCached) ReleaseOldestCached();
  // A looping buffer left playing in the cache could never be reached again.
  if ((instance->m_Flags & SoundInstance::kLoop) != 0) StopSound(instance);
  MoveTo(instance, &m_Cache);
  --m_ActiveCount;
}

HRESULT CBRG_AudioManager::CheckSound(SoundInstance* instance, uint32_t) const {
  return instance != nullptr ? S_OK : E_FAIL;
}

// Does the bookkeeping of CacheSound without its list test, so it may be called only for instances
// in m_Playing.
void CBRG_AudioManager::Finish(SoundInstance* instance) {
  if (m_Cache.Count() >= kMaxCached) ReleaseOldestCached();
  instance->m_Flags &= ~SoundInstance::kPlaying;
  MoveTo(instance, &m_Cache);
  --m_ActiveCount;
}

// ---- Requests and the per-frame update -----------------------------------------------

void CBRG_AudioManager::ProcessRequests(float time) {
  // New requests join behind those left from earlier updates, the newest of them first.
  for (auto it = m_Queue.rbegin(); it != m_Queue.rend(); ++it) m_Pending.PushBack(*it);
  m_Queue.clear();
  if (m_Pending.Count() == 0) return;
  uint32_t count = 0;
  // The bound keeps the writes to m_SortArea within one entry per request.
  for (CBRG_ListNode* n = m_Pending.First(); n != nullptr && count < kRequests; n = n->m_pNext) {
    auto* request = static_cast<SoundRequest*>(n);
    // Distance from the camera: the request's position in listener space.
    CBRG_Vector3 p;
    TransformPoint(&p, m_Listener, request->position);
    const double squared = double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z;
    // Capped before the cast, since a far request's squared distance may not fit an int32_t.
    const double rounded = std::nearbyint(std::min(squared, double(INT32_MAX)));
    // The key is the squared distance in steps of 100, so small differences tie: distances 30 and
    // 31 give 900 and 961, both key 9.
    request->key = static_cast<int32_t>(rounded) / 100;
    m_SortArea[count++] = request;
  }
  std::sort(m_SortArea, m_SortArea + count, [](const SoundRequest* a, const SoundRequest* b) { return a->key < b->key; });
  int started = 0;
  // At most two sounds start per update, nearest first. Requests the loop does not reach stay
  // pending and are sorted again next time with the new listener.
  for (uint32_t i = 0; i < count && started < 2; ++i) {
    SoundRequest* request = m_SortArea[i];
    // A request older than about half a second is dropped, as its sound would come noticeably
    // late.
    if (time - request->time < 0.50001f &&
        PlaySoundNow(request->index, request->time, request->position, request->flags) != nullptr) {
      ++started;
    }
    // Started, stale and failed requests all go back to the pool; a failed one is not tried again.
    m_Pending.Remove(request);
    m_FreeRequests.PushBack(request);
  }
}

void CBRG_AudioManager::Update(float time, const CBRG_Matrix& view) {
  // Set first, because both the request distances and the sound positions below are measured from
  // it.
  m_Listener = view;
  ProcessRequests(time);
  float elapsed = time - m_LastListenerTime;
  // Game time goes backwards when the timer is reset for a new scene. Treating that as a full
  // second lets the update run, where a negative span would block it until the old time was
  // reached again.
  if (elapsed < 0.0f) elapsed = 1.0f;
  // Requests are handled on every call, but positions, finished sounds and music fades only about
  // ten times a second.
  if (elapsed < 0.1f) return;
  m_LastListenerTime = time;
  bool commit = false;
  auto place = [&](SoundInstance* instance) {
    CBRG_Sound* sound = instance->Sound();
    if (m_3D == 0 || (instance->m_Flags & SoundInstance::kPositional) == 0 || sound == nullptr || !sound->Has3D()) {
      return;
    }
    const CBRG_Vector3 p = ListenerSpace(*instance);
    // Deferred positions take effect together at CommitListener, which is called only if at least
    // one was set.
    sound->Buffer()->SetPosition(p.x, p.y, p.z, DS3D_DEFERRED);
    commit = true;
  };
  for (CBRG_ListNode* n = m_Playing.First(); n != nullptr;) {
    auto* instance = static_cast<SoundInstance*>(n);
    // Advance before Finish, which relinks the node into the cache and would lead the walk into
    // the wrong list.
    n = n->m_pNext;
    CBRG_Sound* sound = instance->Sound();
    // The half second of grace keeps a sound that has just been started from being taken as
    // finished.
    if (time - instance->m_StartTime > 0.5f && (sound == nullptr || sound->IsPlaying() == 0)) {
      Finish(instance);
    } else {
      place(instance);
    }
  }
  for (CBRG_ListNode* n = m_Looping.First(); n != nullptr; n = n->m_pNext) {
    auto* instance = static_cast<SoundInstance*>(n);
    CBRG_Sound* sound = instance->Sound();
    if (sound != nullptr && sound->IsPlaying() != 0) {
      place(instance);
      // A timed loop is stopped once its duration has passed. Clearing kTimed as well keeps a
      // later replay from being cut off by the old limit, unless its flags set it again.
      if ((instance->m_Flags & SoundInstance::kTimed) != 0 && time - instance->m_StartTime > instance->m_Duration) {
        instance->m_Flags &= ~(SoundInstance::kPlaying | SoundInstance::kTimed);
        sound->Stop();
      }
    } else if (time - instance->m_StartTime > 1.0f) {
      // After a second of silence only the flag is cleared. The instance stays in m_Looping,
      // because its owner may still replay it or hand it to CacheSound.
      instance->m_Flags &= ~SoundInstance::kPlaying;
    }
  }
  EndOfFade(time);
  if (commit) CommitListener();
}

uint32_t CBRG_SoundUsageTable::SortedSounds(SoundUsagePair* out, uint32_t max) {
  // Limited by both the caller's array and the number of ids the statistics hold.
  const uint32_t n = std::min(max, CBRG_UsageStats::kIds);
  const UsagePair* sorted = m_pStats->Sorted();
  for (uint32_t i = 0; i < n; ++i) out[i] = {sorted[i].m_Id, sorted[i].m_Count};
  return n;
}

void CBRG_AudioManager::Precache() {
  Print("***Precaching Sound...\n");
  SoundUsagePair pairs[kPrecachePairs] = {};
  // The count returned is limited again to the size of the local array, whatever the usage table
  // answers.
  const uint32_t n = m_pUsage != nullptr ? std::min(m_pUsage->SortedSounds(pairs, kPrecachePairs), kPrecachePairs) : 0;
  int walked = 0;
  // A zero count ends the walk, which relies on the table being sorted with the most used sounds
  // first.
  for (uint32_t i = 0; i < n && pairs[i].count != 0; ++i, ++walked) {
    // LoadSound leaves the instance in m_Looping and CacheSound moves it on to the cache, where
    // TakeFromCache finds it at the first real play.
    if (SoundInstance* instance = LoadSound(pairs[i].index)) CacheSound(instance);
  }
  Print("***Finish Precaching Sound (%d)...\n", walked);
}

// Ends the sounds in m_Playing and returns queued and pending requests to the pool, so none of
// them starts later in another scene. Instances in m_Looping are left to their owners.
void CBRG_AudioManager::ClearSounds() {
  while (m_Playing.First() != nullptr) Finish(static_cast<SoundInstance*>(m_Playing.First()));
  for (SoundRequest* request : m_Queue) m_FreeRequests.PushBack(request);
  m_Queue.clear();
  while (CBRG_ListNode* n = m_Pending.First()) {
    // Unlinked first, since a node can belong to only one list.
    m_Pending.Remove(n);
    m_FreeRequests.PushBack(n);
  }
}

void CBRG_AudioManager::ReleaseAll() {
  m_ActiveCount = 0;
  ReleaseSlot(&m_SlotA);
  ReleaseSlot(&m_SlotB);
  m_CrossFading = m_StopPending = 0;
  ClearSounds();
  while (m_Looping.First() != nullptr) {
    auto* instance = static_cast<SoundInstance*>(m_Looping.First());
    platform::CrashPlace place(kEvictionPlace, __FILE__, __LINE__);
    ReleaseSound(instance->m_pSound);
    MoveTo(instance, &m_FreeInstances);
  }
  // Goes through the array and not the lists, so each instance ends up free and empty wherever it
  // was, the cache included.
  for (uint32_t i = 0; i < kInstances; ++i) {
    MoveTo(&m_Instances[i], nullptr);
    m_Instances[i].m_pSound = nullptr;
    m_Instances[i].m_pStream = nullptr;
    m_Instances[i].m_Flags = 0;
    MoveTo(&m_Instances[i], &m_FreeInstances);
  }
  // Set again because ClearSounds lowers the count once for each sound it finishes, taking it
  // below the 0 set at the start.
  m_ActiveCount = 0;
  // Comes last, when no slot or instance refers to a sound any more.
  Shutdown();
}

void CBRG_AudioManager::GetStats(uint32_t* looping, uint32_t* playing, uint32_t* cached) const {
  if (looping != nullptr) *looping = m_Looping.Count();
  if (playing != nullptr) *playing = m_Playing.Count();
  if (cached != nullptr) *cached = m_Cache.Count();
}

HRESULT CBRG_AudioManager::UpdateEnvironment(uintptr_t) {
  if (m_Enabled == 0) return E_FAIL;
  if (m_Environment < 1) m_Environment = 1;
  return S_OK;
}

// ---- Music ----------------------------------------------------------------------------

void CBRG_AudioManager::ReleaseSlot(MusicSlot* slot) {
  if (slot->stream != nullptr) ReleaseStream(slot->stream);
  slot->stream = nullptr;
  // -1 is also what GetCurrentMusic returns when there is no music.
  slot->index = -1;
}

CBRG_SoundStream* CBRG_AudioManager::CreateMusic(int32_t index) {
  const char* name = m_Names.Name(static_cast<uint32_t>(index));
  CBRG_SoundStream* stream = name != nullptr ? CreateStream(name, 0) : nullptr;
  if (stream == nullptr) Print("ERROR: Could not load sound %s (%u)\n", name != nullptr ? name : "", uint32_t(index));
  return stream;
}

// Slot A holds the current track and slot B the one fading in. During a fade a new track can only
// wait in slot B, unless `immediate` drops both. Otherwise it starts directly in an empty slot A,
// or cross-fades with the track there.
HRESULT CBRG_AudioManager::PlayMusic(int32_t index, float time, int32_t repeat, int32_t immediate) {
  if (m_MusicDisabled != 0 || Device() == nullptr) return E_FAIL;
  if (m_CrossFading != 0 || m_StopPending != 0) {
    if (immediate == 0) {
      // Only two tracks can exist at once, so a third is refused until the running fade ends.
      if (m_SlotB.stream != nullptr) return E_FAIL;
      CBRG_SoundStream* stream = CreateMusic(index);
      if (stream == nullptr) return E_FAIL;
      m_SlotB = {stream, index};
      // The old track goes when the running fade ends and this one moves up to slot A.
      m_StopPending = 0;
      m_CrossFading = 1;
      // Silenced before Play, so the track is not heard at full level before its fade begins.
      stream->Sound()->SetFade(0.0f, 0);
      stream->Sound()->SetVolume(m_MusicVolume);
      stream->Play(repeat, 0);
      StartStreamFade(stream, 0.0f, 1.0f, 2500);
      return S_OK;
    }
    // With both slots empty, the code below starts the new track at once and without a fade.
    ReleaseSlot(&m_SlotB);
    ReleaseSlot(&m_SlotA);
    m_CrossFading = m_StopPending = 0;
  }
  // Asking for the current track again does not restart it, unless it has stopped.
  if (index == m_SlotA.index && m_SlotA.stream != nullptr) {
    if (m_SlotA.stream->Sound()->IsPlaying() == 0) m_SlotA.stream->Play(repeat, 0);
    return S_OK;
  }
  if (m_Names.Table() == nullptr) return E_FAIL;
  if (m_SlotA.stream == nullptr) {
    CBRG_SoundStream* stream = CreateMusic(index);
    if (stream == nullptr) return E_FAIL;
    m_SlotA = {stream, index};
    stream->Sound()->SetVolume(m_MusicVolume);
    stream->Play(repeat, 0);
    m_CrossFading = m_StopPending = 0;
    return S_OK;
  }
  // Created before any state changes, so a failed load leaves the current track playing
  // undisturbed.
  CBRG_SoundStream* stream = CreateMusic(index);
  if (stream == nullptr) return E_FAIL;
  m_FadeStart = time;
  m_SlotB = {stream, index};
  m_CrossFading = 1;
  stream->Sound()->SetFade(0.0f, 0);
  stream->Sound()->SetVolume(m_MusicVolume);
  stream->Play(repeat, 0);
  StartStreamFade(stream, 0.0f, 1.0f, 2500);
  // The old track fades for 5000 ms, twice as long as the new one, and EndOfFade waits the same 5
  // seconds before releasing it.
  StartStreamFade(m_SlotA.stream, 1.0f, 0.0f, 5000);
  return S_OK;
}

void CBRG_AudioManager::StopMusic(float time) {
  if (m_MusicDisabled != 0 || m_SlotA.stream == nullptr) return;
  m_StopPending = 1;
  m_FadeStart = time;
  if (m_CrossFading != 0 && m_SlotB.stream != nullptr) {
    // Fades from the present level, so a track caught halfway through a cross-fade does not jump
    // in volume.
    StartStreamFade(m_SlotB.stream, m_SlotB.stream->Sound()->Fade(), 0.0f, 5000);
  }
  StartStreamFade(m_SlotA.stream, m_SlotA.stream->Sound()->Fade(), 0.0f, 5000);
}

void CBRG_AudioManager::EndOfFade(float time) {
  if (m_CrossFading == 0 && m_StopPending == 0) return;
  const float since = time - m_FadeStart;
  // A negative span means game time was reset during the fade; it counts as finished, since
  // waiting could otherwise last as long as the old time.
  if (since < 5.0f && since >= 0.0f) return;
  ReleaseSlot(&m_SlotA);
  m_SlotA = m_SlotB;
  // Emptied without a release, because the stream now belongs to slot A.
  m_SlotB = MusicSlot{};
  // After a stop during a cross-fade, the track that just moved up has faded out too and is
  // released as well.
  if (m_SlotA.stream != nullptr && m_StopPending != 0) ReleaseSlot(&m_SlotA);
  m_StopPending = m_CrossFading = 0;
}

int32_t CBRG_AudioManager::IsMusicPlaying() {
  // A running fade counts as playing, even while the music is on its way to silence.
  if (m_CrossFading != 0 || m_StopPending != 0) return 1;
  if (m_SlotA.stream != nullptr) return m_SlotA.stream->Sound()->IsPlaying();
  return 0;
}

int32_t CBRG_AudioManager::GetCurrentMusic() const {
  // During a cross-fade the incoming track is reported, not the one fading out.
  if (m_SlotB.stream != nullptr) return m_SlotB.index;
  if (m_SlotA.stream != nullptr) return m_SlotA.index;
  return -1;
}

// Changes the sounds in use now and keeps the value for later ones; a cached sound gets it when it
// is started again.
void CBRG_AudioManager::SetSoundVolume(int32_t volume) {
  m_SoundVolume = volume;
  for (CBRG_List* list : {&m_Playing, &m_Looping}) {
    for (CBRG_ListNode* n = list->First(); n != nullptr; n = n->m_pNext) {
      if (CBRG_Sound* sound = static_cast<SoundInstance*>(n)->Sound()) sound->SetVolume(volume);
    }
  }
}

void CBRG_AudioManager::SetMusicVolume(int32_t volume) {
  m_MusicVolume = volume;
  for (MusicSlot* slot : {&m_SlotA, &m_SlotB}) {
    if (slot->stream != nullptr && Failed(slot->stream->Sound()->SetVolume(volume))) {
      OutputDebugStringA("SOUND:: Failed to Set Music Volume!\n");
    }
  }
}

void CBRG_AudioManager::FadeSound(SoundInstance* instance, float from, float to, float seconds) {
  if (m_SoundDisabled != 0 || instance == nullptr) return;
  // Converts to milliseconds, so 1.5 seconds become 1500, and clamps first because casting an
  // out-of-range value to int32_t is undefined.
  const double ms = std::nearbyint(std::clamp(double(seconds) * 1000.0, double(INT32_MIN), double(INT32_MAX)));
  StartSoundFade(instance->Sound(), from, to, static_cast<int32_t>(ms));
}

// The second parameter is ignored: the fade runs from 0 to 1 whatever level is passed.
void CBRG_AudioManager::FadeInSound(SoundInstance* instance, float, float seconds) {
  FadeSound(instance, 0.0f, 1.0f, seconds);
}

// Runs from 1 to 0 and likewise ignores its second parameter, so a sound already at half level
// first jumps to full.
void CBRG_AudioManager::FadeOutSound(SoundInstance* instance, float, float seconds) {
  FadeSound(instance, 1.0f, 0.0f, seconds);
}

// A null instance, or one without a sound, counts as not playing.
int32_t CBRG_AudioManager::IsSoundPlaying(SoundInstance* instance) {
  CBRG_Sound* sound = instance != nullptr ? instance->Sound() : nullptr;
  return sound != nullptr ? sound->IsPlaying() : 0;
}

void CBRG_AudioManager::SetInstanceFade(SoundInstance* instance, float factor) {
  if (m_SoundDisabled != 0 || instance == nullptr || instance->Sound() == nullptr) return;
  instance->Sound()->SetFade(factor, 1);
}
