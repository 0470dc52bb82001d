/*
 * Writes small history files to a temporary folder, loads them through the game and checks ids,
 * item flags, values, limits and resets. An id holds the history number in its upper 16 bits and
 * the item number in its lower 16; item 0 is the file's title, and in Set and Add it addresses the
 * whole history. Load has to run before H(), which dereferences the histories that
 * InitializeHistory creates in the game. Tests of single items build them directly, without files,
 * and the last test covers the game's warnings and language switch.
 */
#include "game/Histories.h"

#include "GameFixture.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/channels/ActorChannels.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace
{
// A history file's text from its item texts; entry 0 is the file's title.
std::string HistoryFile(const std::vector<std::string>& texts, std::vector<int> keys = {})
{
    std::string file = "; a history\n";
    // Without a key list the entries are numbered 0, 1, 2 and so on. A given list needs at least
    // as many numbers as there are texts, since both are indexed by i.
    for (size_t i = 0; i < texts.size(); ++i)
        file += "*Key = " + std::to_string(keys.empty() ? (int)i : keys[i]) + "\n*Value = \"" + texts[i] + "\"\n";
    return file;
}

class Histories : public GameTest
{
protected:
    void WriteData(const std::string& rel, const std::string& text)
    {
        // Write opens the file but makes no folders, so they are created first.
        std::filesystem::create_directories(std::filesystem::path(m_Dir / rel).parent_path());
        Write(rel, text);
    }
    // Writes the index and the files it lists, then loads them as the game does.
    void Load(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::string index;
        for (const auto& [name, text] : files)
        {
            index += "\"$\\Data\\History\\" + name + "\"\n";
            // An empty text means that the file is listed in the index but not written, which is
            // how a test gets a missing file.
            if (!text.empty())
            {
                std::string lower = name;
                for (char& c : lower)
                    c = (char)std::tolower((unsigned char)c);
                WriteData("data/history/" + lower, text); // data-file names are lower case
            }
        }
        WriteData("data/history/history.txt", index);
        m_Game->InitializeHistory();
        ASSERT_TRUE(m_Game->m_pHistories);
    }
    CHistories& H() { return *m_Game->m_pHistories; }
};
} // namespace

// The id and its halves are views of the same value: 0x00030005 is history 3, item 5, and
// SetNumber(9) replaces the lower half alone. A clone offset is added to the history half, so 3 +
// 2 gives 5, and 0xFFFF + 1 wraps to 0 without touching the item.
TEST(HistoryItem, IdHalves)
{
    CHistoryItem item;
    item.SetHistoryItem(0x00030005);
    EXPECT_EQ(item.m_History, 3);
    EXPECT_EQ(item.m_Item, 5);
    item.SetNumber(9);
    EXPECT_EQ(item.m_Id, 0x00030009u);
    EXPECT_EQ(CHistories::AdjustItemWithClone(0x00030005, 2), 0x00050005u);
    EXPECT_EQ(CHistories::AdjustItemWithClone(0xFFFF0001, 1), 0x00000001u);
}

TEST(HistoryItem, TextConventions)
{
    // The flags match in upper or lower case, and the default is the number in the last pair of
    // brackets: "Lives <3> (SAVE) <7>" is saved and starts at 7. Empty, unclosed or absent
    // brackets give 0.
    const struct
    {
        const char* text;
        bool        save, persistent;
        int         def;
    } cases[] = {
        {"Ammo <25> (save)", true, false, 25}, {"Keys (Persistent) <2>", false, true, 2},
        {"Empty <>", false, false, 0},         {"None", false, false, 0},
        {"Open < only", false, false, 0},      {"Lives <3> (SAVE) <7>", true, false, 7},
        {"Odd >1< <-4>", false, false, -4},    {"Both (save) (persistent)", true, true, 0},
    };
    for (const auto& c : cases)
    {
        CHistory h(1, "h", 1);
        // The title takes entry 0, so the text under test becomes item 1.
        h.m_ItemNames.push_back(new x_std::string("title"));
        h.m_ItemNames.push_back(new x_std::string(c.text));
        // Flags and defaults are derived from the names, which must therefore be in place before
        // this call.
        h.InitializeItemFlags();
        EXPECT_EQ(h.ItemSaveFlagSet(1), c.save) << c.text;
        EXPECT_EQ(h.ItemPersistentFlagSet(1), c.persistent) << c.text;
        EXPECT_EQ(h.GetItemDefaultValue(1), c.def) << c.text;
        EXPECT_EQ(h.Item(1).m_Value, c.def) << c.text;
        EXPECT_FALSE(h.ItemSaveFlagSet(0));
        // An item is found by its full text, brackets and flags included.
        EXPECT_EQ(h.ItemId(c.text), 1);
    }
}

