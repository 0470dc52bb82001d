// The law guard: its tables and set-up, yelling "Freeze" at its spot,
// stepping out of cover to yell again, careful shots, the weak-point
// stagger and its backup actors.
#include "enemies/factions/LawGuard.h"

#include "FactionRig.h"

#include <algorithm>

namespace
{
const char* const GuardTags = "RNm1 = \"$/shotgun.atr\"\nWRg1 = 30\nARDi = 10\nCVRR = 10\nAtMd = 0\n";

// Tests that compare the yell spot with the guard's ground point pass a place away from the
// origin, so a spot left at zero cannot pass for the right one.
CLawGuard* AddGuard(FactionRig& w, const std::string& more = "", const vector3& p = vector3(0.0f, 0.0f, 0.0f))
{
    return w.Add<CLawGuard>(std::string(GuardTags) + more, p);
}

// One expected row of the guard's mode table, compared field by field; the callbacks are only
// checked for being set.
struct GuardModeRow
{
    int         id;
    const char* name;
    int         priority;
    u32         flags;
};

} // namespace

TEST(LawGuard, TablesAndSetUp)
{
    // In table order, which is not id order: 118 is third and 119 last. The loop compares by
    // index, so the order is part of what is tested.
    const GuardModeRow rows[] = {
        {112, "Freeze", 600, 0x20800000},
        {113, "CallBackup", 600, 0x20000000},
        {118, "CounterDeath", 1100, 0x21800000},
        {114, "CounterDuckShoot", 500, 0x20600000},
        {115, "CounterRightShoot", 500, 0x20400000},
        {116, "CounterLeftShoot", 500, 0x20400000},
        {117, "CounterShoot", 500, 0x24080000},
        {119, "ReactionWeakpoint", 950, 0x20800000},
    };
    const CActorModeInfo* modes = CLawGuard::m_ModeTable;
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(modes[i].m_Id, rows[i].id);
        EXPECT_STREQ(modes[i].m_Name, rows[i].name);
        EXPECT_EQ(modes[i].m_Priority, rows[i].priority);
        EXPECT_EQ(modes[i].m_Flags, rows[i].flags);
        EXPECT_TRUE(modes[i].m_Setup && modes[i].m_Advance && modes[i].m_Exit);
    }
    EXPECT_EQ(modes[8].m_Id, 0);
    // Index 2 is CounterDeath and index 7 ReactionWeakpoint. Both keep the common enemy's set-up
    // functions.
    EXPECT_EQ(modes[2].m_Setup, &CBadguy::CounterSetup);
    EXPECT_EQ(modes[7].m_Setup, &CBadguy::ReactionSetup);

    const CActorModeInfo* states = CLawGuard::m_StateTable;
    EXPECT_EQ(states[0].m_Id, 16);
    EXPECT_STREQ(states[0].m_Name, "YellFreeze");
    EXPECT_EQ(states[0].m_Flags, 0x20000000u);
    // The tasks are compared in sequence: path finding, target detection, target choice, then task
    // selection. A null entry closes the list.
    const ModeTaskFunction tasks[] = {&CBaseAI::TaskPathfind, &CTargettingEnemyAI::TaskDetectTargets,
                                      &CTargettingEnemyAI::TaskSelectTarget, &CBaseEnemyAI::TaskSelectTask};
    ASSERT_NE(states[0].m_Tasks, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(states[0].m_Tasks[i], tasks[i]) << i;
    EXPECT_EQ(states[0].m_Tasks[4], nullptr);
    EXPECT_EQ(states[1].m_Id, 17);
    EXPECT_STREQ(states[1].m_Name, "CallForBackup");
    EXPECT_EQ(states[1].m_Flags, 0x20000000u);
    // No list at all, unlike YellFreeze, whose list exists and ends in null.
    EXPECT_EQ(states[1].m_Tasks, nullptr);
    EXPECT_EQ(states[0].m_Priority + states[1].m_Priority, 0);
    EXPECT_EQ(states[2].m_Id, 0);
    EXPECT_EQ(CLawGuard::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CLawGuard::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);

    FactionRig w;
    // Built without any of the guard's own keys, so these are its defaults. Unlike the law crew it
    // does not start at zero: 4 degrees of yaw and a careful chance of 50.
    CLawGuard* guard = AddGuard(w);
    EXPECT_EQ(guard->m_CurrentAttack, 1);
    EXPECT_EQ(guard->m_DiveAllowed, 1);
    EXPECT_EQ(guard->m_CounterOffset.z, -0.88f);
    EXPECT_EQ(guard->m_HeadTracking, 1);
    EXPECT_EQ(guard->m_StateAfterBackup, 5);
    EXPECT_NEAR(guard->m_AttackInaccuracyYaw, 4.0f * 0.0174533f, 1e-6f);
    EXPECT_EQ(guard->m_CarefulShotChance, 50);
    EXPECT_TRUE(guard->m_FreezeFromCover && guard->m_YellOnSight && !guard->m_CallsBackup);
    // The list holds the addresses of the guard's own timer members, so they are looked up by
    // pointer.
    const auto& timers = guard->m_AITimers;
    EXPECT_NE(std::find(timers.begin(), timers.end(), &guard->m_FreezeTimer), timers.end());
    EXPECT_NE(std::find(timers.begin(), timers.end(), &guard->m_ShotAtTimer), timers.end());
    // The table says "YellFreeze", so looking up a state by name ignores case too.
    EXPECT_EQ(guard->State("yellfreeze"), 16);
    EXPECT_EQ(guard->State("CallForBackup"), 17);

    // The three switches are each set to the opposite of their default, so a key that is not read
    // shows up. The times are checked as sums: 1 + 2 = 3 for the freeze timer, 3 + 4 = 7 for
    // leaving cover.
    CLawGuard* read = AddGuard(w, "YFMn = 1\nYFMx = 2\nLCMn = 3\nLCMx = 4\nYFDs = 5\nCLRI = 2\nCUDI = 3\nCAtC = 7\n"
                                  "CvFr = \"false\"\nYell = \"false\"\nCall = \"true\"\n");
    EXPECT_EQ(read->m_YellFreezeMinTime + read->m_YellFreezeMaxTime, 3.0f);
    EXPECT_EQ(read->m_LeaveCoverMinTime + read->m_LeaveCoverMaxTime, 7.0f);
    EXPECT_EQ(read->m_YellFreezeDistance, 5.0f);
    EXPECT_NEAR(read->m_CarefulInaccuracyPitch, 3.0f * 0.0174533f, 1e-6f);
    EXPECT_EQ(read->m_CarefulShotChance, 7);
    EXPECT_TRUE(!read->m_FreezeFromCover && !read->m_YellOnSight && read->m_CallsBackup);
}

