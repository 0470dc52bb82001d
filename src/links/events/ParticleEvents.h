// Particle effects from links: spawned at the target actor, a hot point, an
// offset or the collision being handled, or at the particle that fired the
// link, stuck to the actor it has just hit; and a colliding particle bounced.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToSpawnParticle : public CLinkEvent
{
public:
    enum Flags : s32
    {
        AT_COLLISION       = 0x1, // actor links: at the contact point
        END_ON_MODE_CHANGE = 0x2,
        ON_ACTOR_HIT       = 0x4, // particle links: stuck to the actor hit
    };

    void Apply(CActor* other, CActor* source, CActor* target) const override;
    void Apply(CParticle* particle) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    // The name to spawn as the chooser resolves it; null when nothing is to
    // be spawned.
    const char* ChosenName(CActor* chooser) const;

    s32           m_Follow          = 0;        // "foll"
    s32           m_UseOffset       = 0;        // "uof"
    s32           m_InheritRotation = 0;        // "isr"
    s32           m_Mimic           = 0;        // "mim"
    s32           m_AddVelocity     = 0;        // "addv"
    vector3       m_Offset{0.0f, 0.0f, 0.0f};   // "xoff", "yoff", "zoff"
    radian3       m_Rotation{0.0f, 0.0f, 0.0f}; // "pit", "yaw", "rol", degrees in the file
    x_std::string m_Name;                       // "Name"
    x_std::string m_NotificationName;           // "NN"
    x_std::string m_HotPointName;               // "hotp"
    s32           m_Kill         = 0;           // "kill"
    s32           m_Flags        = 0;           // "F"
    s32           m_Relationship = 0;           // "AR"

    static const float     Degree;
    static const CProperty m_MemberProperties[];

private:
    void SpawnOnActorHit(CParticle& particle, const char* name, matrix4& m, struct CSpawnParticleVars& vars,
                         CParticle*& spawned, bool& stop) const;
};

class CLinkEventToBounceParticle : public CLinkEvent
{
public:
    void Apply(CActor*, CActor*, CActor*) const override {}
    void Apply(CParticle* particle) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    f32 m_NormalFactor     = 0.0f; // "nm"
    f32 m_TangentialFactor = 0.0f; // "tm"
};
