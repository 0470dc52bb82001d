// Group controllers: rationed group actions, counts rebuilt from the
// members, shared targets; the guards' controller choosing chargers,
// judging cover fire and sharing damage.
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIGroupController.h"
#include "ai/AIMarker.h"
#include "ai/AITarget.h"
#include "ai/BaseEnemyAI.h"
#include "ai/BikiniGroupController.h"
#include "ai/TargettingEnemyAI.h"
#include "assembly/CorvaneActorFactory.h"
#include "data/PlainTextFileParser.h"
#include "rules/ActorAs.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
bool GroupCtlParse(CActor& actor, const std::string& text)
{
    CPlainTextFileParser parser;
    std::string          copy = "*" + text;
    parser.Load(copy.data(), int(copy.size()));
    return parser.GetNext() && actor.ParseProperty(parser);
}
} // namespace

// A guard as its own class will register it: alive, with a sight target and
// a note of the damage shared with it.
class CGroupCtlGuard : public CTargettingEnemyAI
{
public:
    // The record links to the parent's and the override below returns it, which lets ActorAs tell
    // a guard from a plain CTargettingEnemyAI or CActor.
    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CTargettingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CGroupCtlGuard()
    {
        // The health behaviour has to be added first, because the next line dereferences what Find
        // returns.
        CActorHealth::AddHealthInfo(*this)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*this)->SetHealth(10.0f, 1, 0);
    }
    // Writes the field directly instead of going through SetHealth, so nothing but the number
    // changes.
    void Kill() { CActorHealth::Find(*this)->m_Health = 0.0f; }
    // The guard's own states (charge 16, back to cover 17) are its class's.
    int SetState(int id, int) override
    {
        // Only records the id and reports success. The base class is not called, so a test can put
        // a guard in state 16 or 17 without any behaviour starting.
        m_StateId = id;
        return 1;
    }
    using CTargettingEnemyAI::SetState;
    // Running total written by the fixture's m_ReduceHealth. The guard's real health stays at 10,
    // so sharing damage cannot kill a guard in the middle of a test.
    float m_SharedDamage = 0.0f;
};

// The controller reaches its guards through the static m_GuardSeam, so the fixture points that
// seam at CGroupCtlGuard for each test and puts the former functions back afterwards.
class GroupCtlBikini : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Yields null for an actor that is not a CGroupCtlGuard, which is how plain actors in the
        // group are left out.
        CBikiniGroupController::m_GuardSeam.m_AsGuard = [](CActor* a) -> CBaseAI*
        { return ActorAs<CGroupCtlGuard>(a); };
        // The cast is unchecked, so it holds only for guards that m_AsGuard has accepted.
        CBikiniGroupController::m_GuardSeam.m_ReduceHealth = [](CBaseAI& g, float amount)
        { static_cast<CGroupCtlGuard&>(g).m_SharedDamage += amount; };
    }
    // The seam is static and outlives the fixture. Without this, later tests in the same program
    // would run with these functions.
    void TearDown() override { CBikiniGroupController::m_GuardSeam = m_GameSeam; }

    // The returned pointer stays valid as more guards are added: a growing vector moves the
    // unique_ptrs, not the guards they own.
    CGroupCtlGuard* AddGuard()
    {
        m_Guards.push_back(std::make_unique<CGroupCtlGuard>());
        m_Controller.AddToController(m_Guards.back().get());
        return m_Guards.back().get();
    }

    CBikiniGroupController                       m_Controller;
    std::vector<std::unique_ptr<CGroupCtlGuard>> m_Guards;
    // Initialised while the fixture is constructed, which is before SetUp runs, so it holds the
    // seam as it was before the replacement.
    const CBikiniGroupController::GuardSeam      m_GameSeam = CBikiniGroupController::m_GuardSeam;
};

