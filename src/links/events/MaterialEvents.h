// Events on how an actor's materials are drawn: one named material's
// visibility and held texture-animation frame, and the actor's
// material-type mask.
#pragma once

#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CMaterialLinkEvent : public CLinkEvent
{
public:
    enum
    {
        SET_VISIBILITY = 0x1,
        HOLD_AT_FRAME  = 0x2, // play the texture animation and hold at a frame
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    x_std::string m_MaterialName;      // "MN"
    s32           m_Action     = 0;    // "A"
    f32           m_Visibility = 0.0f; // "Al"
    s32           m_Frame      = 0;    // "fn"

    static const CProperty m_MemberProperties[];
};

class CMaterialTypesLinkEvent : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_MaterialTypes = 0; // "M"

    static const CProperty m_MemberProperties[];
};
