/*
 * Drives a CMemoryUnitManager through whole requests against a card kept as a directory in a temp
 * dir, and checks result codes, the order of commands and the bytes left on the card. The fixture
 * writes a description with two save directories, starts the memory unit layer and the manager,
 * and waits until the card has been seen before a test body runs. A request returns at once and
 * makes its progress in Frame(); its outcome comes back through Done into m_Result and m_Calls.
 * Run() wraps that cycle, while the tests that disturb a request midway call the manager directly
 * and pump frames by hand.
 */
#include "game/MemoryUnitManager.h"

#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_time.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "game/Game.h"
#include "host/frame.h"
#include "host/host.h"
#include "host/memcard.h"
#include "host/timer.h"
#include "lib/MemCardWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "support/ScopedGlobals.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace stdfs = std::filesystem;

namespace
{
const int kBlockSize = 3000; // the save type's size on the card
const int kUserSize  = kBlockSize - CMemoryUnitManager::HEADER_BYTES;

// The capture hook passes no context, so the text gathers in a global that SetUp clears; a test
// then sees just its own output.
std::string s_CardManagerPrinted;
void        CaptureCardManager(const char* text) { s_CardManagerPrinted += text; }

// A game that records the causes raised in its levels.
class CCauseGame : public CGame
{
public:
    CCauseGame() : CGame("Test") {}
    const char* Name() const override { return "Test"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
    void        TriggerLinks(short cause, CActor*, const void* details, bool) override
    {
        // Read as two ints without a null check, so a cause raised in this game must carry at
        // least two. Cause 28 with 128 and 4 is recorded as "28 128 4".
        const s32* d = (const s32*)details;
        m_Causes.push_back(std::to_string(cause) + " " + std::to_string(d[0]) + " " + std::to_string(d[1]));
    }
    std::vector<std::string> m_Causes;
};

class MemoryCardManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().fixedStep = true;
        HOST_Config().cardsRoot = m_Dir.Path();
        HOST_Config().hostRoot  = m_Dir.Path();
        HOST_Config().outDir    = m_Dir.Path();
        x_Init();
        HOST_FrameReset();
        HOST_McReset();
        DMAMAN_ForceTasksFinished();
        CRunTimeWarningsDebugMenu::Clear();
        s_CardManagerPrinted.clear();
        x_SetPrintCapture(CaptureCardManager);
        stdfs::create_directory(m_Dir / "card0");
        McfSource              src;
        PS2MemCardSaveTypeDesc d = {};
        // One directory for each slot the tests use: a request with m_Slot 0 ends up in the one
        // ending in SAVE0.
        d.numDirs                = 2;
        std::strcpy(d.dirs[0], "/BECORV-00000SAVE0");
        std::strcpy(d.dirs[1], "/BECORV-00000SAVE1");
        std::strcpy(d.dataFile, "corvane.sav");
        d.dataSize = kBlockSize;
        src.saveTypes.push_back(d);
        src.iconData.assign(64, 0x5A);
        const std::vector<unsigned char> bytes = MCF_Write(src);
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "memcard.mcf", bytes.data(), bytes.size()));
        char name[] = "test";
        MEMORY_UNIT_Create(name);
        // The causes are recorded by this game, so it has to exist and be installed before the
        // manager runs its first frames.
        m_Game = new CCauseGame;
        m_Installed.emplace(*m_Game);
        ASSERT_EQ(m_Manager.Initialize("memcard.mcf"), 1);
        // Frames until the card is seen.
        for (int n = 0; n < 64 && m_Game->m_Causes.empty(); ++n)
            Frame();
        // Exactly one cause must have come in, because later tests wait for the card's removal and
        // return by the length of this list.
        ASSERT_EQ(m_Game->m_Causes, std::vector<std::string>{"28 128 4"});
        // The pattern steps by 7 and wraps at 256 (1, 8, 15, ... 253, 4), so neighbouring bytes
        // differ and data shifted by a few bytes does not compare equal.
        for (int i = 0; i < kUserSize; ++i)
            m_Saved[i] = (unsigned char)(i * 7 + 1);
    }
    void TearDown() override
    {
        delete m_Game;
        m_Installed.reset();
        MEMORY_UNIT_Destroy();
        HOST_McReset();
        x_SetPrintCapture(nullptr);
        x_Kill();
        // The host settings are global and would otherwise carry over into the tests that follow.
        HOST_ResetConfig();
    }

    // The layer is stepped before the manager, so the manager can see in the same frame what the
    // layer has finished. With layer false the layer stands still while time and the manager go
    // on.
    void Frame(bool layer = true)
    {
        if (layer)
            MEMORY_UNIT_Update();
        HOST_TimerAdvanceFrame();
        HOST_FrameAdvance();
        m_Manager.Update();
        // A command that lasts many frames is noted once, when it differs from the last entry; the
        // same command twice in a row would also show as one.
        if (m_Manager.m_CommandInProgress && (m_Steps.empty() || m_Steps.back() != m_Manager.m_Command))
            m_Steps.push_back(m_Manager.m_Command);
    }

    // Static so that it fits the callback type; the fixture travels in the user pointer. The calls
    // are counted, not flagged, so a second call in the same frame fails the checks for 1.
    static void Done(CMemoryUnitData& data, const void* self)
    {
        MemoryCardManager* t = (MemoryCardManager*)self;
        t->m_Result          = data;
        ++t->m_Calls;
    }

    // Runs a request to its end; its result.
    typedef int (CMemoryUnitManager::*Request)(CMemoryUnitData&, CMemoryUnitManager::Callback, const void*);
    int Run(Request request, void* userData = nullptr, int slot = 0)
    {
        CMemoryUnitData d;
        d.m_Slot        = slot;
        d.m_pUserData   = userData;
        d.m_BrowserText = "Corvane";
        m_Calls         = 0;
        m_Steps.clear();
        EXPECT_EQ((m_Manager.*request)(d, Done, this), 1);
        // The request has already set its first command, and the first Frame() may move past it,
        // so it is noted before any frame runs.
        m_Steps.push_back(m_Manager.m_Command);
        // The bound turns a request that does not end into a failed check instead of a hang.
        for (int n = 0; n < 5000 && !m_Calls; ++n)
            Frame();
        EXPECT_EQ(m_Calls, 1);
        EXPECT_TRUE(m_Manager.IsIdle());
        EXPECT_EQ(m_Manager.m_pBuffer, nullptr);
        return m_Result.m_Result;
    }

    std::string Card(const std::string& rel) const { return m_Dir / ("card0/" + rel); }

    TempDir                   m_Dir;
    CCauseGame*               m_Game = nullptr;
    std::optional<ScopedGame> m_Installed;
    CMemoryUnitManager        m_Manager;
    CMemoryUnitData           m_Result;
    int                       m_Calls = 0;
    std::vector<int>          m_Steps;
    unsigned char             m_Saved[kUserSize];
};

