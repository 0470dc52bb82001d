// The saved game end to end through the host's memory card: the save lands
// in the card folder as the memory-card layer lays it out and loads back into
// changed histories; a card taken out between the two fails the load and
// changes nothing.
#include "base/x_stdio.h"
#include "base/x_time.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/io/PS2_MemoryUnit.h"
#include "host/frame.h"
#include "host/memcard.h"
#include "host/timer.h"
#include "lib/MemCardWriter.h"
#include "lib/SavedGameTool.h"
#include "lib/ToolsCommon.h"
#include "rules/SavedGameFixture.h"

#include <filesystem>

namespace
{
class SaveCardTest : public SavedGameTest
{
protected:
    void SetUp() override
    {
        SavedGameTest::SetUp();
        x_Init();
        HOST_FrameReset();
        HOST_McReset();
        std::filesystem::create_directory(m_Dir / "card0");
        McfSource              src;
        PS2MemCardSaveTypeDesc d = {};
        d.numDirs                = 1;
        std::strcpy(d.dirs[0], "/BECORV-00000GAME0");
        std::strcpy(d.dataFile, "corvane.sav");
        d.dataSize = 2048;
        src.saveTypes.push_back(d);
        src.iconData.assign(64, 0x5A);
        const std::vector<unsigned char> bytes = MCF_Write(src);
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "memcard.mcf", bytes.data(), bytes.size()));
        char name[] = "test";
        MEMORY_UNIT_Create(name);
        ASSERT_EQ(m_Manager.Initialize("memcard.mcf"), 1);
        for (int n = 0; n < 64; ++n)
            Frame();
        AddSaveHistories();
        AddTexts();
    }
    void TearDown() override
    {
        MEMORY_UNIT_Destroy();
        HOST_McReset();
        x_Kill();
        SavedGameTest::TearDown();
    }
    void Frame()
    {
        MEMORY_UNIT_Update();
        HOST_TimerAdvanceFrame();
        HOST_FrameAdvance();
        m_Manager.Update();
    }
    static void Done(CMemoryUnitData& data, const void* self)
    {
        SaveCardTest* t = (SaveCardTest*)self;
        ++t->m_Calls;
        // As the memory-unit link event hands completions to the game.
        if (data.m_Action == 1)
            t->m_Game->HandleSaveDataComplete(data);
        else if (data.m_Result == 0)
            t->m_Game->HandleLoadDataComplete(data);
        else
            t->m_Game->HandleLoadDataError(data);
        // The result the level's links are told, after the game's handler.
        t->m_Result = data.m_Result;
    }
    // The warnings logged so far, oldest first.
    static std::vector<std::string> Warnings()
    {
        std::vector<std::string> all;
        for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
            all.push_back(CRunTimeWarningsDebugMenu::m_warnings[i]);
        return all;
    }
    std::string CardFile() const { return m_Dir / "card0/BECORV-00000GAME0/corvane.sav"; }
    // Runs a save (action 1) or load (2) of "game" in slot 0; its result.
    int Run(int action)
    {
        CMemoryUnitData d;
        d.m_RequestName = "game";
        d.m_Action      = action;
        m_Game->AssignMemoryUnitData(d);
        m_Calls = 0;
        EXPECT_EQ(action == 1 ? m_Manager.SaveData(d, Done, this) : m_Manager.LoadData(d, Done, this), 1);
        for (int n = 0; n < 5000 && !m_Calls; ++n)
            Frame();
        EXPECT_EQ(m_Calls, 1);
        return m_Result;
    }

    CMemoryUnitManager m_Manager;
    int                m_Calls  = 0;
    int                m_Result = -1;
};

TEST_F(SaveCardTest, ASaveLandsOnTheCardAndLoadsBack)
{
    m_Game->m_SaveName = "yard.atr";
    AddLevelFile("yard.atr");
    m_Blob[5]->Item(2).SetValue(42);
    ASSERT_EQ(Run(1), 0);
    std::vector<unsigned char> file, blob;
    ASSERT_TRUE(TOOLS_ReadFile(m_Dir / "card0/BECORV-00000GAME0/corvane.sav", file));
    std::string error;
    ASSERT_TRUE(SAVE_ExtractBlob(file, blob, error)) << error;
    EXPECT_STREQ((const char*)blob.data(), "yard.atr");

    m_Blob[5]->Item(2).SetValue(1);
    m_Game->m_SaveName = "";
    ASSERT_EQ(Run(2), 0);
    EXPECT_EQ(m_Blob[5]->Item(2).m_Value, 42);
    EXPECT_EQ(m_Game->m_SaveName, "yard.atr");
}

