// A bad guy, as the level files place it.
// Stand-in until the enemy characters: a bad guy over the enemy base that notes the counter windows opened and
// cancelled on it, and enters and records the countered mode the player's counter asks for.
#pragma once

#include "actors/safe_ptr.h"
#include "ai/BaseEnemyAI.h"

#include <cmath>
#include <new>
#include <string>
#include <vector>

class CBadguy : public CBaseEnemyAI
{
public:
    static CActor* Make() { return new (std::nothrow) CBadguy; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // 1: the window opens by mode interrupt; 0: it lasts a duration.
    void HandleCounterOpportunity(int modeInterrupt) { m_CounterOpportunities.push_back(modeInterrupt); }
    void HandleCounterCancel() { ++m_CounterCancels; }
    // Asks for the countered mode and keeps the yaw from the counter partner
    // to itself, in [0, 2π), for the partner's far counter to turn by.
    void SetIntoCounterMode(const char* mode)
    {
        m_CounterModeName = mode ? mode : "";
        if (CActor* partner = m_CounterOpponent.get())
        {
            const float dx = m_Position.x - partner->m_Position.x;
            const float dz = m_Position.z - partner->m_Position.z;
            float       a  = std::fmod(X_PI + std::atan2(dx, dz), X_TWO_PI);
            if (a < 0.0f)
                a += X_TWO_PI;
            m_CounterYaw = a;
        }
        AIStateSetMode(m_CounterModeName.c_str());
    }

    std::vector<int> m_CounterOpportunities;
    int              m_CounterCancels = 0;
    safe_ptr<CActor> m_CounterOpponent;          // the player taking the counter
    std::string      m_CounterModeName;          // the countered mode last asked for
    float            m_CounterYaw        = 0.0f; // from the counter partner to this one
    float            m_MeleeDamageFactor = 1.0f; // multiplies the player's melee damage
};
