// The sound device over OpenAL Soft.
#include "platform/sound/Sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

// Plays DirectSound-style buffers through OpenAL Soft, either to the default output or into caller
// memory through a loopback device. SoundDevice owns the context and lists its secondary
// SoundBuffers, which callers own and which unlist themselves when destroyed. Writers fill a
// buffer's m_Data between Lock and Unlock; static buffers are then copied whole into one AL
// buffer, while streaming ones are fed in chunks by Pump, driven by the service thread, by
// RenderSamples or by calls that need a fresh cursor. The device's recursive mutex guards this
// shared state, and positions and rolloff can be held back until CommitDeferredSettings.
LPALCLOOPBACKOPENDEVICESOFT g_alcLoopbackOpenDevice = nullptr;
LPALCRENDERSAMPLESSOFT g_alcRenderSamples = nullptr;

LPALGENEFFECTS g_alGenEffects = nullptr;
LPALDELETEEFFECTS g_alDeleteEffects = nullptr;
LPALEFFECTI g_alEffecti = nullptr;
LPALEFFECTF g_alEffectf = nullptr;
LPALEFFECTFV g_alEffectfv = nullptr;
LPALGENAUXILIARYEFFECTSLOTS g_alGenAuxiliaryEffectSlots = nullptr;
LPALDELETEAUXILIARYEFFECTSLOTS g_alDeleteAuxiliaryEffectSlots = nullptr;
LPALAUXILIARYEFFECTSLOTI g_alAuxiliaryEffectSloti = nullptr;

// Stores an entry point and reports whether it was found, so that CreateContext can chain the
// loads with && and leave effects off as soon as one is missing.
template <class F>
bool LoadAl(F* f, const char* name) {
  *f = reinterpret_cast<F>(alGetProcAddress(name));
  return *f != nullptr;
}

constexpr uint32_t kSliceFrames = 256;   // loopback mixing slice between feeds
// Eight chunks of 1/40 s keep about 0.2 s queued. The 5 ms service period is much shorter than one
// 25 ms chunk, so a played chunk is normally refilled long before the queue runs dry.
constexpr uint32_t kQueueChunks = 8;     // streaming chunks queued ahead of the play cursor
constexpr uint32_t kChunkDivisor = 40;   // a chunk is 1/40 s of sound
constexpr uint32_t kServiceMs = 5;       // feeding period of the service thread

// The 26 EAX 2.0 environments in their order.
const EFXEAXREVERBPROPERTIES kEnvironments[26] = {
    EFX_REVERB_PRESET_GENERIC,       EFX_REVERB_PRESET_PADDEDCELL,  EFX_REVERB_PRESET_ROOM,
    EFX_REVERB_PRESET_BATHROOM,      EFX_REVERB_PRESET_LIVINGROOM,  EFX_REVERB_PRESET_STONEROOM,
    EFX_REVERB_PRESET_AUDITORIUM,    EFX_REVERB_PRESET_CONCERTHALL, EFX_REVERB_PRESET_CAVE,
    EFX_REVERB_PRESET_ARENA,         EFX_REVERB_PRESET_HANGAR,      EFX_REVERB_PRESET_CARPETEDHALLWAY,
    EFX_REVERB_PRESET_HALLWAY,       EFX_REVERB_PRESET_STONECORRIDOR, EFX_REVERB_PRESET_ALLEY,
    EFX_REVERB_PRESET_FOREST,        EFX_REVERB_PRESET_CITY,        EFX_REVERB_PRESET_MOUNTAINS,
    EFX_REVERB_PRESET_QUARRY,        EFX_REVERB_PRESET_PLAIN,       EFX_REVERB_PRESET_PARKINGLOT,
    EFX_REVERB_PRESET_SEWERPIPE,     EFX_REVERB_PRESET_UNDERWATER,  EFX_REVERB_PRESET_DRUGGED,
    EFX_REVERB_PRESET_DIZZY,         EFX_REVERB_PRESET_PSYCHOTIC,
};

// Accepts only plain PCM whose block size agrees with its other fields, for example 2 channels of
// 16 bits must give 4. Passing this check guarantees a nonzero nBlockAlign, which later code
// divides by, and limits AlFormat to its four cases.
bool ValidPcm(const WAVEFORMATEX* f) {
  if (f == nullptr || f->wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f->nChannels != 1 && f->nChannels != 2) return false;
  if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return false;
  if (f->nSamplesPerSec < 100 || f->nSamplesPerSec > 200000) return false;  // DirectSound's range
  return f->nBlockAlign == f->nChannels * (f->wBitsPerSample / 8);
}

}  // namespace

// Converts hundredths of a decibel to a linear gain: -2000 is -20 dB and gives 10^-1 = 0.1, and
// -600 gives about 0.5. The minimum maps to exact silence instead of a tiny remainder, and
// positive values are held at 1.
float VolumeToGain(int32_t hundredthsDb) {
  if (hundredthsDb <= DSBVOLUME_MIN) return 0.0f;
  if (hundredthsDb >= 0) return 1.0f;
  return std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f);
}

// ---- Device ---------------------------------------------------------------------------

