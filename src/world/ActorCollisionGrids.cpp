#include "world/ActorCollisionGrids.h"

#include "actors/Actor.h"

#include <cstring>

const float CActorCollisionGrids::m_SquareSize[GRIDS] = {2.0f, 8.0f, 32.0f, 128.0f};

namespace
{
int Square(float v, float side)
{
    float q = v / side;
    if (q > 1e6f)
        q = 1e6f;
    if (q < -1e6f)
        q = -1e6f;
    int i = int(q);
    return (float(i) > q) ? i - 1 : i;
}

unsigned Bucket(int x, int z)
{
    return (unsigned(x) * 73856093u ^ unsigned(z) * 19349663u) % CActorCollisionGrids::BUCKETS;
}

// The strict overlap of the sphere's box with the box.
bool Overlaps(const CActor& a, const Intersection::CBox& box)
{
    const float    r = a.m_BoundingRadius;
    const vector3& p = a.m_Position;
    return p.x - r < box.m_Max.x && p.x + r > box.m_Min.x && p.y - r < box.m_Max.y && p.y + r > box.m_Min.y &&
           p.z - r < box.m_Max.z && p.z + r > box.m_Min.z;
}
} // namespace

CActorCollisionGrids::CActorCollisionGrids()
{
    std::memset(m_Buckets, 0, sizeof(m_Buckets));
    m_Large = nullptr;
}

// Actors outlive no level; any still linked are let go.
CActorCollisionGrids::~CActorCollisionGrids()
{
    auto release = [](CActor* a)
    {
        while (a)
        {
            CActor* next                                 = a->CActorsInSameOctreeNodeLinks::m_pNext;
            a->CActorsInSameOctreeNodeLinks::m_pNext     = nullptr;
            a->CActorsInSameOctreeNodeLinks::m_pPrevious = nullptr;
            a->m_CollisionGridHandle                     = nullptr;
            a                                            = next;
        }
    };
    for (auto& grid : m_Buckets)
        for (CActor* first : grid)
            release(first);
    release(m_Large);
}

CActor** CActorCollisionGrids::Slot(int grid, const vector3& p)
{
    const float side = m_SquareSize[grid];
    return &m_Buckets[grid][Bucket(Square(p.x, side), Square(p.z, side))];
}

void CActorCollisionGrids::Place(CActor& actor)
{
    int grid = 0;
    while (grid < GRIDS && actor.m_BoundingRadius > m_SquareSize[grid])
        grid++;
    CActor** slot = grid < GRIDS ? Slot(grid, actor.m_Position) : &m_Large;
    if (actor.m_CollisionGridHandle == slot)
        return;
    Remove(actor);
    CActorsInSameOctreeNodeLinks& links = actor;
    links.m_pPrevious                   = nullptr;
    links.m_pNext                       = *slot;
    if (*slot)
        (*slot)->CActorsInSameOctreeNodeLinks::m_pPrevious = &actor;
    *slot                       = &actor;
    actor.m_CollisionGridHandle = slot;
}

void CActorCollisionGrids::Remove(CActor& actor)
{
    CActor** slot = static_cast<CActor**>(const_cast<void*>(actor.m_CollisionGridHandle));
    if (!slot)
        return;
    CActorsInSameOctreeNodeLinks& links = actor;
    if (links.m_pPrevious)
        links.m_pPrevious->CActorsInSameOctreeNodeLinks::m_pNext = links.m_pNext;
    else
        *slot = links.m_pNext;
    if (links.m_pNext)
        links.m_pNext->CActorsInSameOctreeNodeLinks::m_pPrevious = links.m_pPrevious;
    links.m_pNext               = nullptr;
    links.m_pPrevious           = nullptr;
    actor.m_CollisionGridHandle = nullptr;
}

void CActorCollisionGrids::ListBucket(CQuickVector<CActor*>& out, CActor* a, const Intersection::CBox& box,
                                      int lists) const
{
    for (; a; a = a->CActorsInSameOctreeNodeLinks::m_pNext)
    {
        if (!(a->m_TypeFlags & lists))
            continue;
        if (!a->Collides() && !((a->m_TypeFlags & 0x80) && !(a->m_PublicSettings & CActor::PUBLIC_OFF)))
            continue;
        if (Overlaps(*a, box) && !out.push_back(a))
            return;
    }
}

void CActorCollisionGrids::ListActors(CQuickVector<CActor*>& out, const Intersection::CBox& box, int lists) const
{
    for (int grid = 0; grid < GRIDS; grid++)
    {
        const float side = m_SquareSize[grid];
        const int   x0 = Square(box.m_Min.x - side, side), x1 = Square(box.m_Max.x + side, side);
        const int   z0 = Square(box.m_Min.z - side, side), z1 = Square(box.m_Max.z + side, side);
        // Each bucket once, however many of the squares hash to it.
        bool visit[BUCKETS] = {};
        if (double(x1 - x0 + 1) * double(z1 - z0 + 1) >= double(int(BUCKETS)))
            for (bool& v : visit)
                v = true;
        else
            for (int x = x0; x <= x1; x++)
                for (int z = z0; z <= z1; z++)
                    visit[Bucket(x, z)] = true;
        for (int b = 0; b < BUCKETS; b++)
            if (visit[b] && m_Buckets[grid][b])
                ListBucket(out, m_Buckets[grid][b], box, lists);
    }
    ListBucket(out, m_Large, box, lists);
}

void CActorCollisionGrids::ListActors(CQuickVector<CActor*>& out, const vector3& point, int lists) const
{
    Intersection::CBox box;
    box.m_Min = point;
    box.m_Max = point;
    ListActors(out, box, lists);
}
