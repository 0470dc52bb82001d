// Conditionals on history items: a history item's value, and a special
// value of the game compared with constants or history items.
#pragma once

#include "game/Histories.h"
#include "links/LinkConditional.h"

// Replaces a counter number with the value of the target's counter; false
// (with a warning) when the target has no such counter.
bool TransformToCounterValue(int& n, const CActor& target);

class CHistoryLinkConditional : public CLinkConditional
{
public:
    bool                     ParseProperty(CTextFileParser& p) override;
    bool                     IsTrue(CActor& target) const override;
    static CLinkConditional* Make() { return new CHistoryLinkConditional; }

    s32          m_Comparison = 0; // "C", an integer code
    s32          m_V1 = 0, m_V2 = 0;
    CHistoryItem m_Item;             // "H", "N"
    u8           m_Flags        = 0; // "F": 0x1 V1, 0x2 V2 are counter numbers
    u8           m_CloneCounter = 0; // "cc"
    u16          m_ItemChannel  = 0; // "ch"
    u16          m_V1Channel    = 0; // "chv1"
    u16          m_V2Channel    = 0; // "chv2"
};

class CSpecialValueLinkConditional : public CLinkConditional
{
public:
    enum
    {
        CONNECTED_CONTROLLERS  = 0,
        LAST_BUTTON_CONTROLLER = 1,
    };
    bool                     ParseProperty(CTextFileParser& p) override;
    bool                     IsTrue(CActor& target) const override;
    static CLinkConditional* Make() { return new CSpecialValueLinkConditional; }
    static int               SpecialValue(int which);

    s32          m_Comparison = 0; // "C", a range code
    f32          m_V1 = 0.0f, m_V2 = 0.0f;
    s32          m_V1Type = 0, m_V2Type = 0; // "V1T", "V2T": 1 reads the item
    s32          m_Value = 0;                // "V"
    CHistoryItem m_V1Item, m_V2Item;         // "V1H"/"V1N", "V2H"/"V2N"
};
