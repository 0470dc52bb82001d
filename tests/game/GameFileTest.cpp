// The game file's keys and redirections, data-file names and the path
// helpers, languages, host facts and the class allocator.
#include "GameFixture.h"
#include "base/x_memory.h"
#include "game/GameAllocator.h"
#include "game/GameSettings.h"
#include "game/HostInfo.h"
#include "game/Languages.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

using Strings = std::vector<std::string>;

// Each case writes its files into a folder of its own, loads "Game.txt" and compares the result,
// the data path, the level list and the printed lines. The redirect shows how the parts add up:
// GoTo "Sub" makes the data path "sub", DataPath "Data" in sub/Game.txt extends it to "sub\data",
// and "$/x.atr" becomes "sub\data\x.atr".
TEST_F(GameTest, GameFileKeysAndTheirEdgeCases)
{
    struct Case
    {
        const char*                        label;
        std::map<std::string, std::string> files;
        bool                               ok;
        // The path Load leaves behind, also when it fails: the redirect to nowhere still ends at
        // "nowhere".
        const char*                        dataPath;
        // The whole list in file order, duplicates included. A failed load keeps the levels read
        // before the bad line, so the unknown key leaves "a.atr" and "b.atr" is not reached.
        Strings                            levels;
        // Complete lines that must be among the output; further lines do not fail the case.
        Strings                            printed;
    } cases[] = {
        {"levels",
         {{"Game.txt", "; two levels\n*Level = \"$/Data/Levels/A.atr\"\n*level = \"$/Data/Levels/B.atr\"\n"}},
         true,
         "",
         {"data\\levels\\a.atr", "data\\levels\\b.atr"},
         {"----- Level '$/Data/Levels/A.atr'\n"}},
        {"relative data path of the first file",
         {{"Game.txt", "*DataPath = \"Disc\"\n*Level = \"$/a.atr\"\n"}},
         true,
         "disc",
         {"disc\\a.atr"},
         {"Changed data path to 'disc'\n"}},
        {"data path with a drive",
         {{"Game.txt", "*DataPath = \"D:\\Game\"\n*Level = \"$/a.atr\"\n"}},
         true,
         "d:\\game",
         {"d:\\game\\a.atr"},
         {}},
        {"redirect: what follows GoTo is never read",
         {{"Game.txt", "*GoTo = \"Sub\"\n*Level = \"$/lost.atr\"\n"},
          {"sub/Game.txt", "*DataPath = \"Data\"\n*Level = \"$/x.atr\"\n"}},
         true,
         "sub\\data",
         {"sub\\data\\x.atr"},
         {"Game loading redirected to directory 'sub'\n", "Changed data path to 'sub\\data'\n"}},
        {"redirect to nowhere: no level",
         {{"Game.txt", "*GoTo = \"Nowhere\"\n*Level = \"$/lost.atr\"\n"}},
         false,
         "nowhere",
         {},
         {"Unable to redirect game - cannot find game file 'nowhere\\Game.txt'\n",
          "Game file 'Game.txt' names no level\n"}},
        {"no level",
         {{"Game.txt", "*DataPath = \"Disc\"\n"}},
         false,
         "disc",
         {},
         {"Game file 'Game.txt' names no level\n"}},
        {"empty game file", {{"Game.txt", ""}}, false, "", {}, {"Game file 'Game.txt' is empty: it names no level\n"}},
        {"redirect back to the file itself, which would read it for ever",
         {{"Game.txt", "*Level = \"$/a.atr\"\n*GoTo = \"\"\n"}},
         false,
         "",
         {"a.atr"},
         {"Game file 'Game.txt' redirects to 'Game.txt', which was read already\n"}},
        {"unknown key",
         {{"Game.txt", "*Level = \"$/a.atr\"\n*Colour = \"red\"\n*Level = \"$/b.atr\"\n"}},
         false,
         "",
         {"a.atr"},
         {"** ERROR **: Unrecognized 'Colour' in game file 'Game.txt'\n"}},
        {"level opening a block",
         {{"Game.txt", "*Level = \"$/a.atr\" {\n}\n"}},
         false,
         "",
         {},
         {"Game.txt has wrong format - are you running in the correct directory?\n"}},
        {"the same level twice",
         {{"Game.txt", "*Level = \"$/a.atr\"\n*Level = \"$/A.atr\"\n"}},
         true,
         "",
         {"a.atr", "a.atr"},
         {"WARNING: Hashed name is 0 or has collision with these levels:\n", "WARNING:   a.atr\n"}},
        {"no game file",
         {},
         false,
         "",
         {},
         {"Game.txt not found: 'Game.txt' - are you running in the correct directory?\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Declared inside the loop so that no case finds a game file left by the one before.
        TempDir dir;
        HOST_Config().hostRoot = dir.Path();
        for (const auto& [name, text] : c.files)
        {
            // fopen makes no folders, so "sub" has to exist before sub/Game.txt is opened.
            std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
            FILE* f = std::fopen((dir / name).c_str(), "wb");
            ASSERT_TRUE(f);
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        CGame& game = *m_Game;
        // One game object serves all the cases, so its level list, its data path and the captured
        // output are cleared before Load.
        game.m_PrelistedLevels.clear();
        game.SetDataPath("");
        Printed().clear();
        EXPECT_EQ(game.Load("Game.txt"), c.ok);
        EXPECT_STREQ(game.DataPath(), c.dataPath);
        Strings levels;
        // Copied to standard strings so that the two lists compare as a whole, order and length
        // included.
        for (const x_std::string& l : game.m_PrelistedLevels)
            levels.push_back(l.c_str());
        EXPECT_EQ(levels, c.levels);
        for (const std::string& p : c.printed)
            EXPECT_NE(std::find(Printed().begin(), Printed().end(), p), Printed().end()) << p;
    }
}

// No game file exists at first, so Begin gives up after GAME_FILE_ATTEMPTS tries, each of which
// prints both the reason and the failure. The same game object is then started again.
TEST_F(GameTest, AGameFileThatCannotBeReadEndsTheStartAfterAFewAttempts)
{
    m_Game->Begin(nullptr);
    EXPECT_FALSE(m_Game->GameFileLoaded());
    EXPECT_EQ(std::count(Printed().begin(), Printed().end(), "Failed to load game.txt.\n"), CGame::GAME_FILE_ATTEMPTS);
    EXPECT_EQ(std::count(Printed().begin(), Printed().end(),
                         "Game.txt not found: 'Game.txt' - are you running in the correct directory?\n"),
              CGame::GAME_FILE_ATTEMPTS);

    // Once the file is there the next start reads it, without the levels of
    // the failed attempts.
    Write("Game.txt", "*Level = \"$/a.atr\"\n");
    m_Game->Begin(nullptr);
    EXPECT_TRUE(m_Game->GameFileLoaded());
    // Exactly one level: a list that grew from one start to the next would show here. An index
    // past the end gives a null name.
    EXPECT_EQ(m_Game->PrelistedLevelCount(), 1);
    EXPECT_STREQ(m_Game->PrelistedLevelName(0), "a.atr");
    EXPECT_EQ(m_Game->PrelistedLevelName(1), nullptr);
}

// A name loses its drive, "$" and leading slashes, gets the data path in front, and ends up in
// lower case with backslashes. With data path "d:\game", "E:\Other\X.txt" loses "E:\" and becomes
// "d:\game\other\x.txt". A name already under the data path does not get it twice, and a data path
// of "." or "" adds nothing.
TEST_F(GameTest, DataFileNames)
{
    struct Case
    {
        const char* dataPath;
        const char* name;
        const char* file;
    } cases[] = {
        {"d:\\game", "$/Data/Levels/x.atr", "d:\\game\\data\\levels\\x.atr"},
        {"d:\\game", "d:\\game\\X.txt", "d:\\game\\x.txt"},         // already under the data path
        {"d:\\game", "E:\\Other\\X.txt", "d:\\game\\other\\x.txt"}, // another drive is dropped
        {"d:\\game", "/Abs/Y", "d:\\game\\abs\\y"},
        {"D:\\Game\\.", "$/a.txt", "d:\\game\\a.txt"}, // the trailing dot goes
        {"d:\\game\\.", "d:\\game\\Sub\\x", "d:\\game\\sub\\x"},
        {"d:\\game/", "$/a", "d:\\game\\a"},
        {"..", "$/x", "..\\x"},
        {".", "$\\Data\\History\\history.txt", "data\\history\\history.txt"},
        {"", "$//\\stree0.tre", "stree0.tre"},
        {"", "Plain/Name", "plain\\name"},
    };
    for (const Case& c : cases)
    {
        m_Game->SetDataPath(c.dataPath);
        EXPECT_STREQ(m_Game->DataFileName(c.name), c.file) << c.dataPath << " " << c.name;
        EXPECT_EQ(m_Game->MakeDataFileName(c.name), c.file);
    }

    // A path of 260 characters or more is ignored.
    m_Game->SetDataPath("d:\\game");
    m_Game->SetDataPath(std::string(260, 'x').c_str());
    EXPECT_STREQ(m_Game->DataPath(), "d:\\game");

    // A name that does not fit the buffer is cut, with a warning.
    Printed().clear();
    const std::string long_name = "$/" + std::string(400, 'a');
    // The full name would have 408 characters, "d:\game\" and 400 letters; the cut one fills the
    // buffer up to its terminating null, hence the minus one.
    EXPECT_EQ(std::strlen(m_Game->DataFileName(long_name.c_str())), (size_t)CGame::DATA_FILE_NAME_SIZE - 1);
    EXPECT_TRUE(PrintedSomething("Data file name too long"));

    x_std::string s = "Data/Levels/x.atr";
    m_Game->ChangeToDataFileName(s);
    EXPECT_EQ(s, "Data\\Levels\\x.atr"); // no '$': no data path, no lower case
    s = "$/Data/X.atr";
    m_Game->ChangeToDataFileName(s);
    // The data path is still "d:\game" here, since the overlong one was ignored.
    EXPECT_EQ(s, "d:\\game\\data\\x.atr");
    s = "";
    // An empty name stays empty instead of turning into the data path.
    m_Game->ChangeToDataFileName(s);
    EXPECT_EQ(s, "");
}

// The lead is an optional drive, an optional "$" and the slashes after them: "c:$\levels\x" loses
// the four characters "c:$\". A "$" followed by another "$" is not a lead, so "$$\x" stays whole.
TEST(GamePaths, RemovePathLeadAndSimplify)
{
    struct Case
    {
        const char* in;
        const char* out;
        int         removed;
    } cases[] = {
        {"c:$\\levels\\x", "levels\\x", 4},
        {"$$\\x", "$$\\x", 0},
        {"$/\\/a", "a", 4},
        {"\\\\a", "a", 2},
        {"", "", 0},
        {"c:", "", 2},
    };
    for (const Case& c : cases)
    {
        char buffer[32];
        // The function edits its argument, so the literal is copied into a writable buffer, which
        // must hold the longest input and its null.
        std::strcpy(buffer, c.in);
        EXPECT_EQ(CGame::RemovePathLead(buffer), c.removed) << c.in;
        EXPECT_STREQ(buffer, c.out);
        x_std::string s = c.in;
        CGame::RemovePathLead(s);
        EXPECT_EQ(s, c.out);
    }
    x_std::string s = "c:$/levels/a/b.atr";
    CGame::SimplifyPath(s);
    EXPECT_EQ(s, "levels\\a\\b.atr");
}

// The number is the list index plus one, and the name is what follows the last slash of either
// kind, or the whole file name if it has none.
TEST_F(GameTest, LevelSelectionListNamesEntriesByTheirFileNames)
{
    std::vector<CGame::CPrelistedLevel> list(3);
    list[0].m_FileName = "data\\levels\\a.atr";
    list[1].m_FileName = "x/b.atr";
    list[2].m_FileName = "c";
    m_Game->PrepareLevelSelectionList(list);
    EXPECT_EQ(list[0].m_DisplayName, "  1. a.atr");
    EXPECT_EQ(list[1].m_DisplayName, "  2. b.atr");
    EXPECT_EQ(list[2].m_DisplayName, "  3. c");
}

TEST(GameFacts, LanguagesHostAndSettings)
{
    EXPECT_STREQ(Languages::Info(Languages::NONE).name, "None");
    EXPECT_EQ(Languages::Info(Languages::NONE).folder, nullptr);
    EXPECT_STREQ(Languages::Info(Languages::NONE).fontIndex, "$/Data/Fonts/FontIndex.txt");
    EXPECT_STREQ(Languages::Info(Languages::JAPANESE).fontIndex, "$/Data/Fonts/Japanese/FontIndex.txt");
    EXPECT_STREQ(Languages::Info(Languages::KOREAN).folder, "Korean");
    EXPECT_STREQ(Languages::Info(Languages::ITALIAN).fontIndex, "$/Data/Fonts/FontIndex.txt");
    // Outside the table: the record of no language, never past the table.
    EXPECT_EQ(&Languages::Info((Languages::LanguageType)9), &Languages::Info(Languages::NONE));
    // Comparing addresses shows that it is the same record and not an equal copy; -1 tests the
    // lower bound.
    EXPECT_EQ(&Languages::Info((Languages::LanguageType)-1), &Languages::Info(Languages::NONE));

    CHostInfo host;
    EXPECT_EQ(host.m_HostId, 4);
    EXPECT_EQ(host.m_HostBit, 8);
    EXPECT_STREQ(host.m_HostName, "PS2");
    EXPECT_EQ(host.m_DefaultLanguage, Languages::AMERICAN);
    EXPECT_STREQ(host.FileNameForInitialGameLoad("anything"), "Game.txt");
    EXPECT_EQ(host.VideoSignal(), 0);

    CGameSettings settings;
    settings.m_AudioTrackPerLanguage[Languages::GERMAN] = 3;
    EXPECT_EQ(settings.AudioTrackIndexForLanguage(Languages::GERMAN, nullptr), 3);
    // A language outside the table gets track 0.
    EXPECT_EQ(settings.AudioTrackIndexForLanguage((Languages::LanguageType)20, nullptr), 0);
}

namespace
{
struct CPooled : CGameClassAllocator
{
    int m_Value[4];
};
} // namespace

TEST(GameClassAllocator, AllocatesFromTheGeneralHeap)
{
    x_MemoryInit();
    // The counters are running totals, so the test looks at differences from here on.
    const s32 allocated = x_TotalAllocatedBlocks();
    const s32 freed     = x_TotalFreedBlocks();
    CPooled*  one       = new CPooled;
    CPooled*  many      = new CPooled[3];
    // The array of three is one block, so the two uses of new add two.
    EXPECT_EQ(x_TotalAllocatedBlocks(), allocated + 2);
    delete one;
    delete[] many;
    EXPECT_EQ(x_TotalFreedBlocks(), freed + 2);
    x_MemoryKill();
}
