/*
 * Builds the icon record for the console's memory-card browser. PS2ICON_InitDefault comes first
 * because it zeroes the whole record; the fill and title steps then write separate fields and can
 * run in either order. Titles pass through the character tables here, one code per ASCII
 * character.
 */
#include "engine/io/PS2ConsoleIcon.h"

#include "base/x_printf.h"

#include <cstring>

namespace
{
struct SJISPair
{
    u16 code;
    u8  ascii;
};

// Digits and letters are runs: first code with its first character.
const SJISPair gsRegularAsciiToSJISCharactersTable[3] = {{0x824F, 0x30}, {0x8260, 0x41}, {0x8281, 0x61}};

// The other printable characters in ASCII order.
const SJISPair gsSpecialAsciiToSJISCharactersTable[33] = {
    {0x8140, ' '},  {0x8149, '!'}, {0x8168, '"'}, {0x8194, '#'},  {0x8190, '$'}, {0x8193, '%'}, {0x8195, '&'},
    {0x8166, '\''}, {0x8169, '('}, {0x816A, ')'}, {0x8196, '*'},  {0x817B, '+'}, {0x8143, ','}, {0x817C, '-'},
    {0x8144, '.'},  {0x815E, '/'}, {0x8146, ':'}, {0x8147, ';'},  {0x8171, '<'}, {0x8181, '='}, {0x8172, '>'},
    {0x8148, '?'},  {0x8197, '@'}, {0x816D, '['}, {0x818F, '\\'}, {0x816E, ']'}, {0x814F, '^'}, {0x8151, '_'},
    {0x8165, '`'},  {0x816F, '{'}, {0x8162, '|'}, {0x8170, '}'},  {0x8150, '~'},
};

// The codes are written as numbers with the lead byte high; on a little-endian processor the swap
// puts that byte first in memory, so 0x8260 is stored as 82 60.
u16 Swap(u16 v) { return (u16)((v >> 8) | (v << 8)); }
} // namespace

PS2ConsoleIconData::~PS2ConsoleIconData() { ReleaseData(); }

void PS2ConsoleIconData::ReleaseData()
{
    // The array must come from new[]. Resetting the pointer lets the destructor run after an
    // explicit release without freeing twice.
    delete[] m_pData;
    m_pData = nullptr;
    m_Size  = 0;
}

u16 AsciiCharToSJISChar(unsigned char ch)
{
    const SJISPair* p = nullptr;
    if (ch >= '0' && ch <= '9')
        p = &gsRegularAsciiToSJISCharactersTable[0];
    else if (ch >= 'A' && ch <= 'Z')
        p = &gsRegularAsciiToSJISCharactersTable[1];
    else if (ch >= 'a' && ch <= 'z')
        p = &gsRegularAsciiToSJISCharactersTable[2];
    // Offset within the run: 'C' gives 0x8260 + 0x43 - 0x41 = 0x8262.
    if (p)
        return (u16)(p->code + ch - p->ascii);
    if (ch >= 0x20 && ch <= 0x2F)
        return gsSpecialAsciiToSJISCharactersTable[ch - 0x20].code;
    // Each offset skips the digits and letters missing from the table: ':' is 0x3A - 0x2A = 16,
    // right after '/' at 15.
    if (ch >= 0x3A && ch <= 0x40)
        return gsSpecialAsciiToSJISCharactersTable[ch - 0x2A].code;
    if (ch >= 0x5B && ch <= 0x60)
        return gsSpecialAsciiToSJISCharactersTable[ch - 0x44].code;
    if (ch >= 0x7B && ch <= 0x7E)
        return gsSpecialAsciiToSJISCharactersTable[ch - 0x5E].code;
    x_printf("bad ASCII code 0x%x\n", ch);
    return 0;
}

void AsciiStringToSJISString(const char* text, unsigned short* out)
{
    for (; *text; ++text)
        *out++ = Swap(AsciiCharToSJISChar((unsigned char)*text));
    *out = 0;
}

void PS2ICON_InitDefault(PS2ConsoleIconSys& icon)
{
    std::memset(&icon, 0, sizeof icon);
    std::memcpy(icon.magic, "PS2D", 4);
}

// Leaves the magic and the title alone. Background colours stay 0 to 255, while light and ambient
// colours are scaled to 0 to 1, so 51 becomes 0.2.
void PS2ICON_FillFromInfo(PS2ConsoleIconSys& icon, const PS2MemCardResourceIconInfo& info)
{
    std::strcpy(icon.listIcon, "icon.ico");
    std::strcpy(icon.copyIcon, "icon.ico");
    std::strcpy(icon.deleteIcon, "icon.ico");
    icon.transparency = info.transparency;
    for (int c = 0; c < 4; ++c)
    {
        for (int k = 0; k < 3; ++k)
            icon.background[c][k] = info.background[c][k];
        icon.background[c][3] = 0;
    }
    for (int l = 0; l < 3; ++l)
    {
        for (int k = 0; k < 3; ++k)
        {
            icon.lightDirection[l][k] = info.lights[l].direction[k];
            icon.lightColour[l][k]    = (f32)info.lights[l].colour[k] / 255.0f;
        }
        icon.lightDirection[l][3] = 0.0f;
        icon.lightColour[l][3]    = 0.0f;
    }
    for (int k = 0; k < 3; ++k)
        icon.ambient[k] = (f32)info.ambient[k] / 255.0f;
    icon.ambient[3] = 0.0f;
}

void PS2ICON_SetTitle(PS2ConsoleIconSys& icon, const char* text, int lineBreakBytes)
{
    // The extra zeroed byte ends the text even when strncpy fills all 33 places; a null text gives
    // an empty title.
    char kept[kPS2IconTitleChars + 1] = {};
    std::strncpy(kept, text ? text : "", kPS2IconTitleChars);
    std::memset(icon.title, 0, sizeof icon.title);
    AsciiStringToSJISString(kept, icon.title);
    // Counted in bytes at two per character, so a break after 8 characters is 16.
    icon.titleLineBreak = (u16)lineBreakBytes;
}
