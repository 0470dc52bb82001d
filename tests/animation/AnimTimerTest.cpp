// Frame timers and the link sets they hand over to.
#include "animation/AnimTimer.h"

#include "base/x_random.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
CAnimTimer Timer(int frames, float fps, u32 flags)
{
    CAnimTimer t;
    t.m_numFrames = frames;
    t.m_frameRate = fps;
    t.m_flags     = flags;
    t.UpdateDuration(1);
    return t;
}
} // namespace

TEST(AnimTimer, PhasesByFlags)
{
    EXPECT_EQ(CAnimTimer().GetFrame(0.5f), 0.0f); // 24 fps, no frames
    EXPECT_EQ(CAnimTimer().GetFrame(30.0f), 0.0f);
    struct Case
    {
        u32   flags;
        float time, phase;
    };
    const Case cases[] = {
        {0x0, 0.5f, 0.5f},    {0x0, 1.5f, 1.0f},              // a pass, then rest at the end
        {0x1, 0.5f, 0.5f},    {0x1, 1.5f, 0.0f},              // reversed rests at 0
        {0x2, 1.25f, 0.25f},  {0x3, 1.25f, 0.75f},            // loop, reversed loop
        {0x6, 0.25f, 0.25f},  {0x6, 1.25f, 0.75f},            // ping-pong: back on the second pass
        {0x6, 1.75f, 0.25f},  {0x6, 2.25f, 0.25f},            // and forward again
        {0x4, 1.5f, 1.0f},                                    // ping-pong needs loop
        {0x110, 0.5f, 0.25f}, {0x120, 0.5f, std::sqrt(0.5f)}, // square, square root
        {0x140, 0.5f, 0.5f},  {0x140, 0.0f, 1.0f},            // cosine from 1 down
        {0x170, 0.5f, 0.5f},                                  // cosine wins over the others
        {0x100, 0.5f, 0.0f},  {0x100, 0.9f, 0.0f},            // eased with no curve
        {0x0, -1.0f, 0.0f},                                   // before the start
    };
    for (const Case& c : cases)
    {
        const CAnimTimer t = Timer(10, 10.0f, c.flags);
        EXPECT_NEAR(t.GetFrame(c.time), c.phase, 1e-4f) << std::hex << c.flags << " " << c.time;
    }
    // The start time moves phase 0; the previous phase is a frame earlier.
    CAnimTimer t  = Timer(10, 10.0f, 0);
    t.m_startTime = 2.0f;
    EXPECT_NEAR(t.GetFrame(2.5f), 0.5f, 1e-5f);
    EXPECT_NEAR(t.GetPrevFrame(2.5f), 0.4f, 1e-5f);
}

TEST(AnimTimer, HoldAndRandomPhases)
{
    for (u32 flags : {0x0u, 0x2u, 0x8u, 0x146u})
    {
        CAnimTimer t = Timer(10, 10.0f, flags);
        t.Hold(0.3f);
        EXPECT_EQ(t.GetFrame(0.7f), 0.3f) << flags;
        EXPECT_EQ(t.GetFrame(99.0f), 0.3f) << flags;
    }
    const CAnimTimer t = Timer(10, 10.0f, 0x8);
    x_srand(5);
    const float expected[] = {float(x_rand()) / 2147483648.0f, float(x_rand()) / 2147483648.0f};
    x_srand(5);
    EXPECT_EQ(t.GetFrame(0.0f), expected[0]);
    EXPECT_EQ(t.GetFrame(0.0f), expected[1]);
    EXPECT_GE(expected[0], 0.0f);
    EXPECT_LT(expected[0], 1.0f);
}

TEST(AnimTimer, DurationAndLoopAtFrame)
{
    CAnimTimer t = Timer(10, 10.0f, 0x2);
    EXPECT_NEAR(t.GetDuration(), 1.0f, 1e-6f);
    EXPECT_NEAR(t.m_frameTime, 0.1f, 1e-6f);
    t.LoopAtFrame(5);
    t.m_flags = 0; // the loop keeps the flags it was set with
    t.UpdateDuration(0);
    EXPECT_NEAR(t.GetDuration(), 0.5f, 1e-6f);
    EXPECT_NEAR(t.GetFrame(0.75f), 0.5f, 1e-5f);

    CAnimTimer still = Timer(10, 0.0f, 0);
    EXPECT_EQ(still.GetDuration(), 0.0f);
    EXPECT_EQ(still.GetFrame(0.5f), 0.0f);
    // Setting the frame time wants frames: a timer of none keeps its old one.
    CAnimTimer none = Timer(0, 10.0f, 0);
    EXPECT_EQ(none.m_frameTime, 0.0f);

    t.Init();
    EXPECT_EQ(t.m_frameRate, 24.0f);
    EXPECT_EQ(t.m_linkTime, -1.0f);
    EXPECT_EQ(t.m_loopActive, 0);
    t.Clear();
    EXPECT_EQ(t.m_frameRate, 0.0f);
    EXPECT_EQ(t.m_linkTime, 0.0f);
}

