// The boxer: its own tables, its properties, the actions, the punch chain,
// grabs, damage and reactions, animation ends, the AI's fight logic, the
// taunt, counters, the pulls and the player's boxer's set-up.
#include "BoxingRing.h"
#include "actors/DamageInfo.h"
#include "actors/engine/Microphone.h"
#include "ai/AIBoneOverride.h"
#include "base/x_random.h"
#include "collision/BasicPhysics.h"
#include "enemies/BoxingHUD.h"
#include "player/BoxingCamera.h"
#include "render/ScreenSprite.h"
#include "rules/ActorAs.h"
#include "world/Light.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using B = CBoxerAI;

// Counts rows up to the one whose id is 0, which ends the table and is not counted. A table
// without that end row would be read past its end.
int Rows(const CActorModeInfo* t)
{
    int n = 0;
    while (t[n].m_Id != 0)
        n++;
    return n;
}

// Searches from the first row and gives nullptr when no row has the id, so the end row itself
// can't be looked up. Callers that use the result without a check rely on the id being in the
// table.
const CActorModeInfo* Row(const CActorModeInfo* t, int id)
{
    for (; t->m_Id != 0; ++t)
        if (t->m_Id == id)
            return t;
    return nullptr;
}
} // namespace

TEST(BoxerTables, FortyFourModesFourStatesAndNoChainToTheAIBase)
{
    B boxer;
    EXPECT_EQ(Rows(boxer.ModeTable()), 44);
    EXPECT_EQ(Rows(boxer.StateTable()), 4);
    // With no parent, a mode or state id missing from the boxer's own tables has no second table
    // to be found in, so the counts above cover all the boxer has.
    EXPECT_EQ(boxer.ModeHierarchy()->m_pParent, nullptr);
    EXPECT_EQ(boxer.StateHierarchy()->m_pParent, nullptr);
    // A sample of rows from across the table rather than all 44. The priorities matter most to the
    // tests below: Block against Idle, or KnockedOut at 2000 against the reactions at 900.
    struct
    {
        int         id;
        const char* name;
        int         priority;
        unsigned    flags;
    } const rows[] = {
        {1, "Idle", 100, 0x40000000},
        {2, "IdleAlt", 110, 0x40000000},
        {6, "MoveRight", 100, 0x20000000},
        {11, "AttackCounter", 500, 0x10000000},
        {13, "Countered", 1000, 0x01000000},
        {16, "Reaction3", 900, 0x09000000},
        {18, "CounteredReaction", 1100, 0x09000000},
        {20, "GetUp", 900, 0x01800000},
        {22, "KnockedOut", 2000, 0x09000000},
        {27, "GrabAttack", 650, 0x14000000},
        {29, "GrabBreak", 700, 0x05000000},
        {31, "ReactionGrab2", 700, 0x0d000000},
        {33, "ReactionBlock", 400, 0x02000000},
        {35, "Celebration", 300, 0},
        {44, "Special9", 100, 0},
    };
    for (const auto& r : rows)
    {
        const CActorModeInfo* row = Row(boxer.ModeTable(), r.id);
        // A missing row stops the test here, because the checks that follow read through the
        // pointer.
        ASSERT_NE(row, nullptr) << r.id;
        EXPECT_STREQ(row->m_Name, r.name);
        EXPECT_EQ(row->m_Priority, r.priority) << r.name;
        EXPECT_EQ(row->m_Flags, r.flags) << r.name;
        EXPECT_EQ(row->m_Tasks, nullptr) << r.name;
    }
    // The Special rows and the rows of a set share their entries.
    EXPECT_EQ(Row(boxer.ModeTable(), 36)->m_Advance, Row(boxer.ModeTable(), 1)->m_Advance);
    EXPECT_EQ(Row(boxer.ModeTable(), 24)->m_Advance, Row(boxer.ModeTable(), 31)->m_Advance);
    EXPECT_STREQ(Row(boxer.StateTable(), 4)->m_Name, "DoNothing");
    EXPECT_EQ(Row(boxer.StateTable(), 4)->m_Advance, nullptr);
}

TEST(BoxerProperties, TheTypeKeysFillTheMembers)
{
    BoxingRing ring;
    B          b;
    // The keys are given as the text of a type file and read into a boxer that is in no level, so
    // the values seen are those of the parse alone, before any set-up.
    BoxingRing::Parse(b, "Play = 1\nIBCh = 10\nABCh = 11\nMnBT = 0.1\nMxBT = 0.2\nComb = 12\nCoun = 13\nMnIA = 0.3\n"
                         "MxIA = 0.4\nMnFU = 0.5\nMxFU = 0.6\nKBVl = 7\nMvDl = 2\nTSpd = 90\nMnBF = 3\nMxBF = 4\n"
                         "GRFr = 60\nGICh = 14\nMnGA = 0.7\nMxGA = 0.8\nHlTx = \"a.tga\"\nHlRT = \"b.tga\"\n"
                         "HlMn = 0.1\nHlMx = 0.9\nAITy = 2");
    EXPECT_EQ(b.m_PlayerControlled, 1);
    EXPECT_EQ(b.m_BlockChance, 10);
    EXPECT_EQ(b.m_AttackBlockChance, 11);
    EXPECT_FLOAT_EQ(b.m_BlockTimeMax, 0.2f);
    EXPECT_EQ(b.m_ComboChance, 12);
    EXPECT_EQ(b.m_CounterChance, 13);
    EXPECT_FLOAT_EQ(b.m_FollowUpMax, 0.6f);
    EXPECT_FLOAT_EQ(b.m_KnockBackVelocity, 7.0f);
    EXPECT_FLOAT_EQ(b.m_MoveDelay, 2.0f);
    // TSpd is given in degrees and kept in radians: 90 * pi / 180 = 1.5707963. The other angles in
    // these tests are radians too.
    EXPECT_NEAR(b.m_TurnSpeed, 1.5707963f, 1e-5f);
    EXPECT_FLOAT_EQ(b.m_BreakFreeMax, 4.0f);
    EXPECT_EQ(b.m_GrabRecoveryFrames, 60);
    EXPECT_EQ(b.m_GrabChance, 14);
    EXPECT_FLOAT_EQ(b.m_GrabDelayMax, 0.8f);
    EXPECT_EQ(b.m_HealthTexture, "a.tga");
    EXPECT_EQ(b.m_HealthRedTexture, "b.tga");
    // Both start at 0, which neither expected value equals, so a getter that left one of them
    // unwritten would fail the checks.
    float lo = 0, hi = 0;
    b.GetTextureRanges(lo, hi);
    EXPECT_FLOAT_EQ(lo, 0.1f);
    EXPECT_FLOAT_EQ(hi, 0.9f);
    EXPECT_EQ(b.m_AIType, 2) << "the AI base's keys still read";
}

