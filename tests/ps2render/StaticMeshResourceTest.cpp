// The version 4.0 static mesh: what the loader keeps of a form the writer
// built, and what it refuses of a damaged one.
#include "ps2render/meshes/StaticMeshResource.h"

#include "base/Iff.h"
#include "host/host.h"
#include "lib/CompressionWriter.h"
#include "lib/GeomWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/PS2MaterialManager.h"
#include "render/MaterialProfiler.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// Two materials; material 0 in subspaces 0 and 1, material 1 in subspace 1.
TOOLS_DrawMesh TwoMaterialMesh()
{
    // Each quad becomes a group of its own, so the groups carry the (material, subspace) pairs
    // (0,0), (0,1) and (1,1). The tests rely on these exact numbers: two geometry lists, three
    // chunks and six triangles.
    TOOLS_DrawMesh mesh;
    std::string    error;
    EXPECT_TRUE(TOOLS_ParseMaterialLibrary("newmtl A\nnewmtl B\n", mesh.materials, error)) << error;
    for (int q = 0; q < 3; ++q)
        for (int k = 0; k < 4; ++k)
        {
            // The low bit of k picks the x side and the high bit the y side. Quad q spans x from
            // 2q to 2q+1, so the last corner (q = 2, k = 3) is (5, 1) and the whole mesh runs from
            // x = 0 to 5.
            TOOLS_DrawVertex v;
            v.p[0] = float(q * 2 + (k & 1));
            v.p[1] = float(k >> 1);
            v.n[2] = 1.0f;
            mesh.vertices.push_back(v);
        }
    const s32 material[3] = {0, 0, 1}, subspace[3] = {0, 1, 1};
    for (u32 q = 0; q < 3; ++q)
    {
        TOOLS_DrawGroup g;
        g.material = material[q];
        g.subspace = subspace[q];
        // The four vertices of a quad are consecutive, so its indices start at 4q: quad 1 gives 4,
        // 5, 7 and 4, 7, 6. Both triangles wind the same way, matching the +z normal.
        g.indices  = {4 * q, 4 * q + 1, 4 * q + 3, 4 * q, 4 * q + 3, 4 * q + 2};
        mesh.groups.push_back(g);
    }
    mesh.subspaces = {"a", "b"};
    return mesh;
}

// Looks at direct children only. nth counts from 0 and drops only on a matching tag, because the
// && stops before the decrement for other tags. The result points into the children vector, so
// adding or removing children there can invalidate it. Many callers dereference it unchecked and
// thus need the chunk to be present.
TOOLS_IffNode* Find(TOOLS_IffNode& node, const std::string& tag, int nth = 0)
{
    for (TOOLS_IffNode& c : node.children)
        if (c.tag == tag && nth-- == 0)
            return &c;
    return nullptr;
}

// Overwrites four bytes in place, low byte first, and never grows the chunk. A failed ASSERT
// returns from this function alone, so the calling test carries on with the data unchanged.
void SetWord(std::vector<u8>& data, size_t at, u32 value)
{
    ASSERT_LE(at + 4, data.size());
    for (int i = 0; i < 4; ++i)
        data[at + size_t(i)] = u8(value >> (8 * i));
}

