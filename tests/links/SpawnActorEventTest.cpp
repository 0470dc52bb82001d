/*
 * Checks the spawn event from its keys to the finished actor: place, rotation, velocity, names,
 * and what happens when nothing can be spawned. SpawnLevel makes a plain actor for a type name and
 * records each request; the event does the rest. The Spawn helper applies a key string twice,
 * plain and compiled, and finds the result through the last-spawned record on the target. Tables
 * pair key strings with expected vectors, with source and target set up differently so that a
 * result shows whose frame was used. In the particle test actors are found by run-time name
 * instead.
 */
#include "links/events/SpawnActorEvent.h"

#include "EventTestSupport.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorRecords.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "support/PlacedParticle.h"

#include <cmath>

namespace
{
// Makes plain actors for any type name (or none for "missing.atr"), and
// records what it was asked.
class SpawnLevel : public CLevel
{
public:
    CActor* SpawnActor(const void* tracking, const char* type, const vector3& at, CActor* parent) override
    {
        // Recorded before the failure check, so a request that yields no actor counts too.
        asked.push_back(type);
        trackingIds.push_back(tracking);
        if (std::string(type) == "missing.atr")
            return nullptr;
        CActor* actor = new CActor;
        actor->SetPosition(at);
        // Not zero, so a case that expects zero rotation proves that the event overwrites what the
        // level set.
        actor->SetRotations(0.3f, 0.3f, 0.3f); // what its type file would say
        // The qualified call is needed: declaring SpawnActor in this class hides the base overload
        // that takes a ready-made actor.
        return CLevel::SpawnActor(actor, parent);
    }
    std::vector<std::string> asked;
    std::vector<const void*> trackingIds;
};

class SpawnTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        for (CActor* a : {(CActor*)&source, (CActor*)&target})
            a->m_pLevel = &world;
        source.SetDebugName("src");
        target.SetDebugName("tgt");
        target.SetPosition(10.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        target.SetActorTypeInfo(nullptr);
        source.SetActorTypeInfo(nullptr);
        EventTest::TearDown();
    }
    // The actor that one event spawns, read plain and compiled: the first.
    CActor* Spawn(const std::string& keys, CActor* from = nullptr)
    {
        // Both forms spawn into the same world. The plain form's actor is returned, and the
        // compiled one is compared with it for position alone; if the plain spawn failed, the
        // compiled result is returned in its place.
        CActor* first = nullptr;
        for (bool compiled : {false, true})
        {
            auto e = Make("_spa", "*act = \"crate.atr\" " + keys, compiled);
            e->Apply(nullptr, from ? from : &source, &target);
            // The event has put its actor into the target's record. It is read inside the loop
            // because the next spawn replaces it.
            CActor* spawned = CLastSpawnedActor::AddLastSpawnedActor(target)->m_Actor.get();
            if (!first)
                first = spawned;
            else if (spawned)
            {
                EXPECT_EQ(spawned->m_Position, first->m_Position) << keys << " compiled";
            }
        }
        return first;
    }

    CActorTypeInfo sourceType, targetType;
    SpawnLevel     world;
    CActor         source;
    RecordingActor target;
};
} // namespace

TEST_F(SpawnTest, AnglesAreReadInDegrees)
{
    auto  e     = Make("_spa", "*RotY = 90 *RotP = -45.5");
    auto& spawn = static_cast<CLinkEventToSpawnActor&>(*e);
    // The keys are converted as they are read, with no Apply needed: -45.5 times 0.0174533 gives
    // -0.7941248.
    EXPECT_NEAR(spawn.m_Angles.yaw, 1.5707963f, 1e-6f);
    EXPECT_NEAR(spawn.m_Angles.pitch, -0.7941248f, 1e-6f);
}

