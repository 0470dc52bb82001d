/*
 * Checks the memory card code from text conversion and icon records up to whole commands, with a
 * directory in a temporary folder acting as the card. The fixture writes a resource file, creates
 * the unit manager and lets each test start it, detect the card and mount it. A command only
 * begins when it is called; its result arrives as an event after some frames, so tests call, run
 * frames until the event and then look at the files on disk. The later tests break a save off at
 * chosen moments and mount again to see what survives.
 */
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "engine/io/PS2MemoryUnitManager.h"
#include "engine/io/PS2_MemoryUnit.h"
#include "host/frame.h"
#include "host/host.h"
#include "host/machine/memcard_card.h"
#include "host/memcard.h"
#include "host/pad.h"
#include "host/timer.h"
#include "lib/MemCardWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace stdfs = std::filesystem;

namespace
{
// Save and load calls take a bare data pointer without a length, so the buffers handed to them
// must hold this many bytes.
const int kDataSize = 3000;

// One save type with two directories, so directory indexes 0 and 1 are valid. The light, ambient
// and icon values are ones the icon tests look for again.
McfSource TwoPlaces()
{
    McfSource              src;
    PS2MemCardSaveTypeDesc d = {};
    d.numDirs                = 2;
    std::strcpy(d.dirs[0], "/BECORV-00000SAVE0");
    std::strcpy(d.dirs[1], "/BECORV-00000SAVE1");
    std::strcpy(d.dataFile, "corvane.sav");
    d.dataSize = kDataSize;
    src.saveTypes.push_back(d);
    src.info.transparency = 0x40;
    src.info.lights[0]    = {{0.5f, -1.0f, 0.25f}, {255, 128, 0, 0}};
    src.info.ambient[0]   = 64;
    src.iconData.assign(700, 0x5A);
    return src;
}

// An ASSERT leaves only the function it stands in, so a failed write marks the test as failed but
// the caller carries on.
void Write(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(TOOLS_WriteFile(path, text.data(), text.size()));
}

// The capture hook is a plain function pointer without a user argument, so the text has to gather
// in a global; a test clears it first.
std::string s_CardPrinted;
void        CaptureCard(const char* text) { s_CardPrinted += text; }

// Counts the opens and closes of the file-handler table.
int           s_Opens, s_Closes;
// The handlers that were installed before counting began; the counting ones pass every call on to
// them.
x_fn_Open     s_RealOpen;
x_fn_Close    s_RealClose;
// Counts only opens that gave a handle. A missing file has nothing to close, so opens and closes
// can be compared directly.
unsigned int* CountOpen(const char* name, const char* mode)
{
    unsigned int* h = s_RealOpen(name, mode);
    s_Opens += h != nullptr;
    return h;
}
void CountClose(unsigned int* h)
{
    ++s_Closes;
    s_RealClose(h);
}

class MemoryUnits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The roots are set before x_Init and the resets, so that the card layer looks in this
        // test's own directory from the start.
        HOST_Config().fixedStep = true;
        HOST_Config().cardsRoot = m_Dir.Path();
        HOST_Config().hostRoot  = m_Dir.Path();
        HOST_Config().outDir    = m_Dir.Path();
        x_Init();
        HOST_FrameReset();
        HOST_McReset();
        stdfs::create_directory(m_Dir / "card0");
        WriteMcf(TwoPlaces());
        char name[] = "test";
        MEMORY_UNIT_Create(name);
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order it was set up: the manager goes while the card
        // layer and the x library are still there.
        MEMORY_UNIT_Destroy();
        HOST_McReset();
        x_Kill();
        HOST_ResetConfig();
    }

    // The resource file is read by MEMORY_UNIT_Initialize and not at creation, so a test may
    // overwrite it up to the moment it calls Start.
    void WriteMcf(const McfSource& src)
    {
        const std::vector<unsigned char> bytes = MCF_Write(src);
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "memcard.mcf", bytes.data(), bytes.size()));
    }

    // Loads the resource file and allows the card checks. No unit counts as connected yet; that
    // takes frames, which Detect runs.
    void Start()
    {
        char name[] = "memcard.mcf";
        ASSERT_EQ(MEMORY_UNIT_Initialize(name), 1);
        MEMORY_UNIT_EnableScanning();
    }

    // One game frame: the manager works first, then the clock and the frame number move on.
    // Everything within one update therefore sees the same time.
    static void Frame()
    {
        MEMORY_UNIT_Update();
        HOST_TimerAdvanceFrame();
        HOST_FrameAdvance();
    }

    // Runs frames until a command result arrives; the frames it took.
    static int RunUntilEvent(MemoryUnitEvent& e, int limit = 3000)
    {
        // The event is asked for after each frame, so the smallest result is 1. The default limit
        // is 3000 frames, about 50 seconds of card time at 60 frames a second.
        for (int n = 1; n <= limit; ++n)
        {
            Frame();
            if (MEMORY_UNIT_GetNextEvent(&e))
                return n;
        }
        ADD_FAILURE() << "no event";
        // Gives the caller definite values that match no success, instead of fields nobody filled
        // in.
        e = {-1, -1, -1};
        return limit;
    }

    // Frames until the card checks have seen unit ID.
    static void Detect(int id = 0)
    {
        // The checks need several frames to reach a unit, so this polls, and gives up after 64.
        // Unit 0 is the card in slot 1 and unit 4 the one in slot 2.
        for (int n = 0; n < 64 && !MEMORY_UNIT_IsConnected(id); ++n)
            Frame();
        ASSERT_TRUE(MEMORY_UNIT_IsConnected(id));
    }

    // Selecting a unit returns PS2MU_OK as soon as the mount has begun; how the mount went comes
    // with the event. A test with a bad card passes the code it expects there.
    void Mount(int expected = PS2MU_OK)
    {
        Start();
        Detect();
        ASSERT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(0, nullptr, 0), PS2MU_OK);
        MemoryUnitEvent e;
        RunUntilEvent(e);
        ASSERT_EQ(e.errorCode, expected);
    }

    // Takes the code that the command call has already returned, so the command is under way when
    // this begins to run frames. It expects success to go with code 0 alone; a result such as
    // PS2MU_SAVED_OLD_LEFT, which succeeds with another code, has to be read through
    // RunUntilEvent.
    int Command(int code)
    {
        EXPECT_EQ(code, PS2MU_OK);
        MemoryUnitEvent e;
        RunUntilEvent(e);
        EXPECT_EQ(e.failed, e.errorCode != 0);
        EXPECT_EQ(e.returnValue, e.errorCode == 0);
        return e.errorCode;
    }

    // Saves a pattern that a load can check byte by byte: byte i holds i * 7 cut to 8 bits, so
    // byte 37 holds 259 - 256 = 3. It uses the plain save, which refuses a directory that already
    // holds a game.
    int Save(int dir, const char* text, int lineBreak = 0)
    {
        std::vector<unsigned char> data(kDataSize);
        for (int i = 0; i < kDataSize; ++i)
            data[i] = (unsigned char)(i * 7);
        // A copy, because the call takes the text through a writable pointer.
        std::string browser = text;
        return Command(MEMORY_UNIT_SaveGame(0, dir, data.data(), browser.data(), lineBreak));
    }

    // An empty rel gives the card's own root directory.
    std::string Card(const std::string& rel) const { return m_Dir / ("card0/" + rel); }

    // The card-visible files of a card directory and their bytes; empty when
    // the directory is missing.
    std::map<std::string, std::vector<unsigned char>> Files(const std::string& rel) const
    {
        // Names that begin with a dot belong to the host, such as the .card settings and temporary
        // files, and are left out. Two results can be compared with == to tell whether a save
        // changed in any name or byte.
        std::map<std::string, std::vector<unsigned char>> files;
        if (!stdfs::is_directory(Card(rel)))
            return files;
        for (const auto& f : stdfs::directory_iterator(Card(rel)))
            if (f.path().filename().string()[0] != '.')
            {
                EXPECT_TRUE(TOOLS_ReadFile(f.path().string(), files[f.path().filename().string()]));
            }
        return files;
    }

    // The program starts again: the card layer forgets everything, a request
    // in flight included, and mounts the card afresh.
    void Restart()
    {
        // What is on disk stays as it was, so this shows what a new start makes of a card left in
        // any state. The card must be inserted, as Mount waits for it and expects PS2MU_OK.
        MEMORY_UNIT_Destroy();
        HOST_McReset();
        char name[] = "test";
        MEMORY_UNIT_Create(name);
        Mount();
    }

    // gtest builds a new fixture object for each test, so no test sees another's card.
    TempDir m_Dir;
};
} // namespace

