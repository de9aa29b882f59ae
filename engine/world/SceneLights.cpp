// Scene light selection.
#include "engine/world/SceneLights.h"

#include <algorithm>
#include <cmath>

#include "platform/sys/Sys.h"

namespace {

// The limit restricts the search to the head of the list: SelectActive passes its cut, so a
// candidate ranked below it counts as absent.
bool Contains(const CBRG_GrowArray& list, uint32_t limit, const void* item) {
  for (uint32_t i = 0; i < limit && i < list.m_Count; ++i) {
    if (list.m_pItems[i] == item) return true;
  }
  return false;
}

void Scale(LightColour& out, const LightColour& base, float factor) {
  out.r = base.r * factor;
  out.g = base.g * factor;
  out.b = base.b * factor;
}

}  // namespace

CBRG_SceneLights::CBRG_SceneLights()
    : m_Offered(2000), m_Candidates(2000), m_Active(8), m_FadingOut(20), m_New(20), m_Chosen(20) {
  m_Camera.SetIdentity();
  m_View.SetIdentity();
}

void CBRG_SceneLights::Reset() {
  m_Offered.m_Count = 0;
  m_Candidates.m_Count = 0;
  // The active list survives BeginFrame, so it has to be emptied here or the next SelectActive
  // would read lights of the unloaded scene.
  m_Active.m_Count = 0;
  m_FadingOut.m_Count = 0;
  m_New.m_Count = 0;
  m_Chosen.m_Count = 0;
}

void CBRG_SceneLights::BeginFrame(const CBRG_Matrix& camera) {
  m_Camera = camera;
  m_CameraPosition = camera.GetRow(3);
  camera.Inverse(&m_View);
  // The offered list is the record of which lights carry the mark, so the marks come off before
  // the count is reset. The lights offered last frame must still exist at this point.
  for (uint32_t i = 0; i < m_Offered.m_Count; ++i) static_cast<SceneLight*>(m_Offered.m_pItems[i])->m_Offered = 0;
  m_Offered.m_Count = 0;
  m_Candidates.m_Count = 0;
}

void CBRG_SceneLights::AddCandidate(SceneLight* light, float timeOfDay) {
  if (light->m_Offered != 0) return;
  if ((light->m_Flags & kLightTimeWindow) != 0 &&
      (timeOfDay < light->m_WindowStart || timeOfDay > light->m_WindowEnd)) {
    return;
  }
  light->m_Offered = 1;
  m_Offered.Push(light);
  CBRG_Vector3 inView;
  TransformPoint(&inView, m_View, light->m_Position);
  float distanceSq = inView.LengthSq();
  float brightness = std::sqrt(light->m_Diffuse.r * light->m_Diffuse.r + light->m_Diffuse.g * light->m_Diffuse.g +
                               light->m_Diffuse.b * light->m_Diffuse.b);
  float rangeSq = light->m_Range * light->m_Range;
  // The weight is positive inside the range, 0 at its edge and negative beyond: brightness 1 at
  // twice the range gives (1 - 4) * 10 = -30. Rounding lets nearly equal lights tie, and ties keep
  // their offer order.
  float weight = brightness * (1.0f - distanceSq / rangeSq) * 10.0f;
  light->m_Weight = std::isfinite(weight) ? static_cast<float>(std::nearbyint(weight)) : weight;
  light->m_WorkDistance = distanceSq - rangeSq;
  // Equivalent to distance squared < limit squared + range squared, so a light of range 5000 stays
  // a candidate up to about 20616 from the camera.
  if (light->m_WorkDistance < m_RangeLimitSq) m_Candidates.Push(light);
}

