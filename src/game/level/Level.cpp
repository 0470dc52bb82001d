/*
 * Builds, loads, reloads and tears down a level with the objects it owns. Construction and Reset
 * both go through ClearState, which deletes what the level holds and puts fresh managers in place.
 * LoadSteps then reads the actor types, creates the world actor and places the instances.
 * FinalizeLevelLoad follows, within Load or as a separate call after CreateLevel, and runs
 * DoSetup, Setup and SetupActors in that order. Reload saves the world actor, the pre-cache
 * manager and the particles from a Reset and loads the same file again.
 */
#include "game/level/Level.h"

#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/engine/Deity.h"
#include "actors/engine/MemoryBar.h"
#include "audio/Sounds.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "base/x_time.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "collision/octree/CollisionOctree.h"
#include "data/text/StringHash.h"
#include "debug/DebugMarkers.h"
#include "engine/PS2_Engine.h"
#include "game/DebugToolServices.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/PreCacheManager.h"
#include "game/cinema/PerformanceGroups.h"
#include "particles/EffectSys.h"
#include "particles/LoadParticle.h"
#include "particles/ParticleContainer.h"
#include "ps2render/effects/BlurEffect.h"
#include "render/AmbientVolumeManager.h"
#include "render/LightManager.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"
#include "render/Visibility.h"
#include "world/NavData.h"
#include "world/PortalManager.h"

#include <cstring>

s32                  CLevel::m_LoadingCount   = 0;
bool                 CLevel::m_UpdatingActors = false;
std::vector<CActor*> CLevel::SharedStaticActorList;
std::vector<CActor*> CLevel::SharedStaticSpecialActorList;
// Two literals on purpose: in one, the escape would take the "a" as a further hex digit. The
// length is 1 + 3 = 4.
const char           CLevel::CompiledAtiPrefix[]     = "\x01"
                                                       "ati";
const int            CLevel::CompiledAtiPrefixLength = (int)std::strlen(CLevel::CompiledAtiPrefix);

namespace
{
// The material manager must not keep the set of a level that drops it.
void DeleteVisibility(CVisibility*& set)
{
    // The pointer comes in by reference and is nulled below, so a second call deletes nothing.
    if (g_pMaterialManager && g_pMaterialManager->m_pVisibility == set)
        g_pMaterialManager->m_pVisibility = nullptr;
    delete set;
    set = nullptr;
}
} // namespace

CLevel::CLevel(const char* name)
{
    Initialize();
    // Set after Initialize, because ClearState replaces the whole of m_Properties.
    m_Properties.m_FirstName = name ? name : "";
    m_SceneRenderProxy.SetLevel(this);
    COrderedRender::Install();
}

void CLevel::Initialize()
{
    m_ActorsToEnd.reserve(15);
    m_Reloading                 = false;
    m_ParticleSystemEnabled     = false;
    m_ParticleSystemInitialized = false;
    m_LinkedLevelIds.reserve(10);
    // The sounds must exist before ClearState, which stores their pointer in m_State. ClearState
    // itself does not delete them.
    delete m_pSounds;
    m_pSounds = new CSounds;
    // Nothing drawn can refer to a level being made: no wait for the graphics.
    ClearState();
}

u32 CLevel::HashedId(const char* name)
{
    CStringHash hash;
    hash = name;
    return hash.Value();
}

void CLevel::Reset()
{
    // Frames still being drawn may use what ClearState deletes, so the wait comes first.
    ENG_WaitForGraphicsSynch();
    ClearState();
}

