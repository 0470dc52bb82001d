/*
 * Fades an actor between a normal and a faded alpha while fade requests keep coming, and adds the
 * game's own steps to damage and death. Update picks the render order, runs down the fade timer
 * and expires old requests; Render turns the timer into an alpha and starts it anew when the
 * direction changes. The two share the timer and the request flags, so the fade needs both called
 * each frame.
 */
#include "rules/CorvaneActor.h"

#include "actors/DamageInfo.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "particles/Particle.h"

#include <algorithm>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CCorvaneActor::MemberProperties[] = {
           {"BAOL", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneActor, m_FadedAlpha)), nullptr},
           {"BAIL", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneActor, m_NormalAlpha)), nullptr},
           {"BAIT", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneActor, m_FadeInTime)), nullptr},
           {"BAOT", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneActor, m_FadeOutTime)), nullptr},
           {"BAAO", CProperty::TYPE_BOOL, int(offsetof(CCorvaneActor, m_FadingEnabled)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

void CCorvaneActor::Update(float dt)
{
    // The fading order is kept after the last request until the alpha is back at 1, so the actor
    // stays in that layer while it is still see-through.
    if (m_FadeRequested && m_FadingEnabled)
        SetRenderOrder(RENDER_ORDER_FADING);
    else if (m_FadingEnabled && m_CurrentAlpha >= 1.0f)
        SetRenderOrder(0);
    if (m_FadingEnabled)
    {
        m_FadeTimer = std::max(m_FadeTimer - dt, 0.0f);
        // A request made before this Update is fresh and survives for the coming Render; without a
        // new one, the next Update drops it. Render clears the fresh mark too, so a request made
        // between Update and Render lasts for that one Render.
        if (m_FadeRequestFresh)
            m_FadeRequestFresh = 0;
        else
            m_FadeRequested = 0;
    }
    CActor::Update(dt);
}

void CCorvaneActor::Render()
{
    // A zero fade time ends its fade at once rather than dividing by zero.
    if (m_FadeRequested && m_FadingEnabled)
    {
        // m_Settled is still 1 from the last frame without a request, so this is the first frame
        // of the fade and the timer starts full.
        if (m_Settled)
            m_FadeTimer = m_FadeInTime;
        const float left = m_FadeInTime > 0.0f ? m_FadeTimer / m_FadeInTime : 0.0f;
        // With a normal alpha of 1, a faded alpha of 0.5 and 0.75 of 1 second left, this gives 1 -
        // 0.25 * 0.5 = 0.875.
        m_CurrentAlpha   = m_NormalAlpha - (1.0f - left) * (m_NormalAlpha - m_FadedAlpha);
        SetAlpha(std::min(m_CurrentAlpha, m_PreviousAlpha));
        m_PreviousAlpha    = m_CurrentAlpha;
        m_Settled          = 0;
        m_FadeRequestFresh = 0;
    }
    else if (m_FadingEnabled)
    {
        if (!m_Settled)
            m_FadeTimer = m_FadeOutTime;
        const float left = m_FadeOutTime > 0.0f ? m_FadeTimer / m_FadeOutTime : 0.0f;
        // The way back runs from faded to normal: the same numbers give 1 - 0.75 * 0.5 = 0.625,
        // and 1 when the timer is at 0.
        m_CurrentAlpha   = m_NormalAlpha - left * (m_NormalAlpha - m_FadedAlpha);
        SetAlpha(std::max(m_CurrentAlpha, m_PreviousAlpha));
        m_PreviousAlpha = m_CurrentAlpha;
        m_Settled       = 1;
    }
    // While it fades the actor is in an overlay layer, which the level draws
    // after its camera render: the draw takes the camera the overlays are
    // drawn for, so that its alpha applies rather than a direct draw's.
    CLevel* level = m_pLevel;
    if (m_FadingEnabled && level && !level->m_pRenderCamera && level->m_pCurrentCamera)
    {
        level->m_pRenderCamera = level->m_pCurrentCamera;
        CActor::Render();
        // The render camera was null on entry and is put back to null, so the borrowed camera
        // serves this one draw.
        level->m_pRenderCamera = nullptr;
        return;
    }
    CActor::Render();
}

bool CCorvaneActor::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CActor::ParseProperty(parser);
}

void CCorvaneActor::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    // ShouldActorUpdate lets an actor with this flag update at any distance, so one hit is enough
    // to keep it updating while the flag stays set.
    m_Flags |= FLAG_DAMAGED;
    if (info.m_pSourceParticle && info.m_pSourceParticle->m_GameSpecificData == 1)
        HandleCause(CAUSE_PARTICLE_DAMAGE, nullptr, &info.m_Kind);
    CActor::HandleDamage(info, raiseCauses);
}

void CCorvaneActor::HandleDeath()
{
    CActor::HandleDeath();
    // The base handling of the death comes first, so End acts on an actor whose death has been
    // dealt with.
    if (m_TypeFlags & TYPE_ENDS_ON_DEATH)
        End();
}
