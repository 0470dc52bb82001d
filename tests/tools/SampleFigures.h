// How the sample's characters look in a frame: the one place the picture
// tests know their colours, so a change of the characters' looks changes
// only this file.
#pragma once

#include "lib/ImageWriter.h"

namespace SampleFigures
{
// Any character of the sample: drawn magenta-purple.
inline bool Figure(const color& c) { return c.r > 120 && c.b > 120 && c.g < 90; }
} // namespace SampleFigures
