#include "render/OrderedRender.h"

#include <algorithm>

std::vector<std::vector<COrderedRender::CClient*>> COrderedRender::s_Views;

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

void COrderedRender::Clear() { s_Views.clear(); }