void CLevel::ClearState()
{
    // Runs on a new level as well as a used one, so each owned pointer must be null or valid on
    // entry.
    m_HashedId       = 0;
    m_pCurrentCamera = m_pRenderCamera = nullptr;
    m_FrameCount                       = 0;
    m_LevelTime = m_ScaledFrameTime = m_RealFrameTime = 0.0f;
    m_pWorldActor                                     = nullptr;
    m_pDeity                                          = nullptr;
    m_TimeWarp                                        = CLevelTimeWarp();
    m_CurrentFragmentNumber                           = 0;
    m_pCurrentFragment                                = nullptr;
    m_LoadState                                       = LEVEL_NOT_LOADED;
    m_Status                                          = 0;
    m_PublicSettings                                  = 0;
    m_RenderPhase                                     = 0;
    m_Dead = m_PendingStandby = m_PendingReload = m_WasJustMovedOffStandby = m_WasJustLoaded = false;
    m_WasJustLoadedReported                                                                  = false;
    DeleteVisibility(m_pVisibility);
    delete m_pPreCacheManager;
    m_pPreCacheManager = nullptr;
    DeleteExpensiveTasks();
    m_Properties = CLevelProperties();
    m_Lighting   = CLighting();

    DeleteActors();
    // Cleared before the grids are set up, so that GetWorldLimits gives its small default box and
    // does not read the octree of the old world.
    m_pWorldCollisionOctree = nullptr;
    // Collision works from the start, over the limits of a world not loaded
    // yet; the load builds the grids again over the world's octree.
    m_CollisionGrids.Setup(this, 7.0f, 2.0f, "Collision");
    m_UpdateGrids.Clear();
    m_RenderGrids.Clear();
    m_ActorIds.clear();
    m_Microphones.clear();
    m_ActorsToEnd.clear();
    m_FirstUpdateActors.clear();
    m_LastUpdateActors.clear();
    m_EarlySetupActors.clear();
    m_ChildLevels.clear();
    m_UpdatedLastFrame.clear();
    m_UpdatedThisFrame.clear();
    m_RenderedLastFrame.clear();
    m_RenderedThisFrame.clear();
    // Swapping with an empty vector also gives the memory back; clear() would keep the capacity.
    std::vector<CActor*>().swap(m_TimeOfDayActors);
    std::vector<CActor*>().swap(m_DrawnAfterOverlays);
    std::vector<CActor*>().swap(m_RunTimeNamed);
    m_Players.clear();
    for (safe_ptr<CActor>& p : m_Focus)
        p = nullptr;
    for (safe_ptr<CActor>& p : m_PreviousFocus)
        p = nullptr;
    DeleteCinemas();
    DeleteProps();
    DeleteParticles();
    MakeParticles();
    delete m_pPerformanceGroups;
    m_pPerformanceGroups = new CPerformanceGroups;
    // The clock and the other channel values start afresh.
    static_cast<ActorChannels::CLevelChannelState&>(m_State) = ActorChannels::CLevelChannelState();
    m_State.m_Clock                                          = CGeneralClock(60, 60, 24, 1.0f);
    m_State.m_pSounds                                        = m_pSounds;
    m_ScreenProxy                                            = nullptr;
    delete m_pPortalManager;
    m_pPortalManager = new CPortalManager(this);
    // The render manager must not keep a light manager that is about to be deleted. One that
    // belongs to another level is not touched at this point.
    if (g_pRenderManager && g_pRenderManager->m_pLightManager == m_pLightManager)
        g_pRenderManager->m_pLightManager = nullptr;
    delete m_pLightManager;
    m_pLightManager = new CLightManager(this);
    // The new light manager becomes the current one, whichever level's was set before.
    if (g_pRenderManager)
        g_pRenderManager->m_pLightManager = m_pLightManager;
    m_WarningCount = 0;
}

void CLevel::MakeParticles()
{
    // Overwrites the pointer without deleting, so DeleteParticles must have run before.
    m_pParticles = new CParticleContainer(this);
    m_pParticles->InitializeParticleSystem();
}

void CLevel::DeleteParticles()
{
    if (!m_pParticles)
        return;
    delete m_pParticles;
    m_pParticles = nullptr;
}

