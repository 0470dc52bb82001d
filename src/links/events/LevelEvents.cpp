/*
 * Carries out link events on levels. The largest, the level change, reads a mask of actions and
 * serves the set bits in one fixed sequence, so several actions can be combined in a single event;
 * they share one level name, one flags word and the target's level. The smaller events register
 * actors with portals, start a time warp, edit a level's settings word, and load or unload
 * precache lists. Each one parses its own properties first and leaves the rest to the base class.
 * Levels are mostly reached through the actors the link passes in, and the game object does the
 * stack and stand-by work.
 */
#include "links/events/LevelEvents.h"

#include "actors/Actor.h"
#include "base/x_strfuncs.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/PreCacheManager.h"
#include "game/level/Level.h"
#include "links/LinkServices.h"
#include "world/Portal.h"
#include "world/PortalManager.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Names map to field offsets, and the type codes must follow the field types. "Do" and "F" are
// stored signed and cast to u32 before Apply tests their bits.
const CProperty        CLinkEventToChangeLevel::m_MemberProperties[] = {
           {"Do", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeLevel, m_Do)), nullptr},
           {"LN", CProperty::TYPE_STRING, int(offsetof(CLinkEventToChangeLevel, m_LevelName)), nullptr},
           {"EN", CProperty::TYPE_STRING, int(offsetof(CLinkEventToChangeLevel, m_SecondName)), nullptr},
           {"F", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeLevel, m_Flags)), nullptr},
           {"Ty", CProperty::TYPE_U32, int(offsetof(CLinkEventToChangeLevel, m_TypeMask)), nullptr},
           {"Su", CProperty::TYPE_U32, int(offsetof(CLinkEventToChangeLevel, m_SubtypeMask)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CPortalLinkEvent::m_MemberProperties[] = {
    {"Do", CProperty::TYPE_INT, int(offsetof(CPortalLinkEvent, m_Do)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToChangeLevelSettings::m_MemberProperties[] = {
    {"on", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeLevelSettings, m_On)), nullptr},
    {"off", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeLevelSettings, m_Off)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CPreCacheListLinkEvent::m_MemberProperties[] = {
    {"A", CProperty::TYPE_U8, int(offsetof(CPreCacheListLinkEvent, m_Action)), nullptr},
    {"list", CProperty::TYPE_STRING, int(offsetof(CPreCacheListLinkEvent, m_List)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Matched without regard to case when the name is resolved.
const char* const kFingerName = "<finger>";

// Option bits of "F".
enum : u32
{
    // These bits are read when levels are pushed, run or loaded to stand-by. MODIFY reads the same
    // word through its own table below, where 0x4, 0x8, 0x10, 0x20 and 0x4000 have meanings too,
    // so a new bit must be checked against both lists.
    F_OTHERS_RENDER  = 0x1,
    F_OTHERS_UPDATE  = 0x2,
    F_NOT_RENDERED   = 0x40,
    F_NOT_UPDATED    = 0x80,
    F_SWAP           = 0x100,
    F_NO_LOADING     = 0x200,
    F_PORTAL_TARGET  = 0x400,
    F_MOVE_TO_BOTTOM = 0x800,
    F_STAND_BY_FLAG  = 0x1000,
    F_RELOAD         = 0x2000,
};

// How MODIFY sets the found level, in order: later lines win.
struct ModifyRow
{
    u32 bit;
    void (*apply)(CLevel&);
};
// The rows that switch something off come after those that switch it on. Flags 0x5 first allow
// others to render and then forbid it, so the level ends with it forbidden; 0x50 likewise ends not
// rendered. Moving rows changes such results.
const ModifyRow kModify[] = {
    {0x1, [](CLevel& l) { l.SetAllowsOthersToRender(true); }},
    {0x2, [](CLevel& l) { l.SetAllowsOthersToUpdate(true); }},
    {0x4, [](CLevel& l) { l.SetAllowsOthersToRender(false); }},
    {0x8, [](CLevel& l) { l.SetAllowsOthersToUpdate(false); }},
    {0x10, [](CLevel& l) { l.SetRendered(true); }},
    {0x20, [](CLevel& l) { l.SetUpdated(true); }},
    {0x40, [](CLevel& l) { l.SetRendered(false); }},
    {0x80, [](CLevel& l) { l.SetUpdated(false); }},
    {0x2000, [](CLevel& l) { l.SetPendingReload(true); }},
    {0x4000, [](CLevel& l) { l.SetStatusBit(LEVEL_KEEP_DEPTH_BUFFER, true); }},
};

void LogWarning(const char* text)
{
    // The text goes through "%s" so that a percent sign in it is not taken as a format.
    if (LinkGame())
        LinkGame()->LogWarning("%s", text);
}
} // namespace

// ---- Level change ----------------------------------------------------------------

bool CLinkEventToChangeLevel::ParseProperty(CTextFileParser& p)
{
    if (p.GetProperty(this, m_MemberProperties))
    {
        // The name is converted in place as soon as it is read, so later lookups compare data-file
        // names. "EN" is left as written.
        if (p == "LN" && LinkGame())
            LinkGame()->ChangeToDataFileName(m_LevelName);
        return true;
    }
    return CLinkEvent::ParseProperty(p);
}

// Uses the game without a check, so callers must have made sure there is one; Apply does so at its
// top. The result is empty when "LN" is empty, or when it asks for the fingered level and none is
// set.
x_std::string CLinkEventToChangeLevel::ResolvedName() const
{
    if (x_stricmp(m_LevelName.c_str(), kFingerName) != 0)
        return m_LevelName;
    x_std::string fingered = LinkGame()->FingeredLevelFileName();
    if (fingered.empty())
        LinkGame()->LogWarning("Special level name %s was specified but there was no fingered level.", kFingerName);
    return fingered;
}

CLevel* CLinkEventToChangeLevel::NamedLevel(CLevel* current, x_std::string& name) const
{
    // The resolved name is handed back for the caller's messages. An empty one selects the current
    // level, which may be null, and that includes a finger name with nothing fingered.
    name = ResolvedName();
    return name.empty() ? current : LinkGame()->FindLevelByFileName(name.c_str());
}

void CLinkEventToChangeLevel::Modify(CLevel& level) const
{
    for (const ModifyRow& row : kModify)
        if (m_Flags & row.bit)
            row.apply(level);
}

void CLinkEventToChangeLevel::PrepareForPlayerEntry(CLevel* current, u32 bit, int throughPortal,
                                                    const char* warning) const
{
    // The whole mask must equal this one bit. With 0x2001 the change action has already run by the
    // time this is reached, and the preparation is refused with a warning; 0x6000 is refused
    // twice, once for each bit.
    if ((u32)m_Do != bit)
    {
        LogWarning(warning);
        return;
    }
    x_std::string name;
    if (CLevel* level = NamedLevel(current, name))
    {
        NarrateLink(nullptr, "Level: prepare for player entry %s", name.c_str());
        level->PrepareForPlayerEntry(throughPortal);
    }
    else
        NarrateLink(nullptr, "Level: prepare for player entry [not found] %s", name.c_str());
}

// Serves the bits from top to bottom, not in numeric order, and the order matters when they are
// combined. With 0xC the stack is cleared before the current level is pushed, so the pushed entry
// survives. Moving a block can change what existing data does.
void CLinkEventToChangeLevel::Apply(CActor*, CActor*, CActor* target) const
{
    if (!LinkGame() || !target)
        return;
    CGame&        game          = *LinkGame();
    CLevel*       current       = target->m_pLevel;
    const u32     does          = (u32)m_Do;
    const u32     flags         = (u32)m_Flags;
    const bool    othersRender  = flags & F_OTHERS_RENDER;
    const bool    othersUpdate  = flags & F_OTHERS_UPDATE;
    const bool    loadingScreen = !(flags & F_NO_LOADING);
    // Taken up front because the finger and push actions fall back to the current level's file; it
    // is empty when the target is in no level.
    const char*   currentName   = current ? current->FileName() : "";
    // Tells whether "LN" holds text, not whether it resolves. A finger name with nothing fingered
    // still takes the named branches below, with an empty name.
    const bool    named         = !m_LevelName.empty();
    x_std::string name;

    // The push request: CHANGE keeps the new level rendered, updated and in
    // place; RUN may say otherwise.
    auto request = [&](bool run)
    {
        // The lambda captures name by reference, so name must be resolved before each call.
        CGame::CLevelCreationInfo r;
        r.m_FileName             = name;
        r.m_AllowsOthersToRender = othersRender;
        r.m_AllowsOthersToUpdate = othersUpdate;
        r.m_SecondName           = m_SecondName;
        r.m_LoadingScreen        = loadingScreen;
        r.m_Reload               = flags & F_RELOAD;
        r.m_PortalTarget         = flags & F_PORTAL_TARGET;
        if (run)
        {
            // The flags are negative, so flags of 0 give a rendered and updated level, and 0xC0
            // gives one that is neither.
            r.m_Rendered           = !(flags & F_NOT_RENDERED);
            r.m_Updated            = !(flags & F_NOT_UPDATED);
            r.m_SwapWithLevelBelow = flags & F_SWAP;
            r.m_MoveToBottom       = flags & F_MOVE_TO_BOTTOM;
        }
        return r;
    };

    if (does & DO_FINGER)
    {
        NarrateLink(target, "Level: finger %s", m_LevelName.c_str());
        // Without "LN" the target's own level becomes the fingered one.
        game.SetFingeredLevelFileName(named ? m_LevelName.c_str() : currentName);
    }
    if (does & DO_CLEAN)
    {
        NarrateLink(target, "Level: clean");
        game.CleanLevels();
    }
    if (does & DO_CLEAR_STACK)
    {
        game.ClearPendingLevels();
        NarrateLink(target, "Level: clear stack");
    }
    if (does & DO_PUSH_CURRENT)
    {
        game.PushPendingLevel(currentName, othersRender, othersUpdate);
        NarrateLink(target, "Level: push current");
    }
    if (does & DO_PUSH)
    {
        // An unnamed push uses the current level's file, as push current does.
        name = named ? ResolvedName() : x_std::string(currentName);
        game.PushPendingLevel(name.c_str(), othersRender, othersUpdate);
        NarrateLink(target, "Level: push %s", name.c_str());
    }
    if (does & (DO_CHANGE | DO_CHANGE_ALL))
    {
        // Change all wins when both bits are set, so only one of the two pops is made.
        if (does & DO_CHANGE_ALL)
            game.PopLevels();
        else
            game.PopLevel();
        // With no name, the change takes its next level from the pending ones, which the push
        // actions above may just have supplied.
        if (!named)
        {
            NarrateLink(target, "Level: change pending");
            game.UsePendingLevel(loadingScreen);
        }
        else
        {
            name = ResolvedName();
            NarrateLink(target, "Level: change %s", name.c_str());
            game.PushLevelSoon(request(false));
        }
    }
    // Unlike change, run pops nothing first.
    if (does & DO_RUN)
    {
        if (!named)
        {
            NarrateLink(target, "Level: run empty");
            game.UsePendingLevel(loadingScreen);
        }
        else
        {
            name = ResolvedName();
            NarrateLink(target, "Level: run %s", name.c_str());
            game.PushLevelSoon(request(true));
        }
    }
    if ((does & DO_ADD_HUD) && named)
    {
        name = ResolvedName();
        NarrateLink(target, "Level: add hud %s", name.c_str());
        // The new level becomes a child of the target's level; with no such level the action does
        // nothing beyond the narration.
        if (current)
            current->AddChild(name.c_str());
    }
    if (does & DO_MODIFY)
    {
        // Without a name this modifies the target's own level.
        if (CLevel* level = NamedLevel(current, name))
        {
            NarrateLink(target, "Level: modify %s", name.c_str());
            Modify(*level);
        }
        else
            NarrateLink(target, "Level: modify [not found] %s", name.c_str());
    }
    if (does & DO_LOAD_STAND_BY)
    {
        name = ResolvedName();
        NarrateLink(target, "Level: load stand-by %s", name.c_str());
        // An empty name is refused here and in the asynchronous variant; neither falls back to the
        // current level.
        if (name.empty())
            LogWarning("Level: load stand-by with empty name.");
        else
            game.PrepareStandbyLevel(name.c_str(), flags & F_STAND_BY_FLAG, loadingScreen, target,
                                     current ? current->HashedId() : 0);
    }
    if (does & DO_ASYNCHRONOUS_LOAD_STAND_BY)
    {
        name = ResolvedName();
        NarrateLink(target, "Level: asynchronous load stand-by %s", name.c_str());
        // Only the name is passed on, so the loading-screen and stand-by flags have no effect on
        // this path.
        if (name.empty())
            LogWarning("Level: load stand-by with empty name.");
        else
            game.PushAsynchronousPendingLevel(name.c_str());
    }
    if (does & DO_UNLOAD_STAND_BY)
    {
        // The name is tried first, then the type masks. With neither, the masks go in as 0 and the
        // request covers every stand-by level.
        if (named)
        {
            name = ResolvedName();
            NarrateLink(target, "Level: unload stand-by %s", name.c_str());
            game.DeleteStandbyLevel(name.c_str());
        }
        else if (m_TypeMask || m_SubtypeMask)
        {
            NarrateLink(target, "Level: unload stand-by type=%x subtype=%x", m_TypeMask, m_SubtypeMask);
            game.DeleteStandbyLevels(m_TypeMask, m_SubtypeMask);
        }
        else
        {
            NarrateLink(target, "Level: unload all stand-by levels");
            game.DeleteStandbyLevels(0, 0);
        }
    }
    if (does & DO_MOVE_TO_STAND_BY)
    {
        // Same precedence as unloading, but with neither name nor masks only the top level is
        // moved.
        if (named)
        {
            name = ResolvedName();
            NarrateLink(target, "Level: move to stand-by %s", name.c_str());
            game.MoveLevelToStandby(name.c_str());
        }
        else if (m_TypeMask || m_SubtypeMask)
        {
            NarrateLink(target, "Level: move to stand-by type=%x subtype=%x", m_TypeMask, m_SubtypeMask);
            game.MoveLevelsToStandby(m_TypeMask, m_SubtypeMask);
        }
        else
        {
            NarrateLink(target, "Level: move top level to stand-by");
            game.MoveLevelToStandby((const char*)nullptr);
        }
    }
    if (does & DO_CANCEL_LOAD)
    {
        name = ResolvedName();
        NarrateLink(target, "Level: cancel load %s", name.c_str());
        game.CancelLevelLoad(name.c_str());
    }
    if (does & DO_DELETE_OTHERS_EXCEPT_CURRENT)
    {
        NarrateLink(target, "Level: delete others except current");
        game.RemoveLevelsExcept(current);
    }
    // This check and the next come last and insist on being the only bit set, so they cannot
    // follow other actions in one event.
    if (does & DO_PREPARE_FOR_PLAYER_ENTRY)
        PrepareForPlayerEntry(current, DO_PREPARE_FOR_PLAYER_ENTRY, 0,
                              "Level event:PREPARE_FOR_PLAYER_ENTRY flag cannot be set with others.");
    if (does & DO_PREPARE_FOR_PLAYER_ENTRY_THROUGH_PORTAL)
        PrepareForPlayerEntry(current, DO_PREPARE_FOR_PLAYER_ENTRY_THROUGH_PORTAL, 1,
                              "Level event:PREPARE_FOR_PLAYER_ENTRY_THROUGH_PORTAL flag cannot be set with others.");
}

// ---- Portal ---------------------------------------------------------------------------

bool CPortalLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

// Two independent steps: the first registers the other actor with the portal manager of its own
// level, the second with the target when that is a portal. A mask of 0x5 does both. Within a step
// the adding bit wins, so 0x3 only adds.
void CPortalLinkEvent::Apply(CActor* other, CActor*, CActor* target) const
{
    NarrateLink(target, "Portal");
    if (!other)
        return;
    if (CPortalManager* portals = other->m_pLevel ? other->m_pLevel->PortalManager() : nullptr)
    {
        if (m_Do & DO_ADD_CROSS_PORTAL)
            portals->AddCrossPortalActor(other);
        else if (m_Do & DO_REMOVE_CROSS_PORTAL)
            portals->RemoveCrossPortalActor(other);
    }
    // The class is checked through the engine's own type information before the static_cast; a
    // target of another kind ends the event here.
    CPortal* portal =
        target && CActor::dynamic_cast_type_is_in_hierarchy(&CPortal::m_dynamic_cast_info, target->dynamic_cast_info())
            ? static_cast<CPortal*>(target)
            : nullptr;
    if (!portal)
        return;
    if (m_Do & DO_MONITOR)
        portal->AddActorToMonitor(other, 0.0f);
    else if (m_Do & DO_STOP_MONITORING)
        portal->RemoveActorToMonitor(other);
}

// ---- Time warp ----------------------------------------------------------------------

bool CTimeWarpLinkEvent::ParseProperty(CTextFileParser& p)
{
    return m_TimeWarp.ParseProperty(p) || CLinkEvent::ParseProperty(p);
}

void CTimeWarpLinkEvent::Apply(CActor*, CActor* source, CActor*) const
{
    NarrateLink(nullptr, "Time warp");
    // The warp acts on the level of the source, not of the target.
    if (source && source->m_pLevel)
        source->m_pLevel->ActivateTimeWarp(m_TimeWarp);
}

// ---- Level settings ---------------------------------------------------------------

bool CLinkEventToChangeLevelSettings::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToChangeLevelSettings::Apply(CActor*, CActor*, CActor* target) const
{
    NarrateLink(target, "Settings(level)");
    CLevel* level = target ? target->m_pLevel : nullptr;
    if (!level)
        return;
    u32 settings = level->m_PublicSettings;
    // On bits are applied before off bits, so a bit named in both ends up cleared. Settings 0x1
    // with on 0x6 and off 0x2 become 0x7 and then 0x5.
    if (m_On)
        settings |= (u32)m_On;
    if (m_Off)
        settings &= ~(u32)m_Off;
    level->SetPublicSettings(settings);
}

// ---- Precache lists ---------------------------------------------------------------

bool CPreCacheListLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CPreCacheListLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    // Values 2 and 3 do nothing. Other values apart from unload go on to load, so a new action
    // needs its own test here.
    if (m_Action == 2 || m_Action == 3)
        return;
    CLevel*           level  = target ? target->m_pLevel : nullptr;
    CPreCacheManager* own    = level ? level->m_pPreCacheManager : nullptr;
    CPreCacheManager* shared = LinkGame() ? LinkGame()->m_pPreCacheManager : nullptr;
    if (m_Action == ACTION_UNLOAD)
    {
        // Unloading covers both the shared manager and the level's own, and ignores the list name.
        if (shared)
            shared->UnLoadAllPreCacheFiles();
        if (own)
            own->UnLoadAllPreCacheFiles();
        return;
    }
    x_std::strings names;
    names.push_back(new x_std::string(m_List));
    // Loading uses a single manager: the level's own if it has one, otherwise the game's.
    if (CPreCacheManager* manager = own ? own : shared)
        manager->LoadPreCacheFiles(names);
}