TEST(GroupCtlAI, PropertiesAndSlots)
{
    CAIGroupController first, second;
    // Slots are handed out in turn as controllers are constructed and wrap at 5: after slot 4
    // comes slot 0. The test compares the two instead of expecting fixed numbers, because earlier
    // tests may already have made controllers.
    EXPECT_EQ(second.m_InfrequentUpdateSlot, (first.m_InfrequentUpdateSlot + 1) % 5);
    EXPECT_TRUE(GroupCtlParse(first, "NAtt = 2"));
    EXPECT_TRUE(GroupCtlParse(first, "NFla = 1"));
    EXPECT_TRUE(GroupCtlParse(first, "ATim = 3"));
    EXPECT_TRUE(GroupCtlParse(first, "AlAl = \"true\""));
    // NAtt fills entry 1 and NFla entry 2; entry 0 has no property here and stays 0.
    EXPECT_EQ(first.m_MaxPerAction[0], 0);
    EXPECT_EQ(first.m_MaxPerAction[1], 2);
    EXPECT_EQ(first.m_MaxPerAction[2], 1);
    EXPECT_EQ(first.m_ActionPause, 3.0f);
    EXPECT_EQ(first.m_AlertAll, 1);
    CBikiniGroupController guards;
    EXPECT_EQ(guards.m_ChargeDelay, 4.0f);
    EXPECT_TRUE(GroupCtlParse(guards, "CDel = 2.5"));
    EXPECT_EQ(guards.m_ChargeDelay, 2.5f);
    // The guards' controller refuses a property that the plain group controller accepts.
    EXPECT_FALSE(GroupCtlParse(guards, "NAtt = 2"));
}

TEST(GroupCtlAI, TheGameMakesThemByName)
{
    CTestGame  game;
    ScopedGame installed(game);
    const struct
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        bool (*is)(CActor*);
    } cases[] = {
        {"AIMarker", [](CActor* a) { return ActorAs<CAIMarker>(a) != nullptr; }},
        {"AITarget", [](CActor* a) { return ActorAs<CAITarget>(a) != nullptr && ActorAs<CBaseAI>(a) != nullptr; }},
        {"AIGroupController", [](CActor* a) { return ActorAs<CAIGroupController>(a) != nullptr; }},
        {"BikiniGroupController", [](CActor* a) { return ActorAs<CBikiniGroupController>(a) != nullptr; }},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<CActor> actor(CorvaneActorFactory::CreateActor(game, c.name));
        EXPECT_TRUE(c.is(actor.get())) << c.name;
    }
}

TEST(GroupCtlAI, ActionsAreRationedWithAPause)
{
    CAIGroupController group;
    group.m_MaxPerAction[1] = 2;
    group.m_ActionPause     = 3.0f;
    CTestGame  game;
    ScopedGame installed(game);
    // Off the controller's slot, so that nothing recounts.
    game.m_FrameCount = group.m_InfrequentUpdateSlot + 1;
    // The group has no members, so a recount would drop the grants to 0 and the limit of two would
    // never be reached. The frame count therefore stays put for the whole test.
    EXPECT_TRUE(group.RequestAnAction(CAIGroupController::GROUP_ACTION_COVER_ATTACK));
    group.Update(2.9f);
    EXPECT_FALSE(group.RequestAnAction(CAIGroupController::GROUP_ACTION_COVER_ATTACK)); // within 3 s
    // 2.9 + 0.2 = 3.1 s since the first grant, so the pause is over. The refusal at 2.9 s must not
    // have restarted it, or this request would fail too.
    group.Update(0.2f);
    EXPECT_TRUE(group.RequestAnAction(CAIGroupController::GROUP_ACTION_COVER_ATTACK));
    // Lets the second grant's pause run out, so that the next refusal can come only from the limit
    // of two.
    group.Update(3.1f);
    EXPECT_FALSE(group.RequestAnAction(CAIGroupController::GROUP_ACTION_COVER_ATTACK)); // two hold it
    EXPECT_EQ(group.m_GrantedPerAction[1], 2);
    // Action 0 has no limit of its own; out of range is refused too.
    EXPECT_FALSE(group.RequestAnAction(CAIGroupController::GROUP_ACTION_NONE));
    EXPECT_FALSE(group.RequestAnAction(CAIGroupController::eGroupAction(3)));
    EXPECT_FALSE(group.RequestAnAction(CAIGroupController::eGroupAction(-1)));
    // A refused request must leave the counts alone.
    EXPECT_EQ(group.m_GrantedPerAction[0], 0);
    // Clearing forgets the grants and the pause.
    group.m_PauseTimer = 2.0f;
    group.ClearLists();
    // Two grants were held and 2 s of pause were left, and either would have refused this request,
    // so success shows that both are gone.
    EXPECT_TRUE(group.RequestAnAction(CAIGroupController::GROUP_ACTION_COVER_ATTACK));
}

