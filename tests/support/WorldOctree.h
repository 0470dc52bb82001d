// A loaded collision octree made the level's world actor, as a level's own
// geometry is: collision type 2, solid to mask 1, immovable, placed in the
// grids with its whole sphere.
#pragma once

#include "actors/Actor.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "game/level/Level.h"

// The level's own world actor takes the octree as its collision.
inline void GiveWorldItsOctree(CLevel& level, CActor& world, CCollisionOctree* octree)
{
    world.m_TypeFlags = 2;
    world.m_SolidMask = 1;
    world.m_PublicSettings |= CActor::PUBLIC_IMMOVABLE;
    world.SetCollision(0.0f, 0);
    COctreeCollisionPart* part = new COctreeCollisionPart(octree);
    world.m_pCollisionGeometry->AddPart(part, world);
    part->SetRadius();
    world.m_pCollisionGeometry->m_SphereIsCurrent = 0;
    world.m_pCollisionGeometry->SetSphere(&world);
    world.RefreshWorldSphere();
    world.SetCollides(true);
    level.SetupWorldCollisionOctree();
}

inline CActor* MakeOctreeWorld(CLevel& level, CCollisionOctree* octree)
{
    CActor* world = new CActor;
    level.AddActor(world, nullptr);
    level.m_pWorldActor = world;
    GiveWorldItsOctree(level, *world, octree);
    return world;
}