std::unique_ptr<SoundDevice> SoundDevice::Open(std::string* reason) {
  // On the early returns below, the destructor of d closes the AL device, since m_pAlcDevice is
  // set as soon as d exists. The reason text is written only when the thread fails to start.
  ALCdevice* dev = alcOpenDevice(nullptr);
  if (dev == nullptr) return nullptr;
  std::unique_ptr<SoundDevice> d(new SoundDevice());
  d->m_pAlcDevice = dev;
  if (!d->CreateContext(22050)) return nullptr;
  std::string error;
  // The thread starts last, so ServiceLoop finds a finished context. It holds a raw pointer to the
  // device, which stays valid because the destructor joins the thread before tearing anything
  // down.
  if (!StartThread(&d->m_Service, [p = d.get()] { p->ServiceLoop(); }, "sound service", &error)) {
    if (reason != nullptr) *reason = "its service thread cannot start (" + error + ")";
    return nullptr;
  }
  return d;
}

// Opens a device that mixes only when RenderSamples asks for it. No service thread is started,
// because RenderSamples does the feeding itself, in step with the frames it produces.
std::unique_ptr<SoundDevice> SoundDevice::OpenLoopback(uint32_t rate) {
  if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_FALSE) return nullptr;
  g_alcLoopbackOpenDevice =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  g_alcRenderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (g_alcLoopbackOpenDevice == nullptr || g_alcRenderSamples == nullptr) return nullptr;
  ALCdevice* dev = g_alcLoopbackOpenDevice(nullptr);
  if (dev == nullptr) return nullptr;
  std::unique_ptr<SoundDevice> d(new SoundDevice());
  d->m_pAlcDevice = dev;
  d->m_Loopback = true;
  if (!d->CreateContext(rate)) return nullptr;
  return d;
}

SoundDevice::~SoundDevice() {
  // The thread must be joined before m_Mutex is taken: ServiceLoop locks the same mutex, so
  // joining while holding it could wait forever.
  if (m_Service.joinable()) {
    m_StopService = true;
    m_ServiceWake.Set();
    m_Service.join();
  }
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  // This walks m_Buffers to release their AL names, so it has to come before the list is cleared.
  DestroyContext();
  // Callers own the buffers and may keep them longer than the device. A null m_pDevice makes their
  // later calls return an error and lets their destructors skip all AL work.
  for (SoundBuffer* b : m_Buffers) b->m_pDevice = nullptr;
  m_Buffers.clear();
  if (m_pPrimary != nullptr) m_pPrimary->m_pDevice = nullptr;
  if (m_pAlcDevice != nullptr) alcCloseDevice(static_cast<ALCdevice*>(m_pAlcDevice));
}

// Creates the context, makes it current and sets the state that belongs to it. It also runs again
// from SetFormat, so anything that must survive a rate change, such as the primary volume, is
// reapplied here from members.
bool SoundDevice::CreateContext(uint32_t rate) {
  ALCdevice* dev = static_cast<ALCdevice*>(m_pAlcDevice);
  std::vector<ALCint> attrs = {ALC_FREQUENCY, static_cast<ALCint>(rate), ALC_HRTF_SOFT, ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE};
  // A loopback device has no hardware format to fall back on, so the layout is requested
  // explicitly. RenderSamples relies on it being interleaved stereo floats.
  if (m_Loopback) {
    attrs.insert(attrs.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
  }
  // The attribute list must end with a zero.
  attrs.push_back(0);
  ALCcontext* ctx = alcCreateContext(dev, attrs.data());
  if (ctx == nullptr) return false;
  alcMakeContextCurrent(ctx);
  m_pContext = ctx;
  ALCint freq = static_cast<ALCint>(rate);
  // The requested rate is only a hint to the driver, so the rate actually in use is read back.
  // SetFormat compares against this value.
  alcGetIntegerv(dev, ALC_FREQUENCY, 1, &freq);
  m_Rate = static_cast<uint32_t>(freq);
  // With this model the gain is (distance / minimum) raised to -rolloff, with the distance clamped
  // between minimum and maximum. With minimum 1 and rolloff 1, a source 4 units away plays at
  // 0.25.
  alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED);
  alListenerf(AL_GAIN, VolumeToGain(m_PrimaryVolume));

  m_Efx = false;
  if (alcIsExtensionPresent(dev, "ALC_EXT_EFX") != ALC_FALSE && LoadAl(&g_alGenEffects, "alGenEffects") &&
      LoadAl(&g_alDeleteEffects, "alDeleteEffects") && LoadAl(&g_alEffecti, "alEffecti") &&
      LoadAl(&g_alEffectf, "alEffectf") && LoadAl(&g_alEffectfv, "alEffectfv") &&
      LoadAl(&g_alGenAuxiliaryEffectSlots, "alGenAuxiliaryEffectSlots") &&
      LoadAl(&g_alDeleteAuxiliaryEffectSlots, "alDeleteAuxiliaryEffectSlots") &&
      LoadAl(&g_alAuxiliaryEffectSloti, "alAuxiliaryEffectSloti")) {
    // Clears any older error, so that the check below reflects only the creation of the slot and
    // the effect. If either fails, the context is still usable and only the reverb is unavailable.
    alGetError();
    g_alGenAuxiliaryEffectSlots(1, &m_Slot);
    g_alGenEffects(1, &m_Effect);
    m_Efx = alGetError() == AL_NO_ERROR;
  }
  return true;
}

