// The "0WZL" method of the compressed containers: LZW with a growing code
// width. The dictionary is shared with the tools' encoder so that both give
// out codes and widths in the same order.
#pragma once

#include "base/x_types.h"

#include <array>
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
    // damaged stream. The stream goes on from the codes given out so far
    // (the 256 bytes after a Reset), which are cleared afterwards.
    u32 Decode(u8* output, u32 outputSize, const u8* input, u32 inputSize);
    // After a Reset: gives the dictionary's memory back when it holds more
    // than keepBytes.
    void Trim(size_t keepBytes);

private:
    struct Entry
    {
        u32 parent;
        u32 depth;
        u32 at; // where Decode wrote the string, or kNowhere
        u8  byte;
        u8  first;
        // A bit for each byte that has a child: an absent child is known
        // from the entry alone, which Decode has just read.
        u64 children[4];
    };
    static constexpr u32 kNowhere = 0xFFFFFFFFu;
    u32                  NextCode();
    u32                  SlotOf(u32 code, u8 byte) const;
    void                 Index(u32 code);
    void                 Grow();
    bool HasChild(u32 code, u8 byte) const { return (m_Entries[code].children[byte >> 6] >> (byte & 63)) & 1; }

    // What Decode keeps of a code: where its string lies in the output and
    // how long it is, and which bytes follow it as codes: up to seven of
    // them in the low bytes of `kids` with their count in the top byte, or
    // a count of 8 and an index into m_KidSets. Small and whole, so that a
    // long stream's codes stay in cache and each is one read.
    struct Slot
    {
        u32 at;
        u32 depth;
        u64 kids;
    };
    void Seed(u32 kept);

    // By code; code 0 is never used. Reset keeps the capacity of both
    // vectors, so a decoder used again writes to memory it already has.
    std::vector<Entry> m_Entries;
    // Open-addressed (parent code, byte) -> code table over codes above 256;
    // 0 is an empty slot, and the key is read back from m_Entries. Decode
    // asks only whether a child exists, so the codes it adds stay out.
    std::vector<u32> m_Index;
    u32              m_IndexShift = 0;
    // Decode's codes, by code, and the sets of following bytes of those
    // with eight or more. Both keep their capacity from stream to stream.
    std::vector<Slot>               m_Slots;
    std::vector<std::array<u64, 4>> m_KidSets;
    u32                             m_LastCode = 0;
    u32                             m_Limit    = 2;
    u32                             m_Width    = 1;
};

// 1 when the stream unpacked to its stated length, else 0. Each thread keeps
// one decoder for it, so that the dictionary's memory is not taken and
// given back on every call.
int lzw_decompress(u8* output, u32 outputSize, const u8* input, u32 inputSize);
