#include "base/x_memory.h"
#include "base/x_random.h"
#include "engine/gfx/display_list.h"
#include "lib/ImageWriter.h"
#include "lib/MaterialWriter.h"
#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/EmitSimple.h"
#include "particles/PartDef.h"
#include "particles/PartRend.h"
#include "particles/ParticleSystem.h"
#include "particles/RenderSimple.h"
#include "particles/emit/EmitDef.h"
#include "support/ParticlePool.h"
#include "support/PrintCapture.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// A system with one simple emitter whose timed emission never starts: the
// tests emit by hand at chosen times and step the clock.
struct SimpleRig
{
    explicit SimpleRig(int capacity = 60)
    {
        x_srand(4321);
        m_System.Initialize(&m_Effects, nullptr, nullptr, nullptr, nullptr, 60.0f, capacity);
        m_Pool.Bind(&m_System);
        m_Flake             = new CPartDef("flake");
        m_Flake->m_Flags    = CPartDef::PDF_SIMPLE_PARTICLE;
        m_Flake->m_Lifespan = 10.0f;
        m_Effects.AddPartDef(m_Flake);
        m_Effects.AddSimpleEffect("flake_simpleadd", m_Flake, nullptr, nullptr, nullptr, nullptr, nullptr);
        m_Body             = new CPartDef("snow_body");
        m_Body->m_Lifespan = -1.0f; // lasts
        m_Effects.AddPartDef(m_Body);
        m_Def.Default();
        m_Def.CHANCE_TO_EMIT = 0.0f;
        m_Def.DELAY_FIRST    = 1.0e6f;
        m_Def.SetEmitName("flake.parx");
    }
    ~SimpleRig() { m_System.KillAll(); }

    CEmitSimple* Spawn()
    {
        m_Def.m_NameHash = "snow";
        m_Effects.AddEmitDef(m_Def);
        CEffectItem item;
        item.m_pPartDef = m_Body;
        item.m_pEmitDef = m_Effects.FindEmitDef(CStringHash("snow"));
        CEffect effect;
        effect.m_NameHash = "snow_fx";
        effect.AddEffectItem(item);
        m_Effects.AddEffect(effect);
        matrix4 at;
        at.Identity();
        CParticle* p = m_Effects.FindEffect(CStringHash("snow_fx"))->Spawn(&m_System, 0.0f, 0, at, nullptr, 0, nullptr);
        EXPECT_TRUE(p && (p->m_Flags & CParticle::PF_SIMPLE_EMITTER));
        m_Emitter = static_cast<CEmitSimple*>(p);
        return m_Emitter;
    }
    CSimpleParticle* Emit(float t)
    {
        matrix4 m;
        m.Identity();
        const int before = m_Emitter->m_LivingCount;
        m_Emitter->EmitOne(t, 0, m);
        return m_Emitter->m_LivingCount > before ? Newest() : nullptr;
    }
    // The record the last emission took: the first live record of the first
    // pack found last in slot order is not tracked, so tests with one
    // particle read the only live one.
    CSimpleParticle* Newest()
    {
        for (auto* pack = m_Emitter->m_pFirstPack; pack; pack = pack->m_pNext)
            for (CSimpleParticle& p : pack->m_Records)
                if (p.IsAlive())
                    return &p;
        return nullptr;
    }
    void Step(float dt)
    {
        m_Now += dt;
        m_System.SetTime(m_Now);
        m_System.Advance();
    }
    int LiveRecords() const
    {
        int n = 0;
        for (auto* pack = m_Emitter->m_pFirstPack; pack; pack = pack->m_pNext)
            for (const CSimpleParticle& p : pack->m_Records)
                n += p.IsAlive();
        return n;
    }

    CEffectSys       m_Effects;
    TestParticlePool m_Pool;
    CParticleSystem  m_System;
    CPartDef*        m_Flake   = nullptr;
    CPartDef*        m_Body    = nullptr;
    CEmitSimple*     m_Emitter = nullptr;
    CEmitDef         m_Def;
    float            m_Now = 0.0f;
};
} // namespace

