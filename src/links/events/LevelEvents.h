// Events on the game's levels and level-wide state: change, push, pop, run,
// park, reload and modify levels; make actors cross portals; warp the level's
// time; change the level's settings word; load or unload precache lists.
// None of them acts in a particle link.
#pragma once

#include "base/x_string.h"
#include "game/level/LevelProperties.h"
#include "links/LinkEvent.h"

struct CProperty;
class CLevel;

class CLinkEventToChangeLevel : public CLinkEvent
{
public:
    // "Do" bits, served in the order of Apply.
    enum Action : u32
    {
        DO_CHANGE                                  = 0x1,
        DO_PUSH                                    = 0x2,
        DO_PUSH_CURRENT                            = 0x4,
        DO_CLEAR_STACK                             = 0x8,
        DO_RUN                                     = 0x10,
        DO_ADD_HUD                                 = 0x20,
        DO_LOAD_STAND_BY                           = 0x40,
        DO_CHANGE_ALL                              = 0x80,
        DO_MODIFY                                  = 0x100,
        DO_UNLOAD_STAND_BY                         = 0x200,
        DO_MOVE_TO_STAND_BY                        = 0x400,
        DO_CANCEL_LOAD                             = 0x800,
        DO_DELETE_OTHERS_EXCEPT_CURRENT            = 0x1000,
        DO_PREPARE_FOR_PLAYER_ENTRY                = 0x2000,
        DO_PREPARE_FOR_PLAYER_ENTRY_THROUGH_PORTAL = 0x4000,
        DO_FINGER                                  = 0x8000,
        DO_CLEAN                                   = 0x10000,
        DO_ASYNCHRONOUS_LOAD_STAND_BY              = 0x20000,
    };

    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32           m_Do = 0;          // "Do"
    x_std::string m_LevelName;       // "LN", a data-file name once read
    x_std::string m_SecondName;      // "EN"
    s32           m_Flags       = 0; // "F"
    u32           m_TypeMask    = 0; // "Ty"
    u32           m_SubtypeMask = 0; // "Su"

    static const CProperty m_MemberProperties[];

private:
    // "LN", with "<finger>" standing for the fingered level.
    x_std::string ResolvedName() const;
    // The level named by "LN", or the current one when it names none.
    CLevel* NamedLevel(CLevel* current, x_std::string& name) const;
    void    Modify(CLevel& level) const;
    void    PrepareForPlayerEntry(CLevel* current, u32 bit, int throughPortal, const char* warning) const;
};

class CPortalLinkEvent : public CLinkEvent
{
public:
    enum Action : s32
    {
        DO_ADD_CROSS_PORTAL    = 0x1,
        DO_REMOVE_CROSS_PORTAL = 0x2,
        DO_MONITOR             = 0x4,
        DO_STOP_MONITORING     = 0x8,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Do = 0; // "Do"

    static const CProperty m_MemberProperties[];
};

class CTimeWarpLinkEvent : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    CLevelTimeWarp m_TimeWarp; // "D", "C", "O"
};

class CLinkEventToChangeLevelSettings : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_On  = 0; // "on"
    s32 m_Off = 0; // "off"

    static const CProperty m_MemberProperties[];
};

class CPreCacheListLinkEvent : public CLinkEvent
{
public:
    enum Action : u8
    {
        ACTION_LOAD   = 0,
        ACTION_UNLOAD = 1,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    u8            m_Action = ACTION_LOAD; // "A"
    x_std::string m_List;                 // "list"

    static const CProperty m_MemberProperties[];
};
