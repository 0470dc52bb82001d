// The saved game: the blob's layout and its bounds, the record filled before
// a command, and the save, load and space-check completions.
#include "cameras/Camera.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/GameControllers.h"
#include "rules/CorvaneLevel.h"
#include "rules/CorvaneOptions.h"
#include "rules/CorvaneStats.h"
#include "rules/SavedGameFixture.h"

#include <vector>

namespace
{
// Follows a saved game in both directions, from histories to bytes and back. The lower-level tests
// fill histories, build a CHistorySet over them and call Pack and Unpack on a blob of their own.
// The others go through the game: AssignMemoryUnitData prepares a record and the game's own blob
// before a command, and the completion handlers then update histories and texts. Outcomes are read
// from history items, texts and the run-time warnings; that warning list is shared by the whole
// program, so tests that count warnings clear it first. The last two tests cover what the options
// history sets when a game starts or a camera joins a level.
TEST_F(SavedGameTest, BlobLayoutFollowsTheSaveNameLength)
{
    AddSaveHistories();
    // Each value names its item, so 111 read from the blob can only be item 11.
    for (int i = 1; i <= 13; ++i)
        m_Blob[0]->Item(i).SetValue(100 + i);
    m_Blob[8]->Item(1).SetValue(-7); // the last value of the blob
    const SavedGame::CHistorySet set(m_Game->m_pHistories);
    const int                    values = set.ValueCount();
    // The lengths sit on both sides of a word boundary: 0 and 3 put the values at byte 8, 4 moves
    // them to 12, and 16 and 19 both give 24.
    for (int length : {0, 3, 4, 16, 19})
    {
        // Filled with a non-zero byte, so every zero found later must have been written by Pack.
        std::vector<unsigned char> blob(SavedGame::BLOB_SIZE, 0xEE);
        const std::string          name(length, 'n');
        std::string                error;
        ASSERT_TRUE(SavedGame::Pack(blob.data(), name, set, error)) << length;
        // The name and its terminator take length / 4 + 1 words, and one zero word follows. For
        // length 3 the terminator is byte 3, the zero word is bytes 4 to 7 and the values start at
        // 8.
        const int first = 4 * (length / 4) + 8;
        EXPECT_EQ(SavedGame::ValuesOffset(length), first);
        EXPECT_EQ(blob[length], 0) << length;
        EXPECT_EQ(Word(blob.data(), first - 4), 0) << length;
        // Game's first three values are items 11, 12 and 13.
        EXPECT_EQ(Word(blob.data(), first), 111);
        EXPECT_EQ(Word(blob.data(), first + 8), 113);
        // The fourth value is item 4 again: items 11 to 13 take the places of items 1 to 3 only,
        // and the rest of the history keeps its own order.
        EXPECT_EQ(Word(blob.data(), first + 12), 104);
        EXPECT_EQ(Word(blob.data(), first + 4 * (values - 1)), -7);
        for (int at = first + 4 * values; at < SavedGame::BLOB_SIZE; ++at)
            ASSERT_EQ(blob[at], 0) << length << " at " << at;
    }
}

TEST_F(SavedGameTest, PackThenUnpackRestoresEveryItem)
{
    AddSaveHistories();
    int n = 0;
    // Numbers the items in one run across the histories: Game takes 1 to 13, so the first item of
    // m_Blob[1] is 14, and the single item of the last history takes the final n.
    for (CHistory* h : m_Blob)
        for (int i = 1; i <= h->Count(); ++i)
            h->Item(i).SetValue(++n);
    m_Blob[5]->Item(4).SetValue(-20);
    m_Blob[6]->Item(7).SetValue(9);
    const SavedGame::CHistorySet set(m_Game->m_pHistories);
    unsigned char                blob[SavedGame::BLOB_SIZE];
    std::string                  error, name;
    ASSERT_TRUE(SavedGame::Pack(blob, "$/Data/Levels/Yard/Yard.atr", set, error));

    // Wiped after packing, so the values checked below can only have come from the blob.
    for (CHistory* h : m_Blob)
        h->Clear(1, h->Count());
    // The maximum is lowered only after 9 was packed, so the blob holds a value the item no longer
    // allows and Unpack has to cut it to 5.
    m_Blob[6]->Item(7).SetMax(5);
    ASSERT_TRUE(SavedGame::Unpack(blob, set, name, error));
    EXPECT_EQ(name, "$/Data/Levels/Yard/Yard.atr");
    EXPECT_EQ(m_Blob[1]->Item(1).m_Value, 14);
    EXPECT_EQ(m_Blob[8]->Item(1).m_Value, n);
    // Above the maximum: the maximum; negative: 0.
    EXPECT_EQ(m_Blob[6]->Item(7).m_Value, 5);
    EXPECT_EQ(m_Blob[5]->Item(4).m_Value, 0);
}

TEST_F(SavedGameTest, LoadedValuesOutsideTheirItemsRangeAreBroughtIntoItWithAWarning)
{
    AddSaveHistories();
    CHistory* inventory = m_Blob[2];
    // Entry 0 is the name of the list itself, so entry 2 belongs to item 2. The range in that
    // text, 0 to 999, is the one the loaded value is held to.
    inventory->m_ItemNames.push_back(new x_std::string("PlayerInventory"));
    inventory->m_ItemNames.push_back(new x_std::string("Power <0> (range 0 to 100)"));
    inventory->m_ItemNames.push_back(new x_std::string("SW99 clip <12> (range 0 to 999)"));
    const SavedGame::CHistorySet set(m_Game->m_pHistories);
    struct Case
    {
        // Both ends of the range, 0 and 999, load unchanged; 1000 is the first value too high. The
        // lowest int is written as a subtraction because 2147483648 does not fit in an int before
        // the minus sign is applied.
        int stored, loaded;
    } cases[] = {{-5, 0}, {2147483647, 999}, {999, 999}, {0, 0}, {-2147483647 - 1, 0}, {1000, 999}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        inventory->Item(2).SetValue(c.stored);
        unsigned char blob[SavedGame::BLOB_SIZE];
        std::string   error, name;
        ASSERT_TRUE(SavedGame::Pack(blob, "Yard.atr", set, error));
        // Cleared in every round, so the count below belongs to this Unpack alone.
        CRunTimeWarningsDebugMenu::Clear();
        ASSERT_TRUE(SavedGame::Unpack(blob, set, name, error));
        EXPECT_EQ(inventory->Item(2).m_Value, c.loaded);
        // The first entry is read only when there is exactly one warning. With any other count the
        // text stays empty, and the comparison for a changed value fails instead of reading an
        // unset entry.
        const std::string warning = CRunTimeWarningsDebugMenu::m_numberOfWarnings == 1
                                        ? CRunTimeWarningsDebugMenu::m_warnings[0]
                                        : std::string();
        if (c.stored == c.loaded)
            EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 0);
        else
            EXPECT_EQ(warning, "Saved game: $\\Data\\History\\PlayerInventory.hst item 2 (SW99 clip <12> (range 0 to "
                               "999)) was " +
                                   std::to_string(c.stored) + ", outside 0 to 999; set to " + std::to_string(c.loaded));
        // What the next save writes is what was kept.
        ASSERT_TRUE(SavedGame::Pack(blob, "Yard.atr", set, error));
        // The name has 8 characters, so the values start at byte 16. Item 2 of the inventory comes
        // after 13 Game values, 4 from the second history and the inventory's item 1, which is 18
        // words further, at byte 88.
        EXPECT_EQ(Word(blob, SavedGame::ValuesOffset(8) + 4 * (13 + 4 + 1)), c.loaded);
    }
    CRunTimeWarningsDebugMenu::Clear();
}

