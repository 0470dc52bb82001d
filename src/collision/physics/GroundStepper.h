// The settings with which an actor's moves climb and descend steps.
#pragma once

#include "actors/ActorBehaviour.h"

class CActor;

class CGroundStepper : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CGroundStepper() : CActorBehaviour(KIND_UPDATED, m_Id, 0) { SetMaxStepSlope(1.2217305f); } // 70 degrees
    void Update(CActor&, float) override {}

    // Also gives the actor a ground info that takes slopes up to 60 degrees.
    static CGroundStepper* AddStepper(CActor& actor);
    static CGroundStepper* Find(const CActor& actor);

    void SetStepUp(float h) { m_StepUp = h; }
    void SetStepDown(float h) { m_StepDown = h; }
    void SetStep(float h) { m_StepUp = m_StepDown = h; }
    void SetMaxStepSlope(float radians);

    int   m_Stepping   = 0;
    float m_StepUp     = 0.0f;
    float m_StepDown   = 0.0f;
    float m_StepMargin = 0.0f;
    float m_MaxStepSlope;
    float m_CosMaxStepSlope;
};
