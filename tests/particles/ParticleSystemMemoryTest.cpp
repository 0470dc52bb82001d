/*
 * Exercises a buffer that particles fill from the bottom and emitters from the top, with a bitmap
 * per side recording the taken slots. The tests pin the byte layout, then allocate until the sides
 * collide, watching the counters, the cached highest slot and the flag that lets a full map refuse
 * at once. Others follow registration, where the first system brings the buffer in and the last
 * one leaving releases or keeps it, and the run search inside a bitmap. The final tests bind a
 * real particle system to a pool and check that its slots come back.
 */
#include "particles/ParticleSystemMemory.h"

#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/EmitSimple.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "support/ParticleEffects.h"
#include "support/ParticlePool.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr int kGameSize = 665864; // 800 emitter slots

// A pool laid out over a buffer the size of the game's, freed with it.
struct PoolFixture
{
    // Memory from the aligned new[] has to go back through the aligned delete[] in the destructor.
    // The two static buffer globals are already replaced at this point, because their guards are
    // declared above the buffer and the pool, and they are restored after both.
    PoolFixture() : buffer(new (std::align_val_t(16)) unsigned char[kGameSize])
    {
        pool.SetMemoryBuffer(buffer, kGameSize, 1.0f);
    }
    ~PoolFixture() { ::operator delete[](buffer, std::align_val_t(16)); }
    // Turns an address into a byte distance from the buffer's start, so layout expectations do not
    // depend on where the buffer was allocated.
    long Offset(const void* p) const { return long(static_cast<const unsigned char*>(p) - buffer); }

    ScopedGlobal<void*>   keepStatic{CParticleSystemMemory::sStaticBuffer, nullptr};
    ScopedGlobal<int>     keepUsing{CParticleSystemMemory::bUsingStaticBuffer, 0};
    unsigned char*        buffer;
    CParticleSystemMemory pool;
};

// A map over the given words.
struct MapOver
{
    explicit MapOver(std::vector<u32> bits) : words(std::move(bits))
    {
        // The map points into the vector's storage, with m_pEnd one past the last word. Resizing
        // words or copying a MapOver would leave the map pointing at the wrong storage, so it is
        // built in place and left alone.
        map.m_pBegin = words.data();
        map.m_pEnd   = words.data() + words.size();
    }
    std::vector<u32>         words;
    CParticleSystemMemoryMap map;
};
} // namespace

constexpr int kParticleSlot = CParticleSystemMemory::PARTICLE_SLOT_SIZE;
// The expected sizes below fix this at 832 bytes: 665864 less 8 bytes of guards, 156 of particle
// map and 100 of emitter map leaves 665600, which is 800 slots of 832.
constexpr int kEmitterSlot  = CParticleSystemMemory::EMITTER_SLOT_SIZE;

