/*
 * Checks a particle definition on its own, with no engine, display list or render pass. A
 * definition moves through stages: construction leaves it bare, Default fills in the file
 * defaults, keyword lookups turn text into enum values, and StreamlineData rewrites the raw fields
 * into the values used at work. The tests set public fields directly, call one stage and read the
 * fields back. Most are tables of rows run by one loop, so a new rule usually needs just a new
 * row. The last test covers the record of the oldest particle that a definition keeps.
 */
#include "particles/PartDef.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

// Default merges into the flags instead of overwriting them, so the test calls it twice: once with
// two extra bits set and once with the surviving bit cleared by hand.
TEST(PartDef, ConstructedIsBareAndDefaultedHasTheFileDefaults)
{
    CPartDef def;
    EXPECT_EQ(def.m_Flags, CPartDef::PDF_POSITION_RELATIVE);
    EXPECT_EQ(def.m_OldestParticleAge, -1.0f);
    EXPECT_EQ(def.m_MaxLiveCount, -1);
    EXPECT_TRUE(def.m_TextureSet.empty());

    // Bits no keyword resets survive; the rest become the defaults.
    def.m_Flags |= CPartDef::PDF_NO_Z_TEST | CPartDef::PDF_INVISIBLE;
    def.Default();
    // PDF_INVISIBLE was set before the call and is gone here, while PDF_NO_Z_TEST is still set.
    // Code that reuses a definition must clear such a bit itself.
    EXPECT_EQ(def.m_Flags, 0x2u | 0x4u | 0x40u | 0x400u | 0x40000u | 0x40000000u | CPartDef::PDF_NO_Z_TEST);
    def.m_Flags &= ~u32(CPartDef::PDF_NO_Z_TEST);
    def.Default();
    EXPECT_EQ(def.m_Flags, 0x2u | 0x4u | 0x40u | 0x400u | 0x40000u | 0x40000000u);
    EXPECT_STREQ(def.m_TextureSet.c_str(), "data\\textures\\particle\\num.tga");
    EXPECT_STREQ(def.GetTextureSetDefault().c_str(), "data\\textures\\particle\\num.tga");
    EXPECT_EQ(def.m_Alignment, CPartDef::SCREEN);
    EXPECT_EQ(def.m_BlendMode, CPartDef::ADD);
    EXPECT_EQ(def.m_TexturePlacement, CPartDef::CENTER);
    EXPECT_EQ(def.m_DrawOrder, CPartDef::DRAWORDER_MIDDLE);
    EXPECT_EQ(def.m_FramesPerRow, 1);
    // Compares addresses, not contents: the definition points into the shared static table and
    // holds no cells of its own.
    EXPECT_EQ(def.m_UVCoords, CPartDef::UVCoords1.data());
    EXPECT_EQ(def.m_Priority, 1);
    EXPECT_EQ(def.m_PosPrevSkip, 1);
    EXPECT_EQ(def.m_MaxVelocity, -1.0f);
    EXPECT_EQ(def.m_ScaleTo, vector3(-1.0f, -1.0f, -1.0f));
    EXPECT_EQ(def.m_InitPosScale, vector3(1.0f, 1.0f, 1.0f));
    // Still on a scale of a hundred; after StreamlineData an untouched definition reads 0.5
    // instead.
    EXPECT_EQ(def.m_Color2Ratio, 50.0f);
    EXPECT_EQ(def.m_Colors[3], color(255, 255, 255, 255));
}

