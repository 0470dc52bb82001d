/*
 * Reads a sound's description into an item: the 24-byte header first, then the parameter record,
 * whose size depends on the kind and flags the header set. LoadItemInfo must therefore run before
 * LoadDigitalParms, and LoadListEntries needs both the parameter block and the copy kept by
 * LoadList_Or_Mic_MDFData. Input too short for what it announces makes a null object or is cut
 * down to what fits. The item lives by its reference count, and the last release unloads its sound
 * and deletes it.
 */
#include "audio/ItemObject.h"

#include "audio/AudioDriver.h"
#include "audio/PS2_Audio.h"
#include "base/x_printf.h"

#include <cstring>

namespace
{
u32 U32AtByte(const void* p, int byte)
{
    // Copied as bytes because a field may lie at an address that is not aligned for a u32.
    u32 v;
    std::memcpy(&v, (const u8*)p + byte, 4);
    return v;
}
} // namespace

bool AudioIsListKind(u32 kind)
{
    return (kind >= AUDIO_KIND_LIST && kind <= AUDIO_KIND_LIST_END) || kind == 135 || kind == 137 || kind == 138;
}

int AudioRecordSize(u32 kind, u32 flags)
{
    // 3D data add 52 bytes behind the kind's own, so a 3D sample record takes 76 + 52 = 128 bytes
    // and a 3D stream record 112.
    const int threeD = (flags & AUDIO_FLAG_3D) ? 52 : 0;
    if (kind == AUDIO_KIND_SAMPLE)
        return 76 + threeD;
    if (kind == AUDIO_KIND_STREAM)
        return 60 + threeD;
    if (AudioIsListKind(kind))
        return 72;
    if (kind == AUDIO_KIND_MIC)
        return 60;
    return -1;
}

ItemObject::~ItemObject()
{
    // A lock would make ReleaseDataMemory return early and leak the description, so it is cleared
    // first.
    m_Lock = 0;
    ReleaseDataMemory();
    ReleaseDigitalParms();
    delete[] m_pOverrides;
    delete[] m_pListEntries;
}

void ItemObject::MakeNull()
{
    m_Kind   = AUDIO_KIND_NULL;
    m_Loaded = 1;
}

int ItemObject::LoadItemInfo(const void* data, int size, int id)
{
    m_Id = id;
    if (!data || size < AUDIO_ITEM_HEADER_BYTES)
    {
        MakeNull();
        return 0;
    }
    m_SourceId    = (s32)U32AtByte(data, 0);
    m_Kind        = U32AtByte(data, 4);
    m_ChannelWord = U32AtByte(data, 8);
    m_DataSize    = (s32)U32AtByte(data, 12);
    m_Category    = U32AtByte(data, 16);
    m_Flags       = U32AtByte(data, 20);

    const int channels = Channels();
    // Without the 3D flag AudioRecordSize leaves out the 52 bytes of 3D data, so the record of a
    // stereo stream counts as 60 bytes.
    if (channels >= 2)
        m_Flags &= ~(u32)(AUDIO_FLAG_3D | AUDIO_FLAG_SURROUND);
    if (m_Kind == AUDIO_KIND_SAMPLE && channels >= 2)
        m_Kind = AUDIO_KIND_NULL;

    if (m_Kind == AUDIO_KIND_NULL)
        m_Loaded = 1;
    else if (m_Kind == AUDIO_KIND_MIC)
        return 1;
    else if (AudioIsListKind(m_Kind))
        m_Loaded = 1;
    else if (m_Kind == AUDIO_KIND_SAMPLE || m_Kind == AUDIO_KIND_STREAM)
    {
        // Data that cannot hold their own headers are no sound at all.
        const s32 least = channels >= 2 ? AUDIO_STEREO_DATA_START : AUDIO_VAG_HEADER_BYTES + 16;
        // The floor is 48 + 16 = 64 bytes for one channel and 104 for more. The load and play code
        // subtracts 48, 64 or 104 from this size, and the floor keeps those results from going
        // negative.
        if (m_DataSize < least)
        {
            MakeNull();
            return 1;
        }
        // One channel rounds up to 16, so 1000 becomes 1008. With two channels, a payload behind
        // the first 104 bytes that is no multiple of 16 moves the size to the next multiple of 8:
        // 1008 becomes 1016, whose payload is 912 = 57 * 16.
        if (channels < 2)
            m_DataSize = (s32)(((u32)m_DataSize + 15u) & ~15u);
        else if (((s64)m_DataSize - (channels * 48 + 8)) % 16 != 0)
        {
            // Rounded up to the next multiple of 8, unless that leaves the range.
            const s64 down = (s64)m_DataSize - m_DataSize % 8;
            m_DataSize     = (s32)(down + 8 > 0x7fffffff ? down : down + 8);
        }
        m_Loaded = 1;
    }
    else
        MakeNull();
    return 1;
}

