// How actors and props enter and leave a level, the id table, and the level's
// cameras and microphones.
#include "actors/ActorLinks.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/engine/Deity.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "cameras/Camera.h"
#include "data/CauseTypes.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "links/LinkCauseIterator.h"
#include "render/LightManager.h"
#include "render/OrderedRender.h"
#include "world/Light.h"
#include "world/Portal.h"
#include "world/PortalManager.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Keeps the order of the remaining actors and leaves a list without the actor unchanged, so
// RemoveActor can call it on list after list without asking first whether the actor is in it.
void Erase(std::vector<CActor*>& list, const CActor* actor)
{
    list.erase(std::remove(list.begin(), list.end(), actor), list.end());
}

// The type of a type file: found in the game's list or loaded into it.
const CActorTypeInfo* FindOrLoadType(const char* typeFile, char* full)
{
    if (!g_Game || !typeFile)
        return nullptr;
    // The full name is written before the type list is consulted, so the caller has it even when
    // null comes back. CreateActor relies on this and hands the name on as a class name.
    g_Game->GetDataFileName(typeFile, full);
    if (!g_Game->m_pActorTypeList)
        return nullptr;
    if (const CActorTypeInfo* type = g_Game->m_pActorTypeList->FindType(full))
        return type;
    return g_Game->m_pActorTypeList->AddTypeInfoFromFile(full);
}

enum
{
    // NotePlayer tests this same bit to decide who joins m_Players, and ListCollidingActors
    // answers a query for list 8 from m_Players.
    TYPE_EARLY_SETUP = 0x8,
    TYPE_MICROPHONE  = 0x800,
    TYPE_CAMERA      = 0x1000,
    TYPE_LIGHT       = 0x2000,
    TYPE_PORTAL      = 0x4000,
};

// Walks the engine's own type information, so a true result is what permits the static_cast to
// CLight in AddActor and RemoveActor.
bool IsLight(const CActor* actor)
{
    return CActor::dynamic_cast_type_is_in_hierarchy(&CLight::m_dynamic_cast_info, actor->dynamic_cast_info());
}
} // namespace

// A name that yields no type is tried as a class name instead. The result belongs to no level list
// yet; that takes AddActor or SpawnActor.
CActor* CLevel::CreateActor(const char* typeFile) const
{
    char                  full[CGame::DATA_FILE_NAME_SIZE] = {};
    const CActorTypeInfo* type                             = FindOrLoadType(typeFile, full);
    return type ? CreateActor(*type) : CreateActorFromClassName(full);
}

CActor* CLevel::CreateActor(const CActorTypeInfo& type) const
{
    // Actor types and prop types share one list. Each CreateX method refuses the other's kind with
    // null, before a reference is taken.
    if (type.m_IsProp)
        return nullptr;
    type.AddReference(this);
    CActor* actor = CreateActorFromClassName(type.m_ClassName.c_str());
    if (actor)
        type.SetupActor(actor);
    return actor;
}

CActor* CLevel::CreateActorFromClassName(const char* className) const
{
    return g_Game ? g_Game->CreateActor(className) : nullptr;
}

// Unlike CreateActor there is no fallback to a class name: without a type there is no prop.
CProp* CLevel::CreateProp(const char* typeFile) const
{
    char                  full[CGame::DATA_FILE_NAME_SIZE] = {};
    const CActorTypeInfo* type                             = FindOrLoadType(typeFile, full);
    return type ? CreateProp(*type) : nullptr;
}

CProp* CLevel::CreateProp(const CActorTypeInfo& type) const
{
    if (!type.m_IsProp)
        return nullptr;
    type.AddReference(this);
    CProp* prop = new CProp(&type);
    type.SetupProp(prop);
    return prop;
}