// Each action from a starting mode, with an idle opponent in reach.
TEST(BoxerActions, EachActionFromEachMode)
{
    // One row is a starting mode, an action number and the mode expected straight after the
    // action, with no frame run in between. An action that isn't allowed shows as the starting
    // mode unchanged.
    struct Case
    {
        int from, action, to;
    } const cases[] = {
        {B::MODE_BLOCK, 0, B::MODE_BLOCK}, // Idle is below Block
        {B::MODE_MOVE_LEFT, 0, B::MODE_IDLE},
        {B::MODE_IDLE, 1, B::MODE_MOVE_FORWARD},
        {B::MODE_IDLE, 2, B::MODE_MOVE_BACKWARD},
        {B::MODE_IDLE, 3, B::MODE_MOVE_LEFT},
        {B::MODE_IDLE, 4, B::MODE_MOVE_RIGHT},
        {B::MODE_MOVE_FORWARD, 4, B::MODE_MOVE_FORWARD}, // moves only from Idle
        {B::MODE_IDLE_ALT, 1, B::MODE_IDLE_ALT},
        {B::MODE_IDLE, 5, B::MODE_BLOCK},
        {B::MODE_ATTACK1, 5, B::MODE_ATTACK1},
        {B::MODE_IDLE, 6, B::MODE_ATTACK1},
        {B::MODE_MOVE_BACKWARD, 6, B::MODE_ATTACK1},
        {B::MODE_REACTION1, 6, B::MODE_REACTION1},
        {B::MODE_IDLE, 9, B::MODE_IDLE},
        {B::MODE_BLOCK, 9, B::MODE_IDLE},
        {B::MODE_REACTION_BLOCK, 9, B::MODE_IDLE},
        {B::MODE_IDLE, 10, B::MODE_KICK1},
        {B::MODE_MOVE_FORWARD, 10, B::MODE_KICK1},
        {B::MODE_MOVE_LEFT, 10, B::MODE_MOVE_LEFT}, // no kick sideways
        {B::MODE_MOVE_BACKWARD, 10, B::MODE_MOVE_BACKWARD},
        {B::MODE_IDLE, 8, B::MODE_IDLE}, // no counter window
        {B::MODE_IDLE, 11, B::MODE_IDLE},
        {B::MODE_IDLE, 200, B::MODE_IDLE},
    };
    for (const Case& c : cases)
    {
        // A new ring for each case, because an action can change the opponent as well as the
        // player and the next case must not start from that.
        BoxingRing ring;
        ring.Pair();
        ring.m_pPlayer->SetMode(c.from);
        // The cast lets the table hold plain numbers, among them 200, which must leave the boxer
        // in Idle.
        ring.m_pPlayer->DoBoxerAction(B::eBoxerAction(c.action));
        EXPECT_EQ(ring.m_pPlayer->CurrentMode(), c.to) << "action " << c.action << " from " << c.from;
    }
    // Without an opponent neither punches, kicks, grabs nor counters happen.
    BoxingRing ring;
    // One boxer added without Pair, so it never gets an opponent.
    B*         alone = ring.Add(true, vector3(0, 0, 0));
    for (int action : {6, 7, 8, 10})
    {
        alone->DoBoxerAction(B::eBoxerAction(action));
        EXPECT_EQ(alone->CurrentMode(), B::MODE_IDLE) << action;
    }
    // The distance reads 0 when there is no opponent, the same as standing on top of one. Code
    // that tests for reach must therefore check for an opponent first, or a lone boxer would
    // always seem close enough.
    EXPECT_EQ(alone->DistanceFromOpponent(), 0.0f);
}

// The first press starts Attack1 from Idle, and the two that follow in the same instant are
// queued. Each queued punch is let go once the running one is more than 0.25 s old, so the chain
// moves on without waiting for an animation to end.
TEST(BoxerActions, ThreeQuickPunchesChainAfterAQuarterSecondEach)
{
    BoxingRing ring;
    ring.Pair();
    B& p = *ring.m_pPlayer;
    for (int i = 0; i < 3; i++)
        p.DoBoxerAction(B::ACTION_PUNCH);
    EXPECT_EQ(p.CurrentMode(), B::MODE_ATTACK1);
    ring.Frames(15); // 0.25 s: not yet more than a quarter second
    EXPECT_EQ(p.CurrentMode(), B::MODE_ATTACK1);
    // The sixteenth frame brings the time to 16/60 = 0.267 s, the first step past the quarter
    // second.
    ring.Frames(1);
    EXPECT_EQ(p.CurrentMode(), B::MODE_ATTACK2);
    // The wait is counted afresh from the start of Attack2, so it takes another 16 frames and not
    // fewer.
    ring.Frames(16);
    EXPECT_EQ(p.CurrentMode(), B::MODE_ATTACK3);
    // More presses queue nothing further.
    p.DoBoxerAction(B::ACTION_PUNCH);
    // Half a second is twice the chain delay, long enough for a wrongly queued punch to show.
    ring.Frames(30);
    EXPECT_EQ(p.CurrentMode(), B::MODE_ATTACK3);
    // The next Attack1 starts with an empty queue.
    p.HandleEndOfAnimation();
    EXPECT_EQ(p.CurrentMode(), B::MODE_IDLE);
    p.DoBoxerAction(B::ACTION_PUNCH);
    // Again twice the chain delay: a press left over from the first chain would have turned this
    // Attack1 into Attack2 by now.
    ring.Frames(30);
    EXPECT_EQ(p.CurrentMode(), B::MODE_ATTACK1);
    EXPECT_EQ(p.m_SecondPunchQueued, 0);
}

