// A targetting enemy that notes every sound it is told of, alive so that
// sounds reach it.
#pragma once

#include "actors/behaviours/ActorHealth.h"
#include "ai/TargettingEnemyAI.h"
#include "game/level/Level.h"

#include <vector>

class CHearingProbe : public CTargettingEnemyAI
{
public:
    struct CHeard
    {
        // Kept as a raw pointer, so it may be compared with an actor but not followed once that
        // actor has been deleted.
        const CActor*    m_pSource;
        SoundMessageData m_Data;
    };
    bool OnSoundMade(const CActor* source, const SoundMessageData& data) override
    {
        // Noted before the base class acts, so a sound is in m_Heard whatever the base then
        // answers. That answer goes back to the caller unchanged.
        m_Heard.push_back({source, data});
        return CTargettingEnemyAI::OnSoundMade(source, data);
    }
    static CHearingProbe* AddTo(CLevel& level, const vector3& p)
    {
        CHearingProbe* probe = new CHearingProbe;
        level.AddActor(probe, nullptr);
        probe->SetPosition(p);
        // AddHealthInfo makes the health record that Find returns on the next line.
        CActorHealth::AddHealthInfo(*probe)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*probe)->SetHealth(10.0f, 1, 0);
        return probe;
    }
    std::vector<CHeard> m_Heard;
};
