/*
 * Tests the registry that stores effects, particle definitions, emitter definitions and
 * quick-spawn records, first through direct adds and lookups and then through the effect loader.
 * Entries are keyed by a name hash, so a test adds under a string and looks up by the hash of that
 * string. Effects and emitter definitions go in by value, whereas particle definitions go in as
 * heap pointers that effect items then share. The last test feeds one effect text to the loader in
 * plain and compiled form, after registering the definitions its components refer to.
 */
#include "particles/EffectSys.h"

#include "ParticleTestSupport.h"
#include "particles/PartDef.h"
#include "support/PrintCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// An effect without items is enough here, because the tests tell entries apart by hash, address or
// radius.
CEffect Named(const char* name, float radius = 0.0f)
{
    CEffect e;
    e.m_NameHash    = name;
    e.UPDATE_RADIUS = radius;
    return e;
}
} // namespace

TEST(EffectSys, AnExistingKeyKeepsTheFirstEntry)
{
    CEffectSys effects;
    EXPECT_TRUE(effects.AddEffect(Named("smoke", 1.0f)));
    EXPECT_FALSE(effects.AddEffect(Named("SMOKE", 2.0f))); // the name hash ignores case
    EXPECT_EQ(effects.FindEffect(CStringHash("smoke"))->UPDATE_RADIUS, 1.0f);

    // The registry takes over a definition only when the add succeeds. The refused one has to be
    // deleted here, while deleting the first would leave the registry with a dangling pointer.
    CPartDef* first  = new CPartDef("spark");
    CPartDef* second = new CPartDef("spark");
    EXPECT_TRUE(effects.AddPartDef(first));
    EXPECT_FALSE(effects.AddPartDef(second)); // still the caller's
    delete second;
    EXPECT_EQ(effects.FindPartDef(x_std::string("spark")), first);

    CEmitDef emitter;
    emitter.m_NameHash = "jet";
    emitter.TIME_EACH  = 1.0f;
    EXPECT_TRUE(effects.AddEmitDef(emitter));
    // The same object is changed and offered again. The lookup below still reads 1.0, so the
    // registry holds a copy taken at the first add.
    emitter.TIME_EACH = 2.0f;
    EXPECT_FALSE(effects.AddEmitDef(emitter));
    EXPECT_EQ(effects.FindEmitDef(CStringHash("jet"))->TIME_EACH, 1.0f);
    EXPECT_EQ(effects.FindEmitDef(CStringHash("nothing")), nullptr);
}

