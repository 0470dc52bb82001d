// The modulator parameters and the 3D parameter blocks of an instance.
#include "audio/AudioDriver.h"
#include "audio/AudioInstance.h"
#include "audio/PS2_Audio.h"
#include "base/x_math.h"

#include <cstring>

namespace
{

// An instance without an item and one whose item is a null object are refused alike.
bool IsNull(const AudioInstance* i) { return !i->m_pItem || i->m_pItem->m_Kind == AUDIO_KIND_NULL; }

bool IsPlayable(const AudioInstance* i)
{
    return i->m_pItem && (i->m_pItem->m_Kind == AUDIO_KIND_SAMPLE || i->m_pItem->m_Kind == AUDIO_KIND_STREAM);
}

// The first float and the count of each 3D block.
struct Block
{
    int first, count;
};
// Indexed by AAA_3DPARM_NAME, so the rows must keep the order of that enum. Float 17 lies between
// blocks 4 and 5 and is reached only through the last row, which spans all 32.
constexpr Block k3DBlocks[8] = {{AUDIO_3D_POSITION, 3},
                                {AUDIO_3D_VELOCITY, 3},
                                {AUDIO_3D_DISTANCE, 4},
                                {AUDIO_3D_BLOCK3, 6},
                                {AUDIO_3D_BLOCK4, 1},
                                {AUDIO_3D_BLOCK5, 14},
                                {0, 0},
                                {0, AUDIO_3D_FLOATS}};

// Applies a volume change to whatever sounds now: the sample or stream
// itself, or a list's playing child.
void ApplyVolume(AudioInstance* i)
{
    if (IsPlayable(i))
    {
        if (i->IsActive())
            i->Adjust_Sounds_Volume();
    }
    else if (AudioInstance* c = i->m_pPlayingChild)
    {
        // Set before the active check, so an idle child keeps the mark as well.
        c->m_Flags |= AudioInstance::FLAG_3D_DIRTY;
        if (c->IsActive())
            c->Adjust_Sounds_Volume();
    }
}

void ApplyPitch(AudioInstance* i)
{
    // A list without a playing child gives null here, and the new pitch is then only stored in the
    // list.
    AudioInstance* target = IsPlayable(i) ? i : i->m_pPlayingChild;
    if (target && target->IsActive())
        target->Bend_Sounds_Pitch();
}
} // namespace

void AudioInstance::Adjust_Sounds_Volume() { XX_SetChannelVolume(this); }

void AudioInstance::Bend_Sounds_Pitch()
{
    // While everything is paused the bend is not sent; the new value just stays in m_Pitch.
    const AudioDriver* d = AudioDriver::DriverPointer;
    if (!d || !d->m_PausedAll)
        XX_BendChannelPitch(this);
}

// Volume, pan, surround and pitch are given relative to the parameter block, and what is stored is
// the combined result. GetModulatorValue returns that result, so feeding it back in applies the
// block twice: with a block volume of 0.8, setting 0.5 stores 0.4, and setting 0.4 then stores
// 0.32. With defer the value is stored without touching a sounding voice.
int AudioInstance::SetModulatorValue(AAA_PARM_NAME name, float value, bool defer)
{
    if (IsNull(this))
        return -5;
    if (!m_Loaded)
        return AUDIO_ERR_NOT_LOADED;
    const SL_Parms* p = m_pItem->m_pParms;
    switch (name)
    {
    case AAA_PARM_VOLUME:
        m_Volume = value * (p ? p->Volume() : 1.0f);
        if (!defer)
            ApplyVolume(this);
        return 0;
    case AAA_PARM_PAN:
        // A 3D object accepts the call but keeps its pan as it is.
        if (Is3D())
            return 0;
        // The sum is held between -1 and 1: 0.7 on top of a block pan of 0.5 makes 1.2 and is
        // stored as 1.0.
        m_Pan[0] = m_Pan[1] = x_Clamp(value + (p ? p->Pan() : 0.0f), -1.0f, 1.0f);
        if (!defer)
            ApplyVolume(this);
        return 0;
    case AAA_PARM_SURROUND:
        if (!(m_pItem->m_Flags & AUDIO_FLAG_SURROUND))
            return -4;
        m_Parm2[0] = m_Parm2[1] = x_Clamp(value + (p ? p->Word(8) : 0.0f), -1.0f, 1.0f);
        if (!defer)
            ApplyVolume(this);
        return 0;
    case AAA_PARM_PITCH:
        // Added in cents and not clamped: -50 on a block pitch of 200 stores 150.
        m_Pitch[0] = m_Pitch[1] = value + (p ? p->Pitch() : 0.0f);
        if (!defer)
            ApplyPitch(this);
        return 0;
    case AAA_PARM_CHANCE:
        // This and the cases below store the value as given, without the parameter block, and
        // reach no voice, so defer makes no difference to them.
        m_Parm7 = value;
        return 0;
    case AAA_PARM_TIME:
        m_Parm8 = value;
        return 0;
    case AAA_PARM_TIMEVAR:
        m_Parm9 = value;
        return 0;
    case AAA_PARM_11:
        m_Parm11 = value;
        return 0;
    case AAA_PARM_12:
        m_Parm12 = value;
        return 0;
    default:
        // AAA_PARM_LOOPS and AAA_PARM_VALUE5 also end here, as they exist only in the integer
        // overload. Passing a float literal for them picks this one and fails.
        return -304;
    }
}

