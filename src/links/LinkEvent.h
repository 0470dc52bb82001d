// What a link does when it fires. The base carries when and on whom an event
// acts: delay, repetitions, probability, variance, animation-loop and mode
// conditions, host filter and the choice of source and target actors.
// Events are applied with (other, source, target).
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"
#include "links/LinkCause.h"

class CActor;
class CLevel;
class CParticle;
class CPendingEvent;
class CTextFileParser;

class CLinkEvent : public CGameClassAllocator
{
public:
    enum SpecialTargetType : u8
    {
        TARGET_ID_ACTOR         = 0,
        TARGET_OTHER            = 1,
        TARGET_PLAYER_1         = 2,
        TARGET_CAMERA           = 3,
        TARGET_DEITY            = 4,
        TARGET_OWNER_FINGERED   = 5,
        TARGET_ID_FINGERED      = 6,
        TARGET_OWNER_SPAWNED    = 7,
        TARGET_ID_SPAWNED       = 8,
        TARGET_OWNER_DRIVER     = 9,
        TARGET_OWNER_DRIVEN     = 10,
        TARGET_ID_DRIVER        = 11,
        TARGET_ID_DRIVEN        = 12,
        TARGET_FINGERED_SLOT_1  = 13, // to 17
        TARGET_FOCUS            = 18,
        TARGET_PREVIOUS_FOCUS   = 19,
        TARGET_FINGERED_CHAIN   = 20,
        TARGET_BY_RUN_TIME_NAME = 21,
        TARGET_PLAYER_2         = 22,
        TARGET_PLAYER_3         = 23,
        TARGET_PLAYER_4         = 24,
        TARGET_EVERY_PLAYER     = 25,
    };
    enum SpecialSourceType : u8
    {
        SOURCE_OWNER = 0,
        SOURCE_OTHER = 1,
        // 2 to 17 as the target kinds of the same numbers, the target
        // standing for the id actor.
    };

    CLinkEvent();
    CLinkEvent(const CLinkEvent&)            = delete;
    CLinkEvent& operator=(const CLinkEvent&) = delete;
    virtual ~CLinkEvent();
    virtual void Apply(CActor* other, CActor* source, CActor* target) const;
    virtual void Apply(CParticle* particle) const;
    virtual bool ParseProperty(CTextFileParser& parser);

    static CActor* FindTarget(SpecialTargetType kind, u32 targetId, CLevel& level, CActor* other, CActor* owner);
    static CActor* FindSource(SpecialSourceType kind, CLevel& level, CActor* other, CActor* owner, CActor* target);
    // The owner for id 0 or the owner's own id, else the level's actor.
    static CActor* IdActor(u32 id, CLevel& level, CActor* owner);
    bool           AnimationLoopConditionIsSatisfied(const CActor& owner) const;
    bool           IsTriggeredOnThisHost() const;

    // Reads the entry (its value is the tag) and its properties; always
    // consumes them. Null for an unknown tag.
    static CLinkEvent* ParseAndCreateEvent(CTextFileParser& parser);
    static CLinkEvent* CreatePredefinedEvent(const char* tag);

    void        AddToBack(CLinkEvent* e);
    static void AddToBackOfLinkedList(CLinkEvent*& head, CLinkEvent* e);

    struct CRow
    {
        const char* tag;
        u32         type;
        CLinkEvent* (*make)();
    };
    static const CRow PredefinedEvents[];
    static const int  PredefinedEventCount;

    f32           m_Delay    = 0.0f; // "e_d", seconds
    u32           m_TargetId = 0;    // "e_id"
    x_std::string m_HotPointName;    // "HotP"
    x_std::string m_Mode;            // "Mode"
    x_std::string m_TargetName;      // "e_n"
    CLinkEvent*   m_pNext         = nullptr;
    s8            m_HotPointIndex = -1; // "HPX"
    u8            m_EventType     = 0;
    s8            m_Repetitions   = 0; // "e_r": extra applications; negative endless
    s8            m_AnimationLoop = 0; // "e_l"
    u8            m_TargetKind    = 0; // "e_t"
    u8            m_HostFlags     = 0; // "e_f"
    u8            m_SourceKind    = 0; // "e_s"
    u8            m_Variance      = 0; // "e_x", per cent
    s8            m_Probability   = 0; // "e_p"
    s32           m_Id            = 0; // "id"

    static CLinkCount m_TotalCount;

private:
    static CActor* FindRelated(int kind, CLevel& level, CActor* other, CActor* owner, CActor* idActor);
};

// The events of a link, in file order; owns them.
class CLinkEvents
{
public:
    CLinkEvents() {}
    CLinkEvents(const CLinkEvents&)            = delete;
    CLinkEvents& operator=(const CLinkEvents&) = delete;
    ~CLinkEvents();

    void Add(CLinkEvent* e) { CLinkEvent::AddToBackOfLinkedList(m_pHead, e); }
    void RemoveUnsedEvents();

    // Start every event; the pending events left behind, or null.
    CPendingEvent*        Start(CLevel& level, CActor* other, CActor* owner) const;
    static CPendingEvent* Start(const CLinkEvent* const* events, int count, CLevel& level, CActor* other,
                                CActor* owner);
    void                  Start(CLevel& level, CParticle* particle) const;

    // Applies an event once to each target that its target kind selects.
    static void ApplyToTargets(const CLinkEvent& e, int times, CLevel& level, CActor* other, CActor* owner);

    CLinkEvent* m_pHead = nullptr;

    // Whether the list start and the program start have each warned about
    // an endless event without delay in this run.
    static bool m_WarnedEndlessEvent[2];
};
