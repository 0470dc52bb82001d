/*
 * Checks how an actor starts out, is counted, is typed and is destroyed, and how safe_ptr follows
 * it through all of that. An actor is also the anchor of a ring of links that its safe pointers
 * join, so deleting the actor can reach them and set them to null. Parents own their children,
 * which is why the children here come from new and are not deleted after their parent. The
 * live-actor count is static and outlasts a single test, so tests compare it with a value read at
 * their start.
 */
#include "ActorTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// This class and COtherActor are siblings: both records point to CActor's record and neither
// points to the other, which gives the type test a case that must fail.
class CDerivedActor : public CActor
{
public:
    // The address of this record identifies the class, so each class needs its own static object
    // and an override returning it.
    static const dynamic_cast_info_type m_dynamic_cast_info;
    const dynamic_cast_info_type*       dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
const CActor::dynamic_cast_info_type CDerivedActor::m_dynamic_cast_info = {&CActor::m_dynamic_cast_info};

class COtherActor : public CActor
{
public:
    static const dynamic_cast_info_type m_dynamic_cast_info;
    const dynamic_cast_info_type*       dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
const CActor::dynamic_cast_info_type COtherActor::m_dynamic_cast_info = {&CActor::m_dynamic_cast_info};
} // namespace

TEST(ActorObject, DefaultsAfterConstruction)
{
    CActor a;
    // 0x1E is binary 11110: bits 1 to 4 start set and bit 0 starts clear.
    EXPECT_EQ(a.m_DirtyFlags, 0x1E);
    EXPECT_EQ(a.m_TransformKind, 16);
    EXPECT_EQ(a.m_ParticlesSuppressed, 1);
    EXPECT_FLOAT_EQ(a.m_UpdateInterval, 0.01666f);
    EXPECT_EQ(a.m_Scale, vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(a.m_Rotation.m_UsesQuaternion, 0u);
    EXPECT_TRUE(a.IsRingEmpty());
    for (CActorBehaviour* head : a.m_Behaviours)
        EXPECT_EQ(head, nullptr);
    EXPECT_EQ(a.Root(), &a);
    EXPECT_EQ(a.RootOwner(), &a);
}

TEST(ActorObject, CountsLiveActorsAndPeak)
{
    int current = CActor::m_TotalCount.m_Current;
    {
        CActor a, b;
        EXPECT_EQ(CActor::m_TotalCount.m_Current, current + 2);
        // The peak is only bounded from below, because actors made earlier in the same run may
        // have pushed it higher.
        EXPECT_GE(CActor::m_TotalCount.m_Peak, current + 2);
    }
    EXPECT_EQ(CActor::m_TotalCount.m_Current, current);
    CActor* made = CActor::Make();
    ASSERT_NE(made, nullptr);
    delete made;
}

TEST(ActorObject, RunTimeTypeTestWalksTheBaseChain)
{
    CDerivedActor d;
    CActor&       asBase = d;
    // The first argument is the type asked for and the second is where the walk towards the base
    // starts.
    EXPECT_TRUE(CActor::dynamic_cast_type_is_in_hierarchy(&CActor::m_dynamic_cast_info, asBase.dynamic_cast_info()));
    EXPECT_TRUE(
        CActor::dynamic_cast_type_is_in_hierarchy(&CDerivedActor::m_dynamic_cast_info, asBase.dynamic_cast_info()));
    EXPECT_FALSE(
        CActor::dynamic_cast_type_is_in_hierarchy(&COtherActor::m_dynamic_cast_info, asBase.dynamic_cast_info()));
    // The walk only goes up, so a plain CActor never reaches the derived record.
    EXPECT_FALSE(
        CActor::dynamic_cast_type_is_in_hierarchy(&CDerivedActor::m_dynamic_cast_info, CActor().dynamic_cast_info()));
    EXPECT_FALSE(CActor::dynamic_cast_type_is_in_hierarchy(&CActor::m_dynamic_cast_info, nullptr));
}

// A copy goes in right behind the actor, so the ring reads a, copy, first and back to a. The casts
// are needed because the links are a base part of CActor and of safe_ptr, and addresses must be
// compared as that type.
TEST(SafePtr, CopyIsLinkedDirectlyAfterTheAnchor)
{
    CActor*          a = new CActor;
    safe_ptr<CActor> first(a);
    safe_ptr<CActor> copy(first);
    EXPECT_EQ(static_cast<safe_ptr_links*>(a)->m_pNext, static_cast<safe_ptr_links*>(&copy));
    EXPECT_EQ(copy.m_pNext, static_cast<safe_ptr_links*>(&first));
    EXPECT_EQ(first.m_pNext, static_cast<safe_ptr_links*>(a));
    delete a;
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    // Destroying, copying and re-pointing dead pointers touches no ring.
    CActor           b;
    safe_ptr<CActor> again(copy);
    EXPECT_EQ(again.get(), nullptr);
    // A pointer whose actor has died can be used again: assigning it joins the ring of b.
    copy = &b;
    EXPECT_EQ(copy.get(), &b);
    first = nullptr;
    copy  = nullptr;
    EXPECT_TRUE(b.IsRingEmpty());
}

// Three actors, several pointers each (some copies, some re-pointed between
// actors), destroyed in every order: each pointer reads its actor while it
// lives and null after; pointers released early leave the rings consistent.
TEST(SafePtr, RingSurvivesDestructionInAnyOrder)
{
    // next_permutation stops after the last sorted order, so starting from 0, 1, 2 is what makes
    // all six orders run.
    int order[3] = {0, 1, 2};
    do
    {
        CActor*                        actors[3] = {new CActor, new CActor, new CActor};
        std::vector<safe_ptr<CActor>*> ptrs;
        std::vector<int>               target;
        for (int i = 0; i < 3; i++)
            for (int k = 0; k < 3; k++)
            {
                // Pointer k of actor i sits at index i * 3 + k. The third of each group is copied
                // from the second, so both ways of joining a ring are covered.
                ptrs.push_back(k == 2 ? new safe_ptr<CActor>(*ptrs.back()) : new safe_ptr<CActor>(actors[i]));
                target.push_back(i);
            }
        // Move one pointer of each actor to the next actor, drop one early.
        for (int i = 0; i < 3; i++)
        {
            *ptrs[i * 3]  = actors[(i + 1) % 3];
            // Indices 0, 3 and 6 now follow actors 1, 2 and 0.
            target[i * 3] = (i + 1) % 3;
        }
        // Index 4 is the pointer that index 5 was copied from, so the copy must manage without its
        // source. The null slot makes the later loops skip it.
        delete ptrs[4];
        ptrs[4] = nullptr;

        bool dead[3] = {false, false, false};
        for (int step = 0; step < 3; step++)
        {
            delete actors[order[step]];
            dead[order[step]] = true;
            for (size_t p = 0; p < ptrs.size(); p++)
            {
                if (!ptrs[p])
                    continue;
                EXPECT_EQ(ptrs[p]->get(), dead[target[p]] ? nullptr : actors[target[p]]);
            }
            // Release one of the remaining pointers between destructions.
            for (size_t p = 0; p < ptrs.size(); p++)
                if (ptrs[p] && p % 3 == size_t(step))
                {
                    // The break limits this to one release per step: index 0, then 1, then 2.
                    // Whether its actor is still alive depends on the order being tried.
                    delete ptrs[p];
                    ptrs[p] = nullptr;
                    break;
                }
        }
        for (safe_ptr<CActor>* p : ptrs)
        {
            if (p)
            {
                EXPECT_EQ(p->get(), nullptr);
            }
            delete p;
        }
    } while (std::next_permutation(order, order + 3));
}

TEST(SafePtr, ReleasedPointersEmptyTheRing)
{
    CActor a;
    {
        safe_ptr<CActor> p(&a), q(&a), r(q);
        // p and r still hold the actor, so one pointer leaving must not empty the ring.
        q = nullptr;
        EXPECT_FALSE(a.IsRingEmpty());
    }
    EXPECT_TRUE(a.IsRingEmpty());
}

TEST(ActorObject, ParentDestroysItsChildrenAndTheirPointersReadNull)
{
    int     before = CActor::m_TotalCount.m_Current;
    CActor* parent = new CActor;
    CActor* child1 = new CActor;
    CActor* child2 = new CActor;
    CActor* grand  = new CActor;
    parent->AddChild(child1);
    parent->AddChild(child2);
    child2->AddChild(grand);
    safe_ptr<CActor> p(parent), c1(child1), c2(child2), g(grand);
    EXPECT_EQ(grand->Root(), parent);

    delete parent;
    EXPECT_EQ(p.get(), nullptr);
    EXPECT_EQ(c1.get(), nullptr);
    EXPECT_EQ(c2.get(), nullptr);
    EXPECT_EQ(g.get(), nullptr);
    // A matching count shows that all four actors were destroyed, including the grandchild two
    // levels down.
    EXPECT_EQ(CActor::m_TotalCount.m_Current, before);
}

TEST(ActorObject, DestroyingAChildLeavesTheParentConsistent)
{
    CActor  parent;
    CActor* a = new CActor;
    CActor* b = new CActor;
    CActor* c = new CActor;
    for (CActor* x : {a, b, c})
        parent.AddChild(x);
    EXPECT_EQ(parent.ChildIndex(c), 2);

    // Deleted on its own, a child unlinks itself from its parent.
    delete b;
    EXPECT_EQ(parent.ChildCount(), 2u);
    // Removing b closes the gap and keeps the order: c moves from index 2 to 1, and index 2 then
    // reads null.
    EXPECT_EQ(parent.GetChild(0), a);
    EXPECT_EQ(parent.GetChild(1), c);
    EXPECT_EQ(parent.GetChild(2), nullptr);
    CActor stranger;
    EXPECT_EQ(parent.ChildIndex(&stranger), -1);
    EXPECT_EQ(c->Parent(), &parent);
}

TEST(ActorObject, PlaceholderNamesAreRefused)
{
    PrintCapture capture;
    CActor       a;
    EXPECT_STREQ(a.ChooseActorTypeName("Crate"), "Crate");
    // A name in angle brackets gives null and prints a message that differs for actors and
    // particles.
    EXPECT_EQ(a.ChooseActorTypeName("<Crate>"), nullptr);
    EXPECT_EQ(a.ChooseParticleName("<Smoke>"), nullptr);
    EXPECT_EQ(capture.Count("Actor placeholder not recognized: <Crate>"), 1);
    EXPECT_EQ(capture.Count("Particle placeholder not recognized: <Smoke>"), 1);
}
