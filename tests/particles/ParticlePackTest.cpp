// The particle PAK as the tools build it, read through the loader as the
// precache manager reads it: definitions and what they name come from the
// PAK before the disc.
#include "data/TreeFile.h"
#include "lib/MemoryFiles.h"
#include "lib/ParticleCompiler.h"
#include "particles/LoadParticle.h"
#include "particles/PartDef.h"
#include "particles/emit/EmitDef.h"
#include "support/PrintCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Data names and plain texts, as a precache list names them.
std::vector<TOOLS_TreeEntry> Sources(const std::vector<std::pair<std::string, std::string>>& files)
{
    // Each name is put into the form the pack is searched by, lower case with backslashes, and the
    // text is stored without a closing zero.
    std::vector<TOOLS_TreeEntry> entries;
    for (const auto& f : files)
        entries.push_back({TOOLS_TreeGameName(f.first), std::vector<u8>(f.second.begin(), f.second.end())});
    return entries;
}

// The jet names its child in mixed case and with a leading $\, yet the child must be found as
// data\fx\mote.
const char* const kJet  = "*EMITDEF = \"jet\"\n*EMIT_PARTICLE = \"$\\Data\\fx\\Mote.parx\"\n";
// The life span of 2 tells this text from a disc copy with another value.
const char* const kMote = "*PARTDEF = \"mote\"\n*INVISIBLE = 1\n*LIFESPAN = 2.0\n";
} // namespace

// Loads an emitter whose child is in both places, then an effect whose component is only on the
// disc. The life span tells which copy was read: 2 for the pack's mote, 9 for the disc's, 7 for
// the puff.
TEST(ParticlePack, DefinitionsAndWhatTheyNameComeFromThePackBeforeTheDisc)
{
    MemoryFiles  files;
    PrintCapture print;
    // Plain copies on the disc, one with another life span; the puff only
    // there.
    files.Add("data\\fx\\mote.parx", "*PARTDEF = \"mote\"\n*INVISIBLE = 1\n*LIFESPAN = 9.0\n");
    files.Add("data\\fx\\puff.parx", "*PARTDEF = \"puff\"\n*INVISIBLE = 1\n*LIFESPAN = 7.0\n");
    std::vector<u8> image;
    std::string     error;
    // The puff is named by the cloud but not packed, and the build still succeeds: it does not
    // insist that every named file be present.
    ASSERT_TRUE(PARTICLE_BuildPack(
        Sources(
            {{"Data/fx/Jet.emi", kJet},
             {"Data/fx/Mote.parx", kMote},
             {"Data/fx/Cloud.eff", "*EFFECT = \"cloud\"\n*COMPONENT = { *PARTDEF = \"$\\Data\\fx\\Puff.parx\" }\n"}}),
        image, error))
        << error;
    CTreeFile pack(image.data(), (u32)image.size());
    ASSERT_EQ(pack.GetNumFiles(), 3);
    for (int i = 0; i < pack.GetNumFiles(); ++i)
    {
        // Compiled files begin with these four bytes, so this shows that the build compiled all
        // three texts rather than storing them as written.
        const u8* data = (const u8*)pack.GetFileData(i);
        EXPECT_EQ(std::string((const char*)data, 4), std::string("\x01par", 4)) << i;
    }

    CEffectSys    effects;
    CLoadParticle loader;
    // The loader looks here first; with a null pointer it goes straight to the disc.
    loader.m_pTreeFile = &pack;
    x_std::string path("data\\fx\\jet.emi"), name("data\\fx\\jet");
    // Loading the emitter also loads the particle it names, so the mote is registered without a
    // call of its own.
    ASSERT_EQ(loader.LoadEmitDef(effects, path, name), 1);
    const CEmitDef* jet = effects.FindEmitDef(CStringHash("data\\fx\\jet"));
    ASSERT_NE(jet, nullptr);
    EXPECT_TRUE(jet->Flag(CEmitDef::FLAG_EMIT_PARTICLE));
    // The child it emits is the pack's, not the disc's.
    const CPartDef* mote = effects.FindPartDef(x_std::string("data\\fx\\mote"));
    ASSERT_NE(mote, nullptr);
    EXPECT_EQ(mote->m_Lifespan, 2.0f);
    // None of the texts declares this effect; it is registered along with the particle, under the
    // particle's name with a suffix.
    EXPECT_NE(effects.FindEffect(CStringHash("data\\fx\\mote_simpleadd")), nullptr);

    // What the pack lacks comes from the disc.
    x_std::string cloudPath("data\\fx\\cloud.eff"), cloud("data\\fx\\cloud");
    ASSERT_EQ(loader.LoadEffect(effects, cloudPath, cloud), 1);
    const CPartDef* puff = effects.FindPartDef(x_std::string("data\\fx\\puff"));
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(puff->m_Lifespan, 7.0f);
    // One component in the text gives one item in the effect.
    EXPECT_EQ(effects.FindEffect(CStringHash("data\\fx\\cloud"))->m_Items.size(), 1u);
    // Falling back to the disc is normal and must not print a failed open.
    EXPECT_EQ(print.Count("Unable to open"), 0) << print.Text();
}

