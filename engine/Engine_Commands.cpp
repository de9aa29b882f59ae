// The engine's console commands and event commands, its input operations (console keys,
// picking, mouse look) and the view that picking looks through.
#include <cstdio>

#include "engine/Engine.h"
#include "platform/sys/Memory.h"
#include "platform/window/Window.h"

using platform::HRESULT;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Radians turned per pixel of mouse travel, so 100 pixels turn the view by 1 radian, about 57
// degrees.
constexpr float kMouseTurn = 0.01f;
constexpr uint32_t kObjectTransformMark = 0x10000;  // bit 0 of p0's high half

// Being unsigned, the value needs no lower check: 1 stays 1 and 7 becomes 2.
uint32_t Clamp2(uint32_t value) { return value > 2 ? 2 : value; }

// Fills only the temporary fields and leaves m_target alone, so the lasting target is not lost.
// The end is an absolute game time: at time 100 with 5 seconds, m_tempUntil is 105.
void SetAlternate(CBRG_SmoothValue& value, float target, float time, float seconds) {
  value.m_tempTarget = target;
  value.m_tempUntil = time + seconds;
  value.m_tempActive = 1;
}

// A null position gives the identity, which places the character at the origin; otherwise the
// pointer must lead to at least three floats.
CBRG_Matrix TranslationOf(const float* position) {
  CBRG_Matrix transform;
  transform.SetIdentity();
  if (position != nullptr) transform.SetTranslation(position[0], position[1], position[2]);
  return transform;
}

}  // namespace

