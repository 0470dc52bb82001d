// The transform microcode run by the host VU1 over packets as the renderer
// sends them; checked against data memory and the GS writes of its kicks.
#include "Vu1Harness.h"

#include <limits>
#include <random>

namespace
{
// A context block for resident offset 1: ALPHA, TEST, ZBUF, CLAMP, five texture writes.
std::vector<VuQword> ContextInfo(u64 alpha, u64 test)
{
    std::vector<VuQword> b = {VU_Command(COMMAND_SET_CONTEXT_INFO, 2, 3, 1), VU_Command(COMMAND_FINISHED),
                              VU_GifTag(9, false, false, 0, 0, 1, 0xE)};
    b.push_back(VU_AD(REG_ALPHA, alpha));
    b.push_back(VU_AD(REG_TEST, test));
    b.push_back(VU_AD(REG_ZBUF, 280));
    b.push_back(VU_AD(0x08, 0));
    for (int i = 0; i < 5; ++i)
        b.push_back(VU_AD(0x3F, 0));
    b.push_back(VU_Qword(0u));
    return b;
}

VuQword Colour(u32 r, u32 g, u32 b, u32 a) { return VuQword{r, g, b, a}; }

// A packet that transforms and kicks triangles: commands at 0-3, index list
// at 4, vertices after it.
struct Geometry
{
    std::vector<VuQword> verts;
    std::vector<VuQword> tris;
    u32                  prim = 0x5B; // Gouraud, textured, blended triangles

    std::vector<VuQword> Body(u32 kickW = VU_MEM_STQ, bool lighting = false) const
    {
        const u32            n    = (u32)verts.size() / 3;
        const u32            list = 5;
        const u32            vtx  = list + 2 + (u32)tris.size();
        std::vector<VuQword> b;
        if (lighting)
            b.push_back(VU_Command(COMMAND_DO_LIGHTING, n, vtx));
        else
            b.push_back(VU_Command(COMMAND_COMMAND_REMOVED));
        b.push_back(VU_Command(COMMAND_TRANSFORM, n, vtx));
        b.push_back(VU_Command(COMMAND_KICK, 1, list, kickW));
        b.push_back(VU_Command(COMMAND_FINISHED));
        b.push_back(VU_Qword(0u));
        b.push_back(VU_GifTag(3 * (u32)tris.size(), true, true, prim, 0, 3, 0x512));
        b.push_back(VU_GifTag(0, true, true, 0x5D, 0, 3, 0x512));
        b.insert(b.end(), tris.begin(), tris.end());
        b.insert(b.end(), verts.begin(), verts.end());
        return b;
    }
};

std::vector<u64> Values(const GifRecorder& rec, u32 reg) { return rec.ValuesOf(reg); }

s32 X(u64 xyz) { return (s32)(xyz & 0xFFFF); }
s32 Y(u64 xyz) { return (s32)((xyz >> 16) & 0xFFFF); }
u32 Z(u64 xyz) { return (u32)(xyz >> 32); }

// Two float words alike, any NaN matching any NaN: which operand's payload a
// product of two NaNs keeps is the compiler's choice (gcc commutes them).
bool SameFloat(u32 a, u32 b)
{
    const auto nan = [](u32 w) { return (w & 0x7F800000u) == 0x7F800000u && (w & 0x7FFFFFu); };
    return a == b || (nan(a) && nan(b));
}

// Data memory alike, word by word as SameFloat takes them (the packets
// built there carry the same floats).
bool SameWords(const std::vector<u8>& a, const std::vector<u8>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i + 4 <= a.size(); i += 4)
    {
        u32 x, y;
        std::memcpy(&x, &a[i], 4);
        std::memcpy(&y, &b[i], 4);
        if (!SameFloat(x, y))
            return false;
    }
    return true;
}

// GS writes alike, as SameFloat takes ST's and Q's floats.
bool SameWrites(const std::vector<GsWrite>& a, const std::vector<GsWrite>& b)
{
    if (a.size() != b.size())
        return false;
    const auto same = [](u64 x, u64 y, bool asFloat) { return asFloat ? SameFloat((u32)x, (u32)y) : (u32)x == (u32)y; };
    for (size_t i = 0; i < a.size(); ++i)
    {
        const u64  x = a[i].data, y = b[i].data;
        const bool st = a[i].reg == REG_ST;
        if (a[i].reg != b[i].reg || !same(x, y, st) || !same(x >> 32, y >> 32, st || a[i].reg == REG_RGBAQ))
            return false;
    }
    return true;
}

// Runs the program at `base` from the same VU memory in the fast and the
// plain forms: both must change the memory, and alike.
void ExpectPlainFormWritesTheSame(u32 base, int round)
{
    const std::vector<u8> before(HOST_Vu1().data, HOST_Vu1().data + sizeof(HOST_Vu1().data));
    std::vector<u8>       after[2];
    for (int plain = 0; plain < 2; ++plain)
    {
        std::memcpy(HOST_Vu1().data, before.data(), before.size());
        VU1_SetPlainForms(plain == 1);
        HostVuRun run{0, base, 0, 0xFFFFFFFF};
        VU1_RunTransformCode(run);
        after[plain].assign(HOST_Vu1().data, HOST_Vu1().data + sizeof(HOST_Vu1().data));
    }
    VU1_SetPlainForms(false);
    EXPECT_NE(after[0], before) << "round " << round;
    EXPECT_EQ(after[0], after[1]) << "round " << round;
}
} // namespace

TEST_F(Vu1Test, BootSetsTheDoubleBufferPrimesTheGsAndLoadsTheClipPlanes)
{
    EXPECT_EQ(HOST_Vif1().base, 402u);
    EXPECT_EQ(HOST_Vif1().ofst, 162u);
    EXPECT_EQ(HOST_VuUnknownStarts(), 0);
    EXPECT_EQ(VuF(VU_MEM_CLIP_PLANES, 0), 1.0f);
    EXPECT_EQ(VuMem(VU_MEM_CLIP_PLANES).y, 256u);
    EXPECT_EQ(VuF(VU_MEM_CLIP_PLANES + 5, 0), -1.0f);
    EXPECT_EQ(VuMem(VU_MEM_CLIP_PLANES + 5).z, 32u);
    // The priming tag (PRE, triangle) left its PRIM in the GS.
    GifRecorder rec;
    VuQword     boot[13];
    CPS2TransInfoManager::BuildBootPacket(boot);
    Feed(boot, sizeof(boot));
    EXPECT_EQ(Values(rec, REG_PRIM), (std::vector<u64>{3}));
}

