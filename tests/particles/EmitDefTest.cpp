/*
 * Tests emitter definitions: their defaults, the keyword and shape lookups, the naming of what
 * they emit, the offset matrix, and loading from plain and compiled text. The loader fills a
 * definition keyword by keyword, completes a missing camera distance, and registers it under the
 * name passed in by the caller. A definition that emits a particle also gets a one-item effect in
 * the registry, found through a second hash, so the particle must be registered before the load.
 * The loader tests run once per text form and expect the same fields from both.
 */
#include "particles/emit/EmitDef.h"

#include "ParticleTestSupport.h"
#include "particles/EffectSys.h"
#include "particles/PartDef.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// The shape text is inserted as it stands, so the caller supplies its own quotes. RANDOM_SPREAD is
// written as 0 because a fresh definition has that flag set; its absence after the load proves
// that a zero clears it.
std::string EmitterText(const char* shape)
{
    return std::string("*EMITDEF = \"fountain\"\n{\n") + "  *VERSION = 3\n  *SHAPE = " + shape +
           "\n"
           "  *SHAPE_ALIGN = 1\n  *RANDOM_SPREAD = 0\n  *TIME_RANDOM_EACH = 1\n  *EMIT_OFFSET_USE = 1\n"
           "  *EMIT_OUTSIDE_VIEW = 1\n  *MAX_PARTICLES = 40\n  *MAX_LIVING = 6\n  *MIN_DIST_TO_CAM = 4.0\n"
           "  *MAX_DIST_TO_CAM = 100.0\n  *DELAY_FIRST = 1.0\n  *TIME_EACH = 0.5\n  *TIME_EACH_RANDOM = 0.25\n"
           "  *CHANCE_TO_KILL = 0.125\n  *CHANCE_TO_EMIT = 0.75\n  *POINTS_ON_SHAPE = 12\n  *RANDOM_ANGLE = 0.5\n"
           "  *SHAPE_SIZE[4] = { 2.0, 1.0, 0.5, 0.0 }\n  *EMIT_OFFSET_SCALE[3] = { 2.0, 3.0, 4.0 }\n"
           "  *EMIT_OFFSET_ROTATE[3] = { 0.0, 0.0, 0.0 }\n  *EMIT_OFFSET_TRANSLATE[3] = { 1.0, 2.0, 3.0 }\n"
           "  *EMIT_EFFECT = \"$\\fx\\spray.eff\"\n}\n";
}
} // namespace

// Construction and Default() give different values, so neither can stand in for the other: a built
// definition has a chance of 1.0 and one point, while Default() sets both to 0.
TEST(EmitDef, ConstructedAndLoadedDefaultsDiffer)
{
    CEmitDef built;
    EXPECT_EQ(built.CHANCE_TO_EMIT, 1.0f);
    EXPECT_EQ(built.POINTS_ON_SHAPE, 1);
    EXPECT_EQ(built.MAX_DIST_TO_CAM, -1.0f);
    EXPECT_EQ(built.m_Flags, CEmitDef::FLAG_SHAPE_ALIGN | CEmitDef::FLAG_RANDOM_SPREAD);
    EXPECT_EQ(built.m_EmitNameHash.Value(), 0u);
    EXPECT_EQ(built.m_NameHash, CStringHash(""));

    CEmitDef loaded;
    // Two extra flags are set first to show that Default() replaces the whole flag word. If it
    // merely added its own bits, these two would still be there afterwards.
    loaded.m_Flags |= CEmitDef::FLAG_EMIT_OFFSET_USE | CEmitDef::FLAG_TIME_RANDOM_EACH;
    loaded.Default();
    EXPECT_EQ(loaded.CHANCE_TO_EMIT, 0.0f);
    EXPECT_EQ(loaded.POINTS_ON_SHAPE, 0);
    EXPECT_EQ(loaded.m_Flags, CEmitDef::FLAG_RANDOM_SPREAD | CEmitDef::FLAG_EMIT_PARTICLE);
    EXPECT_EQ(loaded.EMIT_OFFSET_SCALE, vector3(1.0f, 1.0f, 1.0f));
}

