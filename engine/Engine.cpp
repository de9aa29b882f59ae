// The engine object's make-up, settings, start on the main window and destruction.
#include "engine/Engine.h"

#include <cstdio>
#include <cstring>

#include "foundation/NodePool.h"
#include "engine/core/StartLists.h"
#include "platform/window/Window.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// Connects the engine's subsystems, feeds them the settings, starts them on a window and takes
// them down again. The constructor hands out pointers between members, fills the node pool and
// opens the log; the renderer and sound start in Init. SetSettingsPath comes before ReadSettings,
// and ReadSettings before Init, which uses the settings for the renderer, sound, caption and day
// clock. A game set through SetGame takes over the input from the engine. Failures of the
// renderer, shader, console or start lists end Init, while sound and weather may fail without
// stopping it.
constexpr uint32_t kReadyNodes = 50000;  // ten blocks, ceil(9.4)
constexpr float kPi = 3.14159265f;
constexpr float kOrbitRadius = 20000.0f;
constexpr platform::UINT kSystemModal = 0x1000;
constexpr const char* kCardMessage =
    "Your Graphics card does not meet the minimum requirement to run this game. This card required a minimum of "
    "Geforce 1 or a Radeon 7000.";
constexpr const char* kProductCaption = "Kelvane\x99";

// Text too long for the buffer is cut and still terminated, and null gives an empty string.
// Passing the text through "%s" keeps percent signs in it from being read as formats.
void CopyText(char* out, size_t capacity, const char* text) {
  std::snprintf(out, capacity, "%s", text != nullptr ? text : "");
}

// The unsigned difference stays right across one wrap of the tick: from 0xFFFFFF00 to 0x00000100
// is 512 ms, so 0.512.
float SecondsSince(uint32_t startTick) {
  return static_cast<float>(platform::GetTickCount() - startTick) * 0.001f;
}

// Value and both targets start equal, so there is nothing to move towards until a target changes.
void SetupSway(CBRG_SmoothValue& value) {
  value.m_value = value.m_target = value.m_tempTarget = 1.0f;
  value.m_riseRate = value.m_fallRate = 0.5f;
}

}  // namespace

// Many members receive this or the address of another member here, so the engine must stay at one
// address for its whole life.
CBRG_Engine::CBRG_Engine() {
  SetEngineRendererDefaults(m_RendererConfig);
  // The engine takes the input itself until SetGame names a game.
  m_InputForwarder.SetTarget(this);
  m_Renderer.SetFileSystem(&m_FileSystem);
  m_Meshes.SetRenderer(&m_Renderer);
  m_FrameTimer.m_MaxStep = 0.075f;
  SetupSway(m_SwayFactor);
  SetupSway(m_SwaySpeed);
  // Nodes never go back to the system while the program runs, so a later engine in the same
  // process (tests) finds them still there.
  while (g_NodePool.FreeCount() < kReadyNodes && g_NodePool.Grow()) {
  }

  SetConsole(&m_Console);
  SetEngine(this);
  m_Log.SetConsole(&m_Console);
  m_Log.OpenFile(CBRG_ConsoleLog::kFileName);
  m_Audio.SetEngine(this);
  m_Audio.SetLog(&m_Log);
  m_Audio.SetSoundUsage(&m_SoundUsageTable);
  m_Effects.SetLog(&m_Log);
  // Addresses rather than values are passed, so the effects can read the running time and frame
  // count without being told each frame.
  m_Effects.SetEngineClock(&m_FrameTimer.m_GameTime, &m_FrameTimer.m_FrameCount);
  m_Effects.SetCommandHandler(this);
  m_Effects.SetSystemEventHandler(static_cast<CBRG_CommandHandler*>(this));
  m_Effects.SetRenderer(&m_Renderer);
  m_Effects.SetMeshManager(&m_Meshes);
  // This is the address of the scene pointer, not the scene, so a later change of m_pScene needs
  // no further call here.
  m_Effects.SetSceneSlot(&m_pScene);
  m_LODModels.SetMeshManager(&m_Meshes);
  m_GameObjects.SetManagers(&m_Meshes, &m_LODModels, static_cast<CBRG_CommandHandler*>(this), &m_Log);
  m_GOInstances.SetHost(this);
  m_Effects.SetUsage(&m_EffectUsage);
  m_LandscapeScene.SetEngine(this, &m_Renderer);
  m_PortalScene.SetEngine(this, &m_Renderer);
  m_Sky.SetRenderer(&m_Renderer);
  m_Characters.SetLog(&m_Log);
  m_Characters.SetHost(&m_CharacterHost);
  m_HandlePool.SetCharacters(&m_Characters);
  m_HandlePool.SetGameObjects(&m_GameObjects);
  m_HandlePool.SetPickView(this);
  m_StatsFont.SetRenderer(&m_Renderer);
}

