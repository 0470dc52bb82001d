// Links that reach animation and cinematics: play or stop a performance
// group or a cinema in the target's level, and the goto-animation-frame
// event, which only narrates.
#pragma once

#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CPerformanceGroupLinkEvent : public CLinkEvent
{
public:
    enum Action : s32
    {
        ACTION_PLAY = 0,
        ACTION_STOP = 1,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    x_std::string m_Name;                 // "Name"
    s32           m_Action = ACTION_PLAY; // "A"

    static const CProperty m_MemberProperties[];
};

class CCinemaLinkEvent : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    x_std::string m_Name;                                             // "Name"
    s32           m_Action = CPerformanceGroupLinkEvent::ACTION_PLAY; // "A"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToGotoAnimationFrame : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    f32 m_Time = 0.0f; // "Time": kept, not used
};
