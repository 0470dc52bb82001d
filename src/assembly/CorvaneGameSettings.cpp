#include "assembly/CorvaneGameSettings.h"

CCorvaneGameSettings::CCorvaneGameSettings()
{
    // Stiffness and damping of the position spring every blended camera copies.
    m_CameraDefaults[0]          = 100.0f;
    m_CameraDefaults[1]          = 8.0f;
    m_CameraNoCollisionFaceFlags = 4;
    m_DebugDemonSteering         = 1;
    m_DebugDemonTurning          = 1;
}
