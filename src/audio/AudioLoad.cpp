// Loading an object id into its default instance: the description from the
// mega file or the sound tree, then the kind's own data.
#include "audio/AudioDriver.h"
#include "audio/PS2_Audio.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "data/GameServices.h"
#include "engine/DebugServices.h"

#include <cstring>
#include <new>

// Returns the id's default instance and creates it on first use. A result of 0 does not promise a
// playable sound: if the data could not be loaded, the caller still gets an instance, but of the
// null kind.
int AudioDriver::LoadAudioObject(unsigned int id, AudioInstance** out, int loadValue, AudioInstance* parent)
{
    // Both sides are widened so that a large unsigned id is not taken for a negative number:
    // 0xFFFFFFFF compares as 4294967295. This return leaves *out unwritten.
    if ((s64)id >= (s64)m_ObjectCount)
        return -1;
    if (id < AUDIO_MAX_INSTANCES && m_Instances[id])
    {
        // An existing instance is shared: parent and loadValue are ignored, and it keeps the
        // parent it was created with.
        AudioInstance* i = m_Instances[id];
        if (out)
            *out = i;
        // Null objects are handed out without being counted.
        if (!i->m_pItem || i->m_pItem->m_Kind == AUDIO_KIND_NULL)
            return 0;
        ++i->m_RefCount;
        // Loading an id again also resets the volume, pan and pitch set on the shared instance.
        // The restore is deferred, so a voice already sounding is not updated by it.
        i->RestoreDefaults();
        if (i->m_pItem->m_Kind != AUDIO_KIND_MIC)
            i->DrawVariances();
        return 0;
    }
    if (id >= AUDIO_MAX_INSTANCES)
    {
        if (out)
            *out = nullptr;
        return AUDIO_ERR_NOT_LOADED;
    }
    // The constructor does the whole load, children of a list included, and the slot is filled
    // only when it returns. The count needs no step here, as a new instance starts at 1.
    AudioInstance* i = new AudioInstance((int)id, parent, loadValue);
    m_Instances[id]  = i;
    if (out)
        *out = i;
    return 0;
}

// Called from the AudioInstance constructor, with m_pItem already set. It finds the description,
// takes kind and flags from the cache and picks the loader by kind; a loader returns 1, or a
// negative value on failure.
void AudioDriver::SetUpAudioLoad(AudioInstance* instance)
{
    ItemObject* item = instance->m_pItem;
    GetFileHandleAndBaseOffsetByID(item->m_Id, &item->m_TreeHandle, &item->m_BaseOffset, &item->m_DescSize, ".MDF");
    item->m_Kind     = GetTypeFromCache(item->m_Id);
    item->m_Flags    = GetFlagsFromCache(item->m_Id);
    instance->m_Kind = (u16)item->m_Kind;
    const u32 kind   = item->m_Kind;
    int       result = 0;
    if (kind == AUDIO_KIND_NULL)
    {
        item->m_Loaded = 1;
        item->m_RefCount += 6;
        return;
    }
    // Nothing is read for these kinds and they are not marked as loaded here, so the constructor
    // skips their defaults.
    if (kind == 16 || kind == 133)
        return;
    if (kind == AUDIO_KIND_MIC)
        result = LoadMicObject(instance, item);
    else if (AudioIsListKind(kind))
        result = LoadListObject(instance, item);
    else if (kind == AUDIO_KIND_STREAM)
        result = LoadStreamHeaders(instance, item);
    else if (kind == AUDIO_KIND_SAMPLE)
        result = LoadSample(instance, item);
    else
        return;
    // The on-screen notice appears only with the debug option on and outside a level load. It does
    // not depend on the loader's result.
    if (item->m_Kind != AUDIO_KIND_NULL && DebugServices::ShowSoundLoads() && !GameServices::LevelsLoading())
    {
        GameServices::LogWarning("Loading Sound: %d", item->m_Id);
        char text[32];
        x_sprintf(text, "Loading Sound %d", item->m_Id);
        GameServices::DisplayNW(text, 5.0f, nullptr);
    }
    // A failed load turns into a null object instead of an error for the caller; the constructor
    // sees the kind and stops there.
    if (result < 0 || item->m_Kind == AUDIO_KIND_NULL)
    {
        item->MakeNull();
        instance->m_Kind = AUDIO_KIND_NULL;
        item->m_RefCount += 3;
    }
}

