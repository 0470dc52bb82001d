/*
 * Allocates and clears the storage of a bit array; Init also serves the constructor, where m_pData
 * is still null and deleting it does nothing.
 */
#include "base/CBitArray.h"

#include "base/x_memfuncs.h"

CBitArray::CBitArray(int bits) { Init(0, bits); }

CBitArray::~CBitArray() { delete[] m_pData; }

void CBitArray::Init(int first, int bits)
{
    delete[] m_pData;
    m_pData   = nullptr;
    m_NumBits = bits > 0 ? bits : 0;
    int bytes = ByteCount();
    if (bytes > 0)
    {
        m_pData = new u8[bytes];
        x_memset(m_pData, 0, bytes);
    }
    m_First    = first;
    m_Reserved = 0;
}
