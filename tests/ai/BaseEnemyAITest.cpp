// The enemy base: its tables, the infrequent-update slots, set-up, the
// region leash, alert levels, group actions, heys, animation ends, the
// summary line and Reset; then damage, death, the corpse and Limbo.
#include "ai/BaseEnemyAI.h"

#include "actors/ActorTypeInfo.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIGroupController.h"
#include "ai/AIMarker.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "collision/FloatingPhysics.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/physics/GroundInfo.h"
#include "data/PlainTextFileParser.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/level/Level.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/BoxRegion.h"
#include "world/Light.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// An enemy that notes its infrequent updates, its causes and messages.
class CEnemyBaseProbe : public CBaseEnemyAI
{
public:
    // Counts before forwarding, so the base's own work still happens and the slot test can tell on
    // which frames this enemy got its turn.
    void DoInfrequentUpdate(float dt) override
    {
        ++m_InfrequentUpdates;
        CBaseEnemyAI::DoInfrequentUpdate(dt);
    }
    // The cause is noted before the base handles it, so causes the base raises in turn end up
    // after it in the list.
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        m_Causes.push_back(cause);
        CBaseEnemyAI::HandleCause(cause, other, data);
    }
    // The base's answer is returned unchanged, so noting a message does not alter how the sender
    // sees the enemy.
    int HandleMessage(CActor* from, int message, const void* a, const void* b) override
    {
        m_Messages.push_back(message);
        return CBaseEnemyAI::HandleMessage(from, message, a, b);
    }
    int              m_InfrequentUpdates = 0;
    std::vector<int> m_Causes;
    std::vector<int> m_Messages;
};

// Makes plain actors of the types "coin" and "gem" and nothing else.
class CEnemyBaseGame : public CTestGame
{
public:
    // Matches on a substring, so a name with text around "coin" or "gem" still makes an actor. A
    // null name is read as empty and yields nullptr, as does a name such as "broken", which the
    // death test uses for a spawn that fails.
    CActor* CreateActor(const char* name) override
    {
        const std::string type(name ? name : "");
        if (type.find("coin") != std::string::npos || type.find("gem") != std::string::npos)
            return new CActor;
        return nullptr;
    }
};

struct EnemyBaseWorld
{
    // The warnings list is static and outlives a test, so it is emptied here. Without that, the
    // warning checks would also count what earlier tests left behind.
    EnemyBaseWorld()
    {
        game.m_FrameTime = 1.0f / 60.0f;
        CRunTimeWarningsDebugMenu::Clear();
    }
    // Some tests point the level at an octree that is a local declared after this world, and so is
    // destroyed before it. Clearing the pointer here, before the member level is destroyed, keeps
    // the level from reaching a dead octree during its own teardown.
    ~EnemyBaseWorld() { level.m_pWorldCollisionOctree = nullptr; }

    // Puts the enemy into the level first, then gives it a position and equal maximum and current
    // health. The tests keep the raw pointer and do not delete it. Tests that check a Reset expect
    // to get this same health back.
    template <class T = CEnemyBaseProbe> T* Add(const vector3& p = vector3(0, 0, 0), float health = 10.0f)
    {
        T* enemy = new T;
        level.AddActor(enemy, nullptr);
        enemy->SetPosition(p);
        CActorHealth::AddHealthInfo(*enemy)->m_MaxHealth = health;
        CActorHealth::Find(*enemy)->SetHealth(health, 1, 0);
        return enemy;
    }
    // Reads "Tag = value" lines through the enemy's own properties.
    static void Parse(CBaseEnemyAI& enemy, const std::string& text)
    {
        size_t start = 0;
        while (start < text.size())
        {
            // A last line without a newline ends at the end of the text; start then becomes size +
            // 1, which ends the loop.
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            // The parser is handed tag lines that begin with a star, so callers can leave it out.
            // A new parser takes each line, and a tag the enemy does not accept fails the test
            // with the offending line shown.
            const std::string    line = "*" + text.substr(start, end - start);
            CPlainTextFileParser parser;
            parser.Load(line.data(), int(line.size()));
            EXPECT_TRUE(parser.GetNext() && enemy.ParseProperty(parser)) << line;
            start = end + 1;
        }
    }
    // The frame count goes up before the Update because the infrequent slot is chosen from it.
    // Only the given enemy is updated; a test that needs several enemies on the same frame must
    // write its own loop.
    void Frames(CBaseEnemyAI& enemy, int n, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; i++)
        {
            ++game.m_FrameCount;
            enemy.Update(dt);
        }
    }

    // The order of these three members matters. The game is installed before the level is built,
    // and as destruction runs backwards, the level goes while the game is still installed.
    CEnemyBaseGame game;
    ScopedGame     installed{game};
    CLevel         level;
};

// True only for exactly one match, so a warning that is raised twice fails just as a missing one
// does.
bool EnemyBaseWarned(const char* text)
{
    int count = 0;
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        if (std::string(CRunTimeWarningsDebugMenu::m_warnings[i]).find(text) != std::string::npos)
            ++count;
    return count == 1;
}