TEST_F(Histories, LoadsTheIndexAndNumbersWhatItFinds)
{
    Load({{"Stats.hst", HistoryFile({"Stats", "Lives <3> (save)", "Score", "Best <10> (persistent)"})},
          {"Missing.hst", ""},
          {"World.hst", HistoryFile({"World", "Doors <1>"})}});
    ASSERT_EQ(H().m_List.size(), 2u);
    const CHistory* stats = H().Find("Stats");
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->m_Number, 1);
    // The title is not counted: four texts make three items.
    EXPECT_EQ(stats->Count(), 3);
    EXPECT_STREQ(stats->ItemName(1), "Lives <3> (save)");
    EXPECT_STREQ(stats->ItemName(9), "");
    EXPECT_EQ(H().Find("World")->m_Number, 2); // the missing file takes no number
    EXPECT_FALSE(H().Find("stats"));           // case-sensitive
    // List positions start at 0 but history numbers at 1, so "World" is at position 1 with number
    // 2.
    EXPECT_EQ(H().FindIndex("World"), 1);
    EXPECT_EQ(H().FindHistoryItem("World", 1), 0x00020001u);
    // Id 0 can stand for "not found" because no history has number 0.
    EXPECT_EQ(H().FindHistoryItem("Nope", 1), 0u);
    EXPECT_EQ(H().Value(0x00010001), 3);
    EXPECT_EQ(H().Value(0x00020001), 1);
    EXPECT_EQ(H().ItemName(0x00010002).c_str(), std::string("Score"));
    EXPECT_EQ(H().ItemName(0x00010000).c_str(), std::string(""));
    EXPECT_TRUE(PrintedSomething(" History file not processed: '$\\Data\\History\\Missing.hst'."));
}

TEST_F(Histories, KeyWarnings)
{
    // Bad keys only cause warnings, and both files are still loaded. The count of 3 in the first
    // message is that of Dup.hst, which has three keys.
    Load({{"Dup.hst", HistoryFile({"t", "a", "b"}, {0, 1, 1})}, {"Gap.hst", HistoryFile({"t", "a"}, {0, 2})}});
    EXPECT_EQ(H().m_List.size(), 2u);
    EXPECT_TRUE(PrintedSomething("Key values do not match total number keys (3) in file:"));
    EXPECT_TRUE(PrintedSomething("Key values are not sequential in file:"));
}

TEST_F(Histories, SetAddAndReset)
{
    Load({{"Stats.hst", HistoryFile({"Stats", "Lives <3> (save)", "Score", "Best <10> (persistent)", "Ammo <5>"})}});
    const u32 all = 0x00010000, lives = all | 1, score = all | 2, best = all | 3, ammo = all | 4;

    // Every item without flags takes the value; flagged items are spared.
    EXPECT_TRUE(H().Set(all, 5, 0, 0));
    // "Lives" is flagged save and "Best" persistent, so they stay at 3 and 10 while "Score" takes
    // the 5.
    EXPECT_EQ(H().Value(lives), 3);
    EXPECT_EQ(H().Value(score), 5);
    EXPECT_EQ(H().Value(best), 10);

    // Keep-flagged refuses a single flagged item.
    EXPECT_FALSE(H().Set(lives, 9, 0, 1));
    EXPECT_EQ(H().Value(lives), 3);
    EXPECT_TRUE(H().Set(lives, 9, 0, 0));
    EXPECT_EQ(H().Value(lives), 9);

    // Beyond the history: a warning and nothing else.
    EXPECT_FALSE(H().Set(all | 7, 1, 0, 0));
    EXPECT_EQ(H().Value(all | 7), 0);
    EXPECT_TRUE(PrintedSomething("Attempt to set non-existent history item 7 (last available one is 4)"));
    EXPECT_TRUE(PrintedSomething("Attempt to get non-existent history item 7 (last available one is 4)"));
    EXPECT_FALSE(H().Set(0x00090001, 1, 0, 0));
    EXPECT_FALSE(H().Add(0x00000001, 1));
    EXPECT_FALSE(H().Add(all | 7, 1));

    // Values never pass the maximum.
    H().Get(1)->Item(4).SetMax(20);
    EXPECT_TRUE(H().Add(ammo, 30));
    // 5 + 30 would be 35, which the maximum cuts to 20.
    EXPECT_EQ(H().Value(ammo), 20);
    EXPECT_TRUE(H().Add(all, -2));
    EXPECT_EQ(H().Value(ammo), 18);
    // Unlike Set, Add on the whole history also reaches flagged items: 9 - 2 is 7.
    EXPECT_EQ(H().Value(lives), 7);

    // Reset with keep-flagged spares flagged items; without, defaults return.
    H().Reset(1);
    EXPECT_EQ(H().Value(lives), 7);
    EXPECT_EQ(H().Value(score), 0);
    EXPECT_EQ(H().Value(ammo), 5);
    // With the third argument set, the items return to their defaults and the value 0 is not used.
    EXPECT_TRUE(H().Set(all, 0, 1, 0));
    EXPECT_EQ(H().Value(lives), 3);
    // The add to the whole history had brought this down to 8, so 10 shows that persistent items
    // are reset too.
    EXPECT_EQ(H().Value(best), 10);
}

