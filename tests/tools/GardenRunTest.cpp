// The garden in the game itself, as `./run.sh --game Garden.txt --input
// sample/Input/Garden.txt` runs it: datatool disc over sample/, then the game
// in fixed steps (the generator seeded on the first frame shown) with the
// butterflies' places, meander points and pauses and the thespian's mode and
// animation read after every shown frame.
#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "base/x_random.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "enemies/ambient/Butterfly.h"
#include "enemies/ambient/Thespian.h"
#include "game/Game.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* const kGardenButterflies[]  = {"Red", "Yellow", "Blue", "Stray"};
constexpr int     kGardenButterflyCount = 4;
constexpr int     kGardenStray          = 3;

struct GardenButterflyFrame
{
    bool        present = false;
    std::string leash; // the region's name, empty when unleashed
    vector3     place;
    vector3     point; // the meander point
    float       pause = 0.0f;
};

struct GardenFrame
{
    GardenButterflyFrame butterflies[kGardenButterflyCount];
    bool                 thespian     = false;
    int                  thespianMode = 0;
    int                  animation    = -1; // the mesh's current animation
    int                  cinemaAnim   = -1; // the type's animation for "Cinema3"
    bool                 strayWarning = false;
};

std::vector<GardenFrame> s_GardenFrames;

