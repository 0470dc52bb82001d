// The project's own boot-up picture: "CORVANE" in white over a red bar on
// black, built at compile time from a 5 x 7 letter grid into the stored
// layout.
#include "engine/PS2_BootImage.h"

namespace
{
constexpr const char* kLetters[7][7] = {
    // C, O, R, V, A, N, E
    {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "},
    {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},
    {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"},
    {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "},
    {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"},
    {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"},
    {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"},
};

enum : u8
{
    kBlack = 0,
    kRed   = 1,
    kWhite = 255,
};

constexpr int kScale = 4, kCell = 6 * kScale, kTextW = 7 * kCell - kScale, kTextX = (256 - kTextW) / 2, kTextY = 8;

constexpr PS2BootImage Make()
{
    PS2BootImage img{};
    img.width  = 256;
    img.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
        {
            u8        t  = kBlack;
            const int tx = x - kTextX, ty = y - kTextY;
            if (tx >= 0 && tx < kTextW && ty >= 0 && ty < 7 * kScale && tx % kCell < 5 * kScale)
            {
                const int letter = tx / kCell;
                if (kLetters[letter][ty / kScale][(tx % kCell) / kScale] == '#')
                    t = kWhite;
            }
            if (y >= 44 && y < 52 && x >= kTextX && x < kTextX + kTextW)
                t = kRed;
            img.picture[y * 256 + x] = t;
        }
    // Palette entries as (A, B, G, R): a grey ramp, red at 1; alpha 0x80 is
    // fully opaque to the GS.
    for (int i = 0; i < 256; ++i)
    {
        u8 r = (u8)i, g = (u8)i, b = (u8)i;
        if (i == kRed)
        {
            r = 0xE0;
            g = 0x10;
            b = 0x10;
        }
        img.palette[i * 4 + 0] = 0x80;
        img.palette[i * 4 + 1] = b;
        img.palette[i * 4 + 2] = g;
        img.palette[i * 4 + 3] = r;
    }
    return img;
}
} // namespace

PS2BootImage g_BootImage            = Make();
u32          bDoneImageModification = 0;
