// Events on the life and state of the target actor: remove it (or kill a
// particle), introduce the source to it, set its general timer, reset it,
// change its mode, raise a named cause on it and change its mesh.
#pragma once

#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToDestroy : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    void Apply(CParticle* particle) const override;
};

class CLinkEventToIntroduce : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
};

class CTimerLinkEvent : public CLinkEvent
{
public:
    enum Action : s32
    {
        ACTION_SET      = 0,
        ACTION_RESET    = 1,
        ACTION_ADD      = 2,
        ACTION_SUBTRACT = 3,
        ACTION_AT_LEAST = 4,
        ACTION_AT_MOST  = 5,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Action = ACTION_SET; // "A"
    f32 m_Time   = 0.0f;       // "T"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToReset : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Flags = 0; // "f"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToChangeMode : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32           m_SpecialTarget = 0; // "SpTa": 2 player 0
    x_std::string m_OldMode;           // "Old"
    x_std::string m_NewMode;           // "New"
    s32           m_UseParentMode = 0; // "UseP"
    x_std::string m_DefaultMode;       // "DefM"

    static const CProperty m_MemberProperties[];
    // What is left of each parent-mode warning's budget in this run.
    static int NumberOfTimesToGiveWarning[3];

private:
    void FollowDriver(CActor& actor) const;
};

class CLinkEventToTriggerName : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    x_std::string m_Name; // "Name"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToChangeMesh : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    x_std::string m_FileName; // "Fi"
};