TEST_F(SavedGameTest, PackingAndUnpackingStayInsideTheBlob)
{
    AddSaveHistories();
    AddHistory("Upgrades.hst", 1); // not in the set: the first Upgrades is
    const SavedGame::CHistorySet set(m_Game->m_pHistories);
    const int                    values = set.ValueCount();
    // The longest name that still fits, and one character more.
    const int     room = SavedGame::BLOB_SIZE - 4 * values - 8;
    std::string   fits(room + 3, 'a'), tooLong(room + 4, 'a'), error, name;
    unsigned char blob[SavedGame::BLOB_SIZE];
    EXPECT_TRUE(SavedGame::Pack(blob, fits, set, error));
    // The pattern serves twice: it shows that the refused Pack wrote nothing, and, having no zero
    // byte, it is then the name without a terminator for the first Unpack.
    std::memset(blob, 0x55, sizeof blob);
    EXPECT_FALSE(SavedGame::Pack(blob, tooLong, set, error));
    EXPECT_EQ(blob[0], 0x55) << "a refused save leaves the blob alone";
    EXPECT_FALSE(error.empty());

    // A name without a terminator, and one that leaves the values no room.
    m_Blob[0]->Item(5).SetValue(77);
    error.clear();
    EXPECT_FALSE(SavedGame::Unpack(blob, set, name, error));
    EXPECT_FALSE(error.empty());
    std::memset(blob, 'a', sizeof blob);
    // This ends the name at the same length Pack refused above, so the values would run 4 bytes
    // past the blob.
    blob[room + 4] = 0;
    EXPECT_FALSE(SavedGame::Unpack(blob, set, name, error));
    // Neither refused Unpack may touch a history, so the mark set before them is still there.
    EXPECT_EQ(m_Blob[0]->Item(5).m_Value, 77);
}

