#include "render/MeshResource.h"

void CMeshResource::SetReadyCallback(MeshReadyCallback callback, unsigned int a, unsigned int b, unsigned int c)
{
    m_Callback  = callback;
    m_Values[0] = a;
    m_Values[1] = b;
    m_Values[2] = c;
    if (m_Loaded)
        FinishLoading();
}

void CMeshResource::FinishLoading()
{
    m_Loaded                   = true;
    const MeshReadyCallback cb = m_Callback;
    m_Callback                 = nullptr;
    if (cb)
        cb(m_Values[0], m_Values[1], m_Values[2]);
}