TEST(MemCardText, ConvertsPrintableAsciiToFullWidthCodes)
{
    // Letters and digits follow on from a base code: 'H' is 0x8260 + 7 = 0x8267, 'e' is 0x8281 + 4
    // = 0x8285 and '9' is 0x824F + 9 = 0x8258. The thirteenth entry is the closing 0.
    unsigned short out[16];
    AsciiStringToSJISString("Hello, World", out);
    const u16 expected[] = {0x8267, 0x8285, 0x828C, 0x828C, 0x828F, 0x8143, 0x8140,
                            0x8276, 0x828F, 0x8292, 0x828C, 0x8284, 0};
    for (int i = 0; i < 13; ++i)
    {
        // Compared as bytes because the string form stores the lead byte first whatever the
        // machine's byte order, while the single-character call below returns a plain number.
        const unsigned char* b = (const unsigned char*)&out[i];
        EXPECT_EQ(b[0], expected[i] >> 8) << i; // lead byte first
        EXPECT_EQ(b[1], expected[i] & 0xFF) << i;
    }
    struct
    {
        unsigned char ch;
        u16           code;
    } cases[] = {{'~', 0x8150}, {'\\', 0x818F}, {'9', 0x8258}, {'z', 0x829A}, {'0', 0x824F},
                 {'@', 0x8197}, {'[', 0x816D},  {'`', 0x8165}, {'{', 0x816F}, {'/', 0x815E}};
    for (const auto& c : cases)
        EXPECT_EQ(AsciiCharToSJISChar(c.ch), c.code) << c.ch;
}

TEST(MemCardText, OtherBytesGiveZeroAndAReport)
{
    s_CardPrinted.clear();
    x_SetPrintCapture(CaptureCard);
    for (unsigned char ch : {0x7F, 0x09, 0x80, 0xFF})
        EXPECT_EQ(AsciiCharToSJISChar(ch), 0) << (int)ch;
    // The capture is taken off before the comparison, so that later output does not land in the
    // string.
    x_SetPrintCapture(nullptr);
    EXPECT_EQ(s_CardPrinted, "bad ASCII code 0x7f\nbad ASCII code 0x9\nbad ASCII code 0x80\nbad ASCII code 0xff\n");
}

