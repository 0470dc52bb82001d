/*
 * Tests when an emitter emits: its delay, interval, limits, chance and random intervals, and how
 * distance, view, system capacity and its own death hold it back. Each test sets up a rig, changes
 * the definition or the shared bodies, spawns one emitter and moves the clock by fixed frames.
 * Spawning already runs the emitter once, so a count may be above zero before the first step. Most
 * steps are binary fractions such as 0.25, so times add up without rounding and can be compared
 * exactly.
 */
#include "EmitterRig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Emitted counts frame by frame for rates, delays and limits.
TEST(EmitterTiming, CountsFrameByFrame)
{
    struct Case
    {
        const char*      what;
        float            timeEach, delay;
        int              maxParticles, maxLiving;
        float            step;
        std::vector<int> emitted; // after the spawn, then after each step
    };
    // In the first row four steps reach 1.0 s and emit one, and every second step after that adds
    // another. A frame of 2 s holds four intervals of 0.5 s, hence 1, 5, 9. An interval of 0 asks
    // for the whole total at once, and with no limit given there is no number to emit, so the
    // count stays 0.
    const Case cases[] = {
        {"first delay, then every interval", 0.5f, 1.0f, 0, 0, 0.25f, {0, 0, 0, 0, 1, 1, 2, 2, 3}},
        {"no delay emits at the spawn", 0.5f, 0.0f, 0, 0, 0.25f, {1, 1, 2, 2, 3}},
        {"a long frame catches up", 0.5f, 0.0f, 0, 0, 2.0f, {1, 5, 9}},
        {"burst to the total, then finished", 0.0f, 0.0f, 20, 0, 0.25f, {20, 20, 20}},
        {"burst without limits emits nothing", 0.0f, 0.0f, 0, 0, 0.25f, {0, 0, 0}},
        {"total limit", 0.25f, 0.0f, 3, 0, 0.25f, {1, 2, 3, 3, 3}},
        {"living limit, no burst after", 0.25f, 0.0f, 0, 2, 0.25f, {1, 2, 2, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The random generator is seeded by the rig, so every row starts from the same state
        // whatever ran before it.
        EmitterRig rig;
        rig.m_Def.TIME_EACH     = c.timeEach;
        rig.m_Def.DELAY_FIRST   = c.delay;
        rig.m_Def.MAX_PARTICLES = c.maxParticles;
        rig.m_Def.MAX_LIVING    = c.maxLiving;
        CEmit* e                = rig.Spawn();
        ASSERT_NE(e, nullptr);
        std::vector<int> seen{e->GetEmittedCount()};
        for (size_t i = 1; i < c.emitted.size(); ++i)
        {
            rig.Step(c.step);
            seen.push_back(e->GetEmittedCount());
        }
        EXPECT_EQ(seen, c.emitted);
    }
}

TEST(EmitterTiming, EmissionsFallOnExactMultiplesOfTheInterval)
{
    EmitterRig rig;
    rig.m_Def.TIME_EACH   = 0.5f;
    rig.m_Def.DELAY_FIRST = 1.0f;
    CEmit* e              = rig.Spawn();
    for (int i = 0; i < 8; ++i)
        rig.Step(0.25f);
    // Eight steps reach 2.0 s. Birth times are the due times and not the frame times, which the
    // long frame below makes visible.
    EXPECT_EQ(EmitterRig::Births(e), (std::vector<float>{1.0f, 1.5f, 2.0f}));

    // A frame of 2 s in steady emission: four, 0.5 s apart.
    rig.Step(2.0f);
    const std::vector<float> births = EmitterRig::Births(e);
    ASSERT_EQ(births.size(), 7u);
    EXPECT_EQ(std::vector<float>(births.begin() + 3, births.end()), (std::vector<float>{2.5f, 3.0f, 3.5f, 4.0f}));
}

TEST(EmitterTiming, ALivingLimitWaitsForADeath)
{
    EmitterRig rig;
    rig.m_Def.TIME_EACH  = 0.25f;
    rig.m_Def.MAX_LIVING = 3;
    CEmit* e             = rig.Spawn();
    // Time alone would allow nine emissions by now; the limit holds the count at 3.
    for (int i = 0; i < 8; ++i)
        rig.Step(0.25f);
    EXPECT_EQ(e->GetEmittedCount(), 3);
    e->m_pFirstChild->Remove();
    rig.Step(0.25f); // the walk deletes it, then one more is emitted
    EXPECT_EQ(e->GetEmittedCount(), 4);
    EXPECT_EQ(e->m_LivingCount, 3);
    // The emissions missed while the limit was reached are not saved up, so a single death makes
    // room for a single new child.
    for (int i = 0; i < 4; ++i)
        rig.Step(0.25f);
    EXPECT_EQ(e->GetEmittedCount(), 4);
}

TEST(EmitterTiming, CameraDistanceAndViewSuspendWithoutBacklog)
{
    struct Case
    {
        const char* what;
        bool        byDistance;
    };
    for (const Case c : {Case{"camera too far", true}, Case{"outside the view", false}})
    {
        SCOPED_TRACE(c.what);
        EmitterRig rig;
        rig.m_Def.TIME_EACH       = 0.25f;
        rig.m_Def.MAX_DIST_TO_CAM = 100.0f; // squared: 10 m
        CEmit* e                  = rig.Spawn();
        EXPECT_EQ(e->GetEmittedCount(), 1);
        matrix4 camera;
        camera.Identity();
        // The plane value at the origin is 0 - 10, which is negative, so the emitter lies outside.
        const vector4 behind(1.0f, 0.0f, 0.0f, -10.0f); // x >= 10 is inside
        if (c.byDistance)
        {
            // 50 m away is 2500 squared, far above the limit of 100.
            camera.SetTranslation(vector3(50.0f, 0.0f, 0.0f));
            rig.m_System.SetCamera(camera);
        }
        else
            rig.m_System.SetCullingPlanes(&behind, 1);
        for (int i = 0; i < 4; ++i)
            rig.Step(0.25f);
        EXPECT_EQ(e->GetEmittedCount(), 1);
        camera.Identity();
        rig.m_System.SetCamera(camera);
        rig.m_System.SetCullingPlanes(nullptr, 0);
        // Four emissions were due while suspended. This step adds one and not five, so the time
        // spent suspended is dropped.
        rig.Step(0.25f);
        EXPECT_EQ(e->GetEmittedCount(), 2);
    }
}

TEST(EmitterTiming, EmittingOutsideTheViewWhenAsked)
{
    EmitterRig rig;
    rig.m_Def.TIME_EACH = 0.25f;
    rig.m_Def.SetFlag(CEmitDef::FLAG_EMIT_OUTSIDE_VIEW, true);
    CEmit*        e = rig.Spawn();
    const vector4 behind(1.0f, 0.0f, 0.0f, -10.0f);
    rig.m_System.SetCullingPlanes(&behind, 1);
    // The same plane stops emission in the test above; with the flag set, the count still grows.
    rig.Step(0.25f);
    EXPECT_EQ(e->GetEmittedCount(), 2);
}

TEST(EmitterTiming, MissedChancesDoNotCount)
{
    EmitterRig rig;
    rig.m_Def.TIME_EACH      = 0.0f;
    rig.m_Def.MAX_PARTICLES  = 40;
    rig.m_Def.CHANCE_TO_EMIT = 0.25f;
    CEmit* e                 = rig.Spawn();
    // 40 tries at a chance of 0.25 give about 10, so the bounds are wide enough for the seeded
    // draw.
    EXPECT_GT(e->GetEmittedCount(), 3);
    EXPECT_LT(e->GetEmittedCount(), 20);
    EXPECT_EQ(e->GetChildCount(), e->GetEmittedCount());
    // Missed tries remain owed and are repeated on later frames, so the total is still reached
    // exactly and the emitter then finishes.
    for (int i = 0; i < 60; ++i)
        rig.Step(0.25f);
    EXPECT_EQ(e->GetEmittedCount(), 40);
    EXPECT_TRUE(e->m_EmitState & CEmit::EMIT_FINISHED);
}

TEST(EmitterTiming, RandomIntervalsRerollAfterEachBurst)
{
    EmitterRig rig;
    rig.m_Def.TIME_EACH        = 0.5f;
    rig.m_Def.TIME_EACH_RANDOM = 0.25f;
    rig.m_Def.SetFlag(CEmitDef::FLAG_TIME_RANDOM_EACH, true);
    CEmit*             e = rig.Spawn();
    std::vector<float> intervals;
    for (int i = 0; i < 40; ++i)
    {
        rig.Step(0.125f);
        // An interval is recorded when it differs from the last one seen, so the list holds one
        // entry per reroll.
        if (intervals.empty() || intervals.back() != e->m_EmitInterval)
            intervals.push_back(e->m_EmitInterval);
    }
    // 40 steps of 0.125 s cover 5 s. Even at the longest interval of 0.75 s that is more than six
    // bursts.
    EXPECT_GT(intervals.size(), 5u);
    for (float interval : intervals)
    {
        EXPECT_GE(interval, 0.25f);
        EXPECT_LT(interval, 0.75f);
    }
}

TEST(EmitterTiming, EmissionStopsAtTheSystemsCapacity)
{
    EmitterRig rig(5);
    rig.m_Def.TIME_EACH     = 0.0f;
    rig.m_Def.MAX_PARTICLES = 20;
    CEmit* e                = rig.Spawn();
    // The gate refuses priority 1 above 90 % of the budget, with the
    // emitter holding a slot.
    EXPECT_EQ(e->GetEmittedCount(), 3);
    // The emitter and its three children make four.
    EXPECT_EQ(rig.m_System.m_ParticleCount, 4);
}

TEST(EmitterTiming, UpdateCullingSkipsTheWholeSubtree)
{
    EmitterRig rig;
    rig.m_Def.TIME_EACH = 0.25f;
    // The radius of 1 turns on culling of the update itself: the sphere around the origin ends 9
    // short of the plane.
    CEmit*        e     = rig.Spawn(1.0f);
    const vector4 behind(1.0f, 0.0f, 0.0f, -10.0f);
    rig.m_System.SetCullingPlanes(&behind, 1);
    const CParticle* child = e->m_pFirstChild;
    ASSERT_NE(child, nullptr);
    const float age = child->m_Age;
    rig.Step(0.25f);
    EXPECT_EQ(e->GetEmittedCount(), 1);
    EXPECT_EQ(child->m_Age, age);
    // The plane stays in place, so both switches are cleared: one lets the update run again, the
    // other lets emission ignore the view.
    rig.m_System.m_UpdateCulling = 0;
    rig.m_System.m_CullEmitters  = 0;
    rig.Step(0.25f);
    EXPECT_GT(e->GetEmittedCount(), 1);
}

TEST(EmitterTiming, ADeadEmitterLastsUntilItsLastChildGoes)
{
    EmitterRig rig;
    rig.m_Def.TIME_EACH     = 0.25f;
    rig.m_Body->m_Lifespan  = 1.0f;
    rig.m_Spark->m_Lifespan = 2.0f;
    rig.m_Spark->SetFlag(CPartDef::PDF_DIE_WITH_PARENT, false); // its children outlive it
    CEmit* e = rig.Spawn();
    EXPECT_EQ(e->DePro_GetTypeOfParticle(), 2);
    // Five steps reach 1.25 s, past the body's lifespan of 1.0.
    for (int i = 0; i < 5; ++i)
        rig.Step(0.25f);
    EXPECT_FALSE(e->IsAlive());
    const int        emitted  = e->GetEmittedCount();
    const CParticle* youngest = e->m_pFirstChild;
    const float      age      = youngest->m_Age;
    rig.Step(0.25f);
    EXPECT_EQ(rig.m_System.m_pRootList, e);
    EXPECT_EQ(e->GetEmittedCount(), emitted); // dead emitters do not emit
    EXPECT_GT(youngest->m_Age, age);          // but their children move on
    // No child was born after 1.25 s, so the last one passes its 2 s by 3.25 s. Twelve more steps
    // reach 4.5 s, which leaves time for the emitter to be removed after it.
    for (int i = 0; i < 12; ++i)
        rig.Step(0.25f);
    EXPECT_EQ(rig.m_System.m_pRootList, nullptr);
    EXPECT_EQ(rig.m_System.m_ParticleCount, 0);
}

TEST(EmitterTiming, FadeOutFollowsTheParent)
{
    EmitterRig rig;
    rig.m_Def.TIME_EACH       = 0.25f;
    rig.m_Body->m_Lifespan    = 2.0f;
    rig.m_Body->m_FadeOutTime = 1.0f;
    CEmit* e                  = rig.Spawn();
    // Six steps reach 1.5 s of 2.0, which leaves 0.5 s of a fade lasting 1.0 s, so alpha is 0.5.
    for (int i = 0; i < 6; ++i)
        rig.Step(0.25f);
    EXPECT_FLOAT_EQ(e->UpdateAlphaFadeOut(), 0.5f);

    // A nested emitter with its own fade, fading with its parent too.
    CPartDef inner("inner");
    // At age 1 of 4 with a fade of 4 s, the child's own factor is 3/4, and the parent's 0.5
    // multiplies it to 0.375.
    inner.m_Lifespan    = 4.0f;
    inner.m_FadeOutTime = 4.0f;
    inner.m_Flags       = CPartDef::PDF_FADE_WITH_PARENT;
    CEmit child;
    child.m_pPartDef = &inner;
    child.m_pParent  = e;
    child.m_Life     = 4.0f;
    child.m_Age      = 1.0f;
    EXPECT_FLOAT_EQ(child.UpdateAlphaFadeOut(), 0.75f * 0.5f);
    // The child was only pointed at its parent and never entered in its child list, so the link is
    // cut before the local emitter is destroyed.
    child.m_pParent = nullptr;
}
