/*
 * Loads small collision meshes written as text chunks and checks the octree built from them:
 * vertices, face blocks, face list, nodes, quantised codes, materials and memory totals. The
 * string constants form a minimal valid mesh, and tests swap or extend one piece to reach a
 * particular rule. Chunk order matters, since faces are taken up only once the root box has been
 * read. Damaged input must make the load fail as a whole, while a mesh without faces loads and
 * answers that nothing is hit.
 */
#include "CollisionTestSupport.h"
#include "base/x_printf.h"
#include "render/Material.h"

#include <cmath>

namespace
{
// One upward face over (0..1, 0, 0..1) in a unit root cube.
const std::string Vertices = "chunk Vect f32 0 0 0 0 0 1 1 0 0\n";
// Both chunks hold min and max pairs for x, y and z. Boun is flat in y like the face, whereas SBou
// is the root box and has to be a cube.
const std::string Bounds   = "chunk Boun f32 0 1 0 0 0 1\nchunk SBou f32 0 1 0 1 0 1\n";
// The face count, then for each face its material number, three u16 vertex indices and three u8
// values that extend them. A 1 in the last u8 puts the third index beyond the three vertices,
// which the "vertex index" case below relies on.
const std::string OneFace  = "chunk Face u32 1 0 u16 0 1 2 u8 0 0 0\n";
const std::string OneEntry = "chunk FaLi u32 1 u16 0\n";
// The node count, then one 8-byte leaf record that starts with its number of faces.
const std::string OneLeaf  = "chunk OcNo u32 1 u16 1 u8 0 0 0 0 0 0\n";

// A root with one child in octant 7 that holds the face.
std::string RootAndChild(const std::string& sbou)
{
    // Node 0 has no faces, child mask 128 for octant 7 and 16, which is one child in the upper
    // four bits, followed by the child's index 1. Node 1 is the leaf.
    return Vertices + "chunk Boun f32 0 1 0 0 0 1\nchunk SBou f32 " + sbou + "\n" + OneFace + OneEntry +
           "chunk OcNo u32 2 u16 0 u8 128 16 u16 1 u16 1 u8 0 0 0 0 0 0\n";
}
} // namespace

TEST(CollisionOctreeLoad, VerticesFromEveryVectChunk)
{
    LoadedOctree o = LoadStat("chunk Vect f32 0 0 0 0 0 1 1 0 0\nchunk Vect f32 5 0 0 5 0 1\n" + Bounds +
                              "chunk Face u32 1 0 u16 3 1 2 u8 0 0 0\n" + OneEntry + OneLeaf);
    ASSERT_TRUE(o.loaded);
    // Indices run on across chunks: three vertices from the first and two from the second, so
    // index 3 is (5, 0, 0).
    EXPECT_EQ(o->m_VertexCount, 5u);
    EXPECT_EQ(o->Face(0).m_Vertex[0], &o->m_Vertices[3]); // the first of the second chunk
    EXPECT_EQ(o->m_Vertices[3], vector3(5, 0, 0));

    // 40 bytes: three vertices, the last four bytes unread.
    LoadedOctree odd = LoadStat("chunk Vect f32 0 0 0 0 0 1 1 0 0 9\n" + Bounds + OneFace + OneEntry + OneLeaf);
    ASSERT_TRUE(odd.loaded);
    EXPECT_EQ(odd->m_VertexCount, 3u);
}

