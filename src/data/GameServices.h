// The game's services that lower layers (data, engine, resources, text) call
// upward. Lower layers include this header only, never the game's or the
// level's class headers; each call reaches the game object g_Game when there
// is one.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CLevel;
class CTextGroups;
class CActor;
class CParticleContainer;

namespace GameServices
{
// A run-time warning (CGame::LogWarning); printed when there is no game.
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A debug message in the screen's upper left for some seconds (CGame::DisplayNW).
void DisplayNW(const char* text, float seconds, const void* key);
// "$/name" as the game's data file name (CGame::DataFileName), in a buffer
// that the next call overwrites; the name cleaned without a data path when
// there is no game.
const char* DataFileName(const char* name);
// True while a game object exists.
bool HasGame();
// True while any level is loading (CLevel::m_LoadingCount).
bool LevelsLoading();
// The name of a language (0 "None" to 8); "None" outside that range.
const char* LanguageName(int language);
// A serious error (CGame::ReportSeriousError); printed when there is no game.
void ReportSeriousError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The game's text groups, or null.
CTextGroups* TextGroups();
// The folder of the current language's text ("French"), null for none.
const char* LanguageFolder();
// The history whose file name matches: its number and item count.
bool FindHistory(const char* fileName, s16& number, s32& itemCount);
// The current value of a history item (history number << 16 | item number)
// after the clone offset is added to its history number; false when that
// history or item does not exist.
bool HistoryItemValue(u32 itemId, s32 cloneOffset, s32& value);
// The alpha factor of a level's text (1.0 for none).
f32 LevelAlphaFactor(const CLevel* level);
// Redraws the loading screen for a phase (CGame::UpdateLoadingScreen).
void UpdateLoadingScreen(int phase);
// A level's world actor and its particles; null when it has none.
CActor*             LevelWorld(CLevel* level);
CParticleContainer* LevelParticles(CLevel* level);
// The game's current language (0 without a game).
int CurrentLanguage();
// The game's sound manager: loads an audio object (null while there is no
// sound manager), and stops and frees every sound of the game's sound set.
void* LoadAudioObject(int id, int mode, int language, int flag);
void  StopAndFreeAllSounds();
// The game's top level (null without a game or levels).
CLevel* TopLevel();
// A level's microphones: how many, and microphone I's position and
// world-to-object transform (false when it has none of that index).
int  LevelMicrophoneCount(const CLevel* level);
bool LevelMicrophone(const CLevel* level, int i, vector3& position, matrix4& worldToObject);
} // namespace GameServices
