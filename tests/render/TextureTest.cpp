/*
 * Checks texture animation and the loading of textures and texture stages, using small files that
 * each test writes for itself. The UV modifier is tested alone, as a table of waveforms over time.
 * The other tests go through the fixture's texture manager or load a texture directly, then look
 * at frames, timers, reference counts and logged warnings. Several feed broken or incomplete
 * files, to fix which of them fail a load and which give an empty texture or the default one.
 */
#include "MaterialFixture.h"
#include "animation/AnimTimer.h"
#include "base/Iff.h"
#include "render/BaseTexture.h"
#include "render/BaseTextureStage.h"

#include <cmath>

namespace
{
// One period serves both U and V, and both outputs are expected to give the same value.
struct UVCase
{
    u16   type, wave;
    float period, amplitude, offset, time;
    float expected;
};
} // namespace

TEST(UVModifier, WaveformsAndTypesAsATable)
{
    // The phase is the fraction of time / period, and the output is wave(phase) * amplitude -
    // offset. In the first row 3 / 2 is 1.5, so the phase is 0.5; in the second 0.5 / -2 is -0.25,
    // which wraps to 0.75.
    const UVCase cases[] = {
        {1, 1, 2.0f, 1.0f, 0.0f, 3.0f, 0.5f},    // rising ramp half way through
        {1, 1, -2.0f, 1.0f, 0.0f, 0.5f, 0.75f},  // a negative period runs backwards
        {1, 2, 2.0f, 1.0f, 0.0f, 0.5f, 0.75f},   // falling ramp
        {1, 3, 4.0f, 2.0f, 0.5f, 3.0f, 0.5f},    // triangle at phase 0.75: 2 * 0.25 * 2 - 0.5
        {1, 4, 4.0f, 2.0f, 1.0f, 1.0f, 1.0f},    // sine at phase 0.25
        {1, 0, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f},    // no waveform
        {1, 9, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f},    // unknown waveform
        {2, 1, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f},    // held at 0
        {0, 1, 2.0f, 1.0f, 0.0f, 1.0f, 7.0f},    // none: outputs left alone
        {5, 1, 2.0f, 1.0f, 0.0f, 1.0f, 7.0f},    // unknown type: left alone
        {1, 1, 0.0f, 1.0f, 0.25f, 1.0f, -0.25f}, // period 0: phase 0
    };
    for (const UVCase& c : cases)
    {
        uv_mod m;
        m.m_Type      = c.type;
        m.m_Waveform  = c.wave;
        m.m_PeriodU   = c.period;
        m.m_PeriodV   = c.period;
        m.m_Amplitude = c.amplitude;
        m.m_Offset    = c.offset;
        // No row computes 7, so finding it afterwards proves that update did not write the
        // outputs.
        m.m_OutputU = m.m_OutputV = 7.0f;
        m.update(c.time);
        EXPECT_NEAR(m.m_OutputU, c.expected, 1e-5f) << "type " << c.type << " wave " << c.wave;
        EXPECT_NEAR(m.m_OutputV, c.expected, 1e-5f) << "type " << c.type << " wave " << c.wave;
    }
    uv_mod a, b;
    EXPECT_EQ(a.m_Amplitude, 1.0f);
    EXPECT_TRUE(a == b);
    // As a result, two modifiers with equal settings stop being equal once their updates give
    // different outputs.
    b.m_OutputV = 0.5f; // outputs count
    EXPECT_FALSE(a == b);
}

