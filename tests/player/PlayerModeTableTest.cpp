/*
 * Checks the player's mode table as data: ids, names, order and the functions each row points to.
 * The tests walk the static rows directly up to the row with id 0, which ends the table. Those
 * that need lookups or mode changes spawn a player in a small level and compare what it returns
 * with the same rows. Ids, names and positions are tied together here, so adding, moving or
 * renaming a row usually means changing the counts and ranges below.
 */
#include "game/level/Level.h"
#include "player/Player.h"
#include "player/PlayerModeFunctions.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace
{
const CActorModeInfo* ModeRows() { return CPlayerModeHandler::m_modeTable.data(); }

// Members are built in declaration order, so the game is already installed when the constructor
// body creates and spawns the player. Teardown runs in reverse: the installed game is released
// before the level and the game object go.
struct ModeTableWorld
{
    CTestGame  game;
    CLevel     level;
    ScopedGame installed{game};
    CPlayer*   player = nullptr;
    ModeTableWorld()
    {
        player = new CPlayer;
        level.SpawnActor(player, nullptr);
    }
};

// Gaps in the 10000-10516 range, as inclusive pairs; a single id is written with both ends equal.
// They add up to 62 ids.
bool UnusedModeId(int id)
{
    const int unused[][2] = {{10060, 10071}, {10091, 10091}, {10095, 10095}, {10099, 10099}, {10103, 10103},
                             {10131, 10131}, {10203, 10208}, {10260, 10263}, {10292, 10292}, {10323, 10325},
                             {10346, 10346}, {10350, 10350}, {10449, 10449}, {10453, 10453}, {10457, 10468},
                             {10472, 10480}, {10487, 10492}};
    for (const auto& r : unused)
        if (id >= r[0] && id <= r[1])
            return true;
    return false;
}
} // namespace

TEST(PlayerModeTable, RowsIdsAndNamesHoldTheirInvariants)
{
    const CActorModeInfo* rows = ModeRows();
    int                   low = 0, high = 0, n = 0;
    std::set<int>         ids;
    std::set<std::string> names;
    // Stops at the first id of 0, so n ends as both the row count and the index of the end row.
    for (; rows[n].m_Id != 0; n++)
    {
        const CActorModeInfo& r = rows[n];
        EXPECT_EQ(r.m_Priority, 100) << r.m_Name;
        EXPECT_EQ(r.m_Tasks, nullptr) << r.m_Name;
        EXPECT_TRUE(ids.insert(r.m_Id).second) << r.m_Id;
        std::string lower = r.m_Name;
        // Lower-casing first makes two names that differ only in case count as duplicates. The
        // cast matters because tolower is undefined for negative char values.
        for (char& c : lower)
            c = char(std::tolower((unsigned char)c));
        EXPECT_TRUE(names.insert(lower).second) << r.m_Name;
        if (r.m_Id >= 10000 && r.m_Id <= 10516)
        {
            low++;
            EXPECT_FALSE(UnusedModeId(r.m_Id)) << r.m_Id;
        }
        else if (r.m_Id >= 20000 && r.m_Id <= 20077)
            high++;
        else
            ADD_FAILURE() << "id out of range: " << r.m_Id;
    }
    // 10000-10516 spans 517 ids; less the 62 gaps that leaves 455. With ids unique and no gap
    // used, this count proves every other id has a row. The 78 are the region pairs with b >= a,
    // 12 * 13 / 2.
    EXPECT_EQ(n, 533);
    EXPECT_EQ(low, 455);
    EXPECT_EQ(high, 78);
    // The end row is all zeros.
    const CActorModeInfo& end = rows[n];
    EXPECT_TRUE(!end.m_Name && !end.m_Setup && !end.m_Advance && !end.m_Exit && !end.m_Priority && !end.m_Flags);
    EXPECT_EQ(CPlayerModeHandler::m_modeTable.size(), size_t(n + 1));
}

// Pair (a, b) of the twelve regions: 20000 + 12a - a(a - 1)/2 + (b - a); the
// rows sit between the single-target special attacks and the layers.
TEST(PlayerModeTable, TwoTargetRowsFollowTheirRegionPattern)
{
    const char* regions[] = {"F0", "P30", "P60", "P90", "P120", "P150", "B180", "N150", "N120", "N90", "N60", "N30"};
    const CActorModeInfo* rows  = ModeRows();
    int                   first = 0;
    while (rows[first].m_Id != 20000)
        first++;
    // The neighbours on both sides pin the block to exactly 78 consecutive rows.
    EXPECT_STREQ(rows[first - 1].m_Name, "Special.Attack.RIF.MG.7");
    EXPECT_STREQ(rows[first + 78].m_Name, "Layer.Idle.Fire.Right");
    int k = 0;
    for (int a = 0; a < 12; a++)
        for (int b = a; b < 12; b++, k++)
        {
            // For a = 2, b = 3 the id is 20000 + 24 - 1 + 1 = 20024, and k is 12 + 11 + 1 = 24, so
            // ids rise by one per row.
            const CActorModeInfo& r = rows[first + k];
            EXPECT_EQ(r.m_Id, 20000 + 12 * a - a * (a - 1) / 2 + (b - a));
            EXPECT_EQ(std::string(r.m_Name), std::string("Special.Attack.") + regions[a] + "." + regions[b]);
            EXPECT_EQ(r.m_Setup, &CPlayerModeHandler::EnterSpecialAttackMode);
            EXPECT_EQ(r.m_Advance, &CPlayerModeHandler::AdvanceSpecialAttackMode);
            EXPECT_EQ(r.m_Exit, &CPlayerModeHandler::ExitSpecialAttackMode);
            EXPECT_EQ(r.m_Flags, 0x50000000u);
        }
}

