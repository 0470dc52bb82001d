// Conditionals on the target actor's own state: a channel, a counter, the
// ground contact, the instance value and the mode.
#pragma once

#include "base/x_string.h"
#include "links/LinkConditional.h"

// Declares conditionals that hold a comparison code or bit masks plus the values to compare with,
// and apply them to the actor handed to IsTrue. An object comes from its class's Make, takes its
// settings through ParseProperty and is then only read, as IsTrue is const. The target is a
// parameter and is not stored, so one object can judge many actors. Settings missing from the text
// keep the defaults given here.
class CActorChannelLinkConditional : public CLinkConditional
{
public:
    bool                     ParseProperty(CTextFileParser& p) override;
    bool                     IsTrue(CActor& target) const override;
    static CLinkConditional* Make() { return new CActorChannelLinkConditional; }

    s32 m_Comparison = 0; // "C", a range code
    f32 m_V1 = 0.0f, m_V2 = 0.0f;
    u16 m_Channel = 0; // "Ch"
};

class CActorCounterLinkConditional : public CLinkConditional
{
public:
    bool                     ParseProperty(CTextFileParser& p) override;
    bool                     IsTrue(CActor& target) const override;
    static CLinkConditional* Make() { return new CActorCounterLinkConditional; }

    s32 m_Comparison = 0; // "C", an integer code
    s32 m_V1 = 0, m_V2 = 0;
    // Counters are numbered from 1, so the default is the first one and 0 names none.
    s32 m_Counter = 1; // "N"
};

class CActorGroundLinkConditional : public CLinkConditional
{
public:
    // These are the conditional's own bits, not those of the actor's collision status. GroundBits
    // translates them: status 0x4 becomes 2, 0x20 becomes 4 and 0x10 becomes 8. Masks in the text
    // must use the values here.
    enum : u32
    {
        ON_GROUND_ACTOR      = 1,
        AT_GROUND_ACTOR_WALL = 2,
        IN_FLUID             = 4,
        STATUS_0X10          = 8,
    };
    bool                     ParseProperty(CTextFileParser& p) override;
    bool                     IsTrue(CActor& target) const override;
    static CLinkConditional* Make() { return new CActorGroundLinkConditional; }
    static u32               GroundBits(const CActor& target);

    // A mask left at 0 is not tested; the masks that are set must all be satisfied together.
    s32 m_Any = 0, m_All = 0, m_Never = 0; // "An", "Al", "Ne"
};

class CInstanceValueLinkConditional : public CLinkConditional
{
public:
    bool                     ParseProperty(CTextFileParser& p) override;
    bool                     IsTrue(CActor& target) const override;
    static CLinkConditional* Make() { return new CInstanceValueLinkConditional; }

    s32 m_Comparison = 0;
    s32 m_V1 = 0, m_V2 = 0;
};

class CActorModeLinkConditional : public CLinkConditional
{
public:
    bool                     ParseProperty(CTextFileParser& p) override;
    bool                     IsTrue(CActor& target) const override;
    static CLinkConditional* Make() { return new CActorModeLinkConditional; }

    s32           m_Comparison = 0; // 0 the mode is "M", 1 it is not
    x_std::string m_Mode;
};