// The game waits for the graphics before it deletes a level. Ended actors
// are still in the level's lists: they go with the others.
CLevel::~CLevel()
{
    DebugToolServices::ForgetLevel(this);
    // Emptied before the actors are deleted, so that these lists do not name dead ones.
    m_ActorsToEnd.clear();
    m_LastUpdateActors.clear();
    DeleteCinemas();
    while (!m_Cameras.empty())
        RemoveCamera(m_Cameras.back());
    // Levels added through AddChild are owned here, and they go before this level's own actors.
    while (!m_ChildLevels.empty())
    {
        delete m_ChildLevels.back();
        m_ChildLevels.pop_back();
    }
    DeleteActors();
    DeleteProps();
    delete m_pPreCacheManager;
    DeleteParticles();
    DeleteRecords();
    DeleteExpensiveTasks();
    delete m_pPerformanceGroups;
    delete m_pSounds;
    delete m_pPortalManager;
    delete m_pBlurEffect;
    delete m_pDebugMarkers;
    DebugToolServices::DeleteDemons(m_pDebugDemons);
    if (g_pRenderManager && g_pRenderManager->m_pLightManager == m_pLightManager)
        g_pRenderManager->m_pLightManager = nullptr;
    delete m_pLightManager;
    // This level's ambient volume, when in use, gives way to the default.
    if (g_pMaterialManager && g_pMaterialManager->m_pAmbientVolumeManager)
        g_pMaterialManager->m_pAmbientVolumeManager->DefaultVolume(m_Properties.m_LevelNumber);
    DeleteVisibility(m_pVisibility);
}

void CLevel::AddChild(const char* fileName)
{
    if (!g_Game)
        return;
    CLevel* child = g_Game->CreateLevel(nullptr);
    child->Load(fileName);
    // The child joins the list only after its load, and does so even if the load found nothing.
    m_ChildLevels.push_back(child);
}

void CLevel::DeleteActors()
{
    // The cameras are actors of the level: let go of them while they live.
    while (!m_Cameras.empty())
        RemoveCamera(m_Cameras.back());
    while (CActor* a = m_TopActors.last())
    {
        // The actor leaves the list before it is deleted, and the last entry is read afresh on
        // each pass. The loop therefore stays correct if deleting one actor changes the list.
        m_TopActors.pop_back();
        DeleteActor(a);
    }
    // Fragment actors that are not top actors are owned through their
    // fragments.
    for (auto it = m_Fragments.m_Fragments.rbegin(); it != m_Fragments.m_Fragments.rend(); ++it)
        while (CLevelFragment* fragment = *it)
        {
            if (fragment->m_Owned.empty())
                break;
            // Taken off m_Owned first, for the same reason as with the top actors. The fragments
            // themselves are cleared only after all their actors are gone.
            CActor* a = fragment->m_Owned.back();
            fragment->m_Owned.pop_back();
            DeleteActor(a);
        }
    m_Fragments.Clear();
    m_pCurrentFragment      = nullptr;
    m_CurrentFragmentNumber = 0;
}

void CLevel::DeleteActor(CActor* actor)
{
    if (!actor)
        return;
    // The parent lets go first, or it would keep a pointer to a deleted child.
    if (CActor* parent = actor->Parent())
        parent->PrivatelyDetachChild(actor);
    delete actor;
}

void CLevel::DeleteProps()
{
    while (!m_Props.empty())
    {
        CProp* prop = m_Props.back();
        m_Props.pop_back();
        // The placement is taken back while the prop is still alive.
        prop->RemoveRenderPlacement(*this);
        delete prop;
    }
}

// ---- Loading ------------------------------------------------------------------

void CLevel::Load(const char* fileName)
{
    // A count and not a flag, and shared by all levels: a load started inside another one must not
    // end the outer one. CreateLevel does not count itself here.
    ++m_LoadingCount;
    LoadSteps(fileName, true);
    --m_LoadingCount;
}

// The first half of a load: the asynchronous loader reads the pre-cache list
// itself and then finishes with FinalizeLevelLoad.
void CLevel::CreateLevel(const char* fileName) { LoadSteps(fileName, false); }

