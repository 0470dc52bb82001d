/*
 * Divides the world's X and Z into squares, each heading a linked list of actors, and collects
 * from them the actors to collide, update or render. The constructor settles the square size; the
 * list methods then visit a block one square side wider than the query all round, follow the links
 * for their purpose and filter by flags and, where it matters, distance. Results are appended to
 * vectors of limited capacity, with special render orders sorted on insertion.
 */
#include "world/ActorGrid.h"

#include "actors/Actor.h"
#include "data/GameServices.h"
#include "debug/DebugEventCounters.h"
#include "render/DebugPrimitives.h"
#include "world/GridDrawing.h"

#include <algorithm>
#include <cmath>

namespace
{
enum : u32
{
    HIDDEN          = CActor::PUBLIC_HIDDEN,
    OFF             = CActor::PUBLIC_OFF,
    NOT_RENDERED    = CActor::PUBLIC_NOT_RENDERED,
    COLLIDES        = CActor::PUBLIC_COLLIDES,
    NEVER_UPDATES   = CActor::PUBLIC_NEVER_UPDATES,
    ALWAYS_UPDATES  = CActor::PUBLIC_ALWAYS_UPDATES,
    FAR_PORTALS     = 0x200000,
    ALWAYS_RENDERED = 0x1000000,
    // Tested against m_TypeFlags, while the values above are bits of m_PublicSettings.
    REGION_KIND     = 0x80,
};

// An actor has separate links for each purpose, so a grid must be walked with the function that
// matches the links its actors were placed through.
CActor* NextCollision(CActor* a) { return a->CActorsInSameOctreeNodeLinks::m_pNext; }
CActor* NextUpdate(CActor* a) { return a->CActorsInSameUpdateGridLinks::m_pNext; }
CActor* NextRender(CActor* a) { return a->CActorsInSameRenderGridLinks::m_pNext; }

bool IsOverlayOrder(int order) { return order >= 112 && order <= 118; }

// Squared distance within reach, stopping early after X and after X and Z.
bool Within(const vector3& a, const vector3& p, float reach)
{
    const float r2 = reach * reach;
    const float dx = a.x - p.x;
    float       d2 = dx * dx;
    if (d2 > r2)
        return false;
    const float dz = a.z - p.z;
    d2 += dz * dz;
    if (d2 > r2)
        return false;
    const float dy = a.y - p.y;
    return d2 + dy * dy <= r2;
}

bool PassesCollisionFlags(const CActor& a, int kindMask)
{
    if (!(a.m_TypeFlags & kindMask))
        return false;
    // Hiding an actor stops its ordinary collisions, but a region still passes while hidden; only
    // OFF excludes it.
    return (a.m_PublicSettings & (HIDDEN | COLLIDES)) == COLLIDES ||
           ((a.m_TypeFlags & REGION_KIND) && !(a.m_PublicSettings & OFF));
}

// The cube around the actor overlaps the box strictly: X, then Z, then Y.
bool CubeOverlaps(const CActor& a, const Intersection::CBox& box)
{
    const float    r = a.m_BoundingRadius;
    const vector3& p = a.m_Position;
    return p.x - r < box.m_Max.x && p.x + r > box.m_Min.x && p.z - r < box.m_Max.z && p.z + r > box.m_Min.z &&
           p.y - r < box.m_Max.y && p.y + r > box.m_Min.y;
}
} // namespace

CActorGrid::CActorGrid(const vector3& min, const vector3& max, float squareSize, unsigned char gridLevel)
    : m_MinX(min.x), m_MaxX(max.x), m_MinZ(min.z), m_MaxZ(max.z), m_GridLevel(gridLevel)
{
    float s     = squareSize;
    // Rounds up to whole squares, at least one: an extent of 95 with squares of 10 gives 10.499,
    // cut to 10, while 90 gives 9.999, cut to 9. It captures s by reference, so each enlargement
    // below changes the next count.
    auto  count = [&](float extent) { return std::max(1.0, std::trunc((double(extent) + 0.999 * s) / s)); };
    // Doubles: a tiny square over a wide world must not overflow the count.
    while (count(max.x - min.x) * count(max.z - min.z) > double(MAX_SQUARES))
        s *= 1.0625f;
    m_Columns    = int(count(max.x - min.x));
    m_Rows       = int(count(max.z - min.z));
    m_SquareSize = s;
    // Matches the margin the searches add around a query. An actor with a larger radius could
    // overlap a box while its centre lies outside the visited block.
    m_MaxRadius  = s;
    m_pSquares   = new CActorGridSquare[size_t(m_Columns) * size_t(m_Rows)];
}

CActorGrid::~CActorGrid() { delete[] m_pSquares; }

// Both end squares are included. Storage runs row by row, so column 3 of row 2 in a grid of 10
// columns is index 23. The next link is read after f returns, so f must not relink or delete the
// actor.
template <class F>
void CActorGrid::ForEachInBlock(float x0, float z0, float x1, float z1, CActor* (*next)(CActor*), F f) const
{
    const int c0 = Column(x0), c1 = Column(x1), r0 = Row(z0), r1 = Row(z1);
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column)
            for (CActor* a = m_pSquares[column + m_Columns * row].m_pFirst; a; a = next(a))
                f(*a);
}

void CActorGrid::ListCollidingActors(CQuickVector<CActor*>& out, const Intersection::CBox& box, int kindMask) const
{
    const float s = m_SquareSize;
    ForEachInBlock(box.m_Min.x - s, box.m_Min.z - s, box.m_Max.x + s, box.m_Max.z + s, NextCollision,
                   [&](CActor& a)
                   {
                       if (PassesCollisionFlags(a, kindMask) && CubeOverlaps(a, box))
                           out.push_back(&a); // a full vector drops it silently
                   });
}

