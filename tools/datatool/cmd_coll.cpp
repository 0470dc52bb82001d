// datatool coll build OUT.geo IN.obj [--leaf N] [--depth N]: a geometry file
//   holding the collision mesh of the OBJ file (see lib/CollWriter.h) with
//   its octree: nodes with more than N faces (8) are split, at most --depth
//   levels (10) below the root, while a split parts faces; a tree past its
//   budget is an error.
// datatool coll dump GEO [--nodes]: loads the collision mesh through the
//   engine's loader and prints its counts, bounds and frame, and with
//   --nodes every node's code and faces.

#include "base/Iff.h"
#include "collision/octree/CollisionOctree.h"
#include "datatool/Command.h"
#include "lib/CollWriter.h"
#include "lib/ToolsCommon.h"
#include "render/Material.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
int CollBuild(const std::vector<std::string>& args)
{
    std::string       out, in;
    TOOLS_CollOptions options;
    // Options may stand before, between or after the paths; the first plain word is the output and
    // the second the input. A third plain word is an error, and so is a trailing --leaf without
    // its number once both paths are set.
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--leaf" && i + 1 < args.size())
            options.leafFaces = std::atoi(args[++i].c_str());
        else if (args[i] == "--depth" && i + 1 < args.size())
            options.maxDepth = std::atoi(args[++i].c_str());
        else if (out.empty())
            out = args[i];
        else if (in.empty())
            in = args[i];
        else
            return DatatoolUsage("coll build OUT.geo IN.obj [--leaf N] [--depth N]");
    }
    // The ranges are checked once here, after all arguments are in. Since atoi turns text that is
    // no number into 0, "--leaf x" is caught by the lower limit of 1.
    if (out.empty() || in.empty() || options.leafFaces < 1 || options.maxDepth < 0 || options.maxDepth > 10)
        return DatatoolUsage("coll build OUT.geo IN.obj [--leaf N (1 or more)] [--depth N (0 to 10)]");
    std::vector<u8> text, geo;
    if (!TOOLS_ReadFile(in, text))
        return DatatoolError("cannot read %s", in.c_str());
    TOOLS_CollMesh mesh;
    std::string    error;
    // The OBJ's own folder goes to the parser along with the text, as the text alone does not say
    // where it came from: "meshes/a.obj" passes "meshes", and "a.obj" passes an empty string.
    if (!TOOLS_ParseObj(std::string(text.begin(), text.end()), std::filesystem::path(in).parent_path().string(), mesh,
                        error) ||
        !TOOLS_WriteCollGeometry(mesh, options, geo, error))
        return DatatoolError("%s: %s", in.c_str(), error.c_str());
    // Written only after parsing and the octree build have both succeeded, so a tree past its
    // budget leaves any earlier output alone.
    if (!TOOLS_WriteFile(out, geo.data(), geo.size()))
        return DatatoolError("cannot write %s", out.c_str());
    std::printf("%s: %u vertices, %u faces, %u bytes\n", out.c_str(), (unsigned)mesh.vertices.size(),
                (unsigned)mesh.faces.size(), (unsigned)geo.size());
    return 0;
}

// Walks the tree depth first, a parent before its children. The node must not be null: the caller
// tests the root, and the loop below tests each child.
void PrintNodes(const COctreeNode* node, int depth)
{
    const CCollisionOctreeNode& d = node->m_Data;
    // The width given to "%*s" with an empty string makes the indent, two spaces a level: depth 3
    // prints six.
    std::printf("%*snode (%u, %u, %u) level %u", depth * 2, "", d.m_Code.x, d.m_Code.y, d.m_Code.z, d.m_Code.level);
    // Only a leaf shows a face count; a node with children just ends its line.
    if (node->HasChildren())
        std::printf("\n");
    else
        std::printf(": %u faces\n", d.m_FaceCount);
    // Child slots can be empty and are skipped, so a split node may print fewer children than it
    // has slots.
    for (const COctreeNode* c : node->m_Children)
        if (c)
            PrintNodes(c, depth + 1);
}

