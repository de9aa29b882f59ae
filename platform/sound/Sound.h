// A DirectSound-8-shaped sound device over OpenAL Soft: a primary buffer (mixing format,
// listener gain), secondary buffers with volumes in hundredths of a decibel, 3D buffers and
// the listener with deferred settings, position notifications on streaming buffers, and
// EAX 2.0 environments as EFX reverb presets.
//
// Rules kept from DirectSound: buffers are never lost, Stop keeps the position, a finished
// one-shot buffer plays again from its start, 3D control needs a mono format, only 8/16-bit
// PCM mono or stereo, no empty buffers. A notifying buffer is our own ring fed to an OpenAL
// streaming source a little ahead of the play cursor; the device counts underruns.
//
// One device is open at a time in a process (OpenAL's current context is process-wide).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Sys.h"

namespace platform {

constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x8;
constexpr uint32_t DSBCAPS_CTRL3D = 0x10;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;

constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x2;
constexpr uint32_t DSBSTATUS_LOOPING = 0x4;
constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;

constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DS3D_IMMEDIATE = 0;
constexpr uint32_t DS3D_DEFERRED = 1;
constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr uint16_t WAVE_FORMAT_PCM = 1;

// 3D algorithms a buffer description may name; all of them mean plain panning here (no HRTF).
enum class Sound3DAlgorithm : int32_t { Default = 0, NoVirtualization = 1 };

// The in-memory format record (the 18-byte file layout is read field by field elsewhere).
struct WAVEFORMATEX {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

struct DSBUFFERDESC {
  uint32_t dwSize = 36;
  uint32_t dwFlags = 0;
  uint32_t dwBufferBytes = 0;
  const WAVEFORMATEX* lpwfxFormat = nullptr;
  Sound3DAlgorithm guid3DAlgorithm = Sound3DAlgorithm::Default;
};

struct D3DVECTOR {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct DS3DBUFFER {
  uint32_t dwSize = 64;
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  uint32_t dwInsideConeAngle = 360;
  uint32_t dwOutsideConeAngle = 360;
  D3DVECTOR vConeOrientation{0.0f, 0.0f, 1.0f};
  int32_t lConeOutsideVolume = 0;
  float flMinDistance = 1.0f;
  float flMaxDistance = 1e9f;
  uint32_t dwMode = 0;
};

struct DSBPOSITIONNOTIFY {
  uint32_t dwOffset = 0;
  Event* hEventNotify = nullptr;
};

// Hundredths of a decibel to a linear gain: 10^(v/2000); -10000 and below are silent.
float VolumeToGain(int32_t hundredthsDb);

class SoundDevice;

class SoundBuffer {
 public:
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // DSBSTATUS_* bits; never DSBSTATUS_BUFFERLOST.
  HRESULT GetStatus(uint32_t* status);
  // Buffers are never lost: succeeds at once.
  HRESULT Restore() { return S_OK; }
  HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags);
  // Keeps the position; Play goes on from there.
  HRESULT Stop();
  HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write);
  HRESULT SetCurrentPosition(uint32_t position);
  HRESULT SetVolume(int32_t hundredthsDb);
  // One or two regions of the buffer; Unlock publishes what was written.
  HRESULT Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2, uint32_t flags);
  HRESULT Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2);
  uint32_t Size() const { return static_cast<uint32_t>(m_Data.size()); }
  const WAVEFORMATEX& Format() const { return m_Format; }

  // Primary buffer: the mixing format (re-creates the mixer while no secondary buffer lives).
  HRESULT SetFormat(const WAVEFORMATEX* format);

  // 3D control (DSBCAPS_CTRL3D buffers); apply is DS3D_IMMEDIATE or DS3D_DEFERRED.
  bool Has3D() const { return m_3D; }
  HRESULT GetAllParameters(DS3DBUFFER* params);
  HRESULT SetAllParameters(const DS3DBUFFER* params, uint32_t apply);
  HRESULT SetPosition(float x, float y, float z, uint32_t apply);
  HRESULT SetMinDistance(float distance, uint32_t apply);
  HRESULT SetMaxDistance(float distance, uint32_t apply);

  // Position notifications (DSBCAPS_CTRLPOSITIONNOTIFY buffers, while stopped).
  HRESULT SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* notifies);

 private:
  friend class SoundDevice;
  friend class SoundListener;
  SoundBuffer(SoundDevice* device, const DSBUFFERDESC& desc);

  void Apply3D();
  void Upload();
  void FlushQueue();
  void Pump();
  bool Streaming() const { return (m_Flags & DSBCAPS_CTRLPOSITIONNOTIFY) != 0; }
  uint32_t PlayCursorLocked();
  uint32_t AlFormat() const;

  SoundDevice* m_pDevice;
  uint32_t m_Flags;
  WAVEFORMATEX m_Format;
  bool m_Primary;
  bool m_3D;
  std::vector<uint8_t> m_Data;
  uint32_t m_Source = 0;
  uint32_t m_Buffer = 0;  // static buffers
  bool m_Playing = false;  // streaming: Play called and not stopped
  bool m_Looping = false;
  DS3DBUFFER m_3DNow;
  DS3DBUFFER m_3DPending;
  bool m_3DDeferred = false;
  // Streaming ring.
  std::vector<DSBPOSITIONNOTIFY> m_Notifies;
  std::vector<uint32_t> m_FreeChunks;
  std::vector<uint32_t> m_QueuedSizes;
  uint32_t m_PlayCursor = 0;  // ring offset of the first queued chunk
  uint32_t m_FeedCursor = 0;  // ring offset of the next byte to queue
  bool m_FedToEnd = false;    // one-shot streaming buffer: everything is queued
};

