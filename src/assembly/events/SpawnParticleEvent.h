// "WSpP": the game's own particle spawn. From an actor link it spawns a named
// effect on an actor (at the actor, at one of its hot points, or at the
// collision being handled), may give it to the player, copy the source's
// placement and velocity, and tells the actor; from a particle link it spawns
// at that particle, optionally offset and turned, and may kill the particle.
#pragma once

#include "assembly/GameEvent.h"
#include "base/x_math.h"
#include "base/x_string.h"

struct CProperty;

class CLinkEventToCorvaneSpawnParticle : public CGameEvent
{
public:
    enum
    {
        AT_COLLISION = 1, // of "F": spawn at the collision being handled
        F_SWITCH     = 2, // of "F": passed on to the actor's spawn
        SWEEP_LISTS  = 11,
    };
    static constexpr float SWEEP_LENGTH = 10.0f;

    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    void               Apply(CParticle* particle) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    s32                    m_FollowActor = 0;            // "FAct"
    s32                    m_UseOffset   = 0;            // "UOff"
    s32                    m_Relative    = 0;            // "ORel"
    s32                    m_Mimic       = 0;            // "Mimc"
    s32                    m_AddVelocity = 0;            // "ASVl"
    vector3                m_Offset{0.0f, 0.0f, 0.0f};   // "OffX", "OffY", "OffZ"
    radian3                m_Rotation{0.0f, 0.0f, 0.0f}; // "OffP", yaw (its tag is taken by the Y offset), "OffR"
    x_std::string          m_Name;                       // "Name"
    x_std::string          m_NotifyName;                 // "NN"
    x_std::string          m_HotPointName;               // "HPNm"
    s32                    m_KillAfter = 0;              // "KlAf"
    s32                    m_Flags     = 0;              // "F"
    s32                    m_Unused[5] = {};             // "SPlr", "SOtr", "SFHW", "UseA", "ISFr"
    x_std::string          m_UnusedName;                 // "MNam"
    s32                    m_PlayerIsOwner = 0;          // "PIsP"
    s32                    m_Relationship  = 0;          // "AR"
    static const CProperty m_MemberProperties[];

private:
    void SpawnOnActor(CActor& actor, CActor* source) const;
};
