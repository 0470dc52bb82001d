// Links that change the game's histories: set, add to, reset or copy one
// item (through a channel or a clone counter too), or copy a run of items
// from one history into another.
#pragma once

#include "game/Histories.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToChangeHistoryItem : public CLinkEvent
{
public:
    enum Function : s32
    {
        FUNCTION_SET           = 0,
        FUNCTION_ADD           = 1,
        FUNCTION_RESET         = 2,
        FUNCTION_TO_MEMORY     = 3, // to 7: memories 1 to 5
        FUNCTION_FROM_MEMORY   = 8, // to 12
        FUNCTION_MAKE_DEFAULT  = 13,
        FUNCTION_RESET_UNSAVED = 14,
    };
    enum Flags : u8
    {
        NO_CAUSE       = 0x1,
        IN_EVERY_LEVEL = 0x2,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    void Apply(CParticle* particle) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32                  m_Function = FUNCTION_SET; // "Fnc"
    mutable CHistoryItem m_Item;                    // "HstF", "Itm"; a channel's item is kept for later
    s32                  m_Value        = 0;        // "Val"
    u8                   m_Flags        = 0;        // "F"
    u8                   m_CloneCounter = 0;        // "cc"
    u16                  m_ItemChannel  = 0;        // "ch"

    static const CProperty m_MemberProperties[];
};

class CCopyHistoryLinkEvent : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    CHistoryItem m_SourceStart;   // "SF", "S1"
    s32          m_SourceEnd = 0; // "S2"
    CHistoryItem m_TargetStart;   // "TF", "T1"

    static const CProperty m_MemberProperties[];
};