// Whether a stored warning starts with head and ends with tail (the actor's
// name is given with its type between).
bool GardenWarned(const std::string& head, const std::string& tail)
{
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
    {
        const std::string w = CRunTimeWarningsDebugMenu::m_warnings[i];
        if (w.size() >= head.size() + tail.size() && w.compare(0, head.size(), head) == 0 &&
            w.compare(w.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    }
    return false;
}

void WatchGarden(int frame)
{
    if (frame < 0)
        return;
    if (s_GardenFrames.empty())
        x_srand(105);
    CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (s_GardenFrames.size() <= size_t(frame))
        s_GardenFrames.resize(size_t(frame) + 1);
    GardenFrame& f = s_GardenFrames[size_t(frame)];
    if (!level)
        return;
    for (int i = 0; i < kGardenButterflyCount; ++i)
        if (auto* b = ActorAs<CButterfly>(level->FindActor(kGardenButterflies[i])))
        {
            GardenButterflyFrame& r = f.butterflies[i];
            r.present               = true;
            r.leash                 = b->LeashRegion() ? b->LeashRegion()->m_RunTimeName.c_str() : "";
            r.place                 = b->m_Position;
            r.point                 = b->m_MeanderPoint;
            r.pause                 = b->m_PauseTimer;
        }
    f.strayWarning = GardenWarned("Creature 'Stray'", " leashed to region but was not in a region");
    if (auto* t = ActorAs<CThespian>(level->FindActor("Thespian")))
    {
        f.thespian     = true;
        f.thespianMode = t->m_pMode ? t->m_pMode->m_CurrentId : 0;
        if (t->m_pGeometry && t->m_pGeometry->m_pMesh)
            f.animation = t->m_pGeometry->m_pMesh->GetCurrentAnimation();
        if (const CAnimationVariation* v = t->GetModeAnimation(t->ModeInfo("Cinema3")))
            f.cinemaAnim = v->m_AnimationIndex;
    }
    if (std::getenv("CORVANE_TRACE") && frame % 30 == 0)
    {
        std::printf("%4d thespian %d anim %d/%d |", frame, f.thespianMode, f.animation, f.cinemaAnim);
        for (const GardenButterflyFrame& r : f.butterflies)
            std::printf(" [%s] (%.2f %.2f %.2f)->(%.2f %.2f %.2f) p%.2f |", r.leash.c_str(), r.place.x, r.place.y,
                        r.place.z, r.point.x, r.point.y, r.point.z, r.pause);
        std::printf("\n");
    }
}

constexpr int kGardenFrames = 1500;

// The flower bed's box: centre (0, 1.5, 0), 8 by 2 by 8.
bool InFlowerBed(const vector3& p, float margin)
{
    return std::fabs(p.x) <= 4.0f + margin && std::fabs(p.y - 1.5f) <= 1.0f + margin && std::fabs(p.z) <= 4.0f + margin;
}

float Distance(const vector3& a, const vector3& b)
{
    const vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
} // namespace

// Three butterflies start in the flower bed and keep to it, pausing a little
// over 3 s at each point they reach; the stray one outside any region is
// warned about and meanders around itself; the thespian idles until its link
// strikes the "Cinema3" pose two seconds in, whose animation then plays.
TEST(GardenRun, ButterfliesKeepToTheirBedAndTheThespianStrikesItsPose)
{
    s_GardenFrames.clear();
    TempDir           dir;
    const std::string error = RunSampleGame(dir, "Garden.txt", kGardenFrames, "Garden.txt", &WatchGarden);
    ASSERT_EQ(error, "");
    const std::vector<GardenFrame>& f = s_GardenFrames;
    ASSERT_GE(f.size(), size_t(kGardenFrames - 10));

    for (int i = 0; i < kGardenButterflyCount; ++i)
    {
        SCOPED_TRACE(kGardenButterflies[i]);
        const bool stray  = i == kGardenStray;
        int        pauses = 0, points = 0, pauseStart = -1;
        vector3    start;
        bool       started  = false;
        float      farthest = 0.0f;
        for (size_t n = 1; n < f.size(); ++n)
        {
            const GardenButterflyFrame &now = f[n].butterflies[i], &before = f[n - 1].butterflies[i];
            if (!now.present || !before.present)
                continue;
            if (!started)
                start = before.place, started = true;
            farthest = std::max(farthest, Distance(now.place, start));
            EXPECT_EQ(now.leash, stray ? "" : "FlowerBed") << n;
            if (!stray)
            {
                // Every point lies in the bed and the butterfly stays near it.
                EXPECT_TRUE(InFlowerBed(now.point, 0.0f)) << n;
                EXPECT_TRUE(InFlowerBed(now.place, 0.75f))
                    << n << " at " << now.place.x << " " << now.place.y << " " << now.place.z;
            }
            if (now.point.x != before.point.x || now.point.y != before.point.y || now.point.z != before.point.z)
            {
                ++points;
                // Outside any region each point is within 4 of where it is
                // chosen, on each axis.
                if (stray)
                {
                    EXPECT_LE(std::fabs(now.point.x - before.place.x), 4.05f) << n;
                    EXPECT_LE(std::fabs(now.point.y - before.place.y), 4.05f) << n;
                    EXPECT_LE(std::fabs(now.point.z - before.place.z), 4.05f) << n;
                }
            }
            // A pause starts within 0.2 of the point and lasts a little over
            // 3 s (60 frames a second) before a new point is chosen.
            if (now.pause > 0.0f && before.pause <= 0.0f)
            {
                pauseStart = int(n);
                EXPECT_LT(Distance(now.place, now.point), 0.25f) << n;
            }
            if (now.pause <= 0.0f && before.pause > 0.0f && pauseStart >= 0)
            {
                ++pauses;
                EXPECT_GE(int(n) - pauseStart, 180) << n;
                EXPECT_LE(int(n) - pauseStart, 184) << n;
                EXPECT_GT(before.pause, 3.0f - 1.0f / 60.0f) << n;
            }
        }
        EXPECT_TRUE(started);
        EXPECT_GE(pauses, 1);
        EXPECT_GE(points, 2);
        // Each point is drawn around where it is, so the stray wanders, but
        // only a point or two's reach from its start.
        if (stray)
        {
            EXPECT_LT(farthest, 8.0f);
        }
    }
    EXPECT_TRUE(f.back().strayWarning);

    // The thespian idles first, then plays its "Cinema3" animation to the end
    // of the run.
    int cinemaFrom = -1;
    for (size_t n = 0; n < f.size(); ++n)
    {
        if (!f[n].thespian)
            continue;
        if (cinemaFrom < 0 && f[n].thespianMode == CThespian::MODE_CINEMA1 + 2)
            cinemaFrom = int(n);
        if (cinemaFrom >= 0)
        {
            EXPECT_EQ(f[n].thespianMode, CThespian::MODE_CINEMA1 + 2) << n;
            EXPECT_GE(f[n].cinemaAnim, 0);
            EXPECT_EQ(f[n].animation, f[n].cinemaAnim) << n;
        }
        else
            EXPECT_NE(f[n].animation, f[n].cinemaAnim) << n;
    }
    EXPECT_GE(cinemaFrom, 100);
    EXPECT_LE(cinemaFrom, 140);
}