// Stands in for the game's check that a name is a level. It is false for an empty name too, so the
// last Unpack of the next test shows that a save without a name passes without being a known
// level.
bool KnowsTheYard(const char* name) { return std::string(name) == "yard.atr"; }

TEST_F(SavedGameTest, UnpackRefusesABlobTheGameCannotHaveWritten)
{
    AddSaveHistories();
    const SavedGame::CHistorySet set(m_Game->m_pHistories);
    std::vector<unsigned char>   good(SavedGame::BLOB_SIZE), moon(SavedGame::BLOB_SIZE);
    std::string                  error, name;
    ASSERT_TRUE(SavedGame::Pack(good.data(), "yard.atr", set, error));
    // Pack does not ask whether the name is a level, so this gives a blob that is well formed in
    // every way but its name.
    ASSERT_TRUE(SavedGame::Pack(moon.data(), "moon.atr", set, error));
    // The first byte after the last value. For the 8-character name the terminator is byte 8,
    // bytes 9 to 11 fill its word, the zero word is 12 to 15 and the values start at 16. The
    // offsets in the cases below are chosen from this layout.
    const int afterValues = SavedGame::ValuesOffset(8) + 4 * set.ValueCount();

    struct Case
    {
        const char* what;
        int         offset; // -1: the name is no level
        int         value;
    };
    const Case cases[] = {
        {"a control byte in the name", 2, 0x07},
        {"a byte above text in the name", 0, 0xC3},
        {"a name that is no level", -1, 0},
        {"a byte between the name's end and its zero word", 10, 1},
        {"the zero word", 12, 1},
        {"a value beyond the histories", afterValues, 1},
        {"the blob's last byte", SavedGame::BLOB_SIZE - 1, 0x80},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so exactly one thing is wrong with the blob and no earlier
        // change can be the cause of the refusal.
        std::vector<unsigned char> blob = c.offset < 0 ? moon : good;
        if (c.offset >= 0)
            blob[(size_t)c.offset] = (unsigned char)c.value;
        // Marks set after both blobs were packed. A refusal has to come before anything is
        // written, so these items and the name must all keep their marks.
        for (CHistory* h : m_Blob)
            h->Item(1).SetValue(9);
        name  = "before";
        error = "";
        EXPECT_FALSE(SavedGame::Unpack(blob.data(), set, name, error, KnowsTheYard));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(name, "before");
        for (CHistory* h : m_Blob)
            EXPECT_EQ(h->Item(1).m_Value, 9);
    }

    // Random bytes are refused, whatever their sum.
    std::vector<unsigned char> noise(SavedGame::BLOB_SIZE);
    unsigned                   seed = 12345;
    for (int round = 0; round < 50; ++round)
    {
        // A fixed seed gives the same bytes on every run, so a failure can be repeated. The shift
        // takes bits 16 to 23, because the low bits of such a generator repeat after a short
        // cycle.
        for (unsigned char& b : noise)
            b = (unsigned char)((seed = seed * 1103515245u + 12345u) >> 16);
        // Plants a terminator at byte 0, 7, 14 and so on up to 343, so the noise cannot be refused
        // merely for having no end to its name. The blob must be longer than 343 bytes for this
        // index to be valid.
        noise[(size_t)(round * 7)] = 0;
        EXPECT_FALSE(SavedGame::Unpack(noise.data(), set, name, error, KnowsTheYard)) << round;
    }

    // What the game writes loads: a known level, or no name at all.
    EXPECT_TRUE(SavedGame::Unpack(good.data(), set, name, error, KnowsTheYard));
    EXPECT_EQ(name, "yard.atr");
    ASSERT_TRUE(SavedGame::Pack(good.data(), "", set, error));
    EXPECT_TRUE(SavedGame::Unpack(good.data(), set, name, error, KnowsTheYard));
    EXPECT_EQ(name, "");
}

