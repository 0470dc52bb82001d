/*
 * Checks the time links that fire as an actor's own clock or its playing animation moves past a
 * set time. Tests build a list of records, each a key with a time and links, and hand it to a
 * CTimeEvents: key 0 holds the actor's clock links with their cycle length, other keys the links
 * of an animation. Updates then move time from a previous to a current value, and Applied returns
 * the ids of the events run since it was last read. An actor is pointed at the CTimeEvents during
 * a test and must be detached before that object dies.
 */
#include "links/TimeEvents.h"

#include "PredefinedTestSupport.h"
#include "links/causes/TimeLinkCauses.h"

class TimeEventsTest : public PredefinedTest
{
protected:
    // An entry of a list whose links are read from "*Link" blocks.
    CAnimationLinks* Entry(u32 key, float time, const std::string& text, bool compiled = false)
    {
        CAnimationLinks* e = new CAnimationLinks;
        e->m_AnimationKey  = key;
        e->m_Time          = time;
        e->m_pLinks        = new CLinks;
        EXPECT_TRUE(Read(*e->m_pLinks, text, compiled));
        return e;
    }
    // TimeLink(1.0f, 1) gives a link whose cause passes at 1.000000 and whose event reports id 1,
    // so a test can tell by the ids which links fired.
    static std::string TimeLink(float time, int id)
    {
        return "*Link = \"T\" { *Cause = \"Time\" { *Time = " + std::to_string(time) +
               " } *Event = \"_rec\" { *id = " + std::to_string(id) + " } }\n";
    }
};

TEST_F(TimeEventsTest, ActorTimeLinksFireOncePerCycle)
{
    for (bool compiled : {false, true})
    {
        CActor actor;
        actor.m_pLevel = &level;
        CAnimationLinksList list;
        // Four updates of 0.5 fill the cycle of 2.0, so the eight below cover it twice and the
        // pattern of frames repeats.
        list.push_back(Entry(0, 2.0f, TimeLink(1.0f, 1) + TimeLink(0.0f, 2), compiled));
        CTimeEvents events(&list);
        actor.m_pTimeEvents = &events;
        std::vector<std::vector<int>> frames;
        for (int i = 0; i < 8; i++)
        {
            events.UpdateTimeEvents(actor, 0.5f);
            frames.push_back(Applied());
        }
        // The link at 1.0 fires as the clock goes from 0.5 to 1.0; the link at
        // 0 on the first update, then as the clock wraps from 2.0 to 0.5.
        const std::vector<std::vector<int>> expected = {{2}, {1}, {}, {}, {2}, {1}, {}, {}};
        EXPECT_EQ(frames, expected);
        // Locals die in reverse order, events before actor, so the actor must let go of the
        // pointer first.
        actor.m_pTimeEvents = nullptr;
    }
}

