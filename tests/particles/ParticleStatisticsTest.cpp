/*
 * Checks the particle system's debug statistics from the raw counters up to the printed page, and
 * the validity check on particle velocity. A gathering pass walks the live trees and writes counts
 * and ages into the particle and emitter definitions; build passes then rank those definitions
 * into fixed-size lists, which getters read by index. Several tests write the counters directly
 * and call only the build pass, so ranking is tested apart from gathering. The page test formats
 * the lists as text and applies its settings to the system.
 */
#include "base/x_random.h"
#include "debug/DebugSettings.h"
#include "game/GameProfiling.h"
#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"
#include "particles/SpawnParticle.h"
#include "particles/emit/EmitDef.h"
#include "support/ParticlePool.h"
#include "support/PrintCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A registry of particle definitions d0.. and emitter definitions e0..
// under a system on a pool of its own.
struct StatisticsRig
{
    StatisticsRig()
    {
        // A fixed seed makes whatever is drawn from the generator repeat from run to run.
        x_srand(99);
        m_System.Initialize(&m_Effects, nullptr, nullptr, nullptr, nullptr, 60.0f, 200);
        m_Pool.Bind(&m_System);
    }
    // The body runs before the members are destroyed, so live particles are killed while the
    // system, the registry and the pool still exist.
    ~StatisticsRig() { m_System.KillAll(); }

    CPartDef* PartDef(const std::string& name)
    {
        CPartDef* def = new CPartDef(name.c_str());
        // The registry receives the raw pointer; the rig neither keeps nor deletes it, and tests
        // go on writing counters through the returned one.
        m_Effects.AddPartDef(def);
        return def;
    }
    CEmitDef* EmitDef(const std::string& name, int maxLiving = 0, int maxParticles = 0)
    {
        CEmitDef def;
        def.Default();
        def.m_Name        = name.c_str();
        // The hash must come from the same text as the lookup below, or FindEmitDef would not find
        // the entry.
        def.m_NameHash    = name.c_str();
        def.MAX_LIVING    = maxLiving;
        def.MAX_PARTICLES = maxParticles;
        m_Effects.AddEmitDef(def);
        // The local definition dies on return, so the caller gets the registry's entry, and
        // changes made through it are the ones the system sees.
        return m_Effects.FindEmitDef(CStringHash(name.c_str()));
    }
    // The registry's particle definitions in its walk order.
    std::vector<CPartDef*> PartDefsInWalkOrder()
    {
        std::vector<CPartDef*> out;
        // GetNextPartDef takes no argument, so the registry itself holds the position. Finishing
        // the walk here, into a vector, keeps one walk from disturbing another.
        for (CPartDef* d = m_Effects.GetFirstPartDef(); d; d = m_Effects.GetNextPartDef())
            out.push_back(d);
        return out;
    }
    CParticle* Spawn(CPartDef* def, CEmit* parent, CEmitDef* emitDef = nullptr)
    {
        CSpawnParticle r;
        // Comes before the assignments so that they stand. The request carries the system's
        // current time, which is what later ages are measured from.
        r.Clear(m_System.m_Time);
        r.m_pPartDef       = def;
        r.m_pEmitDef       = emitDef;
        r.m_pParent        = parent;
        r.m_pSystem        = &m_System;
        r.m_AdvanceAtSpawn = 0;
        return m_System.Spawn(r);
    }
    std::vector<std::string> CountNames()
    {
        std::vector<std::string> out;
        for (int i = 0; i < CParticleSystem::DEPRO_LIST_SIZE; ++i)
            out.push_back(m_System.DePro_GetMostFrequentPartDefName(i));
        return out;
    }

    // Members are destroyed in reverse order: the system goes first, then the registry it was
    // initialized with, and the pool last.
    TestParticlePool m_Pool;
    CEffectSys       m_Effects;
    CParticleSystem  m_System;
};
} // namespace