// On a new target it yells from where it stands, or takes cover at once.
TEST(LawGuard, NewTargetYellsOrTakesCover)
{
    for (bool yell : {true, false})
    {
        FactionRig w;
        CLawGuard* guard = AddGuard(w, yell ? "" : "Yell = \"false\"\n", vector3(2.0f, 0.0f, 3.0f));
        // Eight units away, so with yelling on, the distance gives no reason to take cover.
        guard->SetSightTarget(w.AddTarget(vector3(2.0f, 0.0f, -5.0f)));
        ASSERT_TRUE(guard->SetState(5));
        guard->AcquiredNewTarget();
        EXPECT_EQ(guard->StateId(), yell ? 16 : 13);
        if (yell)
        {
            EXPECT_LT((guard->m_YellFreezePosition - guard->GroundPoint()).Length(), 1e-5f);
        }
        // Inside YellFreeze a new target changes nothing.
        guard->AcquiredNewTarget();
        EXPECT_EQ(guard->StateId(), yell ? 16 : 13);
    }
}

TEST(LawGuard, YellFreezeAtItsSpot)
{
    // A mode above 0 must match exactly. 0 only rules out Freeze, and -1 asks for walking or
    // turning.
    struct Case
    {
        const char* name;
        vector3     spot;
        float       targetDegrees;
        bool        timerRunning;
        int         mode;
        bool        yelled;
    };
    // The guard stands at the origin. A spot at (0.3, 0, 0.3) is about 0.42 units away and still
    // counts as reached, while one 2 units away does not.
    const Case cases[] = {
        {"far from the spot: walks", vector3(0.0f, 0.0f, 2.0f), 0.0f, false, -1, false},
        {"at the spot, facing: yells", vector3(0.3f, 0.0f, 0.3f), 0.0f, false, 112, true},
        {"at the spot, turned away: turns", vector3(0.0f, 0.0f, 0.0f), 90.0f, false, 0, false},
        {"at the spot, timer running: waits", vector3(0.0f, 0.0f, 0.0f), 0.0f, true, 46, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactionRig w;
        CLawGuard* guard = AddGuard(w, "YFMn = 8\nYFMx = 10\n");
        guard->SetSightTarget(w.AddTarget(FactionRig::At(8.0f, c.targetDegrees)));
        ASSERT_TRUE(guard->SetState(16));
        guard->SetYellFreezePosition(c.spot);
        // A running freeze timer must hold back the yell even though the guard is at its spot and
        // faces the target; it waits in mode 46.
        if (c.timerRunning)
            guard->m_FreezeTimer.SetTimer(3.0f);
        guard->AdvanceYellFreezeState(FactionRig::dt);
        EXPECT_EQ(guard->m_HasYelled != 0, c.yelled);
        if (c.mode > 0)
            EXPECT_EQ(FactionRig::Mode(*guard), c.mode);
        else if (c.mode == 0)
            EXPECT_NE(FactionRig::Mode(*guard), 112);
        else
            EXPECT_TRUE(guard->IsInMovementMode() || guard->IsInRotationMode());
        // Yelling restarts the freeze timer with a time between YFMn and YFMx, here 8 to 10
        // seconds. That is what keeps the next yell away.
        if (c.yelled)
        {
            EXPECT_GE(guard->m_FreezeTimer.TimeLeft(), 8.0f);
            EXPECT_LE(guard->m_FreezeTimer.TimeLeft(), 10.0f);
        }
        EXPECT_EQ(guard->StateId(), 16);
    }
}

TEST(LawGuard, LeavesYellFreezeForCover)
{
    // After the yell, a target closer than YFDs sends it to cover.
    for (float distance : {3.9f, 4.1f})
    {
        FactionRig w;
        CLawGuard* guard = AddGuard(w);
        guard->SetSightTarget(w.AddTarget(FactionRig::At(distance)));
        ASSERT_TRUE(guard->SetState(16));
        // Its own position, so it has arrived already and yells on the first step. At 3.9 units
        // that same step also sends it to cover.
        guard->SetYellFreezePosition(vector3(0.0f, 0.0f, 0.0f));
        guard->AdvanceYellFreezeState(FactionRig::dt);
        ASSERT_TRUE(guard->m_HasYelled);
        EXPECT_EQ(guard->StateId(), distance < 4.0f ? 13 : 16) << distance;
    }
    // Being shot at runs the 5-second timer, which sends it to cover.
    FactionRig w;
    CLawGuard* guard  = AddGuard(w);
    CActor*    target = w.AddTarget(FactionRig::At(8.0f));
    guard->SetSightTarget(target);
    ASSERT_TRUE(guard->SetState(16));
    // The spot is 5 units off and the target 8, so neither a yell nor the distance can end the
    // state here. Only the shot-at timer is left.
    guard->SetYellFreezePosition(vector3(0.0f, 0.0f, 5.0f));
    guard->HandleBeingShotAt(*target);
    // Exact, because no frame has passed since the timer was set. The guard leaves on the next
    // step while the timer is still running, not when it ends.
    EXPECT_EQ(guard->m_ShotAtTimer.TimeLeft(), 5.0f);
    guard->AdvanceYellFreezeState(FactionRig::dt);
    EXPECT_EQ(guard->StateId(), 13);
}

// Stuck on its way, it yells where it stands.
TEST(LawGuard, StuckYellsWhereItStands)
{
    FactionRig w;
    CLawGuard* guard = AddGuard(w, "", vector3(1.0f, 0.0f, 1.0f));
    guard->SetSightTarget(w.AddTarget(vector3(1.0f, 0.0f, -7.0f)));
    ASSERT_TRUE(guard->SetState(16));
    // About 27 units away, so a spot found at the guard's feet afterwards must have been moved
    // there by HandleStuck.
    guard->SetYellFreezePosition(vector3(20.0f, 0.0f, 20.0f));
    guard->HandleStuck();
    EXPECT_LT((guard->m_YellFreezePosition - guard->GroundPoint()).Length(), 1e-5f);
    // With the spot moved to its feet the guard counts as arrived, and as it faces the target one
    // step is enough to start the yell.
    guard->AdvanceYellFreezeState(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*guard), 112);
}

