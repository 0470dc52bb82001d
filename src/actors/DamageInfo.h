// One hit: how much, of which kind, and who or what did it.
#pragma once

#include "base/x_types.h"

class CActor;
class CCollision;
class CParticle;

class CDamageInfo
{
public:
    CDamageInfo(float amount, int kind) : m_Amount(amount), m_Kind(kind) {}
    CDamageInfo(float amount, int kind, CActor* source, CParticle* particle)
        : m_Amount(amount), m_Kind(kind), m_pSourceActor(source), m_pSourceParticle(particle)
    {
    }

    float             m_Amount; // negative heals
    s32               m_Kind;
    CActor*           m_pSourceActor    = nullptr;
    CParticle*        m_pSourceParticle = nullptr;
    const CCollision* m_pCollision      = nullptr; // set by attack code
    u32               m_Spare           = 0;
};
