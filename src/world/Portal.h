// A portal between places of a level.
// Stand-in until the world code uses portals: keeps the actors it watches and
// the matrices that carry a point through it and back.
#pragma once

#include "actors/Actor.h"
#include "actors/safe_ptr.h"

#include <new>
#include <vector>

class CPortal : public CActor
{
public:
    struct CMonitored
    {
        safe_ptr<CActor> m_Actor;
        float            m_Radius;
    };

    static CActor* Make() { return new (std::nothrow) CPortal; }

    // Watches the actor (once) within the radius; an actor watched already
    // keeps its first radius.
    void AddActorToMonitor(CActor* actor, float radius);
    void RemoveActorToMonitor(CActor* actor);

    std::vector<CMonitored> m_Monitored;
    // A point p through the portal is p · m_ThroughMatrix; the inverse carries it back.
    // Stand-in until the world code sets the through matrices: identity.
    matrix4 m_ThroughMatrix        = IdentityMatrix();
    matrix4 m_InverseThroughMatrix = IdentityMatrix();

    static matrix4 IdentityMatrix()
    {
        matrix4 m;
        m.Identity();
        return m;
    }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
