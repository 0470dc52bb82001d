// The player's mode table, expanded from PlayerModes.def, and the mode
// functions its rows point to.
#include "player/PlayerModeFunctions.h"
#include "player/PlayerModeHandler.h"

#include <cstddef>

namespace
{
using Normal  = NormalModeFunctions;
using Hostage = HostageModeFunctions;
using WallHug = WallHugModeFunctions;
using Handler = CPlayerModeHandler;

// The regions a special attack's two targets stand in, by angle from the
// player's front: forward, positive and negative 30 to 150 degrees, behind.
constexpr const char* kTargetRegions[] = {"F0",   "P30",  "P60",  "P90", "P120", "P150",
                                          "B180", "N150", "N120", "N90", "N60",  "N30"};
constexpr int         kRegionCount     = int(sizeof kTargetRegions / sizeof kTargetRegions[0]);
// Unordered pairs, with a region allowed to pair with itself: 12 * 13 / 2 = 78, so the ids run
// without gaps from 20000 to 20077.
constexpr int         kPairCount       = kRegionCount * (kRegionCount + 1) / 2;
// The longest name, such as "Special.Attack.P120.P150", takes 24 characters plus the terminator.
// Longer region names must still fit.
constexpr int         kPairNameLength  = 32;

// Pair (a, b) with a <= b: 20000 + 12a - a(a - 1)/2 + (b - a).
constexpr int TwoTargetId(int a, int b) { return 20000 + kRegionCount * a - a * (a - 1) / 2 + (b - a); }

struct CTwoTargetNames
{
    char m_Names[kPairCount][kPairNameLength];
};

constexpr CTwoTargetNames MakeTwoTargetNames()
{
    // Value initialization zeroes every buffer, which supplies the terminator that the copy loop
    // below never writes.
    CTwoTargetNames names{};
    for (int a = 0; a < kRegionCount; a++)
        for (int b = a; b < kRegionCount; b++)
        {
            char* out = names.m_Names[TwoTargetId(a, b) - 20000];
            int   n   = 0;
            // n carries on across the four parts, so they join into one string: a = 1, b = 4 gives
            // "Special.Attack.P30.P120" at index 15.
            for (const char* parts[] = {"Special.Attack.", kTargetRegions[a], ".", kTargetRegions[b]};
                 const char* part : parts)
                for (const char* c = part; *c; c++)
                    out[n++] = *c;
        }
    return names;
}

// Static storage keeps the name pointers handed to the table rows valid for the whole run.
constexpr CTwoTargetNames kTwoTargetNames = MakeTwoTargetNames();

constexpr std::array<CActorModeInfo, CPlayerModeHandler::MODE_COUNT + 1> MakeModeTable()
{
    // Rows that add does not fill stay zero, the last one included. MODE_COUNT has to match the
    // number of rows added, or the closing zero row moves or is lost.
    std::array<CActorModeInfo, CPlayerModeHandler::MODE_COUNT + 1> table{};
    std::size_t                                                    n = 0;
    constexpr std::nullptr_t                                       NONE{};
    auto add = [&](int id, const char* name, ModeSetupFunction enter, ModeAdvanceFunction advance,
                   ModeExitFunction exit, unsigned flags)
    { table[n++] = CActorModeInfo{id, name, enter, advance, exit, 100, flags, nullptr}; };
// The mode argument is dropped; a row's position comes only from its order in the .def file.
#define PLAYER_MODE(mode, id, name, enter, advance, exit, flags) add(id, name, enter, advance, exit, flags);
// Expands to 78 consecutive rows in ascending id order, all sharing the same functions and flags.
#define PLAYER_TWO_TARGET_MODES(enter, advance, exit, flags)                                                           \
    for (int a = 0; a < kRegionCount; a++)                                                                             \
        for (int b = a; b < kRegionCount; b++)                                                                         \
            add(TwoTargetId(a, b), kTwoTargetNames.m_Names[TwoTargetId(a, b) - 20000], enter, advance, exit, flags);
#include "player/PlayerModes.def"
    return table;
}
} // namespace

// constinit makes the build fail unless the table is computed at compile time, so static
// initializers elsewhere can already read it.
constinit const std::array<CActorModeInfo, CPlayerModeHandler::MODE_COUNT + 1> CPlayerModeHandler::m_modeTable =
    MakeModeTable();