TEST_F(SavedGameTest, AssignFillsTheRecordForGameFiles)
{
    AddSaveHistories();
    // Item 10 is the chosen slot and item 18 the caller's flag; both are copied into the record.
    // Item 11 of Game ends up as the number in the browser text.
    m_MemoryUnit->Item(10).SetValue(2);
    m_MemoryUnit->Item(18).SetValue(1);
    m_Blob[0]->Item(11).SetValue(3);
    m_Game->m_SaveName         = "yard.atr";
    m_Game->m_SaveLocationText = "Yard";

    CMemoryUnitData save;
    save.m_RequestName = "game";
    save.m_Action      = 1;
    m_Game->AssignMemoryUnitData(save);
    EXPECT_EQ(save.m_BrowserText, "CorvaneYard - 3");
    // The break comes after "Corvane", which is 7 characters long.
    EXPECT_EQ(save.m_BrowserTextBreak, 7);
    EXPECT_EQ(save.m_SaveType, 0);
    EXPECT_EQ(save.m_Slot, 2);
    EXPECT_EQ(save.m_CallerFlag, 1);
    EXPECT_EQ(save.m_pUserData, m_Game->m_pSaveBlob);
    EXPECT_STREQ((const char*)m_Game->m_pSaveBlob, "yard.atr");
    // The name has 8 characters, so byte 16 holds the first value, which is Game's item 11.
    EXPECT_EQ(Word(m_Game->m_pSaveBlob, 16), 3);

    // Another file name leaves the blob alone; a load of a game clears it.
    m_MemoryUnit->Item(18).SetValue(0);
    CMemoryUnitData other;
    other.m_RequestName = "options";
    m_Game->AssignMemoryUnitData(other);
    EXPECT_EQ(other.m_BrowserText, "Corvane");
    EXPECT_EQ(other.m_CallerFlag, 0);
    EXPECT_STREQ((const char*)m_Game->m_pSaveBlob, "yard.atr");
    CMemoryUnitData load;
    load.m_RequestName = "game";
    load.m_Action      = 2;
    m_Game->AssignMemoryUnitData(load);
    // A zero first byte is an empty name, so the name of the earlier save cannot be taken for that
    // of the game being loaded.
    EXPECT_EQ(m_Game->m_pSaveBlob[0], 0);
}

TEST_F(SavedGameTest, ASaveThatDoesNotFitIsRefused)
{
    AddSaveHistories();
    m_Game->m_pHistories->m_List[1]->m_Items.resize(400); // SaveFile now overflows the blob
    CRunTimeWarningsDebugMenu::Clear();
    CMemoryUnitData save;
    save.m_RequestName = "game";
    save.m_Action      = 1;
    m_Game->AssignMemoryUnitData(save);
    // A negative save type is how the refusal travels on: UserDataSize gives a negative size for
    // it, and the completion handler ignores the record.
    EXPECT_LT(save.m_SaveType, 0);
    EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 1);
    EXPECT_EQ(CMemoryUnitManager::UserDataSize(save.m_SaveType) < 0, true);
    // Its completion changes nothing.
    m_MemoryUnit->Item(19).SetValue(5);
    m_Game->HandleSaveDataComplete(save);
    EXPECT_EQ(m_MemoryUnit->Item(19).m_Value, 5);
    CRunTimeWarningsDebugMenu::Clear();
}

