/*
 * Drives the render order manager by hand and checks its links after adds, removals, growth and
 * sorting. Depending on the draw order passed in, a particle goes into a list chosen by texture
 * index, into the single inline list, or into a node of the depth-sorted list. Lists in use are
 * chained per draw order by ascending key. The rig owns the definitions, the particles and the
 * manager, and its helpers flatten the linked structures into vectors, checking tails or back
 * pointers as they walk.
 */
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleRenderOrderManager.h"

#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
using Manager = CParticleRenderOrderManager;

// A manager set up as the particle system sets it, with definitions and
// particles made on demand.
struct OrderRig
{
    OrderRig()
    {
        // Order 1 goes through the sorted nodes and order 3 through the inline list. The tests use
        // 0 and 2 as orders served by the texture lists, whose array has to be sized before the
        // first add.
        manager.m_SortedOrder = 1;
        manager.m_InlineOrder = 3;
        manager.Resize(500);
    }
    // For a texture list, firstTexture must equal the index the test passes to AddParticle:
    // RemoveParticle gets no index and has to find the list from the particle.
    CPartDef* Def(int firstTexture, float key, int blend)
    {
        defs.push_back(std::make_unique<CPartDef>("def"));
        CPartDef* d            = defs.back().get();
        d->m_FirstTextureIndex = firstTexture;
        d->m_RenderOrder       = key;
        d->m_BlendMode         = blend;
        return d;
    }
    CParticle* Particle(CPartDef* def)
    {
        CParticle& p    = particles.emplace_back();
        p.m_pPartDef    = def;
        // Frame 0 makes the particle's texture the first one of its definition.
        p.m_AnimTexture = 0;
        p.m_Flags |= CParticle::PF_ANIM_DONE;
        return &p;
    }
    // The particles of a list, head to tail, checked against the backward links.
    static std::vector<CParticle*> Walk(const Manager::SRenderList& list)
    {
        std::vector<CParticle*> out;
        // Starting from null demands that the head has no predecessor and that an empty list has a
        // null tail.
        const CParticle*        prev = nullptr;
        for (CParticle* p = list.m_pHead; p; p = p->m_pRenderNext)
        {
            EXPECT_EQ(p->m_pRenderPrev, prev);
            out.push_back(p);
            prev = p;
        }
        EXPECT_EQ(list.m_pTail, prev);
        return out;
    }
    // The active lists of a draw order by their index (-1 for the inline list).
    std::vector<long> Chain(int order) const
    {
        std::vector<long>           out;
        const Manager::SRenderList* last = nullptr;
        for (const Manager::SRenderList* l = manager.m_ActiveHeads[order]; l; l = l->m_pNext)
        {
            // The inline list is tested for first because it is no element of m_pLists, and
            // pointer subtraction is only defined within one array. Indices, unlike addresses,
            // stay comparable after a resize.
            out.push_back(l == &manager.m_InlineList ? -1 : long(l - manager.m_pLists));
            last = l;
        }
        EXPECT_EQ(manager.m_ActiveTails[order], last);
        return out;
    }
    std::vector<CParticle*> Sorted() const
    {
        std::vector<CParticle*> out;
        for (const SParticleSortNode* n = manager.m_pSortHead; n; n = n->m_pNext)
        {
            // Particle and node must point at each other; this catches a particle left with an
            // outdated node after the nodes have grown in number.
            EXPECT_EQ(n->m_pParticle->m_pSortNode, n);
            out.push_back(n->m_pParticle);
        }
        return out;
    }

    std::vector<std::unique_ptr<CPartDef>> defs;
    // A deque leaves its elements in place when it grows at the end. The lists link particles by
    // address, so a vector would break them on reallocation.
    std::deque<CParticle>                  particles;
    // Declared last, so it is destroyed before the particles and definitions it points to.
    Manager                                manager;
};
} // namespace

TEST(ParticleRenderOrder, ListsChainByRenderOrderWithNewListsBeforeEqualKeys)
{
    OrderRig r;
    ASSERT_EQ(1, r.manager.AddParticle(r.Particle(r.Def(0, 2.0f, 0)), 0, 0));
    ASSERT_EQ(1, r.manager.AddParticle(r.Particle(r.Def(1, 1.0f, 0)), 0, 1));
    EXPECT_EQ((std::vector<long>{1, 0}), r.Chain(0));
    ASSERT_EQ(1, r.manager.AddParticle(r.Particle(r.Def(2, 1.0f, 0)), 0, 2));
    // The key 1.0 of list 2 ties with list 1, so the newcomer goes in front of it.
    EXPECT_EQ((std::vector<long>{2, 1, 0}), r.Chain(0));
    EXPECT_TRUE(r.Chain(2).empty());
}

