// The nearby collision candidates gathered during one actor's update, kept
// in a buffer that the caller lends (the update's stack). Gathering comes
// with the collision code.
#pragma once

class CCollisionSubspace
{
public:
    CCollisionSubspace(void* buffer, int bytes) : m_pBuffer(buffer), m_Bytes(bytes) {}

    void* m_pBuffer;
    int   m_Bytes;
    int   m_Count = 0;
};