// In its cover idle with the freeze timer run out it steps 3 units out
// along the cover's side and yells again, keeping the cover point.
TEST(LawGuard, StepsOutOfCoverToYell)
{
    for (int side : {0, 1, 2})
    {
        SCOPED_TRACE(side);
        FactionRig w;
        CLawGuard* guard = AddGuard(w);
        guard->SetSightTarget(w.AddTarget(FactionRig::At(8.0f)));
        CAIMarker* cover = w.AddCover(vector3(0.0f, 0.0f, 0.0f), side, CAIMarker::COVER_WALL_EDGE);
        ASSERT_TRUE(guard->SetState(13));
        guard->SetCoverObject(cover);
        // The step out is only expected from the cover idle, so the guard is put there by hand
        // instead of walking to the cover.
        ASSERT_TRUE(guard->SetMode(guard->GetCoverIdle()));
        // The freeze timer was never started on this new guard, which counts as run out.
        guard->AdvanceTakeCoverState(FactionRig::dt);
        ASSERT_EQ(guard->StateId(), 16);
        // Side 1 goes right; 0 and 2 both go left. The 3 units are measured from the marker's
        // position, not from where the guard stands.
        const vector3 way      = side == 1 ? cover->RightwardInWorld() : cover->LeftwardInWorld();
        const vector3 expected = cover->m_Position + way * 3.0f;
        EXPECT_LT((guard->m_YellFreezePosition - expected).Length(), 1e-4f);
        EXPECT_EQ(guard->CoverObject(), cover);
    }
    // With CvFr off, or the timer running, it stays.
    for (const char* tags : {"CvFr = \"false\"\n", ""})
    {
        FactionRig w;
        CLawGuard* guard = AddGuard(w, tags);
        guard->SetSightTarget(w.AddTarget(FactionRig::At(8.0f)));
        ASSERT_TRUE(guard->SetState(13));
        guard->SetCoverObject(w.AddCover(vector3(0.0f, 0.0f, 0.0f), 0, CAIMarker::COVER_WALL_EDGE));
        ASSERT_TRUE(guard->SetMode(guard->GetCoverIdle()));
        if (!*tags)
            guard->m_FreezeTimer.SetTimer(1.0f);
        guard->AdvanceTakeCoverState(FactionRig::dt);
        EXPECT_EQ(guard->StateId(), 13) << tags;
    }
}

