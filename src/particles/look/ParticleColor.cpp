/*
 * Works out a particle's colour, alpha, scale and texture frame from its definition, its age and
 * random values drawn early on. UpdateColor draws its picks while PF_ADVANCED is clear, and
 * AdvanceColorSingle then turns age and picks into one channel at a time. UpdateAlpha multiplies
 * the formula and the fades, bringing in the centre-point fade where the definition asks for it.
 * UpdateAnimation runs SetupAnimation before its first frame, and moves the particle between
 * render-order entries when its texture changes. The update methods set done flags for colour,
 * alpha and animation, but not for scale.
 */
#include "base/x_random.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kQuarterTurn = 1.5707964f;

bool MultiColor(int numColors)
{
    // Other values, apart from COLORPICK_NONE, are treated by UpdateColor as a single colour.
    return numColors == CPartDef::COLORPICK_TWO || numColors == CPartDef::COLORPICK_THREE ||
           numColors == CPartDef::COLORPICK_FOUR;
}

// r has to lie within 0 to 1 for the result to fit a byte. The fraction is cut off: 100 and 200 at
// 0.255 give 125.
u8 PickBetween(u8 a, u8 b, float r) { return u8(float(a) + r * (float(b) - float(a))); }

// The render-order list of a definition's particles.
int DrawOrderOf(const CPartDef& def)
{
    // The order of the tests decides when several apply: 3D wins over distortion, and distortion
    // over sorting. UpdateAnimation uses the same result for removing and adding, so it must not
    // change while a particle is listed.
    if (def.Flag(CPartDef::PDF_IS_3D))
        return 3;
    if (def.m_BlendMode == CPartDef::DISTORT)
        return 2;
    if (def.Flag(CPartDef::PDF_SORTED_RENDER))
        return 1;
    return 0;
}

int AnimFramesPerTexture(const CPartDef& def)
{
    // The texture is a square grid, so 4 frames per row make 16 per texture. The 1 for an unset
    // value also keeps UpdateAnimation from dividing by zero.
    return def.m_FramesPerRow == 0 ? 1 : def.m_FramesPerRow * def.m_FramesPerRow;
}

// A life of 0 or less counts as a very short one, so ratios of it stay finite.
float LifeOf(const CParticle& p) { return std::max(p.m_Life, 0.0001f); }
} // namespace