TEST(MemCardIcon, RecordFromTheInformationRecord)
{
    PS2ConsoleIconSys icon;
    PS2ICON_InitDefault(icon);
    McfSource src             = TwoPlaces();
    // A value in one inner cell shows that rows and columns are not exchanged on the way.
    src.info.background[2][0] = 200;
    PS2ICON_FillFromInfo(icon, src.info);
    EXPECT_EQ(std::memcmp(icon.magic, "PS2D", 4), 0);
    EXPECT_EQ(icon.transparency, 0x40u);
    EXPECT_EQ(icon.background[2][0], 200);
    EXPECT_EQ(icon.lightDirection[0][1], -1.0f);
    // Colours go from 0..255 to 0..1, so 255 becomes 1.0 and 128 becomes 128 / 255 = 0.50196.
    // Directions are copied as they are, and the background keeps its whole numbers.
    EXPECT_EQ(icon.lightColour[0][0], 1.0f);
    EXPECT_EQ(icon.lightColour[0][1], 0.501960814f);
    EXPECT_EQ(icon.lightColour[0][2], 0.0f);
    EXPECT_EQ(icon.ambient[0], 64 / 255.0f);
    EXPECT_STREQ(icon.listIcon, "icon.ico");
    EXPECT_STREQ(icon.deleteIcon, "icon.ico");
}

TEST_F(MemoryUnits, ResourceFileIsCheckedAndAlwaysClosed)
{
    // Overwrites one 32-bit field. The vector comes in by value, so the good file stays intact for
    // the next case.
    auto Patch = [](std::vector<unsigned char> b, size_t at, u32 v)
    {
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    const std::vector<unsigned char> good = MCF_Write(TwoPlaces());
    McfSource                        none = TwoPlaces();
    none.saveTypes.clear();
    // The header takes 24 bytes and the one save type 168, which puts the information record at
    // 192 and this field at 264.
    const size_t iconSize = 24 + 168 + 72; // the information record's icon size field
    struct Case
    {
        const char*                name;
        std::vector<unsigned char> bytes;
        int                        result;
        int                        types;
    } cases[] = {
        {"valid", good, 1, 1},
        {"no save types", MCF_Write(none), 1, 0},
        {"other platform", Patch(good, 0, 1), 0, 0},
        {"short header", std::vector<unsigned char>(good.begin(), good.begin() + 20), 0, 0},
        {"total beyond the file", Patch(good, 20, (u32)good.size() + 1), 0, 0},
        {"total below the header", Patch(good, 20, 8), 0, 0},
        {"save types past the end", Patch(good, 4, 1000), 0, 0},
        {"negative save-type count", Patch(good, 4, 0xFFFFFFFFu), 0, 0},
        {"five directories", Patch(good, 24, 5), 0, 0},
        {"icon data past the end", Patch(good, iconSize, 701), 0, 0},
        {"icon offset past the end", Patch(good, 16, (u32)good.size()), 0, 0},
    };
    const x_IOHandlers saved = x_IOHandlers::Current();
    // The real handlers must be stored before the table is changed; otherwise CountOpen would end
    // up calling itself.
    s_RealOpen               = _STDIO_Open;
    s_RealClose              = _STDIO_Close;
    _STDIO_Open              = CountOpen;
    _STDIO_Close             = CountClose;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "memcard.mcf", c.bytes.data(), c.bytes.size()));
        // A new manager for each case, so that nothing loaded by the case before can make a
        // refused file look accepted.
        MEMORY_UNIT_Destroy();
        char id[] = "test";
        MEMORY_UNIT_Create(id);
        s_Opens = s_Closes = 0;
        char name[]        = "memcard.mcf";
        EXPECT_EQ(MEMORY_UNIT_Initialize(name), c.result);
        // Holds for refused files too: whatever check fails, the file was opened once and must be
        // closed once.
        EXPECT_EQ(s_Opens, 1);
        EXPECT_EQ(s_Closes, 1);
        EXPECT_EQ(gpPS2MemoryUnitManager->Initialized(), c.result == 1);
        EXPECT_EQ(gpPS2MemoryUnitManager->NumSaveTypes(), c.types);
        EXPECT_EQ(MEMORY_UNIT_GetSaveGameUserDataSizeInBytes(0), c.types ? kDataSize : 0);
        if (!c.result)
        {
            // A refused file must leave no icon data behind, even when the fault was found late.
            EXPECT_EQ(gpPS2MemoryUnitManager->IconData().m_Size, 0);
        }
    }
    saved.Install();
    char missing[] = "nothing.mcf";
    EXPECT_EQ(MEMORY_UNIT_Initialize(missing), 0);
}

TEST_F(MemoryUnits, SelectingUnits)
{
    Start();
    EXPECT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(0, nullptr, 0), PS2MU_ERR_NO_CARD); // not yet seen
    EXPECT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(8, nullptr, 0), PS2MU_ERR_BAD_ID);
    // Formatting works on the active unit, so without one it is turned down at once and no event
    // follows.
    EXPECT_EQ(MEMORY_UNIT_Format(), PS2MU_ERR_NO_UNIT);
    stdfs::create_directory(m_Dir / "card1");
    Detect(0);
    Detect(4);
    EXPECT_EQ(MEMORY_UNIT_IsConnected(1), 0); // behind a multitap: never examined
    EXPECT_STREQ(gpPS2MemoryUnitManager->Unit(4).m_Name, "memory card (PS2) in MEMORY CARD slot 2");
    ASSERT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(0, nullptr, 0), PS2MU_OK);
    EXPECT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(4, nullptr, 0), PS2MU_ERR_BUSY); // mount running
    MemoryUnitEvent e;
    // No frame has run since the mount began, so its result cannot be there yet.
    EXPECT_EQ(MEMORY_UNIT_GetNextEvent(&e), 0);
    RunUntilEvent(e);
    EXPECT_EQ(e.errorCode, PS2MU_OK);
    EXPECT_EQ(MEMORY_UNIT_GetNextEvent(&e), 0); // exactly once
    // Another unit can be chosen only after the active one is released, while choosing the active
    // one again is accepted.
    EXPECT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(4, nullptr, 0), PS2MU_ERR_OTHER_ACTIVE);
    EXPECT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(0, nullptr, 0), PS2MU_OK);
    // The id -1 asks about the active unit. Releasing returns 0 when there was one to release and
    // 1 when there was none.
    EXPECT_EQ(MEMORY_UNIT_IsConnected(-1), 1);
    EXPECT_EQ(MEMORY_UNIT_ReleaseActiveMemoryUnit(), 0);
    EXPECT_EQ(MEMORY_UNIT_ReleaseActiveMemoryUnit(), 1);
    EXPECT_EQ(MEMORY_UNIT_IsConnected(-1), 0);
}

