// The game's link events for counter windows, slow motion and the
// notifications to particular characters.
#include "GameEventFixture.h"
#include "assembly/AttackDamagers.h"
#include "assembly/CorvaneGame.h"
#include "assembly/events/CounterEvents.h"
#include "assembly/events/NotificationEvents.h"
#include "assembly/events/PlayerControlEvents.h"
#include "enemies/BoxerAI.h"
#include "enemies/bosses/RhosaBoss.h"
#include "enemies/common/Badguy.h"
#include "enemies/factions/HalvekSniper.h"
#include "enemies/factions/KessaGuard.h"
#include "enemies/factions/LawGuard.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "render/ScreenSprite.h"

#include <functional>

namespace
{
// A player that notes the causes raised on it.
class CCauseNotingPlayer : public CPlayer
{
public:
    // Notes the cause and does not pass it on to CPlayer, so the player's own reaction to it does
    // not run.
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        m_Causes.push_back(cause);
        // Starts true and stays false after one cause that came from another actor or carried
        // data, so a single check at the end of a test covers every cause raised.
        m_SelfAsOther = m_SelfAsOther && other == this && !data;
    }
    std::vector<short> m_Causes;
    bool               m_SelfAsOther = true;
};

class CounterAndNotificationEventsTest : public GameEventTest
{
protected:
    CCorvaneGame                m_Corvane;
    // Declared after m_Corvane, so it is built once the game object exists and is gone before that
    // object is destroyed.
    ScopedGlobal<CCorvaneGame*> m_InstalledCorvane{g_CorvaneGame, &m_Corvane};
};

TEST_F(CounterAndNotificationEventsTest, PropertiesParseWithTheirDefaults)
{
    struct Case
    {
        const char*                            code;
        const char*                            keys;
        // Gets the event by its base class and casts it without a run-time check, so the code of a
        // row and the class its check casts to must agree.
        std::function<void(const CLinkEvent&)> check;
    };
    // Rows with no keys pin the defaults. The fuller row for the same code gives values that
    // differ from them, such as 2.5 against the default 6.0 for the slow motion time, so a key
    // that is not read would fail.
    const Case cases[] = {
        {"CtrS", "",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToStartCounter&>(e);
             EXPECT_EQ(c.m_ModeInterrupt, 1);
             EXPECT_EQ(c.m_Duration, 0.0f);
             EXPECT_EQ(c.m_PlayerMode, "");
             EXPECT_EQ(c.m_EnemyMode, "");
             EXPECT_EQ(c.m_NoAmmo, 0);
         }},
        {"CtrS", "MInt = \"false\" Dura = 1.5 PMod = \"Dodge\" EMod = \"Swing\" NAmo = \"true\"",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToStartCounter&>(e);
             EXPECT_EQ(c.m_ModeInterrupt, 0);
             EXPECT_EQ(c.m_Duration, 1.5f);
             EXPECT_EQ(c.m_PlayerMode, "Dodge");
             EXPECT_EQ(c.m_EnemyMode, "Swing");
             EXPECT_EQ(c.m_NoAmmo, 1);
         }},
        {"CtrE", "e_d = 0.5", [](const CLinkEvent& e) { EXPECT_EQ(e.m_Delay, 0.5f); }},
        {"SCnt", "stat = \"true\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToShowCounterIndicator&>(e).m_State, 1); }},
        {"SSLM", "",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToStartSlowMo&>(e);
             EXPECT_EQ(c.m_TimeScale, 0.3f);
             EXPECT_EQ(c.m_Time, 6.0f);
         }},
        {"SSLM", "SLMS = 0.5 SLMT = 2.5",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToStartSlowMo&>(e);
             EXPECT_EQ(c.m_TimeScale, 0.5f);
             EXPECT_EQ(c.m_Time, 2.5f);
         }},
        {"ESLM", "e_d = 0.5", [](const CLinkEvent& e) { EXPECT_EQ(e.m_Delay, 0.5f); }},
        {"Note", "",
         [](const CLinkEvent& e)
         { EXPECT_EQ(static_cast<const CPlayerOrEnemyNotificationLinkEvent&>(e).m_Notification, 0); }},
        {"Note", "N = 4",
         [](const CLinkEvent& e)
         { EXPECT_EQ(static_cast<const CPlayerOrEnemyNotificationLinkEvent&>(e).m_Notification, 4); }},
    };
    for (const Case& c : cases)
        for (bool compiled : {false, true})
        {
            SCOPED_TRACE(std::string(c.code) + " { " + c.keys + " }" + (compiled ? " compiled" : " plain"));
            std::unique_ptr<CLinkEvent> e = Make(c.code, c.keys, compiled);
            // Stops here for a code that makes no event, before the check dereferences it.
            ASSERT_NE(e, nullptr);
            c.check(*e);
        }
}

