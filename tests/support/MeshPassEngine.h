// An engine set up for meshes drawn through the render groups and the
// transform microcode: the resource managers, the console material and render
// managers, the transform information, and the state a pass starts from
// whatever earlier tests left. Host files go in m_Dir.
#pragma once

#include "data/resources/ResourceCacheManager.h"
#include "engine/EngineFixture.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "lib/TempDir.h"
#include "ps2render/ContextInfo.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/ResourceManagers.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/LightManager.h"
#include "support/ScopedGlobals.h"
#include "world/Light.h"

#include <memory>
#include <optional>

class MeshPassEngine : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        HOST_Config().hostRoot = m_Dir.Path();
        CGameEngineResources::Install();
        InstallResourceManagers();
        m_Materials = std::make_unique<CPS2MaterialManager>();
        m_ScopedMaterials.emplace(m_Materials.get());
        m_ScopedRenderer.emplace(&m_Renderer);
        g_TransInfo.Setup();
        // The fresh console powered VU1 on after the render manager was
        // made: register the program again, and the pass uploads it.
        m_Renderer.m_microCodeId = VU1_RegisterTransformCode();
        m_NoMicroCode.emplace(s_MCodeActive, -1);
        m_Contexts.emplace(g_ContextInfo, CPS2ContextInfoManager());
        // The page flips counted from 0 with the fresh frame buffers, as a
        // console's are: the chains' parity is the frame buffer's.
        m_Flips.emplace(s_Frame, 0);
        // An earlier test may have left its last frame unflipped: one empty
        // frame first, so that the first pass starts on a settled list.
        ENG_BeginRenderMode();
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
    // After the fixture's own meshes and lights are gone.
    void TearDown() override
    {
        m_Renderer.m_pLightManager = nullptr;
        g_TransInfo.Remove();
        m_NoMicroCode.reset();
        m_Contexts.reset();
        m_Flips.reset();
        m_ScopedRenderer.reset();
        m_ScopedMaterials.reset();
        m_Materials.reset();
        RemoveResourceManagers();
        CGameEngineResources::Remove();
        ActiveEngine::TearDown();
    }

    // An ambient light alone, 128 of 255, leaves textures as they are (the
    // GS takes 128 as one): made into AMBIENT, added to LIGHTS and handed to
    // the render manager.
    void UseNeutralAmbient(std::unique_ptr<CLight>& ambient, CLightManager& lights)
    {
        ambient.reset(static_cast<CLight*>(CLight::MakeAmbientLight()));
        ambient->SetColor(fcolor3(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f));
        ambient->SetStrength(1.0f);
        lights.AddLight(ambient.get());
        m_Renderer.m_pLightManager = &lights;
    }
    // The active view: five units in front of the plane z = 0, looking at its
    // origin across a quarter turn.
    static view FrontView()
    {
        view v;
        v.SetViewport(0, 0, 640, 448);
        v.SetXFOV(X_HALF_PI);
        v.SetZLimits(0.1f, 100.0f);
        v.SetPosition(view::WORLD, vector3(0, 0, 5));
        v.HorizLookAt(view::WORLD, vector3(0, 0, 0));
        ENG_SetActiveView(v);
        return v;
    }

    TempDir                                             m_Dir;
    std::unique_ptr<CPS2MaterialManager>                m_Materials;
    CPS2RenderManager                                   m_Renderer;
    std::optional<ScopedMaterialManager>                m_ScopedMaterials;
    std::optional<ScopedRenderManager>                  m_ScopedRenderer;
    std::optional<ScopedGlobal<s32>>                    m_NoMicroCode;
    std::optional<ScopedGlobal<CPS2ContextInfoManager>> m_Contexts; // what earlier draws left
    std::optional<ScopedGlobal<s32>>                    m_Flips;
};