TEST_F(Vu1Test, RuntimeFlagCommandsKeepAndTakeTheirOwnBits)
{
    struct Case
    {
        const char* name;
        u32         before;
        VuQword     command;
        u32         data;
        u32         after;
    } cases[] = {
        {"set flags keeps old & 0x1861", 0xFFFF, VU_Command(COMMAND_SET_RUNTIME_FLAGS, 4), 0, 0x1861},
        {"set flags takes new & 0x67DE", 0, VU_Command(COMMAND_SET_RUNTIME_FLAGS, 4), 0xFFFF, 0x67DE},
        {"0x40 survives set flags", 0x40, VU_Command(COMMAND_SET_RUNTIME_FLAGS, 4), 0, 0x40},
        {"set and finish", 0x21, VU_Command(COMMAND_SET_RUNTIME_FLAGS_AND_FINISH, 4), 0x102, 0x123},
        {"68 keeps 0x67DE and ORs its argument", 0x1861,
         VU_Command(COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 0, 0x21), 0, 0x61},
        {"0x40 survives 68", 0x40, VU_Command(COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH, 0, 0x1000), 0,
         0x1040},
        {"collecting true", 0x8801, VU_Command(COMMAND_SET_COLLECTINGSHADOWS_TRUE_AND_FINISH), 0, 0x41},
        {"collecting false", 0x8841, VU_Command(COMMAND_SET_COLLECTINGSHADOWS_FALSE_AND_FINISH), 0, 0x1},
    };
    for (const Case& c : cases)
    {
        VuMem(VU_MEM_FLAGS).x    = c.before;
        VuMem(VU_MEM_MATRIX_ONE) = VU_Qword(0u);
        // The finishing commands must stop before the matrix command behind them.
        RunVu({c.command, VU_Command(COMMAND_SET_TRANS_MATRIX_ONE, 4), VU_Command(COMMAND_FINISHED),
               VU_Command(COMMAND_FINISHED), VU_Qword(c.data, 7u, 7u, 7u), VU_Qword(9u), VU_Qword(9u), VU_Qword(9u)});
        EXPECT_EQ(VuMem(VU_MEM_FLAGS).x, c.after) << c.name;
        bool finishes = c.command.x != COMMAND_SET_RUNTIME_FLAGS;
        EXPECT_EQ(VuMem(VU_MEM_MATRIX_ONE).y, finishes ? 0u : 7u) << c.name;
    }
    // Collecting-shadow matrices land only while collecting.
    VuMem(VU_MEM_FLAGS).x = 0;
    RunVu({VU_Command(COMMAND_SET_COLLECTINGSHADOW_TRANS_MATRIX_ONE, 2), VU_Command(COMMAND_FINISHED), VU_Qword(5u),
           VU_Qword(5u), VU_Qword(5u), VU_Qword(5u)});
    EXPECT_EQ(VuMem(VU_MEM_MATRIX_ONE).x, 0u);
    VuMem(VU_MEM_FLAGS).x = 0x40;
    RunVu({VU_Command(COMMAND_SET_COLLECTINGSHADOW_TRANS_MATRIX_ONE, 2), VU_Command(COMMAND_FINISHED), VU_Qword(5u),
           VU_Qword(5u), VU_Qword(5u), VU_Qword(5u)});
    EXPECT_EQ(VuMem(VU_MEM_MATRIX_ONE).x, 5u);
}

TEST_F(Vu1Test, StateCommandsStoreTheirBlocksAtTheResidentAddresses)
{
    struct Case
    {
        u32 code, count, at;
    } cases[] = {{COMMAND_SET_TRANS_MATRIX_ONE, 4, 312}, {COMMAND_SET_TRANS_MATRIX_TWO, 4, 316},
                 {COMMAND_SET_LIGHTING_INFO, 7, 320},    {COMMAND_SET_UVTRANS_INFO, 4, 327},
                 {COMMAND_SET_ENVMAP_MATRIX, 3, 328},    {COMMAND_SET_SHADOW_INFO, 6, 334},
                 {COMMAND_SET_POST_CONSTANTS, 3, 331},   {COMMAND_SET_UV_SPECULAR_INFO, 3, 340},
                 {COMMAND_SET_FRUSTUM_INFO, 7, 354}};
    for (const Case& c : cases)
    {
        std::vector<VuQword> b = {VU_Command(c.code, 2), VU_Command(COMMAND_FINISHED)};
        for (u32 i = 0; i <= c.count; ++i)
            b.push_back(VU_Qword(c.code * 100 + i));
        VuMem(c.at + c.count) = VU_Qword(0xDEADu);
        RunVu(b);
        EXPECT_EQ(VuMem(c.at).x, c.code * 100) << c.code;
        EXPECT_EQ(VuMem(c.at + c.count - 1).x, c.code * 100 + c.count - 1) << c.code;
        EXPECT_EQ(VuMem(c.at + c.count).x, 0xDEADu) << c.code << " wrote past its block";
    }
    // Extra UVs: (u, v, slot) becomes (u, v, 1, 1) at base + slot.
    RunVu({VU_Command(COMMAND_LOAD_EXTRA_UVS, 2, 1, 151), VU_Command(COMMAND_FINISHED),
           VuQword{VU_Bits(0.25f), VU_Bits(0.5f), 7, 0}});
    EXPECT_EQ(VuF(158, 0), 0.25f);
    EXPECT_EQ(VuF(158, 1), 0.5f);
    EXPECT_EQ(VuF(158, 3), 1.0f);
}