// Runs one command record. A mode below kCommandModeParsed marks a query, which prints the current
// value where the command has a printed form. The source matters only to commands that act on
// whoever raised them, such as 110 and the event commands from 128 up.
void CBRG_Engine::ExecuteEngineCommand(const CommandRecord& record, float mode, const EventSource& source) {
  const bool query = mode < kCommandModeParsed;
  const CommandParam* p = record.params;
  const float time = m_FrameTimer.m_GameTime;
  switch (record.id) {
    case 10: m_bCollisionView = p[0].i; break;
    case 11: m_StatisticsLevel = p[0].i; break;
    case 12:
      m_bWireframe = p[0].i;
      // Only switching wireframe off needs this call: it runs the scene's render-state set-up
      // again.
      if (m_bWireframe == 0) ResetProjection();
      break;
    case 13:
      if (query) {
        m_Console.Printf("->Current gamma value is = %f", m_Gamma);
      } else {
        SetGamma(p[0].f);
      }
      break;
    case 30: TakeScreenshot(nullptr, 0); break;
    case 31: {
      CBRG_TextureManager& textures = m_Renderer.TextureManager();
      m_Console.Printf("->No of Texture Loaded = %u", textures.Count());
      // The total is 64 bits wide but is printed with %u, so it is held at 4294967295 instead of
      // wrapping: 5 GiB would otherwise show as 1 GiB.
      const uint64_t used = textures.GetMemoryUsage();
      m_Console.Printf("->Estimated Texture Memory Used = %u",
                       static_cast<uint32_t>(used > 0xFFFFFFFFull ? 0xFFFFFFFFull : used));
      platform::gfx::Device* device = m_Renderer.GetDevice();
      m_Console.Printf("->Estimated Texture Memory Available return by D3D = %u",
                       device != nullptr ? device->GetAvailableTextureMem() : 0u);
      break;
    }
    case 34: {
      platform::MEMORYSTATUS status{};
      platform::GlobalMemoryStatus(&status);
      m_Console.AddLine("Memory Information...");
      m_Console.Printf("..Physical Memory = %u/%u", status.dwAvailPhys, status.dwTotalPhys);
      m_Console.Printf("..Virtual Memory = %u/%u", status.dwAvailVirtual, status.dwTotalVirtual);
      m_Console.Printf("..Memory Load = %u", status.dwMemoryLoad);
      break;
    }
    case 35: PrintResourceReport(); break;
    case 50: m_Camera.Shake(p[0].i, time, p[1].f); break;
    case 55:
      // While precipitation is already running, only its intensity changes; StartRain is called
      // only when there is none.
      if (m_Weather.IsPrecipitating()) {
        m_Weather.SetIntensity(p[0].i);
      } else {
        m_Weather.StartRain(p[0].i, 0);
      }
      break;
    case 56: m_Weather.StartSnow(p[0].i, 0); break;
    case 57: m_Weather.StopPrecipitation(); break;
    case 58: RestartDayClock(p[0].f); break;
    case 59:
      // A speed of 0 would stop the clock with an infinite offset.
      if (p[0].f != 0.0f) {
        m_DayClock.SetSpeed(p[0].f);
        UpdateDayClock();
      }
      break;
    case 61:
      // A query shows the smoothed m_value while a set writes m_target, so a query straight after
      // a set can still print the old figure. Command 63 does the same for the speed.
      if (query) {
        m_Console.Printf("->Sway Factor = %f", m_SwayFactor.m_value);
      } else {
        m_SwayFactor.m_target = p[0].f;
      }
      break;
    case 62: SetAlternate(m_SwayFactor, p[0].f, time, p[1].f); break;
    case 63:
      if (query) {
        m_Console.Printf("->Sway Speed Factor = %f", m_SwaySpeed.m_value);
      } else {
        m_SwaySpeed.m_target = p[0].f;
      }
      break;
    case 64: SetAlternate(m_SwaySpeed, p[0].f, time, p[1].f); break;
    case 65:
      // Both values share the one duration in p[2], unlike 62 and 64, which carry theirs in p[1].
      SetAlternate(m_SwayFactor, p[0].f, time, p[2].f);
      SetAlternate(m_SwaySpeed, p[1].f, time, p[2].f);
      break;
    // The command takes degrees and the member holds radians: 90 is stored as about 1.5708.
    case 66: m_SunRotation = p[0].f * kDegreesToRadians; break;
    case 100:
      m_Characters.LoadPC(p[0].u, TranslationOf(static_cast<const float*>(p[1].p)));
      break;
    case 101:
      m_Characters.LoadNPC(p[0].u, TranslationOf(static_cast<const float*>(p[1].p)));
      break;
    case 110:
      // Acts only on the character that raised the event and ignores other sources. Bit 0 is the
      // trail flag and bit 1 the motion blur; both are written each time, so 2 gives blur without
      // trail and 0 turns both off.
      if (source.kind == kEventSourceCharacter && source.character != nullptr) {
        source.character->m_TrailFlag = static_cast<int32_t>(p[0].u & 1);
        source.character->SetMotionBlur(static_cast<int32_t>((p[0].u >> 1) & 1));
      }
      break;
    case 128: PlayEventSound(record, source); break;
    case 256: CreateEventEffect(record, source); break;
    case 384: AddEventDecal(record, true); break;
    case 385: AddEventDecal(record, false); break;
    // Ids without a case above go on to the 80 to 89 group, which ignores those it does not know.
    default: ExecuteQueryOrSet(record, query); break;
  }
}

// Commands 80 to 89: show the value alone, else set it.
void CBRG_Engine::ExecuteQueryOrSet(const CommandRecord& record, bool query) {
  const CommandParam& p0 = record.params[0];
  switch (record.id) {
    case 80:
      if (query) m_Console.Printf("->Character render cut-off distance = %f", m_CharLOD.m_CutOffDistance);
      else m_CharLOD.m_CutOffDistance = p0.f;
      break;
    case 81:
      if (query) m_Console.Printf("->Maximum character on screen = %u", m_CharLOD.m_MaxCharacters);
      else m_CharLOD.m_MaxCharacters = p0.u;
      break;
    case 82:
      if (query) m_Console.Printf("->Character animation detail = %u", m_CharLOD.m_AnimationDetail);
      else m_CharLOD.m_AnimationDetail = p0.u;
      break;
    case 83:
      if (query) m_Console.Printf("->Shadow LOD = %u", m_Shadows.m_Lod);
      else m_Shadows.m_Lod = p0.u;
      break;
    case 84:
      if (query) m_Console.Printf("->Sky LOD = %u", m_Sky.m_Lod);
      else m_Sky.m_Lod = p0.u;
      break;
    case 85:
      if (query) m_Console.Printf("->Billboard render distance = %f", m_BillboardDistance);
      else m_BillboardDistance = p0.f;
      break;
    case 86:
      if (query) m_Console.Printf("->Objects render distance = %f", m_LODModels.m_RenderDistance);
      else m_LODModels.m_RenderDistance = p0.f;
      break;
    case 87:
      // Goes through SetViewDistance so that its limits apply; the value a later query prints can
      // differ from the one that was asked for.
      if (query) m_Console.Printf("->View render distance = %f", m_ViewDistance);
      else SetViewDistance(p0.f);
      break;
    // Commands 88 and 89 do not look at query: they have no printed form and apply p0 either way.
    case 88: m_Water.SetReflectionMode(p0.i); break;
    case 89: m_DetailLevel = Clamp2(p0.u); break;
    default: break;
  }
}

