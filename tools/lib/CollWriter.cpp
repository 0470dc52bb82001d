/*
 * Reads a triangle mesh from OBJ text and builds the collision form the engine loads: vertices,
 * bounds, faces and an octree over the faces. Parsing packs material and flags into each face's
 * word, which the builder copies through unchanged. The builder first splits cells in a work
 * queue, keeping them by index, and then writes the finished nodes in visiting order, with the
 * leaves pointing into one shared face list. Face indices, vertex indices and list positions have
 * to fit in 24 bits, and a tree beyond the byte budget is an error.
 */
#include "lib/CollWriter.h"

#include "data/PlainTextFileParser.h"
#include "lib/IffWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>

namespace
{
// Writes the low BYTES bytes, lowest first, whatever the host's order: 0x012345 in three bytes
// becomes 45 23 01.
void CollPut(std::vector<u8>& out, u32 v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(u8(v >> (8 * i)));
}

void PutFloat(std::vector<u8>& out, float f)
{
    u32 v;
    std::memcpy(&v, &f, 4);
    CollPut(out, v, 4);
}

TOOLS_IffNode CollChunk(const char* tag, std::vector<u8> data)
{
    TOOLS_IffNode n;
    n.tag  = tag;
    n.data = std::move(data);
    return n;
}

std::vector<u8> Bounds(const vector3& min, const vector3& max)
{
    std::vector<u8> b;
    // Minimum and maximum alternate axis by axis, x low, x high, y low and so on, rather than one
    // corner after the other.
    for (int a = 0; a < 3; a++)
    {
        PutFloat(b, min[a]);
        PutFloat(b, max[a]);
    }
    return b;
}

// The names of the materials text's "Material" blocks, in order.
std::vector<std::string> MaterialNames(const std::string& text)
{
    std::vector<std::string> names;
    CPlainTextFileParser     p;
    // Empty or unreadable text gives an empty list, so a later usemtl finds no match and reports
    // it.
    if (text.empty() || !p.Load(text.data(), int(text.size())))
        return names;
    while (p.GetNext())
        if (p.Indentation() == 0 && p == "Material")
            names.push_back(p.Value());
    return names;
}

// An octree cell while the tree is being built. Children are positions in the node vector, with -1
// for an octant no face meets, and a cell stays a leaf until it is split, when its face list
// passes to its children.
struct BuildNode
{
    vector3          min;
    float            side;
    std::vector<u32> faces;
    int              child[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool             leaf     = true;
};
} // namespace

// Adds to MESH without clearing it, and a failure leaves what was read before the bad line.
// Statements it does not know, such as normals and texture coordinates, are passed over.
bool TOOLS_ParseObj(const std::string& text, const std::string& baseDir, TOOLS_CollMesh& mesh, std::string& error)
{
    std::istringstream       in(text);
    std::string              line;
    std::vector<std::string> names;
    u32                      material = 0, flags = 0;
    int                      lineNo = 0;
    while (std::getline(in, line))
    {
        lineNo++;
        std::istringstream ls(line);
        std::string        op;
        ls >> op;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (op == "v")
        {
            vector3 v;
            if (!(ls >> v.x >> v.y >> v.z))
            {
                error = where + "a vertex needs three numbers";
                return false;
            }
            mesh.vertices.push_back(v);
        }
        else if (op == "f")
        {
            std::vector<u32> idx;
            std::string      item;
            while (ls >> item)
            {
                // Parsing stops at a slash, so "7/2/3" gives vertex 7. Positive indices count from
                // 1 and negative ones back from the latest vertex: with 8 vertices, -1 is the one
                // at position 7. Text that is no number yields 0, which is refused, and a face
                // cannot name a vertex defined further down.
                const long i = std::strtol(item.c_str(), nullptr, 10);
                const long n = long(mesh.vertices.size());
                const long k = i < 0 ? n + i : i - 1;
                if (i == 0 || k < 0 || k >= n)
                {
                    error = where + "vertex index " + item + " out of range";
                    return false;
                }
                idx.push_back(u32(k));
            }
            if (idx.size() < 3)
            {
                error = where + "a face needs three vertices";
                return false;
            }
            // A polygon becomes a fan around its first vertex: 0 1 2 3 gives 0 1 2 and 0 2 3,
            // which fits convex faces. The word holds the material in its low 16 bits and the
            // flags above, so material 2 with flags 5 is 0x00050002.
            for (size_t i = 1; i + 1 < idx.size(); i++)
                mesh.faces.push_back({{idx[0], idx[i], idx[i + 1]}, material | flags << 16});
        }
        else if (op == "mtllib")
        {
            std::string file;
            ls >> file;
            std::vector<u8>   bytes;
            const std::string path = baseDir.empty() ? file : baseDir + "/" + file;
            if (file.empty() || !TOOLS_ReadFile(path, bytes))
            {
                error = where + "cannot read the materials " + path;
                return false;
            }
            mesh.materials.assign(bytes.begin(), bytes.end());
            names = MaterialNames(mesh.materials);
        }
        else if (op == "usemtl")
        {
            std::string name;
            ls >> name;
            material = 0;
            // Materials are numbered from 1, as 0 stands for a face before any usemtl. The search
            // runs to the end, so the last of two equal names wins. The names come from mtllib,
            // which therefore has to appear first.
            for (size_t i = 0; i < names.size(); i++)
                if (names[i] == name)
                    material = u32(i + 1);
            if (!material)
            {
                error = where + "no material " + name + " in the materials";
                return false;
            }
        }
        else if (op == "flags")
        {
            // A flags line without a value leaves f at -1 and so fails the range check. The flags
            // hold for the faces that follow until the next flags line.
            int f = -1;
            ls >> f;
            if (f < 0 || f > 255)
            {
                error = where + "flags are 0 to 255";
                return false;
            }
            flags = u32(f);
        }
    }
    return true;
}

// Replaces COLL from the start, so after a failure it may hold a partly built form and should not
// be written. A mesh without faces gets its vertices and bounds but no face list or octree.
bool TOOLS_BuildColl(const TOOLS_CollMesh& mesh, const TOOLS_CollOptions& options, TOOLS_IffNode& coll,
                     std::string& error)
{
    if (options.maxDepth < 0 || options.maxDepth > 10)
    {
        error = "the octree's depth is 0 to 10";
        return false;
    }
    if (mesh.vertices.size() > 0xFFFFFF)
    {
        error = "more than 2^24 vertices";
        return false;
    }
    coll      = TOOLS_IffNode();
    coll.tag  = "COLL";
    coll.form = true;
    if (!mesh.materials.empty())
        coll.children.push_back(CollChunk("MTRL", std::vector<u8>(mesh.materials.begin(), mesh.materials.end())));
    TOOLS_IffNode stat;
    stat.tag  = "STAT";
    stat.form = true;

    std::vector<u8> vect;
    vector3         lo(0, 0, 0), hi(0, 0, 0);
    for (size_t i = 0; i < mesh.vertices.size(); i++)
    {
        const vector3& v = mesh.vertices[i];
        // The first vertex sets both corners, so the starting zeros never stretch the bounds. They
        // remain when there are no vertices at all.
        for (int a = 0; a < 3; a++)
        {
            PutFloat(vect, v[a]);
            if (i == 0 || v[a] < lo[a])
                lo[a] = v[a];
            if (i == 0 || v[a] > hi[a])
                hi[a] = v[a];
        }
    }
    stat.children.push_back(CollChunk("Vect", vect));
    stat.children.push_back(CollChunk("Boun", Bounds(lo, hi)));
    // The root cube: the bounds' largest extent, padded a little.
    float side = 0.0f;
    for (int a = 0; a < 3; a++)
        side = hi[a] - lo[a] > side ? hi[a] - lo[a] : side;
    // An extent of 10 gives a side of 10.12 starting 0.01 below the minimum, which leaves 0.11
    // spare above the maximum. A flat or single-point mesh still gets a cube of 0.02, so the side
    // is never zero.
    side                  = side * 1.01f + 0.02f;
    const vector3 rootMin = lo - vector3(0.01f, 0.01f, 0.01f);
    stat.children.push_back(CollChunk("SBou", Bounds(rootMin, rootMin + vector3(side, side, side))));

    if (!mesh.faces.empty())
    {
        std::vector<u8> face;
        CollPut(face, u32(mesh.faces.size()), 4);
        for (const TOOLS_CollMesh::Face& f : mesh.faces)
        {
            for (u32 v : f.v)
                if (v >= mesh.vertices.size())
                {
                    error = "a face names a missing vertex";
                    return false;
                }
            // A face takes 13 bytes: the word, three low halves and then three high bytes. Vertex
            // 70000 is stored as 0x1170 among the halves and 1 among the high bytes.
            CollPut(face, f.word, 4);
            for (u32 v : f.v)
                CollPut(face, v & 0xFFFF, 2);
            for (u32 v : f.v)
                CollPut(face, v >> 16, 1);
        }
        stat.children.push_back(CollChunk("Face", face));

        // A face goes to every cell that its box, grown by a margin for the
        // casts' skin, meets.
        const float          margin = 0.05f;
        std::vector<vector3> fmin(mesh.faces.size()), fmax(mesh.faces.size());
        for (size_t i = 0; i < mesh.faces.size(); i++)
            for (int a = 0; a < 3; a++)
            {
                float l = mesh.vertices[mesh.faces[i].v[0]][a], h = l;
                for (int k = 1; k < 3; k++)
                {
                    const float v = mesh.vertices[mesh.faces[i].v[k]][a];
                    l             = v < l ? v : l;
                    h             = v > h ? v : h;
                }
                fmin[i][a] = l - margin;
                fmax[i][a] = h + margin;
            }
        // Cells are reached by index throughout, since adding children can move the vector and
        // would leave a held reference dangling.
        std::vector<BuildNode> nodes(1);
        nodes[0].min  = rootMin;
        nodes[0].side = side;
        for (u32 i = 0; i < mesh.faces.size(); i++)
            nodes[0].faces.push_back(i);
        // Breadth first, so that children come after their parents. The
        // size the written tree would have if no node split further is
        // kept, so that a tree outgrowing the budget stops early.
        std::deque<std::pair<int, int>> work{{0, 0}};
        std::vector<int>                order;
        const u64                       width0 = mesh.faces.size() < 65536 ? 2 : 3;
        // Counts one leaf record of 8 bytes and an index for every face, as if the root stayed
        // whole.
        u64                             bytes  = 4 + 8 + width0 * mesh.faces.size();
        while (!work.empty())
        {
            auto [n, depth] = work.front();
            work.pop_front();
            order.push_back(n);
            if (int(nodes[n].faces.size()) <= options.leafFaces || depth >= options.maxDepth)
                continue;
            // Children narrower than the margin cannot part faces that meet
            // within it: along every edge and box corner they would only
            // copy them again at every level below.
            const float half = nodes[n].side * 0.5f;
            if (half < margin)
                continue;
            BuildNode c[8];
            bool      separates = false; // some child without some of the faces
            for (int k = 0; k < 8; k++)
            {
                c[k].side = half;
                c[k].min  = nodes[n].min;
                // Bit a of the octant number picks the upper half on axis a, so octant 5 is high
                // in x and z and low in y.
                for (int a = 0; a < 3; a++)
                    if (k & (1 << a))
                        c[k].min[a] += half;
                for (u32 f : nodes[n].faces)
                {
                    bool meets = true;
                    // Both comparisons include equality, so a face touching the dividing plane is
                    // listed in the cells on both sides. The child lists can therefore add up to
                    // more than the parent's.
                    for (int a = 0; a < 3 && meets; a++)
                        meets = fmax[f][a] >= c[k].min[a] && fmin[f][a] <= c[k].min[a] + half;
                    if (meets)
                        c[k].faces.push_back(f);
                }
                separates |= c[k].faces.size() < nodes[n].faces.size();
            }
            // Nor do eight copies of the node's faces (faces on one spot).
            if (!separates)
                continue;
            nodes[n].leaf = false;
            // The node's own list goes away and each child brings its list, an 8-byte record and
            // up to 3 bytes for its index in the parent. With 2-byte indices, 20 faces split into
            // 12 and 10 change the sum by -40 + 22 + 44 = 26.
            bytes -= width0 * nodes[n].faces.size();
            for (int k = 0; k < 8; k++)
            {
                if (c[k].faces.empty())
                    continue;
                bytes += 8 + 3 + width0 * c[k].faces.size();
                // The child's index is the size before the push, so this line has to come first.
                nodes[n].child[k] = int(nodes.size());
                nodes.push_back(std::move(c[k]));
                work.push_back({nodes[n].child[k], depth + 1});
            }
            if (bytes > options.maxBytes)
            {
                error = "the octree needs more than " + std::to_string(options.maxBytes) + " bytes (at depth " +
                        std::to_string(depth + 1) + "); raise the leaf size or lower the depth";
                return false;
            }
            nodes[n].faces.clear();
            nodes[n].faces.shrink_to_fit();
        }
        // Children are named in the file by their place in the written order, so positions in the
        // node vector are translated here. The queue visits a parent before its children, which
        // keeps every child's number above its parent's.
        std::vector<u32> indexOf(nodes.size());
        for (size_t i = 0; i < order.size(); i++)
            indexOf[order[i]] = u32(i);

        // Must follow the same rule as width0 above, or the budget would be checked against
        // another size than the one written.
        const int       width = mesh.faces.size() < 65536 ? 2 : 3;
        std::vector<u8> faceList, octree;
        u32             entries = 0;
        CollPut(octree, u32(order.size()), 4);
        for (int n : order)
        {
            const BuildNode& b = nodes[n];
            if (b.leaf)
            {
                const u32 count = u32(b.faces.size());
                if (entries + count > 0xFFFFFF || count > 0xFFFFFF)
                {
                    error = "the face list outgrows its 24-bit positions";
                    return false;
                }
                // A leaf record is 8 bytes: the low half of the count, two zero bytes, the start
                // in the face list and the count's high byte. The start counts face indices, not
                // bytes. A split node has its child mask where the leaf has the zeros, which tells
                // the two apart.
                CollPut(octree, count & 0xFFFF, 2);
                CollPut(octree, 0, 2);
                CollPut(octree, entries, 3);
                CollPut(octree, count >> 16, 1);
                for (u32 f : b.faces)
                    CollPut(faceList, f, width);
                entries += count;
                continue;
            }
            u8  mask = 0, n8 = 0;
            u32 most = 0;
            for (int k = 0; k < 8; k++)
                if (b.child[k] >= 0)
                {
                    mask |= u8(1 << k);
                    n8++;
                    most = indexOf[b.child[k]] > most ? indexOf[b.child[k]] : most;
                }
            // One wide index makes all of this node's indices three bytes, and the low bit of the
            // fourth byte says so. Children in octants 1 and 4 give mask 0x12 and, with narrow
            // indices, a fourth byte of 0x20.
            const int w = most >= 65536 ? 3 : 2;
            CollPut(octree, 0, 2);
            CollPut(octree, mask, 1);
            CollPut(octree, u32(n8 << 4) | (w == 3 ? 1u : 0u), 1);
            // Indices follow octant order, so the nth one belongs to the nth set bit of the mask.
            for (int k = 0; k < 8; k++)
                if (b.child[k] >= 0)
                    CollPut(octree, indexOf[b.child[k]], w);
        }
        std::vector<u8> fali;
        // The total comes before the indices and counts a face once for each leaf that lists it,
        // so it can exceed the number of faces.
        CollPut(fali, entries, 4);
        fali.insert(fali.end(), faceList.begin(), faceList.end());
        stat.children.push_back(CollChunk("FaLi", fali));
        stat.children.push_back(CollChunk("OcNo", octree));
    }
    coll.children.push_back(std::move(stat));
    return true;
}

bool TOOLS_WriteCollGeometry(const TOOLS_CollMesh& mesh, const TOOLS_CollOptions& options, std::vector<u8>& out,
                             std::string& error)
{
    TOOLS_IffFile file;
    TOOLS_IffNode root;
    root.tag  = "FILE";
    root.form = true;
    root.children.emplace_back();
    // Builds straight into the empty child added above. OUT is cleared after this succeeds, so a
    // failed build leaves its old contents.
    if (!TOOLS_BuildColl(mesh, options, root.children.back(), error))
        return false;
    file.roots.push_back(std::move(root));
    out.clear();
    TOOLS_WriteIff(file, out);
    return true;
}