void CParticle::UpdateColor()
{
    if (!m_pPartDef)
        return;
    // Set before the early returns below, so a colour that is deliberately left alone still counts
    // as done.
    m_Flags |= PF_COLOR_DONE;
    const CPartDef& def = *m_pPartDef;
    if (def.m_NumColors == CPartDef::COLORPICK_NONE)
    {
        m_Color.r = m_Color.g = m_Color.b = 255;
        return;
    }
    if (!MultiColor(def.m_NumColors))
    {
        m_Color.r = def.m_Colors[0].r;
        m_Color.g = def.m_Colors[0].g;
        m_Color.b = def.m_Colors[0].b;
        return;
    }
    const bool advanced = (m_Flags & PF_ADVANCED) != 0;
    // The colour chosen on the first update stands from then on.
    if (def.m_ColorPulseType == CPartDef::PULSE_RAND_HOLD && advanced)
        return;
    // The random choices are made only while PF_ADVANCED is clear; drawing them again on later
    // updates would make the colour flicker.
    if (!advanced)
    {
        if (def.m_NumColors == CPartDef::COLORPICK_FOUR)
        {
            // Four colours are reduced to two, one between the first pair and one between the
            // second. One r serves all the channels, so each pick is a true blend of its pair and
            // not a mix of unrelated hues.
            const float  r  = x_frand(0.0f, 1.0f);
            const color& c1 = def.m_Colors[0];
            const color& c2 = def.m_Colors[1];
            const color& c3 = def.m_Colors[2];
            const color& c4 = def.m_Colors[3];
            m_PickColorA[0] = PickBetween(c1.r, c2.r, r);
            m_PickColorA[1] = PickBetween(c1.g, c2.g, r);
            m_PickColorA[2] = PickBetween(c1.b, c2.b, r);
            m_PickColorB[0] = PickBetween(c3.r, c4.r, r);
            m_PickColorB[1] = PickBetween(c3.g, c4.g, r);
            m_PickColorB[2] = PickBetween(c3.b, c4.b, r);
        }
        const bool synch = def.Flag(CPartDef::PDF_COLOR_SYNCH);
        switch (def.m_ColorPulseType)
        {
        case CPartDef::PULSE_NONE:
            // With no pulse the phase is a fixed place between the colours. With synch set it is
            // not needed, as age over life is used instead.
            if (!synch)
                m_PulsePhase = x_frand(0.0f, 1.0f);
            break;
        case CPartDef::PULSE_RAND_HOLD:
            // Here too the phase is a ratio from 0 to 1, whereas in the repeating pulses below it
            // is a time.
            m_PulsePhase = x_frand(0.0f, 1.0f);
            break;
        default:
            // A zero rate is floored here as the channel step floors it.
            m_PulsePhase = synch ? 0.0f : x_frand(0.0f, 1.0f / std::max(def.m_ColorPulsePerSec, 0.0001f));
            // The offset is a fraction of a period, and AdvanceColorSingle multiplies it by the
            // period before adding it to the time.
            if (def.m_ColorPulseType == CPartDef::PULSE_LOOP_RAND ||
                def.m_ColorPulseType == CPartDef::PULSE_PINGPONG_RAND)
                m_PulseOffset = x_frand(0.0f, 1.0f);
            break;
        }
    }
    if (def.m_Lifespan < 0.0f && def.m_ColorPulseType == CPartDef::PULSE_NONE)
        return;
    // Indexed by channel first and colour second. The third colour is 0 where the definition uses
    // fewer, and is not read then.
    int c[3][3];
    for (int ch = 0; ch < 3; ++ch)
    {
        const auto pick = [&](const color& k) { return ch == 0 ? k.r : ch == 1 ? k.g : k.b; };
        if (def.m_NumColors == CPartDef::COLORPICK_FOUR)
        {
            c[ch][0] = m_PickColorA[ch];
            c[ch][1] = m_PickColorB[ch];
            c[ch][2] = 0;
        }
        else
        {
            c[ch][0] = pick(def.m_Colors[0]);
            c[ch][1] = pick(def.m_Colors[1]);
            c[ch][2] = def.m_NumColors == CPartDef::COLORPICK_THREE ? pick(def.m_Colors[2]) : 0;
        }
    }
    u8* out[3] = {&m_Color.r, &m_Color.g, &m_Color.b};
    for (int ch = 0; ch < 3; ++ch)
    {
        const int v = AdvanceColorSingle(m_Age, c[ch][0], c[ch][1], c[ch][2]);
        // A result of -1 means that the channel keeps its present value.
        if (v != -1)
            *out[ch] = u8(v);
    }
}

