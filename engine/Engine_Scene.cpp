// Scene switch: loading a scene file into the landscape or portal scene, the loading frames,
// and removing the scene with everything placed in it.
#include <cstdio>

#include "engine/Engine.h"
#include "platform/sys/Memory.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

float SecondsSince(uint32_t startTick) {
  return static_cast<float>(platform::GetTickCount() - startTick) * 0.001f;
}

}  // namespace

// Renders a frame on the spot, because the load runs inside one call and the new progress would
// otherwise not be drawn until it ends.
void CBRG_Engine::ShowLoadingProgress(const char* message, int32_t done, int32_t total, float percent) {
  if (m_pGame != nullptr) m_pGame->OnLoadProgress(message, done, total, percent);
  Render();
}

// The engine, camera, shadows and game objects each hold the collision pointer, so they are
// switched together here. Nulls detach them all, which must happen whenever the scene owning the
// collision is dropped.
void CBRG_Engine::SetCollision(CBRG_Collision* collision, CBRG_Scene* scene) {
  m_pCollision = collision;
  m_Camera.m_pCollision = collision;
  m_Shadows.SetCollision(collision);
  m_GameObjects.SetCollision(collision, scene);
}

// `owned` tells the caller whether there is a buffer to free. It stays null when the caller
// supplied the data and when the read fails.
HRESULT CBRG_Engine::ReadSceneFile(const char* name, const uint8_t** data, uint32_t* size, uint8_t** owned) {
  *owned = nullptr;
  if (*data != nullptr) return S_OK;
  uint8_t* loaded = nullptr;
  uint32_t loadedSize = 0;
  if (!platform::Succeeded(m_FileSystem.LoadFile(name, &loaded, &loadedSize, 1)) || loaded == nullptr) {
    m_Log.Print("\tERROR::Cannot open %s\n", name);
    return E_FAIL;
  }
  *owned = loaded;
  *data = loaded;
  *size = loadedSize;
  return S_OK;
}

HRESULT CBRG_Engine::LoadScene(const char* name, const uint8_t* data, uint32_t size) {
  if (name == nullptr) name = "";
  // Stays set until the very end of a successful load, so each early error return below leaves the
  // scene hidden.
  m_bSceneHidden = 1;
  RemoveScene();
  m_Camera.StopShake();
  if (m_pGame != nullptr) m_pGame->OnLoadProgress(nullptr, 0, 0, 0.0f);
  Render();

  ResetFrameRate();
  m_FrameTimer.Reset();
  m_FrameTimer.Update();
  const uint32_t startTick = platform::GetTickCount();
  // RemoveScene returns at once when no scene is set, for example after a failed load, so the
  // clearing is done here as well for whatever was created meanwhile.
  m_GOInstances.Clear();
  m_Weather.Reset();
  m_GameObjects.ReleaseAll();
  m_Characters.DeleteAllHandles();
  m_Effects.ReleaseAllActive();
  m_pLandscape->Unload();
  m_pPortal->Unload();
  m_Effects.LoadShaders();
  // The game clock was put back to 0 above, so times remembered from the previous scene would lie
  // in the future.
  m_SwayFactor.m_lastTime = 0.0f;
  m_SwaySpeed.m_lastTime = 0.0f;

  m_Log.Print("\n");
  m_Log.Print("Loading scene file (%s)\n", name);
  uint8_t* owned = nullptr;
  if (!platform::Succeeded(ReadSceneFile(name, &data, &size, &owned))) return E_FAIL;
  // Frees only a buffer that ReadSceneFile allocated; data passed in by the caller stays the
  // caller's.
  const auto release = [&] {
    if (owned != nullptr) m_FileSystem.FreeFile(owned);
    owned = nullptr;
  };
  // A negative answer from the game refuses the file. The previous scene is already gone by now,
  // so a refusal leaves the engine with no scene.
  if (m_pGame != nullptr && m_pGame->OnPreloadCheck(data, size) < 0) {
    release();
    m_Log.Print("\tERROR::Failed to load %s as the file failed preloading check\n", name);
    return E_FAIL;
  }
  int32_t kind = 0;
  // The landscape scene reads the kind for both sorts of file; the answer then selects which scene
  // object does the loading.
  if (!platform::Succeeded(m_pLandscape->ReadSceneKind(data, size, &kind))) {
    release();
    m_Log.Print("\tERROR::Failed Reading %s\n", name);
    return E_FAIL;
  }
  // The portal scene's brush textures and vertex buffers follow the settings.
  m_PortalScene.m_Options.downsample = m_Settings.downsample;
  m_PortalScene.m_Options.disableDownsample = m_Settings.disableDownsample;
  m_PortalScene.m_Options.useVBWorkaround = m_Settings.useVBWorkaround;
  CBRG_Scene* scene = SceneOfKind(kind);
  // The scene and its collision are made current before Load runs, so a failed load has to undo
  // both.
  m_pScene = scene;
  SetCollision(scene->GetCollision(), scene);
  const HRESULT loaded = scene->Load(name, data, size);
  // Freed before the result is tested, so success and failure share one release. Nothing may read
  // `data` after this.
  release();
  if (!platform::Succeeded(loaded)) {
    // The half-read scene's water surfaces point into models the next load releases.
    m_Water.ClearWaters();
    m_pScene = nullptr;
    SetCollision(nullptr, nullptr);
    m_Log.Print("\tERROR::Failed loading %s\n", name);
    return E_FAIL;
  }

  m_GameObjects.UpdateAllTransforms();
  m_bPrepareScene = 1;
  m_Water.SetReflectionMode(CBRG_WaterManager::kReflection);
  m_Log.Print("Done Loading Scene File!\n");
  m_Log.Print("\nScene loading time = %f seconds \n", SecondsSince(startTick));
  SetViewDistance(m_ViewDistance);
  if (m_Settings.disablePrecache == 0) LoadUsageAndPrecache(name);
  LogMemoryReport();

  if (m_pGame != nullptr) m_pGame->OnLoadProgress(nullptr, -1, 0, 0.0f);
  Render();
  // Takes the time spent loading into the timer now, capped at m_MaxStep, so that the first frame
  // of play does not get it as its step.
  m_FrameTimer.Update();
  m_bSceneHidden = 0;
  ResetFrameRate();
  m_Shadows.RestoreTargets();
  m_Water.RestoreTargets();
  return S_OK;
}

