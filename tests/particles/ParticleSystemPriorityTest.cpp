/*
 * Checks how a particle system decides who may spawn and who must go when room runs short. Live
 * particles sit in doubly linked lists by kind, emitter or plain, and by priority from 0, the most
 * important, to 4. A spawn can be refused by tree depth, by its definition's live limit, by a
 * random gate that tightens with load, by the budget or by the memory pool; the last two can also
 * mark older particles as removed. Marked particles keep their slot and their place in the count
 * until the next Advance, and many expectations here rest on that delay.
 */
#include "base/x_random.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"
#include "particles/SpawnParticle.h"
#include "support/ParticlePool.h"
#include "support/PrintCapture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A system on a pool of its own with a root emitter that parents plain
// particles of definitions by priority.
struct PriorityRig
{
    explicit PriorityRig(int capacity = 100, int particleSlots = 0)
    {
        // The spawn gate draws random numbers, so a fixed seed makes runs repeatable.
        x_srand(77);
        // Has to come before Bind, because registering the system is what allocates and lays out
        // the buffer from these sizes. With particleSlots at 0 the pool keeps its own default.
        if (particleSlots > 0)
            m_Pool.m_Pool.SetupDynamicAllocation(
                CParticleSystemMemory::GetMemoryBufferRequirement(particleSlots, 2, 0, 0), 1.0f);
        m_System.Initialize(&m_Effects, nullptr, nullptr, nullptr, nullptr, 60.0f, capacity);
        m_Pool.Bind(&m_System);
        // Spawned last, when system and pool are joined. Priority 0 keeps the root out of reach of
        // the kills below, which take strictly less important particles.
        m_Root = static_cast<CEmit*>(Spawn(Def(0), nullptr));
    }
    // m_Defs is declared after the system and therefore destroyed before it, so the particles have
    // to be gone before their definitions are.
    ~PriorityRig() { m_System.KillAll(); }

    CPartDef* Def(int priority)
    {
        // The running number keeps names unique when a priority is used twice, so a warning that
        // quotes a name can be matched to one definition.
        const std::string name = "p" + std::to_string(priority) + "_" + std::to_string(m_Defs.size());
        // Held by pointer so that a definition's address stays valid while the vector grows;
        // particles and tests keep these addresses.
        m_Defs.push_back(std::make_unique<CPartDef>(name.c_str()));
        m_Defs.back()->m_Priority = priority;
        return m_Defs.back().get();
    }
    CParticle* Spawn(CPartDef* def, CEmit* parent)
    {
        CSpawnParticle r;
        r.Clear(0.0f);
        r.m_pPartDef       = def;
        r.m_pParent        = parent;
        r.m_pSystem        = &m_System;
        r.m_AdvanceAtSpawn = 0;
        return m_System.Spawn(r);
    }
    CParticle* Child(int priority) { return Spawn(Def(priority), m_Root); }
    // Oldest first.
    std::vector<CParticle*> List(int kind, int priority)
    {
        std::vector<CParticle*> out;
        // Head and tail are sentinels inside the system and not real particles. New entries go in
        // next to the head, so walking back from the tail meets the oldest first.
        for (CParticle* p = m_System.m_PriorityTails[kind][priority].m_pPriorityPrev;
             p != &m_System.m_PriorityHeads[kind][priority]; p = p->m_pPriorityPrev)
            out.push_back(p);
        return out;
    }
    // Tells a particle that is marked for removal from one still in use. The memory can be read
    // until the next Advance deletes the particle.
    static bool Removed(const CParticle* p) { return (p->m_Flags & CParticle::PF_REMOVED) != 0; }

    TestParticlePool                       m_Pool;
    CEffectSys                             m_Effects;
    CParticleSystem                        m_System;
    std::vector<std::unique_ptr<CPartDef>> m_Defs;
    CEmit*                                 m_Root = nullptr;
};
} // namespace

