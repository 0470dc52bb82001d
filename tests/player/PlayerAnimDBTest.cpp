// The player's animation database: the family lookups by movement and grip
// and the fire-layer lookups, over the tables built from their lists.
#include "player/PlayerAnimDB.h"

#include <gtest/gtest.h>

// The movement (0 none, 1 forward, 2 backward, 3 left, 4 right) chooses a table and the grip (0
// one pistol, 1 two pistols, 2 rifle, 3 rocket launcher) a row in it. Movements -1 and 5 and grip
// 4 fall outside, and like a pair the family has no row for, they give 0.
TEST(PlayerAnimDB, FamiliesPickTheirTableByMovementAndTheRowByGrip)
{
    const CPlayerAnimDB db;
    using Lookup = int (CPlayerAnimDB::*)(int, int) const;
    const struct
    {
        const char* what;
        // The families share one signature, so a single pointer-to-member type lets the loop below
        // call them all on the const database.
        Lookup      lookup;
        // A mode of 0 expects no row. Movement 0 is not handled alike: walk answers with the idle
        // for the grip (grip 1 gives 10001), while evade falls back to forward (grip 2 gives
        // 10047).
        int         movement, grip, mode;
    } cases[] = {
        {"walk forward, one pistol", &CPlayerAnimDB::LookUpWalkMode, 1, 0, 10072},
        {"walk without movement is the idle", &CPlayerAnimDB::LookUpWalkMode, 0, 1, 10001},
        {"run forward, one pistol", &CPlayerAnimDB::LookUpRunMode, 1, 0, 10088},
        {"run with a rocket launcher has no row", &CPlayerAnimDB::LookUpRunMode, 1, 3, 0},
        {"run aim with a rocket launcher has no row", &CPlayerAnimDB::LookUpRunAimMode, 3, 3, 0},
        {"walk aim left, rocket launcher", &CPlayerAnimDB::LookUpWalkAimMode, 3, 3, 10075},
        {"walk aim right, rocket launcher", &CPlayerAnimDB::LookUpWalkAimMode, 4, 3, 10087},
        {"walk aim backward, rocket launcher", &CPlayerAnimDB::LookUpWalkAimMode, 2, 3, 10079},
        {"walk aim idle, rocket launcher", &CPlayerAnimDB::LookUpWalkAimMode, 0, 3, 10003},
        {"duck idle through the duck family", &CPlayerAnimDB::LookUpDuckMode, 0, 2, 10012},
        {"duck aim idle, rocket launcher", &CPlayerAnimDB::LookUpDuckAimMode, 0, 3, 10013},
        {"duck aim left, rocket launcher", &CPlayerAnimDB::LookUpDuckAimMode, 3, 3, 10025},
        {"evade left, one pistol", &CPlayerAnimDB::LookUpEvadeMode, 3, 0, 10055},
        {"evade left, two pistols", &CPlayerAnimDB::LookUpEvadeMode, 3, 1, 10054},
        {"evade without movement goes forward", &CPlayerAnimDB::LookUpEvadeMode, 0, 2, 10047},
        {"evade right, rocket launcher", &CPlayerAnimDB::LookUpEvadeMode, 4, 3, 10057},
        {"evade backward, rocket launcher", &CPlayerAnimDB::LookUpEvadeMode, 2, 3, 10048},
        {"hostage forward", &CPlayerAnimDB::LookUpHostageMode, 1, 0, 10273},
        {"hostage with two pistols has no row", &CPlayerAnimDB::LookUpHostageMode, 1, 1, 0},
        {"large hostage aim idle", &CPlayerAnimDB::LookUpLargeHostageAimMode, 0, 0, 10294},
        {"large hostage with a rifle has no row", &CPlayerAnimDB::LookUpLargeHostageMode, 0, 2, 0},
        {"step back right, rifle", &CPlayerAnimDB::LookUpStepBackMode, 4, 2, 10166},
        {"step back forward has no table", &CPlayerAnimDB::LookUpStepBackMode, 1, 0, 0},
        {"duck step out left, two pistols", &CPlayerAnimDB::LookUpDuckStepOutMode, 3, 1, 10186},
        {"a movement past right", &CPlayerAnimDB::LookUpWalkMode, 5, 0, 0},
        {"a negative movement", &CPlayerAnimDB::LookUpEvadeMode, -1, 0, 0},
        {"a grip past the rocket launcher", &CPlayerAnimDB::LookUpWalkMode, 1, 4, 0},
    };
    // EXPECT rather than ASSERT, so one wrong row doesn't hide the rest.
    for (const auto& c : cases)
        EXPECT_EQ((db.*c.lookup)(c.movement, c.grip), c.mode) << c.what;

    // These lookups take the grip alone. Grip 3 gives the same 10003 as the walk aim family does
    // without movement.
    EXPECT_EQ(db.LookUpIdleAimMode(3), 10003);
    EXPECT_EQ(db.LookUpShelfFireMode(3), 0);
    EXPECT_EQ(db.LookUpDuckToShelfFireMode(1), 10252);
}

TEST(PlayerAnimDB, FireLayersMapABaseModeToEachHandsLayer)
{
    const CPlayerAnimDB db;
    EXPECT_EQ(db.LookUpRightHandFireAnimLayer(10104), 10416);
    EXPECT_EQ(db.LookUpRightHandFireAnimLayer(10105), 10413);
    // Base mode 10105 has a row for both hands, with different layers: 10413 right and 10414 left.
    EXPECT_EQ(db.LookUpLeftHandFireAnimLayer(10105), 10414);
    EXPECT_EQ(db.LookUpRightHandFireAnimLayer(10239), 10484); // the last row
    EXPECT_EQ(db.LookUpLeftHandFireAnimLayer(10104), 0);      // one pistol fires right only
    EXPECT_EQ(db.LookUpRightHandFireAnimLayer(10000), 0);
    EXPECT_EQ(db.LookUpRightHandFireAnimLayer(CPlayerAnimDB::END_OF_TABLE), 0); // the end row is no row

    // The first row with the key wins; the end row stops the walk.
    const CPlayerAnimDB::CAnimTableItem table[] = {{1, 11}, {1, 12}, {CPlayerAnimDB::END_OF_TABLE, 0}, {2, 13}};
    EXPECT_EQ(db.LookUpAnim(table, 1), 11);
    // Key 2 does have a row, but behind the end row. The lookup gets a bare pointer and no length,
    // so the end row is what bounds the walk.
    EXPECT_EQ(db.LookUpAnim(table, 2), 0);
    // A missing table counts as an empty one.
    EXPECT_EQ(db.LookUpAnim(nullptr, 1), 0);
}
