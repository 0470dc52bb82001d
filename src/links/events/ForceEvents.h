// Pushes the actors around a point with a force that falls off towards a
// radius; reports hot points switched on or off; reports that textures
// cannot be changed.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToForceImpulse : public CLinkEvent
{
public:
    enum
    {
        KIND_BY_MASS = 2,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    void Apply(CParticle* particle) const override;
    bool ParseProperty(CTextFileParser& parser) override;
    // Pushes every actor of the level but the spared one from the centre.
    void Apply(CActor* spared, CLevel* level, const vector3& centre) const;

    f32 m_Outward    = 10.0f; // "FrcX"
    f32 m_Upward     = 10.0f; // "FrcY"
    f32 m_Sideways   = 0.0f;  // "FrcZ"
    s32 m_TypeMask   = 0;     // "t"
    f32 m_Radius     = 0.0f;  // "Rad": 0 every actor
    s32 m_Kind       = 0;     // "Kind"
    f32 m_Centre     = 1.0f;  // "Cntr"
    f32 m_Edge       = 0.0f;  // "Edge"
    s32 m_Horizontal = 0;     // "VDir"
    s32 m_NudgeKind  = 0;     // "NudK"
    f32 m_Nudge      = 0.0f;  // "NudP"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToSetHotPoint : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32           m_On = 0; // "s"
    x_std::string m_Name;   // "Name"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToChangeTexture : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
};