TEST_F(SaveCardTest, ASaveToAFullCardKeepsTheLastSaveAndItsRecord)
{
    AddLevelFile("yard.atr");
    m_Game->m_SaveName = "yard.atr";
    m_Blob[5]->Item(2).SetValue(42);
    ASSERT_EQ(Run(1), 0);
    EXPECT_EQ(m_MemoryUnit->Item(19).m_Value, 0);

    // Seven clusters a save: the new copy does not fit beside the old one.
    ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "card0/.card", "clusters 10\n", 12));
    m_MemoryUnit->Item(19).SetValue(99);
    m_Blob[0]->Item(11).SetValue(4);
    m_Blob[5]->Item(2).SetValue(7);
    CRunTimeWarningsDebugMenu::Clear();
    EXPECT_EQ(Run(1), 14);
    EXPECT_EQ(m_MemoryUnit->Item(19).m_Value, 99);
    EXPECT_EQ(m_Blob[0]->Item(1).m_Value, 0); // the saved act is not taken over
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Game not saved in slot 1: the memory card is full"});
    CRunTimeWarningsDebugMenu::Clear();

    // The card still holds the first save.
    ASSERT_EQ(Run(2), 0);
    EXPECT_EQ(m_Blob[5]->Item(2).m_Value, 42);
}

TEST_F(SaveCardTest, ARefusedLoadWarnsOnceWithItsReasonAndChangesNothing)
{
    AddLevelFile("yard.atr");
    m_Game->m_SaveName = "yard.atr";
    m_Blob[5]->Item(2).SetValue(42);
    ASSERT_EQ(Run(1), 0);
    std::vector<unsigned char> saved;
    ASSERT_TRUE(TOOLS_ReadFile(CardFile(), saved));

    struct Case
    {
        const char* reason;
        int         result;
        int         offset; // the byte changed; -1 a short file, -2 no file
    };
    const Case cases[] = {
        {"its checksum does not match", 23, 28 + 100},
        {"its size does not match the save type's", 23, 1},
        {"the saved game could not be read whole", 20, -1},
        {"there is no saved game in the slot", 16, -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        std::vector<unsigned char> file = saved;
        if (c.offset >= 0)
            file[(size_t)c.offset] ^= 0x10;
        if (c.offset == -1)
            file.resize(100);
        if (c.offset == -2)
            std::filesystem::remove(CardFile());
        else
            ASSERT_TRUE(TOOLS_WriteFile(CardFile(), file.data(), file.size()));
        m_Blob[5]->Item(2).SetValue(1);
        CRunTimeWarningsDebugMenu::Clear();
        EXPECT_EQ(Run(2), c.result);
        EXPECT_EQ(Warnings(), std::vector<std::string>{std::string("Saved game in slot 1 not loaded: ") + c.reason});
        EXPECT_EQ(m_Blob[5]->Item(2).m_Value, 1);
    }

    // A block whose sum adds up but that names no level of the game is
    // refused the same way.
    m_Game->m_SaveName = "moon.atr";
    ASSERT_EQ(Run(1), 0);
    CRunTimeWarningsDebugMenu::Clear();
    EXPECT_EQ(Run(2), 23);
    EXPECT_EQ(Warnings(), std::vector<std::string>{
                              "Saved game in slot 1 not loaded: its level moon.atr is not a level of the game"});
    EXPECT_EQ(m_Blob[5]->Item(2).m_Value, 1);
    CRunTimeWarningsDebugMenu::Clear();
}

TEST_F(SaveCardTest, ACardTakenOutFailsTheLoadAndChangesNothing)
{
    m_Blob[5]->Item(2).SetValue(42);
    ASSERT_EQ(Run(1), 0);
    std::filesystem::remove_all(m_Dir / "card0");
    for (int n = 0; n < 64; ++n)
        Frame();
    m_Blob[5]->Item(2).SetValue(1);
    EXPECT_NE(Run(2), 0);
    EXPECT_EQ(m_Blob[5]->Item(2).m_Value, 1);
}
} // namespace
