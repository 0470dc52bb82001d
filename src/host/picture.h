// The shown picture on the host side: PNG frame dumps every N frames
// (`--shots N`) and the run summary printed at the end of a run.
#pragma once

#include "host/allocator.h"
#include "host/outfiles.h"

#include <string>
#include <string_view>

// Writes a W x H RGB image (3 bytes a pixel, rows top down) as a PNG file,
// or into memory (false for a size outside 1 to 16384).
bool HOST_EncodePng(const unsigned char* rgb, int width, int height, host::vector<unsigned char>& png);
bool HOST_WritePng(std::string_view path, const unsigned char* rgb, int width, int height);

// Composes the picture the GS shows now and writes it to PATH.
bool HOST_WriteShownPicture(std::string_view path);

// Called by the engine once per frame flip, after the new frame is shown: the
// host frame counter and the fixed-step clock move on, and every
// HOST_Config().shotEvery frames the shown picture is composed and queued
// for OUT/frame_NNNNN.png (written off this thread: HOST_FinishShots).
void HOST_FrameShown();

// Where the game's thread spends a frame, for the run summary: from the
// flip the time goes to the game's update, from the engine's first render
// mode of the frame (HOST_FramePart(HOST_PART_RENDER)) to building its
// packets; the DMA walk (VU1 and GS drawing) and the frame dump take their
// own time out of either (HostFramePartScope).
enum HostFramePart
{
    HOST_PART_UPDATE,
    HOST_PART_RENDER,
    HOST_PART_GS,
    HOST_PART_DUMP,
    HOST_PART_COUNT
};
void          HOST_FramePart(HostFramePart part); // from now on
HostFramePart HOST_FramePartNow();
// Seconds each part took since the run started.
double HOST_FramePartSeconds(HostFramePart part);

struct HostFramePartScope
{
    explicit HostFramePartScope(HostFramePart part) : was(HOST_FramePartNow()) { HOST_FramePart(part); }
    ~HostFramePartScope() { HOST_FramePart(was); }
    HostFramePartScope(const HostFramePartScope&)            = delete;
    HostFramePartScope& operator=(const HostFramePartScope&) = delete;
    HostFramePart       was;
};

// Called with the frame number after each flip (benchmarks time frames
// with it); null for none.
void HOST_SetFrameShownHook(void (*hook)(int frame));

// Starts the wall clock of the run summary and the frame parts' clocks.
void HOST_RunStart();
// The run-time warnings the game stored, for the summary.
void HOST_SetRunWarnings(int count);
// "run: N frames in S s (F frames per second), K files written, W warnings",
// "frame: ..." (milliseconds per frame of each part), "gs pixels: ..." (the
// GS's pixels per frame by primitive kind), then the lines the game noted.
void HOST_PrintRunSummary();
void HOST_NoteRunSummary(std::string_view line);
// The lines noted so far, joined by newlines (tests).
std::string HOST_RunSummaryText();

// Forgets the noted files and restarts the clock (tests).
void HOST_PictureReset();
