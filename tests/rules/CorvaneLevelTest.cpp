// The game's level: the services each playable level gets, its two lights,
// the targetable actors, the playable characters and the per-frame flags.
#include "rules/CorvaneLevel.h"

#include "RulesFixture.h"
#include "actors/ActorLinks.h"
#include "actors/engine/Microphone.h"
#include "ai/AIAttackMediator.h"
#include "assembly/AttackDamagers.h"
#include "cameras/Camera.h"
#include "links/LinkEvent.h"
#include "player/Player.h"
#include "render/LightManager.h"
#include "rules/DialogMessageManager.h"
#include "rules/LipSyncManager.h"
#include "world/Light.h"

#include <string>
#include <vector>

namespace
{
class CorvaneLevel : public RulesTest
{
protected:
    // A level with one plain actor, so it is not empty, and the d_t given.
    void Populate(s32 levelKind)
    {
        m_Level.m_Properties.m_LevelKind = levelKind;
        m_Level.AddActor(new CActor, nullptr);
    }
    // The run-time names of the level's top actors, in order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (CActor* a = m_Level.m_TopActors.first(); a; a = CLevel::CTopActors::next(a))
            names.push_back(!a->m_RunTimeName.empty() ? a->m_RunTimeName.c_str() : a->m_DebugName.c_str());
        return names;
    }

    CCorvaneLevel m_Level;
};

CPlayer* AddPlayer(CLevel& level, CPlayerProperties::PlayerType type)
{
    CPlayer* p                          = new CPlayer;
    p->CurrentProperties().m_PlayerType = type;
    p->m_TypeFlags                      = 0x8;
    level.SpawnActor(p, nullptr);
    return p;
}
} // namespace

TEST_F(CorvaneLevel, APlayableLevelGetsItsServicesAndTwoInactiveLights)
{
    Populate(1);
    m_Level.Setup();
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"", "Mic", "AttackMediator", "LipSyncManager", "(KeyLight)", "(RimLight)"}));
    ASSERT_EQ(m_Level.MicrophoneCount(), 1);
    EXPECT_STREQ(m_Level.Microphone(0)->m_DebugName.c_str(), "Mic");
    ASSERT_TRUE(m_Level.m_pAttackMediator);
    EXPECT_EQ(m_Level.m_pAttackMediator->m_MaxSimultaneousAttacks, 1);
    EXPECT_TRUE(m_Level.m_pAttackDamagers);
    ASSERT_TRUE(m_Level.m_pLipSyncManager);
    EXPECT_EQ(m_Level.m_pLipSyncManager->m_pLevel, &m_Level);

    struct Light
    {
        CLight*                     light;
        u32                         kind;
        const std::vector<CLight*>& list;
    } lights[] = {
        {m_Level.m_pKeyLight, CLight::KIND_DYNAMIC | CLight::KIND_POINT, m_Level.m_pLightManager->m_DynamicLights},
        {m_Level.m_pRimLight, 66, m_Level.m_pLightManager->m_AccentLights},
    };
    for (const Light& l : lights)
    {
        ASSERT_TRUE(l.light);
        EXPECT_EQ(l.light->m_Kind, l.kind);
        EXPECT_EQ(l.list, std::vector<CLight*>{l.light});
        EXPECT_TRUE(l.light->IsHidden()); // inactive
        EXPECT_EQ(l.light->Strength(), 1.0f);
        EXPECT_EQ(l.light->m_Scale, vector3(50.0f, 50.0f, 50.0f));
        EXPECT_EQ(l.light->Color().r, 0.5f);
    }
    EXPECT_EQ(m_Level.m_RimLightOffset, vector3(-1.0f, 2.0f, -1.0f));
    EXPECT_EQ(m_Level.m_RimLightColour.b, 0.5f);
    EXPECT_TRUE(Warnings().empty());

    // A light removed early leaves neither the manager nor the level holding it.
    CLight* key = m_Level.m_pKeyLight;
    m_Level.RemoveActor(key);
    delete key;
    EXPECT_TRUE(m_Level.m_pLightManager->m_DynamicLights.empty());
    EXPECT_FALSE(m_Level.m_pKeyLight);
}