TEST(BoxerGrabs, ConnectInRangeOnABlockOrOnTheRoll)
{
    // The distance is compared squared against 2.25: 1.4 gives 1.96 and is in reach, 1.6 gives
    // 2.56 and is not. In reach, a blocking opponent is caught even at a chance of 0, an idle one
    // only on the roll, and one in a reaction not even at 100.
    struct Case
    {
        float       distance;
        int         opponentMode;
        const char* chance;
        int         connected, opponentAfter;
    } const cases[] = {
        {1.4f, B::MODE_BLOCK, "GICh = 0", 1, B::MODE_GRAB_SUCCESSFUL},
        {1.4f, B::MODE_IDLE, "GICh = 100", 1, B::MODE_GRAB_SUCCESSFUL},
        {1.4f, B::MODE_IDLE, "GICh = 0", 0, B::MODE_ATTACK1},  // the failed roll: it punches
        {1.6f, B::MODE_BLOCK, "GICh = 100", 0, B::MODE_BLOCK}, // beyond 2.25 squared
        {1.4f, B::MODE_REACTION1, "GICh = 100", 0, B::MODE_REACTION1},
    };
    for (const Case& c : cases)
    {
        BoxingRing ring;
        // The second argument holds the player's keys, so the chance rolled is that of the boxer
        // doing the grabbing. The AI's keys would be the third argument.
        ring.Pair(c.distance, c.chance);
        ring.m_pAI->SetMode(c.opponentMode);
        ring.m_pPlayer->DoBoxerAction(B::ACTION_GRAB);
        // The attempt is entered in every case. Whether it caught anything is settled at the same
        // moment and kept in m_GrabConnected, which the end of the attempt's animation reads to
        // choose between the hold and Idle.
        EXPECT_EQ(ring.m_pPlayer->CurrentMode(), B::MODE_GRAB_ATTEMPT);
        EXPECT_EQ(ring.m_pPlayer->m_GrabConnected, c.connected) << c.distance << " " << c.opponentMode;
        EXPECT_EQ(ring.m_pAI->CurrentMode(), c.opponentAfter) << c.distance << " " << c.opponentMode;
    }
}

// Holder and victim each move on at the end of their own animation, so the test ends both by hand.
// Only the holder's punches tie them together: each one sets the victim's reaction at once.
TEST(BoxerGrabs, AHoldOfThreePunchesEndsWithTheVictimOnItsStomach)
{
    BoxingRing ring;
    ring.Pair(1.2f, "GICh = 100");
    B &p = *ring.m_pPlayer, &ai = *ring.m_pAI;
    p.DoBoxerAction(B::ACTION_GRAB);
    p.HandleEndOfAnimation();
    EXPECT_EQ(p.CurrentMode(), B::MODE_GRAB_HOLD);
    ai.HandleEndOfAnimation();
    EXPECT_EQ(ai.CurrentMode(), B::MODE_GRABBED);
    // The first two punches bring both boxers back to the hold. The third, below, uses the second
    // attack and reaction, and the victim gets up instead of being held again.
    for (int hit = 0; hit < 2; hit++)
    {
        p.DoBoxerAction(B::ACTION_PUNCH);
        EXPECT_EQ(p.CurrentMode(), B::MODE_GRAB_ATTACK);
        EXPECT_EQ(ai.CurrentMode(), B::MODE_REACTION_GRAB);
        p.HandleEndOfAnimation();
        ai.HandleEndOfAnimation();
        EXPECT_EQ(p.CurrentMode(), B::MODE_GRAB_HOLD);
        EXPECT_EQ(ai.CurrentMode(), B::MODE_GRABBED);
    }
    p.DoBoxerAction(B::ACTION_PUNCH);
    EXPECT_EQ(p.CurrentMode(), B::MODE_GRAB_ATTACK2);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_REACTION_GRAB2);
    ai.HandleEndOfAnimation();
    EXPECT_EQ(ai.CurrentMode(), B::MODE_GET_UP_STOMACH);
    // Getting up: the opponent cannot be hit.
    p.HandleEndOfAnimation();
    // The holder is back in Idle here, from which a punch would normally start Attack1. It stays
    // in Idle because of the mode the opponent is in.
    p.DoBoxerAction(B::ACTION_PUNCH);
    EXPECT_EQ(p.CurrentMode(), B::MODE_IDLE);
}

TEST(BoxerGrabs, AnAIVictimBreaksFreeAndBothBreak)
{
    BoxingRing ring;
    // Equal minimum and maximum take the chance out of the break-free time: 0.5 s, or 30 frames.
    // The 20 frames below fall short of it and the 40 in all go past it.
    ring.Pair(1.2f, "GICh = 100", "MnBF = 0.5\nMxBF = 0.5");
    B &p = *ring.m_pPlayer, &ai = *ring.m_pAI;
    p.DoBoxerAction(B::ACTION_GRAB);
    p.HandleEndOfAnimation();
    ai.HandleEndOfAnimation();
    ring.Frames(20);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_GRABBED);
    // The victim is drawn in front of the holder, facing it.
    EXPECT_NEAR(ai.m_Position.z, -1.355f, 0.05f);
    // The victim started 1.2 in front of the holder and a little of the pull is sideways, so both
    // axes have moved from where Pair put it.
    EXPECT_NEAR(ai.m_Position.x, 0.11f, 0.02f);
    ring.Frames(20);
    // The victim's timer ends the hold for both. A holder left in GrabHold would be holding
    // nobody.
    EXPECT_EQ(ai.CurrentMode(), B::MODE_GRAB_BREAK);
    EXPECT_EQ(p.CurrentMode(), B::MODE_GRAB_BREAK);
}

