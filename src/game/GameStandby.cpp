// The game's levels outside the stack: standby levels (loaded, inactive),
// pending levels (names to push later, last in first out) and asynchronous
// levels (loaded over several frames straight into standby).
#include "actors/Actor.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "game/Game.h"
#include "game/PreCacheManager.h"
#include "game/level/Level.h"

namespace
{
// A zero mask matches every level.
bool Matches(const CLevel& level, unsigned int typeMask, unsigned int subtypeMask)
{
    // A nonzero mask needs just one bit in common with the level: a type mask of 0x6 accepts kind
    // 0x2. With both masks set, both tests must pass.
    return (!typeMask || (level.m_Properties.m_LevelKind & typeMask)) &&
           (!subtypeMask || (level.m_Properties.m_LevelSubKind & subtypeMask));
}

void TellRequester(CActor* requester)
{
    // Static because its address is handed over: the pointer stays valid after this call returns.
    static const int finished = LEVEL_CAUSE_FINISHED_LOADING;
    if (requester)
        requester->HandleCause(CAUSE_LEVEL, nullptr, &finished);
}
} // namespace

// Returns a level already in standby as it is, without sending the requester a cause. A level on
// the stack is only flagged, so it is still on the stack when the requester hears of it. Otherwise
// the level is loaded here, within the call.
CLevel* CGame::PrepareStandbyLevel(const char* fileName, bool, bool loadingScreen, CActor* requester,
                                   unsigned int originatingId)
{
    x_std::string name = fileName ? fileName : "";
    ChangeToDataFileName(name);
    if (CLevel* standby = FindStandbyLevelByFileName(name.c_str()))
        return standby;
    if (CLevel* active = FindLevelByFileName(name.c_str()))
    {
        MoveLevelToStandby(active);
        TellRequester(requester);
        return active;
    }
    CLevel* level                     = CreateLevel(name.c_str());
    // Set before Load so that code run during loading can already read it.
    level->m_OriginatingLevelHashedId = originatingId;
    if (loadingScreen)
        InitializeLoadingScreen();
    level->Load(name.c_str());
    AddStandbyLevel(level);
    if (loadingScreen)
        DestroyLoadingScreen();
    // The requester is told last, when the level is already in the standby list and can be found
    // there.
    TellRequester(requester);
    return level;
}

// Compares the name as given, without converting it, so callers pass one that has been through
// ChangeToDataFileName.
CLevel* CGame::FindStandbyLevelByFileName(const char* fileName) const
{
    if (!fileName)
        return nullptr;
    for (CLevel* level : m_StandbyLevels)
        if (level->m_FileName == fileName)
            return level;
    return nullptr;
}

bool CGame::DeleteStandbyLevels(unsigned int typeMask, unsigned int subtypeMask)
{
    bool deleted = false;
    // The index moves on only past a level that stays; an erase shifts the next level into the
    // same place. Two zero masks empty the whole list.
    for (size_t i = 0; i < m_StandbyLevels.size();)
    {
        CLevel* level = m_StandbyLevels[i];
        if (!Matches(*level, typeMask, subtypeMask))
        {
            ++i;
            continue;
        }
        // The level leaves the list before it is deleted, so the list never holds a pointer to a
        // deleted level.
        m_StandbyLevels.erase(m_StandbyLevels.begin() + (std::ptrdiff_t)i);
        DeleteLevel(level, true, false, false);
        deleted = true;
    }
    return deleted;
}

bool CGame::DeleteStandbyLevel(const char* fileName)
{
    x_std::string name = fileName ? fileName : "";
    ChangeToDataFileName(name);
    CLevel* level = RemoveStandbyLevel(name.c_str());
    if (level)
        DeleteLevel(level, true, false, false);
    return level != nullptr;
}

// Takes the level off the list without deleting it; the caller must then delete it or place it
// elsewhere.
CLevel* CGame::RemoveStandbyLevel(const char* fileName)
{
    for (auto it = m_StandbyLevels.begin(); it != m_StandbyLevels.end(); ++it)
        if (fileName && (*it)->m_FileName == fileName)
        {
            CLevel* level = *it;
            m_StandbyLevels.erase(it);
            return level;
        }
    return nullptr;
}