TEST_F(SavedGameTest, SaveAndLoadCopyTheActAndSceneHistory)
{
    AddSaveHistories();
    CTextGroup* texts = AddTexts();
    // The name agrees with items 11 and 12 of Game, set to 2 and 1 below. The first history of the
    // blob set after Game carries this history's items inside the save.
    CHistory*   act   = AddHistory("A2S1.hst", 3);
    act->Item(2).SetMax(50);
    act->Item(2).SetValue(40);
    CHistory* game = m_Blob[0];
    game->Item(11).SetValue(2);
    game->Item(12).SetValue(1);
    game->Item(13).SetValue(6);
    m_Game->m_SaveName = "a2s1.atr";
    AddLevelFile("a2s1.atr");
    // Texts 5 to 8 hold the dates of slots 0 to 3, so text 6 belongs to slot 1, the slot this test
    // saves to. Text 11 is the date of the game's own save.
    std::strcpy(texts->TextThatCanBeChangedWithExtremeCaution(6), "01/02/2026  10:00");

    CMemoryUnitData save;
    save.m_RequestName = "game";
    save.m_Action      = 1;
    m_MemoryUnit->Item(10).SetValue(1);
    m_Game->AssignMemoryUnitData(save);
    // The value and its maximum are copied while the record is being filled, before the blob is
    // packed; otherwise the save would hold old values.
    EXPECT_EQ(m_Blob[1]->Item(2).m_Value, 40);
    EXPECT_EQ(m_Blob[1]->Item(2).m_Max, 50);
    save.m_Result = 0; // as the manager completes a save that succeeded
    m_Game->HandleSaveDataComplete(save);
    EXPECT_EQ(m_MemoryUnit->Item(19).m_Value, 1);
    EXPECT_EQ(Text(texts, 11), "01/02/2026  10:00");
    // Completion also copies items 11 to 13 over items 1 to 3, which are the values the blob
    // already carries in those places.
    EXPECT_EQ(game->Item(1).m_Value, 2);
    EXPECT_EQ(game->Item(3).m_Value, 6);

    // Change everything, then load the blob back.
    act->Item(2).SetValue(1);
    game->Item(1).SetValue(0);
    m_Game->m_SaveName = "";
    std::strcpy(texts->TextThatCanBeChangedWithExtremeCaution(11), "x");
    // AssignMemoryUnitData is deliberately not called for this record: for a load it would clear
    // the blob that the save above left in the game, and that blob is what is loaded here.
    CMemoryUnitData load;
    load.m_RequestName = "game";
    load.m_Slot        = 1;
    m_Game->HandleLoadDataComplete(load);
    EXPECT_EQ(m_Game->m_SaveName, "a2s1.atr");
    EXPECT_EQ(game->Item(1).m_Value, 2);
    EXPECT_EQ(act->Item(2).m_Value, 40);
    EXPECT_EQ(Text(texts, 11), "01/02/2026  10:00");

    // A record for another file loads nothing; a bad save number copies no text.
    load.m_RequestName = "options";
    act->Item(2).SetValue(1);
    m_Game->HandleLoadDataComplete(load);
    EXPECT_EQ(act->Item(2).m_Value, 1);
    CRunTimeWarningsDebugMenu::Clear();
    // Slots run from 0 to 3, so 4 is the first number outside them. It gives one warning.
    save.m_Slot = 4;
    m_Game->HandleSaveDataComplete(save);
    EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 1);
    CRunTimeWarningsDebugMenu::Clear();
}