// A blow of 20 by the attacker in a mode on a victim in a mode.
TEST(BoxerDamage, BlocksReactionsAndKnockOuts)
{
    // The attacker's mode picks the reaction, the victim's mode decides what gets through. A block
    // stops Attack1 and Attack3 whole but halves a kick or a counter, 20 to 10, and none of these
    // counts as landed. Only the AI remembers a blocked Attack3 for punishment, and an AI in
    // AttackCounter takes nothing.
    struct Case
    {
        bool  victimIsPlayer;
        int   victimMode, attackerMode;
        float taken;
        int   reaction, landed, punish;
    } const cases[] = {
        {true, B::MODE_BLOCK, B::MODE_ATTACK_COUNTER, 10, B::MODE_REACTION1, 0, 0},
        {true, B::MODE_BLOCK, B::MODE_ATTACK3, 0, B::MODE_REACTION_BLOCK, 0, 0},
        {false, B::MODE_BLOCK, B::MODE_KICK1, 10, B::MODE_REACTION_KICK1, 0, 0},
        {false, B::MODE_BLOCK, B::MODE_ATTACK3, 0, B::MODE_REACTION_BLOCK, 0, 1},
        {false, B::MODE_BLOCK, B::MODE_ATTACK1, 0, B::MODE_REACTION_BLOCK, 0, 0},
        {false, B::MODE_ATTACK_COUNTER, B::MODE_ATTACK1, 0, B::MODE_ATTACK_COUNTER, 0, 0},
        {true, B::MODE_ATTACK1, B::MODE_ATTACK_COUNTER, 20, B::MODE_REACTION3, 1, 0},
        {false, B::MODE_IDLE, B::MODE_ATTACK_COUNTER, 20, B::MODE_IDLE, 1, 0},
        {false, B::MODE_IDLE, B::MODE_KICK1, 20, B::MODE_REACTION_KICK1, 1, 0},
        {false, B::MODE_IDLE, B::MODE_ATTACK3, 20, B::MODE_REACTION3, 1, 0},
        {false, B::MODE_IDLE, B::MODE_ATTACK2, 20, B::MODE_REACTION2, 1, 0},
        {false, B::MODE_IDLE, B::MODE_ATTACK1, 20, B::MODE_REACTION1, 1, 0},
        {false, B::MODE_IDLE, B::MODE_GRAB_ATTACK, 20, B::MODE_IDLE, 1, 0},
        {false, B::MODE_IDLE, B::MODE_IDLE, 20, B::MODE_REACTION1, 1, 0},
    };
    for (const Case& c : cases)
    {
        BoxingRing ring;
        ring.Pair();
        // The attacker is always the victim's opponent. Hit is given only the victim and the
        // amount, so the attacker's mode has to be set on the paired boxer before the blow.
        B& victim   = c.victimIsPlayer ? *ring.m_pPlayer : *ring.m_pAI;
        B& attacker = c.victimIsPlayer ? *ring.m_pAI : *ring.m_pPlayer;
        victim.SetMode(c.victimMode);
        attacker.SetMode(c.attackerMode);
        // Names the failing case by its two mode numbers, since the loop gives no other clue.
        const std::string what = std::to_string(c.victimMode) + " hit in " + std::to_string(c.attackerMode);
        // Hit returns the damage actually taken, which for a block can be less than the 20 dealt.
        EXPECT_FLOAT_EQ(BoxingRing::Hit(victim, 20.0f), c.taken) << what;
        EXPECT_EQ(victim.CurrentMode(), c.reaction) << what;
        EXPECT_EQ(attacker.m_HitLanded, c.landed) << what;
        EXPECT_EQ(victim.m_PunishBlock, c.punish) << what;
        // A blocked blow flinches the head.
        const CAIBoneOverride* head = victim.GetBoneOverride(2);
        if (c.victimMode == B::MODE_BLOCK)
        {
            // The head must have an override before its fields are read, so a missing one ends the
            // test here.
            ASSERT_NE(head, nullptr) << what;
            EXPECT_EQ(head->m_Mode, CAIBoneOverride::BO_FLINCH) << what;
            // 0.261799 radians is 15 degrees.
            EXPECT_FLOAT_EQ(head->m_FlinchAmplitude, 0.261799f);
        }
    }
    // The last blow knocks out, whatever the reaction would have been.
    BoxingRing ring;
    ring.Pair();
    ring.m_pPlayer->SetMode(B::MODE_ATTACK3);
    // Attack3 would otherwise give Reaction3, as in the table above. The blow still counts as
    // landed for the attacker.
    BoxingRing::Hit(*ring.m_pAI, 150.0f);
    EXPECT_EQ(ring.m_pAI->CurrentMode(), B::MODE_KNOCKED_OUT);
    EXPECT_EQ(ring.m_pPlayer->m_HitLanded, 1);
}

