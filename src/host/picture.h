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
// HOST_Config().shotEvery frames the shown picture goes to
// OUT/frame_NNNNN.png.
void HOST_FrameShown();

// Starts the wall clock of the run summary.
void HOST_RunStart();
// The run-time warnings the game stored, for the summary.
void HOST_SetRunWarnings(int count);
// "run: N frames in S s (F frames per second), K files written, W warnings",
// then the lines the game noted for the summary.
void HOST_PrintRunSummary();
void HOST_NoteRunSummary(std::string_view line);
// The lines noted so far, joined by newlines (tests).
std::string HOST_RunSummaryText();

// Forgets the noted files and restarts the clock (tests).
void HOST_PictureReset();
