// Causes that test numbers handed in with them: counters, history items,
// damage, status bits, memory-unit results and sounds.
#pragma once

#include "game/Histories.h"
#include "links/LinkCause.h"

// Holds the settings of causes that judge a number or small record passed to ConditionIsTrue
// through an untyped details pointer. The concrete classes are created through their static Make
// functions, filled one key at a time by ParseProperty, and then asked for a verdict.
// ConditionIsTrue is const, so the settings read from text stay as they are while causes are
// tested. Four of the classes add no data of their own: they only pick a rule for the shared
// CBitsLinkCause. Make returns a plain pointer from new, so whoever calls it takes over the
// object.
class CCounterValueLinkCause : public CLinkCause
{
public:
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor*, const CActor*, const void* details) const override;
    static CLinkCause* Make() { return new CCounterValueLinkCause; }

    s32 m_Counter    = 0;                     // "N"
    s32 m_Comparison = 5, m_Value = 0;        // "C", "V"
    s32 m_OldComparison = -1, m_OldValue = 0; // "OC", "OV"; -1: no test
};

class CHistoryItemValueLinkCause : public CLinkCause
{
public:
    // The details parameter is a const void*, so the compiler cannot check what a sender passes. A
    // change to the order or types of these fields has to be matched wherever the record is filled
    // or read.
    struct CDetails
    {
        u32 m_ItemId;
        s32 m_Value;
        u32 m_Flag;
    };
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor*, const CActor* owner, const void* details) const override;
    static CLinkCause* Make() { return new CHistoryItemValueLinkCause; }

    CHistoryItem m_Item;                        // "HstF", "Itm"
    s32          m_Value = 0, m_Comparison = 0; // "Val", "Comp"
    s32          m_IgnoreIfSet  = 1;            // "IoS"
    u8           m_CloneCounter = 0;            // "cc"
};

class CDamagedLinkCause : public CLinkCause
{
public:
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor* other, const CActor* owner, const void* details) const override;
    static CLinkCause* Make() { return new CDamagedLinkCause; }

    s32 m_HealthComparison = 0;                      // "hc"
    f32 m_Value            = 0.0f;                   // "V"
    s32 m_ListMask = 0, m_Kinds = 0, m_NotKinds = 0; // "T", "K", "nK"
};

// An integer handed in tested against "C" (update status, platform, focus)
// or "An"/"On" (level bits).
class CBitsLinkCause : public CLinkCause
{
public:
    // Chosen by the derived class through the constructor. SHARES_BIT serves both the update
    // status and the platform cause, so changing its meaning changes both.
    enum Rule : s32
    {
        SHARES_BIT,
        FOCUS,
        LEVEL,
    };
    // There is no default constructor, so a derived class cannot forget to name its rule. This
    // class also has no Make; objects come from the derived classes.
    explicit CBitsLinkCause(Rule r) : m_Rule(r) {}
    bool ParseProperty(CTextFileParser& p) override;
    bool ConditionIsTrue(const CActor*, const CActor*, const void* details) const override;

    Rule m_Rule;
    s32  m_Bits    = 0; // "C", or "An"
    s32  m_AllBits = 0; // "On"
};

class CUpdateStatusChangeLinkCause : public CBitsLinkCause
{
public:
    CUpdateStatusChangeLinkCause() : CBitsLinkCause(SHARES_BIT) {}
    static CLinkCause* Make() { return new CUpdateStatusChangeLinkCause; }
};

class CPlatformLinkCause : public CBitsLinkCause
{
public:
    CPlatformLinkCause() : CBitsLinkCause(SHARES_BIT) {}
    static CLinkCause* Make() { return new CPlatformLinkCause; }
};

class CFocusLinkCause : public CBitsLinkCause
{
public:
    CFocusLinkCause() : CBitsLinkCause(FOCUS) {}
    static CLinkCause* Make() { return new CFocusLinkCause; }
};

class CLevelLinkCause : public CBitsLinkCause
{
public:
    CLevelLinkCause() : CBitsLinkCause(LEVEL) {}
    static CLinkCause* Make() { return new CLevelLinkCause; }
};

class CKeySequenceLinkCause : public CLinkCause
{
public:
    bool               ParseProperty(CTextFileParser& p) override;
    // Accepts whatever it is given without looking at the details or at m_Sequence, so this test
    // does not tell one sequence from another.
    bool               ConditionIsTrue(const CActor*, const CActor*, const void*) const override { return true; }
    static CLinkCause* Make() { return new CKeySequenceLinkCause; }

    s32 m_Sequence = 0; // "C"; a 0 read is kept as 1
};

class CMemoryUnitCause : public CLinkCause
{
public:
    // Pairs a command with its result, matching the two settings m_Command and m_Status below.
    struct CDetails
    {
        s32 m_Command;
        s32 m_Result;
    };
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor*, const CActor*, const void* details) const override;
    static CLinkCause* Make() { return new CMemoryUnitCause; }

    s32 m_Command = 1, m_Status = 1; // "C", "S"
};

class CSoundLinkCause : public CLinkCause
{
public:
    struct CDetails
    {
        s32 m_Action;
        s32 m_SoundCount;
        s32 m_Group;
    };
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor*, const CActor*, const void* details) const override;
    static CLinkCause* Make() { return new CSoundLinkCause; }

    // The count is stored one higher than it is written: "SC" 0 is held as 1, the same as the
    // default, and "SC" 2 as 3.
    s32 m_Action = 0, m_SoundCount = 1, m_Group = 0; // "A", "SC" + 1, "LG"
};