CBRG_Engine::~CBRG_Engine() {
  // Handles go first, as their pool works on the characters and game objects that are emptied
  // further down. The scene follows before the services and managers. The log stays usable
  // throughout, since the steps between print to it.
  m_HandlePool.FreeAll();
  RemoveScene();
  m_Decals.Release();
  m_Weather.Release();
  m_Water.Release();
  m_Shadows.ReleaseAll();
  m_GOInstances.Clear();
  m_Log.Print("Removing Sky...\n");
  m_Sky.Release();
  m_Log.Print("Removing Characters...\n");
  m_Characters.ClearCache(1);
  m_GameObjects.ReleaseAll();
  m_LODModels.Clear();
  m_LODModels.Batches().Free();
  m_Effects.ClearCache();
  // The scenes are unloaded but not deleted: objects passed to SetSceneObjects remain the caller's
  // and must outlive the engine.
  m_pLandscape->Unload();
  m_pPortal->Unload();
  m_Log.Print("Clearing Audio...\n");
  m_Audio.ReleaseAll();
  m_Log.Print("Engine Destructor Completed!\n");
  // Nothing may echo to the console once the members go.
  m_Log.SetConsole(nullptr);
}

void CBRG_Engine::SetSettingsPath(const char* path) { CopyText(m_szSettingsPath, sizeof(m_szSettingsPath), path); }

HRESULT CBRG_Engine::ReadSettings() {
  ReadEngineSettings(m_szSettingsPath, &m_Settings);
  m_Audio.m_MusicDisabled = m_Settings.disableMusic;
  m_Audio.m_SoundDisabled = m_Settings.disableSound;
  m_bContinueOnError = m_Settings.continueOnError;
  // Bits are only added to the renderer's present flags, so a flag already set stays set when the
  // setting is 0.
  uint32_t flags = m_Renderer.Flags();
  if (m_Settings.disableVS != 0) flags |= CBRG_Renderer::kFlagNoVertexPrograms;
  if (m_Settings.disablePS != 0) flags |= CBRG_Renderer::kFlagNoPixelPrograms;
  m_Renderer.SetFlags(flags);
  // An empty name keeps the caption already held.
  if (m_Settings.name[0] != '\0') CopyText(m_szCaption, sizeof(m_szCaption), m_Settings.name);
  // Both values go straight into the fields without working out an offset; StartAt does that from
  // them in Init.
  m_DayClock.m_TimeSpeed = m_Settings.timeSpeed;
  m_DayClock.m_StartHours = m_Settings.startTime;
  // A negative reduction becomes 0 before the cast; -1 would otherwise turn into 4294967295.
  m_GameObjects.SetTextureReduction(&m_Renderer, m_Settings.downsample > 0 ? static_cast<uint32_t>(m_Settings.downsample) : 0,
                                    static_cast<uint32_t>(m_Settings.charDownsample));
  ApplyEngineSettings(m_Settings, m_RendererConfig);
  ReadSearchFolders(m_szSettingsPath, &m_FileSystem);
  return S_OK;
}

HRESULT CBRG_Engine::WriteSettings() { return WriteEngineSettings(m_szSettingsPath, m_Settings); }

void CBRG_Engine::SetGame(CBRG_GameCallback* game) {
  m_pGame = game;
  CBRG_CommandHandler::SetGame(game);
  // Without a game the input returns to the engine; otherwise the forwarder would go on sending it
  // to the previous game.
  if (game == nullptr) {
    m_InputForwarder.SetTarget(this);
    return;
  }
  game->m_pEngine = this;
  game->m_pHandlePool = &m_HandlePool;
  m_InputForwarder.SetTarget(game);
}