// A failed lookup can't be told from a real match on the first row, since both give 0. CENTER
// gives 4 but center gives 0, so case counts; RAND gives 0 in the pulse list although RAND_HOLD is
// there, so part of a keyword is no match. A null pointer and an empty string also give 0.
TEST(PartDef, KeywordListsMatchExactCaseAndFallBackToTheFirstRow)
{
    struct Case
    {
        std::function<int(const char*)> lookup;
        const char*                     keyword;
        int                             value;
    } cases[] = {
        {CPartDef::GetAlignType, "PARENTSALIGN", 9},
        {CPartDef::GetAlignType, "screen", 0},
        {CPartDef::GetPlayType, "LIFE_RAND", 10},
        {CPartDef::GetPlayType, "loop", 0},
        {CPartDef::GetTexAlignType, "CENTER", 4},
        {CPartDef::GetTexAlignType, "center", 0},
        {CPartDef::GetTexBlendType, "SATURATEX2", 5},
        {CPartDef::GetTexBlendType, "", 0},
        {CPartDef::GetColorPickType, "FOUR", 4},
        {CPartDef::GetColorPickType, "FIVE", 0},
        {CPartDef::GetColorRampType, "DECEL", 2},
        {CPartDef::GetColorRampType, nullptr, 0},
        {CPartDef::GetPulsePlayType, "RAND_HOLD", 5},
        {CPartDef::GetPulsePlayType, "RAND", 0},
        {CPartDef::GetDrawOrderType, "DRAWORDER_POSTEFFECT", 5},
        {CPartDef::GetDrawOrderType, "1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lookup(c.keyword), c.value) << (c.keyword ? c.keyword : "(null)");
}

// Cells run row by row: the column is i % side and the row i / side, each divided by the side.
// Cell 5 of the 4 x 4 table is column 1, row 1, hence 0.25 and 0.25.
TEST(PartDef, AtlasTablesAndFramesPerTexture)
{
    struct Table
    {
        const CPartDef::SUVCoords* cells;
        int                        side;
    } tables[] = {{CPartDef::UVCoords1.data(), 1},
                  {CPartDef::UVCoords4.data(), 2},
                  {CPartDef::UVCoords16.data(), 4},
                  {CPartDef::UVCoords64.data(), 8},
                  {CPartDef::UVCoords256.data(), 16}};
    for (const Table& t : tables)
        for (int i = 0; i < t.side * t.side; ++i)
        {
            EXPECT_FLOAT_EQ(t.cells[i].u, (float)(i % t.side) / (float)t.side) << t.side << " " << i;
            EXPECT_FLOAT_EQ(t.cells[i].v, (float)(i / t.side) / (float)t.side) << t.side << " " << i;
            EXPECT_FLOAT_EQ(t.cells[i].size, 1.0f / (float)t.side);
        }
    EXPECT_EQ(CPartDef::UVCoords16[5].u, 0.25f);
    EXPECT_EQ(CPartDef::UVCoords16[5].v, 0.25f);

    struct Step
    {
        int                        frames;
        int                        perRow;
        const CPartDef::SUVCoords* cells;
    } steps[] = {{16, 4, CPartDef::UVCoords16.data()},    {3, 4, CPartDef::UVCoords16.data()},
                 {256, 16, CPartDef::UVCoords256.data()}, {0, 0, CPartDef::UVCoords1.data()},
                 {4, 2, CPartDef::UVCoords4.data()},      {-4, 2, CPartDef::UVCoords4.data()},
                 {64, 8, CPartDef::UVCoords64.data()},    {1, 1, CPartDef::UVCoords1.data()}};
    // One definition takes all the steps in turn, so the order of the rows is part of the test: 3
    // comes right after 16 and -4 right after 4, and each expects the row length and table of the
    // step before it. A count of 0 gives a row length of 0 with the one-cell table, so a caller
    // can't divide by the row length unchecked.
    CPartDef def("atlas");
    for (const Step& s : steps)
    {
        def.SetFramesPerTexture(s.frames);
        EXPECT_EQ(def.m_FramesPerRow, s.perRow) << s.frames;
        EXPECT_EQ(def.m_UVCoords, s.cells) << s.frames;
    }
}

// Each row changes a few fields, and its check looks at just the values derived from them.
TEST(PartDef, StreamliningDerivesTheWorkingValues)
{
    struct Case
    {
        const char*                          what;
        std::function<void(CPartDef&)>       set;
        std::function<bool(const CPartDef&)> holds;
    } cases[] = {
        {"unit texture scale components", [](CPartDef& d) { d.m_TextureScale = vector3(-1.0f, 2.0f, -1.0f); },
         [](const CPartDef& d) { return d.m_TextureScale == vector3(1.0f, 2.0f, 1.0f); }},
        {"scale to equal to the scale", [](CPartDef& d) { d.m_ScaleTo = d.m_TextureScale = vector3(2.0f, 2.0f, 2.0f); },
         [](const CPartDef& d) { return !d.Flag(CPartDef::PDF_SCALE_CHANGES); }},
        {"scale to not given", [](CPartDef&) {},
         [](const CPartDef& d) { return !d.Flag(CPartDef::PDF_SCALE_CHANGES); }},
        {"scale to -1 against a -1 scale",
         [](CPartDef& d)
         {
             // A scale of -1 counts as 1, and a -1 in the target means no target for that
             // component. Here x goes from 1 to 1 and y and z have no target, so nothing changes;
             // comparing the raw -1 with 1 would wrongly report a change.
             d.m_TextureScale = vector3(-1.0f, 1.0f, 1.0f);
             d.m_ScaleTo      = vector3(1.0f, -1.0f, -1.0f);
         },
         [](const CPartDef& d) { return !d.Flag(CPartDef::PDF_SCALE_CHANGES); }},
        {"one component grows", [](CPartDef& d) { d.m_ScaleTo = vector3(-1.0f, 3.0f, -1.0f); },
         [](const CPartDef& d) { return d.Flag(CPartDef::PDF_SCALE_CHANGES); }},
        {"a size formula", [](CPartDef& d) { d.m_FormulaYScale = "tr"; },
         [](const CPartDef& d) { return d.Flag(CPartDef::PDF_SCALE_CHANGES); }},
        {"distortion draws after the post effects",
         [](CPartDef& d)
         {
             // The draw order asked for is overridden, not merely defaulted.
             d.m_BlendMode = CPartDef::DISTORT;
             d.m_DrawOrder = CPartDef::DRAWORDER_FRONT;
         },
         [](const CPartDef& d) { return d.m_DrawOrder == CPartDef::DRAWORDER_POSTEFFECT; }},
        {"one frame plays its plain form",
         [](CPartDef& d)
         {
             d.m_AnimFrameCount  = 1;
             d.m_TexturePlayback = CPartDef::PINGPONG_RAND;
         },
         [](const CPartDef& d) { return d.m_TexturePlayback == CPartDef::PINGPONG; }},
        {"two frames keep the random form",
         [](CPartDef& d)
         {
             d.m_AnimFrameCount  = 2;
             d.m_TexturePlayback = CPartDef::PINGPONG_RAND;
         },
         [](const CPartDef& d) { return d.m_TexturePlayback == CPartDef::PINGPONG_RAND; }},
        {"RAND has no plain form",
         [](CPartDef& d)
         {
             d.m_AnimFrameCount  = 1;
             d.m_TexturePlayback = CPartDef::RAND;
         },
         [](const CPartDef& d) { return d.m_TexturePlayback == CPartDef::RAND; }},
        {"no colours whitens the first",
         [](CPartDef& d)
         {
             // The alpha goes too: 193 becomes 255 along with the colour.
             d.m_NumColors = CPartDef::COLORPICK_NONE;
             d.m_Colors[0] = color(255, 128, 0, 193);
         },
         [](const CPartDef& d) { return d.m_Colors[0] == color(255, 255, 255, 255); }},
        {"rotational acceleration", [](CPartDef& d) { d.m_RotationalAccel = vector3(0.0f, 0.0f, 0.5f); },
         [](const CPartDef& d) { return d.Flag(CPartDef::PDF_HAS_ROTATIONAL_ACCEL); }},
        {"fewer than two frames do not animate",
         [](CPartDef& d)
         {
             // Both rates must drop to zero, the random part as well as the fixed one.
             d.m_AnimFrameCount   = 1;
             d.m_TextureFrameRate = 12.0f;
             d.m_AnimRandFps      = 3.0f;
         },
         [](const CPartDef& d) { return d.m_TextureFrameRate == 0.0f && d.m_AnimRandFps == 0.0f; }},
        {"the pulse follows the frames",
         [](CPartDef& d)
         {
             // One pulse lasts one run through the frames: 8 frames a second over 4 frames is 2
             // pulses a second.
             d.m_AnimFrameCount   = 4;
             d.m_TextureFrameRate = 8.0f;
             d.m_ColorPulsePerSec = 0.0f;
         },
         [](const CPartDef& d) { return d.m_ColorPulsePerSec == 2.0f; }},
        {"no pulse and no frames stays still",
         [](CPartDef& d)
         {
             // With no frames there is nothing to divide the frame rate by, so the pulse rate must
             // stay 0.
             d.m_AnimFrameCount   = 0;
             d.m_ColorPulsePerSec = 0.0f;
         },
         [](const CPartDef& d) { return d.m_ColorPulsePerSec == 0.0f; }},
        {"the second colour's share", [](CPartDef&) {}, [](const CPartDef& d) { return d.m_Color2Ratio == 0.5f; }},
        {"a mesh has no frames",
         [](CPartDef& d)
         {
             d.m_Flags |= CPartDef::PDF_IS_3D;
             d.m_AnimFrameCount = 6;
         },
         [](const CPartDef& d) { return d.m_AnimFrameCount == 0; }},
    };
    for (const Case& c : cases)
    {
        // A fresh definition for each row, because streamlining overwrites its own inputs and
        // would carry one row's result into the next.
        CPartDef def("streamlined");
        c.set(def);
        def.StreamlineData();
        EXPECT_TRUE(c.holds(def)) << c.what;
    }
}

TEST(PartDef, TheOldestParticleIsTheFirstSeenOfTheGreatestAge)
{
    CPartDef   def("oldest");
    // Made-up addresses that point at no particle: the call may store and compare them but must
    // not read through them.
    CParticle* a = reinterpret_cast<CParticle*>(0x10);
    CParticle* b = reinterpret_cast<CParticle*>(0x20);
    def.ConsiderPossibleOldestParticle(a, 0.0f);
    EXPECT_EQ(def.m_OldestParticle, a); // above the -1 it starts at
    def.ConsiderPossibleOldestParticle(b, 0.0f);
    // An equal age does not displace the particle already held; the new one must be strictly
    // older.
    EXPECT_EQ(def.m_OldestParticle, a);
    def.ConsiderPossibleOldestParticle(b, 2.0f);
    def.ConsiderPossibleOldestParticle(a, 1.0f);
    // The age of 1 offered last is below the 2 already held, so it changes nothing.
    EXPECT_EQ(def.m_OldestParticle, b);
    EXPECT_EQ(def.m_OldestParticleAge, 2.0f);
}