TEST_F(Histories, GameBridge)
{
    Load({{"Stats.hst", HistoryFile({"Stats", "Score"})}});
    m_Game->SetHistoryItem(0, 5, false, false, true, nullptr);
    m_Game->SetHistoryItem(0x00010001, 5, false, false, true, nullptr);
    EXPECT_EQ(m_Game->HistoryItemValue(0x00010001), 5);
    m_Game->AddToHistoryItem(0x00010001, 2, true, nullptr);
    EXPECT_EQ(m_Game->HistoryItemValue(0x00010001), 7);

    // An actor's default history item is its channel: writes truncate.
    CActor actor;
    EXPECT_EQ(ActorChannels::ChannelValue(actor, ActorChannels::CHANNEL_HISTORY_ITEM), 0.0f);
    ActorChannels::SetChannel(actor, ActorChannels::CHANNEL_HISTORY_ITEM, 9.0f); // no item: ignored
    EXPECT_EQ(m_Game->HistoryItemValue(0x00010001), 7);
    CDefaultHistory::AddDefaultHistoryInfo(actor)->m_History = 0x00010001;
    EXPECT_EQ(ActorChannels::ChannelValue(actor, ActorChannels::CHANNEL_HISTORY_ITEM), 7.0f);
    ActorChannels::SetChannel(actor, ActorChannels::CHANNEL_HISTORY_ITEM, 3.9f);
    // Each write is truncated by itself: 3.9 stores 3 and 1.8 adds 1, which makes 4. Adding first
    // and truncating afterwards would give 5.
    ActorChannels::AddToChannel(actor, ActorChannels::CHANNEL_HISTORY_ITEM, 1.8f);
    EXPECT_EQ(m_Game->HistoryItemValue(0x00010001), 4);

    m_Game->ResetHistories(0);
    EXPECT_EQ(m_Game->HistoryItemValue(0x00010001), 0);
}

TEST_F(GameTest, WarningsOnceAndLanguageChanges)
{
    m_Game->LogWarning("Door %d is stuck", 3);
    // Repeats are recognised by the formatted text, ignoring case, so this one is dropped while
    // door 4 counts as new.
    m_Game->LogWarning("DOOR 3 IS STUCK");
    m_Game->LogWarning("Door %d is stuck", 4);
    EXPECT_EQ(m_Game->WarningCount(), 2);
    EXPECT_EQ(std::count(Printed().begin(), Printed().end(), "WARNING: Door 3 is stuck\n"), 1);
    EXPECT_FALSE(PrintedSomething("DOOR 3"));

    const Languages::LanguageType start = m_Game->m_Language;
    m_Game->SetLanguage(Languages::NONE);
    m_Game->SetLanguage(start);
    // Neither NONE nor the language already in use counts as a change.
    EXPECT_EQ(m_Game->m_LanguageChanged, 0);
    // Picked to differ from the starting language, whatever that is, as the same one would not set
    // the flag.
    const Languages::LanguageType other = start == Languages::FRENCH ? Languages::GERMAN : Languages::FRENCH;
    m_Game->SetLanguage(other);
    EXPECT_EQ(m_Game->m_Language, other);
    EXPECT_EQ(m_Game->m_LanguageChanged, 1);
}
