// Dialog texts from untrusted bytes laid out at several widths: 8-bit text
// or 16-bit text after a 0xFF byte, with tags and newlines, ended or not by
// their terminator. The segment
// table always ends, and every segment lies inside the box's copy of the
// text. The first input byte picks the line width and text scale.
#include "base/Iff.h"
#include "data/text/Font.h"
#include "lib/FontWriter.h"
#include "rules/DialogMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The built-in glyph art as a font without textures, made once.
const CFont* DialogFuzzFont()
{
    static std::unique_ptr<CFont>     font;
    static std::vector<unsigned char> bytes;
    if (!font)
    {
        std::vector<unsigned char> texture;
        std::string                name, error;
        if (!TOOLS_BuildFontFromDescription("sheet builtin 1\ntexture $/f.tex\n", bytes, texture, name, error))
            std::abort();
        font.reset(new CFont);
        Iff iff;
        if (!iff.open("dialog", bytes.data(), (int)bytes.size()) || !font->Load(iff, false))
            std::abort();
    }
    return font.get();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 14)
        return 0;
    static const float           widths[] = {0.0f, 1.0f, 7.0f, 40.0f, 120.0f, 300.0f, 2000.0f, -5.0f};
    CDialogMessage::CInformation info;
    info.m_Life   = widths[data[0] & 7];
    info.m_ScaleX = (data[0] & 8) ? 2.0f : 1.0f;
    info.m_ScaleY = (data[0] & 16) ? 0.5f : 1.0f;
    CDialogMessage box(info, nullptr);
    box.m_pFont = DialogFuzzFont();
    // Exactly the bytes a message file would give, with no terminator
    // added: a text that runs off its end must stop there.
    std::vector<char> text(data + 1, data + size);
    box.LayOutText(text.data(), text.size());

    const int codes = (int)box.TextCodes().size();
    int       n     = 0;
    while (n < CDialogMessage::MAX_SEGMENTS && (box.m_Segments[n].m_Picture || box.m_Segments[n].m_Start >= 0))
    {
        const CDialogMessage::CSegment& s = box.m_Segments[n];
        if (s.m_Picture > 19 || (!s.m_Picture && (s.m_Count < 0 || s.m_Start + s.m_Count > codes)) ||
            s.m_Line > box.m_LineCount)
            std::abort();
        ++n;
    }
    if (n >= CDialogMessage::MAX_SEGMENTS || box.m_LineCount > codes)
        std::abort();
    return 0;
}