// An actor with no mode reads as 0, which none of the ids in the mode rows tested below uses.
int EnemyMode(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }
} // namespace

TEST(EnemyBase, TablesHoldTheirRows)
{
    CBaseEnemyAI enemy;
    // A selection of rows, not the whole table. Special1 and Special12 stand for the run between
    // them: ids 9 to 20 are twelve consecutive values.
    const struct
    {
        const char* name;
        int         id, priority;
        u32         flags;
    } modes[] = {
        {"Idle", 1, 100, 0},
        {"IdleAlternate", 2, 110, 0},
        {"RotateLeft", 3, 200, 0x08000000},
        {"RotateRight", 4, 200, 0x08000000},
        {"Walk", 5, 100, 0x40000000},
        {"Run", 6, 100, 0x40000000},
        {"Death", 7, 1100, 0x01000000},
        {"Sit", 8, 300, 0},
        {"Special1", 9, 100, 0},
        {"Special12", 20, 100, 0},
        {"Limbo", 21, 1900, 0x01000000},
    };
    for (const auto& m : modes)
    {
        const CActorModeInfo* row = enemy.ModeInfo(m.name);
        ASSERT_NE(row, nullptr) << m.name;
        EXPECT_EQ(row->m_Id, m.id) << m.name;
        EXPECT_EQ(row->m_Priority, m.priority) << m.name;
        EXPECT_EQ(row->m_Flags, m.flags) << m.name;
        EXPECT_EQ(row->m_Tasks, nullptr) << m.name;
    }
    EXPECT_EQ(enemy.StateCount(), 3);
    const char* states[] = {"DoNothing", "Goto", "FollowPath"};
    // Ids count from 1 and the array of names from 0, hence id - 1 below.
    for (int id = 1; id <= 3; id++)
    {
        const CActorModeInfo* row = enemy.StateInfo(id);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->m_Name, states[id - 1]);
        EXPECT_EQ(row->m_Flags, 0x20000000u);
        // Compares two truths, so it checks both ways: DoNothing must have no tasks, and Goto and
        // FollowPath must have some.
        EXPECT_EQ(row->m_Tasks == nullptr, id == 1);
    }
}

TEST(EnemyBase, SlotsRunOneFrameInFive)
{
    EnemyBaseWorld                w;
    // The slot counter is static and moves on with the enemies made, so it is set to 0 here.
    // Otherwise enemies from earlier tests would shift the slots expected below.
    ScopedGlobal<u8>              slot{CBaseEnemyAI::m_InfrequentUpdateCount, 0};
    std::vector<CEnemyBaseProbe*> enemies;
    for (int i = 0; i < 6; i++)
        enemies.push_back(w.Add());
    // The sixth enemy wraps round to slot 0, so it shares its frames with the first.
    const int slots[] = {0, 1, 2, 3, 4, 0};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(enemies[size_t(i)]->m_InfrequentSlot, slots[i]);
    // 7 modulo 5 is 2, so of the six enemies the one in slot 2 gets its infrequent update, and the
    // pair in slot 0 must wait.
    w.game.m_FrameCount = 7;
    for (CEnemyBaseProbe* e : enemies)
        e->Update(1.0f / 60.0f);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(enemies[size_t(i)]->m_InfrequentUpdates, i == 2 ? 1 : 0) << i;
}

