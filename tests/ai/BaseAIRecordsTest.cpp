// The AI base's records: damage and the health budget, targeting masks,
// properties and defaults, Reset, and the list of live instances.
#include "StateTestAI.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIAccessory.h"
#include "ai/AITimer.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "rules/CorvaneLevel.h"
#include "rules/events/ObjectInlineGlobalList.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Health 10 of 10 after Begin.
void GiveRecordsTestHealth(CBaseAI& ai)
{
    // The maximum goes first because SetHealth clamps to it: with a maximum still at 0, the health
    // would end at 0 instead of 10. Begin comes last, and the damage tests then expect
    // m_HealthBudget to stand at 10 too.
    CActorHealth::AddHealthInfo(ai)->m_MaxHealth = 10.0f;
    ai.SetHealth(10.0f);
    ai.Begin();
}

TEST(BaseAIDamage, KindElevenIsScaledTheSourceHearsAndTheBudgetFallsByWhatWasLost)
{
    // In these rows the multiplier counts for kind 11 and is ignored for kind 4: 3 times 2 takes 6
    // and leaves 4, while the same 3 of kind 4 leaves 7. A factor below 1 softens the hit, so 3
    // times 0.5 leaves 8.5.
    const struct
    {
        float amount;
        int   kind;
        float multiplier;
        float health; // after
    } cases[] = {
        {3.0f, 11, 2.0f, 4.0f}, {3.0f, 11, 1.0f, 7.0f},
        {3.0f, 4, 2.0f, 7.0f},  {8.0f, 11, 2.0f, 0.0f}, // 16 asked, 10 lost
        {3.0f, 11, 0.5f, 8.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.amount) + " of kind " + std::to_string(c.kind) + " times " +
                     std::to_string(c.multiplier));
        // A fresh pair per row starts the health and the budget at 10 again and m_Hurt empty, so
        // no row sees an earlier hit.
        CStateTestAI victim, source;
        GiveRecordsTestHealth(victim);
        EXPECT_EQ(victim.m_HealthBudget, 10.0f);
        victim.m_DamageMultiplier = c.multiplier;
        CDamageInfo hit(c.amount, c.kind, &source, nullptr);
        victim.HandleDamage(hit, 0);
        EXPECT_FLOAT_EQ(victim.Health(), c.health);
        // The budget follows the health really lost, not the damage asked for. The hit of 16 takes
        // it from 10 to 0, not to -6.
        EXPECT_FLOAT_EQ(victim.m_HealthBudget, c.health);
        // The whole list is compared, so the source must be told exactly once and with the right
        // victim, even when the hit kills.
        EXPECT_EQ(source.m_Hurt, std::vector<const CBaseAI*>{&victim});
    }
    // The budget keeps falling across hits; a source that is no AI hears nothing.
    CStateTestAI victim;
    CActor       rock;
    GiveRecordsTestHealth(victim);
    // A plain CActor and a null pointer must both be accepted as the source. The two hits add up
    // on one victim: 10 less 2 less 3 leaves 5.
    CDamageInfo first(2.0f, 1, &rock, nullptr), second(3.0f, 1, nullptr, nullptr);
    victim.HandleDamage(first, 0);
    victim.HandleDamage(second, 0);
    EXPECT_FLOAT_EQ(victim.m_HealthBudget, 5.0f);
}

TEST(BaseAIDamage, HealthAndItsMaximum)
{
    CStateTestAI ai;
    EXPECT_EQ(ai.Health(), 0.0f);
    EXPECT_EQ(ai.MaxHealth(), 0.0f); // no health behaviour
    // Setting the health on an actor that has no health record creates the record, so the call is
    // not lost even though the value is.
    ai.SetHealth(5.0f);              // made, then clamped to its maximum of 0
    // Asserted rather than expected, since the lines below write through this pointer.
    ASSERT_NE(CActorHealth::Find(ai), nullptr);
    EXPECT_EQ(ai.Health(), 0.0f);
    CActorHealth::Find(ai)->m_MaxHealth = 8.0f;
    ai.SetHealth(12.0f);
    EXPECT_EQ(ai.Health(), 8.0f);
    EXPECT_EQ(ai.MaxHealth(), 8.0f);
}

