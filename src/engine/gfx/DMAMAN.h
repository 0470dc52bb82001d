// DMA task manager: each render pass queues its two display lists as one
// task; at the page flip the tasks are sent one after the other, each task's
// VIF1 and GIF lists in parallel, driven by the channels' end interrupts.
#pragma once

#include "base/x_types.h"

enum
{
    DMAMAN_MAX_TASKS = 15,
};

struct SDmaTask
{
    u32 address; // physical form of the list's start
    u32 done;
};

struct SDmaChain
{
    SDmaTask vif[DMAMAN_MAX_TASKS];
    SDmaTask gif[DMAMAN_MAX_TASKS];
    s32      count;
    s32      current;
    u32      finished;
};

extern u32 g_lastExecuteAddress;

void DMAMAN_Init();
void DMAMAN_Kill();
void DMAMAN_NewTask(void* vifList, void* gifList);
void DMAMAN_ExecuteTasks();
int  DMAMAN_AreTasksFinished();
void DMAMAN_ForceTasksFinished();
void DMAMAN_HandlersOn();
void DMAMAN_HandlersOff();

int  VifInterruptHandler(int channel);
int  GifInterruptHandler(int channel);
void GenericInterruptHandler(int channel, int which);

// The chain being filled this frame and the one being sent.
const SDmaChain& DMAMAN_GetBuildChain();
const SDmaChain& DMAMAN_GetRunChain();
