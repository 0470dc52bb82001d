// The Halvek sniper: its tables, the laser beam that ends at the first thing
// in its way, showing and hiding the laser, and aiming out of cover.
#include "enemies/factions/HalvekSniper.h"

#include "FactionRig.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "collision/CollisionGeometry.h"

#include <cmath>

namespace
{
struct SniperRig
{
    SniperRig()
    {
        type.m_pHotPoints = new CHotPoints;
        CHotPoint* laser  = new CHotPoint(-1, vector3(0.0f, 1.5f, 0.0f));
        laser->m_Name     = "LaserPoint";
        // This unnamed point goes in first so that LaserPoint gets index 1. The property test
        // expects m_LaserHotPoint to be 1, so a lookup that just took the first point would fail
        // there.
        type.m_pHotPoints->Add(new CHotPoint(-1, vector3(0.0f, 1.0f, 0.0f)));
        type.m_pHotPoints->Add(laser);
    }

    // Builds a sniper ready to run: into the level, then type, properties, health, Setup and
    // Begin. The extra tags follow the common ones, each on its own line. With typed false there
    // are no hot points to search, and m_LaserHotPoint stays -1.
    CHalvekSniper* Add(const std::string& tags, bool typed = true)
    {
        auto* sniper = new CHalvekSniper;
        w.level.AddActor(sniper, nullptr);
        // The type goes in before Read, Setup and Begin, so whichever of them looks for the
        // laser's hot point already has it.
        if (typed)
            sniper->SetActorTypeInfo(&type);
        FactionRig::Read(*sniper, "RNm1 = \"$/shotgun.atr\"\nWRg1 = 40\nCVRR = 20\n" + tags);
        CActorHealth::AddHealthInfo(*sniper)->m_MaxHealth = 100.0f;
        CActorHealth::Find(*sniper)->SetHealth(100.0f, 1, 0);
        sniper->Setup();
        sniper->Begin();
        return sniper;
    }

    // A beam the test owns when the level has no laser type to spawn.
    CActor* GiveBeam(CHalvekSniper& sniper)
    {
        // Begin may have spawned a beam already. That one is kept, so repeated calls hand back the
        // same actor.
        if (!sniper.m_LaserBeam.get())
        {
            CActor* beam = new CActor;
            w.level.AddActor(beam, nullptr);
            sniper.m_LaserBeam = beam;
        }
        return sniper.m_LaserBeam.get();
    }

    // A ball of radius 0.5 that the laser's sweep meets (list 1).
    CActor* AddBall(const vector3& p)
    {
        CActor* a = new CActor;
        w.level.AddActor(a, nullptr);
        a->m_TypeFlags          = 1;
        a->m_pCollisionGeometry = new CCollisionGeometry;
        a->m_pCollisionGeometry->AddSpherePart(0.5f, *a);
        a->m_pCollisionGeometry->m_SphereIsCurrent = 0;
        a->m_pCollisionGeometry->SetSphere(a);
        a->m_PublicSettings |= CActor::PUBLIC_COLLIDES;
        a->RefreshWorldSphere();
        a->SetPosition(p);
        return a;
    }

    CActorTypeInfo type; // outlives the level, which lets go of it
    // Must stay below type: members are destroyed in reverse order, so the level and its actors go
    // while the type they point to still exists.
    FactionRig     w;
};

// Gives the start and direction of the ray as the tests expect it, read from the hot point's
// matrix: the translation is the start, row 0 the direction. The sniper needs a type, since
// without one the hot point index is -1.
void LaserRay(const CHalvekSniper& sniper, vector3& p, vector3& axis)
{
    matrix4 m;
    sniper.GetHotPoint(sniper.m_LaserHotPoint, m);
    p    = m.GetTranslation();
    axis = m.GetRow(0);
    // At unit length, p + axis * d lies d units along the ray, which is how the tests place their
    // balls.
    axis *= 1.0f / axis.Length();
}
} // namespace