TEST(ParticleSystemMemory, BufferRequirementCountsSlotsMapsAndGuards)
{
    struct Case
    {
        // The last column is the expected total. For 100 particles the extra 36 bytes are 16 for a
        // particle map of four words, 12 for an emitter map of three words over the same room, and
        // 8 for the guards. With no slots at all the guards remain.
        int particles, emitters, lowerLarge, lowerSmall, bytes;
    } cases[] = {
        {0, 800, 0, 0, 665864},
        {100, 0, 0, 0, 100 * kParticleSlot + 36},
        {0, 0, 0, 0, 8},
        {0, 0, 1, 1, kEmitterSlot + 208 + 4 + 4 + 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, CParticleSystemMemory::GetMemoryBufferRequirement(c.particles, c.emitters, c.lowerLarge,
                                                                             c.lowerSmall))
            << c.particles << " " << c.emitters << " " << c.lowerLarge << " " << c.lowerSmall;
}

TEST(ParticleSystemMemory, TheGamesBufferLaysOutWithoutALowerRegion)
{
    PoolFixture f;
    EXPECT_EQ(0, f.pool.m_LowerLargeMap.GetSlotCount());
    EXPECT_EQ(0, f.pool.m_LowerSmallMap.GetSlotCount());
    EXPECT_EQ(-1, f.pool.m_LowerLargeMap.FindBuffer(1));
    EXPECT_EQ(-1, f.pool.m_LowerSmallMap.FindBuffer(1));
    // Guard word, 39 words of particle map; 25 words of emitter map and the guard at the top.
    EXPECT_EQ(4 + 156, f.Offset(f.pool.m_pParticleBase));
    EXPECT_EQ(kGameSize - 4 - 100, f.Offset(f.pool.m_pEmitterTop));
    // Both limits describe the same 665600 bytes between the maps, seen as particle slots or as
    // emitter slots. They are not available together: room taken by one kind is lost to the other.
    EXPECT_EQ(1223, f.pool.GetMaxParticles());
    EXPECT_EQ(800, f.pool.GetMaxEmitters());
    u32 first = 0, last = 0;
    std::memcpy(&first, f.buffer, 4);
    std::memcpy(&last, f.buffer + kGameSize - 4, 4);
    // The same guard value stands in the first and the last four bytes and is kept in the pool as
    // well, so a write past either end can be noticed by comparison.
    EXPECT_EQ(first, last);
    EXPECT_EQ(first, f.pool.m_GuardFront);
}

TEST(ParticleSystemMemory, ParticlesGrowUpAndEmittersDownUntilTheyMeet)
{
    PoolFixture         f;
    std::vector<CEmit*> emitters;
    // Runs until the pool refuses, so the vector holds the emitters from the top of the buffer
    // downwards: index 0 is the highest address and index 799 the lowest.
    while (CEmit* e = f.pool.NewEmitter())
        emitters.push_back(e);
    ASSERT_EQ(800u, emitters.size());
    EXPECT_EQ(f.pool.m_pEmitterTop - kEmitterSlot, reinterpret_cast<unsigned char*>(emitters[0]));
    // The 800th emitter starts exactly at the particle base. No byte is left between the two
    // sides, so the particle request that follows has to fail.
    EXPECT_EQ(f.pool.m_pParticleBase, reinterpret_cast<unsigned char*>(emitters.back()));
    EXPECT_EQ(nullptr, f.pool.NewParticle(0));

    // Half the emitters back, lowest first: the particles take their room.
    for (int i = 799; i >= 400; --i)
        f.pool.Delete(emitters[size_t(i)]);
    // Drops the pointers deleted above, so that the clean-up at the end does not delete them a
    // second time.
    emitters.resize(400);
    std::vector<CParticle*> particles;
    while (CParticle* p = f.pool.NewParticle(0))
        particles.push_back(p);
    // The room of 400 emitter slots, in particle slots.
    const int room = 400 * kEmitterSlot / kParticleSlot;
    // The division rounds down. What remains between the last particle and the lowest emitter is
    // smaller than a particle slot, which is why the next request of either kind fails.
    ASSERT_EQ(size_t(room), particles.size());
    EXPECT_EQ(f.pool.m_pParticleBase, reinterpret_cast<unsigned char*>(particles[0]));
    EXPECT_EQ(room, f.pool.m_ParticleCount);
    EXPECT_EQ(400, f.pool.m_EmitterCount);
    EXPECT_EQ(nullptr, f.pool.NewEmitter());

    // The lowest emitter goes: the emitters' bound is stale, but recomputed
    // before the collision is believed.
    f.pool.Delete(emitters[399]);
    // Slot 399 is the lowest of the 400 emitters. Deleting it leaves the cached bound where it
    // was, so the bound may be too high but must not be too low, or particles would run into
    // living emitters.
    EXPECT_EQ(399, f.pool.m_EmitterMap.m_HighestBitUsed);
    CParticle* more = f.pool.NewParticle(0);
    ASSERT_NE(nullptr, more);
    // The request first seemed to collide with slot 399. It rescanned the map, lowered the bound
    // to 398 and then found room in the freed slot.
    EXPECT_EQ(398, f.pool.m_EmitterMap.m_HighestBitUsed);
    particles.push_back(more);
    for (CParticle* p : particles)
        f.pool.Delete(p);
    for (int i = 0; i < 399; ++i)
        f.pool.Delete(emitters[size_t(i)]);
    EXPECT_EQ(0, f.pool.m_ParticleCount);
    EXPECT_EQ(0, f.pool.m_EmitterCount);
}

TEST(ParticleSystemMemory, AFullMapAnswersAtOnceUntilADeletion)
{
    PoolFixture             f;
    std::vector<CParticle*> particles;
    for (int i = 0; i < 3; ++i)
        particles.push_back(f.pool.NewParticle(0));
    // The game's layout meets the emitters before its map fills: fill the map by hand.
    const int slots = f.pool.m_ParticleMap.GetSlotCount();
    // This goes to the map directly and bypasses the pool's counters, so m_ParticleCount stays at
    // 3 while every particle slot reads as taken.
    f.pool.m_ParticleMap.GrabBuffer(3, slots - 3);
    EXPECT_EQ(nullptr, f.pool.NewParticle(1));
    EXPECT_EQ(0, f.pool.m_ParticleSlotsMayBeFree);
    f.pool.m_ParticleMap.FreeBuffer(3, slots - 3);
    // The map has room again, but freeing through the map does not touch the flag. While
    // m_ParticleSlotsMayBeFree is 0 the pool refuses without searching; a deletion through the
    // pool sets it back to 1.
    EXPECT_EQ(nullptr, f.pool.NewParticleSlot());
    f.pool.Delete(particles[1]);
    EXPECT_EQ(1, f.pool.m_ParticleSlotsMayBeFree);
    // A raw slot holds no constructed particle, so it is returned through DeleteParticleSlot and
    // not through Delete. It still counts: two surviving particles and this slot make the 3
    // expected below.
    void* slot = f.pool.NewParticleSlot();
    EXPECT_EQ(reinterpret_cast<void*>(particles[1]), slot);
    EXPECT_EQ(3, f.pool.m_ParticleCount);
    f.pool.DeleteParticleSlot(slot);
    f.pool.Delete(particles[0]);
    f.pool.Delete(particles[2]);
    EXPECT_EQ(0, f.pool.m_ParticleCount);
}

TEST(ParticleSystemMemory, ATopPriorityParticleBorrowsAnEmitterSlotAndGivesItBackAsOne)
{
    PoolFixture         f;
    std::vector<CEmit*> emitters;
    for (int i = 0; i < 400; ++i)
        emitters.push_back(f.pool.NewEmitter());
    // Opens a hole in the middle of the emitters. Slot 399 is still taken, so the emitters' bound
    // does not move and the particles growing from below cannot reach the hole.
    f.pool.Delete(emitters[5]);
    std::vector<CParticle*> particles;
    while (CParticle* p = f.pool.NewParticle(0))
        particles.push_back(p);
    const int room = 400 * kEmitterSlot / kParticleSlot;
    ASSERT_EQ(size_t(room), particles.size());
    // A collision, not a full map: the hint stays.
    EXPECT_EQ(1, f.pool.m_ParticleSlotsMayBeFree);

    // Priority 0 has just been refused, while priority 1 may fall back on a free emitter slot and
    // gets the hole at 5. The loan is booked as an emitter, so that counter goes from 399 to 400
    // and the particle counter stays.
    CParticle* borrowed = f.pool.NewParticle(1);
    ASSERT_NE(nullptr, borrowed);
    EXPECT_EQ(reinterpret_cast<CParticle*>(emitters[5]), borrowed);
    EXPECT_EQ(400, f.pool.m_EmitterCount);
    EXPECT_EQ(room, f.pool.m_ParticleCount);
    // Deleted like any other particle, yet it must clear bit 5 of the emitter map and lower the
    // emitter count. Booking it as a particle would put both counters and both maps out of step.
    f.pool.Delete(borrowed);
    EXPECT_EQ(399, f.pool.m_EmitterCount);
    EXPECT_EQ(room, f.pool.m_ParticleCount);
    EXPECT_FALSE(f.pool.m_EmitterMap.IsTaken(5));
    CEmitSimple* simple = f.pool.NewEmitterSimple();
    EXPECT_EQ(reinterpret_cast<CEmitSimple*>(emitters[5]), simple);
    EXPECT_EQ(1, f.pool.m_SimpleEmitterCount);
    f.pool.Delete(simple);
    EXPECT_EQ(0, f.pool.m_SimpleEmitterCount);

    for (CParticle* p : particles)
        f.pool.Delete(p);
    // Slot 5 was already given back by deleting the simple emitter, so its old pointer must leave
    // the list before the loop deletes the rest.
    emitters.erase(emitters.begin() + 5);
    for (CEmit* e : emitters)
        f.pool.Delete(e);
}

TEST(ParticleSystemMemory, RegistrationAllocatesOnceAndKeepsTheStaticBuffer)
{
    ScopedGlobal<void*>   keepStatic(CParticleSystemMemory::sStaticBuffer, nullptr);
    ScopedGlobal<int>     keepUsing(CParticleSystemMemory::bUsingStaticBuffer, 1);
    CParticleSystemMemory pool;
    // The pool only needs an address to tell one system from another here, so its own address and
    // later plain ints stand in for systems.
    EXPECT_EQ(1, pool.RegisterParticleSystem(&pool)); // without dynamic allocation: registered, no buffer
    EXPECT_EQ(nullptr, pool.GetBuffer());
    EXPECT_EQ(nullptr, pool.NewParticle(1));
    pool.UnregisterParticleSystem(&pool);

    pool.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, 800, 0, 0), 1.0f);
    // One more than the 40 systems a pool accepts, so the last entry can test the refusal.
    // Registering one that is already listed returns 1 and does not use up a place.
    int systems[41];
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(1, pool.RegisterParticleSystem(&systems[i]));
    EXPECT_EQ(0, pool.RegisterParticleSystem(&systems[40]));
    EXPECT_EQ(1, pool.RegisterParticleSystem(&systems[3])); // already there
    EXPECT_EQ(40, pool.m_SystemCount);
    void* buffer = pool.GetBuffer();
    ASSERT_NE(nullptr, buffer);
    CParticle* kept = pool.NewParticle(0);
    ASSERT_NE(nullptr, kept);
    // Running the destructor by hand ends the particle without telling the pool, so its slot stays
    // taken. That makes the later check meaningful: the count of 0 and the reuse of the same
    // address can only come from a new layout.
    kept->~CParticle(); // the slot is abandoned with the layout below

    pool.UnregisterParticleSystem(&systems[40]); // not registered: nothing
    EXPECT_EQ(40, pool.m_SystemCount);
    for (int i = 0; i < 40; ++i)
        pool.UnregisterParticleSystem(&systems[i]);
    // With the static buffer in use, the buffer outlives the last registered system and the pool
    // keeps pointing at it.
    EXPECT_EQ(buffer, pool.GetBuffer());

    // The next first registration lays the same buffer out again, every slot free.
    ASSERT_EQ(1, pool.RegisterParticleSystem(&systems[0]));
    EXPECT_EQ(buffer, pool.GetBuffer());
    EXPECT_EQ(0, pool.m_ParticleCount);
    CParticle* again = pool.NewParticle(0);
    EXPECT_EQ(kept, again);
    pool.Delete(again);

    // Without the static buffer the last system's leaving frees it.
    CParticleSystemMemory::UseStaticBuffer(0);
    // Switching the static buffer off clears the shared pointer at once, but this pool still has a
    // registered system and goes on using the memory until that system leaves.
    EXPECT_EQ(nullptr, CParticleSystemMemory::sStaticBuffer);
    pool.UnregisterParticleSystem(&systems[0]);
    EXPECT_EQ(nullptr, pool.GetBuffer());
    EXPECT_EQ(nullptr, pool.NewEmitter());
}

