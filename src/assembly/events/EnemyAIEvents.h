// Events that steer enemy AI characters: state, path-following mode, alert
// level, goto object, AI marker, seat, cover index, behaviour flags, target,
// AI sounds and the level's limit of simultaneous attacks.
#pragma once

#include "assembly/GameEvent.h"
#include "base/x_string.h"

struct CProperty;

// "CSta": a state by name or number, when the AI is in the old state.
class CLinkEventToChangeState : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    // The name of a state number of "ES", "" outside 1 to 7.
    static const char* StateName(int number);

    x_std::string m_Old;             // "Old"
    x_std::string m_New;             // "New"
    s32           m_StateNumber = 0; // "ES"

    static const CProperty m_MemberProperties[];
};

// "SPFM": a path-following mode, only against the follower's direction.
class CLinkEventToSetPathFollowMode : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32           m_Direction = 0; // "Drct"
    x_std::string m_ModeName;      // "Mode"

    static const CProperty m_MemberProperties[];
};

// "ALvl"
class CLinkEventToSetAlertLevel : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_AlertLevel = 0; // "ALev"

    static const CProperty m_MemberProperties[];
};

// "Goto": sends an enemy to a named actor of its level.
class CLinkEventToGotoObject : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    x_std::string m_GotoName;            // "GNam"
    f32           m_ArrivalDistance = 0; // "ADst"
    x_std::string m_ArrivedState;        // "GASt"
    s32           m_FaceGoal = 0;        // "GFac"
    s32           m_BreakOff = 0;        // "BrkO"

    static const CProperty m_MemberProperties[];
};

// "AIMk"
class CLinkEventToSetAIMarker : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    x_std::string m_MarkerName; // "MNam"

    static const CProperty m_MemberProperties[];
};

// "Seat": the enemy of source and target sits on the other one.
class CLinkEventToSetSittingObject : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    x_std::string m_SeatHotPoint; // "SHPN"

    static const CProperty m_MemberProperties[];
};

// "SCvI"
class CLinkEventToSetCoverIndex : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_UseCoverIndex = 0; // "UCvI"
    s32 m_CoverIndex    = 0; // "InNo"

    static const CProperty m_MemberProperties[];
};

// "MaxA": on the attack mediator of the target's level.
class CLinkEventToSetMaxAttacks : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_MaxAttacks = 0; // "NUMA"

    static const CProperty m_MemberProperties[];
};

// The behaviour flag events: each writes its boolean as one byte.
#define CORVANE_ENEMY_FLAG_EVENT(name, defaultValue)                                                                   \
    class name : public CGameEvent                                                                                     \
    {                                                                                                                  \
    public:                                                                                                            \
        static CLinkEvent* Make();                                                                                     \
        bool               ParseProperty(CTextFileParser& parser) override;                                            \
        void               Apply(CActor* other, CActor* source, CActor* target) const override;                        \
                                                                                                                       \
        s32 m_Set = defaultValue;                                                                                      \
                                                                                                                       \
        static const CProperty m_MemberProperties[];                                                                   \
    };
CORVANE_ENEMY_FLAG_EVENT(CLinkEventToEnemyAIAlwaysRun, 0)          // "ARun", "Lesh": "SRun"
CORVANE_ENEMY_FLAG_EVENT(CLinkEventToEnemyAIAlwaysWalk, 0)         // "AWlk": "SWlk"
CORVANE_ENEMY_FLAG_EVENT(CLinkEventToEnemyAIAIAvoid, 0)            // "Avod": "SAvd"
CORVANE_ENEMY_FLAG_EVENT(CLinkEventToEnemyAISetInvulnerable, 0)    // "Invl": "SetI"
CORVANE_ENEMY_FLAG_EVENT(CLinkEventToEnemyAISetHeadtracking, 1)    // "Hdtk": "HTOf"
CORVANE_ENEMY_FLAG_EVENT(CLinkEventToEnemyAIAlwaysDetectPlayer, 0) // "DetP": "SetD"
CORVANE_ENEMY_FLAG_EVENT(CLinkEventToEnemyAIIgnoreTargets, 0)      // "IgnT": "Ign"
#undef CORVANE_ENEMY_FLAG_EVENT

// "ClrT"
class CLinkEventToEnemyAIClearTarget : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
};

// "LkAt": parsed, does nothing.
class CLinkEventToEnemyAISetLookAt : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;

    x_std::string m_LookAtName; // "LNam"

    static const CProperty m_MemberProperties[];
};

// "MSnd": a noise that enemies can hear, at an actor or a particle.
class CLinkEventToMakeAISound : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    void               Apply(CParticle* particle) const override;
    // Levels 0 to 3 as they are, any other as 3.
    static int SoundType(int level) { return level >= 0 && level <= 3 ? level : 3; }

    s32 m_SoundLevel = 0; // "SLvl"

    static const CProperty m_MemberProperties[];
};
