// Global debug and tuning settings read throughout the engine and edited in
// place by the debug menus. Plain data: built before main with fixed defaults,
// never saved, no locking; readers poll the fields when they run.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"
#include "data/TextFileParser.h"

namespace DebugSettings
{
// Rows {text, value}, ended by a row whose text is null.
typedef CProperty::CEnumeration CEnumerationRow;

// Like the other groups here, its fields have rows in DebugSettingNames.cpp that state each
// field's type. Changing a type here means changing the kind there, since the setter writes
// through an untyped address.
struct CActorSummarySettings
{
    // Off at start, while several of the filters and details below are already on.
    bool m_Show              = false;
    bool m_Players           = true;
    bool m_Enemies           = true;
    bool m_Regions           = false;
    bool m_Solids            = false;
    bool m_NonSolids         = false;
    bool m_Others            = false;
    bool m_AllInfo           = false;
    bool m_Name              = true;
    bool m_Type              = true;
    bool m_ModeAndHealth     = true;
    bool m_Metrics           = false;
    bool m_CarrierPathGround = false;
    bool m_Miscellaneous     = false;
    f32  m_Distance          = 40.0f;
};

struct CActorDeferredUpdateSettings
{
    bool m_ShowOptions = false;
    bool m_MayDefer    = true;
};

// The filters for players, regions, and enemies and friends start on although m_Draw starts off.
struct CCollisionRenderSettings
{
    bool m_Draw              = false;
    bool m_All               = false;
    bool m_Players           = true;
    bool m_Regions           = true;
    bool m_EnemiesAndFriends = true;
    bool m_Others            = false;
    bool m_Faces             = false;
    bool m_Octrees           = false;
    bool m_OctreeContainers  = false;
    bool m_BoundingSpheres   = false;
    f32  m_AxesLength        = 0.0f;
    f32  m_Distance          = 40.0f;
};

// The levels are whole numbers and not switches, so their rows are S32 and take negative values
// too.
struct CGridSettings
{
    s32 m_FaceGridLevel      = 0;
    s32 m_CollisionGridLevel = 0;
    s32 m_RenderGridLevel    = 0;
    s32 m_UpdateGridLevel    = 0;
    s32 m_PropGridLevel      = 0;
    s32 m_GridExtents        = 10;
    f32 m_GridY              = 5.0f;
};

// These are u8, not bool: by name they take a number from 0 to 255, and the texts "true" and
// "false" are refused.
struct CCameraSettings
{
    u8 m_ShowPosition   = 0;
    u8 m_DualPathSwitch = 0;
};

struct CTimeSettings
{
    // 1 is the neutral factor.
    f32  m_TimeScale             = 1.0f;
    bool m_ShowClock             = false;
    bool m_ControllerTimeScaling = false;
};

// Besides switches, this group holds numbers whose meaning is set by tables: m_AspectRatio by
// RenderDebugMenuAspectRatioEnumerations and m_DesiredFrameRate by DesiredFrameRateEnumerations.
struct CRenderSettings
{
    // The engine's frame-lock values one for one.
    enum FrameRateType
    {
        // Counting starts at 0 and follows the order of the names, so inserting one in the middle
        // shifts the later values away from the numbers written out in
        // DesiredFrameRateEnumerations.
        FRAME_RATE_UNLIMITED,
        FRAME_RATE_60,
        FRAME_RATE_30,
        FRAME_RATE_20,
        FRAME_RATE_UNLOCKED_60,
        FRAME_RATE_UNLOCKED_30,
        FRAME_RATE_UNLOCKED_20,
    };
    // Declared without a size, so code that walks it has to stop at the row whose text is null.
    static const CEnumerationRow DesiredFrameRateEnumerations[];

