/*
 * Exercises the pre-cache manager from the text of a list to the resources it loads. A test writes
 * lists, textures and other files into the fixture's folder, hands the list names to a
 * CPreCacheManager, and then checks its counters, the global resource managers and the text it
 * printed. Loading runs either in one LoadPreCacheFiles call or through AsyncLoadPreCacheFiles
 * followed by repeated UpdateAsyncLoad calls. The captured text, the resource managers, the loaded
 * PAK list and the host settings are shared by the whole program, so the fixture and the tests
 * clear or restore parts of them.
 */
#include "ResourceFixture.h"
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "base/x_printf.h"
#include "base/x_time.h"
#include "data/PlainTextFileParser.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/PreCacheManager.h"
#include "game/level/Level.h"
#include "host/cdvd.h"
#include "host/iop.h"
#include "host/sound.h"
#include "host/timer.h"
#include "lib/PakWriter.h"
#include "lib/PreCacheWriter.h"
#include "particles/EffectSys.h"
#include "particles/LoadParticle.h"
#include "particles/ParticleContainer.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace
{
// Grows with each print while the capture is on, so a test clears it before looking for a message
// that an earlier step could have printed too.
std::string s_Printed;
void        CapturePreCache(const char* text) { s_Printed += text; }

x_std::strings Names(std::initializer_list<const char*> names)
{
    // The list holds pointers to strings, so each name gets an allocation of its own.
    x_std::strings out;
    for (const char* n : names)
        out.push_back(new x_std::string(n));
    return out;
}

// Counts its Setup calls, which lets a test see both that the load set up the level's world actor
// and that it did so once.
class WorldActor : public CActor
{
public:
    void Setup() override { ++m_Setups; }
    int  m_Setups = 0;
};

class PreCache : public Resources
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the capture starts, so text it prints does not reach
        // s_Printed.
        Resources::SetUp();
        s_Printed.clear();
        x_SetPrintCapture(CapturePreCache);
    }
    void TearDown() override
    {
        // The capture ends before the base teardown for the same reason, and so that no later test
        // prints into this buffer.
        x_SetPrintCapture(nullptr);
        Resources::TearDown();
    }
    // A list written by the tool from its readable form.
    void List(const std::string& name, const std::string& readable)
    {
        std::string pcl, error;
        // A failed ASSERT here leaves only this helper; the calling test carries on without the
        // list file.
        ASSERT_TRUE(PCL_Write(readable, pcl, error)) << error;
        Write(name, std::vector<u8>(pcl.begin(), pcl.end()));
    }
    void Texture(const std::string& name, int size = 8)
    {
        // The image is one flat colour, since the tests ask only whether a texture is present and
        // never look at its pixels.
        Write(name, StoredImage(size, size, color(200, 100, 50, 128)));
    }
    void Write(const std::string& name, const std::vector<u8>& bytes)
    {
        // Names such as "tex/own.tgax" need their folder first; for a bare name the parent is the
        // fixture's own folder and the call changes nothing.
        std::filesystem::create_directories(std::filesystem::path(m_Dir / name).parent_path());
        Resources::Write(name, bytes);
    }
    bool Printed(const std::string& text) const { return s_Printed.find(text) != std::string::npos; }
};
} // namespace

TEST_F(PreCache, ReadsEntriesInFileOrder)
{
    Write("a.pcl", std::vector<u8>{});
    // Six entries go in and four come out. The mesh one.mtf is left out of the list, and y.anm
    // disappears because x.anm has no *ST, so the next property is consumed in its place.
    const std::string text =
        "*PF = 1\n"
        "*PR = \"Tex\\Red.TGAX\" *ST = \"T\"\n"
        "*PR = \"y:\\data\\levels\\one\\one.mtf\" *ST = \"F\"\n" // the level's own mesh
        "*SITEM = \"12 *sound\" *ST = \"t\"\n"
        "*PRSL[2] = \"Paks\\Level.TPK\" *SI = \"A.tgax\" *ST = \"T\" *SI = \"b.tgax\" *ST = \"F\"\n"
        "*PR = \"x.anm\"\n"
        "*PR = \"y.anm\" *ST = \"T\"\n";
    CPlainTextFileParser parser;
    parser.Load(text.data(), (int)text.size());
    CPreCacheManager m(nullptr);
    ASSERT_TRUE(m.ParseInputPCL(parser));
    const CPreCacheManager::t_PreCacheList& l = m.List(0);
    ASSERT_EQ(l.size(), 4u); // the PR after x.anm was taken as its stream flag
    // Names from *PR are folded to lower case, unlike the PAK name checked further down.
    EXPECT_STREQ(l[0].m_Name.c_str(), "tex\\red.tgax");
    EXPECT_EQ(l[0].m_Stream, 1);
    EXPECT_EQ(l[1].m_IsSound, 1);
    EXPECT_EQ(l[1].m_Stream, 0); // only an upper-case T
    EXPECT_EQ(l[2].m_IsPak, 1);
    EXPECT_STREQ(l[2].m_Name.c_str(), "Paks\\Level.TPK"); // PAK names stay as written
    // m_PakFiles and m_PakStream run in parallel: index 0 is a.tgax with "T" and so 1, index 1 is
    // b.tgax with "F" and so 0. Names inside a PAK are folded to lower case although the PAK's own
    // name is not.
    ASSERT_EQ(l[2].m_PakFiles.size(), 2u);
    EXPECT_STREQ(l[2].m_PakFiles[0].c_str(), "a.tgax");
    EXPECT_EQ(l[2].m_PakStream, (std::vector<int>{1, 0}));
    EXPECT_STREQ(l[3].m_Name.c_str(), "x.anm");
}

