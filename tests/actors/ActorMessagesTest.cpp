/*
 * Checks how timers, time links, causes and messages reach an actor. TimedActor counts its own
 * steps, so every timer or link that fires can be tied to the frame it fired in. Links are built
 * by hand on a cause with one recording event each, then attached to an actor through its type,
 * its animation links list or its own links. Time comes either from the actor's own clock, moved
 * on by Step, or from an animation's previous and current time passed in directly.
 */
#include "ActorAnimationSupport.h"
#include "ActorTestSupport.h"
#include "actors/ActorTimers.h"
#include "actors/ActorUpdateTimeEventsBehaviour.h"
#include "links/Link.h"
#include "links/LinkCauseIterator.h"
#include "links/TimeEvents.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
class TimedActor : public CActor
{
public:
    // The constructor finishes setup and begin, so each test can step the actor at once and no
    // warning is printed.
    TimedActor()
    {
        Setup();
        Begin();
    }
    void HandleTimerN(int n) override { m_Numbered.push_back({n, m_Frame}); }
    // The first data pointer must refer to an int. Adding it to the message number gives a result
    // that depends on both, which shows that both arrived.
    int  HandleMessage(CActor* from, int message, const void* a, const void*) override
    {
        m_From = from;
        return message + *static_cast<const int*>(a);
    }
    void Step(float dt)
    {
        // The frame is counted before the update, so whatever fires during the first step is noted
        // as frame 1.
        ++m_Frame;
        Update(dt);
    }
    std::vector<std::pair<int, int>> m_Numbered;
    int                              m_Frame = 0;
    CActor*                          m_From  = nullptr;
};

// Records the frame of each firing, and whether animation time links were
// being run.
class FrameEvent : public CLinkEvent
{
public:
    FrameEvent(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name) {}
    void Apply(CActor*, CActor* source, CActor*) const override
    {
        // The cast is unchecked, so these events may only be put on links whose source is a
        // TimedActor.
        const TimedActor* t = static_cast<const TimedActor*>(source);
        m_Log.push_back(m_Name + "@" + std::to_string(t->m_Frame) + " " +
                        std::to_string(source->CurrentActorTime()).substr(0, 4) +
                        (source->ProcessingAnimationTimeLinks() ? " animation" : ""));
    }

private:
    std::vector<std::string>& m_Log;
    std::string               m_Name;
};

// A link on cause whose one event is event.
void AddLink(CLinks& links, short cause, CLinkEvent* event)
{
    CLink*      link = new CLink;
    CLinkCause* c    = CSimpleLinkCause::Make();
    c->m_CauseType   = cause;
    link->SetCause(c);
    link->m_Events.Add(event);
    links.Add(link);
}

std::vector<int> FramesOf(const std::vector<CauseRecord>& log, short cause, const std::vector<int>& frames)
{
    // The two lists run in parallel: frames[i] is the frame in which log[i] was added, so frames
    // must be at least as long as the log.
    std::vector<int> out;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].cause == cause)
            out.push_back(frames[i]);
    return out;
}
} // namespace

TEST(ActorTimers, TimersFireInTheUpdateTheyRunOut)
{
    // A timer of 1 runs out exactly on the fourth step of 0.25. One of 0.3 has 0.05 left after the
    // first step and fires on the second. Zero and negative timers are not running and never fire.
    struct Case
    {
        float            timer, dt;
        std::vector<int> frames;
    } cases[] = {
        {1.0f, 0.25f, {4}},
        {0.3f, 0.25f, {2}},
        {-1.0f, 0.25f, {}},
        {0.0f, 0.25f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.timer);
        TimedActor               actor;
        std::vector<CauseRecord> log;
        std::vector<int>         frames;
        RecordCauses(actor, log, {13});
        CActorTimers::AddTimers(actor)->SetTimer(c.timer);
        for (int i = 0; i < 8; ++i)
        {
            actor.Step(c.dt);
            // Growing the list fills just the new places with the current frame, and entries from
            // earlier steps stay as they were.
            frames.resize(log.size(), actor.m_Frame);
        }
        EXPECT_EQ(FramesOf(log, 13, frames), c.frames);
        // Asking for the timers again returns the existing ones. A timer that fired rests at 0 and
        // does not restart, while one that never ran keeps its value.
        EXPECT_EQ(CActorTimers::AddTimers(actor)->m_Timer, c.timer > 0 ? 0.0f : c.timer);
    }
}

TEST(ActorTimers, NumberedTimersInOrderAndTheSummary)
{
    TimedActor    actor;
    CActorTimers* t     = CActorTimers::AddTimers(actor);
    // Handlers get numbers starting at 1, so the first entry is timer 1. Timer 3 fires in frame 1,
    // timers 1 and 4 share frame 2 in list order, and timer 2 is at zero and stays silent.
    t->m_NumberedTimers = {0.5f, 0.0f, 0.25f, 0.5f};
    for (int i = 0; i < 3; ++i)
        actor.Step(0.25f);
    EXPECT_EQ(actor.m_Numbered, (std::vector<std::pair<int, int>>{{3, 1}, {1, 2}, {4, 2}}));

    char text[64] = "";
    // With no timer running nothing is written, and the returned end is still the start of the
    // buffer.
    EXPECT_EQ(t->Summarize(text, sizeof(text)), text);
    t->SetTimer(2.5f);
    t->Summarize(text, sizeof(text));
    EXPECT_STREQ(text, "Timer[   2.50]");
}

