// The faction enemies' shared task selection: a table of situations and the
// actions chosen, then the actions carried out on a common enemy.
#include "enemies/factions/FactionTaskSelection.h"

#include "FactionRig.h"
#include "enemies/common/Badguy.h"

namespace
{
using namespace FactionTaskSelection;

// Checks the task choice in two halves: the decision on its own, then the decision applied to a
// real enemy. In the first half each row fills a CSituation by hand and compares the action bits
// that Choose returns. In the second, Observe reads the same kind of situation from a CBadguy, and
// SelectFactionTask chooses and carries out the actions. The order of those actions matters there,
// because a reload remembers the state it started from.
struct FactionCase
{
    const char* name;
    int         state;
    // Set for a held state. In the rows such a state gives way in two cases: state 2 for a new
    // target, and states 6 and 12 for a reload.
    bool        uninterrupted;
    // Matters together with a sighted target: in state 2, either one without the other gives no
    // action.
    bool        breakOff;
    bool        sight;
    bool        noAmmo;
    // Decides whether an empty weapon leads to a reload. State 9 reloads in mode 46 but not in 47,
    // and state 13 reloads in mode 57 but not in 46.
    int         mode;
    // Cover is taken when this is set and the search result is 2; a result of 1, or a result of 2
    // without the request, changes nothing.
    bool        coverRequest;
    int         searchResult;
    // A set of bits, so one row can ask for two actions, as when a guard sees a target with an
    // empty weapon.
    u32         action;
};

const u32 FactionDefault = ACTION_DEFAULT_STATE;
const u32 FactionNew     = ACTION_NEW_TARGET;
const u32 FactionCover   = ACTION_TAKE_COVER;
const u32 FactionReload  = ACTION_RELOAD;
const int FactionIdle    = 57; // the cover idle of every row below
} // namespace

// The rows also fix which reason wins. State 9 with no target gives just the default state, though
// its weapon is empty and cover has been found. With a target, the same findings in state 10 give
// cover and reload together.
TEST(FactionTaskSelection, ChoiceByStateTargetAmmunitionModeAndCover)
{
    // name, state, 0x20000000, break-off, sight target, no ammo, mode, cover request, search result, action
    const FactionCase cases[] = {
        {"goto breaks off for a target", 2, true, true, true, false, 1, false, 0, FactionNew},
        {"goto without break-off", 2, true, false, true, false, 1, false, 0, 0},
        {"goto without a target", 2, true, true, false, false, 1, false, 0, 0},
        {"held shoot-at reloads in AttackIdle", 12, true, false, true, true, 46, false, 0, FactionReload},
        {"held shoot-at reloads in the cover idle", 12, true, false, true, true, FactionIdle, false, 0, FactionReload},
        {"held hold-position reloads in AttackIdle", 6, true, false, false, true, 46, false, 0, FactionReload},
        {"held shoot-at, other mode", 12, true, false, true, true, 47, false, 0, 0},
        {"held shoot-at with ammunition", 12, true, false, true, false, 46, false, 0, 0},
        {"another held state never reloads", 9, true, false, true, true, 46, true, 2, 0},
        {"patrol sees a target", 5, false, false, true, false, 1, false, 0, FactionNew},
        {"guard sees a target and is empty", 8, false, false, true, true, 1, false, 0, FactionNew | FactionReload},
        {"patrol empty, not idle", 5, false, false, false, true, 46, false, 0, 0},
        {"guard empty in Idle", 8, false, false, false, true, 1, false, 0, FactionReload},
        {"hold position, AttackIdle", 6, false, false, false, true, 46, false, 0, FactionReload},
        {"shoot-at, cover idle only counts when held", 12, false, false, true, true, FactionIdle, false, 0, 0},
        {"attack loses its target", 9, false, false, false, true, 46, true, 2, FactionDefault},
        {"pause loses its target", 10, false, false, false, false, 1, false, 0, FactionDefault},
        {"attack finds cover", 9, false, false, true, false, 46, true, 2, FactionCover},
        {"attack finds cover, empty", 10, false, false, true, true, 46, true, 2, FactionCover | FactionReload},
        {"cover search dropped", 9, false, false, true, false, 46, true, 1, 0},
        {"cover found but not asked for", 9, false, false, true, false, 46, false, 2, 0},
        {"attack empty in AttackIdle", 9, false, false, true, true, 46, false, 0, FactionReload},
        {"attack empty while shooting", 9, false, false, true, true, 47, false, 0, 0},
        {"take cover loses its target", 13, false, false, false, true, FactionIdle, false, 0, FactionDefault},
        {"take cover, empty in the cover idle", 13, false, false, true, true, FactionIdle, false, 0, FactionReload},
        {"take cover, empty in AttackIdle", 13, false, false, true, true, 46, false, 0, 0},
        {"patrol from cover sees a target", 14, false, false, true, false, 1, false, 0, FactionNew},
        {"patrol from cover empty in the idle", 14, false, false, false, true, FactionIdle, false, 0, FactionReload},
        {"threatened does nothing", 7, false, false, true, true, 46, true, 2, 0},
        {"hunt does nothing", 11, false, false, false, true, 46, true, 2, 0},
        {"reload state does nothing", 15, false, false, false, true, 1, false, 0, 0},
    };
    for (const FactionCase& c : cases)
    {
        // Built anew for each row and filled in full, so nothing carries over from the row before.
        CSituation s;
        s.m_State         = c.state;
        s.m_Uninterrupted = c.uninterrupted;
        s.m_BreakOff      = c.breakOff;
        s.m_SightTarget   = c.sight;
        s.m_NoAmmo        = c.noAmmo;
        s.m_Mode          = c.mode;
        // The cover idle is passed in rather than known to Choose, so mode 57 counts as the cover
        // idle here because this field says so.
        s.m_CoverIdle     = FactionIdle;
        s.m_CoverRequest  = c.coverRequest;
        s.m_SearchResult  = c.searchResult;
        EXPECT_EQ(Choose(s), c.action) << c.name;
    }
}