TEST(EnemyBase, InitAndSetupTakeTheirDefaults)
{
    EnemyBaseWorld   w;
    CEnemyBaseProbe* plain = w.Add(vector3(1, 2, 3));
    EXPECT_NE(plain->m_pPhysics, nullptr);
    EXPECT_NE(plain->m_pFloatingPhysics, nullptr);
    // Compared with the mask itself rather than with 0, so both bits have to be set.
    EXPECT_EQ(plain->m_PublicSettings & 0x810000u, 0x810000u);
    // Setup turns this into the current alert level, while the previous level stays 0 instead of
    // taking a copy.
    plain->m_InitialAlertLevel = 2;
    plain->Setup();
    EXPECT_EQ(EnemyMode(*plain), CBaseEnemyAI::MODE_IDLE);
    EXPECT_EQ(plain->m_AlertLevel, 2);
    EXPECT_EQ(plain->m_PreviousAlertLevel, 0);
    EXPECT_FLOAT_EQ(plain->m_HomePosition.x, 1.0f);
    EXPECT_FLOAT_EQ(plain->m_HomePosition.z, 3.0f);
    const CGroundInfo* ground = CGroundInfo::Find(*plain);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->m_GroundLists, 0x106);
    EXPECT_EQ(ground->m_ExcludedGroundLists, 0x28);
    EXPECT_NEAR(ground->m_MinimumNormalHeight, 0.7071f, 1e-4f);
    // The first state is entered here, not in Setup. With no ISta given, that state is DoNothing.
    plain->HandleAllResourcesLoaded(nullptr);
    EXPECT_EQ(plain->StateId(), CBaseEnemyAI::STATE_DO_NOTHING);

    CEnemyBaseProbe* sitter = w.Add();
    // The properties must be parsed before Setup and HandleAllResourcesLoaded, which turn the
    // names into a mode and a state. TSpd is written in degrees and held in radians: 90 * pi / 180
    // = 1.5708.
    EnemyBaseWorld::Parse(*sitter, "IMod = \"Sit\"\nISta = \"Goto\"\nTSpd = 90\nDTrB = 0.5\nLDSd = \"S=4\"\n");
    sitter->Setup();
    sitter->HandleAllResourcesLoaded(nullptr);
    EXPECT_EQ(EnemyMode(*sitter), CBaseEnemyAI::MODE_SIT);
    EXPECT_EQ(sitter->StateId(), CBaseEnemyAI::STATE_GOTO);
    EXPECT_NEAR(sitter->m_TurnSpeed, 1.5708f, 1e-4f);
    EXPECT_FLOAT_EQ(sitter->m_DefaultBlendTime, 0.5f);
    EXPECT_EQ(sitter->m_LightDamageSound.m_SoundId, 4);

    // An initial state that no row has leaves it without one.
    CEnemyBaseProbe* lost = w.Add();
    EnemyBaseWorld::Parse(*lost, "ISta = \"Nowhere\"\n");
    lost->HandleAllResourcesLoaded(nullptr);
    EXPECT_EQ(lost->StateId(), 0);
}

TEST(EnemyBase, ARegionLeashTakesTheSmallestContainingRegion)
{
    EnemyBaseWorld   w;
    CCollisionOctree world; // regions are looked for only in a level with a world
    w.level.m_pWorldCollisionOctree = &world;
    // Makes a cube-shaped region round the origin. Scale and position are set before its Setup.
    auto addRegion                  = [&](float size)
    {
        CBoxRegion* r = new CBoxRegion;
        w.level.AddActor(r, nullptr);
        r->SetScale(vector3(size, size, size));
        r->SetPosition(vector3(0, 0, 0));
        r->Setup();
        return r;
    };
    // The smallest region is added between the two larger ones, so a search that simply kept the
    // first or the last match would fail.
    addRegion(20.0f);
    CBoxRegion* small = addRegion(4.0f);
    addRegion(40.0f);

    CEnemyBaseProbe* leashed   = w.Add(vector3(0.5f, 0.5f, 0.5f));
    // The flag has to be set before Begin, since that is where the region is looked for.
    leashed->m_LeashedToRegion = 1;
    leashed->Begin();
    EXPECT_EQ(leashed->m_LeashRegion.get(), small);
    EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 0);

    CEnemyBaseProbe* outside   = w.Add(vector3(500, 0, 500));
    // The warning text carries this name, which lets the check below tie it to this enemy.
    outside->m_DebugName       = "Stray";
    outside->m_LeashedToRegion = 1;
    outside->Begin();
    EXPECT_EQ(outside->m_LeashRegion.get(), nullptr);
    EXPECT_TRUE(EnemyBaseWarned("Creature Stray leashed to region but was not in a region"));
    // The destination starts at the reference point.
    EXPECT_FLOAT_EQ(outside->m_DestinationPosition.x, 500.0f);
}