void CBRG_Engine::PrintResourceReport() {
  // Scratch space shared by all the groups below. Each GetCounts call overwrites the entries from
  // c[0] up, so a group must be printed before the next one is fetched.
  uint32_t c[5] = {};
  m_Console.AddLine("->Resource Information...");
  m_Console.AddLine("...Low Level...");
  m_Meshes.GetCounts(&c[0], &c[1], &c[2], &c[3], &c[4]);
  m_Console.Printf("......Mesh = %u", c[0]);
  m_Console.Printf("......Model = %u", c[1]);
  m_Console.Printf("......Mesh Cache = %u", c[2]);
  m_Console.Printf("......Animation = %u", c[3]);
  m_Console.Printf("......Path = %u", c[4]);
  m_Console.AddLine("......");
  m_Console.AddLine("...High Level...");
  m_Characters.GetCounts(&c[0], &c[1], &c[2], &c[3]);
  m_Console.Printf("......PC = %u", c[0]);
  m_Console.Printf("......PC Cache = %u", c[1]);
  m_Console.Printf("......NPC = %u", c[2]);
  m_Console.Printf("......NPC Cache = %u", c[3]);
  m_Console.AddLine("......");
  m_GameObjects.GetCounts(&c[0], &c[1]);
  m_Console.Printf("......MeshObject = %u", c[0]);
  m_Console.Printf("......Scripted MeshObject = %u", c[1]);
  m_Console.AddLine("......");
  m_Effects.GetCounts(&c[0], &c[1], &c[2]);
  m_Console.Printf("......VFX = %u", c[0]);
  m_Console.Printf("......VFX Duration = %u", c[1]);
  m_Console.Printf("......VFX Cache = %u", c[2]);
  m_Console.AddLine("......");
  m_Audio.GetStats(&c[0], &c[1], &c[2]);
  m_Console.Printf("......Sound = %u", c[0]);
  m_Console.Printf("......Sound Duration = %u", c[1]);
  m_Console.Printf("......Sound Cache = %u", c[2]);
}

// The low 16 bits of params[0] are the sound id and bit 16 is the mark: 0x10025 is sound 0x25,
// marked. The mark and the source kind together decide what params[2] points to, so the cast must
// match both; a null target plays nothing.
void CBRG_Engine::PlayEventSound(const CommandRecord& record, const EventSource& source) {
  const void* target = record.params[2].p;
  if (target == nullptr) return;
  const uint32_t id = record.params[0].u & 0xFFFF;
  const bool marked = (record.params[0].u & kObjectTransformMark) != 0;
  CBRG_Vector3 position;
  if (marked && source.kind == kEventSourceObject) {
    // A character's marked key carries the character itself, not a transform.
    position = static_cast<const CBRG_CharBase*>(target)->m_Position;
  } else if (marked) {
    // A marked matrix from other sources is taken as relative to the view, and the inverse view
    // brings it into the world. An identity matrix therefore plays the sound at the camera.
    position = MatrixMultiply(*static_cast<const CBRG_Matrix*>(target), m_Renderer.ViewInverse()).GetRow(3);
  } else {
    position = static_cast<const CBRG_Matrix*>(target)->GetRow(3);
  }
  m_pEventManagers->PlaySound(id, m_FrameTimer.m_GameTime, position, 2);
}