// Init and the destructor use both pointers without a null test, so null here selects the built-in
// scene. The built-in ones were given the engine and renderer in the constructor; scenes from
// outside get them here.
void CBRG_Engine::SetSceneObjects(CBRG_Scene* landscape, CBRG_Scene* portal) {
  m_pLandscape = landscape != nullptr ? landscape : &m_LandscapeScene;
  m_pPortal = portal != nullptr ? portal : &m_PortalScene;
  m_pLandscape->SetEngine(this, &m_Renderer);
  m_pPortal->SetEngine(this, &m_Renderer);
}

// Needs a renderer whose Init has succeeded, as it reads that renderer's caps and Direct3D object.
// The first unmet requirement ends the check, so the log names one cause even when several apply.
HRESULT CBRG_Engine::CheckDeviceCaps() {
  const platform::gfx::D3DCAPS9& caps = m_Renderer.Caps();
  if (caps.MaxTextureWidth < 1024) {
    m_Log.Print("ERROR: 3D Device, Texture Width supported is only = %d \n", static_cast<int>(caps.MaxTextureWidth));
    return E_FAIL;
  }
  if (caps.MaxTextureHeight < 1024) {
    m_Log.Print("ERROR: 3D Device, Texture Height supported is only = %d \n",
                static_cast<int>(caps.MaxTextureHeight));
    return E_FAIL;
  }
  if (caps.DeviceType == platform::gfx::D3DDEVTYPE_NULLREF) {
    m_Log.Print("ERROR: 3D Device is a NULLREFERENCE\n");
    return E_FAIL;
  }
  // This bit states a limit, so having it fails the check; the alpha and mipmap bits below state
  // abilities, so lacking them fails.
  if (caps.TextureCaps & platform::gfx::D3DPTEXTURECAPS_SQUAREONLY) {
    m_Log.Print("ERROR: 3D Device, Support only square texture\n");
    return E_FAIL;
  }
  if (!(caps.TextureCaps & platform::gfx::D3DPTEXTURECAPS_ALPHA)) {
    m_Log.Print("ERROR: 3D Device, Does not support Texture with Alpha\n");
    return E_FAIL;
  }
  if (!(caps.TextureCaps & platform::gfx::D3DPTEXTURECAPS_MIPMAP)) {
    m_Log.Print("ERROR: 3D Device, Does not support MipMap Texture\n");
    return E_FAIL;
  }
  platform::gfx::Direct3D* d3d = m_Renderer.GetDirect3D();
  if (d3d == nullptr) return E_FAIL;
  platform::gfx::D3DDISPLAYMODE mode{};
  d3d->GetAdapterDisplayMode(static_cast<platform::UINT>(m_RendererConfig.adapter), &mode);
  const auto type = static_cast<platform::gfx::D3DDEVTYPE>(m_RendererConfig.deviceType);
  const auto adapter = static_cast<platform::UINT>(m_RendererConfig.adapter);
  // Texture support is asked for together with the adapter's current display format, because the
  // answer can differ between display formats. A negative result means the format is unavailable.
  if (d3d->CheckDeviceFormat(adapter, type, mode.Format, 0, platform::gfx::D3DRTYPE_TEXTURE,
                             platform::gfx::D3DFMT_A8R8G8B8) < 0) {
    m_Log.Print("ERROR: 3D Device, Does not support D3DFMT_A8R8G8B8 texture format\n");
    return E_FAIL;
  }
  if (d3d->CheckDeviceFormat(adapter, type, mode.Format, 0, platform::gfx::D3DRTYPE_TEXTURE,
                             platform::gfx::D3DFMT_X8R8G8B8) < 0) {
    m_Log.Print("ERROR: 3D Device, Does not support D3DFMT_X8R8G8B8 texture format\n");
    return E_FAIL;
  }
  // At least two textures must be usable in one pass. This case prints no line of its own; Init's
  // general message still follows.
  if (caps.MaxSimultaneousTextures < 2) return E_FAIL;
  return S_OK;
}

