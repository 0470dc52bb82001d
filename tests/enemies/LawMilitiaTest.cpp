// The law militia: its tables, surrounding with at most four attackers and
// hanging back otherwise, its blows, yelling on sight and freaking out.
#include "enemies/factions/LawMilitia.h"

#include "FactionRig.h"

#include <algorithm>

namespace
{
// The closing newline matters: AddMilitia puts its extra tags straight behind this text, so
// without it the first extra tag would run into the AtMd line.
const char* const MilitiaTags = "RNm1 = \"$/fists.atr\"\nWRg1 = 2\nARDi = 1.5\nCVRR = 20\nAtMd = 0\n";

CLawMilitia* AddMilitia(FactionRig& w, const vector3& p = vector3(0.0f, 0.0f, 0.0f), const std::string& more = "")
{
    return w.Add<CLawMilitia>(std::string(MilitiaTags) + more, p);
}

struct MilitiaModeRow
{
    int         id;
    const char* name;
    int         priority;
    u32         flags;
};

// Four militia holding melee positions around the target; the first.
CLawMilitia* FillFourPositions(FactionRig& w, CActor* target)
{
    CLawMilitia* first = nullptr;
    // The four stand one unit from the target at 0, 90, 180 and 270 degrees, so they surround it
    // instead of crowding one side.
    for (int i = 0; i < 4; ++i)
    {
        CLawMilitia* m = AddMilitia(w, target->m_Position + FactionRig::At(1.0f, 90.0f * float(i)));
        // RequestMeleePosition takes no argument, so the target has to be set before it is asked
        // for a place.
        m->SetSightTarget(target);
        // This is an EXPECT because the function returns a pointer; a googletest ASSERT does a
        // plain return and would not compile here. Slot 0 is a valid position, and -1 means none.
        EXPECT_GE(m->RequestMeleePosition(), 0);
        first = first ? first : m;
    }
    return first;
}
} // namespace