// Splits params[0] into id and mark as PlayEventSound does. An unmarked effect is created at the
// target matrix without an owner; a marked one gets the character as owner and an identity
// transform.
void CBRG_Engine::CreateEventEffect(const CommandRecord& record, const EventSource& source) {
  const void* target = record.params[2].p;
  if (target == nullptr) return;
  const uint32_t id = record.params[0].u & 0xFFFF;
  if (record.params[0].u & kObjectTransformMark) {
    // Only from this source kind is a marked target a character. Others are dropped, because the
    // pointer is later cast to CBRG_CharBase with no check.
    if (source.kind != kEventSourceObject) return;
    CBRG_Matrix identity;
    identity.SetIdentity();
    m_pEventManagers->CreateEffect(id, identity, const_cast<void*>(target), m_FrameTimer.m_GameTime);
    return;
  }
  const CBRG_Matrix transform = *static_cast<const CBRG_Matrix*>(target);
  m_pEventManagers->CreateEffect(id, transform, nullptr, m_FrameTimer.m_GameTime);
}

// Places a decal at the target matrix, moved sideways by two offsets. Command 384 draws the
// offsets at random from a range; command 385 reads them from params[1].
void CBRG_Engine::AddEventDecal(const CommandRecord& record, bool randomOffsets) {
  const auto* source = static_cast<const CBRG_Matrix*>(record.params[2].p);
  if (source == nullptr) return;
  const uint32_t low = record.params[0].u & 0xFFFF;
  const uint32_t high = record.params[0].u >> 16;
  uint32_t type = low;
  // The halves of params[0] are the first and last decal type, both included: low 4 and high 7
  // give 4 + (0 to 3). When the high half is not above the low one, as with 0, the low type is
  // used alone.
  if (high > low) type = low + static_cast<uint32_t>(platform::Rand15()) % (high - low + 1);
  float first = 0.0f;
  float third = 0.0f;
  if (randomOffsets) {
    // Raising the range to at least 1 keeps span from being zero in the remainders below. A range
    // of 10 gives span 20 and offsets from -10 to 9.
    const int32_t range = record.params[1].i < 1 ? 1 : record.params[1].i;
    const auto span = static_cast<uint32_t>(range) * 2;
    first = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(platform::Rand15()) % span) - range);
    third = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(platform::Rand15()) % span) - range);
  } else {
    // Each half is a signed 16-bit number, and the int16_t cast restores its sign: 0xFFFB0003
    // gives first 3 and third -5.
    first = static_cast<float>(static_cast<int16_t>(record.params[1].u & 0xFFFF));
    third = static_cast<float>(static_cast<int16_t>(record.params[1].u >> 16));
  }
  CBRG_Matrix transform = *source;
  // The offsets run along the matrix's own first and third axes, so they turn with it and grow
  // with any scale it holds. The second axis is left out, which keeps the decal in the plane of
  // the other two.
  transform.SetRow(3, transform.GetRow(3) + transform.GetRow(0) * first + transform.GetRow(2) * third);
  m_pEventManagers->AddDecal(transform, type);
}

void CBRG_Engine::SetEventManagers(IBRG_EventManagers* managers) {
  // The pointer is kept, not owned: a replacement must live until it is replaced in turn or event
  // commands stop.
  m_pEventManagers = managers != nullptr ? managers : &m_OwnEventManagers;
}

void CBRG_Engine::OwnEventManagers::PlaySound(uint32_t soundId, float time, const CBRG_Vector3& position,
                                              int32_t mode) {
  m_Engine.m_Audio.PlaySound(soundId, time, position, mode);
}

void CBRG_Engine::OwnEventManagers::CreateEffect(uint32_t effectId, const CBRG_Matrix& transform, void* owner,
                                                 float time) {
  // The owner is a character; the effect manager reaches it as its effect owner.
  IBRG_EffectOwner* effectOwner = owner != nullptr ? static_cast<CBRG_CharBase*>(owner) : nullptr;
  // The cast back from void* is right only if the caller passed a CBRG_CharBase pointer, as
  // CreateEventEffect does for marked keys.
  m_Engine.m_Effects.CreateById(effectId, transform, effectOwner, time);
}

