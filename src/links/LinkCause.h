// What must happen to an actor (or particle) for a link to fire: a cause
// type raised by the engine, the cause's own test of the details handed in,
// a recharge time, a host mask and the formula that combines the link's
// conditionals.
#pragma once

#include "base/x_types.h"
#include "data/CauseTypes.h"
#include "game/GameAllocator.h"

class CActor;
class CParticle;
class CTextFileParser;

struct CLinkCount
{
    s32  m_Current;
    s32  m_Peak;
    void Raise()
    {
        if (++m_Current > m_Peak)
            m_Peak = m_Current;
    }
    void Lower() { m_Current--; }
};

class CLinkCause : public CGameClassAllocator
{
public:
    enum ConditionalFormulaType : u8
    {
        FORMULA_ALL  = 0,
        FORMULA_ANY  = 1,
        FORMULA_NONE = 2,
    };

    CLinkCause();
    CLinkCause(const CLinkCause&)            = delete;
    CLinkCause& operator=(const CLinkCause&) = delete;
    virtual ~CLinkCause();
    virtual bool ParseProperty(CTextFileParser& parser);
    virtual bool ConditionIsTrue(const CActor* other, const CActor* owner, const void* details) const = 0;
    virtual bool ConditionIsTrue(const CParticle*, const void*) const { return true; }

    bool IsTriggeredOnThisHost() const;

    // Null for a tag that is not in the table (case ignored).
    static CLinkCause* CreatePredefinedCause(const char* tag);

    struct CRow
    {
        const char* tag;
        u32         type;
        CLinkCause* (*make)();
    };
    static const CRow PredefinedCauses[];
    static const int  PredefinedCauseCount;

    f32 m_RechargeTime = 0.0f; // "c_r"; negative: once until the recharge list is cleared
    s16 m_CauseType    = 0;
    u8  m_HostMask     = 0; // "c_p"
    u8  m_Formula      = 0; // "c_c"
    s32 m_Id           = 0; // "id"

    static CLinkCount m_TotalCount;
};

// A cause without a test of its own: every raised cause of its type passes.
class CSimpleLinkCause : public CLinkCause
{
public:
    bool               ConditionIsTrue(const CActor*, const CActor*, const void*) const override { return true; }
    static CLinkCause* Make();
};