TEST_F(SavedGameTest, ASaveThatDidNotEndWellIsWrittenForThePlayerAndOnlyOneOnTheCardIsRecorded)
{
    AddSaveHistories();
    CTextGroup* texts = AddTexts();
    // The texts made by AddTexts have room for 31 characters and every message below is longer, so
    // text 12 gets 250. The new text is written into the existing space.
    texts->m_Messages.Add(std::string(250, '_').c_str(), 12);
    CMemoryUnitData save;
    save.m_SaveType = 0;
    // Slots count from 0 in the record but from 1 in the text for the player, hence "slot 2" in
    // each message.
    save.m_Slot     = 1;
    struct Case
    {
        int         result;
        const char* text;
        int         latest;
    } cases[] = {
        {CMemoryUnitManager::STATUS_NO_SPACE, "Game not saved in slot 2: the memory card is full", 0},
        {CMemoryUnitManager::STATUS_NO_CARD, "Game not saved in slot 2: no memory card", 0},
        {CMemoryUnitManager::STATUS_SAVED_OLD_LEFT,
         "Game saved in slot 2, but the memory card was removed before the old copy of the save was cleared: the "
         "card holds the new save whole, and the old copy set aside beside it until the next save there",
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        // Back to 0 for each case, so 1 afterwards means that this completion recorded the slot.
        // Only the save that did reach the card may do so.
        m_MemoryUnit->Item(19).SetValue(0);
        CRunTimeWarningsDebugMenu::Clear();
        save.m_Result = c.result;
        m_Game->HandleSaveDataComplete(save);
        EXPECT_EQ(Text(texts, 12), c.text);
        EXPECT_EQ(m_MemoryUnit->Item(19).m_Value, c.latest);
        // At least one, because a completion may add further warnings; the message for the player
        // has to be the first.
        ASSERT_GE(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 1);
        EXPECT_STREQ(CRunTimeWarningsDebugMenu::m_warnings[0], c.text);
    }
    CRunTimeWarningsDebugMenu::Clear();
}

SingleSavedGameInfo Save(const char* name, int year, int month, int day, int hour, int minute, int second)
{
    SingleSavedGameInfo s = {};
    s.exists              = 1;
    // The structure was zeroed, so a shorter name ends in zeros. A name that filled the whole
    // field would have no terminator.
    std::strncpy(s.name, name, sizeof s.name);
    // Six ints from year down to second, so the first one that differs decides which of two saves
    // is later.
    const int t[6] = {year, month, day, hour, minute, second};
    std::memcpy(s.time, t, sizeof t);
    return s;
}

TEST_F(SavedGameTest, SpaceCheckListsTheSavesAndFindsTheLatest)
{
    AddSaveHistories();
    CTextGroup*     texts = AddTexts();
    CMemoryUnitData data;
    data.m_ListValue       = 1;
    data.m_SavedGameCount  = 9; // more than the four listed
    // The listed text drops "Corvane" and ".sav", which leaves "Yard1". "Cor" is shorter than that
    // prefix and gives an empty text.
    data.m_SavedGames[0]   = Save("CorvaneYard1.sav", 2026, 3, 4, 5, 6, 7);
    // One second later than the first save. The shown date stops at minutes, so the latest has to
    // be found from the stored time and not from the text.
    data.m_SavedGames[1]   = Save("Cor", 2026, 3, 4, 5, 6, 8);
    data.m_SavedGames[3]   = Save("CorvaneDock.sav", 2026, 3, 4, 5, 6, 8); // same date: the earlier stays
    data.m_TotalSavedGames = 3;
    data.m_Slot            = 1;
    data.m_Blocks          = 20;
    m_Game->HandleCheckAvailableSpaceComplete(data);
    EXPECT_EQ(Text(texts, 1), "Yard1");
    EXPECT_EQ(Text(texts, 2), "");
    EXPECT_EQ(Text(texts, 4), "Dock");
    EXPECT_EQ(Text(texts, 5), "03/04/2026  05:06");
    // Slot 2 was never filled in, so its flag is 0. Items 2 to 5 are the flags for slots 0 to 3.
    const int present[4] = {1, 1, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_MemoryUnit->Item(2 + i).m_Value, present[i]);
    EXPECT_EQ(m_MemoryUnit->Item(19).m_Value, 1);
    EXPECT_EQ(m_MemoryUnit->Item(11).m_Value, 1);
    EXPECT_EQ(m_MemoryUnit->Item(17).m_Value, 3);
    // The 20 set above is replaced in the record itself, and the same number goes to item 13.
    EXPECT_EQ(data.m_Blocks, 115);
    EXPECT_EQ(m_MemoryUnit->Item(13).m_Value, 115);
    EXPECT_EQ(m_MemoryUnit->Item(16).m_Value, 0);

    // Text 11 naming the save's date marks the game's save as on the card.
    std::strcpy(texts->TextThatCanBeChangedWithExtremeCaution(11), "03/04/2026  05:06");
    data.m_SavedGameCount = 0;
    m_Game->HandleCheckAvailableSpaceComplete(data);
    // With a count of 0 there is no latest save, and item 19 gets 99, which is outside the slots 0
    // to 3. The match with text 11 is still found.
    EXPECT_EQ(m_MemoryUnit->Item(19).m_Value, 99);
    EXPECT_EQ(m_MemoryUnit->Item(16).m_Value, 1);
}

TEST_F(SavedGameTest, HandlersWithoutHistoriesOrTextsDoNothing)
{
    // The game has a list of histories, but it is empty, and no texts were added. Each handler
    // must cope with finding nothing.
    CMemoryUnitData data;
    data.m_RequestName = "game";
    data.m_Action      = 1;
    data.m_ListValue   = 1;
    m_Game->AssignMemoryUnitData(data);
    EXPECT_EQ(data.m_Slot, 0);
    m_Game->HandleSaveDataComplete(data);
    m_Game->HandleLoadDataComplete(data);
    m_Game->HandleCheckAvailableSpaceComplete(data);
    // The block count is set even so, since it does not depend on a history.
    EXPECT_EQ(data.m_Blocks, 115);
}
} // namespace

