// The options and statistics kept in history items: getters, setters and
// their maxima, the aspect ratio on cameras and HUDs, and the play time.
#include "cameras/Camera.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "render/ScreenSprite.h"
#include "rules/CorvaneOptions.h"
#include "rules/CorvaneStats.h"
#include "rules/GameHistoryFixture.h"

#include <cmath>

namespace
{
class OptionsTest : public GameHistoryTest
{
protected:
    // Ten items, of which 6 and 7, the two volumes, have a maximum of 10.
    CHistory* AddOptions() { return AddHistory("Options.hst", 10, {{6, 10}, {7, 10}}); }
};

TEST_F(OptionsTest, GettersAndSettersReadTheirItems)
{
    CHistory* h = AddOptions();
    // Items 3, 5 and 9 hold the rumble, the inverted Y in cover and the sensitivity. Item 4, the
    // normal inverted Y, is left at 0 so that a mix-up of 4 and 5 would show.
    h->Item(3).SetValue(1);
    h->Item(5).SetValue(1);
    h->Item(9).SetValue(7);
    CCorvaneOptions o;
    EXPECT_TRUE(o.IsRumble());
    EXPECT_FALSE(o.IsInvertYNormal());
    EXPECT_TRUE(o.IsInvertYCover());
    EXPECT_EQ(o.ControllerSensitivity(), 7);
    // Violence reads 1 although the test has set no item for it.
    EXPECT_EQ(o.IsViolence(), 1);

    // A switch is stored as 0 or 1, so 5 arrives in the item as 1.
    o.InvertYNormal(5);
    EXPECT_EQ(h->Item(4).m_Value, 1);
    EXPECT_TRUE(o.IsInvertYNormal());
    o.InvertYNormal(0);
    EXPECT_EQ(h->Item(4).m_Value, 0);

    // Values above the maximum are lowered to it; none is raised.
    o.MusicVolume(12);
    o.SFXVolume(-3);
    EXPECT_EQ(o.MusicVolume(), 10);
    EXPECT_EQ(h->Item(7).m_Value, 10);
    // There is no lower limit: -3 is stored and read back unchanged.
    EXPECT_EQ(o.SFXVolume(), -3);
}

TEST_F(OptionsTest, LanguageTwoSetsTheGameLanguage)
{
    CHistory*       h = AddOptions();
    CCorvaneOptions o;
    // The option's number is not the game's own: option 2 selects language type 4.
    o.SetDefaultLanguage(2);
    EXPECT_EQ(h->Item(8).m_Value, 2);
    EXPECT_EQ(m_Game.m_Language, (Languages::LanguageType)4);
    // Cleared so that the next call can be seen to leave the game's language alone; the 3 is
    // stored as 0.
    m_Game.m_Language = Languages::NONE;
    o.SetDefaultLanguage(3);
    EXPECT_EQ(h->Item(8).m_Value, 0);
    EXPECT_EQ(m_Game.m_Language, Languages::NONE);
}

TEST_F(OptionsTest, WithoutHistoryTheSwitchesReadOnAndNumbersZero)
{
    CCorvaneOptions o;
    EXPECT_TRUE(o.IsRumble());
    EXPECT_TRUE(o.IsInvertYNormal());
    EXPECT_TRUE(o.IsInvertYCover());
    // With no history item to hold it the 5 is lost, and reading gives 0.
    o.MusicVolume(5);
    EXPECT_EQ(o.MusicVolume(), 0);
    EXPECT_FALSE(o.AspectRatio());
}

// Two levels, each with two cameras and a player with a HUD.
class AspectRatioTest : public OptionsTest
{
protected:
    // The levels stand on the game's stack before any options object is made, because constructing
    // one already goes through them.
    AspectRatioTest()
    {
        for (int l = 0; l < 2; ++l)
        {
            CLevel* level = new CLevel;
            m_Game.m_LevelStack.push_back(level);
            for (int c = 0; c < 2; ++c)
            {
                CCamera* camera = new CCamera;
                level->AddActor(camera, nullptr);
                level->AddCamera(camera);
                m_Cameras.push_back(camera);
            }
            CPlayer* player = new CPlayer;
            // The HUDs are members of the fixture and the players merely point to them.
            player->m_pHUD  = &m_HUDs[l];
            // A gun overlay whose scale shows each rescale.
            m_HUDs[l].m_pGunOverlay = new CScreenSprite(1);
            m_HUDs[l].AddSprite(m_HUDs[l].m_pGunOverlay);
            level->AddActor(player, nullptr);
            level->m_Players.push_back(player);
        }
    }
    ~AspectRatioTest() override
    {
        // Deleted in the destructor's body, while m_HUDs still exists for the players that point
        // to it. The stack is then emptied so that the game is left with no dangling levels.
        for (CLevel* level : m_Game.m_LevelStack)
            delete level;
        m_Game.m_LevelStack.clear();
    }
    static float Aspect(const CCamera* c) { return c->m_View.m_AspectWidth / c->m_View.m_AspectHeight; }
    // The angle comes back in radians: 70 degrees is 1.2217305 and 60 degrees is 1.0471976.
    static float XFOV(const CCamera* c)
    {
        float f;
        c->m_View.GetXFOV(f);
        return f;
    }

