// The compound as `./run.sh --game Compound.txt --input
// sample/Input/Compound.txt` runs it: datatool disc over sample/, then the
// game in fixed steps with the input script and the generator seeded, the
// sniper's beam, the Vexil crew's sweep and the guards watched after every
// shown frame.
#include "ai/BikiniGroupController.h"
#include "base/x_random.h"
#include "cameras/Camera.h"
#include "enemies/factions/HalvekSniper.h"
#include "enemies/factions/PinderGuard.h"
#include "enemies/factions/VexilCrew.h"
#include "engine/gfx/view.h"
#include "game/Game.h"
#include "host/picture.h"
#include "lib/ImageWriter.h"
#include "player/Player.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr int kCompoundGuards = 3;

struct CompoundFrame
{
    // The beam: where it starts, its unit direction and drawn length, and
    // whether it shows.
    vector3 beamStart{0.0f, 0.0f, 0.0f}, beamDir{0.0f, 0.0f, 0.0f};
    float   beamLength = 0.0f;
    bool    beamShown  = false;
    // Where the beam's line meets the north wall, on the screen (pixels of
    // the view's viewport, -1 when behind the eye).
    vector3 wall{0.0f, 0.0f, 0.0f};
    float   wallX = -1.0f, wallY = -1.0f, startX = -1.0f, startY = -1.0f;
    int     viewport[4] = {0, 0, 0, 0};
    // The crew's sweep and the player.
    int     crewMode = 0;
    vector3 sweepPoint{0.0f, 0.0f, 0.0f}, sweepDir{0.0f, 0.0f, 0.0f}, player{0.0f, 0.0f, 0.0f};
    // The guards and their group's charger (-1 for none).
    int guardState[kCompoundGuards] = {0, 0, 0};
    int guardMode[kCompoundGuards]  = {0, 0, 0};
    int charger                     = -1;
};

std::vector<CompoundFrame> s_CompoundFrames;

const char* const kCompoundGuardNames[kCompoundGuards] = {"GuardWest", "GuardMiddle", "GuardEast"};

int CompoundModeOf(const CActor* a) { return a && a->m_pMode ? a->m_pMode->m_CurrentId : 0; }

// The north wall's inner face.
constexpr float kCompoundNorthWall = -12.0f;

void WatchCompound(int frame)
{
    CompoundFrame* record = SampleFrameRecord(s_CompoundFrames, frame, 103); // the same draws in every run
    CCorvaneLevel* level  = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (!record || !level)
        return;
    CompoundFrame& f = *record;
    if (const CHalvekSniper* sniper = dynamic_cast<const CHalvekSniper*>(level->FindActor("Sniper")))
        if (const CActor* beam = sniper->m_LaserBeam.get())
        {
            f.beamStart       = beam->m_Position;
            f.beamLength      = beam->m_Scale.z;
            f.beamShown       = !(beam->m_PublicSettings & CActor::PUBLIC_HIDDEN);
            const float pitch = beam->m_Rotation.m_Angles.pitch, yaw = beam->m_Rotation.m_Angles.yaw - X_PI;
            f.beamDir = vector3(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
            CPlayer* player = level->FirstPlayer();
            CCamera* camera = player ? player->Camera() : nullptr;
            if (f.beamDir.z < -1e-3f && camera)
            {
                f.wall = f.beamStart + f.beamDir * ((kCompoundNorthWall - f.beamStart.z) / f.beamDir.z);
                camera->RecomputeStaleMatrices();
                view&   v = camera->m_View;
                vector3 s, eye;
                v.PointToScreen(view::WORLD, f.wall, s);
                v.ConvertPoint(view::VIEW, eye, view::WORLD, f.wall);
                if (eye.z > 0.0f)
                    f.wallX = s.x, f.wallY = s.y;
                v.PointToScreen(view::WORLD, f.beamStart, s);
                v.ConvertPoint(view::VIEW, eye, view::WORLD, f.beamStart);
                if (eye.z > 0.0f)
                    f.startX = s.x, f.startY = s.y;
                v.GetViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
            }
        }
    if (const CVexilCrew* crew = dynamic_cast<const CVexilCrew*>(level->FindActor("VexilCrew")))
    {
        f.crewMode   = CompoundModeOf(crew);
        f.sweepPoint = crew->m_SweepPoint;
        f.sweepDir   = crew->m_SweepDirection;
    }
    if (const CPlayer* player = level->FirstPlayer())
        f.player = player->m_Position;
    const CBikiniGroupController* group = dynamic_cast<const CBikiniGroupController*>(level->FindActor("GuardGroup"));
    for (int i = 0; i < kCompoundGuards; ++i)
    {
        const CPinderGuard* guard = dynamic_cast<const CPinderGuard*>(level->FindActor(kCompoundGuardNames[i]));
        if (!guard)
            continue;
        f.guardState[i] = guard->StateId();
        f.guardMode[i]  = CompoundModeOf(guard);
        if (group && group->m_Charger.get() == guard)
            f.charger = i;
    }
    // CORVANE_TRACE=1 prints the watch every ten frames, for tuning the level.
    if (std::getenv("CORVANE_TRACE") && frame % 10 == 0)
        std::printf("%4d beam (%.2f %.2f %.2f) dir (%.2f %.2f %.2f) %.2f %s wall (%.1f %.1f) crew %d sweep (%.2f %.2f) "
                    "player (%.2f %.2f) guards %d/%d "
                    "%d/%d %d/%d charger %d\n",
                    frame, f.beamStart.x, f.beamStart.y, f.beamStart.z, f.beamDir.x, f.beamDir.y, f.beamDir.z,
                    f.beamLength, f.beamShown ? "on" : "off", f.wallX, f.wallY, f.crewMode, f.sweepPoint.x,
                    f.sweepPoint.z, f.player.x, f.player.z, f.guardState[0], f.guardMode[0], f.guardState[1],
                    f.guardMode[1], f.guardState[2], f.guardMode[2], f.charger);
}

constexpr int kCompoundFrames    = 1800;
constexpr int kCompoundShotEvery = 30;

// A screen point of the viewport on the frame's picture.
bool CompoundOnPicture(const CompoundFrame& f, const ImagePixels& p, float sx, float sy, float& x, float& y)
{
    const float w = float(f.viewport[2] - f.viewport[0]), h = float(f.viewport[3] - f.viewport[1]);
    if (sx < 0.0f || w <= 0.0f || h <= 0.0f)
        return false;
    x = (sx - float(f.viewport[0])) / w * float(p.width);
    y = (sy - float(f.viewport[1])) / h * float(p.height);
    return true;
}

// The beam's red, lit darker on some faces; the yard's greys and the
// figures' purple are never this much redder than green and blue.
bool CompoundRed(const color& c) { return c.r > 60 && c.r > c.g + 25 && c.r > c.b + 25; }
} // namespace

