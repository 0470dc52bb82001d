/*
 * Checks the profiling overlay from zone bookkeeping to the pixels it draws. PERF_Begin and
 * PERF_End keep a stack of open zones, and the timer interrupt stores samples tagged with the zone
 * on top. PS2PERF_Pageflip hands the filled record over for display, and PS2PERF_DrawStats then
 * turns its samples into times. That order matters: statistics drawn before a flip would not cover
 * the zones just recorded. The tests call the interrupt handler themselves, so sample counts are
 * exact.
 */
#include "EngineFixture.h"
#include "base/x_printf.h"
#include "base/x_time.h"
#include "engine/debug/PS2Perf.h"
#include "engine/input/InputManager.h"
#include "host/kernel.h"
#include "host/perfcounter.h"
#include "host/timer.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Text is appended here across calls, so a test clears it before it starts capturing.
std::string s_OverlayPrinted;
void        CaptureOverlay(const char* text) { s_OverlayPrinted += text; }

struct OverlayRgb
{
    int r, g, b;
};
// Red is in the lowest byte, then green, then blue. The shift binds tighter than the mask, so
// 0x00C08040 gives 0x40, 0x80 and 0xC0.
OverlayRgb Channels(unsigned pixel)
{
    return {(int)(pixel & 0xFF), (int)(pixel >> 8 & 0xFF), (int)(pixel >> 16 & 0xFF)};
}

// Passing this colour leaves the choice to the overlay's own table, whose first entry is the
// opaque red that zone "A" receives below.
const color kAuto(0, 1, 2, 3);

// The engine with the overlay, which each test leaves switched off.
class Overlay : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        CInputManager::Install();
    }
    void TearDown() override
    {
        // PERF_Toggle flips the state, so it may be called only when the overlay is on. The rest
        // is undone in the reverse order of SetUp, with the engine last.
        if (g_PS2PERF_bInstalled)
            PERF_Toggle();
        x_SetPrintCapture(nullptr);
        CInputManager::Remove();
        ActiveEngine::TearDown();
    }
    // A game frame that reads the pads and draws nothing; returns the buffer
    // it was drawn into.
    int Frame()
    {
        CInputManager::Update();
        // The buffer index is read before ENG_PageFlip, which moves on to the other buffer.
        const int drawn = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
        ENG_EndRenderMode();
        ENG_PageFlip();
        return drawn;
    }
    // Timer interrupts taken now, with whatever zone is open.
    static void Samples(int n)
    {
        for (int i = 0; i < n; ++i)
            PS2PERF_interruptHanlder(INTC_TIM1);
    }
    // Looks a zone up by its stored name and returns null when the record does not list it.
    static const PERFEntry* Entry(const PERFData& d, const char* name)
    {
        for (u32 i = 0; i < d.entryCount; ++i)
            if (!std::strcmp(d.entries[i].name, name))
                return &d.entries[i];
        return nullptr;
    }
};
} // namespace

TEST(FrameTimer, AveragesTheLastEightOnceSevenAreHeld)
{
    HOST_Config().fixedStep = true;
    x_InitTime();
    accum_timer t;
    for (int i = 0; i < 10; ++i)
    {
        if (i == 6)
        {
            // Six measurements are finished here, too few for an average, so a tiny placeholder
            // comes back instead of 0.
            EXPECT_EQ(t.GetAvgTime(), 1e-6f) << "six measurements";
        }
        t.StartTiming();
        // 153600 ticks are a sixtieth of a second. Ten measurements go into eight places, so the
        // two long ones are overwritten and the average is exactly 1/60.
        HOST_TimerAdvanceTicks(i < 2 ? 1000000 : 153600); // the first two fall out
        t.EndTiming();
    }
    EXPECT_EQ(t.m_Count, 8u);
    EXPECT_FLOAT_EQ(t.GetAvgTime(), 1.0f / 60.0f);
    x_KillTime();
    HOST_ResetConfig();
}

