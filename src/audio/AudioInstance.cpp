/*
 * Builds the live instance of an object id, plays it, stops it and takes it apart. Construction
 * shares or loads the id's ItemObject, then fills the current values from its parameter block and,
 * for a list, loads the entries as child instances. Play starts a sample or stream through the XX_
 * back end, while a list picks one entry and passes the call down to that child. The values and
 * voices of a play are also written to the topmost parent, so that a volume or pitch change on a
 * list can reach the child that sounds. Destroy lets go of children, voices and item in that order
 * before it deletes the instance.
 */
#include "audio/AudioInstance.h"

#include "audio/AudioDriver.h"
#include "audio/PS2_Audio.h"
#include "base/x_random.h"

#include <cstring>
#include <new>

namespace
{
bool IsPlayableKind(u32 kind) { return kind == AUDIO_KIND_SAMPLE || kind == AUDIO_KIND_STREAM; }

// The pitch a play starts with: the base pitch, or a random step of the
// pitch range around it.
float DrawPlayPitch(const SL_Parms* p)
{
    if (!p)
        return 0.0f;
    // Steps through the range centred on the base pitch. A range of 4 with step 2 gives steps = 3
    // and half = 1, so remainders 0, 1 and 2 yield base - 2, base and base + 2.
    const float range = p->Word(4), step = p->Word(5);
    // Past this test steps is at least 1, so the remainder below never divides by 0. The negated
    // form also sends a NaN range or step to the plain base pitch.
    if (!(range >= 2.0f && step > 1.0f))
        return p->Word(3);
    const int steps = (int)(1.0f + range / step);
    const int half  = steps / 2;
    return p->Word(3) - (float)half * step + (float)(x_rand() % steps) * step;
}

// Gives an offset without the base pitch, so a missing block or a range too small to step through
// yields 0. The sign comes from a second x_rand draw.
float DrawPitchVariance(const SL_Parms* p)
{
    if (!p)
        return 0.0f;
    const float range = p->Word(4), step = p->Word(5);
    if (!(range >= 2.0f && step > 1.0f))
        return 0.0f;
    const int steps = (int)(1.0f + range / step);
    const int half  = steps / 2;
    float     r     = (float)half * step + (float)(x_rand() % steps) * step;
    return (x_rand() & 1) ? -r : r;
}

float DrawVolumeVariance(const SL_Parms* p) { return p && p->Word(2) >= 0.02f ? AudioFractionDraw(p->Word(2)) : 0.0f; }
float DrawPanVariance(const SL_Parms* p) { return p && p->Word(7) != 0.0f ? AudioFractionDraw(p->Word(7)) : 0.0f; }
} // namespace

float AudioFractionDraw(float v)
{
    // Works in whole hundredths and halves their number: v = 0.5 gives n = 25, so the size drawn
    // runs from 0 to 0.24 before the sign is chosen.
    const int n = (int)(100.0f * v) / 2;
    // A variance below 0.02 leaves nothing to draw from (no remainder by 0).
    if (n == 0)
        return 0.0f;
    float r = (float)(x_rand() % n) / 100.0f;
    if (r > v)
        r = v;
    else
        r = r < 0.0f ? 0.0f : r > 1.0f ? 1.0f : r;
    return (x_rand() & 1) ? -r : r;
}

