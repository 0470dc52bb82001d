#include "lib/DisplacementWriter.h"

#include "base/x_bitmap.h"
#include "lib/ImageWriter.h"

#include <sstream>

bool TOOLS_IsDisplacementText(const std::string& text) { return text.rfind("displace", 0) == 0; }

bool TOOLS_DisplacementMapFromText(const std::string& text, std::vector<u8>& out, std::string& error)
{
    std::istringstream in(text);
    std::string        kind, extra;
    long long          size[3] = {}, pair[4] = {};
    in >> kind;
    bool ok = kind == "displace";
    for (long long& s : size)
        ok = ok && (in >> s) && s >= 1 && s <= 1024;
    for (long long& p : pair)
        ok = ok && (in >> p) && p >= -128 && p <= 127;
    if (!ok || (in >> extra))
    {
        error = "a displacement map is 'displace W H CELL U V U V', sizes 1 to 1024, offsets -128 to 127";
        return false;
    }
    // The bytes go through the writer as a picture's green and red: the
    // format keeps green in its low, first byte (U) and red in its high one (V).
    ImagePixels picture;
    picture.width  = int(size[0]);
    picture.height = int(size[1]);
    for (long long y = 0; y < size[1]; ++y)
        for (long long x = 0; x < size[0]; ++x)
        {
            const long long* p = ((x / size[2]) + (y / size[2])) % 2 ? pair + 2 : pair;
            picture.pixels.push_back(color(u8(p[1] & 0xFF), u8(p[0] & 0xFF), 0, 255));
        }
    ImageOptions options;
    options.format = x_bitmap::FMT_16_RG_88;
    return IMG_BuildStored(picture, options, out, error);
}
