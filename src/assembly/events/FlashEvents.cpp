/*
 * Carries out four kinds of visual effect from events whose members are filled in from text.
 * ParseProperty offers the parser's current property to the class's own table first and to
 * CGameEvent only if the table does not take it, so a member whose key is absent keeps its header
 * default. Apply is const: it reads the members, checks the pointers it needs and hands the values
 * to a level, a new light actor, an actor flasher or a blur effect. The screen flash and the light
 * can also start from a particle, through a second Apply.
 */
#include "assembly/events/FlashEvents.h"

#include "assembly/events/GameEventParsing.h"
#include "assembly/events/GameLinkDebug.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "particles/Particle.h"
#include "player/Player.h"
#include "ps2render/effects/BlurEffect.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "rules/ActorAs.h"
#include "rules/ActorFlasher.h"
#include "rules/LightFlash.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW GAME_EVENT_PROPERTY
// GetMember receives a table without its length, so every table has to finish with this empty row.
#define END                                                                                                            \
    {                                                                                                                  \
        nullptr, 0, 0, nullptr                                                                                         \
    }
// A row's type tag must agree with the member's declaration, here f32 with TYPE_FLOAT and s32 with
// TYPE_INT; change both together.
const CProperty CLinkEventToFlashPlayerView::m_MemberProperties[] = {
    ROW(CLinkEventToFlashPlayerView, "Time", TYPE_FLOAT, m_Time),
    ROW(CLinkEventToFlashPlayerView, "FInT", TYPE_FLOAT, m_FadeIn),
    ROW(CLinkEventToFlashPlayerView, "FOuT", TYPE_FLOAT, m_FadeOut),
    ROW(CLinkEventToFlashPlayerView, "Red", TYPE_FLOAT, m_Red),
    ROW(CLinkEventToFlashPlayerView, "Gren", TYPE_FLOAT, m_Green),
    ROW(CLinkEventToFlashPlayerView, "Blue", TYPE_FLOAT, m_Blue),
    ROW(CLinkEventToFlashPlayerView, "Alfa", TYPE_FLOAT, m_Alpha),
    ROW(CLinkEventToFlashPlayerView, "Radi", TYPE_FLOAT, m_Radius),
    ROW(CLinkEventToFlashPlayerView, "Afct", TYPE_INT, m_Affected),
    END,
};
const CProperty CLinkEventToLightFlash::m_MemberProperties[] = {
    ROW(CLinkEventToLightFlash, "LCol", TYPE_INT, m_LightColor),
    ROW(CLinkEventToLightFlash, "SCol", TYPE_INT, m_SpecularColor),
    ROW(CLinkEventToLightFlash, "LInt", TYPE_FLOAT, m_Intensity),
    ROW(CLinkEventToLightFlash, "Time", TYPE_FLOAT, m_Time),
    ROW(CLinkEventToLightFlash, "Radi", TYPE_FLOAT, m_Radius),
    ROW(CLinkEventToLightFlash, "FAct", TYPE_BOOL, m_Follow),
    ROW(CLinkEventToLightFlash, "BCnt", TYPE_INT, m_BlinkCount),
    ROW(CLinkEventToLightFlash, "BDur", TYPE_FLOAT, m_BlinkDuration),
    ROW(CLinkEventToLightFlash, "HNam", TYPE_STRING, m_HotPointName),
    END,
};
// The first three members are neighbouring single bytes, so their rows need TYPE_U8; a wider type
// would reach into the member beside them.
const CProperty CFlashLinkEvent::m_MemberProperties[] = {
    ROW(CFlashLinkEvent, "C", TYPE_U8, m_ColorType),
    ROW(CFlashLinkEvent, "a", TYPE_U8, m_A),
    ROW(CFlashLinkEvent, "b", TYPE_U8, m_B),
    ROW(CFlashLinkEvent, "n", TYPE_INT, m_Count),
    ROW(CFlashLinkEvent, "m", TYPE_STRING, m_Material),
    END,
};
const CProperty CLinkEventToBlurEffect::m_MemberProperties[] = {
    ROW(CLinkEventToBlurEffect, "sett", TYPE_BOOL, m_Setting),
    ROW(CLinkEventToBlurEffect, "btex", TYPE_STRING, m_Mask),
    ROW(CLinkEventToBlurEffect, "in", TYPE_FLOAT, m_In),
    ROW(CLinkEventToBlurEffect, "out", TYPE_FLOAT, m_Out),
    ROW(CLinkEventToBlurEffect, "life", TYPE_FLOAT, m_Life),
    ROW(CLinkEventToBlurEffect, "bdst", TYPE_FLOAT, m_Distance),
    END,
};
#undef ROW
#undef END
#pragma GCC diagnostic pop

// ---- "FPlV" -----------------------------------------------------------------

CLinkEvent* CLinkEventToFlashPlayerView::Make() { return new CLinkEventToFlashPlayerView; }

// The || stops at the first success, so the base class never sees a key that this table has taken.
bool CLinkEventToFlashPlayerView::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}

void CLinkEventToFlashPlayerView::Apply(CActor* other, CActor* source, CActor* target) const
{
    NarrateLink(target, "Screen flash");
    // Any value other than 0 or 1 chooses nobody: with m_Affected at 2 the event ends at the next
    // test.
    CActor* chosen = m_Affected == 0 ? other : m_Affected == 1 ? source : nullptr;
    if (!chosen || !(chosen->m_TypeFlags & CPlayer::TYPE_PLAYER))
        return;
    PrintGameLinkDebug("Link event: Player view flash triggered by object %s\n", chosen->IdText());
    CPlayer* player = ActorAs<CPlayer>(chosen);
    // The source is required even when the other actor is the one flashed, because its position
    // goes into the flash.
    if (!player || !player->m_pLevel || !source)
        return;
    player->m_pLevel->ActivateScreenFlash(m_Red, m_Green, m_Blue, m_Alpha, m_Time, m_FadeIn, m_FadeOut, m_Radius,
                                          source->m_Position, player->Camera());
}

