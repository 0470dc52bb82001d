// What a running level offers its actors, the link events and the game:
// damage in a radius, rumble, cause broadcasts, players, the deity, focus,
// run-time names, sounds and the state setters.
#include "actors/ActorTypeInfo.h"
#include "actors/DamageInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/behaviours/ActorSounds.h"
#include "actors/engine/Deity.h"
#include "actors/engine/ScreenFlash.h"
#include "actors/engine/ScreenShake.h"
#include "actors/engine/TimedDebugMessage.h"
#include "audio/Sounds.h"
#include "base/x_strfuncs.h"
#include "debug/DebugSettings.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/GameSettings.h"
#include "game/Histories.h"
#include "game/level/Level.h"
#include "particles/Particle.h"

#include <algorithm>

namespace
{
enum
{
    TYPE_PLAYER           = 0x8,
    KIND_MOVES_TO_STANDBY = 0x200,
};

// An actor without health counts as dead.
bool IsDeadActor(const CActor& a)
{
    const CActorHealth* h = CActorHealth::Find(a);
    return !h || CActorHealth::Health(a) <= 0.0f;
}

bool Damageable(const CActor& a) { return !(a.m_PublicSettings & CActor::PUBLIC_NOT_DAMAGEABLE); }

// A mask of 0 lets any type through; otherwise one shared bit is enough, so mask 0x6 takes an
// actor whose flags are 0x2 and refuses one with 0x8.
bool MatchesMask(const CActor& a, int typeMask) { return typeMask == 0 || (a.m_TypeFlags & (u32)typeMask) != 0; }

// The tests every damage form shares: the excluded actor, not damageable,
// the type mask.
bool MayDamage(const CActor& a, int typeMask, const CActor* excluded)
{
    return &a != excluded && Damageable(a) && MatchesMask(a, typeMask);
}

// The self/others choice of the actor forms.
bool ChosenBySource(const CActor& a, const CActor* source, int damageOthers, int damageSelf)
{
    // The source is told apart by address alone. With a null source, which DamageActors allows, no
    // actor matches it and damageOthers decides for all.
    return &a == source ? damageSelf != 0 : damageOthers != 0;
}

bool NamesMatch(const CActor& a, const char* name) { return x_stricmp(a.m_RunTimeName.c_str(), name) == 0; }

bool IsSet(const char* name) { return name && *name; }

// The controller a player rumbles: its joystick behaviour's, when bound to
// one controller.
int PlayerController(const CActor& player)
{
    // A player without a joystick behaviour, or with another usage, gives NO_CONTROLLER;
    // ActivateRumble passes over values from that one up, so real controller numbers must stay
    // below it.
    const CActorJoystick* j = CActorJoystick::FindJoystick(player);
    if (!j || j->m_Usage != CActorJoystick::USAGE_ONE)
        return CLevel::NO_CONTROLLER;
    return (int)j->m_Joystick;
}

bool RumbleSuppressed() { return DebugSettings::SubsystemControl.m_SuppressRumbles; }

template <class F> void ForEachActorSounds(const CLevel& level, F f)
{
    // Visits children as well as top actors. The iterator steps on from the current actor after f
    // returns, so f must not remove that actor.
    for (CLevel::CDeepIterator it(level); it.Actor(); ++it)
    {
        CActor* a = it.Actor();
        if (!(a->m_PrivateFlags & CActor::PRIVATE_HAS_SOUNDS))
            continue;
        if (CActorBehaviour* s = a->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id))
            f(*a, *static_cast<CActorSounds*>(s));
    }
}
} // namespace

// ---- Iteration ------------------------------------------------------------------

CLevel::CDeepIterator& CLevel::CDeepIterator::operator++()
{
    // Depth first, parent before children: with A holding B and C, and D beside A, the order is A,
    // B, C, D. No stack is kept, so the current actor has to stay linked in the tree until the
    // step is made.
    CActor* a = m_pActor;
    if (!a)
        return *this;
    if (CActor* child = a->m_Children.first())
    {
        m_pActor = child;
        return *this;
    }
    // Without children, the walk looks for a sibling here, then beside each ancestor in turn.
    // After C it finds none, climbs to A and takes D; when no ancestor has a sibling it ends with
    // null.
    for (; a; a = a->Parent())
        if (CActor* next = CTopActors::next(a))
        {
            m_pActor = next;
            return *this;
        }
    m_pActor = nullptr;
    return *this;
}