// The count list keeps the twenty largest in descending order: a value
// enters only above the 20th entry's, before the first smaller one, so
// equal values keep the registry's walk order.
TEST(ParticleStatisticsLists, CountListInsertionRule)
{
    struct Case
    {
        const char*      name;
        std::vector<int> counts; // by walk order
        std::vector<int> expect; // walk-order indices of the entries, then empty
    };
    std::vector<int> twentyFive, twentyOneTied(21, 5), top20;
    for (int i = 0; i < 25; ++i)
        twentyFive.push_back(i + 1); // 1..25: the five smallest fall off
    // Indices 24 down to 5 hold the counts 25 down to 6; the counts 1 to 5 find no place.
    for (int i = 24; i >= 5; --i)
        top20.push_back(i);
    std::vector<int> firstTwenty;
    for (int i = 0; i < 20; ++i)
        firstTwenty.push_back(i);
    std::vector<int> lastBeatsTwentieth(21, 5);
    // Twenty entries of 5 fill the list before the last definition brings its 6. It goes to the
    // front and pushes out index 19, so the expected order is 20, then 0 to 18.
    lastBeatsTwentieth[20]     = 6;
    std::vector<int> lastBeats = {20};
    for (int i = 0; i < 19; ++i)
        lastBeats.push_back(i);
    // The two short rows show both rules. A zero is not above the 0 of an empty 20th entry and so
    // stays out. With 2, 7, 2, 7 the second 7 goes before the first 2, giving indices 1, 3, 0, 2.
    const Case cases[] = {
        {"descending, the smallest fall off", twentyFive, top20},
        {"equal to the 20th stays out; ties keep walk order", twentyOneTied, firstTwenty},
        {"above the 20th goes first and the 20th falls off", lastBeatsTwentieth, lastBeats},
        {"zeros never enter", {0, 3, 0, 3, 1}, {1, 3, 4}},
        {"ties after a larger one", {2, 7, 2, 7}, {1, 3, 0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each row, so no definition or count carries over from the row before.
        StatisticsRig rig;
        for (size_t i = 0; i < c.counts.size(); ++i)
            rig.PartDef("d" + std::to_string(i));
        const std::vector<CPartDef*> walk = rig.PartDefsInWalkOrder();
        ASSERT_EQ(walk.size(), c.counts.size());
        // Counts are assigned by walk position and not by name, because the registry's walk order
        // need not be the order of creation, and ties are decided by the walk.
        for (size_t i = 0; i < walk.size(); ++i)
            walk[i]->m_ProfileCount = c.counts[i];
        rig.m_System.DePro_BuildParticleHardCountSortList();
        for (int i = 0; i < CParticleSystem::DEPRO_LIST_SIZE; ++i)
        {
            // Runs through all the slots, so entries beyond the expected ones are proved empty as
            // well.
            SCOPED_TRACE(i);
            if (i < (int)c.expect.size())
            {
                EXPECT_EQ(rig.m_System.DePro_GetMostFrequentPartDefName(i), walk[(size_t)c.expect[(size_t)i]]->m_Name);
                EXPECT_EQ(rig.m_System.DePro_GetMostFrequentPartDefCount(i), c.counts[(size_t)c.expect[(size_t)i]]);
            }
            else
            {
                EXPECT_STREQ(rig.m_System.DePro_GetMostFrequentPartDefName(i), "");
                EXPECT_EQ(rig.m_System.DePro_GetMostFrequentPartDefCount(i), 0);
                EXPECT_EQ(rig.m_System.DePro_GetMostFrequentPartDefSimple(i), 0);
            }
        }
    }
}

// Empty entries and indices outside the list answer nothing; the simple
// getters follow the definitions.
TEST(ParticleStatisticsLists, EmptyEntriesAndSimpleFlags)
{
    StatisticsRig rig;
    CPartDef*     flake = rig.PartDef("flake");
    flake->SetFlag(CPartDef::PDF_SIMPLE_PARTICLE, true);
    flake->m_ProfileCount               = 4;
    rig.PartDef("body")->m_ProfileCount = 2;
    rig.m_Effects.AddSimpleEffect("flake_simpleadd", flake, nullptr, nullptr, nullptr, nullptr, nullptr);
    CEmitDef* snow             = rig.EmitDef("snow");
    // An emitter definition counts as simple through the effect it emits, here one built on the
    // simple flake. fount has no effect set and answers 0.
    snow->m_pEmitEffect        = rig.m_Effects.FindEffect(CStringHash("flake_simpleadd"));
    snow->m_DebugEmitterCount  = 3;
    CEmitDef* fount            = rig.EmitDef("fount");
    fount->m_DebugEmitterCount = 5;
    // One build ranks both kinds of definition: the particle getters and the emitter getters below
    // read its results.
    rig.m_System.DePro_BuildParticleHardCountSortList();

    EXPECT_STREQ(rig.m_System.DePro_GetMostFrequentPartDefName(0), "flake");
    EXPECT_EQ(rig.m_System.DePro_GetMostFrequentPartDefSimple(0), 1);
    EXPECT_STREQ(rig.m_System.DePro_GetMostFrequentPartDefName(1), "body");
    EXPECT_EQ(rig.m_System.DePro_GetMostFrequentPartDefSimple(1), 0);
    EXPECT_STREQ(rig.m_System.DePro_GetMostFrequentEmitDefName(0), "fount");
    EXPECT_EQ(rig.m_System.DePro_GetMostFrequentEmitDefSimple(0), 0);
    EXPECT_STREQ(rig.m_System.DePro_GetMostFrequentEmitDefName(1), "snow");
    EXPECT_EQ(rig.m_System.DePro_GetMostFrequentEmitDefSimple(1), 1);
    EXPECT_EQ(rig.m_System.DePro_GetMostFrequentEmitDefCount(1), 3);
    // 2 is the first unfilled slot, 19 the last slot and 20 the first index past the list. Each
    // must answer with an empty value and not read outside the list.
    for (int i : {2, 19, 20, -1, 1000})
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(rig.m_System.DePro_GetMostFrequentEmitDefName(i), "");
        EXPECT_EQ(rig.m_System.DePro_GetMostFrequentEmitDefCount(i), 0);
        EXPECT_EQ(rig.m_System.DePro_GetMostFrequentEmitDefSimple(i), 0);
        EXPECT_EQ(rig.m_System.DePro_GetMostFrequentEmitDefMaxEmit(i), 0);
        EXPECT_STREQ(rig.m_System.DePro_GetOldestParticleName(i), "");
        EXPECT_EQ(rig.m_System.Depro_GetOldestParticleAge(i), 0.0f);
    }
    EXPECT_STREQ(rig.m_System.DePro_GetMostFrequentPartDefName(-1), "");
    EXPECT_STREQ(rig.m_System.DePro_GetMostFrequentPartDefName(20), "");
}

// The emission maximum: "MAX_LIVING" when set and not above a set
// "MAX_PARTICLES", else "MAX_PARTICLES".
TEST(ParticleStatisticsLists, EmitDefMaxEmitRule)
{
    struct Case
    {
        int maxLiving, maxParticles, expect;
    };
    // Set means other than zero, so -3 is passed on as it is. 12 living against 10 particles gives
    // 10, while 10 against 10 may take either.
    const Case cases[] = {{0, 0, 0}, {5, 0, 5}, {5, 10, 5}, {10, 10, 10}, {12, 10, 10}, {0, 7, 7}, {-3, 0, -3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.maxLiving) + " " + std::to_string(c.maxParticles));
        StatisticsRig rig;
        // A count of 1 is needed for the definition to enter the list at all; with 0 the getter
        // would answer for an empty slot.
        rig.EmitDef("e", c.maxLiving, c.maxParticles)->m_DebugEmitterCount = 1;
        rig.m_System.DePro_BuildParticleHardCountSortList();
        EXPECT_EQ(rig.m_System.DePro_GetMostFrequentEmitDefMaxEmit(0), c.expect);
    }
}