TEST(EnemyBase, AlertGroupActionsAndHeys)
{
    EnemyBaseWorld   w;
    CEnemyBaseProbe* enemy = w.Add();
    // The same level is set twice on purpose. The second call still moves the current level into
    // the previous one, giving 2 and not 0, and still sends cause 46 and message 8, so there is no
    // early way out for an unchanged level.
    enemy->SetAlertLevel(CBaseEnemyAI::eAlertLevel(2));
    enemy->SetAlertLevel(CBaseEnemyAI::eAlertLevel(2));
    EXPECT_EQ(enemy->m_PreviousAlertLevel, 2);
    EXPECT_EQ(enemy->m_AlertLevel, 2);
    EXPECT_EQ(std::count(enemy->m_Causes.begin(), enemy->m_Causes.end(), 46), 2);
    EXPECT_EQ(std::count(enemy->m_Messages.begin(), enemy->m_Messages.end(), 8), 2);

    // Without a group controller there is no one to ration the action, so the request is granted
    // and stored on the enemy.
    EXPECT_TRUE(enemy->RequestGroupAction(3));
    EXPECT_EQ(enemy->m_GroupAction, 3);

    // A hey from a group controller joins its group.
    auto* controller = new CAIGroupController;
    w.level.AddActor(controller, nullptr);
    enemy->HandleHey(*controller, nullptr, "", 0.0f);
    EXPECT_EQ(enemy->GroupController(), controller);
    ASSERT_EQ(controller->m_Members.size(), 1u);
    EXPECT_EQ(controller->m_Members[0].get(), enemy);
    // In a group, the controller rations the actions: one cover attack at
    // a time, and a refused request stores nothing.
    controller->m_MaxPerAction[CAIGroupController::GROUP_ACTION_COVER_ATTACK] = 1;
    EXPECT_TRUE(enemy->RequestGroupAction(CAIGroupController::GROUP_ACTION_COVER_ATTACK));
    EXPECT_EQ(enemy->m_GroupAction, CAIGroupController::GROUP_ACTION_COVER_ATTACK);
    // Clearing the enemy's own field makes a wrongly stored action visible after the refusal. It
    // does not give the place back to the controller, which is why the next request is still
    // turned down.
    enemy->m_GroupAction = 0;
    EXPECT_FALSE(enemy->RequestGroupAction(CAIGroupController::GROUP_ACTION_COVER_ATTACK));
    EXPECT_EQ(enemy->m_GroupAction, 0);

    // One naming a goto marker makes it the goto target; other markers go to
    // the AI base.
    CActorTypeInfo markerType;
    // The markers are made with new and not through the game, so their type has to be set by hand.
    markerType.m_Name.m_String = "AIMarker";
    auto* gotoMarker           = new CAIMarker;
    auto* coverMarker          = new CAIMarker;
    for (CAIMarker* m : {gotoMarker, coverMarker})
    {
        w.level.AddActor(m, nullptr);
        m->m_pTypeInfo = &markerType;
    }
    gotoMarker->m_MarkerType  = CAIMarker::TYPE_GOTO;
    coverMarker->m_MarkerType = 6;
    // The cover marker goes first, while the goto target is still null; sent second, it could not
    // show that it leaves the target alone.
    enemy->HandleHey(*controller, coverMarker, "", 0.0f);
    EXPECT_EQ(enemy->GotoTarget(), nullptr);
    enemy->HandleHey(*controller, gotoMarker, "", 0.0f);
    EXPECT_EQ(enemy->GotoTarget(), gotoMarker);
    // markerType is a local and dies before the level does, so the markers must let go of it
    // before the test ends.
    for (CAIMarker* m : {gotoMarker, coverMarker})
        m->m_pTypeInfo = nullptr;
}

TEST(EnemyBase, BlendsForcesAndAnimationEnds)
{
    EnemyBaseWorld   w;
    CEnemyBaseProbe* enemy    = w.Add();
    enemy->m_DefaultBlendTime = 0.266667f;
    // The outputs start with values other than the expected ones, so the call itself has to fill
    // them in.
    CMesh::eBlendType blend   = CMesh::BLEND_NONE;
    float             time    = 0.0f;
    unsigned int      flags   = 0;
    enemy->GetAnimationTransitionInfo(1, 5, blend, time, flags);
    EXPECT_EQ(blend, CMesh::BLEND_LINEAR);
    EXPECT_FLOAT_EQ(time, 0.266667f);

    enemy->AddPhysics();
    enemy->m_IgnoresForceEvents = 1;
    // Starting from rest, any upward speed afterwards could only come from the force event.
    enemy->m_pPhysics->m_Velocity.Zero();
    enemy->HandleForceEvent(0, nullptr, vector3(0, 50, 0));
    EXPECT_FLOAT_EQ(enemy->m_pPhysics->m_Velocity.y, 0.0f);

    // An alternate idle falls back to Idle when its animation ends, but Death must hold, or the
    // corpse would stand up again.
    enemy->SetMode(CBaseEnemyAI::MODE_IDLE_ALTERNATE);
    enemy->HandleEndOfAnimation();
    EXPECT_EQ(EnemyMode(*enemy), CBaseEnemyAI::MODE_IDLE);
    enemy->SetMode(CBaseEnemyAI::MODE_DEATH);
    enemy->HandleEndOfAnimation();
    EXPECT_EQ(EnemyMode(*enemy), CBaseEnemyAI::MODE_DEATH);
}

TEST(EnemyBase, SummaryLineAndItsBuffer)
{
    EnemyBaseWorld   w;
    CEnemyBaseProbe* enemy = w.Add();
    enemy->SetState(CBaseEnemyAI::STATE_GOTO);
    enemy->SetSummarizeString("Going to object");
    char buffer[512];
    enemy->Summarize(buffer, sizeof buffer, 0);
    // Looked for inside the text, so other output may come before it. The string set above follows
    // the numbers on a line of its own.
    EXPECT_NE(std::strstr(buffer, "S:Goto  CN:-1  DN:-1\nGoing to object"), nullptr) << buffer;
    // A small buffer is filled, never passed.
    char small[12];
    // The array has 12 bytes but the call is told 8. A length below 8 proves that the terminator
    // lies within the allowed part, and the 'x' at index 9 that the tail was not written.
    std::memset(small, 'x', sizeof small);
    enemy->Summarize(small, 8, 0);
    EXPECT_LT(std::strlen(small), 8u);
    EXPECT_EQ(small[9], 'x');
}