TEST_F(SpawnTest, Placement)
{
    // HPX is a position in this list, not a bone number: 0 picks the free point and 1 the one on
    // bone 3.
    sourceType.m_pHotPoints = new CHotPoints;
    sourceType.m_pHotPoints->Add(new CHotPoint(-1, vector3(0.0f, 1.0f, 0.0f)));
    sourceType.m_pHotPoints->Add(new CHotPoint(3, vector3(0.0f, 1.0f, 0.0f))); // on a bone, no geometry
    source.SetActorTypeInfo(&sourceType);
    source.SetScale(2.0f, 2.0f, 2.0f);
    source.SetRotations(0.0f, 3.14159265f, 0.0f);
    targetType.m_pHotPoints = new CHotPoints;
    CHotPoint* muzzle       = new CHotPoint(-1, vector3(0.0f, 0.0f, 1.0f));
    muzzle->m_Name          = "muzzle";
    targetType.m_pHotPoints->Add(muzzle);
    target.SetActorTypeInfo(&targetType);
    CCollision hit{};
    hit.m_Contact.m_Point = vector3(5.0f, 5.0f, 5.0f);
    struct Case
    {
        const char* keys;
        bool        collision;
        vector3     expected;
    };
    // Without pk the offset is added to the target's position: 10 + 1 gives 11. pk = 2 takes it as
    // a world position, and with F = 1 a current collision replaces even that, offsets included.
    // pk = 1 turns (1, 0, 0) by the source's half turn into (-1, 0, 0), unscaled, giving 9. The
    // source's hot point is scaled, so its height of 1 lifts the actor by 2.
    const Case cases[] = {
        {"", false, {10, 0, 0}},
        {"*xoff = 1 *yoff = 2 *zoff = 3", false, {11, 2, 3}},
        {"*pk = 2 *xoff = 1 *yoff = 2 *zoff = 3", false, {1, 2, 3}},
        {"*pk = 2 *xoff = 1 *yoff = 2 *zoff = 3 *F = 1", true, {5, 5, 5}},
        {"*pk = 2 *xoff = 1 *yoff = 2 *zoff = 3 *F = 1", false, {1, 2, 3}}, // no collision now
        {"*pk = 1 *xoff = 1", false, {9, 0, 0}},                            // turned by the source
        {"*pk = 7 *xoff = 1", false, {10, 0, 0}},
        {"*HPX = 0", false, {10, 2, 0}}, // the source's hot point offset, scaled
        {"*HPX = 1", false, {10, 0, 0}}, // a bone's hot point without geometry
        {"*HPX = 5", false, {10, 0, 0}}, // the source has no such hot point
        {"*hp = \"muzzle\"", false, {10, 0, 1}},
        {"*hp = \"barrel\"", false, {10, 0, 0}},
    };
    for (const Case& k : cases)
    {
        world.m_pCurrentCollision = k.collision ? &hit : nullptr;
        CActor* spawned           = Spawn(k.keys);
        ASSERT_NE(spawned, nullptr) << k.keys;
        ExpectNear(spawned->m_Position, k.expected, k.keys);
    }
    world.m_pCurrentCollision = nullptr;
}

