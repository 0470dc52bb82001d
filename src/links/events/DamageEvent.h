// Damage from links: to one actor, to the actor met in the collision being
// handled, to every actor of the level, or to every actor within a radius
// of the damaging actor (or a hot point of it) or of a particle, falling off
// towards the edge.
#pragma once

#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;
class CCollision;
class CLevel;
class CParticle;

class CLinkEventToDamage : public CLinkEvent
{
public:
    enum Victims : s32
    {
        WHO_OTHERS           = 0,
        WHO_DAMAGER          = 1,
        WHO_ALL              = 2,
        WHO_HIT              = 3,
        WHO_HIT_THEN_ALL     = 4,
        WHO_HIT_THEN_ALL_TOO = 5,
        WHO_DAMAGER_DIRECTLY = 6,
        WHO_TARGET_DIRECTLY  = 7,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    void Apply(CParticle* particle) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    f32           m_Damage     = 1.0f; // "d"
    s32           m_TypeMask   = 0;    // "t"
    f32           m_Radius     = 0.0f; // "r"
    f32           m_EdgeDamage = 0.0f; // "ed"
    s32           m_Who        = 0;    // "Who"
    s32           m_Kind       = 0;    // "Kind"
    x_std::string m_HotPointName;      // "HPN"

    static const CProperty m_MemberProperties[];

private:
    s8   CentreHotPoint(const CActor& damager, const CActor* target) const;
    bool DamageTheHit(CLevel* level, const CCollision* c, CActor* hit, CActor* attacker, CParticle* particle,
                      CActor* damager, CActor*& excluded) const;
};