TEST(PlayerModeTable, ThePlayerFindsTheSameRowByIdAndByName)
{
    ModeTableWorld w;
    EXPECT_EQ(w.player->ModeTable(), ModeRows());
    // Pointers are compared, so a lookup must return this very row, not one with equal contents.
    for (const CActorModeInfo* r = ModeRows(); r->m_Id != 0; r++)
    {
        EXPECT_EQ(w.player->ModeInfo(r->m_Id), r) << r->m_Name;
        EXPECT_EQ(w.player->ModeInfo(r->m_Name), r) << r->m_Name;
    }
    const struct
    {
        const char* name;
        int         id;
    } spots[] = {
        {"Evade.Left.One.Pistol", 10055},
        {"Evade.Left.Two.Pistols", 10054},
        {"Evade.Left.Rifle", 10056},
        {"Evade.Right.One.Pistol", 10057},
        {"Fall", CPlayer::MODE_FALL},
        {"Land", CPlayer::MODE_LAND},
        {"Idle.No.Control", 10515},
        {"DebugFly", 10516},
        {"Special.Attack.N30.N30", CPlayer::MODE_SPECIAL_ATTACK_TWO_TARGETS_LAST},
    };
    for (const auto& s : spots)
        EXPECT_EQ(w.player->ModeInfo(s.name), w.player->ModeInfo(s.id)) << s.name;
    EXPECT_EQ(CPlayer::MODE_FALL, 10135);
    EXPECT_EQ(CPlayer::MODE_EVADE_LEFT_ONE_PISTOL, 10055);
    const CActorModeInfo* fall = w.player->ModeInfo(10135);
    ASSERT_TRUE(fall);
    EXPECT_EQ(fall->m_Flags, 0x70000000u);
    EXPECT_EQ(fall->m_Setup, &NormalModeFunctions::EnterFallMode);
    EXPECT_EQ(fall->m_Advance, nullptr);
}

TEST(PlayerModeTable, AnIdOutsideTheTableIsRefusedAndTheModeStays)
{
    ModeTableWorld w;
    ASSERT_EQ(w.player->SetMode(10000), 1);
    EXPECT_EQ(w.player->CurrentModeId(), 10000);
    // Two ids from gaps, then the first id past each range.
    for (int id : {10060, 10091, 10517, 20078})
    {
        EXPECT_EQ(w.player->SetMode(id), 0) << id;
        EXPECT_EQ(w.player->CurrentModeId(), 10000);
        EXPECT_STREQ(w.player->ModeName(), "Idle.One.Pistol");
    }
}

// The rows named "Wall.hug..." (lower-case hug) number the right side before
// the left: 10215-10217 right, 10218-10220 left, and so on.
TEST(PlayerModeTable, TheWallHugTransitionRowsRunRightSideFirst)
{
    ModeTableWorld w;
    int            lefts = 0;
    for (const CActorModeInfo* r = ModeRows(); r->m_Id != 0; r++)
    {
        const std::string name = r->m_Name;
        const size_t      left = name.find(".Left.");
        // rfind from position 0 can match only at the start, so this is a case-sensitive prefix
        // test.
        if (name.rfind("Wall.hug.", 0) != 0 || left == std::string::npos)
            continue;
        // The 6 skips ".Left." itself.
        const std::string     right = name.substr(0, left) + ".Right." + name.substr(left + 6);
        const CActorModeInfo* other = w.player->ModeInfo(right.c_str());
        ASSERT_TRUE(other) << right;
        EXPECT_EQ(other->m_Id, r->m_Id - 3) << name;
        lefts++;
    }
    EXPECT_EQ(lefts, 12);
    EXPECT_EQ(w.player->ModeInfo("Wall.hug.CL.To.BF.Right.One.Pistol")->m_Id, 10215);
    EXPECT_EQ(w.player->ModeInfo("Wall.hug.CL.To.BF.Left.One.Pistol")->m_Id, 10218);
}
