/*
 * Builds the animation tables at compile time from two row lists and answers which mode belongs to
 * a key. The lists are included again and again under different macros, so one source yields the
 * table ids, a flat row array, the table pointers and the printable rows. A lookup by movement
 * lays out five tables in movement order and passes them through ByMovement to LookUpAnim, which
 * scans one table up to its end row. Nothing here changes at run time, and a result of 0 stands
 * for no animation found.
 */
#include "player/PlayerAnimDB.h"

#include <array>
#include <cstddef>

namespace
{
using Item = CPlayerAnimDB::CAnimTableItem;

// The ids only tag rows and select template instances, so their values follow the order of the
// lists and may shift when a table is added.
enum AnimTableId
{
#define PLAYER_ANIM_TABLE(table) ANIM_TABLE_##table,
#include "player/PlayerAnimFamilies.def"
#define PLAYER_ANIM_TABLE(table) ANIM_TABLE_##table,
#include "player/PlayerFireLayers.def"
    ANIM_TABLE_COUNT
};

struct CAnimRow
{
    int m_Table;
    int m_Key;
    int m_Mode;
};

constexpr CAnimRow kAnimRows[] = {
#define PLAYER_ANIM_ROW(table, key, mode) {ANIM_TABLE_##table, key, mode},
#include "player/PlayerAnimFamilies.def"
#define PLAYER_ANIM_ROW(table, key, mode) {ANIM_TABLE_##table, key, mode},
#include "player/PlayerFireLayers.def"
};

// Runs at compile time, because its result sizes the arrays below. A table without rows counts 0
// and still gets an array of one, the end row.
constexpr std::size_t RowsOf(int table)
{
    std::size_t n = 0;
    for (const CAnimRow& r : kAnimRows)
        n += r.m_Table == table ? 1 : 0;
    return n;
}

// The rows of one table in list order, ended by the end-of-table row.
template <int Table> constexpr std::array<Item, RowsOf(Table) + 1> MakeAnimTable()
{
    // The braces give every element a value, which a constexpr function needs before C++20.
    std::array<Item, RowsOf(Table) + 1> t{};
    std::size_t                         n = 0;
    for (const CAnimRow& r : kAnimRows)
        if (r.m_Table == Table)
            t[n++] = Item{r.m_Key, r.m_Mode};
    // After the loop n equals RowsOf(Table), so this is the last slot: three rows fill t[0] to
    // t[2] and the end goes to t[3]. LookUpAnim gets no length and relies on this row to stop.
    t[n] = Item{CPlayerAnimDB::END_OF_TABLE, 0};
    return t;
}

// These arrays have static storage, so the pointers taken from them below stay valid for the whole
// program.
template <int Table> constexpr std::array<Item, RowsOf(Table) + 1> kAnimTable = MakeAnimTable<Table>();

// Rows 0-4 by movement: none, forward, backward, left, right.
int ByMovement(const CPlayerAnimDB& db, const Item* const (&tables)[5], int movement, int grip)
{
    // The range is tested before the index is used, so -1 or 5 never reads outside the array. A
    // null slot marks a movement that has no table.
    if (movement < 0 || movement > 4 || !tables[movement])
        return 0;
    return db.LookUpAnim(tables[movement], grip);
}
} // namespace

// The address of a constexpr array is itself a constant, so these pointers are set before any
// dynamic initializer could run a lookup.
#define PLAYER_ANIM_TABLE(table) const Item* const CPlayerAnimDB::table = kAnimTable<ANIM_TABLE_##table>.data();
#include "player/PlayerAnimFamilies.def"
#define PLAYER_ANIM_TABLE(table) const Item* const CPlayerAnimDB::table = kAnimTable<ANIM_TABLE_##table>.data();
#include "player/PlayerFireLayers.def"

const CPlayerAnimDB::CListedRow CPlayerAnimDB::m_FamilyRows[] = {
#define PLAYER_ANIM_ROW(table, key, mode) {#table, key, mode},
#include "player/PlayerAnimFamilies.def"
};
// The header declares the array without a size, so the count has to be taken here, where the full
// array is visible.
const int                       CPlayerAnimDB::m_FamilyRowCount  = int(std::size(m_FamilyRows));
const CPlayerAnimDB::CListedRow CPlayerAnimDB::m_FireLayerRows[] = {
#define PLAYER_ANIM_ROW(table, key, mode) {#table, key, mode},
#include "player/PlayerFireLayers.def"
};
const int CPlayerAnimDB::m_FireLayerRowCount = int(std::size(m_FireLayerRows));

