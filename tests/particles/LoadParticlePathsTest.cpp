/*
 * Loads particle, emitter and effect definitions from memory and checks what the loader returns,
 * registers and prints. A test puts text or compiled bytes under a path, hands that path, a name
 * or a ready parser to a CLoadParticle, then looks the result up in the CEffectSys it passed
 * along. That registry is the state the loads share: a particle name already there is not read
 * again, and an emitter finds its child there or has it loaded. A return of 0 does not mean that
 * nothing was registered, so the tests check both.
 */
#include "ParticleTestSupport.h"
#include "lib/MemoryFiles.h"
#include "lib/ParticleCompiler.h"
#include "particles/LoadParticle.h"
#include "particles/PartDef.h"
#include "support/PrintCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// INVISIBLE lets the definition load without a texture set, so these tests need no images. 2.5 has
// an exact float form, which is why the lifespan can be compared with EXPECT_EQ.
const char* const kSpark = "*PARTDEF = \"spark\"\n{\n  *LIFESPAN = 2.5\n  *INVISIBLE = 1\n}\n";
} // namespace

TEST(ParticleLoaderPaths, ParBecomesParxAndANameIsReadOnce)
{
    MemoryFiles   files;
    PrintCapture  print;
    CEffectSys    effects;
    CLoadParticle loader;
    // Stored under .parx only, so the load of fx\spark.par below can succeed only if the loader
    // adds the x before it opens the file.
    files.Add("fx\\spark.parx", kSpark);
    x_std::string path("fx\\spark.par"), name("spark");
    ASSERT_EQ(loader.LoadPartDef(effects, path, name), 1);
    EXPECT_STREQ(path.c_str(), "fx\\spark.parx");
    ASSERT_NE(effects.FindPartDef(name), nullptr);
    EXPECT_EQ(effects.FindPartDef(name)->m_Lifespan, 2.5f);

    // Registered: the file is not read again, even when it has gone.
    files.Add("fx\\spark.parx", "*PARTDEF = \"spark\" { *LIFESPAN = 9.0 }\n");
    x_std::string again("fx\\spark.parx");
    // The path already ends in .parx and gains no second x. The text now in the file says 9.0, so
    // a lifespan still at 2.5 shows that the registered name ended the load before any reading.
    EXPECT_EQ(loader.LoadPartDef(effects, again, name), 1);
    EXPECT_EQ(effects.FindPartDef(name)->m_Lifespan, 2.5f);
    EXPECT_STREQ(again.c_str(), "fx\\spark.parx");

    x_std::string missing("fx\\gone.par"), gone("gone");
    EXPECT_EQ(loader.LoadPartDef(effects, missing, gone), 0);
    EXPECT_EQ(print.Count("Unable to open compiled file: fx\\gone.parx"), 1);
}

TEST(ParticleLoaderPaths, ANameLoadsFromThePrefixAndIsFoundByName)
{
    MemoryFiles   files;
    PrintCapture  print;
    CEffectSys    effects;
    CLoadParticle loader("fx\\");
    files.Add("fx\\spark.parx", kSpark);
    // Looking up a name does not load it: the file is there, but the result stays null until
    // LoadPartDefFromName has run.
    EXPECT_EQ(CLoadParticle::GetPartDef(effects, "spark"), nullptr);
    ASSERT_EQ(loader.LoadPartDefFromName(effects, "spark"), 1);
    ASSERT_NE(CLoadParticle::GetPartDef(effects, "spark"), nullptr);
    EXPECT_EQ(CLoadParticle::GetPartDef(effects, "spark")->m_Lifespan, 2.5f);
    EXPECT_EQ(loader.LoadEmitDefFromName(effects, "jet"), 0);
    EXPECT_EQ(print.Count("fx\\jet.emi"), 1) << print.Text();
    EXPECT_EQ(CLoadParticle::GetEmitDef(effects, "jet"), nullptr);
    // A null name is accepted by both calls and counts as not found: 0 from the load, null from
    // the lookup.
    EXPECT_EQ(loader.LoadPartDefFromName(effects, nullptr), 0);
    EXPECT_EQ(CLoadParticle::GetPartDef(effects, nullptr), nullptr);
}

TEST(ParticleLoaderPaths, ACompiledFileLoadsAndABrokenOneIsReported)
{
    MemoryFiles                files;
    PrintCapture               print;
    std::vector<unsigned char> compiled;
    std::string                error;
    ASSERT_TRUE(PARTICLE_Compile(kSpark, ParticleFileKind::PARTICLE, compiled, error)) << error;
    files.Add("fx\\c.parx", compiled);
    std::vector<unsigned char> broken = {0x01, 'p', 'a', 'r'};
    files.Add("fx\\b.parx", broken);
    CEffectSys    effects;
    CLoadParticle loader;
    // The name passed in is the key. The text's own header says spark, yet the definition is found
    // under c.
    x_std::string path("fx\\c.parx"), name("c");
    EXPECT_EQ(loader.LoadPartDef(effects, path, name), 1);
    ASSERT_NE(effects.FindPartDef(name), nullptr);
    EXPECT_EQ(effects.FindPartDef(name)->m_Lifespan, 2.5f);
    x_std::string bad("fx\\b.parx"), badName("b");
    // A file that is present but cannot be read as a definition gives the same message as a
    // missing one, so the text alone does not tell the two cases apart.
    EXPECT_EQ(loader.LoadPartDef(effects, bad, badName), 0);
    EXPECT_EQ(print.Count("Unable to open compiled file: fx\\b.parx"), 1);
}

