/*
 * Checks how actors are sorted into grids of square cells and found again around a point or inside
 * a box, separately for collision, updating and rendering. A set holds several grids with growing
 * squares. AddActor picks a grid by the actor's radius, links the actor into one square's list and
 * writes the place into a handle kept on the actor; later adds and removals go by that handle, and
 * the listing calls then filter what they find by distance or overlap, flags and render order.
 * Most tests place stand-alone actors by hand, while the last one lets a level build the sets and
 * place its own actors.
 */
#include "actors/Actor.h"
#include "base/x_printf.h"
#include "collision/octree/CollisionOctree.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/ActorCollisionGrids.h"
#include "world/ActorRenderGrids.h"
#include "world/ActorUpdateGrids.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Capture is handed to x_SetPrintCapture as a plain function with no state of its own, so the text
// it receives lands in this variable. A test clears it before each run it wants to look at.
std::vector<std::string> s_Printed;
void                     Capture(const char* text) { s_Printed.push_back(text); }

// A handle is a number stored in a pointer field. The grid level sits from bit 24 up and the
// square index below it: level 1, square 210 is (1 << 24) | 210. A null handle means the actor is
// not placed.
unsigned Handle(const void* h) { return CActorGridSet::HandleValue(h); }

std::vector<CActor*> Listed(const CQuickVector<CActor*>& v) { return std::vector<CActor*>(v.begin(), v.end()); }

bool GridWarned(const char* text)
{
    // Warnings accumulate until Clear is called, so a match may come from any call since then.
    // Search for text that belongs to one list only.
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        if (std::string(CRunTimeWarningsDebugMenu::m_warnings[i]).find(text) != std::string::npos)
            return true;
    return false;
}

// Stand-alone actors and the three sets over one world, 0 to 100 in X and Z:
// squares of 5, 10 and 20, then one of 100.
class ActorGrids : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CRunTimeWarningsDebugMenu::Clear();
        // The casts give the braced list a single element type; three different pointer types
        // would not deduce. Make is called directly with fixed limits, so the level pointer has to
        // be set by hand. Sizes run 5, 10, 20; the next, 40, is above 0.3 x 100, so a single
        // square of 100 closes the series.
        for (CActorGridSet* set : {static_cast<CActorGridSet*>(&collision), static_cast<CActorGridSet*>(&update),
                                   static_cast<CActorGridSet*>(&render)})
        {
            set->m_pLevel = &level;
            set->Make(vector3(0, 0, 0), vector3(100, 10, 100), 5.0f, 2.0f);
        }
    }
    // The one reach serves as bounding radius, update distance and draw distance, so the default
    // of 4 puts an actor in the squares of 5 in all three sets. The actor is created but not
    // placed: its handles start null and each test adds it to the sets it needs. Type flag 1 is
    // the kind the collision tests ask for.
    CActor* Actor(const vector3& p, float reach = 4.0f, u32 settings = 0)
    {
        actors.push_back(std::make_unique<CActor>());
        CActor* a             = actors.back().get();
        a->m_Position         = p;
        a->m_BoundingRadius   = reach;
        a->m_UpdateDistance   = reach;
        a->m_MaxDrawDistance  = reach;
        a->m_PublicSettings   = settings;
        a->m_PrivateFlags     = 0;
        a->m_RenderOrder      = 0;
        a->m_TypeFlags        = 1;
        a->m_UpdateGridHandle = a->m_RenderGridHandle = a->m_CollisionGridHandle = nullptr;
        return a;
    }
    std::vector<CActor*> Updating(const vector3& p)
    {
        CQuickVectorN<CActor*, 16> out;
        update.ListUpdatingActors(out, p);
        return Listed(out);
    }

    // Members are destroyed from the bottom up, so the sets are gone before the level they point
    // to, and the level before the game.
    CTestGame  game;
    ScopedGame scoped{game};
    CLevel     level;
    // Declared before the sets: the sets go first and let their actors go.
    std::vector<std::unique_ptr<CActor>> actors;
    CActorCollisionGrids                 collision;
    CActorUpdateGrids                    update;
    CActorRenderGrids                    render{&level};
};
} // namespace

