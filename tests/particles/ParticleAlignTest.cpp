#include "particles/look/ParticleAlign.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
void ExpectNear(const matrix4& a, const matrix4& b, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "element " << r << "," << c;
}
} // namespace

TEST(ParticleSinCos, MatchesTheLibraryOverEveryQuadrantAndOutsideOneTurn)
{
    // Each quadrant, its edges, below zero, past one turn and past the
    // 32 pi bound that reduces through the base library first.
    const float angles[] = {0.0f,  0.3f,  1.5707964f, 2.0f,  3.1415927f, 4.0f,   4.712389f, 5.5f,
                            6.28f, -1.0f, -7.5f,      13.0f, 100.0f,     200.0f, -250.0f};
    for (float a : angles)
    {
        float s = 9.0f, c = 9.0f;
        particle_sincos(a, s, c);
        EXPECT_NEAR(s, std::sin(double(a)), 2e-5) << a;
        EXPECT_NEAR(c, std::cos(double(a)), 2e-5) << a;
    }
}

TEST(ParticleRotation, RowsOfTheThreeAngles)
{
    matrix4 m;
    // A quarter turn of pitch tips the z axis down to -y.
    particle_SetRotation(m, radian3(1.5707964f, 0.0f, 0.0f));
    EXPECT_NEAR(m.m[2][0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][1], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][2], 0.0f, 1e-6f);
    // A quarter turn of yaw takes x to -z and z to x.
    particle_SetRotation(m, radian3(0.0f, 1.5707964f, 0.0f));
    EXPECT_NEAR(m.m[0][2], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][0], 1.0f, 1e-6f);
    // Mixed angles: the same rows as the base library's rotation (whose own
    // sine is a little coarser), with no translation and (0, 0, 0, 1) in the
    // fourth column.
    const radian3 mixed[] = {{0.3f, -1.2f, 2.5f}, {-2.0f, 4.0f, 0.7f}, {7.0f, 0.1f, -3.3f}};
    for (const radian3& r : mixed)
    {
        particle_SetRotation(m, r);
        ExpectNear(m, matrix4(r), 2e-4f);
    }
}