// An id the driver already holds an item for shares that item and raises its count; otherwise a
// new item is made and loaded on the spot. A load that fails does not throw: the instance ends up
// as a null object.
AudioInstance::AudioInstance(int id, void* parent, int loadValue)
    : m_pParent(static_cast<AudioInstance*>(parent)), m_LoadValue(loadValue), m_Id(id)
{
    m_3D[AUDIO_3D_DISTANCE]     = 1.0f;
    m_3D[AUDIO_3D_DISTANCE + 1] = 13.0f;
    AudioDriver* d              = AudioDriver::DriverPointer;
    // Without a driver or with a negative id the instance stays without an item, which the methods
    // below treat like a null object.
    if (!d || id < 0)
        return;
    ItemObject* item = id < AUDIO_MAX_ITEMS ? d->m_Items[id] : nullptr;
    if (item)
    {
        m_pItem = item;
        ++item->m_RefCount;
        m_Kind = (u16)item->m_Kind;
    }
    else
    {
        item             = new ItemObject;
        item->m_Id       = id;
        item->m_Created  = 1;
        item->m_Kind     = d->GetTypeFromCache(id);
        item->m_Flags    = d->GetFlagsFromCache(id);
        item->m_RefCount = 1;
        // SetUpAudioLoad reaches the item through the instance, so this pointer has to be set
        // before the call. An id of AUDIO_MAX_ITEMS or more gets an item that is not entered in
        // the driver's table.
        m_pItem          = item;
        if (id < AUDIO_MAX_ITEMS)
            d->m_Items[id] = item;
        XX_Refresh_Audio();
        d->SetUpAudioLoad(this);
    }
    // Reached by an attached null item and by a new one whose load came to nothing. It counts as
    // loaded, but gets no defaults and no variances.
    if (item->m_Kind == AUDIO_KIND_NULL)
    {
        m_Loaded = 1;
        m_Kind   = AUDIO_KIND_NULL;
        item->m_RefCount += 2;
        return;
    }
    if (item->m_Loaded)
    {
        // Must come before RestoreDefaults and PostLoadOperations: both end in restore calls that
        // return AUDIO_ERR_NOT_LOADED while this is 0.
        m_Loaded = 1;
        RestoreDefaults();
        m_Flags |= FLAG_3D_DIRTY;
        // Runs after RestoreDefaults because it replaces the volume set there, for a child by the
        // product with its top parent's volume.
        PostLoadOperations(false);
        if (item->m_Kind != AUDIO_KIND_MIC)
            DrawVariances();
    }
}

// Frees the entry array but neither the child instances nor the item; Destroy releases those
// before it deletes the instance.
AudioInstance::~AudioInstance()
{
    StopVoices();
    delete[] m_pChildList;
}

void AudioInstance::StopVoices()
{
    if (m_pItem && m_pItem->m_Kind == AUDIO_KIND_STREAM)
    {
        // Stream channels run from 0 to 7, and -1 means no stream is held, so an idle instance
        // makes no back end call.
        if (m_StreamChannel >= 0 && m_StreamChannel < 8)
            XX_StopStream(this);
    }
    else if (m_Voice >= 0)
        XX_StopSFX(m_Id, m_Voice, m_Voice2, this);
}

bool AudioInstance::Is3D() const { return m_pItem && (m_pItem->m_Flags & AUDIO_FLAG_3D) && m_pItem->m_pParms; }

// Without a parameter block the sound counts as played once.
int AudioInstance::LoopCount() const { return m_pItem && m_pItem->m_pParms ? m_pItem->m_pParms->LoopCount() : 1; }

u32 AudioInstance::Frequency() const { return m_pItem && m_pItem->m_pParms ? m_pItem->m_pParms->Frequency() : 0; }

// Covers the modulator parameters alone, without AAA_PARM_VALUE5. The 3D blocks come back through
// Restore3DDefaultModulatorValue, which PostLoadOperations calls.
void AudioInstance::RestoreDefaults() { RestoreDefaultModulatorValue(AAA_PARM_ALL); }

// A missing parameter block gives three zeros, as the draw helpers accept null. Play later
// replaces the volume and pan variances with draws of its own but leaves m_PitchVariance as set
// here.
void AudioInstance::DrawVariances()
{
    const SL_Parms* p = m_pItem ? m_pItem->m_pParms : nullptr;
    m_VolumeVariance  = DrawVolumeVariance(p);
    m_PitchVariance   = DrawPitchVariance(p);
    m_PanVariance     = DrawPanVariance(p);
}

