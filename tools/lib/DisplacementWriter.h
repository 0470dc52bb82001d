// Displacement textures for "DISTORT" particles: V8U8 images (two signed
// bytes a pixel, U then V) written from one readable line.
#pragma once

#include "base/x_types.h"

#include <string>
#include <vector>

// True when TEXT is a displacement line (it starts with "displace").
bool TOOLS_IsDisplacementText(const std::string& text);

// "displace W H CELL U V U V": a W x H checker of CELL-pixel squares holding
// the first (U, V) pair and the second in turn, each from -128 to 127,
// stored as a V8U8 image without mip levels. False with a message for
// anything else.
bool TOOLS_DisplacementMapFromText(const std::string& text, std::vector<u8>& out, std::string& error);
