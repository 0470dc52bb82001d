/*
 * Turns a draw mesh into the static "MESH" form: opaque triangles become VIF programs for the
 * transform microcode, translucent ones become plain triangle lists in "AGEO" forms.
 * TOOLS_StaticMeshForm drives the work and takes its packets from TOOLS_BuildStaticPackets, which
 * cuts each group into runs that fit the microcode's input, has PutRun write them and gathers them
 * into chunks that fit a DMA tag. RunQwords predicts the size of what PutRun writes, so a change
 * to a run's layout has to be made in both. The lambdas flush and close share the open run and the
 * open chunk, and the last flush has to come before the last close.
 */
#include "lib/StaticGeomWriter.h"

#include "lib/GeomWriter.h"
#include "lib/MaterialWriter.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuTransformCode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace
{
void StaticGeomPutQword(std::vector<u8>& out, const VuQword& q)
{
    TOOLS_PutU32(out, q.x);
    TOOLS_PutU32(out, q.y);
    TOOLS_PutU32(out, q.z);
    TOOLS_PutU32(out, q.w);
}

TOOLS_IffNode Form(const char* tag)
{
    TOOLS_IffNode n;
    n.tag  = tag;
    n.form = true;
    return n;
}

struct Sphere
{
    float c[3] = {0, 0, 0};
    float r    = 0;
};

// The box's centre and half diagonal.
Sphere Bound(const TOOLS_DrawMesh& mesh, const std::vector<u32>& vertices)
{
    Sphere s;
    if (vertices.empty())
        return s;
    float lo[3], hi[3];
    // The box starts at the first vertex, not at zero, so that a mesh far from the origin is not
    // stretched to reach it.
    for (int a = 0; a < 3; ++a)
        lo[a] = hi[a] = mesh.vertices[vertices[0]].p[a];
    for (u32 v : vertices)
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], mesh.vertices[v].p[a]);
            hi[a] = std::max(hi[a], mesh.vertices[v].p[a]);
        }
    float d2 = 0;
    // A box from (0, 0, 0) to (2, 4, 4) has its centre at (1, 2, 2) and a squared diagonal of 4 +
    // 16 + 16 = 36, so the radius is 6 / 2 = 3.
    for (int a = 0; a < 3; ++a)
    {
        s.c[a] = (lo[a] + hi[a]) * 0.5f;
        d2 += (hi[a] - lo[a]) * (hi[a] - lo[a]);
    }
    s.r = std::sqrt(d2) * 0.5f;
    return s;
}

// Contexts a material draws in: one per stage, at least one, and never the
// shadow pass's context 3.
u32 Contexts(const TOOLS_DrawMesh& mesh, s32 material)
{
    // A group may name a material outside the library; it then draws in one context, and the other
    // material tests here answer false for it.
    if (material < 0 || size_t(material) >= mesh.materials.materials.size())
        return 1;
    const size_t stages = mesh.materials.materials[size_t(material)].stages.size();
    return u32(std::clamp<size_t>(stages, 1, 3));
}

// A material with a stage whose UVs scroll (modifier kind 1): its runs move
// their texture coordinates by the transform information's UV transform.
bool Scrolls(const TOOLS_DrawMesh& mesh, s32 material)
{
    if (material < 0 || size_t(material) >= mesh.materials.materials.size())
        return false;
    for (const TOOLS_MaterialStage& s : mesh.materials.materials[size_t(material)].stages)
        if (s.uvType == 1)
            return true;
    return false;
}

