// Halvek: his tables, the two phases around their homes, call-ins and
// crouching, grenades at the level's points, turning and evading.
#include "enemies/bosses/Halvek.h"

#include "FactionRig.h"

#include <algorithm>

namespace
{
// Ends in a newline because AddHalvek appends more tags, and each stands on its own line.
const char* const HalvekTags = "RNm1 = \"$/shotgun.atr\"\nWRg1 = 30\nARDi = 10\nCVRR = 10\nAtMd = 0\n";

// He stands at the origin unless p says otherwise. The spot matters, since each phase takes its
// home from where he is when it begins.
CHalvek* AddHalvek(FactionRig& w, const std::string& more = "", const vector3& p = vector3(0.0f, 0.0f, 0.0f))
{
    return w.Add<CHalvek>(std::string(HalvekTags) + more, p);
}

// The level gets the marker, and the caller keeps a plain pointer to it, to send a hey from it or
// compare it with the grenade target.
CAIMarker* AddPoint(FactionRig& w, const vector3& p)
{
    auto* m = new CAIMarker;
    w.level.AddActor(m, nullptr);
    m->SetPosition(p);
    return m;
}

struct HalvekModeRow
{
    int         id;
    const char* name;
    int         priority;
    u32         flags;
};
} // namespace

TEST(Halvek, TablesAndSetUp)
{
    const HalvekModeRow rows[] = {
        {114, "ShootGrenade", 550, 0x04000000},
        {112, "CallIn1", 100, 0},
        {113, "CallIn2", 100, 0},
        {115, "EvadeLeft", 700, 0x00800000},
        {116, "EvadeRight", 700, 0x00800000},
        {117, "EvadeForward", 700, 0x00800000},
        {118, "EvadeBackward", 700, 0x00800000},
        {119, "Crouch", 200, 0},
        {120, "CrouchDown", 200, 0},
        {121, "CrouchUp", 200, 0},
    };
    const CActorModeInfo* modes = CHalvek::m_ModeTable;
    // Rows are compared by index, so order counts: 114 comes first, ahead of 112. The 10 has to
    // match the number of rows, and entry 10 must be the one with id 0 that ends the table.
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(modes[i].m_Id, rows[i].id);
        EXPECT_STREQ(modes[i].m_Name, rows[i].name);
        EXPECT_EQ(modes[i].m_Priority, rows[i].priority);
        EXPECT_EQ(modes[i].m_Flags, rows[i].flags);
        EXPECT_TRUE(modes[i].m_Setup && modes[i].m_Advance && modes[i].m_Exit);
        EXPECT_EQ(modes[i].m_Tasks, nullptr);
    }
    EXPECT_EQ(modes[10].m_Id, 0);
    // Indexes 3 to 6 are the four evades, 115 to 118. They share one set-up function inherited
    // from CBadguy.
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(modes[i].m_Setup, &CBadguy::EvadeSetup) << i;

    const CActorModeInfo* states = CHalvek::m_StateTable;
    EXPECT_EQ(states[0].m_Id, 16);
    EXPECT_STREQ(states[0].m_Name, "Phase1");
    EXPECT_EQ(states[0].m_Flags, 0x20000000u);
    EXPECT_EQ(states[0].m_Tasks, nullptr);
    EXPECT_EQ(states[1].m_Id, 17);
    EXPECT_STREQ(states[1].m_Name, "Phase2");
    EXPECT_EQ(states[1].m_Flags, 0x60000000u);
    // The order of the tasks is part of the check, and a null entry ends the list. Phase1 has no
    // list at all, only a null pointer.
    const ModeTaskFunction tasks[] = {&CBaseAI::TaskPathfind, &CAttackingEnemyAI::TaskSelectWeapon,
                                      &CAttackingEnemyAI::TaskFireWeapon, &CBaseEnemyAI::TaskSelectTask};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(states[1].m_Tasks[i], tasks[i]) << i;
    EXPECT_EQ(states[1].m_Tasks[4], nullptr);
    EXPECT_EQ(states[0].m_Priority + states[1].m_Priority, 0);
    EXPECT_EQ(states[2].m_Id, 0);
    EXPECT_EQ(CHalvek::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CHalvek::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);
    // The list ends at its first entry, so he declares no properties of his own, and the tags used
    // in these tests are handled by his base classes.
    EXPECT_EQ(CHalvek::MemberProperties[0].tag, nullptr);

    FactionRig w;
    CHalvek*   h = AddHalvek(w);
    EXPECT_EQ(h->m_HeadTracking, 1);
    EXPECT_FALSE(h->m_Phase1HomeSet || h->m_Phase2HomeSet);
    EXPECT_EQ(h->m_SubPhase, 0);
    // The list holds pointers, so the addresses of his own two timers are looked for, not equal
    // values.
    const auto& timers = h->m_AITimers;
    EXPECT_NE(std::find(timers.begin(), timers.end(), &h->m_CallInTimer), timers.end());
    EXPECT_NE(std::find(timers.begin(), timers.end(), &h->m_PhaseTimer), timers.end());
    // The table says Phase2, so finding it as phase2 shows that the lookup ignores case.
    EXPECT_EQ(h->State("phase2"), 17);
}