TEST_F(MemoryUnits, CardKindsAndFreeBlocks)
{
    struct Case
    {
        const char* card;
        int         mountCode;
        // -1 where the mount fails and no count is compared. The two directories made below take
        // four clusters together: 12 leaves 8, and 4 leaves 0.
        int         freeBlocks;
    } cases[] = {
        {"type 2\nclusters 12\n", PS2MU_OK, 8}, // 10 free after the two directories' worth below
        {"type 2\nclusters 4\n", PS2MU_OK, 0},
        {"type 1\n", PS2MU_ERR_BAD_TYPE, -1},
        {"type 2\nformatted 0\n", PS2MU_ERR_UNFORMATTED, -1},
    };
    Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.card);
        MEMORY_UNIT_ReleaseActiveMemoryUnit();
        // The card stays out for 20 frames so that the checks notice. Otherwise the new settings
        // would be taken for the same card and Detect would return at once on the old state.
        HOST_McSetInserted(0, false);
        for (int n = 0; n < 20; ++n)
            Frame();
        Write(Card(".card"), c.card);
        stdfs::create_directory(Card("A"));
        stdfs::create_directory(Card("B"));
        HOST_McSetInserted(0, true);
        Detect();
        ASSERT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(0, nullptr, 0), PS2MU_OK);
        MemoryUnitEvent e;
        RunUntilEvent(e);
        EXPECT_EQ(e.errorCode, c.mountCode);
        if (c.freeBlocks >= 0)
        {
            EXPECT_EQ(MEMORY_UNIT_GetFreeBlocks(), c.freeBlocks);
        }
    }
}

TEST_F(MemoryUnits, PocketStationNeverConnects)
{
    Write(Card(".card"), "type 3\n");
    stdfs::create_directory(m_Dir / "card1");
    Start();
    // Once the card in slot 2 is seen the checks have been running, so unit 0 is unconnected
    // because of its type and not because nobody looked. Its name is still filled in.
    Detect(4);
    EXPECT_EQ(MEMORY_UNIT_IsConnected(0), 0);
    EXPECT_STREQ(gpPS2MemoryUnitManager->Unit(0).m_Name, "PocketStation0");
}

TEST_F(MemoryUnits, SaveWritesTheFilesInOrderWithTheIconRecord)
{
    Mount();
    const int start = HOST_FrameNumber();
    ASSERT_EQ(Save(1, "Hello, World", 5), PS2MU_OK);
    EXPECT_GE(HOST_FrameNumber() - start, 60); // at least one second
    const host::vector<host::string> expected = {"BECORV-00000SAVE1/BECORV-00000SAVE1", "BECORV-00000SAVE1/icon.sys",
                                                 "BECORV-00000SAVE1/icon.ico", "BECORV-00000SAVE1/corvane.sav",
                                                 "BECORV-00000SAVE1/BrowseText"};
    // The log keeps the order of the writes, so this fixes the sequence as well as the set of
    // files: the file named after the directory first, the browse text last.
    EXPECT_EQ(HOST_McWriteLog(), expected);

    std::vector<unsigned char> sys, name, ico, browse;
    ASSERT_TRUE(TOOLS_ReadFile(Card("BECORV-00000SAVE1/icon.sys"), sys));
    ASSERT_EQ(sys.size(), 964u);
    EXPECT_EQ(std::memcmp(sys.data(), "PS2D", 4), 0);
    // The line break is stored as a byte offset, low byte first. Five characters of two bytes each
    // make 10.
    EXPECT_EQ(sys[6] | sys[7] << 8, 10);
    const unsigned char title[] = {0x82, 0x67, 0x82, 0x85, 0x82, 0x8C, 0x82, 0x8C, 0x82, 0x8F, 0x81, 0x43, 0x81,
                                   0x40, 0x82, 0x76, 0x82, 0x8F, 0x82, 0x92, 0x82, 0x8C, 0x82, 0x84, 0,    0};
    // The title starts at byte 192 with two bytes a character and a two-byte end; 68 bytes after
    // its start the icon file name follows at 260.
    EXPECT_EQ(std::memcmp(&sys[192], title, sizeof title), 0);
    EXPECT_EQ(std::memcmp(&sys[260], "icon.ico", 9), 0);
    ASSERT_TRUE(TOOLS_ReadFile(Card("BECORV-00000SAVE1/BECORV-00000SAVE1"), name));
    EXPECT_EQ(name, (std::vector<unsigned char>{0xDD, 0xCC, 0xBB, 0xAA}));
    ASSERT_TRUE(TOOLS_ReadFile(Card("BECORV-00000SAVE1/icon.ico"), ico));
    EXPECT_EQ(ico, std::vector<unsigned char>(700, 0x5A));
    ASSERT_TRUE(TOOLS_ReadFile(Card("BECORV-00000SAVE1/BrowseText"), browse));
    ASSERT_EQ(browse.size(), 32u);
    EXPECT_STREQ((const char*)browse.data(), "Hello, World");
    // No temporary files are left beside the saved ones.
    for (const auto& e : stdfs::directory_iterator(Card("BECORV-00000SAVE1")))
        EXPECT_NE(e.path().filename().string()[0], '.');
    EXPECT_EQ(HOST_McOpenHandles(), 0);

    SingleSavedGameInfo* list  = nullptr;
    int                  count = 0;
    // The return value is the number of games found, 1 here, while count is the number of places,
    // used or not.
    EXPECT_EQ(MEMORY_UNIT_GetSaveGameList(0, &count, &list), 1);
    EXPECT_EQ(count, 2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[1].exists, 1);
    EXPECT_STREQ(list[1].name, "Hello, World");
    EXPECT_EQ(Save(1, "Again"), PS2MU_ERR_SAVE_EXISTS);
}