// One run of the compound for all its checks: the disc, then the game with
// the script, a picture every kCompoundShotEvery frames.
class CompoundRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_CompoundFrames.clear();
        s_Dir = new TempDir;
        s_Error =
            RunSampleGame(*s_Dir, "Compound.txt", kCompoundFrames, "Compound.txt", &WatchCompound, kCompoundShotEvery);
    }
    static void TearDownTestSuite()
    {
        delete s_Dir;
        s_Dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(s_Error, "");
        ASSERT_GE(s_CompoundFrames.size(), size_t(kCompoundFrames - 10));
    }

    static TempDir*    s_Dir;
    static std::string s_Error;
};
TempDir*    CompoundRun::s_Dir = nullptr;
std::string CompoundRun::s_Error;

// The sniper keeps its post facing north-west: from its first frames its beam
// runs from the laser point to just in front of the north wall, every frame;
// its links hide the beam from 4 to 5 s and show it again.
TEST_F(CompoundRun, TheBeamEndsAtTheWallItHits)
{
    const std::vector<CompoundFrame>& f      = s_CompoundFrames;
    int                               placed = 0;
    // From the tenth frame on, when the sniper has landed on its feet.
    for (size_t i = 10; i < f.size(); ++i)
    {
        if (f[i].beamDir.z >= -0.5f)
            continue;
        ++placed;
        const float reach = (f[i].wall - f[i].beamStart).Length();
        ASSERT_LT(f[i].beamLength, reach) << "frame " << i;
        ASSERT_GT(f[i].beamLength, reach - 0.03f) << "frame " << i;
        ASSERT_GT(reach, 5.0f) << "frame " << i;
    }
    EXPECT_EQ(placed, int(f.size()) - 10);
    EXPECT_TRUE(f[230].beamShown);
    EXPECT_FALSE(f[250].beamShown) << "the laser-off link at 4 s";
    EXPECT_FALSE(f[290].beamShown);
    EXPECT_TRUE(f[310].beamShown) << "the laser-on link at 5 s";
}

// The crew's bursts sweep their aim point at 3 units a second along the
// sweep direction, and a burst's sweep passes from one side of the player
// to the other.
TEST_F(CompoundRun, TheCrewsSweepCrossesThePlayer)
{
    const std::vector<CompoundFrame>& f         = s_CompoundFrames;
    int                               crossings = 0, firstCrossing = -1, steps = 0, even = 0;
    for (size_t i = 1; i < f.size(); ++i)
    {
        if (f[i].crewMode != 47 || f[i - 1].crewMode != 47 || f[i].sweepDir.LengthSquared() < 0.5f)
            continue;
        if (f[i].sweepDir != f[i - 1].sweepDir)
            continue; // a new burst
        const float before = (f[i - 1].sweepPoint - f[i].player).Dot(f[i].sweepDir);
        const float after  = (f[i].sweepPoint - f[i].player).Dot(f[i].sweepDir);
        if (before < 0.0f && after >= 0.0f)
        {
            if (firstCrossing < 0)
                firstCrossing = int(i);
            ++crossings;
        }
        ++steps;
        even += std::fabs((f[i].sweepPoint - f[i - 1].sweepPoint).Length() - 3.0f / 60.0f) < 1e-3f;
    }
    EXPECT_GE(crossings, 3);
    EXPECT_GT(even, steps * 9 / 10) << "the sweep moves 3 units a second";
    // The order of the run: the beam from the start, then the sweep, then the
    // first charge (at 3 s).
    EXPECT_GT(firstCrossing, 0);
    EXPECT_LT(firstCrossing, 180);
}