// The mode that follows the end of each mode's animation.
TEST(BoxerAnimationEnds, WhatFollowsEachMode)
{
    // The landed and connected marks are set by hand to stand for what happened during the mode.
    // The state is checked with the mode because some ends differ only there: the AI's Attack3
    // goes to Idle either way, but to the taunt only if it landed.
    struct Case
    {
        bool player;
        int  mode, landed, grabConnected;
        int  next, state;
    } const cases[] = {
        {true, B::MODE_IDLE, 0, 0, B::MODE_IDLE, B::STATE_CONTROLLED},
        {true, B::MODE_BLOCK, 0, 0, B::MODE_BLOCK, B::STATE_CONTROLLED},
        {true, B::MODE_KNOCKED_OUT, 0, 0, B::MODE_KNOCKED_OUT, B::STATE_CONTROLLED},
        {true, B::MODE_IDLE_ALT, 0, 0, B::MODE_IDLE, B::STATE_CONTROLLED},
        {true, B::MODE_COUNTER, 0, 0, B::MODE_IDLE, B::STATE_CONTROLLED},
        {true, B::MODE_ATTACK1, 1, 0, B::MODE_IDLE, B::STATE_CONTROLLED},
        {false, B::MODE_ATTACK3, 1, 0, B::MODE_IDLE, B::STATE_TAUNT},
        {false, B::MODE_ATTACK3, 0, 0, B::MODE_IDLE, B::STATE_BOXER_AI},
        {false, B::MODE_ATTACK_COUNTER, 1, 0, B::MODE_IDLE, B::STATE_TAUNT},
        {true, B::MODE_REACTION3, 0, 0, B::MODE_WAIT_TO_GET_UP, B::STATE_CONTROLLED},
        {false, B::MODE_REACTION3, 0, 0, B::MODE_GET_UP, B::STATE_BOXER_AI},
        {false, B::MODE_COUNTERED_REACTION, 0, 0, B::MODE_GET_UP, B::STATE_BOXER_AI},
        {false, B::MODE_COUNTERED, 0, 0, B::MODE_GET_UP, B::STATE_BOXER_AI},
        {false, B::MODE_REACTION_BLOCK, 0, 0, B::MODE_BLOCK, B::STATE_BOXER_AI},
        {false, B::MODE_KICK1, 0, 0, B::MODE_IDLE, B::STATE_BOXER_AI},
        {false, B::MODE_REACTION_KICK1, 0, 0, B::MODE_IDLE, B::STATE_BOXER_AI},
        {true, B::MODE_GRAB_ATTEMPT, 0, 1, B::MODE_GRAB_HOLD, B::STATE_CONTROLLED},
        {false, B::MODE_GRAB_ATTEMPT, 0, 0, B::MODE_IDLE, B::STATE_TAUNT},
        {true, B::MODE_GRAB_SUCCESSFUL, 0, 0, B::MODE_GET_UP, B::STATE_CONTROLLED},
        {false, B::MODE_GRAB_SUCCESSFUL, 0, 0, B::MODE_GRABBED, B::STATE_BOXER_AI},
        {false, B::MODE_GRAB_BREAK, 0, 0, B::MODE_IDLE, B::STATE_BOXER_AI},
        {false, B::MODE_SPECIAL1 + 3, 0, 0, B::MODE_SPECIAL1 + 3, B::STATE_BOXER_AI},
    };
    for (const Case& c : cases)
    {
        BoxingRing ring;
        // A combo chance of 0 keeps the roll from turning an ended punch into Attack3, so each row
        // has a single outcome.
        ring.Pair(1.2f, "", "Comb = 0");
        B& b = c.player ? *ring.m_pPlayer : *ring.m_pAI;
        b.SetMode(c.mode);
        // The marks are written after SetMode, so whatever entering the mode does to them can't
        // disturb the case.
        b.m_HitLanded     = c.landed;
        b.m_GrabConnected = c.grabConnected;
        // Player and AI part ways after Reaction3: the AI gets up by itself, while the player goes
        // to WaitToGetUp first.
        b.HandleEndOfAnimation();
        EXPECT_EQ(b.CurrentMode(), c.next) << c.mode;
        EXPECT_EQ(b.StateId(), c.state) << c.mode;
    }
    // A landed punch of the AI runs on into Attack3 on the combo roll.
    BoxingRing ring;
    // At 100 the combo roll can't fail, so the outcome doesn't depend on the random numbers.
    ring.Pair(1.2f, "", "Comb = 100");
    ring.m_pAI->SetMode(B::MODE_ATTACK2);
    ring.m_pAI->m_HitLanded = 1;
    ring.m_pAI->HandleEndOfAnimation();
    EXPECT_EQ(ring.m_pAI->CurrentMode(), B::MODE_ATTACK3);
}

TEST(BoxerAI, ClosesInAfterTheMoveDelayAndStopsInRange)
{
    BoxingRing ring;
    // The move delay of 0.5 s is 30 frames. The attack delay is fixed at 5 s, far longer than the
    // test, so no attack cuts in once the AI is in range.
    ring.Pair(2.0f, "", "MvDl = 0.5\nMnIA = 5\nMxIA = 5"); // 4.0 squared: too far
    B& ai = *ring.m_pAI;
    EXPECT_EQ(ai.StateId(), B::STATE_BOXER_AI);
    // The first frame only notes that the opponent is too far away and starts the delay. The step
    // forward comes when the delay has run out.
    ring.Frames(1);
    EXPECT_EQ(ai.m_ApproachState, 1);
    ring.Frames(29);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_IDLE);
    // 32 frames in all is 0.533 s, clear of the delay.
    ring.Frames(2);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_MOVE_FORWARD);
    // 1.69 squared is the edge: just inside stops the approach.
    ai.SetPosition(vector3(0, 0, -1.29f));
    ring.Frames(1);
    // 1.29 squared is 1.664, under 1.69. The approach ends on this frame and the attack timer
    // starts with it, while the mode needs one more frame to fall back to Idle.
    EXPECT_EQ(ai.m_ApproachState, 0);
    EXPECT_EQ(ai.m_AttackTimer.m_State, CAITimer::RUNNING);
    ring.Frames(1);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_IDLE);
}

TEST(BoxerAI, AttacksOnlyWithinThirtyDegreesAndByItsChances)
{
    // A yawOff of 1.5 radians is about 86 degrees, well outside the 30 allowed, so even a certain
    // counter chance gives no attack. An attack of -1 stands for either of the two plain punches,
    // between which the AI rolls.
    struct Case
    {
        float       yawOff; // how far the AI faces away from the player
        const char* chances;
        int         attack;
    } const cases[] = {
        {0.0f, "Coun = 100", B::MODE_ATTACK_COUNTER},
        {0.0f, "Coun = 0", -1}, // Attack1 or Attack2
        {1.5f, "Coun = 100", B::MODE_IDLE},
    };
    for (const Case& c : cases)
    {
        BoxingRing ring;
        // A turn speed of 0 keeps the AI from turning towards the player, which would spoil the
        // angle under test.
        ring.Pair(1.2f, "", std::string(c.chances) + "\nTSpd = 0");
        B& ai = *ring.m_pAI;
        // The AI at -z faces +z (yaw pi) to face the player.
        ai.SetRotations(0.0f, X_PI + c.yawOff, 0.0f);
        // One frame is enough, as no attack timer has been started yet to hold the first attack
        // back.
        ring.Frames(1);
        if (c.attack < 0)
            EXPECT_TRUE(ai.CurrentMode() == B::MODE_ATTACK1 || ai.CurrentMode() == B::MODE_ATTACK2);
        else
            EXPECT_EQ(ai.CurrentMode(), c.attack) << c.yawOff;
    }
    // Over many bouts, about 60 in 100 non-counter attacks are Attack1.
    x_srand(7);
    // The seed is set once, before the loop. Seeding inside it would repeat the same roll 200
    // times.
    int first = 0;
    for (int i = 0; i < 200; i++)
    {
        // Each bout gets a new ring so that what is counted is always a first attack, with no
        // timer or mode carried over.
        BoxingRing ring;
        ring.Pair(1.2f, "", "Coun = 0");
        ring.m_pAI->SetRotations(0.0f, X_PI, 0.0f);
        ring.Frames(1);
        first += ring.m_pAI->CurrentMode() == B::MODE_ATTACK1;
    }
    // 60 in 100 of 200 bouts is 120, and the limits leave about 25 either way for chance, over
    // three standard deviations of roughly 7.
    EXPECT_GT(first, 95);
    EXPECT_LT(first, 145);
}