// Gives one channel at time t as 0 to 255, or -1 for no change. First it finds a position f along
// the colours, then the pair of colours that f falls between, and last the ramp's blend of that
// pair.
int CParticle::AdvanceColorSingle(float t, int c1, int c2, int c3)
{
    if (!m_pPartDef)
        return -1;
    const CPartDef& def = *m_pPartDef;
    if (def.m_Lifespan < 0.0f && def.m_ColorPulseType == CPartDef::PULSE_NONE)
        return c1;
    const float rate = std::max(def.m_ColorPulsePerSec, 0.0001f);
    float       f    = 0.0f;
    switch (def.m_ColorPulseType)
    {
    case CPartDef::PULSE_NONE:
        // Synchronised particles run through the colours once over their life; the others stay at
        // the place drawn for them.
        f = def.Flag(CPartDef::PDF_COLOR_SYNCH) ? t / LifeOf(*this) : m_PulsePhase;
        break;
    case CPartDef::PULSE_LOOP:
    case CPartDef::PULSE_LOOP_RAND:
    case CPartDef::PULSE_PINGPONG:
    case CPartDef::PULSE_PINGPONG_RAND:
    {
        const float period = 1.0f / rate;
        float       x      = t + m_PulsePhase;
        if (def.m_ColorPulseType == CPartDef::PULSE_LOOP_RAND || def.m_ColorPulseType == CPartDef::PULSE_PINGPONG_RAND)
            x += period * m_PulseOffset;
        // The time within the current period, scaled to 0 to 1. At a rate of 2 the period is 0.5,
        // so x = 1.2 leaves 0.2 and f is 0.4.
        f = rate * std::fmod(x, period);
        if (def.m_ColorPulseType == CPartDef::PULSE_PINGPONG || def.m_ColorPulseType == CPartDef::PULSE_PINGPONG_RAND)
            if (s64(x * rate) & 1)
                f = 1.0f - f;
        break;
    }
    case CPartDef::PULSE_RAND_HOLD:
        if (m_Flags & PF_ADVANCED)
            return -1;
        f = m_PulsePhase;
        break;
    default:
        break;
    }
    float a = float(c1), b = float(c2);
    bool  second = false;
    if (def.m_NumColors == CPartDef::COLORPICK_THREE)
    {
        // Splits the run at the second colour's ratio and stretches both parts to 0 to 1. With s =
        // 0.25, an f of 0.1 becomes 0.4 between the first two colours, and 0.625 becomes 0.5
        // between the last two.
        const float s = def.m_Color2Ratio;
        if (f < s)
            f = f / s;
        else
        {
            a      = float(c2);
            b      = float(c3);
            f      = (f - s) / (1.0f - s);
            second = true;
        }
    }
    const float u = f * kQuarterTurn;
    float       v;
    switch (def.m_ColorPulseRamp)
    {
    case CPartDef::RAMP_LINEAR:
        v = a + f * (b - a);
        break;
    case CPartDef::RAMP_ACCEL:
        // Slow at the first colour, fastest around the middle one and slow again into the third.
        // Halfway through a part the cosine form has covered 0.29 of the way and the sine form
        // 0.71.
        v = second ? a + x_sin(u) * (b - a) : a + (1.0f - x_cos(u)) * (b - a);
        break;
    default:
        // The reverse of the ramp above: it leaves the first colour quickly, lingers at the middle
        // one and reaches the third at speed.
        v = second ? a + (1.0f - x_cos(u)) * (b - a) : a + x_sin(u) * (b - a);
        break;
    }
    // Written as a negated test so that a NaN also ends as 0 and never reaches the conversion to
    // int.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return int(v);
}

void CParticle::UpdateAlpha()
{
    if (!m_pPartDef)
        return;
    m_Flags |= PF_ALPHA_DONE;
    const CPartDef& def = *m_pPartDef;
    float           a   = def.m_FormulaA.empty() ? 1.0f : std::clamp(EvaluateFormulaAlpha(), 0.0f, 1.0f);
    float           fi  = 1.0f;
    // Past the fade-in time the factor stays at 1, and a fade-in time of 0 skips the division.
    if (def.m_FadeInTime > 0.0f && m_Age <= def.m_FadeInTime)
        fi = std::clamp(m_Age / def.m_FadeInTime, 0.0f, 1.0f);
    float       fo        = 1.0f;
    const float remaining = m_Life - m_Age;
    // Fades over the last part of the life: with a life of 5, an age of 4.5 and a fade of 2, the
    // factor is 0.25. A life of 0 or less has no end to fade towards.
    if (def.m_FadeOutTime > 0.0f && m_Life > 0.0f && remaining < def.m_FadeOutTime)
        fo = std::clamp(remaining / def.m_FadeOutTime, 0.0f, 1.0f);
    // The parent's factor goes into fo and not straight into the alpha, so a faded parent can also
    // mark this particle as faded below.
    if (def.Flag(CPartDef::PDF_FADE_WITH_PARENT) && m_pParent)
        fo *= m_pParent->UpdateAlphaFadeOut();
    a = std::clamp(a * fi * fo, 0.0f, 1.0f);
    if (def.Flag(CPartDef::PDF_CENTER_POINT_VISIBLE))
        a *= GetCenterPointVisibilityAlpha();
    m_Color.a = u8(a * 255.0f);
    // Only the fade-out is compared. A particle that is dark because its fade-in has just begun,
    // or because its formula gives 0, is not marked.
    if (fo <= (m_pSystem ? m_pSystem->m_FadeCullThreshold : 0.0f))
        m_Flags |= PF_FADED;
}

