// The post-effect base: the clock, the class-wide constants the effects
// publish for the mesh renderers, and the viewport's copy window.
#include "../engine/EngineFixture.h"
#include "../support/TestGame.h"
#include "render/PostEffects.h"
#include "support/ScopedGlobals.h"

namespace
{
using Base = CPostEffectOrderedRenderClient;

// Puts the class-wide constants back as they were.
class PostEffectConstants : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each store also marks the constants as published, so the clear has to come after this
        // loop or every test would start with them set.
        for (int i = 0; i < 4; ++i)
            Base::SetCurrentConstants(-1.0f, -1.0f, -1.0f, -1.0f, i);
        Base::SetNCurrentConstants(0);
        Base::ClearCurrentConstants();
    }
    // The constants are class-wide and outlive the fixture, so the same reset runs again to keep
    // them from reaching later tests.
    void           TearDown() override { SetUp(); }
    static vector4 Get(int i)
    {
        // The nines show through when the read refuses the index and leaves the output untouched.
        vector4 v(9, 9, 9, 9);
        Base::GetCurrentConstants(&v, i);
        return v;
    }
};

void ExpectVector(const vector4& v, float x, float y, float z, float w)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}
} // namespace

TEST_F(PostEffectConstants, PublishedWhileSetAndKeptAfterClearing)
{
    Base::SetNCurrentConstants(2);
    Base::SetCurrentConstants(1, 2, 3, 4, 1);
    EXPECT_EQ(Base::HasCurrentConstants(), 1);
    ExpectVector(Get(0), -1, -1, -1, -1); // index 1 leaves vector 0 alone
    ExpectVector(Get(1), 1, 2, 3, 4);
    // Clearing drops only the published mark; the count and the stored vectors stay.
    Base::ClearCurrentConstants();
    EXPECT_EQ(Base::HasCurrentConstants(), 0);
    EXPECT_EQ(Base::GetNCurrentConstants(), 2);
    ExpectVector(Get(1), 1, 2, 3, 4);

    // Outside 0 to 3 nothing is stored, published or read.
    for (int bad : {-1, 4, 100})
    {
        // The mark was cleared above, so a refused store that still published would show here.
        Base::SetCurrentConstants(7, 7, 7, 7, bad);
        EXPECT_EQ(Base::HasCurrentConstants(), 0) << bad;
        ExpectVector(Get(bad), 9, 9, 9, 9);
    }
    // A bad index must not be clamped or wrapped onto one of the four real vectors either.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(Get(i).x, 7.0f) << i;
}

TEST_F(PostEffectConstants, ARendererCopiesAsManyAsTheCountUpToThree)
{
    struct Case
    {
        int  count;
        bool published;
        int  copied; // vectors 0 to copied - 1 reach the renderer
    };
    // With a count of 4 the copy stops at 3, the size of the renderer's array; a count of 3 that
    // is not published copies nothing.
    const Case cases[] = {{0, true, 0}, {1, true, 1}, {2, true, 2}, {3, true, 3}, {4, true, 3}, {3, false, 0}};
    for (const Case& c : cases)
    {
        Base::SetNCurrentConstants(c.count);
        // All four are stored whatever the count, so the count alone limits the copy; x holds the
        // index, which shows where each copied vector came from.
        for (int i = 0; i < 4; ++i)
            Base::SetCurrentConstants(float(i), float(i + 10), 0, 1, i);
        if (!c.published)
            Base::ClearCurrentConstants();
        vector4 post[3] = {vector4(-5, -5, -5, -5), vector4(-5, -5, -5, -5), vector4(-5, -5, -5, -5)};
        // The result follows the published mark, not the number copied: a count of 0 still returns
        // true.
        EXPECT_EQ(Base::CopyCurrentConstants(post), c.published) << c.count;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(post[i].x, i < c.copied ? float(i) : -5.0f) << "count " << c.count << " vector " << i;
    }
}

TEST(PostEffectClock, TimeIsTheGamesFrameTime)
{
    EXPECT_EQ(CPostEffectOrderedRenderClient::Time(), 0.0f); // no game
    // Declared before the scope that installs it, so it is destroyed after that scope ends.
    CTestGame  game;
    ScopedGame installed(game);
    game.m_FrameTime = 0.025f;
    EXPECT_EQ(CPostEffectOrderedRenderClient::Time(), 0.025f);
}

TEST_F(ActiveEngine, PostEffectCopyWindowIsTheViewportOverTheRenderTarget)
{
    struct Case
    {
        int   l, t, r, b;
        float ul, vt, ur, vb, width, height;
    };
    // Edges are divided by the 640 x 448 target, 320 / 640 = 0.5; a viewport one pixel too wide
    // gives 641 / 640, not clamped to 1.
    const Case cases[] = {
        {0, 0, 640, 448, 0.0f, 0.0f, 1.0f, 1.0f, 640, 448},
        {320, 224, 640, 448, 0.5f, 0.5f, 1.0f, 1.0f, 320, 224},
        {0, 0, 641, 448, 0.0f, 0.0f, 641.0f / 640.0f, 1.0f, 641, 448},
    };
    for (const Case& c : cases)
    {
        view v;
        v.SetViewport(c.l, c.t, c.r, c.b);
        const Base::CScreenWindow w = Base::ScreenWindow(v);
        EXPECT_FLOAT_EQ(w.ul, c.ul);
        EXPECT_FLOAT_EQ(w.vt, c.vt);
        EXPECT_FLOAT_EQ(w.ur, c.ur);
        EXPECT_FLOAT_EQ(w.vb, c.vb);
        EXPECT_EQ(w.xl, float(c.l));
        EXPECT_EQ(w.yt, float(c.t));
        EXPECT_EQ(w.width, c.width);
        EXPECT_EQ(w.height, c.height);
    }
}

TEST(PostEffectColour, FractionsBecomeTruncatedBytes)
{
    // 0.7 x 255 is about 178.5 and gives 178, where rounding up would give 179; fractions outside
    // 0 to 1 are clamped to 0 or 255.
    const std::pair<float, int> cases[] = {{1.0f, 255}, {0.7f, 178}, {0.95f, 242}, {0.11f, 28},
                                           {0.0f, 0},   {2.0f, 255}, {-1.0f, 0}};
    for (auto [fraction, byte] : cases)
        EXPECT_EQ(CPostEffectOrderedRenderClient::ColourByte(fraction), byte) << fraction;
}
