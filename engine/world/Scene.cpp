// Scene operations whose contents belong to the scene code.
#include "engine/world/Scene.h"

platform::HRESULT CBRG_Scene::ReadSceneKind(const uint8_t*, uint32_t, int32_t*) { return platform::E_NOTIMPL; }

platform::HRESULT CBRG_Scene::Load(const char*, const uint8_t*, uint32_t) { return platform::E_NOTIMPL; }

platform::HRESULT CBRG_Scene::SetupRenderStates() { return platform::E_NOTIMPL; }
