// Events that open and close counter windows on the player and an enemy,
// show the counter indicator, and start and end slow motion.
#pragma once

#include "assembly/GameEvent.h"
#include "base/x_string.h"
#include "rules/GameCauses.h"

struct CProperty;

// "CtrS"
class CLinkEventToStartCounter : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32           m_ModeInterrupt = 1;    // "MInt"
    f32           m_Duration      = 0.0f; // "Dura", seconds
    x_std::string m_PlayerMode;           // "PMod"
    x_std::string m_EnemyMode;            // "EMod"
    s32           m_NoAmmo = 0;           // "NAmo"

    static const CProperty m_MemberProperties[];
};

// "CtrE"
class CLinkEventToEndCounter : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
};

// "SCnt": the HUD's counter indicator.
class CLinkEventToShowCounterIndicator : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_State = 0; // "stat"

    static const CProperty m_MemberProperties[];
};

// "SSLM": the game object runs the slow motion; CAUSE_SLOW_MOTION_STARTED on a player target.
class CLinkEventToStartSlowMo : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    f32 m_TimeScale = 0.3f; // "SLMS"
    f32 m_Time      = 6.0f; // "SLMT", seconds

    static const CProperty m_MemberProperties[];
};

// "ESLM": CAUSE_SLOW_MOTION_ENDED on a player target.
class CLinkEventToEndSlowMo : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
};