TEST(GroupCtlAI, CountsAreRebuiltFromTheMembersOnTheSlotFrame)
{
    CTestGame          game;
    ScopedGame         installed(game);
    CAIGroupController group;
    group.m_MaxPerAction[1] = 2;
    // Held by pointer so that this member can be destroyed before the group is.
    auto   holder           = std::make_unique<CBaseEnemyAI>();
    auto   other            = std::make_unique<CBaseEnemyAI>();
    CActor notEnemy;
    holder->m_GroupAction = 1;
    other->m_GroupAction  = 2;
    group.AddToController(holder.get());
    group.AddToController(other.get());
    group.AddToController(&notEnemy);
    // Deliberately wrong counts: the members justify 1 for action 1 and 0 for action 0, so a
    // rebuild shows in both.
    group.m_GrantedPerAction[1] = 2;
    group.m_GrantedPerAction[0] = 5;
    // Frames 10 to 14 cover every remainder of 5, so the slot comes up once whatever it is. With
    // slot 3, frames 10 to 12 keep the stale 2 and frame 13 gives 1.
    for (int frame = 0; frame < 5; ++frame)
    {
        game.m_FrameCount = u32(frame + 10);
        group.Update(1.0f / 60.0f);
        const bool slot = (frame + 10) % 5 == group.m_InfrequentUpdateSlot;
        EXPECT_EQ(group.m_GrantedPerAction[1], slot ? 1 : 2) << frame;
        if (slot)
            break;
    }
    EXPECT_EQ(group.m_GrantedPerAction[0], 0);
    EXPECT_EQ(group.m_GrantedPerAction[2], 1);
    // A destroyed member no longer counts.
    holder.reset();
    // Called directly, so the recount does not have to wait for the slot frame.
    group.DoInfrequentUpdate(0.0f);
    EXPECT_EQ(group.m_GrantedPerAction[1], 0);
}

TEST(GroupCtlAI, ANewTargetIsSharedOnlyWithAlertAllAndOnlyWithTheUnengaged)
{
    CAIGroupController group;
    CTargettingEnemyAI idle, engaged;
    CBaseEnemyAI       plain;
    CActor             target, theirs;
    engaged.m_CurrentTarget = &theirs;
    group.AddToController(&idle);
    group.AddToController(&engaged);
    // A member without the targetting class, which the alert has to pass over.
    group.AddToController(&plain);
    group.AlertGroupToNewTarget(&target);
    EXPECT_EQ(idle.m_CurrentTarget.get(), nullptr);
    group.m_AlertAll = 1;
    // The idle enemy has no target yet, so this shows that a null alert is harmless, not that it
    // clears anything.
    group.AlertGroupToNewTarget(nullptr);
    EXPECT_EQ(idle.m_CurrentTarget.get(), nullptr);
    group.AlertGroupToNewTarget(&target);
    EXPECT_EQ(idle.m_CurrentTarget.get(), &target);
    EXPECT_EQ(engaged.m_CurrentTarget.get(), &theirs);
}

TEST_F(GroupCtlBikini, OneChargerAtATime)
{
    CGroupCtlGuard* a = AddGuard();
    CGroupCtlGuard* b = AddGuard();
    EXPECT_TRUE(m_Controller.SetAsCharger(a));
    EXPECT_FALSE(m_Controller.SetAsCharger(b));
    // Asking again while already the charger succeeds; only a different guard is refused.
    EXPECT_TRUE(m_Controller.SetAsCharger(a));
    EXPECT_EQ(m_Controller.m_Charger.get(), a);
    // Null ends the charge of whoever holds it, and that guard is still remembered as the last
    // charger.
    m_Controller.EndAsCharger(nullptr);
    EXPECT_EQ(m_Controller.m_Charger.get(), nullptr);
    EXPECT_EQ(m_Controller.m_LastCharger.get(), a);
    EXPECT_EQ(m_Controller.m_ChargeEnded, 1);
    // No Update has run since the charge ended, so asking directly does not wait for the charge
    // delay.
    EXPECT_TRUE(m_Controller.SetAsCharger(b));
}