// Files the actor under one holder, then enters it in the lists and managers its data calls for,
// then attaches it, and only then tells the actor and the level. The actor must not be null;
// SpawnActor filters that case.
CActor* CLevel::AddActor(CActor* actor, CActor* parent)
{
    actor->m_pLevel          = this;
    CLevelFragment* fragment = nullptr;
    if (!parent)
    {
        // A parentless actor goes to the current fragment if there is one and then stays out of
        // m_TopActors. Otherwise it becomes a top actor, and a group number also makes it a member
        // of the fragment named after that number: group 12 gives "12".
        if (m_pCurrentFragment)
        {
            fragment = m_pCurrentFragment;
            fragment->m_Owned.push_back(actor);
        }
        else
        {
            m_TopActors.push_back(actor);
            if (actor->m_GroupNumber)
            {
                // Seven characters and the terminator fit, so numbers up to 9999999 are written
                // whole; snprintf cuts longer ones.
                char nick[8];
                std::snprintf(nick, sizeof(nick), "%i", actor->m_GroupNumber);
                const u8 flag = g_Game && g_Game->m_pSettings ? g_Game->m_pSettings->m_FragmentFlag : 1;
                fragment      = Fragment(AddFragment(nick, "", flag));
            }
        }
    }
    if (!actor->m_RunTimeName.empty())
        AddActorToRunTimeNameList(*actor);

    CLinkCauseIterator it;
    // The || stops at the first cause found, so an actor with both kinds still gets a single entry
    // in the list.
    if (actor->FindFirstCause(CAUSE_TIME_OF_DAY, it) || actor->FindFirstCause(CAUSE_TIME_OF_DAY_RANGE, it))
    {
        m_TimeOfDayActors.push_back(actor);
        // From the threshold on, each further actor logs the warning again with the new count.
        if (m_TimeOfDayActors.size() >= TIME_OF_DAY_WARNING && g_Game)
            g_Game->LogWarning("Performance warning: There are %i actors with time-of-day related causes",
                               (int)m_TimeOfDayActors.size());
    }
    if (actor->m_TypeFlags & TYPE_EARLY_SETUP)
        m_EarlySetupActors.push_back(actor);
    // The type bits come from the data: only a real light joins the manager.
    if ((actor->m_TypeFlags & TYPE_LIGHT) && m_pLightManager && IsLight(actor))
        m_pLightManager->AddLight(static_cast<CLight*>(actor));
    if ((actor->m_TypeFlags & TYPE_PORTAL) && m_pPortalManager &&
        CActor::dynamic_cast_type_is_in_hierarchy(&CPortal::m_dynamic_cast_info, actor->dynamic_cast_info()))
        m_pPortalManager->Add(static_cast<CPortal*>(actor));
    // The id is entered before the callbacks below, so ActorById already finds the actor from
    // inside them.
    AddBasicActor(actor);

    // The fragment is only set for a parentless actor, so at most one of these two attachments
    // applies.
    if (parent)
    {
        x_printf("Adding actor '%s' to parent '%s'\n", actor->IdText(), parent->IdText());
        parent->PrivatelyAttachChild(actor);
    }
    else if (fragment)
        fragment->Add(actor);
    // The actor hears of it before the level does. Its existing children are registered after both
    // calls, so code run from here cannot count on finding them by id.
    actor->HandleBeingAddedToLevel();
    HandleActorBeingAddedToLevel(actor);
    AddChildren(actor);
    return actor;
}

// Gives each descendant, depth first, its level pointer, name entry and id slot. The other lists
// and the callbacks are handled by AddActor, for the actor passed to it.
void CLevel::AddChildren(CActor* actor)
{
    for (CActor* c = actor->m_Children.first(); c; c = actor->m_Children.next(c))
    {
        c->m_pLevel = this;
        if (!c->m_RunTimeName.empty())
            AddActorToRunTimeNameList(*c);
        AddBasicActor(c);
        AddChildren(c);
    }
}

// The instance id is the index into the table. Ids of zero or less get no slot, and a later actor
// with the same id takes over the slot.
void CLevel::AddBasicActor(CActor* actor)
{
    const int n = actor->m_InstanceId;
    if (n <= 0)
        return;
    // The first reservation covers at least RESERVED_IDS slots, so ids below that number extend
    // the table without moving it.
    if ((size_t)n >= m_ActorIds.capacity())
        m_ActorIds.reserve(std::max<size_t>((size_t)n + 1, RESERVED_IDS));
    // New slots start as null: with a size of 5 and an id of 9, slots 5 to 9 are created and 5 to
    // 8 stay empty until their actors arrive.
    if ((size_t)n >= m_ActorIds.size())
        m_ActorIds.resize((size_t)n + 1, nullptr);
    m_ActorIds[(size_t)n] = actor;
}

// The slot is cleared only while it still holds this actor, so another actor that has taken over
// the id keeps its entry.
void CLevel::RemoveBasicActor(CActor* actor)
{
    const int n = actor->m_InstanceId;
    if (n > 0 && (size_t)n < m_ActorIds.size() && m_ActorIds[(size_t)n] == actor)
        m_ActorIds[(size_t)n] = nullptr;
}