TEST(ParticleSystemMemory, AStaticBufferSmallerThanThePoolNeedsIsNotReused)
{
    ScopedGlobal<void*>   keepStatic(CParticleSystemMemory::sStaticBuffer, nullptr);
    ScopedGlobal<int>     keepUsing(CParticleSystemMemory::bUsingStaticBuffer, 1);
    CParticleSystemMemory small, large;
    // Room for 10 particles becomes the static buffer first. The second pool needs room for 100,
    // so taking over that buffer would lay slots out beyond its end.
    small.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(10, 0, 0, 0), 1.0f);
    large.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(100, 0, 0, 0), 1.0f);
    int system = 0;
    ASSERT_EQ(1, small.RegisterParticleSystem(&system));
    small.UnregisterParticleSystem(&system);
    ASSERT_EQ(1, large.RegisterParticleSystem(&system));
    EXPECT_NE(small.GetBuffer(), large.GetBuffer());
    EXPECT_GE(large.GetMaxParticles(), 99);
    // Turned off before large loses its system, so that leaving frees the buffer instead of
    // keeping it.
    CParticleSystemMemory::UseStaticBuffer(0);
    large.UnregisterParticleSystem(&system);
    // The smaller buffer was kept when its system left, so the test takes it out of the pool
    // itself and frees it with the same 16-byte alignment.
    EXPECT_EQ(nullptr, large.GetBuffer());
    ::operator delete(small.ClearBuffer(), std::align_val_t(16));
}