TEST_F(Vu1Test, LightingFollowsTheFlagsInOrderAndClearsTheCulledWord)
{
    // Light 0 along +x (colour 100, 50, 25), light 1 along +y (colour 0, 0, 500), ambient 10.
    std::vector<VuQword> lights = {M(1, 0, 0, 0),   M(0, 1, 0, 0), M(0, 0, 0, 0),   M(100, 50, 25, 0),
                                   M(0, 0, 500, 0), M(0, 0, 0, 0), M(10, 10, 10, 0)};
    std::vector<VuQword> set    = {VU_Command(COMMAND_SET_LIGHTING_INFO, 2), VU_Command(COMMAND_FINISHED)};
    set.insert(set.end(), lights.begin(), lights.end());
    RunVu(set);
    VuMem(VU_MEM_SHADOW_INFO + 4) = M(1.5f, 1.0f, 0.5f, 1.0f); // ambient multiplier

    struct Case
    {
        const char* name;
        u32         flags;
        float       nx, ny;
        u32         r, g, b;
    } cases[] = {
        {"no lighting flag leaves the colour", 0, 1, 0, 0, 0, 0},
        {"self-illuminated", VU_FLAG_SELF_ILLUMINATED | VU_FLAG_ACTOR_LIGHTING, 1, 0, 128, 128, 128},
        {"actor lit from +x", VU_FLAG_ACTOR_LIGHTING, 1, 0, 110, 60, 35},
        {"actor facing away gets ambient", VU_FLAG_ACTOR_LIGHTING, -1, 0, 10, 10, 10},
        {"actor: two lights, blue clamped", VU_FLAG_ACTOR_LIGHTING, 0.75f, 0.5f, 85, 47, 255},
        {"double-sided takes |L.n|", VU_FLAG_DOUBLE_SIDED, -1, 0, 110, 60, 35},
        {"level: prelit times the multiplier", VU_FLAG_LEVEL_LIGHTING, 1, 0, 255, 100, 25},
        {"point light at (1, 0, 0) without falloff", VU_FLAG_POINT_LIGHT, 1, 0, 255, 150, 50},
        {"collecting shadows: 63", VU_FLAG_COLLECTING_SHADOW | VU_FLAG_ACTOR_LIGHTING, 1, 0, 63, 63, 63},
    };
    for (const Case& c : cases)
    {
        VuMem(VU_MEM_FLAGS).x  = c.flags;
        VuMem(VU_MEM_CULLED).x = 1;
        // The normal's words carry the prelit colour (200, 100, 50) in their low bits.
        VuQword n              = VU_Qword(c.nx, c.ny, 0.0f, 0.0f);
        n.x                    = (n.x & ~255u) | 200;
        n.y                    = (n.y & ~255u) | 100;
        n.z                    = (n.z & ~255u) | 50;
        n.w                    = 77;
        std::vector<VuQword> b = {VU_Command(COMMAND_DO_LIGHTING, 1, 2), VU_Command(COMMAND_FINISHED), M(0, 0, 1, 0), n,
                                  M(0, 0, 0, 0)};
        RunVu(b);
        const VuQword& out = VuMem(HOST_Vif1().top + 3);
        if (c.flags == 0)
        {
            EXPECT_EQ(out.x, n.x) << c.name;
            continue;
        }
        EXPECT_EQ(out.x, c.r) << c.name;
        EXPECT_EQ(out.y, c.g) << c.name;
        EXPECT_EQ(out.z, c.b) << c.name;
        EXPECT_EQ(out.w, c.flags & VU_FLAG_COLLECTING_SHADOW ? 63u : 77u) << c.name << ": alpha";
        EXPECT_EQ(VuMem(VU_MEM_CULLED).x, 0u) << c.name;
    }
}

TEST_F(Vu1Test, UnclippedKickSendsTheContextThenFixedPointVerticesFromAlternatingBuffers)
{
    GifRecorder rec;
    // Matrix two moves to the screen's centre; w = 2 halves everything.
    const float two[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2048 * 2, 2048 * 2, 200, 2};
    SetState(0, nullptr, two);
    RunVu(ContextInfo(0x44, 0x5000D));
    Geometry g;
    PutVertex(g.verts, 0.5f, 0.25f, Colour(255, 0, 0, 128), 10, 20, 1, 0);
    PutVertex(g.verts, 1.0f, 0.25f, Colour(0, 255, 0, 128), 30, 20, 1, 1);
    PutVertex(g.verts, 0.5f, 1.0f, Colour(0, 0, 255, 128), 10, 40, 1, 2);
    g.tris = {VuQword{0, 1, 2, 0}};
    rec.writes.clear();
    RunVu(g.Body());

    ASSERT_GE(rec.writes.size(), 10u + 9u);
    EXPECT_EQ(rec.writes[0], (GsWrite{REG_ALPHA, 0x44}));
    EXPECT_EQ(rec.writes[1], (GsWrite{REG_TEST, 0x5000D}));
    EXPECT_EQ(Values(rec, REG_PRIM), (std::vector<u64>{0x5B}));
    std::vector<u64> xyz = Values(rec, REG_XYZ2);
    ASSERT_EQ(xyz.size(), 3u);
    // (x, y) = (2x + 4096) / 2 in 12.4; z = (2z + 200) / 2.
    EXPECT_EQ(X(xyz[0]), (2048 + 10) * 16);
    EXPECT_EQ(Y(xyz[1]), (2048 + 20) * 16);
    EXPECT_EQ(X(xyz[1]), (2048 + 30) * 16);
    EXPECT_EQ(Z(xyz[2]), 101u * 16);
    // STQ = UV x q with q = 1 / 2.
    std::vector<u64> st = Values(rec, REG_ST);
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(VU_Float((u32)st[1]), 0.5f);
    EXPECT_EQ(VU_Float((u32)(st[1] >> 32)), 0.125f);
    std::vector<u64> rgba = Values(rec, REG_RGBAQ);
    ASSERT_EQ(rgba.size(), 3u);
    EXPECT_EQ(rgba[0] & 0xFFFFFFFF, 0x800000FFu);
    EXPECT_EQ(VU_Float((u32)(rgba[0] >> 32)), 0.5f) << "Q from the ST before it";

    // The first kick went out of buffer 726, the next one of 875.
    EXPECT_EQ(VuMem(VU_MEM_OUTPUT_A + 10).x & 0x7FFF, 3u);
    RunVu(g.Body());
    EXPECT_EQ(VuMem(VU_MEM_OUTPUT_B).x, VuMem(VU_MEM_CONTEXT_TAG).x);
    EXPECT_EQ(VU1_TransformCodeStats().kicks, 2u);
}

TEST_F(Vu1Test, WireframeAndArrayUvsChangeWhatTheKickSends)
{
    GifRecorder rec;
    SetState(VU_FLAG_WIREFRAME);
    RunVu(ContextInfo(0, 0));
    Geometry g;
    PutVertex(g.verts, 0, 0, Colour(1, 2, 3, 4), 10, 10, 1, 5);
    PutVertex(g.verts, 0, 0, Colour(1, 2, 3, 4), 20, 10, 1, 6);
    PutVertex(g.verts, 0, 0, Colour(1, 2, 3, 4), 10, 20, 1, 7);
    g.tris = {VuQword{5, 6, 7, 0}};
    // Second UV set at 151 + slot, times the slot's q (1 here).
    VuMem(151 + 6) = M(0.75f, 0.5f, 1.0f, 1.0f);
    rec.writes.clear();
    RunVu(g.Body(151));
    EXPECT_EQ(Values(rec, REG_PRIM), (std::vector<u64>{0x5A})) << "triangles become line strips";
    EXPECT_EQ(VU_Float((u32)Values(rec, REG_ST)[1]), 0.75f);
}