TEST(ParticlePriorityLists, KindAndPriorityOrderAndUnlinking)
{
    PriorityRig rig;
    CParticle*  a   = rig.Child(4);
    CParticle*  b   = rig.Child(2);
    CParticle*  c   = rig.Child(4);
    CParticle*  big = rig.Child(9); // outside 0..4: the least important list
    CParticle*  neg = rig.Child(-1);
    ASSERT_TRUE(a && b && c && big && neg);
    // The root is an emitter of priority 0, so it has a list to itself and does not show up among
    // the plain particles.
    EXPECT_EQ(rig.List(CParticleSystem::EMITTER_LIST, 0), std::vector<CParticle*>{rig.m_Root});
    EXPECT_EQ(rig.List(CParticleSystem::PARTICLE_LIST, 4), (std::vector<CParticle*>{a, c, big, neg}));
    EXPECT_EQ(rig.List(CParticleSystem::PARTICLE_LIST, 2), std::vector<CParticle*>{b});
    EXPECT_TRUE(rig.List(CParticleSystem::PARTICLE_LIST, 0).empty());
    EXPECT_EQ(rig.m_System.m_ParticleCount, 6);

    // Unlike a priority kill, Delete unlinks the particle and lowers the count at once, without
    // waiting for Advance.
    c->Delete();
    EXPECT_EQ(rig.List(CParticleSystem::PARTICLE_LIST, 4), (std::vector<CParticle*>{a, big, neg}));
    EXPECT_EQ(rig.m_System.m_ParticleCount, 5);

    rig.m_System.KillAll();
    // The root went with the rest, so the pointer is cleared before anything can use it.
    rig.m_Root = nullptr;
    EXPECT_EQ(rig.m_System.m_ParticleCount, 0);
    for (int kind = 0; kind < 2; ++kind)
        for (int i = 0; i < CParticleSystem::PRIORITIES; ++i)
        {
            // An empty list is a head and a tail that point at each other. Checking both
            // directions for both kinds shows that no link to a deleted particle is left behind.
            EXPECT_EQ(rig.m_System.m_PriorityHeads[kind][i].m_pPriorityNext, &rig.m_System.m_PriorityTails[kind][i]);
            EXPECT_EQ(rig.m_System.m_PriorityTails[kind][i].m_pPriorityPrev, &rig.m_System.m_PriorityHeads[kind][i]);
        }
}

