// The helipad as `./run.sh --game Helipad.txt --input sample/Input/Helipad.txt`
// runs it: datatool disc over sample/, then the game in fixed steps with the
// input script, the helicopter and its gunners watched after every shown
// frame.
#include "base/x_random.h"
#include "enemies/bosses/HeloBoss.h"
#include "enemies/bosses/MinigunThug.h"
#include "game/Game.h"
#include "host/host.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct HelipadFrame
{
    int     state = 0, mode = 0, leftFire = 0, rightFire = 0;
    float   health = 0.0f;
    vector3 position{0.0f, 0.0f, 0.0f};
};

std::vector<HelipadFrame> s_HelipadFrames;

void WatchHelipad(int frame)
{
    if (frame < 0)
        return;
    if (s_HelipadFrames.size() <= size_t(frame))
        s_HelipadFrames.resize(size_t(frame) + 1);
    CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (!level)
        return;
    HelipadFrame&       f     = s_HelipadFrames[size_t(frame)];
    const CHeloBoss*    helo  = dynamic_cast<const CHeloBoss*>(level->FindActor("Helo"));
    const CMinigunThug* left  = dynamic_cast<const CMinigunThug*>(level->FindActor("thugleft"));
    const CMinigunThug* right = dynamic_cast<const CMinigunThug*>(level->FindActor("thugright"));
    if (helo)
    {
        f.state    = helo->StateId();
        f.mode     = helo->m_pMode ? helo->m_pMode->m_CurrentId : 0;
        f.health   = helo->Health();
        f.position = helo->m_Position;
    }
    f.leftFire  = left ? left->m_FireMode : -1;
    f.rightFire = right ? right->m_FireMode : -1;
    // CORVANE_TRACE=1 prints the watch every ten frames, for tuning the script.
    if (std::getenv("CORVANE_TRACE") && frame % 10 == 0)
        if (CPlayer* player = level->FirstPlayer())
        {
            CActor *primary = nullptr, *secondary = nullptr;
            player->GetCurrentTargets(primary, secondary);
            const vector3 t = player->PlayerController().TargetPosition();
            std::printf("     aiming at (%.2f %.2f %.2f)\n", t.x, t.y, t.z);
            std::printf("     player %d/%d at (%.2f %.2f %.2f) aim %.2f target %s health %.0f\n", player->StateId(),
                        player->CurrentModeId(), player->m_Position.x, player->m_Position.y, player->m_Position.z,
                        player->PlayerController().TargetingYaw(), primary ? primary->m_RunTimeName.c_str() : "-",
                        player->Health());
        }
    if (std::getenv("CORVANE_TRACE") && frame % 10 == 0)
        std::printf("%4d helo %d/%d health %.1f at (%.2f %.2f %.2f) gunners %d %d\n", frame, f.state, f.mode, f.health,
                    f.position.x, f.position.y, f.position.z, f.leftFire, f.rightFire);
}

constexpr int kHelipadFrames = 1300;

// The markers of sample/Data/Levels/Helipad/Markers.ati.
const vector3 kGunfireMarkers[] = {
    {0.0f, 2.5f, -18.0f}, {0.0f, 3.0f, -24.0f}, {0.5f, 2.5f, -21.0f}, {-0.5f, 3.0f, -27.0f}};
const vector3 kRocketMarkers[] = {{0.0f, 2.0f, -20.0f}, {0.0f, 2.2f, -26.0f}};
const vector3 kFlightMarkers[] = {{0.0f, 3.0f, -45.0f}, {25.0f, 6.0f, -35.0f}};

template <size_t N> float NearestMarker(const vector3 (&markers)[N], const vector3& p)
{
    float best = 1e30f;
    for (const vector3& m : markers)
        best = std::min(best, (m - p).Length());
    return best;
}

int FirstFrame(const std::vector<HelipadFrame>& f, int from, bool (*test)(const HelipadFrame&))
{
    return FirstRecordWhere(f, from, int(f.size()), test);
}
} // namespace