TEST_F(CorvaneLevel, LightsOnlyLevelsAndEmptyLevelsGetOnlyTheLights)
{
    for (int kind : {2, 3, -1})
    {
        CCorvaneLevel level;
        if (kind >= 0)
        {
            level.m_Properties.m_LevelKind = kind;
            level.AddActor(new CActor, nullptr);
        }
        level.Setup();
        // A menu level (d_t 2) still gets the engine's menu microphone.
        for (int i = 0; i < level.MicrophoneCount(); ++i)
            EXPECT_STRNE(level.Microphone(i)->m_DebugName.c_str(), "Mic") << kind;
        EXPECT_FALSE(level.m_pAttackMediator);
        EXPECT_FALSE(level.m_pAttackDamagers);
        EXPECT_FALSE(level.m_pLipSyncManager);
        EXPECT_TRUE(level.m_pKeyLight);
        EXPECT_TRUE(level.m_pRimLight);
    }
}

TEST_F(CorvaneLevel, ALightThatCannotBeMadeWarnsAndLeavesItsMemberNull)
{
    ScopedGlobal<CActor* (*)()> key(
        CCorvaneLevel::m_pMakeKeyLight, +[]() -> CActor* { return nullptr; });
    ScopedGlobal<CActor* (*)()> rim(
        CCorvaneLevel::m_pMakeRimLight, +[]() -> CActor* { return nullptr; });
    Populate(1);
    m_Level.Setup();
    EXPECT_FALSE(m_Level.m_pKeyLight);
    EXPECT_FALSE(m_Level.m_pRimLight);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Unable to spawn (KeyLight).", "Unable to spawn (RimLight)."}));
    // The level runs on without them.
    m_Level.Update(0.1f);
}

TEST_F(CorvaneLevel, SetupAgainReplacesTheDamagersAndForgetsTheDialogManager)
{
    Populate(1);
    m_Level.Setup();
    CDialogMessage::CInformation info;
    info.m_TextId = 5;
    m_Level.AddDialogMessage(info);
    m_Level.AddDialogMessage(info);
    ASSERT_TRUE(m_Level.m_pDialogMessageManager);
    EXPECT_EQ(m_Level.m_pDialogMessageManager->Queue().size(), 2u);
    EXPECT_EQ(m_Level.m_pDialogMessageManager->m_pLevel, &m_Level);
    m_Level.Setup();
    EXPECT_TRUE(m_Level.m_pAttackDamagers);
    EXPECT_FALSE(m_Level.m_pDialogMessageManager);
}

TEST_F(CorvaneLevel, TheTargetedFlagHoldsOnlyWhatThePreviousFrameReported)
{
    m_Level.IndicatePlayerIsTargeted();
    EXPECT_EQ(m_Level.IsPlayerTargeted(), 1);
    m_Level.Update(0.1f);
    EXPECT_EQ(m_Level.IsPlayerTargeted(), 0);
}