TEST(AnimTimer, LinkTimeHandsOverToTheSetInTurn)
{
    CAnimTimer t = Timer(10, 10.0f, 0);
    t.m_linkTime = 2.0f;
    // Past the link time with nothing linked: the end.
    EXPECT_EQ(t.GetFrame(2.5f), 1.0f);

    CAnimTimer* a = new CAnimTimer(Timer(10, 10.0f, 0));   // forwards
    CAnimTimer* b = new CAnimTimer(Timer(10, 10.0f, 0x1)); // backwards
    EXPECT_EQ(t.AddLink(a), 1);
    EXPECT_EQ(t.AddLink(b), 2);
    EXPECT_NEAR(t.GetFrame(2.25f), 0.25f, 1e-5f); // mode 0: always the first
    EXPECT_NEAR(t.GetFrame(2.25f), 0.25f, 1e-5f);
    t.GetLink()->m_Mode = CAnimLink::MODE_IN_TURN;
    EXPECT_NEAR(t.GetFrame(2.25f), 0.25f, 1e-5f); // a at 0.25 s
    EXPECT_NEAR(t.GetFrame(2.25f), 0.75f, 1e-5f); // then b
    EXPECT_NEAR(t.GetFrame(2.25f), 0.25f, 1e-5f); // then a again
    EXPECT_NEAR(t.GetFrame(1.0f), 1.0f, 1e-5f);   // before the link time: its own
    t.GetLink()->m_Mode = 7;
    EXPECT_EQ(t.GetFrame(2.25f), 1.0f); // no choice

    // Random picks stay inside the set.
    t.GetLink()->m_Mode = CAnimLink::MODE_RANDOM;
    for (int i = 0; i < 20; ++i)
    {
        CAnimLinkToken* next = t.GetLink()->GetNext();
        EXPECT_TRUE(next == a || next == b);
    }
    // Null tokens are not added.
    EXPECT_EQ(t.GetLink()->AddLink(nullptr, 100), 2);

    // A copy takes no link set, so each set has one owner.
    const CAnimTimer copy(t);
    EXPECT_EQ(copy.GetLink(), nullptr);
    EXPECT_EQ(copy.m_linkTime, 2.0f);
    EXPECT_EQ(copy.GetFrame(2.25f), 1.0f);
}

TEST(AnimLink, CyclesAreFlaggedAndCutOnDeletion)
{
    // A timer in its own set.
    CAnimTimer* self = new CAnimTimer;
    EXPECT_EQ(self->AddLink(self), 1);
    EXPECT_TRUE(self->GetLink()->m_Flags & CAnimLink::FLAG_CIRCULAR);
    delete self; // its set does not delete it again

    // Two timers, each in the other's set: the second link closes the loop.
    CAnimTimer* a = new CAnimTimer;
    CAnimTimer* b = new CAnimTimer;
    a->AddLink(b);
    EXPECT_FALSE(a->GetLink()->m_Flags & CAnimLink::FLAG_CIRCULAR);
    b->AddLink(a);
    EXPECT_TRUE(b->GetLink()->m_Flags & CAnimLink::FLAG_CIRCULAR);
    EXPECT_TRUE(a->GetLink()->FindLink(b->GetLink()));
    EXPECT_EQ(a->GetLink()->m_Flags & CAnimLink::FLAG_VISITING, 0u); // the guard is cleared after a search
    delete a;                                                        // ends, and deletes b once

    // A chain without a loop is deleted from its head down.
    CAnimTimer* head = new CAnimTimer;
    CAnimTimer* mid  = new CAnimTimer;
    head->AddLink(mid);
    mid->AddLink(new CAnimTimer);
    EXPECT_FALSE(head->GetLink()->m_Flags & CAnimLink::FLAG_CIRCULAR);
    head->CancelLink();
    EXPECT_EQ(head->GetLink(), nullptr);
    delete head;

    // Init forgets a set without deleting it; the set can be deleted on its own.
    CAnimTimer keeper;
    keeper.AddLink(new CAnimTimer);
    CAnimLink* set = keeper.GetLink();
    keeper.Init();
    EXPECT_EQ(keeper.GetLink(), nullptr);
    delete set;
}

TEST(AnimLink, ClearingCircularLinksForgetsTheWayBack)
{
    CAnimTimer* a = new CAnimTimer;
    CAnimTimer* b = new CAnimTimer;
    a->AddLink(b);
    b->AddLink(a);
    CAnimLink* setA = a->GetLink();
    CAnimLink* setB = b->GetLink();
    setB->ClearCircularLinks();
    // The way back runs through a's set, where b points at b's set: b forgets it; a keeps its own.
    EXPECT_EQ(a->GetLink(), setA);
    EXPECT_EQ(setB->m_Flags & CAnimLink::FLAG_CIRCULAR, 0u);
    EXPECT_EQ(b->GetLink(), nullptr);
    delete setB; // deletes a, whose set deletes b
}