TEST(ParticleRenderOrder, ParticlesOfOneBlendModeStayTogether)
{
    OrderRig   r;
    CPartDef*  a  = r.Def(7, 0.0f, 1);
    CPartDef*  b  = r.Def(7, 0.0f, 2);
    CParticle* a1 = r.Particle(a);
    CParticle* b1 = r.Particle(b);
    CParticle* a2 = r.Particle(a);
    for (CParticle* p : {a1, b1, a2})
        r.manager.AddParticle(p, 0, 7);
    // b1 matches neither end and is appended; a2 matches the head and goes in front of it, next to
    // a1.
    EXPECT_EQ((std::vector<CParticle*>{a2, a1, b1}), OrderRig::Walk(r.manager.m_pLists[7]));
    EXPECT_TRUE(a1->m_Flags & CParticle::PF_IN_RENDER_LIST);

    // Runs by definition: a blend mode matching neither end goes before the first run that has it.
    CPartDef*  c  = r.Def(7, 0.0f, 3);
    CParticle* c1 = r.Particle(c);
    r.manager.AddParticle(c1, 0, 7); // neither end: appended
    CParticle* b2 = r.Particle(r.Def(7, 0.0f, 2));
    r.manager.AddParticle(b2, 0, 7);
    // The head has mode 1 and the tail mode 3, so the search runs inwards to b1 and b2 goes just
    // before it.
    EXPECT_EQ((std::vector<CParticle*>{a2, a1, b2, b1, c1}), OrderRig::Walk(r.manager.m_pLists[7]));
}

TEST(ParticleRenderOrder, AnEmptiedListLeavesItsChainAndComesBackWithTheNewKey)
{
    OrderRig   r;
    CParticle* low  = r.Particle(r.Def(4, 1.0f, 0));
    CParticle* high = r.Particle(r.Def(5, 3.0f, 0));
    r.manager.AddParticle(low, 0, 4);
    r.manager.AddParticle(high, 0, 5);
    EXPECT_EQ((std::vector<long>{4, 5}), r.Chain(0));
    r.manager.RemoveParticle(low, 0);
    EXPECT_EQ((std::vector<long>{5}), r.Chain(0));
    EXPECT_FALSE(low->m_Flags & CParticle::PF_IN_RENDER_LIST);
    // The link is cleared as well, so the list carries nothing of its old chain into its next use.
    EXPECT_EQ(nullptr, r.manager.m_pLists[4].m_pNext);
    // Texture 4 again, of a definition that comes after: the list takes its key.
    CParticle* late = r.Particle(r.Def(4, 5.0f, 0));
    r.manager.AddParticle(late, 0, 4);
    EXPECT_EQ((std::vector<long>{5, 4}), r.Chain(0));
    // The old key was 1.0, which would have put the list ahead of list 5 with its 3.0.
    EXPECT_FLOAT_EQ(5.0f, r.manager.m_pLists[4].m_Key);
    r.manager.RemoveParticle(high, 0);
    r.manager.RemoveParticle(late, 0);
    EXPECT_TRUE(r.Chain(0).empty());
}

TEST(ParticleRenderOrder, IndicesOutsideTheArrayAreRefused)
{
    OrderRig   r;
    CParticle* p = r.Particle(r.Def(0, 0.0f, 0));
    // 500 is the first index past the end of the 500 lists.
    EXPECT_EQ(0, r.manager.AddParticle(p, 0, 500));
    EXPECT_EQ(0, r.manager.AddParticle(p, 0, -1));
    EXPECT_FALSE(p->m_Flags & CParticle::PF_IN_RENDER_LIST);
    // The inline order needs no index.
    EXPECT_FLOAT_EQ(Manager::kUnusedKey, r.manager.m_InlineList.m_Key);
    EXPECT_EQ(1, r.manager.AddParticle(p, 3, -1));
    EXPECT_EQ((std::vector<long>{-1}), r.Chain(3));
    EXPECT_FLOAT_EQ(0.0f, r.manager.m_InlineList.m_Key);

    // A removal whose texture lies outside the array changes nothing.
    CParticle* far = r.Particle(r.Def(499, 0.0f, 0));
    r.manager.AddParticle(far, 0, 499);
    // A removal works out its list from first texture plus frame: 499 + 3 = 502, which is past the
    // end.
    far->m_AnimTexture = 3;
    r.manager.RemoveParticle(far, 0);
    EXPECT_TRUE(far->m_Flags & CParticle::PF_IN_RENDER_LIST);
    EXPECT_EQ((std::vector<CParticle*>{far}), OrderRig::Walk(r.manager.m_pLists[499]));
}