TEST(ActorGridSet, MakeBuildsGrowingGridsEndingInOneSquare)
{
    struct Case
    {
        float              max, minimum, growth;
        std::vector<float> sizes;
        bool               warned;
    };
    // Each size is the previous one times the growth, until it would pass 0.3 of the extent; then
    // one square of the full extent ends the series. For 100 and 7 the limit is 30: 7, 14 and 28
    // fit, 56 does not, so 100 follows. For 1000 and 50 the limit is 300: 200 fits, 400 does not.
    const Case cases[] = {
        {10, 7, 2, {7, 14, 28, 100}, false}, // a world under 100 is sized for 100
        {1000, 50, 2, {50, 100, 200, 1000}, false},
        {1000, 400, 2, {1000}, false}, // minimum above 0.3 x extent: one square
        {100, 7, 1.0f, {100}, true},   // a growth of 1 would never end
        {100, 7, 0.5f, {100}, true},
    };
    CTestGame  game;
    ScopedGame scoped(game);
    for (const Case& c : cases)
    {
        CRunTimeWarningsDebugMenu::Clear();
        s_Printed.clear();
        x_SetPrintCapture(Capture);
        CActorUpdateGrids set;
        set.Make(vector3(0, 0, 0), vector3(c.max, 0, c.max), c.minimum, c.growth);
        // The capture is taken out before the checks, because a failing ASSERT returns from the
        // test at once and would leave it installed.
        x_SetPrintCapture(nullptr);
        // The sizes are compared with ASSERT since the loop below indexes both vectors with the
        // same counter.
        ASSERT_EQ(set.m_Grids.size(), c.sizes.size()) << c.max << " " << c.minimum;
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            EXPECT_FLOAT_EQ(set.m_Grids[i]->m_SquareSize, c.sizes[i]);
            // Levels count from 1, so even square 0 of the first grid gives a handle of 1 << 24,
            // which cannot be mistaken for the null handle of an unplaced actor.
            EXPECT_EQ(set.m_Grids[i]->m_GridLevel, i + 1);
        }
        EXPECT_EQ(set.m_Grids.back()->SquareCount(), 1);
        EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings > 0, c.warned) << c.growth;
        ASSERT_FALSE(s_Printed.empty());
        EXPECT_NE(s_Printed[0].find("Building collision grids for"), std::string::npos);
    }
}

TEST(ActorGridSet, SquaresFitTheHandleAndCoverTheWorld)
{
    // Squares of 0.1 over 5000 would need 50000 x 50000, or 2.5 billion, far more than the 24 bits
    // below the level can number. The grid enlarges its squares instead, and the largest radius it
    // accepts grows with them.
    CActorGrid tiny(vector3(0, 0, 0), vector3(5000, 0, 5000), 0.1f, 1);
    EXPECT_LE(tiny.SquareCount(), CActorGrid::MAX_SQUARES);
    EXPECT_GT(tiny.m_SquareSize, 0.1f);
    EXPECT_EQ(tiny.m_MaxRadius, tiny.m_SquareSize);
    EXPECT_GE(float(tiny.m_Columns) * tiny.m_SquareSize, 5000.0f);

    // Columns round up; points outside fall into the border squares.
    CActorGrid grid(vector3(0, 0, 0), vector3(10, 0, 3), 4.0f, 2);
    // 10 / 4 is 2.5 and gives 3 columns; 3 / 4 gives 1 row. X = 9.9 falls in column 2, the last
    // one.
    EXPECT_EQ(grid.m_Columns, 3);
    EXPECT_EQ(grid.m_Rows, 1);
    EXPECT_EQ(grid.SquareIndex(vector3(-50, 0, -50)), 0);
    EXPECT_EQ(grid.SquareIndex(vector3(9.9f, 0, 1)), 2);
    // 1e30 is far beyond the range of an int, so the column must be limited to the border and
    // cannot come from a bare conversion.
    EXPECT_EQ(grid.SquareIndex(vector3(1e30f, 0, 1e30f)), 2);
}

TEST(ActorGridSet, SetupScalesTheSquareWithTheWorldOctreeBox)
{
    CLevel  level;
    vector3 min, max;
    // Without a world octree the limits are reported as -1 to 1 and the call returns false.
    EXPECT_FALSE(level.GetWorldLimits(min, max));
    EXPECT_EQ(min.x, -1.0f);
    EXPECT_EQ(max.z, 1.0f);

    CCollisionOctree octree;
    octree.m_RootBounds.m_Min     = vector3(-100, -5, 0);
    octree.m_RootBounds.m_Max     = vector3(2400, 50, 1000);
    level.m_pWorldCollisionOctree = &octree;
    EXPECT_TRUE(level.GetWorldLimits(min, max));
    EXPECT_EQ(min.x, -100.0f);
    EXPECT_EQ(max.x, 2400.0f);

    CActorCollisionGrids set;
    set.Setup(&level, 7.0f, 2.0f, "unused");
    EXPECT_FLOAT_EQ(set.m_Grids[0]->m_SquareSize, 21.0f); // 7 x (trunc(2500 / 1000) + 1)
    EXPECT_EQ(set.m_Grids[0]->m_MinX, -100.0f);
    EXPECT_FLOAT_EQ(set.m_Grids.back()->m_SquareSize, 2500.0f);
    // Setting up without a level drops the grids already built.
    set.Setup(nullptr, 7.0f, 2.0f, nullptr);
    EXPECT_FALSE(set.HasGrids());
    // The octree is a local declared after the level and so is destroyed first; the level must not
    // be left pointing at it.
    level.m_pWorldCollisionOctree = nullptr;
}

