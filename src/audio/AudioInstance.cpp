#include "audio/AudioInstance.h"

#include "audio/AudioDriver.h"
#include "audio/PS2_Audio.h"

#include <cstring>

AudioInstance::AudioInstance(int id, void* parent, int loadValue)
    : m_pParent(static_cast<AudioInstance*>(parent)), m_LoadValue(loadValue), m_Id(id)
{
    m_3D[AUDIO_3D_DISTANCE]     = 1.0f;
    m_3D[AUDIO_3D_DISTANCE + 1] = 13.0f;
    AudioDriver* d              = AudioDriver::DriverPointer;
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
        m_pItem          = item;
        if (id < AUDIO_MAX_ITEMS)
            d->m_Items[id] = item;
        XX_Refresh_Audio();
        d->SetUpAudioLoad(this);
    }
    if (item->m_Kind == AUDIO_KIND_NULL)
    {
        m_Loaded = 1;
        m_Kind   = AUDIO_KIND_NULL;
        item->m_RefCount += 2;
        return;
    }
    if (item->m_Loaded)
    {
        m_Loaded = 1;
        RestoreDefaults();
        m_Flags |= FLAG_3D_DIRTY | FLAG_POST_LOAD;
        if (item->m_pParms)
            m_Polyphony = (s32)item->m_pParms->Polyphony();
    }
}

AudioInstance::~AudioInstance() { StopVoices(); }

void AudioInstance::StopVoices()
{
    if (m_pItem && m_pItem->m_Kind == AUDIO_KIND_STREAM)
    {
        if (m_StreamChannel >= 0 && m_StreamChannel < 8)
            XX_StopStream(this);
    }
    else if (m_Voice >= 0)
        XX_StopSFX(m_Id, m_Voice, m_Voice2, this);
}

bool AudioInstance::Is3D() const { return m_pItem && (m_pItem->m_Flags & AUDIO_FLAG_3D) && m_pItem->m_pParms; }

int AudioInstance::LoopCount() const { return m_pItem && m_pItem->m_pParms ? m_pItem->m_pParms->LoopCount() : 1; }

u32 AudioInstance::Frequency() const { return m_pItem && m_pItem->m_pParms ? m_pItem->m_pParms->Frequency() : 0; }

void AudioInstance::RestoreDefaults()
{
    const SL_Parms* p = m_pItem ? m_pItem->m_pParms : nullptr;
    if (!p)
        return;
    m_Volume = p->Volume();
    m_Pan[0] = m_Pan[1] = 0.0f + p->Pan();
    m_Pitch[0] = m_Pitch[1] = p->Pitch();
    m_Parm4                 = p->LoopCount();
    m_Parm11                = p->Word(10);
    m_Parm12                = p->Word(11);
    if (const SL_3DParms* t = p->m_p3D)
    {
        // Minimum distance of 0 or less would divide by zero: it stays 1.0.
        m_3D[AUDIO_3D_DISTANCE]     = t->Word(3) > 0.0f ? t->Word(3) : 1.0f;
        m_3D[AUDIO_3D_DISTANCE + 1] = t->Word(4);
        m_3D[AUDIO_3D_DISTANCE + 2] = t->Word(5);
        m_3D[AUDIO_3D_DISTANCE + 3] = t->Word(6);
        m_3D[AUDIO_3D_BLOCK3]       = t->Word(0);
        m_3D[AUDIO_3D_BLOCK3 + 1]   = t->Word(1);
        m_3D[AUDIO_3D_BLOCK3 + 5]   = t->Word(2);
        m_3D[AUDIO_3D_BLOCK4]       = t->Word(7);
        for (int i = 0; i < 4; ++i)
            m_3D[AUDIO_3D_BLOCK5 + i] = t->Word(8 + i);
        m_3D[AUDIO_3D_BLOCK5 + 4]  = t->Word(6);
        m_3D[AUDIO_3D_BLOCK5 + 12] = 0.25f;
        m_Flags |= FLAG_3D_DIRTY;
    }
}

int AudioInstance::Destroy(bool)
{
    if (m_pParent && (m_pParent->m_Flags & FLAG_ALIVE))
        return -205;
    if (!(m_Flags & FLAG_ALIVE))
        return -302;
    m_Flags &= ~FLAG_ALIVE;
    AudioDriver* d = AudioDriver::DriverPointer;
    if (d && m_Id >= 0 && m_Id < AUDIO_MAX_INSTANCES && d->m_Instances[m_Id] == this)
        d->m_Instances[m_Id] = nullptr;
    if (d && m_pItem && m_Id >= 0 && m_Id < AUDIO_MAX_ITEMS && d->m_Items[m_Id] == m_pItem)
    {
        if (AudioIsListKind(m_pItem->m_Kind) && m_pItem->m_pListEntries)
        {
            // List children are instances of their own ids with this list as
            // parent; they go with it.
            for (u32 n = 0; n < (m_pItem->m_pParms ? m_pItem->m_pParms->NumItems() : 0); ++n)
            {
                u32 childId;
                std::memcpy(&childId, m_pItem->m_pListEntries + 12 * n, 4);
                AudioInstance* c = childId < AUDIO_MAX_INSTANCES ? d->m_Instances[childId] : nullptr;
                if (c && c->m_pParent == this)
                {
                    c->m_pParent = nullptr;
                    d->FreeAudioObject(c);
                }
            }
        }
        StopVoices();
        ItemObject* item = m_pItem;
        m_pItem          = nullptr;
        item->ItemObjectDestroyer(true);
    }
    delete this;
    return 0;
}