// The gathering counts every tree into its definitions from scratch: live
// counts, the oldest particle's age on the system clock, emitters with and
// without a definition; the lists follow.
TEST(ParticleStatisticsLists, GatheringCountsTheTreesAndTheOldest)
{
    StatisticsRig rig;
    CPartDef*     holder = rig.PartDef("holder");
    CPartDef*     drop   = rig.PartDef("drop");
    CPartDef*     spark  = rig.PartDef("spark");
    rig.PartDef("unused");
    CEmitDef* fount  = rig.EmitDef("fount");
    drop->m_Lifespan = spark->m_Lifespan = holder->m_Lifespan = -1.0f;

    // Root and emitter share the holder definition and differ only in the emitter definition,
    // which separates the two emitter totals checked below.
    CEmit* root    = static_cast<CEmit*>(rig.Spawn(holder, nullptr)); // no emitter definition
    CEmit* emitter = static_cast<CEmit*>(rig.Spawn(holder, root, fount));
    ASSERT_TRUE(root && emitter);
    // The clock is set before each spawn to give the particles different birth times: the drops
    // are born at 1.0 and 2.5, the spark at 2.5.
    rig.m_System.SetTime(1.0f);
    rig.Spawn(drop, emitter);
    rig.m_System.SetTime(2.5f);
    rig.Spawn(drop, emitter);
    rig.Spawn(spark, root);
    rig.m_System.SetTime(4.0f);
    holder->m_ProfileCount     = 50; // stale, cleared first
    fount->m_DebugEmitterCount = 50;

    rig.m_System.DePro_UpdateDebugAndProfileInformation();
    // Both holders are counted, the root as well as the nested one; the stale 50 would have given
    // 52.
    EXPECT_EQ(holder->m_ProfileCount, 2);
    EXPECT_EQ(drop->m_ProfileCount, 2);
    EXPECT_EQ(spark->m_ProfileCount, 1);
    EXPECT_EQ(fount->m_DebugEmitterCount, 1);
    // The first total counts the emitter with fount, the second the root, which has no emitter
    // definition.
    EXPECT_EQ(rig.m_System.m_DebugEmitterCount, 1);
    EXPECT_EQ(rig.m_System.m_DebugBigNormalCount, 1);

    // Ages: holder 4.0 (spawned at 0), drop 3.0, spark 1.5; "unused" stays out.
    const char* oldest[] = {"holder", "drop", "spark", ""};
    const float ages[]   = {4.0f, 3.0f, 1.5f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        // Each definition reports its oldest particle only: the drops are 3.0 and 1.5 old at time
        // 4.0, and 3.0 is kept.
        EXPECT_STREQ(rig.m_System.DePro_GetOldestParticleName(i), oldest[i]) << i;
        EXPECT_FLOAT_EQ(rig.m_System.Depro_GetOldestParticleAge(i), ages[i]) << i;
    }
    // holder and drop tie at 2, and their order depends on the registry walk, so only the third
    // place is checked by name.
    EXPECT_STREQ(rig.m_System.DePro_GetMostFrequentPartDefName(2), "spark");
    EXPECT_STREQ(rig.m_System.DePro_GetMostFrequentEmitDefName(0), "fount");
    EXPECT_STREQ(rig.m_System.DePro_GetMostFrequentEmitDefName(1), "");

    // A second gathering starts again from zero.
    rig.m_System.DePro_UpdateDebugAndProfileInformation();
    // Counts that were added up over both passes would read 4 here, and 2 for the emitter.
    EXPECT_EQ(drop->m_ProfileCount, 2);
    EXPECT_EQ(rig.m_System.DePro_GetMostFrequentEmitDefCount(0), 1);
}