    s32  m_AspectRatio         = 0;
    bool m_Render              = true;
    bool m_RenderWorld         = true;
    bool m_RenderActors        = true;
    bool m_RenderParticles     = true;
    bool m_RenderDestructible  = true;
    bool m_RenderAlpha         = true;
    bool m_AlphaBlinkRed       = false;
    bool m_UnsortedAlphaBlink  = false;
    bool m_Shadows             = true;
    bool m_SimpleShadows       = true;
    bool m_RenderProps         = true;
    bool m_Fog                 = true;
    bool m_AdjustTvSettings    = false;
    bool m_ProgressiveScan     = false;
    s32  m_FullScreenAntiAlias = 1;
    s32  m_HorizontalScale     = 4;
    s32  m_VerticalScale       = 1;
    s32  m_HorizontalPosition  = 636;
    s32  m_VerticalPosition    = 50;
    s32  m_Width               = 2559;
    s32  m_Height              = 447;
    bool m_MipMapping          = true;
    f32  m_MipMapModifier      = -1.5f;
    // Separate from the two distances below, which hold usable values even while this is off;
    // m_TweakFov and m_Fov are paired the same way.
    bool m_TweakZPlanes        = false;
    f32  m_NearZPlane          = 1.0f;
    f32  m_FarZPlane           = 10000.0f;
    bool m_TweakFov            = false;
    f32  m_Fov                 = 60.0f;
    bool m_UsePvs              = true;
    bool m_AlphaStats          = false;
    bool m_TriangleStrips      = false;
    s32  m_EngineOverride      = 0; // written by the engine's settings override
    // Stored as s32, not as the enum, which matches its S32 row and the plain numbers in the
    // table. The default is 1, shown as "60 fps".
    s32  m_DesiredFrameRate    = FRAME_RATE_60;
    bool m_LightingViewer      = false;
    bool m_DrawClothCollision  = false;
    bool m_TestFeature1        = true;
    bool m_TestFeature2        = false;
    bool m_TestFeature3        = false;
};

// The engine reads m_FileLoads, m_SoundLoads and m_SuppressLowMemoryWarnings through the functions
// in DebugServices.cpp, not from this struct.
struct CShowSettings
{
    bool m_Markers                   = false;
    f32  m_ActorMarkerDistance       = 0.0f;
    s32  m_PathSegments              = 0;
    bool m_General                   = true;
    bool m_NavLinks                  = false;
    bool m_Huds                      = true;
    bool m_DynamicMeshWireframe      = false;
    bool m_StaticMeshWireframe       = false;
    f32  m_HotpointSize              = 0.0f;
    bool m_PvsInfo                   = false;
    bool m_ScreenSafeRegion          = false;
    bool m_FileLoads                 = false;
    bool m_SoundLoads                = false;
    bool m_SuppressLowMemoryWarnings = false;
    // The frame line on the debug text grid and the memory line in the
    // lower-right corner; a level's debug view shows them too while it shows.
    bool m_DebugText = false;
};

struct CFpsSettings
{
    s32 m_Detail             = 0;
    s32 m_SlowFrameThreshold = 0;
};

// Several fields here hold a request rather than a switch: they are s32 values taken from the
// enums below, where 0 means none. The rest are plain switches, levels and limits.
struct CPerformanceSettings
{
    enum PrintActorCostActionType
    {
        // These values are repeated as numbers in PrintActorCostEnumerations, where "In a second"
        // is 2. The other enums of this struct have the same tie to their tables, so a value added
        // here needs a row there.
        PRINT_ACTOR_COSTS_NONE,
        PRINT_ACTOR_COSTS_IN_A_FEW_FRAMES,
        PRINT_ACTOR_COSTS_IN_A_SECOND,
        PRINT_ACTOR_COSTS_REPEAT,
    };
    enum PrintActorTriangleCountsActionType
    {
        PRINT_TRIANGLES_NONE,
        PRINT_TRIANGLES_IN_A_FEW_FRAMES,
        PRINT_TRIANGLES_IN_A_SECOND,
    };
    enum StatisticsKindType
    {
        STATISTICS_NONE,
        STATISTICS_MOST,
        STATISTICS_RENDERED_TRIANGLES,
    };
    enum StatisticsActionType
    {
        STATISTICS_TO_SCREEN,
        STATISTICS_TO_PRINT,
    };
    // All four tables end with a null text and have no stored length.
    static const CEnumerationRow PrintActorCostEnumerations[];
    static const CEnumerationRow PrintActorTriangleCountsEnumerations[];
    static const CEnumerationRow StatisticsKindEnumerations[];
    static const CEnumerationRow StatisticsActionEnumerations[];