TEST(CollisionOctreeLoad, FaceBlocksAndIndexWidths)
{
    // The counts sit on both sides of two limits: 5357 faces to a block, and the largest face
    // number that fits in 16 bits.
    for (u32 count : {5357u, 5358u, 65535u, 65536u})
    {
        TOOLS_CollMesh mesh;
        mesh.vertices = {vector3(0, 0, 0), vector3(0, 0, 1), vector3(1, 0, 0)};
        // The faces share one triangle and differ only in their word, which tells them apart after
        // loading.
        for (u32 i = 0; i < count; i++)
            mesh.faces.push_back({{0, 1, 2}, i & 0xFFFF});
        TOOLS_CollOptions one;
        one.leafFaces  = 1 << 24; // every face in the root: the list in face order
        LoadedOctree o = LoadMesh(mesh, one);
        ASSERT_TRUE(o.loaded) << count;
        // Rounds up: 5357 faces fill one block, 5358 need a second and 65536 need 13.
        EXPECT_EQ(o->m_BlockCount, (count + 5356) / 5357);
        // Face 5357 is the first of the second block. With exactly 5357 faces it doesn't exist, so
        // face 0 is checked instead.
        EXPECT_EQ(&o->Face(5357 < count ? 5357 : 0), 5357 < count ? &o->m_FaceBlocks[1][0] : &o->m_FaceBlocks[0][0]);
        ASSERT_EQ(o->m_FaceListCount, count);
        EXPECT_EQ(o->m_FaceList[count - 1], &o->Face(count - 1)) << count;
        EXPECT_EQ(o->Face(count - 1).m_Word, (count - 1) & 0xFFFF);
    }
}

TEST(CollisionOctreeLoad, NodeRecords)
{
    // A leaf's face count is split: 2 in the first two bytes and 1 in the last, giving 65536 + 2 =
    // 65538. The 5 in between is where its faces start in the list.
    CCollisionFileFormat::COctreeNodeFormat r = {{0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x01}};
    // The entries are left unset, because the test compares addresses and doesn't read through
    // them.
    const CollisionOctree::CFace*           list[8];
    CCollisionOctreeNode                    n;
    n.Load(r, list);
    EXPECT_EQ(n.m_FaceCount, 65538u);
    EXPECT_EQ(n.m_Faces, list + 5);
    // A child mask makes this an inner node. The bytes that held a face count and start must then
    // not be read as such, so the node ends up without faces.
    r.m_Bytes[2] = 0x81;
    r.m_Bytes[3] = 0x20;
    // 0x20 means two children: four bytes of header and two 16-bit indices. The low bit set in
    // 0x21 below lengthens the record to 10 bytes.
    EXPECT_EQ(r.Length(), 8);
    n.Load(r, list);
    EXPECT_EQ(n.m_FaceCount, 0u);
    EXPECT_EQ(n.m_Faces, nullptr);
    r.m_Bytes[3] = 0x21;
    EXPECT_EQ(r.Length(), 10);
}

TEST(CollisionOctreeLoad, QuantisationFrameCodesAndLookup)
{
    LoadedOctree o = LoadStat(RootAndChild("0 1000 0 1000 0 1000"));
    ASSERT_TRUE(o.loaded);
    // The root's extent is spread over 32768 steps, so 32768 / 1000 = 32.768 steps to a unit.
    EXPECT_FLOAT_EQ(o->m_Frame.m_Scale, 32.768f);
    EXPECT_FLOAT_EQ(o->m_Frame.m_Unit, 1000.0f / 32768.0f);
    const COctreeNode* root = o->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_Data.m_Code, (CNodeCode{0, 0, 0, 0}));
    const COctreeNode* child = root->m_Children[7];
    ASSERT_NE(child, nullptr);
    // Octant 7 is the upper half on all three axes: 500 * 32.768 = 16384, one level below the
    // root.
    EXPECT_EQ(child->m_Data.m_Code, (CNodeCode{16384, 16384, 16384, 1}));
    ASSERT_NE(o->m_Frame.m_Lookup, nullptr);
    EXPECT_EQ(o->m_Frame.m_Lookup->m_Entries[8], child);
    EXPECT_EQ(o->m_Frame.m_Lookup->m_Entries[0], root);

    // A small root: 32 times its extent is quantised, and no lookup.
    LoadedOctree small = LoadStat(RootAndChild("0 8 0 8 0 8"));
    ASSERT_TRUE(small.loaded);
    // 32 * 8 = 256 units over 32768 steps. As 32 is 2 to the 5th, the root starts at level 5, and
    // the child's corner at 4 becomes 4 / 0.0078125 = 512 on level 6.
    EXPECT_FLOAT_EQ(small->m_Frame.m_Unit, 0.0078125f);
    EXPECT_EQ(small->Root()->m_Data.m_Code.level, 5);
    EXPECT_EQ(small->Root()->m_Children[7]->m_Data.m_Code, (CNodeCode{512, 512, 512, 6}));
    EXPECT_EQ(small->m_Frame.m_Lookup, nullptr);

    EXPECT_TRUE(LoadStat(RootAndChild("0 100 0 100.0005 0 100")).loaded); // a cube within 0.001
}