TEST_F(Overlay, ZonesMakeOneEntryPerNameWithColoursAndNesting)
{
    PERF_Begin("Before", kAuto); // not installed: nothing
    EXPECT_EQ(g_PS2PERF_pPERFDataRecord->entryCount, 0u);
    PERF_Toggle();
    ASSERT_TRUE(g_PS2PERF_bInstalled && g_PS2PERF_Enabled);
    PERF_End(); // empty stack: nothing
    EXPECT_EQ(PS2PERF_GetState().markerStackPointer, -1);

    PERFData& r = *g_PS2PERF_pPERFDataRecord;
    // "B" is opened twice inside "A" and shares one entry, so there are two entries and "B" counts
    // two calls.
    PERF_Begin("A", kAuto);
    PERF_Begin("B", color(1, 2, 3, 4));
    PERF_End();
    PERF_Begin("B", kAuto);
    PERF_End();
    PERF_End();
    ASSERT_EQ(r.entryCount, 2u);
    EXPECT_EQ(r.entries[1].calls, 2u);
    EXPECT_EQ(r.entries[1].parent, &r.entries[0]);
    EXPECT_EQ(r.entries[1].depth, 0);
    EXPECT_EQ(r.entries[0].parent, nullptr);
    EXPECT_EQ(r.entries[1].colour, color(1, 2, 3, 4)); // the first colour stays
    EXPECT_EQ(r.entries[0].colour, color(255, 0, 0, 255));

    // The 14th new zone of a frame takes table colour 1; long names are cut.
    for (int i = 2; i < 14; ++i)
    {
        // The fixed part is 29 characters long, so the number is cut off and the twelve stored
        // names are identical. They still get entries of their own, so the stored text is not what
        // tells zones apart. The string is gone after each pass, so the entry has to keep its own
        // copy.
        const std::string name = "zone with a rather long name " + std::to_string(i);
        PERF_Begin(name.c_str(), kAuto);
        PERF_End();
    }
    EXPECT_EQ(r.entries[13].colour, color(192, 128, 0, 255));
    EXPECT_EQ(r.entries[13].nameLength, 29u);
    EXPECT_STREQ(r.entries[13].name, "zone with a rather long name ");

    // The 33rd open zone is reported and not pushed.
    s_OverlayPrinted.clear();
    x_SetPrintCapture(CaptureOverlay);
    for (int i = 0; i < 33; ++i)
        PERF_Begin("deep", kAuto);
    EXPECT_EQ(s_OverlayPrinted, "PERF_Begin: out of stack\n\n");
    // The pointer is the index of the top zone: 31 means 32 are open and -1 means none.
    EXPECT_EQ(PS2PERF_GetState().markerStackPointer, 31);
    // The flip empties the stack, so zones left open do not carry over into the next frame.
    PS2PERF_Pageflip();
    EXPECT_EQ(PS2PERF_GetState().markerStackPointer, -1);
    EXPECT_EQ(g_PS2PERF_pPERFDataDisplay, &r);
}

TEST_F(Overlay, EntryTableIsBoundedAndKeepsZonesBalanced)
{
    PERF_Toggle();
    PERFData& r = *g_PS2PERF_pPERFDataRecord;
    for (int i = 0; i < PERF_MAX_ENTRIES; ++i)
    {
        PERF_Begin(std::to_string(i).c_str(), kAuto);
        PERF_End();
    }
    PERF_Begin("outer", kAuto); // finds no room
    // A full table still finds names it already holds, so "0" counts a second call. "outer" has no
    // entry but takes a place on the stack, otherwise the later PERF_End calls would close the
    // wrong zones.
    PERF_Begin("0", kAuto);
    PERF_End();
    EXPECT_EQ(PS2PERF_GetState().markerStackPointer, 0); // "outer" is still open
    Samples(2);
    EXPECT_EQ(r.samples[1].zone, -1); // counted as no zone
    PERF_End();
    EXPECT_EQ(r.entryCount, (u32)PERF_MAX_ENTRIES);
    EXPECT_EQ(r.entries[0].calls, 2u);
}

