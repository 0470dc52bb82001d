/*
 * Checks how a particle looks over its life: colour ramps, alpha fades, scale and texture
 * animation. Nothing is spawned here; a small rig wires one definition, one system and one
 * particle together, and each test sets the fields it needs and calls a single update method. Two
 * clocks are in use: colour, alpha and scale follow the particle's age, or a time passed in, while
 * animation follows the system time measured from the spawn time of 0. Animation also files the
 * particle in the system's render lists, so it has to be taken out again before the rig goes.
 */
#include "game/level/Level.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// A particle of its own definition in a system of its own, spawned at time 0.
struct LookRig
{
    LookRig()
    {
        system = std::make_unique<CParticleSystem>();
        system->m_RenderOrder.Resize(500);
        def.m_NumColors = CPartDef::COLORPICK_TWO;
        def.m_Lifespan  = 2.0f;
        p.m_pPartDef    = &def;
        p.m_pSystem     = system.get();
        p.m_Life        = 2.0f;
        p.m_Flags       = CParticle::PF_ALIVE;
        // Texture and frame 0 are real ones, so -1 stands for none yet and the first animation
        // update counts as a change.
        p.m_AnimTexture = -1;
        p.m_AnimFrame   = -1;
        p.m_SpawnTime   = 0.0f;
    }
    // The render list holds a pointer to the particle, a member of this rig, so it is unlinked
    // here, before any member is destroyed. The 0 is for particles filed by texture; a test with a
    // sorted particle must remove it itself, passing 1.
    ~LookRig()
    {
        if (p.m_Flags & CParticle::PF_IN_RENDER_LIST)
            system->m_RenderOrder.RemoveParticle(&p, 0);
    }
    CPartDef                         def{"look"};
    std::unique_ptr<CParticleSystem> system;
    CParticle                        p;
};

// The system time at which the particle, spawned at 0, has run for t.
void SetLookTime(LookRig& rig, float t) { rig.system->SetTime(t); }
} // namespace