// What the enemy shows the choice, and the actions carried out.
TEST(FactionTaskSelection, ActsOnACommonEnemy)
{
    FactionRig w;
    // The rig serves the named shotgun with a clip of six, which gives the enemy a weapon that can
    // run dry.
    auto*      enemy  = w.Add<CBadguy>("RNm1 = \"$/shotgun.atr\"\nWRg1 = 30\nARDi = 10\nCVRR = 10\nAtMd = 0\n");
    CActor*    target = w.AddTarget(FactionRig::At(6.0f));

    // Attack with an empty clip and found cover: cover first, then a reload
    // that returns to it.
    enemy->SetSightTarget(target);
    ASSERT_TRUE(enemy->SetState(CAttackingEnemyAI::STATE_ATTACK));
    // The mode is part of the set-up: in state 9 an empty weapon leads to a reload in this idle,
    // not during a shot.
    ASSERT_TRUE(enemy->SetMode(CAttackingEnemyAI::MODE_ATTACK_IDLE));
    enemy->PrimaryWeapon()->m_ClipCount = 0;
    // Request and result are both needed; either one alone would leave the enemy without the cover
    // action.
    enemy->m_SearchAgain                = 1;
    enemy->m_SearchResult               = CCoverUsingEnemyAI::SEARCH_FOUND;
    // Taken before the selection runs, since that changes the state being observed.
    const CSituation seen               = Observe(*enemy);
    EXPECT_EQ(seen.m_State, CAttackingEnemyAI::STATE_ATTACK);
    EXPECT_TRUE(seen.m_SightTarget && seen.m_NoAmmo && seen.m_CoverRequest);
    EXPECT_FALSE(seen.m_Uninterrupted);
    EXPECT_EQ(seen.m_Mode, CAttackingEnemyAI::MODE_ATTACK_IDLE);
    EXPECT_EQ(seen.m_CoverIdle, enemy->GetCoverIdle());
    EXPECT_EQ(SelectFactionTask(*enemy), 1);
    EXPECT_EQ(enemy->StateId(), 15);
    // TakeCover was entered before Reload, so that is the state remembered. In the opposite order
    // the reload would lead back to Attack.
    EXPECT_EQ(enemy->m_StateBeforeReload, CCoverUsingEnemyAI::STATE_TAKE_COVER);

    // Losing the target in TakeCover: the token goes and the default state follows.
    ASSERT_TRUE(enemy->SetState(CCoverUsingEnemyAI::STATE_TAKE_COVER));
    // A full clip rules out a reload, leaving the lost target as the reason to act.
    enemy->PrimaryWeapon()->m_ClipCount = 6;
    // The token must really be held here, or the later check that it is gone would prove nothing.
    ASSERT_TRUE(enemy->RequestAttackToken(0));
    enemy->SetSightTarget(nullptr);
    // Guard is set as the return state so that the default action has a known result, different
    // from the current state.
    enemy->SetReturnState(CTargettingEnemyAI::STATE_GUARD);
    SelectFactionTask(*enemy);
    EXPECT_EQ(enemy->StateId(), CTargettingEnemyAI::STATE_GUARD);
    EXPECT_FALSE(enemy->m_HoldsAttackToken);

    // An unarmed enemy never counts as out of ammunition.
    auto* unarmed = w.Add<CBadguy>("");
    // No weapon is named in the empty property text, and having none must not read as an empty
    // clip, or the enemy would keep trying to reload.
    EXPECT_FALSE(Observe(*unarmed).m_NoAmmo);
}
