// The particle system's render pass: 5,000 normal particles of one texture
// turned into particle packets in the display list, alone or with the frame
// carried on through the host VU1 particle program and the GS.
#include "BenchEngine.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/display_list.h"
#include "engine/gfx/view.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace
{
constexpr int kParticles = 5000;

// Small camera-facing squares spread over the view 20 units ahead, advanced
// and coloured as the per-frame update leaves them.
struct Scene
{
    Scene()
    {
        BENCH_StartEngine();
        view v;
        v.SetViewport(0, 0, 640, 448);
        ENG_SetActiveView(v);
        system.m_RenderOrder.Resize(500);
        camera.Identity();
        def.m_Flags            = CPartDef::PDF_NO_Z_TEST;
        def.m_BlendMode        = CPartDef::ADD;
        def.m_Alignment        = CPartDef::POSITION;
        def.m_TexturePlacement = CPartDef::CENTER;
        for (int i = 0; i < kParticles; ++i)
        {
            CParticle& p = particles[i];
            p.m_pPartDef = &def;
            p.m_pSystem  = &system;
            p.m_Life     = 5.0f;
            p.m_Flags    = CParticle::PF_ALIVE | CParticle::PF_ADVANCED | CParticle::PF_UPDATED |
                        CParticle::PF_COLOR_DONE | CParticle::PF_ALPHA_DONE | CParticle::PF_ANIM_DONE;
            p.m_Color = color(40, 30, 20, 255);
            p.m_Scale = vector3(0.3f, 0.3f, 1.0f);
            p.m_Matrix.Identity();
            p.m_Matrix.SetTranslation(vector3(float(i % 100) * 0.2f - 10.0f, float(i / 100) * 0.15f - 7.5f, 20.0f));
            system.m_RenderOrder.AddParticle(&p, CParticleSystem::DrawOrderOf(&def), def.m_FirstTextureIndex);
        }
    }
    ~Scene()
    {
        for (int i = 0; i < kParticles; ++i)
            system.m_RenderOrder.RemoveParticle(&particles[i], CParticleSystem::DrawOrderOf(&def));
        ENG_Deactivate();
    }

    CParticleSystem              system;
    CPartDef                     def{"bench"};
    std::unique_ptr<CParticle[]> particles{new CParticle[kParticles]};
    matrix4                      camera;
};

// Arg 1: packets only, the sending of the frame left out of the timing;
// 0: the whole frame, packets, the particle program and the GS drawing them.
void BM_RenderPass(benchmark::State& state)
{
    Scene      scene;
    const bool packetsOnly = state.range(0) != 0;
    for (auto _ : state)
    {
        s_MCodeActive = -1;
        ENG_BeginRenderMode();
        scene.system.Render(scene.camera, 1);
        if (packetsOnly)
            state.PauseTiming();
        ENG_EndRenderMode();
        ENG_PageFlip();
        if (packetsOnly)
            state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_RenderPass)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace
