#include "ParticleLifeRig.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "particles/Emit.h"
#include "particles/SpawnParticleVars.h"

#include <memory>

TEST(ParticleMotion, FollowingAnActorGivesItsPositionOrItsMatrixAndNothingOnceItIsGone)
{
    PhysicsWorld world;
    CActor*      actor = world.AddBox(vector3(3.0f, 4.0f, 5.0f), vector3(1.0f, 1.0f, 1.0f));
    actor->SetRotations(radian3(0.0f, 1.0f, 0.0f));
    CSpawnParticleVars vars;
    vars.m_Spawner  = actor;
    vars.m_HotPoint = -1;

    struct Row
    {
        int positionOnly, answer;
    };
    for (const Row& row : {Row{1, 0}, Row{0, 1}})
    {
        vars.m_IgnoreActorRotation = row.positionOnly;
        vector3 position(0.0f, 0.0f, 0.0f);
        matrix4 matrix;
        matrix.Zero();
        EXPECT_EQ(ParticleFollow(&vars, position, matrix), row.answer);
        if (row.answer)
            EXPECT_EQ(matrix, actor->ObjectToWorld()) << "turns with the actor";
        else
            EXPECT_EQ(position, vector3(3.0f, 4.0f, 5.0f)) << "the position alone";
    }

    CActor* gone   = new CActor;
    vars.m_Spawner = gone;
    delete gone;
    vector3 position(7.0f, 7.0f, 7.0f);
    matrix4 matrix;
    matrix.Identity();
    EXPECT_EQ(ParticleFollow(&vars, position, matrix), 0);
    EXPECT_EQ(position, vector3(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(matrix.GetTranslation(), vector3(0.0f, 0.0f, 0.0f));
}

// Hot point indices come from data: one the actor's type does not have
// follows the actor itself, as the spawn places it.
TEST(ParticleMotion, AHotPointTheActorDoesNotHaveFollowsTheActorItself)
{
    CActorTypeInfo type;
    type.m_pHotPoints = new CHotPoints;
    type.m_pHotPoints->Add(new CHotPoint(-1, vector3(0.0f, 2.0f, 0.0f)));
    CActorTypeInfo none;
    struct Row
    {
        const CActorTypeInfo* type;
        signed char           hotPoint;
    };
    for (const Row& row : {Row{nullptr, 0}, Row{&none, 0}, Row{&type, 1}, Row{&type, 127}, Row{&type, -2}})
    {
        SCOPED_TRACE(int(row.hotPoint));
        CActor actor;
        actor.SetActorTypeInfo(row.type);
        actor.SetPosition(vector3(3.0f, 4.0f, 5.0f));
        actor.SetRotations(radian3(0.0f, 1.0f, 0.0f));
        CSpawnParticleVars vars;
        vars.m_Spawner  = &actor;
        vars.m_HotPoint = row.hotPoint;
        vector3 position(0.0f, 0.0f, 0.0f);
        matrix4 matrix;
        EXPECT_EQ(ParticleFollow(&vars, position, matrix), 1);
        EXPECT_EQ(matrix, actor.ObjectToWorld());
        vars.m_IgnoreActorRotation = 1;
        EXPECT_EQ(ParticleFollow(&vars, position, matrix), 0);
        EXPECT_EQ(position, vector3(3.0f, 4.0f, 5.0f));
        actor.SetActorTypeInfo(nullptr);
    }
}

namespace
{
void ExpectNearPoint(const vector3& a, const vector3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// A root emitter spawned for an actor with follow settings, at an offset
// from it.
CEmit* SpawnFollower(ParticleLifeRig& rig, CPartDef& def, CActor* actor, int positionOnly, const vector3& offset,
                     signed char hotPoint = -1)
{
    CSpawnParticle r;
    r.Clear(rig.system.m_Time);
    r.m_pPartDef                   = &def;
    r.m_pSystem                    = &rig.system;
    r.m_AdvanceAtSpawn             = 0;
    r.m_HasMatrix                  = 1;
    r.m_Matrix                     = ParticleLifeRig::At(offset);
    r.m_Vars.m_Follow              = 1;
    r.m_Vars.m_IgnoreActorRotation = positionOnly;
    r.m_Vars.m_Spawner             = actor;
    r.m_Vars.m_HotPoint            = hotPoint;
    CParticle* p                   = rig.system.Spawn(r);
    return p && p->IsEmitter() ? static_cast<CEmit*>(p) : nullptr;
}
// An actor of no level, placed and turned.
CActor* Standing(const vector3& at, float yaw)
{
    CActor* actor = new CActor;
    actor->SetPosition(at);
    actor->SetRotations(0.0f, yaw, 0.0f);
    return actor;
}
} // namespace

// An emitter spawned with follow settings moves with its actor every frame:
// the actor's whole matrix, or only its position. Once the actor is gone it
// stays where its last frame put it.
TEST(ParticleMotion, AnEmitterFollowsItsActorAndStaysWhereItWasWhenTheActorGoes)
{
    for (int positionOnly : {0, 1})
    {
        ParticleLifeRig rig;
        CPartDef&       def   = rig.Def("follower");
        CActor*         actor = Standing(vector3(3.0f, 0.0f, 0.0f), X_PI / 2.0f);
        const vector3   offset(1.0f, 2.0f, 0.0f);
        CEmit*          e = SpawnFollower(rig, def, actor, positionOnly, offset);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->m_Flags & CParticle::PF_FOLLOW_ACTOR);
        auto expected = [&]()
        { return positionOnly ? offset + actor->m_Position : actor->ObjectToWorld().TransformPoint(offset); };
        rig.Step(*e, 0.1f);
        ExpectNearPoint(e->m_Position, expected(), "placed on the actor");
        actor->SetPosition(vector3(-2.0f, 1.0f, 4.0f));
        rig.Step(*e, 0.1f);
        ExpectNearPoint(e->m_Position, expected(), "moved with it");
        const vector3 last = e->m_Position;

        delete actor;
        rig.Step(*e, 0.1f);
        ExpectNearPoint(e->m_Position, last, "left where it was");
        EXPECT_FALSE(e->m_Flags & CParticle::PF_FOLLOW_ACTOR);
        rig.Step(*e, 0.1f);
        ExpectNearPoint(e->m_Position, last, "and stays");
    }
}

// A physics emitter whose actor goes carries on from its place with its
// velocity turned into the world as the actor last held it.
TEST(ParticleMotion, APhysicsFollowerCarriesOnSmoothlyWhenItsActorGoes)
{
    ParticleLifeRig rig;
    CPartDef&       def = rig.Def("drifter");
    def.SetFlag(CPartDef::PDF_PHYSICS, true);
    def.m_Velocity = vector3(1.0f, 0.0f, 0.0f);
    CActor* actor  = Standing(vector3(3.0f, 0.0f, 0.0f), X_PI / 2.0f);
    CEmit*  e      = SpawnFollower(rig, def, actor, 0, vector3(0.0f, 1.0f, 0.0f));
    ASSERT_NE(e, nullptr);
    rig.GiveSpawnValues(*e, def);
    for (int i = 0; i < 3; ++i)
        rig.Step(*e, 0.1f);
    const vector3 before = e->m_Position;
    rig.Step(*e, 0.1f);
    const vector3 step = e->m_Position - before;
    EXPECT_NEAR(step.Length(), 0.1f, 1e-3f);

    delete actor;
    const vector3 at = e->m_Position;
    rig.Step(*e, 0.1f);
    ExpectNearPoint(e->m_Position - at, step, "the same step in the world");
}

// Let go by its actor (a released effect), an emitter stops following and
// stays where the actor last put it; let go before its first advance, where
// the actor stood at its birth.
TEST(ParticleMotion, AnEmitterLetGoOfStaysWhereTheActorLastPutIt)
{
    ParticleLifeRig         rig;
    CPartDef&               def = rig.Def("released");
    std::unique_ptr<CActor> actor(Standing(vector3(3.0f, 0.0f, 0.0f), 0.0f));
    CEmit*                  early = SpawnFollower(rig, def, actor.get(), 1, vector3(0.0f, 1.0f, 0.0f));
    CEmit*                  late  = SpawnFollower(rig, def, actor.get(), 1, vector3(0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(early && late);
    // What the actor does when it lets an emitter go.
    auto letGo = [](CEmit& e) { e.m_Flags &= ~u32(CEmit::FLAG_FOLLOWING); };
    letGo(*early);
    rig.Step(*late, 0.1f);
    actor->SetPosition(vector3(8.0f, 0.0f, 0.0f));
    rig.Step(*late, 0.1f);
    letGo(*late);
    actor->SetPosition(vector3(-8.0f, 0.0f, 0.0f));
    for (int i = 0; i < 2; ++i)
    {
        rig.Step(*late, 0.1f);
        early->Advance();
    }
    ExpectNearPoint(early->m_Position, vector3(3.0f, 1.0f, 0.0f), "where the actor stood at its birth");
    ExpectNearPoint(late->m_Position, vector3(8.0f, 1.0f, 0.0f), "where the actor last put it");
}

// Following hot point 1 of a turned actor: in matrix mode the emitter moves
// and turns with the hot point (its own turn first, the actor's after); in
// position mode it moves with it and keeps its own axes. Once the actor is
// gone it keeps the place and the axes its last frame gave it.
TEST(ParticleMotion, AnEmitterFollowsAHotPointAndKeepsItsLastFrameWhenTheActorGoes)
{
    CActorTypeInfo type;
    type.m_pHotPoints = new CHotPoints;
    type.m_pHotPoints->Add(new CHotPoint(-1, vector3(0.0f, 9.0f, 0.0f)));
    CHotPoint* hand     = new CHotPoint(-1, vector3(0.0f, 2.0f, 1.0f));
    hand->m_Orientation = quaternion(0.0f, 0.0f, 1.0f, 0.0f); // a half turn about Z
    type.m_pHotPoints->Add(hand);

    struct Row
    {
        int     positionOnly;
        vector3 first, firstAxis, moved, movedAxis; // place and X axis
    };
    const Row rows[] = {
        {0, {4.0f, 2.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {-3.0f, 3.0f, 5.0f}, {-1.0f, 0.0f, 0.0f}},
        {1, {5.0f, 2.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {-1.0f, 3.0f, 5.0f}, {1.0f, 0.0f, 0.0f}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.positionOnly ? "position" : "matrix");
        ParticleLifeRig rig;
        CPartDef&       def   = rig.Def("held");
        CActor*         actor = Standing(vector3(3.0f, 0.0f, 0.0f), X_PI / 2.0f);
        actor->SetActorTypeInfo(&type);
        CEmit* e = SpawnFollower(rig, def, actor, row.positionOnly, vector3(1.0f, 0.0f, 0.0f), 1);
        ASSERT_NE(e, nullptr);
        auto axis = [&]() { return e->m_Matrix.TransformDirection(vector3(1.0f, 0.0f, 0.0f)); };

        rig.Step(*e, 0.1f);
        ExpectNearPoint(e->m_Position, row.first, "on the hot point");
        ExpectNearPoint(axis(), row.firstAxis, "axes at birth");
        actor->SetPosition(vector3(-2.0f, 1.0f, 4.0f));
        actor->SetRotations(0.0f, 0.0f, 0.0f);
        rig.Step(*e, 0.1f);
        ExpectNearPoint(e->m_Position, row.moved, "moved with it");
        ExpectNearPoint(axis(), row.movedAxis, "turned with it, or not");

        delete actor;
        for (int i = 0; i < 2; ++i)
        {
            rig.Step(*e, 0.1f);
            ExpectNearPoint(e->m_Position, row.moved, "left where it was");
            ExpectNearPoint(axis(), row.movedAxis, "with its last axes");
        }
        EXPECT_FALSE(e->m_Flags & CParticle::PF_FOLLOW_ACTOR);
    }
}
