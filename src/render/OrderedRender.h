// The ordered render: the clients drawn for each camera view in stage order.
// So far it keeps which clients are registered with which view; the stages
// and the drawing come with the renderer.
#pragma once

#include "base/x_types.h"

class view;

#include <vector>

class COrderedRender
{
public:
    class CClient
    {
    public:
        virtual ~CClient() {}
        s32 m_Active = 1; // the render stages are called only while 1
    };

    // A camera view's slot, the lowest of four free; -1 when all are used.
    static int AddView(const view& v);
    // Frees the slot and forgets its clients.
    static void RemoveView(int index);

    // A negative view has no clients.
    static void AddClient(CClient* client, int view);
    static void RemoveClient(CClient* client, int view);
    static bool HasClient(const CClient* client, int view);
    // Forgets every view's clients.
    static void Clear();

private:
    static std::vector<std::vector<CClient*>> s_Views;
    static bool                               s_SlotUsed[4];
};