enum
{
    SELECT = CMemoryUnitManager::COMMAND_SELECT,
    SIZE   = CMemoryUnitManager::COMMAND_USER_DATA_SIZE,
    LIST   = CMemoryUnitManager::COMMAND_LIST,
    SAVE   = CMemoryUnitManager::COMMAND_SAVE,
    LOAD   = CMemoryUnitManager::COMMAND_LOAD,
    DELETE = CMemoryUnitManager::COMMAND_DELETE,
};
} // namespace

TEST(SaveBlockChecksum, WordsThenSignedBytes)
{
    // Whole four-byte words are added low byte first, and left-over bytes as signed values: {1, 0,
    // 0, 0} adds 1 and the fifth byte 0xFF adds -1.
    const unsigned char five[5]  = {1, 0, 0, 0, 0xFF};
    const unsigned char eight[8] = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0};
    // An empty block gives the starting value, so the checks below hold whatever that value is.
    const u32           seed     = CMemoryUnitManager::Checksum(nullptr, 0);
    EXPECT_EQ(CMemoryUnitManager::Checksum(five, 5), seed + 1 - 1);
    EXPECT_EQ(CMemoryUnitManager::Checksum(five, 4), seed + 1);
    EXPECT_EQ(CMemoryUnitManager::Checksum(eight, 8), seed + 1); // wraps
    // Six bytes are one word of 0xFFFFFFFF, which adds -1, and the two single bytes 2 and 0.
    EXPECT_EQ(CMemoryUnitManager::Checksum(eight, 6), seed - 1 + 2);
}