void CBRG_Engine::OwnEventManagers::AddDecal(const CBRG_Matrix& transform, uint32_t decalType) {
  m_Engine.m_Decals.AddDecal(transform, decalType);
}

int CBRG_Engine::OnChar(CBRG_InputHandler*, int character) {
  m_Console.OnChar(static_cast<uint32_t>(character));
  return 0;
}

int CBRG_Engine::OnButtonDown(CBRG_InputHandler*, int button) {
  if (button != kButtonLeft) return 0;
  // The picked handle stays local; nothing here uses it after the call.
  ObjectHandle* handle = nullptr;
  m_HandlePool.PickObject(&handle);
  return 0;
}

// Mode 0 turns the camera by the movement since the last event: 10 pixels down adds 0.1 to pitch,
// 10 pixels right takes 0.1 from yaw. Mode 1 turns the free-look transform by the cursor's
// distance from the window centre, then puts the cursor back there. Mode 2 ignores the mouse.
int CBRG_Engine::OnMouseMove(CBRG_InputHandler*, int x, int y) {
  if (m_FreeLookMode == 2) return 0;
  if (m_FreeLookMode == 0) {
    m_Camera.AddPitch(static_cast<float>(y - m_LastMouseY) * kMouseTurn);
    m_Camera.AddYaw(static_cast<float>(m_LastMouseX - x) * kMouseTurn);
    m_LastMouseX = x;
    m_LastMouseY = y;
    return 0;
  }
  platform::RECT client{};
  platform::GetClientRect(m_hWnd, &client);
  const int centreX = (client.left + client.right) / 2;
  const int centreY = (client.top + client.bottom) / 2;
  // The cursor ends at the centre, so recording that point lets mode 0 carry on from there without
  // a jump.
  m_LastMouseX = centreX;
  m_LastMouseY = centreY;
  // Moving the cursor back to the centre raises a mouse move of its own; returning here stops it
  // from turning the view or moving the cursor again.
  if (x == centreX && y == centreY) return 0;
  CBRG_Matrix pitch;
  pitch.SetRotationX(static_cast<float>(centreY - y) * kMouseTurn);
  CBRG_Matrix yaw;
  yaw.SetRotationY(static_cast<float>(centreX - x) * kMouseTurn);
  const CBRG_Vector3 translation = m_FreeLook.transform.GetRow(3);
  CBRG_Matrix rotation = m_FreeLook.transform;
  // The translation is taken out before turning and put back afterwards; otherwise the yaw would
  // swing the viewpoint around the world origin.
  rotation.SetRow(3, CBRG_Vector3{0.0f, 0.0f, 0.0f});
  // The order matters: pitch on the left turns about the view's own X axis, yaw on the right about
  // the world's Y axis, so mouse steering adds no roll.
  m_FreeLook.transform = MatrixMultiply(pitch, MatrixMultiply(rotation, yaw));
  m_FreeLook.transform.SetRow(3, translation);
  platform::POINT centre{centreX, centreY};
  // The centre is in client coordinates, while SetCursorPos expects screen coordinates.
  platform::ClientToScreen(m_hWnd, &centre);
  platform::SetCursorPos(centre.x, centre.y);
  return 0;
}

void CBRG_Engine::SetFreeLook(int32_t mode) {
  if (mode == m_FreeLookMode) return;
  // While free look is on, a different mode switches it off instead of changing over: from 1,
  // asking for 2 gives 0, and a second call is needed to reach 2.
  if (m_FreeLookMode != 0) {
    m_FreeLookMode = 0;
    return;
  }
  CBRG_Vector3 angles;
  // Free look starts from the camera's current angles and position, so the view does not jump when
  // it begins.
  m_Camera.m_world.GetEulerAngles(&angles);
  m_FreeLook.transform.SetEulerRotation(angles.x, angles.y, angles.z);
  m_FreeLook.position = m_Camera.m_world.GetRow(3);
  m_FreeLook.transform.SetRow(3, m_FreeLook.position);
  platform::RECT client{};
  platform::GetClientRect(m_hWnd, &client);
  platform::POINT centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  platform::ClientToScreen(m_hWnd, &centre);
  // Starts the cursor at the centre, since mode 1 measures each move from there and would
  // otherwise turn sharply on the first one.
  platform::SetCursorPos(centre.x, centre.y);
  m_FreeLookMode = mode;
}

