/*
 * Pushes the actors of a level away from a point, and reports hot point and texture events without
 * changing either. The force event has two entries, one for a source actor and one for a particle,
 * which both lead to a shared walk over the level's actors. That walk filters each actor, scales
 * the force by distance, builds a set of axes from the offset and hands the result to the actor's
 * own handler.
 */
#include "links/events/ForceEvents.h"

#include "actors/Actor.h"
#include "actors/engine/TimedDebugMessage.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "particles/Particle.h"

#include <cstddef>
#include <cstdio>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToForceImpulse::m_MemberProperties[] = {
           {"t", CProperty::TYPE_INT, int(offsetof(CLinkEventToForceImpulse, m_TypeMask)), nullptr},
           {"Kind", CProperty::TYPE_INT, int(offsetof(CLinkEventToForceImpulse, m_Kind)), nullptr},
           {"VDir", CProperty::TYPE_INT, int(offsetof(CLinkEventToForceImpulse, m_Horizontal)), nullptr},
           {"NudK", CProperty::TYPE_INT, int(offsetof(CLinkEventToForceImpulse, m_NudgeKind)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetHotPoint::m_MemberProperties[] = {
    {"s", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetHotPoint, m_On)), nullptr},
    {"Name", CProperty::TYPE_STRING, int(offsetof(CLinkEventToSetHotPoint, m_Name)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// List masks of actors that are never pushed: the world actor, regions and
// cameras.
const u32 NEVER_PUSHED = 0x2 | 0x80 | 0x1000;

// Scales v to length one. A vector whose squared length is under 1e-25 has no usable direction, so
// the fallback is returned instead of dividing by almost zero.
vector3 Normalized(const vector3& v, const vector3& fallback)
{
    const float s = v.LengthSquared();
    return s >= 1e-25f ? v * (1.0f / x_sqrt(s)) : fallback;
}
} // namespace

bool CLinkEventToForceImpulse::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetFloat(p, "FrcX", m_Outward) || LinkKeywords::GetFloat(p, "FrcY", m_Upward) ||
           LinkKeywords::GetFloat(p, "FrcZ", m_Sideways) || LinkKeywords::GetFloat(p, "Rad", m_Radius) ||
           LinkKeywords::GetFloat(p, "Cntr", m_Centre) || LinkKeywords::GetFloat(p, "Edge", m_Edge) ||
           LinkKeywords::GetFloat(p, "NudP", m_Nudge) || p.GetProperty(this, m_MemberProperties) ||
           CLinkEvent::ParseProperty(p);
}

void CLinkEventToForceImpulse::Apply(CActor*, CActor* source, CActor* target) const
{
    // The target serves only the narration: the push starts at the source, which is itself spared,
    // and without a source nothing is pushed.
    NarrateLink(target, "Force");
    if (source)
        Apply(source, source->m_pLevel, source->m_Position);
}

void CLinkEventToForceImpulse::Apply(CParticle* particle) const
{
    NarrateLink(nullptr, "Force (particle)");
    // No actor is spared here, so the handlers receive null in place of the source.
    if (particle)
        Apply(nullptr, particle->Level(), particle->m_Position);
}

void CLinkEventToForceImpulse::Apply(CActor* spared, CLevel* level, const vector3& centre) const
{
    if (!level)
        return;
    // Handlers may add or end actors: the walk is over the actors there now.
    std::vector<CActor*> actors;
    level->ForEachActor([&](CActor* a) { actors.push_back(a); });
    const float   radiusSquared = m_Radius * m_Radius;
    const vector3 up(0.0f, 1.0f, 0.0f);
    for (CActor* a : actors)
    {
        const u32 mask = u32(a->m_TypeFlags);
        // A type mask of 0 admits every type; otherwise one shared bit is enough. NEVER_PUSHED
        // applies even when the mask asks for those types.
        if (a == spared || (m_TypeMask && !(mask & u32(m_TypeMask))) || a->IsHidden() || (mask & NEVER_PUSHED))
            continue;
        vector3     offset = a->m_Position - centre;
        const float s      = offset.LengthSquared();
        float       k      = m_Centre;
        // The strength runs from m_Centre to m_Edge with the squared distance, so it drops slowly
        // near the middle. With centre 1, edge 0 and radius 10, an actor 5 away gets 1 - 25/100 =
        // 0.75. A radius of 0 skips both the limit and the division, and every actor gets
        // m_Centre.
        if (m_Radius != 0.0f)
        {
            if (s > radiusSquared)
                continue;
            k = m_Centre + (m_Edge - m_Centre) * s / radiusSquared;
        }
        // Flattened only after the range test, so height still counts towards distance and
        // falloff.
        if (m_Horizontal == 1)
            offset.y = 0.0f;
        // Builds three perpendicular axes: o outward, w sideways, v upward but tilted with o. An
        // offset of (3, 0, 0) gives o (1, 0, 0), w (0, 0, 1) and v (0, 1, 0), so the default
        // forces push by (10, 10, 0) times k. For an offset straight up or down the cross product
        // vanishes and w falls back to the x axis.
        const vector3 o = Normalized(offset, vector3(1.0f, 0.0f, 0.0f));
        const vector3 w = Normalized(Cross(o, up), vector3(1.0f, 0.0f, 0.0f));
        const vector3 v = Normalized(Cross(w, o), vector3(0.0f, 1.0f, 0.0f));
        vector3       f = (o * m_Outward + v * m_Upward + w * m_Sideways) * k;
        if (m_Kind == KIND_BY_MASS)
            f = f * 100.0f;
        a->HandleForceEvent(m_Kind, spared, f);
        // The nudge is sent at full m_Nudge, without the distance factor k.
        if (m_NudgeKind)
            a->HandleNudge(u32(m_NudgeKind), m_Nudge);
    }
}

bool CLinkEventToSetHotPoint::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToSetHotPoint::Apply(CActor*, CActor*, CActor* target) const
{
    NarrateLink(target, "Hotpoint %s = %s", m_Name.c_str(), m_On ? "on" : "off");
    if (!target || !target->m_pLevel)
        return;
    char text[256];
    // snprintf cuts a long name to fit the buffer and still ends the text with a null.
    std::snprintf(text, sizeof(text), "Hotpoint %s turned %s", m_Name.c_str(), m_On ? "ON" : "OFF");
    CTimedDebugMessage::Spawn(target->m_pLevel, text, 2.0f);
}

void CLinkEventToChangeTexture::Apply(CActor*, CActor*, CActor* target) const
{
    NarrateLink(target, "Texture");
    GameServices::LogWarning("Texture change is not supported");
}