TEST(BaseAITargeting, MasksHoldBitTypeLessOneForTypesOneToEight)
{
    CStateTestAI me, other;
    // Type n is held in bit n - 1, so 5 is bits 0 and 2 (types 1 and 3), and 0x80 is bit 7 (type
    // 8).
    me.m_CanTargetMask   = 5;    // types 1 and 3
    me.m_TargettedByMask = 0x80; // type 8
    const struct
    {
        int  type;
        bool canTarget;
        bool targettedBy;
    } cases[] = {
        {1, true, false},
        {2, false, false},
        {3, true, false},
        {8, false, true},
        // Outside 1-8 nothing matches, whatever a shift would make of it.
        {0, false, false},
        {9, false, false},
        {33, false, false},
        {-1, false, false},
        {-31, false, false},
    };
    for (const auto& c : cases)
    {
        other.m_AIType = c.type;
        EXPECT_EQ(me.CanTarget(other), c.canTarget) << c.type;
        EXPECT_EQ(me.CanBeTargettedBy(other), c.targettedBy) << c.type;
    }
    // With every bit from 1 to 8 set, a refusal must come from the range check and not from a
    // clear bit. Type 33 would shift by 32, which is undefined for a 32-bit int and on x86 acts as
    // a shift by 0, so it would pass for type 1.
    me.m_CanTargetMask = me.m_TargettedByMask = 0xFF;
    other.m_AIType                            = 33;
    EXPECT_FALSE(me.CanTarget(other));
    EXPECT_FALSE(me.CanBeTargettedBy(other));
}

// Gives the AI one property line through a real parser, with a star put in front of the text. The
// result is false both when the parser finds no entry and when ParseProperty refuses the key. The
// text is copied because Load is handed a writable buffer, and the copy lives until ParseProperty
// has read from it.
bool ParseRecordsTestProperty(CBaseAI& ai, const std::string& text)
{
    CPlainTextFileParser parser;
    std::string          copy = "*" + text;
    parser.Load(copy.data(), int(copy.size()));
    return parser.GetNext() && ai.ParseProperty(parser);
}