TEST(SimpleEmitter, MadeForAOneItemSimpleEffect)
{
    SimpleRig rig;
    EXPECT_NE(rig.Spawn(), nullptr);
    SimpleRig plain;
    plain.m_Flake->m_Flags = 0;
    plain.m_Def.m_NameHash = "snow";
    plain.m_Effects.AddEmitDef(plain.m_Def);
    CEffectItem item;
    item.m_pPartDef = plain.m_Body;
    item.m_pEmitDef = plain.m_Effects.FindEmitDef(CStringHash("snow"));
    CEffect effect;
    effect.m_NameHash = "plain_fx";
    effect.AddEffectItem(item);
    plain.m_Effects.AddEffect(effect);
    matrix4 at;
    at.Identity();
    CParticle* p =
        plain.m_Effects.FindEffect(CStringHash("plain_fx"))->Spawn(&plain.m_System, 0.0f, 0, at, nullptr, 0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->m_Flags & CParticle::PF_SIMPLE_EMITTER);
}

// The seventh emission takes a second pack; the first is freed at the next
// advance after its six die; every count follows.
TEST(SimpleEmitter, PacksOfSix)
{
    SimpleRig rig;
    rig.m_Flake->m_Lifespan   = 1.0f;
    CEmitSimple* e            = rig.Spawn();
    const int    takenAtStart = rig.m_System.m_pMemory->m_ParticleCount;
    for (int i = 0; i < 6; ++i)
        rig.Emit(0.0f);
    EXPECT_EQ(e->m_PackCount, 1);
    rig.Step(0.5f);
    rig.Emit(0.5f);
    EXPECT_EQ(e->m_PackCount, 2);
    EXPECT_EQ(e->m_LivingCount, 7);
    EXPECT_EQ(rig.m_System.m_SimpleParticleCount, 7);
    EXPECT_EQ(rig.m_Flake->m_LiveCount, 7);
    EXPECT_EQ(e->GetEmittedCount(), 7);
    EXPECT_EQ(rig.m_System.m_pMemory->m_ParticleCount, takenAtStart + 2);
    rig.Step(0.7f); // t = 1.2: the first six are past their life span
    EXPECT_EQ(e->m_PackCount, 1);
    EXPECT_EQ(e->m_LivingCount, 1);
    EXPECT_EQ(rig.m_System.m_SimpleParticleCount, 1);
    EXPECT_EQ(rig.m_Flake->m_LiveCount, 1);
    EXPECT_EQ(rig.m_System.m_pMemory->m_ParticleCount, takenAtStart + 1);

    // The statistics count the emitter for its own definitions and the
    // system (its age is 1.2), and live records for the emitted definition.
    rig.m_Flake->ClearDebugProfileVariables();
    rig.m_Body->ClearDebugProfileVariables();
    e->DePro_UpdateDebugAndProfileInfo();
    EXPECT_EQ(rig.m_Flake->m_ProfileCount, 1);
    EXPECT_EQ(rig.m_Body->m_ProfileCount, 1);
    EXPECT_FLOAT_EQ(rig.m_Body->m_OldestParticleAge, 1.2f);
    EXPECT_EQ(e->m_pEmitDef->m_DebugEmitterCount, 1);
    EXPECT_EQ(rig.m_System.m_DebugEmitterCount, 1);
    EXPECT_EQ(rig.m_System.m_DebugBigNormalCount, 0);
    int particles = 0, emitters = 0, withDef = 0, simple = 0;
    e->DePro_CountParticles(particles, emitters, withDef, simple);
    EXPECT_EQ(particles, 1);
    EXPECT_EQ(simple, 1);

    // Killing the whole system frees every pack and count.
    rig.m_System.KillAll();
    EXPECT_EQ(rig.m_System.m_SimpleParticleCount, 0);
    EXPECT_EQ(rig.m_Flake->m_LiveCount, 0);
    EXPECT_EQ(rig.m_System.m_pMemory->m_ParticleCount, 0);
    EXPECT_EQ(rig.m_System.m_pMemory->m_SimpleEmitterCount, 0);
}

// A negative life span lasts until the emitter dies with DIE_WITH_PARENT,
// or for ever without it.
TEST(SimpleEmitter, EndlessLifeAndParentDeath)
{
    for (bool dieWithParent : {true, false})
    {
        SCOPED_TRACE(dieWithParent);
        SimpleRig rig;
        rig.m_Flake->m_Lifespan = -1.0f;
        if (dieWithParent)
            rig.m_Flake->m_Flags |= CPartDef::PDF_DIE_WITH_PARENT;
        CEmitSimple* e = rig.Spawn();
        rig.Emit(0.0f);
        for (int i = 0; i < 50; ++i)
            rig.Step(1.0f);
        EXPECT_EQ(rig.LiveRecords(), 1);
        e->Kill();
        rig.Step(0.1f);
        EXPECT_EQ(rig.LiveRecords(), dieWithParent ? 0 : 1);
        EXPECT_EQ(rig.m_System.m_SimpleParticleCount, dieWithParent ? 0 : 1);
    }
}