TEST(EnemyBase, ResetRestoresTheSetUp)
{
    EnemyBaseWorld   w;
    CEnemyBaseProbe* enemy = w.Add();
    EnemyBaseWorld::Parse(*enemy, "IAlr = 1\nISta = \"Goto\"\n");
    // These masks are set before Setup to values that differ from the corpse's, so the checks
    // after Reset show a true return and not a leftover.
    enemy->m_TypeFlags = 0x30;
    enemy->m_SolidMask = 0x3;
    enemy->Setup();
    enemy->HandleAllResourcesLoaded(nullptr);
    CActor seat;
    enemy->SetSittingObject(&seat, 2);
    // From here on, values are moved away from what the set-up gave: alert 3 against 1, DoNothing
    // against Goto. A field that Reset forgot would keep its changed value.
    enemy->SetAlertLevel(CBaseEnemyAI::eAlertLevel(3));
    enemy->m_Invulnerable = 1;
    enemy->m_GroupAction  = 4;
    enemy->SetState(CBaseEnemyAI::STATE_DO_NOTHING);
    // Death follows inside this call, with no Update needed. Of the type flags 0x30, bit 0x20
    // remains, 0x10 is gone and 0x8000 is new.
    enemy->SetHealth(0.0f); // dies: the corpse's collision
    ASSERT_EQ(EnemyMode(*enemy), CBaseEnemyAI::MODE_DEATH);
    EXPECT_EQ(enemy->m_TypeFlags, 0x8020);

    enemy->Reset();
    EXPECT_EQ(enemy->m_TypeFlags, 0x30);
    EXPECT_EQ(enemy->m_SolidMask, 0x3u);
    // -1 means that nothing is saved, so a later death will save the collision anew.
    EXPECT_EQ(enemy->m_SavedKindBits, -1);
    EXPECT_FLOAT_EQ(enemy->Health(), 10.0f);
    EXPECT_EQ(EnemyMode(*enemy), CBaseEnemyAI::MODE_IDLE);
    EXPECT_EQ(enemy->StateId(), CBaseEnemyAI::STATE_GOTO);
    EXPECT_EQ(enemy->m_AlertLevel, 1);
    // The previous level goes to 0 too; it does not keep the 3 that Reset has just replaced.
    EXPECT_EQ(enemy->m_PreviousAlertLevel, 0);
    EXPECT_EQ(enemy->m_Invulnerable, 0);
    EXPECT_EQ(enemy->m_GroupAction, 0);
    EXPECT_EQ(enemy->m_pSeat.get(), nullptr);
    EXPECT_EQ(enemy->m_SeatHotPoint, -1);
}

namespace
{
// An enemy of 100 health with its three damage sounds 1, 2 and 3.
CEnemyBaseProbe* EnemyDamageTarget(EnemyBaseWorld& w)
{
    // With 100 health the small hits of the sound and accumulator tests do not kill. Three
    // different sound ids let m_LastDamageSound tell which band a hit fell into.
    CEnemyBaseProbe* enemy = w.Add(vector3(0, 0, 0), 100.0f);
    EnemyBaseWorld::Parse(*enemy, "LDSd = \"S=1\"\nMDSd = \"S=2\"\nHDSd = \"S=3\"\n");
    return enemy;
}

void EnemyDamageHit(CBaseEnemyAI& enemy, float amount)
{
    CDamageInfo info(amount, 0);
    enemy.HandleDamage(info, 1);
}

// Finds the actors by the debug name they carry once spawned. The order is that of the level's
// walk, not of the spawn slots, so callers must tell them apart by other means.
std::vector<CActor*> EnemyDamageSpawned(const CLevel& level)
{
    std::vector<CActor*> spawned;
    level.ForEachActor(
        [&](CActor* a)
        {
            if (a->m_DebugName == "enemy-spawned actor")
                spawned.push_back(a);
        });
    return spawned;
}
} // namespace

TEST(EnemyDamage, SoundsByAmountThenAQuietTime)
{
    EnemyBaseWorld   w;
    CEnemyBaseProbe* enemy = EnemyDamageTarget(w);
    const struct
    {
        float amount;
        int   sound;
    } cases[] = {{0.5f, 1}, {2.0f, 1}, {2.5f, 2}, {10.0f, 2}, {10.5f, 3}};
    for (const auto& c : cases)
    {
        // Without this the quiet time begun by the case before would silence this one.
        enemy->m_DamageSoundCooldown = 0;
        enemy->m_LastDamageSound     = -1;
        EnemyDamageHit(*enemy, c.amount);
        EXPECT_EQ(enemy->m_LastDamageSound, c.sound) << c.amount;
        EXPECT_EQ(enemy->m_DamageSoundCooldown, 30);
    }
    // None again for 30 frames.
    enemy->m_LastDamageSound = -1;
    // 29 of the 30 frames leave one to go, so the next hit is silent. One frame later a hit sounds
    // again, which also shows that the silent hit did not restart the count.
    w.Frames(*enemy, 29);
    EnemyDamageHit(*enemy, 1.0f);
    EXPECT_EQ(enemy->m_LastDamageSound, -1);
    w.Frames(*enemy, 1);
    EnemyDamageHit(*enemy, 1.0f);
    EXPECT_EQ(enemy->m_LastDamageSound, 1);
}

