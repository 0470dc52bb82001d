// Compiled performance group files.
//
// A saved group is plain text: "Performance" blocks whose properties the
// engine reads by name, each with a "Stream" block listing the stream's
// records one a line ("Y, mask, [mask2,] floats..., [mode,]" for a
// synchronisation, "S, mask, [mask2,] bytes..., [mode,]" for a sample; the
// mask keeps bit 0x01 when a second mask follows). The compiled group is
// the compiled property form (see PropCompiler.h) of the same records:
//   "Performance"  section with the performer's name as its value, holding
//   "Start" "Time" "Sample" "Meters" "Degrees" "Rate" "Fall"   float
//   "Size" "BeginWith" "EndWith" "AbortWith"                   32-bit integer
//   "BeginMode" "EndMode" "AbortMode"                          string
//   "Stream"       unsigned bytes (kind 8): the command records themselves
//                  (command byte, second mask, then little-endian floats or
//                  signed step bytes, then the mode byte), which is what the
//                  engine takes as the record's raw data.
// Other properties keep the kind their text gives them.
#pragma once

#include <string>
#include <vector>

// The stream bytes of a listing's elements ("Y", 127, 0, 1.5, ...).
bool PERF_EncodeListing(const std::string& listing, std::string& bytes, std::string& error);

bool PERF_Compile(const std::string& text, std::vector<unsigned char>& out, std::string& error);

// Prints a group (compiled, or saved text compiled first) through the
// engine's reader: each performance's settings, then its records with the
// state the engine decodes from them.
bool PERF_Dump(const std::vector<unsigned char>& bytes, std::string& out, std::string& error);
