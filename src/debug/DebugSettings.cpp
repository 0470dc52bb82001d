/*
 * Defines the one shared instance of each settings group, the text tables that give names to
 * numeric settings, and the few settings methods that do more than hold data. Menus and SetByName
 * write the objects directly. Only the language needs a second step: after m_Language is written,
 * Changed has to run before the name follows.
 */
#include "debug/DebugSettings.h"

#include "data/GameServices.h"

namespace DebugSettings
{
// Built in this order before main.
CActorSummarySettings        ActorSummary;
CActorDeferredUpdateSettings ActorDeferredUpdate;
CCollisionRenderSettings     CollisionRendering;
CGridSettings                Grids;
CCameraSettings              Camera;
CTimeSettings                Time;
CRenderSettings              Rendering;
CShowSettings                Show;
CFpsSettings                 Fps;
CPerformanceSettings         Performance;
CSubsystemControlSettings    SubsystemControl;
CSingleStepSettings          SingleStep;
CPlayerSettings              Players;
CScreenCaptureSettings       ScreenCapture;
CNarrativeSettings           Narrative;
CMiscellaneousSettings       Miscellaneous;
CActorCostProfileSettings    ActorCostProfile;
CMaterialCostProfileSettings MaterialCostProfile;
CSoundProfileSettings        SoundProfileSettings;
CParticleProfileSettings     ParticleProfileSettings;
// Its constructor calls Changed and through it GameServices::LanguageName, so that function has to
// work while globals are still being built, before main.
CLocalizationSettings        LocalizationSettings;
bool                         DebugGameLinks = false;

// The values match FrameRateType, so "30 fps" stores 2, which is FRAME_RATE_30. Change both
// together.
const CEnumerationRow CRenderSettings::DesiredFrameRateEnumerations[] = {
    {"Unlimited", 0},
    {"60 fps", 1},
    {"30 fps", 2},
    {"20 fps", 3},
    {"Unlocked, 60 fps Max", 4},
    {"Unlocked, 30 fps Max", 5},
    {"Unlocked, 20 fps Max", 6},
    {nullptr, 0},
};

const CEnumerationRow CPerformanceSettings::PrintActorCostEnumerations[] = {
    {"None", 0}, {"In a few frames", 1}, {"In a second", 2}, {"Repeat with/without deferred updates", 3}, {nullptr, 0},
};

const CEnumerationRow CPerformanceSettings::PrintActorTriangleCountsEnumerations[] = {
    {"None", 0},
    {"In a few frames", 1},
    {"In a second", 2},
    {nullptr, 0},
};

const CEnumerationRow CPerformanceSettings::StatisticsKindEnumerations[] = {
    {"None", 0},
    {"Most", 1},
    {"Rendered triangles", 2},
    {nullptr, 0},
};

const CEnumerationRow CPerformanceSettings::StatisticsActionEnumerations[] = {
    {"Screen", 0},
    {"not working:Print (xbwatson,tty)", 1},
    {nullptr, 0},
};

// Each button is one bit, so a stored setting is the bit itself, not the row's index: "L2" is row
// 6 but stores 0x20.
const CEnumerationRow ButtonEnumerations[] = {
    {"None", 0},
    {"D-pad up", 0x1},
    {"D-pad right", 0x2},
    {"D-pad down", 0x4},
    {"D-pad left", 0x8},
    {"L1", 0x10},
    {"L2", 0x20},
    {"R1", 0x40},
    {"R2", 0x80},
    {"Select", 0x100},
    {"Start", 0x200},
    {"Triangle", 0x400},
    {"Circle", 0x800},
    {"Cross", 0x1000},
    {"Square", 0x2000},
    {"Stick 1 button", 0x4000},
    {"Stick 2 button", 0x8000},
    {"Stick 1 left", 0x10000},
    {"Stick 1 right", 0x20000},
    {"Stick 1 up", 0x40000},
    {"Stick 1 down", 0x80000},
    {"Stick 2 left", 0x100000},
    {"Stick 2 right", 0x200000},
    {"Stick 2 up", 0x400000},
    {"Stick 2 down", 0x800000},
    {nullptr, 0},
};

const CEnumerationRow RenderDebugMenuAspectRatioEnumerations[] = {
    {"4:3", 0},
    {"16:9", 1},
    {nullptr, 0},
};

// Also gives the fields their first values, because the constructor calls it and the declarations
// have no defaults. A new field must be added here.
void CActorCostProfileSettings::Reset()
{
    m_Show   = 0;
    m_Skip   = 0;
    m_Blink  = false;
    m_Reset  = false;
    m_Freeze = false;
}

void CMaterialCostProfileSettings::Reset()
{
    m_Show    = 0;
    m_Skip    = 0;
    m_ByGroup = false;
    m_Blink   = false;
    m_Reset   = false;
    m_Freeze  = false;
}

// Compares the selected language with the applied one, so repeated calls do nothing until the
// selection changes. At start-up 1 differs from 0, so language 1 is applied.
bool CLocalizationSettings::Changed()
{
    // An index outside 0 to 8 is ignored and the applied language and its name stay as they were.
    if (m_Language < 0 || m_Language > 8 || m_Language == m_AppliedLanguage)
        return false;
    m_AppliedLanguage = m_Language;
    m_LanguageName    = GameServices::LanguageName(m_Language);
    return true;
}
} // namespace DebugSettings