TEST(CollisionOctreeLoad, MaterialsByFaceNumber)
{
    LoadedOctree o =
        LoadStat(Vertices + Bounds +
                     "chunk Face u32 3 1 u16 0 1 2 u8 0 0 0 u32 2 u16 0 1 2 u8 0 0 0 u32 0 u16 0 1 2 u8 0 0 0\n"
                     "chunk FaLi u32 3 u16 0 1 2\nchunk OcNo u32 1 u16 3 u8 0 0 0 0 0 0\n",
                 "*Material = \"Mud\" { *m_t = 4 } *Material = \"Ice\" { *m_t = 6 }");
    ASSERT_TRUE(o.loaded);
    ASSERT_NE(o->m_Materials, nullptr);
    ASSERT_EQ(o->m_Materials->size(), 2u);
    EXPECT_EQ(o->MemoryUsage().m_MaterialBytes, 2 * sizeof(CMaterial));
    // The faces carry numbers 1, 2 and 0. Numbers count from 1 in the order of the materials, and
    // 0 means no material, which leaves the type at 0.
    const u32 expected[3] = {4, 6, 0};
    for (u32 i = 0; i < 3; i++)
    {
        CCollision c;
        c.Reset(nullptr, &o->Face(i));
        o->SetMaterial(c);
        EXPECT_EQ(c.m_MaterialType, expected[i]) << i;
    }
    // Material number 3 of two: left as it was.
    CollisionOctree::CFace f = o->Face(0);
    f.m_Word                 = 3;
    CCollision c;
    c.Reset(nullptr, &f);
    o->SetMaterial(c);
    EXPECT_EQ(c.m_Material, nullptr);
}

TEST(CollisionOctreeLoad, MemoryAccountingReturnsToItsStart)
{
    // The total is static and sums over all octrees, so it is compared with its value at the start
    // and not with zero.
    const u32 before = CCollisionOctree::m_MemoryUsedByAll.Total();
    {
        // The inner scope destroys the octree before the total is read again.
        LoadedOctree o = LoadStat(Vertices + Bounds + OneFace + OneEntry + OneLeaf);
        ASSERT_TRUE(o.loaded);
        const CCollisionOctree::CMemoryUsage& u = o->MemoryUsage();
        EXPECT_EQ(u.m_VertexBytes, 3 * sizeof(vector3));
        EXPECT_EQ(u.m_FaceBytes, sizeof(CollisionOctree::CFace));
        EXPECT_EQ(u.m_NodeBytes, sizeof(COctreeNode));
        EXPECT_EQ(CCollisionOctree::m_MemoryUsedByAll.Total(), before + u.Total());
    }
    EXPECT_EQ(CCollisionOctree::m_MemoryUsedByAll.Total(), before);
    // Index 9 of three vertices is refused. The object is still in scope at the check below, so a
    // failed load must itself leave nothing on the total.
    LoadedOctree refused = LoadStat(Vertices + Bounds + "chunk Face u32 1 0 u16 0 1 9 u8 0 0 0\n" + OneEntry + OneLeaf);
    EXPECT_FALSE(refused.loaded);
    EXPECT_EQ(CCollisionOctree::m_MemoryUsedByAll.Total(), before);
}

