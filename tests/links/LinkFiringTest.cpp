/*
 * Fires links on test actors and checks which events act, when, on whom and from which source. A
 * test gives an actor a block of link text, raises a collision cause through HandleCause, then
 * lets time pass with CActorLinks::Update. Events that act are recorded in the shared g_World,
 * which the tests read directly or through Applied(), which gives the ids recorded since it was
 * last read. Random results are made predictable by seeding, drawing the expected values, and
 * seeding again before the cause. Lookups of actors, modes and animation loops are answered from
 * the services tables, which must be filled before the cause is raised.
 */
#include "LinkTestSupport.h"

#include <cmath>

namespace
{
const float kStep = 0.25f; // a fixed step that sums exactly
} // namespace

TEST_F(LinkTest, DelaysAndRepetitionsOverFixedSteps)
{
    struct Case
    {
        const char*      keys;
        std::vector<int> steps; // the step of each application; 0 is the firing
        bool             pending;
    };
    // With steps of 0.25 a delay of 1 ends at step 4. A count of 0 or 1 applies the event once,
    // after the delay, while 3 applies it at the firing and again at steps 4 and 8. With a delay
    // of 0.1 and a count of 4 the due times are 0, 0.1, 0.2 and 0.3, so step 1 covers two of them
    // and step 2 the last.
    const Case cases[] = {
        {"*e_d = 0 *e_r = 3", {0, 0, 0}, false},
        {"*e_d = 1 *e_r = 0", {4}, true},
        {"*e_d = 1 *e_r = 1", {4}, true},
        {"*e_d = 1 *e_r = 3", {0, 4, 8}, true},
        {"*e_d = 1 *e_r = -1", {0, 4, 8, 12}, true},
        {"*e_d = -30 *e_r = 2", {0, 2}, true},              // 30 frames: half a second
        {"*e_d = 0.1 *e_r = 4", {0, 1, 1, 2}, true},        // a long step applies it twice
        {"*e_d = 0 *e_r = -1", {}, false},                  // refused
        {"*e_d = 1 *e_r = 2 *e_p = -100", {0, 4}, true},    // a sure chance each time
        {"*e_d = 0.5 *e_r = 3 *Mode = \"Run\"", {}, false}, // the owner's mode differs
    };
    for (const Case& k : cases)
    {
        g_World.applied.clear();
        CActor       owner;
        CActorLinks& links = Give(owner, std::string("*Cause = \"c_c\" *Event = \"_rec\" { ") + k.keys + " }");
        owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        std::vector<int> steps(g_World.applied.size(), 0);
        // Looked at before the first Update, so it tells whether the firing itself left something
        // waiting.
        EXPECT_EQ(!links.m_PendingEvents.IsEmpty(), k.pending) << k.keys;
        for (int step = 1; step <= 12; step++)
        {
            links.Update(owner, kStep);
            // Growing the vector fills only the new places, so each application keeps the number
            // of the step in which it first appeared.
            steps.resize(g_World.applied.size(), step);
        }
        EXPECT_EQ(steps, k.steps) << k.keys;
        for (const Application& a : g_World.applied)
            EXPECT_EQ(a.target, &owner);
    }
}

TEST_F(LinkTest, EndlessEventWithoutDelayIsRefusedWithOneWarningPerStartOperation)
{
    CActor owner;
    Give(owner, "*Cause = \"c_c\" *Event = \"_rec\" { *e_r = -1 } *Event = \"_rec\" { *id = 2 }");
    CActor other;
    Give(other, "*Cause = \"c_c\" *Event = \"f_if\" *Event = \"d_test\" *Event = \"f_th\" "
                "*Event = \"_rec\" { *e_r = -1 } *Event = \"f_ni\"");
    // The d_test without keys asks for flag 0, so the program enters its then branch and reaches
    // the endless event.
    g_World.flags[0] = true;
    PrintCapture out;
    for (int i = 0; i < 3; i++)
    {
        owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        other.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
    }
    // Six causes give two warnings: one for the owner's plain list and one for the program of the
    // other actor. Later causes stay silent.
    EXPECT_EQ(out.Count("Removed event with no delay and infinite repetitions."), 2);
    // The refused event does not stop its neighbour, so event 2 still acts for each of the owner's
    // three causes.
    EXPECT_EQ(Applied(), (std::vector<int>{2, 2, 2}));
}

