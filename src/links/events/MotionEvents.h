// Motion: move an actor to a destination at once or over time, give it a
// velocity that heads for a point straight or on a ballistic arc, and turn
// it towards another actor at once or over time.
#pragma once

#include "actors/behaviours/MotionInfo.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToMove : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    CMoveInfo     m_Info;
    x_std::string m_HotPoint; // "HP": a hot point of the destination actor

    static const CProperty m_MemberProperties[];
};

class CVelocityLinkEvent : public CLinkEvent
{
public:
    // Which actor moves ("Ac", stored plus one) and whose point it aims at
    // ("To", as written).
    enum ActorChoice : s32
    {
        CHOICE_NONE           = 0,
        CHOICE_SOURCE         = 1,
        CHOICE_TARGET         = 2,
        CHOICE_OTHER          = 3,
        CHOICE_SOURCE_FINGERS = 4,
        CHOICE_TARGET_FINGERS = 5,
        CHOICE_PLAYER         = 6,
    };
    enum PathKind : s32
    {
        PATH_STRAIGHT        = 0,
        PATH_ARC             = 1,
        PATH_ARC_BY_DISTANCE = 2,
    };
    enum
    {
        FLAG_FACE = 0x1,
    };

    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32     m_Actor = 0;               // "Ac"
    s32     m_AimAt = 0;               // "To"
    s32     m_Path  = 0;               // "P"
    f32     m_Time  = 0.0f;            // "T", seconds
    f32     m_Speed = 0.0f;            // "S", units per second
    s32     m_Frame = 0;               // "ok": 0 world, 1 or 2 the "To" actor's frame
    vector3 m_Point{0.0f, 0.0f, 0.0f}; // "X", "Y", "Z"
    s32     m_Flags = 0;               // "F"

    static const CProperty m_MemberProperties[];

private:
    CActor* Choose(int choice, CActor* other, CActor* source, CActor* target) const;
};

class CLinkEventToTurn : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    CTurnInfo m_Info;
};
