/*
 * Follows hot points from the text of an actor type to matrices in the world. The first two tests
 * read types from text and check each form that TypesFromText gives; the other two build a type by
 * hand, put it on actors and compare the results with points worked out on paper. Points are row
 * vectors, written to the left of the matrix, so the leftmost factor of a product acts first.
 * Comparisons of places allow a small tolerance, while what is read from text must match exactly.
 */
#include "actors/HotPoints.h"

#include "ActorAnimationSupport.h"
#include "ActorTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// The engine's sine and cosine are table approximations.
void ExpectNearPoint(const vector3& got, const vector3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}
} // namespace

// The named hot points come first and take indices 0 and 1. Each collision part with a bone then
// adds one more, so the first part gets 2 and the third gets 3. The second part has no bone and
// keeps -1.
TEST(HotPoints, ReadFromTheTypeThenOnePerBoneAttachedCollisionPart)
{
    TypesFromText types(R"(*HotPs = { *Rtd = 1
        *HotP = "Muzzle" { *Bone = 3 *Pos[3] = { 0.0, 1.0, 0.0 } *Ori[4] = { 0.0, 0.0, 1.0, 0.0 } }
        *HotP = "muzzle" { *Pos[3] = { 5.0, 0.0, 0.0 } } }
      *Cols[3] = { *Coll = { *Type = "S" *Bone = 4 *Pos[3] = { 0.0, 2.0, 0.0 } } *Coll = { *Type = "S" }
                   *Coll = { *Type = "S" *Bone = 7 } })");
    for (CActorTypeInfo* t : types.forms)
    {
        ASSERT_NE(t->m_pHotPoints, nullptr);
        const CHotPoints& h = *t->m_pHotPoints;
        EXPECT_EQ(h.m_Rtd, 1);
        ASSERT_EQ(h.Count(), 4);
        EXPECT_EQ(h[0].m_Bone, 3);
        EXPECT_EQ(h[0].m_Orientation, quaternion(0, 0, 1, 0));
        EXPECT_EQ(h[1].m_Bone, -1); // no "Bone": on the actor
        // Without "Ori" the orientation is the identity quaternion.
        EXPECT_EQ(h[1].m_Orientation, quaternion(0, 0, 0, 1));
        EXPECT_EQ(h[2].m_Bone, 4);
        EXPECT_EQ(h[2].m_Position, vector3(0, 2, 0));
        EXPECT_EQ(h[3].m_Bone, 7);
        EXPECT_EQ(t->m_CollisionParts[0].m_HotPoint, 2);
        EXPECT_EQ(t->m_CollisionParts[1].m_HotPoint, -1);
        EXPECT_EQ(t->m_CollisionParts[2].m_HotPoint, 3);
        // First match, any case; collision hot points have empty names.
        EXPECT_EQ(t->FindHotPointIndex("MUZZLE"), 0);
        EXPECT_EQ(t->FindHotPointIndex(""), 2);
        EXPECT_EQ(t->FindHotPointIndex("Hand"), -1);
        // The resources run parallel to the hot points, so one index serves both lists.
        ASSERT_EQ(t->m_HotPointResources.size(), 4u);
        EXPECT_EQ(t->m_HotPointResources[3].m_Bone, 7);

        CActor actor;
        t->SetupActor(&actor);
        FakeMesh* mesh = GiveMesh(actor, new FakeMesh(0, CMesh::TYPE_DYNAMIC));
        actor.CreateMeshHotPoints();
        // The mesh is given the type's own array, not a copy, so the type has to outlive the
        // mesh's use of it.
        EXPECT_EQ(mesh->m_pHotPoints, t->m_HotPointResources.data());
        EXPECT_EQ(mesh->m_HotPointCount, 4);
        EXPECT_EQ(mesh->m_HotPointRtd, 1);
    }
    // A type without hot points answers like one that lacks the name.
    CActorTypeInfo none;
    EXPECT_EQ(none.FindHotPointIndex("Muzzle"), -1);
}

// Indices reach GetHotPoint as a signed char with -1 for none, which leaves 0 to 126 for 127
// points. Of the 130 written here, p127 to p129 are dropped.
TEST(HotPoints, NoMoreThan127AreKept)
{
    std::string text = "*HotPs = {";
    for (int i = 0; i < 130; ++i)
        text += " *HotP = \"p" + std::to_string(i) + "\" { *Bone = 1 }";
    // The collision part is read after the list is full, so it gets -1 in spite of its bone. The
    // mesh name follows to show that reading goes on past the dropped entries.
    text += " } *Cols[1] = { *Coll = { *Type = \"S\" *Bone = 2 } } *Actor_Mesh = \"after.geo\"";
    PrintCapture  printed;
    TypesFromText types(text);
    for (CActorTypeInfo* t : types.forms)
    {
        EXPECT_EQ(t->m_pHotPoints->Count(), 127);
        EXPECT_EQ(t->FindHotPointIndex("p126"), 126);
        EXPECT_EQ(t->FindHotPointIndex("p127"), -1);
        EXPECT_EQ(t->m_CollisionParts[0].m_HotPoint, -1);
        EXPECT_STREQ(t->m_MeshFileName.c_str(), "after.geo");
    }
    EXPECT_EQ(printed.Count("More than 127 hot points"), 4);
}

