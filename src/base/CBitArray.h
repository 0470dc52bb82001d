// A bit array over whole bytes; the users read and write the bits (and may
// fill the bytes directly), so the fields are open.
#pragma once

#include "base/x_types.h"

class CBitArray
{
public:
    explicit CBitArray(int bits = 0);
    ~CBitArray();
    CBitArray(const CBitArray&)            = delete;
    CBitArray& operator=(const CBitArray&) = delete;

    // Replaces the bytes with ceil(bits / 8) zeroed ones (none for 0 bits).
    void Init(int first, int bits);

    int ByteCount() const { return (m_NumBits + 7) / 8; }

    u8* m_pData    = nullptr;
    int m_First    = 0;
    int m_NumBits  = 0;
    int m_Reserved = 0;
};