TEST(LawMilitia, TablesAndSetUp)
{
    // The rows stand in table order, not in id order, because the loop compares by index and the
    // setup checks further down pick out rows 5 and 6 by number.
    const MilitiaModeRow rows[] = {
        {114, "AttackSwing", 500, 0x24000000},       {116, "AttackGround", 500, 0x24000000},
        {115, "AttackCombo", 500, 0x24000000},       {112, "Freeze", 600, 0x20000000},
        {113, "FreakOut", 600, 0x20000000},          {117, "CounterDeath", 1100, 0x21800000},
        {118, "ReactionWeakpoint", 950, 0x20800000},
    };
    const CActorModeInfo* modes = CLawMilitia::m_ModeTable;
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(modes[i].m_Id, rows[i].id);
        EXPECT_STREQ(modes[i].m_Name, rows[i].name);
        EXPECT_EQ(modes[i].m_Priority, rows[i].priority);
        EXPECT_EQ(modes[i].m_Flags, rows[i].flags);
        EXPECT_TRUE(modes[i].m_Setup && modes[i].m_Advance && modes[i].m_Exit);
    }
    // A row with id 0 closes the table. A mode added to the table moves this end row, so the index
    // here, the loop bound and the list above have to change together.
    EXPECT_EQ(modes[7].m_Id, 0);
    // The counter death and the weak-point reaction take their setup from CBadguy, which is why
    // these two are compared by function and not just for being set.
    EXPECT_EQ(modes[5].m_Setup, &CBadguy::CounterSetup);
    EXPECT_EQ(modes[6].m_Setup, &CBadguy::ReactionSetup);

    const CActorModeInfo*  states     = CLawMilitia::m_StateTable;
    // Order counts here, as the tasks are compared one by one and the list must end in a null
    // pointer at index 6.
    const ModeTaskFunction surround[] = {
        &CBaseAI::TaskPathfind,    &CTargettingEnemyAI::TaskDetectTargets, &CTargettingEnemyAI::TaskSelectTarget,
        &CBaseAI::TaskVisionCheck, &CAttackingEnemyAI::TaskFireWeapon,     &CBaseEnemyAI::TaskSelectTask};
    // Against Surround this list has no TaskPathfind and no TaskFireWeapon, so the tasks of a
    // militia that is freaking out neither look for a path nor fire.
    const ModeTaskFunction freak[] = {&CTargettingEnemyAI::TaskDetectTargets, &CTargettingEnemyAI::TaskSelectTarget,
                                      &CBaseAI::TaskVisionCheck, &CBaseEnemyAI::TaskSelectTask};
    EXPECT_EQ(states[0].m_Id, 16);
    EXPECT_STREQ(states[0].m_Name, "Surround");
    EXPECT_EQ(states[1].m_Id, 17);
    EXPECT_STREQ(states[1].m_Name, "FreakOut");
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_EQ(states[s].m_Priority, 0);
        EXPECT_EQ(states[s].m_Flags, 0x40000000u);
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(states[0].m_Tasks[i], surround[i]) << i;
    EXPECT_EQ(states[0].m_Tasks[6], nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(states[1].m_Tasks[i], freak[i]) << i;
    EXPECT_EQ(states[1].m_Tasks[4], nullptr);
    EXPECT_EQ(states[2].m_Id, 0);
    // The parent links let a militia use rows that its own tables lack. The tests below rely on
    // that when they enter state 5 or expect modes 46 and 76.
    EXPECT_EQ(CLawMilitia::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CLawMilitia::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);

    FactionRig   w;
    CLawMilitia* m = AddMilitia(w);
    EXPECT_EQ(m->m_CurrentAttack, 1);
    EXPECT_EQ(m->m_CounterOffset.z, -0.986f);
    EXPECT_EQ(m->m_FreakOutDuration, 3.0f);
    EXPECT_EQ(m->m_FreakOutRecharge, 5.0f);
    EXPECT_EQ(m->m_ComboChance, 30);
    EXPECT_EQ(m->m_MeleeSlot, -1);
    EXPECT_TRUE(m->m_YellOnSight && m->m_FreakOutOnLoss && m->m_FreakOutWhenShot && m->m_DetectThreatSource);
    EXPECT_FALSE(m->m_FreakOutOnce || m->m_IgnoreSurroundLimit || m->m_HasFreakedOut);
    const auto& timers = m->m_AITimers;
    // The list holds pointers, so the search is for the address of this militia's own timer, not
    // for a timer with equal contents.
    EXPECT_NE(std::find(timers.begin(), timers.end(), &m->m_FreakOutTimer), timers.end());

    // Each value differs from the default checked above, so a tag that was not read would show up
    // as an unchanged field.
    CLawMilitia* read = AddMilitia(w, vector3(3.0f, 0.0f, 0.0f),
                                   "FrDr = 1\nFrRC = 2\nComb = 90\nYell = \"false\"\nFrLO = \"false\"\n"
                                   "FrSh = \"false\"\nFrOn = \"true\"\nIgSt = \"true\"\nDtTh = \"false\"\n");
    // Read correctly this is 1 + 2 = 3. The defaults would give 3 + 5 = 8, and reading just one of
    // the two tags would give 6 or 5.
    EXPECT_EQ(read->m_FreakOutDuration + read->m_FreakOutRecharge, 3.0f);
    EXPECT_EQ(read->m_ComboChance, 90);
    EXPECT_FALSE(read->m_YellOnSight || read->m_FreakOutOnLoss || read->m_FreakOutWhenShot ||
                 read->m_DetectThreatSource);
    EXPECT_TRUE(read->m_FreakOutOnce && read->m_IgnoreSurroundLimit);
}

// On a new target it surrounds and yells at its next infrequent update.
TEST(LawMilitia, NewTargetSurroundsAndYells)
{
    for (bool yell : {true, false})
    {
        FactionRig   w;
        CLawMilitia* m = AddMilitia(w, vector3(0.0f, 0.0f, 0.0f), yell ? "" : "Yell = \"false\"\n");
        m->SetSightTarget(w.AddTarget(FactionRig::At(6.0f)));
        // State 5 is a starting point other than Surround, so that reaching 16 below can come only
        // from AcquiredNewTarget. The search flag is raised by hand for the same reason: its
        // clearing must be visible.
        ASSERT_TRUE(m->SetState(5));
        m->m_SearchAgain = 1;
        m->AcquiredNewTarget();
        EXPECT_EQ(m->StateId(), 16);
        EXPECT_EQ(m->m_SearchAgain, 0);
        // The yell takes two steps. AcquiredNewTarget just marks it as pending, and the next
        // DoInfrequentUpdate plays it as mode 112 and clears the mark. With Yell off the mark is
        // not set in the first place.
        EXPECT_EQ(m->m_YellPending != 0, yell);
        m->DoInfrequentUpdate(FactionRig::dt);
        EXPECT_EQ(FactionRig::Mode(*m) == 112, yell);
        EXPECT_EQ(m->m_YellPending, 0);
        if (yell)
        {
            m->HandleEndOfAnimation();
            EXPECT_NE(FactionRig::Mode(*m), 112);
        }
    }
    // A threat makes the player count as detected, unless DtTh is off.
    for (bool detect : {true, false})
    {
        FactionRig   w;
        CLawMilitia* m = AddMilitia(w, vector3(0.0f, 0.0f, 0.0f), detect ? "" : "DtTh = \"false\"\n");
        ASSERT_TRUE(m->SetState(5));
        m->AcquiredNewThreat();
        EXPECT_EQ(m->m_AlwaysDetectPlayer != 0, detect);
    }
    // Without a sight target Surround gives up to the default state.
    FactionRig   w;
    CLawMilitia* m = AddMilitia(w);
    ASSERT_TRUE(m->SetState(16));
    // SelectTask answers 1 here because it changed the state itself; the state it falls back to is
    // whatever ReturnState names, so no id is written out.
    EXPECT_EQ(m->SelectTask(), 1);
    EXPECT_EQ(m->StateId(), m->ReturnState());
}