TEST_F(CounterAndNotificationEventsTest, CounterWindowsOnThePlayerAndTheEnemy)
{
    auto* player = Add<CPlayer>();
    player->SetState(CPlayer::STATE_NORMAL);
    auto* badguy = Add<CBadguy>();
    auto* boxer  = Add<CBoxerAI>();
    badguy->SetPosition(vector3(0.0f, 0.0f, -2.0f)); // ahead, within reach
    boxer->SetPosition(vector3(0.0f, 0.0f, 10.0f));  // behind, out of reach
    // A reference to the live data, so each check below sees what the latest event left there.
    const CPlayer::CPlayerCounterInfo& o = player->m_counterInfo;
    // The last argument is the target, whose counter window is opened; one event writes both the
    // bad guy's flags and the player's record of the offer.
    Make("CtrS", "PMod = \"Dodge\" EMod = \"Swing\" Dura = 1.5 NAmo = \"true\"")->Apply(nullptr, nullptr, badguy);
    EXPECT_EQ(badguy->m_CounterOpportunity, 1);
    EXPECT_EQ(badguy->m_CounterEndsOnModeChange, 1) << "mode interrupt by default";
    EXPECT_EQ(o.m_opponent.get(), badguy);
    EXPECT_EQ(o.m_window, 1.5f);
    EXPECT_EQ(o.m_timeLeft, 1.5f);
    EXPECT_EQ(o.m_playerModeName, "Dodge");
    EXPECT_EQ(o.m_enemyModeName, "Swing");
    EXPECT_EQ(o.m_bWeaponlessCounter, 1);
    // With the mode interrupt off, the duration alone is enough for a valid offer. It also sets
    // m_CounterEndsOnModeChange to 0, the value the refused offer below has to leave alone.
    Make("CtrS", "MInt = \"false\" Dura = 0.5")->Apply(nullptr, nullptr, badguy);
    EXPECT_EQ(o.m_window, 0.5f) << "a later offer replaces the first";
    EXPECT_TRUE(Warnings().empty());
    // Neither: the player's window still opens, the bad guy's does not.
    Make("CtrS", "MInt = \"false\"")->Apply(nullptr, nullptr, badguy);
    EXPECT_EQ(badguy->m_CounterOpportunity, 1);
    EXPECT_EQ(badguy->m_CounterEndsOnModeChange, 0) << "the duration offer, not the refused one";
    EXPECT_EQ(o.m_window, 0.0f);
    // Interrupt off and duration left at 0 is the combination the warning is for. The bad guy
    // keeps 1 and 0 from the 0.5 s offer, while the player's window drops from 0.5 to 0.
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Counter start event needs duration or mode interrupt"});
    // The boxer's, whatever the settings say; too far for the player to take.
    Make("CtrS", "MInt = \"false\"")->Apply(nullptr, nullptr, boxer);
    EXPECT_EQ(boxer->m_CounterOffered, 1);
    EXPECT_EQ(o.m_opponent.get(), badguy);
    // Reading the warnings also clears them: the one seen above is not in the list any more.
    EXPECT_TRUE(Warnings().empty());
    Make("CtrS")->Apply(nullptr, nullptr, nullptr);

    // A cancel from another enemy leaves the offer; its own ends it.
    Make("CtrE")->Apply(nullptr, nullptr, boxer);
    EXPECT_EQ(o.m_opponent.get(), badguy);
    EXPECT_EQ(badguy->m_CounterOpportunity, 1);
    Make("CtrE")->Apply(nullptr, nullptr, badguy);
    Make("CtrE")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(o.m_opponent.get(), nullptr);
    EXPECT_EQ(badguy->m_CounterOpportunity, 0);
    EXPECT_EQ(boxer->m_CounterOffered, 0);
}