    std::vector<CCamera*> m_Cameras;
    CPlayerHUD            m_HUDs[2];
};

TEST_F(AspectRatioTest, SwitchingChangesEveryCameraAndHUDOfEveryLevel)
{
    CHistory* h = AddOptions();
    // A 1 in item 10 means 16:9 and a 0 means 4:3.
    h->Item(10).SetValue(1);
    // Construction applies the stored ratio.
    CCorvaneOptions o;
    EXPECT_FLOAT_EQ(m_Game.m_DefaultFieldOfView, 70.0f);
    for (const CCamera* c : m_Cameras)
    {
        EXPECT_NEAR(Aspect(c), 16.0f / 9.0f, 1e-5f);
        EXPECT_NEAR(XFOV(c), 1.2217305f, 1e-6f);
    }
    for (CPlayerHUD& hud : m_HUDs)
    {
        EXPECT_FLOAT_EQ(hud.m_pGunOverlay->m_ScaleY, 1.75f);
        // Both ratios give the overlay the same y scale of 1.75. Without spoiling it here, the
        // check after the switch would pass even if nothing had been rescaled.
        hud.m_pGunOverlay->SetScale(9.0f, 9.0f);
    }

    o.SetAspectRatio_4_3();
    EXPECT_EQ(h->Item(10).m_Value, 0);
    EXPECT_FALSE(o.AspectRatio());
    EXPECT_FLOAT_EQ(m_Game.m_DefaultFieldOfView, 60.0f);
    for (const CCamera* c : m_Cameras)
    {
        EXPECT_NEAR(Aspect(c), 4.0f / 3.0f, 1e-5f);
        EXPECT_NEAR(XFOV(c), 1.0471976f, 1e-6f);
    }
    for (CPlayerHUD& hud : m_HUDs)
        EXPECT_FLOAT_EQ(hud.m_pGunOverlay->m_ScaleY, 1.75f);
    // A null camera must be accepted; the test is that the call returns.
    CCorvaneOptions::SetCameraToCurrentAspectRatio(nullptr);
}

class StatsTest : public GameHistoryTest
{
protected:
    // Nineteen items, with the kills in item 3 limited to 2.
    CHistory* AddStats() { return AddHistory("Stats.hst", 19, {{3, 2}}); }
};

TEST_F(StatsTest, CountersRaiseTheirItemsUpToTheMaximum)
{
    CHistory*     h = AddStats();
    CCorvaneStats s;
    const struct
    {
        // A pointer to member lets one loop call each counter and check the item it belongs to.
        void (CCorvaneStats::*add)();
        int item;
    } cases[] = {
        {&CCorvaneStats::AddKills, 3},        {&CCorvaneStats::AddGunFuKills, 4},
        {&CCorvaneStats::AddCounterKills, 5}, {&CCorvaneStats::AddExecutionKills, 7},
        {&CCorvaneStats::AddShotsHit, 11},    {&CCorvaneStats::AddHostagesTaken, 12},
    };
    for (const auto& c : cases)
    {
        // Three calls are one more than the kills may reach, so item 3 ends at 2 and the others at
        // 3.
        for (int i = 0; i < 3; ++i)
            (s.*c.add)();
        // Kills stop at their maximum of 2.
        EXPECT_EQ(h->Item(c.item).m_Value, c.item == 3 ? 2 : 3) << c.item;
    }
}

TEST_F(StatsTest, GameTimeCarriesMinutesAndHours)
{
    // 59.95 + 0.1 = 60.05 carries one minute and keeps 0.05 in the accumulator. With 59 minutes on
    // the clock the same step turns them to 0 and the hours from 2 to 3. The item holds whole
    // seconds, so 10.05 shows as 10.
    const struct
    {
        int   minutes, hours;
        float seconds, dt;
        int   itemSeconds, itemMinutes, itemHours;
        float accumulator;
    } cases[] = {
        {0, 0, 10.0f, 0.05f, 10, 0, 0, 10.05f},
        {3, 0, 59.95f, 0.1f, 0, 4, 0, 0.05f},
        {59, 2, 59.95f, 0.1f, 0, 0, 3, 0.05f},
    };
    for (const auto& c : cases)
    {
        CHistory* h = AddStats();
        h->Item(18).SetValue(c.minutes);
        h->Item(19).SetValue(c.hours);
        h->Item(2).SetValue((int)c.seconds);
        CCorvaneStats s;
        // Each pass adds another history of the same name, so the stats are pointed at this pass's
        // own. The seconds are set by hand because the item cannot carry their fraction.
        s.m_pHistory = h;
        s.m_Seconds  = c.seconds;
        s.AddGameTime(c.dt);
        EXPECT_EQ(s.GameTimeSeconds(), c.itemSeconds);
        EXPECT_EQ(s.GameTimeMinutes(), c.itemMinutes);
        EXPECT_EQ(s.GameTimeHours(), c.itemHours);
        EXPECT_NEAR(s.m_Seconds, c.accumulator, 1e-4f);
    }
}

TEST_F(StatsTest, ResetKeepsFlaggedItemsAndRestartsTheClock)
{
    CHistory* h = AddStats();
    // Item 3 is to survive the reset and item 4 to return to a default other than 0. All the items
    // are then set to 1, so that a kept, a defaulted and a cleared one end up different.
    h->SetItemSaveFlag(3);
    h->SetItemDefaultValue(4, 9);
    for (int i = 1; i <= 19; ++i)
        h->Item(i).SetValue(1);
    h->Item(2).SetValue(42);
    CCorvaneStats s;
    // The constructor takes its running seconds from item 2, so the clock goes on from the stored
    // time.
    EXPECT_FLOAT_EQ(s.m_Seconds, 42.0f);
    s.ResetStats();
    EXPECT_EQ(h->Item(3).m_Value, 1);
    EXPECT_EQ(h->Item(4).m_Value, 9);
    EXPECT_EQ(h->Item(2).m_Value, 0);
    // The accumulator must be cleared together with item 2, or the next AddGameTime would go on
    // from 42 s.
    EXPECT_FLOAT_EQ(s.m_Seconds, 0.0f);
}

TEST_F(StatsTest, WithoutHistoryEverythingAnswersZero)
{
    CCorvaneStats s;
    s.AddKills();
    s.AddGameTime(0.1f);
    EXPECT_EQ(s.GameTimeSeconds(), 0);
    EXPECT_EQ(s.GameTimeHours(), 0);
}
} // namespace
