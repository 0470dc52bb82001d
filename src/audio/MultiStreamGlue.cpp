/*
 * Sets up stream buffers in sound memory, records which samples and stream files are loaded, and
 * turns file and transfer requests into sound kit commands. init_adpcm clears the lists and
 * allocates the buffers. A sample load then allocates sound memory, describes the tree file to the
 * kit, transfers the data and waits for the end. The list of samples lets several ids share one
 * copy of the same source, and the unload code asks it whether that copy is still in use.
 */
#include "audio/MultiStreamGlue.h"

#include "audio/AudioDriver.h"
#include "audio/PS2_Audio.h"
#include "base/x_printf.h"
#include "host/sound.h"

namespace
{
// A free slot holds -1, not the zero that static storage starts with, so the Initialize functions
// must run before the first add or lookup.
LoadedSFX s_SFX[GLUE_LOADED_SFX];
s32       s_Streams[GLUE_LOADED_STREAMS];
s32       s_Looping[3];
u32       s_StereoAddress[3];

int StereoIndex(int channel)
{
    // Only the first channel of a stereo pair has an index: 0, 2 and 4 give 0, 1 and 2, and 4
    // counts only while the third stereo stream is enabled.
    if (channel == 0 || channel == 2 || (channel == 4 && PS2_GetUseThirdPS2StereoStream_Flag()))
        return channel / 2;
    return -1;
}
} // namespace

const LoadedSFX* LoadedSFX_List() { return s_SFX; }

int init_adpcm(AudioDriver* driver, char*, char*)
{
    // The allocations below read these sizes back, so they are set first.
    PS2_Set_Stereo_Stream_Size(GLUE_STEREO_STREAM_BYTES);
    PS2_Set_Mono_Stream_Size(GLUE_MONO_STREAM_BYTES);
    Initialize_LoadedSFX_List();
    Initialize_LoadedStream_List();
    Initialize_LoopingSFX_List();
    for (u32& a : s_StereoAddress)
        a = 0;
    // Stereo pairs take the low channels and mono streams follow. With 3 stereo and 2 mono streams
    // the pairs start at 0, 2 and 4, and the mono channels are 6 and 7.
    const int stereo = driver ? driver->m_StereoStreams : 3;
    const int mono   = driver ? driver->m_MonoStreams : 2;
    for (int ch = 0; ch < 2 * stereo; ch += 2)
    {
        // Stops before channel 4 when the third stereo stream is off. The mono channels below keep
        // their numbers, as they are counted from m_StereoStreams and not from the pairs set up.
        if (ch >= 3 && !PS2_GetUseThirdPS2StereoStream_Flag())
            break;
        const int address = SOUND_MemAllocate(PS2_Get_Stereo_Stream_Size());
        // A failed allocation ends this loop only; buffers set up before it stay, and the function
        // still returns 0.
        if (address == -1 || address == -2)
            break;
        SetStereo_SPU_BufferAddress(ch, (u32)address);
        SOUND_AllocateStreamBuffer(ch, address, 4 * PS2_Get_Stereo_Stream_Size());
    }
    for (int ch = 2 * stereo; ch < 2 * stereo + mono; ++ch)
    {
        const int address = SOUND_MemAllocate(PS2_Get_Mono_Stream_Size());
        if (address == -1 || address == -2)
            break;
        SOUND_AllocateStreamBuffer(ch, address, PS2_Get_Mono_Stream_Size());
    }
    return 0;
}

int SetStereo_SPU_BufferAddress(int channel, unsigned int address)
{
    const int i = StereoIndex(channel);
    if (i < 0)
        return 0;
    s_StereoAddress[i] = address;
    return 1;
}

u32 GetStereo_SPU_BufferAddress(int channel)
{
    const int i = StereoIndex(channel);
    // PS2_PlayStream takes 0 as having no buffer and does not start the stream.
    return i < 0 ? 0 : s_StereoAddress[i];
}

void Initialize_LoadedSFX_List()
{
    for (LoadedSFX& r : s_SFX)
        r = {-1, -1, 0};
}

void Initialize_LoadedStream_List()
{
    for (s32& s : s_Streams)
        s = -1;
}

void Initialize_LoopingSFX_List()
{
    for (s32& s : s_Looping)
        s = -1;
}