TEST_F(CounterAndNotificationEventsTest, CounterIndicatorOnPlayerZerosHUD)
{
    CPlayerHUD hud;
    // The same sprite goes to AddSprite and is kept as the indicator, so the test can read its
    // m_Visible after each event.
    hud.AddSprite(hud.m_pCounterIndicator = new CScreenSprite(1));
    auto* badguy = Add<CBadguy>();
    // Not yet in m_Level.m_Players, which is where the event looks for player 0.
    auto* first  = Add<CPlayer>();
    Make("SCnt", "stat = \"true\"")->Apply(nullptr, nullptr, badguy); // no player 0: nothing
    m_Level.m_Players.push_back(first);
    Make("SCnt", "stat = \"true\"")->Apply(nullptr, nullptr, badguy); // no HUD: nothing
    first->m_pHUD = &hud;
    Make("SCnt", "stat = \"true\"")->Apply(nullptr, nullptr, badguy);
    EXPECT_EQ(hud.m_pCounterIndicator->m_Visible, 1);
    // Without stat the state is 0, so the bare event hides the indicator.
    Make("SCnt")->Apply(nullptr, nullptr, badguy);
    EXPECT_EQ(hud.m_pCounterIndicator->m_Visible, 0);
    // Asks for the indicator to be shown, but with no target the event does nothing and it stays
    // hidden.
    Make("SCnt", "stat = \"true\"")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(hud.m_pCounterIndicator->m_Visible, 0);
    // Player 0 only: a second player's HUD is never asked.
    CPlayerHUD secondHUD;
    secondHUD.AddSprite(secondHUD.m_pCounterIndicator = new CScreenSprite(1));
    // Hidden beforehand, so that a show sent to the wrong HUD would be seen below.
    secondHUD.ShowCounterIndicator(0);
    auto* second   = Add<CPlayer>();
    second->m_pHUD = &secondHUD;
    m_Level.m_Players.push_back(second);
    Make("SCnt", "stat = \"true\"")->Apply(nullptr, nullptr, badguy);
    EXPECT_EQ(hud.m_pCounterIndicator->m_Visible, 1);
    EXPECT_EQ(secondHUD.m_pCounterIndicator->m_Visible, 0);
    // The HUDs are locals that die with this function while the players stay in the level, so the
    // pointers have to go first.
    first->m_pHUD  = nullptr;
    second->m_pHUD = nullptr;
}

TEST_F(CounterAndNotificationEventsTest, SlowMotionStartsAndEndsWithItsCausesOnThePlayer)
{
    auto* player = Add<CCauseNotingPlayer>();
    auto* crate  = Add<CActor>();
    // The slow motion belongs to the game object, so a crate as target starts it too, but no cause
    // reaches the player.
    Make("SSLM")->Apply(nullptr, nullptr, crate);
    EXPECT_FLOAT_EQ(m_Corvane.m_SlowMotionTimeScale, 0.3f);
    EXPECT_FLOAT_EQ(m_Corvane.m_SlowMotionTimeLeft, 6.0f);
    EXPECT_TRUE(player->m_Causes.empty());
    // The crate fills the other two arguments, so m_SelfAsOther would turn false if it were passed
    // on as the cause's other actor.
    Make("SSLM", "SLMS = 0.5 SLMT = 2.0", true)->Apply(crate, crate, player);
    EXPECT_FLOAT_EQ(m_Corvane.m_SlowMotionTimeScale, 0.5f);
    EXPECT_FLOAT_EQ(m_Corvane.m_SlowMotionTimeLeft, 2.0f);
    EXPECT_EQ(player->m_Causes, std::vector<short>{51});
    // Ended twice: the scale returns to 1 and the time to 0, and cause 52 is raised for each
    // event, even with no slow motion left to end.
    for (int i = 0; i < 2; ++i)
        Make("ESLM")->Apply(crate, crate, player);
    EXPECT_EQ(m_Corvane.m_SlowMotionTimeScale, 1.0f);
    EXPECT_EQ(m_Corvane.m_SlowMotionTimeLeft, 0.0f);
    EXPECT_EQ(player->m_Causes, (std::vector<short>{51, 52, 52}));
    EXPECT_TRUE(player->m_SelfAsOther);
    Make("ESLM")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(player->m_Causes.size(), 3u);

    // The game object's health reset, whatever the target.
    Make("SP:R")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(m_Corvane.m_SinglePlayerHealthReset, 1);
}

