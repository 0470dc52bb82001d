// What fonts load and draw through, for a test over an active engine: the
// resource layer (textures are stored images read under their name followed
// by "x") and the console's material and render managers, installed as the
// game's. Made after the engine is activated and gone before it stops.
#pragma once

#include "data/resources/ResourceCacheManager.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/ResourceManagers.h"
#include "support/ScopedGlobals.h"

#include <memory>
#include <optional>

class FontManagers
{
public:
    FontManagers()
    {
        CGameEngineResources::Install();
        InstallResourceManagers();
        m_Materials = std::make_unique<CPS2MaterialManager>();
        m_ScopedMaterials.emplace(m_Materials.get());
        m_ScopedRenderer.emplace(&m_Renderer);
    }
    ~FontManagers()
    {
        m_ScopedRenderer.reset();
        m_ScopedMaterials.reset();
        m_Materials.reset();
        RemoveResourceManagers();
        CGameEngineResources::Remove();
    }
    FontManagers(const FontManagers&)            = delete;
    FontManagers& operator=(const FontManagers&) = delete;

    CPS2MaterialManager& Materials() { return *m_Materials; }

private:
    std::unique_ptr<CPS2MaterialManager> m_Materials;
    CPS2RenderManager                    m_Renderer;
    std::optional<ScopedMaterialManager> m_ScopedMaterials;
    std::optional<ScopedRenderManager>   m_ScopedRenderer;
};
