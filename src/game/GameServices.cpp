// The game object's services that the data layer calls upward: warnings,
// on-screen messages, data file names, text groups, the language and
// histories.
#include "data/GameServices.h"

#include "actors/Actor.h"
#include "actors/engine/Microphone.h"
#include "audio/SoundManager.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/CauseTypes.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/DebugToolServices.h"
#include "game/Game.h"
#include "game/Histories.h"
#include "game/MemoryUnitManager.h"
#include "game/level/Level.h"
#include "links/causes/ControllerLinkCauses.h"
#include "render/RenderManager.h"

#include <cstdarg>
#include <cstring>

namespace
{

// Formats a report into 4,096 characters and hands it to the game's REPORT,
// or prints it when there is no game (or no REPORT).
void Report(void (CGame::*report)(const char*, ...), const char* format, va_list args)
{
    char text[4096];
    // The text is formatted once here and passed on as a "%s" argument, so a percent sign inside
    // it is not read as a format again.
    x_vsnprintf(text, sizeof(text), format, args);
    if (g_Game && report)
        (g_Game->*report)("%s", text);
    else
        x_printf("%s\n", text);
}
} // namespace

void CGame::LogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogWarningV(format, args);
    va_end(args);
}

// Formatting comes first because the warning store takes the finished text, not the format. Warn
// runs when the store returns true.
void CGame::LogWarningV(const char* format, va_list args)
{
    char text[4096];
    x_vsnprintf(text, sizeof(text), format, args);
    // Repeats of a stored warning are not reported again.
    if (DebugToolServices::StoreRunTimeWarning(text))
        Warn("%s", text);
}

// Logged as a warning and printed.
void CGame::ReportSeriousError(const char* format, ...)
{
    char    text[4096];
    va_list args;
    va_start(args, format);
    x_vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // LogWarning drops a repeat the store already holds, but the print below runs on every call,
    // so a repeated error still shows in the printed output.
    LogWarning("%s", text);
    x_printf("%s\n", text);
}

namespace
{
// The four corner methods share this path. Without a message list the text is printed, and the
// place, duration and key are dropped.
void Display(CDebugMessages* messages, CDebugMessages::PlaceType place, const char* text, float seconds,
             const void* key)
{
    if (messages)
        messages->Add(key, place, seconds, text);
    else
        x_printf("%s\n", text);
}
} // namespace

void CGame::DisplayNW(const char* text, float seconds, const void* key)
{
    Display(m_pDebugMessages, CDebugMessages::PLACE_TOP_LEFT, text, seconds, key);
}

void CGame::DisplayNE(const char* text, float seconds, const void* key)
{
    Display(m_pDebugMessages, CDebugMessages::PLACE_TOP_RIGHT, text, seconds, key);
}

void CGame::DisplaySW(const char* text, float seconds, const void* key)
{
    Display(m_pDebugMessages, CDebugMessages::PLACE_BOTTOM_LEFT, text, seconds, key);
}

void CGame::DisplaySE(const char* text, float seconds, const void* key)
{
    Display(m_pDebugMessages, CDebugMessages::PLACE_BOTTOM_RIGHT, text, seconds, key);
}

int CGame::WarningCount() const { return DebugToolServices::RunTimeWarningCount(); }

// The message goes to the bottom left of the screen without the actor; the printed line adds the
// actor's id.
void CGame::Narrate(const char* text, const CActor* actor)
{
    if (!DebugSettings::Narrative.m_Narrate)
        return;
    // The id is cut at 280 characters so the buffer holds it: 8 for the opening words, 280, the
    // bracket and the terminator make 290 of 300. Without an actor it stays an empty string.
    char who[300] = "";
    if (actor)
        x_sprintf(who, "[Actor: %.280s]", actor->IdText());
    DisplaySW(text, DebugSettings::Narrative.m_StayFor, nullptr);
    // The printed number is the game time since the previous narration, not the time itself:
    // narrations at 10.0 and 12.5 print 2.50 for the second.
    x_printf("%5.2f %s %s\n", m_GameTime - m_LastNarrationTime, text, who);
    m_LastNarrationTime = m_GameTime;
}

// Two switches must be on for a link to be narrated: this one and the general one in Narrate.
// Testing this one first also saves the formatting when it is off.
void CGame::NarrateLink(CActor* actor, const char* format, ...)
{
    if (!DebugSettings::Narrative.m_MostLinks)
        return;
    char    text[2048];
    va_list args;
    va_start(args, format);
    x_vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Narrate(text, actor);
}

