/*
 * A sampling profiler with an on-screen overlay, and a small frame timer. A timer interrupt notes
 * the zone on top of the stack, the state of the graphics units and, at every second sample, two
 * performance counters; PERF_Begin and PERF_End maintain only the stack and the zone table, so
 * zone times are estimates from sample counts. One buffer records while the other is displayed,
 * and PS2PERF_Pageflip swaps them. PS2PERF_DrawStats draws the displayed buffer and notes the
 * frame's end in the recording one, so it has to run before the flip. The min/max table lives
 * outside both buffers and links zones across frames by name hash.
 */
#include "engine/debug/PS2Perf.h"

#include "base/x_crc32.h"
#include "base/x_printf.h"
#include "base/x_time.h"
#include "engine/PS2_Engine.h"
#include "engine/debug/PS2_Font.h"
#include "engine/gfx/PS2_Draw.h"
#include "host/dma.h"
#include "host/kernel.h"
#include "host/perfcounter.h"
#include "host/timer.h"
#include "host/vu.h"

#include <cstdarg>
#include <cstring>
#include <initializer_list>

//------------------------------------------------------------------------------
// Frame timer

void accum_timer::Clear()
{
    m_Index = 0;
    m_Count = 0;
    for (u64& s : m_Samples)
        s = 0;
    m_Start = 0;
}

void accum_timer::StartTiming() { m_Start = x_GetTimerTicks(); }

// Ring of eight samples: the index wraps from 7 to 0 and the count stays at 8, so the newest
// sample replaces the oldest.
void accum_timer::EndTiming()
{
    m_Samples[m_Index] = x_GetTimerTicks() - m_Start;
    m_Index            = (m_Index + 1) & 7;
    if (m_Count < 8)
        ++m_Count;
}

// Mean of the stored samples in seconds. With fewer than 7 samples it returns a tiny positive
// value, so the result can be used as a divisor.
float accum_timer::GetAvgTime() const
{
    if (m_Count < 7)
        return 1e-6f;
    u64 sum = 0;
    for (u32 i = 0; i < m_Count; ++i)
        sum += m_Samples[(m_Index + 8 - 1 - i) & 7];
    return (float)sum / (float)(g_sTimerTicksPerSecond * (s64)m_Count);
}

//------------------------------------------------------------------------------
// Overlay state

PERFData  g_PS2PERF_PerfData1, g_PS2PERF_PerfData2;
// The interrupt and the zone calls fill the first buffer while the overlay reads the second; the
// flip swaps the pointers and copies no data.
PERFData* g_PS2PERF_pPERFDataRecord  = &g_PS2PERF_PerfData1;
PERFData* g_PS2PERF_pPERFDataDisplay = &g_PS2PERF_PerfData2;
s32       g_PS2PERF_bInstalled       = 0;
s32       g_PS2PERF_Enabled          = 0;
MinMax    g_PS2PERF_MinMax[PERF_MAX_MINMAX];
s32       g_PS2PERF_MinMaxCount = 0;

