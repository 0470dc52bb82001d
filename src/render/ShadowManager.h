// The shadow manager: the height band outside which shadow casters are
// skipped, and the casters a level collects each frame.
// Stand-in until the renderer prepares and draws the shadows: the two
// collection calls only note how they were asked.
#pragma once

#include "base/x_math.h"

class CCamera;
class CLightManager;
class CMesh;
class CActorDrawInfo;

class CShadowManager
{
public:
    enum
    {
        MAX_CASTERS = 50,
    };
    struct CCaster
    {
        const vector3*        m_pBounds = nullptr; // may be null
        vector3               m_Position{0.0f, 0.0f, 0.0f};
        CMesh*                m_pMesh = nullptr;
        matrix4               m_RenderMatrix;
        const CActorDrawInfo* m_pDrawInfo = nullptr; // null without material changes
    };

    void CollectFrustumShadows(CCamera* camera, CLightManager&)
    {
        m_pCamera      = camera;
        m_PlayerShadow = -1;
    }
    void CollectPlayerShadow(CCamera* camera, CLightManager&, int playerShadow)
    {
        m_pCamera      = camera;
        m_PlayerShadow = playerShadow;
    }

    float m_UpperLimit = 4.0f;
    float m_LowerLimit = -8.0f;
    // The size of the shadow camera's view; the game sets it at start.
    float   m_ShadowCameraSize = 0.0f;
    CCaster m_Casters[MAX_CASTERS];
    int     m_CasterCount = 0;
    // How the casters were last handed over: the camera, and the player
    // shadow argument (-1 for the frustum collection).
    CCamera* m_pCamera      = nullptr;
    int      m_PlayerShadow = -1;
};