// Fixture for a round trip: Form builds a tree with the writer, the test edits that tree, and Load
// serialises it and reads it back through the loader. Damage is thus done to tree nodes, and the
// bytes written afterwards are still framed by the writer.
class StaticResource : public ::testing::Test
{
protected:
    TOOLS_IffNode Form(const TOOLS_StaticOptions& options = TOOLS_StaticOptions())
    {
        TOOLS_IffNode form;
        std::string   error;
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value.
        EXPECT_TRUE(TOOLS_StaticMeshForm(TwoMaterialMesh(), options, form, error)) << error;
        return form;
    }
    // The reference points inside the given form, so the form must outlive it and its VER2 chunk
    // must not be moved meanwhile.
    TOOLS_IffNode&  List(TOOLS_IffNode& form) { return *Find(*Find(form, "VER2"), "LIST"); }
    std::vector<u8> Bytes(const TOOLS_IffNode& form)
    {
        TOOLS_IffFile file;
        file.roots.push_back(form);
        std::vector<u8> bytes;
        TOOLS_WriteIff(file, bytes);
        return bytes;
    }
    // Loads from a memory image, or from a file on disc.
    CStaticMeshResource& Load(const TOOLS_IffNode& form, bool fromFile = false)
    {
        // Held in a member, not a local, so the memory image outlasts this call along with the
        // resource read from it.
        m_Bytes = Bytes(form);
        Iff iff;
        if (fromFile)
        {
            EXPECT_TRUE(TOOLS_WriteFile(m_Dir / "mesh.mtf", m_Bytes.data(), m_Bytes.size()));
            // The host root is switched only while the file is opened, so that the bare name
            // resolves in the temporary directory. The check on open is not fatal, so the old root
            // is put back even when opening fails.
            const auto root        = HOST_Config().hostRoot;
            HOST_Config().hostRoot = m_Dir.Path();
            EXPECT_TRUE(iff.open("mesh.mtf", 1));
            HOST_Config().hostRoot = root;
        }
        else
            EXPECT_TRUE(iff.open("mesh", m_Bytes.data(), int(m_Bytes.size())));
        EXPECT_TRUE(iff.seekForm("MESH"));
        // Replaces and destroys the resource of the previous Load, so a reference returned earlier
        // must not be used after the next call.
        m_Resource             = std::make_unique<CStaticMeshResource>();
        m_Resource->m_MeshType = 1;
        m_Resource->Load(&iff, 0, 0);
        return *m_Resource;
    }
    // A refused chunk keeps its place in its list but has a null packet. Counting packets
    // therefore shows what can be drawn, while m_NChunks still counts the refused ones.
    int Drawable(const CStaticMeshResource& r) const
    {
        int n = 0;
        for (int l = 0; l < r.GetNMaterials(); ++l)
            for (int c = 0; c < r.m_pLists[l].m_NChunks; ++c)
                n += r.m_pLists[l].m_pChunks[c].m_pPacket != nullptr;
        return n;
    }

    // Declaration order matters, because members are destroyed in reverse: the resource goes
    // first, then its bytes, then the scoped manager pointer, and only then the material manager
    // itself. Each test gets a new fixture and so starts with an empty set of these.
    TempDir                              m_Dir;
    CPS2MaterialManager                  m_Materials;
    ScopedMaterialManager                m_ScopedMaterials{&m_Materials};
    std::vector<u8>                      m_Bytes;
    std::unique_ptr<CStaticMeshResource> m_Resource;
};

TEST_F(StaticResource, KeepsWhatTheWriterLaidOut)
{
    PrintCapture               printed;
    const CStaticMeshResource& r = Load(Form());
    EXPECT_EQ(r.m_Materials.Size(), 2);
    ASSERT_EQ(r.GetNMaterials(), 2);
    EXPECT_EQ(r.GetNGeomsInMaterial(0), 2); // one chunk per subspace
    EXPECT_EQ(r.GetNGeomsInMaterial(1), 1);
    // An index past the last list answers 0 and not an error.
    EXPECT_EQ(r.GetNGeomsInMaterial(2), 0);
    EXPECT_EQ(r.GetNTriangles(), 6);
    EXPECT_EQ(r.m_MaterialMeshType, MESH_TYPE_STATIC);
    EXPECT_STREQ(CMaterialProfiler::GetMaterialGroupString(r.m_Materials.m_Entries[0].m_Material), "Static mesh");
    EXPECT_EQ(CMaterialProfiler::CurrentGroupType(), CMaterialProfiler::GROUP_NONE);
    EXPECT_EQ(r.m_NSpheres, 1);
    // The mesh spans x = 0 to 5, which puts the centre at 2.5.
    EXPECT_FLOAT_EQ(r.m_Sphere.x, 2.5f);
    EXPECT_EQ(r.m_HasAlpha, 1);
    EXPECT_EQ(r.m_NAlphaChunks, 0);
    EXPECT_EQ(Drawable(r), 3);
    // Chunk 1 of list 0 is the second quad: material 0, subspace 1, two triangles.
    const CStaticMeshResource::GeomChunk& c = r.m_pLists[0].m_pChunks[1];
    EXPECT_EQ(c.m_Subspace, 1);
    EXPECT_EQ(c.m_Triangles, 2);
    EXPECT_EQ(c.m_pPacket, r.m_pPacketBuffer + c.m_PacketOffset);
    EXPECT_EQ(c.m_PacketSize % 32, 0);
    // A list names its material by position in the file, and loading resolves that to the
    // manager's own index. List 1 must therefore hold what entry 1 of the resource's material list
    // holds.
    EXPECT_EQ(r.m_pLists[1].m_GlobalMaterial, r.m_Materials.m_Entries[1].m_Material);
    // Without a render manager no list has a group.
    EXPECT_EQ(printed.Count("WARNING: Geom has no group\n"), 2);
}