TEST(HalvekSniper, TablesStandInFrontOfTheCommonEnemy)
{
    const struct
    {
        int         id;
        const char* name;
        int         priority;
        u32         flags;
    } rows[] = {
        {112, "DuckWalk", 100, 0x60000000},         {113, "Crawl", 100, 0x60000000},
        {114, "CoverDuckAim", 500, 0x20600000},     {115, "ProneAim", 500, 0},
        {116, "ProneShoot", 500, 0x04000000},       {117, "ProneAimDeath", 1100, 0x01000000},
        {118, "ProneAimReaction", 900, 0x00800000}, {120, "CoverLeftAim", 500, 0x20480000},
        {121, "CoverRightAim", 500, 0x20480000},    {119, "CoverDuckAim", 500, 0x20600000},
        {122, "CoverWallReload", 700, 0x00400000},  {123, "CoverDuckReload", 700, 0x00400000},
    };
    const CActorModeInfo* table = CHalvekSniper::m_ModeTable;
    int                   n     = 0;
    // n walks the table in step with the rows, so the order counts and not just the content: 119
    // stands at index 9, after 120 and 121.
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(table[n].m_Id, r.id);
        EXPECT_STREQ(table[n].m_Name, r.name);
        EXPECT_EQ(table[n].m_Priority, r.priority);
        EXPECT_EQ(table[n].m_Flags, r.flags);
        EXPECT_TRUE(table[n].m_Setup && table[n].m_Advance && table[n].m_Exit);
        ++n;
    }
    // After twelve rows n is 12, where id 0 ends the table. The state table ends at its first
    // entry, so the sniper adds no states and relies on those of its parent.
    EXPECT_EQ(table[n].m_Id, 0);
    EXPECT_EQ(CHalvekSniper::m_StateTable[0].m_Id, 0);
    EXPECT_EQ(CHalvekSniper::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CHalvekSniper::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);

    // Two rows share a name: by name 114, by id each its own.
    CHalvekSniper sniper;
    // Index 2 and index 9 are both named CoverDuckAim and have different set-up functions. The
    // name gives the earlier one, so code that wants 119 has to ask by id.
    EXPECT_EQ(sniper.ModeInfo("CoverDuckAim")->m_Id, 114);
    EXPECT_EQ(sniper.ModeInfo(119), &table[9]);
    EXPECT_NE(sniper.ModeInfo(119)->m_Setup, sniper.ModeInfo(114)->m_Setup);
    // 54 is not among the rows above; it is found through the parent hierarchy.
    EXPECT_EQ(sniper.ModeInfo(54)->m_Id, 54);

    EXPECT_EQ(sniper.m_AimTime, 1.5f);
    EXPECT_EQ(sniper.m_ShowLaser, 1);
    EXPECT_EQ(sniper.m_PitchTracking, 1);
    // One sum checks two flags that are 0 or 1: it is 0 when both are off.
    EXPECT_EQ(sniper.m_StayOut + sniper.m_Prone, 0);
    EXPECT_EQ(sniper.m_LaserHotPoint, -1);
    EXPECT_EQ(sniper.m_LaserGlow, nullptr);
}

TEST(HalvekSniper, PropertiesHotPointAndHeadTracking)
{
    SniperRig r;
    auto*     sniper = r.Add("StOu = \"true\"\nPron = \"true\"\nPitT = \"false\"\nAiTi = 2.5\n");
    EXPECT_EQ(sniper->m_StayOut, 1);
    EXPECT_EQ(sniper->m_Prone, 1);
    EXPECT_EQ(sniper->m_PitchTracking, 0);
    // Head tracking is off here but on for the second sniper below, which has neither these four
    // tags nor a type.
    EXPECT_EQ(sniper->m_HeadTracking, 0);
    EXPECT_EQ(sniper->m_AimTime, 2.5f);
    EXPECT_EQ(sniper->m_LaserHotPoint, 1);

    auto* untyped = r.Add("", false);
    EXPECT_EQ(untyped->m_LaserHotPoint, -1);
    EXPECT_EQ(untyped->m_HeadTracking, 1);
}

