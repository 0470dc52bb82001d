/*
 * Turns text sources into one binary geometry file built of nested IFF forms.
 * TOOLS_GeometryFromRecipe reads a recipe line by line, hands each source it names to the parser
 * for its kind and gathers the results in a TOOLS_GeomSources. TOOLS_WriteGeometry then makes one
 * form per mesh, skinned when there is a rig and static otherwise, and adds the merged collision
 * mesh and the planes if wanted. The parsers append to the object they are given and report
 * failure by returning false with a message, so a caller drops the half-filled result.
 */
#include "lib/GeomWriter.h"

#include "data/PlainTextFileParser.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/IffWriter.h"
#include "lib/ToolsCommon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

namespace
{
// Collects the values of the unindented Material lines in file order. The order matters:
// TOOLS_ParseDrawObj numbers a surface by its place in this list plus one. Empty or unloadable
// text gives an empty list, not an error.
std::vector<std::string> SurfaceNames(const std::string& text)
{
    std::vector<std::string> names;
    CPlainTextFileParser     p;
    if (text.empty() || !p.Load(text.data(), int(text.size())))
        return names;
    while (p.GetNext())
        if (p.Indentation() == 0 && p == "Material")
            names.push_back(p.Value());
    return names;
}

// An OBJ index (1-based, or negative from the end) into 0-based; -1 when out
// of range.
long ObjIndex(const std::string& item, size_t count)
{
    if (item.empty())
        return -1;
    // With 8 items, "3" gives 2, "-1" gives 7 and "-9" gives -1. Trailing characters such as "3x"
    // leave *end non-zero and are refused, and 0 is refused because OBJ counts from 1.
    char*      end = nullptr;
    const long i   = std::strtol(item.c_str(), &end, 10);
    const long n   = long(count);
    const long k   = i < 0 ? n + i : i - 1;
    return *end || i == 0 || k < 0 || k >= n ? -1 : k;
}

// Clamps to 0..1 before scaling, so out-of-range colours saturate instead of wrapping in the byte.
// 0.5 becomes 127.5 and rounds to 128.
u8 GeomByte(float f) { return u8(f <= 0.0f ? 0 : f >= 1.0f ? 255 : int(std::lround(f * 255.0f))); }

// Reads FILE relative to BASEDIR, or as it stands when BASEDIR is empty. TEXT is assigned only on
// success, and an empty file name fails, which is how a statement with its name left out gets
// reported.
bool ReadText(const std::string& baseDir, const std::string& file, std::string& text)
{
    std::vector<u8>   bytes;
    const std::string path = baseDir.empty() ? file : baseDir + "/" + file;
    if (file.empty() || !TOOLS_ReadFile(path, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}
} // namespace

// Reads the OBJ in one pass, so a statement sees only what came before it: a face can use only
// positions, materials and surfaces already given. MESH must come in empty, because face corners
// index its collision vertices by OBJ position number, and those are appended here one for each v
// line. Statements not handled below are skipped without an error.
bool TOOLS_ParseDrawObj(const std::string& text, const std::string& baseDir, TOOLS_DrawMesh& mesh, std::string& error)
{
    struct Position
    {
        float p[3];
        u8    c[4];
    };
    std::vector<Position>                       positions;
    std::vector<std::array<float, 2>>           uvs;
    std::vector<std::array<float, 3>>           normals;
    // OBJ indexes position, texture coordinate and normal separately, while a draw vertex holds
    // all three. Each distinct triple becomes one vertex, and corners repeating a triple share it.
    // A position on a texture seam therefore yields several vertices.
    std::map<std::tuple<long, long, long>, u32> corners; // (v, vt, vn) to vertex
    std::map<std::pair<s32, s32>, size_t>       groups;  // (material, subspace) to group
    std::vector<std::string>                    surfaces;
    // Faces before the first g or o go to subspace 0. That number is then named by the first g or
    // o, or by the "default" added at the end when there is none.
    s32                                         material = -1, subspace = 0;
    std::istringstream                          in(text);
    std::string                                 line;
    int                                         lineNo = 0;
    while (std::getline(in, line))
    {
        lineNo++;
        // Everything from the first '#' is dropped, so no name in the file can contain that
        // character.
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream ls(line);
        std::string        op;
        ls >> op;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (op == "v")
        {
            Position p    = {{0, 0, 0}, {255, 255, 255, 255}};
            float    c[4] = {1, 1, 1, 1};
            if (!(ls >> p.p[0] >> p.p[1] >> p.p[2]))
            {
                error = where + "a vertex needs three numbers";
                return false;
            }
            // The colour is optional. With no numbers it stays opaque white, and with three the
            // alpha keeps its initial 1. One or two numbers cannot make a colour and are refused.
            int n = 0;
            while (n < 4 && ls >> c[n])
                n++;
            if (n == 1 || n == 2)
            {
                error = where + "a vertex colour needs three or four numbers";
                return false;
            }
            for (int i = 0; i < 4; i++)
                p.c[i] = GeomByte(c[i]);
            positions.push_back(p);
            // Kept in step with positions, so a position number is valid in both arrays.
            mesh.collision.vertices.push_back(vector3(p.p[0], p.p[1], p.p[2]));
        }
        else if (op == "vt")
        {
            std::array<float, 2> t = {0, 0};
            if (!(ls >> t[0] >> t[1]))
            {
                error = where + "a texture coordinate needs two numbers";
                return false;
            }
            uvs.push_back(t);
        }
        else if (op == "vn")
        {
            std::array<float, 3> v = {0, 0, 0};
            if (!(ls >> v[0] >> v[1] >> v[2]))
            {
                error = where + "a normal needs three numbers";
                return false;
            }
            normals.push_back(v);
        }
        else if (op == "f")
        {
            // The material number indexes the library for the surface lookup below and is part of
            // the group key, so it must not be negative here.
            if (material < 0)
            {
                error = where + "a face before any usemtl";
                return false;
            }
            std::vector<u32> idx;
            // Two index lists run side by side: idx points at draw vertices, split by texture
            // coordinate and normal, and positionIdx at plain positions. Collision uses the
            // second, so a texture seam does not split its mesh.
            std::vector<u32> positionIdx;
            std::string      item;
            while (ls >> item)
            {
                std::string parts[3];
                size_t      at = 0;
                // Splits a corner of the form v, v/t, v//n or v/t/n. For "5//2" the parts are "5",
                // "" and "2"; the empty middle part means there is no texture coordinate.
                for (int k = 0; k < 3; k++)
                {
                    const size_t slash = item.find('/', at);
                    parts[k]           = item.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
                    if (slash == std::string::npos)
                        break;
                    at = slash + 1;
                }
                const long v = ObjIndex(parts[0], positions.size());
                // -2 marks a part that was left out, which is allowed, and -1 one that is out of
                // range, which is an error. The -2 also goes into the key, so a corner without a
                // normal never shares a vertex with one that has a normal.
                const long t = parts[1].empty() ? -2 : ObjIndex(parts[1], uvs.size());
                const long n = parts[2].empty() ? -2 : ObjIndex(parts[2], normals.size());
                if (v < 0 || t == -1 || n == -1)
                {
                    error = where + "corner " + item + " out of range";
                    return false;
                }
                const auto key = std::make_tuple(v, t, n);
                auto       it  = corners.find(key);
                if (it == corners.end())
                {
                    TOOLS_DrawVertex d;
                    std::memcpy(d.p, positions[size_t(v)].p, sizeof d.p);
                    std::memcpy(d.c, positions[size_t(v)].c, sizeof d.c);
                    if (t >= 0)
                    {
                        d.uv[0] = uvs[size_t(t)][0];
                        // The vertical texture coordinate is flipped, so 0.25 in the OBJ is stored
                        // as 0.75.
                        d.uv[1] = 1.0f - uvs[size_t(t)][1];
                    }
                    if (n >= 0)
                        std::memcpy(d.n, normals[size_t(n)].data(), sizeof d.n);
                    it = corners.emplace(key, u32(mesh.vertices.size())).first;
                    mesh.vertices.push_back(d);
                    // positionOf grows together with vertices, giving each draw vertex the
                    // position it came from. Without it, data given per OBJ position could not be
                    // matched to the split vertices.
                    mesh.positionOf.push_back(u32(v));
                }
                idx.push_back(it->second);
                positionIdx.push_back(u32(v));
            }
            if (idx.size() < 3)
            {
                error = where + "a face needs three corners";
                return false;
            }
            // One group collects the faces of a material and subspace pair, even when they are
            // scattered through the file. The map keeps an index rather than a pointer because
            // mesh.groups can reallocate as it grows.
            auto g = groups.find({material, subspace});
            if (g == groups.end())
            {
                g = groups.emplace(std::make_pair(material, subspace), mesh.groups.size()).first;
                mesh.groups.push_back({material, subspace, {}});
            }
            // The face collides as the surface block of its material's name.
            u32 surface = 0;
            for (size_t i = 0; i < surfaces.size(); i++)
                if (surfaces[i] == mesh.materials.materials[size_t(material)].name)
                    surface = u32(i + 1);
            std::vector<u32>& out = mesh.groups[g->second].indices;
            // Cuts the polygon into a fan around its first corner, keeping the winding. Corners 0
            // to 4 give (0,1,2), (0,2,3) and (0,3,4). A fan covers the polygon properly only when
            // it is convex.
            for (size_t i = 1; i + 1 < idx.size(); i++)
            {
                out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
                mesh.collision.faces.push_back({{positionIdx[0], positionIdx[i], positionIdx[i + 1]}, surface});
            }
        }
        else if (op == "mtllib")
        {
            std::string file, library;
            ls >> file;
            if (!ReadText(baseDir, file, library))
            {
                error = where + "cannot read the material library " + file;
                return false;
            }
            std::string why;
            // The library is replaced, not extended, so with several mtllib statements only the
            // last one's materials remain.
            mesh.materials = TOOLS_MaterialLibrary();
            if (!TOOLS_ParseMaterialLibrary(library, mesh.materials, why))
            {
                error = file + ": " + why;
                return false;
            }
        }
        else if (op == "usemtl")
        {
            std::string name;
            ls >> name;
            // Reset first, since the search loop stops as soon as material is no longer negative.
            // The first material of the name wins.
            material = -1;
            for (size_t i = 0; i < mesh.materials.materials.size() && material < 0; i++)
                if (mesh.materials.materials[i].name == name)
                    material = s32(i);
            if (material < 0)
            {
                error = where + "no material " + name + " in the material library";
                return false;
            }
        }
        else if (op == "g" || op == "o")
        {
            std::string name;
            ls >> name;
            // g and o share one list of names, and a name seen before returns to its old number:
            // "g a", "g b", "g a" selects 0, 1 and 0 again.
            subspace = -1;
            for (size_t i = 0; i < mesh.subspaces.size() && subspace < 0; i++)
                if (mesh.subspaces[i] == name)
                    subspace = s32(i);
            if (subspace < 0)
            {
                subspace = s32(mesh.subspaces.size());
                mesh.subspaces.push_back(name);
            }
        }
        else if (op == "surfaces")
        {
            std::string file;
            ls >> file;
            if (!ReadText(baseDir, file, mesh.collision.materials))
            {
                error = where + "cannot read the surfaces " + file;
                return false;
            }
            // The names serve the faces that follow. Faces read earlier keep the surface number
            // they were given, so this statement belongs ahead of them.
            surfaces = SurfaceNames(mesh.collision.materials);
        }
    }
    if (mesh.groups.empty())
    {
        error = "no faces";
        return false;
    }
    if (mesh.subspaces.empty())
        mesh.subspaces.push_back("default");
    return true;
}

void TOOLS_MeshForm(const TOOLS_DrawMesh& mesh, TOOLS_IffNode& form)
{
    std::string error;
    TOOLS_StaticMeshForm(mesh, TOOLS_StaticOptions(), form, error); // a raw packet chunk always fits
}

namespace
{
// v.R(q) with R(q) the skeleton's rows of q as given.
void TimesRotation(const float v[3], const float q[4], float out[3])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                           {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                           {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    for (int c = 0; c < 3; c++)
        out[c] = v[0] * r[0][c] + v[1] * r[1][c] + v[2] * r[2][c];
}

std::string GeomWhere(int lineNo) { return "line " + std::to_string(lineNo) + ": "; }
} // namespace

// Reads bones in an order where a parent stands before its children, so a parent index is lower
// than the child's. The first bone must be the root, as it has no earlier bone to name, and no
// later bone may be one. Morph targets, levels of detail and hair already in RIG are left alone,
// so a recipe may give them before the rig.
bool TOOLS_ParseRig(const std::string& text, TOOLS_Rig& rig, std::string& error)
{
    std::istringstream in(text);
    std::string        line;
    int                lineNo = 0;
    while (std::getline(in, line))
    {
        lineNo++;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream ls(line);
        std::string        op;
        if (!(ls >> op))
            continue;
        TOOLS_RigBone bone;
        std::string   parent;
        if (op != "bone" || !(ls >> bone.name >> parent >> bone.position[0] >> bone.position[1] >> bone.position[2]))
        {
            error = GeomWhere(lineNo) + "expected bone NAME PARENT X Y Z [QX QY QZ QW]";
            return false;
        }
        float q[4];
        // A first number here means a whole quaternion must follow. Without one the bone keeps the
        // rotation that TOOLS_RigBone starts with.
        if (ls >> q[0])
        {
            if (!(ls >> q[1] >> q[2] >> q[3]))
            {
                error = GeomWhere(lineNo) + "a bind rotation needs four numbers";
                return false;
            }
            const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            // Written as a negated comparison so that a NaN length is refused as well. The
            // division below gives the unit quaternion that TimesRotation relies on, so the input
            // may have another length: (0, 0, 0, 2) becomes (0, 0, 0, 1).
            if (!(n > 1e-6f))
            {
                error = GeomWhere(lineNo) + "a bind rotation of zero length";
                return false;
            }
            for (int i = 0; i < 4; i++)
                bone.rotation[i] = q[i] / n;
        }
        for (const TOOLS_RigBone& b : rig.bones)
            if (b.name == bone.name)
            {
                error = GeomWhere(lineNo) + "a second bone " + bone.name;
                return false;
            }
        if (parent == "-")
        {
            if (!rig.bones.empty())
            {
                error = GeomWhere(lineNo) + "only the first bone is the root";
                return false;
            }
        }
        else
        {
            // Relies on a new bone's parent starting negative, which both ends the search at the
            // first match and shows that none was found.
            for (size_t i = 0; i < rig.bones.size() && bone.parent < 0; i++)
                if (rig.bones[i].name == parent)
                    bone.parent = s32(i);
            if (bone.parent < 0)
            {
                error = GeomWhere(lineNo) + "parent " + parent + " is not an earlier bone";
                return false;
            }
        }
        // The skeleton form stores parent indexes as signed 16-bit numbers, so the count stops at
        // 32767 and the highest index is 32766.
        if (rig.bones.size() >= 0x7FFF)
        {
            error = GeomWhere(lineNo) + "too many bones";
            return false;
        }
        rig.bones.push_back(bone);
    }
    if (rig.bones.empty())
    {
        error = "no bones";
        return false;
    }
    return true;
}

// Each d line belongs to the latest target line. Position numbers are checked only for being
// within 1 to 0x7FFFFFFF, since no mesh is known here to compare them with. An empty list is
// accepted.
bool TOOLS_ParseMorphList(const std::string& text, std::vector<TOOLS_MorphTarget>& targets, std::string& error)
{
    std::istringstream in(text);
    std::string        line;
    int                lineNo = 0;
    while (std::getline(in, line))
    {
        lineNo++;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream ls(line);
        std::string        op;
        if (!(ls >> op))
            continue;
        if (op == "target")
        {
            targets.emplace_back();
            if (!(ls >> targets.back().name))
            {
                error = GeomWhere(lineNo) + "a target needs a name";
                return false;
            }
            continue;
        }
        long                     n = 0;
        TOOLS_MorphTarget::Delta d;
        if (op != "d" || !(ls >> n >> d.d[0] >> d.d[1] >> d.d[2]) || n < 1 || n > 0x7FFFFFFF)
        {
            error = GeomWhere(lineNo) + "expected target NAME or d N DX DY DZ (N from 1)";
            return false;
        }
        if (targets.empty())
        {
            error = GeomWhere(lineNo) + "a delta before any target";
            return false;
        }
        // The list counts positions from 1, as OBJ does, and the delta stores them from 0: "d 1
        // ..." moves position 0.
        d.position = u32(n - 1);
        targets.back().deltas.push_back(d);
    }
    return true;
}

void TOOLS_SkeletonForm(const TOOLS_Rig& rig, TOOLS_IffNode& form)
{
    form      = TOOLS_IffNode();
    form.tag  = "SKEL";
    form.form = true;
    form.children.push_back(TOOLS_IffChunk("TYPE", {'S', 'K', 'E', 'L'}));
    std::vector<u8> vers;
    TOOLS_PutU32(vers, 1);
    form.children.push_back(TOOLS_IffChunk("VERS", vers));
    form.children.push_back(TOOLS_IffChunk("DATE", {}));
    std::vector<u8> hdr;
    TOOLS_PutU32(hdr, u32(rig.bones.size()));
    form.children.push_back(TOOLS_IffChunk("HDR", hdr));
    // Records follow one another without padding, 52 bytes a bone: index, negated position, offset
    // from the parent, conjugated rotation, then four 16-bit numbers starting with the parent. The
    // order of the writes below is the layout, so none can be moved alone.
    std::vector<u8> records;
    for (size_t i = 0; i < rig.bones.size(); i++)
    {
        const TOOLS_RigBone& b = rig.bones[i];
        TOOLS_PutU32(records, u32(i));
        for (float f : b.position)
            TOOLS_PutF32(records, -f);
        // The offset: the position less the parent's, in the parent's bind
        // frame (the inverse of its rotation).
        float offset[3] = {b.position[0], b.position[1], b.position[2]};
        if (b.parent >= 0)
        {
            // For a unit quaternion the conjugate is the inverse rotation. With the parent turned
            // a quarter about z and the child 2 above it along y, d is (0, 2, 0) and the offset
            // becomes (2, 0, 0). A root has no parent frame, so its offset is its own position.
            const TOOLS_RigBone& p       = rig.bones[size_t(b.parent)];
            const float          d[3]    = {b.position[0] - p.position[0], b.position[1] - p.position[1],
                                            b.position[2] - p.position[2]};
            const float          conj[4] = {-p.rotation[0], -p.rotation[1], -p.rotation[2], p.rotation[3]};
            TimesRotation(d, conj, offset);
        }
        for (float f : offset)
            TOOLS_PutF32(records, f);
        // Negating x, y and z but not w writes the inverse of the bind rotation, in line with the
        // negated position above.
        for (int k = 0; k < 3; k++)
            TOOLS_PutF32(records, -b.rotation[k]);
        TOOLS_PutF32(records, b.rotation[3]);
        // Going through s16 keeps the sign bits, so a parent of -1 is written as 0xFFFF.
        TOOLS_PutU16(records, u16(s16(b.parent)));
        TOOLS_PutU16(records, 0);
        TOOLS_PutU16(records, 0xFFFF);
        TOOLS_PutU16(records, 0xFFFF);
    }
    form.children.push_back(TOOLS_IffChunk("BONE", records));
}

bool TOOLS_ParsePlaneList(const std::string& text, std::vector<TOOLS_Plane>& planes, std::string& error)
{
    std::istringstream in(text);
    std::string        line;
    int                lineNo = 0;
    while (std::getline(in, line))
    {
        lineNo++;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream ls(line);
        std::string        op;
        if (!(ls >> op))
            continue;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        TOOLS_Plane       p;
        if (op != "plane" || !(ls >> p.name >> p.normal[0] >> p.normal[1] >> p.normal[2] >> p.distance))
        {
            error = where + "expected: plane NAME NX NY NZ D [first I ...] [second I ...]";
            return false;
        }
        // Null until the word first or second picks a list, so an id standing before either word
        // is refused. The words may alternate, and ids go to the list named last: "first 1 2
        // second 3" gives {1, 2} and {3}.
        std::vector<s32>* list = nullptr;
        std::string       word;
        while (ls >> word)
        {
            if (word == "first" || word == "second")
            {
                list = word == "first" ? &p.first : &p.second;
                continue;
            }
            char*      end = nullptr;
            const long i   = std::strtol(word.c_str(), &end, 10);
            if (!list || *end || i < 0 || i > 0x7FFFFFFF)
            {
                error = where + "a subspace id after first or second: " + word;
                return false;
            }
            list->push_back(s32(i));
        }
        planes.push_back(p);
    }
    return true;
}

void TOOLS_PlanesForm(const std::vector<TOOLS_Plane>& planes, TOOLS_IffNode& form)
{
    form      = TOOLS_IffNode();
    form.tag  = "SPLN";
    form.form = true;
    std::vector<u8> info;
    TOOLS_PutU32(info, 0);
    TOOLS_PutU32(info, u32(planes.size()));
    form.children.push_back(TOOLS_IffChunk("INFO", info));
    for (const TOOLS_Plane& p : planes)
    {
        std::vector<u8> b;
        // The stored length counts the closing zero byte: "door" is written as 5, its four letters
        // and a 0.
        TOOLS_PutU32(b, u32(p.name.size() + 1));
        b.insert(b.end(), p.name.begin(), p.name.end());
        b.push_back(0);
        for (float f : p.normal)
            TOOLS_PutF32(b, f);
        TOOLS_PutF32(b, p.distance);
        // Both counts come before either list, because the ids run on as one block and only the
        // counts tell where the second list starts.
        TOOLS_PutU32(b, u32(p.first.size()));
        TOOLS_PutU32(b, u32(p.second.size()));
        for (s32 i : p.first)
            TOOLS_PutU32(b, u32(i));
        for (s32 i : p.second)
            TOOLS_PutU32(b, u32(i));
        form.children.push_back(TOOLS_IffChunk("PLAN", b));
    }
}

// Puts the forms in a fixed order: the mesh count, the meshes, collision, then planes. OUT is
// cleared and filled only after all forms are built, so on failure it still holds what it held
// before.
bool TOOLS_WriteGeometry(const TOOLS_GeomSources& sources, std::vector<u8>& out, std::string& error)
{
    TOOLS_IffNode file;
    file.tag  = "FILE";
    file.form = true;
    TOOLS_IffNode mmsh;
    mmsh.tag  = "MMSH";
    mmsh.form = true;
    std::vector<u8> info;
    TOOLS_PutU32(info, u32(sources.meshes.size()));
    mmsh.children.push_back(TOOLS_IffChunk("INFO", info));
    // This copies mmsh, so its INFO chunk has to be in place before this line.
    file.children.push_back(mmsh);
    for (const TOOLS_DrawMesh& m : sources.meshes)
    {
        TOOLS_IffNode form;
        if (sources.hasRig)
        {
            if (!TOOLS_DynamicMeshForm(m, sources.rig, form, error))
                return false;
        }
        else if (!TOOLS_StaticMeshForm(m, sources.staticOptions, form, error))
            return false;
        file.children.push_back(std::move(form));
    }
    if (sources.collision)
    {
        // One collision mesh of every mesh's faces; the first surfaces text
        // names the surface blocks.
        TOOLS_CollMesh all;
        for (const TOOLS_DrawMesh& m : sources.meshes)
        {
            // Faces carry surface numbers that index one surfaces text. Merging meshes with
            // different texts would make the same number mean different blocks, so that is
            // refused. A mesh with no text fits any, as its faces all use surface 0.
            if (!all.materials.empty() && !m.collision.materials.empty() && m.collision.materials != all.materials)
            {
                error = "the meshes name different surfaces texts";
                return false;
            }
            // Face indexes are local to their mesh, so they move up by the number of vertices
            // merged so far: after a mesh of 8 vertices, index 2 of the next becomes 10. The base
            // must be taken before the vertices are appended.
            const u32 base = u32(all.vertices.size());
            all.vertices.insert(all.vertices.end(), m.collision.vertices.begin(), m.collision.vertices.end());
            for (TOOLS_CollMesh::Face f : m.collision.faces)
            {
                for (u32& i : f.v)
                    i += base;
                all.faces.push_back(f);
            }
            if (all.materials.empty())
                all.materials = m.collision.materials;
        }
        TOOLS_IffNode coll;
        if (!TOOLS_BuildColl(all, sources.collOptions, coll, error))
            return false;
        file.children.push_back(std::move(coll));
    }
    if (sources.hasPlanes)
    {
        TOOLS_IffNode spln;
        TOOLS_PlanesForm(sources.planes, spln);
        file.children.push_back(std::move(spln));
    }
    TOOLS_IffFile f;
    f.roots.push_back(std::move(file));
    out.clear();
    TOOLS_WriteIff(f, out);
    return true;
}

namespace
{
// Draws MESH with LIBRARY in place of its OBJ's own: each face keeps the
// material of its name. One mesh dressed several ways shares its OBJ.
bool UseRecipeMaterials(const TOOLS_MaterialLibrary& library, TOOLS_DrawMesh& mesh, std::string& error)
{
    for (TOOLS_DrawGroup& g : mesh.groups)
    {
        const std::string& name  = mesh.materials.materials[size_t(g.material)].name;
        s32                found = -1;
        for (size_t i = 0; i < library.materials.size() && found < 0; i++)
            if (library.materials[i].name == name)
                found = s32(i);
        if (found < 0)
        {
            error = "no material " + name + " in the recipe's material library";
            return false;
        }
        g.material = found;
    }
    // Comes after the loop, which still looks up names in the old library through the old numbers.
    mesh.materials = library;
    return true;
}
} // namespace

// Statements may mostly come in any order, because checks that need the whole recipe wait until
// after the loop. The exception is mtllib, which applies only to the obj lines below it.
bool TOOLS_GeometryFromRecipe(const std::string& path, std::vector<u8>& out, std::string& error)
{
    std::string text;
    if (!ReadText("", path, text))
    {
        error = "cannot read";
        return false;
    }
    const size_t          slash = path.find_last_of('/');
    const std::string     dir   = slash == std::string::npos ? "" : path.substr(0, slash);
    TOOLS_GeomSources     sources;
    std::string           weightText, weightFile; // parsed once the rig is known
    TOOLS_MaterialLibrary materials;              // the recipe's own, over the OBJs' that follow
    bool                  hasMaterials = false;
    std::istringstream    in(text);
    std::string           line;
    int                   lineNo = 0;
    while (std::getline(in, line))
    {
        lineNo++;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream ls(line);
        std::string        op, file, source, why;
        if (!(ls >> op))
            continue;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (op == "coll")
        {
            sources.collision = true;
            std::string key;
            // Plain "coll" asks for collision with the leaf size left as it is; any further word
            // must be "leaf" with a number of at least 1.
            if (ls >> key &&
                (key != "leaf" || !(ls >> sources.collOptions.leafFaces) || sources.collOptions.leafFaces < 1))
            {
                error = where + "expected coll or coll leaf N";
                return false;
            }
            continue;
        }
        // A missing or unknown method falls through to the general error below, since pack is not
        // among the statements accepted there.
        if (op == "pack" && (ls >> file) && TOOLS_ParseCompressMethod(file, sources.staticOptions.pack))
            continue;
        if (op == "lods")
        {
            float d = 0;
            while (ls >> d)
                sources.rig.lods.push_back(d);
            // Reading stops either at the end of the line or at a word that is not a number. Only
            // the first sets eof, so "lods 10 x" is refused although 10 was read.
            if (sources.rig.lods.empty() || !ls.eof())
            {
                error = where + "expected lods D0 D1 ...";
                return false;
            }
            continue;
        }
        if ((op != "obj" && op != "planes" && op != "rig" && op != "morphs" && op != "weights" && op != "hair" &&
             op != "mtllib") ||
            !(ls >> file))
        {
            error =
                where +
                "expected obj FILE, mtllib FILE, planes FILE, rig FILE, morphs FILE, weights FILE, hair FILE, lods, "
                "pack or coll";
            return false;
        }
        if (!ReadText(dir, file, source))
        {
            error = where + "cannot read " + file;
            return false;
        }
        const size_t      cut = file.find_last_of('/');
        // Files named inside an OBJ are found relative to that OBJ, not to the recipe. A recipe in
        // "art" naming "meshes/b.obj" gives "art/meshes"; a bare "b.obj" gives "art".
        const std::string fileDir =
            cut == std::string::npos ? dir : (dir.empty() ? "" : dir + "/") + file.substr(0, cut);
        if (op == "mtllib")
        {
            materials = TOOLS_MaterialLibrary();
            if (!TOOLS_ParseMaterialLibrary(source, materials, why))
            {
                error = file + ": " + why;
                return false;
            }
            hasMaterials = true;
        }
        else if (op == "obj")
        {
            sources.meshes.emplace_back();
            // The OBJ is parsed with its own library first, so its usemtl names must exist there
            // even when the recipe's library then takes over.
            if (!TOOLS_ParseDrawObj(source, fileDir, sources.meshes.back(), why) ||
                (hasMaterials && !UseRecipeMaterials(materials, sources.meshes.back(), why)))
            {
                error = file + ": " + why;
                return false;
            }
        }
        else if (op == "hair")
        {
            if (!TOOLS_ParseHairText(source, sources.rig.hair, why))
            {
                error = file + ": " + why;
                return false;
            }
        }
        else if (op == "weights")
        {
            // Only kept for now, as the weights are parsed against the rig, which may come further
            // down. A later weights line replaces an earlier one.
            weightText = source;
            weightFile = file;
        }
        else if (op == "rig" || op == "morphs")
        {
            // For a second rig the parser is not called, so why stays empty, and that selects the
            // "a second rig" message. Several morphs files are allowed and add to the same
            // targets.
            if (op == "rig" ? (sources.hasRig || !TOOLS_ParseRig(source, sources.rig, why))
                            : !TOOLS_ParseMorphList(source, sources.rig.targets, why))
            {
                error = file + ": " + (why.empty() ? "a second rig" : why);
                return false;
            }
            sources.hasRig |= op == "rig";
        }
        else
        {
            sources.hasPlanes = true;
            if (!TOOLS_ParsePlaneList(source, sources.planes, why))
            {
                error = file + ": " + why;
                return false;
            }
        }
    }
    if (sources.meshes.empty())
    {
        error = "no obj";
        return false;
    }
    // Only the skinned mesh form takes the rig's data. Without a rig, TOOLS_WriteGeometry would
    // write static meshes and leave these out silently, so the recipe is refused.
    if ((!sources.rig.targets.empty() || !weightFile.empty() || !sources.rig.lods.empty() ||
         sources.rig.hair.present) &&
        !sources.hasRig)
    {
        error = "morphs, weights, hair or lods without a rig";
        return false;
    }
    std::string why;
    if (!weightFile.empty() && !TOOLS_ParseWeightList(weightText, sources.rig, sources.rig.weights, why))
    {
        error = weightFile + ": " + why;
        return false;
    }
    return TOOLS_WriteGeometry(sources, out, error);
}