int AddSFX_ToLoadedList(int id, unsigned int address, int source)
{
    // Takes the first free slot without looking for the id, so an id added twice needs two
    // deletes. Returns 0 when the list is full.
    for (LoadedSFX& r : s_SFX)
        if (r.m_Id == -1)
        {
            r = {id, source, address};
            return 1;
        }
    return 0;
}

int GetSoundID_FromLoadedList_BySampleSourceID(int source)
{
    // Any id with this source will do, since ids that share a source share one address. Free slots
    // are skipped by id because they hold -1 as source too.
    for (const LoadedSFX& r : s_SFX)
        if (r.m_Id != -1 && r.m_Source == source)
            return r.m_Id;
    return -1;
}

u32 Get_SFXAddress_FromLoadedList_ByID(int id)
{
    for (const LoadedSFX& r : s_SFX)
        if (r.m_Id == id)
            return r.m_Address;
    return 0;
}

int DeleteSFX_FromLoadedList(int id)
{
    for (LoadedSFX& r : s_SFX)
        if (r.m_Id == id)
        {
            r = {-1, -1, 0};
            return 1;
        }
    return 0;
}

int Is_StreamFileID_In_LoadedList(int id)
{
    for (s32 s : s_Streams)
        if (s == id)
            return 1;
    return 0;
}

int AddStreamFileID_ToLoadedList(int id)
{
    // Duplicates are not looked for here; PS2_SetUpStream_ForPlay asks
    // Is_StreamFileID_In_LoadedList first.
    for (s32& s : s_Streams)
        if (s == -1)
        {
            s = id;
            return 1;
        }
    return 0;
}

int DeleteStreamFileID_FromLoadedList(int id)
{
    for (s32& s : s_Streams)
        if (s == id)
        {
            s = -1;
            return 1;
        }
    return 0;
}

int MULTISTREAM_LoadSFX_Sample_From_TreeFile(ItemObject* item)
{
    // The header stays out of sound memory: an item of 1008 bytes at base offset 4096 loads 960
    // bytes from offset 4144.
    const int size   = item->m_DataSize - AUDIO_VAG_HEADER_BYTES;
    const int offset = item->m_BaseOffset + AUDIO_VAG_HEADER_BYTES;
    const int shared = GetSoundID_FromLoadedList_BySampleSourceID(item->m_SourceId);
    // The source is already in sound memory under another id. This id gets the same address and
    // its own list entry, which keeps the memory alive until the last id using it is unloaded.
    if (shared != -1)
    {
        const u32 address = Get_SFXAddress_FromLoadedList_ByID(shared);
        SOUND_PatchSFX(item->m_Id, address);
        item->m_SpuAddress = address;
        AddSFX_ToLoadedList(item->m_Id, address, item->m_SourceId);
        return 0;
    }
    const int address = SOUND_MemAllocate(size);
    if (address == -1 || address == -2)
        return address;
    item->m_SpuAddress   = (u32)address;
    const AudioDriver* d = AudioDriver::DriverPointer;
    // The tree file is described under the source id, and the command is flushed before the
    // transfer refers to that id.
    SOUND_CreateFileInfo_FromTreeFile(item->m_SourceId, "sfx", d ? (int)d->m_TreeHandle : -1, AUDIO_VAG_HEADER_BYTES,
                                      0x3FFFFFFF, 0, 0);
    SOUND_FlushIOPCommand(0);
    AddSFX_ToLoadedList(item->m_Id, (u32)address, item->m_SourceId);
    SOUND_PatchSFX(item->m_Id, (u32)address);
    SOUND_FlushIOPCommand(0);
    const int loaded =
        TransferSFXToSPU_From_TreeFile((u32)item->m_SourceId, GLUE_SFX_CHANNEL, (u32)offset, (u32)size, address);
    // The transfer has ended by now, well or badly, so the file id is no longer needed in either
    // case.
    SOUND_FreeFileID(item->m_SourceId);
    if (loaded < 0)
    {
        // Nothing of the sample arrived: it plays nothing rather than noise.
        DeleteSFX_FromLoadedList(item->m_Id);
        SOUND_FreeSpotFXID(item->m_Id);
        SOUND_MemFree(address);
        // With a zero address PS2_PlaySFX refuses the sample, and PS2_UnloadSFX_Delete_ID does not
        // free the memory a second time.
        item->m_SpuAddress = 0;
        return -1;
    }
    return 0;
}

