// The engine object: owns every engine service by value (renderer, file system, audio,
// console, scenes, characters, effects, handle pool, camera) and two logs; reads its settings,
// starts on the main window, runs the frame and the day clock, switches scenes and carries out
// the engine's console commands. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/DayClock.h"
#include "engine/FrameTimer.h"
#include "engine/audio/AudioManager.h"
#include "engine/core/Camera.h"
#include "engine/core/CommandHandler.h"
#include "engine/core/EngineSettings.h"
#include "foundation/FileSystem.h"
#include "foundation/Frustum.h"
#include "engine/core/HandlePool.h"
#include "engine/core/InputHandler.h"
#include "engine/core/ConsoleLog.h"
#include "foundation/Log.h"
#include "foundation/SmoothValue.h"
#include "engine/model/Character.h"
#include "engine/world/DecalManager.h"
#include "engine/world/GOInstances.h"
#include "engine/world/GOManager.h"
#include "engine/world/LandscapeScene.h"
#include "engine/world/PortalScene.h"
#include "engine/world/VFXManager.h"
#include "engine/world/WorldManagers.h"
#include "renderer/Font.h"
#include "renderer/Renderer.h"
#include "engine/ScreenConsole.h"

class CBRG_Engine;

// What the engine calls of the game: the six input operations, then the frame, render,
// device-reset, console, loading-progress and preload-check operations.
class CBRG_GameCallback : public CBRG_InputHandler, public IBRG_GameCommands {
 public:
  // Per frame after the engine's frame; rendered is 1 when the frame was drawn.
  virtual void Update(int32_t rendered) = 0;
  // The game's drawing, called with stage 10.
  virtual void Render(int32_t stage) = 0;
  // After a device reset.
  virtual void PostRender() = 0;
  // Loading progress (message may be null; done -1 ends the loading screen).
  virtual void OnLoadProgress(const char* message, int32_t done, int32_t total, float percent) = 0;
  // A negative result refuses the scene file.
  virtual int32_t OnPreloadCheck(const uint8_t* data, uint32_t size) = 0;

  // Written by CBRG_Engine::SetGame.
  CBRG_Engine* m_pEngine = nullptr;
  CBRG_HandlePool* m_pHandlePool = nullptr;
};

// Where the event commands 128, 256, 384 and 385 end: the audio, effect and decal managers
// (the engine's own unless replaced).
class IBRG_EventManagers {
 public:
  virtual void PlaySound(uint32_t soundId, float time, const CBRG_Vector3& position, int32_t mode) = 0;
  virtual void CreateEffect(uint32_t effectId, const CBRG_Matrix& transform, void* owner, float time) = 0;
  virtual void AddDecal(const CBRG_Matrix& transform, uint32_t decalType) = 0;

 protected:
  ~IBRG_EventManagers() = default;
};

// Frame statistics of the overlay.
struct EngineFrameStats {
  float instant = 0.0f;
  float average = 0.0f;
  float lowest = 3.402823466e+38f;
  float highest = 0.0f;
  uint32_t vertices = 0;
  uint32_t primitives = 0;
  uint32_t objects = 0;
  uint32_t items = 0;
  uint32_t charactersDrawn = 0;
  float engineProcessTime = 0.0f;
  float totalRenderingTime = 0.0f;
  float gameProcessTime = 0.0f;
  float gameRenderingTime = 0.0f;
  // Frame-rate bookkeeping (seconds of the real clock).
  double lastTime = 0.0;
  double averageStart = 0.0;
  uint32_t frames = 0;
  bool started = false;
};

// The free-look transform and its angles.
struct FreeLook {
  CBRG_Matrix transform;
  CBRG_Vector3 position;
  float pitch = 0.0f;
  float yaw = 0.0f;
};