TEST(BaseAIProperties, TheTableFirstThenTheGameActor)
{
    CStateTestAI ai;
    // Defaults, and the fields left to the type files at 0.
    EXPECT_EQ(ai.m_DamageMultiplier, 1.0f);
    EXPECT_EQ(ai.m_AIRadius, 0.5f);
    EXPECT_EQ(ai.m_ShallowWaterHeight, 1.0f);
    EXPECT_EQ(ai.m_OnGround, 1);
    // Seven fields are summed to check them at once; a single one that starts away from 0 shows in
    // the sum.
    EXPECT_EQ(ai.m_AimAtHeight + ai.m_EyeHeight + ai.m_MovementSpeed + ai.m_TurnSpeed + ai.m_PSMA + ai.m_PSMD +
                  ai.m_PSMP,
              0.0f);
    EXPECT_EQ(ai.m_AIType, 0);
    EXPECT_EQ(ai.m_HeadingForPathNode, 0);
    EXPECT_EQ(ai.m_pBoneOverrideManager, nullptr);

    for (const char* line :
         {"AITy = 3",       "EyeH = 1.6",     "SWHt = 0.8",           "AAtH = 1.2",      "AIRd = 0.75",     "LTar = 4",
          "AcN1 = \"Gun\"", "AcN3 = \"Hat\"", "AcP1 = \"RightHand\"", "AcP2 = \"Back\"", "PSMO = \"true\"", "PSMP = 1",
          "PSMA = 2",       "PSMD = 3",       "PVal = 250",           "FDMl = 2.5",      "IgNv = \"true\"", "CTTy = 6",
          "TBTy = 129",     "BAOL = 0.25"})
        EXPECT_TRUE(ParseRecordsTestProperty(ai, line)) << line;
    // An unknown key must be reported by a false result, so that the caller can tell it was not
    // taken.
    EXPECT_FALSE(ParseRecordsTestProperty(ai, "Nope = 1"));
    EXPECT_EQ(ai.m_AIType, 3);
    EXPECT_FLOAT_EQ(ai.m_EyeHeight, 1.6f);
    EXPECT_FLOAT_EQ(ai.m_ShallowWaterHeight, 0.8f);
    EXPECT_FLOAT_EQ(ai.AimAtHeight(), 1.2f);
    EXPECT_FLOAT_EQ(ai.m_AIRadius, 0.75f);
    EXPECT_EQ(ai.m_LTar, 4);
    EXPECT_STREQ(ai.m_Accessories[0].m_TypeName.c_str(), "Gun");
    // The keys count slots from 1 and the array from 0: AcN1 fills slot 0 and AcN3 slot 2. No AcN2
    // was given, so slot 1 has a hot point but no type name.
    EXPECT_STREQ(ai.m_Accessories[1].m_TypeName.c_str(), "");
    EXPECT_STREQ(ai.m_Accessories[2].m_TypeName.c_str(), "Hat");
    EXPECT_STREQ(ai.m_Accessories[0].m_HotPointName.c_str(), "RightHand");
    EXPECT_STREQ(ai.m_Accessories[1].m_HotPointName.c_str(), "Back");
    EXPECT_EQ(ai.m_PSMO, 1);
    // The weights give each field its own digit, 1 + 2 * 10 + 3 * 100 = 321, so two swapped keys
    // would change the sum.
    EXPECT_EQ(ai.m_PSMP + ai.m_PSMA * 10.0f + ai.m_PSMD * 100.0f, 321.0f);
    EXPECT_EQ(ai.PointValue(), 250.0f);
    EXPECT_EQ(ai.m_DamageMultiplier, 2.5f);
    EXPECT_EQ(ai.m_IgnoresNavigation, 1);
    // As target types, 6 is types 2 and 3, and 129 is types 1 and 8.
    EXPECT_EQ(ai.m_CanTargetMask, 6);
    EXPECT_EQ(ai.m_TargettedByMask, 129);
    EXPECT_EQ(ai.m_FadedAlpha, 0.25f);
}

// Reset drops the state without its exit and clears the navigation and
// status, keeping properties, masks, accessories and timers.
TEST(BaseAIReset, DropsTheStateAndNavigationKeepsTheRest)
{
    CStateTestAI ai;
    CAITimer     timer;
    CAIAccessory gun;
    ai.AddAITimer(&timer);
    ai.m_Accessories[0].m_pAccessory = &gun;
    ai.m_Accessories[0].m_Active     = 1;
    ai.m_HasAccessories              = 1;
    ai.m_CanTargetMask               = 3;
    ai.m_TargettedByMask             = 4;
    ai.m_DamageMultiplier            = 3.0f;
    // Entering a state and updating it gives Reset an id, a row and a running time to clear.
    ai.SetState("Idle");
    ai.UpdateState(0.1f);
    ai.m_DesiredPosition           = vector3(1.0f, 2.0f, 3.0f);
    ai.m_OnGround                  = 0;
    ai.m_OnFire                    = 1;
    ai.m_Underwater                = 1;
    ai.m_TargetVisible             = 1;
    ai.m_TemporaryDestinationTimer = 0.3f;
    ai.m_LTar                      = 2;
    ai.m_VisionTarget              = &gun;
    // Emptied just before Reset, so that a logged exit could come from nowhere else.
    ai.m_Log.clear();
    ai.Reset();
    EXPECT_EQ(ai.StateId(), 0);
    EXPECT_EQ(ai.m_pStateInfo, nullptr);
    EXPECT_EQ(ai.StateTime(), 0.0f);
    EXPECT_EQ(ai.m_Log, std::vector<std::string>{}); // no exit
    EXPECT_EQ(ai.m_DesiredPosition.x + ai.m_DesiredPosition.y + ai.m_DesiredPosition.z, 0.0f);
    // The ground flag returns to its default of 1, not to 0 like its neighbours; it was set to 0
    // above so that this shows.
    EXPECT_EQ(ai.m_OnGround, 1);
    // m_LTar is cleared although a property can set it, unlike the damage multiplier and the
    // masks, which survive.
    EXPECT_EQ(ai.m_OnFire + ai.m_Underwater + ai.m_TargetVisible + ai.m_LTar, 0);
    EXPECT_EQ(ai.m_TemporaryDestinationTimer, 0.0f);
    EXPECT_EQ(ai.m_VisionTarget.get(), nullptr);
    EXPECT_EQ(ai.m_AITimers, std::vector<CAITimer*>{&timer});
    EXPECT_EQ(ai.m_Accessories[0].m_pAccessory, &gun);
    EXPECT_EQ(ai.m_Accessories[0].m_Active, 1);
    EXPECT_EQ(ai.m_HasAccessories, 1);
    EXPECT_EQ(ai.m_CanTargetMask, 3);
    EXPECT_EQ(ai.m_TargettedByMask, 4);
    EXPECT_EQ(ai.m_DamageMultiplier, 3.0f);
}

