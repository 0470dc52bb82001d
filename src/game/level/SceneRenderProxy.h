// Stands for a level's scene: an ordered-render client that calls Render()
// has the scene drawn again from the camera being drawn.
#pragma once

#include "render/OrderedRender.h"

class CCamera;
class CLevel;

class CSceneRenderProxy : public CRenderProxy
{
public:
    void Render() override;
    void SetLevel(CLevel* level) { m_pLevel = level; }
    void SetCamera(CCamera* camera) { m_pCamera = camera; }

    CLevel*  m_pLevel  = nullptr;
    CCamera* m_pCamera = nullptr;
};