TEST_F(MemoryCardManager, SaveLoadDeleteRoundTrip)
{
    // 16 is the answer for a slot without a save, from the check and from the load alike.
    EXPECT_EQ(Run(&CMemoryUnitManager::CheckFileExist), 16);
    EXPECT_EQ(Run(&CMemoryUnitManager::LoadData, m_Saved), 16);

    // Into an empty slot: no delete.
    EXPECT_EQ(Run(&CMemoryUnitManager::SaveData, m_Saved), 0);
    EXPECT_EQ(m_Steps, (std::vector<int>{SELECT, LIST, SIZE, SAVE}));
    // The whole block is on the card: header and every byte of the data.
    std::vector<unsigned char> file;
    ASSERT_TRUE(TOOLS_ReadFile(Card("BECORV-00000SAVE0/corvane.sav"), file));
    ASSERT_EQ(file.size(), (size_t)kBlockSize);
    // The header begins with the size of the user data, low byte first: 2972 is 0x0B9C, stored as
    // 0x9C, 0x0B.
    EXPECT_EQ(file[0] | file[1] << 8, kUserSize);
    EXPECT_EQ(std::memcmp(file.data() + 28, m_Saved, kUserSize), 0);

    EXPECT_EQ(Run(&CMemoryUnitManager::CheckFileExist), 0);
    unsigned char loaded[kUserSize] = {};
    EXPECT_EQ(Run(&CMemoryUnitManager::LoadData, loaded), 0);
    EXPECT_EQ(m_Steps, (std::vector<int>{SELECT, LIST, SIZE, LOAD}));
    EXPECT_EQ(std::memcmp(loaded, m_Saved, kUserSize), 0);

    // Over an existing save: one save step that swaps the new save in.
    m_Saved[kUserSize - 1] ^= 0x55;
    EXPECT_EQ(Run(&CMemoryUnitManager::SaveData, m_Saved), 0);
    EXPECT_EQ(m_Steps, (std::vector<int>{SELECT, LIST, SIZE, SAVE}));
    EXPECT_EQ(Run(&CMemoryUnitManager::LoadData, loaded), 0);
    // This byte was flipped before the second save, so loading the old save would not match.
    EXPECT_EQ(loaded[kUserSize - 1], m_Saved[kUserSize - 1]);

    EXPECT_EQ(Run(&CMemoryUnitManager::DeleteData), 0);
    EXPECT_EQ(Run(&CMemoryUnitManager::CheckFileExist), 16);
    EXPECT_EQ(Run(&CMemoryUnitManager::DeleteData), 0); // nothing to delete
    // The listing found no save, so the request ended without a DELETE step and still reports
    // success.
    EXPECT_EQ(m_Steps, (std::vector<int>{SELECT, LIST}));

    EXPECT_EQ(Run(&CMemoryUnitManager::CheckAvailableSpace), 0);
    EXPECT_EQ(m_Result.m_Blocks, 72);
}

TEST_F(MemoryCardManager, ACorruptBlockFailsItsTestAndLeavesTheCallerAlone)
{
    // The damage falls on byte 100 of the user data, the last byte of the block, the size field
    // and another header byte; all four must give the same result.
    const struct
    {
        int           offset;
        unsigned char mask;
    } cases[] = {{28 + 100, 0x08}, {kBlockSize - 1, 0x80}, {0, 0x01}, {5, 0x10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offset);
        // Saved afresh in each round, over the file the round before left damaged.
        ASSERT_EQ(Run(&CMemoryUnitManager::SaveData, m_Saved), 0);
        std::vector<unsigned char> file;
        ASSERT_TRUE(TOOLS_ReadFile(Card("BECORV-00000SAVE0/corvane.sav"), file));
        file[c.offset] ^= c.mask;
        ASSERT_TRUE(TOOLS_WriteFile(Card("BECORV-00000SAVE0/corvane.sav"), file.data(), file.size()));
        unsigned char loaded[kUserSize];
        // The saved data starts with 1 and ends with 0x3E, so 0xEE at both ends shows that nothing
        // was copied there.
        std::memset(loaded, 0xEE, sizeof loaded);
        EXPECT_EQ(Run(&CMemoryUnitManager::LoadData, loaded), 23);
        EXPECT_EQ(loaded[0], 0xEE);
        EXPECT_EQ(loaded[kUserSize - 1], 0xEE);
    }
}