TEST(EmitDef, KeywordTableIsSortedAndCompleteWithFixedIds)
{
    // The rows are in plain character order, in which 'D' comes before '_', so EMITDEF precedes
    // EMIT_EFFECT. The ids do not follow that order. Compiled files store them, so a new keyword
    // needs a new id, and renumbering would change the meaning of existing files.
    const struct
    {
        const char* name;
        int         id;
    } expected[] = {{"CHANCE_TO_EMIT", 17},
                    {"CHANCE_TO_KILL", 16},
                    {"DELAY_FIRST", 7},
                    {"EMITDEF", 0},
                    {"EMIT_EFFECT", 19},
                    {"EMIT_OFFSET_ROTATE", 14},
                    {"EMIT_OFFSET_SCALE", 13},
                    {"EMIT_OFFSET_TRANSLATE", 15},
                    {"EMIT_OFFSET_USE", 12},
                    {"EMIT_OUTSIDE_VIEW", 24},
                    {"EMIT_PARTICLE", 18},
                    {"MAX_DIST_TO_CAM", 21},
                    {"MAX_LIVING", 22},
                    {"MAX_PARTICLES", 2},
                    {"MIN_DIST_TO_CAM", 20},
                    {"POINTS_ON_SHAPE", 23},
                    {"RANDOM_ANGLE", 11},
                    {"RANDOM_SPREAD", 5},
                    {"SHAPE", 3},
                    {"SHAPE_ALIGN", 4},
                    {"SHAPE_SIZE", 10},
                    {"TIME_EACH", 6},
                    {"TIME_EACH_RANDOM", 8},
                    {"TIME_RANDOM_EACH", 9},
                    {"VERSION", 1}};
    // A keyword added to the table without a row here stops the build, before the loop could leave
    // it unchecked.
    static_assert(sizeof(expected) / sizeof(expected[0]) == CEmitDef::TOKEN_COUNT);
    for (int i = 0; i < CEmitDef::TOKEN_COUNT; i++)
    {
        EXPECT_STREQ(CEmitDef::EmitDefTokens[i].name, expected[i].name);
        EXPECT_EQ(CEmitDef::EmitDefTokens[i].id, expected[i].id);
        EXPECT_EQ(CEmitDef::FindToken(expected[i].name), expected[i].id) << expected[i].name;
    }
    // SHAPES merely begins with a real keyword. A lookup that compared just the length of the
    // table entry would wrongly accept it.
    EXPECT_EQ(CEmitDef::FindToken("SHAPES"), -1);
    EXPECT_EQ(CEmitDef::FindToken(""), -1);
}