TEST(HalvekSniper, TheBeamEndsJustInFrontOfWhatItHits)
{
    const struct
    {
        const char* what;
        float       ball; // centre along the ray; 0 for none
        // The ball's surface is 0.5 nearer than its centre, and the beam stops 0.005 short of it:
        // 12.5 - 0.5 - 0.005 = 11.995. In the last case the surface is at 50.2, beyond the reach
        // of 50, so the beam keeps its full length.
        float       length;
    } cases[] = {
        {"a wall 12 units away", 12.5f, 11.995f},
        {"nothing within 50", 0.0f, 50.0f},
        {"a wall in the fourth piece", 35.5f, 34.995f},
        {"a wall just past the end", 50.7f, 50.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new level for each case, so no ball from an earlier one can stop the beam.
        SniperRig r;
        auto*     sniper = r.Add("");
        CActor*   beam   = r.GiveBeam(*sniper);
        vector3   p, axis;
        LaserRay(*sniper, p, axis);
        if (c.ball > 0.0f)
            r.AddBall(p + axis * c.ball);
        sniper->UpdateLaserDot();
        // The tolerance of 0.002 is smaller than the gap of 0.005, so a beam ending exactly on the
        // surface would fail.
        EXPECT_NEAR(beam->m_Scale.z, c.length, 2e-3f);
        EXPECT_EQ(beam->m_Scale.x, 1.0f);
        EXPECT_EQ(beam->m_Scale.y, 1.0f);
        EXPECT_NEAR((beam->m_Position - p).Length(), 0.0f, 1e-4f);
        // The beam is turned half a circle away from the heading of the ray.
        const float yaw = std::atan2(axis.x, axis.z) + X_PI;
        // Sine and cosine are compared instead of the angle, because yaws a full turn apart are
        // the same direction but different numbers.
        EXPECT_NEAR(std::sin(beam->m_Rotation.m_Angles.yaw), std::sin(yaw), 1e-4f);
        EXPECT_NEAR(std::cos(beam->m_Rotation.m_Angles.yaw), std::cos(yaw), 1e-4f);
        EXPECT_NEAR(beam->m_Rotation.m_Angles.pitch, 0.0f, 1e-4f);
    }
}

TEST(HalvekSniper, TheBeamIsPlacedEveryFrameEvenWhenHidden)
{
    SniperRig r;
    auto*     sniper = r.Add("");
    CActor*   beam   = r.GiveBeam(*sniper);
    vector3   p, axis;
    LaserRay(*sniper, p, axis);
    sniper->SetShowLaser(0);
    EXPECT_TRUE(beam->m_PublicSettings & CActor::PUBLIC_HIDDEN);
    EXPECT_EQ(sniper->m_ShowLaser, 0);
    // The surface is at 20.5 - 0.5 = 20, and the tolerance below takes in the small gap in front
    // of it.
    CActor* ball = r.AddBall(p + axis * 20.5f);
    sniper->Update(FactionRig::dt);
    EXPECT_NEAR(beam->m_Scale.z, 20.0f, 0.01f);
    sniper->SetShowLaser(1);
    EXPECT_FALSE(beam->m_PublicSettings & CActor::PUBLIC_HIDDEN);

    // Dead, the beam still follows what is in front of it.
    CActorHealth::Find(*sniper)->SetHealth(0.0f, 1, 0);
    ball->SetPosition(p + axis * 8.5f);
    // The move alone is not relied on: the world sphere is refreshed so that the sweep meets the
    // ball at its new place, with its surface at 8.
    ball->RefreshWorldSphere();
    sniper->Update(FactionRig::dt);
    EXPECT_NEAR(beam->m_Scale.z, 8.0f, 0.01f);
}

TEST(HalvekSniper, BeginSpawnsTheBeamOfTheLaserType)
{
    SniperRig r;
    // The file has to be there before Add, because Begin spawns the beam from it.
    r.w.files.Add(GameServices::DataFileName(CHalvekSniper::kLaserType),
                  std::string("*Actor = \"Laser\"\n{\n\t*Actor_Code = \"Actor\"\n}\n"));
    auto*   sniper = r.Add("");
    CActor* beam   = sniper->m_LaserBeam.get();
    ASSERT_NE(beam, nullptr);
    EXPECT_STREQ(beam->m_DebugName.c_str(), "Sniper Laser");
    sniper->Update(FactionRig::dt);
    EXPECT_NEAR(beam->m_Scale.z, 50.0f, 1e-3f);
    sniper->SetShowLaser(0);
    EXPECT_TRUE(beam->m_PublicSettings & CActor::PUBLIC_HIDDEN);
}

TEST(HalvekSniper, AMissingBeamOrGlowIsSkipped)
{
    SniperRig r;
    auto*     sniper = r.Add("");
    // The test level has neither the laser's type nor its glow.
    EXPECT_EQ(sniper->m_LaserBeam.get(), nullptr);
    EXPECT_EQ(sniper->m_LaserGlow, nullptr);
    // No result is checked for this call or for the Update at the end: the test is that they
    // return with no beam and no glow. SetShowLaser must still store its flag.
    sniper->UpdateLaserDot();
    sniper->SetShowLaser(0);
    EXPECT_EQ(sniper->m_ShowLaser, 0);
    sniper->Update(FactionRig::dt);
}

TEST(HalvekSniper, AimsOutOfCoverForItsAimTimeThenShootsAndReturns)
{
    // Each row follows one side of the cover: the aiming mode, the shooting mode it leads to, and
    // the mode that takes him back when the shot's animation ends.
    const struct
    {
        int aim, shot, back;
    } modes[] = {{119, 54, 56}, {120, 59, 61}, {121, 64, 66}};
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.aim);
        SniperRig r;
        auto*     sniper = r.Add("AiTi = 1.5\n");
        sniper->SetMode(m.aim);
        // The limit is strict: at exactly the aim time of 1.5 he still aims, and at 1.51 he
        // shoots. The advance function is called directly, so the time in mode is the one set
        // here.
        sniper->m_pMode->m_TimeInMode = 1.5f;
        sniper->AdvanceCoverAimMode(FactionRig::dt);
        EXPECT_EQ(FactionRig::Mode(*sniper), m.aim);
        sniper->m_pMode->m_TimeInMode = 1.51f;
        sniper->AdvanceCoverAimMode(FactionRig::dt);
        EXPECT_EQ(FactionRig::Mode(*sniper), m.shot);
        sniper->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*sniper), m.back);
    }

    // Staying out, it aims again while it has ammunition.
    SniperRig r;
    auto*     sniper = r.Add("StOu = \"true\"\n");
    sniper->SetMode(59);
    sniper->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*sniper), 120);
    // With an empty clip the same end of animation leads to 61, the way back, instead of another
    // aim.
    sniper->PrimaryWeapon()->m_ClipCount = 0;
    sniper->SetMode(59);
    sniper->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*sniper), 61);

    // Staying out without a marker it never shoots.
    sniper->SetMode(120);
    // Far beyond an aim time of 1.5, so it is the missing marker and not the clock that holds the
    // shot back.
    sniper->m_pMode->m_TimeInMode = 100.0f;
    sniper->AdvanceCoverAimMode(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*sniper), 120);

    // When the animation of one of these modes ends, the aiming mode of the same side follows.
    const struct
    {
        int out, aim;
    } outs[] = {{53, 119}, {63, 121}, {58, 120}};
    for (const auto& o : outs)
    {
        sniper->SetMode(o.out);
        sniper->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*sniper), o.aim) << o.out;
    }
}

