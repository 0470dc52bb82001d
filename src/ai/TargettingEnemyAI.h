// A targetting enemy, as the level files place it.
// Stand-in until the character AI: a targetting enemy that only keeps its
// current target and flags, raises the acquired-target cause when told and
// notes the AI sounds made.
#pragma once

#include "ai/BaseEnemyAI.h"

#include <new>
#include <vector>

class CLevel;

class CTargettingEnemyAI : public CBaseEnemyAI
{
public:
    enum
    {
        CAUSE_TARGET_ACQUIRED = 50,
    };

    static CActor* Make() { return new (std::nothrow) CTargettingEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void AcquiredNewTarget() { HandleCause(CAUSE_TARGET_ACQUIRED, this, nullptr); }

    // A noise that enemies may hear; type 0 to 3.
    struct CAISound
    {
        CLevel* m_pLevel;
        vector3 m_Position;
        int     m_Type;
        CActor* m_pMaker;
    };
    static void MakeAISound(CLevel* level, const vector3& position, int type, CActor* maker)
    {
        m_SoundsMade.push_back({level, position, type, maker});
    }

    safe_ptr<CActor> m_CurrentTarget;
    u8               m_AlwaysDetectPlayer = 0;
    u8               m_IgnoresPlayer      = 0;

    static inline std::vector<CAISound> m_SoundsMade;
};