// The slots are filled by index, so the order of these lines does not set the loading order; a new
// start list needs its slot filled here. The sound list takes no file system because m_Audio gets
// it in its Init, which must run first.
HRESULT CBRG_Engine::LoadStartListFiles() {
  StartListLoader loaders[kStartListCount];
  loaders[kStartSoundList] = [this](const char* name) { return m_Audio.LoadSoundList(name); };
  loaders[kStartVFXList] = [this](const char* name) { return m_Effects.LoadNameList(name, &m_FileSystem); };
  loaders[kStartPCList] = [this](const char* name) { return m_Characters.LoadPCList(name, &m_FileSystem); };
  loaders[kStartNPCList] = [this](const char* name) { return m_Characters.LoadNPCList(name, &m_FileSystem); };
  loaders[kStartItemLists] = [this](const char* name) { return m_Characters.LoadItemLists(name, &m_FileSystem); };
  loaders[kStartGameObjList] = [this](const char* name) { return m_GameObjects.LoadTypes(name, &m_FileSystem); };
  loaders[kStartDecalList] = [this](const char* name) { return m_Decals.Load(name, &m_FileSystem); };
  loaders[kStartFogList] = [this](const char* name) { return m_Fog.Load(name, &m_FileSystem); };
  return LoadStartLists(m_Log, loaders);
}

void CBRG_Engine::StartWorldServices() {
  m_Shadows.Init(this);
  m_Water.Init(this);
  m_Effects.LoadShaders();
  m_Decals.Init(this);
  // Weather is optional: a failure is logged and the start goes on.
  if (!platform::Succeeded(m_Weather.Init(this))) m_Log.Print("ERROR:: Failed to initialize weather system!");
}

HRESULT CBRG_Engine::Init(platform::HWND window) {
  m_hWnd = window;
  // Applied again although ReadSettings did so, so that changes made to m_Settings in between
  // reach the renderer.
  ApplyEngineSettings(m_Settings, m_RendererConfig);
  m_RendererConfig.window = window;
  if (m_Settings.window != 0) m_InputForwarder.SetWindow(window);
  const uint32_t startTick = platform::GetTickCount();

  m_Log.Print("Brisgale Engine Build %u, Started: %s \n", kBuild, platform::LocalTimeText().c_str());
  m_Log.Print("Initializing...\n");
  m_Log.Print("Initializing Subsystem...\n");
  m_Log.Print("\tInitializing Renderer...");
  // The renderer comes first because the caps check, the shaders and the console's font and
  // drawing depend on it.
  if (!platform::Succeeded(m_Renderer.Init(m_RendererConfig))) {
    m_Log.Print("FAILURE!\n");
    return E_FAIL;
  }
  if (!platform::Succeeded(CheckDeviceCaps())) {
    platform::ShowWindow(window, platform::SW_HIDE);
    m_Log.Print(
        "ERROR:: The selected Graphics Device does not support the required features for this program to run!\n");
    platform::MessageBoxA(window, kCardMessage, kProductCaption, platform::MB_OK | kSystemModal);
    return E_FAIL;
  }
  if (!platform::Succeeded(m_Renderer.LoadShaderInit("./Shaders/shader.shd"))) {
    platform::ShowWindow(window, platform::SW_HIDE);
    m_Log.Print("Failed to initialize shader!\n");
    return E_FAIL;
  }
  m_Log.Print("DONE!\n");
  m_Log.Print("\tRenderer Initialization time = %f seconds \n", SecondsSince(startTick));
  // Without a caption the window keeps the title it was created with.
  if (m_szCaption[0] != '\0') platform::SetWindowTextA(window, m_szCaption);

  if (!platform::Succeeded(m_Console.Create(&m_Renderer, "iarial.fnt", "iarial.tga", "text.ush"))) {
    m_Log.Print("ERROR:: Cannot initialize console system!\n");
    return E_FAIL;
  }
  m_Console.SetColours(0xFFFFFFFF, 0xFF00C5FF, 0x9000006E);
  m_Console.LoadCommands("cmdlist.txt", &m_FileSystem, &m_Log);
  m_Console.SetHandler(this);

  const uint32_t soundTick = platform::GetTickCount();
  m_Log.Print("\tInitializing Sound System...");
  // Sound is optional too: a failure is logged and Init continues.
  if (!platform::Succeeded(m_Audio.Init(window, m_Settings.eax, m_Settings.sound3D, &m_FileSystem))) {
    m_Log.Print("\n\t\tERROR:: Failed to Initialize Sound System!\n");
  }
  m_Log.Print("DONE!\n");
  m_Log.Print("\tSound System Initialization time = %f seconds \n", SecondsSince(soundTick));
  m_Log.Print("Subsystem Initialization Completed!\n\n");

  m_StatsFont.Load("iarial.fnt", "iarial.tga", "Text.ush");
  // Comes after the renderer and sound are up, since the loaders work on managers that use them.
  if (!platform::Succeeded(LoadStartListFiles())) return E_FAIL;
  StartWorldServices();

  m_Log.Print("\n");
  m_Log.Print("Initialization time = %f seconds \n", SecondsSince(startTick));
  m_pLandscape->m_Mode = 2;
  m_pPortal->m_Mode = 2;
  ResetProjection();
  m_Sun.Place(0.0f, kOrbitRadius);
  // Half a turn of phase keeps the moon opposite the sun. At time 0 the sun's angle wraps from -pi
  // to pi, so y = -20000, while the moon's is 0, so y = 20000.
  m_Moon.Place(kPi, kOrbitRadius);
  m_Sun.Update(0.0f);
  m_Moon.Update(0.0f);
  // The offset is taken against the clock as it reads now, so time spent loading does not move the
  // start hour. Hour 6 at speed 2000 needs 21600 / 2000 = 10.8 real seconds, less the present
  // reading.
  m_DayClock.StartAt(m_DayClock.m_StartHours);
  m_Gamma = 0.5f;
  // Reset after the loading above, so that those seconds do not count as frame time.
  m_FrameTimer.Reset();
  // Must follow the start lists, which tell m_Characters of the player models.
  if (m_Settings.disablePrecache == 0) m_Characters.PrecachePC();
  return S_OK;
}