TEST(ParticleSystemMemory, StatusBarMarksBothEnds)
{
    PoolFixture f;
    // The string is 58 cells and a closing bar, 59 characters. In an empty pool P stands in cell 0
    // and E in cell 57.
    EXPECT_EQ("P" + std::string(56, '.') + "E|", f.pool.GetParticleBufferStatusString());
    std::vector<CEmit*>     emitters;
    std::vector<CParticle*> particles;
    for (int i = 0; i < 400; ++i)
        emitters.push_back(f.pool.NewEmitter());
    // By their share of the slot area, 100 particles reach about 8 percent, and 0.082 times 58
    // falls in cell 4. The emitters hold the upper half, so their lower end is drawn in cell 28.
    for (int i = 0; i < 100; ++i)
        particles.push_back(f.pool.NewParticle(0));
    // Each end lands in the cell of its share of the buffer's 58.
    EXPECT_EQ("|" + std::string(3, '.') + "P" + std::string(23, '.') + "E" + std::string(29, '.') + "|",
              std::string(f.pool.GetParticleBufferStatusString()));
    for (int i = 100; i < 400 * kEmitterSlot / kParticleSlot; ++i)
        particles.push_back(f.pool.NewParticle(0));
    // Both ends in one cell.
    EXPECT_EQ("|" + std::string(27, '.') + "B" + std::string(29, '.') + "|",
              std::string(f.pool.GetParticleBufferStatusString()));
    for (CParticle* p : particles)
        f.pool.Delete(p);
    for (CEmit* e : emitters)
        f.pool.Delete(e);
}