TEST_F(MaterialTest, StagesReadTheirRecordAndReferenceTheTableEntries)
{
    Defaults();
    Image("a.bmp");
    const int a = m_Manager->LoadTexture("a.bmp", nullptr, CBaseTexture::KIND_IMAGE);
    ASSERT_GE(a, 0);
    // Stages name their texture by position in this table, not by manager index. Stage 0 gives no
    // texnum and gets entry 0.
    const int  table[3] = {a, -1, a};
    const auto bytes    = MaterialFile("newmtl M\n"
                                          "map_Kd x\nfilefield -3\nvalues 0.5 2 3\nsettings 63 3 9 10\nuv 1 4 2 -4 0.5 0.25\n"
                                          "stage\ntexnum 1\n"
                                          "stage\ntexnum 5\n"
                                          "stage\ntexnum -7\n");
    Iff        file;
    ASSERT_TRUE(file.open("m", bytes.data(), int(bytes.size())));
    ASSERT_TRUE(file.seekForm("MESH"));
    // Taken before the stages load, since the default texture may already be referenced; only the
    // difference counts.
    const int defaultRefs = m_Manager->GetTexture(m_Manager->GetDefaultTexture())->GetRefCount();

    CBaseTextureStage s[4];
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(s[i].Load(file, i, 3, table)) << i;
    EXPECT_EQ(s[0].m_TextureIndex, a);
    EXPECT_EQ(s[0].m_FileField, -3);
    EXPECT_EQ(s[0].m_Values[0], 0.5f);
    EXPECT_EQ(s[0].m_Values[2], 3.0f);
    EXPECT_EQ(s[0].m_Setting6, 63u);
    EXPECT_EQ(s[0].m_SettingB, 10u);
    EXPECT_EQ(s[0].m_SettingC, 2u);
    // From the uv line: the second number is the waveform, the fourth the V period and the last
    // the offset.
    EXPECT_EQ(s[0].m_UVMod.m_Waveform, 4);
    EXPECT_EQ(s[0].m_UVMod.m_PeriodV, -4.0f);
    EXPECT_EQ(s[0].m_UVMod.m_Offset, 0.25f);
    EXPECT_EQ(s[1].m_StageNumber, 1);
    // The table holds this texture twice, but only stage 0 uses it, so there is one reference.
    EXPECT_EQ(m_Manager->GetTexture(a)->GetRefCount(), 1);
    // A -1 entry is the default texture, with one more reference on it.
    EXPECT_EQ(s[1].m_TextureIndex, m_Manager->GetDefaultTexture());
    EXPECT_EQ(m_Manager->GetTexture(m_Manager->GetDefaultTexture())->GetRefCount(), defaultRefs + 1);
    // Numbers outside the table hold no texture, with a warning.
    EXPECT_EQ(s[2].m_TextureIndex, -1);
    EXPECT_EQ(s[3].m_TextureIndex, -1);
    EXPECT_EQ(Count("of a 3-entry table; it gets none"), 2);

    CBaseTextureStage untouched;
    // Stage -1 counts as success and leaves the stage at its defaults, whereas a stage number
    // without a record fails.
    EXPECT_TRUE(untouched.Load(file, -1, 3, table)); // stage -1: nothing
    EXPECT_TRUE(untouched == CBaseTextureStage());
    EXPECT_FALSE(untouched.Load(file, 4, 3, table)); // no fifth TXST
    EXPECT_FALSE(s[0] == s[1]);
}

TEST_F(MaterialTest, AnimatedTexturesPickFramesByTimeAndBlendInTheTimersOrder)
{
    std::vector<std::string> names = {"f0.bmp", "f1.bmp", "f2.bmp", "f3.bmp"};
    std::vector<char*>       list;
    for (std::string& n : names)
    {
        Image(n);
        // These point into the strings of names, which must stay in place until Load has read
        // them.
        list.push_back(n.data());
    }
    CBaseTexture t;
    ASSERT_TRUE(t.Load(list.data(), 4));
    EXPECT_TRUE(t.IsLoaded());
    // Each frame takes 32 + 8 * 4 * 4 = 160 bytes, 640 for the four.
    EXPECT_EQ(t.GetSize(), 4u * (32 + 8 * 4 * 4));

    CAnimTimer timer;
    timer.SetFrameCount(4);
    timer.SetFramesPerSecond(1.0f);
    struct Case
    {
        u32   mode;
        float time;
        int   blend, frame, other;
    };
    // With four frames at one per second, time 2.5 lies in frame 2 going forwards. Backwards it is
    // 4 - 2.5 = 1.5, frame 1. Looping takes 5.5 to 1.5, and a looping ping-pong takes it to 8 -
    // 5.5 = 2.5, frame 2 with frame 3 before it.
    const Case cases[] = {
        {0, 4.0f, 0, 3, -1}, // position 1.0 shows the last frame
        {0, 2.5f, 1, 2, 1},  // forwards: the current frame, the previous one beside it
        {1, 2.5f, 1, 2, 1},  // backwards: current 1, previous 2, the previous first
        {4, 2.5f, 1, 2, 1},  // ping-pong on the way up
        {6, 5.5f, 1, 3, 2},  // looping ping-pong on the way down: the later position first
        {2, 5.5f, 0, 1, -1}, // looping
    };
    for (const Case& c : cases)
    {
        timer.SetModeFlags(c.mode);
        // The second frame comes back through other, and stays -1 when nothing is blended.
        int   blend = c.blend, other = -1;
        float fraction;
        EXPECT_EQ(t.GetFrameInfo(c.time, &timer, blend, other, fraction), c.frame) << c.mode << " " << c.time;
        EXPECT_EQ(other, c.other) << c.mode << " " << c.time;
    }
    // Activation puts the frame on the stage and the other on the next one.
    timer.SetModeFlags(0);
    // At 2.5 going forwards, frame 2 goes to stage 2 and frame 1, the one blended with it, to
    // stage 3.
    t.Activate(2, 2.5f, &timer, 1);
    EXPECT_EQ(VRAM_GetStageBitmap(2), t.Bitmap(2));
    EXPECT_EQ(VRAM_GetStageBitmap(3), t.Bitmap(1));
    EXPECT_EQ(t.Bitmap(4), nullptr);
    EXPECT_EQ(t.Bitmap(-1), nullptr);
}

TEST_F(MaterialTest, AWrappedBitmapIsNeverFreedByItsTexture)
{
    x_bitmap* bitmap = new x_bitmap;
    bitmap->Reset();
    bitmap->SetupRenderTargetBitmap(x_bitmap::FMT_32_ABGR_8888, 16, 8);
    {
        // The inner scope destroys the texture before the bitmap is looked at again.
        CBaseTexture t(bitmap);
        EXPECT_STREQ(t.GetName().c_str(), "<unowned>");
        EXPECT_EQ(t.GetFrameCount(), 1);
        EXPECT_EQ(t.Bitmap(0), bitmap);
    }
    EXPECT_EQ(bitmap->m_Width, 16); // still whole
    // Has to come before the delete, as it still needs the bitmap.
    VRAM_UnRegister(*bitmap);
    delete bitmap;
}