    bool m_Counters                          = false;
    bool m_MemoryBars                        = false;
    s32  m_MemoryBarY                        = 0;
    s32  m_MemoryBarHighlight                = 0;
    bool m_Rendering                         = false;
    s32  m_UpdateDetails                     = 0;
    s32  m_RenderDetails                     = 0;
    s32  m_InitDetails                       = 0;
    bool m_DetailedInfo                      = false;
    bool m_SupportSystems                    = false;
    bool m_CollisionCounts                   = false;
    f32  m_ListUpdateTimesMin                = 0.5f;
    f32  m_ListUpdateTimesMax                = 0.5f;
    bool m_ResourcePaging                    = false;
    s32  m_PrintActorCosts                   = PRINT_ACTOR_COSTS_NONE;
    // The six triangle requests share one enum and one table,
    // PrintActorTriangleCountsEnumerations, but each has its own field, so they can be asked for
    // separately.
    s32  m_PrintAllActorTriangles            = PRINT_TRIANGLES_NONE;
    s32  m_PrintAllStaticMeshTriangles       = PRINT_TRIANGLES_NONE;
    s32  m_PrintAllDynamicMeshTriangles      = PRINT_TRIANGLES_NONE;
    s32  m_PrintRenderedActorTriangles       = PRINT_TRIANGLES_NONE;
    s32  m_PrintRenderedStaticMeshTriangles  = PRINT_TRIANGLES_NONE;
    s32  m_PrintRenderedDynamicMeshTriangles = PRINT_TRIANGLES_NONE;
    bool m_PrintLoadedMaterials              = false;
    bool m_PrintRenderedMaterials            = false;
    bool m_PrintOctreeSizes                  = false;
    s32  m_StatisticsKind                    = STATISTICS_NONE;
    // STATISTICS_TO_SCREEN is 0, so unlike the other requests the zero value here is a real choice
    // and not "none". m_StatisticsKind is the field that says whether there is anything to show.
    s32  m_StatisticsAction                  = STATISTICS_TO_SCREEN;
};

struct CSubsystemControlSettings
{
    bool m_SuppressParticles = false;
    bool m_SuppressSound     = false;
    bool m_SuppressRumbles   = false;
};

// m_Fps is a rate in frames per second, so the default of 60 stands for steps of 1/60 second.
struct CSingleStepSettings
{
    bool m_Enabled          = false;
    bool m_FullSpeedCameras = true;
    f32  m_Fps              = 60.0f;
};

struct CPlayerSettings
{
    u8 m_ShowSummaries = 0;
};

// The two buttons hold bits from ButtonEnumerations, not row numbers. A value of 0 is the table's
// "None".
struct CScreenCaptureSettings
{
    bool m_Allow         = false;
    s32  m_Button1       = 0x4;  // D-pad down
    s32  m_Button2       = 0x20; // L2
    s32  m_Controller    = 1;    // 1-based
    bool m_HideDebugText = false;
};

struct CNarrativeSettings
{
    bool m_Narrate   = false;
    bool m_MostLinks = false;
    f32  m_StayFor   = 5.0f;
    bool m_Effects   = false;
    bool m_Sounds    = false;
    bool m_Particles = false;
    bool m_Levels    = false;
};

// The only group with a color. m_TextColor has no row in the table of names, so it can be changed
// in code or by a menu but not by SetByName.
struct CMiscellaneousSettings
{
    bool  m_QuickReload         = false;
    bool  m_DisplayProgress     = false;
    bool  m_Warnings            = false;
    color m_TextColor           = color(150, 220, 170, 255);
    s32   m_TesterLevel         = 0;
    s32   m_TreeFileDebugLevel  = 0;
    bool  m_AudioInfo           = false;
    // This and m_OtherTypesMask are unsigned, so by name they take the full range up to
    // 0xFFFFFFFF, which an s32 field would refuse.
    u32   m_SuppressUpdateTypes = 0;
    u32   m_OtherTypesMask      = 0;
    bool  m_SuppressOthers      = false;
    bool  m_SuppressTypeless    = false;
};

// Unlike the groups above, it has no defaults in its declarations. Reset supplies them, so the
// same call that builds the object can later bring it back to its starting state.
struct CActorCostProfileSettings
{
    enum
    {
        // The limits are constants only: neither Reset nor SetByName applies them to m_Show and
        // m_Skip, so code that uses those fields as counts has to keep to the limits itself.
        m_MaximumNumberOfActorsToShow = 32,
        m_MaximumNumberOfActorsToSkip = 100,
    };
    s32  m_Show;
    s32  m_Skip;
    bool m_Blink;
    bool m_Reset;
    bool m_Freeze;

