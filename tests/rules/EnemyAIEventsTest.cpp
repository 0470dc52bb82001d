// The game's link events that steer enemy AI characters.
#include "assembly/events/EnemyAIEvents.h"

#include "GameEventFixture.h"
#include "NamedStatesAI.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIAttackMediator.h"
#include "ai/AIMarker.h"
#include "ai/CoverUsingEnemyAI.h"
#include "debug/DebugSettings.h"
#include "particles/Particle.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "support/PlacedParticle.h"
#include "world/PathFollower.h"

#include <functional>

namespace
{
class EnemyAIEventsTest : public GameEventTest
{
};

// A living targetting enemy that notes the sounds it is told of.
class CEventsHearingProbe : public CTargettingEnemyAI
{
public:
    // Keeps the source and a copy of the data, then lets the base class react as usual. The sound
    // test needs that reaction, since it also checks the state the enemy ends in.
    bool OnSoundMade(const CActor* source, const SoundMessageData& data) override
    {
        m_Heard.push_back({source, data});
        return CTargettingEnemyAI::OnSoundMade(source, data);
    }
    void Live()
    {
        // Find gives back the info added on the line before, and the maximum is in place before
        // the health is set to 10.
        CActorHealth::AddHealthInfo(*this)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*this)->SetHealth(10.0f, 1, 0);
    }
    std::vector<std::pair<const CActor*, SoundMessageData>> m_Heard;
};

