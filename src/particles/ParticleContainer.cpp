#include "particles/ParticleContainer.h"

#include "base/x_bitmap.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "debug/DebugSettings.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/RenderState.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/LoadParticle.h"
#include "particles/ParticleActorServices.h"
#include "particles/ParticleGameServices.h"
#include "particles/ParticleSystem.h"
#include "particles/RenderParticleTable.h"
#include "particles/ShimmerEffect.h"
#include "particles/SpawnParticleVars.h"
#include "particles/Swoosh.h"
#include "particles/swoosh/SwooshRender.h"
#include "render/MaterialManager.h"
#include "render/PostEffects.h"
#include "render/RenderGameServices.h"

#include <string>

x_bitmap*       CParticleContainer::m_pRenderTarget               = nullptr;
int             CParticleContainer::m_RenderTargetReferenceCount  = 0;
CSwooshManager* CParticleContainer::m_SwooshManager               = nullptr;
int             CParticleContainer::m_SwooshManagerReferenceCount = 0;

CParticleContainer::CParticleContainer(CLevel* level) : m_pLevel(level)
{
    ++m_RenderTargetReferenceCount;
    if (!m_pRenderTarget)
    {
        m_pRenderTarget = new x_bitmap;
        m_pRenderTarget->Reset();
        m_pRenderTarget->SetupRenderTargetBitmap(VRAM_GetRenderTargetBitmapFormat(), 256, 256);
        VRAM_RegisterRenderTarget(*m_pRenderTarget, 0);
    }
}

// The particles and systems go before the registry their emitters point
// into.
CParticleContainer::~CParticleContainer()
{
    RemoveAll();
    // The level's post-effect list keeps the shimmer: it must not draw
    // through this container's proxy once the container is gone. Removing
    // the level's cameras may have deleted it already.
    if (m_pShimmerEffect && m_pLevel && ParticleGameServices::PostEffects(*m_pLevel).HasEffect(m_pShimmerEffect))
        m_pShimmerEffect->SetRenderProxy(nullptr);
    delete m_pParticleSystem;
    m_pParticleSystem = nullptr;
    delete m_pSwooshSystem;
    delete m_pSwooshTable;
    delete m_pRenderParticleTable;
    DeinitializeParticleSystem();
    // The shimmer is the level's post-effect list's to delete.
    if (--m_RenderTargetReferenceCount < 1 && m_pRenderTarget)
    {
        VRAM_UnRegisterRenderTarget(*m_pRenderTarget);
        delete m_pRenderTarget;
        m_pRenderTarget = nullptr;
    }
}

void CParticleContainer::InitializeParticleSystem()
{
    if (!m_pEffectSys)
        m_pEffectSys = new CEffectSys;
    if (!m_SwooshManager)
    {
        m_SwooshManager = new CSwooshManager;
        // In a buffer of its own: a level being loaded holds the game's.
        char file[CMaterialManager::DATA_PATH_SIZE];
        RenderGameServices::DataFileName("Data\\Swooshes\\Swooshes.swh", nullptr, file);
        m_SwooshManager->LoadSwooshDefinitions(file);
    }
    ++m_SwooshManagerReferenceCount;
    m_SwooshManagerCounted = true;
    if (!m_pLoadParticle)
        m_pLoadParticle = new CLoadParticle("$\\", m_SwooshManager, nullptr);
    m_Initialised = 1;
}

void CParticleContainer::DeinitializeParticleSystem()
{
    if (!m_Initialised)
        return;
    delete m_pLoadParticle;
    m_pLoadParticle = nullptr;
    // Every initialisation counted, enabled or not: count down the same.
    if (m_SwooshManagerCounted && --m_SwooshManagerReferenceCount == 0)
    {
        delete m_SwooshManager;
        m_SwooshManager = nullptr;
    }
    m_SwooshManagerCounted = false;
    delete m_pEffectSys;
    m_pEffectSys  = nullptr;
    m_Initialised = 0;
}

void CParticleContainer::EnableParticleSystem(int particles, int swooshes)
{
    if (particles < 10)
        particles = 10;
    if (swooshes < 10)
        swooshes = 10;
    // The particles tell their trails' system as they go: before it does.
    if (m_pParticleSystem)
        m_pParticleSystem->KillAll();
    delete m_pSwooshSystem;
    if (!m_pSwooshTable)
        m_pSwooshTable = new CRenderSwooshTable;
    m_pSwooshTable->Initialise(0);
    m_pSwooshSystem = new CSwooshSystem((unsigned int)swooshes, m_SwooshManager, m_pLoadParticle, 60.0f);
    m_pSwooshSystem->Initialise(m_pSwooshTable);
    delete m_pParticleSystem;
    m_pParticleSystem = new CParticleSystem;
    if (!m_pRenderParticleTable)
        m_pRenderParticleTable = new CRenderParticleTable;
    m_pParticleSystem->Initialize(m_pEffectSys, m_pSwooshSystem, m_pLoadParticle, m_pRenderParticleTable, m_pLevel,
                                  60.0f, particles);
    m_pRenderParticleTable->Initialise(m_pParticleSystem, particles);
    m_pParticleSystem->SetTime(m_CurrentTime);
    m_RenderProxy.SetParticleSystem(m_pParticleSystem);
    // A rebuilt system keeps drawing its distortion into the shimmer made
    // for the one before.
    if (m_pShimmerEffect)
        m_pParticleSystem->m_pShimmerTexture = m_pShimmerEffect->RenderTarget();
}