TEST_F(ActorGrids, PlacementEdgeCases)
{
    // Placed by radius: 4 fits the squares of 5.
    CActor* a = Actor(vector3(52, 0, 52));
    update.AddActor(*a, a->m_UpdateDistance, a->m_UpdateGridHandle);
    // 52 / 5 gives column 10 and row 10, and the grid is 20 squares wide, so the index is 10 + 20
    // x 10 = 210.
    EXPECT_EQ(Handle(a->m_UpdateGridHandle), (1u << 24) | (10u + 20u * 10u));

    // Outside the limits: in the border square, found from there only.
    CActor* outside = Actor(vector3(-500, 0, 52));
    update.AddActor(*outside, 4.0f, outside->m_UpdateGridHandle);
    EXPECT_EQ(Handle(outside->m_UpdateGridHandle), (1u << 24) | (20u * 10u));
    EXPECT_EQ(Updating(vector3(-498, 0, 52)), std::vector<CActor*>{outside});
    EXPECT_EQ(Updating(vector3(52, 0, 52)), std::vector<CActor*>{a});

    // Always updating: radius 1e28 lands in the single last square.
    CActor* always = Actor(vector3(10, 0, 10), 4.0f, CActor::PUBLIC_ALWAYS_UPDATES);
    update.AddActor(*always, 1e28f, always->m_UpdateGridHandle);
    EXPECT_EQ(Handle(always->m_UpdateGridHandle), 4u << 24);
    // This point is clamped to a corner square in the smaller grids, where nothing is placed. The
    // last grid has only square 0, which is searched from everywhere.
    EXPECT_EQ(Updating(vector3(-1e6f, 0, 1e6f)), std::vector<CActor*>{always});

    // Within the square nothing is relinked; into another square, first.
    CActor* b = Actor(vector3(51, 0, 51));
    update.AddActor(*b, 4.0f, b->m_UpdateGridHandle);
    // This is a reference to the square's own head pointer, so the later checks see each relinking
    // without fetching it again.
    CActor*& head = update.m_Grids[0]->m_pSquares[210].m_pFirst;
    EXPECT_EQ(head, b);
    // (53, 54) is still in column 10, row 10. The handle does not change, so a keeps its place
    // behind b.
    a->m_Position = vector3(53, 0, 54);
    update.AddActor(*a, 4.0f, a->m_UpdateGridHandle);
    EXPECT_EQ(head, b);
    EXPECT_EQ(NextActorInUpdateGridSquare(b), a);
    // 57 / 5 moves b to column 11, square 211. It is unlinked from 210, which leaves a as the head
    // there.
    b->m_Position = vector3(57, 0, 51);
    update.AddActor(*b, 4.0f, b->m_UpdateGridHandle);
    EXPECT_EQ(head, a);
    EXPECT_EQ(update.m_Grids[0]->m_pSquares[211].m_pFirst, b);

    // Hide timers: a hidden actor is listed only while its timer runs.
    // (The always-updating actor comes from the last grid.)
    a->m_PublicSettings = CActor::PUBLIC_HIDDEN;
    // b is missing from these lists as well: at (57, 51) it is 4 away in X and 3 in Z, a distance
    // of 5, beyond its reach of 4.
    EXPECT_EQ(Updating(vector3(53, 0, 54)), (std::vector<CActor*>{always}));
    a->m_PrivateFlags = CActor::PRIVATE_HIDE_TIMER;
    EXPECT_EQ(Updating(vector3(53, 0, 54)), (std::vector<CActor*>{a, always}));
    // The hide timer is still running here, but it only makes up for the hidden flag and does not
    // bring back an actor that never updates.
    a->m_PublicSettings = CActor::PUBLIC_NEVER_UPDATES;
    EXPECT_EQ(Updating(vector3(53, 0, 54)), (std::vector<CActor*>{always}));

    // Removal zeroes the handle; removing again does nothing.
    update.RemoveActor(*a, a->m_UpdateGridHandle);
    EXPECT_EQ(a->m_UpdateGridHandle, nullptr);
    EXPECT_EQ(head, nullptr);
    update.RemoveActor(*a, a->m_UpdateGridHandle);
}

