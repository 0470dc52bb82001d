// Turns an actor to face a point over time or at a speed, on its yaw, its
// pitch or both; a tracking turn follows a moving target. Ends itself when
// done.
#pragma once

#include "actors/ActorBehaviour.h"
#include "actors/behaviours/MotionInfo.h"
#include "base/safe_ptr.h"

class CTurnBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CTurnBehaviour(const CTurnInfo& info, CActor* turner, CActor* target);
    void Update(CActor& actor, float dt) override;

    float            m_Elapsed = 0.0f;
    CTurnInfo        m_Info;
    safe_ptr<CActor> m_Turner;
    safe_ptr<CActor> m_Target;
    vector3          m_Point;
    float            m_PitchRate = 0.0f;
    float            m_YawRate   = 0.0f;
    radian3          m_StartAngles;
    float            m_TargetYaw   = 0.0f;
    float            m_TargetPitch = 0.0f;
};