TEST_F(CorvaneLevel, TargetableActorsAreListedOnceAndLeaveWithTheirActor)
{
    CActor* byFlag      = new CActor;
    byFlag->m_Flags     = 8;
    CActor* byType      = new CActor;
    byType->m_TypeFlags = 0x20;
    CActor* neither     = new CActor;
    neither->m_Flags    = 4;
    for (CActor* a : {byFlag, byType, neither})
        m_Level.AddActor(a, nullptr);
    m_Level.HandleActorBeingAddedToLevel(byFlag); // told twice: still once
    ASSERT_EQ(m_Level.m_TargetableActors.size(), 2u);
    EXPECT_EQ(m_Level.FirstTargetableActor()->get(), byFlag);
    EXPECT_EQ(m_Level.m_TargetableActors.Actor(1), byType);

    m_Level.RemoveActor(byFlag);
    delete byFlag;
    ASSERT_EQ(m_Level.m_TargetableActors.size(), 1u);
    EXPECT_EQ(m_Level.FirstTargetableActor()->get(), byType);
    EXPECT_FALSE(m_Level.m_TargetableActors.Has(nullptr));

    m_Level.Reload(0);
    EXPECT_TRUE(m_Level.m_TargetableActors.empty());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(CorvaneLevel, RemovingAnActorWithDelayedEventsWarns)
{
    CLinkEvent event;
    CActor*    a = new CActor;
    m_Level.AddActor(a, nullptr);
    CActorLinks::AddActorLinks(*a)->m_PendingEvents.Add(new CPendingEvent(&event, nullptr, 0));
    CActor* b = new CActor;
    m_Level.AddActor(b, nullptr);
    m_Level.RemoveActor(b);
    delete b;
    EXPECT_TRUE(Warnings().empty());
    m_Level.RemoveActor(a);
    delete a;
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Actor removed before all its delayed events triggered"});
}

TEST_F(CorvaneLevel, PlayersRecordThemselvesAndSwitchAsAsked)
{
    CPlayer* first = AddPlayer(m_Level, CPlayerProperties::PLAYER_FIRST);
    // With one character nothing switches.
    m_Level.SetPlayerActive(CPlayerProperties::PLAYER_SECOND);
    EXPECT_EQ(first->m_PlayerActive, 1);

    CPlayer* second = AddPlayer(m_Level, CPlayerProperties::PLAYER_SECOND);
    EXPECT_EQ(m_Level.FirstPlayer(), first);
    EXPECT_EQ(m_Level.SecondPlayer(), second);
    struct Step
    {
        CPlayerProperties::PlayerType type;
        int                           first, second;
    } steps[] = {
        {CPlayerProperties::PLAYER_FIRST, 1, 0},  {CPlayerProperties::PLAYER_SECOND, 0, 1},
        {CPlayerProperties::PLAYER_SWITCH, 1, 0}, {CPlayerProperties::PLAYER_SWITCH, 0, 1},
        {CPlayerProperties::PLAYER_SWITCH, 1, 0},
    };
    for (const Step& s : steps)
    {
        m_Level.SetPlayerActive(s.type);
        EXPECT_EQ(first->m_PlayerActive, s.first) << s.type;
        EXPECT_EQ(second->m_PlayerActive, s.second) << s.type;
    }
    // A character that goes is no longer switched to.
    m_Level.RemoveActor(second);
    delete second;
    EXPECT_EQ(m_Level.SecondPlayer(), nullptr);
    m_Level.SetPlayerActive(CPlayerProperties::PLAYER_SWITCH);
    EXPECT_EQ(first->m_PlayerActive, 1);
    m_Level.Reload(0);
    EXPECT_EQ(m_Level.FirstPlayer(), nullptr);
}

TEST_F(CorvaneLevel, TheDefaultCameraIsTheFirstPlayersWhenItHasOne)
{
    CCamera* levelCamera = new CCamera;
    m_Level.AddActor(levelCamera, nullptr);
    m_Level.AddCamera(levelCamera);
    EXPECT_EQ(m_Level.DefaultCamera(), levelCamera);
    CPlayer* player = AddPlayer(m_Level, CPlayerProperties::PLAYER_FIRST);
    ASSERT_NE(player->Camera(), nullptr); // made as it was set up
    EXPECT_EQ(m_Level.DefaultCamera(), player->Camera());
    CCamera* made     = player->m_pCamera;
    player->m_pCamera = nullptr;
    EXPECT_EQ(m_Level.DefaultCamera(), levelCamera); // a player without a camera
    player->m_pCamera = made;
}

TEST_F(CorvaneLevel, TheGamesParticleBudgetsAreSetBeforeTheBase)
{
    m_Level.InitializeParticleSystem();
    EXPECT_EQ(m_Level.m_Properties.m_MP, 600);
    EXPECT_EQ(m_Level.m_Properties.m_MS, 100);
    EXPECT_TRUE(m_Level.m_ParticleSystemInitialized);
}