TEST(ParticlePriorityLists, KillForPriorityTakesTheOldestLessImportant)
{
    // Children in spawn order: 4a, 2, 4b, emitter 4 (busy in some cases), 3.
    struct Case
    {
        const char* name;
        int         priority, mode, count;
        bool        busy;
        int         removed;
        const char* expect; // which of 4a, 2, 4b, E4, 3 are removed
    };
    // Level 4 is emptied first, plain particles before emitters and oldest first, then level 3 and
    // so on. With count 4 and an idle emitter that takes 4a, 4b, E4 and 3, hence 10111. When E4 is
    // busy the fourth place passes on to 2, hence 11101.
    const Case cases[] = {
        {"oldest of the least important", 0, 0, 1, false, 1, "10000"},
        {"then the next older", 0, 0, 2, false, 2, "10100"},
        {"plain before emitters at a level", 0, 0, 3, false, 3, "10110"},
        {"then the next level", 0, 0, 4, false, 4, "10111"},
        {"a busy emitter is passed over", 0, 0, 4, true, 4, "11101"},
        {"only strictly less important", 3, 0, 9, false, 3, "10110"},
        {"nothing below 4", 4, 0, 9, false, 0, "00000"},
        {"a priority below 0 counts as 4", -3, 0, 9, false, 0, "00000"},
        {"a priority above 4 counts as 4", 7, 0, 9, false, 0, "00000"},
        {"mode 1 plain particles only", 0, 1, 9, false, 4, "11101"},
        {"mode 3 emitters only", 0, 3, 9, false, 1, "00010"},
        {"extra adds a seventh", 0, 0, 1, false, 2, "10100"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        PriorityRig    rig;
        CParticle*     four  = rig.Child(4);
        CParticle*     two   = rig.Child(2);
        CParticle*     fourB = rig.Child(4);
        // Built by hand because the rig's Spawn has no way to set m_SeveralItems, which is what
        // makes this child an emitter.
        CSpawnParticle r;
        r.Clear(0.0f);
        r.m_pPartDef       = rig.Def(4);
        r.m_pParent        = rig.m_Root;
        r.m_pSystem        = &rig.m_System;
        r.m_SeveralItems   = 1; // an emitter
        r.m_AdvanceAtSpawn = 0;
        CParticle* emitter = rig.m_System.Spawn(r);
        CParticle* three   = rig.Child(3);
        ASSERT_TRUE(four && two && fourB && emitter && three);
        ASSERT_TRUE(emitter->IsEmitter());
        if (k.busy)
            emitter->m_Flags |= CParticle::PF_BUSY;
        // The row is recognised by its name, so this string and the one in the table must stay the
        // same. Count 1 with extra 1 removes two particles.
        const int extra = std::string(k.name) == "extra adds a seventh" ? 1 : 0;
        EXPECT_EQ(rig.m_System.KillForPriority(k.priority, k.mode, k.count, extra), k.removed);
        // Keeps a running tally of the marked particles that are still counted as live; the
        // Advance below deletes them and sets it back to 0.
        EXPECT_EQ(rig.m_System.m_KilledForPriority, k.removed);
        const CParticle* order[] = {four, two, fourB, emitter, three};
        std::string      got;
        for (const CParticle* p : order)
            got += PriorityRig::Removed(p) ? '1' : '0';
        EXPECT_EQ(got, k.expect);
        EXPECT_FALSE(PriorityRig::Removed(rig.m_Root)); // roots stay
        // The flag was set by the test and not by the system, so the test takes it off again
        // before Advance runs.
        emitter->m_Flags &= ~u32(CParticle::PF_BUSY);
        // Removed particles stay listed until the next advance deletes them.
        EXPECT_EQ(rig.m_System.m_ParticleCount, 6);
        rig.m_System.Advance();
        EXPECT_EQ(rig.m_System.m_ParticleCount, 6 - k.removed);
        EXPECT_EQ(rig.m_System.m_KilledForPriority, 0);
    }
}

TEST(ParticlePriorityGate, DeclineTableAtABudgetOf100)
{
    struct Case
    {
        int  priority, live, simple;
        bool alwaysBlocked, neverBlocked;
    };
    // At a budget of 100, priority 4 passes with 74 live and is refused from 94, while priority 0
    // passes even at 200. Simple particles weigh less: 149 of them still let priority 4 through
    // and 190 do not. Priorities 9 and -1 behave like 4.
    const Case cases[] = {
        {0, 99, 0, false, true},  {0, 200, 0, false, true}, {4, 74, 0, false, true},  {4, 94, 0, true, false},
        {4, 150, 0, true, false}, {4, 0, 190, true, false}, {4, 0, 149, false, true}, {9, 94, 0, true, false},
        {-1, 94, 0, true, false}, {-1, 74, 0, false, true}, {1, 89, 0, false, true},  {1, 94, 0, true, false},
    };
    PriorityRig rig;
    // The counters are overwritten by hand below, so the real particles go first and no later kill
    // can work against invented numbers.
    rig.m_System.KillAll();
    rig.m_Root = nullptr;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "priority " << k.priority << " live " << k.live << " simple " << k.simple);
        rig.m_System.m_ParticleCount       = k.live;
        rig.m_System.m_SimpleParticleCount = k.simple;
        int blocked                        = 0;
        // One call would prove little, since the answer may be drawn at random. Over 200 calls a
        // certain refusal must give 200 and a certain pass 0.
        for (int i = 0; i < 200; ++i)
            blocked += rig.m_System.CheckPriorityBlockSpawning(k.priority, 1, 0) ? 1 : 0;
        if (k.alwaysBlocked)
        {
            EXPECT_EQ(blocked, 200);
        }
        if (k.neverBlocked)
        {
            EXPECT_EQ(blocked, 0);
        }
    }
    // Between start and end the chance grows with the load.
    rig.m_System.m_SimpleParticleCount = 0;
    // Loads of 77 and 91 lie between the certain pass at 74 and the certain refusal at 94. Over
    // 2000 draws each, both must refuse some spawns, the higher load more often but not every
    // time.
    int low = 0, high = 0;
    for (int i = 0; i < 2000; ++i)
    {
        rig.m_System.m_ParticleCount = 77;
        low += rig.m_System.CheckPriorityBlockSpawning(4, 1, 0);
        rig.m_System.m_ParticleCount = 91;
        high += rig.m_System.CheckPriorityBlockSpawning(4, 1, 0);
    }
    EXPECT_GT(low, 0);
    EXPECT_LT(low, high);
    EXPECT_LT(high, 2000);
    // No particle exists at this point, so the counter has to say so again before the rig's
    // destructor kills and cleans up.
    rig.m_System.m_ParticleCount = 0;
}

