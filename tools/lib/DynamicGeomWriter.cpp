/*
 * Turns a drawn mesh and its rig into the "MESH" form of a skinned model, and reads the weight
 * lines that bind OBJ positions to bones. Vertices are first split by influence, then each group
 * is cut into batches, and batches into subchunks that share a bone palette. One pass over the
 * batches writes a skin op, a control block, a packet entry and morph deltas for each, so one
 * running batch number indexes all those tables. That pass also settles the slot order, which the
 * hair data relies on, so hair is built last.
 */
#include "lib/DynamicGeomWriter.h"

#include "lib/IffWriter.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuTransformCode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace
{
constexpr int kMaxBatchTriangles = 15; // one kick of the microcode
constexpr int kMaxBatchVertices  = 45; // commands, vertices and indices in half its buffer
// A palette position times four must fit in one byte of a three-bone vertex; the 64th bone gives
// 63 * 4 = 252.
constexpr int kMaxPaletteBones   = 64;
// Lighting, transform, kick and finish, one qword each; the vertices start right behind them in VU
// memory.
constexpr u32 kCommandQwords     = 4;
// Byte 0 of a vertex's word 4 becomes the skinned normal's w, whose low byte
// the GS takes as the vertex's alpha (128 opaque); the lighting writes the
// colour over the normal, so that is all a skinned vertex carries of its
// colour.
u32 SkinnedAlpha(const TOOLS_DrawVertex& d) { return d.c[3] * 128u / 255u; }

using vector3f = std::array<float, 3>;

void DynamicGeomPutQword(std::vector<u8>& out, const VuQword& q)
{
    TOOLS_PutU32(out, q.x);
    TOOLS_PutU32(out, q.y);
    TOOLS_PutU32(out, q.z);
    TOOLS_PutU32(out, q.w);
}
// A vertex's bones and weight bytes (one bone: weight byte 255).
struct Influence
{
    int  count   = 1;
    s32  bone[3] = {0, 0, 0};
    u8   byte[3] = {255, 0, 0};
    // Influence is part of a map key, so the order covers every field. Two corners share a drawn
    // vertex when bones and weight bytes agree exactly.
    bool operator<(const Influence& o) const
    {
        return std::tie(count, bone[0], bone[1], bone[2], byte[0], byte[1], byte[2]) <
               std::tie(o.count, o.bone[0], o.bone[1], o.bone[2], o.byte[0], o.byte[1], o.byte[2]);
    }
};

// Scales the weights to bytes by their sum and gives the rounding error to the largest. Two equal
// weights both round to 128, so the first drops to 127; three equal ones give 85 each with nothing
// to correct.
Influence FromWeights(const TOOLS_VertexWeights& w)
{
    Influence in;
    in.count  = w.count;
    float sum = 0;
    for (int k = 0; k < w.count; ++k)
        sum += w.weight[k];
    int total = 0, largest = 0;
    for (int k = 0; k < 3; ++k)
    {
        // Unused places repeat the first bone with weight byte 0, so they name a bone the palette
        // already holds.
        in.bone[k] = k < w.count ? w.bone[k] : w.bone[0];
        in.byte[k] = k < w.count && sum > 0 ? u8(std::lround(w.weight[k] / sum * 255.0f)) : 0;
        total += in.byte[k];
        if (in.byte[k] > in.byte[largest])
            largest = k;
    }
    in.byte[largest] = u8(in.byte[largest] + 255 - total); // the bytes sum to 255
    return in;
}

// One VU batch. Triangles refer to places in vertices rather than to mesh vertices, so reordering
// vertices means renumbering triangles too.
struct Batch
{
    std::vector<u32> vertices;  // drawn vertices in slot order
    std::vector<u32> triangles; // three slots a triangle
    int              subchunk = 0;
};

// The cut of one draw group, kept at the same index as the group. Its subchunks are numbered
// across the whole mesh and run from firstSubchunk without gaps.
struct ChunkCut
{
    s32                material = 0;
    std::vector<Batch> batches;
    int                firstSubchunk = 0, subchunks = 0;
};

std::string DynamicGeomWhere(int line) { return "line " + std::to_string(line) + ": "; }

// The hair of the group HAIR names: a particle per OBJ position of the
// group, with an influence {block, 0, slot} for every block slot that
// holds it; pinned ones (flexibility below 1) first. Constraints are the
// group's edges at their bind-pose length, triangles its faces.
bool HairFromChunk(const TOOLS_DrawMesh& mesh, const TOOLS_Rig& rig, const std::vector<ChunkCut>& chunks,
                   const std::vector<u32>& source, TOOLS_IffNode& form, std::string& error)
{
    const TOOLS_HairSource& src   = rig.hair;
    int                     chunk = -1;
    for (size_t g = 0; g < mesh.groups.size() && chunk < 0; ++g)
        if (mesh.subspaces[size_t(mesh.groups[g].subspace)] == src.group)
            chunk = int(g);
    if (chunk < 0)
    {
        error = "hair: no group " + src.group;
        return false;
    }
    // Chunks are pushed one per draw group in order, so the group's index also finds its cut.
    const ChunkCut& cut = chunks[size_t(chunk)];
    if (cut.batches.size() >= 99)
    {
        error = "hair: group " + src.group + " is cut into more than 98 blocks";
        return false;
    }
    std::vector<u32>                                positions; // particle -> OBJ position
    std::map<u32, std::vector<TOOLS_HairInfluence>> slots;
    for (size_t b = 0; b < cut.batches.size(); ++b)
        for (size_t s = 0; s < cut.batches[b].vertices.size(); ++s)
        {
            // Goes from slot to drawn vertex, then to mesh vertex and OBJ position. The slots must
            // already be in their final one-bone-first order, as they are written into the hair
            // data.
            const u32 pos = mesh.positionOf[source[cut.batches[b].vertices[s]]];
            // The first sight of a position fixes its place in the particle list; later slots add
            // influences to it.
            if (!slots.count(pos))
                positions.push_back(pos);
            slots[pos].push_back({s32(b), 0, s32(s)});
        }
    std::map<u32, float> flexOf;
    for (const auto& [pos, f] : src.flex)
        flexOf[pos] = f;
    // Puts the particles with flexibility below 1 at the front, so that flexibleCount gives the
    // length of that leading run. Positions without a flexibility count as 1 and go behind.
    std::stable_partition(positions.begin(), positions.end(),
                          [&](u32 p) { return flexOf.count(p) && flexOf[p] < 1.0f; });
    std::map<u32, s32> particleOf;
    TOOLS_HairData     data;
    data.chunk    = chunk;
    data.settings = src.settings;
    for (u32 p : positions)
    {
        // A position may sit in several slots, even within one block, when its corners differ in
        // texture coordinates or normal; each slot counts towards the four.
        if (slots[p].size() > 4)
        {
            error = "hair: position " + std::to_string(p + 1) + " lies in more than four blocks";
            return false;
        }
        // Particle numbers are given after the partition, and the triangles below use them.
        particleOf[p] = s32(data.vertices.size());
        TOOLS_HairVertex v;
        v.flex       = flexOf.count(p) ? flexOf[p] : 1.0f;
        v.influences = slots[p];
        data.flexibleCount += v.flex < 1.0f;
        data.vertices.push_back(v);
    }
    std::vector<s32>              triangles;
    std::set<std::pair<u32, u32>> edges;
    const TOOLS_DrawGroup&        group = mesh.groups[size_t(chunk)];
    for (size_t t = 0; t + 2 < group.indices.size(); t += 3)
        for (int k = 0; k < 3; ++k)
        {
            const u32 a = mesh.positionOf[group.indices[t + size_t(k)]];
            const u32 b = mesh.positionOf[group.indices[t + size_t((k + 1) % 3)]];
            triangles.push_back(particleOf[a]);
            // Ordering the pair makes the edge 7-3 of one triangle and 3-7 of its neighbour the
            // same entry, so a shared edge gives one constraint. Edges between equal positions
            // have no length and are dropped, though their triangle stays in the list.
            if (a != b)
                edges.insert({std::min(a, b), std::max(a, b)});
        }
    for (const auto& [a, b] : edges)
    {
        const float* pa = nullptr;
        const float* pb = nullptr;
        // Any mesh vertex at the position will do, as they share the point and differ in other
        // attributes. Both searches succeed, because the edges come from the mesh's own indices.
        for (size_t v = 0; v < mesh.vertices.size() && (!pa || !pb); ++v)
        {
            if (mesh.positionOf[v] == a)
                pa = mesh.vertices[v].p;
            if (mesh.positionOf[v] == b)
                pb = mesh.vertices[v].p;
        }
        TOOLS_HairConstraint c;
        const float          d[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        c.rest                    = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Each end is given as its full list of block slots, not as a particle number.
        c.a                       = slots[a];
        c.b                       = slots[b];
        data.constraints.push_back(c);
    }
    // Works on a copy because the rig is const; the bone names are resolved to rig indices there.
    std::vector<TOOLS_HairPrimitive> primitives = src.primitives;
    for (TOOLS_HairPrimitive& p : primitives)
    {
        p.bones.clear();
        for (const auto& [name, weight] : p.boneNames)
        {
            s32 bone = -1;
            for (size_t i = 0; i < rig.bones.size() && bone < 0; i++)
                if (rig.bones[i].name == name)
                    bone = s32(i);
            if (bone < 0)
            {
                error = "hair: no bone " + name;
                return false;
            }
            p.bones.emplace_back(bone, weight);
        }
    }
    form.children.push_back(TOOLS_IffChunk("HAIR", TOOLS_HairChunk(data)));
    if (!primitives.empty())
        form.children.push_back(TOOLS_IffChunk("HCOL", TOOLS_HcolChunk(primitives)));
    form.children.push_back(TOOLS_IffChunk("HCON", TOOLS_HconChunk(triangles)));
    return true;
}
} // namespace

// Reads one position per line, with '#' starting a comment, and appends to weights. Bone names are
// looked up in the rig, so its bones must be loaded first. On an error the entries of earlier
// lines remain in weights.
bool TOOLS_ParseWeightList(const std::string& text, const TOOLS_Rig& rig, std::vector<TOOLS_VertexWeights>& weights,
                           std::string& error)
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
        long n = 0;
        // Positions count from 1 as in OBJ files and are stored from 0.
        if (op != "w" || !(ls >> n) || n < 1 || n > 0x7FFFFFFF)
        {
            error = DynamicGeomWhere(lineNo) + "expected w N BONE WEIGHT [BONE WEIGHT [BONE WEIGHT]] (N from 1)";
            return false;
        }
        TOOLS_VertexWeights w;
        w.position = u32(n - 1);
        std::string name;
        float       weight = 0;
        while (ls >> name)
        {
            // The negated test also turns away a NaN, which would pass a check for weight < 0.
            if (!(ls >> weight) || !(weight >= 0))
            {
                error = DynamicGeomWhere(lineNo) + "a bone needs a weight of 0 or more";
                return false;
            }
            // Checked before the fourth bone is stored, as the arrays hold three.
            if (w.count == 3)
            {
                error = DynamicGeomWhere(lineNo) + "more than three bones";
                return false;
            }
            s32 bone = -1;
            for (size_t i = 0; i < rig.bones.size() && bone < 0; i++)
                if (rig.bones[i].name == name)
                    bone = s32(i);
            if (bone < 0)
            {
                error = DynamicGeomWhere(lineNo) + "no bone " + name;
                return false;
            }
            w.bone[w.count]   = bone;
            w.weight[w.count] = weight;
            w.count++;
        }
        // The weights are later divided by their sum, so a line needs at least one above 0.
        if (w.count == 0 || !(w.weight[0] + w.weight[1] + w.weight[2] > 0))
        {
            error = DynamicGeomWhere(lineNo) + "weights summing to more than 0";
            return false;
        }
        weights.push_back(w);
    }
    return true;
}

