// What the stream kit hands the sound processor: transfers into sound memory,
// stream starts and the queued kit commands.
#pragma once

#include "host/types.h"

void HostSpu_RunCommands();
// A transfer of BYTES of file FILEID from OFFSET into sound memory, ended by
// SOUND_WaitForFileToLoad on CHANNEL.
void HostSpu_QueueLoad(int fileId, int channel, int offset, int bytes);
int  HostSpu_StartStream(int fileId, int channel, int left, int right, int pitch, int loop);
void HostSpu_SetNextRead(int fileId, int offset, int bytes);