int ItemObject::LoadDigitalParms(const void* record, int size)
{
    const int need = AudioRecordSize(m_Kind, m_Flags);
    if (!record || need < 0)
        return -1;
    if (size < need)
    {
        MakeNull();
        return -1;
    }
    // A record read again replaces the old block instead of leaking it.
    ReleaseDigitalParms();
    if (m_Kind == AUDIO_KIND_MIC)
    {
        m_pMicParms = new SL_ParmsMic(record);
        return need;
    }
    if (AudioIsListKind(m_Kind))
    {
        m_pParms = new SL_ListParms(record);
        return need;
    }
    const int   kindBytes = m_Kind == AUDIO_KIND_SAMPLE ? 76 : 60;
    SL_3DParms* threeD    = (m_Flags & AUDIO_FLAG_3D) ? new SL_3DParms((const u8*)record + kindBytes) : nullptr;
    if (m_Kind == AUDIO_KIND_SAMPLE)
        m_pParms = new SL_DigitalParms(record, threeD);
    else
        m_pParms = new SL_StreamParms(record, threeD);

    // Dropping the flag makes the test below fail, so no override table is read for 3D objects.
    if (m_Flags & AUDIO_FLAG_3D)
        m_Flags &= ~(u32)AUDIO_FLAG_OVERRIDES;
    if ((m_Flags & AUDIO_FLAG_OVERRIDES) && size >= need + 4)
    {
        const s32 count = (s32)U32AtByte(record, need);
        // The count is limited to 1 to 8 before it is multiplied, so the size test cannot
        // overflow. Three overrides need 4 + 8 * 3 = 28 bytes behind the record.
        if (count >= 1 && count <= AUDIO_MAX_OVERRIDES && size >= need + 4 + 8 * count)
        {
            delete[] m_pOverrides;
            m_pOverrides = new u8[4 + 8 * count];
            std::memcpy(m_pOverrides, (const u8*)record + need, 4 + 8 * (size_t)count);
        }
    }
    return need;
}

bool ItemObject::Override(u32 name, float& value) const
{
    if (!m_pOverrides)
        return false;
    // Entry i has its name at 4 + 8 * i and its value 4 bytes later. The first match wins, and
    // value stays untouched when there is none, so a caller can preset a default.
    const s32 count = (s32)U32AtByte(m_pOverrides, 0);
    for (s32 i = 0; i < count; ++i)
        if (U32AtByte(m_pOverrides, 4 + 8 * i) == name)
        {
            std::memcpy(&value, m_pOverrides + 8 + 8 * i, 4);
            return true;
        }
    return false;
}

int ItemObject::LoadList_Or_Mic_MDFData(const void* data, int size)
{
    if (!data || size <= 0)
        return 0;
    // A description read again may be longer than the one kept.
    delete[] m_pDescription;
    m_pDescription = new u8[(size_t)size];
    std::memcpy(m_pDescription, data, (size_t)size);
    m_DescSize = size;
    return 0;
}