TEST(ParticleLoaderPaths, AnEffectFileFoundGetsAQuickSpawnUnderItsPathAfterTheDrive)
{
    MemoryFiles  files;
    PrintCapture print;
    files.Add("cd:\\fx\\dust.eff", "*EFFECT = \"dust\"\n{\n}\n");
    files.Add("cd:\\fx\\bad.eff", std::vector<unsigned char>{0x01, 'p', 'a', 'r'});
    CEffectSys    effects;
    CLoadParticle loader("");
    x_std::string path("cd:\\fx\\dust.eff"), name("dust");
    ASSERT_EQ(loader.LoadEffect(effects, path, name), 1);
    // The key is "$\" whatever the loader's prefix.
    ASSERT_NE(effects.FindQuickSpawm("$\\fx\\dust.eff"), nullptr);
    EXPECT_EQ(effects.FindQuickSpawm("$\\fx\\dust.eff")->m_pEffect, effects.FindEffect(CStringHash("dust")));

    // Found but not read: the key is there without an effect.
    x_std::string badPath("cd:\\fx\\bad.eff"), bad("bad");
    // A key in the quick spawn table is no proof of a loaded effect; whoever looks one up has to
    // test m_pEffect for null.
    EXPECT_EQ(loader.LoadEffect(effects, badPath, bad), 0);
    ASSERT_NE(effects.FindQuickSpawm("$\\fx\\bad.eff"), nullptr);
    EXPECT_EQ(effects.FindQuickSpawm("$\\fx\\bad.eff")->m_pEffect, nullptr);

    // Not found: no key.
    x_std::string gonePath("fx\\gone.eff"), gone("gone");
    EXPECT_EQ(loader.LoadEffect(effects, gonePath, gone), 0);
    EXPECT_EQ(effects.FindQuickSpawm("$\\fx\\gone.eff"), nullptr);
}

TEST(ParticleLoaderPaths, AnEmitterLoadsItsChildOrFails)
{
    MemoryFiles  files;
    PrintCapture print;
    files.Add("fx\\mote.parx", "*PARTDEF = \"mote\"\n*INVISIBLE = 1\n");
    files.Add("fx\\dust.eff", "*EFFECT = \"dust\"\n{\n}\n");
    files.Add("fx\\jet.emi", "*EMITDEF = \"jet\"\n*EMIT_PARTICLE = \"$\\fx\\mote.parx\"\n");
    files.Add("fx\\cloud.emi", "*EMITDEF = \"cloud\"\n*EMIT_EFFECT = \"$\\fx\\dust.eff\"\n");
    files.Add("fx\\lost.emi", "*EMITDEF = \"lost\"\n*EMIT_PARTICLE = \"$\\fx\\gone.parx\"\n");
    files.Add("fx\\astray.emi", "*EMITDEF = \"astray\"\n*EMIT_EFFECT = \"$\\fx\\gone.eff\"\n");
    CEffectSys    effects;
    CLoadParticle loader;
    // LoadEmitDef gets fresh string variables on each call, since the loader may change the path
    // it is given.
    auto          load = [&](const char* file, const char* name)
    {
        x_std::string f(file), n(name);
        return loader.LoadEmitDef(effects, f, n);
    };

    // A particle child comes with its simple effect, named after it.
    ASSERT_EQ(load("fx\\jet.emi", "jet"), 1);
    CPartDef* mote = effects.FindPartDef(x_std::string("fx\\mote"));
    ASSERT_NE(mote, nullptr);
    const CEffect* simple = effects.FindEffect(CStringHash("fx\\mote_simpleadd"));
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->m_Items[0].m_pPartDef, mote);

    // An effect child is loaded by its path.
    ASSERT_EQ(load("fx\\cloud.emi", "cloud"), 1);
    EXPECT_NE(effects.FindEffect(CStringHash("fx\\dust")), nullptr);

    // A child that cannot be had fails the emitter, which stays registered.
    EXPECT_EQ(load("fx\\lost.emi", "lost"), 0);
    EXPECT_EQ(print.Count("could not load emitdef [lost] particle [fx\\gone]"), 1);
    EXPECT_NE(effects.FindEmitDef(CStringHash("lost")), nullptr);
    EXPECT_EQ(load("fx\\astray.emi", "astray"), 0);
    EXPECT_EQ(print.Count("could not load emitdef [astray] effect [fx\\gone]"), 1);
}