// Staying out, each aim draws a new pop-out time and clears the popped-out
// flag; the shot comes once that time is over, with the cover protecting,
// and marks the sniper as shooting from cover.
TEST(HalvekSniper, StayingOutItShootsAfterThePopOutTimeFromGoodCover)
{
    SniperRig  r;
    // Lower and upper bound are both 2, so the random pop-out time can only be 2 and can be
    // compared exactly.
    auto*      sniper = r.Add("StOu = \"true\"\nCMnT = 2\nCMxT = 2\nAtMd = 0\n");
    CPlayer*   player = r.w.AddPlayer(vector3(0.0f, 0.0f, -12.0f));
    CAIMarker* spot   = r.w.AddCover(vector3(0.0f, 0.0f, -0.6f), 3);
    sniper->SetPosition(vector3(0.0f, 0.0f, 0.0f));
    sniper->SetSightTarget(player);
    sniper->SetCoverObject(spot);
    // An assert, because the shot expected below depends on this cover being good against the
    // player.
    ASSERT_EQ(spot->CoverStatus(player), CAIMarker::COVER_GOOD);

    // Both fields start at the opposite of what is expected, so the checks after SetMode pass only
    // if the set-up wrote them.
    sniper->m_TimeToPopout = 0.0f;
    sniper->m_PoppedOut    = 1;
    ASSERT_TRUE(sniper->SetMode(119));
    EXPECT_EQ(sniper->m_TimeToPopout, 2.0f);
    EXPECT_EQ(sniper->m_PoppedOut, 0);
    // SetMode has just cleared the flag. It is raised again so that the 0 found after the shot
    // must come from the shot itself.
    sniper->m_PoppedOut           = 1;
    // Here too the limit is strict: 2.0 still aims, 2.01 shoots.
    sniper->m_pMode->m_TimeInMode = 2.0f;
    sniper->AdvanceCoverAimMode(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*sniper), 119);
    EXPECT_EQ(sniper->m_ShootingFromCover, 0);
    sniper->m_pMode->m_TimeInMode = 2.01f;
    sniper->AdvanceCoverAimMode(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*sniper), 54);
    EXPECT_EQ(sniper->m_ShootingFromCover, 1);
    EXPECT_EQ(sniper->m_PoppedOut, 0);
    EXPECT_TRUE(sniper->m_HoldsAttackToken);

    // Without stay out the set-up draws nothing and leaves the flag.
    auto* quick           = r.Add("CMnT = 2\nCMxT = 2\n");
    // The bounds are 2 for this sniper as well, so a draw would show up as 2 in place of this 0.
    quick->m_TimeToPopout = 0.0f;
    quick->m_PoppedOut    = 1;
    ASSERT_TRUE(quick->SetMode(120));
    EXPECT_EQ(quick->m_TimeToPopout, 0.0f);
    EXPECT_EQ(quick->m_PoppedOut, 1);
}

TEST(HalvekSniper, AProneSniperHoldingItsPlaceNeverTurnsInPlace)
{
    const struct
    {
        bool  prone;
        int   state;
        float angle;
    } cases[] = {{true, 6, X_PI}, {true, 9, 0.2617994f}, {false, 6, 0.2617994f}};
    // Two headings differ by at most half a turn, so a limit of X_PI is never exceeded. It needs
    // both the prone flag and state 6; with either one changed the limit is 15 degrees
    // (0.2617994).
    for (const auto& c : cases)
    {
        CHalvekSniper sniper;
        sniper.m_Prone = c.prone;
        sniper.SetState(c.state);
        EXPECT_EQ(sniper.NeedToRotateAngle(), c.angle) << c.prone << " " << c.state;
    }
}