void AudioInstance::PostLoadOperations(bool noChildren)
{
    const SL_Parms* p    = m_pItem ? m_pItem->m_pParms : nullptr;
    const u32       kind = m_pItem ? m_pItem->m_Kind : AUDIO_KIND_NULL;
    if (!p)
        return;
    if (kind != AUDIO_KIND_MIC)
        m_Polyphony = (s32)p->Polyphony();
    // These kinds take over the polyphony only: no volume, no children and no 3D defaults are set
    // for them here.
    if (kind == 135 || kind == 137 || kind == 138)
        return;
    if (IsPlayableKind(kind))
    {
        AudioInstance*  top = AudioDriver::GetHighestInstanceParent(this);
        const SL_Parms* tp  = top && top->m_pItem ? top->m_pItem->m_pParms : nullptr;
        // Both factors come from the parameter blocks and not from m_Volume, so running this again
        // does not compound them. A sample at 0.5 under a top parent at 0.8 gets 0.4, and the
        // parent's current volume becomes 0.4 too.
        m_Volume            = p->Volume() * (tp ? tp->Volume() : 1.0f);
        if (tp)
            top->m_Volume = m_Volume;
        m_Flags |= FLAG_POST_LOAD;
    }
    else if (AudioIsListKind(kind) && !noChildren)
    {
        AudioDriver* d     = AudioDriver::DriverPointer;
        const u32    count = p->NumItems();
        delete[] m_pChildList;
        // The trailing parentheses zero the entries, so a child that is never loaded stays null
        // and no entry starts out as played. An empty list keeps a null array and count 0, which
        // PlayListAudioObject turns away.
        m_pChildList = count ? new AudioListChild[count]() : nullptr;
        m_ChildCount = (s32)count;
        for (u32 n = 0; n < count; ++n)
        {
            // Each packed entry takes 12 bytes: id at 0, weight at 4, three values at 6, mode at
            // 9. Entry 2 therefore starts at byte 24. The copies go through memcpy because the
            // packed bytes need not be aligned for wider reads.
            AudioListChild& c = m_pChildList[n];
            const u8*       r = m_pItem->m_pListEntries + 12 * (size_t)n;
            std::memcpy(&c.m_Id, r, 4);
            std::memcpy(&c.m_Weight, r + 4, 2);
            std::memcpy(c.m_Value, r + 6, 3);
            c.m_Mode = r[9];
            // An entry naming the list itself would load forever.
            if (d && c.m_Id != (u32)m_Id)
                d->LoadAudioObject(c.m_Id, &c.m_pChild, m_LoadValue, this);
        }
        m_Volume = p->Volume();
        m_Flags |= FLAG_POST_LOAD;
    }
    // Lists return from this call unchanged, and an object without 3D data gets an error that is
    // ignored here.
    Restore3DDefaultModulatorValue(AAA_3DPARM_ALL);
}

// ---- playing --------------------------------------------------------------------------------

int AudioInstance::Play(AudioInstance*, int, bool)
{
    // A return of 0 means the call was accepted, not that something sounds: a stream that is not
    // loaded and a list without a fitting entry also return 0.
    if (!m_pItem || m_pItem->m_Kind == AUDIO_KIND_NULL)
        return -204;
    const u32    kind = m_pItem->m_Kind;
    AudioDriver* d    = AudioDriver::DriverPointer;
    if (kind == AUDIO_KIND_MIC)
    {
        // Playing this kind starts no voice; it hands the item to the driver as the listener's
        // properties.
        if (d)
            d->SetListenerProperties(m_pItem);
        return 0;
    }
    if (kind >= AUDIO_KIND_LIST && kind <= AUDIO_KIND_LIST_END)
    {
        // The list comes back into Play through the child it picks, so lists may nest.
        PlayListAudioObject();
        return 0;
    }
    if (!IsPlayableKind(kind))
        return -201;
    if (kind == AUDIO_KIND_STREAM && !m_pItem->m_Loaded)
        return 0;
    const SL_Parms* p   = m_pItem->m_pParms;
    float           vv  = DrawVolumeVariance(p);
    float           pv  = DrawPanVariance(p);
    float           pit = DrawPlayPitch(p);
    AudioInstance*  top = AudioDriver::GetHighestInstanceParent(this);
    if (top)
    {
        const SL_Parms* tp = top->m_pItem ? top->m_pItem->m_pParms : nullptr;
        vv *= DrawVolumeVariance(tp);
        pv += DrawPanVariance(tp);
        // Pitches add up in cents: 100 from the child and 200 from the top parent give 300.
        pit += DrawPlayPitch(tp);
        top->m_VolumeVariance = vv;
        top->m_PanVariance    = pv;
        top->m_Pitch[0] = top->m_Pitch[1] = pit;
    }
    m_VolumeVariance = vv;
    m_PanVariance    = pv;
    m_Pitch[0] = m_Pitch[1] = pit;
    // Cleared before the start, so that IsActive answers false unless the back end fills in new
    // handles.
    m_StreamChannel = m_Voice = m_Voice2 = -1;
    m_StartTime                          = AudioDriver::m_FrameTime;
    if (kind == AUDIO_KIND_STREAM)
    {
        // A stream draws again from its own block, which replaces the sum stored just above.
        m_Pitch[0] = m_Pitch[1] = DrawPlayPitch(p);
        XX_PlayStream(this);
    }
    else
        XX_PlaySFX(this);
    if (top)
    {
        // Done after the start call, when the voices are known. ApplyVolume and ApplyPitch follow
        // m_pPlayingChild to the sound when they are called on a list.
        top->m_pPlayingChild = this;
        top->m_StreamChannel = top->m_Voice = m_Voice;
        top->m_Voice2                       = m_Voice2;
    }
    return 0;
}