void CGame::MoveLevelToStandby(CLevel* level)
{
    if (!level || level->IsDead() || level->IsPendingStandby())
        return;
    // The flag goes up before the links run, so a link that asks for the same move returns at the
    // test above instead of triggering the cause again. The level stays on the stack until
    // MovePendingLevelsToStandby.
    level->SetPendingStandby(true);
    static const int toStandby = LEVEL_CAUSE_TO_STANDBY;
    level->TriggerLinks(CAUSE_LEVEL, nullptr, &toStandby);
}

// Without a name, the live level nearest the back of the stack is chosen. True means a level was
// found, not that it was newly flagged: it may have been pending already.
bool CGame::MoveLevelToStandby(const char* fileName)
{
    if (!fileName)
    {
        for (auto it = m_LevelStack.rbegin(); it != m_LevelStack.rend(); ++it)
            if (!(*it)->IsDead())
            {
                MoveLevelToStandby(*it);
                return true;
            }
        return false;
    }
    x_std::string name = fileName;
    ChangeToDataFileName(name);
    for (CLevel* level : m_LevelStack)
        if (x_stricmp(level->FileName(), name.c_str()) == 0)
        {
            MoveLevelToStandby(level);
            return true;
        }
    return false;
}

bool CGame::MoveLevelsToStandby(unsigned int typeMask, unsigned int subtypeMask)
{
    bool any = false;
    for (CLevel* level : m_LevelStack)
        if (!level->IsDead() && Matches(*level, typeMask, subtypeMask))
        {
            // Flag and cause even when it was already pending.
            level->SetPendingStandby(true);
            static const int toStandby = LEVEL_CAUSE_TO_STANDBY;
            level->TriggerLinks(CAUSE_LEVEL, nullptr, &toStandby);
            any = true;
        }
    return any;
}

void CGame::MovePendingLevelsToStandby()
{
    for (size_t i = 0; i < m_LevelStack.size();)
    {
        CLevel* level = m_LevelStack[i];
        if (!level->IsPendingStandby())
        {
            ++i;
            continue;
        }
        // The flag must be cleared on the way out. Left set, it would send the level back to
        // standby soon after its return to the stack and make MoveLevelToStandby ignore it.
        level->SetPendingStandby(false);
        m_LevelStack.erase(m_LevelStack.begin() + (std::ptrdiff_t)i);
        AddStandbyLevel(level);
        // A menu level comes back as new unless it asks to be kept.
        if ((level->m_Properties.m_LevelKind & 0x2) && !level->IsDead() && !(level->m_Properties.m_LevelKind & 0x800))
        {
            // The reload happens right here, so a request still waiting is dropped to avoid a
            // second one. A kind of 0x2 is reloaded, while 0x802 is kept as it was.
            level->SetPendingReload(false);
            level->Reload(0);
        }
    }
}

void CGame::CleanLevels()
{
    // Both only flag the level: the stack changes at the next update.
    for (CLevel* level : m_LevelStack)
    {
        // Removal wins over standby: a kind of 0x180 has both bits and is removed.
        const u32 kind = level->m_Properties.m_LevelKind;
        if (kind & 0x80)
            RemoveLevel(level);
        else if (kind & (0x100 | 0x200))
            MoveLevelToStandby(level);
    }
}

// Only threaded loading would leave actors waiting for a level; the flags
// that say a level was just loaded are cleared here.
void CGame::TriggerCausesForLevelsFinishedLoading()
{
    for (CLevel* level : m_StandbyLevels)
        level->m_WasJustLoaded = false;
    for (CLevel* level : m_LevelStack)
        level->m_WasJustLoaded = false;
}