namespace
{
enum : u32
{
    kTimerCompare   = 9600,  // bus cycles between samples: 256 a 60 Hz frame
    kTimerMode      = 0x5C0, // bus clock, cleared on compare, counting, compare interrupt, flag cleared
    kIssueEvents    = 0x80014050u,
    kCacheMissEvent = 0x800340D0u,
    kDrawMode       = 0x05553533, // 2D, untextured, blended, no Z, no clipping, unlit
};

// The first twelve are given to zones in turn; the last, black, marks entries added by
// PERF_BeginEnd.
const color kMarkerColors[13] = {
    {255, 0, 0, 255},     {192, 128, 0, 255},   {255, 255, 0, 255}, {0, 255, 0, 255},   {0, 255, 128, 255},
    {0, 255, 255, 255},   {0, 128, 255, 255},   {0, 0, 255, 255},   {128, 0, 255, 255}, {255, 0, 128, 255},
    {128, 128, 128, 255}, {255, 255, 255, 255}, {0, 0, 0, 255},
};

constexpr float kSampleStep = 0.7682292f; // 768 samples (3 frames) across 590 pixels
constexpr float kAxisLeft   = 25.0f;
const color     kPanel(0, 0, 0, 190);

PS2PERF_State s                  = {-1, {}, 99999.0f, 0.0f, 0.0f, 0, 0, 0};
s32           s_HandlerInstalled = 0;

void CopyName(char* out, const char* name)
{
    std::strncpy(out, name ? name : "", PERF_NAME_SIZE - 1);
    out[PERF_NAME_SIZE - 1] = 0;
}

void Format(char* out, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    x_vsnprintf(out, size, format, args);
    va_end(args);
}

// The colour (0, 1, 2, 3) is a request for a table colour, not a colour to draw.
bool IsAutoColour(const color& c) { return c.r == 0 && c.g == 1 && c.b == 2 && c.a == 3; }

void Rect(float x, float y, float w, float h, const color& c) { DRAW_Rectangle(x, y, 0.0f, w, h, c, c, c, c); }

void Text(int x, int y, const char* text, const color& c, float scale = 1.0f, u32 flags = 0)
{
    FONT_RenderColorScaleText(x, y, text, 0, c, scale, scale, flags);
}

float TextWidth(const char* text)
{
    f32 w = 0.0f, h = 0.0f;
    FONT_GetTextExtent(text, &w, &h);
    return w;
}

// x of a time in frames on the three-frame axis, or -1 when off the screen.
int AxisX(float frames)
{
    // One frame is 590 / 3 pixels wide: 1.5 frames give 25 + 295 = 320. The start value 99999 of
    // the minimum falls off the screen and is therefore not drawn.
    const float x = kAxisLeft + 590.0f * frames / 3.0f;
    return x >= 0.0f && x < 640.0f ? (int)x : -1;
}

bool IsOwn(const PERFData& d, s32 zone, s32& lastOwn)
{
    // lastOwn keeps the last matching index, so a run of samples in the overlay's own zone skips
    // the hash test.
    if (zone < 0 || (u32)zone >= d.entryCount)
        return false;
    if (zone == lastOwn)
        return true;
    if (d.entries[zone].hash != s.myHash)
        return false;
    lastOwn = zone;
    return true;
}

u32 Sum3(const u32* values, u32 first) { return values[first] + values[first + 1] + values[first + 2]; }

void DrawCounterBars(const PERFData& d, u32& own)
{
    const float w       = 4.6825395f;
    s32         lastOwn = -1;
    // A bar sums three counter readings. A reading is made at every second sample, so bar g starts
    // at sample 6 * g, and the zone of that sample decides whether its three readings count as the
    // overlay's own.
    for (u32 g = 0; g < d.frameEndCounterCount / 3; ++g)
    {
        const float x      = kAxisLeft + w * (float)(g + 1);
        const u32   first  = 3 * g;
        const float ha     = (float)Sum3(d.counters[1], first) / 75.0f;
        const float hb     = (float)Sum3(d.counters[0], first) / 75.0f;
        const float hd     = (float)Sum3(d.counters[3], first) / 1500.0f;
        const float hs     = (float)Sum3(d.counters[2], first) / 1500.0f;
        const u32   sample = 6 * g;
        const bool  mine   = sample < d.sampleCount && IsOwn(d, d.samples[sample].zone, lastOwn);
        const u8    alpha  = mine ? 63 : 255;
        if (mine)
            own += 3;
        // Cache misses (arrays 0 and 1) hang down from y 320 at 75 to a pixel; instruction issues
        // (2 and 3) stand on y 420 at 1500 to a pixel.
        Rect(x, 320, w, ha, color(255, 127, 0, alpha));
        Rect(x, 320 + ha, w, hb, color(255, 230, 40, alpha));
        Rect(x, 420 - hd, w, hd, color(0, 255, 0, alpha));
        Rect(x, 420 - hd - hs, w, hs, color(255, 255, 63, alpha));
    }
}

void DrawHardwareRows(const PERFData& d)
{
    const u32 n = d.sampleCount;
    for (float y : {222.0f, 242.0f, 262.0f})
        Rect(20, y, 600, 16, kPanel);
    for (u32 i = 0; i < n; ++i)
    {
        const PERFSample& p = d.samples[i];
        const float       x = kAxisLeft + kSampleStep * (float)i;
        if (p.vif1Stat & 0x8) // VIF1 waits for the GIF
            Rect(x, 225, kSampleStep, 10, color(255, 0, 0, 255));
        if (p.vuStat & 0x100) // VU1 runs
            Rect(x, 245, kSampleStep, 10, color(0, 0, 255, 255));
        // The active GIF path: red for 1, yellow for 2, green for 3.
        if (p.gifStat & 0x400)
            Rect(x, 265, kSampleStep, 10, color(255, 0, 0, 255));
        if (p.gifStat & 0x800)
            Rect(x, 265, kSampleStep, 10, color(200, 200, 0, 255));
        // Path 3 has both bits set, so red and yellow are already drawn here and green must come
        // last.
        if ((p.gifStat & 0xC00) == 0xC00)
            Rect(x, 265, kSampleStep, 10, color(0, 240, 0, 255));
    }
}

void DrawZoneRowAndPointer(const PERFData& d)
{
    const u32 n = d.sampleCount;
    Rect(20, 302, 600, 16, kPanel);
    for (u32 i = 0; i < n; ++i)
    {
        const s32 z = d.samples[i].zone;
        if (z >= 0 && (u32)z < d.entryCount)
            Rect(kAxisLeft + kSampleStep * (float)i, 305, kSampleStep, 10, d.entries[z].colour);
    }

    const s32   p = (s32)(s.pointer * (float)n);
    const float x = kAxisLeft + (float)(p - 1) * kSampleStep - 0.3841146f;
    Rect(x, 298, 3, 24, color(255, 255, 0, 255));
    // A pointer at the very end has no sample under it.
    const s32 z = p < (s32)n ? d.samples[p].zone : -1;
    FONT_BeginRender();
    if (z >= 0 && (u32)z < d.entryCount)
    {
        // Two samples belong to one counter reading, so twice the reading count is the frame's
        // length in samples: 64 samples against 128 readings are 25 %.
        u32 same = 0;
        for (u32 i = 0; i < n; ++i)
            same += d.samples[i].zone == z;
        const float share =
            d.frameEndCounterCount ? 100.0f * (float)same / (2.0f * (float)d.frameEndCounterCount) : 0.0f;
        char text[64];
        Format(text, sizeof text, "%s (%3.1f%%)", d.entries[z].name, share);
        Text((int)x, 285, text, color(255, 255, 255, 255), 1.0f, FONT_CENTER);
    }
    FONT_EndRender();
}

// An entry without a record gives -1, which sorts last and fails the limit of DrawZoneList, so
// listed entries have a record to read.
float RecordMax(const PERFEntry* e) { return e->record ? e->record->max : -1.0f; }

// Times per zone, nested zones counted into their parents; returns the
// entries in the order of their record's maximum, largest first.
u32 ZoneStatistics(PERFData& d, PERFEntry** order)
{
    // Clears the in-use bit on all records; MinMax_Set below sets it again through MinMax_Find, so
    // zones that did not run are left without it.
    MinMax_ResetFlag(~1u);
    u32 counts[PERF_MAX_ENTRIES] = {};
    for (u32 i = 0; i < d.sampleCount; ++i)
    {
        const s32 z = d.samples[i].zone;
        if (z >= 0 && (u32)z < d.entryCount)
            ++counts[z];
    }
    for (u32 i = 0; i < d.entryCount; ++i)
    {
        d.entries[i].sampleCount = counts[i];
        // A 60 Hz frame is 16.7 ms and 256 samples, so 64 samples give about 4.2 ms.
        d.entries[i].time        = 16.7f * (float)counts[i] / 256.0f;
    }
    // Goes from the deepest level up, so that a child's sum is complete before it is passed on:
    // with C in B in A, C (depth 1) is added to B, then B (depth 0) to A.
    for (s32 depth = PERF_STACK_DEPTH; depth >= 0; --depth)
        for (u32 i = 0; i < d.entryCount; ++i)
            if (d.entries[i].parent && d.entries[i].depth == depth)
                d.entries[i].parent->time += d.entries[i].time;
    for (u32 i = 0; i < d.entryCount; ++i)
        d.entries[i].record = MinMax_Set(d.entries[i].hash, d.entries[i].time, d.entries[i].calls);
    // Heavy zones stay listed in frames where they did not run.
    for (s32 i = 0; i < g_PS2PERF_MinMaxCount; ++i)
        if (!(g_PS2PERF_MinMax[i].flags & 1) && g_PS2PERF_MinMax[i].max > 1.0f)
            PERF_BeginEnd(&g_PS2PERF_MinMax[i]);

    // Sorted through pointers: the entries stay where their parents and the
    // samples expect them.
    const u32 count = d.entryCount;
    // The count is read after PERF_BeginEnd has appended its entries, so they are sorted too;
    // order needs room for PERF_MAX_ENTRIES pointers.
    for (u32 i = 0; i < count; ++i)
        order[i] = &d.entries[i];
    for (u32 i = 0; i < count; ++i)
        for (u32 j = i + 1; j < count; ++j)
            if (RecordMax(order[i]) < RecordMax(order[j]))
            {
                PERFEntry* t = order[i];
                order[i]     = order[j];
                order[j]     = t;
            }
    return count;
}

void DrawZoneList(PERFEntry** order, u32 count)
{
    PERFEntry* listed[16];
    u32        m = 0;
    for (u32 i = 0; i < count && m < 16; ++i)
        if (order[i]->hash != s.myHash && RecordMax(order[i]) >= 0.5f)
            listed[m++] = order[i];
    Rect(0, 12, 639, 5.0f + 13.0f * (float)m, kPanel);

    const color grey(255, 255, 255, 192);
    char        text[64];
    FONT_BeginRender();
    for (u32 r = 0; r < m; ++r)
    {
        const PERFEntry& e = *listed[r];
        const int        y = 13 + 13 * (int)r;
        Text(12, y, "O", e.colour);
        Text(26, y, e.name, grey, 0.8f);
        Format(text, sizeof text, "%3.1f", e.time);
        Text(320, y, text, grey, 0.8f);
        Format(text, sizeof text, "[ %d ]", (int)e.calls);
        Text(365, y, text, grey, 0.8f);
        Format(text, sizeof text, "( %3.1f   %3.1f )", e.record->min, e.record->max);
        Text(420, y, text, grey, 0.8f);
        // One bar per enclosing zone, in its colour; the walk is bounded
        // by the zone stack's depth.
        int depth = 0;
        int x     = 35 + (int)(0.8f * TextWidth(e.name));
        for (const PERFEntry* a = e.parent; a && depth < PERF_STACK_DEPTH; a = a->parent, ++depth, x += 6)
            Text(x, y, "|", a->colour, 0.8f);
    }
    FONT_EndRender();
}

void DrawFrameTime(const PERFData& d, u32 own)
{
    // Time in frames: 128 counter readings make one 60 Hz frame, so 192 are 1.5. own counts whole
    // groups of three out of the same readings and can't exceed them, so the unsigned difference
    // does not wrap.
    const float cur = (float)(d.frameEndCounterCount - own) / 128.0f;
    char        text[32];
    FONT_BeginRender();
    if (const int x = AxisX(s.minTime); x >= 0)
    {
        Format(text, sizeof text, "%2.1fms", 16.7f * s.minTime);
        FONT_RenderText(x, 340, text, 0);
    }
    if (const int x = AxisX(s.maxTime); x >= 0)
    {
        Format(text, sizeof text, "%2.1fms", 16.7f * s.maxTime);
        FONT_RenderText(x, 360, text, 0);
    }
    // Times of 0.2 frames or less do not count as a minimum. The labels above show the extremes
    // from before this frame, the lines below the updated ones.
    if (cur > 0.2f && cur < s.minTime)
        s.minTime = cur;
    if (cur > s.maxTime)
        s.maxTime = cur;
    if (const int x = AxisX(cur); x >= 0)
    {
        Format(text, sizeof text, "%2.1fms", 16.7f * cur);
        Text(x, 320, text, color(255, 255, 255, 180), 1.0f, FONT_CENTER);
    }
    FONT_EndRender();
    for (float t : {cur, s.minTime, s.maxTime})
        if (const int x = AxisX(t); x >= 0)
            Rect(kAxisLeft + 590.0f * t / 3.0f, 320, 1, 105, color(255, 255, 0, 255));
}
} // namespace

