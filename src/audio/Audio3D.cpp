// The listener, the cheap 3D model (distance gain and direction, no
// filtering) and the play values: left and right volume and pitch.
#include "audio/AudioDriver.h"
#include "audio/PS2_Audio.h"
#include "base/x_math.h"

#include <cmath>
#include <cstring>

namespace
{
// Which floats of the listener each mask bit names.
struct ListenerField
{
    u32 bit;
    // Index of the field's first float in m_Values, and how many floats it spans.
    int first, count;
};
// The ranges adjoin without gaps and cover floats 0 to 26. SetListenerProperties and the listener
// code below use the same indexes as literals, so a change of layout must be made in both.
const ListenerField kFields[] = {{LISTENER_POSITION, 0, 3}, {LISTENER_VELOCITY, 3, 3}, {LISTENER_FRONT, 6, 3},
                                 {LISTENER_UP, 9, 3},       {LISTENER_VALUE0, 12, 1},  {LISTENER_VALUE1, 13, 1},
                                 {LISTENER_VALUE2, 14, 1},  {LISTENER_EFFECTS, 15, 12}};

// Copies the fields MASK names from FROM into TO; the mask of those that
// differed.
u32 CopyChanged(u32 mask, const AAA_THREE_D_LISTENER& from, AAA_THREE_D_LISTENER& to)
{
    u32 changed = 0;
    for (const ListenerField& f : kFields)
    {
        if (!(mask & f.bit))
            continue;
        const size_t bytes   = sizeof(float) * (size_t)f.count;
        // Single floats are compared by value and longer fields by their bytes, so in a vector 0.0
        // and -0.0 count as different.
        const bool   differs = f.count == 1 ? from.m_Values[f.first] != to.m_Values[f.first]
                                            : std::memcmp(&from.m_Values[f.first], &to.m_Values[f.first], bytes) != 0;
        if (differs)
        {
            std::memcpy(&to.m_Values[f.first], &from.m_Values[f.first], bytes);
            changed |= f.bit;
        }
    }
    return changed;
}

// Left and right gains in half-degree steps, starting at 45 degrees. Entry 0 is the centre with
// about 0.707 on both sides, entry 90 is fully right (0, 1) and entry 630 fully left (1, 0).
// Between 90 and 630 at least one gain is zero or negative, up to rounding, so entry 360 is the
// centre with both signs flipped.
struct PositionTable
{
    float gains[720][2];
    PositionTable()
    {
        for (int i = 0; i < 720; ++i)
        {
            const double a = (45.0 + i / 2.0) * 3.14159265358979323846 / 180.0;
            gains[i][0]    = (float)std::cos(a);
            gains[i][1]    = (float)std::sin(a);
        }
    }
};
const PositionTable s_Table;

// Folds an angle near straight ahead into the table's continuous range.
int Fold(int a)
{
    // Entries 271 to 359 and 631 to 719 differ only in sign. Moving the first range up gives
    // left-hand angles positive gains: 350 becomes 710, which is 400 degrees, just left of centre.
    // In the same way 370 becomes 10.
    if (a >= 271 && a <= 359)
        return a + 360;
    if (a >= 360 && a <= 449)
        return a - 360;
    return a;
}
} // namespace

// An entry outside the table, such as an unset angle of -1, gives the centre.
const float* PS2_PL2_Position(int entry) { return s_Table.gains[(entry >= 0 && entry < 720) ? entry : 0]; }

int AudioDriver::Set3dListenerValue(unsigned int mask, const AAA_THREE_D_LISTENER* listener)
{
    if (!listener)
        return 0;
    // Only fields that really changed are passed on, so setting the same listener again costs no
    // update of the playing sounds.
    const u32 changed = CopyChanged(mask, *listener, m_Listener);
    if (changed)
        Set3DListenerParms(changed, &m_Listener);
    return 0;
}

int AudioDriver::Set3DListenerParms(unsigned int mask, const AAA_THREE_D_LISTENER* listener)
{
    u32 changed = CopyChanged(mask, *listener, g3DListener);
    // The right vector depends on both front and up, so it is rebuilt when either is named, even
    // if unchanged. Setting LISTENER_UP then forces the update below.
    if (mask & (LISTENER_FRONT | LISTENER_UP))
    {
        std::memcpy(m_Front, &g3DListener.m_Values[6], sizeof m_Front);
        std::memcpy(m_Up, &g3DListener.m_Values[9], sizeof m_Up);
        Cheap3DCalcMicMatrix();
        changed |= LISTENER_UP;
    }
    if (changed)
    {
        // The values come from m_Listener, not from the argument; Set3dListenerValue has already
        // updated it by the time it calls this.
        XX_Set3DListenerValues(changed, &m_Listener);
        MicChange_UpdateAll_ShellPointer_3D_Sound();
    }
    return 0;
}