TEST(LawGuard, CarefulShots)
{
    // start is the pop-out mode whose end chooses the shot. An after of -1 stops once the shot is
    // checked, 1 only asks that the shot mode is left, and other values name the exact mode that
    // follows.
    struct Case
    {
        int start; // 0: Shoot in the open
        int chance;
        int shot;
        int after; // the end of the shot's animation
    };
    // For example, from 53 with a chance of 100 the end of the pop-out gives 114, and the end of
    // that shot gives 56. With a chance of 0 the same pop-out gives the ordinary 54.
    const Case cases[] = {
        {0, 100, 117, 1},   {0, 0, 47, -1},  {53, 100, 114, 56}, {63, 100, 115, 66},
        {58, 100, 116, 61}, {53, 0, 54, -1}, {63, 0, 64, -1},    {58, 0, 59, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start * 1000 + c.chance);
        FactionRig w;
        CLawGuard* guard = AddGuard(w, "ALRI = 10\nCLRI = 2\nCAtC = " + std::to_string(c.chance));
        guard->SetSightTarget(w.AddTarget(FactionRig::At(5.0f)));
        // Held from the start, so that its release after the shot can be seen.
        ASSERT_TRUE(guard->RequestAttackToken(0));
        if (c.start)
        {
            ASSERT_TRUE(guard->SetMode(c.start));
            guard->HandleEndOfAnimation();
        }
        else
            guard->Shoot();
        EXPECT_EQ(FactionRig::Mode(*guard), c.shot);
        // The yaw confirms the choice: 2 degrees from CLRI for a careful shot, 10 from ALRI for an
        // ordinary one. The chances here are only 0 and 100, so no draw can change the result.
        EXPECT_NEAR(guard->m_AttackInaccuracy[0], (c.chance ? 2.0f : 10.0f) * 0.0174533f, 1e-6f);
        if (c.after < 0)
            continue;
        // A careful shot is a single one: one end of animation leaves the mode and frees the
        // token, where the law crew's aimed burst needs three.
        guard->HandleEndOfAnimation();
        if (c.after != 1)
        {
            EXPECT_EQ(FactionRig::Mode(*guard), c.after);
        }
        EXPECT_NE(FactionRig::Mode(*guard), c.shot);
        EXPECT_FALSE(guard->m_HoldsAttackToken);
    }
}