// Fixed steps against hand-computed motion, size, alpha and rotation.
TEST(SimpleEmitter, MotionSizeAndFadeOverFixedSteps)
{
    SimpleRig rig;
    CPartDef& d         = *rig.m_Flake;
    d.m_Velocity        = vector3(1.0f, 10.0f, 0.0f);
    d.m_GravityRatio    = 1.0f;
    d.m_Mass            = 2.0f;
    d.m_Lifespan        = 1.0f;
    d.m_TextureScale    = vector3(2.0f, 2.0f, 2.0f);
    d.m_ScaleTo         = vector3(0.0f, 0.0f, 0.0f);
    d.m_FadeInTime      = 0.5f;
    d.m_FadeOutTime     = 0.5f;
    d.m_RotationalVel.z = 1.0f;
    CEmitSimple* e      = rig.Spawn();
    EXPECT_FLOAT_EQ(e->m_Gravity, -19.62f);
    CSimpleParticle* p = rig.Emit(0.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_Color.a, 255);
    const float g = -19.62f;
    float       y = 0, vy = 10;
    struct Want
    {
        float size;
        u8    alpha;
    };
    // Size 2 shrinking linearly to 0 at the end of life; alpha fading in
    // over the first half and out over the second.
    const Want wants[] = {{1.5f, 127}, {1.0f, 255}, {0.5f, 127}, {0.0f, 0}};
    for (int i = 0; i < 4; ++i)
    {
        rig.Step(0.25f);
        y += 0.25f * vy + 0.5f * g * 0.0625f;
        vy += g * 0.25f;
        SCOPED_TRACE(i);
        EXPECT_NEAR(p->m_Position.y, y, 1e-4f);
        EXPECT_NEAR(p->m_Position.x, 0.25f * (float)(i + 1), 1e-5f);
        EXPECT_NEAR(p->m_Velocity.y, vy, 1e-4f);
        EXPECT_NEAR(p->m_Scale.z, wants[i].size, 1e-5f);
        EXPECT_EQ(p->m_Color.a, wants[i].alpha);
        EXPECT_NEAR(p->m_RotationZ, 0.25f * (float)(i + 1), 1e-5f);
    }
    rig.Step(0.25f);
    EXPECT_EQ(rig.LiveRecords(), 0);

    // The level's gravity with USE_LEVEL_GRAVITY.
    SimpleRig level;
    level.m_Flake->m_Flags |= CPartDef::PDF_USE_LEVEL_GRAVITY;
    level.m_Flake->m_GravityRatio = 0.5f;
    level.m_System.m_Gravity      = -4.0f;
    EXPECT_FLOAT_EQ(level.Spawn()->m_Gravity, -2.0f);
}