// A particle is valid while its x velocity lies within +-9999.9; an emitter
// checks its whole tree, and each failure is a warning naming the definition.
TEST(ParticleValidation, XVelocityBoundsAndTheEmittersTree)
{
    StatisticsRig rig;
    CPartDef*     holder = rig.PartDef("holder");
    CPartDef*     drop   = rig.PartDef("drop");
    drop->m_Lifespan = holder->m_Lifespan = -1.0f;
    CEmit*     root                       = static_cast<CEmit*>(rig.Spawn(holder, nullptr));
    CParticle* child                      = rig.Spawn(drop, root);
    ASSERT_TRUE(root && child);

    struct Case
    {
        float vx;
        bool  valid;
    };
    // The bounds themselves are valid. NaN compares false with everything, so it is only refused
    // if the check asks whether the value is inside the range, not whether it is outside.
    const Case cases[] = {{0.0f, true},       {9999.9f, true}, {-9999.9f, true}, {10000.0f, false},
                          {-10000.0f, false}, {NAN, false},    {INFINITY, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vx);
        // Created anew for each row, so a warning from an earlier row cannot satisfy the search
        // below.
        PrintCapture print;
        child->m_Velocity = vector3(c.vx, 1.0e6f, -1.0e6f); // only x is checked
        EXPECT_EQ(child->Validate(), c.valid);
        // The root's own velocity is fine in these rows, so its answer comes from the child alone.
        EXPECT_EQ(root->Validate(), c.valid);
        const bool warned = print.Text().find("x velocity is out of range.  PartDef: drop.") != std::string::npos;
        EXPECT_EQ(warned, !c.valid) << print.Text();
    }
    child->m_Velocity = vector3(0.0f, 0.0f, 0.0f);
    root->m_Velocity  = vector3(-2.0e4f, 0.0f, 0.0f);
    // Failure travels up the tree and not down: a bad root leaves the child's own check valid.
    EXPECT_FALSE(root->Validate());
    EXPECT_TRUE(child->Validate());
}