const PS2PERF_State& PS2PERF_GetState() { return s; }

//------------------------------------------------------------------------------
// Min/max table

void MinMax_Reset()
{
    g_PS2PERF_MinMaxCount = 0;
    for (MinMax& r : g_PS2PERF_MinMax)
    {
        r.min = 99999.0f;
        r.max = 0.0f;
    }
}

void MinMax_ResetFlag(unsigned int mask)
{
    for (s32 i = 0; i < g_PS2PERF_MinMaxCount; ++i)
        g_PS2PERF_MinMax[i].flags &= mask;
}

// Finding a record also marks it as in use, which ZoneStatistics relies on.
int MinMax_Find(unsigned int id)
{
    for (s32 i = 0; i < g_PS2PERF_MinMaxCount; ++i)
        if (g_PS2PERF_MinMax[i].id == id)
        {
            g_PS2PERF_MinMax[i].flags |= 1;
            return i;
        }
    return -1;
}

void MinMax_SetName(unsigned int id, const char* name)
{
    // A known id keeps its first name, and a full table takes no more. The extremes start so that
    // the first positive value sets both.
    if (MinMax_Find(id) >= 0 || g_PS2PERF_MinMaxCount >= PERF_MAX_MINMAX)
        return;
    MinMax& r = g_PS2PERF_MinMax[g_PS2PERF_MinMaxCount++];
    r         = MinMax{};
    r.id      = id;
    r.min     = 99999.0f;
    r.max     = 0.0f;
    CopyName(r.name, name);
}