// Frames at one frame per update (rate 8, steps of 1/8 s, synchronised
// start) by playback mode.
TEST(SimpleEmitter, TexturePlayback)
{
    struct Case
    {
        const char*      what;
        int              mode;
        float            rate;
        int              first;
        std::vector<int> frames; // at set-up, then after each update; -1 dead
    };
    const Case cases[] = {
        {"loop", CPartDef::LOOP, 8, 0, {0, 1, 2, 3, 0, 1}},
        {"loop backwards starts at the end", CPartDef::LOOP, -8, 0, {3, 2, 1, 0, 3}},
        {"loop from frame 4", CPartDef::LOOP, 8, 4, {4, 5, 6, 7, 4}},
        {"once dies past its last frame", CPartDef::ONCE, 8, 0, {0, 1, 2, 3, -1}},
        {"to the end holds the last", CPartDef::TOEND, 8, 0, {0, 1, 2, 3, 3, 3}},
        {"life holds the last", CPartDef::LIFE, 8, 0, {0, 1, 2, 3, 3}},
        {"ping-pong reflects at both ends", CPartDef::PINGPONG, 8, 0, {0, 1, 2, 3, 2, 1, 0, 1, 2}},
        {"ping-pong two frames a step", CPartDef::PINGPONG, 16, 0, {0, 2, 2, 0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SimpleRig rig;
        CPartDef& d = *rig.m_Flake;
        d.m_Flags |= CPartDef::PDF_TEXTURE_SYNCH;
        d.m_AnimFrameCount   = 4;
        d.m_FirstFrame       = c.first;
        d.m_TextureFrameRate = c.rate;
        d.m_TexturePlayback  = c.mode;
        d.SetFramesPerTexture(16);
        rig.Spawn();
        CSimpleParticle* p = rig.Emit(0.0f);
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            if (i > 0)
                rig.Step(0.125f);
            SCOPED_TRACE(i);
            if (c.frames[i] < 0)
                EXPECT_FALSE(p->IsAlive());
            else
                EXPECT_EQ(p->m_AnimFrame, c.frames[i]);
        }
    }
}

// Negative rates in modes that cannot run backwards warn on every update
// and keep the frame; a one-cell atlas does not animate.
TEST(SimpleEmitter, BackwardsPlaybackWarnings)
{
    struct Case
    {
        int         mode;
        const char* warning;
    };
    const Case cases[] = {
        {CPartDef::ONCE, "PLAY_ONCE animation mode cannot handle negative texture frame rate."},
        {CPartDef::TOEND_RAND,
         "Particle: PLAY_LIFE & PLAY_TOEND animation modes cannot handle negative texture frame rate"},
        {CPartDef::LIFE, "Particle: PLAY_LIFE & PLAY_TOEND animation modes cannot handle negative texture frame rate"},
    };
    for (const Case& c : cases)
    {
        SimpleRig rig;
        CPartDef& d = *rig.m_Flake;
        d.m_Flags |= CPartDef::PDF_TEXTURE_SYNCH;
        d.m_AnimFrameCount   = 4;
        d.m_TextureFrameRate = -8.0f;
        d.m_TexturePlayback  = c.mode;
        d.SetFramesPerTexture(4);
        rig.Spawn();
        CSimpleParticle* p     = rig.Emit(0.0f);
        const int        frame = p->m_AnimFrame;
        PrintCapture     printed;
        for (int i = 0; i < 3; ++i)
            rig.Step(0.125f);
        EXPECT_EQ(printed.Count(c.warning), 3) << c.mode;
        EXPECT_EQ(p->m_AnimFrame, frame);
    }
    SimpleRig single;
    single.m_Flake->m_AnimFrameCount   = 4;
    single.m_Flake->m_TextureFrameRate = 8.0f;
    single.m_Flake->m_Flags |= CPartDef::PDF_TEXTURE_SYNCH;
    single.Spawn();
    CSimpleParticle* p = single.Emit(0.0f);
    single.Step(0.5f);
    EXPECT_EQ(p->m_AnimFrame, 0);
}

// Set-up draws in a fixed order: size, velocity z, y, x, rotation, rotation
// speed, frame; RAND frames do not add FIRST_FRAME.
TEST(SimpleEmitter, SetUpDrawOrder)
{
    SimpleRig rig;
    CPartDef& d             = *rig.m_Flake;
    d.m_TextureScale        = vector3(1, 1, 1);
    d.m_TextureRandScale    = vector3(0, 0, 0.5f);
    d.m_RandVelocity        = vector3(1, 2, 3);
    d.m_RandInitRotation.z  = 0.25f;
    d.m_RandRotationalVel.z = 0.75f;
    d.m_AnimFrameCount      = 8;
    d.m_FirstFrame          = 8;
    d.m_TexturePlayback     = CPartDef::LOOP_RAND;
    rig.Spawn();
    x_srand(555);
    const float size  = 1 + x_frand(-0.5f, 0.5f);
    const float vz    = x_frand(-3, 3);
    const float vy    = x_frand(-2, 2);
    const float vx    = x_frand(-1, 1);
    const float rot   = x_frand(-0.25f, 0.25f);
    const float spin  = x_frand(-0.75f, 0.75f);
    const float accum = (float)x_rand() / 2147483648.0f;
    const int   frame = x_irand(8, 15);
    x_srand(555);
    CSimpleParticle* p = rig.Emit(0.0f);
    EXPECT_FLOAT_EQ(p->m_Scale.z, size);
    EXPECT_FLOAT_EQ(p->m_Velocity.x, vx);
    EXPECT_FLOAT_EQ(p->m_Velocity.y, vy);
    EXPECT_FLOAT_EQ(p->m_Velocity.z, vz);
    EXPECT_FLOAT_EQ(p->m_RotationZ, rot);
    EXPECT_FLOAT_EQ(p->m_RotVelocityZ, spin);
    EXPECT_FLOAT_EQ(p->m_AnimStartFrame, accum);
    EXPECT_EQ(p->m_AnimFrame, frame);

    // RAND picks among 0 .. count - 1 whatever the first frame.
    d.m_TexturePlayback = CPartDef::RAND;
    d.SetFramesPerTexture(16);
    d.m_TextureFrameRate = 8.0f;
    d.m_Flags |= CPartDef::PDF_TEXTURE_SYNCH;
    CSimpleParticle* r = rig.Emit(rig.m_Now);
    for (int i = 0; i < 10; ++i)
    {
        rig.Step(0.125f);
        EXPECT_TRUE(r->m_AnimFrame >= 0 && r->m_AnimFrame < 8) << r->m_AnimFrame;
    }
}

// The velocity turns with the emitter's world orientation; a pitch of a
// quarter turn takes the 0.0001 branch.
TEST(SimpleEmitter, VelocityFollowsTheEmittersOrientation)
{
    struct Case
    {
        radian3 orientation;
        vector3 want;
    };
    const Case cases[] = {
        {radian3(0, 0, 0), vector3(0, 0, 1)},
        {radian3(0, 1.5707963f, 0), vector3(1, 0, 0)},
        {radian3(1.5707963f, 0, 0), vector3(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        SimpleRig rig;
        rig.m_Flake->m_Velocity = vector3(0, 0, 1);
        CEmitSimple* e          = rig.Spawn();
        e->m_Matrix             = matrix4(c.orientation);
        CSimpleParticle* p      = rig.Emit(0.0f);
        const vector3    want   = matrix4(c.orientation).TransformDirection(vector3(0, 0, 1));
        // The library's arc sine is coarse near a quarter turn.
        EXPECT_NEAR(p->m_Velocity.x, want.x, 0.02f);
        EXPECT_NEAR(p->m_Velocity.y, want.y, 0.02f);
        EXPECT_NEAR(p->m_Velocity.z, want.z, 0.02f);
    }
}

// FACE_AWAY_FROM_PARENT turns the velocity's z axis from the emitter to the
// particle instead of following the emitter's orientation; a particle on the
// emitter keeps its velocity as it is.
TEST(SimpleEmitter, VelocityFacesAwayFromTheEmitter)
{
    struct Case
    {
        radian3 orientation;
        bool    placed;
        vector3 local; // the emission's placement in the emitter's frame
        vector3 want;
    };
    const Case cases[] = {
        {radian3(0, 0, 0), true, vector3(3, 0, 0), vector3(2, 0, 0)},
        {radian3(0, 0, 0), true, vector3(0, -4, 0), vector3(0, -2, 0)},
        {radian3(0, 0, 0), true, vector3(0, 0, -1), vector3(0, 0, -2)},
        // The placement turns with the emitter; the velocity then faces away.
        {radian3(0, 1.5707963f, 0), true, vector3(0, 0, 5), vector3(2, 0, 0)},
        // On the emitter there is no direction: the velocity stays unturned,
        // not turned by the emitter's quarter turn.
        {radian3(0, 1.5707963f, 0), false, vector3(0, 0, 0), vector3(0, 0, 2)},
    };
    for (const Case& c : cases)
    {
        SimpleRig rig;
        rig.m_Flake->m_Flags |= CPartDef::PDF_FACE_AWAY_FROM_PARENT;
        rig.m_Flake->m_Velocity = vector3(0, 0, 2);
        CEmitSimple* e          = rig.Spawn();
        e->m_Matrix             = matrix4(c.orientation);
        matrix4 m;
        m.Identity();
        m.SetTranslation(c.local);
        e->EmitOne(0.0f, c.placed ? 1 : 0, m);
        CSimpleParticle* p = rig.Newest();
        ASSERT_NE(p, nullptr);
        // The facing turn goes through the base library's sine and cosine.
        EXPECT_NEAR(p->m_Velocity.x, c.want.x, 1e-3f);
        EXPECT_NEAR(p->m_Velocity.y, c.want.y, 1e-3f);
        EXPECT_NEAR(p->m_Velocity.z, c.want.z, 1e-3f);
    }
}

// A pack that cannot be had at first is had after a priority kill takes a
// pack of a less important emitter.
TEST(SimpleEmitter, PackAfterAPriorityKill)
{
    SimpleRig rig(40);
    rig.m_Flake->m_Priority = 2;
    CEmitSimple* e          = rig.Spawn();
    CPartDef     low("low");
    low.m_Flags    = CPartDef::PDF_SIMPLE_PARTICLE;
    low.m_Priority = 4;
    low.m_Lifespan = 10.0f;
    CEffect     lowFx;
    CEffectItem lowItem;
    lowItem.m_pPartDef = &low;
    lowFx.AddEffectItem(lowItem);
    CEmitDef lowDef;
    lowDef.Default();
    lowDef.m_pEmitEffect = &lowFx;
    CEmitSimple other;
    other.m_pEmitDef = &lowDef;
    other.m_pSystem  = &rig.m_System;
    other.m_Flags |= CParticle::PF_ALIVE;
    matrix4 m;
    m.Identity();
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(other.EmitOne(0.0f, 0, m));
    ASSERT_EQ(other.m_PackCount, 2);
    // The priority search walks the priority lists, passing over roots.
    other.m_pParent = e;
    rig.m_System.AddToPriorityList(&other);
    std::vector<void*> taken;
    while (void* slot = rig.m_System.m_pMemory->NewParticleSlot())
        taken.push_back(slot);

    CSimpleParticle* p = rig.Emit(0.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsAlive());
    EXPECT_EQ(e->m_PackCount, 1);
    EXPECT_EQ(other.m_PackCount, 1);
    EXPECT_EQ(rig.m_System.m_SimpleParticleCount, 1 + other.m_LivingCount);

    // Without anything less important to kill the emission is dropped.
    rig.m_Flake->m_Priority = 4;
    for (int i = 0; i < 5; ++i)
        rig.Emit(0.0f); // fills the pack
    EXPECT_EQ(rig.Emit(0.0f), nullptr);
    EXPECT_EQ(e->m_LivingCount, 6);

    for (void* slot : taken)
        rig.m_System.m_pMemory->DeleteParticleSlot(slot);
    rig.m_System.RemoveListOne(&other);
    other.m_pParent = nullptr;
}

TEST(SimpleEmitter, KillForPriorityModes)
{
    SimpleRig    rig;
    CEmitSimple* e = rig.Spawn();
    EXPECT_EQ(e->KillForPriority(0), 0); // no packs
    for (int i = 0; i < 9; ++i)
        rig.Emit(0.0f);
    EXPECT_EQ(e->KillForPriority(0), 1);
    EXPECT_EQ(e->m_LivingCount, 8);
    EXPECT_EQ(rig.LiveRecords(), 8);
    EXPECT_EQ(rig.m_System.m_SimpleParticleCount, 8);
    EXPECT_EQ(e->KillForPriority(1), 0); // a whole pack goes
    EXPECT_EQ(e->m_PackCount, 1);
    EXPECT_EQ(rig.LiveRecords(), e->m_LivingCount);
    EXPECT_EQ(rig.m_System.m_SimpleParticleCount, e->m_LivingCount);
    EXPECT_EQ(rig.m_Flake->m_LiveCount, e->m_LivingCount);

    // Every record dead but the pack not yet freed: mode 0 kills nothing.
    while (e->m_LivingCount > 0)
        e->KillForPriority(0);
    EXPECT_EQ(e->m_PackCount, 1);
    EXPECT_EQ(e->KillForPriority(0), 0);
}

TEST(SimpleEmitter, ChanceAndPriorityGates)
{
    // The chance roll comes before the priority test: with no chance of
    // emitting, nothing is emitted and no priority draw is made.
    SimpleRig rig(10);
    rig.m_Def.CHANCE_TO_EMIT = 0.000001f;
    rig.m_Flake->m_Priority  = 4;
    CEmitSimple* e           = rig.Spawn();
    x_srand(9);
    EXPECT_EQ(rig.Emit(0.0f), nullptr);
    x_srand(9);
    x_frand(0.0f, 1.0f);
    const int next = x_rand();
    x_srand(9);
    rig.Emit(0.0f);
    EXPECT_EQ(x_rand(), next);

    // Past its decline range priority 4 is refused; priority 0 never is.
    rig.m_System.m_SimpleParticleCount = 20;
    EXPECT_EQ(rig.m_System.CheckPriorityBlockSpawning(4, 0, 1), 1);
    EXPECT_EQ(rig.m_System.CheckPriorityBlockSpawning(0, 0, 1), 0);
    rig.m_System.m_SimpleParticleCount = 0;
    EXPECT_EQ(rig.m_System.CheckPriorityBlockSpawning(4, 0, 1), 0);
    (void)e;
}

namespace
{
// One record drawn with the camera at the origin (view x to the left: the
// quad's u runs along -x, v along +y).
struct DrawnRig : SimpleRig
{
    DrawnRig()
    {
        x_MemoryInit();
        DList.Init(0x40000);
        matrix4 camera;
        camera.Identity();
        m_System.SetCamera(camera);
        Spawn();
        m_Record              = Emit(0.0f);
        m_Record->m_Position  = vector3(0, 0, 5);
        m_Record->m_Scale.z   = 1.0f;
        m_Record->m_RotationZ = 0.0f;
    }
    ~DrawnRig()
    {
        m_System.KillAll();
        DList.Kill();
        x_MemoryKill();
    }
    // Whether it drew, and the corners relative to the record.
    bool Draw(vector3 out[4])
    {
        const int before = RenderSimpleQuadCount();
        PartRend_Initialize(&m_System);
        m_Emitter->RenderSimples();
        PartRend_Deinitialize();
        if (RenderSimpleQuadCount() == before)
            return false;
        for (int i = 0; i < 4; ++i)
            out[i] = RenderSimpleLastQuad().corners[i] - m_Record->m_Position;
        return true;
    }
    CSimpleParticle* m_Record = nullptr;
};

void ExpectCorner(const vector3& got, float x, float y)
{
    EXPECT_NEAR(got.x, x, 1e-4f);
    EXPECT_NEAR(got.y, y, 1e-4f);
    EXPECT_NEAR(got.z, 0.0f, 1e-4f);
}
} // namespace

// The nine placements' ranges of u and v; corners low-low, high-low,
// high-high (the fourth completes the quad).
TEST(SimpleEmitterDraw, Placements)
{
    struct Case
    {
        int   placement;
        float u0, u1, v0, v1;
    };
    const Case cases[] = {
        {CPartDef::TOPLEFT, 0, 1, -1, 0},
        {CPartDef::TOPMID, -0.5f, 0.5f, -1, 0},
        {CPartDef::TOPRIGHT, -1, 0, -1, 0},
        {CPartDef::MIDLEFT, 0, 1, -0.5f, 0.5f},
        {CPartDef::CENTER, -0.5f, 0.5f, -0.5f, 0.5f},
        {CPartDef::MIDRIGHT, -1, 0, -0.5f, 0.5f},
        {CPartDef::BOTTOMLEFT, 0, 1, 0, 1},
        {CPartDef::BOTTOMMID, -0.5f, 0.5f, 0, 1},
        {CPartDef::BOTTOMRIGHT, -1, 0, 0, 1},
        {42, -0.5f, 0.5f, -0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.placement);
        DrawnRig rig;
        rig.m_Flake->m_TexturePlacement = c.placement;
        vector3 q[4];
        ASSERT_TRUE(rig.Draw(q));
        ExpectCorner(q[0], -c.u0, c.v0);
        ExpectCorner(q[1], -c.u1, c.v0);
        ExpectCorner(q[2], -c.u1, c.v1);
        ExpectCorner(q[3], -c.u0, c.v1);
    }
}

TEST(SimpleEmitterDraw, RotationCullingDistancesAndCells)
{
    {
        // A quarter turn takes (-0.5, -0.5) to (0.5, -0.5).
        DrawnRig rig;
        rig.m_Record->m_RotationZ = 1.5707963f;
        vector3 q[4];
        ASSERT_TRUE(rig.Draw(q));
        ExpectCorner(q[0], -0.5f, -0.5f);
        ExpectCorner(q[2], 0.5f, 0.5f);
    }
    {
        // Outside a plane by more than size x 1.4142 is skipped and not
        // counted; within that margin it is drawn.
        DrawnRig      rig;
        const vector4 plane(0, 0, 1, -6.5f);
        rig.m_System.SetCullingPlanes(&plane, 1);
        vector3 q[4];
        EXPECT_FALSE(rig.Draw(q));
        EXPECT_EQ(rig.m_System.m_SimpleRenderCount, 0);
        rig.m_Record->m_Position.z = 5.2f;
        EXPECT_TRUE(rig.Draw(q));
        EXPECT_EQ(rig.m_System.m_SimpleRenderCount, 1);
    }
    {
        // Squared visible distances; the size scaled between the distances.
        DrawnRig rig;
        vector3  q[4];
        rig.m_Flake->m_VisibleNear = 26.0f;
        EXPECT_FALSE(rig.Draw(q));
        rig.m_Flake->m_VisibleNear = 24.0f;
        rig.m_Flake->m_VisibleFar  = 24.5f;
        EXPECT_FALSE(rig.Draw(q));
        rig.m_Flake->m_VisibleFar    = 0.0f;
        rig.m_Flake->m_ScaleNear     = 1.0f;
        rig.m_Flake->m_ScaleFar      = 3.0f;
        rig.m_Flake->m_ScaleNearDist = 1.0f;
        rig.m_Flake->m_ScaleFarDist  = 9.0f; // 5 is halfway: twice the size
        ASSERT_TRUE(rig.Draw(q));
        ExpectCorner(q[0], 1.0f, -1.0f);
        rig.m_Record->m_Position.z = 20.0f; // capped at the far distance
        ASSERT_TRUE(rig.Draw(q));
        ExpectCorner(q[0], 1.5f, -1.5f);
    }
    {
        // The atlas cell is frame AND (g^2 - 1); one cell uses the whole
        // texture; the colour's alpha is the formula's.
        DrawnRig rig;
        vector3  q[4];
        rig.m_Flake->SetFramesPerTexture(16);
        rig.m_Record->m_AnimFrame = 21; // cell 5: (0.25, 0.25), size 0.25
        ASSERT_TRUE(rig.Draw(q));
        const SimpleQuadRecord& r = RenderSimpleLastQuad();
        EXPECT_FLOAT_EQ(r.uvs[0].x, 0.25f);
        EXPECT_FLOAT_EQ(r.uvs[0].y, 0.5f);
        EXPECT_FLOAT_EQ(r.uvs[2].x, 0.5f);
        EXPECT_FLOAT_EQ(r.uvs[2].y, 0.25f);
        rig.m_Flake->SetFramesPerTexture(1);
        ASSERT_TRUE(rig.Draw(q));
        EXPECT_FLOAT_EQ(RenderSimpleLastQuad().uvs[2].x, 1.0f);
        EXPECT_FLOAT_EQ(RenderSimpleLastQuad().uvs[0].y, 1.0f);
    }
    {
        SimpleRig half;
        half.m_Flake->m_FormulaA = "0.5";
        half.Spawn();
        EXPECT_FLOAT_EQ(half.m_Emitter->m_FormulaAlpha, 127.5f);
        EXPECT_EQ(half.Emit(0.0f)->m_Color.a, 127);
    }
}

// The sample's atlas source: N x N soft spots of the colour, clear between
// them, each cell's spot larger than the one before.
TEST(SpotAtlasPicture, SpotsGrowFromCellToCell)
{
    ImagePixels p;
    std::string error;
    ASSERT_TRUE(TOOLS_PictureFromText("spots 64 64 4 255 200 60 255", p, error)) << error;
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ((int)p.pixels.size(), 64 * 64);
    auto at = [&](int x, int y) { return p.pixels[(size_t)(y * 64 + x)]; };
    EXPECT_EQ(at(0, 0).a, 0);       // a cell's corner is clear
    EXPECT_GT(at(8, 8).a, 240);     // the first spot's centre is nearly solid
    EXPECT_EQ(at(8, 8).g, 200);     // in the colour
    EXPECT_EQ(at(8 + 3, 8).a, 0);   // the first spot is small
    EXPECT_GT(at(56 + 3, 56).a, 0); // the last is wide
    for (const char* bad : {"spots 4 4 8 255 255 255 255", "spots 64 64 0 1 1 1 1", "spots 64 64 4 1 1 1"})
        EXPECT_FALSE(TOOLS_PictureFromText(bad, p, error)) << bad;
}

// FADE_WITH_PARENT multiplies the fade-out by the emitter's own: an emitter
// living 2 s with a 1 s fade-out is at half at 1.5 s.
TEST(SimpleEmitter, FadeWithParent)
{
    SimpleRig rig;
    rig.m_Body->m_Lifespan    = 2.0f;
    rig.m_Body->m_FadeOutTime = 1.0f;
    rig.m_Flake->m_Flags |= CPartDef::PDF_FADE_WITH_PARENT;
    rig.m_Flake->m_FadeOutTime = 0.001f; // turns the fade on; the record's own stays 1
    CEmitSimple*     e         = rig.Spawn();
    CSimpleParticle* p         = rig.Emit(0.0f);
    for (int i = 0; i < 3; ++i)
        rig.Step(0.5f);
    EXPECT_NEAR(e->m_AlphaFadeOut, 0.5f, 1e-4f);
    EXPECT_EQ(p->m_Color.a, 127);
}

// At the system's capacity priority 4 emits without a kill; priority 3 asks
// for one and, with nothing less important, is refused.
TEST(SimpleEmitter, FullSystemByPriority)
{
    SimpleRig rig(30);
    rig.m_Flake->m_Priority = 4;
    CEmitSimple* e          = rig.Spawn();
    for (int i = 0; i < 30; ++i)
        rig.Emit(0.0f);
    EXPECT_EQ(e->m_LivingCount, 30);
    EXPECT_GE(rig.m_System.m_ParticleCount + rig.m_System.m_SimpleParticleCount, rig.m_System.m_MaxParticles);
    rig.m_Flake->m_Priority = 3;
    EXPECT_EQ(rig.Emit(0.0f), nullptr);
    EXPECT_EQ(e->m_LivingCount, 30);
}