class CBRG_Engine : public CBRG_InputHandler,
                    public CBRG_CommandHandler,
                    private IBRG_EngineCommands,
                    private IBRG_PickView,
                    public IBRG_WorldHost {
 public:
  static constexpr uint32_t kBuild = 138;
  static constexpr float kMinViewDistance = 15000.0f;
  static constexpr float kMaxViewDistance = 50000.0f;
  static constexpr float kNearPlane = 5.0f;  // the projection's near distance
  static constexpr float kKind2MinViewDistance = 25500.0f;
  static constexpr size_t kPathSize = 260;
  static constexpr const char* kScreenshotFolder = "Screenshots";

  CBRG_Engine();
  ~CBRG_Engine() override;
  CBRG_Engine(const CBRG_Engine&) = delete;
  CBRG_Engine& operator=(const CBRG_Engine&) = delete;

  // ---- Settings and start
  // Full path of "setting.ini" (cut to 259 characters).
  void SetSettingsPath(const char* path);
  // [Init] with its corrections, the renderer request, search folders and file index. Always 0.
  platform::HRESULT ReadSettings();
  // The nine written-back keys; E_FAIL at the first that cannot be written.
  platform::HRESULT WriteSettings();
  // Starts the engine on the main window. 0 or E_FAIL (the started services stay running).
  platform::HRESULT Init(platform::HWND window);
  // Keeps the game's callbacks, writes the engine and the handle pool into the game and makes
  // the game the target of the input forwarder.
  void SetGame(CBRG_GameCallback* game);

  // ---- Frame
  void Update();
  platform::HRESULT Render();
  void UpdateDayClock();
  // The result of the scene's render-state set-up, or 0 without a scene.
  platform::HRESULT ResetProjection();
  platform::HRESULT RenderSceneView(const CBRG_Matrix& view);
  void OnDeviceLost();
  void OnDeviceReset();
  void ShowLoadingProgress(const char* message, int32_t done, int32_t total, float percent);
  platform::HRESULT LoadScene(const char* name, const uint8_t* data, uint32_t size);
  void RemoveScene();
  // Clamped to 15000..50000 (25500 at least in a kind-2 scene, the fog end in a kind-1 one).
  void SetViewDistance(float distance);
  platform::HRESULT SetGamma(float gamma);
  // "Screenshots\scrNNN.jpg" with the first free number; the name is copied out when it fits.
  platform::HRESULT TakeScreenshot(char* pathOut, size_t capacity);

  // ---- Input (the engine as its own input target)
  int OnButtonDown(CBRG_InputHandler* source, int button) override;
  int OnMouseMove(CBRG_InputHandler* source, int x, int y) override;
  int OnChar(CBRG_InputHandler* source, int character) override;
  void SetFreeLook(int32_t mode);
  void ToggleCameraFollow(int32_t on);

  // ---- Members the game and the world code reach
  CBRG_Renderer& Renderer() { return m_Renderer; }
  CBRG_FileSystem& FileSystem() { return m_FileSystem; }
  CBRG_AudioManager& Audio() { return m_Audio; }
  const CBRG_UsageStats& SoundUsage() const { return m_SoundUsage; }
  CBRG_ScreenConsole& Console() { return m_Console; }
  CBRG_ConsoleLog& Log() { return m_Log; }
  CBRG_HandlePool& HandlePool() { return m_HandlePool; }
  CBRG_Camera& Camera() { return m_Camera; }
  CBRG_FrameTimer& FrameTimer() { return m_FrameTimer; }
  CBRG_DayClock& DayClock() { return m_DayClock; }
  CBRG_Character& Characters() { return m_Characters; }
  CBRG_CharLODList& CharacterLOD() { return m_CharLOD; }
  CBRG_GOManager& GameObjects() { return m_GameObjects; }
  CBRG_VFXManager& Effects() { return m_Effects; }
  CBRG_WaterManager& Water() { return m_Water; }
  CBRG_DecalManager& Decals() { return m_Decals; }
  CBRG_ShadowManager& Shadows() { return m_Shadows; }
  CBRG_Weather& Weather() { return m_Weather; }
  CBRG_Sky& Sky() { return m_Sky; }
  CBRG_LODModelManager& LODModels() { return m_LODModels; }
  CBRG_InputHandler& InputForwarder() { return m_InputForwarder; }
  const EngineSettings& Settings() const { return m_Settings; }
  const RendererConfig& RendererRequest() const { return m_RendererConfig; }
  const char* Caption() const { return m_szCaption; }
  CBRG_Scene* CurrentScene() const { return m_pScene; }
  CBRG_Collision* SceneCollision() const { return m_pCollision; }
  const EngineFrameStats& FrameStats() const { return m_Stats; }
  const CBRG_Orbit& Sun() const { return m_Sun; }
  const CBRG_Orbit& Moon() const { return m_Moon; }
  const CBRG_SmoothValue& SwayFactor() const { return m_SwayFactor; }
  const CBRG_SmoothValue& SwaySpeed() const { return m_SwaySpeed; }
  float SwayPhase() const { return m_SwayPhase; }
  const FreeLook& FreeLookState() const { return m_FreeLook; }
  const CBRG_Frustum& Frustum() const { return m_Frustum; }
  // Picking's detail lines: written to the engine log while the statistics level is above 0
  // (DescribeModel names a hit character's model and meshes).
  int32_t StatisticsLevel() override { return m_StatisticsLevel; }
  CBRG_Log* EngineLog() override { return &m_Log; }
  // A hit character: its model's name, first mesh and counts.
  bool DescribeModel(uintptr_t sceneNode, PickedModel* model) override;
  // The pool record of the character or game object whose scene node this is, else the
  // scene's; null for a character no record holds (one loaded by an engine command).
  ObjectHandle* OwnerHandle(uintptr_t sceneNode) override;

  // ---- The engine as the world code sees it
  float WorldTime() override { return m_FrameTimer.m_GameTime; }
  float WorldFrameStep() override { return m_FrameTimer.m_Step; }
  float WorldTimeOfDay() override { return m_DayClock.m_TimeOfDay; }
  float WorldViewDistance() override { return m_ViewDistance; }
  float WorldBillboardDistance() override { return m_BillboardDistance; }
  int32_t WorldContinueOnError() override { return m_bContinueOnError; }
  uint32_t WorldTextureReduction() override {
    return m_Settings.disableDownsample == 0 && m_Settings.downsample > 0 ? static_cast<uint32_t>(m_Settings.downsample) : 0;
  }
  float WorldSunRotation() override { return m_SunRotation; }
  void WorldLoadingProgress(const char* message, int32_t done, int32_t total, float percent) override {
    ShowLoadingProgress(message, done, total, percent);
  }
  CBRG_Log* WorldLog() override { return &m_Log; }
  CBRG_Renderer* WorldRenderer() override { return &m_Renderer; }
  CBRG_Sky* WorldSky() override { return &m_Sky; }
  CBRG_FogManager* WorldFog() override { return &m_Fog; }
  IBRG_WorldSound* WorldSound() override { return &m_Audio; }
  CBRG_WaterManager* WorldWater() override { return &m_Water; }
  CBRG_ShadowManager* WorldShadows() override { return &m_Shadows; }
  float WorldCharacterCutOff() override { return m_CharLOD.m_CutOffDistance; }
  CBRG_Collision* WorldCollision() override {
    return m_pScene != nullptr && m_pScene->m_Loaded != 0 ? m_pCollision : nullptr;
  }
  const CBRG_Frustum* WorldFrustum() override { return &m_Frustum; }
  int32_t WorldRenderSceneView(const CBRG_Matrix& view) override { return RenderSceneView(view); }
  void SetWorldShadowDirection(const CBRG_Vector3& direction) override { m_Shadows.SetLightTarget(direction); }
  CBRG_TimeOfDayKeys* WorldDayTrack(int index) override {
    return index >= 0 && index < kDayTracks ? &m_DayTracks[index] : nullptr;
  }
  // Placed objects.
  uint32_t WorldFrameNumber() override { return m_FrameTimer.m_FrameCount; }
  CBRG_Scene* WorldScene() override { return m_pScene; }
  uint32_t WorldBillboardDetail() override { return m_DetailLevel; }
  float WorldSwayFactor() override { return m_SwayFactor.m_value; }
  float WorldSwayPhase() override { return m_SwayPhase; }
  uint32_t WorldSkyDetail() override { return m_Sky.m_Lod; }
  CBRG_VFXManager* WorldEffects() override { return &m_Effects; }
  CBRG_GOManager* WorldGameObjects() override { return &m_GameObjects; }
  CBRG_GOInstanceManager* WorldGOInstances() override { return &m_GOInstances; }
  CBRG_LODModelManager* WorldLODModels() override { return &m_LODModels; }
  // The sun and moon orbit positions; the camera, debug level and weather the portal scene reads.
  CBRG_Vector3 WorldSunDirection() override {
    return CBRG_Vector3{m_Sun.m_Position[0], m_Sun.m_Position[1], m_Sun.m_Position[2]};
  }
  CBRG_Vector3 WorldMoonDirection() override {
    return CBRG_Vector3{m_Moon.m_Position[0], m_Moon.m_Position[1], m_Moon.m_Position[2]};
  }
  const CBRG_Matrix* WorldCameraMatrix() override { return m_FreeLookMode != 0 ? nullptr : &m_Camera.m_world; }
  int32_t WorldPortalDebugLevel() override { return m_PortalDebugLevel; }
  void SetWorldWeatherSoundFade(float fade) override { m_Weather.SetSoundFade(fade); }

  // Switches (console commands set them).
  int32_t m_bSceneHidden = 0;
  int32_t m_bPrepareScene = 0;  // 1 after a scene load: the first frame snaps fog and colours
  int32_t m_bWireframe = 0;
  int32_t m_bContinueOnError = 0;
  int32_t m_FreeLookMode = 0;  // 0 off, 1 mouse steering, 2 fixed
  int32_t m_bCollisionView = 0;
  int32_t m_StatisticsLevel = 0;
  uint32_t m_DetailLevel = 2;  // billboards and decals, 0 to 2
  float m_Gamma = 0.0f;
  float m_ViewDistance = 16000.0f;
  float m_BillboardDistance = 3500.0f;
  float m_SunRotation = 0.0f;  // radians
  int32_t m_PortalDebugLevel = 0;  // 0 to 2: portal volumes drawn, traversal lines logged
  // Console lines with the time and frame of each character load.
  int32_t m_bLoadTiming = 0;

  // Replaces the two scene objects (doubles in tests); null restores the engine's own.
  void SetSceneObjects(CBRG_Scene* landscape, CBRG_Scene* portal);
  // Replaces the managers event commands reach (doubles in tests); null restores the engine's.
  void SetEventManagers(IBRG_EventManagers* managers);

 private:
  // IBRG_EngineCommands
  void ExecuteEngineCommand(const CommandRecord& record, float mode, const EventSource& source) override;
  // IBRG_PickView
  bool GetCursor(int32_t* x, int32_t* y) override;
  void GetViewport(uint32_t* width, uint32_t* height) override;
  const CBRG_Matrix& Projection() override;
  const CBRG_Matrix& InverseView() override;
  CBRG_Collision* Collision() override { return m_pCollision; }

  // Start and frame helpers.
  platform::HRESULT CheckDeviceCaps();
  platform::HRESULT LoadStartListFiles();
  void StartWorldServices();
  void ReleaseWorld();
  platform::HRESULT CheckDevice();
  void DrawScene(CBRG_Matrix* view);
  void DrawStatistics();
  void DrawStatisticsBlock();
  void UpdateFrameRate();
  void ResetFrameRate();
  void PollConsoleKeys();
  void SetLayer(int32_t layer);
  platform::HRESULT ReadSceneFile(const char* name, const uint8_t** data, uint32_t* size, uint8_t** owned);
  void LoadUsageAndPrecache(const char* name);
  void LogMemoryReport();
  void SetCollision(CBRG_Collision* collision, CBRG_Scene* scene);
  void RestartDayClock(float hours);
  void PrintResourceReport();
  void PlayEventSound(const CommandRecord& record, const EventSource& source);
  void CreateEventEffect(const CommandRecord& record, const EventSource& source);
  void AddEventDecal(const CommandRecord& record, bool randomOffsets);
  // The engine's own managers behind IBRG_EventManagers.
  class OwnEventManagers final : public IBRG_EventManagers {
   public:
    explicit OwnEventManagers(CBRG_Engine& engine) : m_Engine(engine) {}
    void PlaySound(uint32_t soundId, float time, const CBRG_Vector3& position, int32_t mode) override;
    void CreateEffect(uint32_t effectId, const CBRG_Matrix& transform, void* owner, float time) override;
    void AddDecal(const CBRG_Matrix& transform, uint32_t decalType) override;

   private:
    CBRG_Engine& m_Engine;
  };
  // The engine as the character manager sees it.
  class CharacterHost final : public IBRG_CharacterHost {
   public:
    explicit CharacterHost(CBRG_Engine& engine) : m_Engine(engine) {}
    CBRG_Log* CharacterLog() override;
    float CharacterTime() override;
    CBRG_Scene* CharacterScene() override;
    uint32_t CharacterDownsample() override;
    CBRG_MeshManager* CharacterMeshes() override;
    CBRG_VFXManager* CharacterEffects() override;
    IBRG_CommandReceiver* CharacterCommands() override;
    CBRG_UsageStats* CharacterNPCUsage() override;
    CBRG_CharLODList* CharacterVisibleList() override;
    void CharacterLoadTiming(const char* kind, uint32_t id) override;

   private:
    CBRG_Engine& m_Engine;
  };
  void ExecuteQueryOrSet(const CommandRecord& record, bool query);
  CBRG_Scene* SceneOfKind(int32_t kind) { return kind == 0 ? m_pLandscape : m_pPortal; }
  double Seconds() const;

  // Members in construction order.
  char m_szCaption[256] = {};
  char m_szSettingsPath[kPathSize] = {};
  platform::HWND m_hWnd = nullptr;
  RendererConfig m_RendererConfig;
  EngineSettings m_Settings;  // holds the "file" value as read
  CBRG_ConsoleLog m_Log;
  CBRG_FrameTimer m_FrameTimer;
  CBRG_Renderer m_Renderer;
  CBRG_FileSystem m_FileSystem;
  CBRG_AudioManager m_Audio;
  CBRG_ScreenConsole m_Console;
  CBRG_MeshManager m_Meshes;
  CBRG_LODModelManager m_LODModels;
  CBRG_LandscapeScene m_LandscapeScene;
  CBRG_PortalScene m_PortalScene;
  CBRG_Character m_Characters;
  CBRG_GOManager m_GameObjects;
  CBRG_VFXManager m_Effects;
  CBRG_FogManager m_Fog;
  CBRG_CharLODList m_CharLOD;
  CBRG_GOInstanceManager m_GOInstances;
  CBRG_WaterManager m_Water;
  CBRG_DecalManager m_Decals;
  CBRG_HandlePool m_HandlePool;
  CBRG_ShadowManager m_Shadows;
  CBRG_Weather m_Weather;
  CBRG_Sky m_Sky;
  CBRG_UsageStats m_EffectUsage;
  CBRG_UsageStats m_SoundUsage;
  CBRG_SoundUsageTable m_SoundUsageTable{&m_SoundUsage};  // the audio manager's view of it
  CBRG_UsageStats m_NPCUsage;
  CBRG_InputHandler m_InputForwarder;
  CBRG_Scene* m_pScene = nullptr;
  CBRG_Frustum m_Frustum{70.0f, 0.0f, 30000.0f};
  CBRG_Font m_StatsFont;
  CBRG_TimeOfDayKeys m_DayTracks[9];
  CBRG_Orbit m_Sun;
  CBRG_Orbit m_Moon;
  CBRG_SmoothValue m_SwayFactor;
  CBRG_SmoothValue m_SwaySpeed;
  float m_SwayPhase = 0.0f;
  FreeLook m_FreeLook;
  CBRG_Camera m_Camera;
  EngineFrameStats m_Stats;
  CBRG_DayClock m_DayClock;  // day counter, time of day, offset and TimeSpeed
  CBRG_GameCallback* m_pGame = nullptr;

  // Not in the member table: the scene objects in use and the collision of the loaded scene.
  CBRG_Scene* m_pLandscape = &m_LandscapeScene;
  CBRG_Scene* m_pPortal = &m_PortalScene;
  CBRG_Collision* m_pCollision = nullptr;
  OwnEventManagers m_OwnEventManagers{*this};
  CharacterHost m_CharacterHost{*this};
  IBRG_EventManagers* m_pEventManagers = &m_OwnEventManagers;
  int32_t m_LastMouseX = 0;
  int32_t m_LastMouseY = 0;
};