TEST_F(PreCache, ListShapes)
{
    // The third text promises two files with PRSL[2] but gives one, so the parser meets b.tgax
    // where the second *SI should be and fails, naming that value. A count of 0 is valid and still
    // makes one entry. The entry count matters only where ok is true.
    struct Case
    {
        const char* text;
        bool        ok;
        size_t      entries;
        const char* message;
    } cases[] = {
        {"*PR = \"a.tgax\" *ST = \"F\"", true, 0, nullptr}, // no PF: empty
        {"*PF = 1", true, 0, nullptr},
        {"*PF = 1 *PRSL[2] = \"p.tpk\" *SI = \"a.tgax\" *ST = \"F\" *PR = \"b.tgax\"", false, 0,
         "Bad Token Count in b.tgax \n"},
        {"*PF = 1 *PRSL[0] = \"p.tpk\"", true, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        // Without this a message from an earlier case could satisfy the check for this one.
        s_Printed.clear();
        CPlainTextFileParser parser;
        parser.Load(c.text, (int)std::strlen(c.text));
        CPreCacheManager m(nullptr);
        EXPECT_EQ(m.ParseInputPCL(parser), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(m.List(0).size(), c.entries) << c.text;
        }
        if (c.message)
        {
            EXPECT_TRUE(Printed(c.message)) << s_Printed;
        }
    }
}

TEST_F(PreCache, TypesAndParticleNames)
{
    // Type 10 is the result when the extension is not recognised. That covers a name without a
    // dot, a name with two dots, and an upper-case extension, so callers need names already in
    // lower case.
    struct Case
    {
        const char* name;
        int         type;
    } cases[] = {
        {"a.tgax", 0}, {"a.bmpx", 0}, {"p.tpk", 0},  {"m.mtf", 1},     {"m.atf", 1},   {"a.anm", 2}, {"a.amc", 2},
        {"p.apk", 2},  {"p.parx", 3}, {"p.ppk", 3},  {"e.emi", 4},     {"e.eff", 5},   {"t.atr", 6}, {"m.msf", 8},
        {"t.atlx", 9}, {"x.txt", 10}, {"noext", 10}, {"a.b.tgax", 10}, {"a.TGAX", 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPreCacheManager::GetResourceTypeFromFileName(c.name), c.type) << c.name;
    // The name is edited in place: the "y:\" prefix and the extension go, and the folders stay
    // because they are part of the name a particle definition is found by.
    x_std::string n("y:\\data\\fx\\spark.parx");
    CPreCacheManager::GetParticleName(n);
    EXPECT_STREQ(n.c_str(), "data\\fx\\spark");
}

TEST_F(PreCache, CommonListAndLevelLists)
{
    // No test names this list in a load call; the manager looks for it by itself and puts it at
    // index 0, which moves the level's list to index 1.
    List("commontree.pcl", "tex/shared.tgax\n");
    List("one.pcl", "tex/shared.tgax\ntex/own.tgax\n");
    CPreCacheManager m(nullptr);
    ASSERT_TRUE(m.LoadPrecacheLists(Names({"y:\\one.pcl"}))) << s_Printed;
    ASSERT_EQ(m.NumLists(), 2);
    EXPECT_EQ(m.List(1)[0].m_InCommonList, 1);
    EXPECT_EQ(m.List(1)[1].m_InCommonList, 0);
    // The list spells the file with a forward slash and the query with a backslash, and both lead
    // to the same entry.
    EXPECT_TRUE(m.DoesFileExistInAPreCacheList(ResourceSystem_NameKey("tex\\own.tgax")));
    EXPECT_FALSE(m.DoesFileExistInAPreCacheList(ResourceSystem_NameKey("tex\\other.tgax")));

    // Without a common list: tolerated quietly, and the names stay paired with the lists.
    std::remove((m_Dir / "commontree.pcl").c_str());
    s_Printed.clear();
    CPreCacheManager n(nullptr);
    ASSERT_TRUE(n.LoadPrecacheLists(Names({"y:\\one.pcl"})));
    EXPECT_EQ(n.NumLists(), 1);
    EXPECT_STREQ(n.ListNames()[0].c_str(), "y:\\one.pcl");
    EXPECT_EQ(s_Printed, "");

    // A missing level list aborts the whole pre-cache.
    EXPECT_FALSE(n.LoadPrecacheLists(Names({"y:\\one.pcl", "y:\\gone.pcl"})));
    EXPECT_TRUE(
        Printed("Could Not Load Pre-Cache File [y:\\gone.pcl] This is probably normal if this is commontree.pcl"));
    EXPECT_TRUE(Printed("Could Not Load All Pre-Cache Files. Pre-Cache aborted. "));

    // 24 lists fit (the common list is missing here); a 25th does not.
    x_std::strings many;
    for (int i = 0; i < 24; ++i)
        many.push_back(new x_std::string("y:\\one.pcl"));
    EXPECT_TRUE(n.LoadPrecacheLists(many));
    for (int i = 0; i < 1; ++i)
        many.push_back(new x_std::string("y:\\one.pcl"));
    s_Printed.clear();
    EXPECT_FALSE(n.LoadPrecacheLists(many));
    EXPECT_TRUE(Printed("Too many pre-cache lists MAX = 24. ")) << s_Printed;
}

TEST_F(PreCache, SynchronousLoad)
{
    Texture("tex/shared.tgax");
    Texture("tex/own.tgax");
    Write("anim/walk.anm", AnimationFile(2, 3));
    List("commontree.pcl", "tex/shared.tgax\n");
    List("one.pcl", "tex/shared.tgax\ntex/own.tgax\nanim/walk.anm\nnotes.txt\nsound 7\npak fx.emi\n x.emi\nend\n");
    std::vector<u8> text;
    ASSERT_TRUE(TOOLS_ReadFile(m_Dir / "one.pcl", text));
    // Appended by hand because PCL_Write refuses a sound whose number is not a number, so the tool
    // cannot produce this entry.
    const std::string bad = "*SITEM = \"7door\" *ST = \"F\"\n";
    text.insert(text.end(), bad.begin(), bad.end());
    Write("one.pcl", text);
    CPreCacheManager m(nullptr);
    m.LoadPreCacheFiles(Names({"y:\\one.pcl"}));
    EXPECT_EQ(m.ReadState(), CPreCacheManager::READ_NONE);
    // One common entry and seven level entries make 8. The shared texture counts in both lists,
    // and the unknown types and the bad sound count as well, while x.emi inside the PAK does not.
    // Each of them also counts as loaded, so the two totals meet even when entries fail.
    EXPECT_EQ(CPreCacheManager::NumFilesToLoad(), 8);
    EXPECT_EQ(CPreCacheManager::CurrNumFilesLoaded(), 8);
    EXPECT_EQ(m.NumTextures(), 2); // the shared one once, from the common list
    EXPECT_EQ(m.NumAnimations(), 1);
    EXPECT_TRUE(gTextureResourceManager->FindResource("tex\\own.tgax"));
    EXPECT_TRUE(Printed("Unknown Pre-Cache file type [notes.txt] "));
    EXPECT_TRUE(Printed("Bad sound pre-cache entry.[7door] ")) << s_Printed;
    EXPECT_TRUE(Printed("Unknown Pre-Cache PAK file type [fx.emi] "));
    EXPECT_EQ(m.Stats(CPreCacheManager::TYPE_TEXTURE).m_Count, 2);
    EXPECT_EQ(m.NumLists(), 0); // the lists are freed at the end

    // Geometry starts at 1 so that reading 0 afterwards proves the call wrote it; the other two
    // start at 0 and must grow.
    unsigned int geometry = 1, textures = 0, animations = 0;
    m.GetResourceUse(&geometry, &textures, &animations);
    EXPECT_EQ(geometry, 0u);
    EXPECT_GT(textures, 0u);
    // Unloading must empty the manager's own lists and also let the texture go from the global
    // manager.
    m.UnLoadAllPreCacheFiles();
    EXPECT_EQ(m.NumTextures(), 0);
    EXPECT_FALSE(gTextureResourceManager->FindResource("tex\\own.tgax"));
}

TEST_F(PreCache, AsynchronousLoadAcrossFrames)
{
    std::vector<TOOLS_TreeEntry> pakFiles = {{"tex/a.tgax", StoredImage(8, 8, color(1, 2, 3, 128))},
                                             {"tex/b.tgax", StoredImage(8, 8, color(4, 5, 6, 128))}};
    std::vector<u8>              pak;
    std::string                  error;
    ASSERT_TRUE(TOOLS_BuildTexturePak(pakFiles, pak, error)) << error;
    Write("paks/level.tpk", pak);
    Texture("tex/c.tgax");
    // A minimal actor type in the plain text form. types/none.atr in the list has no such file
    // behind it, which gives the load one failing entry.
    const std::string hero = "*Actor = \"types/hero.atr\" { *Actor_Code = \"Actor\" }";
    Write("types/hero.atr", std::vector<u8>(hero.begin(), hero.end()));
    List("one.pcl", "pak paks/level.tpk\n tex/a.tgax\n tex/b.tgax\nend\ntex/c.tgax\ntypes/hero.atr\ntypes/none.atr\n");
    CPreCacheManager m(nullptr);
    m.AsyncLoadPreCacheFiles(Names({"y:\\one.pcl"}));
    ASSERT_EQ(m.ReadState(), CPreCacheManager::READ_IDLE);
    // Both refused calls print their message and leave the running load alone, as it still
    // finishes below with its first totals.
    m.LoadPreCacheFiles(Names({"y:\\one.pcl"}));
    EXPECT_TRUE(Printed("Simultaneous asynchronous and synchronous level loads are not supported."));
    m.AsyncLoadPreCacheFiles(Names({"y:\\one.pcl"}));
    EXPECT_TRUE(Printed("Multiple asynchronous level loads are not supported."));

    int frames = 0;
    // The limit of 100 turns a load that never finishes into a failed check instead of a hang.
    for (; frames < 100 && m.ReadState() != CPreCacheManager::READ_NONE; ++frames)
    {
        m.UpdateAsyncLoad();
        _STDIO_Synchronize();
    }
    EXPECT_EQ(m.ReadState(), CPreCacheManager::READ_NONE);
    EXPECT_GE(frames, 4); // one entry a frame
    EXPECT_EQ(CPreCacheManager::CurrNumFilesLoaded(), CPreCacheManager::NumFilesToLoad());
    // The PAK, c.tgax and the two actor types make 4; the textures inside the PAK are not counted,
    // and the type that failed is.
    EXPECT_EQ(CPreCacheManager::NumFilesToLoad(), 4);
    EXPECT_EQ(m.NumTexturePaks(), 1);
    EXPECT_TRUE(CPakManager::IsLoaded("paks/level.tpk"));
    EXPECT_TRUE(gTextureResourceManager->FindResource("tex\\a.tgax"));
    // Only c.tgax was loaded as a texture of its own. a.tgax and b.tgax belong to the PAK,
    // although the global manager finds them by name.
    EXPECT_EQ(m.NumTextures(), 1);
    EXPECT_EQ(m.NumActorTypes(), 1);
    EXPECT_NE(g_ActorTypeList.FindType("types\\hero.atr"), nullptr);
    EXPECT_TRUE(Printed("PRE-Cache: Cant load actor type for [types/none.atr]"));

    // The game's manager lets go of its types; unused ones are deleted.
    m.ReleasePreCacheHandles();
    EXPECT_EQ(g_ActorTypeList.FindType("types\\hero.atr"), nullptr);
}

TEST_F(PreCache, LevelWorldAndParticles)
{
    Texture("tex/a.tgax");
    const std::string spark = "*PARTDEF = \"spark\"\n*LIFESPAN = 1.0\n";
    Write("fx/spark.parx", std::vector<u8>(spark.begin(), spark.end()));
    List("one.pcl", "tex/a.tgax\nfx/spark.parx\nfx/missing.emi\n");
    // Declared before the level, which keeps a pointer to it, so that it is destroyed after the
    // level.
    WorldActor world;
    CLevel     level; // definitions go to the level's own particles
    level.m_pWorldActor = &world;
    {
        // The inner scope destroys the manager while the level it was given still exists.
        CPreCacheManager m(&level);
        m.LoadPreCacheFiles(Names({"y:\\one.pcl"}));
        EXPECT_EQ(world.m_Setups, 1); // before the first entry after the textures
        const CEffectSys& effects = *level.m_pParticles->m_pEffectSys;
        ASSERT_EQ(effects.m_PartDefs.size(), 1u) << s_Printed;
        // The definition is registered under its file path without the extension, not under the
        // bare "spark" in its text.
        EXPECT_NE(effects.FindPartDef(x_std::string("fx\\spark")), nullptr);
        EXPECT_TRUE(Printed("PRE-Cache: cant load particle EMMITER definition [fx\\missing] for [fx/missing.emi]"))
            << s_Printed;
    }
}

TEST(PreCacheTool, WritesAndRejects)
{
    std::string out, error;
    ASSERT_TRUE(PCL_Write("a.tgax T\nsound 3\npak p.tpk\n  b.tgax T\nend\n", out, error)) << error;
    // A missing flag becomes "F", a sound number is written in front of "*sound", and the index of
    // *PRSL is the number of files listed up to "end".
    EXPECT_EQ(out, "; precache list\n*PF = 1\n*PR = \"a.tgax\"\n*ST = \"T\"\n*SITEM = \"3 *sound\"\n*ST = "
                   "\"F\"\n*PRSL[1] = \"p.tpk\"\n*SI = \"b.tgax\"\n*ST = \"T\"\n");
    // Refused in turn are a PAK without its "end", a sound without a number, a quote that would
    // close the quoted name early, and a line with too many words.
    const char* bad[] = {"pak p.tpk\n b.tgax\n", "sound x\n", "a\"b.tgax\n", "two words here\n"};
    for (const char* text : bad)
        EXPECT_FALSE(PCL_Write(text, out, error)) << text;
}

TEST_F(PreCache, SampleDiscListsLoad)
{
    // The sample's lists and texture PAK built as datatool disc builds them,
    // read through the disc layer.
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string sample = std::string(source) + "/sample";
    // The files keep the mixed case of the sample, while the load below asks for begin.pcl in
    // lower case, so the disc lookup has to ignore case.
    for (const char* list : {"commontree.pcl", "Data/PrecacheLists/Begin.pcl"})
    {
        std::vector<u8> text;
        std::string     pcl, error;
        ASSERT_TRUE(TOOLS_ReadFile(sample + "/" + list + ".txt", text));
        ASSERT_TRUE(PCL_Write(std::string(text.begin(), text.end()), pcl, error)) << error;
        Write(std::string("disc/") + list, std::vector<u8>(pcl.begin(), pcl.end()));
    }
    std::vector<u8> pak;
    std::string     error;
    ASSERT_TRUE(
        TOOLS_TexturePakFromFolder(sample + "/Data/Textures/Sample.tpk", "Data/Textures", ImageOptions(), pak, error))
        << error;
    Write("disc/Data/Textures/Sample.tpk", pak);
    HOST_Config().discRoot = m_Dir / "disc";
    // Through the disc layer alone, then as the game reads: behind the stream
    // layer with a fixed-step clock, which moves only when something moves it.
    for (bool streams : {false, true})
    {
        SCOPED_TRACE(streams ? "stream layer, fixed step" : "disc layer");
        HOST_Config().fixedStep = streams;
        // Clock, drive, sound and IOP go back to their start state before the DVD module comes up,
        // so the second pass does not inherit anything from the first.
        HOST_TimerReset();
        x_InitTime();
        HOST_CdReset();
        HOST_SoundReset();
        HOST_IopReset();
        x_KillSTDIO();
        PS2_DVD_InitModule();
        if (streams)
            InitMultistreamInterface();
        {
            // Its scope closes before the stream and DVD layers shut down, so the manager is
            // destroyed while they still run.
            CPreCacheManager m(nullptr);
            m.LoadPreCacheFiles(Names({"y:\\data\\precachelists\\begin.pcl"}));
            // With the level's particle PAK, which goes to a level's
            // particles only.
            EXPECT_EQ(CPreCacheManager::NumFilesToLoad(), 4);
            EXPECT_EQ(CPreCacheManager::CurrNumFilesLoaded(), 4);
            EXPECT_EQ(m.NumTexturePaks(), 1); // once, from the common list
            EXPECT_TRUE(CPakManager::IsLoaded("Data/Textures/Sample.tpk"));
            EXPECT_TRUE(gTextureResourceManager->FindResource("data\\textures\\checker.png"));
        }
        if (streams)
            KillMultistreamInterface();
        PS2_DVD_KillModule();
        x_KillTime();
        // This list is static. If it kept the PAK, the IsLoaded check of the second pass could
        // succeed because of the first.
        CPakManager::m_LoadedPaks.clear();
    }
    // The host settings outlive the test, so the fixed-step clock is switched off again for those
    // that follow.
    HOST_Config().fixedStep = false;
    HOST_CdReset();
    HOST_SoundReset();
}