TEST(ParticleRenderOrder, GrowingTheListArrayKeepsEveryChain)
{
    OrderRig                r;
    std::vector<CParticle*> in;
    for (int i = 0; i < 6; ++i)
    {
        // Keys fall from 6 to 1 as indices rise, and the loop alternates the draw order. Order 0
        // chains as 360, 180, 0 with keys 2, 4, 6; order 2 as 450, 270, 90 with keys 1, 3, 5.
        in.push_back(r.Particle(r.Def(i * 90, float(6 - i), 0)));
        r.manager.AddParticle(in.back(), i % 2 == 0 ? 0 : 2, i * 90);
    }
    CParticle* inline3d = r.Particle(r.Def(0, 9.0f, 0));
    r.manager.AddParticle(inline3d, 3, -1);
    // A list of the array chained behind the inline list.
    r.manager.m_pLists[300].m_Key = 10.0f;
    r.manager.ActivateList(&r.manager.m_pLists[300], 3);
    ASSERT_EQ((std::vector<long>{-1, 300}), r.Chain(3));
    // Taken as indices before the growth, so they can be compared with the chains read from the
    // resized array.
    const auto zero = r.Chain(0), two = r.Chain(2);
    ASSERT_EQ(1, r.manager.Resize(750));
    EXPECT_EQ(750, r.manager.m_ListCount);
    EXPECT_EQ(zero, r.Chain(0));
    EXPECT_EQ(two, r.Chain(2));
    EXPECT_EQ((std::vector<long>{-1, 300}), r.Chain(3));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ((std::vector<CParticle*>{in[size_t(i)]}), OrderRig::Walk(r.manager.m_pLists[i * 90]));
    // New lists past the old end take particles.
    CParticle* beyond = r.Particle(r.Def(700, 0.0f, 0));
    EXPECT_EQ(1, r.manager.AddParticle(beyond, 0, 700));
    r.manager.RemoveParticle(in[0], 0);
    // List 700 has joined and list 0 has left, so the chain is three long again.
    EXPECT_EQ(zero.size(), r.Chain(0).size());
}

TEST(ParticleRenderOrder, TheSortedListGrowsByFiftyAndSortsFarthestFirst)
{
    OrderRig                r;
    CPartDef*               def = r.Def(0, 0.0f, 0);
    std::vector<CParticle*> in;
    in.push_back(r.Particle(def));
    r.manager.AddParticle(in.back(), 1, 0);
    EXPECT_EQ(50, r.manager.m_SortNodeCount);
    for (int i = 1; i < 51; ++i)
    {
        in.push_back(r.Particle(def));
        r.manager.AddParticle(in.back(), 1, 0);
    }
    // The 51st particle no longer fits into the first fifty nodes. Growing must keep the order of
    // arrival.
    EXPECT_EQ(100, r.manager.m_SortNodeCount);
    EXPECT_EQ(in, r.Sorted());
    for (CParticle* p : in)
        r.manager.RemoveParticle(p, 1);
    EXPECT_TRUE(r.Sorted().empty());
    EXPECT_FALSE(in[0]->m_Flags & CParticle::PF_IN_RENDER_LIST);

    std::vector<CParticle*> four;
    for (float depth : {4.0f, 9.0f, 1.0f, 9.0f})
    {
        four.push_back(r.Particle(def));
        r.manager.AddParticle(four.back(), 1, 0);
        // The depth lives in the node, and setting it moves nothing until the sort runs.
        four.back()->m_pSortNode->m_Depth = depth;
    }
    r.manager.SortTheSortList();
    // Depths 9, 9, 4, 1: the two equal ones keep the order in which they were added.
    EXPECT_EQ((std::vector<CParticle*>{four[1], four[3], four[0], four[2]}), r.Sorted());
    EXPECT_EQ(four[2], r.manager.m_pSortTail->m_pParticle);
    EXPECT_EQ(nullptr, r.manager.m_pSortHead->m_pPrev);
}
