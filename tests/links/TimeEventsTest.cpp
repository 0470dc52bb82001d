#include "PredefinedTestSupport.h"
#include "links/TimeEvents.h"
#include "links/causes/TimeLinkCauses.h"

class TimeEventsTest : public PredefinedTest
{
protected:
    // Links whose events record their "id", read from "*Link" blocks.
    CLinks& Links(const std::string& text, bool compiled = false)
    {
        lists.push_back(std::make_unique<CLinks>());
        EXPECT_TRUE(Read(*lists.back(), text, compiled));
        return *lists.back();
    }
    static std::string TimeLink(float time, int id)
    {
        return "*Link = \"T\" { *Cause = \"Time\" { *Time = " + std::to_string(time) + " } *Event = \"_rec\" { *id = " +
               std::to_string(id) + " } }\n";
    }
    std::vector<std::unique_ptr<CLinks>> lists;
};

TEST_F(TimeEventsTest, ActorTimeLinksFireOncePerCycle)
{
    for (bool compiled : {false, true})
    {
        CActor actor;
        actor.m_pLevel = &level;
        CAnimationLinksList list{{0, 2.0f, &Links(TimeLink(1.0f, 1) + TimeLink(0.0f, 2), compiled)}};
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
        actor.m_pTimeEvents = nullptr;
    }
}

TEST(TimeLinkCause, PassesWithItsMargin)
{
    struct Case
    {
        float p, q, t;
        bool  expected;
    };
    const Case cases[] = {
        {0.0f, 0.5f, 0.0f, true},     {0.0f, 0.0f, 0.0f, true},   {0.5f, 1.0f, 1.0f, true},
        {0.5f, 0.9998f, 1.0f, true},  {0.5f, 0.999f, 1.0f, false}, {0.5f, 1.0f, 0.5f, false},
        {1.5f, 0.2f, 0.1f, true},     {1.5f, 0.2f, 1.8f, true},   {1.5f, 0.2f, 1.0f, false},
        {1.5f, 0.0f, 0.0f, true},     {0.25f, 0.5f, 0.0f, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CTimeLinkCause::Passes(k.p, k.q, k.t), k.expected) << k.p << " " << k.q << " " << k.t;
}

TEST_F(TimeEventsTest, AnimationLinksFollowTheAnimationPlaying)
{
    CActor actor;
    actor.m_pLevel = &level;
    CAnimationLinksList list{{7, 0.0f, &Links(TimeLink(0.3f, 7))}, {9, 0.0f, &Links(TimeLink(0.3f, 9))}};
    CTimeEvents events(&list);
    actor.m_pTimeEvents = &events;
    EXPECT_EQ(events.m_pActorTimeLinks, nullptr); // no key-0 record
    predefined.animationKey = 7;
    events.UpdateAnimationEvents(actor, 0.2f, 0.4f, 1);
    EXPECT_EQ(Applied(), std::vector<int>{7});
    events.UpdateAnimationEvents(actor, 0.3f, 0.3f, 1); // paused: nothing fires
    predefined.animationKey = 9;                         // same number: the links stay
    events.UpdateAnimationEvents(actor, 0.2f, 0.4f, 1);
    EXPECT_EQ(Applied(), std::vector<int>{7});
    events.UpdateAnimationEvents(actor, 0.2f, 0.4f, 2);
    EXPECT_EQ(Applied(), std::vector<int>{9});
    EXPECT_EQ(events.m_Processing, int(CTimeEvents::PROCESSING_ANIMATION));
    predefined.animationKey = 3; // no record
    events.UpdateAnimationEvents(actor, 0.2f, 0.4f, 3);
    EXPECT_TRUE(Applied().empty());
    actor.m_pTimeEvents = nullptr;
}

TEST_F(TimeEventsTest, RechargeHasNoLastingEffectAndDelaysArePending)
{
    CActor actor;
    actor.m_pLevel = &level;
    CAnimationLinksList list{
        {0, 1.0f,
         &Links("*Link = \"T\" { *Cause = \"Time\" { *Time = 0.5 *c_r = 100 } *Event = \"_rec\" { *id = 1 } "
                "*Event = \"_rec\" { *id = 2 *e_d = 0.25 } }")}};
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
    CLinks& links = Links(TimeLink(0.0f, 1));
    for (float cycle : {0.0f, -1.0f})
    {
        PrintCapture        out;
        CAnimationLinksList list{{0, cycle, &links}};
        CTimeEvents         events(&list);
        EXPECT_EQ(events.m_pActorTimeLinks, nullptr);
        EXPECT_NE(out.Text().find("Actor time links need a positive cycle time"), std::string::npos);
    }
    CTimeEvents none(nullptr);
    EXPECT_EQ(none.m_pActorTimeLinks, nullptr);
}
