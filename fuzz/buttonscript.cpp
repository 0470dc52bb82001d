// Button scripts (the game's scripted controller input) from untrusted
// bytes: the reader ends within its bound without stalling or leaving the
// script's text.
#include "lib/ButtonScriptDump.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 12)
        return 0;
    std::string script(reinterpret_cast<const char*>(data), size);
    // The reader stops at a zero byte, as the game's string would.
    script = script.c_str();
    std::string out, error;
    ButtonScriptDump(script, 600, out, error);
    return 0;
}