TEST(ParticleSystemMemoryMap, AllocationPictureShowsWordStartsAndTheBound)
{
    // Three words make 96 slots. After the calls below, slots 0, 2, 31 and 32 are taken and 32 is
    // the bound. In the picture + is a taken slot that starts a word, | another taken slot, _ a
    // free one and E a slot beyond the bound.
    MapOver m({0, 0, 0});
    m.map.GrabBuffer(0, 3);
    m.map.FreeBuffer(1, 1);
    m.map.GrabBuffer(31, 2);
    EXPECT_EQ(32, m.map.m_HighestBitUsed);
    EXPECT_EQ("+_|" + std::string(27, '_') + "_|+" + std::string(26, 'E'), std::string(m.map.GetAllocationsString(0)));
    EXPECT_EQ("_|+EE", std::string(m.map.GetAllocationsString(30)).substr(0, 5));
    // Starting at slot 96 is already past the end and gives an empty string; starting at 90 shows
    // just the six slots left.
    EXPECT_EQ(std::string(), m.map.GetAllocationsString(96));
    EXPECT_EQ(std::string(6, 'E'), m.map.GetAllocationsString(90));
    // A count below 1 takes nothing but still raises the bound.
    m.map.GrabBuffer(70, 0);
    // The bound is set to first plus count minus one, here 70 + 0 - 1 = 69, although bit 69 is not
    // set. A rescan brings it back to 32.
    EXPECT_EQ(69, m.map.m_HighestBitUsed);
    EXPECT_FALSE(m.map.IsTaken(69));
    EXPECT_EQ(32, m.map.UpdateHighestBitUsed(1));
    m.map.FreeBuffer(31, 2);
    EXPECT_EQ(2, m.map.UpdateHighestBitUsed(0));
    m.map.FreeBuffer(0, 3);
    // An empty map has the bound -1, and asking again must leave it there and not step below the
    // first word.
    EXPECT_EQ(-1, m.map.UpdateHighestBitUsed(1));
    EXPECT_EQ(-1, m.map.UpdateHighestBitUsed(1));
}