// One form "AGEO" of a translucent material's triangles: the alpha
// manager's 144-byte triangles and their centres.
TOOLS_IffNode AlphaForm(const TOOLS_DrawMesh& mesh, s32 material)
{
    std::vector<u8>  tris, centres;
    std::vector<u32> corners;
    s32              subspace = -1;
    for (const TOOLS_DrawGroup& g : mesh.groups)
    {
        if (g.material != material)
            continue;
        // Groups of several subspaces merge into this one form, which has room for one id: the
        // first that is not negative, or 0 when there is none.
        if (subspace < 0)
            subspace = g.subspace;
        // The test adds to i instead of subtracting from the unsigned size, which would wrap for
        // an empty group. One or two indices left over at the end are ignored.
        for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
        {
            float centre[3] = {0, 0, 0};
            for (size_t k = 0; k < 3; ++k)
            {
                // Each corner is 48 bytes: texture coordinates, colour and position, four words
                // each, so three corners make the 144 bytes that SIZE divides by. The integer
                // colour scaling rounds down: 255 gives 128 and 200 gives 100.
                const TOOLS_DrawVertex& v = mesh.vertices[g.indices[i + k]];
                corners.push_back(g.indices[i + k]);
                TOOLS_PutF32(tris, v.uv[0]);
                TOOLS_PutF32(tris, v.uv[1]);
                TOOLS_PutF32(tris, 1.0f);
                TOOLS_PutU32(tris, 0);
                // The GS takes 0x80 as full.
                for (int c = 0; c < 4; ++c)
                    TOOLS_PutU32(tris, v.c[c] * 128u / 255u);
                for (int a = 0; a < 3; ++a)
                {
                    TOOLS_PutF32(tris, v.p[a]);
                    centre[a] += v.p[a] / 3.0f;
                }
                TOOLS_PutU32(tris, 0);
            }
            for (float f : centre)
                TOOLS_PutF32(centres, f);
            // The fourth word pads each centre to 16 bytes; centres stay in the order of the
            // triangles in TRIS, so one index serves both.
            TOOLS_PutF32(centres, 0.0f);
        }
    }
    TOOLS_IffNode   form = Form("AGEO");
    std::vector<u8> w;
    TOOLS_PutF32(w, Bound(mesh, corners).r);
    form.children.push_back(TOOLS_IffChunk("SPHR", w));
    w.clear();
    TOOLS_PutU32(w, u32(tris.size() / 144));
    form.children.push_back(TOOLS_IffChunk("SIZE", w));
    w.clear();
    TOOLS_PutU32(w, u32(material));
    form.children.push_back(TOOLS_IffChunk("MTRL", w));
    w.clear();
    TOOLS_PutU32(w, u32(subspace < 0 ? 0 : subspace));
    form.children.push_back(TOOLS_IffChunk("SUBS", w));
    form.children.push_back(TOOLS_IffChunk("TRIS", tris));
    // This sets the alignment of the chunk pushed last, so it has to stay between the TRIS and
    // CENT pushes.
    form.children.back().align = 16;
    form.children.push_back(TOOLS_IffChunk("CENT", centres));
    return form;
}

// Decides the texture bit of a run's PRIM. A stage counts when it names a texture or carries a raw
// number of 0 or more; a raw number below 0 does not count.
bool Textured(const TOOLS_DrawMesh& mesh, s32 material)
{
    if (material < 0 || size_t(material) >= mesh.materials.materials.size())
        return false;
    for (const TOOLS_MaterialStage& s : mesh.materials.materials[size_t(material)].stages)
        if (!s.texture.empty() || (s.rawNumber && s.number >= 0))
            return true;
    return false;
}