TEST(EnemyDamage, AccumulatorCriticalLogicAndInvulnerability)
{
    EnemyBaseWorld   w;
    CEnemyBaseProbe* enemy          = EnemyDamageTarget(w);
    // At a limit of 10 the hits add up to 4, then 8, and the third would make 12. That passes the
    // limit and sets the sum to 0; the 2 left over is not carried on.
    enemy->m_DamageAccumulatorLimit = 10.0f;
    EnemyDamageHit(*enemy, 4.0f);
    EnemyDamageHit(*enemy, 4.0f);
    EXPECT_FLOAT_EQ(enemy->m_DamageAccumulator, 8.0f);
    EnemyDamageHit(*enemy, 4.0f);
    EXPECT_FLOAT_EQ(enemy->m_DamageAccumulator, 0.0f);
    EnemyDamageHit(*enemy, 4.0f);
    // Half a second drains 2.5, so 4 becomes 1.5. The same again would give -1, but the sum stops
    // at 0.
    enemy->UpdateDamageLogic(0.5f);
    EXPECT_FLOAT_EQ(enemy->m_DamageAccumulator, 1.5f);
    enemy->UpdateDamageLogic(0.5f);
    EXPECT_FLOAT_EQ(enemy->m_DamageAccumulator, 0.0f);
    // Off below 0: neither damage nor time moves it.
    enemy->m_DamageAccumulatorLimit = -1.0f;
    enemy->m_DamageAccumulator      = 3.0f;
    EnemyDamageHit(*enemy, 4.0f);
    enemy->UpdateDamageLogic(1.0f);
    EXPECT_FLOAT_EQ(enemy->m_DamageAccumulator, 3.0f);

    // Health 80 now: at or below CThr once per life.
    enemy->m_CriticalHealth = 75.0f;
    // 80 - 4 = 76 is still above 75. The hit of 1 after it lands exactly on 75, and an equal value
    // counts as critical.
    EnemyDamageHit(*enemy, 4.0f);
    EXPECT_EQ(enemy->m_CriticalLogicChosen, 0);
    EnemyDamageHit(*enemy, 1.0f);
    EXPECT_EQ(enemy->m_CriticalLogicChosen, 1);
    enemy->Reset();
    EXPECT_EQ(enemy->m_CriticalLogicChosen, 0);

    // Invulnerable: the whole sequence with nothing taken.
    enemy->m_Invulnerable        = 1;
    // Cooldown and flags are cleared so that the sound and the flag bit checked below can only
    // come from this hit.
    enemy->m_DamageSoundCooldown = 0;
    enemy->m_Flags               = 0;
    EnemyDamageHit(*enemy, 50.0f);
    EXPECT_FLOAT_EQ(enemy->Health(), 100.0f);
    EXPECT_EQ(enemy->m_Flags & 0x2, 0x2);
    // A hit of 50 would be heavy by its amount. The light sound is chosen because the amount
    // actually taken is 0.
    EXPECT_EQ(enemy->m_LastDamageSound, 1);
}

TEST(EnemyDamage, DeathSpawnsTheSlotsAndTheCorpseFades)
{
    EnemyBaseWorld   w;
    CEnemyBaseProbe* enemy = EnemyDamageTarget(w);
    // Slot 1 is certain, with a sideways speed of 3. Slot 2 has a chance of 0, slot 3 names
    // something the game cannot make, and slot 4 is certain with a speed of 0. So two actors are
    // expected, and a failed slot must not stop the ones after it.
    EnemyBaseWorld::Parse(*enemy, "SpA1 = \"coin\"\nSpC1 = 100\nSpV1 = 3\nSpA2 = \"gem\"\nSpC2 = 0\n"
                                  "SpA3 = \"broken\"\nSpC3 = 100\n"
                                  "SpA4 = \"gem\"\nSpC4 = 100\nSpV4 = 0\nDDFd = 1\n");
    enemy->SetPosition(vector3(5, 1, 5));
    EnemyDamageHit(*enemy, 200.0f);
    EXPECT_TRUE(enemy->IsDead());
    EXPECT_EQ(EnemyMode(*enemy), CBaseEnemyAI::MODE_DEATH);
    std::vector<CActor*> spawned = EnemyDamageSpawned(w.level);
    ASSERT_EQ(spawned.size(), 2u);
    for (CActor* a : spawned)
    {
        // 1.3 lies midway between the two heights, 1.0 and 1 + 3 * 0.2 = 1.6. The slots that
        // spawned nothing still count towards the height.
        const bool first = a->m_Position.y < 1.3f;
        EXPECT_FLOAT_EQ(a->m_Position.y, first ? 1.0f : 1.6f); // slots 1 and 4: 0.2 apart per slot
        ASSERT_NE(a->m_pPhysics, nullptr);
        const vector3& v = a->m_pPhysics->m_Velocity;
        // The upward speed is 2 for both; SpV sets just the horizontal part, checked below as a
        // square: 3 * 3 = 9.
        EXPECT_FLOAT_EQ(v.y, 2.0f);
        // The direction is drawn at random; the engine's sine and cosine
        // carry an error of some parts in ten thousand.
        EXPECT_NEAR(v.x * v.x + v.z * v.z, first ? 9.0f : 0.0f, 5e-3f);
    }
    // The death timer runs from the death on: fading past DDFd seconds.
    EXPECT_FALSE(enemy->IsDeathFading());
    // 59 frames come to about 0.983 seconds, and 61 to about 1.017. The frame that lands on 1
    // second itself is stepped over, as summed floats could fall to either side of it.
    w.Frames(*enemy, 59);
    EXPECT_FALSE(enemy->IsDeathFading());
    w.Frames(*enemy, 2);
    EXPECT_TRUE(enemy->IsDeathFading());
}

