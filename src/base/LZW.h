// The "0WZL" method of the compressed containers: LZW with a growing code
// width. The dictionary is shared with the tools' encoder so that both give
// out codes and widths in the same order.
#pragma once

#include "base/x_types.h"

#include <vector>

class CLZW
{
public:
    CLZW();
    virtual ~CLZW();
    CLZW(const CLZW&)            = delete;
    CLZW& operator=(const CLZW&) = delete;

    // Back to the 256 single-byte codes (1 to 256); width 9 afterwards.
    void Reset();
    // The code of the string `code` followed by `byte`, or 0 when absent.
    u32 FindChild(u32 code, u8 byte) const;
    // Gives out a new code for that string; 0 when the dictionary is full.
    u32  AddChild(u32 code, u8 byte);
    bool IsCode(u32 code) const { return code >= 1 && code <= m_LastCode; }
    u32  Depth(u32 code) const { return m_Entries[code].depth; }
    u8   FirstByte(u32 code) const { return m_Entries[code].first; }
    u32  LastCode() const { return m_LastCode; }
    u32  Width() const { return m_Width; }

    // Unpacks one stream (length word, then codes) into output, which holds
    // outputSize bytes. Returns the bytes of input consumed, or 0 on a
    // damaged stream.
    u32 Decode(u8* output, u32 outputSize, const u8* input, u32 inputSize);

private:
    struct Entry
    {
        u32 parent;
        u32 depth;
        u8  byte;
        u8  first;
    };
    u32  NextCode();
    void Grow();

    std::vector<Entry> m_Entries; // by code; code 0 is never used
    // Open-addressed (parent code, byte) -> code table.
    std::vector<u64> m_Keys;
    std::vector<u32> m_Codes;
    u32              m_Used     = 0;
    u32              m_LastCode = 0;
    u32              m_Limit    = 2;
    u32              m_Width    = 1;
};

// 1 when the stream unpacked to its stated length, else 0.
int lzw_decompress(u8* output, u32 outputSize, const u8* input, u32 inputSize);
