/*
 * Exercises what an actor spawns: particles, with their placement, ownership and ending, and other
 * actors. The fixture ties one actor to a test level and to a particle container of its own, so a
 * spawn goes from the actor to that container. Nothing advances the container but the tests' own
 * Update calls, so they change the actor, update, and then compare. The actor's list of owned
 * particles and the container's list of live ones are checked against each other.
 */
#include "ActorTestSupport.h"
#include "actors/behaviours/ActorRecords.h"
#include "data/text/StringHash.h"
#include "debug/DebugSettings.h"
#include "game/level/Level.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "support/ParticleEffects.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
void ExpectNearSpawn(const vector3& a, const vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// A level whose spawned actors are plain actors kept by the level.
class SpawningLevel : public CLevel
{
public:
    // The level owns each actor it makes, so the returned pointer is good until the level is
    // destroyed. A null type gives null and leaves lastTrackingId as it was.
    CActor* SpawnActor(const void* id, const char* type, const vector3& p, CActor*) override
    {
        if (!type)
            return nullptr;
        lastTrackingId = id;
        spawned.push_back(std::make_unique<CActor>());
        spawned.back()->SetPosition(p);
        return spawned.back().get();
    }
    std::vector<std::unique_ptr<CActor>> spawned;
    const void*                          lastTrackingId = nullptr;
};

class Spawning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Just these two names are registered, which is why "rain" can serve as an unknown effect
        // further down.
        RegisterParticleEffect(effects, "spark");
        RegisterParticleEffect(effects, "smoke");
        particles.m_pEffectSys = &effects;
        EnableTestParticleSystem(particles);
        level.DeleteParticles(); // the test's own, which it keeps
        level.m_pParticles = &particles;
        actor.m_pLevel     = &level;
        actor.SuppressParticles(false);
    }
    // The container is a member of the fixture, so the level must have let go of it before the
    // level itself is destroyed.
    void   TearDown() override { level.m_pParticles = nullptr; }
    // Fixes the arguments that the tests seldom vary. The 0 after follow is the one the mode
    // change test passes as 1 to tie a particle to the mode.
    CEmit* Spawn(const char* name, CActor::ParticleRelationshipType relationship, int follow = 1, int useOffset = 0,
                 int inherit = 0, const vector3& offset = vector3(0, 0, 0))
    {
        return actor.SpawnParticle(name, relationship, follow, 0, useOffset, inherit, offset, ZeroRotations, -1, 0);
    }
    // Looks for the address in the root list and reads only listed particles, so it can be asked
    // about an emitter that has already been deleted. One still listed but marked PF_REMOVED
    // counts as gone.
    bool Alive(const CEmit* e) const
    {
        for (const CParticle* p = particles.m_pParticleSystem->m_pRootList; p; p = p->m_pNextSibling)
            if (p == e)
                return !(p->m_Flags & CParticle::PF_REMOVED);
        return false;
    }

    // Members are destroyed in reverse order: first the actor, then the level it points to, then
    // the particles, and last the effects the particles point to.
    CEffectSys         effects;
    CParticleContainer particles;
    SpawningLevel      level;
    CActor             actor;
};
} // namespace

TEST_F(Spawning, AnIndependentParticleStaysWhereItWasSpawned)
{
    actor.SetPosition(1, 2, 3);
    CEmit* e = Spawn("spark", CActor::PARTICLE_INDEPENDENT);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(actor.m_OwnedParticles.empty());
    EXPECT_EQ(static_cast<CActor*>(e->m_Follow), nullptr);
    EXPECT_FALSE(e->m_Flags & CEmit::FLAG_FOLLOWING);
    // Had the emitter followed, its x would read 10 after the update instead of 1.
    actor.SetPosition(10, 2, 3);
    particles.Update(0.1f);
    ExpectNearSpawn(e->m_Position, vector3(1, 2, 3));

    // An owned one follows.
    CEmit* f = Spawn("spark", CActor::PARTICLE_OWNED);
    ASSERT_EQ(actor.m_OwnedParticles.size(), 1u);
    EXPECT_TRUE(actor.m_PrivateFlags & CActor::PRIVATE_FORCE_COMPLEX);
    actor.SetPosition(20, 0, 0);
    particles.Update(0.1f);
    ExpectNearSpawn(f->m_Position, vector3(20, 0, 0));
}