TEST_F(MemoryUnits, MountListsSavedGamesWithNamesAndTimes)
{
    stdfs::create_directories(Card("BECORV-00000SAVE1"));
    // A name of 32 bytes without its 0 is cut to fit.
    Write(Card("BECORV-00000SAVE1/BrowseText"), std::string(32, 'N'));
    Mount();
    SingleSavedGameInfo* list = nullptr;
    // The count pointer may be null when only the list is wanted.
    EXPECT_EQ(MEMORY_UNIT_GetSaveGameList(0, nullptr, &list), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].exists, 0);
    EXPECT_EQ(list[0].saveType, -1);
    EXPECT_EQ(list[1].saveType, 0);
    EXPECT_EQ(list[1].dirIndex, 1);
    // Of the 32 bytes 31 are kept, since the last one in the list entry must hold the closing 0.
    EXPECT_EQ(std::string(list[1].name), std::string(31, 'N'));
    EXPECT_GE(list[1].time[0], 2000);
    EXPECT_GE(list[1].time[1], 1);
    EXPECT_EQ(HOST_McOpenHandles(), 0);

    // Without a BrowseText the place still counts, under a stand-in name.
    stdfs::remove(Card("BECORV-00000SAVE1/BrowseText"));
    // The list is filled by the mount, and selecting a unit that is already active does not mount
    // it again, so it has to be released first.
    MEMORY_UNIT_ReleaseActiveMemoryUnit();
    ASSERT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(0, nullptr, 0), PS2MU_OK);
    MemoryUnitEvent e;
    RunUntilEvent(e);
    EXPECT_EQ(MEMORY_UNIT_GetSaveGameList(0, nullptr, &list), 1);
    EXPECT_STREQ(list[1].name, "SaveGame");
}

TEST_F(MemoryUnits, LoadAndDelete)
{
    Mount();
    ASSERT_EQ(Save(0, "Slot"), PS2MU_OK);
    std::vector<unsigned char> back(kDataSize);
    int                        start = HOST_FrameNumber();
    ASSERT_EQ(Command(MEMORY_UNIT_LoadGame(0, 0, back.data())), PS2MU_OK);
    EXPECT_GE(HOST_FrameNumber() - start, 6); // more than 0.1 second
    // Checks the i * 7 pattern that Save wrote.
    for (int i = 0; i < kDataSize; ++i)
        ASSERT_EQ(back[i], (unsigned char)(i * 7)) << i;
    EXPECT_EQ(Command(MEMORY_UNIT_LoadGame(0, 1, back.data())), PS2MU_ERR_LOAD_FAILED); // no directory

    // A data file shorter than the save type's size.
    Write(Card("BECORV-00000SAVE0/corvane.sav"), "short");
    EXPECT_EQ(Command(MEMORY_UNIT_LoadGame(0, 0, back.data())), PS2MU_ERR_LOAD_FAILED);
    stdfs::remove(Card("BECORV-00000SAVE0/corvane.sav"));
    // The directory is still there but its data file is gone, which counts as no save. A missing
    // directory or a short file is a failed load instead.
    EXPECT_EQ(Command(MEMORY_UNIT_LoadGame(0, 0, back.data())), PS2MU_ERR_NO_SAVE);

    EXPECT_EQ(Command(MEMORY_UNIT_DeleteGame(0, 1)), PS2MU_ERR_NO_SAVE); // empty place
    start = HOST_FrameNumber();
    EXPECT_EQ(Command(MEMORY_UNIT_DeleteGame(0, 0)), PS2MU_OK);
    EXPECT_GE(HOST_FrameNumber() - start, 6);
    EXPECT_FALSE(stdfs::exists(Card("BECORV-00000SAVE0")));
    EXPECT_EQ(MEMORY_UNIT_GetSaveGameList(0, nullptr, nullptr), 0);
    EXPECT_EQ(HOST_McOpenHandles(), 0);
}

TEST_F(MemoryUnits, FormatAnUnformattedCard)
{
    Write(Card(".card"), "formatted 0\n");
    stdfs::create_directories(Card("OLD"));
    // The failed mount still leaves the unit active, which is what lets the format command below
    // reach it.
    Mount(PS2MU_ERR_UNFORMATTED);
    // This time the answer comes straight from the call, with no event to wait for.
    EXPECT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(0, nullptr, 0), PS2MU_ERR_UNFORMATTED);
    EXPECT_EQ(Command(MEMORY_UNIT_Format()), PS2MU_OK);
    EXPECT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(0, nullptr, 0), PS2MU_OK);
    EXPECT_FALSE(stdfs::exists(Card("OLD")));
    // A card that is already formatted is refused through the event and keeps its contents.
    EXPECT_EQ(Command(MEMORY_UNIT_Format()), PS2MU_ERR_FORMATTED);
    EXPECT_EQ(Save(0, "Fresh"), PS2MU_OK);
}

