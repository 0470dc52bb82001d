#include "cameras/Camera.h"
#include "game/level/Level.h"
#include "particles/ParticleSystem.h"

#include <gtest/gtest.h>

namespace
{
// Whether a world point lies inside every built plane.
bool InsideAll(const CParticleSystem& s, const vector3& p)
{
    for (int i = 0; i < s.m_CullPlaneCount; ++i)
    {
        const vector4& n = s.m_CullPlanes[i];
        if (n.x * p.x + n.y * p.y + n.z * p.z + n.w < 0.0f)
            return false;
    }
    return true;
}
} // namespace

TEST(ParticleCullingPlanes, EachModeBuildsItsPlanesFromTheCurrentCamera)
{
    CLevel          level;
    CCamera         camera;
    CParticleSystem system;
    system.SetLevel(&level);
    camera.m_View.SetXFOV(1.5f);
    camera.m_View.SetZLimits(1.0f, 100.0f);

    // No camera: nothing, whatever the mode.
    system.SetCullingMode(CParticleSystem::CULL_ALL, 0, 0, 0, 0);
    system.SetCullingPlaneToCurrentCamera();
    EXPECT_EQ(system.m_CullPlaneCount, 0);

    level.m_pCurrentCamera = &camera;
    auto inView            = [&](float x, float y, float z)
    {
        vector3 w;
        camera.m_View.ConvertPoint(view::WORLD, w, view::VIEW, vector3(x, y, z));
        return w;
    };
    // Behind the eye is outside every wedge of side or top and bottom planes.
    struct Case
    {
        int  mode, planes;
        bool behindInside, beyondFarInside;
    } cases[] = {
        {0, 0, true, true},   {2, 1, false, true}, {3, 2, false, true},  {4, 2, false, true}, {5, 4, false, true},
        {6, 5, false, false}, {7, 5, false, true}, {8, 6, false, false}, {9, 0, true, true},
    };
    for (const Case& c : cases)
    {
        system.SetCullingMode(CParticleSystem::CullMode(c.mode), 0, 0, 0, 0);
        EXPECT_EQ(system.m_CullPlaneCount, 0);
        system.SetCullingPlaneToCurrentCamera();
        EXPECT_EQ(system.m_CullPlaneCount, c.planes) << c.mode;
        EXPECT_TRUE(InsideAll(system, inView(0, 0, 50))) << c.mode;
        EXPECT_EQ(InsideAll(system, inView(0, 0, -5)), c.behindInside) << c.mode;
        EXPECT_EQ(InsideAll(system, inView(0, 0, 150)), c.beyondFarInside) << c.mode;
        // Only a side pair sees a point far off to the side.
        const bool sides = c.mode == 3 || (c.mode >= 5 && c.mode <= 8);
        EXPECT_EQ(InsideAll(system, inView(500, 0, 10)), !sides) << c.mode << ": far to the side";
    }
    level.m_pCurrentCamera = nullptr;
}