CShimmerEffect* CParticleContainer::InitalizeShimmer()
{
    CCamera* camera = m_pLevel ? ParticleGameServices::DefaultCamera(*m_pLevel) : nullptr;
    if (m_pShimmerEffect || !camera)
        return nullptr;
    m_pShimmerEffect = CShimmerEffect::Alloc(m_pRenderTarget);
    if (!m_pShimmerEffect)
        return nullptr;
    m_pShimmerEffect->SetRenderProxy(&m_RenderProxy);
    // The list owns it from here and draws it with the camera's view.
    ParticleGameServices::PostEffects(*m_pLevel).AddEffect(m_pShimmerEffect,
                                                           ParticleGameServices::CameraViewIndex(*camera), nullptr);
    // Not activated here: its activation sets GS state, which it does itself
    // each time it draws, and set-up may run without a display list.
    m_RenderProxy.SetCamera(camera);
    if (m_pParticleSystem)
        m_pParticleSystem->m_pShimmerTexture = m_pShimmerEffect->RenderTarget();
    return m_pShimmerEffect;
}

void CParticleContainer::RemoveAll()
{
    if (m_pParticleSystem)
        m_pParticleSystem->KillAll();
    if (m_pSwooshSystem)
        m_pSwooshSystem->KillAll();
}

void CParticleContainer::Render(const matrix4& cameraToWorld, int pass)
{
    if (!m_pParticleSystem || !DebugSettings::Rendering.m_Render || !DebugSettings::Rendering.m_RenderParticles)
        return;
    // The game's flags and alpha live in the render manager: only a game has one.
    const bool         game  = GameServices::HasGame();
    const unsigned int flags = game ? ParticleGameServices::GlobalRenderFlags() : 0;
    const float        alpha = game ? ParticleGameServices::GlobalAlpha() : 1.0f;
    // The engine's blend enable is this word here; the blend function lives
    // in the render states, which the push and pop keep.
    const s32 blend = g_PS2_ENG_SetAlphaBlendEnable;
    // The state stack is only pushed around what draws: popping it sends
    // the states, which needs a display list.
    const bool swooshes = pass == 1 && m_pSwooshSystem && !m_pSwooshSystem->m_Swooshes.empty();
    const bool draws    = m_pParticleSystem->m_ParticleCount > 0 || swooshes;
    if (draws)
        RenderState::Push();
    if (swooshes)
        m_pSwooshSystem->RenderSwooshes(cameraToWorld);
    if (m_pParticleSystem->m_ParticleCount > 0)
        m_pParticleSystem->Render(cameraToWorld, pass);
    if (game)
    {
        ParticleGameServices::SetGlobalRenderFlags(flags);
        ParticleGameServices::SetGlobalAlpha(alpha);
    }
    ENG_SetAlphaBlendEnable(blend);
    if (draws)
        RenderState::Pop();
}

namespace
{
// Each warning is shown while its countdown lasts; the countdowns never reset.
void Limited(int& countdown, const char* format, const char* a, const char* b = nullptr)
{
    if (countdown <= 0)
        return;
    --countdown;
    GameServices::LogWarning(format, a, b);
}
} // namespace