TEST_F(LinkTest, PositiveWeightsShareOneRollAndNegativeOnesAreChances)
{
    CActor owner;
    Give(owner, "*Cause = \"c_c\" *Event = \"_rec\" { *id = 1 *e_p = 20 } *Event = \"_rec\" { *id = 2 *e_p = 20 } "
                "*Event = \"_rec\" { *id = 3 *e_p = -30 } *Event = \"_rec\" { *id = 4 }");
    int chosen = 0;
    for (int seed = 1; seed <= 40; seed++)
    {
        x_srand(seed);
        // The draws must come in the order the firing makes them: first the one roll shared by the
        // positive weights, then one for the negative weight.
        const int roll   = x_irand(0, 100);
        const int chance = x_irand(0, 100);
        x_srand(seed);
        owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        std::vector<int> want;
        // The weights add up along the list, with limits of 20 and 40, and a roll equal to a limit
        // belongs to the lower event. A roll of 35 passes the first limit and chooses event 2.
        if (roll <= 20)
            want.push_back(1);
        else if (roll <= 40)
            want.push_back(2);
        if (chance <= 30)
            want.push_back(3);
        want.push_back(4);
        chosen += roll <= 40;
        EXPECT_EQ(Applied(), want) << "seed " << seed;
    }
    // Guards the test itself: the forty seeds must include rolls that choose a weighted event and
    // rolls that choose none.
    EXPECT_GT(chosen, 0);
    EXPECT_LT(chosen, 40);

    // Weights that cover every roll choose exactly one.
    CActor all;
    Give(all, "*Cause = \"c_c\" *Event = \"_rec\" { *id = 1 *e_p = 30 } *Event = \"_rec\" { *id = 2 *e_p = 30 } "
              "*Event = \"_rec\" { *id = 3 *e_p = 40 }");
    for (int i = 0; i < 20; i++)
    {
        all.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        EXPECT_EQ(Applied().size(), 1u);
    }
}

TEST_F(LinkTest, VarianceMovesEachDelayBySeededPerCent)
{
    CActor       owner;
    CActorLinks& links = Give(owner, "*Cause = \"c_c\" *Event = \"_rec\" { *e_d = 2 *e_r = 3 *e_x = 50 }");
    x_srand(7);
    // Drawn from the same seed as the firing below. A draw of -20 turns the delay of 2 into 2 + 2
    // * -20 / 100 = 1.6.
    const int first = x_irand(-50, 50);
    x_srand(7);
    owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
    ASSERT_FALSE(links.m_PendingEvents.IsEmpty());
    // The count of 3 applies the event once at the firing, so the waiting record already holds the
    // varied delay before the second application.
    const float left = links.m_PendingEvents.m_pHead->m_TimeLeft;
    EXPECT_FLOAT_EQ(left, 2.0f + 2.0f * first / 100.0f);

    // After it acts, the next delay is varied afresh.
    x_srand(9);
    const int second = x_irand(-50, 50);
    x_srand(9);
    // Advancing by exactly the time left makes the event due with no excess, so the next delay can
    // be compared without a remainder taken off it.
    links.Update(owner, left);
    EXPECT_FLOAT_EQ(links.m_PendingEvents.m_pHead->m_TimeLeft, 2.0f + 2.0f * second / 100.0f);
}

TEST_F(LinkTest, RechargeHoldsACauseBackPerOwner)
{
    struct Case
    {
        const char* recharge;
        int         firings; // in two seconds of causes raised every frame
    };
    // At 60 frames a second a recharge of 0.5 lasts 30 frames, which lets 4 of the 120 causes
    // through. With 0 every cause fires, and with -1 only the first does.
    for (const Case& k : {Case{"0", 120}, Case{"0.5", 4}, Case{"-1", 1}})
    {
        g_World.applied.clear();
        CActor       a, b;
        std::string  block = std::string("*Cause = \"c_c\" { *c_r = ") + k.recharge + " } *Event = \"_rec\"";
        CActorLinks& links = Give(a, block);
        Give(b, block);
        for (int frame = 0; frame < 120; frame++)
        {
            a.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
            links.Update(a, 1.0f / 60.0f);
        }
        b.HandleCause(CAUSE_COLLISION, nullptr, nullptr); // b's own record is separate
        // The added one is the firing of b, which must succeed even while a is still held back.
        EXPECT_EQ(int(g_World.applied.size()), k.firings + 1) << k.recharge;
    }
}