TEST(CollisionOctreeLoad, WithoutFacesThereIsNoRootAndNoHit)
{
    for (const std::string& stat : {Vertices + Bounds, Vertices + OneFace + Bounds + OneEntry + OneLeaf})
    {
        LoadedOctree o = LoadStat(stat); // the second: Face before SBou is not seen
        ASSERT_TRUE(o.loaded);
        EXPECT_EQ(o->Root(), nullptr);
        EXPECT_EQ(o->m_FaceCount, 0u);
        CCollision c;
        c.m_Contact.m_Time = 100000.0f;
        EXPECT_FALSE(o->FindCollisionFromRay(c, vector3(0.2f, 1, 0.2f), vector3(0, -2, 0)));
        EXPECT_FALSE(o->FindBetterCollisionFromSphere(c, CSphereCast(vector3(0.2f, 1, 0.2f), 0.1f, vector3(0, -2, 0))));
        // With no face to measure to, the distance is this large constant, which callers can
        // compare against.
        EXPECT_EQ(o->SignedDistanceToBoundary(vector3(0, 0, 0)), 1e30f);
    }
}

TEST(CollisionOctreeLoad, DamagedFormsAreRefused)
{
    // A chain of n single-child nodes ending in a leaf with the face.
    auto chain = [](int n)
    {
        // n + 1 records: each inner one has mask 1 and names the next index as its single child,
        // and the last is the leaf.
        std::string nodes = "chunk OcNo u32 " + std::to_string(n + 1);
        for (int i = 0; i < n; i++)
            nodes += " u16 0 u8 1 16 u16 " + std::to_string(i + 1);
        return nodes + " u16 1 u8 0 0 0 0 0 0\n";
    };
    // Node tables are the delicate part, because indices taken on trust could run out of the table
    // or round in a loop. In "cycle beside the tree" node 0 is a plain leaf while 1, 3 and 2 point
    // at one another, so a walk from the root wouldn't meet them. "two parents" lists index 1
    // twice under one node, and "mask and count disagree" sets two mask bits but counts one child.
    const struct
    {
        // More than a label: the loop further down picks its cases by the words "child" and
        // "cycle" in this text, so renaming a case can drop it from the warning check.
        const char* what;
        std::string stat;
    } cases[] = {
        {"no Boun", Vertices + "chunk SBou f32 0 1 0 1 0 1\n"},
        {"no SBou", Vertices + "chunk Boun f32 0 1 0 0 0 1\n"},
        {"short Boun", Vertices + "chunk Boun f32 0 1 0\nchunk SBou f32 0 1 0 1 0 1\n"},
        {"no FaLi", Vertices + Bounds + OneFace + OneLeaf},
        {"no OcNo", Vertices + Bounds + OneFace + OneEntry},
        {"vertex index", Vertices + Bounds + "chunk Face u32 1 0 u16 0 1 2 u8 0 0 1\n" + OneEntry + OneLeaf},
        {"face count beyond the chunk",
         Vertices + Bounds + "chunk Face u32 2 0 u16 0 1 2 u8 0 0 0\n" + OneEntry + OneLeaf},
        {"face chunk longer than its count",
         Vertices + Bounds + "chunk Face u32 1 0 u16 0 1 2 u8 0 0 0 0\n" + OneEntry + OneLeaf},
        {"face list index", Vertices + Bounds + OneFace + "chunk FaLi u32 1 u16 1\n" + OneLeaf},
        {"face list length", Vertices + Bounds + OneFace + "chunk FaLi u32 2 u16 0\n" + OneLeaf},
        {"huge face list count", Vertices + Bounds + OneFace + "chunk FaLi u32 2147483647 u16 0\n" + OneLeaf},
        {"leaf beyond the face list",
         Vertices + Bounds + OneFace + OneEntry + "chunk OcNo u32 1 u16 2 u8 0 0 0 0 0 0\n"},
        {"no nodes", Vertices + Bounds + OneFace + OneEntry + "chunk OcNo u32 0\n"},
        {"child index",
         Vertices + Bounds + OneFace + OneEntry + "chunk OcNo u32 2 u16 0 u8 1 16 u16 5 u16 1 u8 0 0 0 0 0 0\n"},
        {"cycle through the root",
         Vertices + Bounds + OneFace + OneEntry + "chunk OcNo u32 2 u16 0 u8 1 16 u16 1 u16 0 u8 1 16 u16 0\n"},
        {"cycle beside the tree", Vertices + Bounds + OneFace + OneEntry +
                                      "chunk OcNo u32 4 u16 1 u8 0 0 0 0 0 0 u16 0 u8 1 16 u16 3"
                                      " u16 0 u8 1 16 u16 1 u16 0 u8 1 16 u16 2\n"},
        {"node its own child",
         Vertices + Bounds + OneFace + OneEntry + "chunk OcNo u32 2 u16 0 u8 1 16 u16 1 u16 0 u8 1 16 u16 1\n"},
        {"child listed by two parents",
         Vertices + Bounds + OneFace + OneEntry +
             "chunk OcNo u32 3 u16 0 u8 3 32 u16 2 u16 1 u16 0 u8 1 16 u16 2 u16 1 u8 0 0 0 0 0 0\n"},
        {"child index beyond the table, listed first",
         Vertices + Bounds + OneFace + OneEntry +
             "chunk OcNo u32 3 u16 0 u8 1 16 u16 2 u16 1 u8 0 0 0 0 0 0 u16 0 u8 1 16 u16 3\n"},
        {"two parents",
         Vertices + Bounds + OneFace + OneEntry + "chunk OcNo u32 2 u16 0 u8 3 32 u16 1 u16 1 u16 1 u8 0 0 0 0 0 0\n"},
        {"mask and count disagree",
         Vertices + Bounds + OneFace + OneEntry + "chunk OcNo u32 2 u16 0 u8 3 16 u16 1 u16 1 u8 0 0 0 0 0 0\n"},
        {"truncated record", Vertices + Bounds + OneFace + OneEntry + "chunk OcNo u32 1 u16 1 u8 0 0 0 0\n"},
        {"bytes after the records",
         Vertices + Bounds + OneFace + OneEntry + "chunk OcNo u32 1 u16 1 u8 0 0 0 0 0 0 0 0\n"},
        {"not a cube", Vertices + "chunk Boun f32 0 1 0 0 0 1\nchunk SBou f32 0 100 0 100.002 0 100\n" + OneFace +
                           OneEntry + OneLeaf},
        {"empty root box",
         Vertices + "chunk Boun f32 0 1 0 0 0 1\nchunk SBou f32 0 0 0 0 0 0\n" + OneFace + OneEntry + OneLeaf},
        {"deeper than the codes", Vertices + Bounds + OneFace + OneEntry + chain(11)}, // root level 5, 16 below
    };
    for (const auto& c : cases)
        EXPECT_FALSE(LoadStat(c.stat).loaded) << c.what;
    // Ten steps below level 5 reach 15, the deepest accepted; eleven would need 16. This also
    // shows that the refused chain fails by its depth and not by its form.
    EXPECT_TRUE(LoadStat(Vertices + Bounds + OneFace + OneEntry + chain(10)).loaded);

    // Every unsafe node table is named in the warning.
    static std::string printed;
    // The lambda captures nothing and can reach the string only because that is static.
    x_SetPrintCapture([](const char* text) { printed += text; });
    for (const auto& c : cases)
        if (std::string(c.what).find("child") != std::string::npos ||
            std::string(c.what).find("cycle") != std::string::npos)
        {
            // Cleared for each case, so that an earlier warning can't satisfy the check.
            printed.clear();
            LoadStat(c.stat);
            EXPECT_NE(printed.find("Collision mesh refused: octree nodes"), std::string::npos) << c.what;
        }
    // Ends the capture, or later tests would go on printing into this string.
    x_SetPrintCapture(nullptr);

    TOOLS_IffFile file;
    std::string   error;
    // The text parses, so the refusal that follows comes from the loader, which finds a form
    // without chunks.
    ASSERT_TRUE(TOOLS_ParseIffText("form COLL\nform STTT\nend\nend\n", ".", file, error));
    EXPECT_FALSE(LoadColl(file).loaded);
}