// The statistics page's lines in its formats, as many as each setting asks
// (at most twenty), and its settings applied to the system: the budget
// override saved and put back, the warning level copied.
TEST(ParticleStatisticsPage, LinesAndSettings)
{
    StatisticsRig rig;
    CPartDef*     flake = rig.PartDef("flake");
    flake->SetFlag(CPartDef::PDF_SIMPLE_PARTICLE, true);
    flake->m_ProfileCount               = 4;
    flake->m_OldestParticleAge          = 2.5f;
    rig.PartDef("body")->m_ProfileCount = 2;
    rig.m_Effects.AddSimpleEffect("flake_simpleadd", flake, nullptr, nullptr, nullptr, nullptr, nullptr);
    CEmitDef* snow            = rig.EmitDef("snow", 5, 0);
    snow->m_pEmitEffect       = rig.m_Effects.FindEffect(CStringHash("flake_simpleadd"));
    snow->m_DebugEmitterCount = 3;
    rig.m_System.DePro_BuildParticleAgeSortList();
    // The age and count lists come from separate builds, and the page needs both. The counters
    // were written by hand, so no gathering is run, which would clear them.
    rig.m_System.DePro_BuildParticleHardCountSortList();

    DebugSettings::CParticleProfileSettings settings;
    settings.m_AgeList             = 1;
    settings.m_CountList           = 3;
    settings.m_EmitterCountList    = 99; // capped at the lists' twenty
    settings.m_Totals              = 1;
    settings.m_MemoryStats         = 1;
    settings.m_ParticleAllocations = 0;
    std::vector<std::string> lines;
    // The callback captures nothing; the vector reaches it through the void pointer. Each line is
    // copied into a string, so the result does not depend on how long the passed text lives.
    GameProfiling::ParticleStatisticsLines(
        rig.m_System, settings,
        [](const char* line, void* out) { static_cast<std::vector<std::string>*>(out)->push_back(line); }, &lines);
    ASSERT_EQ(lines.size(), 1u + 3u + 20u + 6u + 3u + 2u);
    EXPECT_EQ(lines[0], "2.5s > flake");
    // The star marks a simple definition; others get a blank in its place, so the names stay
    // aligned.
    EXPECT_EQ(lines[1], "   4 > * flake");
    EXPECT_EQ(lines[2], "   2 >   body");
    // Three lines were asked for and only two definitions have a count, so the empty third entry
    // is still printed.
    EXPECT_EQ(lines[3], "   0 >   ");
    // The bracket holds the emission maximum: MAX_LIVING is 5 and MAX_PARTICLES is not set, which
    // gives 5.
    EXPECT_EQ(lines[4], "   3 > * snow [   5]");
    EXPECT_EQ(lines[5], "   0 >   ");
    EXPECT_EQ(lines[24], "    SIMPLES:     0");
    EXPECT_EQ(lines[29], "                 0");
    EXPECT_EQ(lines[30].rfind("PARTICLES: ", 0), 0u) << lines[30];
    EXPECT_EQ(lines[31].size(), 59u);
    EXPECT_EQ(lines[32], "Particles -->                                 <-- Emitters");
    EXPECT_EQ(lines[33], "Particle Allocations -->");

    rig.m_System.m_MaxParticles   = 200;
    settings.m_MaxSystemParticles = 50;
    settings.m_WarningLevel       = 4;
    GameProfiling::ApplyParticleProfileSettings(rig.m_System, settings);
    EXPECT_EQ(rig.m_System.m_MaxParticles, 50);
    // The system's own 200 is put aside before 50 replaces it.
    EXPECT_EQ(settings.m_SavedMaxParticles, 200);
    EXPECT_EQ(rig.m_System.m_WarningPriority, 4);
    settings.m_MaxSystemParticles = 60; // the saved budget stays the system's own
    GameProfiling::ApplyParticleProfileSettings(rig.m_System, settings);
    // Saving again at the second override would have stored 50, and the system could no longer get
    // back to 200.
    EXPECT_EQ(settings.m_SavedMaxParticles, 200);
    settings.m_MaxSystemParticles = -1;
    GameProfiling::ApplyParticleProfileSettings(rig.m_System, settings);
    EXPECT_EQ(rig.m_System.m_MaxParticles, 200);
    // Back at -1, nothing is held as saved, so a later override would save the system's budget
    // afresh.
    EXPECT_EQ(settings.m_SavedMaxParticles, -1);
}