TEST(EnemyDamage, TheCorpseSavesItsCollisionOnceAndStopsAfterEightSeconds)
{
    EnemyBaseWorld   w;
    CEnemyBaseProbe* enemy = EnemyDamageTarget(w);
    enemy->m_TypeFlags     = 0x30;
    enemy->m_SolidMask     = 0x5;
    enemy->m_GhostMask     = 0x8;
    enemy->SetCollision(0.5f, 1);
    enemy->SetCollides(true);
    EnemyDamageHit(*enemy, 200.0f);
    ASSERT_EQ(EnemyMode(*enemy), CBaseEnemyAI::MODE_DEATH);
    // Solid and ghost masks are saved joined as one value, 0x5 | 0x8 = 0xd, and it is this value
    // that Reset puts into the solid mask at the end of the test.
    EXPECT_EQ(enemy->m_SavedKindBits, 0x30);
    EXPECT_EQ(enemy->m_SavedCollidesWith, 0xd);
    EXPECT_EQ(enemy->m_TypeFlags, 0x8020);
    EXPECT_EQ(enemy->m_SolidMask, 0x107u);
    EXPECT_EQ(enemy->m_GroundTilt, 1);
    // A second set-up keeps what the first saved.
    enemy->SetupDeathMode();
    // Saving again would have stored the corpse's own 0x8020 here, and Reset could then no longer
    // bring back the living enemy's flags.
    EXPECT_EQ(enemy->m_SavedKindBits, 0x30);

    // The steps run in turn on one corpse. While the animation is unfinished, even 9 seconds
    // change nothing. Once it has finished, the shadow goes at 5 seconds, but the collision stays
    // until more than 8 have passed.
    const struct
    {
        u8    finished;
        float time;
        bool  shadow, collides;
    } steps[] = {{0, 9.0f, true, true}, {1, 5.0f, false, true}, {1, 8.5f, false, false}};
    for (const auto& s : steps)
    {
        enemy->m_AnimationFinished   = s.finished;
        // The time is written straight into the mode, which saves running hundreds of frames.
        enemy->m_pMode->m_TimeInMode = s.time;
        enemy->AdvanceDeathMode(1.0f / 60.0f);
        EXPECT_EQ((enemy->m_PublicSettings & CBaseEnemyAI::SETTING_SHADOW) != 0, s.shadow) << s.time;
        EXPECT_EQ(enemy->Collides(), s.collides) << s.time;
    }
    EXPECT_NE(enemy->m_PublicSettings & CBaseEnemyAI::SETTING_NEVER_UPDATES, 0u);
    EXPECT_FLOAT_EQ(enemy->m_NormalDrawDistance, 25.0f);
    EXPECT_FLOAT_EQ(enemy->m_MaxDrawDistance, 35.0f);

    enemy->Reset();
    EXPECT_EQ(enemy->m_TypeFlags, 0x30);
    EXPECT_EQ(enemy->m_SolidMask, 0xdu);
    EXPECT_NE(enemy->m_PublicSettings & CBaseEnemyAI::SETTING_SHADOW, 0u);
}