TEST(ParticleColorRamp, OneChannelAlongTheRampsAndPulses)
{
    struct Case
    {
        const char* what;
        int         colors, pulse, ramp;
        bool        synch;
        float       ratio, rate, phase, t;
        int         expected;
    };
    // With a life of 4, a synchronised ramp stands at t / 4. For three colours m_Color2Ratio is
    // where the second is reached: at t = 2.5 the ramp is at 0.625, and (0.625 - 0.25) / 0.75 is
    // half of the second segment, so 200 toward 100 gives 150. Pulses use t times the rate plus
    // the phase instead: a ping-pong at rate 2 and t = 0.625 has run 1.25, which folds back to
    // 0.75 and gives 150, while a loop would keep the fraction 0.25.
    const Case cases[] = {
        {"two, synch: first colour at birth", CPartDef::COLORPICK_TWO, CPartDef::PULSE_NONE, CPartDef::RAMP_LINEAR,
         true, 0.0f, 1.0f, 0.0f, 0.0f, 0},
        {"two, synch: halfway through life", CPartDef::COLORPICK_TWO, CPartDef::PULSE_NONE, CPartDef::RAMP_LINEAR, true,
         0.0f, 1.0f, 0.0f, 2.0f, 100},
        {"two, synch: second colour at the end", CPartDef::COLORPICK_TWO, CPartDef::PULSE_NONE, CPartDef::RAMP_LINEAR,
         true, 0.0f, 1.0f, 0.0f, 4.0f, 200},
        {"two, unsynched: a fixed point for the whole life", CPartDef::COLORPICK_TWO, CPartDef::PULSE_NONE,
         CPartDef::RAMP_LINEAR, false, 0.0f, 1.0f, 0.25f, 3.0f, 50},
        {"three at a quarter: the second colour", CPartDef::COLORPICK_THREE, CPartDef::PULSE_NONE,
         CPartDef::RAMP_LINEAR, true, 0.25f, 1.0f, 0.0f, 1.0f, 200},
        {"three: halfway up the first segment", CPartDef::COLORPICK_THREE, CPartDef::PULSE_NONE, CPartDef::RAMP_LINEAR,
         true, 0.25f, 1.0f, 0.0f, 0.5f, 100},
        {"three: halfway along the second segment", CPartDef::COLORPICK_THREE, CPartDef::PULSE_NONE,
         CPartDef::RAMP_LINEAR, true, 0.25f, 1.0f, 0.0f, 2.5f, 150},
        {"ping-pong, 2 a second: forth", CPartDef::COLORPICK_TWO, CPartDef::PULSE_PINGPONG, CPartDef::RAMP_LINEAR, true,
         0.0f, 2.0f, 0.0f, 0.375f, 150},
        {"ping-pong: back", CPartDef::COLORPICK_TWO, CPartDef::PULSE_PINGPONG, CPartDef::RAMP_LINEAR, true, 0.0f, 2.0f,
         0.0f, 0.625f, 150},
        {"ping-pong: back at the start after a second", CPartDef::COLORPICK_TWO, CPartDef::PULSE_PINGPONG,
         CPartDef::RAMP_LINEAR, true, 0.0f, 2.0f, 0.0f, 1.125f, 50},
        {"loop: starts again each period", CPartDef::COLORPICK_TWO, CPartDef::PULSE_LOOP, CPartDef::RAMP_LINEAR, true,
         0.0f, 1.0f, 0.0f, 1.25f, 50},
        {"loop: the phase shifts the ramp", CPartDef::COLORPICK_TWO, CPartDef::PULSE_LOOP, CPartDef::RAMP_LINEAR, true,
         0.0f, 1.0f, 0.5f, 0.25f, 150},
        {"accelerating: slow at first", CPartDef::COLORPICK_TWO, CPartDef::PULSE_NONE, CPartDef::RAMP_ACCEL, true, 0.0f,
         1.0f, 0.0f, 2.0f, 58},
        {"decelerating: fast at first", CPartDef::COLORPICK_TWO, CPartDef::PULSE_NONE, CPartDef::RAMP_DECEL, true, 0.0f,
         1.0f, 0.0f, 2.0f, 141},
        {"accelerating second segment uses the sine", CPartDef::COLORPICK_THREE, CPartDef::PULSE_NONE,
         CPartDef::RAMP_ACCEL, true, 0.5f, 1.0f, 0.0f, 3.0f, 129},
    };
    // The curved ramps at their midpoint: accelerating gives 1 - cos(45 degrees) = 0.293, or 58 of
    // 200, and decelerating gives sin(45 degrees) = 0.707, or 141. Results are cut to whole
    // numbers, not rounded, as 58.58 shows. In an accelerating second segment the sine applies:
    // 200 - 0.707 * 100 is 129, where the cosine form would give 170.
    for (const Case& c : cases)
    {
        LookRig rig;
        rig.def.m_NumColors        = c.colors;
        rig.def.m_ColorPulseType   = c.pulse;
        rig.def.m_ColorPulseRamp   = c.ramp;
        rig.def.m_Color2Ratio      = c.ratio;
        rig.def.m_ColorPulsePerSec = c.rate;
        rig.def.SetFlag(CPartDef::PDF_COLOR_SYNCH, c.synch);
        rig.p.m_Life       = 4.0f;
        rig.p.m_PulsePhase = c.phase;
        // The three channel values are the first, second and third colours. The third matters only
        // in the three-colour cases.
        EXPECT_EQ(rig.p.AdvanceColorSingle(c.t, 0, 200, 100), c.expected) << c.what;
    }
}