// The first home is kept; the call-in timer restarts on every entry.
TEST(Halvek, Phase1TakesItsHomeOnce)
{
    FactionRig w;
    CPlayer*   player = w.AddPlayer(vector3(0.0f, 0.0f, -8.0f));
    CHalvek*   h      = AddHalvek(w, "", vector3(1.0f, 0.0f, 2.0f));
    ASSERT_TRUE(h->SetState("Phase1"));
    // The test never sets a sight target: entering the phase picks the player.
    EXPECT_EQ(h->SightTarget(), player);
    EXPECT_LT((h->m_Phase1Home - vector3(1.0f, 0.0f, 2.0f)).Length(), 1e-5f);
    // The time is drawn anew on each entry, so only its range of 8 to 12 can be checked.
    EXPECT_GE(h->m_CallInTimer.TimeLeft(), 8.0f);
    EXPECT_LE(h->m_CallInTimer.TimeLeft(), 12.0f);

    // Takes the time left down to between 3 and 7. Finding at least 8 after the second entry
    // therefore proves a restart.
    h->m_CallInTimer.Update(5.0f);
    // He has to leave the phase first, so that the next SetState really enters it again, now from
    // a different place.
    ASSERT_TRUE(h->SetState(5));
    h->SetPosition(vector3(4.0f, 0.0f, 4.0f));
    ASSERT_TRUE(h->SetState(16));
    EXPECT_LT((h->m_Phase1Home - vector3(1.0f, 0.0f, 2.0f)).Length(), 1e-5f);
    EXPECT_GE(h->m_CallInTimer.TimeLeft(), 8.0f);

    // Phase 2 keeps its own home, also taken once.
    ASSERT_TRUE(h->SetState(17));
    EXPECT_LT((h->m_Phase2Home - vector3(4.0f, 0.0f, 4.0f)).Length(), 1e-5f);
    h->SetPosition(vector3(0.0f, 0.0f, 0.0f));
    // Passing through the first phase makes the next line a new entry into the second. He now
    // stands at the origin, so a home taken twice would show.
    ASSERT_TRUE(h->SetState(16));
    ASSERT_TRUE(h->SetState(17));
    EXPECT_LT((h->m_Phase2Home - vector3(4.0f, 0.0f, 4.0f)).Length(), 1e-5f);
}

// At home: crouch when idle; a call-in stands up first (121, then 112) and
// crouches again after it.
TEST(Halvek, CallInsFromACrouch)
{
    FactionRig w;
    w.AddPlayer(FactionRig::At(8.0f));
    CHalvek* h = AddHalvek(w);
    ASSERT_TRUE(h->SetState(16));
    // The crouch starts from idle, mode 1. The phase's advance plays 120, and the end of that
    // animation leads to 119.
    ASSERT_TRUE(h->SetMode(1));
    h->AdvancePhase1State(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*h), 120);
    h->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*h), 119) << "Idle does not displace the crouch";

    // More than the longest draw of 12, so the timer is over whatever time was drawn.
    h->m_CallInTimer.Update(20.0f);
    h->AdvancePhase1State(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*h), 121);
    h->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*h), 112);
    // The end of the call-in restarts the timer and goes back to idle. The crouch does not follow
    // from here but from the next advance of the phase.
    h->HandleEndOfAnimation();
    EXPECT_GE(h->m_CallInTimer.TimeLeft(), 8.0f);
    EXPECT_EQ(FactionRig::Mode(*h), 1);
    h->AdvancePhase1State(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*h), 120);
}

