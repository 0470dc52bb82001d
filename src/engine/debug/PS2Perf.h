// Frame timers and the performance overlay. While the overlay is installed,
// timer 1 interrupts 256 times a 60 Hz frame and each interrupt records the
// hardware's state and the innermost open zone (PERF_Begin/PERF_End); the
// page flip draws what the previous frame recorded.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

// Measures a recurring interval and averages its last eight measurements.
class accum_timer
{
public:
    accum_timer() { Clear(); }
    void Clear();
    void StartTiming();
    void EndTiming();
    // Seconds; 1e-6 until seven measurements are held.
    float GetAvgTime() const;

    u32 m_Index;
    u32 m_Count;
    u64 m_Samples[8];
    u64 m_Start;
};

enum
{
    PERF_MAX_SAMPLES  = 2048,
    PERF_MAX_COUNTERS = 1024,
    PERF_MAX_ENTRIES  = 128,
    PERF_MAX_MINMAX   = 128,
    PERF_STACK_DEPTH  = 32,
    PERF_NAME_SIZE    = 30, // 29 characters and a zero
};

// One zone name's extremes, kept across frames.
struct MinMax
{
    u32   id; // the name's hash
    float min;
    float max;
    u32   flags; // bit 0: found in the current statistics pass
    u32   calls; // in the frame that set the maximum
    char  name[PERF_NAME_SIZE];
};

// One timer interrupt.
struct PERFSample
{
    u32 vif1Stat;
    u32 vuStat;
    u32 gifStat;
    s16 zone; // entry index of the innermost open zone, -1 for none
};

// One zone name in one frame.
struct PERFEntry
{
    color      colour;
    char       name[PERF_NAME_SIZE];
    u32        nameLength;
    u32        sampleCount;
    float      time; // milliseconds
    u32        hash;
    MinMax*    record;
    u32        calls;
    PERFEntry* parent;
    s32        depth; // zone-stack index of the enclosing zone, -1 at top level
};

// The recording of one frame.
struct PERFData
{
    u32        parity;
    PERFSample samples[PERF_MAX_SAMPLES];
    // Counter 0 and 1 under parity 1 (cache misses), then under parity 0
    // (instruction issues).
    u32       counters[4][PERF_MAX_COUNTERS];
    u32       sampleCount;
    u32       counterCount;
    u32       frameEndCounterCount; // pairs recorded when the overlay was drawn
    PERFEntry entries[PERF_MAX_ENTRIES];
    u32       entryCount;
};

extern PERFData  g_PS2PERF_PerfData1, g_PS2PERF_PerfData2;
extern PERFData* g_PS2PERF_pPERFDataRecord;
extern PERFData* g_PS2PERF_pPERFDataDisplay;
extern s32       g_PS2PERF_bInstalled;
extern s32       g_PS2PERF_Enabled;
extern MinMax    g_PS2PERF_MinMax[PERF_MAX_MINMAX];
extern s32       g_PS2PERF_MinMaxCount;

void    MinMax_Reset();
void    MinMax_ResetFlag(unsigned int mask);
int     MinMax_Find(unsigned int id);
void    MinMax_SetName(unsigned int id, const char* name);
MinMax* MinMax_Set(unsigned int id, float value, unsigned int calls);

// Colour (0, 1, 2, 3) asks for the next colour of the table.
void PERF_Begin(const char* name, color c);
void PERF_End();
// Lists a zone that did not run in the displayed frame.
void PERF_BeginEnd(MinMax* record);
void PERF_Toggle();
void PS2PERF_Install();
void PS2PERF_Uninstall();
void PS2PERF_SetPointerPosition(float position);
void PS2PERF_DrawStats();
void PS2PERF_Pageflip();
int  PS2PERF_interruptHanlder(int cause);

// Module state the statistics and tests read.
struct PS2PERF_State
{
    s32   markerStackPointer; // -1 when no zone is open
    s32   markerIDs[PERF_STACK_DEPTH];
    float minTime; // frames
    float maxTime;
    float pointer;
    u32   frame;
    u32   myHash;
    u32   perfCounter;
};
const PS2PERF_State& PS2PERF_GetState();
