// The particle command's sub-commands that live in files of their own.
#pragma once

#include <string>
#include <vector>

// particle formula TEXT [--age A] [--lifespan L]
int ParticleFormulaCommand(const std::vector<std::string>& args);
// particle swooshes FILE
int ParticleSwooshesCommand(const std::vector<std::string>& args);