int TransferSFXToSPU_From_TreeFile(unsigned int file, unsigned int channel, unsigned int offset, unsigned int size,
                                   int address)
{
    // This only starts the load. The result comes from the wait, which blocks the caller, and a
    // negative one means failure.
    SOUND_LoadFile_From_TreeFile(SOUND_DEST_SPU, channel, (int)file, (u32)address, offset, size);
    SOUND_FlushIOPCommand(0);
    return SOUND_WaitForFileToLoad((int)channel, 0);
}

int SOUND_LoadFile_From_TreeFile(unsigned int destination, unsigned int channel, int file, unsigned int address,
                                 unsigned int offset, unsigned int size)
{
    if (destination != SOUND_DEST_IOP && destination != SOUND_DEST_EE && destination != SOUND_DEST_SPU)
    {
        x_printf("Error: SOUND_LoadFile\n");
        x_printf("Destination flag not found\n");
        return -2;
    }
    // Address 0 leaves the kit's write address as it was, and for the EE destination none is set
    // here.
    if (address)
    {
        if (destination == SOUND_DEST_IOP)
            SOUND_SetIOPWriteAddress(address);
        else if (destination == SOUND_DEST_SPU)
            SOUND_SetSPUWriteAddress(address);
    }
    SOUND_SetFileOffsetAndPlaySize(file, (int)offset, (int)size);
    // A load is a stream played with zero volumes and pitch. The seventh argument, which carries
    // the loop switch in PS2_PlayStream, carries the destination here.
    return SOUND_PlayStream(file, (int)channel, 0, 0, 0, 0, (int)destination, 0, 0);
}

int SOUND_CreateFileInfo_FromTreeFile(int file, const char* name, int handle, unsigned int header, int size, int, int)
{
    if (handle < 0)
        x_printf("\nError in SOUND_CreateFileInfo_FromTreeFile, invalid file handle\n");
    else if (size < 0)
        x_printf("\nError in SOUND_CreateFileInfo_FromTreeFile, negative file size\n");
    // The words and the name form one command, so their order between start and end is fixed.
    SOUND_StartCommand(SOUND_CMD_FILE_INFO);
    SOUND_AddLongData(file);
    SOUND_AddLongData((int)header);
    SOUND_AddLongData(0);
    SOUND_AddLongData(handle);
    SOUND_AddLongData(size);
    SOUND_AddLongData(1);
    SOUND_AddString(name);
    SOUND_EndCommand();
    return file;
}

int SOUND_File_Open(const char* name)
{
    SOUND_StartCommand(SOUND_CMD_FILE_OPEN);
    SOUND_AddString(name);
    SOUND_EndCommand();
    // The open command has to be flushed before its result can be asked for.
    SOUND_FlushIOPCommand(0);
    return SOUND_OpenFileResult();
}

void SOUND_File_Close(int) {}

void MULTISTREAM_Audio_Update()
{
    SOUND_GetStatus(SOUND_IOP_REQUEST_LOAD, 0);
    SOUND_FlushIOPCommand(0);
    SOUND_HandleCDErrors();
}

void MULTISTREAM_Restore_After_Video() { SOUND_InitCD(2); }

int SOUND_CloseEverything()
{
    Initialize_LoadedSFX_List();
    Initialize_LoadedStream_List();
    // Closes the channels that init_adpcm gives buffers: the first of each stereo pair and the
    // mono channels from 6 on. The second channel of a pair has no buffer of its own.
    for (int ch = 0; ch < SOUND_LastStream(); ++ch)
        if (StereoIndex(ch) >= 0 || ch >= 6)
            SOUND_CloseStreamBuffer(ch);
    SOUND_FreeFileMemory();
    SOUND_FreeSpotFXMemory();
    SOUND_ClosePCMPlayback();
    // The 48 hardware voices are stopped before the last call closes the sound memory allocator.
    for (int v = 0; v < 48; ++v)
    {
        SOUND_SetSPUChannelRelease(v, 0);
        SOUND_StopSound(v);
    }
    SOUND_SetMaxStreamLimit(0);
    return SOUND_MemAllocClose();
}