// Releases the AL objects while their context is still current, then the context itself. Does
// nothing without a context, which covers a device whose CreateContext failed.
void SoundDevice::DestroyContext() {
  if (m_pContext == nullptr) return;
  for (SoundBuffer* b : m_Buffers) {
    // Sources go before buffers, because AL refuses to delete a buffer that is still attached to a
    // source.
    if (b->m_Source != 0) alDeleteSources(1, &b->m_Source);
    if (b->m_Buffer != 0) alDeleteBuffers(1, &b->m_Buffer);
    for (uint32_t chunk : b->m_FreeChunks) alDeleteBuffers(1, &chunk);
    b->m_Source = b->m_Buffer = 0;
    b->m_FreeChunks.clear();
  }
  if (m_Efx) {
    g_alDeleteAuxiliaryEffectSlots(1, &m_Slot);
    g_alDeleteEffects(1, &m_Effect);
  }
  m_Efx = false;
  // A context has to stop being current before it can be destroyed.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(m_pContext));
  m_pContext = nullptr;
}

HRESULT SoundDevice::SetCooperativeLevel(const void*, uint32_t) { return S_OK; }

const char* SoundDevice::DeviceName() const {
  const char* name = alcGetString(static_cast<ALCdevice*>(m_pAlcDevice), ALC_DEVICE_SPECIFIER);
  return name != nullptr ? name : "";
}

void SoundDevice::Version(uint32_t* major, uint32_t* minor) const {
  ALCint values[2] = {0, 0};
  auto* device = static_cast<ALCdevice*>(m_pAlcDevice);
  alcGetIntegerv(device, ALC_MAJOR_VERSION, 1, &values[0]);
  alcGetIntegerv(device, ALC_MINOR_VERSION, 1, &values[1]);
  *major = values[0] > 0 ? static_cast<uint32_t>(values[0]) : 0u;
  *minor = values[1] > 0 ? static_cast<uint32_t>(values[1]) : 0u;
}

// Feeds streaming buffers every few milliseconds until told to stop. The flag is tested again
// after the wait, so that a wake-up from the destructor ends the loop without another pump.
void SoundDevice::ServiceLoop() {
  while (!m_StopService.load()) {
    m_ServiceWake.Wait(kServiceMs);
    if (m_StopService.load()) break;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    PumpAll();
  }
}

// The caller must hold m_Mutex, since this walks the buffer list and changes the feeding state of
// each buffer.
void SoundDevice::PumpAll() {
  for (SoundBuffer* b : m_Buffers) b->Pump();
}

// Renders in slices and pumps before each one, so that a long request cannot outrun the queued
// chunks. A call for 600 frames runs as 256, 256 and 88. The output needs room for two floats per
// frame.
HRESULT SoundDevice::RenderSamples(float* out, uint32_t frames) {
  if (!m_Loopback || out == nullptr) return DSERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = std::min(kSliceFrames, frames - done);
    PumpAll();
    g_alcRenderSamples(static_cast<ALCdevice*>(m_pAlcDevice), out + static_cast<size_t>(done) * 2,
                       static_cast<ALCsizei>(n));
    done += n;
  }
  return S_OK;
}

