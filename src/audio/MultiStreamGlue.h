// The audio system's own code over the streaming sound kit: stream buffers
// in sound memory, the lists of loaded samples and stream files, sample
// transfers from the sound tree, the kit commands that describe tree files,
// the per-frame pump and the closing of everything.
#pragma once

#include "base/x_types.h"

class AudioDriver;
class ItemObject;

enum
{
    GLUE_STEREO_STREAM_BYTES = 0x14000,
    GLUE_MONO_STREAM_BYTES   = 0x10000,
    GLUE_LOADED_SFX          = 2000,
    GLUE_LOADED_STREAMS      = 200,
    GLUE_SFX_CHANNEL         = 8,
};

struct LoadedSFX
{
    s32 m_Id;
    s32 m_Source;
    u32 m_Address;
};

int  init_adpcm(AudioDriver* driver, char*, char*);
int  SetStereo_SPU_BufferAddress(int channel, unsigned int address);
u32  GetStereo_SPU_BufferAddress(int channel);
void Initialize_LoadedSFX_List();
void Initialize_LoadedStream_List();
void Initialize_LoopingSFX_List();
int  AddSFX_ToLoadedList(int id, unsigned int address, int source);
int  GetSoundID_FromLoadedList_BySampleSourceID(int source);
u32  Get_SFXAddress_FromLoadedList_ByID(int id);
int  DeleteSFX_FromLoadedList(int id);
int  Is_StreamFileID_In_LoadedList(int id);
int  AddStreamFileID_ToLoadedList(int id);
int  DeleteStreamFileID_FromLoadedList(int id);
int  MULTISTREAM_LoadSFX_Sample_From_TreeFile(ItemObject* item);
int  TransferSFXToSPU_From_TreeFile(unsigned int file, unsigned int channel, unsigned int offset, unsigned int size,
                                    int address);
int  SOUND_LoadFile_From_TreeFile(unsigned int destination, unsigned int channel, int file, unsigned int address,
                                  unsigned int offset, unsigned int size);
int  SOUND_CreateFileInfo_FromTreeFile(int file, const char* name, int handle, unsigned int header, int size, int, int);
int  SOUND_File_Open(const char* name);
void SOUND_File_Close(int handle);
void MULTISTREAM_Audio_Update();
void MULTISTREAM_Restore_After_Video();
int  SOUND_CloseEverything();
const LoadedSFX* LoadedSFX_List(); // GLUE_LOADED_SFX records
