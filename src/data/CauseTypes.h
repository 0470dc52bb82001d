// Cause types: the numbers by which links name what must happen to their
// owner (files store them, so the values never change). Types from
// FIRST_GAME_CAUSE belong to the game.
#pragma once

// Engine types run from 1 to 45 without a gap, because the name table is indexed by type minus 1.
// A new engine type needs a row at the matching place and a higher FIRST_GAME_CAUSE, or the
// static_assert below fails. The fixed underlying type lets the enum also hold game numbers that
// have no enumerator here.
enum CauseType : short
{
    // Has no row in the name table, which starts at type 1.
    CAUSE_ANY                 = 0, // a link iterator's "every type"
    CAUSE_COLLISION           = 1,
    CAUSE_CONTROLLER_BUTTON   = 2,
    CAUSE_TIME_OF_DAY         = 3,
    CAUSE_TIME_OF_DAY_RANGE   = 4,
    CAUSE_MODE_CHANGE         = 5,
    CAUSE_NAME                = 6,
    CAUSE_HISTORY_ITEM        = 7,
    CAUSE_UPDATE_STATUS       = 8,
    CAUSE_DISEMBARK           = 9,
    CAUSE_EMBARK              = 10,
    CAUSE_ENTRY               = 11,
    CAUSE_EXIT                = 12,
    CAUSE_TIMER               = 13,
    CAUSE_END_OF_ANIMATION    = 14,
    CAUSE_PATH_ARRIVAL        = 15,
    CAUSE_CINEMA              = 16,
    CAUSE_COUNTER             = 17,
    CAUSE_CONTROLLER          = 18,
    CAUSE_DAMAGED             = 19,
    CAUSE_PATH_DEPARTURE      = 20,
    CAUSE_DEATH               = 21,
    CAUSE_DROPPING            = 22,
    CAUSE_BEING_DROPPED       = 23,
    CAUSE_FOCUS               = 24,
    CAUSE_HOLD                = 25,
    CAUSE_KEY_SEQUENCE        = 26,
    CAUSE_LEVEL               = 27,
    CAUSE_MEMORY_UNIT         = 28,
    CAUSE_NOT_BEING_PICKED_UP = 29,
    CAUSE_PARENT_MODE_CHANGE  = 30,
    CAUSE_PERFORMANCE_ENDED   = 31,
    CAUSE_BEING_PICKED_UP     = 32,
    CAUSE_PICK_UP             = 33,
    CAUSE_PLATFORM            = 34,
    CAUSE_PU                  = 35, // raised by nothing in the engine
    CAUSE_RELEASE             = 36,
    CAUSE_RESET               = 37,
    CAUSE_BEGIN               = 38,
    CAUSE_SOUND               = 39,
    CAUSE_SPAWNED             = 40,
    CAUSE_TEST_PATH           = 41,
    CAUSE_TIME                = 42,
    CAUSE_TURN_ON             = 43,
    CAUSE_TURN_OFF            = 44,
    CAUSE_END_OF_VIDEO_STREAM = 45,
    // One past the last engine type, so the table must hold 46 - 1 = 45 rows.
    FIRST_GAME_CAUSE          = 46,
};

// One row of the name table. A row is found by its position, not by a search.
struct CCauseTypeName
{
    // Repeats what the row's position already says, so that the order can be checked at compile
    // time.
    CauseType   type;
    const char* name;
    const char* tag; // the link keyword
};

