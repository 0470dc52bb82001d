// The engine's global game, level state, services and render managers,
// installed for the life of one object and put back as they were when it
// goes, so a test that stops halfway leaves nothing behind for the next.
// Declare each after the object it installs, so that it goes first; as a
// fixture member, last, so that it holds from set-up to tear-down.
#pragma once

#include "actors/channels/ActorChannels.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "game/Game.h"
#include "links/LinkServices.h"
#include "ps2render/AlphaManager.h"
#include "ps2render/effects/FogManager.h"
#include "ps2render/video/StreamingVideoManager.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

// A global set for a scope.
template <class T> class ScopedGlobal
{
public:
    ScopedGlobal(T& global, T value) : m_Global(global), m_Previous(global) { global = value; }
    ~ScopedGlobal() { m_Global = m_Previous; }
    ScopedGlobal(const ScopedGlobal&)            = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

private:
    T& m_Global;
    T  m_Previous;
};

// The engine's active view, which mesh culling reads, as a scope sets it;
// only the view record changes (not the engine's matrices or the display
// list), and the previous view comes back when the scope ends.
class ScopedActiveView : public ScopedGlobal<view>
{
public:
    explicit ScopedActiveView(const view& v) : ScopedGlobal(*ENG_GetActiveView(), v) {}
};

// g_Game.
class ScopedGame : public ScopedGlobal<CGame*>
{
public:
    explicit ScopedGame(CGame& game) : ScopedGlobal(g_Game, &game) {}
};

// The render managers; null for none.
class ScopedStreamingVideoManager : public ScopedGlobal<CStreamingVideoManager*>
{
public:
    explicit ScopedStreamingVideoManager(CStreamingVideoManager* manager)
        : ScopedGlobal(g_pStreamingVideoManager, manager)
    {
    }
};

class ScopedMaterialManager : public ScopedGlobal<CMaterialManager*>
{
public:
    explicit ScopedMaterialManager(CMaterialManager* manager) : ScopedGlobal(g_pMaterialManager, manager) {}
};

class ScopedRenderManager : public ScopedGlobal<CRenderManager*>
{
public:
    explicit ScopedRenderManager(CRenderManager* manager) : ScopedGlobal(g_pRenderManager, manager) {}
};

class ScopedAlphaManager : public ScopedGlobal<CAlphaManager*>
{
public:
    explicit ScopedAlphaManager(CAlphaManager* manager) : ScopedGlobal(g_pAlphaManager, manager) {}
};

// What the console's system managers install and their removal leaves null:
// kept for a test that runs the whole game, and put back when it ends.
class ScopedSystemManagers
{
public:
    ScopedSystemManagers()
        : m_Material(g_pMaterialManager), m_Render(g_pRenderManager), m_Alpha(g_pAlphaManager),
          m_Fog(g_pFogManager, g_pFogManager), m_Video(g_pStreamingVideoManager)
    {
    }

private:
    ScopedMaterialManager       m_Material;
    ScopedRenderManager         m_Render;
    ScopedAlphaManager          m_Alpha;
    ScopedGlobal<CFogManager*>  m_Fog;
    ScopedStreamingVideoManager m_Video;
};

// The resource cache's question whether a level's precache lists name a
// file; null for none.
class ScopedPreCacheListQuery : public ScopedGlobal<CResourceCacheManager::PreCacheListQuery>
{
public:
    explicit ScopedPreCacheListQuery(CResourceCacheManager::PreCacheListQuery query)
        : ScopedGlobal(CResourceCacheManager::s_DoesFileExistInAPreCacheList, query)
    {
    }
};

// The link services; null for the defaults.
class ScopedLinkServices
{
public:
    explicit ScopedLinkServices(CLinkServices* services) : m_Previous(SetLinkServices(services)) {}
    ~ScopedLinkServices() { SetLinkServices(m_Previous); }
    ScopedLinkServices(const ScopedLinkServices&)            = delete;
    ScopedLinkServices& operator=(const ScopedLinkServices&) = delete;

private:
    CLinkServices* m_Previous;
};

// Where actors' channels find their level's state; null for no level.
class ScopedLevelStateSource
{
public:
    explicit ScopedLevelStateSource(ActorChannels::LevelStateSource source)
        : m_Previous(ActorChannels::SetLevelStateSource(source))
    {
    }
    ~ScopedLevelStateSource() { ActorChannels::SetLevelStateSource(m_Previous); }
    ScopedLevelStateSource(const ScopedLevelStateSource&)            = delete;
    ScopedLevelStateSource& operator=(const ScopedLevelStateSource&) = delete;

private:
    ActorChannels::LevelStateSource m_Previous;
};

// The game's channels; null for the defaults.
class ScopedGameChannels
{
public:
    explicit ScopedGameChannels(ActorChannels::CGameChannels* channels)
        : m_Previous(ActorChannels::SetGameChannels(channels))
    {
    }
    ~ScopedGameChannels() { ActorChannels::SetGameChannels(m_Previous); }
    ScopedGameChannels(const ScopedGameChannels&)            = delete;
    ScopedGameChannels& operator=(const ScopedGameChannels&) = delete;

private:
    ActorChannels::CGameChannels* m_Previous;
};