bool CLevel::CIteratorByRunTimeName::AtEnd() const
{
    return !m_pLevel || m_Index < 0 || (size_t)m_Index >= m_pLevel->m_RunTimeNamed.size();
}

CLevel::CIteratorByRunTimeName CLevel::CIteratorByRunTimeName::Next(const char* name) const
{
    // The place is an index, not a vector iterator, so it survives the list growing. An unset name
    // steps to the very next entry; a set one skips on to the next match or to the end.
    CIteratorByRunTimeName it = *this;
    ++it.m_Index;
    if (IsSet(name))
        while (!it.AtEnd() && !NamesMatch(*it.Actor(), name))
            ++it.m_Index;
    return it;
}

CLevel::CIteratorByRunTimeName CLevel::IteratorByRunTimeName(const char* name) const
{
    CIteratorByRunTimeName it;
    it.m_pLevel = this;
    if (IsSet(name))
        while (!it.AtEnd() && !NamesMatch(*it.Actor(), name))
            ++it.m_Index;
    return it;
}

// ---- Damage ---------------------------------------------------------------------

// Linear in the squared distance: 10 at the centre and 0 at radius 4 gives
// 7.5 at distance 2.
float CLevel::DamageAt(float centreDamage, float edgeDamage, float d2, float r2)
{
    // A zero radius would divide by zero below. Callers have already checked d2 against r2; a
    // larger d2 would carry the line on past the edge value.
    if (edgeDamage == centreDamage || r2 <= 0.0f)
        return centreDamage;
    return centreDamage + (edgeDamage - centreDamage) * d2 / r2;
}

bool CLevel::DamageActorsWithinRadiusOfActor(const CActor* source, float radius, float centreDamage, float edgeDamage,
                                             int typeMask, int damageOthers, int damageSelf, signed char hotPoint,
                                             int kind, const CActor* excluded)
{
    if (!source)
        return false;
    vector3               centre = source->m_Position;
    const CActorTypeInfo* type   = source->ActorTypeInfo();
    // An index the source's type does not have centres on the source.
    if (hotPoint >= 0 && type && type->m_pHotPoints && hotPoint < type->m_pHotPoints->Count())
    {
        matrix4 m;
        m.Identity();
        m.SetTranslation(source->m_Position);
        source->GetHotPoint(hotPoint, m);
        centre = m.GetTranslation();
    }
    const float r2      = radius * radius;
    bool        damaged = false;
    for (CActor* a = m_TopActors.first(); a;)
    {
        // The damage may end or remove the actor: its sibling is taken first.
        CActor* next = CTopActors::next(a);
        if (!a->IsHidden() && MayDamage(*a, typeMask, excluded) && ChosenBySource(*a, source, damageOthers, damageSelf))
        {
            // Measured to the actor's position, not its extent. The source is measured the same
            // way, so with a hot point it may be out of its own reach.
            const float d2 = (a->m_Position - centre).LengthSquared();
            if (d2 <= r2)
            {
                CDamageInfo info(DamageAt(centreDamage, edgeDamage, d2, r2), kind, const_cast<CActor*>(source),
                                 nullptr);
                a->HandleDamage(info, 1);
                damaged = true;
            }
        }
        a = next;
    }
    return damaged;
}

bool CLevel::DamageActorsWithinRadiusOfParticle(const CParticle* particle, float radius, float centreDamage,
                                                float edgeDamage, int typeMask, int, int, int kind,
                                                const CActor* excluded)
{
    if (!particle)
        return false;
    const vector3 centre  = particle->m_Position;
    // The actor the particle came from is named as the source of the damage but is not set apart:
    // unless it is the excluded one, it is tested and hit like the others.
    CActor*       source  = particle->GetActorFromRoot();
    const float   r2      = radius * radius;
    bool          damaged = false;
    for (CActor* a = m_TopActors.first(); a;)
    {
        CActor* next = CTopActors::next(a);
        if (!a->IsHidden() && MayDamage(*a, typeMask, excluded))
        {
            const float d2 = (a->m_Position - centre).LengthSquared();
            if (d2 <= r2)
            {
                CDamageInfo info(DamageAt(centreDamage, edgeDamage, d2, r2), kind, source,
                                 const_cast<CParticle*>(particle));
                a->HandleDamage(info, 1);
                damaged = true;
            }
        }
        a = next;
    }
    return damaged;
}