TEST(HotPoints, WorldMatricesByHand)
{
    CActorTypeInfo type;
    type.m_pHotPoints = new CHotPoints;
    type.m_pHotPoints->Add(new CHotPoint(-1, vector3(0, 1, 0)));
    type.m_pHotPoints->Add(new CHotPoint(-1, vector3(1, 0, 0)));
    CHotPoint* turned = new CHotPoint(-1, vector3(0, 0, 0));
    // A half turn about Z.
    turned->m_Orientation = quaternion(0, 0, 1, 0);
    type.m_pHotPoints->Add(turned);

    // The first row adds the offset (0, 1, 0) to the position (1, 2, 3). In the second the scale
    // doubles the offset first, so y is 2 + 2 = 4. In the third a quarter turn about Y takes (1,
    // 0, 0) to (0, 0, -1).
    struct Case
    {
        const char* what;
        vector3     position, scale;
        radian3     rotation;
        int         index;
        vector3     want;
    } cases[] = {
        {"moved", {1, 2, 3}, {1, 1, 1}, {0, 0, 0}, 0, {1, 3, 3}},
        {"scaled", {1, 2, 3}, {2, 2, 2}, {0, 0, 0}, 0, {1, 4, 3}},
        {"quarter turn about Y", {0, 0, 0}, {1, 1, 1}, {0, X_PI / 2, 0}, 1, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CActor actor;
        actor.SetActorTypeInfo(&type);
        actor.SetPosition(c.position);
        actor.SetScale(c.scale);
        actor.SetRotations(c.rotation);
        matrix4 m;
        actor.GetHotPoint((signed char)c.index, m);
        ExpectNearPoint(m.GetTranslation(), c.want);
    }

    // The hot point's own rotation comes first, the actor's after it.
    CActor actor;
    actor.SetActorTypeInfo(&type);
    actor.SetRotations(0, X_PI / 2, 0);
    matrix4 m;
    actor.GetHotPoint(2, m);
    // The half turn about Z takes x to -x, and the actor's quarter turn takes that to +z. In the
    // other order x would go to -z, which the half turn leaves alone, so the sign tells the two
    // orders apart.
    ExpectNearPoint(vector3(1, 0, 0) * m, vector3(0, 0, 1));
    actor.GetCollisionHotPoint(2, m); // the orientation is not used
    ExpectNearPoint(vector3(1, 0, 0) * m, vector3(0, 0, -1));

    // A child's hot point follows its parent.
    CActor  parent;
    CActor* child = new CActor;
    parent.AddChild(child);
    child->SetActorTypeInfo(&type);
    child->SetPosition(1, 0, 0);
    parent.SetPosition(10, 0, 0);
    parent.SetRotations(0, X_PI / 2, 0);
    // The point lies at (1, 1, 0) in the parent's space: the child's place plus the offset. The
    // parent's quarter turn makes that (0, 1, -1), and its position adds 10 to x.
    child->GetHotPoint(0, m);
    ExpectNearPoint(m.GetTranslation(), vector3(10, 1, -1));
    child->SetActorTypeInfo(nullptr);
}

TEST(HotPoints, BoneHotPointsOfASkinnedMesh)
{
    CActorTypeInfo type;
    type.m_pHotPoints = new CHotPoints;
    type.m_pHotPoints->Add(new CHotPoint(2, vector3(0, 5, 0)));
    CActor actor;
    actor.SetActorTypeInfo(&type);
    actor.SetPosition(1, 2, 3);
    actor.SetScale(2, 2, 2);
    // The offset is scaled with the actor: 0.5 times 2 lifts the result by 1. The bone's (0, 0, 1)
    // becomes 2 along z in the same way.
    actor.m_RenderOffset  = 0.5f;
    FakeMesh* mesh        = GiveMesh(actor, new FakeMesh(0, CMesh::TYPE_DYNAMIC));
    mesh->m_BonePositions = {vector3(0, 0, 1)};

    matrix4 m;
    actor.GetHotPoint(0, m);
    // The bone's place through the actor, lifted by the ground offset.
    ExpectNearPoint(m.GetTranslation(), vector3(1, 2 + 1, 3 + 2));

    // In each row the mesh's bone is passed over and the hot point's own (0, 5, 0) is used as if
    // it sat on the actor; scaled by 2 it gives the 10 added to y.
    struct Case
    {
        const char* what;
        u32         settings;
        s32         meshType;
    } fallbacks[] = {
        {"hidden", CActor::PUBLIC_HIDDEN, CMesh::TYPE_DYNAMIC},
        {"never updated", CActor::PUBLIC_NEVER_UPDATES, CMesh::TYPE_DYNAMIC},
        {"not skinned", 0, CMesh::TYPE_STATIC},
    };
    for (const Case& c : fallbacks)
    {
        SCOPED_TRACE(c.what);
        // Both fields are written in each row, so no condition carries over from the row before.
        actor.m_PublicSettings = c.settings;
        mesh->m_Type           = c.meshType;
        actor.GetHotPoint(0, m);
        // Relative to the actor's origin, without the ground offset.
        ExpectNearPoint(m.GetTranslation(), vector3(1, 2 + 10, 3));
    }
}