TEST(ParticleColor, PicksHoldsAndRampsTheColour)
{
    LookRig rig;
    rig.def.m_Colors = {color(10, 20, 30, 255), color(210, 120, 30, 255), color(0, 0, 0, 255),
                        color(255, 255, 255, 255)};
    // None: white; one: the first colour, whatever the age.
    rig.def.m_NumColors = CPartDef::COLORPICK_NONE;
    rig.p.UpdateColor();
    EXPECT_TRUE(rig.p.m_Flags & CParticle::PF_COLOR_DONE);
    EXPECT_EQ(rig.p.m_Color.r, 255);
    EXPECT_EQ(rig.p.m_Color.b, 255);
    rig.def.m_NumColors = CPartDef::COLORPICK_ONE;
    rig.p.m_Age         = 1.0f;
    rig.p.UpdateColor();
    EXPECT_EQ(rig.p.m_Color.r, 10);
    EXPECT_EQ(rig.p.m_Color.g, 20);
    // Two, synchronised: per channel from the first colour toward the second.
    rig.def.m_NumColors = CPartDef::COLORPICK_TWO;
    rig.def.SetFlag(CPartDef::PDF_COLOR_SYNCH, true);
    rig.p.m_Age = 1.0f; // half of the 2-second life
    rig.p.UpdateColor();
    // Halfway from 10 to 210 is 110 and from 20 to 120 is 70. Blue is 30 in both colours and stays
    // there.
    EXPECT_EQ(rig.p.m_Color.r, 110);
    EXPECT_EQ(rig.p.m_Color.g, 70);
    EXPECT_EQ(rig.p.m_Color.b, 30);

    // Four: the two picks lie at one random point between their pairs.
    LookRig four;
    four.def.m_Colors    = rig.def.m_Colors;
    four.def.m_NumColors = CPartDef::COLORPICK_FOUR;
    four.def.SetFlag(CPartDef::PDF_COLOR_SYNCH, true);
    four.p.UpdateColor();
    // The first pick lies between colours one and two, whose red runs from 10 to 210, so its red
    // gives back the random point. The second pick must lie at the same point between black and
    // white. One step of red in the first pick is 1/200 of the way, or about 1.3 in the second,
    // hence the tolerance of 2.
    const float r = float(four.p.m_PickColorA[0] - 10) / 200.0f;
    EXPECT_NEAR(four.p.m_PickColorB[0], 255.0f * r, 2.0f);
    EXPECT_EQ(four.p.m_Color.r, four.p.m_PickColorA[0]); // at birth

    // Random hold: the colour drawn first stays after the first advance.
    LookRig hold;
    hold.def.m_Colors         = rig.def.m_Colors;
    hold.def.m_ColorPulseType = CPartDef::PULSE_RAND_HOLD;
    hold.p.UpdateColor();
    const color first = hold.p.m_Color;
    // The flag marks the first advance as done, which is what ends the drawing of colours. Phase
    // and age are then changed, so a colour worked out again would normally differ from the held
    // one.
    hold.p.m_Flags |= CParticle::PF_ADVANCED;
    hold.p.m_PulsePhase = 1.0f - hold.p.m_PulsePhase;
    hold.p.m_Age        = 1.5f;
    hold.p.UpdateColor();
    EXPECT_EQ(hold.p.m_Color, first);
}

TEST(ParticleAlpha, FadesInAndOutAndMarksTheFadedParticle)
{
    struct Case
    {
        const char* what;
        float       fadeIn, fadeOut, life, age;
        int         alpha;
        bool        faded;
    };
    // Alpha is 255 times the fade factors, cut to a whole number: half gives 127. With both fades
    // running at age 1.5 of 3, each factor is 1.5 / 2 = 0.75, and they multiply to 0.5625, or 143.
    // A life of 0 has no end to measure from, so its fade-out is skipped.
    const Case cases[] = {
        {"no fades", 0.0f, 0.0f, 3.0f, 1.0f, 255, false},
        {"halfway in", 1.0f, 0.0f, 3.0f, 0.5f, 127, false},
        {"past the fade-in", 1.0f, 0.0f, 3.0f, 1.5f, 255, false},
        {"halfway out", 0.0f, 1.0f, 3.0f, 2.5f, 127, false},
        {"in and out at once", 2.0f, 2.0f, 3.0f, 1.5f, 143, false},
        {"faded out at the end of life", 0.0f, 1.0f, 3.0f, 3.0f, 0, true},
        {"no fade-out without a life", 0.0f, 1.0f, 0.0f, 0.5f, 255, false},
    };
    for (const Case& c : cases)
    {
        LookRig rig;
        rig.def.m_FadeInTime  = c.fadeIn;
        rig.def.m_FadeOutTime = c.fadeOut;
        rig.p.m_Life          = c.life;
        rig.p.m_Age           = c.age;
        rig.p.UpdateAlpha();
        EXPECT_TRUE(rig.p.m_Flags & CParticle::PF_ALPHA_DONE) << c.what;
        EXPECT_EQ(rig.p.m_Color.a, c.alpha) << c.what;
        EXPECT_EQ((rig.p.m_Flags & CParticle::PF_FADED) != 0, c.faded) << c.what;
    }
}

