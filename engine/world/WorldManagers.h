// The world services the engine owns whose work belongs to the world code: water
// (WaterManager.h), weather (Weather.h), shadows (ShadowManager.h), sky, fog, usage statistics, day tracks
// and level-of-detail models, each with the operations the engine calls.
#pragma once

#include <cstdint>

#include "foundation/Collision.h"
#include "foundation/Vector3.h"
#include "engine/world/FogManager.h"
#include "engine/world/LODModelManager.h"
#include "engine/world/ShadowManager.h"
#include "engine/world/WaterManager.h"
#include "engine/world/Weather.h"
#include "engine/world/Sky.h"
#include "engine/world/TimeOfDayKeys.h"
#include "engine/world/UsageStats.h"
#include "platform/sys/Sys.h"

class CBRG_Engine;
class CBRG_FileSystem;
class CBRG_SceneObject;