TEST(ParticleSpawnSteps, TreeDepthAndLiveLimit)
{
    PriorityRig  rig;
    PrintCapture print;
    CPartDef*    deep        = rig.Def(4);
    // Setting the root's depth directly saves building a chain of parents. A parent one level
    // above the limit may still have a child; a parent at the limit may not.
    rig.m_Root->m_Generation = CParticleSystem::MAX_TREE_DEPTH - 1;
    EXPECT_NE(rig.Spawn(deep, rig.m_Root), nullptr);
    rig.m_Root->m_Generation = CParticleSystem::MAX_TREE_DEPTH;
    EXPECT_EQ(rig.Spawn(deep, rig.m_Root), nullptr);
    // Always said, whatever the priority.
    EXPECT_EQ(print.Count("Attempted to spawn a particle below maximum tree depth.  Probably recursive spawn.  "
                          "PartDef: " +
                          std::string(deep->m_Name.c_str()) + "."),
              1);
    rig.m_Root->m_Generation = 0;

    // Priority 0 passes the load gate, so the third refusal can only come from the definition's
    // own limit of 2.
    CPartDef* limited       = rig.Def(0);
    limited->m_MaxLiveCount = 2;
    EXPECT_NE(rig.Spawn(limited, rig.m_Root), nullptr);
    EXPECT_NE(rig.Spawn(limited, rig.m_Root), nullptr);
    // The depth warning is already in the captured text, so the check compares before and after
    // instead of expecting nothing.
    const std::string before = print.Text();
    EXPECT_EQ(rig.Spawn(limited, rig.m_Root), nullptr);
    EXPECT_EQ(print.Text(), before); // no warning
}

TEST(ParticleSpawnSteps, FullBudgetKillsOneAndKeepsOnlyPriorityZero)
{
    // Budget 5: the root and four children of priorities 4, 4, 1, 3.
    struct Case
    {
        int         priority, warningPriority;
        bool        created;
        const char* warning;
    };
    const Case cases[] = {
        {0, 1, true, nullptr},
        {2, 1, false, nullptr},
        {2, 3, false, "Particle not spawned due to limits.  PartDef: "},
        {4, 5, false, "Particle not spawned due to limits.  PartDef: "},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "priority " << k.priority);
        // The budget of 5 counts the root, so the four children below fill it exactly.
        PriorityRig rig(5);
        // Open the gate so that only the budget step refuses.
        for (int i = 1; i < 5; ++i)
            rig.m_System.m_DeclineStart[i] = 1.0f;
        CParticle* old4 = rig.Child(4);
        CParticle* new4 = rig.Child(4);
        CParticle* one  = rig.Child(1);
        CParticle* mid  = rig.Child(3);
        ASSERT_TRUE(old4 && new4 && one && mid);
        rig.m_System.m_WarningPriority = k.warningPriority;
        PrintCapture print;
        CPartDef*    def = rig.Def(k.priority);
        CParticle*   p   = rig.Spawn(def, rig.m_Root);
        EXPECT_EQ(p != nullptr, k.created);
        // The oldest priority-4 child is removed in every row, even when the newcomer has priority
        // 4 itself or is then refused. So this step does not limit itself to particles less
        // important than the one asking.
        EXPECT_TRUE(PriorityRig::Removed(old4));
        EXPECT_FALSE(PriorityRig::Removed(new4) || PriorityRig::Removed(one) || PriorityRig::Removed(mid));
        // In rows without a warning the search is for the words the warnings share, so a message
        // of another kind would be noticed too.
        const std::string warning = k.warning ? k.warning + std::string(def->m_Name.c_str()) + "." : "not spawned";
        EXPECT_EQ(print.Count(warning), k.warning ? 1 : 0);
        EXPECT_EQ(def->m_LiveCount, k.created ? 1 : 0);
        // The removed child still counts until the next Advance, so a created particle brings the
        // total to 6, above the budget, and a refused one leaves 5.
        EXPECT_EQ(rig.m_System.m_ParticleCount, k.created ? 6 : 5);
    }
}