TEST_F(MemoryUnits, FullCard)
{
    Write(Card(".card"), "clusters 3\n");
    Mount();
    EXPECT_EQ(Save(0, "Too big"), PS2MU_ERR_SAVE_FULL);
    // The handle the failed command held is closed on the next frames.
    Frame();
    // Closing goes through the card layer as well, so it takes frames of its own after the result
    // has been given.
    Frame();
    EXPECT_EQ(HOST_McOpenHandles(), 0);
    EXPECT_FALSE(stdfs::exists(Card("BECORV-00000SAVE0/corvane.sav")));
}

TEST_F(MemoryUnits, CardPulledDuringASave)
{
    Mount();
    std::vector<unsigned char> data(kDataSize, 1);
    char                       text[] = "Pulled";
    ASSERT_EQ(MEMORY_UNIT_SaveGame(0, 0, data.data(), text, 0), PS2MU_OK);
    for (int n = 0; n < 12; ++n) // into the files
        Frame();
    HOST_McSetInserted(0, false);
    MemoryUnitEvent e;
    RunUntilEvent(e);
    EXPECT_EQ(e.failed, 1);
    EXPECT_EQ(e.returnValue, 0);
    EXPECT_EQ(e.errorCode, PS2MU_ERR_NO_CARD);
    // The command fails as soon as its card request does, but the unit counts as connected until
    // the regular checks come round to it.
    for (int n = 0; n < 40; ++n) // the card checks notice it is gone
        Frame();
    EXPECT_EQ(MEMORY_UNIT_IsConnected(-1), 0);
    EXPECT_EQ(MEMORY_UNIT_IsConnected(0), 0);
    EXPECT_EQ(HOST_McOpenHandles(), 0);
    // Files already written are whole: old or new, never a part.
    for (const auto& f : stdfs::directory_iterator(Card("BECORV-00000SAVE0")))
        EXPECT_NE(f.path().filename().string()[0], '.');
}

// Replaces a save once to learn how many frames that takes, then repeats it from the same starting
// card and breaks it off after each of those frames. After a restart the place must match one of
// the two snapshots exactly.
TEST_F(MemoryUnits, AReplacedSaveIsTheOldOrTheNewWhereverItStops)
{
    Mount();
    ASSERT_EQ(Save(0, "Old"), PS2MU_OK);
    ASSERT_EQ(Save(1, "Other"), PS2MU_OK);
    const auto oldSave = Files("BECORV-00000SAVE0"), other = Files("BECORV-00000SAVE1");
    stdfs::copy(Card(""), m_Dir / "before", stdfs::copy_options::recursive);
    std::vector<unsigned char> data(kDataSize, 0xA5);
    char                       text[] = "New";

    // The whole replace once: the new save and the frames it takes.
    ASSERT_EQ(MEMORY_UNIT_ReplaceGame(0, 0, data.data(), text, 0), PS2MU_OK);
    MemoryUnitEvent e;
    const int       frames = RunUntilEvent(e);
    ASSERT_EQ(e.errorCode, PS2MU_OK);
    const auto newSave = Files("BECORV-00000SAVE0");
    // If the two were equal, every comparison below would pass without showing anything.
    ASSERT_NE(newSave, oldSave);
    EXPECT_EQ(Files("BECORV-00000SAVE1"), other);
    // While a replace runs, the name with + holds the new copy being written and the one with ~
    // the old save set aside. Neither may remain once it is done.
    EXPECT_FALSE(stdfs::exists(Card("BECORV-00000SAVE0+")));
    EXPECT_FALSE(stdfs::exists(Card("BECORV-00000SAVE0~")));

    // Stopped after every frame, by the program ending or the card pulled:
    // the next start finds the old save or the new one, and the other save
    // as it was.
    for (const bool pulled : {false, true})
    {
        int sawOld = 0, sawNew = 0;
        for (int stop = 1; stop < frames; ++stop)
        {
            SCOPED_TRACE((pulled ? "pulled after frame " : "shut down after frame ") + std::to_string(stop));
            stdfs::remove_all(Card(""));
            stdfs::copy(m_Dir / "before", Card(""), stdfs::copy_options::recursive);
            // Must come after the card's files are put back, so that the mount reads the restored
            // card and not the leftovers of the previous round.
            Restart();
            ASSERT_EQ(MEMORY_UNIT_ReplaceGame(0, 0, data.data(), text, 0), PS2MU_OK);
            for (int n = 0; n < stop; ++n)
                Frame();
            if (pulled)
            {
                // The command ends: failed, or done when the card goes after its end.
                HOST_McSetInserted(0, false);
                // An event is handed out once only. If the result is already waiting it is taken
                // here; running on for another would reach the limit and fail the test.
                if (!MEMORY_UNIT_GetNextEvent(&e))
                    RunUntilEvent(e);
                HOST_McSetInserted(0, true);
            }
            Restart();
            const auto now = Files("BECORV-00000SAVE0");
            // The snapshots differ, so at most one of the two counters goes up in a round.
            sawOld += now == oldSave;
            sawNew += now == newSave;
            EXPECT_TRUE(now == oldSave || now == newSave);
            EXPECT_EQ(Files("BECORV-00000SAVE1"), other);
            // The listing names what the place holds.
            SingleSavedGameInfo* list = nullptr;
            // Both places hold a game at every stop, so the count stays 2 even when the replace
            // was cut short between its renames.
            ASSERT_EQ(MEMORY_UNIT_GetSaveGameList(0, nullptr, &list), 2);
            EXPECT_STREQ(list[0].name, now == newSave ? "New" : "Old");
        }
        // Both outcomes must turn up, which shows that the stops reached from before the swap to
        // after it.
        EXPECT_GT(sawOld, 0);
        EXPECT_GT(sawNew, 0);
    }
}

