/*
 * Turns link events into changes to a level's list of full-screen post effects. Applying an event
 * to an actor or a particle first settles the level and camera, then the action bits lead to one
 * of Start, Stop, Pause or Unpause. The kinds that make an effect look it up by name, create it if
 * it is not listed, fill in their settings and pass it to List. The name from EffectClassName ties
 * these steps together: an effect listed under one name can be stopped or paused later by an event
 * of the same kind.
 */
#include "links/events/PostEffectEvents.h"

#include "cameras/Camera.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "links/events/TargetAs.h"
#include "particles/Particle.h"
#include "ps2render/effects/GaussianFilterEffect.h"
#include "ps2render/effects/MotionBlurEffect.h"
#include "ps2render/effects/PrismEdgedBlurEffect.h"
#include "ps2render/effects/RadialBlurEffect.h"
#include "ps2render/effects/WaterWarpEffect.h"
#include "render/PostEffects.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// One table row: the key in the file, the value's type and the member's offset within class C. The
// class is named in each row because the offset has to be taken from the class whose table it is.
#define ROW(C, key, type, member)                                                                                      \
    {                                                                                                                  \
        key, CProperty::type, int(offsetof(C, member)), nullptr                                                        \
    }
const CProperty CFullScreenPostEffectLinkEvent::m_MemberProperties[] = {
    ROW(CFullScreenPostEffectLinkEvent, "A", TYPE_INT, m_Action),
    ROW(CFullScreenPostEffectLinkEvent, "gF", TYPE_U8, m_Flags),
    {nullptr, 0, 0, nullptr},
};
const CProperty CMotionBlurPostEffectLinkEvent::m_MemberProperties[] = {
    ROW(CMotionBlurPostEffectLinkEvent, "al", TYPE_FLOAT, m_Alpha),
    {nullptr, 0, 0, nullptr},
};
// The two keys fill neighbouring elements of one array, "rs" element 0 and "ws" element 1, and
// Start copies them to the effect in that order.
const CProperty CWaterWarpPostEffectLinkEvent::m_MemberProperties[] = {
    ROW(CWaterWarpPostEffectLinkEvent, "rs", TYPE_FLOAT, m_WarpScales[0]),
    ROW(CWaterWarpPostEffectLinkEvent, "ws", TYPE_FLOAT, m_WarpScales[1]),
    {nullptr, 0, 0, nullptr},
};
const CProperty CGaussianFilterPostEffectLinkEvent::m_MemberProperties[] = {
    ROW(CGaussianFilterPostEffectLinkEvent, "al", TYPE_FLOAT, m_Alpha),
    {nullptr, 0, 0, nullptr},
};
const CProperty CSuckHolePostEffectLinkEvent::m_MemberProperties[] = {
    ROW(CSuckHolePostEffectLinkEvent, "hx", TYPE_FLOAT, m_HoleX),
    ROW(CSuckHolePostEffectLinkEvent, "hy", TYPE_FLOAT, m_HoleY),
    ROW(CSuckHolePostEffectLinkEvent, "di", TYPE_INT, m_Distance),
    ROW(CSuckHolePostEffectLinkEvent, "T", TYPE_FLOAT, m_Time),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

// ---- The base ------------------------------------------------------------------

bool CFullScreenPostEffectLinkEvent::ParseProperty(CTextFileParser& p)
{
    // End of the chain for the derived kinds: they try their own keys first, then come here for
    // "A" and "gF", and what is still unknown goes to CLinkEvent.
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

bool CFullScreenPostEffectLinkEvent::GetColour(CTextFileParser& p, u8 (&colour)[4])
{
    return LinkKeywords::GetPackedColour(p, "C", colour);
}

void CFullScreenPostEffectLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target || !target->m_pLevel)
        return;
    // A target that is itself a camera is used as the view. For other actors, camera 0 of the
    // target's level is looked up, and the result may still be null, which List accepts.
    CCamera* camera = TargetAs<CCamera>(target);
    if (!camera)
        camera = TargetAs<CCamera>(LinkServices().Camera(*target->m_pLevel, 0));
    Apply(*target->m_pLevel, camera);
}

