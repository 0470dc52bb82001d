/*
 * Keeps a fixed table of view slots and calls each slot's clients in the order they were added.
 * Install must run first: until then no slot counts as used, so adding, removing and rendering do
 * nothing. A stage call names one slot and goes through RunStage, while PostRender walks the whole
 * table. The lists hold plain pointers and nothing here deletes a client.
 */
#include "render/OrderedRender.h"

#include "base/x_bitmap.h"
#include "engine/gfx/PS2_VRAM.h"

#include <algorithm>

int                                   COrderedRender::m_bInstalled = 0;
int                                   COrderedRender::m_depth      = 0;
int                                   COrderedRender::m_nView      = 0;
int                                   COrderedRender::m_bView[VIEWS];
view                                  COrderedRender::m_view[VIEWS];
std::vector<COrderedRender::CClient*> COrderedRender::m_viewClientList[VIEWS];
x_bitmap*                             COrderedRender::m_offscreenRenderTarget = nullptr;

void COrderedRender::Install()
{
    if (m_bInstalled)
        return;
    m_depth = 0;
    m_nView = 0;
    for (int i = 0; i < VIEWS; ++i)
    {
        m_bView[i] = 0;
        m_viewClientList[i].clear();
        m_viewClientList[i].reserve(10);
    }
    m_bInstalled = 1;
    // Kept for the rest of the run.
    m_offscreenRenderTarget = new x_bitmap;
    m_offscreenRenderTarget->Reset();
    m_offscreenRenderTarget->SetupRenderTargetBitmap(VRAM_GetRenderTargetBitmapFormat(),
                                                     VRAM_GetRenderTargetSuggestedWidth(),
                                                     VRAM_GetRenderTargetSuggestedHeight());
    VRAM_RegisterRenderTarget(*m_offscreenRenderTarget, 0);
}

int COrderedRender::AddView(const view& v)
{
    if (!m_bInstalled || m_nView >= VIEWS)
        return -1;
    for (int i = 0; i < VIEWS; ++i)
        if (!m_bView[i])
        {
            // Slots are not compacted: with 0 and 2 in use the next view gets 1, and indexes
            // already handed out stay valid. m_nView must match the number of set flags, because
            // PostRender returns early on a zero count.
            m_view[i]  = v;
            m_bView[i] = 1;
            ++m_nView;
            return i;
        }
    return -1;
}

void COrderedRender::RemoveView(int index)
{
    if (!UsedSlot(index))
        return;
    m_bView[index] = 0;
    --m_nView;
    m_viewClientList[index].clear();
}

void COrderedRender::AddClient(int index, CClient* client)
{
    if (UsedSlot(index))
        m_viewClientList[index].push_back(client);
}

void COrderedRender::RemoveClient(int index, CClient* client)
{
    if (!UsedSlot(index))
        return;
    std::vector<CClient*>& list = m_viewClientList[index];
    // Only the first match goes, so a client added twice needs two calls.
    auto                   it   = std::find(list.begin(), list.end(), client);
    if (it != list.end())
        list.erase(it);
}

bool COrderedRender::HasClient(int index, const CClient* client)
{
    if (!UsedSlot(index))
        return false;
    const std::vector<CClient*>& list = m_viewClientList[index];
    return std::find(list.begin(), list.end(), client) != list.end();
}

void COrderedRender::RunStage(void (CClient::*stage)(CRenderProxy*, view*), CRenderProxy* proxy, int index)
{
    // A stage requested while another is running is dropped, not queued. This stops endless
    // recursion if a client has the proxy draw the scene again and that drawing reaches a stage.
    if (!m_bInstalled || m_depth)
        return;
    m_depth = 1;
    if (UsedSlot(index))
    {
        // By index: a client may add to the list it is called from.
        std::vector<CClient*>& list = m_viewClientList[index];
        // The size is read on each pass, so a client appended during the stage is still called in
        // it. Clients receive the slot's stored view, so a change made by one is seen by the
        // clients and stages after it.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->m_enabled == 1)
                (list[i]->*stage)(proxy, &m_view[index]);
    }
    m_depth = 0;
}

void COrderedRender::RenderStage1(CRenderProxy* proxy, int index) { RunStage(&CClient::RenderStage1, proxy, index); }
void COrderedRender::RenderStage2(CRenderProxy* proxy, int index) { RunStage(&CClient::RenderStage2, proxy, index); }
void COrderedRender::RenderStage3(CRenderProxy* proxy, int index) { RunStage(&CClient::RenderStage3, proxy, index); }
void COrderedRender::RenderStage4(CRenderProxy* proxy, int index) { RunStage(&CClient::RenderStage4, proxy, index); }
void COrderedRender::RenderStage5(CRenderProxy* proxy, int index) { RunStage(&CClient::RenderStage5, proxy, index); }
void COrderedRender::RenderStage6(CRenderProxy* proxy, int index) { RunStage(&CClient::RenderStage6, proxy, index); }

void COrderedRender::PostRender(CRenderProxy* proxy)
{
    if (!m_bInstalled || !m_nView)
        return;
    for (int v = 0; v < VIEWS; ++v)
    {
        if (!m_bView[v])
            continue;
        std::vector<CClient*>& list = m_viewClientList[v];
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->m_enabled == 1)
                list[i]->PostRender(proxy, &m_view[v]);
    }
}
