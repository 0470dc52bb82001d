// The suburban shooter: its tables over the attacking enemy's, its fire and
// pause cycle, silence in "Idle" and its stillness while hidden.
#include "enemies/factions/VexilSuburban.h"

#include "FactionRig.h"
#include "actors/DamageInfo.h"

namespace
{
// The default times give a cycle of two seconds of fire and one of pause, which the frame counts
// below are built on.
CVexilSuburban* AddShooter(FactionRig& w, const std::string& times = "FTme = 2\nRTme = 1\n")
{
    return w.Add<CVexilSuburban>("RNm1 = \"$/shotgun.atr\"\n" + times);
}
} // namespace

TEST(VexilSuburban, TablesHangUnderTheAttackingEnemy)
{
    const char* const names[] = {"Fire", "Idle", "Damage", "ReloadLoop"};
    for (int i = 0; i < 4; ++i)
    {
        const CActorModeInfo& row = CVexilSuburban::m_ModeTable[i];
        EXPECT_EQ(row.m_Id, 52 + i);
        EXPECT_STREQ(row.m_Name, names[i]);
        EXPECT_EQ(row.m_Priority, 500);
        EXPECT_EQ(row.m_Flags, 0u);
        EXPECT_EQ(row.m_Tasks, nullptr);
    }
    EXPECT_EQ(CVexilSuburban::m_ModeTable[4].m_Id, 0);
    // The state table holds nothing but its closing row, so every state comes from the parent
    // hierarchy.
    EXPECT_EQ(CVexilSuburban::m_StateTable[0].m_Id, 0);
    EXPECT_EQ(CVexilSuburban::m_ModeHierarchy.m_pParent, &CAttackingEnemyAI::m_ModeHierarchy);
    EXPECT_EQ(CVexilSuburban::m_StateHierarchy.m_pParent, &CAttackingEnemyAI::m_StateHierarchy);
    EXPECT_STREQ(CVexilSuburban::MemberProperties[0].tag, "RTme");
    EXPECT_STREQ(CVexilSuburban::MemberProperties[1].tag, "FTme");
    EXPECT_EQ(CVexilSuburban::MemberProperties[2].tag, nullptr);

    // It answers type queries as an attacking enemy, with no type of its
    // own; omitted times are 0.
    CVexilSuburban shooter;
    EXPECT_EQ(shooter.dynamic_cast_info(), &CAttackingEnemyAI::m_dynamic_cast_info);
    EXPECT_EQ(shooter.m_FireTime, 0.0f);
    EXPECT_EQ(shooter.m_ReloadTime, 0.0f);
}

TEST(VexilSuburban, FiresTwoSecondsPausesOneAndRepeats)
{
    FactionRig      w;
    CVexilSuburban* s = AddShooter(w);
    w.AddPlayer(FactionRig::At(10.0f));
    // Until "Fire" is set, it never fires.
    for (int i = 0; i < 30; ++i)
        w.Step({s});
    // The timer still holds its full two seconds after 30 frames, so the countdown has not begun.
    EXPECT_EQ(s->m_FireTimer, 2.0f);

    ASSERT_TRUE(s->SetMode("Fire"));
    // The mode at each frame: Fire for 120, ReloadLoop for 60, Fire again.
    int changes[4] = {0, 0, 0, 0}, n = 0, last = CVexilSuburban::MODE_FIRE;
    // Notes the frame of each mode change and stops at the fourth. Two full cycles take 120 + 60 +
    // 120 + 60 = 360 frames, so the limit of 400 leaves room without letting a stuck cycle run on.
    for (int frame = 1; frame <= 400 && n < 4; ++frame)
    {
        w.Step({s});
        const int mode = FactionRig::Mode(*s);
        if (mode != last)
            changes[n++] = frame;
        last = mode;
        if (mode == CVexilSuburban::MODE_FIRE && s->CurrentWeapon())
        {
            EXPECT_EQ(s->CurrentWeapon()->m_AutoFire, 1);
        }
    }
    ASSERT_EQ(n, 4);
    // One frame of slack allows for rounding as the frame time is subtracted over and over.
    EXPECT_NEAR(changes[0], 120, 1);
    EXPECT_NEAR(changes[1] - changes[0], 60, 1);
    EXPECT_NEAR(changes[2] - changes[1], 120, 1);
    EXPECT_NEAR(changes[3] - changes[2], 60, 1);

    // "Idle" stops the cycle.
    ASSERT_TRUE(s->SetMode("Idle"));
    // Read after "Idle" is set. The 200 frames that follow are longer than a whole cycle of 180,
    // so a timer still running would show.
    const float fire = s->m_FireTimer, reload = s->m_ReloadTimer;
    for (int i = 0; i < 200; ++i)
        w.Step({s});
    EXPECT_EQ(FactionRig::Mode(*s), CVexilSuburban::MODE_IDLE_GUN);
    EXPECT_EQ(s->m_FireTimer, fire);
    EXPECT_EQ(s->m_ReloadTimer, reload);
}

TEST(VexilSuburban, HiddenItKeepsItsTimersAndTakesNoDamage)
{
    FactionRig      w;
    CVexilSuburban* s = AddShooter(w);
    w.AddPlayer(FactionRig::At(10.0f));
    ASSERT_TRUE(s->SetMode("Fire"));
    for (int i = 0; i < 30; ++i)
        w.Step({s});
    // About 1.5 of the 2 seconds remain, so the timer is caught in the middle of its count and not
    // at either end.
    const float left = s->m_FireTimer;
    s->m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    CDamageInfo hit(30.0f, 0);
    s->HandleDamage(hit, 1);
    // At 60 frames a second this is five seconds, far more than was left to fire.
    for (int i = 0; i < 300; ++i)
        w.Step({s});
    EXPECT_EQ(s->m_FireTimer, left);
    EXPECT_EQ(s->Health(), 100.0f);

    s->m_PublicSettings &= ~u32(CActor::PUBLIC_HIDDEN);
    // A single visible frame is enough to make the timer move again from where it stood.
    w.Step({s});
    EXPECT_LT(s->m_FireTimer, left);
    // The same 30 points that were ignored while hidden must now count, which shows that hiding
    // was the cause.
    CDamageInfo again(30.0f, 0);
    s->HandleDamage(again, 1);
    EXPECT_LT(s->Health(), 100.0f);
}