// Every code's properties, left out and given, from plain and compiled blocks.
TEST_F(EnemyAIEventsTest, PropertiesParseWithTheirDefaults)
{
    struct Case
    {
        const char*                            code;
        const char*                            keys;
        // Each check knows the class its code must make and casts to it unchecked; a row with the
        // wrong class would read the wrong fields.
        std::function<void(const CLinkEvent&)> check;
    };
    // ARun and Lesh make the same class of event with the same key. Hdtk is a flag event whose
    // flag is 1 with no key given, so its second row turns it off.
    const Case cases[] = {
        {"CSta", "",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToChangeState&>(e);
             EXPECT_EQ(c.m_Old, "");
             EXPECT_EQ(c.m_New, "");
             EXPECT_EQ(c.m_StateNumber, 0);
         }},
        {"CSta", "Old = \"Idle\" New = \"Attack\" ES = 3",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToChangeState&>(e);
             EXPECT_EQ(c.m_Old, "Idle");
             EXPECT_EQ(c.m_New, "Attack");
             EXPECT_EQ(c.m_StateNumber, 3);
         }},
        {"SPFM", "Drct = 1 Mode = \"Walk\"",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToSetPathFollowMode&>(e);
             EXPECT_EQ(c.m_Direction, 1);
             EXPECT_EQ(c.m_ModeName, "Walk");
         }},
        {"ALvl", "ALev = 2",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToSetAlertLevel&>(e).m_AlertLevel, 2); }},
        {"Goto", "",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToGotoObject&>(e);
             EXPECT_EQ(c.m_GotoName, "");
             EXPECT_EQ(c.m_ArrivedState, "");
             EXPECT_EQ(c.m_FaceGoal, 0);
             EXPECT_EQ(c.m_BreakOff, 0);
         }},
        {"Goto", "GNam = \"Post\" ADst = 1.5 GASt = \"Attack\" GFac = \"true\" BrkO = \"true\"",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToGotoObject&>(e);
             EXPECT_EQ(c.m_GotoName, "Post");
             EXPECT_FLOAT_EQ(c.m_ArrivalDistance, 1.5f);
             EXPECT_EQ(c.m_ArrivedState, "Attack");
             EXPECT_EQ(c.m_FaceGoal, 1);
             EXPECT_EQ(c.m_BreakOff, 1);
         }},
        {"AIMk", "MNam = \"Mark\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToSetAIMarker&>(e).m_MarkerName, "Mark"); }},
        {"Seat", "SHPN = \"Chair\"",
         [](const CLinkEvent& e)
         { EXPECT_EQ(static_cast<const CLinkEventToSetSittingObject&>(e).m_SeatHotPoint, "Chair"); }},
        {"SCvI", "",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToSetCoverIndex&>(e);
             EXPECT_EQ(c.m_UseCoverIndex, 0);
             EXPECT_EQ(c.m_CoverIndex, 0);
         }},
        {"SCvI", "UCvI = \"true\" InNo = 4",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToSetCoverIndex&>(e);
             EXPECT_EQ(c.m_UseCoverIndex, 1);
             EXPECT_EQ(c.m_CoverIndex, 4);
         }},
        {"MaxA", "NUMA = 3",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToSetMaxAttacks&>(e).m_MaxAttacks, 3); }},
        {"ARun", "SRun = \"true\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToEnemyAIAlwaysRun&>(e).m_Set, 1); }},
        {"Lesh", "SRun = \"true\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToEnemyAIAlwaysRun&>(e).m_Set, 1); }},
        {"AWlk", "SWlk = \"true\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToEnemyAIAlwaysWalk&>(e).m_Set, 1); }},
        {"Avod", "SAvd = \"true\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToEnemyAIAIAvoid&>(e).m_Set, 1); }},
        {"Invl", "SetI = \"true\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToEnemyAISetInvulnerable&>(e).m_Set, 1); }},
        {"Hdtk", "",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToEnemyAISetHeadtracking&>(e).m_Set, 1); }},
        {"Hdtk", "HTOf = \"false\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToEnemyAISetHeadtracking&>(e).m_Set, 0); }},
        {"DetP", "SetD = \"true\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToEnemyAIAlwaysDetectPlayer&>(e).m_Set, 1); }},
        {"IgnT", "Ign = \"true\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToEnemyAIIgnoreTargets&>(e).m_Set, 1); }},
        {"LkAt", "LNam = \"There\"",
         [](const CLinkEvent& e)
         { EXPECT_EQ(static_cast<const CLinkEventToEnemyAISetLookAt&>(e).m_LookAtName, "There"); }},
        {"MSnd", "SLvl = 2",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToMakeAISound&>(e).m_SoundLevel, 2); }},
        // The base properties follow the event's own.
        {"ClrT", "e_d = 2.5", [](const CLinkEvent& e) { EXPECT_FLOAT_EQ(e.m_Delay, 2.5f); }},
        {"MSnd", "SLvl = 1 HPX = 3", [](const CLinkEvent& e) { EXPECT_EQ(e.m_HotPointIndex, 3); }},
    };
    for (const Case& c : cases)
        for (bool compiled : {false, true})
        {
            SCOPED_TRACE(std::string(c.code) + " { " + c.keys + " }" + (compiled ? " compiled" : " plain"));
            std::unique_ptr<CLinkEvent> e = Make(c.code, c.keys, compiled);
            ASSERT_NE(e, nullptr);
            c.check(*e);
        }
}

TEST_F(EnemyAIEventsTest, ChangeStateByNameOrNumberWhenInTheOldState)
{
    auto*       ai         = Add<CNamedStatesAI<CBaseAI>>();
    // The states in the order of their numbers, which start at 1: ES = 6 picks numbered[5],
    // Attack.
    const char* numbered[] = {"DoNothing",    "Patrol", "PatrolFromCover", "FollowPath",
                              "HoldPosition", "Attack", "TakeCover"};
    for (int n = 1; n <= 7; ++n)
    {
        // Copied before the event, because the change to compare with names the state being left.
        const std::string left = ai->StateName();
        ai->m_Changes.clear();
        Make("CSta", "ES = " + std::to_string(n))->Apply(nullptr, nullptr, ai);
        EXPECT_EQ(ai->m_Changes, std::vector<std::string>{left + ">" + numbered[n - 1]}) << n;
        EXPECT_STREQ(ai->StateName(), numbered[n - 1]);
        EXPECT_EQ(ai->StateId(), ai->State(numbered[n - 1]));
    }
    EXPECT_TRUE(Warnings().empty());

    // Each from "TakeCover": the state changes (and the cause is raised) only
    // for a state the AI has.
    const struct
    {
        const char*              keys;
        std::vector<std::string> changes;
        // Compared whole and in order, so an extra warning fails the row as much as a missing one.
        std::vector<std::string> warnings;
    } cases[] = {
        // The name wins over the number; the old state is matched without case.
        {"Old = \"takecover\" New = \"Custom\" ES = 2", {"TakeCover>Custom"}, {}},
        // Asked again for the state it is in: still a change.
        {"Old = \"TakeCover\" New = \"takecover\"", {"TakeCover>TakeCover"}, {}},
        // In another state: nothing changes, and the (empty) name is checked.
        {"Old = \"Patrol\" New = \"Attack\"", {}, {"Actor does not have new state 'Attack'"}},
        {"ES = 8", {}, {"Actor does not have new state ''"}},
        {"Old = \"TakeCover\" New = \"Missing\"", {}, {"Actor does not have new state 'Missing'"}},
        {"Old = \"Gone\"", {}, {"Actor does not have new state ''", "Actor does not have old state 'Gone'"}},
    };
    for (const auto& c : cases)
        for (bool compiled : {false, true})
        {
            // Each row starts from TakeCover. The list is cleared after this call, so it holds
            // only what the event changed.
            ai->SetState("TakeCover");
            ai->m_Changes.clear();
            Make("CSta", c.keys, compiled)->Apply(nullptr, nullptr, ai);
            EXPECT_EQ(ai->m_Changes, c.changes) << c.keys;
            EXPECT_EQ(Warnings(), c.warnings) << c.keys;
        }
    // Not an AI, or none: nothing at all.
    Make("CSta", "New = \"Attack\"")->Apply(nullptr, ai, Add<CActor>());
    Make("CSta", "New = \"Attack\"")->Apply(nullptr, ai, nullptr);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(EnemyAIEventsTest, PathFollowModeOnlyAgainstTheDirectionAndAlwaysChecked)
{
    auto* enemy            = Add<CBaseEnemyAI>();
    // The follower's m_Forward is the direction that Drct is compared with in the rows below.
    enemy->m_pPathFollower = CPathFollower::AddPathFollower(*enemy, new CPrecisePathFollower);
    const struct
    {
        int  direction;
        int  drct;
        bool changes;
    } cases[] = {{1, 0, true}, {0, 1, true}, {1, 1, false}, {0, 0, false}, {0, 2, false}, {1, 2, false}};
    // The mode changes only when Drct is the opposite of the follower's direction: going forward
    // (1), Drct 0 sets MODE_RUN and Drct 1 leaves it. Drct 2 is the opposite of neither.
    for (const auto& c : cases)
    {
        enemy->m_pPathFollower->m_Forward = (u8)c.direction;
        // Back to 0, so that a mode set by the row before is not taken for this one's.
        enemy->m_PathFollowMode           = 0;
        Make("SPFM", "Drct = " + std::to_string(c.drct) + " Mode = \"Run\"")->Apply(nullptr, nullptr, enemy);
        EXPECT_EQ(enemy->m_PathFollowMode, c.changes ? (int)CBaseEnemyAI::MODE_RUN : 0) << c.direction << " " << c.drct;
        // Run is a mode the enemy has, so there is no warning even in the rows that change
        // nothing.
        EXPECT_TRUE(Warnings().empty());
    }
    // A mode the enemy lacks changes nothing and is always reported.
    enemy->m_pPathFollower->m_Forward = 1;
    Make("SPFM", "Drct = 0 Mode = \"Fly\"")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(enemy->m_PathFollowMode, 0);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Actor does not have mode 'Fly'"});
    // Without a follower the direction reads backward.
    auto* loose = Add<CBaseEnemyAI>();
    // Backward counts as 0, so Drct 1 is the opposite and the mode is set.
    Make("SPFM", "Drct = 1 Mode = \"Walk\"")->Apply(nullptr, nullptr, loose);
    EXPECT_EQ(loose->m_PathFollowMode, (int)CBaseEnemyAI::MODE_WALK);
    // An AI that is no enemy, or a null target, is passed over without a warning.
    Make("SPFM", "Drct = 1 Mode = \"Run\"")->Apply(nullptr, nullptr, Add<CBaseAI>());
    Make("SPFM", "Drct = 1 Mode = \"Run\"")->Apply(nullptr, nullptr, nullptr);
    EXPECT_TRUE(Warnings().empty());
}

// The debug lines are written only while the switch is on, and writing them
// changes nothing the events do (an unnamed target included).
TEST_F(EnemyAIEventsTest, DebugLinesLeaveTheChangesAsTheyAre)
{
    ScopedGlobal<bool> debugLines{DebugSettings::DebugGameLinks, true};
    auto*              enemy = Add<CNamedStatesAI<CBaseEnemyAI>>();
    Make("CSta", "New = \"Attack\"")->Apply(nullptr, nullptr, enemy);
    // The enemy was in no state before, so nothing stands in front of the '>'.
    EXPECT_EQ(enemy->m_Changes, std::vector<std::string>{">Attack"});
    Make("SPFM", "Drct = 1 Mode = \"Run\"")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(enemy->m_PathFollowMode, (int)CBaseEnemyAI::MODE_RUN);
    Make("ALvl", "ALev = 2")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(enemy->m_AlertLevel, 2);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(EnemyAIEventsTest, AlertLevelGotoAndMarker)
{
    auto* enemy = Add<CNamedStatesAI<CBaseEnemyAI>>();
    auto* post  = Add<CActor>("Post");
    Make("ALvl", "ALev = 3")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(enemy->m_AlertLevel, 3);
    Make("ALvl", "ALev = 2")->Apply(nullptr, nullptr, Add<CBaseAI>());
    EXPECT_EQ(enemy->m_AlertLevel, 3);

    // Both set by hand, so the check below shows that a new goal clears them; one sum of 0 covers
    // the two.
    enemy->m_GotoArrived = enemy->m_GotoInRange = 1;
    // Written in lower case while the actor is named Post: the name is matched without case.
    Make("Goto", "GNam = \"post\" ADst = 2.5 GASt = \"Attack\" GFac = \"true\" BrkO = \"true\"")
        ->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(enemy->m_pGotoObject.get(), post);
    EXPECT_FLOAT_EQ(enemy->m_ArrivalDistance, 2.5f);
    EXPECT_EQ(enemy->m_FaceGoal, 1);
    EXPECT_EQ(enemy->m_BreakOff, 1);
    EXPECT_EQ(enemy->m_GotoArrived + enemy->m_GotoInRange, 0);
    // The arrival state is only stored: the enemy goes into Goto now, and Attack waits in
    // m_GotoArrivedState.
    EXPECT_STREQ(enemy->StateName(), "Goto");
    EXPECT_EQ(enemy->m_GotoArrivedState, "Attack");
    EXPECT_TRUE(Warnings().empty());
    // Missing, unnamed, or a target that is no enemy: the same warning.
    Make("Goto", "GNam = \"Gone\"")->Apply(nullptr, nullptr, enemy);
    Make("Goto", "")->Apply(nullptr, nullptr, enemy);
    Make("Goto", "GNam = \"Post\"")->Apply(nullptr, nullptr, Add<CBaseAI>());
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Goto target \"Gone\" not found", "Goto target \"\" not found",
                                                    "Goto target \"Post\" not found"}));
    // A null target warns here as well, where CSta and SPFM say nothing.
    Make("Goto", "GNam = \"Post\"")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Goto target \"Post\" not found"});

    // Only a front marker becomes the AI's front marker.
    auto* front                          = Add<CAIMarker>("Front");
    front->m_MarkerType                  = CAIMarker::TYPE_FRONT;
    Add<CAIMarker>("Goto")->m_MarkerType = CAIMarker::TYPE_GOTO;
    auto* ai                             = Add<CBaseAI>();
    Make("AIMk", "MNam = \"Post\"")->Apply(nullptr, nullptr, ai);
    Make("AIMk", "MNam = \"Goto\"")->Apply(nullptr, nullptr, ai);
    EXPECT_EQ(ai->FrontAIMarker(), nullptr);
    Make("AIMk", "MNam = \"Front\"")->Apply(nullptr, nullptr, ai);
    EXPECT_EQ(ai->FrontAIMarker(), front);
    Make("AIMk", "MNam = \"Nowhere\"")->Apply(nullptr, nullptr, ai);
    Make("AIMk", "")->Apply(nullptr, nullptr, ai);
    Make("AIMk", "MNam = \"Front\"")->Apply(nullptr, nullptr, post);
    // Only names that nothing carries are reported. Post is no marker, the marker named Goto is of
    // the wrong type and the actor post is no AI, and all three are passed over in silence.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"AIMarker \"Nowhere\" not found", "AIMarker \"\" not found"}));
    EXPECT_EQ(ai->FrontAIMarker(), front);
}

