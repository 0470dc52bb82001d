// The sample yard's walls and floor as a collision mesh, without their
// render materials (Yard.obj names Yard.mtl, which is no collision
// material text): only the shape counts for the benchmarks. Empty when the
// file can't be read or parsed (CORVANE_SOURCE_DIR names the source tree).
#pragma once

#include "actors/Actor.h"
#include "base/Iff.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "game/level/Level.h"
#include "lib/CollWriter.h"
#include "lib/IffWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline TOOLS_CollMesh BENCH_YardShape()
{
    const char*       root = std::getenv("CORVANE_SOURCE_DIR");
    const std::string dir  = std::string(root ? root : ".") + "/sample/Data/Collision";
    std::vector<u8>   text;
    TOOLS_ReadFile(dir + "/Yard.obj", text);
    std::string shape;
    for (size_t at = 0; at < text.size();)
    {
        size_t end = at;
        while (end < text.size() && text[end] != '\n')
            end++;
        const std::string line(text.begin() + long(at), text.begin() + long(end));
        if (line.rfind("usemtl", 0) != 0 && line.rfind("mtllib", 0) != 0)
            shape += line + "\n";
        at = end + 1;
    }
    TOOLS_CollMesh mesh;
    std::string    error;
    if (!TOOLS_ParseObj(shape, dir, mesh, error))
        std::fprintf(stderr, "%s\n", error.c_str());
    return mesh;
}

// MESH built into OCTREE (its file kept in BYTES) and added to LEVEL as the
// world actor, collision type 2, placed in the grids with its whole sphere.
inline void BENCH_AddWorld(CLevel& level, const TOOLS_CollMesh& mesh, CCollisionOctree& octree, std::vector<u8>& bytes)
{
    std::string   error;
    TOOLS_IffFile file;
    file.roots.emplace_back();
    TOOLS_BuildColl(mesh, TOOLS_CollOptions(), file.roots[0], error);
    TOOLS_WriteIff(file, bytes);
    Iff iff;
    iff.open("bench", bytes.data(), int(bytes.size()));
    iff.seekForm("COLL", 0);
    octree.Load(iff);

    CActor* world = new CActor;
    level.AddActor(world, nullptr);
    level.m_pWorldActor = world;
    world->m_TypeFlags  = 2;
    world->m_PublicSettings |= CActor::PUBLIC_IMMOVABLE;
    world->SetCollision(0.0f, 0);
    COctreeCollisionPart* part = new COctreeCollisionPart(&octree);
    world->m_pCollisionGeometry->AddPart(part, *world);
    part->SetRadius();
    world->m_pCollisionGeometry->m_SphereIsCurrent = 0;
    world->m_pCollisionGeometry->SetSphere(world);
    world->RefreshWorldSphere();
    world->SetCollides(true);
    level.SetupWorldCollisionOctree();
}