TEST_F(Vu1Test, KickEndsTheProgramWhileTheObjectIsCulled)
{
    GifRecorder rec;
    SetState(0);
    RunVu(ContextInfo(0, 0));
    Geometry g;
    PutVertex(g.verts, 0, 0, Colour(1, 2, 3, 4), 10, 10, 1, 0);
    PutVertex(g.verts, 0, 0, Colour(1, 2, 3, 4), 20, 10, 1, 1);
    PutVertex(g.verts, 0, 0, Colour(1, 2, 3, 4), 10, 20, 1, 2);
    g.tris = {VuQword{0, 1, 2, 0}};
    rec.writes.clear();
    VuMem(VU_MEM_CULLED).x = 1;
    RunVu(g.Body());
    EXPECT_TRUE(rec.writes.empty());
    // Lighting in front of the kick clears the word again.
    RunVu(g.Body(VU_MEM_STQ, true));
    EXPECT_EQ(Values(rec, REG_XYZ2).size(), 3u);
}

TEST_F(Vu1Test, ClippedKickDropsOutsideTrianglesAndClipsCrossingOnesIntoFans)
{
    GifRecorder rec;
    // Clip space = positions as given; matrix two maps [-1, 1] to 2048 +- 100.
    const float two[16] = {100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 1000, 0, 2048, 2048, 1000, 1};
    SetState(VU_FLAG_CLIP, nullptr, two);
    RunVu(ContextInfo(0, 0));
    struct Case
    {
        const char* name;
        float       v[3][3];     // x, y, z with w = 1
        u32         fanVertices; // 0: no fan
        u32         listVertices;
    } cases[] = {
        {"inside", {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}, 0, 3},
        {"wholly beyond +x", {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}}, 0, 0},
        {"across the near plane", {{0, 0, -3}, {0.5f, 0, 0}, {0, 0.5f, 0}}, 4, 0},
        {"near the corner, inside", {{0.9f, 0.9f, 0}, {0, 0.9f, 0}, {0.9f, 0, 0}}, 0, 3},
        {"across +y and +x", {{1.5f, 1.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}}, 5, 0},
    };
    for (const Case& c : cases)
    {
        Geometry g;
        for (u32 i = 0; i < 3; ++i)
            PutVertex(g.verts, 0.5f, 0.5f, Colour(10, 20, 30, 40), c.v[i][0], c.v[i][1], c.v[i][2], i);
        g.tris = {VuQword{0, 1, 2, 0}};
        rec.writes.clear();
        RunVu(g.Body());
        std::vector<u64> prims = Values(rec, REG_PRIM);
        std::vector<u64> xyz   = Values(rec, REG_XYZ2);
        // The context registers come first as a packet of their own.
        ASSERT_FALSE(rec.writes.empty()) << c.name;
        EXPECT_EQ(rec.writes[0].reg, REG_ALPHA) << c.name;
        EXPECT_EQ(xyz.size(), c.fanVertices + c.listVertices) << c.name;
        if (c.fanVertices)
        {
            EXPECT_EQ(prims, (std::vector<u64>{0x5D})) << c.name << ": the second tag's fan";
        }
        else if (c.listVertices)
        {
            EXPECT_EQ(prims, (std::vector<u64>{0x5B})) << c.name;
        }
        for (u64 p : xyz)
        {
            EXPECT_GE(X(p), (2048 - 100) * 16 - 1) << c.name;
            EXPECT_LE(X(p), (2048 + 100) * 16 + 1) << c.name;
            EXPECT_GE(Y(p), (2048 - 100) * 16 - 1) << c.name;
            EXPECT_LE(Y(p), (2048 + 100) * 16 + 1) << c.name;
        }
    }
    EXPECT_EQ(VU1_TransformCodeStats().clipOverflows, 0u);
}

TEST_F(Vu1Test, ShadowKicksUseContextThreeAndTheExtraPassBrightens)
{
    GifRecorder rec;
    SetState(VU_FLAG_RECEIVE_SHADOW);
    // Context 3's block at resident offset 31: FIX 64.
    RunVu(ContextInfo(0, 0));
    std::vector<VuQword> ctx = ContextInfo(0x4000000044ull, 0x10000);
    ctx[0].w                 = 31;
    RunVu(ctx);
    Geometry g;
    PutVertex(g.verts, 0, 0, Colour(1, 2, 3, 4), 10, 10, 1, 0);
    PutVertex(g.verts, 0, 0, Colour(1, 2, 3, 4), 20, 10, 1, 1);
    PutVertex(g.verts, 0, 0, Colour(1, 2, 3, 4), 10, 20, 1, 2);
    g.tris = {VuQword{0, 1, 2, 0}};
    RunVu(g.Body()); // fills the work arrays
    VuMem(VU_MEM_SHADOW_COORDS + 1)   = M(0.25f, 0.5f, 1.0f, 0.0f);
    VuMem(VU_MEM_SHADOW_COORDS + 1).w = 90;

    struct Case
    {
        const char* name;
        u32         flags, y, w, shadowCulled;
        bool        drawn, extra;
    } cases[] = {
        {"normal pass", VU_FLAG_RECEIVE_SHADOW, 1, 101, 0, true, false},
        {"extra pass", VU_FLAG_RECEIVE_SHADOW, 0, 101, 0, true, true},
        {"not receiving", 0, 1, 101, 0, false, false},
        {"w of 0", VU_FLAG_RECEIVE_SHADOW, 1, 0, 0, false, false},
        {"shadow culled", VU_FLAG_RECEIVE_SHADOW, 1, 101, 1, false, false},
        {"target holds only its clear", VU_FLAG_RECEIVE_SHADOW | VU_FLAG_SHADOW_TARGET_CLEAR, 1, 101, 0, false, false},
    };
    for (const Case& c : cases)
    {
        VuMem(VU_MEM_FLAGS).x  = c.flags;
        VuMem(VU_MEM_CULLED).y = c.shadowCulled;
        rec.writes.clear();
        RunVu({VU_Command(COMMAND_SHADOW_KICK, c.y, 3, c.w), VU_Command(COMMAND_FINISHED), VU_Qword(0u),
               VU_GifTag(3, true, true, 0x5B, 0, 3, 0x512), VU_GifTag(0, true, true, 0x5D, 0, 3, 0x512),
               VuQword{0, 1, 2, 0}});
        if (!c.drawn)
        {
            EXPECT_TRUE(rec.writes.empty()) << c.name;
            continue;
        }
        ASSERT_GE(rec.writes.size(), 2u) << c.name;
        EXPECT_EQ(rec.writes[0].data, c.extra ? (128ull << 32 | 105) : 0x4000000044ull) << c.name;
        EXPECT_EQ(rec.writes[1].data, c.extra ? 0x30000u : 0x10000u) << c.name;
        std::vector<u64> rgba = Values(rec, REG_RGBAQ);
        ASSERT_EQ(rgba.size(), 3u) << c.name;
        EXPECT_EQ((rgba[1] >> 24) & 255, 90u) << c.name << ": the shadow alpha";
        EXPECT_EQ(VU_Float((u32)Values(rec, REG_ST)[1]), 0.25f) << c.name;
    }
}