// Builds every table in memory first and resets form only once the mesh has passed the batch
// limits. Failures up to there leave form as it was; a later one, from morph targets or hair,
// leaves it partly filled.
bool TOOLS_DynamicMeshForm(const TOOLS_DrawMesh& mesh, const TOOLS_Rig& rig, TOOLS_IffNode& form, std::string& error)
{
    // When two weight lines name the same position, the later one wins.
    std::map<u32, const TOOLS_VertexWeights*> weightOf;
    for (const TOOLS_VertexWeights& w : rig.weights)
        weightOf[w.position] = &w;

    // Drawn vertices split by influence: a corner's influence is its
    // position's weight line, else its group's bone.
    std::vector<u32>                         source; // drawn vertex -> mesh vertex
    std::vector<Influence>                   influence;
    // Keyed by mesh vertex and influence together. A vertex used by two groups bound to different
    // bones becomes two drawn vertices, while corners that agree in both share one.
    std::map<std::pair<u32, Influence>, u32> made;
    std::vector<ChunkCut>                    chunks;
    for (const TOOLS_DrawGroup& g : mesh.groups)
    {
        const std::string& name = mesh.subspaces[size_t(g.subspace)];
        // A group whose name is no bone is accepted as long as every corner's position has its own
        // weights.
        s32                bone = -1;
        for (size_t i = 0; i < rig.bones.size() && bone < 0; i++)
            if (rig.bones[i].name == name)
                bone = s32(i);
        ChunkCut chunk;
        chunk.material = g.material;
        std::vector<u32> corners;
        for (u32 v : g.indices)
        {
            Influence in;
            auto      w = weightOf.find(mesh.positionOf[v]);
            if (w != weightOf.end())
                in = FromWeights(*w->second);
            else if (bone < 0)
            {
                error = "group " + name + " names no bone of the rig and position " +
                        std::to_string(mesh.positionOf[v] + 1) + " has no weights";
                return false;
            }
            else
                in.bone[0] = in.bone[1] = in.bone[2] = bone;
            auto it = made.find({v, in});
            if (it == made.end())
            {
                it = made.emplace(std::make_pair(v, in), u32(source.size())).first;
                source.push_back(v);
                influence.push_back(in);
            }
            corners.push_back(it->second);
        }
        // Batches: triangles in order while the vertices, the triangles and
        // the subchunk's palette fit.
        std::set<s32> palette;
        Batch         batch;
        // Continues the count from the previous group, so a subchunk number is unique in the whole
        // mesh and can index the palette table directly.
        int           subchunk = int(chunks.empty() ? 0 : chunks.back().firstSubchunk + chunks.back().subchunks);
        chunk.firstSubchunk    = subchunk;
        std::vector<std::vector<s32>> palettes;
        // Closes the current batch under the current subchunk number, so it must run before that
        // number is raised. An empty batch is dropped.
        auto                          Flush = [&]()
        {
            if (batch.triangles.empty())
                return;
            batch.subchunk = subchunk;
            chunk.batches.push_back(std::move(batch));
            batch = Batch();
        };
        for (size_t t = 0; t + 2 < corners.size(); t += 3)
        {
            // The triangle's bones are tried on a copy, so the palette is unchanged if they do not
            // fit.
            std::set<s32> bones = palette;
            int           added = 0;
            for (int c = 0; c < 3; ++c)
            {
                const Influence& in = influence[corners[t + c]];
                bones.insert(in.bone, in.bone + in.count);
                if (std::find(batch.vertices.begin(), batch.vertices.end(), corners[t + c]) == batch.vertices.end())
                    added++;
            }
            // Ends the subchunk before this triangle and starts the next with its bones alone, at
            // most nine. With 62 bones in the palette, a triangle bringing three new ones reaches
            // 65 and opens a new subchunk.
            if (int(bones.size()) > kMaxPaletteBones)
            {
                Flush();
                palettes.emplace_back(palette.begin(), palette.end());
                subchunk++;
                palette.clear();
                bones.clear();
                for (int c = 0; c < 3; ++c)
                {
                    const Influence& in = influence[corners[t + c]];
                    bones.insert(in.bone, in.bone + in.count);
                }
            }
            // Fifteen triangles use at most 45 vertices, so with the present limits the triangle
            // count is what ends a batch. The vertex test matters if either constant changes.
            if (int(batch.triangles.size()) / 3 >= kMaxBatchTriangles ||
                int(batch.vertices.size()) + added > kMaxBatchVertices)
                Flush();
            palette = bones;
            for (int c = 0; c < 3; ++c)
            {
                // Reuses the slot of a vertex already in this batch. Slots restart in every batch,
                // so a vertex on a batch border is written in both.
                auto at = std::find(batch.vertices.begin(), batch.vertices.end(), corners[t + c]);
                if (at == batch.vertices.end())
                {
                    batch.vertices.push_back(corners[t + c]);
                    at = batch.vertices.end() - 1;
                }
                batch.triangles.push_back(u32(at - batch.vertices.begin()));
            }
        }
        // Closes the last batch while subchunk still names the palette it was built under.
        Flush();
        if (!palette.empty())
            palettes.emplace_back(palette.begin(), palette.end());
        chunk.subchunks = int(palettes.size());
        chunks.push_back(std::move(chunk));
        // Palettes are kept per chunk below, rebuilt from the batches.
    }

    // Vertices without a normal take the mean of their triangles' face
    // normals, so that they can be lit.
    std::vector<vector3f> normals(source.size());
    for (size_t v = 0; v < source.size(); ++v)
        normals[v] = {mesh.vertices[source[v]].n[0], mesh.vertices[source[v]].n[1], mesh.vertices[source[v]].n[2]};
    // Indexed by drawn vertex, so sums run across batch borders but not between different drawn
    // vertices at the same position.
    std::vector<vector3f> faces(source.size(), vector3f{0, 0, 0});
    for (const ChunkCut& c : chunks)
        for (const Batch& b : c.batches)
            for (size_t t = 0; t + 2 < b.triangles.size(); t += 3)
            {
                const float* p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = mesh.vertices[source[b.vertices[b.triangles[t + size_t(k)]]]].p;
                const float    e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
                const float    e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
                // The cross product is left unscaled, so its length is twice the triangle's area
                // and large triangles weigh more in the sum. Edges (1,0,0) and (0,1,0) give
                // (0,0,1).
                const vector3f n     = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                        e1[0] * e2[1] - e1[1] * e2[0]};
                for (int k = 0; k < 3; ++k)
                {
                    vector3f& f = faces[b.vertices[b.triangles[t + size_t(k)]]];
                    for (int a = 0; a < 3; ++a)
                        f[size_t(a)] += n[size_t(a)];
                }
            }
    for (size_t v = 0; v < source.size(); ++v)
    {
        vector3f&   n  = normals[v];
        const float l2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        // A normal with any real length is kept as given, without scaling it to 1.
        if (l2 > 1e-12f)
            continue;
        const vector3f& f  = faces[v];
        const float     fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        // When the face normals cancel out or all the triangles have no area, the vertex gets an
        // upward normal instead of a division by nearly zero.
        n                  = fl > 1e-20f ? vector3f{f[0] / fl, f[1] / fl, f[2] / fl} : vector3f{0, 1, 0};
    }

    // Palettes per subchunk, from its batches' bones.
    int subchunkCount = chunks.empty() ? 0 : chunks.back().firstSubchunk + chunks.back().subchunks;
    std::vector<std::vector<s32>> palettes(static_cast<size_t>(subchunkCount));
    for (const ChunkCut& c : chunks)
        for (const Batch& b : c.batches)
        {
            // The set merges the batches of one subchunk and sorts the bones. Matrix addresses are
            // positions in this list, so all palettes must be complete before the first op is
            // written.
            std::set<s32> bones(palettes[size_t(b.subchunk)].begin(), palettes[size_t(b.subchunk)].end());
            for (u32 v : b.vertices)
                bones.insert(influence[v].bone, influence[v].bone + influence[v].count);
            palettes[size_t(b.subchunk)].assign(bones.begin(), bones.end());
        }

    // Skin ops, packet entries and control blocks, batch by batch.
    const u32        lods = rig.lods.empty() ? 1u : u32(rig.lods.size());
    std::vector<u8>  ops, ctrl, entries;
    // Byte offset of each op within ops. The number of entries so far is the number of the batch
    // being written.
    std::vector<u32> opOffsets;
    u32              output = 0;
    // One target's effect on one batch: the op it changes and 16 bytes of delta for each slot.
    struct MorphBlock
    {
        u32             op = 0;
        std::vector<u8> deltas;
    };
    std::vector<std::vector<MorphBlock>>     blocksOf(rig.targets.size()); // per target, the blocks it moves
    std::vector<std::map<u32, const float*>> moved(rig.targets.size());    // per target: OBJ position -> delta
    for (size_t t = 0; t < rig.targets.size(); ++t)
        for (const TOOLS_MorphTarget::Delta& d : rig.targets[t].deltas)
        {
            // A position no mesh vertex uses has no slot to move, so it is reported rather than
            // dropped.
            if (std::find(mesh.positionOf.begin(), mesh.positionOf.end(), d.position) == mesh.positionOf.end())
            {
                error = "morph target " + rig.targets[t].name + " moves position " + std::to_string(d.position + 1) +
                        ", which no face uses";
                return false;
            }
            moved[t][d.position] = d.d;
        }
    u32 deltaCount = 0;
    for (ChunkCut& c : chunks)
        for (Batch& b : c.batches)
        {
            // Slot order: one-bone vertices first.
            std::vector<u32> order;
            // The op states its one-bone and three-bone counts and holds the two kinds as separate
            // runs, so vertices are regrouped here. Two-bone vertices go with the three-bone ones.
            for (u32 v : b.vertices)
                if (influence[v].count == 1)
                    order.push_back(v);
            const u32 oneBone = u32(order.size());
            for (u32 v : b.vertices)
                if (influence[v].count != 1)
                    order.push_back(v);
            // Maps old slots to new ones. If slot 0 has three bones and slots 1 and 2 have one,
            // the order becomes 1, 2, 0 and slotOf is 2, 0, 1.
            std::vector<u32> slotOf(b.vertices.size());
            for (size_t i = 0; i < b.vertices.size(); ++i)
                slotOf[i] = u32(std::find(order.begin(), order.end(), b.vertices[i]) - order.begin());
            for (u32& s : b.triangles)
                s = slotOf[s];
            // Stored back so that the hair data, built later from these batches, sees the same
            // slots as the op.
            b.vertices = order;

            const std::vector<s32>& palette = palettes[size_t(b.subchunk)];
            auto                    Address = [&](s32 bone)
            { return u32(std::find(palette.begin(), palette.end(), bone) - palette.begin()) * 4; };
            const u32 v    = u32(order.size());
            const u32 tris = u32(b.triangles.size() / 3);
            const u32 op   = u32(opOffsets.size());
            opOffsets.push_back(u32(ops.size()));
            TOOLS_PutU16(ops, 1);
            TOOLS_PutU16(ops, u16(op)); // its block's morph item
            // The op's size in qwords: two of header and two a vertex. The next two fields give
            // the output size, in qwords and in bytes. Three vertices make an op of 8 qwords and
            // an output of 7, or 112 bytes.
            TOOLS_PutU32(ops, 2 + 2 * v);
            TOOLS_PutU32(ops, 1 + 2 * v);
            TOOLS_PutU32(ops, 16 + 32 * v);
            // Unpacks the skinned pair of qwords to one past the start of each vertex, leaving the
            // first qword for the texture coordinates.
            TOOLS_PutU32(ops, VIF_UnpackV4_32(2 * v, kCommandQwords + 1));
            TOOLS_PutU32(ops, 16);
            TOOLS_PutU16(ops, u16(oneBone));
            TOOLS_PutU16(ops, 0);
            TOOLS_PutU16(ops, u16(v - oneBone));
            TOOLS_PutU16(ops, 0);
            for (u32 s = 0; s < v; ++s)
            {
                const TOOLS_DrawVertex& d  = mesh.vertices[source[order[s]]];
                const Influence&        in = influence[order[s]];
                // Both layouts take 32 bytes. A one-bone vertex has its position first, then the
                // slot, then the matrix address above the alpha byte.
                if (s < oneBone)
                {
                    for (float f : d.p)
                        TOOLS_PutF32(ops, f);
                    TOOLS_PutU32(ops, s);
                    TOOLS_PutU32(ops, Address(in.bone[0]) << 16 | SkinnedAlpha(d));
                }
                else
                {
                    // The slot and three matrix addresses share one word, a byte each, and push
                    // the position one word back. This works because slots stay below 45 and
                    // addresses below 256.
                    TOOLS_PutU32(ops,
                                 s | Address(in.bone[0]) << 8 | Address(in.bone[1]) << 16 | Address(in.bone[2]) << 24);
                    for (float f : d.p)
                        TOOLS_PutF32(ops, f);
                    TOOLS_PutU32(ops, u32(in.byte[0]) << 8 | u32(in.byte[1]) << 16 | u32(in.byte[2]) << 24 |
                                          SkinnedAlpha(d));
                }
                for (float f : normals[order[s]])
                    TOOLS_PutF32(ops, f);
            }

            // The control block.
            const u32 controlOffset = u32(ctrl.size());
            // Writes one qword and skips two, so texture coordinates land at the start of each
            // three-qword vertex. With three vertices they go to 4, 7 and 10, and the skinned data
            // to 5, 6, 8, 9, 11 and 12. The leading zero words are VIF NOPs that let the unpacked
            // data start on the next qword.
            DynamicGeomPutQword(ctrl, VuQword{0, 0, VIF_Stcycl(3, 1), VIF_UnpackV4_32(v, kCommandQwords)});
            for (u32 s = 0; s < v; ++s)
            {
                const TOOLS_DrawVertex& d = mesh.vertices[source[order[s]]];
                DynamicGeomPutQword(ctrl, VU_Qword(d.uv[0], d.uv[1], 1.0f, 0.0f));
            }
            const u32 list = kCommandQwords + 3 * v;
            // The commands must lie side by side, so the skipping cycle set for the texture
            // coordinates is undone first.
            DynamicGeomPutQword(ctrl, VuQword{0, 0, VIF_Stcycl(1, 1), VIF_UnpackV4_32(kCommandQwords, 0)});
            DynamicGeomPutQword(ctrl, VU_Command(COMMAND_DO_LIGHTING, v, kCommandQwords));
            DynamicGeomPutQword(ctrl, VU_Command(COMMAND_TRANSFORM, v, kCommandQwords));
            DynamicGeomPutQword(ctrl, VU_Command(COMMAND_KICK, 1, list, VU_MEM_STQ));
            DynamicGeomPutQword(ctrl, VU_Command(COMMAND_FINISHED));
            // Two GIF tags and one qword a triangle, placed right after the vertices. Three
            // vertices put the list at 4 + 9 = 13.
            DynamicGeomPutQword(ctrl, VuQword{0, 0, VIF_Stcycl(1, 1), VIF_UnpackV4_32(2 + tris, list)});
            // Triangle list (PRIM 3) with texture and Gouraud shading; the
            // fan tag serves the clipped path.
            const u64 regs = 0x512; // STQ, RGBAQ, XYZ2
            DynamicGeomPutQword(ctrl, VU_GifTag(3 * tris, true, true, 0x3 | 0x8 | 0x10, 0, 3, regs));
            DynamicGeomPutQword(ctrl, VU_GifTag(0, true, true, 0x5 | 0x8 | 0x10, 0, 3, regs));
            // The three indices are slots after the regrouping above, not mesh vertices.
            for (u32 t = 0; t < tris; ++t)
                DynamicGeomPutQword(ctrl,
                                    VuQword{b.triangles[3 * t], b.triangles[3 * t + 1], b.triangles[3 * t + 2], 0});
            // Sets the cycle to write two qwords and skip one, the spacing an unpack of skinned
            // vertices needs, and starts the microprogram at address 0.
            DynamicGeomPutQword(ctrl, VuQword{0, 0, VIF_Stcycl(3, 2), VIF_Mscal(0)});
            // An entry pairs the block's skinned output with its control block: both offsets, then
            // both sizes, 12 bytes in all. Offsets into the output are running totals of 16 + 32
            // bytes a vertex.
            TOOLS_PutU32(entries, output);
            TOOLS_PutU32(entries, controlOffset);
            TOOLS_PutU16(entries, u16(16 + 32 * v));
            TOOLS_PutU16(entries, u16(ctrl.size() - controlOffset));
            output += 16 + 32 * v;

            // Morph entries: one a target that moves a vertex of this block.
            for (size_t t = 0; t < rig.targets.size(); ++t)
            {
                bool any = false;
                for (u32 s = 0; s < v && !any; ++s)
                    any = moved[t].count(mesh.positionOf[source[order[s]]]) != 0;
                if (!any)
                    continue;
                MorphBlock mb;
                mb.op = op;
                // Every slot gets a delta, zero if the target does not move it, so deltas line up
                // with the op's vertices. A delta of (1, 2, 3) is written as 1, 2, 3, 0 for a
                // one-bone vertex and 0, 1, 2, 3 for one with more bones.
                for (u32 s = 0; s < v; ++s)
                {
                    auto         m    = moved[t].find(mesh.positionOf[source[order[s]]]);
                    const float  z[3] = {0, 0, 0};
                    const float* d    = m == moved[t].end() ? z : m->second;
                    // Three-bone vertices keep their position in words 1-3.
                    const float q[4] = {s < oneBone ? d[0] : 0.0f, s < oneBone ? d[1] : d[0], s < oneBone ? d[2] : d[1],
                                        s < oneBone ? 0.0f : d[2]};
                    for (float f : q)
                        TOOLS_PutF32(mb.deltas, f);
                }
                deltaCount += v;
                blocksOf[t].push_back(std::move(mb));
            }
            // The sizes and counts go out as 16-bit values, so a mesh that passes one of these
            // limits is refused before any table reaches the form.
            if (opOffsets.size() > 0xFFFF || 16 + 32 * v > 0xFFFF || ctrl.size() - controlOffset > 0xFFFF ||
                deltaCount > 0xFFFF)
            {
                error = "the mesh is beyond the 16-bit counts of the skinned form";
                return false;
            }
        }

    form      = TOOLS_IffNode();
    form.tag  = "MESH";
    form.form = true;
    std::vector<u8> word;
    TOOLS_PutU32(word, 2);
    form.children.push_back(TOOLS_IffChunk("TYPE", word));
    std::vector<u8> vers;
    TOOLS_PutF32(vers, 3.1f);
    form.children.push_back(TOOLS_IffChunk("VERS", vers));
    form.children.push_back(TOOLS_IffChunk("DATE", {}));
    size_t triangles = 0;
    for (const TOOLS_DrawGroup& g : mesh.groups)
        triangles += g.indices.size() / 3;
    std::vector<u8> tris;
    TOOLS_PutU32(tris, u32(triangles));
    form.children.push_back(TOOLS_IffChunk("TRIS", tris));
    form.children.push_back(TOOLS_IffChunk("TGET", word));
    TOOLS_IffNode skel;
    TOOLS_SkeletonForm(rig, skel);
    form.children.push_back(std::move(skel));
    TOOLS_MaterialChunks(mesh.materials, form.children);

    std::vector<u8> lod;
    TOOLS_PutU32(lod, lods);
    // A rig without detail levels still gets one, with the value 0, which is why lods is at least
    // 1.
    for (u32 l = 0; l < lods; ++l)
        TOOLS_PutF32(lod, rig.lods.empty() ? 0.0f : rig.lods[l]);
    form.children.push_back(TOOLS_IffChunk("LOD", lod));

    // SINF: per subchunk and LOD {opCount, firstOp}, then the op table.
    std::vector<u8> sinfBytes;
    for (const ChunkCut& c : chunks)
        for (int s = c.firstSubchunk; s < c.firstSubchunk + c.subchunks; ++s)
        {
            // Finds the subchunk's ops by counting batches in the order the ops were written. A
            // subchunk's batches follow one another, so a first number and a count describe them:
            // subchunks of 3 and 2 batches give {3, 0} and {2, 3}.
            u32  first = 0, count = 0, at = 0;
            bool found = false;
            for (const ChunkCut& cc : chunks)
                for (const Batch& b : cc.batches)
                {
                    if (b.subchunk == s)
                    {
                        if (!found)
                            first = at;
                        found = true;
                        count++;
                    }
                    at++;
                }
            // Every detail level gets the same range, as the mesh has a single set of ops.
            for (u32 l = 0; l < lods; ++l)
            {
                TOOLS_PutU16(sinfBytes, u16(count));
                TOOLS_PutU16(sinfBytes, u16(first));
            }
        }
    // The op table starts behind the pairs, at 4 bytes for each subchunk and level; the offset
    // counts from the end of the two words that open the chunk.
    const u32 table = u32(sinfBytes.size());
    for (u32 o : opOffsets)
        TOOLS_PutU32(sinfBytes, o);
    std::vector<u8> sinf;
    TOOLS_PutU32(sinf, u32(sinfBytes.size()));
    TOOLS_PutU32(sinf, table);
    sinf.insert(sinf.end(), sinfBytes.begin(), sinfBytes.end());
    form.children.push_back(TOOLS_IffChunk("SINF", sinf));

    std::vector<u8> skin;
    TOOLS_PutU32(skin, u32(opOffsets.size()));
    TOOLS_PutU32(skin, u32(ops.size()));
    TOOLS_PutU32(skin, u32(opOffsets.size()));
    // Every level runs the same ops, so each has the same total output size.
    for (u32 l = 0; l < lods; ++l)
        TOOLS_PutU32(skin, output);
    skin.insert(skin.end(), ops.begin(), ops.end());
    form.children.push_back(TOOLS_IffChunk("SKIN", skin));

    // PINF: per chunk and LOD {count, first entry}, then the entries.
    std::vector<u8> pinfBytes;
    u32             firstEntry = 0;
    // Entries were written batch by batch in chunk order, so a running sum gives each chunk's
    // first one.
    for (const ChunkCut& c : chunks)
    {
        for (u32 l = 0; l < lods; ++l)
        {
            TOOLS_PutU16(pinfBytes, u16(c.batches.size()));
            TOOLS_PutU16(pinfBytes, u16(firstEntry));
        }
        firstEntry += u32(c.batches.size());
    }
    const u32 entryOffset = u32(pinfBytes.size());
    pinfBytes.insert(pinfBytes.end(), entries.begin(), entries.end());
    std::vector<u8> pinf;
    TOOLS_PutU32(pinf, u32(pinfBytes.size()));
    TOOLS_PutU32(pinf, entryOffset);
    pinf.insert(pinf.end(), pinfBytes.begin(), pinfBytes.end());
    form.children.push_back(TOOLS_IffChunk("PINF", pinf));

    std::vector<u8> ctrlChunk;
    TOOLS_PutU32(ctrlChunk, u32(ctrl.size()));
    ctrlChunk.insert(ctrlChunk.end(), ctrl.begin(), ctrl.end());
    form.children.push_back(TOOLS_IffChunk("CTRL", ctrlChunk));

    std::vector<u8>  mtrx, subc;
    u32              indices = 0;
    std::vector<u32> firstIndex;
    // All palettes are laid end to end in one list, and each subchunk keeps its size and start.
    // Palettes of 10 and 64 bones start at 0 and 10, with 74 entries in all.
    for (const std::vector<s32>& p : palettes)
    {
        firstIndex.push_back(indices);
        indices += u32(p.size());
    }
    TOOLS_PutU32(mtrx, indices);
    for (const std::vector<s32>& p : palettes)
        for (s32 bone : p)
            TOOLS_PutU16(mtrx, u16(bone));
    form.children.push_back(TOOLS_IffChunk("MTRX", mtrx));

    std::vector<u8> cnks;
    TOOLS_PutU32(cnks, u32(chunks.size()));
    // Written in draw group order, the same numbering the hair data uses to name its chunk.
    for (const ChunkCut& c : chunks)
    {
        TOOLS_PutU32(cnks, 0);
        TOOLS_PutU32(cnks, u32(-1));
        TOOLS_PutU32(cnks, u32(c.material));
        TOOLS_PutU32(cnks, u32(c.material));
        TOOLS_PutU32(cnks, u32(c.subchunks));
        TOOLS_PutU32(cnks, u32(c.firstSubchunk));
    }
    form.children.push_back(TOOLS_IffChunk("CNKS", cnks));
    TOOLS_PutU32(subc, u32(palettes.size()));
    for (size_t s = 0; s < palettes.size(); ++s)
    {
        TOOLS_PutU32(subc, u32(palettes[s].size()));
        TOOLS_PutU32(subc, firstIndex[s]);
    }
    form.children.push_back(TOOLS_IffChunk("SUBC", subc));

    if (!rig.targets.empty())
    {
        // Each target has one range a level, and the number of its first range is stored in 16
        // bits.
        if (rig.targets.size() * lods > 0x7FFF)
        {
            error = "too many morph targets";
            return false;
        }
        // A target's entries are consecutive; one range a detail level, all
        // alike since every level runs the same ops.
        std::vector<u8>  tgts, tdat, morphOps, deltas;
        std::vector<u16> items; // an entry's item: its op
        std::vector<u32> firstEntry;
        u32              delta = 0;
        // Lays out the blocks target by target, although they were made batch by batch, so that a
        // target's entries are consecutive. delta counts slots of 16 bytes: after blocks of 45 and
        // 30 slots the next starts at 75.
        for (const std::vector<MorphBlock>& blocks : blocksOf)
        {
            firstEntry.push_back(u32(items.size()));
            for (const MorphBlock& mb : blocks)
            {
                items.push_back(u16(mb.op));
                TOOLS_PutU16(morphOps, 0);
                TOOLS_PutU16(morphOps, 16); // the block header follows the op header
                TOOLS_PutU32(morphOps, delta);
                delta += u32(mb.deltas.size() / 16);
                deltas.insert(deltas.end(), mb.deltas.begin(), mb.deltas.end());
            }
        }
        if (items.size() > 0x7FFF)
        {
            error = "too many morph entries";
            return false;
        }
        TOOLS_PutU32(tgts, u32(rig.targets.size()));
        TOOLS_PutU32(tgts, u32(items.size()));
        for (u16 i : items)
            TOOLS_PutU16(tgts, i);
        TOOLS_PutU32(tgts, u32(rig.targets.size() * lods));
        // One range for each target and level, holding the target's block count and its first
        // entry.
        for (size_t t = 0; t < rig.targets.size(); ++t)
            for (u32 l = 0; l < lods; ++l)
            {
                TOOLS_PutU16(tgts, u16(blocksOf[t].size()));
                TOOLS_PutU16(tgts, u16(firstEntry[t]));
            }
        // A target's ranges sit together, so its first is its number times the levels; with three
        // levels target 2 starts at range 6.
        for (size_t t = 0; t < rig.targets.size(); ++t)
            TOOLS_PutU16(tgts, u16(t * lods));
        TOOLS_PutF32(tdat, 3.1f);
        // This total was kept within 16 bits while the batches were written, and it equals the
        // number of deltas that follow.
        TOOLS_PutU16(tdat, u16(deltaCount));
        tdat.insert(tdat.end(), deltas.begin(), deltas.end());
        TOOLS_PutU16(tdat, u16(items.size()));
        tdat.insert(tdat.end(), morphOps.begin(), morphOps.end());
        for (size_t t = 0; t < rig.targets.size(); ++t)
        {
            TOOLS_PutU16(tdat, 0);
            TOOLS_PutU16(tdat, 0);
            TOOLS_PutU32(tdat, firstEntry[t]);
        }
        TOOLS_IffNode morp;
        morp.tag  = "MORP";
        morp.form = true;
        morp.children.push_back(TOOLS_IffChunk("TGTS", tgts));
        morp.children.push_back(TOOLS_IffChunk("TDAT", tdat));
        form.children.push_back(std::move(morp));
    }
    // Runs last because it needs the final slot order of every batch, and it appends its chunks
    // behind the rest.
    if (rig.hair.present)
        return HairFromChunk(mesh, rig, chunks, source, form, error);
    return true;
}