TEST_F(GroupCtlBikini, AfterTheDelayTheNextChargerIsNeverTheLast)
{
    AddGuard();
    AddGuard();
    m_Controller.m_ChargeDelay = 1.0f;
    m_Controller.SetAsCharger(m_Guards[0].get());
    // With two guards the choice must alternate. Twenty rounds keep a random pick from passing by
    // luck.
    for (int charge = 0; charge < 20; ++charge)
    {
        CActor* last = m_Controller.m_Charger.get();
        m_Controller.EndAsCharger(last);
        m_Controller.Update(0.5f);
        EXPECT_EQ(m_Controller.m_Charger.get(), nullptr) << "still within the delay";
        // 0.5 + 0.6 = 1.1 s, just past the delay of 1 s.
        m_Controller.Update(0.6f);
        CActor* next = m_Controller.m_Charger.get();
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, last);
        EXPECT_EQ(static_cast<CGroupCtlGuard*>(next)->StateId(), CBikiniGroupController::GUARD_STATE_CHARGE);
        EXPECT_EQ(m_Controller.m_ChargeEnded, 0);
    }
}

TEST_F(GroupCtlBikini, ChargerChoiceOverLargeGroupsDuplicatesAndTheDead)
{
    // Five guards, one dead, one listed twice: every living guard but the
    // last charger is drawn, the dead never.
    for (int i = 0; i < 5; ++i)
        AddGuard();
    m_Controller.AddToController(m_Guards[2].get());
    CActor plain;
    m_Controller.AddToController(&plain);
    m_Guards[4]->Kill();
    m_Controller.m_LastCharger = m_Guards[0].get();
    std::set<CActor*> drawn;
    // The last charger has to stay guard 0 through all the draws, or guard 0 would turn up in the
    // set. A draw that found nobody would add null and fail the comparison as well. With three
    // candidates, 400 draws make missing one practically impossible.
    for (int i = 0; i < 400; ++i)
    {
        m_Controller.SelectNewCharger();
        drawn.insert(m_Controller.m_Charger.get());
    }
    EXPECT_EQ(drawn, (std::set<CActor*>{m_Guards[1].get(), m_Guards[2].get(), m_Guards[3].get()}));

    // The last charger alone alive charges again instead of waiting for ever.
    for (int i = 1; i < 4; ++i)
        m_Guards[size_t(i)]->Kill();
    // Emptied first, so the check below cannot pass on a charger left from the draws.
    m_Controller.m_Charger = nullptr;
    m_Controller.SelectNewCharger();
    EXPECT_EQ(m_Controller.m_Charger.get(), m_Guards[0].get());
    // None alive: no charger, and the charge is no longer pending.
    m_Guards[0]->Kill();
    m_Controller.m_Charger     = nullptr;
    m_Controller.m_ChargeEnded = 1;
    m_Controller.SelectNewCharger();
    EXPECT_EQ(m_Controller.m_Charger.get(), nullptr);
    EXPECT_EQ(m_Controller.m_ChargeEnded, 0);
}

TEST_F(GroupCtlBikini, NoGuardsWithoutTheGuardsClass)
{
    AddGuard();
    AddGuard();
    // Emptied only after the guards have joined, so the group has members but no way to recognise
    // them as guards. Both calls below must cope with that.
    CBikiniGroupController::m_GuardSeam = {};
    m_Controller.SelectNewCharger();
    EXPECT_EQ(m_Controller.m_Charger.get(), nullptr);
    m_Controller.ReduceHealth(5.0f, nullptr);
    EXPECT_EQ(m_Guards[0]->m_SharedDamage, 0.0f);
}