TEST_F(Vu1Test, ShadowProjectionMapsFacingVerticesAndClampsTheirAlpha)
{
    // Rows: identity with U scale 2, V scale 3, depth scale 10, depth offset 5.
    std::vector<VuQword> b = {VU_Command(COMMAND_SET_SHADOW_INFO, 2),
                              VU_Command(COMMAND_FINISHED),
                              M(1, 0, 0, 2),
                              M(0, 1, 0, 3),
                              M(0, 0, 1, 10),
                              M(0, 0, 0, 5),
                              M(1, 1, 1, 1),
                              M(0, -1, 0, 0)};
    RunVu(b);
    VuMem(VU_MEM_FLAGS).x  = VU_FLAG_RECEIVE_SHADOW;
    std::vector<VuQword> v = {VU_Command(COMMAND_SHADOW_PROJ, 2, 2), VU_Command(COMMAND_FINISHED)};
    PutVertex(v, 0, 0, M(0, 1, 0, 0), 1, 2, 7, 3);  // faces the light
    PutVertex(v, 0, 0, M(0, -1, 0, 0), 1, 2, 7, 4); // faces away
    RunVu(v);
    EXPECT_EQ(VuF(VU_MEM_SHADOW_COORDS + 3, 0), 1 * 2 + 3.5f);
    EXPECT_EQ(VuF(VU_MEM_SHADOW_COORDS + 3, 1), 2 * 3 + 3.5f);
    EXPECT_EQ(VuMem(VU_MEM_SHADOW_COORDS + 3).w, 20u);
    EXPECT_EQ(VuF(VU_MEM_SHADOW_COORDS + 4, 2), 0.0f);
    EXPECT_EQ(VuMem(VU_MEM_SHADOW_COORDS + 4).w, 1u);
    // A target holding only its clear: no pass reads the coordinates.
    VuMem(VU_MEM_FLAGS).x             = VU_FLAG_RECEIVE_SHADOW | VU_FLAG_SHADOW_TARGET_CLEAR;
    VuMem(VU_MEM_SHADOW_COORDS + 3).w = 77;
    RunVu(v);
    EXPECT_EQ(VuMem(VU_MEM_SHADOW_COORDS + 3).w, 77u);
}