// No distance and no hidden test: every top actor that passes the others.
bool CLevel::DamageActors(const CActor* source, float damage, int typeMask, int damageOthers, int damageSelf, int kind,
                          const CActor* excluded)
{
    bool damaged = false;
    for (CActor* a = m_TopActors.first(); a;)
    {
        CActor* next = CTopActors::next(a);
        if (MayDamage(*a, typeMask, excluded) && ChosenBySource(*a, source, damageOthers, damageSelf))
        {
            CDamageInfo info(damage, kind, const_cast<CActor*>(source), nullptr);
            a->HandleDamage(info, 1);
            damaged = true;
        }
        a = next;
    }
    return damaged;
}

// ---- Screen shake and flash ---------------------------------------------------------

void CLevel::ActivateScreenShake(float duration, unsigned int type, unsigned int directions, float centreMagnitude,
                                 float edgeMagnitude, float radius, const vector3& position, float frequency,
                                 float fadeIn, float fadeOut, unsigned int lookAtOnly)
{
    CScreenShake* shake = new CScreenShake(duration, type, directions, centreMagnitude, edgeMagnitude, radius,
                                           frequency, fadeIn, fadeOut, lookAtOnly);
    shake->SetPosition(position);
    SpawnActor(shake, nullptr);
}

CScreenFlash* CLevel::ActivateScreenFlash(float red, float green, float blue, float alpha, float hold, float fadeIn,
                                          float fadeOut, float radius, const vector3& position, const CCamera* camera)
{
    CScreenFlash* flash = new CScreenFlash(red, green, blue, alpha, hold, fadeIn, fadeOut, radius, camera);
    flash->SetPosition(position);
    SpawnActor(flash, nullptr);
    return flash;
}

// ---- Rumble ---------------------------------------------------------------------

float CLevel::RumbleFactor(float radius, float edgeFactor, float d2)
{
    // A radius of 0 means no limit: full strength at any distance. It must be tested first, as r2
    // is the divisor below.
    if (radius == 0.0f)
        return 1.0f;
    const float r2 = radius * radius;
    if (d2 > r2)
        return 0.0f;
    // Tested after the range, so that an edge factor of 1 gives even strength inside the radius
    // and still nothing outside.
    if (edgeFactor == 1.0f)
        return 1.0f;
    // Linear in the squared distance, from 1 at the centre to edgeFactor at the radius: with
    // radius 4 and edge factor 0.5, distance 2 gives 0.5 + 0.5 * 12 / 16 = 0.875.
    return edgeFactor + (1.0f - edgeFactor) * (r2 - d2) / r2;
}

void CLevel::ActivateRumble(float strength, float duration, float radius, float edgeFactor, const vector3& position)
{
    if (RumbleSuppressed())
        return;
    for (CActor* player : m_Players)
    {
        const int controller = PlayerController(*player);
        if (controller >= NO_CONTROLLER)
            continue;
        const float factor = RumbleFactor(radius, edgeFactor, (player->m_Position - position).LengthSquared());
        if (factor != 0.0f)
            ActivateRumble(strength * factor, duration, (CPlatformJoystick::Number)controller);
    }
}

void CLevel::ActivateRumble(float strength, float duration, float radius, float edgeFactor, CActor* actor)
{
    if (actor && !RumbleSuppressed())
        ActivateRumble(strength, duration, radius, edgeFactor, actor->m_Position);
}

void CLevel::ActivateRumble(float strength, float duration, CPlatformJoystick::Number controller)
{
    const CGameControllers* c = g_Game ? g_Game->m_pControllers : nullptr;
    // Bit n of the mask silences controller n: a mask of 0x2 stops controller 1 and leaves
    // controller 0 alone.
    if (!c || (c->m_rumbleDisabledMask & (1u << (unsigned)controller)))
        return;
    CInputManager::RumblePlay(controller, CPlatformJoystick::RUMBLE_0,
                              strength * c->m_rumbleIntensity * c->m_rumbleFade, duration);
}

// ---- Causes ---------------------------------------------------------------------