TEST_F(MemoryUnits, ACardPulledWhileTheReplacedCopyIsClearedHasSavedTheNewGame)
{
    Mount();
    ASSERT_EQ(Save(0, "Old"), PS2MU_OK);
    std::vector<unsigned char> data(kDataSize, 0xA5);
    char                       text[] = "New";
    ASSERT_EQ(MEMORY_UNIT_ReplaceGame(0, 0, data.data(), text, 0), PS2MU_OK);
    // Until the new save is in its place and the old one set aside beside it.
    int frames = 0;
    // This state means that both renames are done and only the clearing of the old copy remains.
    // The check looks at the disk after each frame, and the limit of 400 keeps a replace that
    // never gets there from hanging the test.
    while (!(stdfs::exists(Card("BECORV-00000SAVE0")) && stdfs::exists(Card("BECORV-00000SAVE0~")) &&
             !stdfs::exists(Card("BECORV-00000SAVE0+"))))
    {
        ASSERT_LT(++frames, 400);
        Frame();
    }
    Frame();
    HOST_McSetInserted(0, false);
    MemoryUnitEvent e;
    RunUntilEvent(e);
    // The new game is safe in its place, so the command reports success; the separate code only
    // says that the old copy is still on the card.
    EXPECT_EQ(e.returnValue, 1);
    EXPECT_EQ(e.errorCode, PS2MU_SAVED_OLD_LEFT);

    // The card holds the new save, and the old copy set aside.
    HOST_McSetInserted(0, true);
    Restart();
    EXPECT_EQ(Files("BECORV-00000SAVE0")["corvane.sav"], data);
    EXPECT_TRUE(stdfs::exists(Card("BECORV-00000SAVE0~")));
    SingleSavedGameInfo* list = nullptr;
    // The copy with ~ is not listed as a game of its own, so the count is 1.
    ASSERT_EQ(MEMORY_UNIT_GetSaveGameList(0, nullptr, &list), 1);
    EXPECT_STREQ(list[0].name, "New");
    // The next save there clears it.
    EXPECT_EQ(Command(MEMORY_UNIT_ReplaceGame(0, 0, data.data(), text, 0)), PS2MU_OK);
    EXPECT_FALSE(stdfs::exists(Card("BECORV-00000SAVE0~")));
    EXPECT_EQ(Files("BECORV-00000SAVE0")["corvane.sav"], data);
}

TEST_F(MemoryUnits, AMountFinishesASwapThatWasBrokenOff)
{
    Mount();
    ASSERT_EQ(Save(0, "Old"), PS2MU_OK);
    // The second place is only a way to get a complete save that can be renamed into the role of
    // the new copy. Its files keep their names, so they are compared with the snapshot taken from
    // that place.
    ASSERT_EQ(Save(1, "New"), PS2MU_OK);
    const auto oldSave = Files("BECORV-00000SAVE0"), newSave = Files("BECORV-00000SAVE1");
    // Stopped between the two renames: the old save set aside, the new
    // copy whole beside it, the place gone.
    stdfs::rename(Card("BECORV-00000SAVE0"), Card("BECORV-00000SAVE0~"));
    stdfs::rename(Card("BECORV-00000SAVE1"), Card("BECORV-00000SAVE0+"));
    // The mount does the second rename that was missed: with the place empty, a whole new copy is
    // preferred to the old one set aside.
    Restart();
    EXPECT_EQ(Files("BECORV-00000SAVE0"), newSave);
    EXPECT_FALSE(stdfs::exists(Card("BECORV-00000SAVE0+")));
    SingleSavedGameInfo* list = nullptr;
    ASSERT_EQ(MEMORY_UNIT_GetSaveGameList(0, nullptr, &list), 1);
    EXPECT_STREQ(list[0].name, "New");

    // Only the set-aside old save left: it goes back in place.
    stdfs::remove_all(Card("BECORV-00000SAVE0"));
    // The first restart left the ~ copy on the card, so it is still there to be put back now that
    // the place is empty and no new copy exists.
    Restart();
    EXPECT_EQ(Files("BECORV-00000SAVE0"), oldSave);
    EXPECT_EQ(MEMORY_UNIT_GetSaveGameList(0, nullptr, &list), 1);
    EXPECT_STREQ(list[0].name, "Old");
}

TEST_F(MemoryUnits, ACardTooFullForTheNewCopyKeepsTheOldSave)
{
    Mount();
    ASSERT_EQ(Save(0, "Old"), PS2MU_OK);
    ASSERT_EQ(Save(1, "Other"), PS2MU_OK);
    const auto oldSave = Files("BECORV-00000SAVE0"), other = Files("BECORV-00000SAVE1");
    // Room for the two saves and little more: eight clusters each.
    Write(Card(".card"), "clusters 20\n");
    std::vector<unsigned char> data(kDataSize, 0xA5);
    char                       text[] = "New";
    // Two saves of eight clusters leave 20 - 16 = 4, too few for a third. The new copy is written
    // before the old save is touched, so running out of room costs nothing but the copy.
    EXPECT_EQ(Command(MEMORY_UNIT_ReplaceGame(0, 0, data.data(), text, 0)), PS2MU_ERR_SAVE_FULL);
    EXPECT_EQ(Files("BECORV-00000SAVE0"), oldSave);
    EXPECT_EQ(Files("BECORV-00000SAVE1"), other);
    Frame();
    Frame();
    EXPECT_EQ(HOST_McOpenHandles(), 0);

    // With room again, the next save clears what the failed one left and
    // replaces the old save.
    Write(Card(".card"), "clusters 8000\n");
    // Released and selected again so that the card is mounted with its new size.
    MEMORY_UNIT_ReleaseActiveMemoryUnit();
    ASSERT_EQ(MEMORY_UNIT_SelectActiveMemoryUnit(0, nullptr, 0), PS2MU_OK);
    MemoryUnitEvent e;
    RunUntilEvent(e);
    EXPECT_EQ(Command(MEMORY_UNIT_ReplaceGame(0, 0, data.data(), text, 0)), PS2MU_OK);
    EXPECT_EQ(Files("BECORV-00000SAVE0")["corvane.sav"], data);
    EXPECT_EQ(Files("BECORV-00000SAVE1"), other);
    // The part of the new copy that the failed replace left under this name is gone too.
    EXPECT_FALSE(stdfs::exists(Card("BECORV-00000SAVE0+")));
    EXPECT_FALSE(stdfs::exists(Card("BECORV-00000SAVE0~")));
}