// There is no actor to choose from here, so m_Affected plays no part and a null camera is passed
// instead of a player's.
void CLinkEventToFlashPlayerView::Apply(CParticle* particle) const
{
    NarrateLink(nullptr, "Screen flash (particle)");
    if (particle && particle->Level())
        particle->Level()->ActivateScreenFlash(m_Red, m_Green, m_Blue, m_Alpha, m_Time, m_FadeIn, m_FadeOut, m_Radius,
                                               particle->m_Position, nullptr);
}

// ---- "LFla" -----------------------------------------------------------------

CLinkEvent* CLinkEventToLightFlash::Make() { return new CLinkEventToLightFlash; }

bool CLinkEventToLightFlash::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}

// Shared by both Apply overloads, which pass either an actor or a particle and null for the other.
void CLinkEventToLightFlash::SpawnLight(const vector3& position, CActor* actor, CParticle* particle) const
{
    // The light goes into the game's top level, not the target's m_pLevel; leaving before the
    // allocation means no light is created without a level to take it.
    CLevel* level = g_Game ? g_Game->TopLevel() : nullptr;
    if (!level)
        return;
    CLightFlash* light = new CLightFlash;
    light->m_Duration  = m_Time;
    light->SetLightColor(m_LightColor);
    light->SetSpecularColor(m_SpecularColor);
    light->SetIntensity(m_Intensity);
    // A particle takes precedence over an actor, so at most one of the two followed pointers is
    // set. Without m_Follow the light's own defaults for these fields stay.
    if (m_Follow)
    {
        light->m_FollowedActor     = particle ? nullptr : actor;
        light->m_pFollowedParticle = particle;
        light->m_Follow            = 1;
    }
    light->m_FlickerInterval = m_BlinkDuration;
    light->m_FlickerCount    = m_BlinkCount;
    light->SetRadius(m_Radius);
    light->m_On = 1;
    // Set for a following light too, so it has a position from the moment it is spawned.
    light->SetPosition(position);
    // An empty name leaves the light's own hot point name untouched.
    if (!m_HotPointName.empty())
        light->m_HotPointName = m_HotPointName;
    // Comes last so that the level receives a fully configured light; no pointer to it is kept
    // here afterwards.
    level->SpawnActor(light, nullptr);
}

void CLinkEventToLightFlash::Apply(CActor*, CActor*, CActor* target) const
{
    if (target)
        SpawnLight(target->m_Position, target, nullptr);
}

void CLinkEventToLightFlash::Apply(CParticle* particle) const
{
    if (particle)
        SpawnLight(particle->m_Position, nullptr, particle);
}

// ---- "Flsh" -----------------------------------------------------------------

CLinkEvent* CFlashLinkEvent::Make() { return new CFlashLinkEvent; }

bool CFlashLinkEvent::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}

void CFlashLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    // Null if the target, its geometry or the mesh is absent. The narration below still runs in
    // that case, before the early return.
    CMesh* mesh = target && target->m_pGeometry ? target->m_pGeometry->m_pMesh : nullptr;
    NarrateLink(target, "Flash event link (material:%s)", m_Material.empty() ? "<All>" : m_Material.c_str());
    if (!mesh)
        return;
    // -1 is what the flasher receives when no material is named, meaning all of them.
    int material = -1;
    if (!m_Material.empty())
    {
        // The lookup takes two steps: the name gives an index local to the actor, and the mesh
        // turns that into its global index, which is the one the flasher gets.
        const int local = target->MaterialIndex(m_Material.c_str());
        if (local >= 0)
            material = mesh->GetGlobalMaterialIndex(local);
        // Testing the global index catches both a name unknown to the actor and a local index the
        // mesh maps to -1.
        if (material == -1)
            GameServices::LogWarning("Flash event - material '%s' not found on '%s'", m_Material.c_str(),
                                     target->IdText());
    }
    // Dividing by 60.0f turns frames into seconds: 30 gives 0.5, and the largest byte value, 255,
    // gives 4.25. The cast to float keeps the fraction.
    CActorFlasher::AddFlash(*target,
                            new CActorFlasher(CActorFlasher::ColorType(m_ColorType), float(m_A) / 60.0f,
                                              float(m_B) / 60.0f, m_Count, CMesh::MeshType(mesh->m_Type), material));
}

// ---- "Blur" -----------------------------------------------------------------

CLinkEvent* CLinkEventToBlurEffect::Make() { return new CLinkEventToBlurEffect; }

bool CLinkEventToBlurEffect::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}

// A level without a blur effect (a menu level) ignores the event.
void CLinkEventToBlurEffect::Apply(CActor*, CActor*, CActor* target) const
{
    CLevel* level = target ? target->m_pLevel : nullptr;
    // The argument order differs from the table's, with distance first. Times left out of the data
    // arrive as -1, and an unset mask as an empty string, not null.
    if (level && level->m_pBlurEffect)
        level->m_pBlurEffect->SetData(m_Distance, m_In, m_Out, m_Life, m_Setting, m_Mask.c_str());
}