TEST(BoxerAI, PunishesABlockedAttack3EvenWhileBlocking)
{
    BoxingRing ring;
    // A block time of 5 s outlasts the test, so the AI leaves its block only to punish. The
    // counter chance of 100 shows that the punishment goes first: the attack that follows is
    // Attack3 and not AttackCounter.
    ring.Pair(1.2f, "", "Coun = 100\nMnBT = 5\nMxBT = 5");
    B &p = *ring.m_pPlayer, &ai = *ring.m_pAI;
    ai.SetRotations(0.0f, X_PI, 0.0f);
    // The attack timer is started by hand with 1 s, or 60 frames. The punishment waits for it like
    // any other attack.
    ai.m_AttackTimer.SetTimer(1.0f);
    ai.m_AttackTimer.Start();
    ai.SetMode(B::MODE_BLOCK);
    p.SetMode(B::MODE_ATTACK3);
    // Both modes must be in place before the blow, since the blocking victim and the attacker's
    // Attack3 together are what set m_PunishBlock.
    BoxingRing::Hit(ai, 10.0f);
    ai.HandleEndOfAnimation(); // ReactionBlock back to Block
    EXPECT_EQ(ai.CurrentMode(), B::MODE_BLOCK);
    ring.Frames(30);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_BLOCK);
    // 70 frames in all, or 1.167 s, past the timer's 1 s.
    ring.Frames(40); // the timer runs out
    EXPECT_EQ(ai.CurrentMode(), B::MODE_ATTACK3);
    // The mark is used up by the attack, so one blocked Attack3 is punished once.
    EXPECT_EQ(ai.m_PunishBlock, 0);
}

TEST(BoxerAI, GrabsABlockingOpponentAfterTheGrabDelay)
{
    BoxingRing ring;
    ring.Pair(1.2f, "", "MnGA = 0.5\nMxGA = 0.5\nMnIA = 9\nMxIA = 9");
    B &p = *ring.m_pPlayer, &ai = *ring.m_pAI;
    // Nine seconds on the attack timer keep ordinary attacks out of the way, leaving the grab
    // delay as the only thing that can make the AI act.
    ai.m_AttackTimer.SetTimer(9.0f);
    ai.m_AttackTimer.Start();
    p.DoBoxerAction(B::ACTION_BLOCK);
    ring.Frames(30);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_IDLE);
    // 32 frames, just past the grab delay of 0.5 s. The player has to stay in its block for the
    // whole of it.
    ring.Frames(2);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_GRAB_ATTEMPT);
    EXPECT_EQ(p.CurrentMode(), B::MODE_GRAB_SUCCESSFUL);
    EXPECT_EQ(ai.m_GrabConnected, 0);
    ai.HandleEndOfAnimation();
    EXPECT_EQ(ai.StateId(), B::STATE_TAUNT) << "the attempt ends without a hold";
}

TEST(BoxerTaunt, BacksOffHalfASecondAndCelebratesAKnockOutOnce)
{
    BoxingRing ring;
    ring.Pair();
    B &p = *ring.m_pPlayer, &ai = *ring.m_pAI;
    // 500 is enough to knock the player out in one blow, and the knock-out alone sends the AI to
    // the taunt: it has landed nothing itself.
    BoxingRing::Hit(p, 500.0f);
    EXPECT_EQ(p.CurrentMode(), B::MODE_KNOCKED_OUT);
    ring.Frames(1);
    EXPECT_EQ(ai.StateId(), B::STATE_TAUNT);
    // The state changes on one frame and the backward step starts on the next, so the half second
    // is counted from here.
    ring.Frames(1);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_MOVE_BACKWARD);
    ring.Frames(30);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_MOVE_BACKWARD);
    ring.Frames(2);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_CELEBRATION);
    ai.HandleEndOfAnimation();
    EXPECT_EQ(ai.StateId(), B::STATE_BOXER_AI);
    EXPECT_EQ(ai.m_Celebrated, 1);
    // The player is still knocked out all this time. Without m_Celebrated the AI would find it so
    // again and go back to the taunt, over and over.
    ring.Frames(60);
    EXPECT_EQ(ai.StateId(), B::STATE_BOXER_AI);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_IDLE);
}

TEST(BoxerTaunt, LeavingTheTauntModeReturnsToTheFight)
{
    BoxingRing ring;
    ring.Pair(1.2f, "", "MnIA = 3\nMxIA = 3");
    B& ai = *ring.m_pAI;
    ai.SetMode(B::MODE_ATTACK3);
    ai.m_HitLanded = 1;
    ai.HandleEndOfAnimation();
    // 40 frames take in the half second of backing off. As the player is still standing, Taunt
    // follows and not Celebration.
    ring.Frames(40);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_TAUNT);
    ai.HandleEndOfAnimation();
    EXPECT_EQ(ai.StateId(), B::STATE_BOXER_AI);
    // The attack timer is set anew on the way back, to the fixed 3 s, so the AI does not strike
    // the moment its taunt is over.
    EXPECT_GT(ai.m_AttackTimer.TimeLeft(), 2.9f);
    // Without an opponent the taunt state gives up at once.
    ai.m_Opponent = nullptr;
    ai.SetState(B::STATE_TAUNT);
    ring.Frames(1);
    EXPECT_EQ(ai.StateId(), B::STATE_BOXER_AI);
}

