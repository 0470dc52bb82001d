/*
 * Applies particle events to actors and to a particle, and checks what they ask of the particle
 * container. The level gets a container that notes each spawn and answers with an emitter that
 * notes how it is placed, so no real effect has to run. The current collision is shared state,
 * held by the level for collision spawns and bounces and by a static of CParticle for sticking.
 * Tests set it before applying an event, and TearDown clears it.
 */
#include "links/events/ParticleEvents.h"

#include "EventTestSupport.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorRecords.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "debug/DebugSettings.h"
#include "particles/Emit.h"
#include "particles/ParticleContainer.h"
#include "particles/SpawnParticleVars.h"
#include "support/PlacedParticle.h"

#include <cmath>

namespace
{
// An emitter that records what it is asked and may refuse its surface.
class TestEmit : public CEmit
{
public:
    using CEmit::CEmit;
    void Place(const vector3& at, const radian3& r, float scale) override
    {
        placed = true, placedAt = at, placedAngles = r, placedScale = scale;
    }
    // Answers what the container was told when the emitter was made; true stands for a particle
    // that is off the surface.
    bool ClipToCollisionSurface() override { return outside; }

    bool    outside = false, placed = false;
    vector3 placedAt{0, 0, 0};
    radian3 placedAngles{0, 0, 0};
    float   placedScale = 0.0f;
};

// A container that records every spawn and answers with a TestEmit.
class RecordingContainer : public CParticleContainer
{
public:
    // One entry per spawn, filled by position in both SpawnParticle forms, so a new or moved field
    // has to be matched in both. pointForm tells which form was called.
    struct Spawn
    {
        std::string   name;
        matrix4       placement;
        bool          pointForm;
        int           follow, positionOnly, hotPoint;
        const CActor* actor;
        // Compared by address alone, so the tests may use any object at hand as an id.
        const void*   trackingId;
        u32           userWord;
    };
    CEmit* SpawnParticle(const char* name, int, const matrix4& m, const CSpawnParticleVars* v) override
    {
        // The settings are copied field by field, so the entry stays valid after the caller's
        // settings are gone.
        spawns.push_back({name, m, false, v->m_Follow, v->m_IgnoreActorRotation, v->m_HotPoint, v->m_Spawner,
                          v->m_TrackingId, v->m_Flags});
        // The container keeps the emitters it hands out. They sit behind unique_ptr, so their
        // addresses hold when the vector grows.
        made.push_back(std::make_unique<TestEmit>(*this, name, m));
        TestEmit* e = made.back().get();
        // Copied at spawn time: a test has to set it on the container before it applies the event.
        e->outside  = outside;
        // A followed spawn is tied to its actor here, because the tests look at the actor's owned
        // particles afterwards.
        if (CActor* a = v->m_Spawner; a && v->m_Follow)
        {
            e->m_Follow = a;
            e->m_Flags |= CEmit::FLAG_FOLLOWING;
            a->AddFollowingParticle(e);
        }
        return e;
    }
    // The form used at a collision. It gets no settings, so the entry is filled with neutral
    // values, and it returns null, so an event must cope without an emitter and Last does not
    // change.
    CEmit* SpawnParticle(const void* key, const char* name, const vector3& at) override
    {
        matrix4 m;
        m.Identity();
        m.SetTranslation(at);
        spawns.push_back({name, m, true, 0, 0, -1, nullptr, key, 0});
        return nullptr;
    }
    // Valid after at least one spawn through the matrix form; back() on an empty vector is
    // undefined.
    TestEmit* Last() { return made.back().get(); }