int CollDump(const std::vector<std::string>& args)
{
    // After this check a second argument can only be "--nodes", which is why the size alone is
    // tested later on.
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--nodes"))
        return DatatoolUsage("coll dump GEO [--nodes]");
    std::vector<u8> file;
    if (!TOOLS_ReadFile(args[0], file) || file.size() > 0x7FFFFFFFu)
        return DatatoolError("cannot read %s", args[0].c_str());
    Iff iff;
    // The order matters: the reader enters FILE first and looks for COLL inside it, which leaves
    // it placed where the octree loader starts reading.
    if (!iff.open(args[0].c_str(), file.data(), (int)file.size()) || !iff.seekForm("FILE", 0) ||
        !iff.seekForm("COLL", 0))
        return DatatoolError("%s: no COLL form in a FILE form", args[0].c_str());
    CCollisionOctree octree;
    if (!octree.Load(iff))
        return DatatoolError("%s: the collision mesh was refused", args[0].c_str());
    // Two boxes are printed: the bounds of the mesh and the root cube of the octree.
    const CollisionOctree::CBounds &b = octree.m_Bounds, &r = octree.m_RootBounds;
    std::printf("%u vertices, %u faces in %u blocks, %u face-list entries, %u nodes\n", octree.m_VertexCount,
                octree.m_FaceCount, octree.m_BlockCount, octree.m_FaceListCount, octree.m_NodeCount);
    std::printf("bounds (%g, %g, %g) to (%g, %g, %g), radius %g\n", b.m_Min.x, b.m_Min.y, b.m_Min.z, b.m_Max.x,
                b.m_Max.y, b.m_Max.z, octree.Radius());
    std::printf("root cube (%g, %g, %g) to (%g, %g, %g)\n", r.m_Min.x, r.m_Min.y, r.m_Min.z, r.m_Max.x, r.m_Max.y,
                r.m_Max.z);
    // A loaded mesh can be without a root node; the frame line and the node listing are then left
    // out, and the rest is still printed.
    if (octree.Root())
        std::printf("unit %g, root level %u, %s\n", octree.m_Frame.m_Unit, octree.Root()->m_Data.m_Code.level,
                    octree.m_Frame.m_Lookup ? "node lookup" : "no node lookup");
    // Materials are numbered from 1 in the output, so entry 0 of the list prints as "material 1".
    if (octree.m_Materials)
        for (size_t i = 0; i < octree.m_Materials->size(); i++)
            std::printf("material %u: %s, type %d\n", unsigned(i + 1), (*octree.m_Materials)[i]->m_Name.c_str(),
                        (*octree.m_Materials)[i]->m_Type);
    std::printf("memory %u bytes\n", octree.MemoryUsage().Total());
    if (args.size() == 2 && octree.Root())
        PrintNodes(octree.Root(), 0);
    return 0;
}

int Coll(const std::vector<std::string>& args)
{
    // Drops the subcommand word, so CollBuild and CollDump see only their own arguments. An empty
    // list is copied as it is, because begin() + 1 would lie past its end.
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    if (!args.empty() && args[0] == "build")
        return CollBuild(rest);
    if (!args.empty() && args[0] == "dump")
        return CollDump(rest);
    return DatatoolUsage("coll build|dump ...");
}

DatatoolCommand s_Coll("coll", "build OUT.geo IN.obj [--leaf N] [--depth N] | dump GEO [--nodes]    collision meshes",
                       Coll,
                       "coll build OUT.geo IN.obj       write the collision mesh of an OBJ with its octree\n"
                       "  --leaf N                      split nodes holding more than N faces (default 8)\n"
                       "  --depth N                     at most N levels (default 10)\n"
                       "coll dump GEO                   print a collision mesh's counts, bounds and materials\n"
                       "  --nodes                       also print its tree\n");
} // namespace