// Widens the extremes by one value and keeps calls from the frame that made the maximum: values 2,
// 3, 1 leave min 1, max 3 and the calls that came with 3. Returns null when a new id finds the
// table full, so callers must check.
MinMax* MinMax_Set(unsigned int id, float value, unsigned int calls)
{
    const int i = MinMax_Find(id);
    if (i < 0)
    {
        if (g_PS2PERF_MinMaxCount >= PERF_MAX_MINMAX)
            return nullptr;
        MinMax& r = g_PS2PERF_MinMax[g_PS2PERF_MinMaxCount++];
        r         = MinMax{};
        r.id      = id;
        r.min = r.max = value;
        r.calls       = calls;
        return &r;
    }
    MinMax& r = g_PS2PERF_MinMax[i];
    if (value < r.min)
        r.min = value;
    if (value > r.max)
    {
        r.max   = value;
        r.calls = calls;
    }
    return &r;
}

//------------------------------------------------------------------------------
// Zones

void PERF_Begin(const char* name, color c)
{
    if (!g_PS2PERF_bInstalled)
        return;
    // The timer interrupt reads the stack and the recording buffer, so it is held off until both
    // are consistent again.
    DI();
    if (!name)
        name = "";
    PERFData&      r     = *g_PS2PERF_pPERFDataRecord;
    const unsigned len   = (unsigned)std::strlen(name);
    // A zone is identified by its name's hash: a second Begin with the same name in a frame adds a
    // call to the existing entry.
    const u32      hash  = x_crc32((const unsigned char*)name, len, 0);
    s32            index = -1;
    for (u32 i = 0; i < r.entryCount; ++i)
        if (r.entries[i].hash == hash)
        {
            index = (s32)i;
            break;
        }
    if (index >= 0)
        ++r.entries[index].calls;
    else
    {
        MinMax_SetName(hash, name);
        // With the frame's table full the zone is still pushed, as no entry,
        // so that its PERF_End closes it and not the zone around it.
        if (r.entryCount < PERF_MAX_ENTRIES)
        {
            index        = (s32)r.entryCount++;
            PERFEntry& e = r.entries[index];
            e            = PERFEntry{};
            e.parent     = nullptr;
            e.depth      = -1;
            e.hash       = hash;
            e.calls      = 1;
            CopyName(e.name, name);
            e.nameLength = (u32)std::strlen(e.name);
            e.colour     = IsAutoColour(c) ? kMarkerColors[index % 12] : c;
        }
    }
    if (index >= 0)
    {
        PERFEntry& e = r.entries[index];
        if (s.markerStackPointer >= 0)
        {
            const s32 top = s.markerIDs[s.markerStackPointer];
            // A deeper nesting replaces a shallower one as the parent, while a Begin on an empty
            // stack clears it. The test against index keeps a zone begun directly inside itself
            // from becoming its own parent.
            if (top >= 0 && top != index && e.depth < s.markerStackPointer)
            {
                e.parent = &r.entries[top];
                e.depth  = s.markerStackPointer;
            }
        }
        else
        {
            e.parent = nullptr;
            e.depth  = -1;
        }
    }
    if (s.markerStackPointer < PERF_STACK_DEPTH - 1)
        s.markerIDs[++s.markerStackPointer] = index;
    else
        x_printf("PERF_Begin: out of stack\n\n");
    EI();
}