CActor* CLevel::ActorById(int id) const
{
    return id > 0 && (size_t)id < m_ActorIds.size() ? m_ActorIds[(size_t)id] : nullptr;
}

// Takes the actor out of the level but does not delete it. The callbacks come first, while the
// level pointer, id and list entries are still in place.
void CLevel::RemoveActor(CActor* actor)
{
    actor->HandleBeingRemovedFromLevel();
    HandleActorBeingRemovedFromLevel(actor);
    RemoveBasicActor(actor);
    RemoveChildren(actor);
    if (!actor->m_RunTimeName.empty())
        RemoveActorFromRunTimeNameList(*actor);
    if (!actor->Parent())
    {
        // An actor added under a current fragment never entered m_TopActors, so the list is
        // searched and erase runs only on a hit.
        bool top = false;
        for (CActor* a = m_TopActors.first(); a && !top; a = CTopActors::next(a))
            top = a == actor;
        if (top)
            m_TopActors.erase(actor, false);
        // Fragments keep their member's place: it reads null once the
        // actor is gone.
        for (CLevelFragment* fragment : m_Fragments.m_Fragments)
            if (fragment)
                Erase(fragment->m_Owned, actor);
    }
    actor->m_pLevel = nullptr;
    Erase(m_EarlySetupActors, actor);
    Erase(m_Players, actor);
    if ((actor->m_TypeFlags & TYPE_CAMERA) &&
        CActor::dynamic_cast_type_is_in_hierarchy(&CCamera::m_dynamic_cast_info, actor->dynamic_cast_info()))
    {
        // A camera the level no longer lists may still hold its view.
        CCamera* camera = static_cast<CCamera*>(actor);
        // RemoveCamera frees the view slot itself when it returns true, so this branch is left
        // with cameras that SetCamera dropped from the list with their slots still held.
        if (!RemoveCamera(camera) && camera->m_ViewIndex >= 0)
        {
            COrderedRender::RemoveView(camera->m_ViewIndex);
            camera->m_ViewIndex = -1;
        }
    }
    if ((actor->m_TypeFlags & TYPE_LIGHT) && m_pLightManager && IsLight(actor))
        m_pLightManager->RemoveLight(static_cast<CLight*>(actor));
    if (actor == m_pDeity)
        SetDeity(nullptr);
    if (actor == m_pWorldActor)
        m_pWorldActor = nullptr;
    // Index 0 means no entry. The bounds and identity checks guard against an index whose slot now
    // holds something else, and the slot is nulled instead of erased because the other actors'
    // stored indices must stay valid.
    if (actor->m_UpdateListIndex)
    {
        if (actor->m_UpdateListIndex < m_UpdatedLastFrame.size() &&
            m_UpdatedLastFrame[actor->m_UpdateListIndex] == actor)
            m_UpdatedLastFrame[actor->m_UpdateListIndex] = nullptr;
        actor->m_UpdateListIndex = 0;
    }
    if (actor->m_RenderListIndex)
    {
        if (actor->m_RenderListIndex < m_RenderedLastFrame.size() &&
            m_RenderedLastFrame[actor->m_RenderListIndex] == actor)
            m_RenderedLastFrame[actor->m_RenderListIndex] = nullptr;
        actor->m_RenderListIndex = 0;
    }
    // The lists of this frame may hold it too: an actor removed while the
    // level updates must not be told of its status afterwards.
    std::replace(m_UpdatedThisFrame.begin(), m_UpdatedThisFrame.end(), actor, (CActor*)nullptr);
    std::replace(m_RenderedThisFrame.begin(), m_RenderedThisFrame.end(), actor, (CActor*)nullptr);
    Erase(m_TimeOfDayActors, actor);
    Erase(m_DrawnAfterOverlays, actor);
    Erase(m_FirstUpdateActors, actor);
    Erase(m_LastUpdateActors, actor);
}

// The walk asks for next(c) after RemoveActor(c) has returned, so a child must stay linked to its
// parent while it is being removed.
void CLevel::RemoveChildren(CActor* actor)
{
    for (CActor* c = actor->m_Children.first(); c; c = actor->m_Children.next(c))
        RemoveActor(c);
}