CEmit* CParticleContainer::SpawnParticle(const char* name, int, const matrix4& placement,
                                         const CSpawnParticleVars* vars)
{
    static int quickNulls  = 10;
    static int loadNulls   = 10;
    static int partLoads   = 5;
    static int effectLoads = 5;
    if (!m_pEffectSys)
        return nullptr;
    // Spawning needs the enabled system: before it, nothing spawns.
    if (!m_pParticleSystem)
    {
        Limited(loadNulls, "Particle spawn for '%s' returned Null", name ? name : "");
        return nullptr;
    }
    if (CEffectSys::CQuickSpawn* quick = m_pEffectSys->FindQuickSpawm(name))
    {
        if (!quick->m_pEffect)
        {
            Limited(quickNulls, "Particle spawn for '%s' returned Null", name);
            return nullptr;
        }
        CParticleSystem* system = m_pParticleSystem;
        if (quick->m_pParticleSystem)
        {
            InitalizeShimmer();
            system = quick->m_pParticleSystem;
        }
        return SpawnEffect(system, *quick->m_pEffect, name, placement, vars);
    }
    if (DebugSettings::SubsystemControl.m_SuppressParticles)
        return nullptr;
    CEmit* spawned = nullptr;
    if (name && *name)
    {
        // The data file path, and the short name after its drive, lower-cased.
        // The host's folders are case-sensitive: the file is tried as spelled
        // first, then lower-cased.
        const std::string path(GameServices::DataFileName(name));
        std::string       lower(path);
        for (char& c : lower)
            c = (char)x_tolower((unsigned char)c);
        const auto  drive = lower.find(":\\");
        std::string shortName(drive == std::string::npos ? lower : lower.substr(drive + 2));
        const auto  dot = shortName.rfind('.');
        const bool  particle =
            dot != std::string::npos && dot > 0 && dot + 1 < shortName.size() && shortName[dot + 1] == 'p';
        if (dot != std::string::npos && dot > 0)
            shortName.erase(dot);
        x_std::string p(lower.c_str()), spelled(path.c_str()), n(shortName.c_str());
        x_std::string effectName(n);
        const bool    differs = path != lower;
        if (particle)
        {
            // Without a loader only what is registered already spawns.
            if (m_pLoadParticle ? !(m_pLoadParticle->LoadPartDef(*m_pEffectSys, spelled, n) ||
                                    (differs && m_pLoadParticle->LoadPartDef(*m_pEffectSys, p, n)))
                                : !m_pEffectSys->FindPartDef(n))
            {
                Limited(partLoads, "cant load particle [%s] for [%s]", p.c_str(), n.c_str());
                return nullptr;
            }
            effectName += "_1Part_";
            m_pEffectSys->AddSimpleEffect(effectName, m_pEffectSys->FindPartDef(n), nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
            m_pEffectSys->AddQuickSpawn(name, m_pEffectSys->FindEffect(CStringHash(effectName.c_str())), nullptr);
        }
        else if (m_pLoadParticle ? !(m_pLoadParticle->LoadEffect(*m_pEffectSys, spelled, n) ||
                                     (differs && m_pLoadParticle->LoadEffect(*m_pEffectSys, p, n)))
                                 : !m_pEffectSys->FindEffect(CStringHash(n.c_str())))
        {
            Limited(effectLoads, "cant load particle EFFECT definition [%s] for [%s]", p.c_str(), n.c_str());
            return nullptr;
        }
        InitalizeShimmer();
        if (const CEffect* effect = m_pEffectSys->FindEffect(CStringHash(effectName.c_str())))
            spawned = SpawnEffect(m_pParticleSystem, *effect, name, placement, vars);
    }
    if (!spawned)
        Limited(loadNulls, "Particle spawn for '%s' returned Null", name ? name : "");
    return spawned;
}

CEmit* CParticleContainer::SpawnEffect(CParticleSystem* system, const CEffect& effect, const char* name,
                                       const matrix4& placement, const CSpawnParticleVars* vars)
{
    // An effect with no items spawns nothing.
    if (effect.m_ItemCount <= 0)
        return nullptr;
    // Nothing spawns before the system is enabled.
    if (!system)
        return nullptr;
    // A following spawn's placement is relative to its actor: the emitter's
    // own advance puts it on the actor every frame.
    CParticle* first = effect.Spawn(system, -1.0f, 1, placement, nullptr, 0, vars);
    m_pFirstSpawned  = first;
    if (!first || !first->IsEmitter())
        return nullptr;
    CEmit* emit            = static_cast<CEmit*>(first);
    emit->m_DefinitionName = CStringHash(name);
    emit->m_Placement      = placement;
    emit->m_EffectName     = effect.m_NameHash;
    CActor* spawner        = vars ? static_cast<CActor*>(vars->m_Spawner) : nullptr;
    if (spawner && vars->m_Follow)
    {
        ParticleActorServices::Follow(emit->m_Follow, spawner);
        emit->m_Flags |= CEmit::FLAG_FOLLOWING;
        ParticleActorServices::AddFollowingParticle(*spawner, *emit);
    }
    return emit;
}

CParticle* CParticleContainer::SpawnFirstParticle(const char* name, const matrix4& placement,
                                                  const CSpawnParticleVars* vars)
{
    m_pFirstSpawned  = nullptr;
    CEmit*     emit  = SpawnParticle(name, 1, placement, vars);
    CParticle* first = emit ? emit : m_pFirstSpawned;
    m_pFirstSpawned  = nullptr;
    return first;
}

CEmit* CParticleContainer::SpawnParticle(const void* key, const char* name, const vector3& point)
{
    matrix4 placement;
    placement.Identity();
    placement.SetTranslation(point);
    CSpawnParticleVars vars;
    vars.m_TrackingId = key;
    return SpawnParticle(name, 1, placement, &vars);
}

void CParticleContainer::Update(float dt)
{
    m_CurrentTime += dt;
    if (!m_pParticleSystem)
        return;
    m_pParticleSystem->SetTime(m_CurrentTime);
    m_pParticleSystem->Advance();
    if (m_pSwooshSystem)
        m_pSwooshSystem->Advance(m_CurrentTime);
}

void CParticleContainer::Remove(CEmit* emit)
{
    if (emit && emit->m_pSystem)
        emit->Remove();
}