// The player's rounds take the helicopter from its gunfire hover, side-on
// with both gunners firing, onto its run-away flight (untouched on the way),
// through its rocket passes (the left gunner's rocket first, then it sinks
// 30 units below its marker) and, below a third of its health, into its
// strafing runs, which cycle.
TEST(HelipadRun, TheHelicopterFliesItsThreePhasesInOrder)
{
    TempDir dir;
    s_HelipadFrames.clear();
    x_srand(1);
    ASSERT_EQ(RunSampleGame(dir, "Helipad.txt", kHelipadFrames, "Helipad.txt", &WatchHelipad), "");
    const std::vector<HelipadFrame>& f = s_HelipadFrames;
    ASSERT_GE(f.size(), size_t(kHelipadFrames - 10));

    // The phases come once each, in order.
    int last = 0;
    for (size_t i = 0; i < f.size(); ++i)
    {
        EXPECT_GE(f[i].state, last) << "frame " << i;
        last = std::max(last, f[i].state);
    }
    const int hover   = FirstFrame(f, 0, [](const HelipadFrame& h) { return h.mode == CHeloBoss::MODE_HOVER; });
    const int flight  = FirstFrame(f, 0, [](const HelipadFrame& h) { return h.mode == CHeloBoss::MODE_RUN_AWAY; });
    const int rockets = FirstFrame(f, 0, [](const HelipadFrame& h) { return h.state == CHeloBoss::STATE_ROCKET; });
    const int strafe  = FirstFrame(f, 0, [](const HelipadFrame& h) { return h.state == CHeloBoss::STATE_STRAFE; });
    ASSERT_GE(hover, 0) << "it never hovers";
    ASSERT_GT(flight, hover) << "it never flees";
    ASSERT_GT(rockets, flight) << "it never reaches its rockets";
    ASSERT_GT(strafe, rockets) << "it never strafes";

    // Phase 1: from its start to a gunfire goal (within the scatter of its
    // marker and the arrival distance), both gunners firing, then away to
    // a run-away marker, its health untouched on the way.
    const int begun = FirstFrame(f, 0, [](const HelipadFrame& h) { return h.state != 0; });
    ASSERT_GE(begun, 0);
    EXPECT_EQ(f[size_t(begun)].state, CHeloBoss::STATE_GUNFIRE);
    EXPECT_GT((f[size_t(hover)].position - f[size_t(begun)].position).Length(), 5.0f);
    EXPECT_LT(NearestMarker(kGunfireMarkers, f[size_t(hover)].position), 3.0f);
    EXPECT_EQ(f[size_t(hover)].leftFire, CMinigunThug::FIRE_MINIGUN);
    EXPECT_EQ(f[size_t(hover)].rightFire, CMinigunThug::FIRE_MINIGUN);
    EXPECT_LT(f[size_t(flight)].health * 3.0f, 60.0f * 2.0f);
    for (int i = flight; i < rockets; ++i)
        EXPECT_EQ(f[size_t(i)].health, f[size_t(flight)].health) << "hurt in flight, frame " << i;
    EXPECT_LT(NearestMarker(kFlightMarkers, f[size_t(rockets - 1)].position), 1.5f);

    // Phase 2: risen at a rocket marker; the left gunner winds up its
    // rocket before the right one; sunk 30 units below the marker.
    const vector3 risen = f[size_t(rockets)].position;
    EXPECT_LT(NearestMarker(kRocketMarkers, risen), 1e-3f);
    const int leftRocket =
        FirstFrame(f, rockets, [](const HelipadFrame& h) { return h.leftFire == CMinigunThug::FIRE_ROCKET_WINDUP; });
    const int rightRocket =
        FirstFrame(f, rockets, [](const HelipadFrame& h) { return h.rightFire == CMinigunThug::FIRE_ROCKET_WINDUP; });
    const int sunk = FirstFrame(f, rockets, [](const HelipadFrame& h) { return h.mode == CHeloBoss::MODE_IDLE_DOWN; });
    ASSERT_GE(leftRocket, 0) << "the left gunner never fires a rocket";
    EXPECT_GT(rightRocket, leftRocket) << "the right gunner's rocket comes second";
    ASSERT_GT(sunk, rightRocket);
    EXPECT_NEAR(f[size_t(sunk)].position.y, risen.y - 30.0f, 1e-3f);

    // Phase 3: approach, angled pass, fly away, turn around, and again.
    const int order[] = {CHeloBoss::MODE_TO_PLAYER, CHeloBoss::MODE_ANGLED, CHeloBoss::MODE_AWAY_FROM_PLAYER,
                         CHeloBoss::MODE_TURN_AROUND, CHeloBoss::MODE_TO_PLAYER};
    int       at      = strafe;
    for (int mode : order)
    {
        int next = -1;
        for (size_t i = size_t(at); i < f.size() && next < 0; ++i)
            if (f[i].mode == mode)
                next = int(i);
        ASSERT_GE(next, at) << "strafe mode " << mode << " never follows";
        at = next + 1;
    }
    // Strafing, it flies the strafe height above the player.
    EXPECT_GT(f[size_t(strafe)].position.y, 10.0f);
}