// The iterator moves on after the call, so an actor added under the current
// one during it hears the cause too.
void CLevel::TriggerLinks(short cause, CActor* other, const void* details)
{
    for (CDeepIterator it(*this); it.Actor(); ++it)
        it.Actor()->HandleCause(cause, other, details);
    // Actors that the fragments hold outside the top list hear it as well.
    auto raise = [&](CActor* a) { a->HandleCause(cause, other, details); };
    // Sizes are read anew on each pass, and entries are reached by index, because a handler may
    // add fragments or owned actors while the cause is going round.
    for (size_t f = 0; f < m_Fragments.m_Fragments.size(); ++f)
        if (CLevelFragment* fragment = m_Fragments.m_Fragments[f])
            for (size_t i = 0; i < fragment->m_Owned.size(); ++i)
                CLevelWalkDeep(fragment->m_Owned[i], raise);
}

void CLevel::TriggerHistoryEvents(const void* details) { TriggerLinks(CAUSE_HISTORY_ITEM, nullptr, details); }

void CLevel::TriggerAllHistoryEvents()
{
    const CHistories* histories = g_Game ? g_Game->m_pHistories : nullptr;
    if (!histories)
        return;
    // Both numbers count from 1, with the history in the upper 16 bits and the item in the lower:
    // item 3 of history 2 is sent as 0x20003. A null history is passed over but keeps its number,
    // so the ones after it do not shift.
    for (size_t h = 1; h <= histories->m_List.size(); ++h)
    {
        const CHistory* history = histories->m_List[h - 1];
        if (!history)
            continue;
        for (int j = 1; j <= history->Count(); ++j)
        {
            const u32 details[3] = {(u32)(h << 16 | (u32)j), (u32)history->Item(j).m_Value, 1};
            TriggerHistoryEvents(details);
        }
    }
}

// ---- Players, deity, focus --------------------------------------------------------

vector3 CLevel::AveragePlayerPosition(bool includeDead) const
{
    vector3 sum(0.0f, 0.0f, 0.0f);
    int     n = 0;
    for (const CActor* p : m_Players)
        if (includeDead || !IsDeadActor(*p))
        {
            sum += p->m_Position;
            ++n;
        }
    // With nobody counted the result is the origin, which a caller cannot tell from a true average
    // there. Players at x 2 and 6 give 4.
    return n ? sum * (1.0f / (float)n) : sum;
}

void CLevel::SetDeity(CDeity* deity)
{
    // The warning does not refuse the newcomer, which replaces the old deity. Passing null clears
    // the deity without a warning.
    if (deity && m_pDeity && g_Game)
        g_Game->LogWarning("There is more than one deity.");
    m_pDeity = deity;
}

void CLevel::SetFocus(int slot, CActor* actor, int notify)
{
    if (slot < 0 || slot >= FOCUS_SLOTS)
        return;
    // Both slots change before a cause goes out, so a handler that asks for the focus sees the new
    // state. Setting the actor that already has the focus makes it its own predecessor: with
    // notify it hears lost, then got.
    m_PreviousFocus[slot] = m_Focus[slot].get();
    m_Focus[slot]         = actor;
    if (!notify)
        return;
    static const int lost = 0, got = 1;
    if (CActor* previous = m_PreviousFocus[slot].get())
        previous->HandleCause(CAUSE_FOCUS, nullptr, &lost);
    // The first call may have moved the focus on.
    if (actor && m_Focus[slot].get() == actor)
        actor->HandleCause(CAUSE_FOCUS, nullptr, &got);
}

CActor* CLevel::FocusActor(int slot) const { return slot >= 0 && slot < FOCUS_SLOTS ? m_Focus[slot].get() : nullptr; }

CActor* CLevel::PreviousFocusActor(int slot) const
{
    return slot >= 0 && slot < FOCUS_SLOTS ? m_PreviousFocus[slot].get() : nullptr;
}

// ---- Run-time names ---------------------------------------------------------------

CActor* CLevel::FindActor(const char* runTimeName) const
{
    if (!runTimeName)
        return nullptr;
    // The match nearest the front wins. An actor with an empty name is never returned, whereas
    // IteratorByRunTimeName takes an empty name as no filter.
    for (CActor* a : m_RunTimeNamed)
        if (!a->m_RunTimeName.empty() && NamesMatch(*a, runTimeName))
            return a;
    return nullptr;
}

