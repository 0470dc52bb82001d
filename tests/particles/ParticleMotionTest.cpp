#include "ParticleLifeRig.h"
#include "particles/SpawnParticleVars.h"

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