// One VIF program: unpack of the body, then MSCAL.
void PutRun(const TOOLS_DrawMesh& mesh, bool world, s32 material, const std::vector<u32>& corners, std::vector<u8>& out)
{
    // Slots in order of first use.
    std::vector<u32>   slotVertex;
    // Vertices shared by triangles are stored once. Corners 5 9 2, 9 5 7 give the slots 5, 9, 2, 7
    // and the index qwords (0, 1, 2) and (1, 0, 3); emplace fails for a vertex already seen, which
    // keeps its first slot.
    std::map<u32, u32> slotOf;
    for (u32 v : corners)
        if (slotOf.emplace(v, u32(slotVertex.size())).second)
            slotVertex.push_back(v);
    const u32 n = u32(slotVertex.size()), t = u32(corners.size() / 3), contexts = Contexts(mesh, material);
    const u32 scrolls = Scrolls(mesh, material) ? 1 : 0, commands = 4 + scrolls + contexts + 2;
    // Qword addresses in the body, which the commands below refer to, so the pushes must follow
    // this exact order and number. With 4 vertices, 2 triangles, one context and no scrolling: 7
    // commands, L = 7, V = 7 + 2 + 2 = 11, S = 11 + 12 = 23, and a body of 24 qwords with the
    // sphere.
    const u32 L = commands, V = L + 2 + t, S = V + 3 * n;

    std::vector<VuQword> body;
    body.push_back(VU_Command(COMMAND_FRUSTUM_CHECK, 0, S - 2));
    // Lighting, shadow projection, scrolling and the transform all work on the n vertices at V,
    // and they come before the kicks that send the results out.
    body.push_back(VU_Command(COMMAND_DO_LIGHTING, n, V));
    body.push_back(VU_Command(COMMAND_SHADOW_PROJ, n, V));
    if (scrolls)
        body.push_back(VU_Command(COMMAND_UV_SCROLLING, n, V, VU_MEM_STQ));
    body.push_back(VU_Command(COMMAND_TRANSFORM, n, V));
    for (u32 c = 0; c < contexts; ++c)
        body.push_back(VU_Command(COMMAND_KICK, VU_CONTEXT_STRIDE * c + 1, L, VU_MEM_STQ));
    body.push_back(VU_Command(COMMAND_SHADOW_KICK, 1, L, VU_MEM_SHADOW_COORDS));
    body.push_back(VU_Command(COMMAND_FINISHED));
    // Triangle, Gouraud, textured, blended: the context's ALPHA decides how
    // (a faded instance's FIX, the shadow pass's darkening).
    const u32 prim = 3 | 1 << 3 | (Textured(mesh, material) ? 1 << 4 : 0) | 1 << 6;
    // PRIM is 0x5B with a texture and 0x4B without. The register list 0x512 is read from its low
    // digit up: ST, RGBAQ, XYZ2.
    body.push_back(VU_GifTag(3 * t, true, true, prim, 0, 3, 0x512));
    // Only the primitive type differs from the tag above, 5 (fan) for 3 (triangle), so clipped
    // triangles keep the same shading, texture and blend bits. Its loop count is 0 here.
    body.push_back(VU_GifTag(0, true, true, (prim & ~7u) | 5, 0, 3, 0x512)); // the fan of a clipped triangle
    for (u32 i = 0; i < t; ++i)
        body.push_back(VuQword{slotOf[corners[3 * i]], slotOf[corners[3 * i + 1]], slotOf[corners[3 * i + 2]], 0});
    for (u32 s = 0; s < n; ++s)
    {
        const TOOLS_DrawVertex& d = mesh.vertices[slotVertex[s]];
        body.push_back(VU_Qword(d.uv[0], d.uv[1], 1.0f, 0.0f));
        if (world)
            body.push_back(
                VuQword{d.c[0] * 128u / 255u, d.c[1] * 128u / 255u, d.c[2] * 128u / 255u, d.c[3] * 128u / 255u});
        else
        {
            // The lighting writes the colour over the normal and keeps w:
            // the corner's alpha, for the alpha test and blending.
            VuQword q = VU_Qword(d.n[0], d.n[1], d.n[2], 0.0f);
            q.w       = d.c[3] * 128u / 255u;
            body.push_back(q);
        }
        VuQword p = VU_Qword(d.p[0], d.p[1], d.p[2], 0.0f);
        // The slot goes in as an integer, so it is set after the float qword is built.
        p.w       = s;
        body.push_back(p);
    }
    const Sphere sphere = Bound(mesh, slotVertex);
    body.push_back(VU_Qword(sphere.c[0], sphere.c[1], sphere.c[2], sphere.r));

    StaticGeomPutQword(out, VU_UnpackHeader(u32(body.size()), 0));
    for (const VuQword& q : body)
        StaticGeomPutQword(out, q);
    StaticGeomPutQword(out, VU_MscalLast());
}