// With a melee position: approach to within 0.707 (squared), then wait
// there for a token; beyond 1.5 it approaches again.
TEST(LawMilitia, TakesAMeleePositionAndWaitsForAToken)
{
    FactionRig   w;
    CActor*      target = w.AddTarget(vector3(0.0f, 0.0f, 0.0f));
    CLawMilitia* m      = AddMilitia(w, vector3(0.0f, 0.0f, 6.0f));
    m->SetSightTarget(target);
    // The test calls AdvanceSurroundState directly and does not run the state's task list, so the
    // result of the pathfinding is put in by hand.
    m->m_PathComplete = 1;
    ASSERT_TRUE(m->SetState(16));
    m->AdvanceSurroundState(FactionRig::dt);
    ASSERT_GE(m->m_MeleeSlot, 0);
    EXPECT_EQ(m->m_SurroundPhase, 0);
    EXPECT_FALSE(m->m_ReadyToStrike);
    // The spot can be asked for only after the first advance, because that is what claims the slot
    // whose index is passed here.
    const vector3 spot = m->TargetMeleePosition(m->m_MeleeSlot, 1.0f);

    // The offset gives 0.25 + 0.25 = 0.5, which is under the limit of 0.707. That limit is a
    // squared distance, about 0.84 units in a straight line, so it must not be compared with a
    // plain length.
    m->SetPosition(spot + vector3(0.5f, 0.0f, 0.5f)); // e2 0.5
    m->SetRotations(0.0f, m->WorldYawTo(*target), 0.0f);
    m->AdvanceSurroundState(FactionRig::dt);
    EXPECT_EQ(m->m_SurroundPhase, 1);
    // Arriving and getting ready are separate advances: the one before moved phase 0 to 1, and
    // this one runs in phase 1 and ends with the token held and the militia ready to strike.
    m->AdvanceSurroundState(FactionRig::dt);
    EXPECT_TRUE(m->m_HoldsAttackToken);
    EXPECT_TRUE(m->m_ReadyToStrike);
    EXPECT_EQ(FactionRig::Mode(*m), 46);

    // Now 1 + 1 = 2 is beyond 1.5, so it goes back to approaching. The gap between 0.707 and 1.5
    // keeps a small drift from flipping the phase back and forth. Readiness ends at once, while
    // the token is checked after one more advance.
    m->SetPosition(spot + vector3(1.0f, 0.0f, 1.0f)); // e2 2
    m->AdvanceSurroundState(FactionRig::dt);
    EXPECT_EQ(m->m_SurroundPhase, 0);
    EXPECT_FALSE(m->m_ReadyToStrike);
    m->AdvanceSurroundState(FactionRig::dt);
    EXPECT_FALSE(m->m_HoldsAttackToken) << "approaching lets the token go";
}