unsigned int CGame::GlobalRenderFlags() const { return g_pRenderManager->m_GlobalRenderFlags; }

// Switches between the two patterns of each pair. Bits that complete neither pattern are ignored,
// so passing 0 changes nothing and no call can clear both patterns of a pair. For example, 0x50000
// turns a global value of 0x30000 into 0x50000, and so does 0x70000, which holds both patterns.
void CGame::SetGlobalRenderFlags(unsigned int flags)
{
    // Each pair's first pattern wins when the argument holds all its bits.
    static const u32 kPairs[4][2] = {
        {0x50000, 0x30000}, {0x30000000, 0x50000000}, {0x5000000, 0x3000000}, {0x5000, 0x3000}};
    u32& global = g_pRenderManager->m_GlobalRenderFlags;
    for (const auto& pair : kPairs)
        for (int i = 0; i < 2; ++i)
            if ((flags & pair[i]) == pair[i])
            {
                // The other pattern is cleared before this one is set because the two share a bit,
                // such as 0x10000 in the first pair. The opposite order would wipe the shared bit
                // again.
                global = (global & ~pair[1 - i]) | pair[i];
                // This leaves the inner loop only; the remaining pairs are still examined, so one
                // call can switch several.
                break;
            }
}

float CGame::GlobalAlpha() const { return g_pRenderManager->m_GlobalAlpha; }

// The value is kept in two places: GlobalAlpha reads the render manager's copy, and the engine is
// given its own. Writing the manager's field directly would leave the engine with the old alpha.
void CGame::SetGlobalAlpha(float alpha)
{
    g_pRenderManager->m_GlobalAlpha = alpha;
    ENG_SetGlobalAlpha(alpha);
}

color CGame::GlobalColor() const { return g_pRenderManager->m_GlobalColor; }

void CGame::SetGlobalColor(color& c) { g_pRenderManager->m_GlobalColor = c; }

void CGame::SetGlobalShadow(float value) { g_pRenderManager->m_GlobalShadow = value; }

// NONE and the current language are refused, so the changed flag is raised only by a real switch.
// Nothing is reloaded here; the flag is the sole notice left for other code.
void CGame::SetLanguage(Languages::LanguageType language)
{
    if (language == Languages::NONE || language == m_Language)
        return;
    m_Language        = language;
    m_LanguageChanged = 1;
}

void CGame::InitializeHistory()
{
    // The game owns the histories, so a second call replaces the old object instead of leaking it.
    // On the first call the pointer must be null for the delete to do nothing.
    delete m_pHistories;
    m_pHistories = new CHistories("$\\Data\\History\\history.txt");
}

void CGame::ResetHistories(int keepFlagged)
{
    if (m_pHistories)
        m_pHistories->Reset(keepFlagged);
}

// An id of 0 means no item and is ignored. Levels are told when Set returns true and the caller
// asked for it, and they get the requested value, which is not read back from the history.
void CGame::SetHistoryItem(unsigned int id, int value, bool useDefault, bool keepFlagged, bool trigger, CLevel* level)
{
    if (!m_pHistories || id == 0)
        return;
    if (m_pHistories->Set(id, value, useDefault, keepFlagged) && trigger)
        TriggerHistoryLinksInLevels(id, value, level);
}

void CGame::AddToHistoryItem(unsigned int id, int amount, bool trigger, CLevel* level)
{
    if (!m_pHistories || id == 0)
        return;
    // The old value must be read before Add changes it. The sum sent to the levels is made with
    // unsigned numbers, so an overflow wraps around instead of being undefined.
    const int old = m_pHistories->Value(id);
    // The levels hear old + amount even when the stored value was clamped.
    if (m_pHistories->Add(id, amount) && trigger)
        TriggerHistoryLinksInLevels(id, (int)((u32)old + (u32)amount), level);
}

// Without histories the answer is 0, which looks the same as a stored 0.
// GameServices::HistoryItemValue reports that case separately through its result.
int CGame::HistoryItemValue(unsigned int id) const { return m_pHistories ? m_pHistories->Value(id) : 0; }