void CFullScreenPostEffectLinkEvent::Apply(CParticle* particle) const
{
    // A particle gives a level but no camera, so an effect started this way is listed with view
    // -1.
    if (particle && particle->Level())
        Apply(*particle->Level(), nullptr);
}

void CFullScreenPostEffectLinkEvent::Apply(CLevel& level, CCamera* camera) const
{
    // One action is carried out per event, tested from the lowest bit up: 0x6 has both stop and
    // pause set and just stops. With none of the four bits set, nothing happens.
    if (m_Action & ACTION_START)
        Start(level, camera);
    else if (m_Action & ACTION_STOP)
        Stop(level, camera);
    else if (m_Action & ACTION_PAUSE)
        Pause(level);
    else if (m_Action & ACTION_RESUME)
        Unpause(level);
}

// The removed effect is released: nothing else holds it once it is unlisted.
void CFullScreenPostEffectLinkEvent::Stop(CLevel& level, CCamera*) const
{
    if (!level.m_pPostEffects)
        return;
    CPostEffectOrderedRenderClient* effect = level.m_pPostEffects->ExistingFullScreenEffect(EffectClassName());
    // The effect is deleted only once RemoveEffect reports success. Deleting it after a failed
    // removal could leave the list with a dangling pointer.
    if (effect && level.m_pPostEffects->RemoveEffect(effect))
        delete effect;
}

void CFullScreenPostEffectLinkEvent::Pause(CLevel& level) const
{
    // Pausing clears the enabled flag and leaves the effect in the list with its settings, so
    // Unpause can find it by the same name and switch it on again. Without a list or a listed
    // effect this does nothing.
    if (CPostEffectOrderedRenderClient* effect =
            level.m_pPostEffects ? level.m_pPostEffects->ExistingFullScreenEffect(EffectClassName()) : nullptr)
        effect->m_enabled = 0;
}

void CFullScreenPostEffectLinkEvent::Unpause(CLevel& level) const
{
    if (CPostEffectOrderedRenderClient* effect =
            level.m_pPostEffects ? level.m_pPostEffects->ExistingFullScreenEffect(EffectClassName()) : nullptr)
        effect->m_enabled = 1;
}

// Last step of starting an effect. The name given to the list must be the one that Existing, Stop
// and Pause search for, or a later event would not find the effect.
template <class Effect> void CFullScreenPostEffectLinkEvent::List(CLevel& level, CCamera* camera, Effect* effect) const
{
    if (!effect) // none made: the others stay
        return;
    // Without a camera there is no view to draw the effect for.
    const int view = camera ? camera->m_ViewIndex : -1;
    // Without the join flag, the started effect takes the place of the others in the list.
    if (m_Flags & FLAG_JOIN)
        level.PostEffects().AddEffect(effect, view, EffectClassName());
    else
        level.PostEffects().ReplaceAllEffectsWith(effect, view, EffectClassName());
}

namespace
{
// The level's effect of that name, or a new one.
template <class Effect, class Make> Effect* Existing(CLevel& level, const char* name, Make make)
{
    // The cast below is unchecked, so a name must stand for one effect class: two kinds sharing a
    // name but not a class would be handed the wrong type. The maker runs only when nothing is
    // found, and its result may be null.
    CPostEffectOrderedRenderClient* found =
        level.m_pPostEffects ? level.m_pPostEffects->ExistingFullScreenEffect(name) : nullptr;
    return found ? static_cast<Effect*>(found) : make();
}

// The blurs take the colour as fractions; alpha is not used.
template <class Effect> Effect* Blur(CLevel& level, const char* name, const u8 (&colour)[4])
{
    // Starting a blur that is already listed changes the colour of that same effect instead of
    // making a second one.
    Effect* effect = Existing<Effect>(level, name, Effect::Alloc);
    if (!effect) // no memory for it
        return nullptr;
    // Scales a byte to the range 0 to 1: 255 gives 1.0 and 51 gives 0.2.
    effect->m_Red   = colour[0] / 255.0f;
    effect->m_Green = colour[1] / 255.0f;
    effect->m_Blue  = colour[2] / 255.0f;
    return effect;
}
} // namespace

