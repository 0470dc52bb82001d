// Collision meshes from untrusted bytes: the loader must refuse what does
// not hold together, and casts on whatever it accepts must stay inside the
// mesh. The first byte picks the form: odd, a whole chunked image holding a
// COLL form; even, the bodies of the Face, FaLi and OcNo chunks (lengths in
// the next three bytes) after fixed vertices and bounds.
#include "base/Iff.h"
#include "base/math/CSphereCast.h"
#include "collision/Collision.h"
#include "collision/octree/CollisionOctree.h"
#include "lib/IffWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
TOOLS_IffNode Chunk(const char* tag, const uint8_t* data, size_t size)
{
    TOOLS_IffNode n;
    n.tag = tag;
    n.data.assign(data, data + size);
    return n;
}

TOOLS_IffNode Floats(const char* tag, std::vector<float> v)
{
    return Chunk(tag, reinterpret_cast<const uint8_t*>(v.data()), v.size() * 4);
}

void Casts(const CCollisionOctree& o)
{
    const CollisionOctree::CBounds& b         = o.m_Bounds;
    const vector3                   mid       = (b.m_Min + b.m_Max) * 0.5f;
    const vector3                   starts[3] = {mid + vector3(0, 50, 0), b.m_Min - vector3(1, 1, 1), mid};
    const vector3 moves[3] = {vector3(0, -100, 0), b.m_Max - b.m_Min + vector3(2, 2, 2), vector3(3, -7, 1)};
    for (int i = 0; i < 3; i++)
    {
        CCollision c;
        c.m_Contact.m_Time = 100000.0f;
        o.FindCollisionFromRay(c, starts[i], moves[i]);
        o.FindBetterCollisionFromRay(c, starts[i], moves[i]);
        const CSphereCast cast(starts[i], 0.5f, moves[i]);
        o.FindCollisionFromSphere(c, cast);
        c.m_Contact.m_Time = 100000.0f;
        o.FindBetterCollisionFromSphere(c, cast);
        o.SignedDistanceToBoundary(starts[i]);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    std::vector<u8> image;
    if (data[0] & 1)
        image.assign(data + 1, data + size);
    else
    {
        if (size < 4)
            return 0;
        const uint8_t* p    = data + 4;
        size_t         left = size - 4, take[3];
        for (int i = 0; i < 3; i++)
        {
            take[i] = data[1 + i] < left ? data[1 + i] : left;
            left -= take[i];
        }
        TOOLS_IffNode stat;
        stat.tag  = "STAT";
        stat.form = true;
        stat.children.push_back(Floats("Vect", {0, 0, 0, 0, 0, 4, 4, 0, 0, 4, 0, 4, 0, 4, 0}));
        stat.children.push_back(Floats("Boun", {0, 4, 0, 4, 0, 4}));
        stat.children.push_back(Floats("SBou", {0, 4, 0, 4, 0, 4}));
        const char* tags[3] = {"Face", "FaLi", "OcNo"};
        for (int i = 0; i < 3; i++)
        {
            stat.children.push_back(Chunk(tags[i], p, take[i]));
            p += take[i];
        }
        TOOLS_IffFile file;
        file.roots.emplace_back();
        file.roots[0].tag  = "COLL";
        file.roots[0].form = true;
        file.roots[0].children.push_back(stat);
        TOOLS_WriteIff(file, image);
    }
    Iff iff;
    if (!iff.open("fuzz", image.data(), (int)image.size()))
        return 0;
    if (!iff.seekForm("COLL", 0))
    {
        if (!iff.seekForm("FILE", 0) || !iff.seekForm("COLL", 0))
            return 0;
    }
    CCollisionOctree octree;
    if (octree.Load(iff))
        Casts(octree);
    return 0;
}