TEST_F(MemoryUnits, ScriptedRemovalAndSwapDuringACommand)
{
    Mount();
    // Taken out and put back while a load runs: the status refresh sees
    // another card and ends the command instead of waiting for good.
    ASSERT_EQ(Save(0, "Swap"), PS2MU_OK);
    std::vector<unsigned char> back(kDataSize);
    ASSERT_EQ(MEMORY_UNIT_LoadGame(0, 0, back.data()), PS2MU_OK);
    // The card is away for a single frame, so whoever checks later finds a card present again.
    // Only noticing that it was changed can end the load.
    HOST_McScript(HOST_FrameNumber() + 2, 0, false);
    HOST_McScript(HOST_FrameNumber() + 3, 0, true);
    MemoryUnitEvent e;
    // A shorter limit than usual, so a command that hangs fails the test sooner. The code itself
    // is left open; it must just not be success.
    RunUntilEvent(e, 600);
    EXPECT_NE(e.errorCode, PS2MU_OK);
    EXPECT_EQ(HOST_McOpenHandles(), 0);

    host::string error;
    ASSERT_TRUE(HOST_PadParseScript("5 1 card out\n9 1 card in\n", error)) << error;
    EXPECT_FALSE(HOST_PadParseScript("5 1 card sideways\n", error));
}

// A leading slash starts from the card's root, any other name from the current directory. Refused
// are climbing out with .., a third level, names beginning with a dot, which the host keeps for
// itself, backslashes and a name of 34 characters.
TEST(MemCardNames, StayInsideTheCard)
{
    struct Case
    {
        const char* cwd;
        const char* name;
        const char* rel; // null: refused
    } cases[] = {
        {"", "/SAVE", "SAVE"},
        {"SAVE", "icon.sys", "SAVE/icon.sys"},
        {"SAVE", "/OTHER/x", "OTHER/x"},
        {"", "/", ""},
        {"SAVE", "../x", nullptr},
        {"", "/A/B/C", nullptr},
        {"", ".card", nullptr},
        {"", "a\\b", nullptr},
        {"", "/0123456789012345678901234567890123", nullptr},
    };
    for (const Case& c : cases)
    {
        host::string rel;
        const bool   ok = McCardResolve(c.cwd, c.name, rel);
        EXPECT_EQ(ok, c.rel != nullptr) << c.name;
        // The path is compared only for accepted names; after a refusal nothing is expected of
        // rel.
        if (ok && c.rel)
        {
            EXPECT_EQ(rel, c.rel) << c.name;
        }
    }
}

TEST_F(MemoryUnits, TextSourceBuildsTheResourceFile)
{
    // A single triangle with a plain texture colour, the smallest model that gives the icon size
    // checked below.
    Write(m_Dir / "icon.txt", "vertex 0 0 0 0 0 1 0 0 255 255 255 128\n"
                              "vertex 1 0 0 0 0 1 1 0 255 255 255 128\n"
                              "vertex 0 1 0 0 0 1 0 1 255 255 255 128\ntexture 10 20 30\n");
    Write(m_Dir / "card.mcf.txt", "savetype\n dir /A\n dir /B\n data game.sav\n size 100\nend\n"
                                  "light 2 0 1 0 255 128 0\nicon icon.txt\n");
    std::vector<unsigned char> bytes;
    std::string                error;
    ASSERT_TRUE(MCF_BuildFile(m_Dir / "card.mcf.txt", bytes, error)) << error;
    ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "memcard.mcf", bytes.data(), bytes.size()));
    Start();
    // The value 100 instead of 3000 shows that the built file was loaded and not the one from
    // SetUp.
    EXPECT_EQ(MEMORY_UNIT_GetSaveGameUserDataSizeInBytes(0), 100);
    EXPECT_STREQ(gpPS2MemoryUnitManager->SaveType(0)->dirs[1], "/B");
    // The text counts lights from 1, so "light 2" lands at index 1, and its 128 becomes 128 / 255.
    EXPECT_EQ(gpPS2MemoryUnitManager->IconSys().lightColour[1][1], 0.501960814f);
    // Three vertices take 24 bytes each and the 128 by 128 texture two bytes a pixel: 20 + 72 + 44
    // + 32768 = 32904.
    EXPECT_EQ(gpPS2MemoryUnitManager->IconData().m_Size, 20 + 3 * 24 + 44 + 128 * 128 * 2);

    // Among the faults are a fifth directory, a directory without its slash, a block without its
    // end, a save type without a data file, a colour above 255 and an icon file that does not
    // exist.
    const char* bad[] = {
        "savetype\n dir /A\n dir /B\n dir /C\n dir /D\n dir /E\n data x\n size 1\nend\n",
        "savetype\n dir A\n data x\n size 1\nend\n",
        "savetype\n dir /A\n data x\n",
        "savetype\n dir /A\n size 1\nend\n",
        "background 4 1 2 3\n",
        "ambient 1 2 300\n",
        "icon missing.bin\n",
    };
    for (const char* text : bad)
    {
        McfSource src;
        EXPECT_FALSE(MCF_Parse(text, m_Dir.Path(), src, error)) << text;
    }
}
