// Feeds arbitrary bytes to the performance stream's decoder and listing.
#include "data/TextFile.h"
#include "game/cinema/PerformanceStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPerformanceStream s;
    for (size_t i = 0; i < size; ++i)
        s.AddByte(data[i]);
    CPerformanceSnapShot snap;
    while (s.GetSnapShot(snap, 0.01f, 1.0f))
    {
    }
    // The listing goes nowhere: an unopened text file writes nothing.
    CTextFile file;
    s.Write(file);
    s.CropBeginning();
    s.CropEnding();
    return 0;
}
