// The run at a glance: every picture the run dumps is also shrunk into a
// grid, each labelled with its frame number, written at the end of the run
// as OUT/frames.png.
#pragma once

#include "host/allocator.h"

#include <string_view>

// Forgets the pictures taken so far (a new run). This and the sheet's
// building wait for the shots queued, which the shot writer adds.
void HOST_ContactSheetReset();
// Adds a W x H RGB picture (3 bytes a pixel, rows top down) shown at FRAME.
void HOST_ContactSheetAdd(int frame, const unsigned char* rgb, int width, int height);
// Builds the sheet of the pictures added, in the order added: false with
// nothing added. Each cell is the picture shrunk to a quarter over a strip
// with its frame number.
bool HOST_ContactSheetImage(host::vector<unsigned char>& rgb, int& width, int& height);
// Writes the sheet as a PNG at PATH: false when nothing was added or the
// file cannot be written.
bool HOST_WriteContactSheet(std::string_view path);
