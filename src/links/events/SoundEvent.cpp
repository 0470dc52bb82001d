/*
 * Carries out one parsed sound event as calls on a sound list. ParseProperty fills the settings.
 * The two Apply overloads, for actors and for particles, run at most one group action (suppress,
 * release or clear), then pick a list by m_List and pass it to a variant function. When Loads()
 * holds, the variant loads the sound and sets its position, offset and material, and it returns
 * before DoApply if a contact it needs is absent. DoApply then stops, pauses, resumes or removes,
 * changes volume, pan and pitch, and plays, in that order. File-scope variables written at the
 * start of Apply carry the owner's and microphone's positions to the profile trace.
 */
#include "links/events/SoundEvent.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorSounds.h"
#include "audio/SoundManager.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "collision/Collision.h"
#include "collision/physics/GroundInfo.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "particles/Particle.h"

#include <cstdarg>
#include <cstddef>

// Raised by the constructor and lowered by the destructor.
CLinkCount CLinkEventToPlaySound::m_TotalSoundEvents = {0, 0};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToPlaySound::m_MemberProperties[] = {
           {"F", CProperty::TYPE_INT, int(offsetof(CLinkEventToPlaySound, m_Placement)), nullptr},
           {"A", CProperty::TYPE_INT, int(offsetof(CLinkEventToPlaySound, m_Actions)), nullptr},
           {"SC", CProperty::TYPE_INT, int(offsetof(CLinkEventToPlaySound, m_Channel)), nullptr},
           {"LG", CProperty::TYPE_INT, int(offsetof(CLinkEventToPlaySound, m_List)), nullptr},
           {"VT", CProperty::TYPE_INT, int(offsetof(CLinkEventToPlaySound, m_VolumeType)), nullptr},
           {"PiT", CProperty::TYPE_INT, int(offsetof(CLinkEventToPlaySound, m_PitchType)), nullptr},
           {"PaT", CProperty::TYPE_INT, int(offsetof(CLinkEventToPlaySound, m_PanType)), nullptr},
           {"HPN", CProperty::TYPE_STRING, int(offsetof(CLinkEventToPlaySound, m_HotPointName)), nullptr},
           {"DV", CProperty::TYPE_INT, int(offsetof(CLinkEventToPlaySound, m_Distance)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// For the profile trace: where the last sound's owner was, and the
// microphone of its level.
vector3 g_vSoundLinkTargetWorldPosition(0.0f, 0.0f, 0.0f);
// Must be tested before the microphone position below is read: when there is no microphone the
// vector keeps its previous value.
bool    g_bSoundLinkTargetLevelsMicrophoneWorldPositionValid = false;
vector3 g_vSoundLinkTargetLevelsMicrophoneWorldPosition(0.0f, 0.0f, 0.0f);

// Called by both Apply overloads before their early exits, so the positions are refreshed even for
// an event that goes on to do nothing. A null level counts as having no microphone.
void RememberOwner(const vector3& position, const CLevel* level)
{
    g_vSoundLinkTargetWorldPosition = position;
    const CActor* microphone        = level ? reinterpret_cast<const CActor*>(level->Microphone(0)) : nullptr;
    g_bSoundLinkTargetLevelsMicrophoneWorldPositionValid = microphone != nullptr;
    if (microphone)
        g_vSoundLinkTargetLevelsMicrophoneWorldPosition = microphone->ObjectToWorld().GetTranslation();
}

bool SoundIsOff() { return DebugSettings::SubsystemControl.m_SuppressSound; }

// Returns null for an actor without a sounds behaviour; the flag test avoids the lookup in that
// case. The list is a member of the behaviour, so the pointer is good only while that behaviour
// exists.
CSounds* ActorSounds(const CActor& actor)
{
    if (!(actor.m_PrivateFlags & CActor::PRIVATE_HAS_SOUNDS))
        return nullptr;
    auto* b = static_cast<CActorSounds*>(actor.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id));
    return b ? &b->m_Sounds : nullptr;
}

// Clears the list of each actor the level walks, then the level's own list. The game-wide list and
// the lists particles carry are not visited.
void StopAndFreeLevelSounds(CLevel& level)
{
    level.ForEachActor(
        [](CActor* a)
        {
            if (CSounds* s = ActorSounds(*a))
                s->StopAndFreeAllSounds();
        });
    if (level.m_pSounds)
        level.m_pSounds->StopAndFreeAllSounds();
}

// Null when no game is running, so callers test the result.
CSoundManager* Manager() { return LinkGame() ? LinkGame()->m_pSoundManager : nullptr; }

// The number of significant bits: 0 for none.
int SignificantBits(u32 v)
{
    // Shifts right until nothing is left: 0x8 takes four shifts and gives 4.
    int n = 0;
    for (; v; v >>= 1)
        n++;
    return n;
}

// Appends to a bounded line, cutting what does not fit.
void Append(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Append(char* buffer, int size, const char* format, ...)
{
    // The end is found afresh on each call, so the buffer must hold a terminated string before the
    // first one.
    const int used = int(x_strlen(buffer));
    // One byte is kept for the terminator: with a size of 1024, a line of 1023 characters takes no
    // more text.
    if (used >= size - 1)
        return;
    va_list args;
    va_start(args, format);
    x_vsnprintf(buffer + used, size - used, format, args);
    va_end(args);
}
} // namespace

CLinkEventToPlaySound::CLinkEventToPlaySound() { m_TotalSoundEvents.Raise(); }

CLinkEventToPlaySound::~CLinkEventToPlaySound() { m_TotalSoundEvents.Lower(); }

bool CLinkEventToPlaySound::ParseProperty(CTextFileParser& p)
{
    // The table is tried first; a key it accepts is already stored in its member here.
    if (p.GetProperty(this, m_MemberProperties))
    {
        // Zero asks for the game's default distance, or stays 0 without a game. A negative number
        // is the way to ask for a distance of zero: -5 becomes 0, while 30 stays 30. An event
        // without the key keeps the member's initial 30.
        if (p == "DV")
            m_Distance = m_Distance == 0 ? (LinkGame() ? LinkGame()->DefaultSoundUpdateDistance() : 0)
                                         : (m_Distance < 0 ? 0 : m_Distance);
        return true;
    }
    if (LinkKeywords::GetFloat(p, "FI", m_FadeIn) || LinkKeywords::GetFloat(p, "VV", m_Volume) ||
        LinkKeywords::GetFloat(p, "PiP", m_Pitch) || LinkKeywords::GetFloat(p, "PaP", m_Pan) ||
        LinkKeywords::GetFloat(p, "OX", m_Offset.x) || LinkKeywords::GetFloat(p, "OY", m_Offset.y) ||
        LinkKeywords::GetFloat(p, "OZ", m_Offset.z))
        return true;
    // A written 0 is stored as -1, the member's initial value, so "FO" of 0 and no "FO" at all
    // reach StopSound and RemoveSound alike.
    if (LinkKeywords::GetFloat(p, "FO", m_FadeOut))
    {
        if (m_FadeOut == 0.0f)
            m_FadeOut = -1.0f;
        return true;
    }
    if (p == "Snd")
    {
        // A text that does not read leaves no sound rather than half of one.
        x_std::string text;
        // Parsed into a local first, so m_Sound is replaced only by a complete result.
        CSoundInfo    parsed;
        if (p.Get(&text) && parsed.Parse(text.c_str()))
        {
            m_Sound = parsed;
            return true;
        }
        // A failed text also discards a sound read by an earlier "Snd". Returning here keeps the
        // key from going on to the base class.
        m_Sound = CSoundInfo();
        return false;
    }
    // Keys not known here belong to the base event, whose answer is returned.
    return CLinkEvent::ParseProperty(p);
}

// ---- One operation, by channel or by reference ---------------------------------------------

void CLinkEventToPlaySound::Place(CSounds& s, const vector3& p) const
{
    // A channel of 0 selects the overload taking the sound reference, any other value the one
    // taking a channel. The four helpers below and DoApply choose in the same way.
    m_Channel ? s.SetPosition(m_Channel, p) : s.SetPosition(m_Sound, p);
}

void CLinkEventToPlaySound::Offset(CSounds& s, const vector3& o) const
{
    m_Channel ? s.SetOffset(m_Channel, o) : s.SetOffset(m_Sound, o);
}

void CLinkEventToPlaySound::Material(CSounds& s, unsigned int material) const
{
    m_Channel ? s.SetMaterialType(m_Channel, material) : s.SetMaterialType(m_Sound, material);
}

void CLinkEventToPlaySound::Distance(CSounds& s) const
{
    // Reduces the flag to 1 or 0; the masked value itself would be 8.
    const int looping = (m_Placement & LOOPING) ? 1 : 0;
    m_Channel ? s.SetSoundDistance(m_Channel, m_Distance, looping) : s.SetSoundDistance(m_Sound, m_Distance, looping);
}

void CLinkEventToPlaySound::Moving(CSounds& s) const
{
    const int moving = (m_Placement & MOVING) ? 1 : 0;
    m_Channel ? s.SetMovingSound(m_Channel, moving) : s.SetMovingSound(m_Sound, moving);
}

// ---- Actor links ----------------------------------------------------------------------------

void CLinkEventToPlaySound::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    // May be null. The local list still works without a level, but the two shared lists are then
    // skipped.
    CLevel* level = target->m_pLevel;
    RememberOwner(target->ObjectToWorld().GetTranslation(), level);
    if (SoundIsOff() || m_Actions == 0)
        return;
    // May be null: suppressing or releasing an actor that has no sounds does nothing and does not
    // give it a list.
    CSounds* own = ActorSounds(*target);
    // The chain runs one group action at most, the first that matches. Actions of 0x500, for
    // example, hold both SUPPRESS_ACTOR and SUPPRESS_LEVEL, and only the actor is suppressed.
    // Whichever branch runs, the list handling below still follows.
    if (m_Actions & SUPPRESS_ACTOR)
    {
        if (own)
            own->SuppressSound(CSounds::SUPPRESS_ALL);
    }
    else if (m_Actions & UNSUPPRESS_ACTOR)
    {
        if (own)
            own->UnSuppressSound();
    }
    else if (m_Actions & SUPPRESS_LEVEL)
    {
        // An actor link goes through the game's sound manager here, whereas the particle overload
        // asks the particle's level.
        if (CSoundManager* m = Manager())
            m->PauseAll();
    }
    else if (m_Actions & UNSUPPRESS_LEVEL)
    {
        if (CSoundManager* m = Manager())
            m->ResumeAll();
    }
    else if ((m_Actions & REMOVE_LEVEL_SOUNDS) && level)
        StopAndFreeLevelSounds(*level);

    // A value outside the three lists does nothing further.
    switch (m_List)
    {
    case LOCAL:
        LocalVariant(*target, level);
        break;
    case GLOBAL:
    case UNIVERSAL:
        // SharedVariant takes the level by reference, so it must exist. The list may be null,
        // which SharedVariant and DoApply both allow for.
        if (level)
        {
            CSoundManager* manager = Manager();
            SharedVariant(m_List == GLOBAL ? level->m_pSounds : (manager ? manager->m_pSounds : nullptr), *level,
                          target, target->ObjectToWorld().GetTranslation());
        }
        break;
    default:
        break;
    }
}

// Works on the target's own list. Loading may create that list; without loading, an existing one
// is used as it stands, so a stop or volume event does not add sounds to an actor that has none.
void CLinkEventToPlaySound::LocalVariant(CActor& target, CLevel* level) const
{
    CSounds* own = ActorSounds(target);
    if (Loads() && !SoundIsOff())
    {
        // Gives the actor its sounds behaviour if needed, so own, fetched above and possibly null,
        // has to be taken again from the result.
        CActorSounds* behaviour = CActorSounds::AddSounds(target);
        behaviour->LoadSound(m_Sound, m_Channel);
        // A refusal by the actor ends the whole event: the sound stays loaded, but DoApply is not
        // reached, so volume, pan and pitch changes are dropped too.
        if (!target.ShouldPlaySound(m_Sound.m_SoundId))
            return;
        own = &behaviour->m_Sounds;
        Place(*own, target.ObjectToWorld().GetTranslation());
        Distance(*own);
        Moving(*own);
        const CCollision* collision = level ? level->m_pCurrentCollision : nullptr;
        if (m_Placement & AT_COLLISION)
        {
            // Without a collision being handled the event ends here, including any stop or volume
            // change it also carries.
            if (!collision)
                return;
            // The offset is relative to the target: a contact at (12, 0, 5) on a target at (10, 0,
            // 5) gives (2, 0, 0).
            Offset(*own, collision->m_Contact.m_Point - target.m_Position);
        }
        if (m_Placement & COLLISION_MATERIAL)
        {
            if (!collision)
                return;
            Material(*own, collision->m_MaterialType);
        }
        // Comes after the collision cases, so with both flags set the ground's material and offset
        // replace the collision's.
        if (m_Placement & AT_GROUND)
        {
            unsigned int surface = 0;
            vector3      offset(0.0f, 0.0f, 0.0f);
            if (!target.GetInformationAboutSoundToBePlayed(surface, offset, m_Sound))
                return;
            Material(*own, surface);
            Offset(*own, offset);
        }
    }
    // Outside the loading block, so a hot point or fixed offset also reaches a sound loaded
    // earlier. The name takes precedence over m_Offset, and m_Offset is left out when the
    // collision or ground flag is set, since it would overwrite the offset set above.
    if (!m_HotPointName.empty())
    {
        const CActorTypeInfo* type  = target.ActorTypeInfo();
        const int             index = type ? type->FindHotPointIndex(m_HotPointName.c_str()) : -1;
        // A name that is not found is only logged; the event continues with the position set so
        // far.
        if (index == -1)
            GameServices::LogWarning("Sound hotpoint '%s' on %s not found!", m_HotPointName.c_str(), target.IdText());
        else
        {
            matrix4 m;
            target.GetHotPoint(s8(index), m);
            const vector3 at = m.GetTranslation();
            if (own)
            {
                // Replaces the target's position set while loading. The index is handed over as
                // well as the present point, so the list knows which hot point the sound belongs
                // to.
                Place(*own, at);
                m_Channel ? own->SetHotPoint(m_Channel, s8(index)) : own->SetHotPoint(m_Sound, s8(index));
            }
            else
                GameServices::LogWarning("Sound on hot point index '%d' (?) but actor '%s' does not have sounds "
                                         "pointer. offset(%5.3f, %5.3f, %5.3f)",
                                         index, target.IdText(), double(at.x), double(at.y), double(at.z));
        }
    }
    else if (own && !(m_Placement & (AT_COLLISION | AT_GROUND)))
        Offset(*own, m_Offset);
    // own may still be null here, which DoApply accepts. Passing the target lets it be told about
    // the played sound and lets the trace ask it about the ground.
    DoApply(own, level, &target);
}

// The level's or the game's list, for an actor link.
void CLinkEventToPlaySound::SharedVariant(CSounds* list, CLevel& level, CActor* target, const vector3& owner) const
{
    if (Loads() && !SoundIsOff() && list)
    {
        list->LoadSound(m_Sound, m_Channel, 1);
        // The actor is asked after loading, so a refusal leaves the sound in the shared list,
        // unplayed.
        if (target && !target->ShouldPlaySound(m_Sound.m_SoundId))
            return;
        // Shared lists use neither the hot point nor m_Offset; the sound starts at the owner and
        // moves from there only by a contact offset.
        Place(*list, owner);
        Distance(*list);
        Moving(*list);
        const CCollision* collision = level.m_pCurrentCollision;
        // With a null target this flag is ignored, while the material flag below still applies and
        // still needs a collision.
        if ((m_Placement & AT_COLLISION) && target)
        {
            if (!collision)
                return;
            Offset(*list, collision->m_Contact.m_Point - target->m_Position);
        }
        if (m_Placement & COLLISION_MATERIAL)
        {
            if (!collision)
                return;
            Material(*list, collision->m_MaterialType);
        }
        // The ground tracker's contact; without a tracker nothing is set and
        // the event goes on.
        const CGroundInfo* ground =
            (target && (m_Placement & AT_GROUND) && (target->m_StateFlags & CActor::STATE_HAS_GROUND_INFO))
                ? CGroundInfo::Find(*target)
                : nullptr;
        if (ground)
        {
            // A tracker that reports no ground ends the event, unlike an actor with no tracker at
            // all, for which it goes on.
            if (!ground->m_HasGround)
                return;
            Material(*list, ground->m_GroundMaterial);
            Offset(*list, ground->m_GroundPoint - target->m_Position);
        }
    }
    // The null actor means that a sound on a shared list is not reported through HandlePlayedSound
    // and its trace has no ground part.
    DoApply(list, &level, nullptr);
}

// ---- Particle links -------------------------------------------------------------------------

void CLinkEventToPlaySound::Apply(CParticle* p) const
{
    if (p)
        RememberOwner(p->m_Position, p->Level());
    if (!p || m_Actions == 0 || SoundIsOff())
        return;
    CLevel* level = p->Level();
    // The same order of precedence as for actors: one group action at most.
    if (m_Actions & SUPPRESS_ACTOR)
    {
        if (p->m_pSounds)
            p->m_pSounds->SuppressSound(CSounds::SUPPRESS_ALL);
    }
    else if (m_Actions & UNSUPPRESS_ACTOR)
    {
        if (p->m_pSounds)
            p->m_pSounds->UnSuppressSound();
    }
    else if (m_Actions & SUPPRESS_LEVEL)
    {
        if (level)
            level->SuppressSounds(true);
    }
    else if (m_Actions & UNSUPPRESS_LEVEL)
    {
        if (level)
            level->SuppressSounds(false);
    }
    else if ((m_Actions & REMOVE_LEVEL_SOUNDS) && level)
        StopAndFreeLevelSounds(*level);

    // Only the two shared lists need a level; the particle's own list can do without.
    switch (m_List)
    {
    case LOCAL:
        ParticleLocalVariant(*p, level);
        break;
    case GLOBAL:
        if (level)
            ParticleSharedVariant(level->m_pSounds, *level, *p);
        break;
    case UNIVERSAL:
        if (level)
        {
            CSoundManager* manager = Manager();
            // Reuses the actor path with no target, so the collision and ground offsets do not
            // apply.
            SharedVariant(manager ? manager->m_pSounds : nullptr, *level, nullptr, p->m_Position);
        }
        break;
    default:
        break;
    }
}

// Like LocalVariant, but a particle is not asked whether to play and has no hot point or ground
// handling.
void CLinkEventToPlaySound::ParticleLocalVariant(CParticle& p, CLevel* level) const
{
    if (Loads() && !SoundIsOff())
    {
        // The next line dereferences m_pSounds without a test, so it relies on this call having
        // given the particle a list.
        p.LoadSound(m_Sound, m_Channel);
        CSounds& own = *p.m_pSounds;
        Place(own, p.m_Position);
        Distance(own);
        Moving(own);
        const CCollision* collision = level ? level->m_pCurrentCollision : nullptr;
        if (m_Placement & AT_COLLISION)
        {
            if (!collision)
                return;
            Offset(own, collision->m_Contact.m_Point - p.m_Position);
        }
        if (m_Placement & COLLISION_MATERIAL)
        {
            if (!collision)
                return;
            Material(own, collision->m_MaterialType);
        }
    }
    // Applies to an existing list even when nothing was loaded. AT_GROUND does not hold the fixed
    // offset back here, since it has no effect for particles.
    if (!(m_Placement & AT_COLLISION) && p.m_pSounds)
        Offset(*p.m_pSounds, m_Offset);
    DoApply(p.m_pSounds, level, nullptr);
}

// The level's list for a particle link: without a channel the placement goes
// through the loaded sound's handle, skipped when nothing was loaded.
void CLinkEventToPlaySound::ParticleSharedVariant(CSounds* list, CLevel& level, CParticle& p) const
{
    if (Loads() && !SoundIsOff() && list)
    {
        unsigned int*     handle    = list->LoadSound(m_Sound, m_Channel, 1);
        const CCollision* collision = level.m_pCurrentCollision;
        // Tested once before any placing, so the dereferences of collision below need no test of
        // their own. The sound is already loaded by then and stays in the list.
        if (((m_Placement & AT_COLLISION) || (m_Placement & COLLISION_MATERIAL)) && !collision)
            return;
        if (m_Channel)
        {
            list->SetPosition(m_Channel, p.m_Position);
            if (m_Placement & AT_COLLISION)
                list->SetOffset(m_Channel, collision->m_Contact.m_Point - p.m_Position);
            if (m_Placement & COLLISION_MATERIAL)
                list->SetMaterialType(m_Channel, collision->m_MaterialType);
        }
        else if (handle)
        {
            list->SetPosition(handle, p.m_Position);
            if (m_Placement & AT_COLLISION)
                list->SetOffset(handle, collision->m_Contact.m_Point - p.m_Position);
            if (m_Placement & COLLISION_MATERIAL)
                list->SetMaterialType(handle, collision->m_MaterialType);
        }
        // Runs even when there was no handle, addressing the sound by channel or reference again.
        Distance(*list);
        Moving(*list);
    }
    DoApply(list, &level, nullptr);
}

// ---- Common second half ---------------------------------------------------------------------

void CLinkEventToPlaySound::DoApply(CSounds* s, CLevel* level, CActor* actor) const
{
    // Reached with null when the target has no sounds or there is no manager; not even a trace
    // line is printed then.
    if (!s)
        return;
    // One of the four at most, in this order: actions of 0x12 hold STOP and REMOVE, and the sound
    // is stopped but not removed.
    if (m_Actions & STOP)
        m_Channel ? s->StopSound(m_Channel, m_FadeOut) : s->StopSound(m_Sound, m_FadeOut);
    else if (m_Actions & PAUSE)
        m_Channel ? s->PauseSound(m_Channel) : s->PauseSound(m_Sound);
    else if (m_Actions & RESUME)
        m_Channel ? s->ResumeSound(m_Channel) : s->ResumeSound(m_Sound);
    else if (m_Actions & REMOVE)
        m_Channel ? s->RemoveSound(m_Channel, m_FadeOut) : s->RemoveSound(m_Sound, m_FadeOut);
    // The three changes are independent of each other and of the chain above, and they come before
    // playing so that the list has them when the sound starts.
    if (m_Actions & CHANGE_VOLUME)
    {
        // Type 0 gives 1, a relative change; any other type gives 0. Pan and pitch follow the same
        // rule.
        const int relative = m_VolumeType == 0;
        m_Channel ? s->ChangeVolume(m_Channel, m_Volume, relative, 0.0f)
                  : s->ChangeVolume(m_Sound, m_Volume, relative, 0.0f);
    }
    if (m_Actions & CHANGE_PAN)
    {
        const int relative = m_PanType == 0;
        m_Channel ? s->ChangePan(m_Channel, m_Pan, relative, 0.0f) : s->ChangePan(m_Sound, m_Pan, relative, 0.0f);
    }
    if (m_Actions & CHANGE_PITCH)
    {
        const int relative = m_PitchType == 0;
        m_Channel ? s->ChangePitch(m_Channel, m_Pitch, relative, 0.0f)
                  : s->ChangePitch(m_Sound, m_Pitch, relative, 0.0f);
    }
    // PLAY loads and plays, PLAY_ONLY plays what is already in the list because Loads() does not
    // count it, and LOAD_ONLY by itself loads without playing.
    if (m_Actions & (PLAY | PLAY_ONLY))
    {
        m_Channel ? s->PlayASound(m_Channel, level) : s->PlayASound(m_Sound, level);
        if (DebugSettings::Narrative.m_Sounds)
        {
            if (m_Channel)
                NarrateLink(nullptr, "Play sound id %i channel %i", m_Sound.m_SoundId, m_Channel);
            else
                NarrateLink(nullptr, "Play sound id %i", m_Sound.m_SoundId);
        }
        // LocalVariant passes its actor; the other variants pass null.
        if (actor)
            actor->HandlePlayedSound(m_Sound, m_Channel, m_Distance, (m_Placement & LOOPING) ? 1 : 0);
    }
    // Traced after the work and for any action that gets this far, not just for playing.
    const int profile = DebugSettings::SoundProfileSettings.m_Level;
    if (profile >= 1)
    {
        char line[1024];
        ComposeProfileLine(line, int(sizeof line), profile, level, actor);
        x_printf("%s\n", line);
    }
}

// The levels add up: level 4, for instance, prints the parts of levels 1 to 3 before its own.
void CLinkEventToPlaySound::ComposeProfileLine(char* b, int size, int profile, const CLevel* level,
                                               const CActor* owner) const
{
    if (size <= 0)
        return;
    // Append measures the text already present, so the line has to start as an empty string.
    b[0] = '\0';
    Append(b, size, "Sound Event ID: %4d ", m_Sound.m_SoundId);
    if (profile >= 2)
    {
        static const char* const kLists[] = {"(Local)", "(Global)", "(Universal)"};
        // m_List comes straight from the link's text, so it is checked before it indexes the
        // names.
        Append(b, size, "%s", m_List >= 0 && m_List <= 2 ? kLists[m_List] : "(WARNING: Unknown channel type...)");
        Append(b, size, " channel: '%d'", m_Channel);
    }
    if (profile >= 3)
    {
        static const struct
        {
            s32         bit;
            const char* word;
        } kWords[] = {{PLAY, " Play"}, {STOP, " Stop"}, {PAUSE, " Pause"}, {RESUME, " Resume"}, {REMOVE, "Remove"}};
        for (const auto& w : kWords)
            if (m_Actions & w.bit)
                Append(b, size, "%s", w.word);
        if (m_Actions & CHANGE_VOLUME)
            Append(b, size, " Change volume '%srelative' to %5.3f", m_VolumeType ? "Not " : "", double(m_Volume));
        if (m_Actions & CHANGE_PAN)
            Append(b, size, " Change pan: '%srelative' to %5.3f", m_PanType ? "Not " : "", double(m_Pan));
        if (m_Actions & CHANGE_PITCH)
            Append(b, size, " Change pitch: '%srelative' to %5.3f", m_PitchType ? "Not " : "", double(m_Pitch));
        static const struct
        {
            s32         bit;
            const char* word;
        } kGroups[] = {{SUPPRESS_ACTOR, " Suppress actor"},
                       {UNSUPPRESS_ACTOR, " UNSuppress actor"},
                       {SUPPRESS_LEVEL, " Suppress level sound"},
                       {UNSUPPRESS_LEVEL, " UNSuppress level sound"},
                       {REMOVE_LEVEL_SOUNDS, " Remove level sounds"}};
        for (const auto& w : kGroups)
            if (m_Actions & w.bit)
                Append(b, size, "%s", w.word);
    }
    // PLAY_ONLY does not count here; an event with that flag alone skips this part.
    if (profile >= 4 && (m_Actions & PLAY))
    {
        Append(b, size, " Play");
        if (m_Placement & LOOPING)
            Append(b, size, " Looping Sound");
        const CCollision* collision = level ? level->m_pCurrentCollision : nullptr;
        if (collision)
        {
            const vector3& at = collision->m_Contact.m_Point;
            const u32      m  = collision->m_MaterialType;
            if (m_Placement & AT_COLLISION)
                Append(b, size, " \"At Collision\": at position '%5.3f, %5.3f, %5.3f'\n", double(at.x), double(at.y),
                       double(at.z));
            // The upper half is masked but not shifted down, so its count includes the 16 lower
            // bits: 0x00020008 prints 4 for the type and 18 for the modifier.
            if (m_Placement & COLLISION_MATERIAL)
                Append(b, size, " \"With Material\": type|modifier: %d|%d ('0x%08X')\n", SignificantBits(m & 0xFFFF),
                       SignificantBits(m & 0xFFFF0000u), m);
        }
        unsigned int surface = 0;
        vector3      offset(0.0f, 0.0f, 0.0f);
        // Asks the owner again, since LocalVariant does not keep the answer, and adds the offset
        // back to the position to show a world point.
        if (owner && (m_Placement & AT_GROUND) && owner->GetInformationAboutSoundToBePlayed(surface, offset, m_Sound))
        {
            const vector3 at = owner->m_Position + offset;
            Append(b, size,
                   " \"With Ground Collision\": type|modifier: %d|%d ('0x%08X'), at position '%5.3f, %5.3f, %5.3f'\n",
                   SignificantBits(surface & 0xFFFF), SignificantBits(surface & 0xFFFF0000u), surface, double(at.x),
                   double(at.y), double(at.z));
        }
        Append(b, size, " Fade in: '%5.3f' Fade Out: '%5.3f'", double(m_FadeIn), double(m_FadeOut));
    }
    if (profile >= 5)
    {
        Append(b, size, "; Distance: %2d", m_Distance);
        // The distance is the straight line between the two remembered positions: a microphone at
        // the origin and an owner at (3, 0, 4) print 5.000, to set beside the configured distance.
        if (g_bSoundLinkTargetLevelsMicrophoneWorldPositionValid)
        {
            const vector3& mic  = g_vSoundLinkTargetLevelsMicrophoneWorldPosition;
            const vector3& link = g_vSoundLinkTargetWorldPosition;
            Append(b, size, " actual: %6.3f mic: (%4.1f, %4.1f, %4.1f) link : (%4.1f, %4.1f, %4.1f)",
                   double((mic - link).Length()), double(mic.x), double(mic.y), double(mic.z), double(link.x),
                   double(link.y), double(link.z));
        }
        else
            Append(b, size, "<no microphone - no positional info.>");
    }
    if (profile >= 6)
    {
        Append(b, size, "\n    variation count: %d", m_Sound.m_PairCount);
        // The second bound keeps the index inside m_Pairs whatever the count says; the count
        // printed above is the unclamped one.
        for (int i = 0; i < m_Sound.m_PairCount && i < CSoundInfo::MAX_PAIRS; i++)
            Append(b, size, "\n    [%d] ID: %d, Index %d", i, m_Sound.m_Pairs[i].m_Index, m_Sound.m_Pairs[i].m_Value);
    }
}
