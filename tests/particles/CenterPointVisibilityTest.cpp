#include "game/level/Level.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"

#include <cstdint>
#include <gtest/gtest.h>

// An empty level blocks nothing: a centre within range is seen, one beyond it
// is not, and between its tests a particle keeps its last answer.
TEST(ParticleCenterPoint, TestedEveryFourthFrameWithinRange)
{
    CLevel          level;
    CParticleSystem system;
    system.SetLevel(&level);
    system.m_CameraMatrix.Identity();
    CParticle near, far;
    near.m_Matrix.Identity();
    near.m_Matrix.SetTranslation(vector3(0.0f, 0.0f, 10.0f));
    far.m_Matrix.Identity();
    far.m_Matrix.SetTranslation(vector3(0.0f, 0.0f, 61.0f));

    // The frame of each particle's test.
    auto frameOf        = [](const CParticle& p) { return int((reinterpret_cast<uintptr_t>(&p) / 32u) & 3u); };
    system.m_FrameCount = frameOf(near);
    EXPECT_EQ(system.ParticleCenterPointVisible(&near), 1);
    EXPECT_TRUE(near.m_Flags & CParticle::PF_CENTER_TEST_RESULT);
    // Moved out of range, but not its frame: the stored answer.
    near.m_Matrix.SetTranslation(vector3(0.0f, 0.0f, 100.0f));
    system.m_FrameCount = frameOf(near) + 1;
    EXPECT_EQ(system.ParticleCenterPointVisible(&near), 1);
    system.m_FrameCount = frameOf(near) + 4;
    EXPECT_EQ(system.ParticleCenterPointVisible(&near), 0);

    far.m_Flags |= CParticle::PF_CENTER_TEST_RESULT;
    system.m_FrameCount = frameOf(far);
    EXPECT_EQ(system.ParticleCenterPointVisible(&far), 0);
    EXPECT_FALSE(far.m_Flags & CParticle::PF_CENTER_TEST_RESULT);
}
