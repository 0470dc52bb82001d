// Feeds arbitrary bytes to the movie kit's reader: the header and every
// frame's records are checked, then each frame is decoded and read back as
// the data tool does. Input that reads as a movie description is built into
// a movie first, so readable seeds reach the decoder.
#include "host/video.h"
#include "lib/MovieWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    MovieSource                movie;
    std::string                error;
    std::vector<unsigned char> built;
    if (MOV_ParseText(std::string(bytes.begin(), bytes.end()), movie, error) && MOV_Build(movie, built, error))
        bytes = built;
    HostMovieHeader header{};
    if (HOST_MovieParse(bytes.data(), u32(bytes.size()), header))
        return 0;
    // Frames too large to be worth a decode here are only checked.
    if (u64(header.width) * header.height > (1u << 20))
        return 0;
    std::vector<u32> pixels(size_t(header.width) * header.height);
    for (u32 f = 0; f < header.frames; ++f)
        if (!HOST_MovieDecodeFrame(bytes.data(), u32(bytes.size()), f, pixels.data()))
            __builtin_trap();
    MovieSource back;
    if (!MOV_Read(bytes, back, error))
        __builtin_trap();
    return 0;
}
