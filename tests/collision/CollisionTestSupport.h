// Octrees built by the project's writer from triangles or from chunk text,
// loaded through the engine's loader, and a brute-force reference that
// tests every face.
#pragma once

#include "base/Iff.h"
#include "base/math/CSphereCast.h"
#include "collision/Collision.h"
#include "collision/octree/CollisionOctree.h"
#include "lib/CollWriter.h"
#include "lib/GeomWriter.h"
#include "lib/IffWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A loaded octree and the bytes it was loaded from (its vertices live in the
// octree, the bytes only feed the reader).
struct LoadedOctree
{
    std::vector<u8>                   bytes;
    std::unique_ptr<CCollisionOctree> octree = std::make_unique<CCollisionOctree>();
    bool                              loaded = false;

    const CCollisionOctree* operator->() const { return octree.get(); }
    const CCollisionOctree& operator*() const { return *octree; }
};

// Loads the COLL form of a file whose root is that form.
inline LoadedOctree LoadColl(const TOOLS_IffFile& file)
{
    LoadedOctree o;
    TOOLS_WriteIff(file, o.bytes);
    Iff iff;
    if (iff.open("test.geo", o.bytes.data(), int(o.bytes.size())) && iff.seekForm("COLL", 0))
        o.loaded = o.octree->Load(iff);
    return o;
}

// From chunk text (see lib/IffWriter.h) of the STAT form's content, with an
// optional MTRL text.
inline LoadedOctree LoadStat(const std::string& stat, const std::string& materials = "")
{
    TOOLS_IffFile file;
    std::string   error;
    EXPECT_TRUE(TOOLS_ParseIffText("form COLL\nform STAT\n" + stat + "end\nend\n", ".", file, error)) << error;
    if (!materials.empty())
    {
        TOOLS_IffNode m;
        m.tag = "MTRL";
        m.data.assign(materials.begin(), materials.end());
        file.roots[0].children.insert(file.roots[0].children.begin(), m);
    }
    return LoadColl(file);
}

inline LoadedOctree LoadMesh(const TOOLS_CollMesh& mesh, TOOLS_CollOptions options = TOOLS_CollOptions())
{
    TOOLS_IffFile file;
    file.roots.emplace_back();
    std::string error;
    EXPECT_TRUE(TOOLS_BuildColl(mesh, options, file.roots[0], error)) << error;
    return LoadColl(file);
}

// The sample yard's collision mesh: the faces of its drawn mesh.
inline LoadedOctree LoadSampleYard()
{
    const char*       root = std::getenv("CORVANE_SOURCE_DIR");
    const std::string dir  = std::string(root ? root : ".") + "/sample/Data/Collision";
    std::vector<u8>   text;
    EXPECT_TRUE(TOOLS_ReadFile(dir + "/Yard.obj", text));
    TOOLS_DrawMesh mesh;
    std::string    error;
    EXPECT_TRUE(TOOLS_ParseDrawObj(std::string(text.begin(), text.end()), dir, mesh, error)) << error;
    return LoadMesh(mesh.collision);
}

inline void AddTriangle(TOOLS_CollMesh& mesh, const vector3& a, const vector3& b, const vector3& c, u32 word = 0)
{
    const u32 n = u32(mesh.vertices.size());
    mesh.vertices.push_back(a);
    mesh.vertices.push_back(b);
    mesh.vertices.push_back(c);
    mesh.faces.push_back({{n, n + 1, n + 2}, word});
}

// Every face of the octree, the earliest contact (ties to the lower face).
inline bool BruteRay(const CCollisionOctree& o, CCollision& best, const vector3& s, const vector3& m)
{
    bool hit = false;
    for (u32 i = 0; i < o.m_FaceCount; i++)
    {
        CCollision c;
        if (o.Face(i).FindCollisionWithRay(c, s, m) && (!hit || c.m_Contact.m_Time < best.m_Contact.m_Time))
        {
            best = c;
            hit  = true;
        }
    }
    return hit;
}

inline bool BruteSphere(const CCollisionOctree& o, CCollision& best, const CSphereCast& cast)
{
    bool hit = false;
    for (u32 i = 0; i < o.m_FaceCount; i++)
    {
        CCollision c;
        if (o.Face(i).FindCollisionFromSphere(c, cast) && (!hit || c.m_Contact.m_Time < best.m_Contact.m_Time))
        {
            best = c;
            hit  = true;
        }
    }
    return hit;
}
