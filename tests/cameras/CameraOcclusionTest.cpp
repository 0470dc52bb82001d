// Occlusion resolution: the dome of candidate places, the search, the
// occluded-time bookkeeping and the travel.
#include "CameraTestSupport.h"
#include "world/Portal.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

TEST(CameraOcclusion, DomeAndFacePoints)
{
    std::vector<vector3> out;
    const vector3        a(0, 0, 2), b(1.7320508f, 0, -1), c(-1.7320508f, 0, -1);
    GenerateGeodesicFacePoints(a, b, c, out, 0);
    EXPECT_EQ(out.size(), 7u);
    ExpectNear(out[0], a + (b - a) * 0.33333334f);
    ExpectNear(out[6], (a + b + c) * 0.33333334f);
    out.clear();
    GenerateGeodesicFacePoints(a, b, c, out, 2);
    EXPECT_EQ(out.size(), 637u);

    const std::vector<vector3>& dome = GenerateGeodesicDomePoints();
    EXPECT_EQ(dome.size(), 264u);
    std::set<std::tuple<int, int, int>> distinct;
    for (const vector3& p : dome)
    {
        EXPECT_NEAR(p.Length(), 1.0f, 1e-5f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LT(p.y, 0.8660254f);
        distinct.insert({int(std::lround(p.x * 1e4f)), int(std::lround(p.y * 1e4f)), int(std::lround(p.z * 1e4f))});
    }
    EXPECT_EQ(distinct.size(), 156u);
}

namespace
{
struct OcclusionWorld : CameraWorld
{
    OcclusionWorld(const vector3& focusAt, const vector3& cameraAt, const char* fixture = nullptr)
    {
        if (fixture)
            UseWorld(fixture);
        AddFocus(focusAt);
        AddCamera(cameraAt);
        camera->SetFocusActor(focus, 0);
        AddFreeFollow();
    }
};
} // namespace

TEST(CameraOcclusion, ClearSearchTakesTheDomePointNearestTheCamera)
{
    OcclusionWorld w(vector3(0, 0, 0), vector3(1, 6, 5));
    const vector3  found = w.follow->NewBruteForceOcclusionResolution();
    EXPECT_EQ(w.follow->m_RayCasts, 2);
    const float R    = w.follow->Radius3();
    float       best = 1e30f;
    for (const vector3& d : GenerateGeodesicDomePoints())
        best = std::min(best, (d * R - w.camera->m_Position).Length());
    EXPECT_NEAR((found - w.camera->m_Position).Length(), best, 1e-4f);
    EXPECT_NEAR(found.Length(), R, 1e-4f);
}

// The camera shut in a box: every place is clear of the focus actor and
// none reachable, so the behaviour cuts to the nearest and no travel starts.
TEST(CameraOcclusion, UnreachableCandidatesCutToTheFirstClear)
{
    OcclusionWorld w(vector3(14, 0, 0), vector3(20, 2, 0), "Enclosure");
    w.follow->SetPosition(vector3(20, 2, 0));
    const vector3 found = w.follow->NewBruteForceOcclusionResolution();
    ExpectNear(found, vector3(0, 0, 0));
    const float R = w.follow->Radius3();
    ExpectNear(w.follow->m_Position, vector3(14, 0, 0) + GenerateGeodesicDomePoints()[0] * R);
    EXPECT_EQ(w.follow->m_RayCasts, 2 * 264);
    EXPECT_EQ(w.camera->m_ControlFlags & 0x0c, 0x0c);
    // The dome is left nearest-first: the chosen place is the nearest.
    const float first = (GenerateGeodesicDomePoints()[0] * R + vector3(14, 0, 0) - vector3(20, 2, 0)).Length();
    for (const vector3& d : GenerateGeodesicDomePoints())
        EXPECT_GE((d * R + vector3(14, 0, 0) - vector3(20, 2, 0)).Length(), first - 1e-5f);
}

TEST(CameraOcclusion, CloseCountsHiddenAndTravelStops)
{
    OcclusionWorld w(vector3(0, 0, 0), vector3(0, 3, 1.5f));
    w.follow->SetPosition(vector3(0, 0.5f, 1.5f));
    w.Frame();
    EXPECT_NEAR(w.follow->m_OccludedTime, CameraWorld::dt, 1e-6f);

    // A crossing stops the travel and clears the hidden time.
    w.follow->m_TravelTimeLeft = 1.0f;
    w.follow->m_OccludedTime   = 0.04f;
    w.follow->HandlePortalCrossed(nullptr, nullptr);
    EXPECT_EQ(w.follow->m_TravelTimeLeft, 0.0f);
    EXPECT_EQ(w.follow->m_OccludedTime, 0.0f);
}

// Behind the pillar: hidden for more than 0.05 s, the behaviour searches,
// travels at 5 a second and ends where the focus actor's head is seen.
TEST(CameraOcclusion, PillarHidesTheFocusActorThenTheCameraGoesRound)
{
    OcclusionWorld w(vector3(0, 0, -3), vector3(0, 3, 1.5f), "Pillar");
    w.camera->m_LastFocusPosition = w.focus->m_Position;
    int searched                  = -1;
    for (int frame = 0; frame < 120; frame++)
    {
        w.Frame();
        if (searched < 0 && w.follow->m_TravelTimeTotal > 0.0f)
        {
            searched = frame;
            EXPECT_NEAR(w.follow->m_TravelTimeTotal,
                        (w.follow->m_TravelTarget - w.follow->m_Position).Length() / 5.0f + CameraWorld::dt, 0.2f);
        }
    }
    // 0.05 s is three frames: the fourth (or the third, by rounding) searches.
    EXPECT_GE(searched, 2);
    EXPECT_LE(searched, 3);
    EXPECT_FALSE(w.follow->TestForOcclusion());
}