TEST(ParticleSpawnSteps, PriorityRefusalWarnsOnlyBelowTheWarningPriority)
{
    // The root was spawned in the constructor, before the thresholds change, and it supplies the
    // load: one live particle out of 10 is already above 0.
    PriorityRig rig(10);
    for (int i = 0; i < 5; ++i)
        rig.m_System.m_DeclineStart[i] = 0.0f; // refuse every spawn above no load
    for (int i = 0; i < 5; ++i)
        rig.m_System.m_DeclineEnd[i] = 0.0f;
    PrintCapture print;
    EXPECT_EQ(rig.Child(1), nullptr);
    EXPECT_EQ(print.Count("not spawned"), 0);
    // Priority 0 normally passes whatever the load, and it is refused here because its thresholds
    // were overwritten as well. Its warning appears while priority 1 stayed silent.
    EXPECT_EQ(rig.Child(0), nullptr);
    EXPECT_EQ(print.Count("Particle not spawned due to priority."), 1);
}

TEST(ParticleSpawnSteps, ExhaustedPoolMakesNoRoomForPriorityFour)
{
    // A pool of a few slots, filled with priority-4 children.
    PriorityRig rig(100, 2);
    ASSERT_NE(rig.m_Root, nullptr);
    for (int i = 0; i < 5; ++i)
        rig.m_System.m_DeclineStart[i] = 1.0f;
    // Warnings are given for priorities below this value, so 5 is needed to hear about a refused
    // priority-4 spawn.
    rig.m_System.m_WarningPriority = 5;
    std::vector<CParticle*> children;
    PrintCapture            print;
    CPartDef*               four = rig.Def(4);
    // Ends at the first refusal. The cap of 10 keeps the loop finite if the pool never refuses,
    // and the assertion after it turns that case into a failure.
    for (CParticle* p; children.size() < 10 && (p = rig.Spawn(four, rig.m_Root));)
        children.push_back(p);
    ASSERT_GE(children.size(), 2u);
    ASSERT_LT(children.size(), 10u);
    // Nothing is less important than priority 4, so its failed spawn must not have cost any of the
    // children their place.
    for (const CParticle* p : children)
        EXPECT_FALSE(PriorityRig::Removed(p));
    EXPECT_EQ(print.Count("Particle not spawned due to memory.  PartDef: " + std::string(four->m_Name.c_str()) + "."),
              1);
    // A more important one removes the oldest less important particle,
    // whose slot comes back only with the next advance.
    EXPECT_EQ(rig.Child(2), nullptr);
    EXPECT_TRUE(PriorityRig::Removed(children[0]));
    EXPECT_FALSE(PriorityRig::Removed(children[1]));
    rig.m_System.Advance();
    // Works now because Advance deleted the marked child and handed its slot back to the pool.
    EXPECT_NE(rig.Child(2), nullptr);
}