// The group's guards charge one at a time, each charge by another guard
// than the last; each charger runs at the player, aims, fires its aimed
// burst, lowers its gun, runs back to cover and ends its charge there.
TEST_F(CompoundRun, TheGuardsChargeInTurn)
{
    const std::vector<CompoundFrame>& f = s_CompoundFrames;
    std::vector<int>                  chargers, starts;
    for (size_t i = 0; i < f.size(); ++i)
    {
        int charging = 0;
        for (int g = 0; g < kCompoundGuards; ++g)
            charging += f[i].guardState[g] == CBikiniGroupController::GUARD_STATE_CHARGE;
        ASSERT_LE(charging, 1) << "frame " << i;
        if (f[i].charger >= 0 && (i == 0 || f[i - 1].charger != f[i].charger))
        {
            chargers.push_back(f[i].charger);
            starts.push_back(int(i));
        }
    }
    ASSERT_GE(chargers.size(), 3u);
    EXPECT_GE(starts[0], 180) << "the first charge comes from the link at 3 s";
    for (size_t c = 1; c < chargers.size(); ++c)
        EXPECT_NE(chargers[c], chargers[c - 1]) << "charge " << c;

    // The steps of each finished charge, in order.
    for (size_t c = 0; c + 1 < chargers.size(); ++c)
    {
        const int              g        = chargers[c];
        const std::vector<int> wanted   = {CPinderGuard::MODE_PRE_AIM, CPinderGuard::MODE_AIMED_ATTACK,
                                           CPinderGuard::MODE_POST_AIM};
        size_t                 next     = 0;
        bool                   returned = false;
        int                    end      = starts[c];
        for (int i = starts[c]; i < starts[c + 1]; ++i)
        {
            if (next < wanted.size() && f[size_t(i)].guardMode[g] == wanted[next])
                ++next;
            if (next == wanted.size() &&
                f[size_t(i)].guardState[g] == CBikiniGroupController::GUARD_STATE_RETURN_TO_COVER)
                returned = true;
            if (f[size_t(i)].charger == g)
                end = i;
        }
        EXPECT_EQ(next, wanted.size()) << "charge " << c << " by guard " << g;
        EXPECT_TRUE(returned) << "charge " << c;
        EXPECT_EQ(f[size_t(end) + 1].guardState[g], CCoverUsingEnemyAI::STATE_TAKE_COVER)
            << "charge " << c << " ends in cover";
    }
}

// The picture: the beam's red runs up to the wall point projected through
// the player's camera and stops there, within a few pixels.
TEST_F(CompoundRun, TheDrawnBeamEndsOnTheWall)
{
    int checked = 0;
    for (int frame = 60; frame < kCompoundFrames; frame += kCompoundShotEvery)
    {
        const CompoundFrame& now = s_CompoundFrames[size_t(frame)];
        const CompoundFrame& was = s_CompoundFrames[size_t(frame - 1)];
        // Only frames whose camera and beam stand still (the shot may be of
        // the frame before).
        if (!now.beamShown || !was.beamShown || std::fabs(now.wallX - was.wallX) > 0.5f ||
            std::fabs(now.wallY - was.wallY) > 0.5f)
            continue;
        char name[48];
        std::snprintf(name, sizeof name, "out/frame_%05d.png", frame);
        ImagePixels p;
        std::string error;
        ASSERT_TRUE(IMG_ReadPicture(*s_Dir / name, p, error)) << name << ": " << error;
        float wx = 0.0f, wy = 0.0f, sx = 0.0f, sy = 0.0f;
        if (!CompoundOnPicture(now, p, now.wallX, now.wallY, wx, wy) ||
            !CompoundOnPicture(now, p, now.startX, now.startY, sx, sy))
            continue;
        // Walk the beam's line on the picture from its start to twice as
        // far: the last red pixel (within 2 pixels across the line) is the
        // drawn end.
        const float dx = wx - sx, dy = wy - sy, len = std::sqrt(dx * dx + dy * dy);
        ASSERT_GT(len, 20.0f) << "frame " << frame;
        float last = -1.0f;
        for (float t = 0.0f; t <= 2.0f * len; t += 0.5f)
            for (float across = -2.0f; across <= 2.0f; across += 1.0f)
            {
                const int x = int(std::lround(sx + (dx * t - dy * across) / len));
                const int y = int(std::lround(sy + (dy * t + dx * across) / len));
                if (x >= 0 && y >= 0 && x < p.width && y < p.height && CompoundRed(p.pixels[size_t(y * p.width + x)]))
                    last = t;
            }
        EXPECT_NEAR(last, len, 4.0f) << "frame " << frame << ": the wall at (" << wx << ", " << wy << ")";
        ++checked;
    }
    EXPECT_GE(checked, 10);
}