    std::vector<std::unique_ptr<TestEmit>> made;
    std::vector<Spawn>                     spawns;
    bool                                   outside = false;
};

class NotifiedActor : public RecordingActor
{
public:
    void                     HandleSpawnedParticle(CParticle&, const char* name) override { notified.push_back(name); }
    std::vector<std::string> notified;
};

class ParticleEventTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        // Comes before the pointer is overwritten, as the old container could not be reached from
        // here afterwards.
        world.DeleteParticles();
        world.m_pParticles = container = new RecordingContainer;
        // The casts give the braced list a single element type, since ground is a plain CActor and
        // the others are not.
        for (CActor* a : {(CActor*)&source, (CActor*)&target, (CActor*)&ground})
            a->m_pLevel = &world;
        // Makes a hit on ground count as a hit on the level geometry in the sticking test.
        world.m_pWorldActor = &ground;
        source.SetDebugName("src");
        target.SetDebugName("tgt");
        target.SetPosition(2.0f, 0.0f, 0.0f);
        particle.m_Position = vector3(5.0f, 0.0f, 5.0f);
    }
    void TearDown() override
    {
        // This pointer is static and outlives the fixture. Left alone, it would lead the next test
        // to a record from a finished test's stack.
        CParticle::m_pCurrentCollision = nullptr;
        world.m_pCurrentCollision      = nullptr;
        // ground is declared after world and so is destroyed first; the level must not keep
        // pointing at it.
        world.m_pWorldActor            = nullptr;
        target.SetActorTypeInfo(nullptr);
        // A global switch that one test turns on; put back so that other tests don't get extra
        // narration.
        DebugSettings::Narrative.m_Particles = false;
        EventTest::TearDown();
    }
    CLevel              world;
    RecordingContainer* container = nullptr;
    NotifiedActor       source, target;
    CActor              ground;
    // Takes the address of world, which therefore has to be declared before it.
    PlacedParticle      particle{&world};
};
} // namespace

TEST_F(ParticleEventTest, KeysAreReadWithAnglesInDegrees)
{
    auto  e = Make("_spp", "*Name = \"spark\" *pit = 90.0 *yaw = 45 *AR = 2 *F = 6 *hotp = \"muzzle\" *NN = \"n\"");
    auto* s = dynamic_cast<CLinkEventToSpawnParticle*>(e.get());
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->m_Rotation.pitch, 1.5708f, 1e-4f);
    EXPECT_NEAR(s->m_Rotation.yaw, 0.785398f, 1e-4f); // a whole number in the file too
    EXPECT_EQ(s->m_Relationship, 2);
    EXPECT_EQ(s->m_Flags, 6);
    EXPECT_EQ(s->m_HotPointName, "muzzle");
    // Goes through the compiled form, while the spawn event above is read from text.
    auto  b      = Make("_bpa", "*nm = 0.5 *tm = 1", true);
    auto* bounce = dynamic_cast<CLinkEventToBounceParticle*>(b.get());
    ASSERT_NE(bounce, nullptr);
    EXPECT_EQ(bounce->m_NormalFactor, 0.5f);
    EXPECT_EQ(bounce->m_TangentialFactor, 1.0f);
}