void PERF_End()
{
    // Closes the top zone whatever its name, so pairs must nest; an End on an empty stack is
    // ignored.
    if (g_PS2PERF_bInstalled && s.markerStackPointer >= 0)
        --s.markerStackPointer;
}

void PERF_BeginEnd(MinMax* record)
{
    PERFData& d = *g_PS2PERF_pPERFDataDisplay;
    if (!g_PS2PERF_bInstalled || !record || d.entryCount >= PERF_MAX_ENTRIES)
        return;
    PERFEntry& e = d.entries[d.entryCount++];
    e            = PERFEntry{};
    e.hash       = record->id;
    e.colour     = kMarkerColors[12];
    e.time       = 0.0f;
    e.record     = record;
    e.calls      = record->calls;
    CopyName(e.name, record->name);
    e.nameLength = (u32)std::strlen(e.name);
    e.parent     = nullptr;
    e.depth      = -1;
}

//------------------------------------------------------------------------------
// Installing, the interrupt and the page flip

void PS2PERF_Install()
{
    if (g_PS2PERF_bInstalled)
        return;
    // Uninstalling only disables the interrupt and leaves the handler registered, so a later
    // install must not add it a second time.
    if (!s_HandlerInstalled)
    {
        AddIntcHandler(INTC_TIM1, PS2PERF_interruptHanlder, 0);
        s_HandlerInstalled = 1;
    }
    std::memset((void*)&g_PS2PERF_PerfData1, 0, sizeof g_PS2PERF_PerfData1);
    std::memset((void*)&g_PS2PERF_PerfData2, 0, sizeof g_PS2PERF_PerfData2);
    for (s32& id : s.markerIDs)
        id = 0;
    s.markerStackPointer               = -1;
    g_PS2PERF_pPERFDataRecord          = &g_PS2PERF_PerfData1;
    g_PS2PERF_pPERFDataRecord->parity  = 0;
    g_PS2PERF_pPERFDataDisplay         = &g_PS2PERF_PerfData2;
    g_PS2PERF_pPERFDataDisplay->parity = 1;
    // Must be the hash of the name that PS2PERF_DrawStats passes to PERF_Begin, since the overlay
    // recognises its own samples by it.
    s.myHash                           = x_crc32((const unsigned char*)"PS2PERF", 7, 0);
    T1_SetCount(0);
    T1_SetComp(kTimerCompare);
    T1_SetMode(kTimerMode);
    // Enabled only when buffers, stack and timer are set up, because the handler uses them from
    // its first call.
    EnableIntc(INTC_TIM1);
    g_PS2PERF_bInstalled = 1;
}