TEST_F(ActorGrids, RenderOrdersAndTheOverlayList)
{
    CActor* a = Actor(vector3(50, 0, 50));
    render.AddActor(*a, a->m_RenderGridHandle);
    // Changing the order moves nothing by itself; the next AddActor compares it with the handle.
    // Order 115 belongs to the overlays, so the actor leaves square 210 for the overlay list,
    // whose members share the one handle 0x7fffffff. Going back to order 0 takes the same route in
    // reverse.
    a->m_RenderOrder = 115;
    render.AddActor(*a, a->m_RenderGridHandle);
    EXPECT_EQ(Handle(a->m_RenderGridHandle), 0x7fffffffu);
    EXPECT_EQ(render.m_pOverlays, a);
    EXPECT_EQ(render.m_Grids[0]->m_pSquares[210].m_pFirst, nullptr);
    a->m_RenderOrder = 0;
    render.AddActor(*a, a->m_RenderGridHandle);
    EXPECT_EQ(render.m_pOverlays, nullptr);
    EXPECT_EQ(render.m_Grids[0]->m_pSquares[210].m_pFirst, a);

    // Special orders ascend; equal orders come out in reverse discovery.
    CActor* d        = Actor(vector3(51, 0, 51));
    CActor* e        = Actor(vector3(51, 0, 52));
    CActor* f        = Actor(vector3(52, 0, 51));
    CActor* g        = Actor(vector3(52, 0, 52));
    d->m_RenderOrder = e->m_RenderOrder = 5;
    f->m_RenderOrder                    = -3;
    g->m_RenderOrder                    = 2;
    for (CActor* x : {d, e, f, g}) // discovered g, f, e, d
        render.AddActor(*x, x->m_RenderGridHandle);
    CQuickVectorN<CActor*, 8> normal, special;
    // Order 0 goes to the normal list, any other order here to the special one. A special actor
    // goes in ahead of those with an equal or higher order: g (2), then f (-3) before it, e (5) at
    // the end, and d (5) just before e, giving f, g, d, e.
    render.ListRenderedActors(normal, special, vector3(50, 0, 50));
    EXPECT_EQ(Listed(normal), std::vector<CActor*>{a});
    EXPECT_EQ(Listed(special), (std::vector<CActor*>{f, g, d, e}));

    // Far portals list only their own; always-rendered reach anywhere.
    normal.clear();
    special.clear();
    // With a reach of 1 and 80 units of distance on both axes, this actor can only be listed
    // because of its flags.
    CActor* far = Actor(vector3(90, 0, 90), 1.0f, 0x200000 | 0x1000000);
    render.AddActor(*far, far->m_RenderGridHandle);
    render.ListFarPortalRenderedActors(normal, special, vector3(10, 0, 10));
    EXPECT_EQ(Listed(normal), std::vector<CActor*>{far});
    EXPECT_TRUE(special.empty());

    // Overlays of equal order by ascending world Z, after lower orders.
    CActor* o1        = Actor(vector3(0, 0, 9));
    CActor* o2        = Actor(vector3(0, 0, 1));
    CActor* o3        = Actor(vector3(0, 0, 5));
    o1->m_RenderOrder = o2->m_RenderOrder = 115;
    o3->m_RenderOrder                     = 112;
    for (CActor* x : {o1, o2, o3})
        render.AddActor(*x, x->m_RenderGridHandle);
    CQuickVectorN<CActor*, 8> overlays;
    // No point is passed, so distance plays no part. Order 112 comes first, then the two of order
    // 115 by Z, 1 before 9.
    render.ListOverlayActors(overlays);
    EXPECT_EQ(Listed(overlays), (std::vector<CActor*>{o3, o2, o1}));
}

