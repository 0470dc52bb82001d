// Compiles plain particle (".parx"), emitter (".emi") and effect (".eff")
// files: entry names become their keyword's id in decimal through the
// engine's keyword tables and enumerated values become their numbers, then
// the property compiler writes the file with the prefix 0x01 "par".
#pragma once

#include <string>
#include <vector>

enum class ParticleFileKind
{
    PARTICLE,
    EMITTER,
    EFFECT,
};

// The kind of a file name's extension; false for none of the three.
bool PARTICLE_KindOf(const std::string& file, ParticleFileKind& kind);

bool PARTICLE_Compile(const std::string& text, ParticleFileKind kind, std::vector<unsigned char>& out,
                      std::string& error);