TEST_F(LinkTest, ConditionalFormulasCombineTheLinksConditionals)
{
    struct Case
    {
        int         formula;
        const char* conditionals;
        bool        fires;
    };
    // Formula 0 wants all conditionals true, 1 at least one, and 2 none. Formula 3 fires here
    // although its only conditional is false. A conditional whose target is missing counts as
    // false, which is why it satisfies formula 2.
    const Case cases[] = {
        {0, "*Event = \"d_test\" { *v = 1 } *Event = \"d_test\" { *v = 1 }", true},
        {0, "*Event = \"d_test\" { *v = 1 } *Event = \"d_test\" { *v = 0 }", false},
        {0, "*Event = \"d_test\" { *v = 1 } *Event = \"d_test\" { *v = 1 *c_t = 1 }", false}, // no other actor
        {1, "*Event = \"d_test\" { *v = 0 } *Event = \"d_test\" { *v = 1 }", true},
        {1, "*Event = \"d_test\" { *v = 1 *c_t = 1 } *Event = \"d_test\" { *v = 1 *c_t = 1 }", false},
        {2, "*Event = \"d_test\" { *v = 0 } *Event = \"d_test\" { *v = 0 }", true},
        {2, "*Event = \"d_test\" { *v = 0 } *Event = \"d_test\" { *v = 1 }", false},
        {2, "*Event = \"d_test\" { *v = 1 *c_t = 1 }", true},
        {3, "*Event = \"d_test\" { *v = 0 }", true},
    };
    // Only flag 1 is set, so a conditional with a value of 1 holds and one with 0 fails.
    g_World.flags[1] = true;
    for (const Case& k : cases)
    {
        CActor owner;
        Give(owner,
             "*Cause = \"c_c\" { *c_c = " + std::to_string(k.formula) + " } " + k.conditionals + " *Event = \"_rec\"");
        owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        EXPECT_EQ(Applied().size(), k.fires ? 1u : 0u) << k.formula << " " << k.conditionals;
    }
}

TEST_F(LinkTest, TargetAndSourceKinds)
{
    CActor owner, other, b, c, p1, p2, n1, n2;
    owner.m_InstanceId = 5;
    // The position in the table is the id, so id 1 finds b. The owner's id 5 lies outside it and
    // can only be matched against the owner itself.
    services.ids       = {nullptr, &b};
    services.players   = {&p1, &p2};
    n1.m_RunTimeName   = "crate";
    n2.m_RunTimeName   = "Crate";
    // The unnamed b stands between the two crates to show that the search passes over it and goes
    // on to the next match.
    services.named     = {&n1, &b, &n2};

    struct Case
    {
        const char*                keys;
        std::vector<const CActor*> targets;
        const CActor*              source; // of every application
        const char*                warning;
    };
    // Without a source key the source is the owner. The warning prints the id in hexadecimal, so
    // 99 appears as 63.
    const Case cases[] = {
        {"*e_t = 0 *e_id = 5", {&owner}, &owner, ""}, // the owner's own id, without a look-up
        {"*e_t = 0 *e_id = 1", {&b}, &owner, ""},
        {"*e_t = 0 *e_id = 99", {}, nullptr, "Link was triggered but target object (id=63) did not exist"},
        {"*e_t = 1 *e_s = 1", {&other}, &other, ""},
        {"*e_t = 2 *e_s = 1", {&p1}, &other, ""},
        {"*e_t = 22", {&p2}, &owner, ""},
        {"*e_t = 25", {&p1, &p2}, &owner, ""},
        {"*e_t = 21 *e_n = \"CRATE\"", {&n1, &n2}, &owner, ""},
        {"*e_t = 21 *e_n = \"barrel\"", {}, nullptr, "Could not find 'barrel' named as target of link."},
        {"*e_t = 21", {}, nullptr, "Link event did not specify target actor name."},
        {"*e_t = 26", {}, nullptr, ""},
        {"*e_t = 5 *e_s = 6", {&b}, &c, ""}, // the owner's fingered actor, and the one it fingered
    };
    services.fingered[&owner] = &b;
    services.fingered[&b]     = &c;
    for (const Case& k : cases)
    {
        g_World.applied.clear();
        PrintCapture out;
        Give(owner, std::string("*Cause = \"c_c\" *Event = \"_rec\" { ") + k.keys + " }");
        owner.HandleCause(CAUSE_COLLISION, &other, nullptr);
        std::vector<const CActor*> targets;
        for (const Application& a : g_World.applied)
        {
            targets.push_back(a.target);
            EXPECT_EQ(a.source, k.source) << k.keys;
            EXPECT_EQ(a.other, &other);
        }
        EXPECT_EQ(targets, k.targets) << k.keys;
        // An empty string is found in any text, so rows without a warning put no demand on the
        // output.
        EXPECT_NE(out.Text().find(k.warning), std::string::npos) << k.keys;
        // The same owner serves every case, so its links are cleared before the next block is
        // given.
        ClearLinks(owner);
    }

    // The fingered chain visits each actor once, also when it loops back
    // onto an actor other than the first.
    for (CActor* last : {&owner, &b})
    {
        g_World.applied.clear();
        services.fingered[&c] = last;
        CActor chained;
        chained.m_InstanceId        = 9;
        services.fingered[&chained] = &b;
        Give(chained, "*Cause = \"c_c\" *Event = \"_rec\" { *e_t = 20 }");
        chained.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        std::vector<const CActor*> targets;
        for (const Application& a : g_World.applied)
            targets.push_back(a.target);
        const std::vector<const CActor*> want = last == &owner ? std::vector<const CActor*>{&chained, &b, &c, &owner}
                                                               : std::vector<const CActor*>{&chained, &b, &c};
        EXPECT_EQ(targets, want);
    }
}