TEST(EnemyDamage, GibbingResetsOrGoesToLimbo)
{
    EnemyBaseWorld   w;
    CEnemyBaseProbe* reset = EnemyDamageTarget(w);
    EnemyBaseWorld::Parse(*reset, "GibD = 1\nRWDi = 1\nSpA1 = \"coin\"\nSpC1 = 100\n");
    reset->m_LastDamageSound = -1;
    EnemyDamageHit(*reset, 200.0f);
    // The coin is there although the enemy is already back at full health, so the spawning is not
    // lost when the death ends in a reset.
    EXPECT_EQ(EnemyDamageSpawned(w.level).size(), 1u);
    EXPECT_FLOAT_EQ(reset->Health(), 100.0f);
    EXPECT_EQ(EnemyMode(*reset), CBaseEnemyAI::MODE_IDLE);
    // By its amount this hit would play the heavy sound, yet none is left noted after the gibbing.
    EXPECT_EQ(reset->m_LastDamageSound, -1);

    CEnemyBaseProbe* gone = EnemyDamageTarget(w);
    EnemyBaseWorld::Parse(*gone, "GibD = 1\n");
    EnemyDamageHit(*gone, 200.0f);
    // Without RWDi the hit itself leads to Limbo, with no Death mode to wait through; one step of
    // Limbo then ends the actor.
    EXPECT_EQ(EnemyMode(*gone), CBaseEnemyAI::MODE_LIMBO);
    EXPECT_FALSE(gone->Collides());
    gone->AdvanceLimboMode(1.0f / 60.0f);
    EXPECT_TRUE(gone->HasEnded());
}

TEST(EnemyDamage, FallingFarBelowTheWorldEndsInLimbo)
{
    EnemyBaseWorld   w;
    CCollisionOctree world;
    // The bottom of the world is at -10 and the limit lies 100 below it, at -110. The two enemies
    // are placed one unit to either side of that.
    world.m_RootBounds.m_Min        = vector3(-10, -10, -10);
    world.m_RootBounds.m_Max        = vector3(10, 10, 10);
    w.level.m_pWorldCollisionOctree = &world;
    CEnemyBaseProbe* high           = EnemyDamageTarget(w);
    CEnemyBaseProbe* low            = EnemyDamageTarget(w);
    high->SetPosition(vector3(0, -109, 0));
    low->SetPosition(vector3(0, -111, 0));
    // Five frames in a row take in all five infrequent slots, so it does not matter which slot
    // either enemy was given. Both are updated on the same frame count, which the Frames helper
    // would not do.
    for (int i = 0; i < 5; i++)
    {
        ++w.game.m_FrameCount;
        high->Update(1.0f / 60.0f);
        low->Update(1.0f / 60.0f);
    }
    EXPECT_NE(EnemyMode(*high), CBaseEnemyAI::MODE_LIMBO);
    EXPECT_EQ(EnemyMode(*low), CBaseEnemyAI::MODE_LIMBO);
    EXPECT_FALSE(low->Collides());
}

TEST(EnemyBase, TheLevelsLightsMoveToItOnlyWithAKeyLightColour)
{
    // Builds its own game and level because the key and rim lights belong to CCorvaneLevel and not
    // to the plain level of EnemyBaseWorld.
    CEnemyBaseGame game;
    ScopedGame     installed{game};
    CCorvaneLevel  level;
    level.m_Properties.m_LevelKind = 2; // lights only
    level.Setup();
    ASSERT_TRUE(level.m_pKeyLight && level.m_pRimLight);
    CCamera* camera = level.DefaultCamera();
    // Render places the lights relative to a camera, so one is added if the level's Setup left it
    // without a default.
    if (!camera)
    {
        camera = new CCamera;
        level.AddActor(camera, nullptr);
        level.AddCamera(camera);
    }
    // The camera is put away from the origin; otherwise the offsets could pass for world positions
    // and the test would not notice.
    camera->SetLookAtPoint(vector3(10, 0, 0), vector3(10, 0, -10));
    level.m_KeyLightOffset = vector3(1, 2, 3);
    level.m_RimLightOffset = vector3(-1, 2, -1);
    level.m_pKeyLight->SetPosition(vector3(0, 0, 0));
    CBaseEnemyAI* enemy = new CBaseEnemyAI;
    level.AddActor(enemy, nullptr);

    // With a black key light colour, Render must leave the light where it was put, at x = 0.
    level.m_KeyLightColour = fcolor3(0, 0, 0);
    enemy->Render();
    EXPECT_FLOAT_EQ(level.m_pKeyLight->m_Position.x, 0.0f);

    level.m_KeyLightColour = fcolor3(0.5f, 0.25f, 0);
    enemy->Render();
    // Each at its offset from the camera, in the camera's frame.
    const vector3 key = camera->WorldPosition(level.m_KeyLightOffset);
    const vector3 rim = camera->WorldPosition(level.m_RimLightOffset);
    EXPECT_FLOAT_EQ(level.m_pKeyLight->m_Position.x, key.x);
    EXPECT_FLOAT_EQ(level.m_pKeyLight->m_Position.z, key.z);
    EXPECT_FLOAT_EQ(level.m_pRimLight->m_Position.y, rim.y);
    EXPECT_NE(key.x, 1.0f) << "the camera's place counts";
    EXPECT_FLOAT_EQ(level.m_pKeyLight->Color().r, 0.5f);
    // Switched off again after its own draw.
    EXPECT_TRUE(level.m_pKeyLight->IsHidden());
    EXPECT_TRUE(level.m_pRimLight->IsHidden());
}
