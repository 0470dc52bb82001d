// Spinning without code of the actor's own: constant rates that the actor
// mover applies, and the automatic spin that turns a moving object to follow
// its motion (yaw toward travel, pitch with the slope, bank into turns).
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/x_math.h"

class CConstantSpinBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CConstantSpinBehaviour() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    static CConstantSpinBehaviour* AddConstantSpin(CActor& actor);
    static CConstantSpinBehaviour* FindConstantSpin(const CActor& actor);
    char*                          Summarize(char* buffer, int size) const override;

    float m_Rates[3] = {0.0f, 0.0f, 0.0f}; // radians per second about X, Y, Z
};

class CAutoSpin : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    enum KindType : s32
    {
        KIND_OFF    = 0,
        KIND_FOLLOW = 1,
        KIND_ROLL   = 2, // pitch: roll on the ground; roll: tumble
    };
    struct CInfo
    {
        KindType kind   = KIND_OFF;
        float    rate   = 0.0f; // radians per second
        float    factor = 0.0f;
        float    limit  = 0.0f; // radians; 0 = none
    };

    CAutoSpin() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    static CAutoSpin* AddAutoSpin(CActor& actor);
    void              SetPitchKind(KindType kind);
    void              SetYawKind(KindType kind);
    void              SetRollKind(KindType kind);
    void              Update(CActor& actor, float dt) override;

    CInfo   m_Pitch;
    CInfo   m_Yaw;
    CInfo   m_Roll;
    u8      m_RollStarted     = 0;
    u8      m_HasLastPosition = 0;
    float   m_LastYaw         = 0.0f;
    vector3 m_LastPosition{0.0f, 0.0f, 0.0f};

private:
    void UpdateYaw(CActor& actor, const vector3& d, float dt);
    void UpdatePitch(CActor& actor, const vector3& d, float dt);
    bool RollOnTheGround(CActor& actor, const vector3& d, float dt);
    void UpdateRoll(CActor& actor, float dt);
};