TEST(ParticleSystemMemoryMap, RunSearchesCrossWordBoundaries)
{
    // A set bit is a taken slot, and slots count from bit 0 of the first word. In the row
    // expecting 36, bits 4 to 7 of the second word are free, so the run starts at 32 + 4. A run of
    // 0 finds nothing.
    struct Case
    {
        std::vector<u32> words;
        int              run, first;
    } cases[] = {
        {{0xFFFFFFFFu, 0xFFFFFFFEu}, 1, 32},
        {{0xFFFFFFFFu, 0xFFFFFFFFu}, 1, -1},
        {{0x7FFFFFFFu, 0xFFFFFFFEu}, 2, 31}, // bit 31 and the next word's bit 0
        {{0x7FFFFFFFu, 0xFFFFFFFFu}, 2, -1},
        {{0x55555555u, 0xFFFFFF0Fu}, 2, 36}, // single free slots only, then a run of four
        {{0xFFFFFFF0u, 0xFFFFFFFFu}, 2, 0},
        {{0x0FFFFFFFu, 0u, 0xFFFFFFFFu}, 36, 28}, // across a whole free word
        {{0x0FFFFFFFu, 0u, 0xFFFFFFFFu}, 37, -1},
        {{0x0FFFFFFFu, 0x00000001u, 0u}, 5, 33}, // a run of four too short: resume after the taken slot
        {{0x0FFFFFFFu, 0x00000001u, 0xFFFFFFFFu}, 32, -1},
        {{0u}, 32, 0},
        {{0u}, 33, -1},
        {{0u}, 0, -1},
    };
    for (const Case& c : cases)
    {
        MapOver m(c.words);
        EXPECT_EQ(c.first, m.map.FindBuffer(c.run)) << "run " << c.run << " first word " << std::hex << c.words[0];
        if (c.run >= 1)
        {
            // The general search must agree with FindBuffer for the same run. Runs below 1 are
            // left out because here they are put to FindBuffer alone.
            EXPECT_EQ(c.first, PSM_FindArbitrary(m.words.data(), m.words.data() + m.words.size(), c.run))
                << "arbitrary run " << c.run;
        }
    }
}

namespace
{
// Spawns the registered one-item effect "spark" into the system.
CParticle* SpawnSpark(CEffectSys& effects, CParticleSystem& system)
{
    matrix4 at;
    at.Identity();
    // The lookup result is used unchecked, so "spark" has to be registered in effects before this
    // is called.
    return effects.FindEffect(CStringHash("spark"))->Spawn(&system, -1.0f, 0, at, nullptr, 0, nullptr);
}
} // namespace