TEST(LawGuard, WeakpointStaggers)
{
    FactionRig w;
    CLawGuard* guard = AddGuard(w);
    ASSERT_TRUE(guard->SetMode(1));
    guard->HandleWeakpointHit();
    EXPECT_EQ(FactionRig::Mode(*guard), 119);
    // The stagger does not return straight to idle; its end leads on to mode 76.
    guard->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*guard), 76);
    // Freeze and the dive end in idle.
    for (int mode : {112, 67})
    {
        ASSERT_TRUE(guard->SetMode(mode));
        guard->HandleEndOfAnimation();
        EXPECT_NE(FactionRig::Mode(*guard), mode);
    }
}

TEST(LawGuard, BackupSlots)
{
    FactionRig w;
    CLawGuard* guard = AddGuard(w);
    CActor*    backup[4];
    for (CActor*& b : backup)
        b = w.AddTarget(vector3(5.0f, 0.0f, 5.0f));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(guard->AddBackupActor(backup[i]), 1) << i;
    // There are three slots. The fourth actor is refused with 0, and the third slot must still
    // hold the actor given to it.
    EXPECT_EQ(guard->AddBackupActor(backup[3]), 0);
    EXPECT_EQ(guard->m_BackupActors[2].get(), backup[2]);
}

TEST(LawGuard, CallForBackup)
{
    // Without Call it goes back at once and never plays CallBackup.
    {
        FactionRig w;
        CLawGuard* guard = AddGuard(w);
        // A state to come back to. Entering CallForBackup succeeds, yet the guard is in 8 again
        // before SetState returns.
        ASSERT_TRUE(guard->SetState(8));
        ASSERT_TRUE(guard->SetState("CallForBackup"));
        EXPECT_EQ(guard->StateId(), 8);
        EXPECT_NE(FactionRig::Mode(*guard), 113);
    }
    // With it: the call plays, the hidden actors come into play once, a
    // destroyed one is passed over, and the next call returns at once.
    FactionRig w;
    CLawGuard* guard = AddGuard(w, "Call = \"true\"\n");
    guard->SetSightTarget(w.AddTarget(FactionRig::At(6.0f)));
    CActor* hidden[3];
    for (CActor*& h : hidden)
    {
        h = w.AddTarget(vector3(4.0f, 0.0f, 4.0f));
        h->SetActive(0);
        ASSERT_TRUE(h->IsHidden());
        guard->AddBackupActor(h);
    }
    // Taken out of the level before it is deleted. The slot then reads null by itself, which
    // leaves a gap between two live actors: the reveal must go past it and still reach slot 2.
    w.level.RemoveActor(hidden[1]);
    delete hidden[1];
    EXPECT_EQ(guard->m_BackupActors[1].get(), nullptr);
    ASSERT_TRUE(guard->SetState(8));
    ASSERT_TRUE(guard->SetState(17));
    // Entering the state records where to return, replacing the default of 5 with 8.
    EXPECT_EQ(guard->m_StateAfterBackup, 8);
    guard->AdvanceCallForBackupState(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*guard), 113);
    // Starting the call reveals nobody yet; that waits for the end of the animation.
    EXPECT_TRUE(hidden[0]->IsHidden());
    guard->HandleEndOfAnimation();
    EXPECT_FALSE(hidden[0]->IsHidden());
    EXPECT_FALSE(hidden[2]->IsHidden());
    // The slots are emptied and the switch is turned off, so the backup can come only once. The
    // second call below then takes the same way back as a guard without Call.
    for (const auto& slot : guard->m_BackupActors)
        EXPECT_EQ(slot.get(), nullptr);
    EXPECT_FALSE(guard->m_CallsBackup);
    EXPECT_EQ(guard->StateId(), 8);
    ASSERT_TRUE(guard->SetState(17));
    EXPECT_EQ(guard->StateId(), 8);
}

