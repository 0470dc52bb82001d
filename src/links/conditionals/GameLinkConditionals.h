// Conditionals on the game around the target: the controllers, the language
// and video signal, a level's state and the level's time of day.
#pragma once

#include "base/x_string.h"
#include "links/LinkConditional.h"

// Minutes of a time written "[T]hh:mm", nothing after; -1 for anything else.
int MinutesInHHMM(const char* text);
// "<finger>" (case ignored) stands for the level picked by a link event.
bool IsSpecialFingerLevelName(const char* name);
// The fingered level's file name for "<finger>" (empty, with a warning, when
// none is fingered); any other name unchanged.
const char* ResolvedLevelFileName(const char* name);

class CControllerLinkConditional : public CLinkConditional
{
public:
    bool                     ParseProperty(CTextFileParser& p) override;
    bool                     IsTrue(CActor& target) const override;
    static CLinkConditional* Make() { return new CControllerLinkConditional; }

    u8 m_Comparison = 0; // "C"
    u8 m_Mask       = 0; // "B"
};

class CLanguageLinkConditional : public CLinkConditional
{
public:
    bool                     ParseProperty(CTextFileParser& p) override;
    bool                     IsTrue(CActor& target) const override;
    static CLinkConditional* Make() { return new CLanguageLinkConditional; }

    s32 m_Comparison  = 0; // "C": 0 the language is in "L", 1 it is not
    s32 m_Languages   = 0; // "L"
    s8  m_VideoSignal = 1; // "V"
};

class CLevelLinkConditional : public CLinkConditional
{
public:
    enum
    {
        ACTIVE            = 1,
        ON_STANDBY        = 2,
        HAS_PLAYER_CAMERA = 4,
        LEVEL_CHANGE      = 8,
        NO_LEVEL_CHANGE   = 16,
    };
    bool                     ParseProperty(CTextFileParser& p) override;
    bool                     IsTrue(CActor& target) const override;
    static CLinkConditional* Make() { return new CLevelLinkConditional; }

    s32           m_Flags = 0;     // "C"
    x_std::string m_LevelFileName; // "LN"
};

class CTimeOfDayLinkConditional : public CLinkConditional
{
public:
    bool                     ParseProperty(CTextFileParser& p) override;
    bool                     IsTrue(CActor& target) const override;
    static CLinkConditional* Make() { return new CTimeOfDayLinkConditional; }

    s32 m_Comparison = 0;   // "C"
    s32 m_T1 = 0, m_T2 = 0; // minutes of the day
private:
    bool m_T2FollowsT1 = true; // an empty or invalid "T2" takes "T1"
};