TEST_F(Spawning, EndingByNameEndsOnlyThatEffect)
{
    CEmit*      spark = Spawn("spark", CActor::PARTICLE_OWNED);
    CEmit*      smoke = Spawn("smoke", CActor::PARTICLE_OWNED);
    // The effect was registered in lower case, so this finds it only if the hash ignores case.
    CStringHash name("SMOKE");
    actor.EndFollowingParticles(&name);
    EXPECT_FALSE(Alive(smoke));
    EXPECT_TRUE(Alive(spark));
    ASSERT_EQ(actor.m_OwnedParticles.size(), 1u);
    EXPECT_EQ(actor.m_OwnedParticles.front().m_pEmitter, spark);
}

// One particle for each of three relationships, so that a single End shows the outcomes side by
// side: the owned one is removed, the killed one is left dying, and the released one lives on
// without its actor. All three leave the actor's list.
TEST_F(Spawning, EndingByRelationshipRemovesKillsOrReleases)
{
    CEmit* owned      = Spawn("spark", CActor::PARTICLE_OWNED);
    CEmit* trail      = Spawn("smoke", CActor::PARTICLE_KILLED_ON_END);
    CEmit* released   = Spawn("spark", CActor::PARTICLE_RELEASED_ON_END);
    // A velocity other than zero, so that the check after End shows the trail was stopped.
    trail->m_Velocity = vector3(1, 1, 1);
    trail->m_Flags |= CEmit::FLAG_STAYS_WHEN_FREED;
    actor.End();
    EXPECT_TRUE(actor.m_OwnedParticles.empty());
    EXPECT_FALSE(Alive(owned)); // at once
    ASSERT_TRUE(Alive(trail));  // fades by its own rules
    EXPECT_TRUE(trail->m_Dying);
    EXPECT_EQ(trail->m_Velocity, vector3(0, 0, 0));
    EXPECT_EQ(trail->m_Flags & (CEmit::FLAG_FOLLOWING | CEmit::FLAG_STAYS_DETACHED), u32(CEmit::FLAG_STAYS_DETACHED));
    ASSERT_TRUE(Alive(released));
    EXPECT_EQ(static_cast<CActor*>(released->m_Follow), nullptr);
    // The dying trail goes in this update, so from here on its pointer may only be compared, as
    // Alive does, and not read.
    particles.Update(0.1f);
    EXPECT_FALSE(Alive(trail));
    EXPECT_TRUE(Alive(released));

    // A following particle that dies on its own leaves the list when its
    // system deletes it.
    CActor other;
    // A second actor is used because the first has already ended.
    other.m_pLevel = &level;
    CEmit* e = other.SpawnParticle("spark", CActor::PARTICLE_OWNED, 1, 0, 0, 0, vector3(0, 0, 0), ZeroRotations, -1, 0);
    ASSERT_EQ(other.m_OwnedParticles.size(), 1u);
    e->Remove();
    particles.Update(0.1f);
    EXPECT_TRUE(other.m_OwnedParticles.empty());
}

TEST_F(Spawning, SuppressedActorsSpawnUndrawnParticlesAndUnknownNamesSpawnNothing)
{
    actor.SuppressParticles(true);
    // Suppression does not stop the spawn: the emitter is made but not drawn. It reaches owned
    // particles only, so the independent one is drawn as usual.
    EXPECT_EQ(Spawn("spark", CActor::PARTICLE_OWNED)->m_RenderDisabled, 1);
    EXPECT_EQ(Spawn("spark", CActor::PARTICLE_INDEPENDENT)->m_RenderDisabled, 0);
    // Suppression is still on here; this flag overrides it for particles spawned from now on.
    actor.m_PrivateFlags |= CActor::PRIVATE_KEEP_PARTICLES_VISIBLE;
    EXPECT_EQ(Spawn("spark", CActor::PARTICLE_OWNED)->m_RenderDisabled, 0);

    EXPECT_EQ(Spawn("rain", CActor::PARTICLE_OWNED), nullptr);
    // Unlike the actor's own suppression, this global switch stops the spawn altogether. It
    // outlives the fixture, so it is turned off again below.
    DebugSettings::SubsystemControl.m_SuppressParticles = true;
    EXPECT_EQ(Spawn("spark", CActor::PARTICLE_OWNED), nullptr);
    DebugSettings::SubsystemControl.m_SuppressParticles = false;
}