void PS2PERF_Uninstall()
{
    if (!g_PS2PERF_bInstalled)
        return;
    DisableIntc(INTC_TIM1);
    g_PS2PERF_bInstalled = 0;
}

void PERF_Toggle()
{
    if (g_PS2PERF_bInstalled)
    {
        PS2PERF_Uninstall();
        g_PS2PERF_Enabled = 0;
    }
    else
    {
        PS2PERF_Install();
        g_PS2PERF_Enabled = 1;
    }
    s.minTime = 99999.0f;
    s.maxTime = 0.0f;
    MinMax_Reset();
}

// A fraction from 0 to 1 of the displayed samples: 0.5 of 512 points at sample 256.
void PS2PERF_SetPointerPosition(float position) { s.pointer = position; }

int PS2PERF_interruptHanlder(int)
{
    PERFData& r = *g_PS2PERF_pPERFDataRecord;
    if (g_PS2PERF_Enabled)
    {
        // Cache misses go to arrays 0 and 1, issues to 2 and 3, so the two kinds of frame do not
        // overwrite each other.
        u32* counter0 = r.counters[r.parity ? 0 : 2];
        u32* counter1 = r.counters[r.parity ? 1 : 3];
        if (r.sampleCount == 0)
        {
            // Parity 0 counts instruction issues, parity 1 cache misses.
            s.perfCounter = r.parity ? kCacheMissEvent : kIssueEvents;
            scePcStart((int)s.perfCounter, 0, 0);
            // The slot is counted like the others, so it must not keep an
            // earlier frame's zone.
            r.samples[0] = PERFSample{0, 0, 0, -1};
        }
        else if (r.sampleCount < PERF_MAX_SAMPLES)
        {
            PERFSample& p = r.samples[r.sampleCount];
            p.vif1Stat    = HOST_ReadRegister(VIF1_STAT);
            p.vuStat      = HOST_VpuStat();
            p.gifStat     = HOST_ReadRegister(GIF_STAT);
            p.zone        = (s16)(s.markerStackPointer >= 0 ? s.markerIDs[s.markerStackPointer] : -1);
            // Samples 2, 4 and 6 give readings 0, 1 and 2. The counters restart after each, so a
            // reading covers two timer periods and is not a running total.
            if ((r.sampleCount & 1) == 0 && r.counterCount < PERF_MAX_COUNTERS)
            {
                counter0[r.counterCount] = (u32)scePcGetCounter0();
                counter1[r.counterCount] = (u32)scePcGetCounter1();
                scePcStop();
                scePcStart((int)s.perfCounter, 0, 0);
                ++r.counterCount;
            }
        }
    }
    if (r.sampleCount < PERF_MAX_SAMPLES)
        ++r.sampleCount;
    // Writing a 1 to the compare flag clears it; while it stayed set, the timer would raise no
    // further interrupt.
    T1_SetMode(T1_GetMode() | T_MODE_EQUF);
    return 1;
}

