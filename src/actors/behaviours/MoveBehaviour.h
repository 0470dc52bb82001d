// Moves an actor toward a destination over time or at a speed, or launches
// it on a flight to a moving target; ends itself on arrival.
#pragma once

#include "actors/ActorBehaviour.h"
#include "actors/behaviours/MotionInfo.h"
#include "base/safe_ptr.h"

class CMoveBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CMoveBehaviour(const CMoveInfo& info, CActor* mover, CActor* target, signed char hotPoint);
    void Update(CActor& actor, float dt) override;

    float            m_Elapsed = 0.0f;
    CMoveInfo        m_Info;
    safe_ptr<CActor> m_Mover;
    safe_ptr<CActor> m_Target;
    s8               m_HotPoint;
    vector3          m_Destination;
    vector3          m_Velocity;
    vector3          m_Start;
    float            m_SavedGravity = 0.0f;
    float            m_LaunchTime   = 0.0f;

private:
    vector3 StepToward(const CActor& mover, float dt, bool& done) const;
    bool    UpdateLaunch(CActor& mover, float dt, bool done);
};