// Every engine cause type by number (row i is type i + 1).
inline constexpr CCauseTypeName CauseTypeNames[] = {
    {CAUSE_COLLISION, "COLLISION", "c_c"},
    {CAUSE_CONTROLLER_BUTTON, "CONTROLLER_BUTTON", "c_bu"},
    {CAUSE_TIME_OF_DAY, "TIME_OF_DAY", "c_td"},
    {CAUSE_TIME_OF_DAY_RANGE, "TIME_OF_DAY_RANGE", "c_dr"},
    {CAUSE_MODE_CHANGE, "MODE_CHANGE", "c_mc"},
    {CAUSE_NAME, "NAME", "c_n"},
    {CAUSE_HISTORY_ITEM, "HISTORY_ITEM", "c_hi"},
    {CAUSE_UPDATE_STATUS, "UPDATE_STATUS", "c_us"},
    {CAUSE_DISEMBARK, "DISEMBARK", "c_di"},
    {CAUSE_EMBARK, "EMBARK", "c_em"},
    {CAUSE_ENTRY, "ENTRY", "c_en"},
    {CAUSE_EXIT, "EXIT", "c_ex"},
    {CAUSE_TIMER, "TIMER", "c_te"},
    {CAUSE_END_OF_ANIMATION, "END_OF_ANIMATION", "c_ae"},
    {CAUSE_PATH_ARRIVAL, "PATH_ARRIVAL", "c_pa"},
    {CAUSE_CINEMA, "CINEMA", "c_ci"},
    {CAUSE_COUNTER, "COUNTER", "c_ct"},
    {CAUSE_CONTROLLER, "CONTROLLER", "c_co"},
    {CAUSE_DAMAGED, "DAMAGED", "c_dm"},
    {CAUSE_PATH_DEPARTURE, "PATH_DEPARTURE", "c_pd"},
    {CAUSE_DEATH, "DEATH", "c_dd"},
    {CAUSE_DROPPING, "DROPPING", "c_dp"},
    {CAUSE_BEING_DROPPED, "BEING_DROPPED", "c_dx"},
    {CAUSE_FOCUS, "FOCUS", "c_fo"},
    {CAUSE_HOLD, "HOLD", "c_he"},
    {CAUSE_KEY_SEQUENCE, "KEY_SEQUENCE", "c_ky"},
    {CAUSE_LEVEL, "LEVEL", "c_lv"},
    {CAUSE_MEMORY_UNIT, "MEMORY_UNIT", "c_mu"},
    {CAUSE_NOT_BEING_PICKED_UP, "NOT_BEING_PICKED_UP", "c_nt"},
    {CAUSE_PARENT_MODE_CHANGE, "PARENT_MODE_CHANGE", "c_pc"},
    {CAUSE_PERFORMANCE_ENDED, "PERFORMANCE_ENDED", "c_pf"},
    {CAUSE_BEING_PICKED_UP, "BEING_PICKED_UP", "c_tk"},
    {CAUSE_PICK_UP, "PICK_UP", "c_ta"},
    {CAUSE_PLATFORM, "PLATFORM", "c_pl"},
    {CAUSE_PU, "PU", "c_pu"},
    {CAUSE_RELEASE, "RELEASE", "c_re"},
    {CAUSE_RESET, "RESET", "c_wr"},
    {CAUSE_BEGIN, "BEGIN", "c_se"},
    {CAUSE_SOUND, "SOUND", "c_sn"},
    {CAUSE_SPAWNED, "SPAWNED", "c_sp"},
    {CAUSE_TEST_PATH, "TEST_PATH", "c_tp"},
    {CAUSE_TIME, "TIME", "Time"},
    {CAUSE_TURN_ON, "TURN_ON", "c_on"},
    {CAUSE_TURN_OFF, "TURN_OFF", "c_of"},
    {CAUSE_END_OF_VIDEO_STREAM, "END_OF_VIDEO_STREAM", "c_vs"},
};
// Taken from the array itself, so a forgotten row shows up as a count other than 45.
inline constexpr int CauseTypeCount = sizeof(CauseTypeNames) / sizeof(CauseTypeNames[0]);

// Checks both the order and the number of rows; being constexpr, it can run inside the
// static_assert.
constexpr bool CauseTypeNamesInOrder()
{
    // A row left out in the middle moves the later ones up: without the row of type 3, row 2 would
    // hold type 4, and 4 differs from 2 + 1.
    for (int i = 0; i < CauseTypeCount; i++)
        if (CauseTypeNames[i].type != i + 1)
            return false;
    // The loop alone would accept a table whose last rows are missing.
    return CauseTypeCount == FIRST_GAME_CAUSE - 1;
}
// Stops the build, since a shifted table would make CauseTypeName return the name of another type.
static_assert(CauseTypeNamesInOrder(), "row i of the cause types is type i + 1");

// The name of an engine cause type, or null for the game's and for 0.
constexpr const char* CauseTypeName(int type)
{
    // The range is tested before the index is formed: type 45 reads row 44, the last one, while
    // negative numbers get null like 0 and 46.
    return type >= 1 && type < FIRST_GAME_CAUSE ? CauseTypeNames[type - 1].name : nullptr;
}
