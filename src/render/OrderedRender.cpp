#include "render/OrderedRender.h"

#include <algorithm>

std::vector<std::vector<COrderedRender::CClient*>> COrderedRender::s_Views;
bool                                               COrderedRender::s_SlotUsed[4] = {};

int COrderedRender::AddView(const view&)
{
    for (int i = 0; i < 4; ++i)
        if (!s_SlotUsed[i])
        {
            s_SlotUsed[i] = true;
            if ((size_t)i < s_Views.size())
                s_Views[(size_t)i].clear();
            return i;
        }
    return -1;
}

void COrderedRender::RemoveView(int index)
{
    if (index < 0 || index >= 4 || !s_SlotUsed[index])
        return;
    s_SlotUsed[index] = false;
    if ((size_t)index < s_Views.size())
        s_Views[(size_t)index].clear();
}

void COrderedRender::AddClient(CClient* client, int view)
{
    if (!client || view < 0)
        return;
    if ((size_t)view >= s_Views.size())
        s_Views.resize((size_t)view + 1);
    std::vector<CClient*>& clients = s_Views[(size_t)view];
    if (std::find(clients.begin(), clients.end(), client) == clients.end())
        clients.push_back(client);
}

void COrderedRender::RemoveClient(CClient* client, int view)
{
    if (view < 0 || (size_t)view >= s_Views.size())
        return;
    std::vector<CClient*>& clients = s_Views[(size_t)view];
    clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
}

bool COrderedRender::HasClient(const CClient* client, int view)
{
    if (view < 0 || (size_t)view >= s_Views.size())
        return false;
    const std::vector<CClient*>& clients = s_Views[(size_t)view];
    return std::find(clients.begin(), clients.end(), client) != clients.end();
}

void COrderedRender::Clear()
{
    s_Views.clear();
    for (bool& used : s_SlotUsed)
        used = false;
}
