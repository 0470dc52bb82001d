// The free-moving debug actor: it points at an actor of the level (its
// possession target) and can take one over (its host).
// Stand-in until the debug tools fly it with its joystick and pick the target
// on screen: the target is set by whoever drives it.
#pragma once

#include "actors/Actor.h"
#include "actors/safe_ptr.h"
#include "engine/input/Joystick.h"

#include <vector>

class CPerformance;
class CPerformanceGroup;
class CPerformanceGroups;

class CDebugDemon : public CActor
{
public:
    // Ten values in this order; what each means belongs to the debug tools.
    struct CConfiguration
    {
        int m_Values[10];
    };

    CDebugDemon(CJoystick joystick, CJoystick hostJoystick, const CConfiguration& configuration)
        : m_Joystick(joystick), m_HostJoystick(hostJoystick), m_Configuration(configuration)
    {
    }

    CActor* PossessionTarget() const { return m_Target; }
    void    SetPossessionTarget(CActor* actor) { m_Target = actor; }
    void    PossessTarget() { Possess(m_Target, nullptr); }
    void    Possess(CActor* actor, const char*) { m_Host = actor; }
    void    ReleaseHost() { m_Host = nullptr; }
    CActor* Host() const { return m_Host; }
    void    UseJoystick(int use) { m_UsesJoystick = use; }

    // Records the host (or the actor the proxy name gives) as a new
    // performance of GROUP: at once (kind 0) or from D-pad left (kind 1).
    // 1 when started; 0 with the reason in MESSAGE. Defined with the game's
    // performance menus (game/DebugDemonPerformance.cpp).
    int  RecordNewPerformance(CPerformanceGroup* group, int groupIndex, CPerformanceGroups* groups, int kind,
                              float sampleTime, float synchronizationPeriod, x_std::string& message);
    void EndPerformance();

    CJoystick        m_Joystick;
    CJoystick        m_HostJoystick;
    CConfiguration   m_Configuration;
    safe_ptr<CActor> m_Target;
    safe_ptr<CActor> m_Host;
    int              m_UsesJoystick = 1;
    x_std::string    m_ProxyName;
    CPerformance*    m_Performance = nullptr; // the recording in progress, owned by its group
};

// A level's demons.
class CDebugDemons
{
public:
    void AddDemon(CDebugDemon* demon) { m_Demons.push_back(demon); }
    // The demons still alive: the game camera suggests nothing while any fly.
    int DemonCount() const
    {
        int n = 0;
        for (const safe_ptr<CActor>& d : m_Demons)
            n += d.get() != nullptr;
        return n;
    }

    std::vector<safe_ptr<CActor>> m_Demons;
};