// The three description readers share one signature, so that ReadDescription can take any of them
// as its TreeReader.
int AudioDriver::LoadSampleMdf(u32 handle, void* buffer, int size, int offset, int whence)
{
    return XX_LoadSampleMdf(handle, buffer, size, offset, whence);
}

int AudioDriver::LoadSampleHeader(u32 handle, void* buffer, int size, int offset, int whence)
{
    return XX_LoadSampleHeader(handle, buffer, size, offset, whence);
}

int AudioDriver::LoadStreamMDF(u32 handle, void* buffer, int size, int offset, int whence)
{
    return XX_LoadStreamMDF(handle, buffer, size, offset, whence);
}

int AudioDriver::LoadStreamHeader(u32 handle, void* buffer, int size, int offset, int whence)
{
    return XX_LoadStreamHeader(handle, buffer, size, offset, whence);
}

int AudioDriver::LoadListObjectMdf(u32 handle, void* buffer, int size, int offset, int whence)
{
    return XX_LoadListObjectMdf(handle, buffer, size, offset, whence);
}

// LoadSample accepts only a result of 1 as a good header.
int AudioDriver::GetSoundMemHeader(ItemObject* item, const void* header, int size)
{
    return XX_GetSoundMemHeader(item, header, size);
}

int AudioDriver::GetStreamHeader(AudioInstance* instance, const void* header, int size)
{
    return XX_GetStreamHeader(instance, header, size);
}

// Reads an object's description from the mega file if it is there, otherwise from the sound tree
// through the given reader. On success the caller owns *buffer and frees it with delete[]; on
// failure it is null, so the caller may delete it either way.
int AudioDriver::ReadDescription(ItemObject* item, u8** buffer, TreeReader reader)
{
    *buffer         = nullptr;
    const u8* mega  = Get_MegaMDF_DataBufferChunk_By_ObjectID(item->m_Id);
    const s32 found = mega ? (s32)Get_MegaMDF_DataChunkSize_By_ObjectID(item->m_Id) : item->m_DescSize;
    // Refuses empty sizes and those above 16777216 bytes, which also keeps the rounding below from
    // overflowing.
    if (found <= 0 || found > (1 << 24))
        return -1;
    // Rounds up to a multiple of 16: 100 becomes 112, and 112 stays. The buffer starts zeroed, so
    // the padding reads as 0, while the size returned is the unrounded one.
    const s32 size = (found + 15) & ~15;
    u8*       data = new (std::nothrow) u8[(size_t)size]();
    if (!data)
        return -1;
    if (mega)
        std::memcpy(data, mega, (size_t)found);
    else if (!m_pTreeStdio || item->m_BaseOffset < 0 ||
             (this->*reader)(item->m_TreeHandle, data, found, item->m_BaseOffset, 0) != found)
    {
        delete[] data;
        return -1;
    }
    *buffer = data;
    return found;
}

namespace
{
// The common steps: the header, the record and the source-id rule; the
// description size, or -1 for a null object.
int ReadItem(AudioDriver& d, ItemObject* item, u8** data, AudioDriver::TreeReader reader)
{
    // A failure after this point leaves the buffer allocated, so callers have to free it whatever
    // the result.
    const int size = d.ReadDescription(item, data, reader);
    if (size < 0 || !item->LoadItemInfo(*data, size, item->m_Id) || item->m_Kind == AUDIO_KIND_NULL)
        return -1;
    if (item->LoadDigitalParms(*data + AUDIO_ITEM_HEADER_BYTES, size - AUDIO_ITEM_HEADER_BYTES) < 0)
        return -1;
    // FindData looks the sound data up by this id, so one outside the object table falls back to
    // the object's own.
    if (item->m_SourceId < 0 || item->m_SourceId >= d.m_ObjectCount)
        item->m_SourceId = item->m_Id;
    return size;
}

// The data file of the item's source: its place in the tree.
bool FindData(AudioDriver& d, ItemObject* item, s32& size)
{
    // Stays -1 if the lookup does not fill it in, which is how a missing data file is noticed.
    s32 offset = -1;
    d.GetFileHandleAndBaseOffsetByID(item->m_SourceId, &item->m_TreeHandle, &offset, &size, ".VAG");
    if (offset < 0)
        return false;
    // Replaces the place of the description with that of the sound data, so the description must
    // have been read before.
    item->m_BaseOffset = offset;
    return true;
}
} // namespace