TEST_F(MemoryCardManager, ACardPulledMidSaveEndsTheRequestWithAFailure)
{
    CMemoryUnitData d;
    d.m_pUserData = m_Saved;
    ASSERT_EQ(m_Manager.SaveData(d, Done, this), 1);
    for (int n = 0; n < 100 && m_Manager.m_Command != SAVE; ++n)
        Frame();
    // Makes sure the card is pulled during the save step and not while the card is still being
    // selected or listed.
    ASSERT_EQ(m_Manager.m_Command, SAVE);
    HOST_McSetInserted(0, false);
    for (int n = 0; n < 5000 && !m_Calls; ++n)
        Frame();
    ASSERT_EQ(m_Calls, 1);
    EXPECT_NE(m_Result.m_Result, 0);
    EXPECT_TRUE(m_Manager.IsIdle());
    // Once idle the manager sees the card gone.
    for (int n = 0; n < 64 && m_Game->m_Causes.size() < 2; ++n)
        Frame();
    EXPECT_EQ(m_Game->m_Causes, (std::vector<std::string>{"28 128 4", "28 64 4"}));
}

TEST_F(MemoryCardManager, ASaveThatFailsOverAnotherKeepsItAndTheOtherSlot)
{
    ASSERT_EQ(Run(&CMemoryUnitManager::SaveData, m_Saved, 0), 0);
    unsigned char other[kUserSize], next[kUserSize], loaded[kUserSize];
    std::memset(other, 0x33, sizeof other);
    std::memset(next, 0x77, sizeof next);
    ASSERT_EQ(Run(&CMemoryUnitManager::SaveData, other, 1), 0);
    const auto bothKept = [&]
    {
        EXPECT_EQ(Run(&CMemoryUnitManager::LoadData, loaded, 0), 0);
        EXPECT_EQ(std::memcmp(loaded, m_Saved, kUserSize), 0);
        EXPECT_EQ(Run(&CMemoryUnitManager::LoadData, loaded, 1), 0);
        EXPECT_EQ(std::memcmp(loaded, other, kUserSize), 0);
    };

    // Eight clusters a save: no room for a third copy.
    ASSERT_TRUE(TOOLS_WriteFile(Card(".card"), "clusters 20\n", 12));
    // Two saves take 16 of the 20 clusters, leaving 4 where the new copy needs 8. The request
    // fails with the old save still in place.
    EXPECT_EQ(Run(&CMemoryUnitManager::SaveData, next, 0), 14);
    bothKept();
    stdfs::remove(Card(".card"));

    // The card pulled while the new files are written.
    CMemoryUnitData d;
    d.m_pUserData = next;
    ASSERT_EQ(m_Manager.SaveData(d, Done, this), 1);
    // Run() left this at 1, which would end the wait below before the first frame.
    m_Calls = 0;
    for (int n = 0; n < 100 && m_Manager.m_Command != SAVE; ++n)
        Frame();
    for (int n = 0; n < 20; ++n)
        Frame();
    HOST_McSetInserted(0, false);
    for (int n = 0; n < 5000 && !m_Calls; ++n)
        Frame();
    ASSERT_EQ(m_Calls, 1);
    EXPECT_EQ(m_Result.m_Result, 5);
    HOST_McSetInserted(0, true);
    for (int n = 0; n < 64 && m_Game->m_Causes.size() < 3; ++n)
        Frame();
    bothKept();
}

TEST_F(MemoryCardManager, ASecondRequestIsRefusedVisibly)
{
    CMemoryUnitData first, second;
    first.m_pUserData = m_Saved;
    ASSERT_EQ(m_Manager.SaveData(first, Done, this), 1);
    EXPECT_EQ(m_Manager.LoadData(second, Done, this), 0);
    // A refusal is written to the second caller's own data; Done is not called for it, as the
    // final count of 1 shows.
    EXPECT_EQ(second.m_Result, 4);
    EXPECT_NE(s_CardManagerPrinted.find("Memory Unit State LOAD called while State 1 is in progress!"),
              std::string::npos);
    for (int n = 0; n < 5000 && !m_Calls; ++n)
        Frame();
    EXPECT_EQ(m_Calls, 1);
    EXPECT_EQ(m_Result.m_Result, 0);
}

TEST_F(MemoryCardManager, ABusyLayerIsRetriedABoundedNumberOfTimes)
{
    // The layer is kept busy by a command that never advances.
    ASSERT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(0, nullptr, 0), PS2MU_OK);
    CMemoryUnitData d;
    ASSERT_EQ(m_Manager.FormatUnit(d, Done, this), 1);
    int frames = 0;
    for (; frames < 1000 && !m_Calls; ++frames)
        Frame(false);
    ASSERT_EQ(m_Calls, 1);
    EXPECT_EQ(m_Result.m_Result, 4);
    // The increment runs after the frame in which Done arrived, so that frame is counted too: with
    // N retries the answer comes in frame N + 1.
    EXPECT_EQ(frames, CMemoryUnitManager::BUSY_RETRIES + 1);
}
