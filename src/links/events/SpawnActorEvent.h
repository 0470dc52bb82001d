// Spawns an actor from a type file while the level runs: placed at the
// target, a hot point, an offset, an absolute point or the collision being
// handled; turned like the source, the target, a hot point of the target,
// absolutely or along a particle's flight; launched with a velocity; then
// named, and the target told of it.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToSpawnActor : public CLinkEvent
{
public:
    enum PositionKind : s32
    {
        POSITION_ADD_OFFSET        = 0,
        POSITION_ADD_TURNED_OFFSET = 1,
        POSITION_AT_OFFSET         = 2,
    };
    enum RotationKind : s32
    {
        ROTATION_SOURCE    = 0,
        ROTATION_NONE      = 1,
        ROTATION_GIVEN     = 2,
        ROTATION_TARGET    = 3,
        ROTATION_HOT_POINT = 4,
    };
    enum VelocityKind : s32
    {
        VELOCITY_WORLD         = 0,
        VELOCITY_BY_SOURCE     = 1,
        VELOCITY_BY_NEW_ACTOR  = 2,
        VELOCITY_SCALED_TARGET = 3,
        VELOCITY_TARGET_FRAME  = 4,
    };
    enum Flags : s32
    {
        AT_COLLISION       = 0x1,
        ALONG_PARTICLE_RUN = 0x2,
    };

    void Apply(CActor* other, CActor* source, CActor* target) const override;
    void Apply(CParticle* particle) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    void ApplyPosition(vector3& position, const CActor* source) const;
    void ApplyRotation(radian3& angles, const CActor* source, const CActor* target) const;
    void ApplyVelocity(vector3& velocity, const CActor* source, const CActor* target, const CActor* spawned) const;
    void DoAdditionalSpawnedActorSetup(CActor* spawned, const CActor* source, const CActor* target) const;

    s32           m_PositionKind = POSITION_ADD_OFFSET; // "pk"
    vector3       m_Offset{0.0f, 0.0f, 0.0f};           // "xoff", "yoff", "zoff"
    s32           m_RotationKind = ROTATION_SOURCE;     // "rk"
    radian3       m_Angles{0.0f, 0.0f, 0.0f};           // "RotP", "RotY", "RotR", degrees in the file
    s32           m_VelocityKind = VELOCITY_WORLD;      // "vk"
    vector3       m_Velocity{0.0f, 0.0f, 0.0f};         // "VX", "VY", "VZ"
    x_std::string m_Name;                               // "Name"
    x_std::string m_ActorType;                          // "act"
    s32           m_Flags = 0;                          // "F"
    x_std::string m_PlacingHotPoint;                    // "hp"

    static const CProperty m_MemberProperties[];

private:
    void Name(CActor& spawned, const char* typeName) const;
};
