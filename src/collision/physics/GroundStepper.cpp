#include "collision/physics/GroundStepper.h"

#include "actors/Actor.h"
#include "collision/physics/GroundInfo.h"

const char  CGroundStepper::m_IdPlaceholder = 0;
const void* CGroundStepper::m_Id            = &CGroundStepper::m_IdPlaceholder;

void CGroundStepper::SetMaxStepSlope(float radians)
{
    m_MaxStepSlope    = radians;
    m_CosMaxStepSlope = x_cos(radians);
}

CGroundStepper* CGroundStepper::Find(const CActor& actor)
{
    return actor.FindPresentBehaviour<CGroundStepper>(KIND_UPDATED, CActor::STATE_HAS_STEPPER);
}

CGroundStepper* CGroundStepper::AddStepper(CActor& actor)
{
    CGroundStepper* stepper = static_cast<CGroundStepper*>(actor.FindBehaviour(KIND_UPDATED, m_Id));
    if (!stepper)
    {
        stepper = static_cast<CGroundStepper*>(actor.AddBehaviour(new CGroundStepper));
        actor.m_StateFlags |= CActor::STATE_HAS_STEPPER;
        actor.m_PrivateFlags |= CActor::PRIVATE_STEPS;
        stepper->m_Stepping = 1;
    }
    CGroundInfo* ground           = CGroundInfo::AddGroundInfo(actor);
    ground->m_Tracking            = 1;
    ground->m_MinimumNormalHeight = x_cos(1.0471976f);
    return stepper;
}