// The system's frame rate sets where a fading particle counts as faded: a
// quarter-second frame marks one a fifth of the way from the end of its
// fade-out, a quick frame only at its end.
TEST(ParticleAlpha, FadedAtTheSystemsFadeThreshold)
{
    for (const float interval : {0.25f, 1.0f / 60.0f})
    {
        LookRig rig;
        rig.def.m_FadeOutTime = 1.0f;
        rig.p.m_Life          = 3.0f;
        // The fade factor is about 0.15, well above zero, so only the system's threshold can mark
        // this particle as faded.
        rig.p.m_Age           = 2.85f; // fading out, 0.15 left
        // Two settings of the time make a frame of the wanted length. UpdateFrameRateCulling must
        // follow them and come before UpdateAlpha, since it turns that length into the threshold
        // the fade is compared with.
        rig.system->SetTime(0.0f);
        rig.system->SetTime(interval);
        rig.system->UpdateFrameRateCulling();
        rig.p.UpdateAlpha();
        EXPECT_EQ((rig.p.m_Flags & CParticle::PF_FADED) != 0, interval > 0.2f) << interval;
    }
}

// A "CENTER_POINT_VISIBLE" particle asks the system whether its centre is
// seen: within range of the camera in an empty level it fades in from the
// moment it is first seen; beyond the range it stays hidden.
TEST(ParticleAlpha, CentrePointVisibilityFromTheSystem)
{
    for (const float distance : {10.0f, 100.0f})
    {
        LookRig rig;
        CLevel  level;
        rig.system->SetLevel(&level);
        rig.system->m_CameraMatrix.Identity();
        rig.def.m_Flags       = CPartDef::PDF_CENTER_POINT_VISIBLE;
        rig.def.m_FadeInTime  = 2.0f;
        rig.def.m_FadeOutTime = 1.0f;
        rig.p.m_Life          = 10.0f;
        rig.p.m_Matrix.Identity();
        rig.p.m_Matrix.SetTranslation(vector3(0.0f, 0.0f, distance));
        // Each frame of the particle's own test.
        rig.system->m_FrameCount = int((reinterpret_cast<uintptr_t>(&rig.p) / 32u) & 3u);
        // The frame count set above matches the particle's slot of 0 to 3, taken from its address,
        // because visibility is tested on one frame in four. At this first sighting the fade-in is
        // only starting, so alpha is 0 even though the age already equals the fade-in time.
        rig.p.m_Age              = 2.0f;
        EXPECT_FLOAT_EQ(rig.p.GetCenterPointVisibilityAlpha(), 0.0f) << distance;
        // Adding 4 lands on the same slot again, so the particle is tested on this frame too.
        rig.system->m_FrameCount += 4;
        rig.p.m_Age = 3.0f;
        // One second since the first sighting, over a fade-in of 2, gives 0.5. Counted from birth
        // the fade would be complete at age 3. The 60 only tells the two test distances apart.
        EXPECT_FLOAT_EQ(rig.p.GetCenterPointVisibilityAlpha(), distance < 60.0f ? 0.5f : 0.0f) << distance;
        EXPECT_EQ((rig.p.m_Flags & CParticle::PF_CENTER_VISIBLE) != 0, distance < 60.0f) << distance;
    }
}