TEST_F(Overlay, InterruptRecordsSamplesAndCounterPairsByParity)
{
    PERF_Toggle();
    PERFData& r = *g_PS2PERF_pPERFDataRecord;
    Samples(1); // the first only starts the counters
    EXPECT_EQ(r.sampleCount, 1u);
    EXPECT_EQ(r.samples[0].zone, -1);
    EXPECT_EQ(HOST_PcControl(), (int)0x80014050u);
    PERF_Begin("Zone", kAuto);
    // With the first sample these are numbers 0 to 4, all but number 0 inside the zone.
    Samples(4);
    PERF_End();
    EXPECT_EQ(r.samples[1].zone, 0);
    EXPECT_EQ(r.counterCount, 2u); // at samples 2 and 4
    Samples(PERF_MAX_SAMPLES);
    EXPECT_EQ(r.sampleCount, (u32)PERF_MAX_SAMPLES);
    // Pairs are stored at the even samples from 2 on. Sample 0 has none before it to measure from,
    // hence half the samples less one.
    EXPECT_EQ(r.counterCount, (u32)PERF_MAX_SAMPLES / 2 - 1);

    // Records change parity at each of their turns: 0, 0, 1, 1, ...
    std::vector<u32> parities;
    for (int i = 0; i < 4; ++i)
    {
        PS2PERF_Pageflip();
        parities.push_back(g_PS2PERF_pPERFDataRecord->parity);
    }
    EXPECT_EQ(parities, (std::vector<u32>{0, 1, 1, 0})); // 0 before the first
    Samples(1);
    EXPECT_EQ(HOST_PcControl(), (int)0x80014050u);
    // The parity is 0 at this point. Continuing the sequence, the next flip gives 0 again and the
    // one after gives 1, which selects the other counter set-up.
    PS2PERF_Pageflip();
    PS2PERF_Pageflip();
    Samples(1);
    EXPECT_EQ(HOST_PcControl(), (int)0x800340D0u);
}

TEST_F(Overlay, StatisticsCountNestedZonesIntoTheirParents)
{
    PERF_Toggle();
    // Taken before any zone opens, so the sample that only starts the counters is not charged to
    // "A".
    Samples(1);
    PERF_Begin("A", kAuto);
    Samples(4);
    PERF_Begin("B", kAuto);
    Samples(20);
    PERF_End();
    PERF_End();
    PS2PERF_Pageflip();
    PS2PERF_DrawStats();
    const PERFData&  d = *g_PS2PERF_pPERFDataDisplay;
    const PERFEntry *a = Entry(d, "A"), *b = Entry(d, "B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->sampleCount, 20u);
    // 256 samples make one frame of 16.7 ms, so 20 samples are 1.305 ms. "A" has 4 of its own,
    // 0.261 ms, and with "B" added comes to 1.566 ms.
    EXPECT_FLOAT_EQ(b->time, 16.7f * 20 / 256);
    EXPECT_FLOAT_EQ(a->time, 16.7f * 4 / 256 + b->time);
    ASSERT_TRUE(a->record && b->record);
    EXPECT_FLOAT_EQ(a->record->max, a->time);
    EXPECT_EQ(a->record->calls, 1u);

    // A frame in which they do not run still lists the heavy ones, at 0 ms.
    PS2PERF_Pageflip();
    PS2PERF_Pageflip();
    PS2PERF_DrawStats();
    const PERFData&  next  = *g_PS2PERF_pPERFDataDisplay;
    const PERFEntry* again = Entry(next, "A");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->time, 0.0f);
    // The entry is listed from the kept history, not from a zone that ran: it is black and takes 0
    // ms, but its maximum is unchanged.
    EXPECT_EQ(again->colour, color(0, 0, 0, 255));
    EXPECT_FLOAT_EQ(again->record->max, a->record->max);
    EXPECT_TRUE(Entry(next, "B"));
}

TEST_F(Overlay, FrameTimeExtremesIgnoreTinyFrames)
{
    PERF_Toggle();
    const struct
    {
        u32   pairs; // counter pairs up to the drawing: 128 a frame
        float min, max;
    } frames[] = {{64, 0.5f, 0.5f}, {20, 0.5f, 0.5f}, {128, 0.5f, 1.0f}, {48, 0.375f, 1.0f}, {700, 0.375f, 1.0f}};
    for (const auto& f : frames)
    {
        // The pair count is set by hand to fake a frame length: 64/128 is 0.5 frames, 48/128 is
        // 0.375. The 20 pairs, 0.156 frames, would be a new minimum but are ignored.
        g_PS2PERF_pPERFDataDisplay->frameEndCounterCount = f.pairs;
        PS2PERF_DrawStats();
        EXPECT_FLOAT_EQ(PS2PERF_GetState().minTime, f.min) << f.pairs;
        EXPECT_FLOAT_EQ(PS2PERF_GetState().maxTime, f.max) << f.pairs; // 700 pairs: over 5 frames, not drawn
    }
    // Switching off and on again starts the extremes afresh. The huge minimum lets the first real
    // frame replace it.
    PERF_Toggle();
    PERF_Toggle();
    EXPECT_EQ(PS2PERF_GetState().minTime, 99999.0f);
    EXPECT_EQ(g_PS2PERF_MinMaxCount, 0);
}