void CLevel::LoadSteps(const char* fileName, bool whole)
{
    const u64 start = x_GetTimerTicks();
    x_printf("----------------------------------- Start level load: %s\n", fileName ? fileName : "<unnamed>");
    m_FileName = fileName ? fileName : "";
    m_HashedId = HashedId(fileName);

    if (!fileName)
        x_printf("Making an empty level\n");
    else if (const CActorTypeInfo* levelType = LoadActorTypes(fileName))
    {
        // Reload puts the old world actor back before it calls Load, and that one is then used
        // again.
        if (!m_pWorldActor)
            CreateWorldActor(*levelType);
        InitializeParticleSystem();
        // Needs the world actor, which LoadPreCacheFiles checks for, and comes before the
        // instances are placed.
        if (whole)
            LoadPreCacheFiles();
        AddActorInstancesFromType(*levelType);
    }
    else if (g_Game)
        g_Game->ReportSeriousError("Level seems to be empty - perhaps it needs to be compiled.");

    // An abandoned load is neither finished nor marked as loaded. After CreateLevel the state is
    // LEVEL_LOADED although FinalizeLevelLoad has not run yet, so that state alone does not mean
    // the actors are set up.
    if (m_LoadState != LEVEL_LOAD_ABANDONED)
    {
        if (whole)
            FinalizeLevelLoad();
        m_LoadState     = LEVEL_LOADED;
        m_WasJustLoaded = true;
    }
    x_printf("----------------------------------- End level load\n");
    // The ticks are subtracted as 64-bit integers and scaled in double. Only the result becomes a
    // float, since a raw tick count can have more digits than a float keeps.
    m_LoadTime = (f32)((f64)(x_GetTimerTicks() - start) * g_sOneOverTimerTicksPerSecond);
    x_printf("Level Load Took. %f\n", (double)m_LoadTime);
    m_LoadedTypes.clear();
}

const CActorTypeInfo* CLevel::LoadActorTypes(const char* fileName)
{
    // LoadSteps takes a null result as an empty level, so a missing game or type list ends there
    // too.
    if (!g_Game || !g_Game->m_pActorTypeList)
        return nullptr;
    if (fileName)
        x_printf("----- Loading actor library from: '%s'\n", fileName);
    return g_Game->m_pActorTypeList->AddTypeInfoFromFile(fileName);
}

void CLevel::CreateWorldActor(const CActorTypeInfo& levelType)
{
    LoadVisibilityInfo(m_FileName.c_str());
    // Holds until DoSetup, where the properties of a deity replace the whole block.
    m_Properties.m_LevelKind = LEVEL_KIND_GAME;
    CActor* world            = CreateActor(levelType);
    if (!world)
    {
        // A level type of no known class still places its instances.
        if (g_Game)
            g_Game->LogWarning("Level type '%s' makes no world actor", levelType.Name());
        // The level takes its reference to the type on this path as well as on the normal one
        // below.
        levelType.AddReference(this);
        return;
    }
    m_pWorldActor = world;
    world->SetDebugName("[Level]");
    world->m_PublicSettings |= CActor::PUBLIC_IMMOVABLE;
    AddActor(world, nullptr);
    // Must come before the mass is set, which goes through m_pPhysics.
    world->AddPhysics();
    world->m_pPhysics->m_Mass = 1e30f;
    // Assigned, so earlier type flags are lost, while the masks and settings that follow are added
    // to what is there.
    world->m_TypeFlags        = 2;
    world->m_SolidMask |= 0x1;
    world->m_PublicSettings |=
        CActor::PUBLIC_NO_DISTANCE_FADE | CActor::PUBLIC_ALWAYS_UPDATES | CActor::PUBLIC_WORLD_ACTOR;
    world->m_StateFlags |= CActor::STATE_WORLD_ACTOR;
    levelType.AddReference(this);
}

// True for a file that exists and is not empty. The resolver, when installed, is asked first, and
// if it knows the name its length decides without opening the file.
bool CLevel::IsValidFile(const char* fileName)
{
    if (!fileName)
        return false;
    const char* name  = fileName;
    int         start = 0, length = 0;
    if (_STDIO_ResolveFile && _STDIO_ResolveFile(&name, &start, &length))
        return length > 0;
    unsigned int* f = _STDIO_Open(fileName, "rb");
    if (!f)
        return false;
    length = _STDIO_FileLength(f);
    _STDIO_Close(f);
    return length > 0;
}