TEST_F(GroupCtlBikini, CoverFireWhileTheChargerIsOutOfTheLineOfFire)
{
    CGroupCtlGuard* guard   = AddGuard();
    CGroupCtlGuard* charger = AddGuard();
    CActor          target;
    // The guard at the origin shoots north (-z) at the target 20 away.
    target.m_Position        = vector3(0.0f, 0.0f, -20.0f);
    guard->m_CurrentTarget   = &target;
    charger->m_CurrentTarget = &target;
    m_Controller.m_Charger   = charger;
    const float deg          = 3.14159265f / 180.0f;
    const struct
    {
        float angle, distance; // of the charger from the guard's line of fire
        int   state;
        bool  fire;
    } cases[] = {
        {20.0f, 10.0f, 17, true}, {7.0f, 10.0f, 17, false}, {-7.0f, 10.0f, 17, false}, {9.0f, 10.0f, 17, true},
        {-9.0f, 10.0f, 17, true}, {30.0f, 10.0f, 16, true}, {10.0f, 20.0f, 16, false}, {10.0f, 16.0f, 16, true},
        {30.0f, 10.0f, 3, false}, {30.0f, 10.0f, 0, false},
    };
    for (const auto& c : cases)
    {
        // Places the charger by its angle from the line of fire, which runs along -z, and its
        // distance from the guard. 30 degrees at 10 gives about (-5, 0, -8.66); a negative angle
        // mirrors it across the line.
        charger->m_Position =
            vector3(-c.distance * std::sin(c.angle * deg), 0.0f, -c.distance * std::cos(c.angle * deg));
        charger->SetState(c.state);
        // In state 17 the answer changes between 7 and 9 degrees on either side. In state 16
        // distance matters too: at 10 degrees, 16 away is allowed and 20 away is not. States 3 and
        // 0 are refused even at 30 degrees, where 16 passes.
        EXPECT_EQ(m_Controller.ShouldProvideCoverFire(*guard), c.fire)
            << c.angle << " " << c.distance << " " << c.state;
    }
    // Charging with no target of its own, or no charger, or the guard sees nothing.
    charger->m_Position = vector3(-10.0f, 0.0f, 0.0f);
    // The charger now stands 90 degrees off the line, so its position no longer stands in the way
    // and the remaining refusals come from missing targets or chargers.
    charger->SetState(16);
    EXPECT_TRUE(m_Controller.ShouldProvideCoverFire(*guard));
    charger->m_CurrentTarget = nullptr;
    EXPECT_FALSE(m_Controller.ShouldProvideCoverFire(*guard));
    // Back to cover does not need a target of the charger's own, unlike charging.
    charger->SetState(17);
    EXPECT_TRUE(m_Controller.ShouldProvideCoverFire(*guard));
    guard->m_CurrentTarget = nullptr;
    EXPECT_FALSE(m_Controller.ShouldProvideCoverFire(*guard));
    guard->m_CurrentTarget = &target;
    // A charger that m_AsGuard does not accept counts as none.
    CActor notGuard;
    m_Controller.m_Charger = &notGuard;
    EXPECT_FALSE(m_Controller.ShouldProvideCoverFire(*guard));
    m_Controller.m_Charger = nullptr;
    EXPECT_FALSE(m_Controller.ShouldProvideCoverFire(*guard));
}

TEST_F(GroupCtlBikini, DamageIsSharedWithEveryOtherGuard)
{
    CGroupCtlGuard* hurt = AddGuard();
    AddGuard();
    AddGuard();
    CActor plain;
    m_Controller.AddToController(&plain);
    // Each other guard takes the full 3, not a share of it, and the one passed in is skipped. The
    // plain actor must be filtered out before m_ReduceHealth, whose cast would be invalid for it.
    m_Controller.ReduceHealth(3.0f, hurt);
    EXPECT_EQ(hurt->m_SharedDamage, 0.0f);
    EXPECT_EQ(m_Guards[1]->m_SharedDamage, 3.0f);
    EXPECT_EQ(m_Guards[2]->m_SharedDamage, 3.0f);
}
