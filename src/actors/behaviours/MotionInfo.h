// The settings record of the move and turn link events: which actor moves or
// turns, toward which actor and point, in what time or at what speed.
#pragma once

#include "base/x_math.h"

class CActor;
class CTextFileParser;
struct CProperty;

class CMotionInfo
{
public:
    // Destination kinds ("K").
    enum
    {
        KIND_START_POSITION   = 0,
        KIND_INITIAL_POSITION = 1,
        KIND_TRACK            = 2,
        KIND_LAUNCH           = 3, // moves only
    };

    virtual ~CMotionInfo() {}
    // 0 when the property is not one of the record's tags; "M" is stored as
    // the value read + 1. Whole numbers of compiled files are taken for the
    // float tags.
    virtual int ParseProperty(CTextFileParser& parser);
    // Resolves the mover and the target from the event's three actors, in
    // the order the events are applied with; null when the chosen actor is
    // missing.
    void GetActors(CActor*& mover, CActor*& target, CActor* other, CActor* source, CActor* eventTarget) const;

    int     m_MoverChoice  = 0;
    int     m_TargetChoice = 0;
    int     m_Kind         = 0;
    float   m_Time         = 0.0f; // seconds; 0 = not timed
    float   m_Speed        = 0.0f; // turns: radians per second
    vector3 m_Offset{0.0f, 0.0f, 0.0f};
    int     m_OffsetFrame = 0; // 1: the offset is in the target's axes
    int     m_Flags       = 0;

protected:
    // The point the kind names (the origin without a target), plus the
    // offset; kind 1 without initial values logs warning with the target's
    // name. Turns treat the launch kind as unknown.
    vector3                  BasePoint(const CActor* target, bool launchIsAKind, const char* warning) const;
    virtual const CProperty* Properties() const = 0;
};

class CMoveInfo : public CMotionInfo
{
public:
    enum
    {
        FLAG_COLLIDE = 1,
    };
    vector3 Destination(const CActor& mover, const CActor* target, signed char hotPoint) const;

    static const CProperty m_MemberProperties[];

protected:
    const CProperty* Properties() const override { return m_MemberProperties; }
};

class CTurnInfo : public CMotionInfo
{
public:
    enum
    {
        FLAG_YAW   = 1,
        FLAG_PITCH = 2,
    };
    vector3 PositionToTurnTowards(const CActor& turner, const CActor* target) const;
    // Turns at once: faces the point on the axes the flags name.
    void Turn(CActor& actor, const CActor* target) const;

    static const CProperty m_MemberProperties[];

protected:
    const CProperty* Properties() const override { return m_MemberProperties; }
};