// The pack decides by name alone: once it has an entry, the loader does not fall back to the disc,
// even if the entry cannot be used.
TEST(ParticlePack, APlainFileInThePackIsNotReadAndHidesTheDiscCopy)
{
    MemoryFiles  files;
    PrintCapture print;
    files.Add("data\\fx\\mote.parx", kMote);
    // Packed as it is, not compiled.
    std::vector<u8> image;
    std::string     error;
    // The general tree builder stores the bytes as given, whereas PARTICLE_BuildPack would have
    // compiled them.
    ASSERT_TRUE(TOOLS_BuildTree(Sources({{"Data/fx/Mote.parx", kMote}}), image, error)) << error;
    CTreeFile     pack(image.data(), (u32)image.size());
    CEffectSys    effects;
    CLoadParticle loader;
    loader.m_pTreeFile = &pack;
    x_std::string path("data\\fx\\mote.parx"), name("mote");
    EXPECT_EQ(loader.LoadPartDef(effects, path, name), 0);
    // The failed load registers nothing under the name, so the later load with the same effects
    // starts fresh.
    EXPECT_EQ(effects.FindPartDef(name), nullptr);

    // Without the pack the disc copy loads.
    loader.m_pTreeFile = nullptr;
    // The same loader, path and name now succeed, so only the pack's entry stood in the way.
    EXPECT_EQ(loader.LoadPartDef(effects, path, name), 1);
    EXPECT_EQ(effects.FindPartDef(name)->m_Lifespan, 2.0f);
}

TEST(ParticlePack, OnlyDefinitionFilesArePackedAndCompiledOnesAsTheyAre)
{
    std::vector<u8> image;
    std::string     error;
    // One file of another kind fails the whole build, and the message gives its name in the pack's
    // form, not as it was passed in.
    EXPECT_FALSE(PARTICLE_BuildPack(Sources({{"Data/fx/Notes.txt", "*A = 1\n"}}), image, error));
    EXPECT_NE(error.find("data\\fx\\notes.txt: not an emitter, effect or particle file"), std::string::npos) << error;

    std::vector<unsigned char> compiled;
    // Compiled beforehand, so the build below receives bytes that are already in their final form.
    ASSERT_TRUE(PARTICLE_Compile(kMote, ParticleFileKind::PARTICLE, compiled, error)) << error;
    std::vector<TOOLS_TreeEntry> entries = {{TOOLS_TreeGameName("Data/fx/Mote.parx"), compiled}};
    ASSERT_TRUE(PARTICLE_BuildPack(entries, image, error)) << error;
    CTreeFile pack(image.data(), (u32)image.size());
    ASSERT_EQ(pack.GetNumFiles(), 1);
    const u8* data = (const u8*)pack.GetFileData(0);
    // The entry's own length bounds the comparison, so a second compilation or a single added byte
    // would show.
    EXPECT_EQ(std::vector<u8>(data, data + pack.GetEntry(0).m_Length), compiled);
}