TEST_F(LinkTest, ModeAndAnimationLoopFilterAnEvent)
{
    CActor owner;
    // The first event asks for the mode Run and passes in loops 1 and 2 but not 3. The second
    // passes in loop 3 and not before. An event without an id is recorded as 0.
    Give(owner, "*Cause = \"c_c\" *Event = \"_rec\" { *Mode = \"Run\" *e_l = -2 } "
                "*Event = \"_rec\" { *id = 2 *e_l = 3 }");
    struct Case
    {
        const char*      mode;
        int              loop;
        std::vector<int> applied;
    };
    for (const Case& k : {Case{"run", 1, {0}}, Case{"RUN", 2, {0}}, Case{"run", 3, {2}}, Case{"walk", 1, {}}})
    {
        services.modes[&owner] = k.mode;
        services.loop          = k.loop;
        owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        EXPECT_EQ(Applied(), k.applied) << k.mode << " " << k.loop;
    }
}

TEST_F(LinkTest, PendingEventsLoseADestroyedOtherAndWaitWhenAddedDuringAnUpdate)
{
    CActor       owner;
    CActorLinks& links = Give(owner, "*Cause = \"c_c\" *Event = \"_rec\" { *e_d = 1 }");
    {
        // The inner scope destroys this actor while the event is still waiting, so the record must
        // drop its pointer before the update below uses it.
        CActor other;
        owner.HandleCause(CAUSE_COLLISION, &other, nullptr);
    }
    links.Update(owner, 1.0f);
    ASSERT_EQ(g_World.applied.size(), 1u);
    EXPECT_EQ(g_World.applied[0].other, nullptr);
    EXPECT_EQ(g_World.applied[0].target, &owner);
    g_World.applied.clear();

    // An event that raises the cause again while the list is updated: the
    // new pending event waits for the next update.
    ClearLinks(owner);
    Give(owner, "*Cause = \"c_c\" *Event = \"_rec\" { *id = 1 *e_d = 0.5 }");
    owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
    // Lets only the first application raise the cause again, or each later one would add another
    // pending event.
    bool raised     = false;
    g_World.onApply = [&]
    {
        if (!raised)
        {
            raised = true;
            owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        }
    };
    // Five seconds is ten times the delay, so a new record handled in this same update would act
    // at once and give {1, 1}.
    links.Update(owner, 5.0f);
    EXPECT_EQ(Applied(), (std::vector<int>{1}));
    links.Update(owner, 5.0f);
    EXPECT_EQ(Applied(), (std::vector<int>{1}));
    EXPECT_TRUE(links.m_PendingEvents.IsEmpty());

    // Ended records act no more.
    owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
    links.m_PendingEvents.EndCurrentEvents();
    links.Update(owner, 5.0f);
    EXPECT_EQ(Applied(), std::vector<int>{});
    EXPECT_TRUE(links.m_PendingEvents.IsEmpty());
    // The function refers to locals of this test, so it is taken out of the shared world before
    // they go out of scope.
    g_World.onApply = nullptr;
}

// A link whose event raises its own cause at once would recurse for ever:
// past 64 nested triggers the cause starts nothing, with one warning, and
// the next cause fires again.
TEST_F(LinkTest, LinksThatFireThemselvesAtOnceStopAtTheirDepth)
{
    CActor owner;
    Give(owner, "*Cause = \"c_c\" *Event = \"_rec\"");
    g_World.onApply = [&owner] { owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr); };
    PrintCapture out;
    owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
    // Each application raises the next cause from inside the previous one, so 64 act and the 65th
    // cause is the one that starts nothing.
    EXPECT_EQ(g_World.applied.size(), 64u);
    EXPECT_EQ(out.Count("Links nested 64 deep"), 1);
    g_World.onApply = nullptr;
    g_World.applied.clear();
    // Fires only if the nesting count has gone back down as the calls returned. With the hook
    // removed, one cause gives one application.
    owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
    EXPECT_EQ(g_World.applied.size(), 1u);
}
