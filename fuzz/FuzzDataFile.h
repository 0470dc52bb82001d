// Serves one input as a data file under the name the engine's readers ask
// for (the game's data path applied), exactly as a file would give it.
#pragma once

#include "data/GameServices.h"
#include "lib/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline void FuzzAddDataFile(MemoryFiles& files, const char* name, const uint8_t* data, size_t size)
{
    files.Add(GameServices::DataFileName(name), std::vector<unsigned char>(data, data + size));
}