void CLevel::LoadVisibilityInfo(const char* levelFile)
{
    x_std::string name = levelFile ? levelFile : "";
    // Replaces the extension: "a\b.atr" becomes "a\b.pvsx". A name without a dot just gets the new
    // ending.
    const size_t  dot  = name.rfind('.');
    if (dot != x_std::string::npos)
        name.resize(dot);
    name += ".pvsx";
    // The old set goes first, so each early return below leaves the level with no set instead of a
    // stale one.
    DeleteVisibility(m_pVisibility);
    // Kept: the game's name buffer is the next call's.
    const x_std::string dataName = g_Game ? g_Game->DataFileName(name.c_str()) : name.c_str();
    if (!IsValidFile(dataName.c_str()))
    {
        // No file means no set; a file that is there and empty is damage.
        const char* resolved = dataName.c_str();
        // A length of -1 stands for a file that was not found, so only a true 0 brings the
        // warning.
        int         start = 0, length = -1;
        if (!(_STDIO_ResolveFile && _STDIO_ResolveFile(&resolved, &start, &length)))
            if (unsigned int* f = _STDIO_Open(dataName.c_str(), "rb"))
            {
                length = _STDIO_FileLength(f);
                _STDIO_Close(f);
            }
        if (length == 0 && g_Game)
            g_Game->LogWarning("%s is empty: the level is drawn without a visibility set", dataName.c_str());
        return;
    }
    m_pVisibility = new CVisibility(dataName.c_str());
    if (!m_pVisibility->isValid())
    {
        if (g_Game)
            g_Game->LogWarning("%s is not a valid visibility set: the level is drawn without one", dataName.c_str());
        DeleteVisibility(m_pVisibility);
    }
}

bool CLevel::GetPreCacheFileName(x_std::string& out, const char* levelFile) const
{
    // Keeps only the bare name: "y:\data\levels\dock.atr" gives "y:\data\precachelists\dock.pcl".
    // Just the backslash counts as a separator. OUT is filled in even when the result is false,
    // and holds the name before DataFileName is applied.
    x_std::string base  = levelFile ? levelFile : "";
    const size_t  slash = base.rfind('\\');
    if (slash != x_std::string::npos)
        base.erase(0, slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != x_std::string::npos)
        base.resize(dot);
    out = "y:\\data\\precachelists\\";
    out += base;
    out += ".pcl";
    return IsValidFile(g_Game ? g_Game->DataFileName(out.c_str()) : out.c_str());
}

void CLevel::CreatePreCacheManager()
{
    if (!m_pPreCacheManager)
        m_pPreCacheManager = new CPreCacheManager(this);
}

void CLevel::LoadPreCacheFiles()
{
    // Reload keeps the pre-cache manager, so its list is already there and is not read a second
    // time.
    if (m_LoadState == LEVEL_LOAD_ABANDONED || (m_pPreCacheManager && !m_pPreCacheManager->ListNames().empty()))
        return;
    // Fog on while the resources load; the level's own flags come back after.
    CFog&     fog   = m_Properties.m_Fog;
    const u32 flags = fog.m_Flags;
    fog.SetFlags(CFog::FLAG_ON);
    fog.Apply();
    if (!m_pWorldActor || !m_pWorldActor->ActorTypeInfo())
    {
        if (g_Game)
            g_Game->ReportSeriousError("Level seems to be empty - perhaps it needs to be compiled.");
    }
    else
    {
        x_std::string name;
        if (GetPreCacheFileName(name, m_FileName.c_str()))
        {
            CreatePreCacheManager();
            x_std::strings names;
            names.push_back(new x_std::string(name));
            m_pPreCacheManager->LoadPreCacheFiles(names);
        }
        else
            x_printf("No pre-cache file found for %s. That's bad for final (or near-final) builds, except maybe for "
                     "really small levels\n",
                     m_FileName.c_str());
        _STDIO_Synchronize();
    }
    // Reached from both branches, so the flags also come back when the level turns out to be
    // empty.
    fog.SetFlags(flags);
    fog.Apply();
}

void CLevel::InitializeParticleSystem()
{
    if (!m_ParticleSystemInitialized && !m_Reloading)
        m_ParticleSystemInitialized = true;
}

void CLevel::EnableParticleSystem()
{
    // ClearState leaves this flag alone, and a reload keeps its particle container, so the system
    // is not enabled twice.
    if (!m_ParticleSystemEnabled && !m_Reloading)
    {
        m_ParticleSystemEnabled = true;
        if (m_pParticles)
            m_pParticles->EnableParticleSystem(m_Properties.m_MP, m_Properties.m_MS);
    }
}