TEST_F(ParticleEventTest, ActorLinksSpawnAtTheTargetThroughItsOwnSpawn)
{
    // The target stands at x = 2, so xoff = 1 gives 3. With "foll" the offset stays in the actor's
    // frame, which is why the third row expects (0, 2, 0) and not (2, 2, 0). positionOnly is the
    // ignore-rotation setting: 1 by default, 0 with "isr".
    struct Case
    {
        const char* keys;
        vector3     at;
        int         follow, positionOnly, owned;
    } cases[] = {
        {"", {2, 0, 0}, 0, 1, 0},
        {"*uof = 1 *xoff = 1.0", {3, 0, 0}, 0, 1, 0},
        {"*uof = 1 *foll = 1 *yoff = 2.0", {0, 2, 0}, 1, 1, 1}, // relative to the followed actor
        {"*foll = 1 *AR = 1", {0, 0, 0}, 1, 1, 0},              // let go at once
        {"*isr = 1", {2, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        container->spawns.clear();
        // Lets go of what the row before left on the target; otherwise the owned count would carry
        // over.
        target.EndFollowingParticles(nullptr);
        Make("_spp", std::string("*Name = \"spark\" ") + c.keys)->Apply(nullptr, &source, &target);
        ASSERT_EQ(container->spawns.size(), 1u) << c.keys;
        const auto& s = container->spawns[0];
        ExpectNear(s.placement.GetTranslation(), c.at, c.keys);
        EXPECT_EQ(s.follow, c.follow) << c.keys;
        EXPECT_EQ(s.positionOnly, c.positionOnly) << c.keys;
        EXPECT_EQ(s.actor, &target) << c.keys;
        EXPECT_EQ(int(target.m_OwnedParticles.size()), c.owned) << c.keys;
    }
    // Flag 2 ends the particle with the target's mode.
    Make("_spp", "*Name = \"spark\" *foll = 1 *F = 2 *AR = 3")->Apply(nullptr, &source, &target);
    // Stops the test on an empty list, since back() is read next.
    ASSERT_FALSE(target.m_OwnedParticles.empty());
    EXPECT_EQ(target.m_OwnedParticles.back().m_EndOnModeChange, 1);
    EXPECT_EQ(target.m_OwnedParticles.back().m_Relationship, CActor::PARTICLE_RELEASED_ON_END);
}

TEST_F(ParticleEventTest, TheHotPointNameIsResolvedOnceAndRetriedWhenMissing)
{
    CActorTypeInfo type;
    type.m_pHotPoints = new CHotPoints;
    CHotPoint* muzzle = new CHotPoint(-1, vector3(0.0f, 1.0f, 0.0f));
    muzzle->m_Name    = "muzzle";
    // An unnamed point comes first so that "muzzle" gets index 1; found at 0 it could not be told
    // from a default of 0.
    type.m_pHotPoints->Add(new CHotPoint(-1, vector3(0.0f, 0.0f, 0.0f)));
    type.m_pHotPoints->Add(muzzle);
    auto  e = Make("_spp", "*Name = \"spark\" *hotp = \"muzzle\"");
    // The same event is applied three times, because the index is remembered in the event itself.
    auto* s = static_cast<CLinkEventToSpawnParticle*>(e.get());
    e->Apply(nullptr, &source, &target); // no type: not found
    EXPECT_EQ(s->m_HotPointIndex, -1);
    target.SetActorTypeInfo(&type);
    e->Apply(nullptr, &source, &target);
    EXPECT_EQ(s->m_HotPointIndex, 1);
    // The target's (2, 0, 0) plus the point's (0, 1, 0).
    ExpectNear(container->spawns.back().placement.GetTranslation(), vector3(2, 1, 0), "at the hot point");
    target.SetActorTypeInfo(nullptr);
    e->Apply(nullptr, &source, &target); // kept, not looked up again
    EXPECT_EQ(s->m_HotPointIndex, 1);
}

TEST_F(ParticleEventTest, NamesCollisionsMimicryVelocityAndNotice)
{
    // A placeholder name warns and spawns nothing; narration names the spawn.
    int warnings = 0;
    {
        // The inner block ends the capture before the narration is checked.
        PrintCapture capture;
        Make("_spp", "*Name = \"<gun>\"")->Apply(nullptr, &source, &target);
        warnings = capture.Count("Particle placeholder not recognized: <gun>");
    }
    EXPECT_TRUE(warnings);
    EXPECT_TRUE(container->spawns.empty());
    // Spawns are narrated while this switch is on, so it is set just before the spawn whose line
    // is expected.
    DebugSettings::Narrative.m_Particles = true;
    Make("_spp", "*Name = \"spark\"")->Apply(nullptr, &source, &target);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Particle spawn: spark"});

    // At the collision: nothing without one, else at its point with the
    // spawning actor's tracking id.
    container->spawns.clear();
    // The offset of 9 is a decoy: the spawn must land on the contact (7, 8, 9), not at x = 16.
    auto atHit = Make("_spp", "*Name = \"spark\" *F = 1 *uof = 1 *xoff = 9.0");
    atHit->Apply(nullptr, &source, &target);
    EXPECT_TRUE(container->spawns.empty());
    CCollision hit{};
    hit.m_Contact.m_Point     = vector3(7, 8, 9);
    world.m_pCurrentCollision = &hit;
    // The address of hit serves merely as an id that nothing else shares.
    CActorTrackingId::AddTrackingId(target, &hit);
    atHit->Apply(nullptr, &source, &target);
    ASSERT_EQ(container->spawns.size(), 1u);
    EXPECT_TRUE(container->spawns[0].pointForm);
    ExpectNear(container->spawns[0].placement.GetTranslation(), vector3(7, 8, 9), "contact");
    EXPECT_EQ(container->spawns[0].trackingId, &hit);
    // hit is a local, and the spawns below are not about a collision.
    world.m_pCurrentCollision = nullptr;

    // "mim" and "addv" take the source's placement and velocity; "NN" tells
    // the spawning actor.
    source.SetPosition(1, 2, 3);
    source.SetRotations(0.5f, 0.0f, 0.0f);
    source.SetScale(1, 1, 3);
    source.AddPhysics();
    source.m_pPhysics->m_Velocity = vector3(0, 4, 0);
    // The target is the spawning actor and stands at (2, 0, 0), so a placement at (1, 2, 3) can
    // come from the source alone. The scale of 3 is the source's z, the one axis that is not 1.
    Make("_spp", "*Name = \"spark\" *mim = 1 *addv = 1 *NN = \"smoke\"")->Apply(nullptr, &source, &target);
    TestEmit* e = container->Last();
    EXPECT_TRUE(e->placed);
    ExpectNear(e->placedAt, vector3(1, 2, 3), "mimic");
    EXPECT_NEAR(e->placedAngles.pitch, 0.5f, 1e-5f);
    EXPECT_EQ(e->placedScale, 3.0f);
    ExpectNear(e->m_Velocity, vector3(0, 4, 0), "velocity");
    // The notice goes to the target with the text of "NN", not the particle's name.
    EXPECT_EQ(target.notified, std::vector<std::string>{"smoke"});
}

TEST_F(ParticleEventTest, ParticleLinksSpawnAtTheParticle)
{
    // Zero angles, offset (0, 1, 0): one unit above, unturned.
    Make("_spp", "*Name = \"spark\" *uof = 1 *yoff = 1.0")->Apply(&particle);
    ASSERT_EQ(container->spawns.size(), 1u);
    matrix4 identity;
    identity.Identity();
    identity.SetTranslation(vector3(5, 1, 5));
    for (int r = 0; r < 4; r++)
        ExpectNear(container->spawns[0].placement.GetRow(r), identity.GetRow(r), "row " + std::to_string(r));

    // A quarter turn turns the effect, not the point it starts from.
    Make("_spp", "*Name = \"spark\" *uof = 1 *yaw = 90.0 *yoff = 1.0")->Apply(&particle);
    const matrix4& m = container->spawns[1].placement;
    // The offset is not turned: y stays 1 above the particle at (5, 0, 5).
    ExpectNear(m.GetTranslation(), vector3(5, 1, 5), "turned");
    // A yaw of 90 degrees takes the effect's forward from +z to +x.
    ExpectNear(m.GetRow(2), vector3(1, 0, 0), "forward row");

    // Settings: the root actor unless independent, the particle's tracking
    // id and user word; mimicry and velocity from the firing particle.
    particle.m_pRootActor = &source;
    // Any address will do; the level's is easy to recognise in the entry.
    particle.SetTrackingId(&world);
    particle.m_GameSpecificData = 77;
    particle.m_Position         = vector3(4, 4, 4);
    particle.m_Velocity         = vector3(1, 0, 0);
    Make("_spp", "*Name = \"spark\" *mim = 1 *addv = 1")->Apply(&particle);
    const auto& s = container->spawns.back();
    EXPECT_EQ(s.actor, &source);
    EXPECT_EQ(s.trackingId, &world);
    EXPECT_EQ(s.userWord, 77u);
    ExpectNear(container->Last()->placedAt, vector3(4, 4, 4), "mimic");
    ExpectNear(container->Last()->m_Velocity, vector3(1, 0, 0), "velocity");
    Make("_spp", "*Name = \"spark\" *AR = 1")->Apply(&particle);
    // "AR" 1 makes the spawn independent, so it names no actor although the particle has a root
    // actor.
    EXPECT_EQ(container->spawns.back().actor, nullptr);

    // "kill": after a spawn, never when the chosen name is empty.
    Make("_spp", "*kill = 1")->Apply(&particle);
    // Without a name nothing is spawned, and the kill is skipped. The real kill comes last because
    // the particle is dead after it.
    EXPECT_TRUE(particle.IsAlive());
    Make("_spp", "*Name = \"spark\" *kill = 1")->Apply(&particle);
    EXPECT_FALSE(particle.IsAlive());
}

TEST_F(ParticleEventTest, StuckToTheActorHit)
{
    CParticleCollisionRecord record;
    record.m_Normal                = vector3(0, 0, 1);
    // Sticking reads the hit from this static, not from the level's current collision.
    CParticle::m_pCurrentCollision = &record;
    auto stick                     = Make("_spp", "*Name = \"scorch\" *F = 4");

    // Level geometry: on the world actor along the normal, not following.
    record.m_pHitActor = &ground;
    stick->Apply(&particle);
    ASSERT_EQ(container->spawns.size(), 1u);
    EXPECT_EQ(container->spawns[0].follow, 0);
    ExpectNear(container->spawns[0].placement.GetTranslation(), vector3(5, 0, 5), "on the world");
    ExpectNear(container->spawns[0].placement.GetRow(2), vector3(0, 0, 1), "along the normal");

    // A moving actor scaled by 2 along x: followed, the offset halved, in
    // the actor's own frame; a scale of 0 leaves the offset as it is.
    struct
    {
        float   scaleX, yaw;
        vector3 offset;
    } cases[] = {
        {2.0f, 0.0f, {1.5f, 0.0f, 2.5f}},
        {0.0f, 0.0f, {3.0f, 0.0f, 5.0f}},
        {1.0f, X_PI / 2, {-5.0f, 0.0f, 3.0f}}, // turned a quarter: world x is its -z
    };
    for (const auto& c : cases)
    {
        container->spawns.clear();
        // Set again for each row, as is the yaw, because the target is shared and keeps the values
        // of the row before.
        target.m_Scale.x = c.scaleX;
        target.SetRotations(0.0f, c.yaw, 0.0f);
        record.m_pHitActor = &target;
        stick->Apply(&particle);
        ASSERT_EQ(container->spawns.size(), 1u) << c.scaleX;
        const auto& s = container->spawns[0];
        EXPECT_EQ(s.follow, 1);
        EXPECT_EQ(s.actor, &target);
        ExpectNear(s.placement.GetTranslation(), c.offset, "offset " + std::to_string(c.scaleX));
    }

    // A particle off the surface is killed at once; an ended actor gets
    // nothing.
    target.m_Scale.x   = 1.0f;
    // Stays on for later spawns; the last step expects none, so it does no harm there.
    container->outside = true;
    stick->Apply(&particle);
    EXPECT_TRUE(container->Last()->m_Dying);
    // Emptied so that the check below sees the ended actor's spawns alone.
    container->spawns.clear();
    target.m_PrivateFlags |= CActor::PRIVATE_ENDED;
    stick->Apply(&particle);
    EXPECT_TRUE(container->spawns.empty());
    // Taken back because TearDown still works on the target. The cast makes the complement a
    // 32-bit unsigned mask.
    target.m_PrivateFlags &= ~u32(CActor::PRIVATE_ENDED);
}

TEST_F(ParticleEventTest, BouncingNeedsTheCollisionBeingHandled)
{
    auto bounce         = Make("_bpa", "*nm = 0.5 *tm = 0.25");
    particle.m_Velocity = vector3(4, -2, 0);
    // No collision is set yet, so the velocity must come through unchanged.
    bounce->Apply(&particle);
    ExpectNear(particle.m_Velocity, vector3(4, -2, 0), "no collision");
    CCollision floor{};
    floor.m_Contact.m_Normal  = vector3(0, 1, 0);
    world.m_pCurrentCollision = &floor;
    bounce->Apply(&particle);
    // The part along the normal is turned round and scaled: -2 becomes 2 x 0.5 = 1. The part along
    // the floor is just scaled: 4 x 0.25 = 1.
    ExpectNear(particle.m_Velocity, vector3(1, 1, 0), "bounced");
    // The floor collision is still set, so the actor form has one at hand and is simply expected
    // to return.
    bounce->Apply(nullptr, &source, &target); // the actor form does nothing
}