TEST_F(CounterAndNotificationEventsTest, NotificationsByNumber)
{
    m_Level.m_pAttackDamagers = new CAttackDamagers;
    auto* boxer               = Add<CBoxerAI>();
    auto* opponent            = Add<CBoxerAI>();
    // The first swing gets identifier 1. The boxer has no opponent yet, so nobody is there to
    // block it.
    Make("Note", "N = 0")->Apply(nullptr, nullptr, boxer);
    EXPECT_EQ(m_Level.m_pAttackDamagers->FindAttackId(*boxer), 1);
    // The opponent always blocks an attack it is near enough to see coming.
    opponent->m_BlockChance = 100;
    opponent->SetMode(CBoxerAI::MODE_IDLE);
    // Makes sure that the guard is not up already, so the block seen after the next swing comes
    // from that swing.
    EXPECT_FALSE(opponent->IsBlocking());
    boxer->SetOpponent(opponent);
    opponent->SetOpponent(boxer);
    Make("Note", "N = 0")->Apply(nullptr, nullptr, boxer);
    EXPECT_TRUE(opponent->IsBlocking());
    CActor loose; // without a level: nothing
    Make("Note", "N = 0")->Apply(nullptr, nullptr, &loose);
    Make("Note", "N = 0")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(m_Level.m_pAttackDamagers->FindAttackId(*boxer), 2) << "a new swing, a new identifier";
    // Only two swings reached the damagers, as the actor without a level and the null target took
    // no identifier. The second identifier replaces the first, so one entry is left.
    EXPECT_EQ(m_Level.m_pAttackDamagers->AttackIdCount(), 1);

    auto* guard = Add<CLawGuard>();
    // The guard has room for three backups: slots 0 to 2 fill up and the fourth call gives the one
    // warning.
    for (int i = 0; i < 4; ++i)
        Make("Note", "N = 1")->Apply(nullptr, guard, Add<CActor>());
    EXPECT_NE(guard->m_BackupActors[2].get(), nullptr);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Backup not added"});

    // The boss's weapon switch and drop reach her: the drop ends the weapon
    // dropped before. The grenade throw enters her grenade state, which,
    // with no firing spot in the level, leaves her where she is.
    auto* boss            = Add<CRhosaBoss>();
    auto* before          = Add<CActor>();
    boss->m_DroppedWeapon = before;
    Make("Note", "N = 2")->Apply(nullptr, boss, nullptr);
    Make("Note", "N = 3")->Apply(nullptr, boss, nullptr);
    EXPECT_TRUE(before->HasEnded());
    EXPECT_EQ(boss->m_DroppedWeapon.get(), nullptr);
    Make("Note", "N = 4")->Apply(nullptr, boss, nullptr);
    EXPECT_EQ(boss->StateId(), (int)CRhosaBoss::STATE_GRENADE);
    // Takes the warning left by the boss's events out of the list, so that the laser events below
    // start from an empty one.
    EXPECT_EQ(Warnings().size(), 1u);

    auto* kessa  = Add<CKessaGuard>();
    auto* sniper = Add<CHalvekSniper>();
    Make("Note", "N = 5")->Apply(nullptr, kessa, nullptr);
    Make("Note", "N = 5")->Apply(nullptr, sniper, nullptr);
    EXPECT_EQ(kessa->m_ShowLaser + sniper->m_ShowLaser, 2);
    Make("Note", "N = 6")->Apply(nullptr, sniper, nullptr);
    EXPECT_EQ(sniper->m_ShowLaser, 0);
    // A source that has no laser, or no source at all, is passed over without a warning, unlike
    // the numbers tried below.
    Make("Note", "N = 5")->Apply(nullptr, boss, nullptr);
    Make("Note", "N = 6")->Apply(nullptr, nullptr, nullptr);
    EXPECT_TRUE(Warnings().empty());

    // The wrong sources, and unknown numbers.
    for (int n : {1, 2, 3, 4, 7, -1})
        Make("Note", "N = " + std::to_string(n))->Apply(nullptr, kessa, boss);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              "Backup added to invalid actor",
                              "'Rhosa Boss change Weapon' Notifiy event called on non-Rhosa actor",
                              "'Rhosa Boss Drop Weapon' Notifiy event called on non-Rhosa actor",
                              "'Rhosa Boss Grenade' Notifiy event called on non-Rhosa actor",
                              "Unrecognized notification message type 7",
                              "Unrecognized notification message type -1",
                          }));
}
} // namespace