TEST_F(SpawnTest, Rotation)
{
    source.SetRotations(0.1f, 0.2f, 0.3f);
    target.SetRotations(0.4f, 0.5f, 0.6f);
    // Orientation and rotation add up for rk = 3: yaw 0.5 + 1.0 gives the 1.5 expected below.
    target.SetOrientation(radian3(0.0f, 1.0f, 0.0f));
    targetType.m_pHotPoints = new CHotPoints;
    CHotPoint* eye          = new CHotPoint(-1, vector3(0.0f, 0.0f, 0.0f));
    eye->m_Name             = "eye";
    targetType.m_pHotPoints->Add(eye);
    target.SetActorTypeInfo(&targetType);
    const std::string angles = " *RotP = 10 *RotY = 20 *RotR = 30";
    const float       d      = 0.017453292f;
    struct Case
    {
        std::string keys;
        radian3     expected;
    };
    // Without rk the angles are added to the source's rotations; rk = 2 uses them alone, and rk =
    // 3 adds them to the target's. rk = 1 and the unknown kind 9 ignore them and give zero.
    const Case cases[] = {
        {angles, {0.1f + 10 * d, 0.2f + 20 * d, 0.3f + 30 * d}},
        {"*rk = 1" + angles, {0, 0, 0}},
        {"*rk = 2" + angles, {10 * d, 20 * d, 30 * d}},
        {"*rk = 3" + angles, {0.4f + 10 * d, 1.5f + 20 * d, 0.6f + 30 * d}},
        {"*rk = 4" + angles, {0, 0, 0}}, // without "hp" nothing
        {"*rk = 9" + angles, {0, 0, 0}},
    };
    for (const Case& k : cases)
    {
        CActor* spawned = Spawn(k.keys);
        ASSERT_NE(spawned, nullptr);
        radian3 r;
        spawned->GetRotations(&r);
        ExpectNear(vector3(r.pitch, r.yaw, r.roll), vector3(k.expected.pitch, k.expected.yaw, k.expected.roll), k.keys);
    }

    // Like a hot point of the target: its world angles without the scale.
    target.SetRotations(0.0f, 0.5f, 0.0f);
    target.SetOrientation(radian3(0.0f, 0.0f, 0.0f));
    // Unequal scales would distort the resulting angles if they were not taken out. The 10, 20 and
    // 30 degrees from the keys are absent from the result, so a hot point's angles stand alone.
    target.SetScale(2.0f, 3.0f, 4.0f);
    radian3 r;
    Spawn("*rk = 4 *hp = \"eye\"" + angles)->GetRotations(&r);
    ExpectNear(vector3(r.pitch, r.yaw, r.roll), vector3(0.0f, 0.5f, 0.0f), "hot point");
    // A zero scale component leaves its row as it is: no division by zero.
    target.SetScale(0.0f, 1.0f, 1.0f);
    Spawn("*rk = 4 *hp = \"eye\"")->GetRotations(&r);
    EXPECT_FALSE(std::isnan(r.pitch) || std::isnan(r.yaw) || std::isnan(r.roll));
    target.SetScale(1.0f, 1.0f, 1.0f);
    PrintCapture out;
    // A missing hot point falls back to the target's rotation plus the angles, as rk = 3 does.
    Spawn("*rk = 4 *hp = \"ear\"" + angles)->GetRotations(&r);
    EXPECT_EQ(out.Count("Spawn actor event could not find hot-point 'ear' on actor ''tgt''"), 2); // plain, compiled
    ExpectNear(vector3(r.pitch, r.yaw, r.roll), vector3(10 * d, 0.5f + 20 * d, 30 * d), "missing hot point");
}

TEST_F(SpawnTest, Velocity)
{
    source.SetRotations(0.0f, 3.14159265f, 0.0f);
    target.AddPhysics();
    target.m_pPhysics->m_Velocity = vector3(1.0f, 2.0f, 3.0f);
    const std::string v           = " *VX = 1 *VY = 1 *VZ = 1";
    struct Case
    {
        std::string keys;
        vector3     expected;
    };
    // vk = 3 multiplies per axis: (2, 0, -1) times (1, 2, 3) gives (2, 0, -3). The vk = 2 case
    // depends on order: the new actor must have its rotation before the velocity is turned by it,
    // so that 180 degrees makes 4 into -4.
    const Case cases[] = {
        {"*VX = 4 *VY = 5 *VZ = 6", {4, 5, 6}},
        {"*vk = 1 *VX = 4 *VY = 5 *VZ = 6", {-4, 5, -6}},    // turned by the source
        {"*vk = 2 *rk = 2 *RotY = 180 *VX = 4", {-4, 0, 0}}, // turned by the new actor
        {"*vk = 3" + v, {1, 2, 3}},                          // the target's velocity
        {"*vk = 3 *VX = 2 *VY = 0 *VZ = -1", {2, 0, -3}},
        {"*vk = 5" + v, {0, 0, 0}},
    };
    for (const Case& k : cases)
    {
        CActor* spawned = Spawn(k.keys);
        ASSERT_NE(spawned, nullptr);
        // SpawnLevel adds no physics, so the event must see to it, even for a zero velocity.
        ASSERT_NE(spawned->m_pPhysics, nullptr);
        ExpectNear(spawned->m_pPhysics->m_Velocity, k.expected, k.keys);
    }
    // In the target's frame, scaled, then turned by the new actor.
    target.SetRotations(0.0f, 3.14159265f, 0.0f);
    ExpectNear(Spawn("*vk = 4 *rk = 1" + v)->m_pPhysics->m_Velocity, vector3(-1, 2, -3), "target frame");
    ExpectNear(Spawn("*vk = 4 *rk = 2 *RotY = 180" + v)->m_pPhysics->m_Velocity, vector3(1, 2, 3), "turned back");
}

