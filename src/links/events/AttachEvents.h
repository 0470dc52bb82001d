// Events that change how actors hang together or are drawn: attaching an
// actor as a driven machine part (or detaching it), merging a region into
// another, and the height band of shadow casting or shadows on and off.
#pragma once

#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToAttach : public CLinkEvent
{
public:
    enum Action : s32
    {
        ACTION_ATTACH_TARGET = 0,
        ACTION_DETACH        = 1,
        ACTION_ATTACH_SOURCE = 4,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32           m_ConnectionType = 0; // "Type"
    x_std::string m_SourceHotPoint;     // "Shp"
    x_std::string m_TargetHotPoint;     // "Thp"
    s32           m_Flags  = 0;         // "F": bit 0 takes the driver's rotation
    s32           m_Action = 0;         // "A"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToMerge : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Type = 0; // "Type": 0 the first merge list, else the second
};

class CLinkEventToSetShadowParameters : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Action     = 0;    // "A": 0 set, 1 reset, 2 on, 3 off
    f32 m_UpperLimit = 0.0f; // "UL"
    f32 m_LowerLimit = 0.0f; // "LL"

    static const CProperty m_MemberProperties[];
};