TEST_F(ActorGrids, FullListsWarnWithTheirCapacity)
{
    // Two actors of each sort are placed near one point, so a list with room for one overflows on
    // the second.
    for (int i = 0; i < 2; ++i)
    {
        CActor* x = Actor(vector3(50, 0, 50 + float(i)));
        update.AddActor(*x, 4.0f, x->m_UpdateGridHandle);
        render.AddActor(*x, x->m_RenderGridHandle);
        collision.AddActor(*x, x->m_CollisionGridHandle);
        // The flag is set after the actor was placed and still counts below, since the flags are
        // read when listing and not when adding.
        x->m_PublicSettings = CActor::PUBLIC_COLLIDES;
        CActor* s           = Actor(vector3(50, 0, 50 + float(i)));
        s->m_RenderOrder    = 3;
        render.AddActor(*s, s->m_RenderGridHandle);
        CActor* o        = Actor(vector3(50, 0, 50));
        o->m_RenderOrder = 114;
        render.AddActor(*o, o->m_RenderGridHandle);
    }
    CQuickVectorN<CActor*, 1> one, other;
    update.ListUpdatingActors(one, vector3(50, 0, 50));
    EXPECT_TRUE(GridWarned("Too many updating actors. Was expecting at most: 1"));
    one.clear();
    render.ListRenderedActors(one, other, vector3(50, 0, 50));
    EXPECT_TRUE(GridWarned("Too many normal-order rendering actors. Was expecting at most: 1"));
    EXPECT_TRUE(GridWarned("Too many special-order rendering actors. Was expecting at most: 1"));
    one.clear();
    render.ListOverlayActors(one);
    EXPECT_TRUE(GridWarned("Too many overlay actors: at most 1 were expected"));
    const int warnings = CRunTimeWarningsDebugMenu::m_numberOfWarnings;
    one.clear();
    collision.ListActors(one, vector3(50, 0, 50), 1);
    EXPECT_EQ(one.size(), 1);
    EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, warnings); // silently
}

TEST_F(ActorGrids, CollisionListsByKindFlagsAndBox)
{
    struct Case
    {
        u32  settings;
        s32  kinds;
        bool listed;
    };
    // An ordinary actor needs the collides flag and must not be hidden, while a region is listed
    // without that flag unless it is off. The kinds are matched as bits against the 1 passed to
    // ListActors: 2 & 1 is 0, so that actor is left out.
    const Case cases[] = {
        {CActor::PUBLIC_COLLIDES, 1, true},
        {CActor::PUBLIC_COLLIDES | CActor::PUBLIC_HIDDEN, 1, false},
        {0, 1, false},
        {0, 0x80 | 1, true},                   // a region
        {CActor::PUBLIC_OFF, 0x80 | 1, false}, // turned off
        {CActor::PUBLIC_COLLIDES, 2, false},   // not of the kinds asked for
    };
    for (const Case& c : cases)
    {
        CActor* a      = Actor(vector3(50, 0, 50), 1.0f, c.settings);
        a->m_TypeFlags = c.kinds;
        collision.AddActor(*a, a->m_CollisionGridHandle);
        CQuickVectorN<CActor*, 4> out;
        collision.ListActors(out, vector3(50, 0, 50), 1);
        EXPECT_EQ(out.size(), c.listed ? 1 : 0) << c.settings << " " << c.kinds;
        // Every case uses the same spot, so an actor left in place would be counted in the next
        // case.
        collision.RemoveActor(*a, a->m_CollisionGridHandle);
    }
    // The cube overlaps the box strictly.
    CActor* a = Actor(vector3(50, 0, 50), 1.0f, CActor::PUBLIC_COLLIDES);
    collision.AddActor(*a, a->m_CollisionGridHandle);
    Intersection::CBox box;
    // The actor's cube spans 49 to 51 in X. A box starting at 51 only touches it, which does not
    // count; starting at 50.9 it overlaps by 0.1.
    box.m_Min = vector3(51, -1, 40);
    box.m_Max = vector3(60, 1, 60);
    CQuickVectorN<CActor*, 4> out;
    collision.ListActors(out, box, 1);
    EXPECT_TRUE(out.empty());
    box.m_Min.x = 50.9f;
    collision.ListActors(out, box, 1);
    EXPECT_EQ(out.size(), 1);
}