TEST_F(EnemyAIEventsTest, SeatPicksTheEnemyAsSitter)
{
    auto* sitter = Add<CBaseEnemyAI>();
    auto* chair  = Add<CActor>();
    // The source is an enemy, so it is the one that sits and the target is the seat.
    Make("Seat")->Apply(nullptr, sitter, chair);
    EXPECT_EQ(sitter->m_pSeat.get(), chair);
    EXPECT_EQ(sitter->m_SeatHotPoint, -1); // no type, so no hot points
    // Only the target is an enemy: it sits on the source.
    auto* other = Add<CBaseEnemyAI>();
    // The chair still has no type, so a hot point name cannot be found and the index is -1.
    Make("Seat", "SHPN = \"Back\"")->Apply(nullptr, chair, other);
    EXPECT_EQ(other->m_pSeat.get(), chair);
    EXPECT_EQ(other->m_SeatHotPoint, -1);
    // On itself, or on nothing: no seat.
    Make("Seat")->Apply(nullptr, sitter, sitter);
    Make("Seat")->Apply(nullptr, sitter, nullptr);
    EXPECT_EQ(sitter->m_pSeat.get(), chair);
    EXPECT_TRUE(Warnings().empty());
    // Both elements are cast because the braced list needs one type. With no enemy on either side
    // there is a warning, even for a null target.
    for (CActor* target : {(CActor*)Add<CActor>(), (CActor*)nullptr})
    {
        Make("Seat")->Apply(nullptr, chair, target);
        EXPECT_EQ(Warnings(), std::vector<std::string>{"Neither the source or target are AIs"});
    }

    // The hot point by name in the seat's type; without a name the first
    // when the type has any.
    CActorTypeInfo type;
    type.m_pHotPoints = new CHotPoints;
    // The order gives the indices checked below: Back is 0 and Arm is 1.
    for (const char* name : {"Back", "Arm"})
    {
        auto* hp   = new CHotPoint(0, vector3(0.0f, 0.0f, 0.0f));
        hp->m_Name = name;
        type.m_pHotPoints->Add(hp);
    }
    CActorTypeInfo bare;
    const struct
    {
        const CActorTypeInfo* type;
        const char*           keys;
        int                   hotPoint;
    } cases[] = {{&type, "SHPN = \"Arm\"", 1},
                 {&type, "SHPN = \"Seat\"", -1},
                 {&type, "", 0},
                 {&bare, "", -1},
                 {&bare, "SHPN = \"Arm\"", -1}};
    // A name that the type has gives its index, an unknown one -1. No name gives 0 if there is a
    // hot point and -1 if there is none.
    for (const auto& c : cases)
    {
        chair->m_pTypeInfo = c.type;
        Make("Seat", c.keys)->Apply(nullptr, sitter, chair);
        EXPECT_EQ(sitter->m_SeatHotPoint, c.hotPoint) << c.keys;
    }
    // type and bare are locals, while the chair stays in the level after this function ends, so it
    // must not keep a pointer to either.
    chair->m_pTypeInfo = nullptr;
}

