// Events on an actor's settings and values: its public and game-specific
// settings words, its instance value in the game's store, and a formula run
// on its level's calculator with an input from a history, a counter or a
// channel.
#pragma once

#include "base/math/CCalculator.h"
#include "game/Histories.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToChangeActorSettings : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_On  = 0; // "on": bits set first
    s32 m_Off = 0; // "off": bits cleared after

    static const CProperty m_MemberProperties[];
};

// The same arithmetic on the word the game keeps for its own flags, written
// with no side effect.
class CLinkEventToChangeGameSpecificSettings : public CLinkEventToChangeActorSettings
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
};

class CInstanceValueLinkEvent : public CLinkEvent
{
public:
    // "A" is kept one above its file value, so that 0 means no action.
    enum Action : s32
    {
        NONE      = 0,
        SET       = 1,
        ADD       = 2,
        TOGGLE    = 3,
        NOTHING   = 4,
        RESET_ALL = 5,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Action = NONE; // "A"
    s32 m_Value  = 0;    // "V"

    static const CProperty m_MemberProperties[];
};

class CCalculatorLinkEvent : public CLinkEvent
{
public:
    enum Input : s32
    {
        INPUT_ZERO    = 0,
        INPUT_HISTORY = 1,
        INPUT_COUNTER = 2,
        INPUT_CHANNEL = 3,
    };
    void  Apply(CActor* other, CActor* source, CActor* target) const override;
    bool  ParseProperty(CTextFileParser& parser) override;
    float Input(const CActor& target) const;

    CCalculator::CCompiledCalculation m_Formula;            // "F"
    s32                               m_Input = INPUT_ZERO; // "x"
    CHistoryItem                      m_History;            // "hf", "hi"
    s32                               m_Counter = 0;        // "co", from 1
    u16                               m_Channel = 0;        // "ch"

    static const CProperty m_MemberProperties[];
};