void PS2PERF_Pageflip()
{
    if (!g_PS2PERF_bInstalled)
        return;
    PERFData& shown = *g_PS2PERF_pPERFDataDisplay;
    for (u32 i = 0; i < shown.entryCount; ++i)
    {
        shown.entries[i].parent = nullptr;
        shown.entries[i].depth  = -1;
    }
    g_PS2PERF_pPERFDataDisplay = g_PS2PERF_pPERFDataRecord;
    g_PS2PERF_pPERFDataRecord  = &shown;
    // Each buffer alternates between the two kinds of counter, so successive frames record parity
    // 0, 0, 1, 1. The other pair of arrays is not cleared: the overlay shows it from the buffer's
    // previous recording, two frames earlier.
    shown.parity               = 1 - shown.parity;
    shown.sampleCount          = 0;
    shown.counterCount         = 0;
    shown.entryCount           = 0;
    // Closes zones left open by the ended frame; their indices refer to the old buffer and mean
    // nothing in the new one.
    s.markerStackPointer       = -1;
}

//------------------------------------------------------------------------------
// Drawing

void PS2PERF_DrawStats()
{
    ++s.frame;
    if (!g_PS2PERF_bInstalled || !g_PS2PERF_Enabled)
        return;
    PERF_Begin("PS2PERF", (s.frame & 1) == 0 ? color(255, 255, 0, 255) : color(255, 0, 0, 255));
    PERFData& d = *g_PS2PERF_pPERFDataDisplay;
    // A frame whose processor part took more than five frames is not drawn.
    if ((float)d.frameEndCounterCount / 128.0f > 5.0f)
        return;

    ENG_BeginRenderMode();
    DRAW_SetMode(kDrawMode);
    Rect(20, 320, 600, 105, kPanel);
    // Three frames are 50.1 ms, so the lines stand about 11.8 pixels apart.
    for (int k = 0; k <= 50; ++k) // millisecond grid
        Rect(kAxisLeft + (float)k * 590.0f / 50.1f, 302, 1, 120, color(255, 255, 0, 127));
    u32 own = 0;
    // Comes before DrawFrameTime, which needs the finished own count.
    DrawCounterBars(d, own);
    DrawHardwareRows(d);
    DrawZoneRowAndPointer(d);

    PERFEntry* order[PERF_MAX_ENTRIES];
    DrawZoneList(order, ZoneStatistics(d, order));
    DrawFrameTime(d, own);
    for (int k = 1; k <= 2; ++k) // frame boundaries
        Rect(kAxisLeft + 196.66667f * (float)k, 282, 1, 140, color(255, 255, 255, 255));
    ENG_EndRenderMode();

    // Notes how many readings the frame had when its drawing ended, before later interrupts add
    // more. The flip does not reset this value, so it has to be set in the recording buffer before
    // PS2PERF_Pageflip.
    g_PS2PERF_pPERFDataRecord->frameEndCounterCount = g_PS2PERF_pPERFDataRecord->counterCount;
    PERF_End();
}