TEST(ParticleLoaderPaths, EachKindNeedsItsHeaderByEitherNameInBothForms)
{
    enum Kind
    {
        PARTICLE,
        EMITTER,
        EFFECT,
    };
    // For each kind the rows try the long header, the short one and none at all; particles add
    // another kind's header and an empty text.
    const struct
    {
        Kind        kind;
        const char* text;
        const char* warning; // null: the header is taken
    } cases[] = {
        {PARTICLE, "*PARTDEF = \"a\"\n*INVISIBLE = 1\n", nullptr},
        {PARTICLE, "*pd = \"a\"\n*INVISIBLE = 1\n", nullptr},
        {PARTICLE, "*INVISIBLE = 1\n*LIFESPAN = 2.0\n", "load partdef token invalid"},
        {PARTICLE, "*EFFECT = \"a\"\n*INVISIBLE = 1\n", "load partdef token invalid"},
        {PARTICLE, "", "load partdef token invalid"},
        {EMITTER, "*EMITDEF = \"a\"\n*EMIT_EFFECT = \"$\\kid.eff\"\n", nullptr},
        {EMITTER, "*ed = \"a\"\n*EMIT_EFFECT = \"$\\kid.eff\"\n", nullptr},
        {EMITTER, "*EMIT_EFFECT = \"$\\kid.eff\"\n", "load emitdef token invalid"},
        {EFFECT, "*EFFECT = \"a\"\n*UPDATE_RADIUS = 4.0\n", nullptr},
        {EFFECT, "*fx = \"a\"\n*UPDATE_RADIUS = 4.0\n", nullptr},
        {EFFECT, "*UPDATE_RADIUS = 4.0\n", "load effect token invalid"},
    };
    for (const bool compiled : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.text) + (compiled ? " (compiled)" : " (plain)"));
            PrintCapture  print;
            // A new registry for each row: all rows register under a, so a definition left from an
            // earlier row would pass the found check.
            CEffectSys    effects;
            CLoadParticle loader;
            // The emitters' child is there already.
            CEffect kid;
            // $\kid.eff in the emitter rows comes down to the name kid, so the loader finds this
            // effect and needs no file.
            kid.m_NameHash = CStringHash("kid");
            effects.AddEffect(kid);
            DefinitionText file(c.text, compiled);
            x_std::string  name("a");
            const int      loaded = c.kind == PARTICLE  ? loader.LoadPartDef(effects, file.Parser(), name)
                                    : c.kind == EMITTER ? loader.LoadEmitDef(effects, file.Parser(), name)
                                                        : loader.LoadEffect(effects, file.Parser(), name);
            const bool     found  = c.kind == PARTICLE  ? effects.FindPartDef(name) != nullptr
                                    : c.kind == EMITTER ? effects.FindEmitDef(CStringHash("a")) != nullptr
                                                        : effects.FindEffect(CStringHash("a")) != nullptr;
            EXPECT_EQ(loaded, c.warning ? 0 : 1);
            // A refused header leaves nothing registered, unlike a failed child, which leaves the
            // emitter in place.
            EXPECT_EQ(found, !c.warning);
            if (c.warning)
            {
                EXPECT_EQ(print.Count(c.warning), 1) << print.Text();
            }
            else
            {
                EXPECT_EQ(print.Count("token invalid"), 0) << print.Text();
            }
            if (!c.warning && c.kind == EFFECT)
            {
                EXPECT_EQ(effects.FindEffect(CStringHash("a"))->UPDATE_RADIUS, 4.0f);
            }
        }
}

TEST(ParticleLoaderPaths, AnEmitterNamingNoChildEmitsTheDefaultParticle)
{
    MemoryFiles  files;
    PrintCapture print;
    files.Add("fx\\plain.emi", "*EMITDEF = \"plain\"\n*TIME_EACH = 0.5\n");
    CEffectSys    effects;
    CLoadParticle loader;
    x_std::string path("fx\\plain.emi"), name("plain");

    // Not on the disc: the emitter stays registered, its load fails.
    EXPECT_EQ(loader.LoadEmitDef(effects, path, name), 0);
    EXPECT_EQ(print.Count("could not load emitdef [plain] particle [data\\particle\\default_partdef]"), 1)
        << print.Text();
    EXPECT_NE(effects.FindEmitDef(CStringHash("plain")), nullptr);

    files.Add("data\\particle\\default_partdef.parx", "*PARTDEF = \"default_partdef\"\n*INVISIBLE = 1\n");
    // The first try left plain registered, so the same file is loaded again under a new name, and
    // this time the default particle is on the disc.
    x_std::string again("fx\\plain.emi"), other("other");
    ASSERT_EQ(loader.LoadEmitDef(effects, again, other), 1);
    CPartDef* fallback = effects.FindPartDef(x_std::string("data\\particle\\default_partdef"));
    ASSERT_NE(fallback, nullptr);
    const CEffect* simple = effects.FindEffect(CStringHash("data\\particle\\default_partdef_simpleadd"));
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->m_Items[0].m_pPartDef, fallback);
    // The emitter keeps no child name of its own.
    EXPECT_EQ(effects.FindEmitDef(CStringHash("other"))->m_EmitNameHash.Value(), 0u);
}