TEST_F(StaticResource, PackedPacketsUnpackOnlyFromAMemoryImage)
{
    // The lambda returns the chunk's data by value, so the copy survives the temporary form it was
    // taken from.
    const std::vector<u8> raw = [&]
    {
        TOOLS_IffNode f = Form();
        return Find(f, "PKTS")->data;
    }();
    for (TOOLS_CompressMethod method : {TOOLS_COMPRESS_ZIP, TOOLS_COMPRESS_AHUFF, TOOLS_COMPRESS_LZW})
    {
        TOOLS_StaticOptions options;
        options.pack              = method;
        TOOLS_IffNode        form = Form(options);
        CStaticMeshResource& r    = Load(form);
        // Fatal on purpose: the comparison below reads raw.size() bytes from the loaded buffer, so
        // the sizes must agree first.
        ASSERT_EQ(r.m_PacketBufferSize, raw.size()) << method;
        EXPECT_EQ(std::memcmp(r.m_pPacketBuffer, raw.data(), raw.size()), 0) << method;
        // From a file the chunk is read as it is: the packed bytes, not the packets.
        CStaticMeshResource& f = Load(form, true);
        ASSERT_NE(f.m_pPacketBuffer, nullptr);
        // Only 16 bytes are compared, since the packed data can be shorter than the raw packets.
        EXPECT_NE(std::memcmp(f.m_pPacketBuffer, raw.data(), 16), 0) << method;
    }
}

// Each case edits a fresh form, loads it and checks both the resource and the printed text. An
// unsupported version, older or newer, leaves the resource without geometry lists.
TEST_F(StaticResource, VersionsAndSwitches)
{
    struct Case
    {
        const char*                                                          name;
        std::function<void(TOOLS_IffNode&)>                                  change;
        std::function<void(const CStaticMeshResource&, const PrintCapture&)> check;
    } cases[] = {
        {"3.9",
         [](TOOLS_IffNode& f)
         {
             const float v = 3.9f;
             std::memcpy(Find(f, "VERS")->data.data(), &v, 4);
             f.children.push_back(TOOLS_IffNode{"DATE", false, 0, 4, {}, {}});
         },
         [](const CStaticMeshResource& r, const PrintCapture& p)
         {
             EXPECT_EQ(p.Count("CStaticMeshResource::Load - unsupported version (supports 4.0, attempting 3.9)"), 1);
             EXPECT_EQ(r.m_Materials.Size(), 0);
             EXPECT_EQ(r.GetNMaterials(), 0);
             EXPECT_EQ(r.m_pPacketBuffer, nullptr);
         }},
        {"4.1",
         [](TOOLS_IffNode& f)
         {
             const float v = 4.1f;
             std::memcpy(Find(f, "VERS")->data.data(), &v, 4);
         },
         [](const CStaticMeshResource& r, const PrintCapture& p)
         {
             EXPECT_EQ(p.Count("(supports 4.0, attempting 4.1)"), 1);
             EXPECT_EQ(r.GetNMaterials(), 0);
         }},
        {"no VER2",
         [](TOOLS_IffNode& f) { std::erase_if(f.children, [](const TOOLS_IffNode& n) { return n.tag == "VER2"; }); },
         [](const CStaticMeshResource& r, const PrintCapture&)
         {
             // Materials, packet buffer and bounding sphere survive without VER2, while the
             // geometry lists and triangle counts depend on it.
             EXPECT_EQ(r.m_Materials.Size(), 2);
             EXPECT_NE(r.m_pPacketBuffer, nullptr);
             EXPECT_GT(r.m_Sphere.w, 0.0f);
             EXPECT_EQ(r.GetNMaterials(), 0);
             EXPECT_EQ(r.GetNTriangles(), 0);
         }},
        {"no triangle counts", [](TOOLS_IffNode& f) { SetWord(Find(*Find(f, "VER2"), "FLAG")->data, 0, 0); },
         [](const CStaticMeshResource& r, const PrintCapture&)
         {
             EXPECT_EQ(r.GetNTriangles(), 0);
             EXPECT_EQ(r.m_pLists[0].m_pChunks[0].m_Triangles, 0);
             EXPECT_EQ(r.GetNGeomsInMaterial(0), 2); // the records still load
         }},
        {"world",
         [](TOOLS_IffNode& f) {
             // Inserted as the fourth child, so it stands ahead of the chunks that follow and not
             // at the end. The form must have at least three children for this position to exist.
             f.children.insert(f.children.begin() + 3, TOOLS_IffNode{"WORL", false, 0, 4, {0, 0, 0, 0}, {}});
         },
         [](const CStaticMeshResource& r, const PrintCapture&) { EXPECT_EQ(r.m_MaterialMeshType, MESH_TYPE_WORLD); }},
        {"material -1", [this](TOOLS_IffNode& f) { SetWord(Find(List(f), "MTRL", 1)->data, 0, 0xFFFFFFFFu); },
         [](const CStaticMeshResource& r, const PrintCapture& p)
         {
             // 0xFFFFFFFF is read as a signed -1 and is mended to material 0, so the list stays
             // usable. An index too large is treated differently: the damage test below expects
             // that list not to be drawn.
             EXPECT_EQ(p.Count("WARNING: Static mesh version 4 has material index -1, reassigning it to index 0\n"), 1);
             EXPECT_EQ(r.m_pLists[1].m_LocalMaterial, 0);
             EXPECT_EQ(r.m_pLists[1].m_GlobalMaterial, r.m_Materials.m_Entries[0].m_Material);
         }},
    };
    for (const Case& c : cases)
    {
        TOOLS_IffNode form = Form();
        c.change(form);
        PrintCapture printed;
        // Load finishes before check is entered, and the capture is passed by reference, so check
        // sees all that loading printed.
        c.check(Load(form), printed);
    }
}