// Sub-phases: more than 2.5 units from home he pauses 2 seconds, walks
// home, and is back within 0.5 units.
TEST(Halvek, ReturnsHome)
{
    struct Case
    {
        const char* name;
        // 0 is at home, 1 pausing and 2 walking home.
        int         subPhase;
        float       away; // units from home
        bool        timerDone;
        int         after;
    };
    // The distances lie on both sides of the limits: 2.4 and 2.6 around 2.5 for leaving home, 0.6
    // and 0.4 around 0.5 for being back. The gap between the limits keeps him from switching to
    // and fro near one distance.
    const Case cases[] = {
        {"at home, 2.4 away", 0, 2.4f, false, 0}, {"at home, 2.6 away", 0, 2.6f, false, 1},
        {"pausing", 1, 3.0f, false, 1},           {"pause over", 1, 3.0f, true, 2},
        {"walking, 0.6 away", 2, 0.6f, false, 2}, {"walking, 0.4 away", 2, 0.4f, false, 0},
    };
    for (bool phase2 : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (phase2 ? " (phase 2)" : ""));
            FactionRig w;
            w.AddPlayer(FactionRig::At(8.0f));
            CHalvek* h = AddHalvek(w);
            // The phase is entered at the origin, before he is moved, so that the distance given
            // in the case is his distance from home. The second phase takes its own home at the
            // same spot.
            ASSERT_TRUE(h->SetState(16));
            if (phase2)
            {
                h->SetSightTarget(w.level.m_Players[0]);
                ASSERT_TRUE(h->SetState(17));
            }
            h->SetPosition(vector3(c.away, 0.0f, 0.0f));
            h->m_SubPhase = c.subPhase;
            // A finished timer is made by setting 0 and running it past that. The others get 1.5,
            // long enough to survive the single advance.
            h->m_PhaseTimer.SetTimer(c.timerDone ? 0.0f : 1.5f);
            if (c.timerDone)
                h->m_PhaseTimer.Update(0.1f);
            if (phase2)
                h->AdvancePhase2State(FactionRig::dt);
            else
                h->AdvancePhase1State(FactionRig::dt);
            EXPECT_EQ(h->m_SubPhase, c.after);
            if (c.subPhase == 0 && c.after == 1)
            {
                // The timer held 1.5 before, so 2.0 can only come from a new pause.
                EXPECT_EQ(h->m_PhaseTimer.TimeLeft(), 2.0f);
            }
        }
}