TEST(EmitDef, ShapeNamesAreExactAndCaseSensitive)
{
    // Wrong case, a trailing space, an empty name and null all give 0, the same id as POINT, so a
    // caller cannot tell a misspelt shape from a real point.
    const struct
    {
        const char* name;
        int         id;
    } cases[] = {{"POINT", 0},   {"LINE", 1},    {"RECT_EDGE", 3},     {"TRI_CENTER", 6},
                 {"CIRCLE", 7},  {"ENAGON", 18}, {"PYRAMID_EDGE", 21}, {"circle", 0},
                 {"CIRCLE ", 0}, {"", 0},        {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CEmitDef::GetShapeType(c.name), c.id) << (c.name ? c.name : "(null)");
}

TEST(EmitDef, EmittedNamesLoseExtensionAndDataPrefix)
{
    // Only the last dot starts the extension, so "a.b.parx" keeps "a.b". The prefix may use either
    // slash or stand alone, and a name can end up empty.
    const struct
    {
        const char* value;
        const char* bare;
    } cases[] = {
        {"$\\fx\\spark.parx", "fx\\spark"},
        {"spark", "spark"},
        {"a.b.parx", "a.b"},
        {"$/x.eff", "x"},
        {"$", ""},
        {".parx", ""},
    };
    for (const auto& c : cases)
    {
        CEmitDef def;
        def.SetEmitName(c.value);
        EXPECT_EQ(def.m_EmitNameHash, CStringHash(c.bare)) << c.value;
        // The second hash is that of the bare name with "_simpleadd" appended, the name under
        // which the one-item effect is registered: "spark.parx" leads to "spark_simpleadd".
        EXPECT_EQ(def.m_SimpleEffectNameHash, CStringHash((std::string(c.bare) + "_simpleadd").c_str())) << c.value;
    }
}

TEST(EmitDef, StreamlineFillsOnlyAMissingUpperDistance)
{
    // Zero and negative distances count as not given. Even 0.001 is a real limit and stays.
    const struct
    {
        float given;
        bool  filled;
    } cases[] = {{100.0f, false}, {0.0f, true}, {-1.0f, true}, {0.001f, false}};
    for (const auto& c : cases)
    {
        CEmitDef def;
        def.MAX_DIST_TO_CAM = c.given;
        def.StreamlineData();
        if (c.filled) // the default draw distance of 1e28 squared overflows to no limit at all
            EXPECT_GT(def.MAX_DIST_TO_CAM, 1e38f) << c.given;
        else
            EXPECT_EQ(def.MAX_DIST_TO_CAM, c.given);
    }
}

TEST(EmitDef, SrtBuilderScalesRotationRowsAndPlacesTranslation)
{
    matrix4 m;
    // The three scales differ, and a quarter turn about Y moves entries between the first and
    // third axes. Scaling columns instead of rows would therefore fail the check: row 0 must carry
    // 2, row 1 must carry 3 and row 2 must carry 4.
    particle_SetupSRT(m, vector3(2.0f, 3.0f, 4.0f), radian3(0.0f, 1.5707964f, 0.0f), vector3(1.0f, 2.0f, 3.0f));
    const matrix4 r(radian3(0.0f, 1.5707964f, 0.0f));
    for (int row = 0; row < 3; row++)
        for (int c = 0; c < 3; c++)
            EXPECT_FLOAT_EQ(m.m[row][c], r.m[row][c] * (float)(row + 2));
    EXPECT_EQ(m.GetTranslation(), vector3(1.0f, 2.0f, 3.0f));
}

// The same emitter, written as text and compiled (where the shape becomes its id).
class EmitterFile : public ::testing::TestWithParam<bool>
{
};

TEST_P(EmitterFile, EveryKeywordReachesItsField)
{
    const bool     compiled = GetParam();
    DefinitionText file(EmitterText("\"CIRCLE\""), compiled);
    CEffectSys     effects;
    CEffect        spray;
    spray.m_NameHash = "fx\\spray";
    effects.AddEffect(spray);
    CLoadParticle loader;
    // The text calls the emitter "fountain", but the name passed to the loader becomes both its
    // stored name and its key.
    x_std::string name("fx\\fountain");
    ASSERT_TRUE(loader.LoadEmitDef(effects, file.Parser(), name));

    const CEmitDef* def = effects.FindEmitDef(CStringHash("fx\\fountain"));
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->m_Name.c_str(), "fx\\fountain");
    EXPECT_EQ(def->SHAPE, CEmitDef::CIRCLE);
    // The particle flag that a fresh definition carries is gone, because EMIT_EFFECT names an
    // effect instead.
    EXPECT_EQ(def->m_Flags, CEmitDef::FLAG_SHAPE_ALIGN | CEmitDef::FLAG_TIME_RANDOM_EACH |
                                CEmitDef::FLAG_EMIT_OFFSET_USE | CEmitDef::FLAG_EMIT_OUTSIDE_VIEW);
    EXPECT_EQ(def->MAX_PARTICLES, 40);
    EXPECT_EQ(def->MAX_LIVING, 6);
    EXPECT_EQ(def->MIN_DIST_TO_CAM, 4.0f);
    EXPECT_EQ(def->MAX_DIST_TO_CAM, 100.0f); // given, so streamlining keeps it
    EXPECT_EQ(def->DELAY_FIRST, 1.0f);
    EXPECT_EQ(def->TIME_EACH, 0.5f);
    EXPECT_EQ(def->TIME_EACH_RANDOM, 0.25f);
    EXPECT_EQ(def->CHANCE_TO_KILL, 0.125f);
    EXPECT_EQ(def->CHANCE_TO_EMIT, 0.75f);
    EXPECT_EQ(def->POINTS_ON_SHAPE, 12);
    EXPECT_EQ(def->RANDOM_ANGLE, 0.5f);
    EXPECT_EQ(def->SHAPE_SIZE.x, 2.0f);
    EXPECT_EQ(def->SHAPE_SIZE.y, 1.0f);
    EXPECT_EQ(def->SHAPE_SIZE.z, 0.5f);
    EXPECT_EQ(def->m_EmitNameHash, CStringHash("fx\\spray"));
    EXPECT_EQ(def->m_pEmitEffect, nullptr); // resolved by the first spawn
    // The engine's own rotation of zero angles, rows scaled, then the translation.
    matrix4 offset(radian3(0.0f, 0.0f, 0.0f));
    // The comparison below is exact, so the expected matrix has to be built from the same
    // operations as the loader's.
    for (int c = 0; c < 3; c++)
    {
        offset.m[0][c] *= 2.0f;
        offset.m[1][c] *= 3.0f;
        offset.m[2][c] *= 4.0f;
    }
    offset.SetTranslation(vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(def->m_OffsetMatrix, offset);
}

TEST_P(EmitterFile, AnEmittedParticleGetsItsSimpleEffect)
{
    DefinitionText file("*EMITDEF = \"drip\" { *EMIT_PARTICLE = \"$\\fx\\drop.parx\" }", GetParam());
    CEffectSys     effects;
    // Registered before the load, which looks the particle up to build the one-item effect around
    // it.
    CPartDef*      drop = new CPartDef("fx\\drop");
    effects.AddPartDef(drop);
    CLoadParticle loader;
    x_std::string name("drip");
    ASSERT_TRUE(loader.LoadEmitDef(effects, file.Parser(), name));
    const CEmitDef* def = effects.FindEmitDef(CStringHash("drip"));
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(def->Flag(CEmitDef::FLAG_EMIT_PARTICLE));
    // The effect is reached through the hash stored in the definition, the same way an emission
    // finds it.
    const CEffect* simple = effects.FindEffect(def->m_SimpleEffectNameHash);
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->m_NameHash, CStringHash("fx\\drop_simpleadd"));
    ASSERT_EQ(simple->m_ItemCount, 1);
    EXPECT_EQ(simple->m_Items[0].m_pPartDef, drop);
    // With no emitter in the item, emitting this effect makes a plain particle and not another
    // emitter.
    EXPECT_EQ(simple->m_Items[0].m_pEmitDef, nullptr);
}

TEST_P(EmitterFile, AnEmitterNamingNothingKeepsTheParticleFlagAndNoHashes)
{
    DefinitionText file("*EMITDEF = \"idle\" { *TIME_EACH = 1.0 }", GetParam());
    CEffectSys     effects;
    CLoadParticle  loader;
    x_std::string  name("idle");
    // It emits the default particle, which this disc lacks: the load fails
    // but the emitter stays.
    EXPECT_FALSE(loader.LoadEmitDef(effects, file.Parser(), name));
    // The definition is in the registry although the load returned false, so a failed load does
    // not mean that nothing was added.
    const CEmitDef* def = effects.FindEmitDef(CStringHash("idle"));
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(def->Flag(CEmitDef::FLAG_EMIT_PARTICLE));
    EXPECT_EQ(def->m_EmitNameHash.Value(), 0u);
    EXPECT_EQ(def->m_SimpleEffectNameHash.Value(), 0u);
    EXPECT_GT(def->MAX_DIST_TO_CAM, 0.0f); // streamlined
    // No one-item effect is left behind when the particle it should wrap is not found.
    EXPECT_EQ(effects.m_Effects.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompiled, EmitterFile, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compiled" : "Plain"; });