void CLevel::FinalizeLevelLoad()
{
    // Needs the instances in place: DoSetup looks for the deity and sets up the actors, so this
    // runs after LoadSteps has added them.
    m_pPortalManager->ClearCrossPortalActors();
    DoSetup();
    // Every game level carries the heap bar; it draws only while switched on.
    if (IsGameLevel())
        if (CMemoryBar* bar = new (std::nothrow) CMemoryBar)
            SpawnActor(bar, nullptr);
    x_printf("Total game .atr bytes processed: %i\n", CActorTypeInfo::BytesReadFromAtrFiles());
    x_printf("Total game .atr bytes saved    : %i\n", CActorTypeInfo::BytesSavedFromAtrFiles());
}

void CLevel::DoSetup()
{
    // The level file's settings come with its deity.
    if (m_pDeity)
    {
        // A deity that names no level keeps the level's file name.
        const x_std::string firstName = m_Properties.m_FirstName;
        // Copies the whole block, which is why the name had to be saved first.
        m_Properties                  = m_pDeity->m_LevelProperties;
        if (m_Properties.m_FirstName.empty())
            m_Properties.m_FirstName = firstName;
    }
    // Follows the copy because it passes on values from m_Properties.
    EnableParticleSystem();
    Setup();
    // Comes after Setup, which may still add the menu camera.
    if (m_pParticles)
        m_pParticles->InitalizeShimmer();
}

void CLevel::Setup()
{
    // The file name comes from the properties, so DoSetup must have taken those of the deity by
    // now. LoadIndex also drops the groups of an earlier index.
    m_pPerformanceGroups->LoadIndex(m_Properties.m_PerformanceGroupFile.c_str());
    m_Properties.m_Fog.Apply();
    // ClearState does not delete the blur effect, so a level that is set up again finds it and
    // makes no second one.
    if (IsGameLevel() && !m_pBlurEffect)
        m_pBlurEffect = new CBlurEffect;
    SetupActors();
    if (m_pNavData)
        m_pNavData->Setup(this);
    // The events fire only once the actors have been set up and begun.
    TriggerClockEvents(nullptr);
    TriggerAllHistoryEvents();
    if (IsMenuLevel())
    {
        // Asked after SetupActors, so the default camera and microphone are added only when the
        // level's own actors supplied none.
        if (!Camera(0))
            AddCamera(AddMenuCamera());
        if (!MicrophoneCount())
            AddMenuMicrophone();
    }
    if (IsGameLevel() && g_Game)
        g_Game->SetPreviousLevelName(m_FileName.c_str());
}

// Works in full passes: the world actor, the grids, the deity, the actors flagged to go early, the
// remaining actors, and then Begin for all. No actor reached by the passes begins here before the
// others are set up, so Begin may rely on its neighbours.
void CLevel::SetupActors()
{
    if (m_pWorldActor)
    {
        m_pWorldActor->Setup();
        m_pWorldActor->SetFriction(m_Properties.m_Friction);
        m_pWorldActor->SetElasticity(m_Properties.m_Elasticity);
        m_pWorldActor->m_NormalDrawDistance = -1.0f;
        // The octree must be there before SetupGrids, which builds the grids again over the
        // world's limits.
        SetupWorldCollisionOctree();
    }
    SetupGrids();
    if (m_pDeity)
        m_pDeity->Setup();
    ForEachTopActorDeep(
        [this](CActor* a)
        {
            SetupActor(a);
            if (a->m_TypeFlags & 0x8) // set up before all others
            {
                // These actors are skipped in the next pass by the PRIVATE_SET_UP test, but still
                // get their grid placement there.
                a->Setup();
                NotePlayer(a);
            }
        });
    const bool threaded = g_Game && g_Game->m_pSettings && g_Game->m_pSettings->m_ThreadedLevelLoading;
    ForEachTopActorDeep(
        [&](CActor* a)
        {
            if (!(a->m_PrivateFlags & CActor::PRIVATE_SET_UP))
                a->Setup();
            // Done for each actor after its own set-up, which may have moved it since SetupGrids
            // placed it.
            a->SetGridPlacements();
            // With threaded loading the loading screen is not advanced from this loop.
            if (!threaded && g_Game)
                g_Game->UpdateLoadingScreen(CGame::LOADING_SCREEN_PHASE_1);
        });
    if (m_pDeity)
        m_pDeity->Begin();
    ForEachTopActorDeep(
        [](CActor* a)
        {
            if (!(a->m_PrivateFlags & CActor::PRIVATE_BEGUN))
                a->Begin();
        });
    SetupProps();
}

