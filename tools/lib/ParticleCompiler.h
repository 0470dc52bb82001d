// Compiles plain particle (".parx"), emitter (".emi") and effect (".eff")
// files: the header keeps its name, the entry names after it become their
// keyword's id in decimal through the engine's keyword tables and enumerated
// values become their numbers, then the property compiler writes the file
// with the prefix 0x01 "par".
#pragma once

#include "lib/TreeWriter.h"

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

// A particle PAK: a tree-file archive of compiled definition files, each
// keyed by its entry's name (the name the game asks for). Plain entries are
// compiled, their kind by the name's extension; compiled ones go in as they
// are.
bool PARTICLE_BuildPack(std::vector<TOOLS_TreeEntry> entries, std::vector<u8>& out, std::string& error);

// Whether bytes begin with the compiled prefix 0x01 "par".
bool PARTICLE_IsCompiled(const std::vector<u8>& bytes);
