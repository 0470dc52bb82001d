// A link: one cause, optional conditionals, and an ordered list of events or
// a compiled link program. CLinks holds the links of an actor instance, an
// actor type, an animation or a particle definition sorted by cause type.
#pragma once

#include "base/x_types.h"
#include "links/LinkCause.h"
#include "links/LinkConditional.h"
#include "links/LinkEvent.h"

class CActor;
class CLevel;
class CLinkInstructionCompiler;
class CParticle;
class CPendingEvent;
class CTextFileParser;
union CLinkSlot;

// A cause that fired and may not fire again on that owner until its time
// has run out (never, for a negative time).
struct CRechargingCause
{
    f32               m_Remaining;
    const CLinkCause* m_pCause;
    CRechargingCause* m_pNext = nullptr;

    static void AddToBack(CRechargingCause*& head, CRechargingCause* record);
    void        AddToBack(CRechargingCause* record);
    bool        FindCause(const CLinkCause* cause) const;
};

class CRechargingLinkCauses
{
public:
    CRechargingLinkCauses() {}
    CRechargingLinkCauses(const CRechargingLinkCauses&)            = delete;
    CRechargingLinkCauses& operator=(const CRechargingLinkCauses&) = delete;
    ~CRechargingLinkCauses() { clear(); }

    void Update(float seconds);
    void clear();
    void Add(CRechargingCause* chain) { CRechargingCause::AddToBack(m_pHead, chain); }

    CRechargingCause* m_pHead = nullptr;
};

class CLink : public CGameClassAllocator
{
public:
    enum ParsingContextType : s32
    {
        CONTEXT_ACTOR_INSTANCE = 0,
        CONTEXT_ACTOR_TYPE     = 1,
        CONTEXT_PARTICLE       = 2,
    };

    CLink();
    CLink(const CLink&)            = delete;
    CLink& operator=(const CLink&) = delete;
    ~CLink();

    static CLink* ParseAndCreateLink(CTextFileParser& parser, ParsingContextType context, bool& ok);
    static bool   ParseComplexLinkStatements(CTextFileParser& parser, CLinkInstructionCompiler& compiler, int floor);
    static bool   ParseLinkExpression(CTextFileParser& parser, CLinkInstructionCompiler& compiler, int floor);
    static bool   ParseLinkPrimary(CTextFileParser& parser, CLinkInstructionCompiler& compiler, int floor);

    void SetCause(CLinkCause* cause);
    void AddConditionals();

    // Runs the program once; the pending events that its events left.
    CPendingEvent* RunInstructions(CLevel& level, CActor* other, CActor* owner) const;
    void           Trigger(CLevel& level, CParticle* particle) const;

    CLinkCause*        m_pCause    = nullptr;
    u8                 m_OwnsCause = 0;
    CLinkEvents        m_Events;
    CLinkConditionals* m_pConditionals = nullptr;
    CLink*             m_pNext         = nullptr;
    CLinkSlot*         m_pProgram      = nullptr;
    s32                m_ProgramLength = 0; // slots

    static CLinkCount m_TotalCount;
    static s32        m_TotalActorInstanceLinkCount, m_TotalActorTypeLinkCount, m_TotalParticleLinkCount;
    static s32        m_TotalActorInstanceCauseCount, m_TotalActorTypeCauseCount, m_TotalParticleCauseCount;
    static s32        m_TotalActorInstanceEventCount, m_TotalActorTypeEventCount, m_TotalParticleEventCount;

    // A program's loop that runs this many times in one firing is stopped.
    enum
    {
        MAX_LOOP_ITERATIONS = 10000
    };
};

class CLinks
{
public:
    CLinks() {}
    CLinks(const CLinks&)            = delete;
    CLinks& operator=(const CLinks&) = delete;
    ~CLinks();

    // Reads every consecutive "Link" block; false when any reported a fault.
    bool ParseAndAddLinks(CTextFileParser& parser, CLink::ParsingContextType context);
    void Add(CLink* link);
    bool HasCause(s16 type) const;

    CPendingEvent* Trigger(s16 type, CLevel& level, CActor* other, CActor* owner, const void* details,
                           CRechargingCause*& recharging) const;
    void           Trigger(s16 type, CLevel& level, CParticle* particle, const void* details) const;

    // Whether raising type may find a link: types of 32 and above always.
    bool MayHave(s16 type) const { return type < 0 || type >= 32 || (m_TypeMask & (1u << type)); }

    u32    m_TypeMask = 0;
    CLink* m_pHead    = nullptr;
};