void AudioInstance::PlayListAudioObject()
{
    if (!m_pItem || m_pItem->m_Kind == AUDIO_KIND_NULL || !m_pChildList || m_ChildCount <= 0)
        return;
    const u32 kind = m_pItem->m_Kind;
    if (kind == 131)
        return;
    const bool shuffle = kind == 130;
    if (shuffle)
    {
        bool all = true;
        for (int n = 0; n < m_ChildCount; ++n)
            all = all && m_pChildList[n].m_Played;
        // Once each entry has had its turn the marks are wiped and a new round begins. With three
        // entries played in the order 2, 0, 1, the fourth call clears the marks and may pick any
        // fitting entry.
        if (all)
            for (int n = 0; n < m_ChildCount; ++n)
                m_pChildList[n].m_Played = 0;
    }
    int candidates = 0, first = -1;
    for (int n = 0; n < m_ChildCount; ++n)
    {
        AudioListChild& c = m_pChildList[n];
        c.m_Score         = 0.0f;
        if (c.m_Mode == 13 || c.m_Mode == 2)
            c.m_Candidate = 1;
        else if (c.m_Mode <= 1)
        {
            // A 0 on either side matches everything. An entry value of 3 passes when the list's
            // value is 3 or 0 and fails when it is 5.
            const s32 v   = c.m_Value[c.m_Mode];
            c.m_Candidate = v == 0 || m_ListVarValue == 0 || v == m_ListVarValue;
        }
        else
            c.m_Candidate = 0;
        if (c.m_Candidate)
        {
            ++candidates;
            first = first < 0 ? n : first;
        }
    }
    if (!candidates)
        return;
    // The first fitting entry is the fallback. A lone candidate wins without a random draw.
    int winner = first;
    if (candidates > 1)
    {
        float best = 0.0f;
        for (int n = 0; n < m_ChildCount; ++n)
        {
            AudioListChild& c = m_pChildList[n];
            if (!c.m_Candidate || (shuffle && c.m_Played))
                continue;
            // Scales the draw by 2 to the power 31: 1073741824 becomes 0.5.
            c.m_Score = (float)((double)(u32)x_rand() / 2147483648.0);
            if (c.m_Weight)
                c.m_Score *= c.m_Weight >= 100 ? 1.0f : 0.0f;
            // The comparison is strict, so equal scores keep the earlier entry and a score of 0
            // never replaces the fallback.
            if (c.m_Score > best)
            {
                best   = c.m_Score;
                winner = n;
            }
        }
    }
    if (shuffle)
        m_pChildList[winner].m_Played = 1;
    // The child is null for an entry that was not loaded, such as one naming the list itself; then
    // nothing plays.
    if (AudioInstance* child = m_pChildList[winner].m_pChild)
    {
        // Sets a nested list's selection value back to 0, which matches every value in modes 0 and
        // 1. For a sample or stream the call returns -4 and changes nothing.
        child->SetVariance(0, 0, nullptr, false);
        child->Play(this, -200, false);
    }
}

// A list is never active itself, even while its child sounds; callers ask m_pPlayingChild instead.
bool AudioInstance::IsActive() const
{
    if (!m_pItem)
        return false;
    if (m_pItem->m_Kind == AUDIO_KIND_SAMPLE)
        return m_Voice >= 0 && XX_IsSFX_ActiveOnChannel(m_Voice, m_Id);
    if (m_pItem->m_Kind == AUDIO_KIND_STREAM)
        return m_StreamChannel >= 0 &&
               XX_IsStreamActive_OnChannel(const_cast<AudioInstance*>(this), m_StreamChannel, m_Id);
    return false;
}

// Acts on samples and streams only. Another kind that is not null returns 0 with nothing paused,
// and a list's playing child is not reached; ResumePlayback follows the same rule.
int AudioInstance::PausePlayback()
{
    if (!m_pItem || m_pItem->m_Kind == AUDIO_KIND_NULL)
        return -204;
    if (IsPlayableKind(m_pItem->m_Kind))
        XX_PauseSound(this);
    return 0;
}

int AudioInstance::ResumePlayback()
{
    if (!m_pItem || m_pItem->m_Kind == AUDIO_KIND_NULL)
        return -204;
    if (IsPlayableKind(m_pItem->m_Kind))
        XX_ResumeSound(this);
    return 0;
}