TEST_F(ActorGrids, SetupAndClearLetPlacedActorsGo)
{
    CActor* a = Actor(vector3(50, 0, 50));
    CActor* o = Actor(vector3(50, 0, 50));
    update.AddActor(*a, 4.0f, a->m_UpdateGridHandle);
    render.AddActor(*a, a->m_RenderGridHandle);
    o->m_RenderOrder = 116;
    render.AddActor(*o, o->m_RenderGridHandle);
    // A rebuild discards the squares that the handles refer to. The handles must be cleared with
    // them, or the next AddActor would try to unlink the actor from a list that no longer exists.
    update.Setup(&level, 5.0f, 2.0f, nullptr);
    EXPECT_EQ(a->m_UpdateGridHandle, nullptr);
    render.Clear();
    EXPECT_EQ(a->m_RenderGridHandle, nullptr);
    EXPECT_EQ(Handle(o->m_RenderGridHandle), 0x7fffffffu); // the overlay list outlives the grids
    // Placing again after the rebuild touches only live lists.
    update.AddActor(*a, 4.0f, a->m_UpdateGridHandle);
    EXPECT_NE(a->m_UpdateGridHandle, nullptr);
    render.AddActor(*a, a->m_RenderGridHandle); // no grids: ignored
    EXPECT_EQ(a->m_RenderGridHandle, nullptr);
}

// The level builds its sets from the game's default distances and lists
// through them; without grids it lists every top actor.
TEST(LevelGrids, ActorsArePlacedInAllThreeSetsAndListedAroundTheCamera)
{
    CTestGame     game;
    CGameSettings settings;
    settings.m_DefaultUpdateDistance      = 10.0f;
    settings.m_DefaultMaximumDrawDistance = 20.0f;
    ScopedGlobal<CGameSettings*> useSettings(game.m_pSettings, &settings);
    ScopedGame                   scoped(game);
    CLevel                       level;
    auto                         add = [&](const vector3& p)
    {
        // A null parent makes this a top actor. The three flags cleared below would each keep it
        // out of a list, and the distances are set before SetPosition so that they are in place
        // whenever the actor is put into a grid.
        CActor* a = level.AddActor(new CActor, nullptr);
        a->m_PublicSettings &= ~u32(CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NOT_RENDERED | CActor::PUBLIC_NEVER_UPDATES);
        a->m_PublicSettings |= CActor::PUBLIC_COLLIDES;
        a->m_UpdateDistance  = 10.0f;
        a->m_MaxDrawDistance = 20.0f;
        a->SetPosition(p);
        return a;
    };
    CActor* near = add(vector3(1, 0, 1));
    CActor* far  = add(vector3(500, 0, 500));
    CActor  camera;
    camera.m_Position = vector3(0, 0, 0);

    // Before set-up: no update or render grids, every top actor listed.
    EXPECT_EQ(near->m_UpdateGridHandle, nullptr);
    EXPECT_EQ(level.ListUpdatingActors().size(), 2u);

    // Both actors were added before this call, so it has to place those already in the level as
    // well as build the grids.
    level.SetupGrids();
    for (CActor* a : {near, far})
    {
        EXPECT_NE(a->m_CollisionGridHandle, nullptr);
        EXPECT_NE(a->m_UpdateGridHandle, nullptr);
        EXPECT_NE(a->m_RenderGridHandle, nullptr);
    }
    // Both sizes are 0.51 of the default distances, 10 and 20. The level has no octree, so its
    // limits are only -1 to 1 and the world size does not scale them up.
    EXPECT_FLOAT_EQ(level.m_UpdateGrids.m_Grids[0]->m_SquareSize, 5.1f);
    EXPECT_FLOAT_EQ(level.m_RenderGrids.m_Grids[0]->m_SquareSize, 10.2f);
    level.m_Players = {&camera}; // the reference point
    // The near actor is about 1.4 from the camera, within its update distance of 10; the far one
    // is about 707 away.
    EXPECT_EQ(level.ListUpdatingActors(), std::vector<CActor*>{near});
    level.m_Players.clear();
    EXPECT_EQ(level.ListUpdatingActors().size(), 2u); // no point: all of them

    // A child is its parent's to update and draw; removal unplaces.
    CActor* child           = new CActor;
    child->m_PublicSettings = 0;
    // The child is not added to the level, so its level pointer is set by hand for
    // SetGridPlacements to reach the sets. While it has no parent it is placed like a top actor.
    child->m_pLevel         = &level;
    child->SetGridPlacements();
    EXPECT_NE(child->m_UpdateGridHandle, nullptr);
    near->AddChild(child);
    EXPECT_EQ(child->m_UpdateGridHandle, nullptr);
    EXPECT_EQ(child->m_RenderGridHandle, nullptr);
    level.RemoveActor(near);
    EXPECT_EQ(near->m_UpdateGridHandle, nullptr);
    EXPECT_EQ(near->m_CollisionGridHandle, nullptr);
    // RemoveActor takes the actor out of the level without destroying it, so the test has to
    // delete it.
    delete near;
}