TEST_F(Vu1Test, FrustumCheckCullsEndsAndDecidesTheClipFlag)
{
    // View = object space; R0 = (1, 1, near 1, radius scale 1), R1 = (1, 1, far 100, shadow far 50),
    // R2 = guard planes at 1/tan = 0.5, 1/sin = 1.2 (wider than the view).
    std::vector<VuQword> set = {VU_Command(COMMAND_SET_FRUSTUM_INFO, 2),
                                VU_Command(COMMAND_FINISHED),
                                M(1, 0, 0, 0),
                                M(0, 1, 0, 0),
                                M(0, 0, 1, 0),
                                M(0, 0, 0, 1),
                                M(1, 1, 1, 1),
                                M(1, 1, 100, 50),
                                M(0.5f, 0.5f, 1.2f, 1.2f)};
    RunVu(set);
    struct Case
    {
        const char* name;
        float       x, y, z, r;
        u32         culled, shadowCulled, clip;
    } cases[] = {
        {"inside, away from the guard planes", 0, 0, 20, 1, 0, 0, 0},
        {"left of the view", -40, 0, 20, 1, 1, 1, 1},
        {"beyond the far plane", 0, 0, 120, 1, 1, 1, 1},
        {"beyond the shadow's far only", 0, 0, 70, 1, 0, 1, 0},
        {"across the near plane", 0, 0, 1.5f, 1, 0, 0, 1},
        {"across the view's side, inside the guard band", -20, 0, 20, 1, 0, 0, 0},
        {"in view, reaching past the guard band", 0, 0, 20, 18, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        VuMem(VU_MEM_FLAGS).x    = c.clip ? 0u : (u32)VU_FLAG_CLIP;
        VuMem(VU_MEM_MATRIX_TWO) = VU_Qword(0u);
        std::vector<VuQword> b   = {VU_Command(COMMAND_FRUSTUM_CHECK, 0, 3),
                                    VU_Command(COMMAND_SET_TRANS_MATRIX_TWO, 6),
                                    VU_Command(COMMAND_FINISHED),
                                    M(0, 0, 0, 0),
                                    M(0, 0, 0, 0),
                                    M(c.x, c.y, c.z, c.r),
                                    VU_Qword(1u),
                                    VU_Qword(1u),
                                    VU_Qword(1u),
                                    VU_Qword(1u)};
        RunVu(b);
        EXPECT_EQ(VuMem(VU_MEM_CULLED).x, c.culled) << c.name;
        EXPECT_EQ(VuMem(VU_MEM_CULLED).y, c.shadowCulled) << c.name;
        EXPECT_EQ(VuMem(VU_MEM_FLAGS).x & VU_FLAG_CLIP, c.clip) << c.name;
        EXPECT_EQ(VuMem(VU_MEM_MATRIX_TWO).x, c.culled ? 0u : 1u) << c.name << ": an outside object ends the program";
    }
}

TEST_F(Vu1Test, AlphaPolysAlwaysGoThroughTheClipper)
{
    GifRecorder rec;
    SetState(0); // no clip flag
    RunVu(ContextInfo(0, 0));
    std::vector<VuQword> b = {VU_Command(COMMAND_TRANSFORM_ALPHA_POLYS, 2, 2), VU_Command(COMMAND_FINISHED)};
    for (int r = 0; r < 4; ++r)
        b.push_back(M(r == 0, r == 1, r == 2, r == 3)); // P = identity
    b.push_back(VU_GifTag(0, true, true, 0x5D, 0, 3, 0x512));
    b.push_back(VU_GifTag(6, true, true, 0x5B, 0, 3, 0x512));
    const float tri[2][3][2] = {{{0, 0}, {0.5f, 0}, {0, 0.5f}}, {{0, 0}, {3, 0}, {0, 0.5f}}};
    for (const auto& t : tri)
        for (const auto& v : t)
        {
            b.push_back(M(1.25f, 0.5f, 1, 0));
            b.push_back(Colour(1, 2, 3, 64));
            b.push_back(M(v[0], v[1], 0, 0));
        }
    rec.writes.clear();
    RunVu(b);
    // Two fans: three vertices, and four for the one cut at +x.
    EXPECT_EQ(Values(rec, REG_PRIM), (std::vector<u64>{0x5D, 0x5D}));
    EXPECT_EQ(Values(rec, REG_XYZ2).size(), 7u);
    // The clipper shifts UVs by the first vertex's whole part plus one.
    EXPECT_EQ(VU_Float((u32)Values(rec, REG_ST)[0]), -0.75f);
}

TEST_F(Vu1Test, ParticlesKickOnlyQuadsInsideTheScreenBox)
{
    GifRecorder          rec;
    std::vector<VuQword> b = {VU_Command(COMMAND_TRANSFORM_PARTICLES, 2, 2), VU_Command(COMMAND_FINISHED)};
    for (int r = 0; r < 4; ++r)
        b.push_back(M(r == 0, r == 1, r == 2, r == 3));
    b.push_back(VU_Qword(0u));
    b.push_back(VU_GifTag(0, true, true, 0x56, 0, 3, 0x512));
    struct P
    {
        float x, y, z;
    } ps[] = {{100, 100, 10}, {4090, 100, 10}, {200, 200, 1}};
    for (const P& p : ps)
    {
        b.push_back(Colour(9, 8, 7, 6));
        b.push_back(M(p.x, p.y, p.z, 0.25f));            // E, V
        b.push_back(M(p.x + 10, p.y, p.z, 0.5f));        // F, U
        b.push_back(M(p.x + 10, p.y + 10, p.z, 0.125f)); // G, S
    }
    rec.writes.clear();
    RunVu(b);
    std::vector<u64> xyz = Values(rec, REG_XYZ2);
    ASSERT_EQ(xyz.size(), 4u) << "the second reaches past 4095, the third's z is not above 1";
    EXPECT_EQ(X(xyz[3]), 100 * 16) << "H = E + G - F";
    EXPECT_EQ(Y(xyz[3]), 110 * 16);
    std::vector<u64> st = Values(rec, REG_ST);
    EXPECT_EQ(VU_Float((u32)st[0]), 0.5f);
    EXPECT_EQ(VU_Float((u32)(st[0] >> 32)), 0.375f);
}

TEST_F(Vu1Test, BadInputEndsRunsAndIsCounted)
{
    GifRecorder rec;
    // Odd and unknown codes end the program.
    VuMem(VU_MEM_MATRIX_ONE) = VU_Qword(0u);
    RunVu({VU_Command(5), VU_Command(COMMAND_SET_TRANS_MATRIX_ONE, 3), VU_Command(COMMAND_FINISHED), VU_Qword(4u)});
    RunVu({VU_Command(76), VU_Command(COMMAND_SET_TRANS_MATRIX_ONE, 3), VU_Command(COMMAND_FINISHED), VU_Qword(4u)});
    EXPECT_EQ(VU1_TransformCodeStats().badCommands, 2u);
    EXPECT_EQ(VuMem(VU_MEM_MATRIX_ONE).x, 0u);

    // A kick of 20 triangles is cut to what one output buffer holds.
    SetState(0);
    RunVu(ContextInfo(0, 0));
    Geometry g;
    for (u32 i = 0; i < 3; ++i)
        PutVertex(g.verts, 0, 0, Colour(1, 1, 1, 1), 10.0f + i, 10, 1, i);
    g.tris.assign(20, VuQword{0, 1, 2, 0});
    rec.writes.clear();
    RunVu(g.Body());
    EXPECT_EQ(Values(rec, REG_XYZ2).size(), 45u);
    EXPECT_EQ(VU1_TransformCodeStats().outputOverruns, 1u);
    EXPECT_TRUE(HOST_GifPathIdle(1));

    // A list without an end still ends: the removed command over all of memory.
    const u32 before = VU1_TransformCodeStats().runs;
    for (u32 i = 0; i < VU_MEM_QWORDS; ++i)
        VuMem(i) = VU_Command(COMMAND_COMMAND_REMOVED);
    std::vector<VuQword> endless(160, VU_Command(COMMAND_COMMAND_REMOVED));
    RunVu(endless);
    EXPECT_EQ(VU1_TransformCodeStats().runs, before + 1);

    // Data addresses wrap at 1,024 qwords instead of leaving data memory.
    RunVu({VU_Command(COMMAND_SET_TRANS_MATRIX_ONE, 1000), VU_Command(COMMAND_FINISHED)});
    RunVu({VU_Command(COMMAND_LOAD_EXTRA_UVS, 2, 1, 0xFFFFFFF0u), VU_Command(COMMAND_FINISHED),
           VuQword{0, 0, 0xFFFFFF00u, 0}});
}

TEST_F(Vu1Test, OnlyTheUploadedImageRunsAtItsAddress)
{
    // Another program uploaded over the start of the image: MSCAL 0 no longer runs it.
    const int        before = VU1_TransformCodeStats().runs;
    std::vector<u32> w      = {0, 0x4A000000u | 1u << 16 | 0, 0x12345678u, 0x9ABCDEF0u};
    HOST_Vif1Feed(w.data(), 1);
    RunVu({VU_Command(COMMAND_FINISHED)});
    EXPECT_EQ(VU1_TransformCodeStats().runs, (u32)before);
    EXPECT_EQ(HOST_VuUnknownStarts(), 1);
    // Uploading the image again brings it back.
    Feed(VU1_TransformCodePacketStart(),
         (int)((u8*)VU1_TransformCodePacketEnd() - (u8*)VU1_TransformCodePacketStart()));
    RunVu({VU_Command(COMMAND_FINISHED)});
    EXPECT_EQ(VU1_TransformCodeStats().runs, (u32)before + 1);
    // Eight MPG blocks at 0, 0x100, ... 0x700: seven of 256 pairs and one of 246.
    const auto& loads = HOST_Vif1MpgLoads();
    ASSERT_GE(loads.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(loads[loads.size() - 8 + i].address, 0x100u * i);
        EXPECT_EQ(loads[loads.size() - 8 + i].count, i < 7 ? 256u : 246u);
    }
}

TEST_F(Vu1Test, UvCommandsWriteTheirArraysBySlot)
{
    // Environment rows = identity (also the second UV scroll row: (1, 0)), specular rows' x = (1, 0, 0),
    // first-UV scroll (0.5, 0.25).
    RunVu({VU_Command(COMMAND_SET_UVTRANS_INFO, 2), VU_Command(COMMAND_FINISHED), M(0.5f, 0.25f, 0, 0), M(1, 0, 0, 0),
           M(0, 1, 0, 0), M(0, 0, 1, 0)});
    RunVu({VU_Command(COMMAND_SET_UV_SPECULAR_INFO, 2), VU_Command(COMMAND_FINISHED), M(1, 0, 0, 0), M(0, 0, 0, 0),
           M(0, 0, 0, 0)});
    std::vector<VuQword> b = {VU_Command(COMMAND_ENV_MAPPING, 1, 5, 151),
                              VU_Command(COMMAND_GEN_SPECULAR_UV, 1, 5, 201),
                              VU_Command(COMMAND_UV_SCROLLING, 1, 5, 101), VU_Command(COMMAND_UV_SCROLLING, 1, 5, 151),
                              VU_Command(COMMAND_FINISHED)};
    PutVertex(b, 0.125f, 0.5f, M(0.5f, -0.5f, 0, 0), 0, 0, 0, 9);
    RunVu(b);
    EXPECT_EQ(VuF(151 + 9, 0), 0.75f + 1.0f) << "0.5 + 0.5 (E n).x, then scrolled by row 328";
    EXPECT_EQ(VuF(151 + 9, 1), 0.25f);
    EXPECT_EQ(VuF(201 + 9, 0), 0.5f) << "S . n";
    EXPECT_EQ(VuF(201 + 9, 1), 0.5f);
    const u32 top = HOST_Vif1().top;
    EXPECT_EQ(VuF(top + 5, 0), 0.625f) << "the vertex's own UV scrolled by row 327";
    EXPECT_EQ(VuF(top + 5, 1), 0.75f);
}

// Random clipped kicks (slots inside, outside and across the planes, some
// out of the cache's range, NaNs, bases that reach the output buffers) sent
// once with every corner worked out anew and once with corners reused, the
// outcodes at each vector level in turn: the GS sees the same writes and
// data memory ends the same.
TEST_F(Vu1Test, ClippedKicksReusingCornersSendWhatThePlainFormSends)
{
    std::mt19937                          rng(90);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto                                  coord = [&](float spread)
    {
        float f = unit(rng) * spread;
        return rng() % 64 == 0 ? std::numeric_limits<float>::quiet_NaN() : f;
    };
    const u32      base = VU_MEM_INPUT, prime = base + 4;
    u64            drawn = 0;
    const unsigned level = HOST_GsVectorLevel();
    for (int round = 0; round < 150; ++round)
    {
        HOST_GsSetVectorLevel(round % 3);
        const float spread = round % 3 == 0 ? 0.8f : 2.0f; // some rounds mostly inside
        u32         flags  = VU_FLAG_CLIP | (rng() % 2 ? static_cast<u32>(VU_FLAG_RECEIVE_SHADOW) : 0u) |
                    (rng() % 5 ? 0u : static_cast<u32>(VU_FLAG_WIREFRAME));
        VuMem(VU_MEM_FLAGS).x = flags;
        VuMem(VU_MEM_CULLED)  = VuQword{0, 0, 0, 0};
        // Some rounds divide by a w near 0 of either sign, so the fixed-point conversion saturates.
        const bool  nearZero = round % 5 == 1;
        const float tiny = nearZero ? 1e-6f : 1.0f, w = nearZero ? 1e-6f * coord(1.0f) : 1.0f + coord(0.5f);
        for (u32 r = 0; r < 4; ++r)
            VuMem(VU_MEM_MATRIX_TWO + r) = r < 3 ? M(coord(300), coord(300), coord(300), coord(0.1f * tiny))
                                                 : M(2048 + coord(50), 2048 + coord(50), 1000, w);
        for (u32 a = VU_MEM_POSITIONS; a < VU_MEM_CLIP_PLANES; ++a)
            VuMem(a) = VuQword{(u32)rng(), (u32)rng(), (u32)rng(), (u32)rng()};
        for (u32 s = 0; s < VU_VERTEX_SLOTS; ++s)
        {
            VuMem(VU_MEM_POSITIONS + s) = M(coord(spread), coord(spread), coord(spread), 1.0f + coord(0.5f));
            if (rng() % 4 == 0) // on a plane: x, y or z = +-w
                (&VuMem(VU_MEM_POSITIONS + s).x)[rng() % 3] = VuMem(VU_MEM_POSITIONS + s).w ^ (rng() % 2 << 31);
            if (rng() % 24 == 0) // an infinite coordinate
                (&VuMem(VU_MEM_POSITIONS + s).x)[rng() % 4] = rng() % 2 ? 0x7F800000u : 0xFF800000u;
            VuMem(VU_MEM_STQ + s) = M(coord(40), coord(40), 1.0f + coord(0.5f), 1.0f);
        }
        for (u32 a = VU_MEM_OUTPUT_A; a < VU_MEM_QWORDS; ++a)
            VuMem(a) = M(coord(spread), coord(spread), coord(spread), 1.0f);
        VuMem(VU_MEM_CONTEXT_TAG) = VU_GifTag(9, true, false, 0, 0, 1, 0xE);
        for (u32 a = VU_MEM_CONTEXT_TAG + 1; a < VU_MEM_INPUT; ++a)
            VuMem(a) = VU_AD(REG_ALPHA + a % 3, a);
        // Some lists lie in the output buffers, where what one triangle
        // sends overwrites the slots of those after it; some are long, with
        // few slots past the cache, so runs of many triangles are skipped.
        const bool inOutput = round % 5 == 2, longList = !inOutput && round % 4 == 3;
        const u32  tris = longList ? 64 + rng() % 200 : 1 + rng() % 40;
        const u32  list = inOutput ? VU_MEM_OUTPUT_B + rng() % 60 : base + 12;
        // Commands: reset the output buffers, kick, kick a shadow pass.
        const u32 stqBases[] = {VU_MEM_STQ, VU_MEM_EXTRA_UVS, VU_MEM_OUTPUT_A - 20, 900};
        const u32 stqBase    = stqBases[rng() % 4];
        VuMem(base)          = VU_Command(COMMAND_BOOT, prime - base);
        VuMem(base + 1)      = VU_Command(COMMAND_KICK, 1, list - base, stqBase);
        VuMem(base + 2) =
            VU_Command(COMMAND_SHADOW_KICK, rng() % 2, list - base, rng() % 2 ? static_cast<u32>(VU_MEM_STQ) : 0u);
        VuMem(base + 3) = VU_Command(COMMAND_FINISHED);
        VuMem(prime)    = VU_GifTag(0, true, false, 0, 0, 1, 0xE);
        VuMem(list)     = VU_GifTag(3 * tris, true, true, 0x5B, 0, 3, 0x512);
        VuMem(list + 1) = VU_GifTag(0, true, true, 0x5D, 0, 3, 0x512);
        for (u32 t = 0; t < tris; ++t)
        {
            // Long lists name slots just past 63, whose low bits name cached ones.
            auto slot = [&]() -> u32
            {
                if (longList)
                    return u32(rng() % 32 ? rng() % VU_VERTEX_SLOTS : 64 + rng() % 64);
                return u32(rng() % 16 ? rng() % VU_VERTEX_SLOTS : 40 + rng() % 800);
            };
            VuMem(list + 2 + t) = VuQword{slot(), slot(), slot(), 0};
        }

        const std::vector<u8> before(HOST_Vu1().data, HOST_Vu1().data + sizeof(HOST_Vu1().data));
        std::vector<GsWrite>  writes[2];
        std::vector<u8>       after[2];
        for (int reuse = 0; reuse < 2; ++reuse)
        {
            std::memcpy(HOST_Vu1().data, before.data(), before.size());
            VU1_SetPlainForms(reuse == 0);
            GifRecorder rec;
            HostVuRun   run{0, base, 0, 0xFFFFFFFF};
            VU1_RunTransformCode(run);
            writes[reuse] = rec.writes;
            after[reuse].assign(HOST_Vu1().data, HOST_Vu1().data + sizeof(HOST_Vu1().data));
        }
        VU1_SetPlainForms(false);
        ASSERT_TRUE(SameWrites(writes[0], writes[1])) << "round " << round;
        ASSERT_TRUE(SameWords(after[0], after[1])) << "round " << round;
        for (const GsWrite& w : writes[0])
            drawn += w.reg == REG_XYZ2;
    }
    HOST_GsSetVectorLevel(level);
    EXPECT_GT(drawn, 1000u) << "the rounds must draw, not only cull";
}

// The transform in SSE against the scalar form, clipped (floats) and not
// (divided, fixed point, saturating), over random matrices and vertices.
TEST_F(Vu1Test, TransformWritesWhatThePlainFormWrites)
{
    std::mt19937                          rng(34);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto                                  any = [&](float spread)
    {
        float f = unit(rng) * spread;
        return rng() % 64 == 0 ? std::numeric_limits<float>::quiet_NaN() : f;
    };
    const u32 base = VU_MEM_INPUT, verts = base + 2;
    for (int round = 0; round < 100; ++round)
    {
        VuMem(VU_MEM_FLAGS).x =
            (rng() % 2 ? static_cast<u32>(VU_FLAG_CLIP) : 0u) | (rng() % 4 ? 0u : static_cast<u32>(VU_FLAG_SCREEN_UVS));
        const float w = round % 4 == 1 ? 1e-6f : 1.0f; // near 0: the conversion saturates
        for (u32 r = 0; r < 8; ++r)
            VuMem(VU_MEM_MATRIX_ONE + r) = M(any(400), any(400), any(400), any(w));
        const u32 count = 1 + rng() % 60;
        VuMem(base)     = VU_Command(COMMAND_TRANSFORM, count, verts - base);
        VuMem(base + 1) = VU_Command(COMMAND_FINISHED);
        for (u32 v = 0; v < count; ++v)
        {
            VuMem(verts + 3 * v)       = M(any(30), any(30), 1.0f + any(0.5f), 1.0f);
            VuMem(verts + 3 * v + 1)   = VuQword{(u32)rng(), (u32)rng(), (u32)rng(), (u32)rng()};
            VuMem(verts + 3 * v + 2)   = M(any(5), any(5), any(5), 0.0f);
            VuMem(verts + 3 * v + 2).w = (u32)(rng() % 8 ? rng() % VU_VERTEX_SLOTS : rng());
        }
        ExpectPlainFormWritesTheSame(base, round);
    }
}

// Lighting in vector lanes against the scalar form, for every way a vertex is
// lit (self-illuminated, actor or double-sided lights, prelit with or without
// the point light), over random lights and normals that overflow the clamp,
// go negative or are not numbers.
TEST_F(Vu1Test, LightingWritesWhatThePlainFormWrites)
{
    std::mt19937                          rng(24);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto                                  any = [&](float spread)
    {
        float f = unit(rng) * spread;
        return rng() % 64 == 0 ? std::numeric_limits<float>::quiet_NaN() : f;
    };
    const u32 ways[] = {VU_FLAG_SELF_ILLUMINATED,
                        VU_FLAG_ACTOR_LIGHTING,
                        VU_FLAG_DOUBLE_SIDED,
                        VU_FLAG_ACTOR_LIGHTING | VU_FLAG_DOUBLE_SIDED,
                        VU_FLAG_LEVEL_LIGHTING,
                        VU_FLAG_POINT_LIGHT,
                        VU_FLAG_LEVEL_LIGHTING | VU_FLAG_POINT_LIGHT};
    const u32 base = VU_MEM_INPUT, verts = base + 2;
    for (int round = 0; round < 140; ++round)
    {
        VuMem(VU_MEM_FLAGS).x = ways[round % 7];
        for (u32 r = 0; r < 7; ++r)
            VuMem(VU_MEM_LIGHTING + r) = M(any(300), any(300), any(300), any(0.1f));
        VuMem(VU_MEM_SHADOW_INFO + 4) = M(any(3), any(3), any(3), any(3));
        const u32 count               = 1 + rng() % 60;
        VuMem(base)                   = VU_Command(COMMAND_DO_LIGHTING, count, verts - base);
        VuMem(base + 1)               = VU_Command(COMMAND_FINISHED);
        for (u32 v = 0; v < count; ++v)
        {
            VuMem(verts + 3 * v + 1) =
                rng() % 2 ? M(any(2), any(2), any(2), any(2)) : VuQword{(u32)rng(), (u32)rng(), (u32)rng(), (u32)rng()};
            VuMem(verts + 3 * v + 2) = M(any(50), any(50), any(50), 0.0f);
        }
        ExpectPlainFormWritesTheSame(base, round);
    }
    // A sum whose order shows in the colour: (a + x) + x stays below 2,
    // a + (x + x) would reach it. Eight vertices: two groups of four.
    const float a = 2.0f - 0x1p-23f, x = 0x1p-25f;
    VuMem(VU_MEM_FLAGS).x      = VU_FLAG_ACTOR_LIGHTING;
    VuMem(VU_MEM_LIGHTING)     = M(1, 1, 0, 0); // lights 0 and 1 face the normal's x
    VuMem(VU_MEM_LIGHTING + 1) = VuMem(VU_MEM_LIGHTING + 2) = VuMem(VU_MEM_LIGHTING + 5) = M(0, 0, 0, 0);
    VuMem(VU_MEM_LIGHTING + 3) = VuMem(VU_MEM_LIGHTING + 4) = M(x, x, x, 0);
    VuMem(VU_MEM_LIGHTING + 6)                              = M(a, a, a, 0);
    VuMem(base)                                             = VU_Command(COMMAND_DO_LIGHTING, 8, verts - base);
    for (u32 v = 0; v < 8; ++v)
        VuMem(verts + 3 * v + 1) = M(1, 0, 0, 0);
    ExpectPlainFormWritesTheSame(base, -1);
    EXPECT_EQ(VuMem(verts + 1).x, 1u);
}