// A linear scan, so an earlier row hides a later one with the same key. A null table gives 0, and
// a key equal to END_OF_TABLE is never found, as the loop stops before comparing it. A row whose
// mode is 0 looks the same as a miss.
int CPlayerAnimDB::LookUpAnim(const CAnimTableItem* table, int key) const
{
    for (const CAnimTableItem* row = table; row && row->m_Key != END_OF_TABLE; ++row)
        if (row->m_Key == key)
            return row->m_Mode;
    return 0;
}

int CPlayerAnimDB::LookUpWalkMode(int movement, int grip) const
{
    // Slot 0 is the same idle table that LookUpRunMode uses, so standing still gives one mode for
    // both gaits.
    const Item* const t[5] = {m_IdleAnimTable, m_WalkForwardAnimTable, m_WalkBackwardAnimTable, m_WalkLeftAnimTable,
                              m_WalkRightAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpWalkAimMode(int movement, int grip) const
{
    const Item* const t[5] = {m_IdleAimAnimTable, m_WalkForwardAimAnimTable, m_WalkBackwardAimAnimTable,
                              m_WalkLeftAimAnimTable, m_WalkRightAimAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpRunMode(int movement, int grip) const
{
    const Item* const t[5] = {m_IdleAnimTable, m_RunForwardAnimTable, m_RunBackwardAnimTable, m_RunLeftAnimTable,
                              m_RunRightAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpRunAimMode(int movement, int grip) const
{
    const Item* const t[5] = {m_IdleAimAnimTable, m_RunForwardAimAnimTable, m_RunBackwardAimAnimTable,
                              m_RunLeftAimAnimTable, m_RunRightAimAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpDuckMode(int movement, int grip) const
{
    // Standing still is answered here, so the null in slot 0 below is never reached.
    if (movement == 0)
        return LookUpDuckIdleMode(grip);
    const Item* const t[5] = {nullptr, m_DuckForwardAnimTable, m_DuckBackwardAnimTable, m_DuckLeftAnimTable,
                              m_DuckRightAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpDuckAimMode(int movement, int grip) const
{
    if (movement == 0)
        return LookUpDuckIdleAimMode(grip);
    const Item* const t[5] = {nullptr, m_DuckForwardAimAnimTable, m_DuckBackwardAimAnimTable, m_DuckLeftAimAnimTable,
                              m_DuckRightAimAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpEvadeMode(int movement, int grip) const
{
    // The forward table fills slots 0 and 1, so an evade without a direction plays the forward
    // one.
    const Item* const t[5] = {m_EvadeForwardAnimTable, m_EvadeForwardAnimTable, m_EvadeBackwardAnimTable,
                              m_EvadeLeftAnimTable, m_EvadeRightAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpHostageMode(int movement, int grip) const
{
    const Item* const t[5] = {m_HostageIdleAnimTable, m_HostageForwardAnimTable, m_HostageBackwardAnimTable,
                              m_HostageLeftAnimTable, m_HostageRightAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpHostageAimMode(int movement, int grip) const
{
    const Item* const t[5] = {m_HostageIdleAimAnimTable, m_HostageForwardAimAnimTable, m_HostageBackwardAimAnimTable,
                              m_HostageLeftAimAnimTable, m_HostageRightAimAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpLargeHostageMode(int movement, int grip) const
{
    const Item* const t[5] = {m_HostageLargeIdleAnimTable, m_HostageLargeForwardAnimTable,
                              m_HostageLargeBackwardAnimTable, m_HostageLargeLeftAnimTable,
                              m_HostageLargeRightAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpLargeHostageAimMode(int movement, int grip) const
{
    const Item* const t[5] = {m_HostageLargeIdleAimAnimTable, m_HostageLargeForwardAimAnimTable,
                              m_HostageLargeBackwardAimAnimTable, m_HostageLargeLeftAimAnimTable,
                              m_HostageLargeRightAimAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpStepBackMode(int movement, int grip) const
{
    // The nulls keep left and right at indexes 3 and 4; movements 0 to 2 then give 0.
    const Item* const t[5] = {nullptr, nullptr, nullptr, m_StepBackLeftAnimTable, m_StepBackRightAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpDuckStepBackMode(int movement, int grip) const
{
    const Item* const t[5] = {nullptr, nullptr, nullptr, m_DuckStepBackLeftAnimTable, m_DuckStepBackRightAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpStepOutMode(int movement, int grip) const
{
    const Item* const t[5] = {nullptr, nullptr, nullptr, m_StepOutLeftAnimTable, m_StepOutRightAnimTable};
    return ByMovement(*this, t, movement, grip);
}

int CPlayerAnimDB::LookUpDuckStepOutMode(int movement, int grip) const
{
    const Item* const t[5] = {nullptr, nullptr, nullptr, m_DuckStepOutLeftAnimTable, m_DuckStepOutRightAnimTable};
    return ByMovement(*this, t, movement, grip);
}
