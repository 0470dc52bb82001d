/*
 * Turns a pair of texts, a setting's name and its value, into a checked write to one of the global
 * settings objects. A static table pairs each name with the field's address and a kind; SetByName
 * finds the row, parses the value by the rules of that kind and, when asked to, stores it through
 * a cast to the matching type. A write touches that one field and runs none of the settings' own
 * methods, so code that polls the field sees the new value at its next read.
 */
#include "debug/DebugSettingNames.h"

#include "debug/DebugSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace DebugSettings
{
namespace
{
// Tells SetByName which type stands behind a row's address, and so which parser, range and cast to
// use. A new kind needs its own case there, or its rows are refused.
enum FieldKind
{
    BOOL,
    S32,
    U8,
    U32,
    F32,
};

// One field that can be set by name. The address carries no type, so m_Kind must agree with the
// field's declaration: a wrong kind would make SetByName write the wrong number of bytes or the
// wrong format.
struct CField
{
    // Compared whole and with letter case, so "time.m_TimeScale" does not find "Time.m_TimeScale".
    const char* m_Name;
    FieldKind   m_Kind;
    void*       m_Address;
};

// Makes the name and the address from the same two tokens, so renaming a field cannot leave an old
// name behind. ROW(Time, m_TimeScale, F32) becomes "Time.m_TimeScale", F32 and &Time.m_TimeScale.
// The kind is given by hand and has to follow when a field's type changes.
#define ROW(object, field, kind)                                                                                       \
    {                                                                                                                  \
#object "." #field, kind, &object.field                                                                        \
    }

// A field can be set by name only if it has a row here, so a new setting needs one as well as its
// declaration. Fields whose type fits no kind, such as the color m_TextColor and the pointer
// m_LanguageName, have none, and SetByName returns false for them.
const CField s_Fields[] = {
    ROW(ActorSummary, m_Show, BOOL),
    ROW(ActorSummary, m_Players, BOOL),
    ROW(ActorSummary, m_Enemies, BOOL),
    ROW(ActorSummary, m_Regions, BOOL),
    ROW(ActorSummary, m_Solids, BOOL),
    ROW(ActorSummary, m_NonSolids, BOOL),
    ROW(ActorSummary, m_Others, BOOL),
    ROW(ActorSummary, m_AllInfo, BOOL),
    ROW(ActorSummary, m_Name, BOOL),
    ROW(ActorSummary, m_Type, BOOL),
    ROW(ActorSummary, m_ModeAndHealth, BOOL),
    ROW(ActorSummary, m_Metrics, BOOL),
    ROW(ActorSummary, m_CarrierPathGround, BOOL),
    ROW(ActorSummary, m_Miscellaneous, BOOL),
    ROW(ActorSummary, m_Distance, F32),
    ROW(ActorDeferredUpdate, m_ShowOptions, BOOL),
    ROW(ActorDeferredUpdate, m_MayDefer, BOOL),
    ROW(CollisionRendering, m_Draw, BOOL),
    ROW(CollisionRendering, m_All, BOOL),
    ROW(CollisionRendering, m_Players, BOOL),
    ROW(CollisionRendering, m_Regions, BOOL),
    ROW(CollisionRendering, m_EnemiesAndFriends, BOOL),
    ROW(CollisionRendering, m_Others, BOOL),
    ROW(CollisionRendering, m_Faces, BOOL),
    ROW(CollisionRendering, m_Octrees, BOOL),
    ROW(CollisionRendering, m_OctreeContainers, BOOL),
    ROW(CollisionRendering, m_BoundingSpheres, BOOL),
    ROW(CollisionRendering, m_AxesLength, F32),
    ROW(CollisionRendering, m_Distance, F32),
    ROW(Grids, m_FaceGridLevel, S32),
    ROW(Grids, m_CollisionGridLevel, S32),
    ROW(Grids, m_RenderGridLevel, S32),
    ROW(Grids, m_UpdateGridLevel, S32),
    ROW(Grids, m_PropGridLevel, S32),
    ROW(Grids, m_GridExtents, S32),
    ROW(Grids, m_GridY, F32),
    ROW(Camera, m_ShowPosition, U8),
    ROW(Camera, m_DualPathSwitch, U8),
    ROW(Time, m_TimeScale, F32),
    ROW(Time, m_ShowClock, BOOL),
    ROW(Time, m_ControllerTimeScaling, BOOL),
    ROW(Rendering, m_AspectRatio, S32),
    ROW(Rendering, m_Render, BOOL),
    ROW(Rendering, m_RenderWorld, BOOL),
    ROW(Rendering, m_RenderActors, BOOL),
    ROW(Rendering, m_RenderParticles, BOOL),
    ROW(Rendering, m_RenderDestructible, BOOL),
    ROW(Rendering, m_RenderAlpha, BOOL),
    ROW(Rendering, m_AlphaBlinkRed, BOOL),
    ROW(Rendering, m_UnsortedAlphaBlink, BOOL),
    ROW(Rendering, m_Shadows, BOOL),
    ROW(Rendering, m_SimpleShadows, BOOL),
    ROW(Rendering, m_RenderProps, BOOL),
    ROW(Rendering, m_Fog, BOOL),
    ROW(Rendering, m_AdjustTvSettings, BOOL),
    ROW(Rendering, m_ProgressiveScan, BOOL),
    ROW(Rendering, m_FullScreenAntiAlias, S32),
    ROW(Rendering, m_HorizontalScale, S32),
    ROW(Rendering, m_VerticalScale, S32),
    ROW(Rendering, m_HorizontalPosition, S32),
    ROW(Rendering, m_VerticalPosition, S32),
    ROW(Rendering, m_Width, S32),
    ROW(Rendering, m_Height, S32),
    ROW(Rendering, m_MipMapping, BOOL),
    ROW(Rendering, m_MipMapModifier, F32),
    ROW(Rendering, m_TweakZPlanes, BOOL),
    ROW(Rendering, m_NearZPlane, F32),
    ROW(Rendering, m_FarZPlane, F32),
    ROW(Rendering, m_TweakFov, BOOL),
    ROW(Rendering, m_Fov, F32),
    ROW(Rendering, m_UsePvs, BOOL),
    ROW(Rendering, m_AlphaStats, BOOL),
    ROW(Rendering, m_TriangleStrips, BOOL),
    ROW(Rendering, m_EngineOverride, S32),
    ROW(Rendering, m_DesiredFrameRate, S32),
    ROW(Rendering, m_LightingViewer, BOOL),
    ROW(Rendering, m_DrawClothCollision, BOOL),
    ROW(Rendering, m_TestFeature1, BOOL),
    ROW(Rendering, m_TestFeature2, BOOL),
    ROW(Rendering, m_TestFeature3, BOOL),
    ROW(Show, m_Markers, BOOL),
    ROW(Show, m_ActorMarkerDistance, F32),
    ROW(Show, m_PathSegments, S32),
    ROW(Show, m_General, BOOL),
    ROW(Show, m_NavLinks, BOOL),
    ROW(Show, m_Huds, BOOL),
    ROW(Show, m_DynamicMeshWireframe, BOOL),
    ROW(Show, m_StaticMeshWireframe, BOOL),
    ROW(Show, m_HotpointSize, F32),
    ROW(Show, m_PvsInfo, BOOL),
    ROW(Show, m_ScreenSafeRegion, BOOL),
    ROW(Show, m_FileLoads, BOOL),
    ROW(Show, m_SoundLoads, BOOL),
    ROW(Show, m_SuppressLowMemoryWarnings, BOOL),
    ROW(Show, m_DebugText, BOOL),
    ROW(Fps, m_Detail, S32),
    ROW(Fps, m_SlowFrameThreshold, S32),
    ROW(Performance, m_Counters, BOOL),
    ROW(Performance, m_MemoryBars, BOOL),
    ROW(Performance, m_MemoryBarY, S32),
    ROW(Performance, m_MemoryBarHighlight, S32),
    ROW(Performance, m_Rendering, BOOL),
    ROW(Performance, m_UpdateDetails, S32),
    ROW(Performance, m_RenderDetails, S32),
    ROW(Performance, m_InitDetails, S32),
    ROW(Performance, m_DetailedInfo, BOOL),
    ROW(Performance, m_SupportSystems, BOOL),
    ROW(Performance, m_CollisionCounts, BOOL),
    ROW(Performance, m_ListUpdateTimesMin, F32),
    ROW(Performance, m_ListUpdateTimesMax, F32),
    ROW(Performance, m_ResourcePaging, BOOL),
    ROW(Performance, m_PrintActorCosts, S32),
    ROW(Performance, m_PrintAllActorTriangles, S32),
    ROW(Performance, m_PrintAllStaticMeshTriangles, S32),
    ROW(Performance, m_PrintAllDynamicMeshTriangles, S32),
    ROW(Performance, m_PrintRenderedActorTriangles, S32),
    ROW(Performance, m_PrintRenderedStaticMeshTriangles, S32),
    ROW(Performance, m_PrintRenderedDynamicMeshTriangles, S32),
    ROW(Performance, m_PrintLoadedMaterials, BOOL),
    ROW(Performance, m_PrintRenderedMaterials, BOOL),
    ROW(Performance, m_PrintOctreeSizes, BOOL),
    ROW(Performance, m_StatisticsKind, S32),
    ROW(Performance, m_StatisticsAction, S32),
    ROW(SubsystemControl, m_SuppressParticles, BOOL),
    ROW(SubsystemControl, m_SuppressSound, BOOL),
    ROW(SubsystemControl, m_SuppressRumbles, BOOL),
    ROW(SingleStep, m_Enabled, BOOL),
    ROW(SingleStep, m_FullSpeedCameras, BOOL),
    ROW(SingleStep, m_Fps, F32),
    ROW(Players, m_ShowSummaries, U8),
    ROW(ScreenCapture, m_Allow, BOOL),
    ROW(ScreenCapture, m_Button1, S32),
    ROW(ScreenCapture, m_Button2, S32),
    ROW(ScreenCapture, m_Controller, S32),
    ROW(ScreenCapture, m_HideDebugText, BOOL),
    ROW(Narrative, m_Narrate, BOOL),
    ROW(Narrative, m_MostLinks, BOOL),
    ROW(Narrative, m_StayFor, F32),
    ROW(Narrative, m_Effects, BOOL),
    ROW(Narrative, m_Sounds, BOOL),
    ROW(Narrative, m_Particles, BOOL),
    ROW(Narrative, m_Levels, BOOL),
    ROW(Miscellaneous, m_QuickReload, BOOL),
    ROW(Miscellaneous, m_DisplayProgress, BOOL),
    ROW(Miscellaneous, m_Warnings, BOOL),
    ROW(Miscellaneous, m_TesterLevel, S32),
    ROW(Miscellaneous, m_TreeFileDebugLevel, S32),
    ROW(Miscellaneous, m_AudioInfo, BOOL),
    ROW(Miscellaneous, m_SuppressUpdateTypes, U32),
    ROW(Miscellaneous, m_OtherTypesMask, U32),
    ROW(Miscellaneous, m_SuppressOthers, BOOL),
    ROW(Miscellaneous, m_SuppressTypeless, BOOL),
    ROW(ActorCostProfile, m_Show, S32),
    ROW(ActorCostProfile, m_Skip, S32),
    ROW(ActorCostProfile, m_Blink, BOOL),
    ROW(ActorCostProfile, m_Reset, BOOL),
    ROW(ActorCostProfile, m_Freeze, BOOL),
    ROW(MaterialCostProfile, m_Show, S32),
    ROW(MaterialCostProfile, m_Skip, S32),
    ROW(MaterialCostProfile, m_ByGroup, BOOL),
    ROW(MaterialCostProfile, m_Blink, BOOL),
    ROW(MaterialCostProfile, m_Reset, BOOL),
    ROW(MaterialCostProfile, m_Freeze, BOOL),
    ROW(SoundProfileSettings, m_Level, S32),
    ROW(ParticleProfileSettings, m_AgeList, S32),
    ROW(ParticleProfileSettings, m_CountList, S32),
    ROW(ParticleProfileSettings, m_Totals, S32),
    ROW(ParticleProfileSettings, m_MemoryStats, S32),
    ROW(ParticleProfileSettings, m_ParticleAllocations, S32),
    ROW(ParticleProfileSettings, m_EmitterAllocations, S32),
    ROW(ParticleProfileSettings, m_EmitterCountList, S32),
    ROW(ParticleProfileSettings, m_TimeScale, F32),
    ROW(ParticleProfileSettings, m_UpdateDistance, F32),
    ROW(ParticleProfileSettings, m_MaxSystemParticles, S32),
    ROW(ParticleProfileSettings, m_SavedMaxParticles, S32),
    ROW(ParticleProfileSettings, m_WarningLevel, S32),
    ROW(LocalizationSettings, m_Language, S32),
    ROW(LocalizationSettings, m_AppliedLanguage, S32),
};

#undef ROW

// Reads the whole text as one integer and accepts it only between low and high, both included. The
// result goes through long long, wide enough for the full s32 and u32 ranges, so the range test
// comes before any narrowing. On failure out may already be overwritten; use it only after true.
bool ParseWhole(const char* text, long long low, long long high, long long& out)
{
    // strtoll would turn an empty text into 0 with end at the terminator, which the test below
    // would accept as a number.
    if (!*text)
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure here.
    errno     = 0;
    // Base 0 takes the base from the prefix: "0x10" gives 16, "16" gives 16 and "010", read as
    // octal, gives 8.
    out       = std::strtoll(text, &end, 0);
    // The end test refuses trailing characters, as in "12abc", and text with no digits, where end
    // stays at the start.
    return errno == 0 && *end == 0 && out >= low && out <= high;
}
} // namespace

// Both modes run the same parsing and return the same answer; apply decides only whether the field
// is written. A caller can therefore check a whole list of pairs first and then apply it, with
// nothing changed if one pair is bad.
bool SetByName(const char* name, const char* value, bool apply)
{
    if (!name || !value)
        return false;
    // A linear search in which the first row with the name decides the result, so a second row of
    // the same name would never be reached.
    for (const CField& f : s_Fields)
    {
        if (std::strcmp(f.m_Name, name) != 0)
            continue;
        long long whole = 0;
        switch (f.m_Kind)
        {
        case BOOL:
        {
            // Only four exact texts are accepted: "1" and "true" for on, "0" and "false" for off.
            // "TRUE", "2" and an empty text are refused, not taken as on or off.
            bool on = false;
            if (!std::strcmp(value, "1") || !std::strcmp(value, "true"))
                on = true;
            else if (std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0)
                return false;
            if (apply)
                *static_cast<bool*>(f.m_Address) = on;
            return true;
        }
        case S32:
            // The limits are those of the type, not of the setting's meaning: 99 is accepted for
            // Rendering.m_DesiredFrameRate although its table ends at 6. Hexadecimal gets no
            // wrap-around either: "0xFFFFFFFF" is 4294967295, above the limit, and is refused
            // instead of becoming -1.
            if (!ParseWhole(value, -2147483648LL, 2147483647LL, whole))
                return false;
            if (apply)
                *static_cast<s32*>(f.m_Address) = static_cast<s32>(whole);
            return true;
        case U8:
            // Checked before the cast to u8, which would otherwise turn 256 into 0.
            if (!ParseWhole(value, 0, 255, whole))
                return false;
            if (apply)
                *static_cast<u8*>(f.m_Address) = static_cast<u8>(whole);
            return true;
        case U32:
            // The text is read as signed, so "-1" stays -1 and fails the lower limit rather than
            // wrapping to 4294967295. Masks with the top bit set, such as 0x80000000, fit.
            if (!ParseWhole(value, 0, 4294967295LL, whole))
                return false;
            if (apply)
                *static_cast<u32*>(f.m_Address) = static_cast<u32>(whole);
            return true;
        case F32:
        {
            // As with whole numbers, an empty text would otherwise parse as 0 and pass the end
            // test.
            if (!*value)
                return false;
            char* end = nullptr;
            float v   = std::strtof(value, &end);
            // strtof reads "inf" and "nan" as complete numbers and returns infinity for a value
            // too large, such as "1e50"; the finite test keeps them all out of the settings.
            if (*end != 0 || !std::isfinite(v))
                return false;
            if (apply)
                *static_cast<f32*>(f.m_Address) = v;
            return true;
        }
        }
        // Each case above returns, so this is reached only by a row whose kind has no case.
        return false;
    }
    // No row has this name.
    return false;
}
} // namespace DebugSettings