// Needs a definition, which UpdateAlpha has already checked. The state between calls is
// PF_CENTER_VISIBLE and the age at which the present fade is taken to have begun.
float CParticle::GetCenterPointVisibilityAlpha()
{
    const CPartDef& def = *m_pPartDef;
    // Without a system nothing hides the centre.
    const bool visible = m_pSystem ? m_pSystem->ParticleCenterPointVisible(this) != 0 : true;
    const bool was     = (m_Flags & PF_CENTER_VISIBLE) != 0;
    if (visible != was)
    {
        const float e = m_Age - m_VisibilityChangeTime;
        // The running fade turns round where it stands, so the alpha does not jump.
        if (visible)
        {
            // g is how far the fade-out had got. With a fade-out of 2 and a fade-in of 1, a change
            // after 0.5 gives g = 0.25 and alpha 0.75, so the fade-in is dated back by 0.75 to
            // start at that alpha.
            const float g          = def.m_FadeOutTime > 0.0f ? std::clamp(e / def.m_FadeOutTime, 0.0f, 1.0f) : 1.0f;
            m_VisibilityChangeTime = m_Age - (1.0f - g) * def.m_FadeInTime;
            m_Flags |= PF_CENTER_VISIBLE;
        }
        else
        {
            // Here g is the alpha the fade-in had reached, and the fade-out is dated back by the
            // share already missing.
            const float g          = def.m_FadeInTime > 0.0f ? std::clamp(e / def.m_FadeInTime, 0.0f, 1.0f) : 1.0f;
            m_VisibilityChangeTime = m_Age - (1.0f - g) * def.m_FadeOutTime;
            m_Flags &= ~u32(PF_CENTER_VISIBLE);
        }
    }
    // Computed again because the change time may just have been moved.
    const float e = m_Age - m_VisibilityChangeTime;
    float       numerator, divisor;
    if (visible)
    {
        numerator = e;
        divisor   = def.m_FadeInTime;
    }
    else
    {
        numerator = def.m_FadeOutTime - e;
        divisor   = def.m_FadeOutTime;
    }
    // Long after a fade-out its numerator is negative; it is held at 0.
    numerator = std::max(numerator, 0.0f);
    if (divisor <= 0.0f)
        divisor = 0.001f;
    return std::min(numerator / divisor, 1.0f);
}

void CParticle::UpdateScale()
{
    if (!m_pPartDef)
        return;
    const CPartDef& def = *m_pPartDef;
    vector3         s   = def.m_TextureScale;
    if (!def.m_FormulaXScale.empty())
        s.x = EvaluateFormulaXScale();
    if (!def.m_FormulaYScale.empty())
        s.y = EvaluateFormulaYScale();
    if (!def.m_FormulaZScale.empty())
        s.z = EvaluateFormulaZScale();
    const float f = m_Age / LifeOf(*this);
    // On each axis -1 stands for no target. A target replaces the formula's result, as it runs
    // from the texture scale: from 1 to 3 gives 2 at half the life.
    if (def.m_ScaleTo.x != -1.0f)
        s.x = def.m_TextureScale.x + f * (def.m_ScaleTo.x - def.m_TextureScale.x);
    if (def.m_ScaleTo.y != -1.0f)
        s.y = def.m_TextureScale.y + f * (def.m_ScaleTo.y - def.m_TextureScale.y);
    if (def.m_ScaleTo.z != -1.0f)
        s.z = def.m_TextureScale.z + f * (def.m_ScaleTo.z - def.m_TextureScale.z);
    // Formulas and targets may go below zero; a negative size is held at 0, so the quad is not
    // turned inside out.
    m_Scale = vector3(std::max(s.x, 0.0f), std::max(s.y, 0.0f), std::max(s.z, 0.0f));
}

void CParticle::SetupAnimation()
{
    if (!m_pPartDef)
        return;
    const CPartDef& def   = *m_pPartDef;
    const int       count = def.m_AnimFrameCount;
    // A random part of a frame keeps particles from changing frames in step; the synch flag starts
    // them all at 0.
    float           start = def.Flag(CPartDef::PDF_TEXTURE_SYNCH) ? 0.0f : float(x_rand()) / 2147483648.0f;
    switch (def.m_TexturePlayback)
    {
    case CPartDef::LOOP_RAND:
    case CPartDef::ONCE_RAND:
    case CPartDef::TOEND_RAND:
    case CPartDef::LIFE_RAND:
        // The check also keeps the remainder from being taken by zero.
        if (count >= 2)
            start += float(x_rand() % count);
        break;
    case CPartDef::PINGPONG_RAND:
        if (count >= 2)
            start += float(2 * (x_rand() % (count - 1)));
        break;
    case CPartDef::RAND:
        // No step counted from a non-negative time equals -1, so the first update picks a frame.
        m_RandFrameLast = -1;
        break;
    default:
        break;
    }
    float fps;
    bool  reverse;
    if (def.m_TexturePlayback == CPartDef::LIFE || def.m_TexturePlayback == CPartDef::LIFE_RAND)
    {
        // The rate at which the last frame ends just as the life does. From a start of 2 in 8
        // frames, a life of 3 gives 2 frames per unit of time. The definition's rate only supplies
        // the direction.
        fps     = (float(count) - start) / std::max(m_Life, 0.0001f);
        reverse = def.m_TextureFrameRate < 0.0f;
    }
    else
    {
        fps = def.m_TextureFrameRate;
        if (def.m_AnimRandFps != 0.0f)
            fps += x_frand(-def.m_AnimRandFps, def.m_AnimRandFps);
        // Judged after the random part is added, since that can turn a slow rate round.
        reverse = fps < 0.0f;
    }
    // The sign goes into the flag and the rate is stored without it, so the step count in
    // UpdateAnimation only grows with time.
    m_Flags          = reverse ? (m_Flags | PF_ANIM_REVERSE) : (m_Flags & ~u32(PF_ANIM_REVERSE));
    m_AnimFps        = std::fabs(fps);
    m_AnimStartFrame = start;
}

