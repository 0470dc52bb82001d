// The console's portal drawing hooks, called by a level's portal manager at
// the six stages of its render pass with the two portal render proxies (the
// portals' own meshes, the views through them). Non-zero asks the manager to
// draw its cross-portal actors.
#pragma once

class CRenderProxy;

namespace PortalEffect
{
int RenderStage1(CRenderProxy* base, CRenderProxy* through);
int RenderStage2(CRenderProxy* base, CRenderProxy* through);
int RenderStage3(CRenderProxy* base, CRenderProxy* through);
// Draws the portals' meshes, then the views through them kept to the
// meshes' pixels.
int RenderStage4(CRenderProxy* base, CRenderProxy* through);
int RenderStage5(CRenderProxy* base, CRenderProxy* through);
int RenderStage6(CRenderProxy* base, CRenderProxy* through);
// 1 while stage 4 draws the views through the portals.
int IsRenderingOtherSide();
// A portal's surface drawing reports the display-list bytes it added and
// whether any of them draw. When the reports cover every byte the surfaces
// added and none draws, the mask holds no pixel: the depth reset is left
// out and, while OtherSideMaskEmpty() is 1, the other side's meshes (tested
// against the mask) need not be sent.
void NoteSurface(bool drew, long bytes);
int  OtherSideMaskEmpty();
} // namespace PortalEffect
