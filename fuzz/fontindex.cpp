// Font index files from untrusted bytes: each listed name gets one id (a
// missing font the default one), and lookups by name and id stay inside the
// list.
#include "FuzzDataFile.h"
#include "data/text/Fonts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    MemoryFiles files;
    FuzzAddDataFile(files, "fonts.txt", data, size);
    CFonts fonts;
    fonts.AddListedFonts("fonts.txt");
    for (s32 id = -1; id <= (s32)fonts.m_Fonts.size(); ++id)
        (void)fonts.Font(id);
    (void)fonts.FindFontId("a", 0);
    (void)fonts.FindFontId("a.fnt", 0);
    fonts.UnloadAll();
    return 0;
}