TEST_F(MaterialTest, AnimatedFilesWithoutTheirChunksLoadWithNoFrames)
{
    // Each text lacks one level of the expected nesting: the FILE form, the MTRL form, then the
    // ATXT chunk. All three load, with no frames and a timer at its defaults of 30 frames per
    // second and mode 2.
    const char* files[] = {
        "form OTHR\nchunk ATXT u32 0\nend\n",
        "form FILE\nform OTHR\nend\nend\n",
        "form FILE\nform MTRL\nchunk OTHR u32 1\nend\nend\n",
    };
    for (const char* text : files)
    {
        Put("w.atlx", IffFile(text));
        CBaseTexture t;
        ASSERT_TRUE(t.Load("w.atl", CBaseTexture::KIND_ANIMATED)) << text;
        EXPECT_EQ(t.GetFrameCount(), 0);
        ASSERT_NE(t.GetTimer(), nullptr);
        EXPECT_EQ(t.GetTimer()->GetFramesPerSecond(), 30.0f);
        EXPECT_EQ(t.GetTimer()->GetModeFlags(), 2u);
    }
    CBaseTexture missing;
    // A file that does not exist is a failure, unlike one that merely lacks its chunks.
    EXPECT_FALSE(missing.Load("none.atl", CBaseTexture::KIND_ANIMATED));
}

TEST_F(MaterialTest, AnimatedFilesLoadTheirFramesAndRefuseBadCounts)
{
    Image("data\\water0.bmp");
    Image("data\\water1.bmp");
    TOOLS_AnimatedTexture atl;
    atl.fps    = 12.0f;
    atl.mode   = 4;
    atl.name   = "Water";
    // The $/ prefix, the capitals and the forward slashes must all still lead to the images stored
    // above as data\water0.bmp and data\water1.bmp.
    atl.frames = {"$/Data/Water0.bmp", "$/Data/Water1.bmp"};
    Atl("water.atl", atl);
    CBaseTexture t;
    ASSERT_TRUE(t.Load("water.atl", CBaseTexture::KIND_ANIMATED));
    EXPECT_STREQ(t.GetName().c_str(), "Water");
    EXPECT_EQ(t.GetFrameCount(), 2);
    EXPECT_EQ(t.GetTimer()->GetFramesPerSecond(), 12.0f);
    EXPECT_EQ(t.GetTimer()->GetModeFlags(), 4u);
    EXPECT_NE(t.Bitmap(1), nullptr);

    // A frame that is not there fails the load.
    atl.frames.push_back("$/Data/Water9.bmp");
    // The first two frames are still there, yet one absent frame refuses the whole texture.
    Atl("gap.atl", atl);
    CBaseTexture gap;
    EXPECT_FALSE(gap.Load("gap.atl", CBaseTexture::KIND_ANIMATED));

    // After the frame rate come the mode and the frame count: 600, 1 and 3 in the first three
    // texts. In the second, a name claims 99 characters where only two follow.
    const char* bad[] = {
        "form FILE\nform MTRL\nchunk ATXT f32 10 u32 2 600 0\nend\nend\n",         // more than 511 frames
        "form FILE\nform MTRL\nchunk ATXT f32 10 u32 2 1 0 99 \"ab\"\nend\nend\n", // a name past the chunk
        "form FILE\nform MTRL\nchunk ATXT f32 10 u32 2 3 0\nend\nend\n",           // frames missing
        "form FILE\nform MTRL\nchunk ATXT f32 10\nend\nend\n",                     // cut short
    };
    for (const char* text : bad)
    {
        Put("bad.atlx", IffFile(text));
        CBaseTexture b;
        EXPECT_FALSE(b.Load("bad.atl", CBaseTexture::KIND_ANIMATED)) << text;
        // Zero or a negative count will do after a refused load, as long as no frame is reported.
        EXPECT_LE(b.GetFrameCount(), 0);
    }
}

TEST_F(MaterialTest, AFrameMissingAfterLoadingShowsTheDefaultTexture)
{
    Defaults();
    Put("broken.bmpx", std::vector<u8>(40, 0xEE)); // there, but not an image
    // An unreadable image still gets a valid slot and one warning, so whatever refers to the slot
    // keeps working.
    const int slot = m_Manager->LoadTexture("broken.bmp", nullptr, CBaseTexture::KIND_IMAGE);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Count("missing texture: broken.bmp"), 1);
    const x_bitmap* shown = m_Manager->GetTexturePtr(slot, 0.0f);
    // Comparing pointers shows that the slot lends out the default texture's own bitmap.
    EXPECT_EQ(shown, m_Manager->GetTexturePtr(m_Manager->GetDefaultTexture(), 0.0f));
}
