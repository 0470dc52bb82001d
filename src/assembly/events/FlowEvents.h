// Game flow, cinema and door events: start a new or a saved game, switch an
// actor's mode management, mark a cinema's start and end, set the picture's
// aspect ratio, queue a lip-sync animation, and open, close, lock or unlock
// doors. The dashboard and death-camera events do nothing here.
#pragma once

#include "assembly/GameEvent.h"
#include "audio/Sounds.h"
#include "base/x_string.h"

struct CProperty;

class CLinkEventToStartNewGame : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
};

class CLinkEventToStartLoadedGame : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
};

class CLinkEventXBOXDashboard : public CGameEvent
{
public:
    static CLinkEvent* Make();
};

class CLinkEventToModeManagementOnOff : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    s32                    m_Managed = 0; // "MMGT"
    static const CProperty m_MemberProperties[];
};

class CLinkEventStartCinema : public CGameEvent
{
public:
    enum
    {
        FLAG_UPDATES_IN_CINEMA = 2, // of the source's a_fl
    };
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    s32                    m_Setting = 0; // "SCS", read and not used
    static const CProperty m_MemberProperties[];
};

class CLinkEventEndCinema : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    s32                    m_Setting = 0; // "ECS", read and not used
    static const CProperty m_MemberProperties[];
};

class CLinkEventToSurpressDeathcam : public CGameEvent
{
public:
    static CLinkEvent* Make();
};

class CLinkEventToChangeAspectRatio : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    s32                    m_Ratio = 0; // "ARC": 0 for 4:3, 1 for 16:9
    static const CProperty m_MemberProperties[];
};

class CLinkEventToPlayLipSyncAnim : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    x_std::string          m_Mode;      // "MODE"
    CSoundInfo             m_Sound;     // "LSS"
    s32                    m_Count = 0; // "SC"
    static const CProperty m_MemberProperties[];
};

class CLinkEventToOpenCloseDoor : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    s32                    m_State = 0; // "DStt": 0 open, other close
    static const CProperty m_MemberProperties[];
};

class CLinkEventToLockUnlockDoor : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    s32                    m_State = 0; // "LStt": 0 unlock, other lock
    static const CProperty m_MemberProperties[];
};
