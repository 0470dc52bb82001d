// PNG and TGA pictures from untrusted bytes, as datatool reads them: the
// reader refuses what is broken or too large, and a small accepted picture
// builds into a stored image with mips and into a palette.
#include "lib/ImageWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const std::vector<unsigned char> bytes(data, data + size);
    ImagePixels                      picture;
    std::string                      error;
    if (!IMG_DecodePicture(bytes, "fuzz", picture, error))
        return 0;
    if ((size_t)picture.width * picture.height <= 1 << 12)
    {
        ImageOptions options;
        options.mips = 2;
        std::vector<unsigned char> stored;
        IMG_BuildStored(picture, options, stored, error);
        options.format = x_bitmap::FMT_P4_ABGR_8888;
        IMG_BuildStored(picture, options, stored, error);
    }
    return 0;
}