// A given level is the sole receiver and is not checked for being dead. Without one, the live
// levels of the stack hear it first, then the live standby levels that are not menus.
void CGame::TriggerHistoryLinksInLevels(unsigned int id, int value, CLevel* level)
{
    // The array lives on this call's stack, so a receiver must copy what it wants to keep. The
    // loops walk the member lists directly, so links run from here must not add or remove levels.
    const u32 details[3] = {id, (u32)value, 0};
    if (level)
    {
        level->TriggerHistoryEvents(details);
        return;
    }
    for (CLevel* l : m_LevelStack)
        if (!l->IsDead())
            l->TriggerHistoryEvents(details);
    for (CLevel* l : m_StandbyLevels)
        if (!l->IsDead() && !l->IsMenuLevel())
            l->TriggerHistoryEvents(details);
}

// Chooses levels as the history broadcast does, except that standby levels hear the cause only on
// request. The same rule holds: a handler must not change the lists during the walk.
void CGame::TriggerLinks(short cause, CActor* other, const void* details, bool includeStandby)
{
    for (CLevel* l : m_LevelStack)
        if (!l->IsDead())
            l->TriggerLinks(cause, other, details);
    if (includeStandby)
        for (CLevel* l : m_StandbyLevels)
            if (!l->IsDead() && !l->IsMenuLevel())
                l->TriggerLinks(cause, other, details);
}

// Runs the sound manager's Update once per live level on the stack; standby levels are left out.
void CGame::TriggerAllUniversalSoundLinks()
{
    if (!m_pSoundManager)
        return;
    for (CLevel* l : m_LevelStack)
        if (!l->IsDead())
            m_pSoundManager->Update(this, l);
}

// The details are built from the previous value alone; the second argument is not used. Standby
// levels are not told.
void CGame::HandleChangeInConnectedControllers(unsigned int previous, unsigned int)
{
    CControllerLinkCause::CDetails details;
    details.MakeConnectionDetails(previous);
    TriggerLinks(CAUSE_CONTROLLER, nullptr, &details, false);
}

// Slots count from 0 in the data and from 1 in the message, so slot 0 is reported as slot 1. The
// data's own reason is preferred; the general text for the result code fills in when it is empty.
void CGame::HandleLoadDataError(CMemoryUnitData& data)
{
    // The player's saved game was refused: say why, once.
    LogWarning("Saved game in slot %d not loaded: %s", data.m_Slot + 1,
               data.m_Reason.empty() ? CMemoryUnitManager::ResultText(data.m_Result) : data.m_Reason.c_str());
}

void CGame::DrawSafeRegion()
{
    const float w = (float)ScreenWidth(), h = (float)ScreenHeight();
    // The border takes 7.5% of the screen on every side. At 640 by 448 that is 48 across and 33.6
    // down.
    const float bw = 0.075f * w, bh = 0.075f * h;
    // Bit 6 of the page flip count changes every 64 flips, so the border alternates between dark
    // red and black.
    const u8    r = (ENG_GetPageFlipCount() & 64) ? 64 : 0;
    const color c(r, 0, 0, 128);
    DRAW_SetMode(0x5553533);
    DRAW_SetTexture(nullptr);
    // The top and bottom strips span the full width and the side strips fill the 85% between them,
    // so the corners are not drawn twice. At a height of 448 the parts are 33.6, 380.8 and 33.6.
    DRAW_Rectangle(0.0f, 0.0f, 0.0f, w, bh, c, c, c, c);
    DRAW_Rectangle(0.0f, bh, 0.0f, bw, 0.85f * h, c, c, c, c);
    DRAW_Rectangle(w - bw, bh, 0.0f, bw, 0.85f * h, c, c, c, c);
    DRAW_Rectangle(0.0f, h - bh, 0.0f, w, bh, c, c, c, c);
}

void GameServices::LogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report(&CGame::LogWarning, format, args);
    va_end(args);
}

// Without a game the message is dropped, unlike a warning, which is then printed.
void GameServices::DisplayNW(const char* text, float seconds, const void* key)
{
    if (g_Game)
        g_Game->DisplayNW(text, seconds, key);
}

const char* GameServices::DataFileName(const char* name)
{
    // This buffer serves calls made without a game. The next such call overwrites it, so a caller
    // that needs the name longer must copy it.
    static char s_Name[CGame::DATA_FILE_NAME_SIZE];
    if (g_Game)
        return g_Game->DataFileName(name);
    CGame::GetDataFileName(name, "", s_Name);
    return s_Name;
}