// A fresh manager, so that no equal material of an earlier load is shared.
TEST_F(StaticResource, AWorldMeshsMaterialsAreOfTheWorldMeshGroup)
{
    TOOLS_IffNode form = Form();
    form.children.insert(form.children.begin() + 3, TOOLS_IffNode{"WORL", false, 0, 4, {0, 0, 0, 0}, {}});
    const CStaticMeshResource& r = Load(form);
    ASSERT_EQ(r.m_Materials.Size(), 2);
    EXPECT_STREQ(CMaterialProfiler::GetMaterialGroupString(r.m_Materials.m_Entries[1].m_Material), "World mesh");
    EXPECT_EQ(CMaterialProfiler::CurrentGroupType(), CMaterialProfiler::GROUP_NONE);
}

// Counts and offsets from the file are held against their chunks: what
// does not fit is cut or loaded as never drawn, and nothing is read past a
// chunk.
TEST_F(StaticResource, DamagedFormsAreCutOrNotDrawn)
{
    // A list's MTRL: index, count, then 12-byte records (offset, kind,
    // subspace, unused, length), the triangle header and counts.
    struct Case
    {
        const char*                         name;
        // Some values are chosen for their arithmetic. A count of 0x40000000 records of 12 bytes
        // is 0x300000000 bytes, which is 0 when cut to 32 bits, so a size check done in 32 bits
        // would let it through. The packet offset 0x7FFFFFE0 is still a multiple of 32, so it is
        // wrong by its range and not by its alignment.
        std::function<void(TOOLS_IffNode&)> damage;
        // A drawable count of -1 means that the number is not checked for this case; the bounds
        // check on the remaining packets still runs.
        int                                 lists, drawable;
        const char*                         message;
    } cases[] = {
        {"sphere count past DATA",
         [](TOOLS_IffNode& f) { SetWord(Find(*Find(*Find(f, "VER2"), "SPHR"), "NUM")->data, 0, 1000000); }, 2, 3,
         "spheres announced"},
        {"list count past its chunks", [this](TOOLS_IffNode& f) { SetWord(Find(List(f), "NUM")->data, 0, 9); }, 2, 3,
         "geometry lists announced"},
        {"chunk count past the records",
         [this](TOOLS_IffNode& f) { SetWord(Find(List(f), "MTRL")->data, 4, 0x40000000u); }, 2, -1, "announces"},
        {"packet outside the buffer",
         [this](TOOLS_IffNode& f) { SetWord(Find(List(f), "MTRL")->data, 8, 0x7FFFFFE0u); }, 2, 2,
         "lies outside the packets"},
        {"kind 3", [this](TOOLS_IffNode& f) { Find(List(f), "MTRL")->data[12] = 3; }, 2, -1, "has kind 3"},
        {"material beyond the list", [this](TOOLS_IffNode& f) { SetWord(Find(List(f), "MTRL", 1)->data, 0, 2); }, 2, 2,
         "names material 2 of 2"},
        {"chunk too long for a tag",
         [this](TOOLS_IffNode& f)
         {
             // Records start at byte 8, after index and count, so bytes 18 and 19 are the length
             // at the end of the first record, low byte first. It counts units of 32 bytes, or two
             // quadwords: 0x8000 units are 65536 quadwords, one more than the 16-bit count of a
             // DMA tag can hold.
             std::vector<u8>& d = Find(List(f), "MTRL")->data;
             d[18]              = 0x00;
             d[19]              = 0x80; // 32768 units: 1,048,576 bytes
         },
         2, 2, " S E V E R E W A R N I N G\n"},
        {"packed size unlike PKSZ", [](TOOLS_IffNode& f) { SetWord(Find(f, "PKSZ")->data, 0, 32); }, 2, 0,
         "PKSZ says 32; refused"},
        {"PKSZ past a raw PKTS", [](TOOLS_IffNode& f) { SetWord(Find(f, "PKSZ")->data, 0, 0x7FFFFFF0u); }, 2, 0,
         "refused"},
    };
    for (const Case& c : cases)
    {
        TOOLS_StaticOptions options;
        // The PKSZ mismatch case needs packed data, and the others use stored packets. The name is
        // wrapped in a std::string because comparing two char pointers would compare addresses.
        options.pack = std::string(c.name) == "packed size unlike PKSZ" ? TOOLS_COMPRESS_LZW : TOOLS_COMPRESS_STORED;
        TOOLS_IffNode form = Form(options);
        c.damage(form);
        PrintCapture               printed;
        const CStaticMeshResource& r = Load(form);
        // Damage costs chunks, not lists: both lists are expected in each case, even where nothing
        // can be drawn.
        EXPECT_EQ(r.GetNMaterials(), c.lists) << c.name;
        if (c.drawable >= 0)
        {
            EXPECT_EQ(Drawable(r), c.drawable) << c.name;
        }
        EXPECT_GE(printed.Count(c.message), 1) << c.name << "\n" << printed.Text();
        for (int l = 0; l < r.GetNMaterials(); ++l)
            for (int k = 0; k < r.m_pLists[l].m_NChunks; ++k)
            {
                const CStaticMeshResource::GeomChunk& g = r.m_pLists[l].m_pChunks[k];
                if (g.m_pPacket)
                {
                    // Whatever the damage was, a chunk that kept its packet must end within the
                    // buffer.
                    EXPECT_LE(g.m_PacketOffset + u32(g.m_PacketSize), r.m_PacketBufferSize) << c.name;
                }
            }
    }
    // Exactly at the limit a chunk loads silently.
    TOOLS_IffNode    form = Form();
    std::vector<u8>& d    = Find(List(form), "MTRL")->data;
    // 0x7FFF units are 65534 quadwords, the largest whole number of units that a 16-bit quadword
    // count can hold.
    d[18]                 = 0xFF;
    d[19]                 = 0x7F;
    PrintCapture printed;
    Load(form);
    EXPECT_EQ(printed.Count("S E V E R E"), 0);
}