class SoundListener {
 public:
  HRESULT SetRolloffFactor(float factor, uint32_t apply);
  // Applies every deferred listener and buffer setting.
  HRESULT CommitDeferredSettings();

 private:
  friend class SoundDevice;
  explicit SoundListener(SoundDevice* device) : m_pDevice(device) {}
  SoundDevice* m_pDevice;
};

class SoundDevice {
 public:
  // The default output device; nullptr when there is none or its service thread cannot start
  // (the caller carries on silent). `*reason`, when given, names a thread that cannot start.
  static std::unique_ptr<SoundDevice> Open(std::string* reason = nullptr);
  // A loopback device: nothing plays until RenderSamples mixes stereo float frames at `rate`.
  static std::unique_ptr<SoundDevice> OpenLoopback(uint32_t rate);
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  HRESULT SetCooperativeLevel(const void* window, uint32_t level);
  HRESULT CreateSoundBuffer(const DSBUFFERDESC& desc, std::unique_ptr<SoundBuffer>* out);
  // The listener of the primary buffer (DSBCAPS_CTRL3D primary buffers only).
  HRESULT QueryListener(SoundBuffer* primary, SoundListener** out);

  const char* DeviceName() const;
  // The device's ALC version (major, minor); 0.0 when it cannot tell.
  void Version(uint32_t* major, uint32_t* minor) const;
  uint32_t MixRate() const { return m_Rate; }
  bool IsLoopback() const { return m_Loopback; }
  // Loopback only: mixes `frames` stereo frames (interleaved floats), feeding streaming
  // buffers between small slices the way the service thread does on a real device.
  HRESULT RenderSamples(float* out, uint32_t frames);
  // Times a streaming buffer ran dry while playing.
  uint32_t Underruns() const { return m_Underruns.load(); }

  // EAX 2.0 environments 0..25 as EFX reverb presets on one auxiliary slot that every 3D
  // buffer sends to. False / DSERR_UNSUPPORTED without EFX.
  bool HasEnvironments() const { return m_Efx; }
  HRESULT SetEnvironment(uint32_t environment);

 private:
  friend class SoundBuffer;
  friend class SoundListener;
  SoundDevice() = default;
  bool CreateContext(uint32_t rate);
  void DestroyContext();
  void ServiceLoop();
  void PumpAll();
  void ApplyListener();

  void* m_pAlcDevice = nullptr;
  void* m_pContext = nullptr;
  bool m_Loopback = false;
  uint32_t m_Rate = 0;
  std::recursive_mutex m_Mutex;
  std::vector<SoundBuffer*> m_Buffers;
  SoundBuffer* m_pPrimary = nullptr;
  std::unique_ptr<SoundListener> m_pListener;
  float m_Rolloff = 1.0f;
  float m_RolloffPending = 1.0f;
  bool m_RolloffDeferred = false;
  int32_t m_PrimaryVolume = 0;
  std::atomic<uint32_t> m_Underruns{0};
  bool m_Efx = false;
  uint32_t m_Slot = 0;
  uint32_t m_Effect = 0;
  std::thread m_Service;
  std::atomic<bool> m_StopService{false};
  Event m_ServiceWake;
};

}  // namespace platform