bool GameServices::HasGame() { return g_Game != nullptr; }

bool GameServices::LevelsLoading() { return CLevel::m_LoadingCount != 0; }

const char* GameServices::LanguageName(int language)
{
    // The unsigned cast makes a negative number huge, so one comparison catches both ends: -1 and
    // COUNT both give the name of NONE.
    return Languages::Info((unsigned)language < Languages::COUNT ? (Languages::LanguageType)language : Languages::NONE)
        .name;
}

void GameServices::ReportSeriousError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report(&CGame::ReportSeriousError, format, args);
    va_end(args);
}

CTextGroups* GameServices::TextGroups() { return g_Game ? g_Game->m_pTextGroups : nullptr; }

// Null means either no game or no language chosen, so callers must test the result before using it
// as a path.
const char* GameServices::LanguageFolder()
{
    return g_Game && g_Game->m_Language != Languages::NONE ? Languages::Info(g_Game->m_Language).folder : nullptr;
}

// When no history is found the two outputs keep their old values; use them only after a true
// result.
bool GameServices::FindHistory(const char* fileName, s16& number, s32& itemCount)
{
    const CHistory* h = g_Game && g_Game->m_pHistories ? g_Game->m_pHistories->Find(fileName) : nullptr;
    if (!h)
        return false;
    number    = h->m_Number;
    itemCount = h->Count();
    return true;
}

bool GameServices::HistoryItemValue(u32 itemId, s32 cloneOffset, s32& value)
{
    if (!g_Game || !g_Game->m_pHistories)
        return false;
    // The clone adjustment must come before the id is split, since the parts are taken from the
    // adjusted id. The upper 16 bits are the history's number and the lower 16 the item:
    // 0x00030005 is item 5 of history 3.
    const u32       id   = CHistories::AdjustItemWithClone(itemId, cloneOffset);
    const CHistory* h    = g_Game->m_pHistories->Get((s16)(id >> 16));
    const int       item = (int)(id & 0xFFFF);
    // A clone whose history is missing or shorter is refused.
    if (!h || !h->IsItem(item))
        return false;
    value = h->Item(item).m_Value;
    return true;
}

// A missing level gives 1, which leaves a multiplied alpha unchanged.
f32 GameServices::LevelAlphaFactor(const CLevel* level) { return level ? level->m_AlphaFactor : 1.0f; }

void GameServices::UpdateLoadingScreen(int phase)
{
    if (g_Game)
        g_Game->UpdateLoadingScreen((CGame::eLoadingScreenPhase)phase);
}

CActor* GameServices::LevelWorld(CLevel* level) { return level ? level->m_pWorldActor : nullptr; }

CParticleContainer* GameServices::LevelParticles(CLevel* level) { return level ? level->m_pParticles : nullptr; }

int GameServices::CurrentLanguage() { return g_Game ? (int)g_Game->m_Language : 0; }

// A handle on the object, through the game's sound manager.
void* GameServices::LoadAudioObject(int id, int mode, int language, int flag)
{
    // The result is null when there is no game or no sound manager, so callers must be ready for a
    // missing handle.
    return g_Game && g_Game->m_pSoundManager ? g_Game->m_pSoundManager->LoadAudioObject(id, mode, language, flag)
                                             : nullptr;
}

CLevel* GameServices::TopLevel() { return g_Game ? g_Game->TopLevel() : nullptr; }

int GameServices::LevelMicrophoneCount(const CLevel* level) { return level ? level->MicrophoneCount() : 0; }

bool GameServices::LevelMicrophone(const CLevel* level, int i, vector3& position, matrix4& worldToObject)
{
    // The index is checked against the count before the level is asked, so valid values run from 0
    // to count - 1. On a false result both outputs are left as they were.
    const CMicrophone* m = level && i >= 0 && i < level->MicrophoneCount() ? level->Microphone(i) : nullptr;
    if (!m)
        return false;
    position      = m->m_Position;
    worldToObject = m->WorldToObject();
    return true;
}

void GameServices::StopAndFreeAllSounds()
{
    // Each link of the chain is tested, so a call made without a game, a sound manager or its
    // sounds does nothing.
    if (g_Game && g_Game->m_pSoundManager && g_Game->m_pSoundManager->m_pSounds)
        g_Game->m_pSoundManager->m_pSounds->StopAndFreeAllSounds();
}