// The window is kept on both boxers: m_CounterOffered on the attacker and m_CounterAvailable on
// the one who may answer. The attacker's mode change has to clear the other's mark, or a counter
// could answer a punch that is already over.
TEST(BoxerCounters, AWindowOnTheAILetsThePlayerCounterItIntoCountered)
{
    BoxingRing ring;
    ring.Pair();
    B &p = *ring.m_pPlayer, &ai = *ring.m_pAI;
    ai.SetMode(B::MODE_ATTACK1);
    ai.HandleCounterOpportunity();
    EXPECT_EQ(ai.m_CounterOffered, 1);
    EXPECT_EQ(p.m_CounterAvailable, 1);
    // Any change of the attacker's mode closes the window.
    ai.SetMode(B::MODE_ATTACK2);
    EXPECT_EQ(p.m_CounterAvailable, 0);
    p.DoBoxerAction(B::ACTION_COUNTER);
    EXPECT_EQ(p.CurrentMode(), B::MODE_IDLE);

    // A new window during Attack2. Taking it moves both boxers at once and uses the window up.
    ai.HandleCounterOpportunity();
    p.DoBoxerAction(B::ACTION_COUNTER);
    EXPECT_EQ(p.CurrentMode(), B::MODE_COUNTER);
    EXPECT_EQ(ai.CurrentMode(), B::MODE_COUNTERED);
    EXPECT_EQ(p.m_CounterAvailable, 0);
    // No blend into the Countered pull; the pull draws it in front of the player.
    CMesh::eBlendType blend;
    float             time;
    unsigned          flags;
    ai.GetAnimationTransitionInfo(B::MODE_COUNTERED, B::MODE_GET_UP, blend, time, flags);
    EXPECT_EQ(blend, CMesh::BLEND_LINEAR);
    EXPECT_EQ(time, 0.0f);
    ring.Frames(10);
    // Countered yaw 0 (the AI is straight ahead, -z): 1.355 ahead of the player, 0.16 to the right.
    EXPECT_NEAR(ai.m_Position.z, -1.355f, 0.02f);
    EXPECT_NEAR(ai.m_Position.x, 0.16f, 0.02f);
    ai.HandleEndOfAnimation();
    EXPECT_EQ(ai.CurrentMode(), B::MODE_GET_UP);
    ai.GetAnimationTransitionInfo(B::MODE_GET_UP, B::MODE_IDLE, blend, time, flags);
    EXPECT_FLOAT_EQ(time, 0.133f);
    radian3 r;
    ai.GetRotations(&r);
    // The difference is wrapped before it is compared, so yaws a full turn apart count as the same
    // facing.
    EXPECT_NEAR(x_ModAngle2(r.yaw - X_PI), 0.0f, 1e-4f) << "facing the player";
}

TEST(BoxerCounters, TheBlockChanceTakesAnOpeningOnlyInReach)
{
    // One distance on each side of the reach of 2.0. The AI's block chance of 100 leaves the
    // distance as the only thing that decides.
    for (float d : {1.9f, 2.1f})
    {
        BoxingRing ring;
        ring.Pair(d, "", "IBCh = 100");
        ring.m_pAI->HandleBlockOpportunity();
        EXPECT_EQ(ring.m_pAI->IsBlocking(), d < 2.0f) << d;
        // An opening never makes the player's boxer block by itself, near or far: blocking is left
        // to its own action.
        ring.m_pPlayer->HandleBlockOpportunity();
        EXPECT_FALSE(ring.m_pPlayer->IsBlocking());
    }
}

TEST(BoxerSetUp, ThePlayersBoxerSetsShadowsRegistersAndBuildsAHUDPerBoxingCamera)
{
    BoxingRing ring;
    // The microphone and the cameras join the level before the boxers, so they are already there
    // when the player's boxer is set up.
    auto*      microphone = new CMicrophone;
    ring.m_pLevel->AddActor(microphone, nullptr);
    ring.m_pLevel->AddMicrophone(microphone);
    // An ordinary camera comes first in the list, so a HUD tied simply to the first camera would
    // be caught below.
    CCamera* plain = new CCamera;
    ring.m_pLevel->AddActor(plain, nullptr);
    ring.m_pLevel->AddCamera(plain);
    auto* boxing = new CBoxingCamera;
    ring.m_pLevel->AddActor(boxing, nullptr);
    ring.m_pLevel->AddCamera(boxing);
    boxing->SetLookAtPoint(vector3(4, 2, 0), vector3(0, 1, 0)); // looking along -x

    ring.Pair();
    B& p = *ring.m_pPlayer;
    EXPECT_EQ(ring.m_Shadows.m_ShadowAreaSize, 9.0f);
    EXPECT_EQ(ring.m_pLevel->m_PlayerBoxer.get(), &p);
    EXPECT_EQ(p.StateId(), B::STATE_CONTROLLED);
    EXPECT_TRUE(p.m_PublicSettings & B::PUBLIC_CHARACTER);
    // The recovery time is kept in seconds but given in frames at 30 a second: 81 / 30 = 2.7 s.
    EXPECT_FLOAT_EQ(p.m_GrabRecoveryTime, 81.0f / 30.0f);
    EXPECT_EQ(ring.m_pLevel->m_PlayerBoxer.get(), &p);
    ring.Frames(2);
    CBoxerHUD* hud = p.HUD();
    // The HUD is looked for only after two frames have run, and the checks below read through it.
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->m_pCamera, boxing);
    EXPECT_EQ(hud->PlayerBoxer(), &p);
    EXPECT_EQ(hud->EnemyBoxer(), ring.m_pAI);
    EXPECT_EQ(hud->m_pCounterIndicator->m_Visible, 0);
    // The microphone sits at the camera and faces where it looks.
    EXPECT_EQ(microphone->m_Position.x, 4.0f);
    radian3 r;
    microphone->GetRotations(&r);
    // A yaw of 0 looks along -z, so looking along -x is a quarter turn, pi / 2.
    EXPECT_NEAR(x_ModAngle2(r.yaw - X_HALF_PI), 0.0f, 1e-4f);
    // The window on the AI shows the indicator, a mode change hides it.
    ring.m_pAI->HandleCounterOpportunity();
    EXPECT_EQ(hud->m_pCounterIndicator->m_Visible, 1);
    ring.m_pAI->SetMode(B::MODE_BLOCK);
    EXPECT_EQ(hud->m_pCounterIndicator->m_Visible, 0);

    // Taken out of the level first and then deleted, so the level is not left with a pointer to a
    // dead boxer. The ring's own pointer is cleared for the same reason.
    ring.m_pLevel->RemoveActor(&p);
    delete &p;
    ring.m_pPlayer = nullptr;
    // The area of 9 lasts only as long as the player's boxer, and 8 is what it goes back to.
    EXPECT_EQ(ring.m_Shadows.m_ShadowAreaSize, 8.0f);
    // The AI boxer touches neither.
    EXPECT_EQ(ring.m_pAI->HUD(), nullptr);
}

