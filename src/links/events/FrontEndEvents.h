// Front-end events: set the game's language, load and unload a text group,
// and play, stop, pause or hide the streamed video.
#pragma once

#include "base/x_string.h"
#include "data/text/TextId.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLanguageLinkEvent : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Action   = 0; // "A": 0x1 set the language
    s32 m_Language = 0; // "L": Languages::LanguageType

    static const CProperty m_MemberProperties[];
};

class CTextLinkEvent : public CLinkEvent
{
public:
    enum
    {
        LOAD   = 0x1,
        UNLOAD = 0x2,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32     m_Action = 0; // "A"
    CTextId m_TextId;     // "w_tf", "w_tn": only its group is used

    static const CProperty m_MemberProperties[];
};

class CVideoStreamLinkEvent : public CLinkEvent
{
public:
    enum
    {
        PLAY        = 0,
        STOP        = 1,
        PAUSE       = 2,
        HIDE        = 3,
        PLAY_BEHIND = 4, // behind the game's picture
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;
    // The volume "Fnc" names: "V", or a memory of the level's calculator.
    float Volume(const CActor& target) const;

    s32           m_Action = PLAY;   // "A"
    x_std::string m_Name;            // "VN": a full data file name once read
    f32           m_Volume   = 1.0f; // "V"
    s32           m_Function = 0;    // "Fnc": 0 "V", 1 to 5 memories M1 to M5, else 1.0

    static const CProperty m_MemberProperties[];
};