TEST(ParticlePriorityLists, RandomSpawnsKillsAndAdvancesKeepTheListsWhole)
{
    PriorityRig rig(40);
    // Seeded again after the rig is built, so the sequence of steps does not depend on how many
    // random numbers the set-up used.
    x_srand(2024);
    std::vector<CPartDef*> defs;
    // Includes -1 and 5, one value outside the valid range at each end, so the mapping to the
    // least important list is exercised too.
    for (int priority = -1; priority <= 5; ++priority)
        defs.push_back(rig.Def(priority));
    // Walks each list from head to tail and checks that the back links match, that PriorityListOf
    // names the list the particle is in, and that the lists together hold m_ParticleCount entries.
    // Removed particles are still linked and still counted, so the sum holds between advances.
    auto check = [&rig]()
    {
        int linked = 0;
        for (int kind = 0; kind < 2; ++kind)
            for (int i = 0; i < CParticleSystem::PRIORITIES; ++i)
            {
                const CParticle* head = &rig.m_System.m_PriorityHeads[kind][i];
                for (const CParticle* p = head->m_pPriorityNext; p != &rig.m_System.m_PriorityTails[kind][i];
                     p                  = p->m_pPriorityNext)
                {
                    EXPECT_EQ(p->m_pPriorityNext->m_pPriorityPrev, p);
                    int k, priority;
                    CParticleSystem::PriorityListOf(p, k, priority);
                    EXPECT_EQ(k, kind);
                    EXPECT_EQ(priority, i);
                    ++linked;
                }
            }
        EXPECT_EQ(linked, rig.m_System.m_ParticleCount);
    };
    for (int step = 0; step < 400; ++step)
    {
        // Half the steps spawn, a quarter kill by priority and a quarter advance. Refused spawns
        // are fine, because only the state of the lists is judged.
        const int what = x_rand() % 4;
        if (what < 2)
            rig.Spawn(defs[x_rand() % defs.size()], rig.m_Root);
        else if (what == 2)
            rig.m_System.KillForPriority(x_rand() % 5, x_rand() % 4, 1 + x_rand() % 3, 0);
        else
        {
            // The time comes from the step number, so it moves forward from one advance to the
            // next.
            rig.m_System.SetTime(0.1f * (float)step);
            rig.m_System.Advance();
        }
        // Checking after each step, and stopping at the first failure, ties a broken link to the
        // operation that caused it.
        check();
        if (HasFailure())
            break;
    }
}

TEST(ParticleSystemSpawn, ASpawnRegistersItsParticleForDrawingAndItsDeathTakesItOut)
{
    PriorityRig rig;
    CPartDef*   solid = rig.Def(1);
    solid->SetFlag(CPartDef::PDF_IS_3D, true);
    CPartDef* hidden = rig.Def(1);
    hidden->SetFlag(CPartDef::PDF_INVISIBLE, true);

    CParticle* mesh = rig.Spawn(solid, rig.m_Root);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->m_Flags & CParticle::PF_IN_RENDER_LIST);
    // The solid particle is the sole entry here, so it is the head, and the head becomes null once
    // it is taken out.
    EXPECT_EQ(rig.m_System.m_RenderOrder.m_InlineList.m_pHead, mesh);
    CParticle* ghost = rig.Spawn(hidden, rig.m_Root);
    ASSERT_NE(ghost, nullptr);
    EXPECT_FALSE(ghost->m_Flags & CParticle::PF_IN_RENDER_LIST);
    // Children stay off the root list; the system counts both.
    EXPECT_EQ(rig.m_System.m_pRootList, rig.m_Root);
    EXPECT_EQ(rig.m_System.m_ParticleCount, 3);

    mesh->Kill();
    // Kill takes the particle off the draw list at once, although the particle itself is still
    // counted.
    EXPECT_FALSE(mesh->m_Flags & CParticle::PF_IN_RENDER_LIST);
    EXPECT_EQ(rig.m_System.m_RenderOrder.m_InlineList.m_pHead, nullptr);
    // Deleting a particle still listed takes it out too.
    CParticle* again = rig.Spawn(solid, rig.m_Root);
    ASSERT_NE(again, nullptr);
    again->Delete();
    EXPECT_EQ(rig.m_System.m_RenderOrder.m_InlineList.m_pHead, nullptr);
    // The root, the killed mesh and the hidden particle make 3. The mesh is dead but no Advance
    // has deleted it, while the last one was deleted directly and is already out of the count.
    EXPECT_EQ(rig.m_System.m_ParticleCount, 3);
}