// Age 1 of a 2-second life is halfway. x goes from 2 toward 4 and reaches 3. A target of -1 means
// none, so y keeps its 2. Other negative targets are real ones: z goes from 1 toward -3, reaches
// -1 and is held at 0.
TEST(ParticleScale, TextureScaleTowardTheScaleTarget)
{
    LookRig rig;
    rig.def.m_TextureScale = vector3(2.0f, 2.0f, 1.0f);
    rig.def.m_ScaleTo      = vector3(4.0f, -1.0f, -3.0f); // y is not given; z shrinks through 0
    rig.p.m_Age            = 1.0f;
    rig.p.m_ScaleRandom    = vector3(5.0f, 5.0f, 5.0f); // takes no part
    rig.p.UpdateScale();
    EXPECT_FLOAT_EQ(rig.p.m_Scale.x, 3.0f);
    EXPECT_FLOAT_EQ(rig.p.m_Scale.y, 2.0f);
    EXPECT_FLOAT_EQ(rig.p.m_Scale.z, 0.0f); // -1 becomes 0
}

namespace
{
// The frames a synchronised 4-frame animation at 4 frames a second shows at
// the quarter seconds 0, 0.25, ... of unscaled time.
std::vector<int> Frames(int playback, float fps, int firstFrame, int steps, bool* killed = nullptr)
{
    LookRig rig;
    rig.def.m_AnimFrameCount   = 4;
    rig.def.m_FirstFrame       = firstFrame;
    rig.def.m_TextureFrameRate = fps;
    rig.def.m_TexturePlayback  = playback;
    rig.def.SetFlag(CPartDef::PDF_TEXTURE_SYNCH, true);
    std::vector<int> out;
    for (int i = 0; i < steps; ++i)
    {
        // The extra 0.01 puts each sample just inside a frame, so rounding at a frame boundary
        // cannot change the result.
        SetLookTime(rig, 0.25f * float(i) + 0.01f);
        rig.p.UpdateAnimation();
        out.push_back(rig.p.m_AnimFrame);
    }
    // The rig starts the particle alive, so a dead one here was killed by the animation itself.
    if (killed)
        *killed = !rig.p.IsAlive();
    return out;
}
} // namespace

TEST(ParticleTextureAnimation, PlaybackModes)
{
    using V = std::vector<int>;
    EXPECT_EQ(Frames(CPartDef::LOOP, 4.0f, 0, 6), (V{0, 1, 2, 3, 0, 1}));
    // The end frames are not shown twice, so a ping-pong of four frames repeats after six steps.
    EXPECT_EQ(Frames(CPartDef::PINGPONG, 4.0f, 0, 8), (V{0, 1, 2, 3, 2, 1, 0, 1}));
    EXPECT_EQ(Frames(CPartDef::TOEND, 4.0f, 0, 6), (V{0, 1, 2, 3, 3, 3}));
    EXPECT_EQ(Frames(CPartDef::LOOP, -4.0f, 0, 5), (V{3, 2, 1, 0, 3})); // a negative rate runs backwards
    EXPECT_EQ(Frames(CPartDef::LOOP, 4.0f, 5, 3), (V{5, 6, 7}));        // counted from the first frame
    bool killed = false;
    // One pass of four frames at 4 a second takes a second. The fourth sample, at 0.76, is still
    // within it; the fifth, at 1.01, is past it, holds the last frame and kills the particle.
    EXPECT_EQ(Frames(CPartDef::ONCE, 4.0f, 0, 4, &killed), (V{0, 1, 2, 3}));
    EXPECT_FALSE(killed);
    EXPECT_EQ(Frames(CPartDef::ONCE, 4.0f, 0, 5, &killed), (V{0, 1, 2, 3, 3}));
    EXPECT_TRUE(killed); // at the first update after one second
}

