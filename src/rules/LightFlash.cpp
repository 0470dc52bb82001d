/*
 * Runs a timed light that can follow something and flicker. The follow target, hot point name and
 * duration must be set before Setup, which starts the timer and looks the hot point up once.
 * Update then advances the timer, moves the light and toggles its scale.
 */
#include "rules/LightFlash.h"

#include "actors/ActorTypeInfo.h"
#include "particles/Particle.h"

namespace
{
// Takes the low byte as red: 0xFF8040 gives red 64, green 128 and blue 255, or about 0.25, 0.5 and
// 1.
fcolor3 ColorFromBytes(int packed)
{
    const u32 v = (u32)packed;
    return fcolor3(float(v & 0xFF) * 0.003921569f, float((v >> 8) & 0xFF) * 0.003921569f,
                   float((v >> 16) & 0xFF) * 0.003921569f);
}
} // namespace

CLightFlash::CLightFlash()
{
    m_Kind = LIGHT_KIND;
    m_TypeFlags |= TYPE_ALWAYS_ON;
    m_Timer.AddTimerObserver(this);
}

// Scales the stored colours in place, so calls multiply: 0.5 twice leaves a quarter. Set the
// colours first.
void CLightFlash::SetIntensity(float intensity)
{
    m_Strength = intensity;
    m_Color    = fcolor3(m_Color.r * intensity, m_Color.g * intensity, m_Color.b * intensity);
    m_Specular = fcolor3(m_Specular.r * intensity, m_Specular.g * intensity, m_Specular.b * intensity);
    CalculateColors();
}

void CLightFlash::SetLightColor(int packed) { SetColor(ColorFromBytes(packed)); }

void CLightFlash::SetSpecularColor(int packed) { CLight::SetSpecularColor(ColorFromBytes(packed)); }

void CLightFlash::SetRadius(float radius)
{
    m_Scale  = vector3(radius, radius, radius);
    m_Radius = radius;
}

void CLightFlash::Setup()
{
    m_Timer.m_Elapsed  = 0.0f;
    m_Timer.m_Duration = m_Duration > 0.0f ? m_Duration : CTimer::ALARM_NOT_SET;
    m_Timer.Start();
    if (m_Follow && m_FollowedActor && !m_HotPointName.empty() && m_FollowedActor->m_pTypeInfo)
        m_HotPointIndex = (s8)m_FollowedActor->m_pTypeInfo->FindHotPointIndex(m_HotPointName.c_str());
    CActor::Setup();
}

void CLightFlash::Update(float dt)
{
    m_Timer.Update(dt);
    const float t = m_Timer.m_Elapsed;
    if (m_Follow)
    {
        vector3 position;
        if (CActor* actor = m_FollowedActor.get())
        {
            // A followed actor that is being removed takes the flash with it.
            if (actor->m_PrivateFlags & FLAG_BEING_GONE)
            {
                End();
                return;
            }
            if (m_HotPointIndex >= 0)
            {
                matrix4 m;
                actor->GetHotPoint(m_HotPointIndex, m);
                position = m.GetTranslation();
            }
            else
                position = actor->m_Position;
        }
        else if (m_pFollowedParticle && m_pFollowedParticle->IsAlive())
            position = m_pFollowedParticle->m_Position;
        else
        {
            // Following with neither an actor nor a live particle ends the flash.
            End();
            return;
        }
        SetPosition(position);
    }
    // One toggle a frame at most; each gap is nine tenths of the one before.
    if (m_FlickersDone < 2 * m_FlickerCount && t > m_FlickerInterval * float(m_FlickersDone + 1))
    {
        // Each flicker is two toggles, so a light that began lit finishes at its full radius.
        if (m_Scale.x > 0.0f)
            m_Scale.x = 0.0f;
        else
            m_Scale.x = m_Radius;
        m_FlickersDone++;
        // The shrunken interval is multiplied by the whole toggle count: from 0.1, toggles fall
        // due after 0.1, 0.18 and 0.243 seconds.
        m_FlickerInterval *= 0.9f;
    }
}