// ---- The kinds -----------------------------------------------------------------

bool CRadialBlurPostEffectLinkEvent::ParseProperty(CTextFileParser& p)
{
    return GetColour(p, m_Colour) || CFullScreenPostEffectLinkEvent::ParseProperty(p);
}

void CRadialBlurPostEffectLinkEvent::Start(CLevel& level, CCamera* camera) const
{
    NarrateLink(nullptr, "Post effect: start radial blur");
    // If no effect could be made, Blur returns null and List returns before touching the level's
    // list.
    List(level, camera, Blur<CRadialBlurEffect>(level, EffectClassName(), m_Colour));
}

bool CPrismEdgedBlurPostEffectLinkEvent::ParseProperty(CTextFileParser& p)
{
    return GetColour(p, m_Colour) || CFullScreenPostEffectLinkEvent::ParseProperty(p);
}

void CPrismEdgedBlurPostEffectLinkEvent::Start(CLevel& level, CCamera* camera) const
{
    NarrateLink(nullptr, "Post effect: start prism edged blur");
    List(level, camera, Blur<CPrismEdgedBlurEffect>(level, EffectClassName(), m_Colour));
}

bool CMotionBlurPostEffectLinkEvent::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CFullScreenPostEffectLinkEvent::ParseProperty(p);
}

void CMotionBlurPostEffectLinkEvent::Start(CLevel& level, CCamera* camera) const
{
    NarrateLink(nullptr, "Post effect: start motion blur");
    CMotionBlurEffect* effect = Existing<CMotionBlurEffect>(level, EffectClassName(), CMotionBlurEffect::Alloc);
    // The settings are written before List is called, so its own null check would come too late
    // here.
    if (!effect)
        return;
    effect->m_Alpha = m_Alpha;
    List(level, camera, effect);
}

bool CWaterWarpPostEffectLinkEvent::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || GetColour(p, m_Colour) ||
           CFullScreenPostEffectLinkEvent::ParseProperty(p);
}

void CWaterWarpPostEffectLinkEvent::Start(CLevel& level, CCamera* camera) const
{
    NarrateLink(nullptr, "Post effect: start water warp");
    CWaterWarpEffect* effect = Existing<CWaterWarpEffect>(level, EffectClassName(), CWaterWarpEffect::Alloc);
    if (!effect)
        return;
    // The three colour bytes are copied without the division by 255 that the blurs use, and the
    // fourth is left out.
    for (int i = 0; i < 3; i++)
        effect->m_Color[i] = m_Colour[i];
    effect->m_WarpScales[0] = m_WarpScales[0];
    effect->m_WarpScales[1] = m_WarpScales[1];
    List(level, camera, effect);
}

bool CGaussianFilterPostEffectLinkEvent::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CFullScreenPostEffectLinkEvent::ParseProperty(p);
}

void CGaussianFilterPostEffectLinkEvent::Start(CLevel& level, CCamera* camera) const
{
    NarrateLink(nullptr, "Post effect: Gaussian Fileter");
    // The lambda captures this local copy by value. It hands alpha to Alloc, and since Existing
    // skips the lambda when a filter is listed, a repeated start passes the old filter on with its
    // alpha unchanged.
    const float alpha = m_Alpha;
    List(level, camera,
         Existing<CGaussianFilterEffect>(level, EffectClassName(),
                                         [alpha] { return CGaussianFilterEffect::Alloc(alpha); }));
}

bool CSuckHolePostEffectLinkEvent::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CFullScreenPostEffectLinkEvent::ParseProperty(p);
}

void CSuckHolePostEffectLinkEvent::Start(CLevel&, CCamera*) const
{
    NarrateLink(nullptr, "Post effect: start suck-hole");
}