uint32_t CBRG_SceneLights::SelectActive(SceneLight** out, uint32_t maxCount, float now, float dt) {
  auto** first = reinterpret_cast<SceneLight**>(m_Candidates.m_pItems);
  // Stable, so equal weights keep their offer order and the selection is deterministic.
  std::stable_sort(first, first + m_Candidates.m_Count,
                   [](const SceneLight* a, const SceneLight* b) { return a->m_Weight > b->m_Weight; });
  uint32_t c = std::min(m_Candidates.m_Count, maxCount);
  m_FadingOut.m_Count = 0;
  m_New.m_Count = 0;
  m_Chosen.m_Count = 0;

  for (uint32_t i = 0; i < m_Active.m_Count; ++i) {
    auto* light = static_cast<SceneLight*>(m_Active.m_pItems[i]);
    if (Contains(m_Candidates, c, light)) continue;
    // A light that fell out of the top c fades only while more than 20 * dt is left. With dt 0.016
    // it vanishes at once from a fade of 0.32 or less.
    if (light->m_Fade - 20.0f * dt > 0.0f) m_FadingOut.Push(light);
  }
  for (uint32_t i = 0; i < c; ++i) {
    SceneLight* light = first[i];
    if (Contains(m_Active, m_Active.m_Count, light)) {
      light->m_Fade = std::min(light->m_Fade + 3.0f * dt, 1.0f);
      m_Chosen.Push(light);
    } else {
      m_New.Push(light);
    }
  }
  // Places go to kept lights first, then fading ones, then new ones. With maxCount 4, three kept
  // and one fading, a new light waits and is tried as new again next call. Kept lights number at
  // most c, so the subtraction cannot wrap.
  uint32_t room = maxCount - m_Chosen.m_Count;
  for (uint32_t i = 0; i < m_FadingOut.m_Count && i < room; ++i) {
    auto* light = static_cast<SceneLight*>(m_FadingOut.m_pItems[i]);
    light->m_Fade -= dt;
    m_Chosen.Push(light);
  }
  room = maxCount - m_Chosen.m_Count;
  for (uint32_t i = 0; i < m_New.m_Count && i < room; ++i) {
    auto* light = static_cast<SceneLight*>(m_New.m_pItems[i]);
    light->m_Fade = 0.15f;
    m_Chosen.Push(light);
  }

  m_Active.m_Count = 0;
  for (uint32_t i = 0; i < m_Chosen.m_Count; ++i) {
    auto* light = static_cast<SceneLight*>(m_Chosen.m_pItems[i]);
    out[i] = light;
    m_Active.Push(light);
    // The scaled diffuse written here is what AddCandidate measures next frame, so a light dimmed
    // by its fade or blink also ranks lower.
    ApplyColours(light, now);
  }
  return m_Chosen.m_Count;
}

void CBRG_SceneLights::ApplyColours(SceneLight* light, float now) {
  float factor = light->m_Fade;
  if ((light->m_Flags & kLightAnimated) != 0) {
    bool lit;
    if ((light->m_Flags & kLightByChance) != 0) {
      if ((light->m_Flags & kLightLit) != 0) {
        float r = static_cast<float>(platform::Rand15()) / 32767.0f;
        // While lit, every call draws afresh and the light goes out when the draw reaches
        // m_OnShare; it then stays out for m_Period seconds.
        if (!(r < light->m_OnShare)) {
          light->m_Flags &= ~kLightLit;
          light->m_LastSwitch = now;
        }
      } else if (now - light->m_LastSwitch >= light->m_Period) {
        light->m_Flags |= kLightLit;
        light->m_LastSwitch = now;
      }
      lit = (light->m_Flags & kLightLit) != 0;
    } else {
      float elapsed = now - light->m_LastSwitch;
      // The regular blink is lit for the first part of each period: share 0.25 and period 2 give
      // 0.5 s lit and 1.5 s dim.
      lit = elapsed <= light->m_OnShare * light->m_Period;
      if (elapsed >= light->m_Period) light->m_LastSwitch = now;
    }
    if (!lit) factor *= 0.01f;
  }
  // Scaling starts from the loaded colours, so factors do not pile up from frame to frame.
  Scale(light->m_Diffuse, light->m_BaseDiffuse, factor);
  Scale(light->m_Specular, light->m_BaseSpecular, factor);
  Scale(light->m_Ambient, light->m_BaseAmbient, factor);
}