void CParticle::UpdateAnimation()
{
    m_Flags |= PF_ANIM_DONE;
    if (!m_pPartDef)
        return;
    // A negative texture marks an animation that has not been set up; the end of this method
    // replaces it.
    if (m_AnimTexture < 0)
        SetupAnimation();
    const CPartDef& def   = *m_pPartDef;
    const int       count = def.m_AnimFrameCount;
    int             frame = def.m_FirstFrame;
    if (count >= 2)
    {
        // Held below the int range so the frame count stays defined on a very long life.
        int n = int(std::min(m_AnimStartFrame + GetTimeUnmodified() * m_AnimFps, 1.0e9f));
        switch (def.m_TexturePlayback)
        {
        case CPartDef::LOOP:
        case CPartDef::LOOP_RAND:
            n %= count;
            break;
        case CPartDef::ONCE:
        case CPartDef::ONCE_RAND:
            // Playing past the last frame ends the particle. The frame is held at the last one, so
            // the index stays valid for the rest of this call.
            if (n >= count)
            {
                Kill();
                n = count - 1;
            }
            break;
        case CPartDef::PINGPONG:
        case CPartDef::PINGPONG_RAND:
        {
            // The two end frames are shown once per cycle: 4 frames give a cycle of 6, and steps 0
            // to 5 show 0, 1, 2, 3, 2, 1.
            const int cycle = 2 * (count - 1);
            n %= cycle;
            if (n >= count)
                n = cycle - n;
            break;
        }
        case CPartDef::RAND:
            // A new frame is drawn only when the step changes; otherwise it would change on every
            // update whatever the rate.
            if (n == m_RandFrameLast)
                return;
            m_RandFrameLast = n;
            n               = x_rand() % count;
            break;
        default: // to the end, and over the life
            n = std::min(n, count - 1);
            break;
        }
        // Mirrored after the playback mode has chosen its step, so the modes above need not know
        // about direction.
        if (m_Flags & PF_ANIM_REVERSE)
            n = count - 1 - n;
        frame = n + def.m_FirstFrame;
    }
    if (frame == m_AnimFrame)
        return;
    m_AnimFrame       = frame;
    const int texture = frame / AnimFramesPerTexture(def);
    if (texture == m_AnimTexture)
        return;
    if (m_pSystem)
    {
        CParticleRenderOrderManager& order = m_pSystem->m_RenderOrder;
        const int                    list  = DrawOrderOf(def);
        // The entry was added under the old texture's key, so it is taken out before a new one is
        // made. Sorted particles keep the entry they have.
        if ((m_Flags & PF_IN_RENDER_LIST) && !def.Flag(CPartDef::PDF_SORTED_RENDER))
            order.RemoveParticle(this, list);
        // Tested anew and not as an else, so a particle just removed can be added again; this
        // needs RemoveParticle to clear the flag.
        if (!(m_Flags & PF_IN_RENDER_LIST))
        {
            const int key = texture + def.m_FirstTextureIndex;
            // A refused entry makes the list grow by 250 before it is tried again.
            if (!order.AddParticle(this, list, key))
            {
                order.Resize(order.m_ListCount + 250);
                order.AddParticle(this, list, key);
            }
        }
    }
    m_AnimTexture = texture;
}
