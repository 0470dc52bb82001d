/*
 * Looks up a language's audio track, giving 0 outside the table.
 */
#include "game/GameSettings.h"

int CGameSettings::AudioTrackIndexForLanguage(Languages::LanguageType language, const char*) const
{
    return (unsigned)language < (unsigned)Languages::COUNT ? m_AudioTrackPerLanguage[language] : 0;
}