// Stores just the converted name and the two choices; no level is created until UsePendingLevel
// takes the entry. A null or empty name is ignored.
void CGame::PushPendingLevel(const char* fileName, bool allowsOthersToRender, bool allowsOthersToUpdate)
{
    if (!fileName || !*fileName)
        return;
    CPendingLevel pending;
    pending.m_FileName = fileName;
    ChangeToDataFileName(pending.m_FileName);
    pending.m_AllowsOthersToRender = allowsOthersToRender;
    pending.m_AllowsOthersToUpdate = allowsOthersToUpdate;
    m_PendingLevels.push_back(pending);
}

bool CGame::UsePendingLevel(bool loadingScreen)
{
    if (m_PendingLevels.empty())
        return false;
    // A copy, not a reference, because pop_back destroys the entry before its fields are read.
    const CPendingLevel pending = m_PendingLevels.back();
    m_PendingLevels.pop_back();
    CLevelCreationInfo request;
    request.m_FileName             = pending.m_FileName;
    request.m_AllowsOthersToRender = pending.m_AllowsOthersToRender;
    request.m_AllowsOthersToUpdate = pending.m_AllowsOthersToUpdate;
    request.m_LoadingScreen        = loadingScreen;
    PushLevelSoon(request);
    return true;
}

// Duplicates are not looked for here. A second record of the same name is dropped at its turn, if
// the level is then in standby or on the stack.
void CGame::PushAsynchronousPendingLevel(const char* fileName)
{
    if (!fileName || !*fileName)
        return;
    CAsynchronousPendingLevel record;
    record.m_FileName = fileName;
    ChangeToDataFileName(record.m_FileName);
    m_AsynchronousPendingLevels.push_back(record);
}

// One step per call, for the first record of the queue: create the level
// and start its pre-cache list, poll it, then finish and add it to standby.
bool CGame::UpdateAsynchronousPendingLevels()
{
    // False means the queue was empty on entry. The call that finishes the last record still
    // returns true.
    if (m_AsynchronousPendingLevels.empty())
        return false;
    // The record and its name point into the queue, so they are invalid once the entry is erased.
    // Each branch erases last, and nothing called before that may add to the queue.
    CAsynchronousPendingLevel& record = m_AsynchronousPendingLevels.front();
    const char*                name   = record.m_FileName.c_str();
    if (!record.m_pLevel)
    {
        CLevel* existing = FindStandbyLevelByFileName(name);
        // A level on the stack is reused by flagging it for standby. Either way the record is done
        // without loading anything.
        if (!existing && (existing = FindLevelByFileName(name)) != nullptr)
            MoveLevelToStandby(existing);
        if (existing)
        {
            m_AsynchronousPendingLevels.erase(m_AsynchronousPendingLevels.begin());
            return true;
        }
        record.m_pLevel = CreateLevel(name);
        record.m_pLevel->CreateLevel(name);
        x_std::string precache;
        if (record.m_pLevel->GetPreCacheFileName(precache, name))
        {
            record.m_pLevel->CreatePreCacheManager();
            x_std::strings names;
            names.push_back(new x_std::string(precache));
            record.m_pLevel->m_pPreCacheManager->AsyncLoadPreCacheFiles(names);
        }
        else
            x_printf("No pre-cache file found for %s. That's bad for final (or near-final) builds, except maybe "
                     "for really small levels\n",
                     name);
    }
    else if (!record.m_PreCacheFinished)
    {
        // A level without a manager has nothing to wait for and passes at once. A new level thus
        // takes at least three calls: one to create it, one to poll and one to finish.
        CPreCacheManager* precache = record.m_pLevel->m_pPreCacheManager;
        if (precache)
            precache->UpdateAsyncLoad();
        record.m_PreCacheFinished = !precache || precache->ReadState() == CPreCacheManager::READ_NONE;
    }
    else
    {
        CLevel* level = record.m_pLevel;
        // The load is finalized before the level joins the standby list, so searches of that list
        // do not meet it half loaded.
        level->FinalizeLevelLoad();
        AddStandbyLevel(level);
        m_AsynchronousPendingLevels.erase(m_AsynchronousPendingLevels.begin());
    }
    return true;
}