// Builds alpha forms by hand, as the writer's form for this mesh has none, then uses the same
// resource to follow the render counts through hiding and showing.
TEST_F(StaticResource, AlphaChunksHeldAgainstTheirTriangles)
{
    auto chunk = [](const char* tag, std::vector<u8> data)
    { return TOOLS_IffNode{tag, false, 0, 4, std::move(data), {}}; };
    auto word = [](u32 v) { return std::vector<u8>{u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; };
    // The announced size, the triangle data and the centre data are set separately so that they
    // can disagree. A triangle takes 144 bytes and a centre 16.
    auto ageo = [&](u32 size, u32 tris, u32 cents, s32 material)
    {
        TOOLS_IffNode f{"AGEO", true, 0, 4, {}, {}};
        // 0x3F800000 is the bit pattern of the float 1.0, which the sphere check below expects.
        f.children.push_back(chunk("SPHR", word(0x3F800000u)));
        f.children.push_back(chunk("SIZE", word(size)));
        f.children.push_back(chunk("MTRL", word(u32(material))));
        f.children.push_back(chunk("SUBS", word(5)));
        f.children.push_back(chunk("TRIS", std::vector<u8>(size_t(tris) * 144, 7)));
        f.children.push_back(chunk("CENT", std::vector<u8>(size_t(cents) * 16, 0)));
        return f;
    };
    TOOLS_IffNode  form = Form();
    TOOLS_IffNode& list = List(form);
    // Three chunks are announced but only two forms are added, which leaves the third entry empty.
    SetWord(Find(list, "ANUM")->data, 0, 3);
    list.children.push_back(ageo(2, 2, 2, 1));
    // The usable count is the smallest of the three: 1000 announced, 3 triangles present, 2
    // centres present, so 2 remain.
    list.children.push_back(ageo(1000, 3, 2, 0)); // cut to the two centres
    PrintCapture         printed;
    CStaticMeshResource& r = Load(form);
    ASSERT_EQ(r.m_NAlphaChunks, 3);
    EXPECT_EQ(r.m_pAlphaChunks[0].m_NTris, 2);
    EXPECT_EQ(r.m_pAlphaChunks[0].m_LocalMaterial, 1);
    EXPECT_EQ(r.m_pAlphaChunks[0].m_Subspace, 5);
    EXPECT_FLOAT_EQ(r.m_pAlphaChunks[0].m_Sphere, 1.0f);
    // Container i points at triangle i inside the shared triangle block, so the second one starts
    // 144 bytes in.
    EXPECT_EQ(r.m_pAlphaChunks[0].m_pContainers[1].m_pTri, r.m_pAlphaChunks[0].m_pTris + 144);
    EXPECT_EQ(r.m_pAlphaChunks[1].m_NTris, 2);
    EXPECT_EQ(r.m_pAlphaChunks[2].m_NTris, 0); // fewer forms than ANUM: the rest stay empty
    EXPECT_EQ(r.m_pAlphaChunks[2].m_pTris, nullptr);
    EXPECT_EQ(printed.Count("alpha chunk of 1000 triangles holds 2"), 1);

    // Subspaces count hides and shows; alpha chunks are never touched.
    const int    one[] = {1}, unknown[] = {9}, both[] = {0, 1};
    // A second capture, so that the exact comparison at the end sees only the text of hiding and
    // showing and none from loading.
    PrintCapture shown;
    r.HideSubspaces(1, one);
    r.HideSubspaces(1, one);
    r.HideSubspaces(1, unknown);
    EXPECT_EQ(r.m_pLists[0].m_pChunks[0].m_RenderCount, 0);
    // Hides add up: two calls take the count from 0 to -2, and each needs its own show. Showing
    // both subspaces brings it to -1, and the last show brings it to 0.
    EXPECT_EQ(r.m_pLists[0].m_pChunks[1].m_RenderCount, -2);
    EXPECT_EQ(r.m_pLists[1].m_pChunks[0].m_RenderCount, -2);
    r.ShowSubspaces(2, both);
    // This chunk was never hidden, so the show lifts it from 0 to 1; the count isn't capped at 0.
    EXPECT_EQ(r.m_pLists[0].m_pChunks[0].m_RenderCount, 1);
    EXPECT_EQ(r.m_pLists[0].m_pChunks[1].m_RenderCount, -1); // still hidden
    r.ShowSubspaces(1, one);
    EXPECT_EQ(r.m_pLists[1].m_pChunks[0].m_RenderCount, 0);
    EXPECT_EQ(r.m_pAlphaChunks[0].m_Visibility, 0);
    // A line is printed for each call, even for subspace 9, which no chunk uses. Several subspaces
    // in one call share a line, in the plural and separated by commas.
    EXPECT_EQ(shown.Text(), "Disabling subspace 1\nDisabling subspace 1\nDisabling subspace 9\n"
                            "Enabling subspaces 0, 1\nEnabling subspace 1\n");
}
} // namespace