TEST_F(Overlay, PadCombinationTurnsItOnAndTheFrameShowsIt)
{
    host::string error;
    ASSERT_TRUE(HOST_PadParseScript("0 0 plug\n"
                                    "30 0 select+l1\n" // toggle, once however long it is held
                                    "33 0 -\n"
                                    "40 0 r2+r1\n" // pointer to the right
                                    "50 0 -\n"
                                    "60 0 select+l1\n" // held 13 frames: toggles every 6
                                    "73 0 -\n",
                                    error))
        << error;
    // A white frame boundary at x = 221.67 crosses row 290; nothing else is
    // drawn there.
    auto boundary = [](int buffer)
    {
        // Scans a few columns because the line falls between pixels. One frame is 256 samples, and
        // 25 + 256 * 0.7682292 = 221.67.
        for (int x = 215; x < 230; ++x)
        {
            const OverlayRgb c = Channels(Pixel(buffer, x, 290));
            if (c.r > 100 && c.g > 100 && c.b > 100)
                return x;
        }
        return -1;
    };
    std::vector<int> toggles;
    int              wasOn = 0;
    for (int f = 0; f < 80; ++f)
    {
        const int drawn = Frame();
        if (f == 25)
        {
            EXPECT_EQ(boundary(drawn), -1) << "off";
        }
        if (f == 36)
        {
            EXPECT_NE(boundary(drawn), -1) << "on";
            const OverlayRgb grid = Channels(Pixel(drawn, 25, 400)); // the first millisecond line, half yellow
            EXPECT_GT(grid.r, 40);
            EXPECT_GT(grid.g, 40);
            EXPECT_EQ(grid.b, 0);
        }
        if (g_PS2PERF_bInstalled != wasOn)
            toggles.push_back(f);
        wasOn = g_PS2PERF_bInstalled;
    }
    // The short press toggles once. The 13-frame hold toggles at its start and after 6 and 12
    // frames, so there are four changes and the overlay ends up off.
    ASSERT_EQ(toggles.size(), 4u);
    EXPECT_EQ(toggles[2] - toggles[1], 6);
    EXPECT_EQ(toggles[3] - toggles[2], 6);
    // Ten frames of r2+r1 move the pointer by 0.01 each, and the later toggles leave it where it
    // is.
    EXPECT_NEAR(PS2PERF_GetState().pointer, 0.1f, 1e-5f);
}

TEST_F(Overlay, HardwareRowsShowTheActiveGifPath)
{
    PERF_Toggle();
    Frame();
    PERFData& d   = *g_PS2PERF_pPERFDataDisplay;
    d.sampleCount = 400;
    // Blanks all 400 samples first, so that only the three spans below show any activity.
    for (u32 i = 0; i < 400; ++i)
        d.samples[i] = PERFSample{0, 0, 0, -1};
    const struct
    {
        u32 first, vif, vu, gif;
    } spans[] = {{0, 0x8, 0x100, 0x400}, {100, 0, 0, 0x800}, {200, 0, 0, 0xC00}};
    for (const auto& s : spans)
        for (u32 i = s.first; i < s.first + 20; ++i)
            d.samples[i] = PERFSample{s.vif, s.vu, s.gif, -1};
    const int drawn = Frame();
    // Maps a sample to its column, with 4 pixels added to land well inside a bar. A span of 20
    // samples is about 15 pixels wide, and sample 105 gives column 109.
    auto      at    = [&](u32 sample, int y) { return Channels(Pixel(drawn, (int)(25 + 0.7682292f * sample + 4), y)); };
    const OverlayRgb vif = at(5, 230), vu = at(5, 250), path1 = at(5, 270), path2 = at(105, 270), path3 = at(205, 270),
                     idle = at(305, 270);
    EXPECT_TRUE(vif.r > 100 && vif.g == 0 && vif.b == 0);
    EXPECT_TRUE(vu.b > 100 && vu.r == 0 && vu.g == 0);
    EXPECT_TRUE(path1.r > 100 && path1.g == 0);
    EXPECT_TRUE(path2.r > 80 && path2.g > 80 && path2.b == 0);
    EXPECT_TRUE(path3.g > 100 && path3.r == 0);
    EXPECT_TRUE(idle.r == 0 && idle.g == 0 && idle.b == 0);
}
