#include "ActorAnimationSupport.h"
#include "ActorTestSupport.h"
#include "actors/behaviours/ActorUpdateGeometryBehaviour.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
int GeometryBehaviours(const CActor& a)
{
    int n = 0;
    for (CActorBehaviour* b = a.m_Behaviours[CActorBehaviour::KIND_UPDATED]; b; b = b->Next())
        n += b->Id() == CActorUpdateGeometryBehaviour::m_Id;
    return n;
}

// A mesh whose every step moves its root one unit forward and turns it a
// quarter turn about the vertical axis.
class RootMotionMesh : public FakeMesh
{
public:
    void GetRelativeRootTranslate(vector3& t) const override { t.Set(0.0f, 0.0f, -1.0f); }
    void GetRelativeRootRotate(quaternion& q) const override { q.SetAxisAngle(vector3(0.0f, 1.0f, 0.0f), X_PI / 2); }
};
} // namespace

TEST(GeometryUpdate, InstallingAGeometryAddsTheBehaviourThatAdvancesIt)
{
    CActor     a;
    CGeometry* first = new CGeometry(&a, "one.geo", nullptr, 1);
    FakeMesh*  mesh1 = new FakeMesh;
    first->ReplaceMesh(mesh1);
    a.SetGeometry(first);
    EXPECT_EQ(a.m_pGeometry, first);
    EXPECT_EQ(GeometryBehaviours(a), 1);
    a.SetGeometry(first); // the same geometry: nothing changes
    EXPECT_EQ(GeometryBehaviours(a), 1);

    a.Setup();
    a.Begin();
    a.Update(0.25f);
    EXPECT_FLOAT_EQ(mesh1->m_Time, 0.25f);

    // A second geometry replaces the first and is advanced once a frame.
    CGeometry* second = new CGeometry(&a, "two.geo", nullptr, 1);
    FakeMesh*  mesh2  = new FakeMesh;
    second->ReplaceMesh(mesh2);
    a.SetGeometry(second);
    EXPECT_EQ(GeometryBehaviours(a), 1);
    a.Update(0.25f);
    EXPECT_FLOAT_EQ(mesh2->m_Time, 0.25f);

    a.SetGeometry(nullptr); // deleted; the behaviour stays and does nothing
    EXPECT_EQ(a.m_pGeometry, nullptr);
    EXPECT_EQ(GeometryBehaviours(a), 1);
    a.Update(0.25f);
}

TEST(GeometryUpdate, TheEndOfAnAnimationIsReportedOnceUntilCleared)
{
    CActor                   a;
    std::vector<CauseRecord> causes;
    RecordCauses(a, causes, {14});
    FakeMesh* mesh = GiveMesh(a, new FakeMesh);
    a.Setup();
    a.Begin();
    a.Update(0.1f);
    EXPECT_TRUE(causes.empty());
    mesh->m_Ended = true;
    a.Update(0.1f);
    a.Update(0.1f);
    EXPECT_EQ(causes.size(), 1u);
    a.m_AnimationFinished = 0; // as a new animation request does
    a.Update(0.1f);
    EXPECT_EQ(causes.size(), 2u);
}

TEST(GeometryUpdate, RootMotionMovesAndTurnsTheActor)
{
    CActor a;
    GiveMesh(a, new RootMotionMesh);
    a.SetRotations(0.0f, X_PI / 2, 0.0f);
    a.Setup();
    a.Begin();
    a.m_StateFlags |= CActor::STATE_ROOT_TRANSLATES | CActor::STATE_ROOT_ROTATES;
    CActorUpdateGeometryBehaviour* b = static_cast<CActorUpdateGeometryBehaviour*>(
        a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorUpdateGeometryBehaviour::m_Id));
    b->Update(a, 0.1f);
    // Forward of an actor turned a quarter to its left is world -x.
    EXPECT_NEAR(a.m_Movement.x, -1.0f, 1e-3f);
    EXPECT_NEAR(a.m_Movement.z, 0.0f, 1e-3f);
    ASSERT_EQ(a.m_Rotation.m_UsesQuaternion, 1u);
    radian3 r;
    a.GetRotations(&r);
    EXPECT_NEAR(std::fabs(x_ModAngle2(r.yaw)), X_PI, 1e-3f); // a half turn

    // Without the root bits the mesh's motion is not taken.
    a.m_StateFlags &= u16(~(CActor::STATE_ROOT_TRANSLATES | CActor::STATE_ROOT_ROTATES));
    b->Update(a, 0.1f);
    EXPECT_NEAR(a.m_Movement.x, -1.0f, 1e-3f);
}