TEST(ParticleTextureAnimation, OverTheLifeAndAtRandom)
{
    LookRig rig;
    rig.def.m_AnimFrameCount  = 8;
    rig.def.m_TexturePlayback = CPartDef::LIFE;
    rig.def.SetFlag(CPartDef::PDF_TEXTURE_SYNCH, true);
    rig.p.m_Life = 2.0f;
    SetLookTime(rig, 1.01f);
    rig.p.UpdateAnimation();
    // The rate comes from the life and not from the definition: 8 frames over 2 seconds is 4 a
    // second, and 1.01 seconds gives frame 4.
    EXPECT_FLOAT_EQ(rig.p.m_AnimFps, 4.0f);
    EXPECT_EQ(rig.p.m_AnimFrame, 4);
    // Far past the life the running frame would be 36. It is held at the last frame, 7, where
    // wrapping round would give 4.
    SetLookTime(rig, 9.0f);
    rig.p.UpdateAnimation();
    EXPECT_EQ(rig.p.m_AnimFrame, 7);

    // Random: a new frame only when the running frame number moves on.
    LookRig rand;
    rand.def.m_AnimFrameCount   = 4;
    rand.def.m_TextureFrameRate = 1.0f;
    rand.def.m_TexturePlayback  = CPartDef::RAND;
    rand.def.SetFlag(CPartDef::PDF_TEXTURE_SYNCH, true);
    // At one frame a second the running number is 0 at 0.1 and 0.9 and becomes 1 at 1.1, so only
    // the first and last of these updates draw a frame.
    SetLookTime(rand, 0.1f);
    rand.p.UpdateAnimation();
    EXPECT_EQ(rand.p.m_RandFrameLast, 0);
    const int first = rand.p.m_AnimFrame;
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 4);
    rand.p.m_AnimFrame = 99; // would be overwritten by a new draw
    SetLookTime(rand, 0.9f);
    rand.p.UpdateAnimation();
    EXPECT_EQ(rand.p.m_AnimFrame, 99);
    SetLookTime(rand, 1.1f);
    rand.p.UpdateAnimation();
    EXPECT_EQ(rand.p.m_RandFrameLast, 1);
    EXPECT_LT(rand.p.m_AnimFrame, 4);
}

TEST(ParticleTextureAnimation, ANewTextureMovesTheParticleToItsList)
{
    // 16 frames a texture: frames 0 to 15 are the first texture, 16 to 31 the second.
    LookRig rig;
    rig.def.m_AnimFrameCount    = 32;
    rig.def.m_FramesPerRow      = 4;
    rig.def.m_FirstTextureIndex = 7;
    rig.def.m_TextureFrameRate  = 1.0f;
    rig.def.SetFlag(CPartDef::PDF_TEXTURE_SYNCH, true);
    CParticleRenderOrderManager& order = rig.system->m_RenderOrder;
    SetLookTime(rig, 15.5f);
    rig.p.UpdateAnimation();
    EXPECT_EQ(rig.p.m_AnimFrame, 15);
    EXPECT_EQ(rig.p.m_AnimTexture, 0);
    // The list index is the definition's first texture plus the particle's own: 7 + 0 here and 7 +
    // 1 after frame 16. The old list must be empty after the move, or the particle would be linked
    // twice.
    EXPECT_EQ(order.m_pLists[7].m_pHead, &rig.p);
    SetLookTime(rig, 16.5f);
    rig.p.UpdateAnimation();
    EXPECT_EQ(rig.p.m_AnimTexture, 1);
    EXPECT_EQ(order.m_pLists[7].m_pHead, nullptr);
    EXPECT_EQ(order.m_pLists[8].m_pHead, &rig.p);
    EXPECT_TRUE(rig.p.m_Flags & CParticle::PF_IN_RENDER_LIST);

    // A sorted particle keeps its place in the back-to-front list.
    LookRig sorted;
    sorted.def.m_AnimFrameCount   = 32;
    sorted.def.m_FramesPerRow     = 4;
    sorted.def.m_TextureFrameRate = 1.0f;
    sorted.def.SetFlag(CPartDef::PDF_TEXTURE_SYNCH | CPartDef::PDF_SORTED_RENDER, true);
    SetLookTime(sorted, 0.5f);
    sorted.p.UpdateAnimation();
    SParticleSortNode* node = sorted.p.m_pSortNode;
    ASSERT_NE(node, nullptr);
    SetLookTime(sorted, 16.5f);
    sorted.p.UpdateAnimation();
    EXPECT_EQ(sorted.p.m_AnimTexture, 1);
    // Sorted particles are not filed by texture, so the same node must survive the change of
    // texture.
    EXPECT_EQ(sorted.p.m_pSortNode, node);
    // Removed by hand with 1 for the sorted list, because the rig's destructor only handles the
    // lists by texture.
    sorted.system->m_RenderOrder.RemoveParticle(&sorted.p, 1);
}
