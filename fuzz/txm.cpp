// Compiled message groups from untrusted bytes: a group is refused or every
// string it numbers lies inside its text.
#include "data/text/StringGroup.h"
#include "lib/TextWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    CIndexedStringGroup group;
    if (group.LoadCompiledImage(data, (unsigned)size))
        for (unsigned n = 0; n <= group.Count() + 1; n++)
            if (const char* s = group.String(n))
                (void)std::strlen(s);
    std::vector<unsigned char> bytes(data, data + size);
    std::string                text, error;
    TOOLS_DumpMessages(bytes, text, error);
    return 0;
}