namespace
{
TEST_F(SavedGameTest, NewAndLoadedGamesStartFromTheOptions)
{
    AddSaveHistories();
    CHistory* stats = m_Blob[5];
    CHistory* items = m_Blob[2];
    items->Item(1).SetValue(5);
    items->Item(2).SetValue(6);
    // Marks item 2 to be kept when a new game clears the inventory; item 1 has no flag and goes
    // back to 0.
    items->SetItemSaveFlag(2);
    stats->Item(2).SetValue(30);
    m_Blob[6]->Item(3).SetValue(0); // rumble off
    m_Blob[6]->Item(10).SetValue(1);
    m_Game->m_pOptions           = new CCorvaneOptions;
    m_Game->m_pStats             = new CCorvaneStats;
    m_Game->m_DefaultFieldOfView = 0.0f;

    m_Game->StartNewGame();
    EXPECT_EQ(items->Item(1).m_Value, 0);
    EXPECT_EQ(items->Item(2).m_Value, 6) << "flagged items survive";
    EXPECT_EQ(stats->Item(2).m_Value, 0);
    EXPECT_FLOAT_EQ(m_Game->m_pStats->m_Seconds, 0.0f);
    // The mask is the reverse of the option: rumble off sets the bit of every controller, and
    // rumble on, tested further down, leaves it at 0.
    EXPECT_EQ(m_Game->m_pControllers->m_rumbleDisabledMask, u32(CGameControllers::ALL_CONTROLLERS));
    EXPECT_FLOAT_EQ(m_Game->m_DefaultFieldOfView, 70.0f);
    EXPECT_FALSE(m_Game->HasPendingLevelChange());

    // Set by hand in place of a load, since StartLoadedGame takes the histories as they are. Item
    // 2 holds the seconds played and becomes the running count.
    stats->Item(2).SetValue(12);
    m_Blob[6]->Item(3).SetValue(1);
    m_Game->m_SaveName = "yard.atr";
    m_Game->StartLoadedGame();
    EXPECT_FLOAT_EQ(m_Game->m_pStats->m_Seconds, 12.0f);
    EXPECT_EQ(m_Game->m_pControllers->m_rumbleDisabledMask, 0u);
    EXPECT_EQ(m_Game->m_PushRequest.m_FileName, "yard.atr");
    EXPECT_FALSE(m_Game->m_PushRequest.m_AllowsOthersToRender);
    EXPECT_FALSE(m_Game->m_PushRequest.m_AllowsOthersToUpdate);
    // The name moves into the push request and is emptied here, so it asks for the level only
    // once.
    EXPECT_TRUE(m_Game->m_SaveName.empty());
}
} // namespace

namespace
{
// A camera joining a game level takes the options' aspect ratio.
TEST_F(SavedGameTest, ACameraJoiningALevelTakesTheCurrentAspectRatio)
{
    CHistory* options = AddHistory("Options.hst", 10);
    // The value 1 selects 16:9. The camera starts at 4:3, so the ratio checked at the end can only
    // come from joining the level.
    options->Item(10).SetValue(1);
    m_Game->m_pOptions = new CCorvaneOptions;
    CCorvaneLevel level("test.atr");
    auto*         camera = new CCamera;
    camera->m_View.SetAspectWidthAndHeight(4.0f, 3.0f);
    // The flag marks the actor as a camera for the level, so it has to be set before AddActor.
    camera->m_TypeFlags = CCorvaneLevel::TYPE_CAMERA;
    level.AddActor(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->m_View.m_AspectWidth / camera->m_View.m_AspectHeight, 16.0f / 9.0f);
}
} // namespace