int AudioDriver::LoadSample(AudioInstance* instance, ItemObject* item)
{
    u8*  data    = nullptr;
    s32  vagSize = 0;
    // The order matters: FindData needs the source id that ReadItem settles, and && skips it when
    // the description failed.
    bool good    = ReadItem(*this, item, &data, &AudioDriver::LoadSampleMdf) >= 0 && FindData(*this, item, vagSize);
    if (good)
    {
        // An object in the mega file takes its header from there; otherwise the first 128 bytes of
        // the data file are read.
        if (Get_MegaMDF_DataBufferChunk_By_ObjectID(item->m_Id))
            XX_Initialize_SampleHeader_FromMegaMDF(instance, item->m_Id);
        else
        {
            u8 header[128] = {};
            LoadSampleHeader(item->m_TreeHandle, header, 128, item->m_BaseOffset, 0);
            good = GetSoundMemHeader(item, header, 128) == 1;
        }
    }
    // Reached on success and failure alike; deleting a null buffer does nothing.
    delete[] data;
    if (!good)
        return -1;
    // A sample that did not reach sound memory is a null object, not a
    // loaded one that plays nothing.
    if (XX_Load_SFX(item) < 0)
    {
        x_RunTimeWarning("Sound %d could not be moved into sound memory", item->m_Id);
        return -1;
    }
    // Both flags are set only once the sample is in sound memory, so a failed load never looks
    // ready to play.
    item->m_Loaded     = 1;
    instance->m_Loaded = 1;
    return 1;
}

// Follows the steps of LoadSample, but the header goes to the instance and no sample is moved into
// sound memory here.
int AudioDriver::LoadStreamHeaders(AudioInstance* instance, ItemObject* item)
{
    u8*  data    = nullptr;
    s32  vagSize = 0;
    bool good    = ReadItem(*this, item, &data, &AudioDriver::LoadStreamMDF) >= 0 && FindData(*this, item, vagSize);
    if (good)
    {
        if (Get_MegaMDF_DataBufferChunk_By_ObjectID(item->m_Id))
            XX_Initialize_StreamHeader_FromMegaMDF(instance, item->m_Id);
        else
        {
            u8 header[128] = {};
            LoadStreamHeader(item->m_TreeHandle, header, 128, item->m_BaseOffset, 0);
            good = GetStreamHeader(instance, header, 128) == 1;
        }
    }
    delete[] data;
    if (!good)
    {
        item->ReleaseDataMemory();
        return -1;
    }
    // The stereo flag is set on item and instance before the stream is set up for play.
    item->m_Stereo = instance->m_Stereo = item->Channels() == 2 ? 1 : 0;
    XX_SetUpStream_ForPlay(instance);
    // Play starts a stream only when the item carries this flag.
    instance->m_Loaded = item->m_Loaded = 1;
    return 1;
}

// Loads the list's own data only. The child instances are made later, when the constructor's
// PostLoadOperations walks the item's entries.
int AudioDriver::LoadListObject(AudioInstance* instance, ItemObject* item)
{
    u8*       data = nullptr;
    const int size = ReadItem(*this, item, &data, &AudioDriver::LoadListObjectMdf);
    if (size < 0)
    {
        delete[] data;
        return -1;
    }
    item->LoadList_Or_Mic_MDFData(data, size);
    delete[] data;
    item->LoadListEntries(instance->m_LoadValue);
    instance->m_Loaded = item->m_Loaded = 1;
    return 1;
}

// Uses the same description reader as lists but loads no entries. Play later passes the item to
// SetListenerProperties.
int AudioDriver::LoadMicObject(AudioInstance* instance, ItemObject* item)
{
    u8*       data = nullptr;
    const int size = ReadItem(*this, item, &data, &AudioDriver::LoadListObjectMdf);
    if (size >= 0)
        item->LoadList_Or_Mic_MDFData(data, size);
    delete[] data;
    if (size < 0)
        return -1;
    instance->m_Loaded = item->m_Loaded = 1;
    return 1;
}