void CBRG_Engine::LoadUsageAndPrecache(const char* name) {
  const uint32_t startTick = platform::GetTickCount();
  // The usage tables are read before any precaching, since the audio manager's Precache picks its
  // sounds by usage counts.
  m_SoundUsage.Load(&m_FileSystem, "sound.bhv", name);
  m_EffectUsage.Load(&m_FileSystem, "vfx.bhv", name);
  m_NPCUsage.Load(&m_FileSystem, "npc.bhv", name);
  // Precaching is reported as the last load step: with 10 steps the game sees step 9 of 10 at 0,
  // 33, 66 and 100 percent.
  const auto steps = static_cast<int32_t>(m_pScene->m_LoadSteps);
  ShowLoadingProgress("", steps - 1, steps, 0.0f);
  m_Characters.PrecacheNPC();
  ShowLoadingProgress("", steps - 1, steps, 33.0f);
  m_Effects.Precache();
  ShowLoadingProgress("", steps - 1, steps, 66.0f);
  m_Audio.Precache();
  ShowLoadingProgress("", steps - 1, steps, 100.0f);
  m_Log.Print("\nCaching time = %f seconds \n", SecondsSince(startTick));
}

void CBRG_Engine::LogMemoryReport() {
  platform::MEMORYSTATUS status{};
  platform::GlobalMemoryStatus(&status);
  m_Log.Print("Memory Report...\n");
  m_Log.Print("...Physical Memory = %u/%u\n", status.dwAvailPhys, status.dwTotalPhys);
  m_Log.Print("...Virtual Memory = %u/%u\n", status.dwAvailVirtual, status.dwTotalVirtual);
  m_Log.Print("...Memory Load = %u\n\n", status.dwMemoryLoad);
}

void CBRG_Engine::RemoveScene() {
  // Without a current scene nothing is cleared and no usage table is written.
  if (m_pScene == nullptr) return;
  const uint32_t startTick = platform::GetTickCount();
  m_Camera.StopShake();
  m_Log.Print("Removing Scene...\n");
  m_Decals.Reset();
  m_Log.Print("...Clearing Sound...\n");
  m_Audio.ClearSounds();
  m_Weather.Reset();
  m_Log.Print("...Clearing Waters\n");
  // Water surfaces point into the scene's models, so they go before the scenes are unloaded below.
  // The sounds, objects, characters and effects placed in the scene also go first.
  m_Water.ClearWaters();
  m_Log.Print("...Clearing Events\n");
  m_GOInstances.Clear();
  m_Log.Print("...Clearing Mesh Objects\n");
  m_GameObjects.ReleaseAll();
  m_Log.Print("...Clearing Characters\n");
  m_Characters.DeleteAllHandles();
  m_Log.Print("...Clearing VFX\n");
  m_Effects.ReleaseAllActive();
  m_Log.Print("...Clearing Scene\n");
  // Both scene objects are unloaded, whichever of them was current.
  m_pPortal->Unload();
  m_pLandscape->Unload();
  m_pScene = nullptr;
  SetCollision(nullptr, nullptr);
  // The same setting guards loading the tables in LoadUsageAndPrecache, so tables that were not
  // read for this scene are not written over the stored ones.
  if (m_Settings.disablePrecache == 0) {
    m_SoundUsage.Save(&m_FileSystem);
    m_EffectUsage.Save(&m_FileSystem);
    m_NPCUsage.Save(&m_FileSystem);
  }
  m_Log.Print("Removing Scene Done! (%f)\n", SecondsSince(startTick));
}