// Node 0 is the root wherever its children sit in the table: a root whose
// child is listed last, with a grandchild listed between them, loads and
// answers as the same tree listed parent first.
TEST(CollisionOctreeLoad, ChildrenMayBeListedBeforeTheirParents)
{
    // One upward face at y 0.1 inside the lowest octant of the lowest octant.
    const std::string mesh = "chunk Vect f32 0 0.1 0 0 0.1 0.2 0.2 0.1 0\n"
                             "chunk Boun f32 0 0.2 0.1 0.1 0 0.2\nchunk SBou f32 0 1 0 1 0 1\n" +
                             OneFace + OneEntry;
    LoadedOctree parentFirst =
        LoadStat(mesh + "chunk OcNo u32 3 u16 0 u8 1 16 u16 1 u16 0 u8 1 16 u16 2 u16 1 u8 0 0 0 0 0 0\n");
    // Here the root names node 2, which names node 1, the leaf. In the other table the path is 0,
    // 1, 2; the tree is the same.
    LoadedOctree childFirst =
        LoadStat(mesh + "chunk OcNo u32 3 u16 0 u8 1 16 u16 2 u16 1 u8 0 0 0 0 0 0 u16 0 u8 1 16 u16 1\n");
    ASSERT_TRUE(parentFirst.loaded);
    ASSERT_TRUE(childFirst.loaded);
    for (const LoadedOctree* o : {&parentFirst, &childFirst})
    {
        const COctreeNode* child = (*o)->Root()->m_Children[0];
        ASSERT_NE(child, nullptr);
        ASSERT_NE(child->m_Children[0], nullptr);
        // A level has to come from the parent's place in the tree. Assigning levels in table order
        // would reach the grandchild here before its parent had one.
        EXPECT_EQ(child->m_Children[0]->m_Data.m_Code.level, child->m_Data.m_Code.level + 1);
        EXPECT_EQ(child->m_Children[0]->m_Data.m_FaceCount, 1u);
    }
    // The triangle covers x + z up to 0.2 at y 0.1. The first two starts have sums of 0.1 and 0.17
    // and hit, the rays at (1 - 0.1) / 2 = 0.45 and (0.5 - 0.1) / 2 = 0.2; the third lies far
    // outside.
    const struct
    {
        vector3 start;
        bool    hit;
    } casts[] = {{{0.05f, 1, 0.05f}, true}, {{0.15f, 0.5f, 0.02f}, true}, {{0.9f, 1, 0.9f}, false}};
    for (const auto& c : casts)
    {
        CCollision a, b, sa, sb;
        a.m_Contact.m_Time = b.m_Contact.m_Time = sa.m_Contact.m_Time = sb.m_Contact.m_Time = 100000.0f;
        EXPECT_EQ(parentFirst->FindCollisionFromRay(a, c.start, vector3(0, -2, 0)), c.hit);
        EXPECT_EQ(childFirst->FindCollisionFromRay(b, c.start, vector3(0, -2, 0)), c.hit);
        // Equality is exact, since both trees hold the same face. On a miss both times keep their
        // starting value, so the comparison holds there too.
        EXPECT_EQ(a.m_Contact.m_Time, b.m_Contact.m_Time);
        const CSphereCast cast(c.start, 0.02f, vector3(0, -2, 0));
        EXPECT_EQ(parentFirst->FindCollisionFromSphere(sa, cast), c.hit);
        EXPECT_EQ(childFirst->FindCollisionFromSphere(sb, cast), c.hit);
        EXPECT_EQ(sa.m_Contact.m_Time, sb.m_Contact.m_Time);
    }
}