TEST(EffectSys, SimpleEffectsWrapOneItem)
{
    CEffectSys effects;
    CPartDef*  def = new CPartDef("spark");
    effects.AddPartDef(def);
    EXPECT_TRUE(effects.AddSimpleEffect("spark_1Part_", def, nullptr, nullptr, nullptr, nullptr, nullptr));
    const CEffect* plain = effects.FindEffect(CStringHash("spark_1Part_"));
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->m_ItemCount, 1);
    const CEffectItem& item = plain->m_Items[0];
    EXPECT_EQ(item.m_pPartDef, def);
    EXPECT_EQ(item.m_UseMatrix, 0);
    EXPECT_EQ(item.OFFSET_SCALE, vector3(1.0f, 1.0f, 1.0f));
    matrix4 identity;
    // With no matrix and no vectors given, the item gets identity placement and unit scale, and
    // its matrix flag stays 0.
    identity.Identity();
    EXPECT_EQ(item.m_Matrix, identity);

    matrix4 placed;
    placed.Identity();
    placed.SetTranslation(vector3(0.0f, 2.0f, 0.0f));
    // A scale passed beside a matrix is kept in OFFSET_SCALE and is not multiplied into the
    // matrix.
    vector3 scale(3.0f, 3.0f, 3.0f);
    EXPECT_TRUE(effects.AddSimpleEffect("placed", def, nullptr, &placed, &scale, nullptr, nullptr));
    const CEffectItem& p = effects.FindEffect(CStringHash("placed"))->m_Items[0];
    EXPECT_EQ(p.m_UseMatrix, 1);
    EXPECT_EQ(p.m_Matrix, placed); // not rebuilt from the vectors
    EXPECT_EQ(p.OFFSET_SCALE, scale);
    EXPECT_FALSE(effects.AddSimpleEffect("placed", def, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(EffectSys, QuickSpawnsMatchInAnyCaseAndTheEarlierRecordWins)
{
    CEffectSys effects;
    effects.AddEffect(Named("a"));
    effects.AddEffect(Named("b"));
    CEffect* a = effects.FindEffect(CStringHash("a"));
    CEffect* b = effects.FindEffect(CStringHash("b"));
    EXPECT_TRUE(effects.AddQuickSpawn("$\\Data\\FX\\Dust.eff", a, nullptr));
    // The two paths differ only in case and so share one key. This record is accepted as well, but
    // lookups keep returning the earlier one, with effect a.
    EXPECT_TRUE(effects.AddQuickSpawn("$\\data\\fx\\dust.EFF", b, nullptr)); // no duplicate check
    ASSERT_NE(effects.FindQuickSpawm("$\\DATA\\fx\\dust.eff"), nullptr);
    EXPECT_EQ(effects.FindQuickSpawm("$\\DATA\\fx\\dust.eff")->m_pEffect, a);
    // The extension is part of the key, so the path without it finds nothing.
    EXPECT_EQ(effects.FindQuickSpawm("$\\data\\fx\\dust"), nullptr);
    EXPECT_EQ(effects.FindQuickSpawm(nullptr), nullptr);

    // Names must fit the 256-character buffer with their terminator.
    const std::string longest(255, 'x'), tooLong(256, 'x');
    // 255 characters and the terminator fill the buffer exactly. 256 characters would need 257
    // places, so the add refuses them and the lookup returns null.
    EXPECT_TRUE(effects.AddQuickSpawn(longest.c_str(), b, nullptr));
    EXPECT_EQ(effects.FindQuickSpawm(longest.c_str())->m_pEffect, b);
    EXPECT_FALSE(effects.AddQuickSpawn(tooLong.c_str(), a, nullptr));
    EXPECT_EQ(effects.FindQuickSpawm(tooLong.c_str()), nullptr);

    u32 crc = 0;
    // Upper-case input gives the checksum of the lower-case text: the name is folded before it is
    // summed, which is why lookups ignore case.
    ASSERT_TRUE(CEffectSys::QuickSpawnCrc("ABC", crc));
    EXPECT_EQ(crc, 0x352441C2u); // the standard CRC-32 of "abc"
    effects.ClearQuickSpawn();
    EXPECT_EQ(effects.FindQuickSpawm("$\\data\\fx\\dust.eff"), nullptr);
    // Clearing the quick-spawn records leaves the effects they pointed to in the registry.
    EXPECT_NE(effects.FindEffect(CStringHash("a")), nullptr);
}

TEST(EffectSys, WalksFollowTheHashOrderWithOneCursor)
{
    CEffectSys effects;
    EXPECT_EQ(effects.GetFirstPartDef(), nullptr);
    EXPECT_EQ(effects.GetNextPartDef(), nullptr);
    EXPECT_EQ(effects.GetFirstEmitDef(), nullptr);
    std::vector<u32> hashes;
    for (const char* name : {"one", "two", "three", "four"})
    {
        effects.AddPartDef(new CPartDef(name));
        CEmitDef e;
        e.m_NameHash = name;
        effects.AddEmitDef(e);
        hashes.push_back(CStringHash(name).Value());
    }
    // The walks go by ascending hash value, not by insertion or by name, so sorting the raw values
    // gives the expected order.
    std::sort(hashes.begin(), hashes.end());
    std::vector<u32> parts, emitters;
    for (CPartDef* d = effects.GetFirstPartDef(); d; d = effects.GetNextPartDef())
        parts.push_back(d->m_NameHash.Value());
    for (CEmitDef* d = effects.GetFirstEmitDef(); d; d = effects.GetNextEmitDef())
        emitters.push_back(d->m_NameHash.Value());
    EXPECT_EQ(parts, hashes);
    EXPECT_EQ(emitters, hashes);
    EXPECT_EQ(effects.GetNextPartDef(), nullptr); // stays at the end
    EXPECT_EQ(effects.GetNextEmitDef(), nullptr);

    effects.FindEmitDef(CStringHash("one"))->m_DebugEmitterCount = 4;
    effects.ClearDebugProfileVariables();
    EXPECT_EQ(effects.FindEmitDef(CStringHash("one"))->m_DebugEmitterCount, 0);
    effects.EmptyAllLists();
    EXPECT_EQ(effects.GetFirstPartDef(), nullptr);
    EXPECT_TRUE(effects.m_Effects.empty() && effects.m_EmitDefs.empty());
}

class EffectFile : public ::testing::TestWithParam<bool>
{
};

TEST_P(EffectFile, ComponentsBecomeItemsAndEffectKeywordsInsideAreReported)
{
    // The first block names an emitter and a particle and holds a keyword that belongs to the
    // effect, the second adds an offset, and the third names a particle that is never registered.
    DefinitionText file("*EFFECT = \"fx\"\n{\n  *VERSION = 2\n  *UPDATE_RADIUS = 6.0\n"
                        "  *COMPONENT = {\n    *EMITDEF = \"$\\fx\\jet.emi\"\n    *PARTDEF = \"$\\fx\\jet.parx\"\n"
                        "    *UPDATE_RADIUS = 1.0\n  }\n"
                        "  *COMPONENT = {\n    *PARTDEF = \"$\\fx\\spark.parx\"\n"
                        "    *OFFSET_TRANSLATE[3] = { 0.0, 1.0, 0.0 }\n  }\n"
                        "  *COMPONENT = {\n    *PARTDEF = \"$\\fx\\missing.parx\"\n  }\n}\n",
                        GetParam());
    CEffectSys     effects;
    // The definitions are registered under the bare names to which the paths in the text reduce,
    // without the data prefix and extension. They must be there before the load, which resolves
    // components by lookup.
    CPartDef*      jet   = new CPartDef("fx\\jet");
    CPartDef*      spark = new CPartDef("fx\\spark");
    effects.AddPartDef(jet);
    effects.AddPartDef(spark);
    CEmitDef emitter;
    emitter.m_NameHash = "fx\\jet";
    effects.AddEmitDef(emitter);

    // The capture has to exist before the load, since the load prints the message counted at the
    // end.
    PrintCapture  printed;
    CLoadParticle loader;
    x_std::string name("fx\\fountain");
    ASSERT_TRUE(loader.LoadEffect(effects, file.Parser(), name));
    const CEffect* effect = effects.FindEffect(CStringHash("fx\\fountain"));
    ASSERT_NE(effect, nullptr);
    // The 1.0 inside the first component does not overwrite the effect's own radius.
    EXPECT_EQ(effect->UPDATE_RADIUS, 6.0f);
    ASSERT_EQ(effect->m_ItemCount, 2); // the missing definition fails its block
    EXPECT_EQ(effect->m_Items[0].m_pPartDef, jet);
    EXPECT_EQ(effect->m_Items[0].m_pEmitDef, effects.FindEmitDef(CStringHash("fx\\jet")));
    EXPECT_EQ(effect->m_Items[0].m_UseMatrix, 0);
    EXPECT_EQ(effect->m_Items[1].m_pPartDef, spark);
    // Only the second block gives an offset, and that is what switches its matrix on.
    EXPECT_EQ(effect->m_Items[1].m_UseMatrix, 1);
    EXPECT_EQ(effect->m_Items[1].m_Matrix.GetTranslation(), vector3(0.0f, 1.0f, 0.0f));
    // Compiled files name the keyword by its id.
    EXPECT_EQ(printed.Count(GetParam() ? "unknown Token 3 = " : "unknown Token UPDATE_RADIUS = "), 1) << printed.Text();
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompiled, EffectFile, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compiled" : "Plain"; });
