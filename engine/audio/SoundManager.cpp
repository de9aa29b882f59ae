// The sound device layer, sound buffers and streams.
#include "engine/audio/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <system_error>

#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "foundation/Tokens.h"

using namespace platform;

namespace {

// 8-bit PCM is unsigned with its midpoint at 0x80, while wider samples are signed and rest at 0.
// Filling 8-bit data with zeros would give a full negative swing instead of silence.
uint8_t SilenceOf(const CBRG_SoundFile* file) {
  return file->Format() != nullptr && file->Format()->wBitsPerSample == 8 ? 0x80 : 0;
}

// Fills `length` bytes from the file; with repeat the file restarts at its end. A pass that
// yields nothing ends the data. A failing read leaves silence from where it failed and gives
// false without ending the data: the next segment reads on.
bool ReadInto(CBRG_SoundFile* file, uint8_t* out, uint32_t length, int32_t repeat, bool* endOfData) {
  // The first read goes on from the file's current position. Only when it comes up short does the
  // loop rewind and append, so a 300-byte sound repeated into 1000 bytes is laid down as 300, 300,
  // 300 and 100.
  uint32_t got = 0;
  if (Failed(file->Read(out, length, &got))) {
    std::memset(out, SilenceOf(file), length);
    return false;
  }
  got = std::min(got, length);
  while (got < length) {
    if (repeat == 0) {
      *endOfData = true;
      break;
    }
    uint32_t more = 0;
    if (Failed(file->ResetFile()) || Failed(file->Read(out + got, length - got, &more))) {
      std::memset(out + got, SilenceOf(file), length - got);
      return false;
    }
    // An empty pass right after a rewind means the file has no data at all. Without this exit the
    // loop would never end.
    if (more == 0) {
      *endOfData = true;
      break;
    }
    got += std::min(more, length - got);
  }
  // What the data did not fill becomes silence, so old contents of the buffer are not heard after
  // the end of the sound.
  if (got < length) std::memset(out + got, SilenceOf(file), length - got);
  return true;
}

}  // namespace

// ---- Sound ----------------------------------------------------------------------------

CBRG_Sound::~CBRG_Sound() {
  // The buffer goes first, then the use of the file is handed back to the layer. A stream clears
  // m_pFile beforehand, as its file is not counted by the layer.
  m_pBuffer.reset();
  if (m_pLayer != nullptr && m_pFile != nullptr) m_pLayer->ReleaseSoundFile(m_pFile);
}

HRESULT CBRG_Sound::CreateBuffer(CBRG_SoundFile* file, uint32_t flags, uint32_t bytes) {
  // Stored before any check, so that even after a failure here the destructor gives back the file
  // use that GetSoundFile counted.
  m_pFile = file;
  if (file == nullptr || file->Format() == nullptr || m_pLayer == nullptr || m_pLayer->m_pDevice == nullptr) {
    return E_FAIL;
  }
  // Zero bytes means a buffer for the whole sound; a stream passes the size of its ring instead.
  m_BufferSize = bytes != 0 ? bytes : file->m_DataSize;
  DSBUFFERDESC desc;
  desc.dwFlags = flags | DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = m_BufferSize;
  desc.lpwfxFormat = file->Format();
  desc.guid3DAlgorithm =
      (flags & DSBCAPS_CTRL3D) != 0 ? Sound3DAlgorithm::NoVirtualization : Sound3DAlgorithm::Default;
  if (Failed(m_pLayer->m_pDevice->CreateSoundBuffer(desc, &m_pBuffer))) return E_FAIL;
  if ((flags & DSBCAPS_CTRL3D) != 0) {
    DS3DBUFFER params;
    if (Failed(m_pBuffer->GetAllParameters(&params)) || Failed(m_pBuffer->SetAllParameters(&params, DS3D_IMMEDIATE))) {
      return E_FAIL;
    }
  }
  return S_OK;
}