// Unlike the box form, this makes no overlap test: the result can hold actors that do not reach
// the point, and the point's height plays no part.
void CActorGrid::ListCollidingActors(CQuickVector<CActor*>& out, const vector3& p, int kindMask) const
{
    const float s = m_SquareSize;
    ForEachInBlock(p.x - s, p.z - s, p.x + s, p.z + s, NextCollision,
                   [&](CActor& a)
                   {
                       if (PassesCollisionFlags(a, kindMask))
                           out.push_back(&a);
                   });
}

void CActorGrid::ListUpdatingActors(CQuickVector<CActor*>& out, const vector3& p) const
{
    const float s = m_SquareSize;
    ForEachInBlock(p.x - s, p.z - s, p.x + s, p.z + s, NextUpdate,
                   [&](CActor& a)
                   {
                       DebugEventCounters::ActorUpdateChecks.Add();
                       const u32 settings = a.m_PublicSettings;
                       // PRIVATE_HIDE_TIMER lets a hidden actor through this test only;
                       // NEVER_UPDATES still rejects it in the next one.
                       if ((settings & (HIDDEN | NEVER_UPDATES)) && !(a.m_PrivateFlags & CActor::PRIVATE_HIDE_TIMER))
                           return;
                       if ((settings & NEVER_UPDATES) ||
                           (!(settings & ALWAYS_UPDATES) && !Within(a.m_Position, p, a.m_UpdateDistance)))
                           return;
                       // The walk goes on when the vector is full, so each further actor is
                       // dropped with its own warning.
                       if (!out.push_back(&a))
                           GameServices::LogWarning("Too many updating actors. Was expecting at most: %i",
                                                    out.capacity());
                   });
}

void CActorGrid::ListRendered(CQuickVector<CActor*>& normal, CQuickVector<CActor*>& special, const vector3& p,
                              unsigned farPortalsOnly) const
{
    const float s = m_SquareSize;
    ForEachInBlock(
        p.x - s, p.z - s, p.x + s, p.z + s, NextRender,
        [&](CActor& a)
        {
            DebugEventCounters::ActorRenderChecks.Add();
            const u32 settings = a.m_PublicSettings;
            // With farPortalsOnly 0 the second test rejects nothing, as both sides are 0; with
            // FAR_PORTALS it demands that bit.
            if ((settings & (HIDDEN | NOT_RENDERED)) || (settings & farPortalsOnly) != farPortalsOnly)
                return;
            if (!(settings & ALWAYS_RENDERED) && !Within(a.m_Position, p, a.m_MaxDrawDistance))
                return;
            // Order 0 needs no sorting. For the others fullness is tested before the insertion,
            // because InsertByRenderOrder returns nothing and would drop the actor without a
            // warning.
            if (a.m_RenderOrder == 0)
            {
                if (!normal.push_back(&a))
                    GameServices::LogWarning("Too many normal-order rendering actors. Was expecting at most: %i",
                                             normal.capacity());
            }
            else if (special.full())
                GameServices::LogWarning("Too many special-order rendering actors. Was expecting at most: %i",
                                         special.capacity());
            else
                InsertByRenderOrder(special, &a);
        });
}

void CActorGrid::ListRenderedActors(CQuickVector<CActor*>& normal, CQuickVector<CActor*>& special,
                                    const vector3& p) const
{
    ListRendered(normal, special, p, 0);
}

void CActorGrid::ListFarPortalRenderedActors(CQuickVector<CActor*>& normal, CQuickVector<CActor*>& special,
                                             const vector3& p) const
{
    ListRendered(normal, special, p, FAR_PORTALS);
}

void CActorGrid::Render(const vector3& p, int range, int drawActors, color c, CActor* (*next)(CActor*)) const
{
    DrawGridSquares(*this, p, range, drawActors, c,
                    [&](int square, const vector3& centre, Rendering::CBufferedLineSegmentVertexes& lines)
                    {
                        for (CActor* a = m_pSquares[square].m_pFirst; a; a = next(a))
                        {
                            // Each pair of points makes one line from an actor to the centre of
                            // its square; regions are drawn in cyan instead of c.
                            const color ac = (a->m_TypeFlags & REGION_KIND) ? color(0, 255, 255, 255) : c;
                            lines.Add(a->m_Position, ac);
                            lines.Add(centre, ac);
                        }
                    });
}

// Expects v sorted by ascending order and keeps it so. An ordinary order goes in front of its
// equals, since the search stops at the first match. Equal overlay orders are sorted by ascending
// Z instead: a 114 at Z 5 lands between 114s at Z 2 and Z 8, and on equal Z the newcomer goes
// first.
void InsertByRenderOrder(CQuickVector<CActor*>& v, CActor* a)
{
    const int order = a->m_RenderOrder;
    const int n     = v.size();
    int       at    = 0;
    for (; at < n; ++at)
    {
        const int e = v[at]->m_RenderOrder;
        if (e > order)
            break;
        if (e != order)
            continue;
        if (IsOverlayOrder(order))
            for (; at < n && IsOverlayOrder(v[at]->m_RenderOrder); ++at)
            {
                const int o = v[at]->m_RenderOrder;
                if (order < o || (order == o && a->m_Position.z <= v[at]->m_Position.z))
                    break;
            }
        break;
    }
    // A full vector is left as it was; rotating without the new element would run past the end.
    if (!v.push_back(a))
        return;
    CActor** first = v.begin();
    // n is still the old size, so first + n is the appended actor. Order 10 put into 5, 20 has at
    // = 1: the vector reads 5, 20, 10 and the rotation makes it 5, 10, 20.
    std::rotate(first + at, first + n, first + n + 1);
}