// A corner without a normal is lit as its own triangle's face: a vertex
// that triangles of different faces share (a box's corner) is copied once
// per face, so that no face takes another's light.
TOOLS_DrawMesh FaceNormals(const TOOLS_DrawMesh& mesh)
{
    // Starts as a full copy and only appends vertices, so the old indices stay valid. Each index
    // is visited once and read before it is rewritten, which is why the lookups can go to the
    // untouched source mesh.
    TOOLS_DrawMesh                                      out = mesh;
    std::map<std::tuple<u32, float, float, float>, u32> copies;
    for (TOOLS_DrawGroup& g : out.groups)
        for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
        {
            const float* a    = mesh.vertices[g.indices[i]].p;
            const float* b    = mesh.vertices[g.indices[i + 1]].p;
            const float* c    = mesh.vertices[g.indices[i + 2]].p;
            // The normal is the cross product of the edges a-b and a-c, so the winding decides its
            // side: (0,0,0), (1,0,0), (0,1,0) gives (0, 0, 1).
            const float  u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            float        f[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const float  l    = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
            // A triangle without area has no direction to divide out; its corners keep the normals
            // they came with.
            if (l <= 0.0f)
                continue;
            for (float& x : f)
                x /= l;
            for (size_t k = i; k < i + 3; ++k)
            {
                const TOOLS_DrawVertex& d = mesh.vertices[g.indices[k]];
                if (d.n[0] != 0 || d.n[1] != 0 || d.n[2] != 0)
                    continue;
                // The key is the old index with the exact face normal: triangles with an equal
                // normal share one copy of a vertex, while a corner on three faces of a box gets
                // three.
                auto [it, added] =
                    copies.emplace(std::make_tuple(g.indices[k], f[0], f[1], f[2]), u32(out.vertices.size()));
                if (added)
                {
                    TOOLS_DrawVertex copy = d;
                    std::copy(f, f + 3, copy.n);
                    out.vertices.push_back(copy);
                }
                g.indices[k] = it->second;
            }
        }
    return out;
}

// Qwords a run of N vertex slots and T triangles takes, headers included.
u32 RunQwords(u32 contexts, u32 n, u32 t) { return 4 + contexts + 2 + 2 + t + 3 * n + 1 + 2; }
} // namespace

// Both the packet builder, which skips these materials, and the form writer, which makes alpha
// forms of them, ask this function, so that a triangle goes to one side only. A material outside
// the library counts as opaque.
bool TOOLS_IsTranslucent(const TOOLS_DrawMesh& mesh, s32 material)
{
    if (material < 0 || size_t(material) >= mesh.materials.materials.size())
        return false;
    const s32 kind = mesh.materials.materials[size_t(material)].kind;
    return kind == 1 || kind == 2;
}