void CLevel::AddActorToRunTimeNameList(CActor& actor)
{
    if (m_RunTimeNamed.empty())
        m_RunTimeNamed.reserve(RUN_TIME_NAMES_RESERVED);
    // A full vector is about to move to larger storage. This is only a notice: the actor is added
    // all the same.
    if (m_RunTimeNamed.size() == m_RunTimeNamed.capacity() && g_Game)
        g_Game->LogWarning("This level has many actors with run-time names.");
    m_RunTimeNamed.push_back(&actor);
}

void CLevel::RemoveActorFromRunTimeNameList(CActor& actor)
{
    auto it = std::find(m_RunTimeNamed.begin(), m_RunTimeNamed.end(), &actor);
    // Only the first entry for the actor goes, and an actor that is not listed is ignored. The
    // others keep their order, on which FindActor's choice among equal names depends.
    if (it != m_RunTimeNamed.end())
        m_RunTimeNamed.erase(it);
}

// ---- Sounds -----------------------------------------------------------------------

void CLevel::SuppressSounds(bool suppress)
{
    if (m_pSounds)
    {
        if (suppress)
            m_pSounds->SuppressSound(CSounds::SUPPRESS_ALL);
        else
            m_pSounds->UnSuppressSound();
    }
    ForEachActorSounds(*this,
                       [suppress](CActor&, CActorSounds& s)
                       {
                           if (suppress)
                               s.m_Sounds.SuppressSound(CSounds::SUPPRESS_ALL);
                           else
                               s.m_Sounds.UnSuppressSound();
                       });
}

void CLevel::StopAndFreeAllSounds()
{
    if (m_pSounds)
        m_pSounds->StopAndFreeAllSounds();
    // DeleteSounds is called on the owners only after the walk, so that no actor's behaviours are
    // taken away under the iterator.
    std::vector<CActor*> owners;
    ForEachActorSounds(*this,
                       [&owners](CActor& a, CActorSounds& s)
                       {
                           s.m_Sounds.StopAndFreeAllSounds();
                           owners.push_back(&a);
                       });
    for (CActor* a : owners)
        CActorSounds::DeleteSounds(*a);
}

// ---- State ------------------------------------------------------------------------

void CLevel::SetDead(bool on)
{
    // Death is one way: false is ignored, and a level already dead does not send the cause again.
    if (!on || m_Dead)
        return;
    if ((m_Properties.m_LevelKind & KIND_MOVES_TO_STANDBY) && g_Game)
    {
        g_Game->MoveLevelToStandby(this);
        // A level sent to standby leaves here before this method marks it dead, sends the killed
        // cause or touches its linked levels.
        return;
    }
    // Set before the cause and the linked levels, because both can lead back here. If A and B link
    // to each other, A kills B, B calls A, and A returns at the first test.
    m_Dead                  = true;
    static const u32 killed = LEVEL_CAUSE_KILLED;
    TriggerLinks(CAUSE_LEVEL, nullptr, &killed);
    if (!g_Game)
        return;
    // A copy, since killing the other levels may change this level's list during the loop.
    const std::vector<u32> linked = m_LinkedLevelIds;
    for (u32 id : linked)
        if (CLevel* level = g_Game->FindLevel(id))
            level->SetDead(true);
}

bool CLevel::WasJustLoaded()
{
    // Asking uses the answer up: the first call after loading gets true, and a second caller gets
    // false.
    if (m_WasJustLoadedReported || !IsLoadedOrEmpty())
        return false;
    m_WasJustLoadedReported = true;
    return true;
}

bool CLevel::ResourcesHaveBeenLoaded() const
{
    const bool wait = g_Game && g_Game->m_pSettings && g_Game->m_pSettings->m_ThreadedLevelLoading;
    return !wait || m_LoadState == LEVEL_LOADED;
}

void CLevel::RemoveFromRenderList(CActor& actor)
{
    if (!actor.m_RenderListIndex)
        return;
    // The entry is nulled, not erased, because other actors hold indexes into this list; rendering
    // skips null entries. Index 0 means not listed, and the null that RenderActorsAndProps pushes
    // first keeps it free.
    if (actor.m_RenderListIndex < m_RenderedLastFrame.size())
        m_RenderedLastFrame[actor.m_RenderListIndex] = nullptr;
    actor.m_RenderListIndex = 0;
}

void CLevel::DisplayDebugMessage(const char* text, float seconds)
{
    if (text)
        CTimedDebugMessage::Spawn(this, text, seconds);
}