int AudioDriver::Get3dListenerValue(AAA_THREE_D_LISTENER* out) const
{
    if (out)
        *out = m_Listener;
    return 0;
}

void AudioDriver::SetListenerProperties(ItemObject* item)
{
    if (!item || !item->m_pMicParms)
        return;
    // Starts from the current listener and replaces only the values from 12 on; the mask leaves
    // position, velocity and orientation out.
    AAA_THREE_D_LISTENER l = m_Listener;
    std::memcpy(&l.m_Values[12], item->m_pMicParms->m_Words, sizeof item->m_pMicParms->m_Words);
    Set3dListenerValue(LISTENER_VALUE0 | LISTENER_VALUE1 | LISTENER_VALUE2 | LISTENER_EFFECTS, &l);
}

void AudioDriver::Cheap3DCalcMicMatrix()
{
    // The cross product of up and front, in that order. Up (0, 1, 0) and front (0, 0, 1) give
    // right (1, 0, 0); swapping the operands would swap left and right.
    const float* u = m_Up;
    const float* f = m_Front;
    m_Right[0]     = u[1] * f[2] - u[2] * f[1];
    m_Right[1]     = u[2] * f[0] - u[0] * f[2];
    m_Right[2]     = u[0] * f[1] - u[1] * f[0];
}

void AudioDriver::Cheap3DUpdate(AudioInstance* i)
{
    if (!i || !i->Is3D())
        return;
    const u32 kind = i->m_pItem->m_Kind;
    if (kind != AUDIO_KIND_SAMPLE && kind != AUDIO_KIND_STREAM)
        return;
    i->m_Flags &= ~AudioInstance::FLAG_3D_DIRTY;
    Cheap3DCalc3D_PosVolPan(i);
}

int AudioDriver::Cheap3DCalc3D_PosVolPan(AudioInstance* i)
{
    // A child takes its position from its topmost parent, and the direction found here is copied
    // back to that parent further down.
    AudioInstance* top = GetHighestInstanceParent(i);
    if (top)
        std::memcpy(&i->m_3D[AUDIO_3D_POSITION], &top->m_3D[AUDIO_3D_POSITION], 3 * sizeof(float));
    float d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = i->m_3D[AUDIO_3D_POSITION + k] - g3DListener.m_Values[k];
    const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);

    // A minimum of 0 or less is the construction default, never divided by.
    float       minimum = i->m_3D[AUDIO_3D_DISTANCE];
    const float maximum = i->m_3D[AUDIO_3D_DISTANCE + 1];
    if (!(minimum > 0.0f))
        minimum = 1.0f;
    const float r           = i->m_3D[AUDIO_3D_DISTANCE + 3] + m_GlobalRolloff;
    float       attenuation = 1.0f;
    if (dist > minimum)
    {
        // Past the maximum distance the gain stops falling. The formula comes down to 1 / x: with
        // minimum 5, rolloff 1 and distance 15, x is 1 + (1 / 5) * 10 = 3 and the gain about 0.33.
        const float D = dist < maximum ? dist : maximum;
        const float x = 1.0f + (r / minimum) * (D - minimum);
        attenuation   = (float)std::pow(10.0, (-20.0 * std::log10((double)x)) / 20.0);
    }
    // A negative rolloff can push x to zero or below, where the logarithm gives no finite result;
    // full volume is used then.
    attenuation = std::isfinite(attenuation) ? x_Clamp(attenuation, 0.0f, 1.0f) : 1.0f;

    float side = 1.0f, front = 1.0f;
    if (dist > 0.00001f)
    {
        front = (d[0] * m_Front[0] + d[1] * m_Front[1] + d[2] * m_Front[2]) / dist;
        side  = (d[0] * m_Right[0] + d[1] * m_Right[1] + d[2] * m_Right[2]) / dist;
    }
    const auto settle = [](float v)
    {
        // Clamps rounding overshoot and flattens tiny values to 0. Without that, a side of -0.0005
        // would give angle 359 instead of 0.
        v = x_Clamp(v, -1.0f, 1.0f);
        return (v > -0.001f && v < 0.001f) ? 0.0f : v;
    };
    side             = settle(side);
    front            = settle(front);
    i->m_Attenuation = attenuation;
    i->m_Side        = side;
    i->m_Front       = front;
    if (top)
    {
        top->m_Side  = side;
        top->m_Front = front;
    }

    const bool oneShot = i->LoopCount() == 1;
    int        a;
    // The angle is in table steps, clockwise from straight ahead. A side of 0.5 gives 44 and -0.5
    // gives 315; for a one-shot behind the listener they give 135 and 224. Looping sounds always
    // use the front half.
    if (!oneShot || front >= 0.0f)
        a = side >= 0.0f ? (int)(89.0f * side) : 359 - (int)(89.0f * -side);
    else
        a = side >= 0.0f ? 179 - (int)(89.0f * side) : 180 + (int)(89.0f * -side);
    const int p = i->m_Angle;
    // Keeps a moving one-shot's angle continuous across straight ahead by using the table's second
    // turn: from 350 to 10 gives 370, and from 10 to 350 gives 710. The two empty branches are
    // cases where the plain angle already follows on. An old angle of -1 means there is nothing to
    // follow.
    if (oneShot && p != -1)
    {
        if (p >= 271 && p < 360 && a < 90)
            a += 360;
        else if (p < 90 && a >= 271 && a < 360)
            a += 360;
        else if (p >= 630 && a < 90)
            ;
        else if (p >= 360 && p < 449 && a >= 271 && a < 360)
            ;
        else if (p >= 360)
        {
            a += 360;
            if (a >= 720)
                a %= 360;
        }
    }
    i->m_Angle = a;
    if (top)
        top->m_Angle = a;
    return 0;
}