// These methods look the engine's members up at each call, so the characters get the scene and
// time of that moment rather than ones stored when the host was set.
CBRG_Log* CBRG_Engine::CharacterHost::CharacterLog() { return &m_Engine.m_Log; }
float CBRG_Engine::CharacterHost::CharacterTime() { return m_Engine.m_FrameTimer.m_GameTime; }
CBRG_Scene* CBRG_Engine::CharacterHost::CharacterScene() { return m_Engine.m_pScene; }
uint32_t CBRG_Engine::CharacterHost::CharacterDownsample() {
  return static_cast<uint32_t>(m_Engine.m_Settings.charDownsample);
}
CBRG_MeshManager* CBRG_Engine::CharacterHost::CharacterMeshes() { return &m_Engine.m_Meshes; }
CBRG_VFXManager* CBRG_Engine::CharacterHost::CharacterEffects() { return &m_Engine.m_Effects; }
IBRG_CommandReceiver* CBRG_Engine::CharacterHost::CharacterCommands() {
  // Passes the engine as its CBRG_CommandHandler base, the same one the game objects are given in
  // the constructor.
  return static_cast<CBRG_CommandHandler*>(&m_Engine);
}
CBRG_UsageStats* CBRG_Engine::CharacterHost::CharacterNPCUsage() { return &m_Engine.m_NPCUsage; }
CBRG_CharLODList* CBRG_Engine::CharacterHost::CharacterVisibleList() { return &m_Engine.m_CharLOD; }
void CBRG_Engine::CharacterHost::CharacterLoadTiming(const char* kind, uint32_t id) {
  if (m_Engine.m_bLoadTiming == 0) return;
  // The tick is printed in seconds with three decimals: 12345 ms shows as 12.345.
  m_Engine.m_Console.Printf("Time = %.3f (%u), Loading %s...(%u)", static_cast<double>(platform::GetTickCount()) / 1000.0,
                            m_Engine.m_FrameTimer.m_FrameCount, kind, id);
}