// Rewinds the file and fills the entire buffer from its start. A sound shorter than the buffer is
// followed by silence, or by itself again with `repeat`. The buffer is unlocked whether or not the
// read worked.
HRESULT CBRG_Sound::FillBuffer(int32_t repeat) {
  if (m_pBuffer == nullptr) return CO_E_NOTINITIALIZED;
  if (Failed(RestoreBuffer(nullptr)) || m_pFile == nullptr) return E_FAIL;
  void* p = nullptr;
  uint32_t n = 0;
  if (Failed(m_pBuffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) return E_FAIL;
  bool end = false;
  const bool ok = Succeeded(m_pFile->ResetFile()) && ReadInto(m_pFile, static_cast<uint8_t*>(p), n, repeat, &end);
  m_pBuffer->Unlock(p, n, nullptr, 0);
  return ok ? S_OK : E_FAIL;
}

// Recovers a buffer whose memory the device has lost, trying every 10 ms for as long as it is
// still reported lost. `restored` becomes 1 only when a restore took place, and the caller must
// then refill the buffer, as its contents are gone.
HRESULT CBRG_Sound::RestoreBuffer(int32_t* restored) {
  if (restored != nullptr) *restored = 0;
  if (m_pBuffer == nullptr) return CO_E_NOTINITIALIZED;
  uint32_t status = 0;
  if (Failed(m_pBuffer->GetStatus(&status))) return E_FAIL;
  // 1 is a success code, so Failed() is false for it: there was nothing to restore.
  if ((status & DSBSTATUS_BUFFERLOST) == 0) return 1;
  HRESULT hr;
  while ((hr = m_pBuffer->Restore()) == DSERR_BUFFERLOST) platform::Sleep(10);
  if (Failed(hr)) return E_FAIL;
  if (restored != nullptr) *restored = 1;
  return S_OK;
}

HRESULT CBRG_Sound::Play(int32_t looping, uint32_t priority) {
  if (m_pBuffer == nullptr) return CO_E_NOTINITIALIZED;
  int32_t restored = 0;
  if (Failed(RestoreBuffer(&restored))) return E_FAIL;
  if (restored != 0 && Failed(FillBuffer(0))) return E_FAIL;
  return Failed(m_pBuffer->Play(0, priority, looping != 0 ? DSBPLAY_LOOPING : 0)) ? E_FAIL : S_OK;
}

// Stopping leaves the play position where the device puts it; nothing here rewinds the buffer or
// the file.
HRESULT CBRG_Sound::Stop() { return m_pBuffer != nullptr ? m_pBuffer->Stop() : CO_E_NOTINITIALIZED; }

int32_t CBRG_Sound::IsPlaying() {
  uint32_t status = 0;
  if (m_pBuffer == nullptr || Failed(m_pBuffer->GetStatus(&status))) return 0;
  return (status & DSBSTATUS_PLAYING) != 0 ? 1 : 0;
}

// Scales the distance between the volume and the floor of -10000, in hundredths of a decibel, by
// the fade. Volume -2000 at fade 0.5 cuts 0.5 * 8000 = 4000 and gives -6000; fade 1 cuts nothing
// and fade 0 lands on -10000. The clamp holds fades outside 0 to 1 within the device's range.
int32_t CBRG_Sound::EffectiveVolume(int32_t volume, float fade) {
  const double cut = std::trunc((1.0 - static_cast<double>(fade)) * (static_cast<double>(volume) + 10000.0));
  const double v = std::clamp(static_cast<double>(volume) - cut, -10000.0, 0.0);
  return static_cast<int32_t>(v);
}

// Volume and fade are set from the main thread and the update thread: both under the lock.
HRESULT CBRG_Sound::SetVolume(int32_t volume) {
  std::lock_guard<CriticalSection> lock(m_pLayer->m_Lock);
  // The volume is remembered even when there is no buffer, and without the fade mixed in, so each
  // fade step can start from the unfaded value.
  m_Volume = volume;
  if (m_pBuffer == nullptr) return E_FAIL;
  return m_pBuffer->SetVolume(EffectiveVolume(volume, m_Fade));
}

void CBRG_Sound::SetFade(float factor, int32_t apply) {
  std::lock_guard<CriticalSection> lock(m_pLayer->m_Lock);
  m_Fade = factor;
  // SetVolume takes the same lock again, so the lock has to be re-entrant. With `apply` 0 the
  // factor is only stored and is heard at the next SetVolume.
  if (apply != 0) SetVolume(m_Volume);
}

float CBRG_Sound::Fade() {
  std::lock_guard<CriticalSection> lock(m_pLayer->m_Lock);
  return m_Fade;
}

// ---- Stream ---------------------------------------------------------------------------

CBRG_SoundStream::~CBRG_SoundStream() { Shutdown(); }

// Sizes the ring for about three seconds of sound: 44100 Hz 16-bit stereo is 176400 bytes a
// second, so 529200 bytes before rounding, split over kSegments. Segments are rounded down to
// whole blocks so that no sample frame straddles two refills. A ring over the limit gives size 0,
// which Create refuses.
void CBRG_SoundStream::Geometry(const WAVEFORMATEX& format, uint32_t* segment, uint32_t* bufferSize) {
  uint64_t s = static_cast<uint64_t>(format.nBlockAlign) * format.nSamplesPerSec * 3 / kSegments;
  if (format.nBlockAlign != 0) s -= s % format.nBlockAlign;
  if (s * kSegments > 0x0FFFFFFFu) s = 0;
  *segment = static_cast<uint32_t>(s);
  *bufferSize = static_cast<uint32_t>(s * kSegments);
}

// Builds the stream in dependency order: file, sound, buffer, event, notifications, then the
// thread that waits on the event. The stream takes ownership of the file, and any failure after
// that tears everything down through Shutdown.
HRESULT CBRG_SoundStream::Create(std::unique_ptr<CBRG_SoundFile> file, uint32_t flags, CBRG_SoundManager* layer) {
  if (file == nullptr || file->Format() == nullptr || layer == nullptr) return E_FAIL;
  uint32_t segment = 0, size = 0;
  Geometry(*file->Format(), &segment, &size);
  Shutdown();
  if (segment == 0) return E_FAIL;
  m_pFile = std::move(file);
  m_pSound = std::make_unique<CBRG_Sound>(layer);
  const uint32_t streamFlags = flags | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_LOCSOFTWARE;
  auto fail = [&] {
    Shutdown();
    return E_FAIL;
  };
  if (Failed(m_pSound->CreateBuffer(m_pFile.get(), streamFlags, size))) return fail();
  m_pSound->FillBuffer(0);
  m_pEvent = std::make_unique<Event>(false, false);
  DSBPOSITIONNOTIFY notes[kSegments];
  // Each mark sits on the last byte of a segment: with segments of 1000 bytes they are 999, 1999
  // and so on. All marks signal the same event, so a wake-up says that some segment was passed but
  // not which.
  for (uint32_t k = 0; k < kSegments; ++k) notes[k] = {(k + 1) * segment - 1, m_pEvent.get()};
  if (Failed(m_pSound->Buffer()->SetNotificationPositions(kSegments, notes))) return fail();
  m_SegmentSize = segment;
  if (layer->StartThreads()) {
    // Must be cleared before the thread starts, or its first NotifyStep could end the loop at
    // once.
    m_StopRequest = false;
    const bool started = layer->StartThread(&m_Thread, [this] {
      while (NotifyStep(INFINITE)) {
      }
    }, "sound stream notification");
    if (!started) return fail();
  }
  return S_OK;
}

// One turn of the notification loop: waits for a segment mark, then refills. The stop request is
// tested after the wait, because Shutdown sets the event just to wake the thread, and no refill
// should follow. A timeout returns true, so polling callers can go on.
bool CBRG_SoundStream::NotifyStep(uint32_t waitMs) {
  if (m_pEvent == nullptr) return false;
  const bool woke = m_pEvent->Wait(waitMs);
  if (m_StopRequest.load()) return false;
  if (woke) Refill();
  return true;
}

// Overwrites the segment that has just been played, then works out how far playback has come.
// m_WriteOffset starts at 0 and moves one segment per call, so it trails the play cursor around
// the ring. The lock keeps it apart from Reset and Shutdown on other threads.
HRESULT CBRG_SoundStream::Refill() {
  std::lock_guard<std::mutex> guard(m_RefillLock);
  if (m_pSound == nullptr || m_pSound->Buffer() == nullptr || m_pFile == nullptr) return CO_E_NOTINITIALIZED;
  SoundBuffer* buffer = m_pSound->Buffer();
  uint32_t status = 0;
  // A wake-up for a stopped buffer is ignored and counts as success, so no data is consumed from
  // the file while nothing plays.
  if (Failed(buffer->GetStatus(&status)) || (status & DSBSTATUS_PLAYING) == 0) return S_OK;
  ++m_NotificationCount;
  int32_t restored = 0;
  if (Failed(m_pSound->RestoreBuffer(&restored))) return E_FAIL;
  if (restored != 0) return m_pSound->FillBuffer(0);
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (Failed(buffer->Lock(m_WriteOffset, m_SegmentSize, &p1, &n1, &p2, &n2, 0))) return E_FAIL;
  // The ring is a whole number of segments and the offset moves by whole segments, so a locked
  // range does not wrap. A second part would mean that rule is broken.
  if (p2 != nullptr) {
    buffer->Unlock(p1, n1, p2, n2);
    return E_UNEXPECTED;
  }
  HRESULT hr = S_OK;
  // Once the data has ended, the ring is fed silence so that the last real segments can play out
  // without older sound being repeated.
  if (m_EndOfData != 0) {
    std::memset(p1, SilenceOf(m_pFile.get()), n1);
  } else {
    bool end = false;
    if (!ReadInto(m_pFile.get(), static_cast<uint8_t*>(p1), n1, m_Repeat, &end)) hr = E_FAIL;
    if (end) m_EndOfData = 1;
  }
  buffer->Unlock(p1, n1, p2, n2);
  uint32_t cursor = 0;
  if (Failed(buffer->GetCurrentPosition(&cursor, nullptr))) return E_FAIL;
  // The ring may have wrapped since the last call: with 8000 bytes, the last position 7000 and the
  // cursor at 1000, 8000 - 7000 + 1000 = 2000 bytes were played.
  const uint32_t played =
      cursor >= m_LastPosition ? cursor - m_LastPosition : m_pSound->m_BufferSize - m_LastPosition + cursor;
  m_LastPosition = cursor;
  m_PlayedTotal += played;
  // Reaching the end of the file is not enough to stop, since what was read last is still waiting
  // in the ring. Playback stops once the bytes played also cover the sound's data size.
  if (m_EndOfData != 0 && m_PlayedTotal >= m_pFile->m_DataSize) buffer->Stop();
  m_WriteOffset = (m_WriteOffset + n1) % m_pSound->m_BufferSize;
  return hr;
}

// Returns the stream to its first sample: counters to zero, the ring filled from the start of the
// file, the cursor at 0. The file is left just after the filled part, which is where Refill reads
// on.
HRESULT CBRG_SoundStream::Reset() {
  std::lock_guard<std::mutex> guard(m_RefillLock);
  if (m_pSound == nullptr || m_pSound->Buffer() == nullptr || m_pFile == nullptr) return CO_E_NOTINITIALIZED;
  m_LastPosition = m_PlayedTotal = m_WriteOffset = m_NotificationCount = 0;
  m_EndOfData = 0;
  if (Failed(m_pSound->RestoreBuffer(nullptr)) || Failed(m_pSound->FillBuffer(0))) return E_FAIL;
  return m_pSound->Buffer()->SetCurrentPosition(0);
}

HRESULT CBRG_SoundStream::Play(int32_t repeat, uint32_t priority) {
  if (m_pSound == nullptr || m_pSound->Buffer() == nullptr || m_pFile == nullptr) return CO_E_NOTINITIALIZED;
  // m_Repeat is used by Refill at the end of the file. It is separate from the looping flag below,
  // which is set for each stream because the ring itself has to go round.
  m_Repeat = repeat;
  if (Failed(Reset())) return E_FAIL;
  return m_pSound->Play(1, priority);
}

// Ends the thread before anything it uses is released: the flag first, then the event to wake it,
// then the join. The join comes before taking m_RefillLock, because the thread may need that lock
// to finish a refill. Calling this on an empty stream is harmless, which Create and the destructor
// rely on.
void CBRG_SoundStream::Shutdown() {
  if (m_Thread.joinable()) {
    m_StopRequest = true;
    m_pEvent->Set();
    m_Thread.join();
  }
  m_StopRequest = false;
  std::lock_guard<std::mutex> guard(m_RefillLock);
  if (m_pSound != nullptr) {
    m_pSound->m_pFile = nullptr;  // the stream's own file, not a cached one
    m_pSound.reset();
  }
  m_pFile.reset();
  m_pEvent.reset();
  m_LastPosition = m_PlayedTotal = m_SegmentSize = m_WriteOffset = 0;
  m_EndOfData = m_Repeat = 0;
}

// ---- Layer ----------------------------------------------------------------------------

CBRG_SoundManager::CBRG_SoundManager() {
  // The two file lists only track files that the manager deletes itself, so a file can move
  // between them as its use count changes without being destroyed.
  m_InUseFiles.SetOwns(false);
  m_IdleFiles.SetOwns(false);
  m_DeviceOpener = [this] {
    std::string reason;
    std::unique_ptr<SoundDevice> device = SoundDevice::Open(&reason);
    if (device == nullptr && !reason.empty()) Print("ERROR: The sound device cannot open: %s\n", reason.c_str());
    return device;
  };
}

CBRG_SoundManager::~CBRG_SoundManager() { Shutdown(); }

// Opens the device and sets it up in order: cooperative level, primary buffer and its format, then
// the listener, which comes from the final primary buffer. Any earlier device is shut down first,
// and a failing step undoes the ones before it.
HRESULT CBRG_SoundManager::Init(const void* window, uint32_t level, uint32_t channels, uint32_t rate, uint32_t bits,
                                uint32_t eaxProbe) {
  Shutdown();
  const uint32_t settings[6] = {0, level, channels, rate, bits, eaxProbe};
  std::copy(settings, settings + 6, m_Settings);
  m_pDevice = m_DeviceOpener ? m_DeviceOpener() : nullptr;
  auto fail = [&] {
    Shutdown();
    return E_FAIL;
  };
  if (m_pDevice == nullptr) return fail();
  if (Failed(m_pDevice->SetCooperativeLevel(window, level))) return fail();
  if (Failed(SetPrimaryBufferFormat(channels, rate, bits))) return fail();
  if (Failed(m_pDevice->QueryListener(m_pPrimary.get(), &m_pListener))) return fail();
  // The EAX probe: EFX stands in for the property set.
  if (eaxProbe != 0) m_EaxSupported = m_pDevice->HasEnvironments();
  if (m_StartThreads) {
    {
      // m_Run has to be 1 before the thread starts, as UpdateThreadProc returns on the first pass
      // that finds it 0.
      std::lock_guard<CriticalSection> lock(m_Lock);
      m_Run = 1;
    }
    if (!StartThread(&m_UpdateThread, [this] { UpdateThreadProc(); }, "sound update")) return fail();
  }
  return S_OK;
}

bool CBRG_SoundManager::StartThread(std::thread* thread, std::function<void()> body, const char* name) {
  std::string reason;
  if (platform::StartThread(thread, std::move(body), name, &reason)) return true;
  Print("ERROR: The %s thread cannot start (%s)\n", name, reason.c_str());
  return false;
}

void CBRG_SoundManager::Print(const char* format, ...) {
  if (m_pLog == nullptr) return;
  va_list args;
  va_start(args, format);
  m_pLog->PrintV(format, args);
  va_end(args);
}

// Tears down in dependency order: update thread, fades, sounds and streams, files, then the
// buffers and the device. Fades point at sounds and streams, and sounds hand their files back to
// the idle list, so neither pair can be swapped. It also runs on a manager that was not fully
// started.
void CBRG_SoundManager::Shutdown() {
  if (m_UpdateThread.joinable()) {
    {
      std::lock_guard<CriticalSection> lock(m_Lock);
      m_Run = 0;
    }
    // Joined without holding m_Lock, since the thread needs that lock to see m_Run at 0; waiting
    // while holding it would deadlock.
    m_UpdateThread.join();
  }
  m_Run = 0;
  {
    std::lock_guard<CriticalSection> lock(m_Lock);
    m_Fades.Clear();
  }
  m_Sounds.Clear();
  m_Streams.Clear();
  // The table only borrows its pointers, so the buckets are emptied here and the files are deleted
  // from the two lists below.
  for (auto& bucket : m_Table) bucket.clear();
  m_FileCount = 0;
  for (CBRG_List* list : {&m_InUseFiles, &m_IdleFiles}) {
    while (list->First() != nullptr) {
      auto* file = static_cast<CBRG_SoundFile*>(list->First());
      list->Remove(file);
      delete file;
    }
  }
  m_EaxSupported = false;
  m_pListener = nullptr;
  m_pPrimary.reset();
  m_pDevice.reset();
  m_LastFadeTick = 0;
}

// Sets the format on a plain primary buffer, then replaces that buffer with one that has 3D
// control, from which Init takes the listener.
HRESULT CBRG_SoundManager::SetPrimaryBufferFormat(uint32_t channels, uint32_t rate, uint32_t bits) {
  if (m_pDevice == nullptr) return CO_E_NOTINITIALIZED;
  DSBUFFERDESC desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  if (m_pPrimary == nullptr && Failed(m_pDevice->CreateSoundBuffer(desc, &m_pPrimary))) return E_FAIL;
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<uint16_t>(channels);
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = static_cast<uint16_t>(bits);
  // 16-bit stereo gives 2 * (16 / 8) = 4 bytes per block.
  f.nBlockAlign = static_cast<uint16_t>(channels * (bits / 8));
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  if (Failed(m_pPrimary->SetFormat(&f))) return E_FAIL;
  // The listener belongs to the primary buffer released on the next line, so the pointer is
  // dropped with it and must be queried again.
  m_pListener = nullptr;
  m_pPrimary.reset();
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
  return Failed(m_pDevice->CreateSoundBuffer(desc, &m_pPrimary)) ? E_FAIL : S_OK;
}

HRESULT CBRG_SoundManager::SetPrimaryVolume(int32_t volume) {
  if (m_pPrimary == nullptr) return CO_E_NOTINITIALIZED;
  return m_pPrimary->SetVolume(volume);
}

HRESULT CBRG_SoundManager::SetRolloffFactor(float factor, uint32_t apply) {
  if (m_pListener == nullptr) return CO_E_NOTINITIALIZED;
  return m_pListener->SetRolloffFactor(factor, apply);
}

void CBRG_SoundManager::CommitListener() {
  if (m_pListener != nullptr) m_pListener->CommitDeferredSettings();
}

// Returns the cached file for a name, ignoring case, or loads and decodes it. Each successful call
// adds one use, which must be given back through ReleaseSoundFile. A null or empty name, a missing
// file or a failed decode gives null and leaves the table unchanged.
CBRG_SoundFile* CBRG_SoundManager::GetSoundFile(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  const uint32_t hash = HashStringNoCase(name);
  // Masking picks a bucket only if kBuckets is a power of two. Different names can share a bucket
  // or even a hash, so the name is compared as well.
  for (CBRG_SoundFile* file : m_Table[hash & (kBuckets - 1)]) {
    if (file->m_NameHash == hash && StrCompareNoCase(file->m_szName, name) == 0) {
      // An idle file has no users but is still decoded; taking it back into use saves loading it
      // again and keeps it from being evicted.
      if (file->m_UseCount == 0) {
        m_IdleFiles.Remove(file);
        m_InUseFiles.PushBack(file);
      }
      ++file->m_UseCount;
      return file;
    }
  }
  if (m_pFileSystem == nullptr) return nullptr;
  uint8_t* image = nullptr;
  uint32_t size = 0;
  if (Failed(m_pFileSystem->LoadFile(name, &image, &size, 0))) return nullptr;
  std::unique_ptr<CBRG_SoundFile> file = MakeSoundFile(name);
  StrCopy(file->m_szName, sizeof(file->m_szName), name);
  const HRESULT hr = file->OpenFromImage(image, size, 0);
  // The image can be freed at once, whatever the result, because OpenFromImage keeps only decoded
  // data of its own.
  m_pFileSystem->FreeFile(image);
  if (Failed(hr)) return nullptr;
  file->m_NameHash = hash;
  file->m_UseCount = 1;
  m_Table[hash & (kBuckets - 1)].push_back(file.get());
  ++m_FileCount;
  m_InUseFiles.PushBack(file.get());
  return file.release();
}

// Removes the file from its bucket before deleting it, so that GetSoundFile cannot find a dangling
// pointer. The caller has already taken it off its list.
void CBRG_SoundManager::DestroyFile(CBRG_SoundFile* file) {
  auto& bucket = m_Table[file->m_NameHash & (kBuckets - 1)];
  const auto it = std::find(bucket.begin(), bucket.end(), file);
  if (it != bucket.end()) {
    bucket.erase(it);
    --m_FileCount;
  }
  delete file;
}

// The last release does not delete the file but parks it at the back of the idle list. When that
// list grows past kMaxIdleFiles, the front entry, idle the longest, is destroyed.
void CBRG_SoundManager::ReleaseSoundFile(CBRG_SoundFile* file) {
  if (file == nullptr || file->m_UseCount <= 0) return;
  if (--file->m_UseCount > 0) return;
  m_InUseFiles.Remove(file);
  m_IdleFiles.PushBack(file);
  if (m_IdleFiles.Count() > kMaxIdleFiles) {
    auto* oldest = static_cast<CBRG_SoundFile*>(m_IdleFiles.First());
    m_IdleFiles.Remove(oldest);
    DestroyFile(oldest);
  }
}

// Takes a use of the cached file, gives it a buffer of its own and fills it. Several sounds can
// share one file this way, each playing independently.
CBRG_Sound* CBRG_SoundManager::CreateSound(const char* name, uint32_t flags, uint32_t) {
  if (name == nullptr || name[0] == '\0' || m_pDevice == nullptr) return nullptr;
  CBRG_SoundFile* file = GetSoundFile(name);
  if (file == nullptr) return nullptr;
  auto sound = std::make_unique<CBRG_Sound>(this);
  if (Failed(sound->CreateBuffer(file, flags, 0))) return nullptr;  // the destructor drops the file use
  sound->FillBuffer(0);
  m_Sounds.PushBack(sound.get());
  return sound.release();
}

// The fade is removed first, under the same lock that UpdateFades takes, so the update thread
// cannot step a fade whose sound is gone.
void CBRG_SoundManager::ReleaseSound(CBRG_Sound* sound) {
  if (sound == nullptr) return;
  std::lock_guard<CriticalSection> lock(m_Lock);
  m_Fades.Remove(FindFade(sound));
  m_Sounds.Remove(sound);
}

// Opens the file by its path, so that it is decoded piece by piece as it plays and is not shared
// through the file table. The lock is taken only to add the finished stream to the list.
CBRG_SoundStream* CBRG_SoundManager::CreateStream(const char* name, uint32_t flags) {
  if (name == nullptr || name[0] == '\0' || m_pFileSystem == nullptr || m_pDevice == nullptr) return nullptr;
  char path[1024];
  uint32_t size = 0;
  if (Failed(m_pFileSystem->FindFile(name, path, sizeof(path), &size))) return nullptr;
  std::unique_ptr<CBRG_SoundFile> file = MakeSoundFile(name);
  if (Failed(file->Open(path, 0))) return nullptr;
  auto stream = std::make_unique<CBRG_SoundStream>();
  if (Failed(stream->Create(std::move(file), flags, this))) return nullptr;
  std::lock_guard<CriticalSection> lock(m_Lock);
  m_Streams.PushBack(stream.get());
  return stream.release();
}

void CBRG_SoundManager::ReleaseStream(CBRG_SoundStream* stream) {
  if (stream == nullptr) return;
  {
    std::lock_guard<CriticalSection> lock(m_Lock);
    while (SoundFade* fade = FindFade(stream)) m_Fades.Remove(fade);
  }
  // Its thread is waited for outside the lock; no fade can reach it any more.
  stream->Shutdown();
  std::lock_guard<CriticalSection> lock(m_Lock);
  m_Streams.Remove(stream);
}

SoundFade* CBRG_SoundManager::FindFade(const void* target) {
  for (CBRG_ListNode* n = m_Fades.First(); n != nullptr; n = n->m_pNext) {
    auto* fade = static_cast<SoundFade*>(n);
    if (fade->sound == target || fade->stream == target) return fade;
  }
  return nullptr;
}

// A target has at most one fade: a new request overwrites the running one, starting from the given
// `from` and not from the current factor. For a stream the fade keeps the stream itself, and its
// sound is looked up at each step.
void CBRG_SoundManager::StartFade(CBRG_Sound* sound, CBRG_SoundStream* stream, float from, float to, int32_t ms) {
  std::lock_guard<CriticalSection> lock(m_Lock);
  const void* target = sound != nullptr ? static_cast<const void*>(sound) : stream;
  SoundFade* fade = FindFade(target);
  CBRG_Sound* s = sound != nullptr ? sound : stream->Sound();
  if (ms <= 0) {
    // No time to fade over: the target at once.
    m_Fades.Remove(fade);
    if (s != nullptr) s->SetFade(to, 1);
    return;
  }
  if (fade == nullptr) {
    fade = new SoundFade();
    m_Fades.PushBack(fade);
  }
  fade->duration = static_cast<uint32_t>(ms);
  fade->from = from;
  fade->to = to;
  fade->sound = sound;
  fade->stream = stream;
  fade->start = GetTickCount();
  fade->rate = 1.0f / static_cast<float>(ms);
}

void CBRG_SoundManager::StartSoundFade(CBRG_Sound* sound, float from, float to, int32_t ms) {
  if (sound != nullptr) StartFade(sound, nullptr, from, to, ms);
}

void CBRG_SoundManager::StartStreamFade(CBRG_SoundStream* stream, float from, float to, int32_t ms) {
  if (stream != nullptr) StartFade(nullptr, stream, from, to, ms);
}

void CBRG_SoundManager::UpdateFades() { UpdateFades(GetTickCount()); }

// Moves each fade on by the clock, at most once per kFadeStepMs however often it is called.
// Unsigned subtraction keeps the interval right when the tick count wraps.
void CBRG_SoundManager::UpdateFades(uint32_t now) {
  std::lock_guard<CriticalSection> lock(m_Lock);
  if (now - m_LastFadeTick <= kFadeStepMs) return;
  for (CBRG_ListNode* n = m_Fades.First(); n != nullptr;) {
    auto* fade = static_cast<SoundFade*>(n);
    // The next node is taken first, because a finished fade is removed at the end of this pass.
    n = n->m_pNext;
    // A fade can start after `now` was read. With start 1010 and now 1000 the unsigned difference
    // would be about 4.29 billion and end the fade at once, so the start is pulled back to `now`.
    if (static_cast<int32_t>(fade->start - now) > 0) fade->start = now;
    const uint32_t elapsed = now - fade->start;
    const bool done = elapsed >= fade->duration;
    // The last step lands on the target exactly.
    const float factor = done ? fade->to : fade->from + (fade->to - fade->from) * fade->rate * static_cast<float>(elapsed);
    CBRG_Sound* target = fade->sound != nullptr ? fade->sound : fade->stream->Sound();
    if (target != nullptr) {
      // Stored directly, then SetVolume is called with the unchanged base volume so that the
      // device receives the two combined.
      target->m_Fade = factor;
      target->SetVolume(target->m_Volume);
    }
    if (done) m_Fades.Remove(fade);
  }
  m_LastFadeTick = now;
}

// Steps the fades and tests m_Run under one hold of the lock, which UpdateFades takes again. The
// sleep is outside it, leaving other threads room to take the lock.
void CBRG_SoundManager::UpdateThreadProc() {
  for (;;) {
    {
      std::lock_guard<CriticalSection> lock(m_Lock);
      UpdateFades();
      if (m_Run == 0) return;
    }
    platform::Sleep(5);
  }
}

uint32_t CBRG_SoundManager::FadeCount() {
  std::lock_guard<CriticalSection> lock(m_Lock);
  return m_Fades.Count();
}

uint32_t CBRG_SoundManager::StreamCount() {
  std::lock_guard<CriticalSection> lock(m_Lock);
  return m_Streams.Count();
}

// Gives each stream one turn of its notification loop without waiting, so streams can be refilled
// from the calling thread when they have no threads of their own.
void CBRG_SoundManager::StepStreamThreads() {
  std::lock_guard<CriticalSection> lock(m_Lock);
  for (CBRG_ListNode* n = m_Streams.First(); n != nullptr; n = n->m_pNext) static_cast<CBRG_SoundStream*>(n)->NotifyStep(0);
}