TEST(BoxerSetUp, TheKeyAndRimLightsLightTheBoxersOnlyWhileDrawn)
{
    BoxingRing ring;
    CCamera*   camera = new CCamera;
    ring.m_pLevel->AddActor(camera, nullptr);
    ring.m_pLevel->AddCamera(camera);
    ring.m_pLevel->m_pKeyLight = ring.m_pLevel->MakeKeyLight();
    ring.m_pLevel->m_pRimLight = ring.m_pLevel->MakeRimLight();
    ASSERT_NE(ring.m_pLevel->m_pKeyLight, nullptr);
    ASSERT_NE(ring.m_pLevel->m_pRimLight, nullptr);
    ring.Pair();
    B& p = *ring.m_pPlayer;
    // Without a key colour the boxers are drawn without them.
    CCorvaneLevel& level   = *ring.m_pLevel;
    // The offsets are set before the first Render, so a light still at 0 shows that it was not
    // placed, and not that there was nowhere to place it.
    level.m_KeyLightOffset = vector3(1, 2, 3);
    level.m_RimLightOffset = vector3(-1, 2, -3);
    p.Render();
    EXPECT_EQ(level.m_pKeyLight->m_Position.x, 0.0f);
    // One channel above zero is enough to count as a key colour.
    level.m_KeyLightColour = fcolor3(0.0f, 0.0f, 0.5f);
    p.Render();
    // The camera was never moved or turned, so the offset (1, 2, 3) comes out the same in the
    // world.
    EXPECT_EQ(level.m_pKeyLight->m_Position.x, 1.0f) << "placed in the first camera's frame";
    EXPECT_EQ(level.m_pRimLight->m_Position.z, -3.0f);
    EXPECT_TRUE(level.m_pKeyLight->IsHidden()) << "and put out after the boxer is drawn";
    // Render has put the lights out again by the time it returns, so the lit state can only be
    // seen by calling UpdateLights directly.
    p.UpdateLights(1);
    EXPECT_FALSE(ring.m_pLevel->m_pKeyLight->IsHidden());
    EXPECT_FALSE(ring.m_pLevel->m_pRimLight->IsHidden());
    p.UpdateLights(0);
    EXPECT_TRUE(ring.m_pLevel->m_pKeyLight->IsHidden());
    EXPECT_TRUE(ring.m_pLevel->m_pRimLight->IsHidden());
}

TEST(BoxerSetUp, AHeyPairsTwoBoxersAndNothingElse)
{
    BoxingRing ring;
    B*         a = ring.Add(false, vector3(0, 0, 0));
    B*         b = ring.Add(false, vector3(0, 0, -1));
    // A plain actor, neither a boxer nor part of the level, to show that the sender's type
    // decides.
    CActor     other;
    a->HandleHey(other, nullptr, "", 0.0f);
    a->HandleHey(*a, nullptr, "", 0.0f);
    EXPECT_FALSE(a->HasOpponent());
    // One hey is enough to pair both: the receiver takes the sender as its opponent and makes
    // itself the sender's.
    b->HandleHey(*a, nullptr, "", 0.0f);
    EXPECT_EQ(a->GetOpponent(), b);
    EXPECT_EQ(b->GetOpponent(), a);
    EXPECT_NEAR(a->DistanceFromOpponent(), 1.0f, 1e-5f);
    // An opponent that is not a boxer reads as none.
    a->m_Opponent = &other;
    // GetOpponent checks the type each time it is asked, so m_Opponent can hold an actor while the
    // boxer still counts as having none to fight.
    EXPECT_EQ(a->GetOpponent(), nullptr);
}

TEST(BoxerSetUp, OneHUDForEachBoxingCameraAndNoneWithout)
{
    // Finds the HUDs by walking the level's top actors, because a boxer's HUD() gives just one of
    // them.
    auto hudsOf = [](const CLevel& level)
    {
        std::vector<const CBoxerHUD*> huds;
        for (CActor* a = level.m_TopActors.first(); a; a = level.m_TopActors.next(a))
            if (const CBoxerHUD* hud = ActorAs<CBoxerHUD>(a))
                huds.push_back(hud);
        return huds;
    };
    BoxingRing ring;
    auto*      microphone = new CMicrophone;
    ring.m_pLevel->AddActor(microphone, nullptr);
    ring.m_pLevel->AddMicrophone(microphone);
    microphone->SetPosition(vector3(7, 7, 7));
    ring.Pair();
    // The same two frames as are given with the cameras below, so finding no HUD here is not a
    // matter of too short a wait.
    ring.Frames(2);
    EXPECT_TRUE(hudsOf(*ring.m_pLevel).empty());
    EXPECT_EQ(ring.m_pPlayer->HUD(), nullptr);
    EXPECT_EQ(microphone->m_Position.x, 7.0f) << "no boxing camera: the microphone stays";

    CBoxingCamera* cameras[2];
    // The loop variable is a reference to the array's pointer, so the new cameras are stored in
    // the array for the check at the end.
    for (CBoxingCamera*& c : cameras)
    {
        c = new CBoxingCamera;
        ring.m_pLevel->AddActor(c, nullptr);
        ring.m_pLevel->AddCamera(c);
    }
    // The cameras came after the boxers were paired and had already run, so the HUDs must be made
    // while frames run and not only at set-up.
    ring.Frames(2);
    const std::vector<const CBoxerHUD*> huds = hudsOf(*ring.m_pLevel);
    ASSERT_EQ(huds.size(), 2u);
    EXPECT_NE(huds[0]->m_pCamera, huds[1]->m_pCamera);
    // Of the two HUDs, the player's boxer hands out the one for the camera added last.
    EXPECT_EQ(ring.m_pPlayer->HUD()->m_pCamera, cameras[1]);
}
