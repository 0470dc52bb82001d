// Font files from untrusted bytes: chunks are read within their bounds, and
// measuring, glyph lookup and queueing stay inside the font's tables.
#include "data/text/Font.h"

#include "base/Iff.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    Iff iff;
    if (!iff.open("fuzz", data, (int)size))
        return 0;
    // On the heap: queued prints keep the font's engine address.
    std::unique_ptr<CFont> owner(new CFont);
    CFont&                 font = *owner;
    font.Load(iff, false);
    f32 w, h;
    font.GetSize("A?\n\x80\xFF", w, h);
    font.GetSize("\xFF\x41\x00\x0A\x00\x3F\x00\x00\x00", w, h);
    const u16 wide[] = {65, 10, 63, 0x4E00, 0xFFE9, 0};
    font.GetSize(wide, w, h);
    font.Width(wide, 5);
    font.Width("AB\xE9");
    for (int code : {0, 10, 63, 65, 0xFFFF})
        font.FindUnicode((u16)code, nullptr);
    CFont::Install();
    font.PrintString(0, 0, "ABC\xE9", 1, 1, 0, 0, 0, 0);
    font.PrintString(0, 0, "\xFF\x41\x00\x00\x00", 1, 1, 0, 0, 0, 0);
    CFont::Remove();
    return 0;
}
