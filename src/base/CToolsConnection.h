// The link to development tools on a host; this configuration has none, so
// nothing sets the fields the blended camera reads.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CToolsConnection
{
public:
    void Initialize() {}
    void Update() {}

    s32     m_CameraOverride = 0; // the tools place the camera
    s32     m_HoldCamera     = 0; // one-shot hold request, cleared by the camera that reads it
    vector3 m_CameraOverridePosition{0.0f, 0.0f, 0.0f};
    vector3 m_CameraOverrideLookAt{0.0f, 0.0f, 0.0f};
};

// Made by the game entry at start-up; null before and after.
extern CToolsConnection* g_ToolsConnection;
