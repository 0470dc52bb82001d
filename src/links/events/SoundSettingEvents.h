// Events on the game's sound settings: the variance of one parameter of a
// default audio instance, and the speaker configuration with headphones.
#pragma once

#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToChangeSoundProperties : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Instance = 0; // "Id": the audio object whose default instance changes
    s32 m_Variance = 0; // "Vr": the parameter
    s32 m_Value    = 0; // "Vl"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToSetSoundMode : public CLinkEvent
{
public:
    enum Function : s32
    {
        FROM_MODE   = 0, // "M"
        FROM_M1     = 1, // to 5: the level calculator's memories M1 to M5
        FROM_M5     = 5,
        FROM_DRIVER = 6, // the driver's current configuration
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;
    // The configuration "Fnc" names, before it is held to 0, 1 or 2.
    int Configuration(const CActor& target) const;

    s32 m_Mode       = 2;         // "M": the speaker configuration
    s32 m_Function   = FROM_MODE; // "Fnc"
    s32 m_Headphones = 0;         // "HpA"

    static const CProperty m_MemberProperties[];
};
