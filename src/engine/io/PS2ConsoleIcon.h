// The console's memory-card browser icon: the icon record ("icon.sys", 964
// bytes) built from the resource file's information record, the icon model
// data written beside it ("icon.ico"), and the two-byte character code of the
// browser title.
#pragma once

#include "base/x_types.h"

// Lighting and background of the icon as the memory-card resource file holds
// them (76 bytes).
struct PS2MemCardResourceIconInfo
{
    struct Light
    {
        f32 direction[3];
        u8  colour[4]; // red, green, blue, reserved
    };
    u32   transparency;
    u8    background[4][4]; // four corners: red, green, blue, reserved
    Light lights[3];
    u8    ambient[4];
    u32   iconDataSize;
};
static_assert(sizeof(PS2MemCardResourceIconInfo) == 76, "icon information layout");

// The icon record as the console's browser reads it.
struct PS2ConsoleIconSys
{
    char magic[4]; // "PS2D"
    u16  reserved0;
    u16  titleLineBreak; // byte offset of the title's second line
    u32  reserved1;
    u32  transparency;
    s32  background[4][4];     // red, green, blue, 0 (0-255) per corner
    f32  lightDirection[3][4]; // x, y, z, 0
    f32  lightColour[3][4];    // red, green, blue, 0 (0-1)
    f32  ambient[4];
    u16  title[34]; // two-byte characters, lead byte first, 0-terminated
    char listIcon[64];
    char copyIcon[64];
    char deleteIcon[64];
    u8   reserved2[512];
};
static_assert(sizeof(PS2ConsoleIconSys) == 964, "icon record layout");

// The icon model file, carried unchanged from the resource file.
class PS2ConsoleIconData
{
public:
    PS2ConsoleIconData() = default;
    ~PS2ConsoleIconData();
    PS2ConsoleIconData(const PS2ConsoleIconData&)            = delete;
    PS2ConsoleIconData& operator=(const PS2ConsoleIconData&) = delete;

    void ReleaseData();

    u8* m_pData = nullptr;
    s32 m_Size  = 0;
};

// The characters a title can hold, not counting its 0.
constexpr int kPS2IconTitleChars = 33;

// The default record: zeros and "PS2D".
void PS2ICON_InitDefault(PS2ConsoleIconSys& icon);
// Fills the record's icon names, transparency, colours and lights from INFO.
void PS2ICON_FillFromInfo(PS2ConsoleIconSys& icon, const PS2MemCardResourceIconInfo& info);
// Stores TEXT (at most kPS2IconTitleChars characters) as the title and the
// line break (in bytes).
void PS2ICON_SetTitle(PS2ConsoleIconSys& icon, const char* text, int lineBreakBytes);

// One printable ASCII character as the console's full-width two-byte code;
// 0 (with a "bad ASCII code" line) for anything else.
u16 AsciiCharToSJISChar(unsigned char ch);
// Converts a 0-terminated text; each code is stored lead byte first, then a
// 0 character. OUT must hold strlen(text) + 1 characters.
void AsciiStringToSJISString(const char* text, unsigned short* out);