// Run frame by frame: a guard that sees the player yells "Freeze" where it
// stands, and takes cover only once the player comes within YFDs.
TEST(LawGuard, SeesThePlayerYellsThenTakesCover)
{
    FactionRig w;
    // Six units is outside the default YFDs of 4, so the guard has time to yell before distance
    // matters.
    CPlayer*   player = w.AddPlayer(FactionRig::At(6.0f));
    CLawGuard* guard  = AddGuard(w, "SGTR = 15\nTSpd = 360\nAITy = 2\nCTTy = 255\nTBTy = 255\nCVRR = 0\n");
    ASSERT_TRUE(guard->SetState(CTargettingEnemyAI::STATE_PATROL));
    // The first frame at which each event is seen; -1 means not yet.
    int yellState = -1, freeze = -1, cover = -1;
    for (int frame = 0; frame < 600 && cover < 0; ++frame)
    {
        w.Step({guard});
        if (yellState < 0 && guard->StateId() == CLawGuard::STATE_YELL_FREEZE)
            yellState = frame;
        if (freeze < 0 && FactionRig::Mode(*guard) == CLawGuard::MODE_FREEZE)
        {
            freeze = frame;
            // Moved inside YFDs only once the yell has begun, so taking cover can be put down to
            // the player's approach.
            player->SetPosition(FactionRig::At(3.0f));
        }
        // Taking cover ends the loop. If it came before the yell, freeze would still be -1 and the
        // checks below would fail.
        if (guard->StateId() == CCoverUsingEnemyAI::STATE_TAKE_COVER)
            cover = frame;
    }
    ASSERT_GE(yellState, 0);
    // The yell may begin in the same frame as the state, but cover must come in a later frame than
    // the yell. Events that never happened stay at -1 and fail these comparisons too.
    ASSERT_GE(freeze, yellState);
    EXPECT_GT(cover, freeze);
    EXPECT_EQ(guard->SightTarget(), player);
}