// The fifth attacker hangs back between 2 and 7 units; the limits are
// squared distances to the target.
TEST(LawMilitia, FifthAttackerHangsBack)
{
    struct Case
    {
        const char* name;
        int         phase;
        float       distance;
        int         after;
        // False makes no claim that the militia stands still; the loop checks for movement just in
        // the rows marked true.
        bool        moving;
    };
    // Squared, the limits are 4, 25 and 49. At 4 units 16 is under 25, so phase 0 turns to 2; at
    // 7.5 units 56.25 is over 49, so 2 turns to 0; at 1.5 units 2.25 is under 4, so 2 turns to 3.
    // Backing off goes on until 25 is passed: 9 at 3 units stays in 3, and 30.25 at 5.5 units
    // returns to 2.
    const Case cases[] = {
        {"far: closes in", 0, 8.0f, 0, true},
        {"within 5: holds", 0, 4.0f, 2, false},
        {"beyond 7: closes in again", 2, 7.5f, 0, false},
        {"inside 2: backs off", 2, 1.5f, 3, false},
        {"between: holds and watches", 2, 5.0f, 2, false},
        {"backing off inside 5", 3, 3.0f, 3, true},
        {"backed off to 5", 3, 5.5f, 2, false},
        {"phase 1 only idles", 1, 3.0f, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactionRig w;
        CActor*    target = w.AddTarget(vector3(0.0f, 0.0f, 0.0f));
        FillFourPositions(w, target);
        CLawMilitia* fifth = AddMilitia(w, vector3(0.0f, 0.0f, c.distance));
        fifth->SetSightTarget(target);
        fifth->m_PathComplete = 1;
        ASSERT_TRUE(fifth->SetState(16));
        // The phase is written after SetState, so that entering the state cannot overwrite the
        // phase the case starts from.
        fifth->m_SurroundPhase = c.phase;
        fifth->AdvanceSurroundState(FactionRig::dt);
        EXPECT_EQ(fifth->m_MeleeSlot, -1);
        EXPECT_EQ(fifth->m_SurroundPhase, c.after);
        EXPECT_FALSE(fifth->m_ReadyToStrike);
        if (c.moving)
        {
            EXPECT_TRUE(fifth->IsInMovementMode() || fifth->IsInRotationMode());
        }
    }

    // IgSt takes a position all the same; a freed position is taken at once.
    FactionRig   w;
    CActor*      target = w.AddTarget(vector3(0.0f, 0.0f, 0.0f));
    CLawMilitia* first  = FillFourPositions(w, target);
    // With IgSt this one becomes the fifth holder, so the count stands at five before the next
    // militia asks.
    CLawMilitia* bold   = AddMilitia(w, vector3(0.0f, 0.0f, 4.0f), "IgSt = \"true\"\n");
    bold->SetSightTarget(target);
    bold->m_PathComplete = 1;
    ASSERT_TRUE(bold->SetState(16));
    bold->AdvanceSurroundState(FactionRig::dt);
    EXPECT_GE(bold->m_MeleeSlot, 0);

    CLawMilitia* fifth = AddMilitia(w, vector3(0.0f, 0.0f, -4.0f));
    fifth->SetSightTarget(target);
    fifth->m_PathComplete = 1;
    ASSERT_TRUE(fifth->SetState(16));
    fifth->AdvanceSurroundState(FactionRig::dt);
    EXPECT_EQ(fifth->m_MeleeSlot, -1);
    // Hiding this holder brings the count from five to four, which still meets the limit. Only
    // when the first one is hidden too does it drop to three and leave room.
    bold->SetActive(0);
    fifth->AdvanceSurroundState(FactionRig::dt);
    EXPECT_EQ(fifth->m_MeleeSlot, -1) << "four still held";
    first->SetActive(0); // a hidden holder frees its position
    fifth->AdvanceSurroundState(FactionRig::dt);
    EXPECT_GE(fifth->m_MeleeSlot, 0);
}

TEST(LawMilitia, BlowsByTheTargetAndTheComboChance)
{
    struct Case
    {
        const char* name;
        int         targetMode;
        int         combo;
        int         blow;
    };
    // Ids 10326 to 10333 count as knocked down, both ends included, and 10334 is the first one
    // outside. Chances of 0 and 100 take the luck out of the roll. The second row shows that a
    // fallen target gets 116 even at 100, so that check goes before the combo.
    const Case cases[] = {
        {"knocked down (first)", 10326, 0, 116},
        {"knocked down (last)", 10333, 100, 116},
        {"standing, combo 100", 10334, 100, 115},
        {"standing, combo 0", 1, 0, 114},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactionRig   w;
        CLawMilitia* m      = AddMilitia(w, vector3(0.0f, 0.0f, 0.0f), "Comb = " + std::to_string(c.combo) + "\n");
        // The target is a militia and not a plain target actor because the case needs a mode
        // object to write to.
        CLawMilitia* target = AddMilitia(w, FactionRig::At(1.0f));
        ASSERT_NE(target->m_pMode, nullptr);
        // The id is written straight into the mode object, past SetMode, so no table row or setup
        // is involved.
        target->m_pMode->m_CurrentId = c.targetMode;
        m->SetSightTarget(target);
        ASSERT_TRUE(m->RequestAttackToken(0));
        m->Shoot();
        EXPECT_EQ(FactionRig::Mode(*m), c.blow);
        m->HandleEndOfAnimation();
        EXPECT_NE(FactionRig::Mode(*m), c.blow);
        EXPECT_FALSE(m->m_HoldsAttackToken);
    }
    // It strikes only when ready at its position.
    FactionRig   w;
    CLawMilitia* m = AddMilitia(w);
    m->SetSightTarget(w.AddTarget(FactionRig::At(1.0f)));
    ASSERT_TRUE(m->SetState(16));
    ASSERT_TRUE(m->RequestAttackToken(0));
    // A target one unit away and a held token are not enough: AdvanceSurroundState has not run
    // since the state was entered, so the militia has not become ready.
    EXPECT_FALSE(m->ShouldShoot());
}

TEST(LawMilitia, FreaksOutWhenShotAt)
{
    // With FrOn: once, until Reset.
    {
        FactionRig   w;
        CLawMilitia* m      = AddMilitia(w, vector3(0.0f, 0.0f, 0.0f), "FrOn = \"true\"\nFrDr = 1\n");
        CActor*      target = w.AddTarget(FactionRig::At(5.0f));
        m->SetSightTarget(target);
        ASSERT_TRUE(m->SetState(16));
        m->HandleBeingShotAt(*target);
        EXPECT_EQ(m->StateId(), 17);
        m->AdvanceFreakOutState(FactionRig::dt);
        EXPECT_EQ(FactionRig::Mode(*m), 113);
        m->HandleEndOfAnimation();
        // The end of the animation does not end the state. It replays until the state's time
        // passes FrDr, which is why the test then sets 1.1 against a duration of 1.
        EXPECT_EQ(FactionRig::Mode(*m), 113) << "the animation starts again";
        m->m_StateTime = 1.1f;
        m->AdvanceFreakOutState(FactionRig::dt);
        // It goes back to the state it was in when shot at: Surround here, and state 5 in the next
        // block.
        EXPECT_EQ(m->StateId(), 16);
        EXPECT_NE(FactionRig::Mode(*m), 113);
        m->HandleBeingShotAt(*target);
        EXPECT_EQ(m->StateId(), 16);
        m->Reset();
        EXPECT_FALSE(m->m_HasFreakedOut);
        m->HandleBeingShotAt(*target);
        EXPECT_EQ(m->StateId(), 17);
    }
    // Without it: again once FrRC has passed.
    {
        FactionRig   w;
        CLawMilitia* m      = AddMilitia(w, vector3(0.0f, 0.0f, 0.0f), "FrRC = 2\n");
        CActor*      target = w.AddTarget(FactionRig::At(5.0f));
        ASSERT_TRUE(m->SetState(5));
        m->HandleBeingShotAt(*target);
        ASSERT_EQ(m->StateId(), 17);
        // FrDr is not given in this block, so the default of 3 seconds applies and 3.5 is past it.
        m->m_StateTime = 3.5f;
        m->AdvanceFreakOutState(FactionRig::dt);
        EXPECT_EQ(m->StateId(), 5);
        // The recharge begins on leaving the state, not on entering it, so the full 2 seconds are
        // still left. A shot during that time changes nothing; after 2.1 seconds it works again.
        EXPECT_EQ(m->m_FreakOutTimer.TimeLeft(), 2.0f);
        m->HandleBeingShotAt(*target);
        EXPECT_EQ(m->StateId(), 5);
        m->m_FreakOutTimer.Update(2.1f);
        m->HandleBeingShotAt(*target);
        EXPECT_EQ(m->StateId(), 17);
    }
    // FrSh off: never.
    FactionRig   w;
    CLawMilitia* m      = AddMilitia(w, vector3(0.0f, 0.0f, 0.0f), "FrSh = \"false\"\n");
    CActor*      target = w.AddTarget(FactionRig::At(5.0f));
    ASSERT_TRUE(m->SetState(5));
    m->HandleBeingShotAt(*target);
    EXPECT_EQ(m->StateId(), 5);
}

TEST(LawMilitia, WeakpointStaggers)
{
    FactionRig   w;
    CLawMilitia* m = AddMilitia(w);
    // A known mode is set first, so that 118 has to come from the hit. Its end leads to 76, which
    // is not in the militia's own table.
    ASSERT_TRUE(m->SetMode(1));
    m->HandleWeakpointHit();
    EXPECT_EQ(FactionRig::Mode(*m), 118);
    m->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*m), 76);
}
