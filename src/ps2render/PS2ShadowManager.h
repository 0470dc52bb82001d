// The console shadow manager: a 512 x 256 shadow target, the caster height
// band test and the casters' depth range in the light's view.
// Stand-in until the console shadow manager of the vector-unit work: the pass draws into the alpha of the back
// buffer's top-left 512 x 256 through the immediate-mode drawing, cleared to 16 first.
#pragma once

#include "render/ShadowManager.h"

class CPS2ShadowManager : public CShadowManager
{
public:
    enum
    {
        TARGET_WIDTH  = 512,
        TARGET_HEIGHT = 256,
        CLEAR_ALPHA   = 16, // what the target holds where no caster drew
    };

    CPS2ShadowManager();
    ~CPS2ShadowManager() override;

    // The caster's height band (its position, half its bounds' height either
    // side) must reach into the band around the saved camera height.
    bool WasVisible(CMesh*, vector3 position, const vector3* bounds) override;
    // Widens the depth range by the caster's depth in the light's view.
    void GarnerZBounds(vector3 position, const vector3*) override;
    void InitRenderToTexture() override;
    void InitShadowRenderTarget() override {}
    void ReleaseShadowRenderTarget() override {}
    void SetShadowRenderTarget() override;
    void ResetShadowRenderTarget() override;
    void BeginRenderMode() override {}

private:
    void WriteOnlyAlpha(bool on);
};
