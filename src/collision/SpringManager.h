// The actor that turns a row of registered actors into a sagging chain of
// springs (a rope bridge): on its first update it builds one point per
// actor, then simulates the chain in small steps and moves the actors to
// their points, turned along the chain.
#pragma once

#include "actors/Actor.h"
#include "collision/physics/SpringSystem.h"

#include <new>
#include <vector>

class CSpringManager : public CActor
{
public:
    struct CRegisteredActor
    {
        safe_ptr<CActor> m_Actor;
        int              m_Index;
        float            m_Damping; // -1: the default
        float            m_Mass;    // -1: the default
    };

    CSpringManager();
    static CActor* Make() { return new (std::nothrow) CSpringManager; }

    void Update(float dt) override;
    void Render() override {}
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;

    // Taken only before the chain is built; kept in point order.
    void RegisterActor(CActor* actor, int index, float damping, float mass);

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CSpringSystem                 m_Springs;
    float                         m_Drag            = 0.0f; // "s_d"
    float                         m_GravityScale    = 0.0f; // "s_g"
    float                         m_DefaultDamping  = 0.0f; // "s_dd"
    float                         m_DefaultMass     = 0.0f; // "s_dm"
    int                           m_NeedsSetup      = 1;
    float                         m_TimeScale       = 0.0f; // "s_st"
    float                         m_SpringStrength  = 0.0f; // "s_t"
    float                         m_PassengerWeight = 0.0f; // "s_ms"
    int                           m_StepsPerFrame   = 12;
    std::vector<CRegisteredActor> m_Registered;

    static const CProperty MemberProperties[];

private:
    void SetupSprings();
    void ApplyPassengerForces();
    void ApplyPointsToActors();
};
