// The player's animation database: a movement family and stick direction
// pick a small table, the weapon grip picks its row; two more tables give
// the fire-layer mode of a base mode for each hand. The tables are built
// from PlayerAnimFamilies.def and PlayerFireLayers.def.
#pragma once

class CPlayerAnimDB
{
public:
    struct CAnimTableItem
    {
        int m_Key;
        int m_Mode;
    };
    static constexpr int END_OF_TABLE = -9999;

#define PLAYER_ANIM_TABLE(table) static const CAnimTableItem* const table;
#include "player/PlayerAnimFamilies.def"
#define PLAYER_ANIM_TABLE(table) static const CAnimTableItem* const table;
#include "player/PlayerFireLayers.def"

    // One readable row of a table, for the tools that print them.
    struct CListedRow
    {
        const char* m_Table;
        int         m_Key;
        int         m_Mode;
    };
    static const CListedRow m_FamilyRows[];
    static const int        m_FamilyRowCount;
    static const CListedRow m_FireLayerRows[];
    static const int        m_FireLayerRowCount;

    // The mode of the first row with the key, 0 when none has it.
    int LookUpAnim(const CAnimTableItem* table, int key) const;

    // Movement 0 none, 1 forward, 2 backward, 3 left, 4 right; any other
    // movement finds nothing.
    int LookUpWalkMode(int movement, int grip) const;
    int LookUpWalkAimMode(int movement, int grip) const;
    int LookUpRunMode(int movement, int grip) const;
    int LookUpRunAimMode(int movement, int grip) const;
    int LookUpDuckMode(int movement, int grip) const;
    int LookUpDuckAimMode(int movement, int grip) const;
    int LookUpEvadeMode(int movement, int grip) const;
    int LookUpHostageMode(int movement, int grip) const;
    int LookUpHostageAimMode(int movement, int grip) const;
    int LookUpLargeHostageMode(int movement, int grip) const;
    int LookUpLargeHostageAimMode(int movement, int grip) const;
    // Only left and right have rows.
    int LookUpStepBackMode(int movement, int grip) const;
    int LookUpDuckStepBackMode(int movement, int grip) const;
    int LookUpStepOutMode(int movement, int grip) const;
    int LookUpDuckStepOutMode(int movement, int grip) const;

    int LookUpIdleMode(int grip) const { return LookUpAnim(m_IdleAnimTable, grip); }
    int LookUpIdleAimMode(int grip) const { return LookUpAnim(m_IdleAimAnimTable, grip); }
    int LookUpDuckIdleMode(int grip) const { return LookUpAnim(m_DuckIdleAnimTable, grip); }
    int LookUpDuckIdleAimMode(int grip) const { return LookUpAnim(m_DuckIdleAimAnimTable, grip); }
    int LookUpDuckToShelfFireMode(int grip) const { return LookUpAnim(m_DuckToShelfFireAnimTable, grip); }
    int LookUpShelfFireToDuckMode(int grip) const { return LookUpAnim(m_ShelfFireToDuckAnimTable, grip); }
    int LookUpShelfFireMode(int grip) const { return LookUpAnim(m_ShelfFireAnimTable, grip); }

    int LookUpRightHandFireAnimLayer(int mode) const { return LookUpAnim(m_RightHandFireAnimTable, mode); }
    int LookUpLeftHandFireAnimLayer(int mode) const { return LookUpAnim(m_LeftHandFireAnimTable, mode); }
};
