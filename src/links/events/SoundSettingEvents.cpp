/*
 * Two link events that act on the audio layer: one sets a variance on a default audio instance,
 * the other picks the speaker configuration and the headphone flag. Parsing fills their fields
 * through the property tables, handing unmatched keys to CLinkEvent, and Apply reads those fields
 * later without changing the event. The first event logs a failed call; the second turns any
 * number it gets into one of three configurations.
 */
#include "links/events/SoundSettingEvents.h"

#include "actors/Actor.h"
#include "actors/channels/ActorChannels.h"
#include "audio/RIVUDU.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "debug/DebugSettings.h"
#include "links/LinkServices.h"
#include "links/events/RoundedValue.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// GetProperty is handed the table without a length, so the row with the null key has to stay last.
const CProperty        CLinkEventToChangeSoundProperties::m_MemberProperties[] = {
           {"Id", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeSoundProperties, m_Instance)), nullptr},
           {"Vr", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeSoundProperties, m_Variance)), nullptr},
           {"Vl", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeSoundProperties, m_Value)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetSoundMode::m_MemberProperties[] = {
    {"M", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetSoundMode, m_Mode)), nullptr},
    {"Fnc", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetSoundMode, m_Function)), nullptr},
    {"HpA", CProperty::TYPE_BOOL, int(offsetof(CLinkEventToSetSoundMode, m_Headphones)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CLinkEventToChangeSoundProperties::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToChangeSoundProperties::Apply(CActor*, CActor*, CActor*) const
{
    void* instance = RIVUDU_GetDefaultAudioInstance(m_Instance);
    // An id without a default instance ends the event silently; only a negative return from the
    // variance call is logged.
    if (!instance)
        return;
    const int result = RIVUDU_SetInstanceVariance(instance, m_Variance, m_Value);
    if (result < 0)
        GameServices::LogWarning("Cound not Change sound property: ID=%d; Var=%d; Val=%d (return code = %d)",
                                 m_Instance, m_Variance, m_Value, result);
    else if (DebugSettings::Narrative.m_Sounds)
        NarrateLink(nullptr, "Change sound property: ID=%d; Var=%d; Val=%d", m_Instance, m_Variance, m_Value);
}

bool CLinkEventToSetSoundMode::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

int CLinkEventToSetSoundMode::Configuration(const CActor& target) const
{
    if (m_Function == FROM_MODE)
        return m_Mode;
    // The function number doubles as the memory index: 3 reads m_Memory[3]. Calculator values lose
    // their fraction, so 1.7 becomes 1.
    if (m_Function >= FROM_M1 && m_Function <= FROM_M5)
        return TruncatedToInteger(ActorChannels::LevelCalculator(target).m_Memory[m_Function]);
    // Without a driver there is no current configuration to read, so surround stands in.
    if (m_Function == FROM_DRIVER)
        return AudioDriver::DriverPointer ? AudioDriver::DriverPointer->m_SpeakerConfig : SPEAKERCONFIG_SURROUND;
    return SPEAKERCONFIG_SURROUND;
}

void CLinkEventToSetSoundMode::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target || !target->m_pLevel)
        return;
    const int configuration = Configuration(*target);
    // Mono and stereo pass through; every other number, such as 7 from a calculator memory,
    // becomes surround.
    RIVUDU_SetSpeakerConfiguration(configuration == SPEAKERCONFIG_MONO || configuration == SPEAKERCONFIG_STEREO
                                       ? SPEAKERCONFIG(configuration)
                                       : SPEAKERCONFIG_SURROUND,
                                   m_Headphones != 0);
}