class BaseAIInstances : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so both levels go before the game is uninstalled and
    // destroyed.
    CTestGame     m_Game;
    ScopedGame    m_Installed{m_Game};
    CCorvaneLevel m_LevelA, m_LevelB;
};

std::vector<CBaseAI*> ListedIn(const CLevel* level)
{
    // Collects the AIs in list order, so comparing the result checks order as well as membership.
    // A null level means no filter; Next needs the same level as First, or the walk would change
    // its filter midway.
    std::vector<CBaseAI*> listed;
    for (CBaseAI* ai = CObjectInlineGlobalList<CBaseAI>::First(level); ai;
         ai          = CObjectInlineGlobalList<CBaseAI>::Next(ai, level))
        listed.push_back(ai);
    return listed;
}

TEST_F(BaseAIInstances, NewestFirstByLevelAndUnlinkedWhenDestroyed)
{
    // The list is global, so an AI left alive by another test would spoil the comparisons below;
    // the test stops here in that case.
    ASSERT_EQ(ListedIn(nullptr), std::vector<CBaseAI*>{});
    auto* a1    = new CStateTestAI;
    auto* b1    = new CStateTestBaseAI;
    auto  loose = std::make_unique<CStateTestAI>();
    auto* a2    = new CStateTestAI;
    m_LevelA.AddActor(a1, nullptr);
    m_LevelB.AddActor(b1, nullptr);
    m_LevelA.AddActor(a2, nullptr);
    // The order is that of construction, newest first, and joining a level later does not move an
    // AI. The loose one is in no level, so it shows up here and in neither of the level lists.
    EXPECT_EQ(ListedIn(nullptr), (std::vector<CBaseAI*>{a2, loose.get(), b1, a1}));
    EXPECT_EQ(ListedIn(&m_LevelA), (std::vector<CBaseAI*>{a2, a1}));
    EXPECT_EQ(ListedIn(&m_LevelB), (std::vector<CBaseAI*>{b1}));
    // A plain actor is on no list of AIs.
    m_LevelB.AddActor(new CActor, nullptr);
    EXPECT_EQ(ListedIn(&m_LevelB), (std::vector<CBaseAI*>{b1}));

    // This one sits between a2 and b1, so its neighbours must be joined up.
    loose.reset();
    EXPECT_EQ(ListedIn(nullptr), (std::vector<CBaseAI*>{a2, b1, a1}));
    // a2 is now the head of the list, so First has to move on to b1. It leaves its level before it
    // is deleted.
    m_LevelA.RemoveActor(a2);
    m_LevelA.DeleteActor(a2);
    EXPECT_EQ(ListedIn(nullptr), (std::vector<CBaseAI*>{b1, a1}));
}
} // namespace