// The previous time is excluded and the current one included, so a link on the boundary of two
// updates fires once: 0.5 to 1.0 passes 1.0 but not 0.5. A previous time of 0 is the exception and
// does pass 0. The end has a small margin: 0.9998 reaches 1.0, 0.999 does not. When the current
// time is below the previous one the clock has wrapped, so 1.5 to 0.2 passes 1.8 and 0.1 but not
// 1.0.
TEST(TimeLinkCause, PassesWithItsMargin)
{
    struct Case
    {
        float p, q, t;
        bool  expected;
    };
    const Case cases[] = {
        {0.0f, 0.5f, 0.0f, true},    {0.0f, 0.0f, 0.0f, true},  {0.5f, 1.0f, 1.0f, true},   {0.5f, 0.9998f, 1.0f, true},
        {0.5f, 0.999f, 1.0f, false}, {0.5f, 1.0f, 0.5f, false}, {1.5f, 0.2f, 0.1f, true},   {1.5f, 0.2f, 1.8f, true},
        {1.5f, 0.2f, 1.0f, false},   {1.5f, 0.0f, 0.0f, true},  {0.25f, 0.5f, 0.0f, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CTimeLinkCause::Passes(k.p, k.q, k.t), k.expected) << k.p << " " << k.q << " " << k.t;
}

TEST_F(TimeEventsTest, AnimationLinksFollowTheAnimationPlaying)
{
    CActor actor;
    actor.m_pLevel = &level;
    CAnimationLinksList list;
    // Animation records work with a time of 0; a positive one is demanded of the key 0 record.
    list.push_back(Entry(7, 0.0f, TimeLink(0.3f, 7)));
    list.push_back(Entry(9, 0.0f, TimeLink(0.3f, 9) + TimeLink(0.5f, 10)));
    CTimeEvents events(&list);
    actor.m_pTimeEvents = &events;
    EXPECT_EQ(events.m_pActorLinks, nullptr); // no key-0 record
    events.UpdateAnimationEvents(actor, 0.2f, 0.4f, 1, 7);
    EXPECT_EQ(Applied(), std::vector<int>{7});
    events.UpdateAnimationEvents(actor, 0.3f, 0.3f, 1, 7); // paused: nothing fires
    // The fourth argument numbers the playing animation, and links are looked up again when it
    // changes. Here it is still 1, so key 9 is ignored and the links of key 7 fire.
    events.UpdateAnimationEvents(actor, 0.2f, 0.4f, 1, 9); // same number: the links stay
    EXPECT_EQ(Applied(), std::vector<int>{7});
    // With number 2 the links of key 9 are taken up. Going from 0.2 to 0.4 passes 0.3 but not 0.5,
    // so id 10 waits for the next update.
    events.UpdateAnimationEvents(actor, 0.2f, 0.4f, 2, 9);
    EXPECT_EQ(Applied(), std::vector<int>{9});
    events.UpdateAnimationEvents(actor, 0.4f, 0.5f, 2, 9);
    EXPECT_EQ(Applied(), std::vector<int>{10});
    EXPECT_TRUE(actor.ProcessingAnimationTimeLinks());
    events.UpdateAnimationEvents(actor, 0.2f, 0.4f, 3, 3); // no record
    EXPECT_TRUE(Applied().empty());
    actor.m_pTimeEvents = nullptr;
}

TEST_F(TimeEventsTest, RechargeHasNoLastingEffectAndDelaysArePending)
{
    CActor actor;
    actor.m_pLevel = &level;
    CAnimationLinksList list;
    // Eight updates of 0.25 make two cycles of 1.0, and the link at 0.5 passes in both. The
    // recharge of 100 does not hold back the second pass. Id 2 is delayed by 0.25 and so arrives
    // after id 1 but before the next cycle's id 1.
    list.push_back(Entry(0, 1.0f,
                         "*Link = \"T\" { *Cause = \"Time\" { *Time = 0.5 *c_r = 100 } *Event = \"_rec\" { *id = 1 } "
                         "*Event = \"_rec\" { *id = 2 *e_d = 0.25 } }"));
    CTimeEvents events(&list);
    actor.m_pTimeEvents = &events;
    std::vector<int> all;
    for (int i = 0; i < 8; i++)
    {
        events.UpdateTimeEvents(actor, 0.25f);
        for (int id : Applied())
            all.push_back(id);
    }
    EXPECT_EQ(all, (std::vector<int>{1, 2, 1, 2}));
    actor.m_pTimeEvents = nullptr;
}

TEST_F(TimeEventsTest, ACycleThatIsNotPositiveIsRefused)
{
    for (float cycle : {0.0f, -1.0f})
    {
        // The capture has to exist before the CTimeEvents, whose constructor prints the refusal.
        PrintCapture        out;
        CAnimationLinksList list;
        list.push_back(Entry(0, cycle, TimeLink(0.0f, 1)));
        CTimeEvents events(&list);
        EXPECT_EQ(events.m_pActorLinks, nullptr);
        EXPECT_NE(out.Text().find("Actor time links need a positive cycle time"), std::string::npos);
    }
    CTimeEvents none(nullptr);
    EXPECT_EQ(none.m_pActorLinks, nullptr);
}

// The steps of the two updates under their own names.
TEST_F(TimeEventsTest, SelectingAndTriggeringByName)
{
    CActor actor;
    actor.m_pLevel = &level;
    CAnimationLinksList list;
    list.push_back(Entry(7, 0.0f, TimeLink(0.3f, 7)));
    list.push_back(Entry(0, 2.0f, TimeLink(1.0f, 1)));
    // Built without a list, so nothing is selected until the list is assigned and
    // SetTimeLinksListPtr looks for the key 0 record, here the second entry.
    CTimeEvents events(nullptr);
    actor.m_pTimeEvents = &events;
    events.m_pList      = &list;
    events.SetTimeLinksListPtr();
    EXPECT_EQ(events.m_pActorLinks, list[1]->m_pLinks);
    EXPECT_FLOAT_EQ(events.m_Cycle, 2.0f);

    events.SetCurrentAnimationLinks(7);
    EXPECT_EQ(events.m_pAnimationLinks, list[0]->m_pLinks);
    // The trigger methods take their time span from these fields, which the update methods would
    // otherwise fill in.
    events.m_PreviousAnimationTime = 0.2f;
    events.m_CurrentAnimationTime  = 0.4f;
    events.TriggerAnimationLinks(&actor);
    EXPECT_EQ(Applied(), std::vector<int>{7});
    EXPECT_EQ(events.m_ProcessingState, CTimeEvents::PROCESSING_ANIMATION_TIME);

    events.m_PreviousActorTime = 0.5f;
    events.m_CurrentActorTime  = 1.0f;
    events.TriggerActorTimeLinks(&actor);
    EXPECT_EQ(Applied(), std::vector<int>{1});
    EXPECT_EQ(events.m_ProcessingState, CTimeEvents::PROCESSING_ACTOR_TIME);
    // The span 0.5 to 1.0 still passes the link at 1.0, so it is the null actor alone that keeps
    // it from firing.
    events.TriggerActorTimeLinks(nullptr);
    EXPECT_TRUE(Applied().empty());

    // Key 0 is the actor's own clock; an unlisted key has no links.
    for (u32 key : {0u, 8u})
    {
        // The animation span is still 0.2 to 0.4, so links left over from key 7 would fire again
        // if this did not clear them.
        events.SetCurrentAnimationLinks(key);
        EXPECT_EQ(events.m_pAnimationLinks, nullptr) << key;
        events.TriggerAnimationLinks(&actor);
        EXPECT_TRUE(Applied().empty()) << key;
    }
    actor.m_pTimeEvents = nullptr;
}