    // Needed because the fields would otherwise have no set value in an object that is not zeroed
    // first.
    CActorCostProfileSettings() { Reset(); }
    // Clears m_Reset as well, so a pending request does not outlive the reset.
    void Reset();
};

// Follows the same pattern as the actor costs, with m_ByGroup added; its Reset has to cover that
// field too.
struct CMaterialCostProfileSettings
{
    enum
    {
        m_MaximumNumberOfMaterialsToShow = 32,
        m_MaximumNumberOfMaterialsToSkip = 100,
    };
    s32  m_Show;
    s32  m_Skip;
    bool m_ByGroup;
    bool m_Blink;
    bool m_Reset;
    bool m_Freeze;

    CMaterialCostProfileSettings() { Reset(); }
    void Reset();
};

struct CSoundProfileSettings
{
    s32 m_Level = 0;
};

// Two kinds of "off" are used here. For the lists, totals and memory statistics 0 prints nothing,
// while the allocation and budget fields use -1, because 0 is a valid value for them.
struct CParticleProfileSettings
{
    // The number of lines to print, limited to the length of the system's own list; a negative
    // number prints none. m_CountList and m_EmitterCountList work the same way.
    s32 m_AgeList             = 0;
    s32 m_CountList           = 0;
    s32 m_Totals              = 0;
    s32 m_MemoryStats         = 0;
    // Passed on as the argument of GetAllocationsString when it is 0 or more; m_EmitterAllocations
    // does the same for the emitter map.
    s32 m_ParticleAllocations = -1;
    s32 m_EmitterAllocations  = -1;
    s32 m_EmitterCountList    = 0;
    f32 m_TimeScale           = 1.0f;
    f32 m_UpdateDistance      = 0.0f;
    // A particle budget to force on the system, or -1 to leave the system with its own. 0 is a
    // real budget of no particles.
    s32 m_MaxSystemParticles  = -1;
    // Bookkeeping for the budget above, not a choice: it keeps the system's own budget while a
    // forced one is in place and is -1 otherwise. ApplyParticleProfileSettings writes it; setting
    // it by hand would make that function restore the wrong number.
    s32 m_SavedMaxParticles   = -1;
    // Copied to the system's m_WarningPriority at each ApplyParticleProfileSettings call, so a
    // value written there directly lasts only until the next one.
    s32 m_WarningLevel        = 1;
};

// Keeps the selection apart from what is in force, so that a menu or SetByName can write
// m_Language freely and Changed can tell later whether there is work to do.
struct CLocalizationSettings
{
    // Null only until the constructor's body runs Changed; from then on it is whatever
    // GameServices::LanguageName returned for the applied language.
    const char* m_LanguageName    = nullptr;
    s32         m_Language        = 1;
    // Starts different from m_Language on purpose of the comparison in Changed: with equal values
    // the constructor would apply nothing and leave the name null.
    s32         m_AppliedLanguage = 0;

    // Applies the first language at start-up.
    CLocalizationSettings() { Changed(); }
    // Applies a newly selected language (0..8); true when it changed.
    bool Changed();
};

// Each object exists once, defined in DebugSettings.cpp, and writers change it in place. Because
// they are built before main, other globals' constructors must not count on their values being
// ready.
extern CActorSummarySettings        ActorSummary;
extern CActorDeferredUpdateSettings ActorDeferredUpdate;
extern CCollisionRenderSettings     CollisionRendering;
extern CGridSettings                Grids;
extern CCameraSettings              Camera;
extern CTimeSettings                Time;
extern CRenderSettings              Rendering;
extern CShowSettings                Show;
extern CFpsSettings                 Fps;
extern CPerformanceSettings         Performance;
extern CSubsystemControlSettings    SubsystemControl;
extern CSingleStepSettings          SingleStep;
extern CPlayerSettings              Players;
extern CScreenCaptureSettings       ScreenCapture;
extern CNarrativeSettings           Narrative;
extern CMiscellaneousSettings       Miscellaneous;
extern CActorCostProfileSettings    ActorCostProfile;
extern CMaterialCostProfileSettings MaterialCostProfile;
extern CSoundProfileSettings        SoundProfileSettings;
extern CParticleProfileSettings     ParticleProfileSettings;
extern CLocalizationSettings        LocalizationSettings;

// Whether the game's link events print what they change (through CDebugI::Print).
extern bool DebugGameLinks;

// Tables of the menus that edit the screen-shot chord and the aspect ratio.
extern const CEnumerationRow ButtonEnumerations[];
extern const CEnumerationRow RenderDebugMenuAspectRatioEnumerations[];
} // namespace DebugSettings