void PS2_GetSoundPlayValues(AudioInstance* i, int* left, int* right, int* pitch)
{
    AudioDriver*   d       = AudioDriver::DriverPointer;
    AudioInstance* top     = AudioDriver::GetHighestInstanceParent(i);
    top                    = top ? top : i;
    const ItemObject* item = i->m_pItem;

    // Pitch is in cents, 1200 to the octave, and an output of 4096 stands for 48000 Hz. A 24000 Hz
    // sound raised by 1200 cents gives exactly 4096.
    const double ratio = std::pow(2.0, (double)top->m_Pitch[0] / 1200.0);
    const double f     = std::floor(ratio * (double)i->Frequency());
    *pitch             = (int)(4096.0 * f / 48000.0);

    float cv = 1.0f;
    if (d && item && item->m_Category < AUDIO_CATEGORIES)
        cv = d->m_CategoryVolume[item->m_Category];
    // Written in this form so that NaN also falls back to full volume.
    if (!(cv >= 0.0f && cv <= 1.0f))
        cv = 1.0f;
    float v = cv * (top->m_Volume + top->m_VolumeVariance);
    if (i->Is3D())
    {
        // Must run before the lines below, which read the attenuation, side and angle it
        // refreshes.
        if (d)
            d->Cheap3DUpdate(i);
        v = cv * i->m_Attenuation * (top->m_Volume + top->m_VolumeVariance);
    }

    const int  config = d ? d->m_SpeakerConfig : SPEAKERCONFIG_STEREO;
    float      gL = 1.0f, gR = 1.0f;
    const auto stereoPan = [&](float p)
    {
        p = x_Clamp(p, -1.0f, 1.0f);
        // Panning only lowers the opposite side: 0.25 gives left 0.75 and right 1.
        if (p > 0.0f)
            gL = 1.0f - p;
        else if (p < 0.0f)
            gR = 1.0f + p;
    };
    const auto fromTable = [&](int a)
    {
        const float* g = PS2_PL2_Position(a);
        gL             = g[0];
        gR             = g[1];
    };
    if (config == SPEAKERCONFIG_MONO)
        ;
    else if (config != SPEAKERCONFIG_SURROUND)
        stereoPan(i->Is3D() ? i->m_Side : top->m_Pan[0] + top->m_PanVariance);
    else if (i->Is3D())
    {
        // In surround only one-shot 3D sounds use the angle table; looping ones are panned by side
        // alone.
        if (i->LoopCount() != 1)
            stereoPan(i->m_Side);
        else
        {
            int a = i->m_Angle;
            if (a >= 0 && a < 720)
            {
                a          = Fold(a);
                i->m_Angle = a;
            }
            fromTable(a);
        }
    }
    else if (item && (item->m_Flags & AUDIO_FLAG_SURROUND) && item->m_Kind == AUDIO_KIND_SAMPLE)
    {
        gL = gR       = 0.70710677f;
        i->m_Parm2[0] = i->m_Parm2[1] = 0.0f;
    }
    else if (item && item->Channels() == 2)
        ;
    else
    {
        const float p      = x_Clamp(top->m_Pan[0], -1.0f, 1.0f);
        // The left side counts down from 360, so a tiny left pan gives 360 and folds to 0, the
        // centre. A pan of -0.5 gives 316, folded to 676, with gains of about 0.92 and 0.39.
        int         a      = p >= 0.0f ? (int)(89.0f * p) : 360 - (int)(89.0f * -p);
        const int   folded = Fold(a);
        // A valid stored angle is shifted by the same whole turn as the fold.
        if (i->m_Angle >= 0)
            i->m_Angle += folded - a;
        fromTable(folded);
    }

    // Full volume gives 16383. A result of 0 is replaced by 1, so neither side is ever returned as
    // zero, while table gains may make one negative.
    v                = x_Clamp(v, 0.0f, 1.0f);
    *left            = (int)(16383.0f * v * gL);
    *right           = (int)(16383.0f * v * gR);
    *left            = *left ? *left : 1;
    *right           = *right ? *right : 1;
    i->m_FinalVolume = v;
}