void TOOLS_BuildStaticPackets(const TOOLS_DrawMesh& source, bool world, TOOLS_StaticPackets& out)
{
    // World geometry carries prelit colours, not normals.
    const TOOLS_DrawMesh  faced = world ? TOOLS_DrawMesh() : FaceNormals(source);
    const TOOLS_DrawMesh& mesh  = world ? source : faced;
    out                         = TOOLS_StaticPackets();
    // There is a list for every library material, even an unused one, and more if a group's index
    // lies beyond the library. A material of -1 adds none, since size_t(-1) + 1 wraps to 0, and it
    // matches no m below.
    size_t lists                = mesh.materials.materials.size();
    for (const TOOLS_DrawGroup& g : mesh.groups)
        lists = std::max(lists, size_t(g.material) + 1);
    out.lists.resize(lists);
    for (size_t m = 0; m < lists; ++m)
        for (const TOOLS_DrawGroup& g : mesh.groups)
        {
            if (size_t(g.material) != m || g.indices.size() < 3 || TOOLS_IsTranslucent(mesh, g.material))
                continue;
            // A scrolling material's runs have one command more.
            const u32         contexts = Contexts(mesh, g.material) + (Scrolls(mesh, g.material) ? 1 : 0);
            TOOLS_StaticChunk chunk;
            chunk.material = g.material;
            chunk.subspace = g.subspace;
            chunk.offset   = u32(out.buffer.size());
            auto close     = [&]()
            {
                // Whole 32-byte units: a zero qword is four VIF NOPs.
                if ((out.buffer.size() - chunk.offset) % 32)
                    StaticGeomPutQword(out.buffer, VuQword{0, 0, 0, 0});
                chunk.units = u32((out.buffer.size() - chunk.offset) / 32);
                if (chunk.units)
                    out.lists[m].push_back(chunk);
                // The next chunk begins where this one ended and keeps the material and subspace.
                // As every chunk is padded, its offset is a multiple of 32.
                chunk.offset    = u32(out.buffer.size());
                chunk.triangles = 0;
            };
            std::vector<u32> corners, slots;
            auto             flush = [&]()
            {
                if (corners.empty())
                    return;
                // The check comes before the run is written, so a run is never split between
                // chunks: with 65400 qwords in the chunk, a run of 160 would pass 65534, so the
                // chunk is closed and the run opens the next one.
                const u32 qwords = RunQwords(contexts, u32(slots.size()), u32(corners.size() / 3));
                // A chunk's packet fits one DMA tag: 0xFFFF qwords, less the pad.
                if ((out.buffer.size() - chunk.offset) / 16 + qwords > 0xFFFE)
                    close();
                PutRun(mesh, world, g.material, corners, out.buffer);
                chunk.triangles += u32(corners.size() / 3);
                corners.clear();
                slots.clear();
            };
            for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
            {
                u32 added = 0;
                // Counts the vertices this triangle would add, each once: with no slots yet, the
                // indices 7, 7, 9 add two. The second search covers the triangle's own earlier
                // corners.
                for (size_t k = 0; k < 3; ++k)
                    if (std::find(slots.begin(), slots.end(), g.indices[i + k]) == slots.end() &&
                        std::find(g.indices.begin() + ptrdiff_t(i), g.indices.begin() + ptrdiff_t(i + k),
                                  g.indices[i + k]) == g.indices.begin() + ptrdiff_t(i + k))
                        ++added;
                // The body limit can bite before the triangle limit. Fifteen triangles sharing no
                // vertex, in three contexts with scrolling, need 4 + 4 + 2 + 2 + 15 + 135 + 1 =
                // 163 qwords, one over 162, so the fifteenth starts a new run. The 2 subtracted
                // are the unpack header and the MSCAL, which are not part of the body.
                const u32 n = u32(slots.size()) + added, t = u32(corners.size() / 3) + 1;
                if (n > TOOLS_RUN_MAX_VERTICES || t > TOOLS_RUN_MAX_TRIANGLES ||
                    RunQwords(contexts, n, t) - 2 > TOOLS_RUN_MAX_QWORDS)
                    flush();
                // The slots are searched again here because flush may just have emptied them, and
                // then all of the triangle's vertices are new.
                for (size_t k = 0; k < 3; ++k)
                {
                    corners.push_back(g.indices[i + k]);
                    if (std::find(slots.begin(), slots.end(), g.indices[i + k]) == slots.end())
                        slots.push_back(g.indices[i + k]);
                }
            }
            // Writes the last, partly filled run; close then pads and records the chunk, or
            // records nothing if the group left it empty.
            flush();
            close();
        }
}