// Keeps the whole-number parameters itself and converts the rest for the float overload, so a
// volume of 1 given as an integer works like 1.0f.
int AudioInstance::SetModulatorValue(AAA_PARM_NAME name, int value, bool defer)
{
    if (IsNull(this))
        return -5;
    if (!m_Loaded)
        return AUDIO_ERR_NOT_LOADED;
    switch (name)
    {
    case AAA_PARM_LOOPS:
        m_Parm4 = value;
        return 0;
    case AAA_PARM_VALUE5:
        m_Parm5 = value;
        return 0;
    case AAA_PARM_6:
        return 0;
    default:
        return SetModulatorValue(name, (float)value, defer);
    }
}

// The value pointer may be null to test whether a parameter can be read; on an error it is not
// written. Surround and chance can be set but not read, and return -304.
int AudioInstance::GetModulatorValue(AAA_PARM_NAME name, float* value) const
{
    if (IsNull(this))
        return -5;
    if (!m_Loaded)
        return AUDIO_ERR_NOT_LOADED;
    float v = 0.0f;
    switch (name)
    {
    case AAA_PARM_VOLUME:
        v = m_Volume;
        break;
    case AAA_PARM_PAN:
        v = m_Pan[0];
        break;
    case AAA_PARM_PITCH:
        v = m_Pitch[0];
        break;
    case AAA_PARM_LOOPS:
        v = (float)m_Parm4;
        break;
    case AAA_PARM_VALUE5:
        if (IsPlayable(this))
        {
            // A sample or stream reads its playing child's: without one there
            // is nothing to read.
            if (!m_pPlayingChild)
                return -304;
            v = (float)m_pPlayingChild->m_Parm5;
        }
        else
            v = (float)m_Parm5;
        break;
    case AAA_PARM_TIME:
        v = m_Parm8;
        break;
    case AAA_PARM_TIMEVAR:
        v = m_Parm9;
        break;
    case AAA_PARM_11:
        v = m_Parm11;
        break;
    case AAA_PARM_12:
        v = m_Parm12;
        break;
    default:
        return -304;
    }
    if (value)
        *value = v;
    return 0;
}

// Puts parameters back to what the parameter block says. The instance must be loaded, and an
// object of kind AUDIO_KIND_MIC has no such defaults and returns -1.
int AudioInstance::RestoreDefaultModulatorValue(AAA_PARM_NAME name)
{
    if (IsNull(this))
        return -5;
    if (!m_Loaded)
        return AUDIO_ERR_NOT_LOADED;
    if (m_pItem->m_Kind == AUDIO_KIND_MIC)
        return -1;
    const SL_Parms* p = m_pItem->m_pParms;
    if (!p)
        return -5;
    switch (name)
    {
    case AAA_PARM_VOLUME:
    case AAA_PARM_PAN:
    // Passes the neutral value, 1 for the factor and 0 for the offsets, so the setter stores the
    // block's own: a block volume of 0.8 times 1.0 gives 0.8.
    case AAA_PARM_PITCH:
        // Restoring always defers: nothing is applied at once.
        return SetModulatorValue(name, name == AAA_PARM_VOLUME ? 1.0f : 0.0f, true);
    case AAA_PARM_SURROUND:
        return (m_pItem->m_Flags & AUDIO_FLAG_SURROUND) ? SetModulatorValue(name, 0.0f, true) : -4;
    case AAA_PARM_LOOPS:
        m_Parm4 = p->LoopCount();
        return 0;
    case AAA_PARM_6:
        return 0;
    case AAA_PARM_CHANCE:
        m_Parm7 = p->PlayChance();
        return 0;
    case AAA_PARM_TIME:
        m_Parm8 = p->TimeValue();
        return 0;
    case AAA_PARM_TIMEVAR:
        m_Parm9 = p->TimeVariance();
        return 0;
    case AAA_PARM_11:
        m_Parm11 = p->Word(10);
        return 0;
    case AAA_PARM_12:
        m_Parm12 = p->Word(11);
        return 0;
    case AAA_PARM_ALL:
        // Each result is ignored, so one refused parameter does not stop the others.
        // AAA_PARM_VALUE5 is not in the list and keeps its current value.
        for (AAA_PARM_NAME n : {AAA_PARM_VOLUME, AAA_PARM_PAN, AAA_PARM_PITCH, AAA_PARM_LOOPS, AAA_PARM_6,
                                AAA_PARM_CHANCE, AAA_PARM_TIME, AAA_PARM_TIMEVAR, AAA_PARM_11, AAA_PARM_12})
            RestoreDefaultModulatorValue(n);
        if (m_pItem->m_Flags & AUDIO_FLAG_SURROUND)
            RestoreDefaultModulatorValue(AAA_PARM_SURROUND);
        return 0;
    default:
        return -304;
    }
}