// The order matters: the actor is in the level before its setup runs, and has been set up before
// it counts as a player or begins. Null passes through, which lets the overload below hand on a
// failed creation.
CActor* CLevel::SpawnActor(CActor* actor, CActor* parent)
{
    if (!actor)
        return nullptr;
    AddActor(actor, parent);
    SetupActor(actor);
    actor->Setup();
    NotePlayer(actor);
    // An actor that has already begun by now, for instance during its setup, is not begun twice.
    if (!(actor->m_PrivateFlags & CActor::PRIVATE_BEGUN))
        actor->Begin();
    return actor;
}

CActor* CLevel::SpawnActor(const void* trackingId, const char* typeFile, const vector3& position, CActor* parent)
{
    CActor* actor = CreateActor(typeFile);
    if (actor)
    {
        // Position and tracking id are set before the actor is added, so the callbacks and setup
        // already see them.
        actor->SetPosition(position);
        if (trackingId)
            CActorTrackingId::AddTrackingId(*actor, trackingId);
    }
    return SpawnActor(actor, parent);
}

// Only queues the actor. It stays in the level's lists until RemoveEndingActors runs, so code that
// is walking those lists is not disturbed.
void CLevel::EndActor(CActor* actor) { m_ActorsToEnd.push_back(actor); }

void CLevel::RemoveEndingActors()
{
    // Actors ended while this runs join the list and are handled too.
    for (size_t i = 0; i < m_ActorsToEnd.size(); ++i)
    {
        // The pointer is copied out because an actor ended during the removal can make the vector
        // reallocate. Removal precedes deletion since RemoveActor still reads the actor.
        CActor* actor = m_ActorsToEnd[i];
        RemoveActor(actor);
        DeleteActor(actor);
    }
    m_ActorsToEnd.clear();
}

// Players join the list in the order they are set up.
void CLevel::NotePlayer(CActor* actor)
{
    // An actor spawned again keeps its first place in the list.
    if ((actor->m_TypeFlags & TYPE_EARLY_SETUP) &&
        std::find(m_Players.begin(), m_Players.end(), actor) == m_Players.end())
        m_Players.push_back(actor);
}

CCamera* CLevel::Camera(int i) const { return i >= 0 && i < CameraCount() ? m_Cameras[(size_t)i] : nullptr; }

void CLevel::AddCamera(CCamera* camera)
{
    if (!camera)
        return;
    // The ordered render draws its stages for the camera's view slot. Menu
    // levels draw without them, and a camera keeps the slot it has: only
    // four exist.
    if (!IsMenuLevel() && camera->m_ViewIndex < 0)
    {
        // AddView is handed m_View on the next line, so the matrices have to be current by then.
        camera->RecomputeStaleMatrices();
        camera->m_ViewIndex = COrderedRender::AddView(camera->m_View);
    }
    if (std::find(m_Cameras.begin(), m_Cameras.end(), camera) == m_Cameras.end())
        m_Cameras.push_back(camera);
}

// Returns false and leaves the view alone when the camera is not listed; RemoveActor uses that
// answer to release the slot itself.
bool CLevel::RemoveCamera(CCamera* camera)
{
    if (!camera)
        return false;
    auto it = std::find(m_Cameras.begin(), m_Cameras.end(), camera);
    if (it == m_Cameras.end())
        return false;
    m_Cameras.erase(it);
    COrderedRender::RemoveView(camera->m_ViewIndex);
    camera->m_ViewIndex = -1;
    return true;
}

// A null camera leaves the level with no cameras, as AddCamera ignores it.
void CLevel::SetCamera(CCamera* camera)
{
    // The cameras dropped keep their views: one listed again (the picture in
    // picture puts the others back behind itself) draws in its own slot.
    m_Cameras.clear();
    AddCamera(camera);
}

CMicrophone* CLevel::Microphone(int i) const
{
    return i >= 0 && i < MicrophoneCount() ? m_Microphones[(size_t)i] : nullptr;
}

// Null and repeated microphones are ignored, so SetMicrophone(nullptr) simply empties the list.
void CLevel::AddMicrophone(CMicrophone* microphone)
{
    if (microphone && std::find(m_Microphones.begin(), m_Microphones.end(), microphone) == m_Microphones.end())
        m_Microphones.push_back(microphone);
}

void CLevel::SetMicrophone(CMicrophone* microphone)
{
    m_Microphones.clear();
    AddMicrophone(microphone);
}