int AudioInstance::StopPlayback(float, bool)
{
    if (!m_pItem || m_pItem->m_Kind == AUDIO_KIND_NULL)
        return -204;
    if (m_pItem->m_Kind == AUDIO_KIND_STREAM)
        XX_StopStream(this);
    else if (m_pItem->m_Kind == AUDIO_KIND_SAMPLE)
        XX_StopSFX(m_Id, m_Voice, m_Voice2, this);
    return 0;
}

// A null status pointer is allowed and just tests whether the object is usable. On -204 the
// caller's record is left untouched.
int AudioInstance::GetObjectStatus(AAA_OBJECTSTATUS* status) const
{
    if (!m_pItem || m_pItem->m_Kind == AUDIO_KIND_NULL)
        return -204;
    if (status)
    {
        status->m_Status   = IsActive() ? 5 : 0;
        status->m_Flags    = m_pItem->m_Flags;
        status->m_Kind     = m_pItem->m_Kind;
        status->m_Category = m_pItem->m_Category;
    }
    return 0;
}

// Sets the value that PlayListAudioObject compares entries with. An index outside 0 to 3 or a
// negative value still returns 0 but leaves the old pair in place.
int AudioInstance::SetVariance(int index, int value, int*, bool)
{
    if (!m_pItem || m_pItem->m_Kind == AUDIO_KIND_NULL)
        return -204;
    if (!m_Loaded)
        return AUDIO_ERR_NOT_LOADED;
    const u32 k = m_pItem->m_Kind;
    if (!AudioIsListKind(k) || k == 137)
        return -4;
    if (index >= 0 && index <= 3 && value >= 0)
    {
        m_ListVarIndex = index;
        m_ListVarValue = value;
    }
    return 0;
}

// ---- destruction ----------------------------------------------------------------------------

int AudioInstance::Destroy(bool)
{
    if (m_pParent && (m_pParent->m_Flags & FLAG_ALIVE))
        return -205;
    if (!(m_Flags & FLAG_ALIVE))
        return -302;
    // Cleared before the children are freed, because a child refuses to be destroyed while its
    // parent still carries this flag.
    m_Flags &= ~FLAG_ALIVE;
    AudioDriver* d = AudioDriver::DriverPointer;
    if (d && m_pItem && m_Id >= 0 && m_Id < AUDIO_MAX_ITEMS && d->m_Items[m_Id] == m_pItem)
    {
        const u32 kind = m_pItem->m_Kind;
        if (kind == 135 || kind == 137)
            return -302;
        // List children are instances of their own ids with this list as
        // parent; they go with it.
        for (int n = 0; n < m_ChildCount; ++n)
            if (AudioInstance* c = m_pChildList[n].m_pChild)
            {
                // The entry is emptied first, so this list cannot lead back to the child once it
                // is freed.
                m_pChildList[n].m_pChild = nullptr;
                // A child shared between lists keeps the parent it was created with, so only a
                // link to this list is cut. If the child outlives the list, the link would
                // otherwise point at freed memory.
                if (c->m_pParent == this)
                    c->m_pParent = nullptr;
                if (m_pPlayingChild == c)
                    m_pPlayingChild = nullptr;
                d->FreeAudioObject(c);
            }
        // LoadAudioObject would hand out the deleted instance if its slot stayed filled.
        if (m_Id < AUDIO_MAX_INSTANCES && d->m_Instances[m_Id] == this)
            d->m_Instances[m_Id] = nullptr;
        // Has to run while m_pItem is still set, since the item's kind decides between stopping a
        // stream and stopping voices.
        StopVoices();
        ItemObject* item = m_pItem;
        m_pItem          = nullptr;
        item->ItemObjectDestroyer(true);
    }
    else if (d && m_Id >= 0 && m_Id < AUDIO_MAX_INSTANCES && d->m_Instances[m_Id] == this)
        d->m_Instances[m_Id] = nullptr;
    // The instance must come from new, and neither this method nor its caller may touch it
    // afterwards.
    delete this;
    return 0;
}

// Goes through all the entries, since a list may name one id several times and LoadAudioObject
// gives each the same instance. The slots themselves stay, so indexes and m_ChildCount do not
// change.
void AudioInstance::ForgetChild(const AudioInstance* child)
{
    for (int n = 0; n < m_ChildCount; ++n)
        if (m_pChildList[n].m_pChild == child)
            m_pChildList[n].m_pChild = nullptr;
    if (m_pPlayingChild == child)
        m_pPlayingChild = nullptr;
}