TEST_F(EnemyAIEventsTest, CoverIndexMaxAttacksClearTargetAndLookAt)
{
    auto* enemy         = Add<CCoverUsingEnemyAI>();
    // 9 cannot be mistaken for the 4 in the event. With UCvI false the event writes the flag and
    // leaves the index at 9; with true it writes both.
    enemy->m_CoverIndex = 9;
    Make("SCvI", "UCvI = \"false\" InNo = 4")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(enemy->m_UseCoverIndex, 0);
    EXPECT_EQ(enemy->m_CoverIndex, 9);
    Make("SCvI", "UCvI = \"true\" InNo = 4")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(enemy->m_UseCoverIndex, 1);
    EXPECT_EQ(enemy->m_CoverIndex, 4);
    auto* attacker = Add<CAttackingEnemyAI>();
    // This enemy is not of the cover-using class, so the event passes it by; the check at the end
    // of the test shows no warning either.
    Make("SCvI", "UCvI = \"true\" InNo = 7")->Apply(nullptr, nullptr, attacker);

    // The mediator of the target's level, whatever the target.
    auto* mediator            = Add<CAIAttackMediator>();
    m_Level.m_pAttackMediator = mediator;
    Make("MaxA", "NUMA = 3")->Apply(nullptr, nullptr, Add<CActor>());
    EXPECT_EQ(mediator->m_MaxSimultaneousAttacks, 3);
    // Neither a null target nor an actor outside a level leads to a mediator, so these 5s must not
    // replace the 3.
    Make("MaxA", "NUMA = 5")->Apply(nullptr, nullptr, nullptr);
    CActor loose;
    Make("MaxA", "NUMA = 5")->Apply(nullptr, nullptr, &loose);
    EXPECT_EQ(mediator->m_MaxSimultaneousAttacks, 3);

    auto* foe                 = Add<CActor>();
    attacker->m_CurrentTarget = foe;
    Make("ClrT")->Apply(nullptr, nullptr, attacker);
    EXPECT_EQ(attacker->m_CurrentTarget.get(), nullptr);
    Make("ClrT")->Apply(nullptr, nullptr, attacker); // no target: nothing
    Make("ClrT")->Apply(nullptr, nullptr, nullptr);

    auto* looker            = Add<CTargettingEnemyAI>();
    // No actor added here is named Post, and the event gives no warning and leaves the current
    // target alone.
    looker->m_CurrentTarget = foe;
    Make("LkAt", "LNam = \"Post\"")->Apply(nullptr, nullptr, looker);
    EXPECT_EQ(looker->m_CurrentTarget.get(), foe);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(EnemyAIEventsTest, FlagEventsWriteOneByteOnEnemiesOfTheirClass)
{
    const struct
    {
        const char* code;
        const char* tag;
        // Written as a member of the targetting class so that one table can hold the flags of both
        // classes; a member pointer of a base class converts to one of a derived class by itself.
        u8 CTargettingEnemyAI::*flag;
        bool                    targetting; // needs a targetting enemy
    } cases[] = {
        {"ARun", "SRun", &CTargettingEnemyAI::m_AlwaysRun, false},
        {"Lesh", "SRun", &CTargettingEnemyAI::m_AlwaysRun, false},
        {"AWlk", "SWlk", &CTargettingEnemyAI::m_AlwaysWalk, false},
        {"Avod", "SAvd", &CTargettingEnemyAI::m_Avoid, false},
        {"Invl", "SetI", &CTargettingEnemyAI::m_Invulnerable, false},
        {"Hdtk", "HTOf", &CTargettingEnemyAI::m_HeadTrackingOff, false},
        {"DetP", "SetD", &CTargettingEnemyAI::m_AlwaysDetectPlayer, true},
        {"IgnT", "Ign", &CTargettingEnemyAI::m_IgnoresPlayer, true},
    };
    for (const auto& c : cases)
    {
        auto* enemy = Add<CTargettingEnemyAI>();
        // Set from plain text and cleared from compiled text, so each code is run in both forms.
        Make(c.code, std::string(c.tag) + " = \"true\"")->Apply(nullptr, nullptr, enemy);
        EXPECT_EQ(enemy->*c.flag, 1) << c.code;
        Make(c.code, std::string(c.tag) + " = \"false\"", true)->Apply(nullptr, nullptr, enemy);
        EXPECT_EQ(enemy->*c.flag, 0) << c.code;
        // A plain enemy only when the event needs no more.
        auto* plain = Add<CBaseEnemyAI>();
        Make(c.code, std::string(c.tag) + " = \"true\"")->Apply(nullptr, nullptr, plain);
        // For these rows there is nothing to compare on a plain enemy, so the check is that it
        // does not count as a targetting one.
        if (c.targetting)
        {
            EXPECT_EQ(ActorAs<CTargettingEnemyAI>(plain), nullptr);
        }
        else
        {
            // Turns the pointer back into one of the base class. That holds only for flags the
            // base class has, so the targetting rows have to take the other branch.
            EXPECT_EQ(plain->*static_cast<u8 CBaseEnemyAI::*>(c.flag), 1) << c.code;
        }
        // Neither an AI that is no enemy nor a null target gives a warning, which is checked after
        // the loop.
        Make(c.code, std::string(c.tag) + " = \"true\"")->Apply(nullptr, nullptr, Add<CBaseAI>());
        Make(c.code, std::string(c.tag) + " = \"true\"")->Apply(nullptr, nullptr, nullptr);
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(EnemyAIEventsTest, IgnoringTargetsKeepsTheEnemyFromChoosingOne)
{
    auto* enemy = Add<CTargettingEnemyAI>();
    auto* foe   = Add<CActor>();
    Make("IgnT", "Ign = \"true\"")->Apply(nullptr, nullptr, enemy);
    // Candidates are put in by hand, so the test depends on the choice and not on what the enemy
    // can detect.
    enemy->m_DetectedTargets.push_back({foe, true});
    EXPECT_EQ(enemy->DetectTargets(), 1); // and the pass drops its candidates
    // Put in again, since the pass above emptied the list; without it the next check would pass
    // for want of a candidate.
    enemy->m_DetectedTargets.push_back({foe, true});
    enemy->SelectTarget();
    EXPECT_EQ(enemy->SightTarget(), nullptr);
    Make("IgnT", "Ign = \"false\"", true)->Apply(nullptr, nullptr, enemy);
    // The candidate is still there from before, so the flag is all that has changed between the
    // two choices.
    enemy->SelectTarget();
    EXPECT_EQ(enemy->SightTarget(), foe);
    // Cleared, the enemy no longer holds it.
    Make("ClrT")->Apply(nullptr, nullptr, enemy);
    EXPECT_FALSE(enemy->HasSightTarget());
}

TEST_F(EnemyAIEventsTest, AlwaysDetectingThePlayerFindsOneOutOfSight)
{
    auto* enemy  = Add<CTargettingEnemyAI>();
    auto* player = Add<CPlayer>();
    // Both get health, a type and masks of 0xff, so that those do not keep the player from being
    // found and the missing sight range is left as the reason.
    for (CBaseAI* ai : {static_cast<CBaseAI*>(enemy), static_cast<CBaseAI*>(player)})
    {
        CActorHealth::AddHealthInfo(*ai)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*ai)->SetHealth(10.0f, 1, 0);
        ai->m_AIType        = 2;
        ai->m_CanTargetMask = ai->m_TargettedByMask = 0xff;
    }
    player->m_TypeFlags = CPlayer::TYPE_PLAYER;
    player->SetPosition(vector3(0.0f, 0.0f, 30.0f)); // no sight range given: unseen
    enemy->Setup();
    // One call may do only part of a pass; the result is nonzero when the pass is finished, so it
    // is called until then.
    while (!enemy->DetectTargets())
        ;
    EXPECT_TRUE(enemy->DetectedTargets().empty());
    // Nothing but this flag changes between the passes: the player is still at z 30.
    Make("DetP", "SetD = \"true\"")->Apply(nullptr, nullptr, enemy);
    while (!enemy->DetectTargets())
        ;
    // Detection only fills the list of candidates, and the target is chosen from it here.
    enemy->SelectTarget();
    EXPECT_EQ(enemy->SightTarget(), player);
}

TEST_F(EnemyAIEventsTest, AISoundsAtTheTargetOrTheParticleWithUnknownLevelsAsThree)
{
    auto* target       = Add<CActor>();
    target->m_Position = vector3(1.0f, 2.0f, 3.0f);
    auto* listener     = Add<CEventsHearingProbe>();
    listener->Live();
    const struct
    {
        int level;
        int type;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 3}, {4, 3}};
    // Levels 0 to 3 give the type of the same number; levels outside that range, tried with -1 and
    // 4, give 3.
    for (const auto& c : cases)
    {
        listener->m_Heard.clear();
        Make("MSnd", "SLvl = " + std::to_string(c.level))->Apply(nullptr, nullptr, target);
        // Exactly one sound per event; the assert also keeps the reads of m_Heard[0] from an empty
        // list.
        ASSERT_EQ(listener->m_Heard.size(), 1u);
        EXPECT_EQ(listener->m_Heard[0].second.m_Type, c.type) << c.level;
        EXPECT_EQ(listener->m_Heard[0].second.m_Position, target->m_Position);
        // The event gives no source actor, although it has a target whose position it uses.
        EXPECT_EQ(listener->m_Heard[0].first, nullptr);
    }
    // A loud sound 3.7 units away is heard: the enemy is threatened there.
    EXPECT_EQ(listener->StateId(), CTargettingEnemyAI::STATE_THREATENED);
    EXPECT_EQ(listener->ThreatenedPosition(), target->m_Position);

    listener->m_Heard.clear();
    PlacedParticle particle(&m_Level);
    particle.m_Position = vector3(4.0f, 5.0f, 6.0f);
    // Only a particle is given, so the sound is made at its position.
    Make("MSnd", "SLvl = 1")->Apply(&particle);
    // With neither particle nor target there is no place for a sound, so the list must still hold
    // one entry after this.
    Make("MSnd", "SLvl = 1")->Apply(nullptr, nullptr, nullptr);
    ASSERT_EQ(listener->m_Heard.size(), 1u);
    EXPECT_EQ(listener->m_Heard[0].second.m_Position, particle.m_Position);
    EXPECT_EQ(listener->m_Heard[0].second.m_Type, 1);
}
} // namespace