TEST_F(Spawning, PlacementFollowsTheOffsetAndRotationChoices)
{
    actor.SetPosition(5, 0, 0);
    actor.SetRotations(0.0f, X_PI / 2.0f, 0.0f); // local +z is world +x
    const vector3 offset(0, 1, 2);
    // The actor is at (5, 0, 0). Offset (0, 1, 2) added in world axes gives (5, 1, 2); turned with
    // the actor, its z of 2 becomes x, giving (7, 1, 0). Without useOffset the offset is ignored,
    // whatever inherit says.
    struct
    {
        int     useOffset, inherit;
        vector3 position;
    } cases[] = {
        {1, 0, {5, 1, 2}}, // offset in world axes
        {1, 1, {7, 1, 0}}, // offset turned with the actor
        {0, 0, {5, 0, 0}},
        {0, 1, {5, 0, 0}},
    };
    for (const auto& c : cases)
    {
        CEmit* e = Spawn("spark", CActor::PARTICLE_INDEPENDENT, 0, c.useOffset, c.inherit, offset);
        ASSERT_NE(e, nullptr);
        particles.Update(0.0f); // its first advance places it
        ExpectNearSpawn(e->m_Position, c.position);
    }
    // Inheriting the rotation without an offset takes the world matrix.
    CEmit* e = Spawn("spark", CActor::PARTICLE_INDEPENDENT, 0, 0, 1);
    // Row 2 is where local z points, which the quarter turn puts on world +x. No update is needed
    // first, as the matrix is filled in by the spawn.
    ExpectNearSpawn(e->m_Placement.GetRow(2), vector3(1, 0, 0));
}

TEST_F(Spawning, SpawnedActorsArePlacedInTheSpawnersAxesAndRecorded)
{
    struct Spawned : CActor
    {
        void    HandleBeingSpawned(CActor& by) override { spawner = &by; }
        CActor* spawner = nullptr;
    };
    std::vector<CauseRecord> log;
    RecordCauses(actor, log, {40});
    actor.SetRotations(0.0f, X_PI / 2.0f, 0.0f);
    CActorTrackingId::AddTrackingId(actor, &level);
    const vector3 local(0, 0, 1), world(0, 3, 0);
    // The local offset (0, 0, 1) turns with the spawner into (1, 0, 0), while the world offset (0,
    // 3, 0) is added unturned, giving (1, 3, 0).
    CActor*       spawned = actor.SpawnActor("crate", &local, &world);
    ASSERT_NE(spawned, nullptr);
    ExpectNearSpawn(spawned->m_Position, vector3(1, 3, 0)); // one unit to its side, not along world z
    EXPECT_EQ(level.lastTrackingId, &level);
    EXPECT_EQ(log, (std::vector<CauseRecord>{{&actor, 40, &actor}}));
    auto* last =
        static_cast<CLastSpawnedActor*>(actor.FindBehaviour(CActorBehaviour::KIND_RECORD, CLastSpawnedActor::m_Id));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(static_cast<CActor*>(last->m_Actor), spawned);

    // No actor: the record is cleared and the cause still raised.
    EXPECT_EQ(actor.SpawnActor(nullptr, nullptr, nullptr), nullptr);
    // Read through the pointer found after the first spawn, so the failed spawn must clear the
    // same record and not replace it.
    EXPECT_EQ(static_cast<CActor*>(last->m_Actor), nullptr);
    EXPECT_EQ(log.size(), 2u);

    Spawned child;
    actor.HandleSpawnedActor(&child);
    EXPECT_EQ(child.spawner, &actor);
}

TEST_F(Spawning, AModeChangeKillsTheParticlesThatEndWithTheMode)
{
    CEmit* staying = Spawn("spark", CActor::PARTICLE_OWNED);
    // The second 1 ties this particle to the mode; otherwise it is owned and follows just like the
    // staying one.
    CEmit* ending =
        actor.SpawnParticle("smoke", CActor::PARTICLE_OWNED, 1, 1, 0, 0, vector3(0, 0, 0), ZeroRotations, -1, 0);
    actor.RemoveParticlesOnModeChange();
    EXPECT_TRUE(ending->m_Dying);
    EXPECT_FALSE(staying->m_Dying);
    EXPECT_EQ(actor.m_OwnedParticles.size(), 2u); // until the particle is gone
    particles.Update(0.1f);
    ASSERT_EQ(actor.m_OwnedParticles.size(), 1u);
    EXPECT_EQ(actor.m_OwnedParticles.front().m_pEmitter, staying);
}