TEST_F(SpawnTest, NamesTellsTheTargetAndFailures)
{
    CActorTrackingId::AddTrackingId(target, &world);
    struct Case
    {
        const char* act;
        const char* debugName;
    };
    // The debug name drops a leading "$/Data/Types" but keeps the separator after it, whichever
    // slash it is; the plain name is used whole.
    const Case cases[] = {
        {"crate.atr", "<spawned>crate.atr"},
        {"$/Data/Types\\crate.atr", "<spawned>\\crate.atr"},
        {"$/Data/Types/crate.atr", "<spawned>/crate.atr"},
    };
    for (const Case& k : cases)
    {
        target.causes.clear();
        auto e = Make("_spa", std::string("*act = \"") + k.act + "\" *Name = \"Box\"");
        e->Apply(nullptr, &source, &target);
        CActor* spawned = CLastSpawnedActor::AddLastSpawnedActor(target)->m_Actor.get();
        ASSERT_NE(spawned, nullptr);
        EXPECT_EQ(spawned->m_DebugName, k.debugName);
        EXPECT_EQ(world.FindActor("Box"), spawned) << "the level knows its run-time name";
        EXPECT_EQ(world.trackingIds.back(), &world);
        ASSERT_FALSE(target.causes.empty());
        EXPECT_EQ(target.causes.back().cause, 40);
        EXPECT_EQ(Narrations(), std::vector<std::string>{std::string("Actor spawn: ") + k.act});
        // Spawned actors stay in the world, so the name is given up here; otherwise
        // FindActor("Box") could return this one in the next case.
        spawned->SetRunTimeName("");
    }

    // A failed spawn clears the last spawned actor.
    {
        PrintCapture out;
        // The record still holds the last case's actor at this point, so the null checked next
        // shows that it was overwritten.
        Make("_spa", "*act = \"missing.atr\"")->Apply(nullptr, &source, &target);
        EXPECT_EQ(CLastSpawnedActor::AddLastSpawnedActor(target)->m_Actor.get(), nullptr);
        EXPECT_EQ(out.Count("Could not spawn actor missing.atr"), 1);
    }
    // Placeholders and empty names spawn nothing.
    const size_t asked = world.asked.size();
    {
        PrintCapture out;
        Make("_spa", "*act = \"<enemy>\"")->Apply(nullptr, &source, &target);
        Make("_spa", "")->Apply(nullptr, &source, &target);
        EXPECT_EQ(out.Count("Actor placeholder not recognized: <enemy>"), 1);
    }
    EXPECT_EQ(world.asked.size(), asked);
}

TEST_F(SpawnTest, FromAParticle)
{
    // A physics particle: its velocity is its direction.
    CPartDef physics;
    physics.SetFlag(CPartDef::PDF_PHYSICS, true);
    PlacedParticle particle(&world);
    particle.m_pPartDef = &physics;
    particle.m_Position = vector3(1.0f, 2.0f, 3.0f);
    particle.m_Velocity = vector3(0.0f, 0.0f, 5.0f);
    particle.SetTrackingId(&particle);
    const size_t before = world.m_RunTimeNamed.size();
    Make("_spa", "*act = \"crate.atr\" *F = 2 *Name = \"Shard\" *yoff = 1")->Apply(&particle);
    ASSERT_EQ(world.m_RunTimeNamed.size(), before + 1);
    // No target is involved that could hold a last-spawned record, so the run-time name leads to
    // the actor.
    CActor* spawned = world.FindActor("Shard");
    ASSERT_NE(spawned, nullptr);
    ExpectNear(spawned->m_Position, vector3(1, 3, 3), "particle position");
    radian3 r;
    spawned->GetRotations(&r);
    ExpectNear(vector3(r.pitch, r.yaw, r.roll), vector3(0.0f, 3.1415927f, 0.0f), "facing back along its flight");
    EXPECT_EQ(world.trackingIds.back(), &particle);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Actor spawn(particle): crate.atr"});
    // Without a direction the rotation kind's angles stay.
    particle.m_Velocity = vector3(0.0f, 0.0f, 0.0f);
    Make("_spa", "*act = \"crate.atr\" *F = 2 *rk = 2 *RotY = 90 *Name = \"Still\"")->Apply(&particle);
    world.FindActor("Still")->GetRotations(&r);
    EXPECT_NEAR(r.yaw, 1.5707963f, 1e-5f);
    PrintCapture out;
    Make("_spa", "*act = \"missing.atr\"")->Apply(&particle);
    EXPECT_EQ(out.Count("Could not spawn actor missing.atr"), 1);
}