// A hey from an AI point asks for a grenade: he turns to his sight target
// and within 10 degrees plays 114, whose shot goes to the point.
TEST(Halvek, GrenadeAtTheLevelsPoint)
{
    FactionRig w;
    CPlayer*   player = w.AddPlayer(FactionRig::At(8.0f));
    CHalvek*   h      = AddHalvek(w);
    ASSERT_TRUE(h->SetState(16));
    h->m_SubPhase    = 2; // walking home: the request takes over at once
    CAIMarker* point = AddPoint(w, vector3(3.0f, 0.0f, -6.0f));
    // An ordinary actor, to show that its hey leaves the sub-phase as it was.
    CActor*    other = w.AddTarget(vector3(1.0f, 0.0f, 1.0f));
    h->HandleHey(*other, nullptr, "", 0.0f);
    EXPECT_EQ(h->m_SubPhase, 2) << "only an AI point asks for a grenade";
    h->HandleHey(*point, nullptr, "", 0.0f);
    EXPECT_EQ(h->m_GrenadeTarget.get(), point);
    EXPECT_EQ(h->m_SubPhase, 3);
    // 8 degrees while the grenade is pending, 30 degrees (0.5235988) once it is under way. As 8 is
    // less than the 10 degrees he must be within, he does not stop turning too early.
    EXPECT_NEAR(h->NeedToRotateAngle(), 0.13962634f, 1e-6f);
    // The player is straight ahead, so one advance is enough: 114 starts, and the sub-phase moves
    // on to walking home.
    h->AdvancePhase1State(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*h), 114);
    EXPECT_EQ(h->m_SubPhase, 2);
    EXPECT_NEAR(h->NeedToRotateAngle(), 0.5235988f, 1e-6f);

    // Turned away (the player at 90 degrees) he only turns.
    FactionRig w2;
    w2.AddPlayer(FactionRig::At(8.0f, 90.0f));
    CHalvek* turned = AddHalvek(w2);
    ASSERT_TRUE(turned->SetState(16));
    turned->HandleHey(*AddPoint(w2, vector3(3.0f, 0.0f, -6.0f)), nullptr, "", 0.0f);
    turned->AdvancePhase1State(FactionRig::dt);
    EXPECT_NE(FactionRig::Mode(*turned), 114);
    // The request stays pending in sub-phase 3 until he faces his target.
    EXPECT_EQ(turned->m_SubPhase, 3);
    // Without a point he walks home at once.
    turned->m_GrenadeTarget = nullptr;
    turned->AdvancePhase1State(FactionRig::dt);
    EXPECT_EQ(turned->m_SubPhase, 2);
    EXPECT_NEAR(turned->NeedToRotateAngle(), 0.5235988f, 1e-6f);
    ASSERT_TRUE(turned->SetState(17));
    // The limit also depends on the phase: 30 degrees in the first, 15 in the second.
    EXPECT_NEAR(turned->NeedToRotateAngle(), 0.2617994f, 1e-6f);
    (void)player;
}

TEST(Halvek, EvadesWhenShotAtButNotWhileAttacking)
{
    struct Case
    {
        const char* name;
        const char* tags;
        int         mode;
        bool        bySightTarget;
        bool        evades;
    };
    // Each of the last three cases changes one thing from the first: the Evad tag, the mode he is
    // in, or who fires. So a failure points at one condition.
    const Case cases[] = {
        {"every direction allowed", "Evad = 15\nEMTm = 0\n", 1, true, true},
        {"Evad 0", "Evad = 0\nEMTm = 0\n", 1, true, false},
        {"during an attack", "Evad = 15\nEMTm = 0\n", 47, true, false},
        {"shot by another", "Evad = 15\nEMTm = 0\n", 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactionRig w;
        CPlayer*   player = w.AddPlayer(FactionRig::At(8.0f));
        CHalvek*   h      = AddHalvek(w, c.tags);
        CActor*    other  = w.AddTarget(FactionRig::At(5.0f, 45.0f));
        // Set before the shot, because only a shot from his sight target makes him evade.
        h->SetSightTarget(player);
        ASSERT_TRUE(h->SetMode(c.mode));
        h->HandleBeingShotAt(c.bySightTarget ? static_cast<CActor&>(*player) : *other);
        // The direction is left open; being in some evade is enough.
        EXPECT_EQ(h->IsEvading(), c.evades);
        if (c.evades)
        {
            // The evade lasts as long as its animation, and its end must take him out of it.
            h->HandleEndOfAnimation();
            EXPECT_FALSE(h->IsEvading());
        }
    }
}

TEST(Halvek, GotoLeavesTheCrouchAndReloadsWhenEmpty)
{
    FactionRig w;
    CHalvek*   h = AddHalvek(w);
    ASSERT_TRUE(h->SetMode(119));
    ASSERT_TRUE(h->SetState(2));
    // Which mode replaces the crouch is left open; it must just not outlast the start of state 2.
    EXPECT_NE(FactionRig::Mode(*h), 119);

    ASSERT_TRUE(h->SetMode(46));
    // The clip is emptied before SelectTask, which then reports 1 and has already changed the
    // state to reloading.
    h->PrimaryWeapon()->m_ClipCount = 0;
    EXPECT_EQ(h->SelectTask(), 1);
    EXPECT_EQ(h->StateId(), CBadguy::STATE_RELOAD);
}