// Loads one of the 26 presets into the single effect object and attaches it to the slot that 3D
// buffers send to, so one environment applies to all of them.
HRESULT SoundDevice::SetEnvironment(uint32_t environment) {
  if (!m_Efx) return DSERR_UNSUPPORTED;
  if (environment >= 26) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  const EFXEAXREVERBPROPERTIES& r = kEnvironments[environment];
  // Errors are cleared here and read once at the end, so a failure in any of the calls between
  // makes the result E_FAIL.
  alGetError();
  // The type comes first: setting it resets the effect's parameters, and the EAXREVERB values
  // below are valid only for this type.
  g_alEffecti(m_Effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
  g_alEffectf(m_Effect, AL_EAXREVERB_DENSITY, r.flDensity);
  g_alEffectf(m_Effect, AL_EAXREVERB_DIFFUSION, r.flDiffusion);
  g_alEffectf(m_Effect, AL_EAXREVERB_GAIN, r.flGain);
  g_alEffectf(m_Effect, AL_EAXREVERB_GAINHF, r.flGainHF);
  g_alEffectf(m_Effect, AL_EAXREVERB_GAINLF, r.flGainLF);
  g_alEffectf(m_Effect, AL_EAXREVERB_DECAY_TIME, r.flDecayTime);
  g_alEffectf(m_Effect, AL_EAXREVERB_DECAY_HFRATIO, r.flDecayHFRatio);
  g_alEffectf(m_Effect, AL_EAXREVERB_DECAY_LFRATIO, r.flDecayLFRatio);
  g_alEffectf(m_Effect, AL_EAXREVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
  g_alEffectf(m_Effect, AL_EAXREVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
  g_alEffectfv(m_Effect, AL_EAXREVERB_REFLECTIONS_PAN, r.flReflectionsPan);
  g_alEffectf(m_Effect, AL_EAXREVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
  g_alEffectf(m_Effect, AL_EAXREVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
  g_alEffectfv(m_Effect, AL_EAXREVERB_LATE_REVERB_PAN, r.flLateReverbPan);
  g_alEffectf(m_Effect, AL_EAXREVERB_ECHO_TIME, r.flEchoTime);
  g_alEffectf(m_Effect, AL_EAXREVERB_ECHO_DEPTH, r.flEchoDepth);
  g_alEffectf(m_Effect, AL_EAXREVERB_MODULATION_TIME, r.flModulationTime);
  g_alEffectf(m_Effect, AL_EAXREVERB_MODULATION_DEPTH, r.flModulationDepth);
  g_alEffectf(m_Effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
  g_alEffectf(m_Effect, AL_EAXREVERB_HFREFERENCE, r.flHFReference);
  g_alEffectf(m_Effect, AL_EAXREVERB_LFREFERENCE, r.flLFReference);
  g_alEffectf(m_Effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
  g_alEffecti(m_Effect, AL_EAXREVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
  // The slot takes a copy of the effect's current parameters, so this must follow all the settings
  // above; later changes to the effect are not heard until it is attached again.
  g_alAuxiliaryEffectSloti(m_Slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(m_Effect));
  return alGetError() == AL_NO_ERROR ? S_OK : E_FAIL;
}

// Creates a primary buffer, which is only a handle for master volume, format and listener, or a
// secondary buffer with its own source. On failure, *out is left empty.
HRESULT SoundDevice::CreateSoundBuffer(const DSBUFFERDESC& desc, std::unique_ptr<SoundBuffer>* out) {
  if (out == nullptr) return DSERR_INVALIDPARAM;
  // Releasing the old buffer first matters when *out holds the current primary: its destructor
  // clears m_pPrimary, so a new primary can be accepted below.
  out->reset();
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  if (m_pContext == nullptr) return DSERR_NODRIVER;
  if ((desc.dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
    if (m_pPrimary != nullptr || desc.dwBufferBytes != 0 || desc.lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
    out->reset(new SoundBuffer(this, desc));
    m_pPrimary = out->get();
    // The device owns the listener and keeps it after the primary is gone, so its settings carry
    // over to a later primary.
    if ((desc.dwFlags & DSBCAPS_CTRL3D) != 0 && m_pListener == nullptr) m_pListener.reset(new SoundListener(this));
    return S_OK;
  }
  const WAVEFORMATEX* f = desc.lpwfxFormat;
  if (f == nullptr) return DSERR_INVALIDPARAM;
  if (!ValidPcm(f)) return DSERR_BADFORMAT;
  // AL places only mono sources in space, so 3D with stereo data is refused.
  if ((desc.dwFlags & DSBCAPS_CTRL3D) != 0 && f->nChannels != 1) return DSERR_INVALIDPARAM;
  // The size must be whole frames. The upper limit also keeps the sum of an offset and the size
  // within 32 bits in Pump, and sizes positive when cast to AL's signed types.
  if (desc.dwBufferBytes == 0 || desc.dwBufferBytes > 0x0FFFFFFFu || desc.dwBufferBytes % f->nBlockAlign != 0) {
    return DSERR_INVALIDPARAM;
  }
  std::unique_ptr<SoundBuffer> b(new SoundBuffer(this, desc));
  alGetError();
  alGenSources(1, &b->m_Source);
  if (b->Streaming()) {
    b->m_FreeChunks.resize(kQueueChunks);
    alGenBuffers(kQueueChunks, b->m_FreeChunks.data());
  } else {
    alGenBuffers(1, &b->m_Buffer);
  }
  // When b goes out of scope here, its destructor deletes whatever was created. It locks the mutex
  // already held by this function, which works because the mutex is recursive.
  if (alGetError() != AL_NO_ERROR) return E_OUTOFMEMORY;
  if (b->m_3D) {
    if (m_Efx) alSource3i(b->m_Source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(m_Slot), 0, AL_FILTER_NULL);
  } else {
    // A source without 3D is fixed relative to the listener and has no rolloff, so it plays
    // without distance attenuation.
    alSourcei(b->m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(b->m_Source, AL_ROLLOFF_FACTOR, 0.0f);
  }
  b->Apply3D();
  if (!b->Streaming()) b->Upload();
  m_Buffers.push_back(b.get());
  *out = std::move(b);
  return S_OK;
}

// Hands out a pointer that the device still owns; the caller must not delete it or use it after
// the device is destroyed.
HRESULT SoundDevice::QueryListener(SoundBuffer* primary, SoundListener** out) {
  if (out == nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (primary == nullptr || primary != m_pPrimary || m_pListener == nullptr) return E_NOINTERFACE;
  *out = m_pListener.get();
  return S_OK;
}

// AL keeps the rolloff per source, so a new factor has to be pushed to each 3D buffer. The caller
// must hold m_Mutex.
void SoundDevice::ApplyListener() {
  for (SoundBuffer* b : m_Buffers) {
    if (b->m_3D) b->Apply3D();
  }
}

// ---- Listener -------------------------------------------------------------------------

HRESULT SoundListener::SetRolloffFactor(float factor, uint32_t apply) {
  // Written as a negated range test so that NaN is rejected too.
  if (!(factor >= 0.0f && factor <= 10.0f)) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  m_pDevice->m_RolloffPending = factor;
  if (apply == DS3D_DEFERRED) {
    m_pDevice->m_RolloffDeferred = true;
    return S_OK;
  }
  // An immediate change also cancels a waiting deferred one, so a later commit cannot bring back
  // an older factor.
  m_pDevice->m_Rolloff = factor;
  m_pDevice->m_RolloffDeferred = false;
  m_pDevice->ApplyListener();
  return S_OK;
}

// Puts the waiting rolloff and the waiting buffer settings in force under one lock, then applies
// them together, so the feeder or a renderer never runs between two halves of the change.
HRESULT SoundListener::CommitDeferredSettings() {
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  if (m_pDevice->m_RolloffDeferred) {
    m_pDevice->m_Rolloff = m_pDevice->m_RolloffPending;
    m_pDevice->m_RolloffDeferred = false;
  }
  for (SoundBuffer* b : m_pDevice->m_Buffers) {
    if (b->m_3DDeferred) {
      b->m_3DNow = b->m_3DPending;
      b->m_3DDeferred = false;
    }
  }
  m_pDevice->ApplyListener();
  return S_OK;
}

// ---- Buffers --------------------------------------------------------------------------

SoundBuffer::SoundBuffer(SoundDevice* device, const DSBUFFERDESC& desc)
    : m_pDevice(device),
      m_Flags(desc.dwFlags),
      m_Format(desc.lpwfxFormat != nullptr ? *desc.lpwfxFormat : WAVEFORMATEX{}),
      m_Primary((desc.dwFlags & DSBCAPS_PRIMARYBUFFER) != 0),
      m_3D((desc.dwFlags & DSBCAPS_CTRL3D) != 0 && (desc.dwFlags & DSBCAPS_PRIMARYBUFFER) == 0) {
  m_Format.cbSize = 0;
  if (m_Primary) {
    // A primary holds no sample data, only a format. The default rate matches the 22050 that Open
    // requests for its context.
    m_Format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  } else {
    // 8-bit PCM is unsigned with its midpoint at 0x80, while 16-bit PCM is signed with silence at
    // 0.
    const uint8_t silence = m_Format.wBitsPerSample == 8 ? 0x80 : 0;
    m_Data.assign(desc.dwBufferBytes, silence);
  }
}

SoundBuffer::~SoundBuffer() {
  if (m_pDevice == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  if (m_Primary) {
    m_pDevice->m_pPrimary = nullptr;
    return;
  }
  auto& list = m_pDevice->m_Buffers;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Without a context, the AL names are already gone and there is nothing to delete.
  if (m_pDevice->m_pContext == nullptr) return;
  if (m_Source != 0) {
    alSourceStop(m_Source);
    // Detaching the buffer or queue first lets the buffer names below be deleted.
    alSourcei(m_Source, AL_BUFFER, 0);
    alDeleteSources(1, &m_Source);
  }
  if (m_Buffer != 0) alDeleteBuffers(1, &m_Buffer);
  for (uint32_t chunk : m_FreeChunks) alDeleteBuffers(1, &chunk);
}

uint32_t SoundBuffer::AlFormat() const {
  if (m_Format.nChannels == 1) return m_Format.wBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return m_Format.wBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

void SoundBuffer::Apply3D() {
  if (!m_3D || m_Source == 0) return;
  const DS3DBUFFER& p = m_3DNow;
  // The z axis is negated because DirectSound's coordinates are left-handed and OpenAL's are
  // right-handed: a point at z = 5, in front of the listener, becomes -5.
  alSource3f(m_Source, AL_POSITION, p.vPosition.x, p.vPosition.y, -p.vPosition.z);
  alSourcef(m_Source, AL_REFERENCE_DISTANCE, p.flMinDistance);
  alSourcef(m_Source, AL_MAX_DISTANCE, p.flMaxDistance);
  alSourcef(m_Source, AL_ROLLOFF_FACTOR, m_pDevice->m_Rolloff);
}

// Static buffers: the AL buffer is replaced whole; the source keeps its state and offset.
void SoundBuffer::Upload() {
  ALint state = AL_INITIAL, offset = 0;
  alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
  alGetSourcei(m_Source, AL_BYTE_OFFSET, &offset);
  alSourceStop(m_Source);
  // AL rejects new data for a buffer attached to a source, so the source is stopped and detached
  // before alBufferData and attached again after it.
  alSourcei(m_Source, AL_BUFFER, 0);
  alBufferData(m_Buffer, static_cast<ALenum>(AlFormat()), m_Data.data(), static_cast<ALsizei>(m_Data.size()),
               static_cast<ALsizei>(m_Format.nSamplesPerSec));
  alSourcei(m_Source, AL_BUFFER, static_cast<ALint>(m_Buffer));
  alSourceRewind(m_Source);
  // Offsets are restored only for a playing or paused sound. A paused one is left rewound with its
  // offset set, so the next Play starts from there; a finished one starts from the beginning.
  if (state == AL_PLAYING || state == AL_PAUSED) {
    alSourcei(m_Source, AL_BYTE_OFFSET, offset);
    if (state == AL_PLAYING) alSourcePlay(m_Source);
  }
}

// Empties the queue and returns its chunks to m_FreeChunks. Stopping first marks all queued
// buffers as processed, which is what allows them to be unqueued. The cursors are left for the
// caller to set.
void SoundBuffer::FlushQueue() {
  alSourceStop(m_Source);
  ALint queued = 0;
  alGetSourcei(m_Source, AL_BUFFERS_QUEUED, &queued);
  while (queued-- > 0) {
    ALuint b = 0;
    alSourceUnqueueBuffers(m_Source, 1, &b);
    m_FreeChunks.push_back(b);
  }
  // Rewinding puts the source in the initial state, so that the next start in Pump is not counted
  // as an underrun.
  alSourceRewind(m_Source);
  m_QueuedSizes.clear();
  m_FedToEnd = false;
}

// Streaming buffers: retires played chunks (moving the play cursor over the notification
// positions), then queues the ring ahead of it and restarts a source that ran dry.
void SoundBuffer::Pump() {
  if (!Streaming() || !m_Playing || m_Source == 0) return;
  const uint32_t size = Size();
  ALint processed = 0;
  alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
  // m_QueuedSizes runs parallel to the AL queue, oldest first, so its front is the size of the
  // chunk just unqueued.
  for (; processed > 0 && !m_QueuedSizes.empty(); --processed) {
    ALuint b = 0;
    alSourceUnqueueBuffers(m_Source, 1, &b);
    m_FreeChunks.push_back(b);
    const uint32_t n = m_QueuedSizes.front();
    m_QueuedSizes.erase(m_QueuedSizes.begin());
    for (const DSBPOSITIONNOTIFY& note : m_Notifies) {
      // Tests whether the position lies in the n bytes just played, counted from the play cursor
      // around the ring. With size 1000, cursor 800 and n 200, offset 900 gives 100 and fires,
      // while offset 100 gives 300 and does not. Adding size keeps the unsigned subtraction from
      // going below zero.
      if ((note.dwOffset + size - m_PlayCursor) % size < n && note.hEventNotify != nullptr) note.hEventNotify->Set();
    }
    m_PlayCursor = (m_PlayCursor + n) % size;
  }
  // A sound that does not loop has ended once its last chunk is retired. Both cursors return to 0,
  // so the next Play starts from the beginning, and the return keeps the source from being
  // restarted.
  if (m_FedToEnd && m_QueuedSizes.empty()) {
    FlushQueue();
    m_Playing = false;
    m_PlayCursor = m_FeedCursor = 0;
    return;
  }
  uint32_t chunk = m_Format.nAvgBytesPerSec / kChunkDivisor;
  // Rounds down to whole frames, with at least one. At 22050 Hz, 16-bit stereo, 88200 / 40 = 2205
  // bytes becomes 2204.
  chunk = std::max<uint32_t>(m_Format.nBlockAlign, chunk - chunk % m_Format.nBlockAlign);
  while (!m_FreeChunks.empty() && !m_FedToEnd) {
    // A chunk is cut short at the end of the ring, so it never wraps and can be copied in a single
    // piece.
    const uint32_t n = std::min(chunk, size - m_FeedCursor);
    const ALuint b = m_FreeChunks.back();
    m_FreeChunks.pop_back();
    alBufferData(b, static_cast<ALenum>(AlFormat()), m_Data.data() + m_FeedCursor, static_cast<ALsizei>(n),
                 static_cast<ALsizei>(m_Format.nSamplesPerSec));
    alSourceQueueBuffers(m_Source, 1, &b);
    m_QueuedSizes.push_back(n);
    m_FeedCursor += n;
    if (m_FeedCursor >= size) {
      m_FeedCursor = 0;
      if (!m_Looping) m_FedToEnd = true;
    }
  }
  ALint state = AL_INITIAL;
  alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) {
    // Only a stopped source counts as an underrun, meaning it played its whole queue before more
    // arrived. Initial and paused sources are ordinary starts and resumes.
    if (state == AL_STOPPED) m_pDevice->m_Underruns++;
    alSourcePlay(m_Source);
  }
}

// Returns the play position in bytes; the caller must hold m_Mutex. For a queue, AL counts the
// offset from the oldest queued buffer, which is where m_PlayCursor points, so the two are added
// and wrapped.
uint32_t SoundBuffer::PlayCursorLocked() {
  if (Streaming()) {
    Pump();
    if (m_QueuedSizes.empty()) return m_PlayCursor;
    ALint offset = 0;
    alGetSourcei(m_Source, AL_BYTE_OFFSET, &offset);
    return (m_PlayCursor + static_cast<uint32_t>(std::max(offset, 0))) % Size();
  }
  ALint offset = 0;
  alGetSourcei(m_Source, AL_BYTE_OFFSET, &offset);
  return static_cast<uint32_t>(std::max(offset, 0)) % Size();
}

HRESULT SoundBuffer::GetStatus(uint32_t* status) {
  if (status == nullptr) return DSERR_INVALIDPARAM;
  *status = 0;
  if (m_pDevice == nullptr) return DSERR_NODRIVER;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  if (m_Primary || m_Source == 0) return S_OK;
  bool playing = m_Playing;
  if (Streaming()) {
    // Pumping first lets a sound that has just played out clear m_Playing before it is reported.
    Pump();
    playing = m_Playing;
  } else {
    ALint state = AL_INITIAL;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    playing = state == AL_PLAYING;
  }
  if (playing) *status = DSBSTATUS_PLAYING | (m_Looping ? DSBSTATUS_LOOPING : 0);
  return S_OK;
}

HRESULT SoundBuffer::Play(uint32_t, uint32_t, uint32_t flags) {
  if (m_pDevice == nullptr) return DSERR_NODRIVER;
  if (m_Primary) return S_OK;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  if (m_Source == 0) return DSERR_NODRIVER;
  const bool looping = (flags & DSBPLAY_LOOPING) != 0;
  // Pump does the actual start: it fills the queue and plays any source that is not already
  // playing, so a paused sound resumes where it stopped.
  if (Streaming()) {
    m_Looping = looping;
    m_Playing = true;
    Pump();
    return S_OK;
  }
  m_Looping = looping;
  alSourcei(m_Source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  ALint state = AL_INITIAL;
  alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
  // Calling alSourcePlay on a playing source would restart it from the beginning; the check leaves
  // it running and changes only the looping flag.
  if (state != AL_PLAYING) alSourcePlay(m_Source);
  return S_OK;
}

// Pauses instead of stopping, so the position and the queued chunks are kept for the next Play.
HRESULT SoundBuffer::Stop() {
  if (m_pDevice == nullptr) return DSERR_NODRIVER;
  if (m_Primary) return S_OK;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  if (m_Source == 0) return DSERR_NODRIVER;
  ALint state = AL_INITIAL;
  alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
  if (Streaming()) {
    if (m_Playing) Pump();
    // With m_Playing cleared, later pumps leave this buffer alone and do not restart its source.
    m_Playing = false;
  }
  if (state == AL_PLAYING) alSourcePause(m_Source);
  return S_OK;
}

HRESULT SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
  if (m_pDevice == nullptr) return DSERR_NODRIVER;
  if (m_Primary) return DSERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  if (m_Source == 0) return DSERR_NODRIVER;
  // This must come before m_FeedCursor is read, because it may pump and so move that cursor.
  const uint32_t cursor = PlayCursorLocked();
  if (play != nullptr) *play = cursor;
  // For streaming, the write position is the next byte Pump will copy; bytes between play and
  // write are already queued in AL, so changing them is not heard on this pass.
  if (write != nullptr) *write = Streaming() ? m_FeedCursor : cursor;
  return S_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(uint32_t position) {
  if (m_pDevice == nullptr) return DSERR_NODRIVER;
  if (m_Primary) return DSERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  if (m_Source == 0) return DSERR_NODRIVER;
  if (position >= Size()) return DSERR_INVALIDPARAM;
  // Rounds down to a frame boundary: with 4-byte frames, 1003 becomes 1000.
  position -= position % m_Format.nBlockAlign;
  if (Streaming()) {
    // Queued chunks belong to the old position, so they are dropped before both cursors move. Pump
    // refills only if the buffer is playing; otherwise the next Play does.
    FlushQueue();
    m_PlayCursor = m_FeedCursor = position;
    Pump();
    return S_OK;
  }
  alSourcei(m_Source, AL_BYTE_OFFSET, static_cast<ALint>(position));
  return S_OK;
}

HRESULT SoundBuffer::SetVolume(int32_t hundredthsDb) {
  if (hundredthsDb < DSBVOLUME_MIN || hundredthsDb > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  if (m_pDevice == nullptr) return DSERR_NODRIVER;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  if (m_Primary) {
    // The primary's volume is the listener gain, which scales all sources. It is stored so that
    // CreateContext can apply it to a rebuilt context.
    m_pDevice->m_PrimaryVolume = hundredthsDb;
    alListenerf(AL_GAIN, VolumeToGain(hundredthsDb));
    return S_OK;
  }
  if ((m_Flags & DSBCAPS_CTRLVOLUME) == 0) return DSERR_INVALIDCALL;
  if (m_Source != 0) alSourcef(m_Source, AL_GAIN, VolumeToGain(hundredthsDb));
  return S_OK;
}

// Returns pointers straight into m_Data, in two parts when the range passes the end. With size
// 1000, offset 900 and 300 bytes, the first part is 100 bytes at 900 and the second 200 bytes at
// 0. A range that wraps is refused unless the caller can receive the second part.
HRESULT SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2,
                          uint32_t flags) {
  if (p1 == nullptr || n1 == nullptr) return DSERR_INVALIDPARAM;
  *p1 = nullptr;
  *n1 = 0;
  if (p2 != nullptr) *p2 = nullptr;
  if (n2 != nullptr) *n2 = 0;
  if (m_pDevice == nullptr) return DSERR_NODRIVER;
  if (m_Primary) return DSERR_INVALIDCALL;
  const uint32_t size = Size();
  if ((flags & DSBLOCK_ENTIREBUFFER) != 0) {
    offset = 0;
    bytes = size;
  }
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  const uint32_t first = std::min(bytes, size - offset);
  if (first < bytes && (p2 == nullptr || n2 == nullptr)) return DSERR_INVALIDPARAM;
  // Taking the lock orders this writer after the feeder's earlier reads of the ring.
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  *p1 = m_Data.data() + offset;
  *n1 = first;
  if (first < bytes) {
    *p2 = m_Data.data();
    *n2 = bytes - first;
  }
  return S_OK;
}

HRESULT SoundBuffer::Unlock(void* p1, uint32_t, void*, uint32_t) {
  if (m_pDevice == nullptr) return DSERR_NODRIVER;
  if (p1 == nullptr) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  // AL holds its own copy of a static buffer, so the whole of m_Data is sent again whatever part
  // was locked. Streaming buffers need nothing here, as Pump reads m_Data when it queues each
  // chunk.
  if (!Streaming() && m_Source != 0) Upload();
  return S_OK;
}

HRESULT SoundBuffer::SetFormat(const WAVEFORMATEX* format) {
  if (!m_Primary) return DSERR_INVALIDCALL;
  if (m_pDevice == nullptr) return DSERR_NODRIVER;
  if (!ValidPcm(format)) return DSERR_BADFORMAT;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  if (format->nSamplesPerSec != m_pDevice->m_Rate) {
    // Changing the rate means rebuilding the context, which would destroy the sources of existing
    // secondary buffers, so it is refused while there are any.
    if (!m_pDevice->m_Buffers.empty()) return DSERR_INVALIDCALL;
    m_pDevice->DestroyContext();
    if (!m_pDevice->CreateContext(format->nSamplesPerSec)) return E_FAIL;
  }
  m_Format = *format;
  m_Format.cbSize = 0;
  return S_OK;
}

// Reports the settings in force; deferred ones do not show until they are committed.
HRESULT SoundBuffer::GetAllParameters(DS3DBUFFER* params) {
  if (params == nullptr) return DSERR_INVALIDPARAM;
  if (!m_3D || m_pDevice == nullptr) return DSERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  *params = m_3DNow;
  return S_OK;
}

HRESULT SoundBuffer::SetAllParameters(const DS3DBUFFER* params, uint32_t apply) {
  if (params == nullptr) return DSERR_INVALIDPARAM;
  if (!m_3D || m_pDevice == nullptr) return DSERR_INVALIDCALL;
  // The negated comparisons also reject NaN.
  if (!(params->flMinDistance > 0.0f) || !(params->flMaxDistance > 0.0f)) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  if (!m_3DDeferred) m_3DPending = m_3DNow;
  m_3DPending = *params;
  if (apply == DS3D_DEFERRED) {
    m_3DDeferred = true;
    return S_OK;
  }
  // An immediate call replaces the waiting settings and clears the deferred flag, so a later
  // commit does not overwrite it.
  m_3DNow = m_3DPending;
  m_3DDeferred = false;
  Apply3D();
  return S_OK;
}

HRESULT SoundBuffer::SetPosition(float x, float y, float z, uint32_t apply) {
  if (!m_3D || m_pDevice == nullptr) return DSERR_INVALIDCALL;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  // Starts from the waiting settings if there are any, so that successive deferred calls add up: a
  // deferred position followed by a deferred minimum distance keeps both.
  DS3DBUFFER p = m_3DDeferred ? m_3DPending : m_3DNow;
  p.vPosition = {x, y, z};
  // SetAllParameters locks the mutex again, which relies on it being recursive. Holding it from
  // the read to the write keeps another caller's change from being lost.
  return SetAllParameters(&p, apply);
}

HRESULT SoundBuffer::SetMinDistance(float distance, uint32_t apply) {
  if (!m_3D || m_pDevice == nullptr) return DSERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  DS3DBUFFER p = m_3DDeferred ? m_3DPending : m_3DNow;
  p.flMinDistance = distance;
  return SetAllParameters(&p, apply);
}

HRESULT SoundBuffer::SetMaxDistance(float distance, uint32_t apply) {
  if (!m_3D || m_pDevice == nullptr) return DSERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  DS3DBUFFER p = m_3DDeferred ? m_3DPending : m_3DNow;
  p.flMaxDistance = distance;
  return SetAllParameters(&p, apply);
}

HRESULT SoundBuffer::SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* notifies) {
  if (!Streaming() || m_pDevice == nullptr) return DSERR_INVALIDCALL;
  if (count > 0 && notifies == nullptr) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> lock(m_pDevice->m_Mutex);
  if (m_Playing) return DSERR_INVALIDCALL;
  // All offsets are checked before the list is replaced, so a rejected call leaves the old
  // positions in place. A count of 0 clears them.
  for (uint32_t i = 0; i < count; ++i) {
    if (notifies[i].dwOffset >= Size()) return DSERR_INVALIDPARAM;
  }
  m_Notifies.assign(notifies, notifies + count);
  return S_OK;
}

}  // namespace platform