TEST(ParticleSystemPool, ASystemSpawnsIntoItsPoolAndGivesTheSlotsBack)
{
    CEffectSys effects;
    RegisterParticleEffect(effects, "spark");
    // Refusals are said for the most important definitions only.
    effects.FindPartDef(CStringHash("spark"))->m_Priority = 0;
    // Declared outside the inner block so that it outlives the system: the counters are read after
    // the system's destructor has run.
    TestParticlePool pool;
    {
        CParticleSystem system;
        system.Initialize(&effects, nullptr, nullptr, nullptr, nullptr, 60.0f, 100);
        // Its own pool has no buffer: nothing spawns there.
        EXPECT_EQ(system.m_pMemory, &system.m_Memory);
        {
            PrintCapture printed;
            EXPECT_EQ(SpawnSpark(effects, system), nullptr);
            EXPECT_EQ(printed.Count("Particle not spawned due to memory."), 1) << printed.Text();
        }
        pool.Bind(&system);
        EXPECT_EQ(pool.m_Pool.m_SystemCount, 1);
        CParticle* spark = SpawnSpark(effects, system);
        ASSERT_NE(spark, nullptr);
        // The spawned item sits in the topmost emitter slot, so even a one-item effect draws on
        // the emitter side of the pool.
        EXPECT_EQ(pool.m_Pool.m_pEmitterTop - CParticleSystemMemory::EMITTER_SLOT_SIZE,
                  reinterpret_cast<unsigned char*>(spark));
        EXPECT_EQ(pool.m_Pool.m_EmitterCount, 1);
        // Rebinding kills what lives first.
        system.SetMemoryBuffer(nullptr);
        EXPECT_EQ(system.m_pRootList, nullptr);
        EXPECT_EQ(pool.m_Pool.m_EmitterCount, 0);
        EXPECT_EQ(pool.m_Pool.m_SystemCount, 0);
        pool.Bind(&system);
        // Left alive on purpose, so that the system's destructor has a particle to give back.
        ASSERT_NE(SpawnSpark(effects, system), nullptr);
    }
    // The system left the pool when it went, and its particles with it.
    EXPECT_EQ(pool.m_Pool.m_SystemCount, 0);
    EXPECT_EQ(pool.m_Pool.m_EmitterCount, 0);
}

TEST(ParticleSystemPool, ASystemThePoolRefusesKeepsToItsOwnEmptyPool)
{
    CEffectSys effects;
    RegisterParticleEffect(effects, "spark");
    // Refusals are said for the most important definitions only.
    effects.FindPartDef(CStringHash("spark"))->m_Priority = 0;
    TestParticlePool pool;
    // Forty addresses fill the pool's list of systems, so the real one that is bound later is the
    // forty-first.
    int              others[40];
    for (int& other : others)
        ASSERT_EQ(pool.m_Pool.RegisterParticleSystem(&other), 1);
    {
        CParticleSystem system;
        system.Initialize(&effects, nullptr, nullptr, nullptr, nullptr, 60.0f, 100);
        PrintCapture printed;
        pool.Bind(&system);
        EXPECT_EQ(printed.Count("Particle system not registered with its memory pool: no particles will spawn."), 1)
            << printed.Text();
        // After the refusal the system points at its own pool, which has no buffer. Spawning then
        // fails with the usual memory warning and the shared pool is not touched.
        EXPECT_EQ(system.m_pMemory, &system.m_Memory);
        EXPECT_FALSE(pool.m_Pool.IsRegistered(&system));
        EXPECT_EQ(SpawnSpark(effects, system), nullptr);
        EXPECT_EQ(printed.Count("Particle not spawned due to memory."), 1) << printed.Text();
        EXPECT_EQ(pool.m_Pool.m_EmitterCount, 0);
    }
    for (int& other : others)
        pool.m_Pool.UnregisterParticleSystem(&other);
    EXPECT_EQ(pool.m_Pool.GetBuffer(), nullptr);
}