bool TOOLS_StaticMeshForm(const TOOLS_DrawMesh& mesh, const TOOLS_StaticOptions& options, TOOLS_IffNode& form,
                          std::string& error)
{
    form = Form("MESH");
    std::vector<u8> w;
    TOOLS_PutU32(w, 1);
    form.children.push_back(TOOLS_IffChunk("TYPE", w));
    w.clear();
    TOOLS_PutU32(w, options.time);
    form.children.push_back(TOOLS_IffChunk("TIME", w));
    w.clear();
    TOOLS_PutF32(w, 4.0f);
    form.children.push_back(TOOLS_IffChunk("VERS", w));
    if (options.world)
        form.children.push_back(TOOLS_IffChunk("WORL", {0, 0, 0, 0}));
    w.clear();
    TOOLS_PutU32(w, options.fileFlags);
    form.children.push_back(TOOLS_IffChunk("FLAG", w));
    TOOLS_IffNode mtrl = Form("MTRL");
    TOOLS_MaterialChunks(mesh.materials, mtrl.children);
    form.children.push_back(std::move(mtrl));

    // The bound takes in every group, translucent ones too, and the same sphere is written both
    // here and in VER2.
    std::vector<u32> all;
    for (const TOOLS_DrawGroup& g : mesh.groups)
        all.insert(all.end(), g.indices.begin(), g.indices.end());
    const Sphere    bound = Bound(mesh, all);
    std::vector<u8> sphere;
    for (float f : {bound.c[0], bound.c[1], bound.c[2], bound.r})
        TOOLS_PutF32(sphere, f);
    form.children.push_back(TOOLS_IffChunk("SPHR", sphere));

    TOOLS_StaticPackets packets;
    TOOLS_BuildStaticPackets(mesh, options.world, packets);
    w.clear();
    TOOLS_PutU32(w, u32(packets.buffer.size()));
    // This is the size before packing, and the chunk offsets in the lists also count bytes of the
    // unpacked buffer. A mesh with no opaque triangles has a size of 0 and no PKTS chunk.
    form.children.push_back(TOOLS_IffChunk("PKSZ", w));
    if (!packets.buffer.empty())
    {
        if (options.pack == TOOLS_COMPRESS_STORED)
            form.children.push_back(TOOLS_IffChunk("PKTS", packets.buffer));
        else
        {
            std::vector<u8> packed;
            if (!TOOLS_Compress(options.pack, packets.buffer.data(), u32(packets.buffer.size()), 0, packed))
            {
                // On failure the form is left partly built, so the caller must not use it.
                error = "the packets cannot be packed";
                return false;
            }
            form.children.push_back(TOOLS_IffChunk("PKTS", packed));
        }
        form.children.back().align = 16;
    }

    TOOLS_IffNode ver2 = Form("VER2");
    w.clear();
    TOOLS_PutU32(w, 1); // triangle counts follow each list's chunks
    ver2.children.push_back(TOOLS_IffChunk("FLAG", w));
    TOOLS_IffNode sphr = Form("SPHR");
    w.clear();
    TOOLS_PutU32(w, 1);
    sphr.children.push_back(TOOLS_IffChunk("NUM", w));
    sphr.children.push_back(TOOLS_IffChunk("DATA", sphere));
    ver2.children.push_back(std::move(sphr));
    TOOLS_IffNode list = Form("LIST");
    w.clear();
    TOOLS_PutU32(w, u32(packets.lists.size()));
    list.children.push_back(TOOLS_IffChunk("NUM", w));
    for (size_t m = 0; m < packets.lists.size(); ++m)
    {
        const std::vector<TOOLS_StaticChunk>& chunks = packets.lists[m];
        std::vector<u8>                       r;
        // An empty list still gets its record of 12 bytes: index, chunk count 0 and total 0. A
        // list with one chunk takes 4 + 4 + 12 + 4 + 4 = 28 bytes.
        TOOLS_PutU32(r, u32(m));
        TOOLS_PutU32(r, u32(chunks.size()));
        u32 total = 0;
        for (const TOOLS_StaticChunk& c : chunks)
        {
            TOOLS_PutU32(r, c.offset);
            TOOLS_PutU16(r, 2);
            TOOLS_PutU16(r, u16(c.subspace));
            TOOLS_PutU16(r, 0);
            // The cap of 0xFFFE qwords on a chunk means at most 32767 units, which fits the 16
            // bits.
            TOOLS_PutU16(r, u16(c.units));
            total += c.triangles;
        }
        TOOLS_PutU32(r, total);
        for (const TOOLS_StaticChunk& c : chunks)
            TOOLS_PutU32(r, c.triangles);
        list.children.push_back(TOOLS_IffChunk("MTRL", r));
    }
    // The forms are gathered first because their number, ANUM, has to be written ahead of them.
    std::vector<TOOLS_IffNode> alpha;
    for (size_t m = 0; m < mesh.materials.materials.size(); ++m)
        if (TOOLS_IsTranslucent(mesh, s32(m)))
        {
            // A translucent material gets a form only if one of its groups holds at least a whole
            // triangle.
            bool used = false;
            for (const TOOLS_DrawGroup& g : mesh.groups)
                used = used || (g.material == s32(m) && g.indices.size() >= 3);
            if (used)
                alpha.push_back(AlphaForm(mesh, s32(m)));
        }
    w.clear();
    TOOLS_PutU32(w, u32(alpha.size()));
    list.children.push_back(TOOLS_IffChunk("ANUM", w));
    for (TOOLS_IffNode& a : alpha)
        list.children.push_back(std::move(a));
    ver2.children.push_back(std::move(list));
    form.children.push_back(std::move(ver2));
    return true;
}