// Writes one block of 3D floats and updates the sound only if something changed. The data must
// hold the whole block: 12 bytes for a position, 128 for AAA_3DPARM_ALL. With applyOnly the data
// is not read and the stored state is applied again.
int AudioInstance::Set3DParameterModulatorValue(AAA_3DPARM_NAME name, const void* data, bool applyOnly)
{
    if (IsNull(this))
        return -5;
    if (m_pItem->m_Kind == AUDIO_KIND_MIC || !(m_pItem->m_Flags & AUDIO_FLAG_3D))
        return -320;
    // Keeps the index into k3DBlocks within its eight rows.
    if (name < 0 || name > AAA_3DPARM_ALL)
        return -4;
    bool changed = applyOnly || name == AAA_3DPARM_APPLY;
    if (!applyOnly && name != AAA_3DPARM_APPLY && data)
    {
        const Block  b    = k3DBlocks[name];
        const size_t size = sizeof(float) * (size_t)b.count;
        // Compares bytes, so setting the same position again costs no back end call, while 0.0
        // against -0.0 counts as a change.
        if (std::memcmp(&m_3D[b.first], data, size) != 0)
        {
            std::memcpy(&m_3D[b.first], data, size);
            m_Flags |= FLAG_3D_DIRTY;
            changed = true;
        }
    }
    if (changed)
        ApplyVolume(this);
    return 0;
}

// Copies a block out; the buffer must have room for its full count of floats. AAA_3DPARM_APPLY has
// no floats and is refused.
int AudioInstance::Get3DParameterModulatorValue(AAA_3DPARM_NAME name, void* data) const
{
    if (IsNull(this))
        return -5;
    if (name < 0 || name > AAA_3DPARM_ALL || name == AAA_3DPARM_APPLY)
        return -4;
    if (!(m_pItem->m_Flags & AUDIO_FLAG_3D))
        return -320;
    const Block b = k3DBlocks[name];
    if (data)
        std::memcpy(data, &m_3D[b.first], sizeof(float) * (size_t)b.count);
    return 0;
}

// Reloads 3D blocks from the 3D parameters of the item. Position and velocity have no defaults
// there, so even AAA_3DPARM_ALL leaves them as they are.
int AudioInstance::Restore3DDefaultModulatorValue(AAA_3DPARM_NAME name)
{
    if (IsNull(this))
        return -5;
    if (!m_Loaded)
        return AUDIO_ERR_NOT_LOADED;
    // Lists succeed without any change, before the test for 3D parameters could refuse them.
    if (AudioIsListKind(m_pItem->m_Kind))
        return 0;
    const SL_3DParms* t = m_pItem->m_pParms ? m_pItem->m_pParms->m_p3D : nullptr;
    if (!t || !(m_pItem->m_Flags & AUDIO_FLAG_3D))
        return -320;
    const bool all = name == AAA_3DPARM_ALL;
    if (all || name == AAA_3DPARM_DISTANCE)
    {
        // A minimum distance of 0 or less would divide by zero: it stays 1.0.
        m_3D[AUDIO_3D_DISTANCE]     = t->Word(3) > 0.0f ? t->Word(3) : 1.0f;
        m_3D[AUDIO_3D_DISTANCE + 1] = t->Word(4);
        m_3D[AUDIO_3D_DISTANCE + 2] = t->Word(5);
        m_3D[AUDIO_3D_DISTANCE + 3] = t->Word(6);
    }
    if (all || name == AAA_3DPARM_BLOCK3)
    {
        // Only floats 0, 1 and 5 of this block have defaults; 2 to 4 keep their values.
        m_3D[AUDIO_3D_BLOCK3]     = t->Word(0);
        m_3D[AUDIO_3D_BLOCK3 + 1] = t->Word(1);
        m_3D[AUDIO_3D_BLOCK3 + 5] = t->Word(2);
    }
    if (all || name == AAA_3DPARM_BLOCK4)
        m_3D[AUDIO_3D_BLOCK4] = t->Word(7);
    if (all || name == AAA_3DPARM_BLOCK5)
    {
        for (int i = 0; i < 4; ++i)
            m_3D[AUDIO_3D_BLOCK5 + i] = t->Word(8 + i);
        // Takes the same word as the fourth distance value. A later change of the distance block
        // alone does not carry over to this float.
        m_3D[AUDIO_3D_BLOCK5 + 4]  = t->Word(6);
        m_3D[AUDIO_3D_BLOCK5 + 12] = 0.25f;
    }
    // Only marks the state as changed; no sounding voice is updated from here.
    m_Flags |= FLAG_3D_DIRTY;
    return 0;
}
