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
const char* const kSpark = "*PARTDEF = \"spark\"\n{\n  *LIFESPAN = 2.5\n}\n";
} // namespace

TEST(ParticleLoaderPaths, ParBecomesParxAndANameIsReadOnce)
{
    MemoryFiles   files;
    PrintCapture  print;
    CEffectSys    effects;
    CLoadParticle loader;
    files.Add("fx\\spark.parx", kSpark);
    x_std::string path("fx\\spark.par"), name("spark");
    ASSERT_EQ(loader.LoadPartDef(effects, path, name), 1);
    EXPECT_STREQ(path.c_str(), "fx\\spark.parx");
    ASSERT_NE(effects.FindPartDef(name), nullptr);
    EXPECT_EQ(effects.FindPartDef(name)->m_Lifespan, 2.5f);

    // Registered: the file is not read again, even when it has gone.
    files.Add("fx\\spark.parx", "*PARTDEF = \"spark\" { *LIFESPAN = 9.0 }\n");
    x_std::string again("fx\\spark.parx");
    EXPECT_EQ(loader.LoadPartDef(effects, again, name), 1);
    EXPECT_EQ(effects.FindPartDef(name)->m_Lifespan, 2.5f);
    EXPECT_STREQ(again.c_str(), "fx\\spark.parx");

    x_std::string missing("fx\\gone.par"), gone("gone");
    EXPECT_EQ(loader.LoadPartDef(effects, missing, gone), 0);
    EXPECT_EQ(print.Count("Unable to open compiled file: fx\\gone.parx"), 1);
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
    x_std::string path("fx\\c.parx"), name("c");
    EXPECT_EQ(loader.LoadPartDef(effects, path, name), 1);
    ASSERT_NE(effects.FindPartDef(name), nullptr);
    EXPECT_EQ(effects.FindPartDef(name)->m_Lifespan, 2.5f);
    x_std::string bad("fx\\b.parx"), badName("b");
    EXPECT_EQ(loader.LoadPartDef(effects, bad, badName), 0);
    EXPECT_EQ(print.Count("Unable to open compiled file: fx\\b.parx"), 1);
}
