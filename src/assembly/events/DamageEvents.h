// Events that apply a scripted attack, move an actor at once, command the
// boxing opponent, and (for ammunition) do nothing.
#pragma once

#include "actors/behaviours/MotionInfo.h"
#include "assembly/AttackDamage.h"
#include "assembly/GameEvent.h"

struct CProperty;

// "AtDa": the attack record's properties are the event's.
class CLinkEventToApplyAttackDamage : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    void               Apply(CParticle* particle) const override;

    CAttackDamage m_Attack;
};

// "Tprt": the move description's properties are the event's.
class CLinkEventToTeleport : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    CMoveInfo m_Move;
};

// "Boxr"
class CLinkEventToDoBoxerAction : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_Action = 5; // "BA"

    static const CProperty m_MemberProperties[];
};

// "DAmm": parsed, does nothing.
class CLinkEventToDecrementAmmo : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor*, CActor*, CActor*) const override {}
    void               Apply(CParticle*) const override {}

    s32 m_Amount = 0; // "Amnt"

    static const CProperty m_MemberProperties[];
};