// Time links fire on the time cause; which moments each matches is the time
// cause's own test, so here they fire on every step of their clock.
TEST(ActorTimeEvents, TheActorsClockRunsItsTimeLinksEveryUpdate)
{
    std::vector<std::string> log;
    CAnimationLinksList      list;
    list.push_back(new CAnimationLinks);
    // The clock reaches 1.00 before it wraps, so the fifth step shows 0.25 and not 1.25.
    list[0]->m_Time   = 1.0f; // the cycle
    list[0]->m_pLinks = new CLinks;
    AddLink(*list[0]->m_pLinks, CAUSE_TIME, new FrameEvent(log, "tick"));

    TimedActor actor;
    EXPECT_FALSE(actor.ProcessingAnimationTimeLinks());
    EXPECT_EQ(actor.CurrentActorTime(), 0.0f);
    actor.SetAnimationLinksList(&list);
    ASSERT_NE(actor.m_pTimeEvents, nullptr);
    for (int i = 0; i < 6; ++i)
        actor.Step(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"tick@1 0.25", "tick@2 0.50", "tick@3 0.75", "tick@4 1.00", "tick@5 0.25",
                                             "tick@6 0.50"}));
    // Once the links have run, the previous time is brought up to the current one, ready for the
    // next step.
    EXPECT_FLOAT_EQ(actor.PreviousActorTime(), 0.5f);
    actor.Step(0.0f); // a paused clock triggers nothing
    EXPECT_EQ(log.size(), 6u);

    // No lists: nothing made.
    CAnimationLinksList empty;
    CActor              other;
    // An empty list and a null one are treated alike: no behaviour is added and the actor's
    // pointer stays null.
    EXPECT_EQ(CActorUpdateTimeEventsBehaviour::AddActorUpdateTimeEvents(other, &empty), nullptr);
    EXPECT_EQ(CActorUpdateTimeEventsBehaviour::AddActorUpdateTimeEvents(other, nullptr), nullptr);
    EXPECT_EQ(other.m_pTimeEvents, nullptr);
    EXPECT_EQ(other.m_Behaviours[CActorBehaviour::KIND_UPDATED], nullptr);
}

TEST(ActorTimeEvents, AnAnimationsLinksRunWhileItsTimeMoves)
{
    std::vector<std::string> log;
    CActorTypeInfo           type;
    type.m_AnimationFiles.push_back({"$/Anims/Idle.anm", ""});
    type.m_AnimationFiles.push_back({"$/Anims/Walk.anm", ""});
    type.m_pAnimationLinks = new CAnimationLinksList;
    CAnimationLinks* walk  = new CAnimationLinks;
    // The key is made from a path in lower case while the type's file has capitals, so the match
    // relies on keys that ignore case.
    walk->m_AnimationKey   = CActorTypeInfo::AnimationKey("$/anims/walk.anm");
    walk->m_pLinks         = new CLinks;
    AddLink(*walk->m_pLinks, CAUSE_TIME, new FrameEvent(log, "step"));
    type.m_pAnimationLinks->push_back(walk);

    TimedActor actor;
    type.SetupActor(&actor);
    ASSERT_NE(actor.m_pTimeEvents, nullptr);
    CActor::UpdateAnimationTimeEvents(actor, 0.4f, 0.6f, 0); // idle: no links
    // The last argument is the index of the animation in the type's file list, and 1 is the walk.
    // The event reports frame 0 and time 0.00 because the actor's own clock never ran; only the
    // animation's time moved.
    CActor::UpdateAnimationTimeEvents(actor, 0.4f, 0.6f, 1);
    CActor::UpdateAnimationTimeEvents(actor, 0.6f, 0.6f, 1); // paused
    EXPECT_EQ(log, (std::vector<std::string>{"step@0 0.00 animation"}));
    EXPECT_FLOAT_EQ(actor.PreviousAnimationTime(), 0.6f);
    actor.SetActorTypeInfo(nullptr);
}

TEST(ActorCauses, TypeAndInstanceLinksAndTheirMasks)
{
    std::vector<CauseRecord> log;
    CActorTypeInfo           type;
    type.m_pGeneralLinks = new CLinks;
    // The type gets links on three causes and the actor one more on 14, so 14 alone is heard
    // twice.
    for (short c : {5, 14, 40})
        AddLink(*type.m_pGeneralLinks, c, new RecordingEvent(log, c));
    CActor actor;
    actor.SetActorTypeInfo(&type);
    RecordCauses(actor, log, {14});

    actor.HandleEndOfAnimation();
    EXPECT_EQ(log, (std::vector<CauseRecord>{{&actor, 14, nullptr}, {&actor, 14, nullptr}})); // type first
    CLinkCauseIterator it;
    EXPECT_TRUE(actor.FindFirstCause(5, it)); // found among the type's links

    // The mask filters causes below 32 only.
    log.clear();
    // An empty mask silences the type's link on 5. The spawned cause is logged as 40, which has no
    // bit in a mask of 32, so it gets through.
    type.m_pGeneralLinks->m_TypeMask = 0;
    actor.HandleCause(CAUSE_MODE_CHANGE, nullptr, nullptr);
    actor.HandleCause(CAUSE_SPAWNED, &actor, nullptr);
    EXPECT_EQ(log, (std::vector<CauseRecord>{{&actor, 40, &actor}}));
    actor.SetActorTypeInfo(nullptr);
}

TEST(ActorMessages, GoToTheTargetsHandler)
{
    TimedActor from, to;
    const int  extra = 5;
    // 7 + 5 = 12 is the answer of the target's own handler, passed back to the sender.
    EXPECT_EQ(from.SendMessageTo(&to, 7, &extra, nullptr), 12);
    EXPECT_EQ(to.m_From, &from);
    // A null target is answered with 0 without any handler being called, the same result as an
    // actor that does not handle messages.
    EXPECT_EQ(CActor::SendMessageFrom(&from, nullptr, 7, &extra, nullptr), 0);
    CActor plain;
    EXPECT_EQ(from.SendMessageTo(&plain, 7, &extra, nullptr), 0);
}
