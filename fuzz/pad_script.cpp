// Input scripts from untrusted bytes: parsing accepts or names the bad line,
// and a parsed script plays without leaving its tables.
#include "host/pad.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    host::string error;
    if (HOST_PadParseScript(std::string_view(reinterpret_cast<const char*>(data), size), error))
        HOST_PadApplyScript();
    HOST_PadClearScript();
    return 0;
}