int ItemObject::LoadListEntries(s32 loadValue, bool keepAll)
{
    SL_Parms* p = m_pParms;
    if (!p || !m_pDescription)
        return 0;
    // NumVars descriptors of 8 bytes after the 96 bytes of header and record,
    // then NumItems entries of NumVars + 1 words (one more for kinds 129 and
    // 130).
    const s64 size     = m_DescSize;
    u32       vars     = p->NumVars();
    u32       items    = p->NumItems();
    const u32 weighted = m_Kind == 129 || m_Kind == 130;
    // 96 is the 24-byte item header plus the 72-byte list record.
    const s64 start    = 96;
    // What the description announces beyond its own size is dropped.
    if (start + 8 * (s64)vars > size)
    {
        x_RunTimeWarning("Sound list %d announces more variables than it holds", m_Id);
        vars  = 0;
        items = 0;
    }
    // With 2 variables and kind 129 an entry has 2 + 1 + 1 = 4 words. A description of 200 bytes
    // then leaves 200 - 112 = 88 bytes, which hold 5 whole entries of 16.
    const u32 words   = vars + 1 + weighted;
    const s64 entries = start + 8 * (s64)vars;
    const s64 fit     = size > entries ? (size - entries) / (4 * (s64)words) : 0;
    if ((s64)items > fit)
    {
        x_RunTimeWarning("Sound list %d announces more items than it holds", m_Id);
        items = (u32)fit;
    }
    const u8* d    = m_pDescription;
    // The mode is the first byte of the first descriptor; a list without variables gets 13.
    const u8  mode = vars ? d[start] : 13;
    delete[] m_pListEntries;
    // Sized for the entries before filtering, and for at least one, so an empty list has a buffer
    // too.
    m_pListEntries = new u8[12 * (size_t)(items ? items : 1)]();
    u32 kept       = 0;
    for (u32 n = 0; n < items; ++n)
    {
        const u8* e     = d + entries + 4 * (s64)words * n;
        u8        r[12] = {};
        std::memcpy(r, e, 4);
        if (weighted)
            std::memcpy(r + 4, e + 4, 2);
        // Mode 0, 1 or 2 puts the first variable in byte 6, 7 or 8 of the record. In the entry it
        // follows the id word and, for weighted kinds, the weight word.
        if (vars && mode <= 2)
            r[6 + mode] = e[4 + 4 * weighted];
        r[9] = mode;
        // Byte 8 is filled in mode 2 only, so entries of other modes have 0 there and are kept.
        if (!keepAll && r[8] != 0 && (s32)r[8] != loadValue)
            continue;
        std::memcpy(m_pListEntries + 12 * kept++, r, 12);
    }
    p->NumItems(kept);
    return (int)kept;
}

void ItemObject::ReleaseDigitalParms()
{
    delete m_pParms;
    m_pParms = nullptr;
    delete m_pMicParms;
    m_pMicParms = nullptr;
}

void ItemObject::ReleaseDataMemory()
{
    // A locked item keeps its parameters and its description.
    if (m_Lock)
        return;
    ReleaseDigitalParms();
    delete[] m_pDescription;
    m_pDescription = nullptr;
    m_BaseOffset   = 0;
    m_DescSize     = 0;
}

void ItemObject::ItemObjectDestroyer(bool)
{
    if (--m_RefCount >= 1)
        return;
    // The unload calls are given the item itself, so they must come before the delete.
    if (m_Kind == AUDIO_KIND_SAMPLE)
        XX_UnloadSFX_Delete_ID(this);
    else if (m_Kind == AUDIO_KIND_STREAM)
        XX_UnloadStream_Delete_ID(this);
    AudioDriver* d = AudioDriver::DriverPointer;
    // The slot is cleared only while it still points here, since another item may have taken the
    // id.
    if (d && m_Id >= 0 && m_Id < AUDIO_MAX_ITEMS && d->m_Items[m_Id] == this)
        d->m_Items[m_Id] = nullptr;
    delete this;
}
