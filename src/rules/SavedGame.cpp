/*
 * Turns the values of the game's histories into a fixed-size blob and back. A CHistorySet resolves
 * the file names to histories, and Pack and Unpack walk it in the same order, so a value's place
 * depends on the item counts before it. Both call Fits before they touch a value. Unpack finishes
 * its checks before it writes to a history, so a refused blob changes none of them.
 */
#include "rules/SavedGame.h"

#include "base/x_stdio.h"
#include "data/GameServices.h"
#include "game/Histories.h"

#include <cstring>

namespace SavedGame
{
// This order is the blob's layout: moving a name shifts the values stored after it, and Pack
// treats index 0 specially.
const char* const kHistoryNames[HISTORY_COUNT] = {
    "$\\Data\\History\\Game.hst",
    "$\\Data\\History\\SaveFile.hst",
    "$\\Data\\History\\PlayerInventory.hst",
    "$\\Data\\History\\PlayerWeaponsInventory.hst",
    "$\\Data\\History\\PlayerSkillsInventory.hst",
    "$\\Data\\History\\Stats.hst",
    "$\\Data\\History\\Options.hst",
    "$\\Data\\History\\Upgrades.hst",
    "$\\Data\\History\\ConceptArt.hst",
};
const char* const kGameHistory     = kHistoryNames[0];
const char* const kSaveFileHistory = kHistoryNames[1];

CHistorySet::CHistorySet(const CHistories* histories)
{
    for (int i = 0; i < HISTORY_COUNT; ++i)
    {
        const int index = histories ? histories->FindIndex(kHistoryNames[i]) : -1;
        m_List[i]       = index < 0 ? nullptr : histories->m_List[(size_t)index];
    }
}

int CHistorySet::ValueCount() const
{
    int count = 0;
    for (const CHistory* h : m_List)
        count += h ? h->Count() : 0;
    return count;
}

namespace
{
// Copying bytes lets the address be unaligned; the word keeps the machine's own byte order.
void PutWord(unsigned char* at, int value) { std::memcpy(at, &value, 4); }
int  GetWord(const unsigned char* at)
{
    int value;
    std::memcpy(&value, at, 4);
    return value;
}

// False when the values of SET do not fit after a name of LENGTH.
bool Fits(int length, const CHistorySet& set, std::string& error)
{
    // A name of 10 characters puts the values at 4 * 2 + 8 = 16, so 396 values end exactly at 1600
    // and still fit.
    const long end = (long)ValuesOffset(length) + 4L * set.ValueCount();
    if (end <= BLOB_SIZE)
        return true;
    char text[160];
    x_sprintf(text, "Saved game needs %ld bytes, more than the %d it has", end, (int)BLOB_SIZE);
    error = text;
    return false;
}
} // namespace

bool Pack(unsigned char* blob, const std::string& saveName, const CHistorySet& set, std::string& error)
{
    // Counts to the first null, which is also where Unpack will end the name.
    const int length = (int)std::strlen(saveName.c_str());
    if (!Fits(length, set, error))
        return false;
    // Unpack insists on zeros between the name and the values and after the last value; clearing
    // the whole blob provides both.
    std::memset(blob, 0, BLOB_SIZE);
    std::memcpy(blob, saveName.c_str(), (size_t)length + 1);
    // For 10 characters the terminator is byte 10, this word takes bytes 12 to 15 and the values
    // begin at 16.
    PutWord(blob + 4 * (length / 4) + 4, 0);
    unsigned char* at = blob + ValuesOffset(length);
    for (int h = 0; h < HISTORY_COUNT; ++h)
    {
        const CHistory* history = set.m_List[h];
        if (!history)
            continue;
        // Items are numbered from 1. A missing history was skipped above without moving the write
        // position, which matches ValueCount.
        for (int item = 1; item <= history->Count(); ++item, at += 4)
        {
            int value = history->Item(item).m_Value;
            // Game's first values keep the act, scene and save point.
            if (h == 0 && item <= GAME_SAVED_ITEMS)
            {
                // Items 1, 2 and 3 are written with the values of items 11, 12 and 13, or 0 where
                // the history has no such item.
                const int from = GAME_ITEM_ACT + item - 1;
                value          = history->IsItem(from) ? history->Item(from).m_Value : 0;
            }
            PutWord(at, value);
        }
    }
    return true;
}

namespace
{
bool AllZero(const unsigned char* from, const unsigned char* to)
{
    for (; from < to; ++from)
        if (*from)
            return false;
    return true;
}
} // namespace

bool Unpack(const unsigned char* blob, const CHistorySet& set, std::string& saveName, std::string& error,
            LevelTest isLevel)
{
    const void* end = std::memchr(blob, 0, BLOB_SIZE);
    if (!end)
    {
        error = "it has no level name";
        return false;
    }
    const int length = (int)((const unsigned char*)end - blob);
    for (int i = 0; i < length; ++i)
        if (blob[i] < 0x20 || blob[i] > 0x7E)
        {
            error = "its level name is not text";
            return false;
        }
    const std::string name((const char*)blob, (size_t)length);
    // An empty name is what a save made before any save point holds.
    if (length > 0 && isLevel && !isLevel(name.c_str()))
    {
        error = "its level " + name + " is not a level of the game";
        return false;
    }
    std::string tooBig;
    // The name found above may be up to 1599 characters long, which would put the values at 1604.
    // This test has to pass before the pointers below are formed.
    if (!Fits(length, set, tooBig))
    {
        error = "its values run past its end";
        return false;
    }
    const unsigned char* values = blob + ValuesOffset(length);
    const unsigned char* last   = values + 4L * set.ValueCount();
    if (!AllZero(blob + length, values))
    {
        error = "its level name is not followed by zeros";
        return false;
    }
    // A blob packed with more items than the set has now leaves its surplus here, but only surplus
    // values other than zero can be noticed.
    if (!AllZero(last, blob + BLOB_SIZE))
    {
        error = "it holds more values than the game's histories";
        return false;
    }
    saveName                = name;
    const unsigned char* at = values;
    // This must match Pack's walk item for item. Game's items 1 to 3 receive the saved act, scene
    // and save point; they are not copied back to items 11 to 13 here.
    for (CHistory* history : set.m_List)
        if (history)
            for (int item = 1; item <= history->Count(); ++item, at += 4)
            {
                // A damaged or foreign card may hold anything: a value the
                // item cannot hold is brought into its range, so the next
                // save does not write it back.
                const int value = GetWord(at);
                s32       lo, hi;
                history->ItemRange(item, lo, hi);
                // With a range of 0 to 5, a stored 9 becomes 5 and a stored -2 becomes 0.
                const int kept = value < lo ? lo : (value > hi ? hi : value);
                if (kept != value)
                    GameServices::LogWarning("Saved game: %s item %d (%s) was %d, outside %d to %d; set to %d",
                                             history->m_FileName.c_str(), item, history->ItemName(item), value, lo, hi,
                                             kept);
                history->Item(item).SetValue(kept);
            }
    return true;
}

std::string ActSceneHistoryName(int act, int scene)
{
    // Act 1, scene 2 gives A1S2.hst. Two numbers of 11 characters each still fit in the 64 bytes.
    char name[64];
    x_sprintf(name, "$\\Data\\History\\A%dS%d.hst", act, scene);
    return name;
}
} // namespace SavedGame