void CBRG_Engine::ToggleCameraFollow(int32_t on) {
  const int32_t following = (m_Camera.m_flags & CBRG_Camera::kFollow) != 0 ? 1 : 0;
  // Calls SetFollow only on a real change; any nonzero request counts as 1 in the comparison.
  if ((on != 0 ? 1 : 0) != following) m_Camera.SetFollow(on);
}

bool CBRG_Engine::GetCursor(int32_t* x, int32_t* y) {
  int cx = 0;
  int cy = 0;
  m_InputForwarder.GetCursorPos(&cx, &cy);
  *x = cx;
  *y = cy;
  return true;
}

void CBRG_Engine::GetViewport(uint32_t* width, uint32_t* height) {
  *width = m_Renderer.Viewport().Width;
  *height = m_Renderer.Viewport().Height;
}

// Picking needs this projection and the inverse view below to match the view on screen, so both
// come straight from the renderer's current state.
const CBRG_Matrix& CBRG_Engine::Projection() { return m_Renderer.StateCache().m_Projection[0]; }

const CBRG_Matrix& CBRG_Engine::InverseView() { return m_Renderer.ViewInverse(); }

ObjectHandle* CBRG_Engine::OwnerHandle(uintptr_t sceneNode) {
  // A character match ends the search even when its handle is null. A game object without a handle
  // does not: the search goes on to the scene.
  if (const CBRG_CharHandle* character = m_Characters.FindByNode(sceneNode)) return character->m_pObjectHandle;
  if (const GORecord* object = m_GameObjects.RecordOfNode(sceneNode); object != nullptr && object->handle != nullptr)
    return object->handle;
  return m_pScene != nullptr ? m_pScene->OwnerHandle(sceneNode) : nullptr;
}

// Looks for the node among the characters first, then the game objects. Returns false and leaves
// the output untouched when neither yields a model to describe.
bool CBRG_Engine::DescribeModel(uintptr_t sceneNode, PickedModel* model) {
  if (model == nullptr) return false;
  const CBRG_Model* shown = nullptr;
  const char* name = nullptr;
  if (const CBRG_CharHandle* character = m_Characters.FindByNode(sceneNode)) {
    const CBRG_AnimModel* body = character->m_pCharacter->m_pModel;
    shown = body;
    name = body != nullptr ? m_Meshes.GetAnimModelName(body) : nullptr;
  } else if (const GORecord* object = m_GameObjects.RecordOfNode(sceneNode)) {
    // A game object: its animated model, or the first level of its level-of-detail model.
    if (const CBRG_AnimGONode* animated = object->AnimNode()) {
      shown = animated->m_pModel;
      name = shown != nullptr ? m_Meshes.GetAnimModelName(animated->m_pModel) : nullptr;
    } else if (const CBRG_GONode* node = object->StaticNode(); node->m_pLOD != nullptr && node->m_pLOD->levelCount > 0) {
      shown = node->m_pLOD->levels[0];
      name = node->m_pLOD->name;
    }
  }
  if (shown == nullptr) return false;
  model->modelName = name;
  // The first mesh is read only when there is one; a model without meshes reports a null name.
  model->meshFile = shown->m_MeshCount > 0 ? shown->m_pMeshes[0].m_Name : nullptr;
  model->meshCount = static_cast<uint32_t>(shown->m_MeshCount);
  model->materialCount = static_cast<uint32_t>(shown->m_MaterialCount);
  model->faceCount = shown->GetFaceCount();
  model->vertexCount = shown->GetVertexCount();
  return true;
}
