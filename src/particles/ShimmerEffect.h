// The post effect that bends the picture behind shimmer particles: it draws
// the particles given to it into a shared render target.
// Stand-in until the screen effects: an effect that keeps its target, proxy and activation and draws nothing.
#pragma once

class x_bitmap;
class CParticleRenderProxy;

class CShimmerEffect
{
public:
    static CShimmerEffect* Alloc(x_bitmap* target)
    {
        CShimmerEffect* effect  = new CShimmerEffect;
        effect->m_pRenderTarget = target;
        return effect;
    }
    virtual ~CShimmerEffect() {}
    void         SetRenderProxy(CParticleRenderProxy* proxy) { m_pRenderProxy = proxy; }
    virtual void Activate() { m_Active = true; }
    x_bitmap*    RenderTarget() const { return m_pRenderTarget; }

    x_bitmap*             m_pRenderTarget = nullptr;
    CParticleRenderProxy* m_pRenderProxy  = nullptr;
    bool                  m_Active        = false;
};