void CLevel::SetupGrids()
{
    // Stands in when there is no game or it has no settings, so the grids can still be built.
    static const CGameSettings defaults;
    const CGameSettings&       settings = g_Game && g_Game->m_pSettings ? *g_Game->m_pSettings : defaults;
    // The same figures as in ClearState; change them together.
    m_CollisionGrids.Setup(this, 7.0f, 2.0f, "Collision");
    m_UpdateGrids.Setup(this, 0.51f * settings.m_DefaultUpdateDistance, 1.5f, "Update");
    m_RenderGrids.Setup(this, 0.51f * settings.m_DefaultMaximumDrawDistance, 1.5f, "Render");
    // Rebuilding unplaced everyone.
    if (m_pWorldActor)
        m_pWorldActor->SetGridPlacements();
    ForEachActor([](CActor* a) { a->SetGridPlacements(); });
}

void CLevel::SetupProps()
{
    if (m_Props.empty())
        return;
    // Set up before the first prop is placed. Each prop in turn is set up before it gets its
    // placement.
    m_RenderOptimizer.Setup(this);
    for (CProp* prop : m_Props)
    {
        prop->Setup();
        prop->SetRenderPlacement(*this);
    }
}

// MIN and MAX are written in both cases. False means that they hold only the default box from -1
// to 1, because no octree is loaded.
bool CLevel::GetWorldLimits(vector3& min, vector3& max) const
{
    if (m_pWorldCollisionOctree)
    {
        min = m_pWorldCollisionOctree->m_RootBounds.m_Min;
        max = m_pWorldCollisionOctree->m_RootBounds.m_Max;
        return true;
    }
    min = vector3(-1.0f, -1.0f, -1.0f);
    max = vector3(1.0f, 1.0f, 1.0f);
    return false;
}

void CLevel::Reload(int load)
{
    ENG_WaitForGraphicsSynch();
    // A copy, because Load assigns m_FileName from the pointer it is given.
    const x_std::string name   = m_FileName;
    const u32           status = m_Status;
    const u32           memory = m_MemorySequenceId;
    m_Reloading                = true;
    CPreCacheManager* precache = m_pPreCacheManager;
    // With the member null, ClearState has nothing to delete and the manager outlives the Reset.
    // The particle container is kept in the same way.
    m_pPreCacheManager         = nullptr;
    // The particle definitions stay; the live emitters go.
    CParticleContainer* particles = m_pParticles;
    m_pParticles                  = nullptr;
    if (particles)
        particles->RemoveAll();
    CActor* world = m_pWorldActor;
    // Takes the world actor out of the level's lists, or DeleteActors would delete it with the
    // rest.
    if (world)
        RemoveActor(world);
    Reset();
    m_pPreCacheManager = precache;
    // Reset has made a new container. It must go before the old one takes its place, or it would
    // leak.
    DeleteParticles();
    m_pParticles = particles;
    // Set-up makes the shimmer again for the new cameras.
    if (particles)
        particles->m_pShimmerEffect = nullptr;
    if (world)
    {
        // Set before Load, so that LoadSteps finds a world actor and does not create another.
        m_pWorldActor = world;
        AddActor(world, nullptr);
    }
    // Reset zeroed the status bits, so the saved ones are applied again. The first two bits are
    // stored in the negative, hence the inversion.
    SetUpdated(!(status & LEVEL_NOT_UPDATED));
    SetRendered(!(status & LEVEL_NOT_RENDERED));
    SetAllowsOthersToUpdate(status & LEVEL_ALLOWS_OTHERS_TO_UPDATE);
    SetAllowsOthersToRender(status & LEVEL_ALLOWS_OTHERS_TO_RENDER);
    m_MemorySequenceId = memory;
    // With LOAD at 0 the level stays empty apart from the world actor and what was kept.
    if (load)
        Load(name.c_str());
    // Lowered only after Load, because the particle calls made during the load test it.
    m_Reloading = false;
}
