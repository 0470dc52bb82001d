// The ordered render: four view slots, each with its own copy of a camera's
// view and a list of clients that the level calls at six fixed points
// (stages) of that camera's scene, then once more after all of its cameras
// (PostRender). It also owns the offscreen target that the full-screen
// effects draw into.
#pragma once

#include "base/x_types.h"
#include "engine/gfx/view.h"

class view;

#include <vector>

class x_bitmap;

class CRenderProxy
{
public:
    virtual ~CRenderProxy() {}
    // Draws again what the proxy stands for (the scene, a portal, particles).
    virtual void Render() = 0;
};

class COrderedRender
{
public:
    static constexpr int VIEWS = 4;

    class CClient
    {
    public:
        CClient() {}
        // Its owner takes it out of the lists first.
        virtual ~CClient() {}
        virtual void PreRender(CRenderProxy*, view*) {}
        virtual void RenderStage1(CRenderProxy*, view*) {}
        virtual void RenderStage2(CRenderProxy*, view*) {}
        virtual void RenderStage3(CRenderProxy*, view*) {}
        virtual void RenderStage4(CRenderProxy*, view*) {}
        virtual void RenderStage5(CRenderProxy*, view*) {}
        virtual void RenderStage6(CRenderProxy*, view*) {}
        virtual void PostRender(CRenderProxy*, view*) {}
        virtual void PostOverlaysRender(CRenderProxy*, view*) {}

        s32 m_enabled = 1; // called only while exactly 1
    };

    // Once per program run; later calls do nothing.
    static void Install();
    // The lowest free slot holds a copy of the view; -1 when none is free or
    // before Install.
    static int AddView(const view& v);
    // Frees the slot and forgets its clients without telling them.
    static void RemoveView(int index);
    // No duplicate check: a client added twice is called twice.
    static void AddClient(int index, CClient* client);
    static void RemoveClient(int index, CClient* client);
    static void RenderStage1(CRenderProxy* proxy, int index);
    static void RenderStage2(CRenderProxy* proxy, int index);
    static void RenderStage3(CRenderProxy* proxy, int index);
    static void RenderStage4(CRenderProxy* proxy, int index);
    static void RenderStage5(CRenderProxy* proxy, int index);
    static void RenderStage6(CRenderProxy* proxy, int index);
    // Every used slot from slot 0, whether or not a stage is running.
    static void      PostRender(CRenderProxy* proxy);
    static x_bitmap* GetOffscreenRenderTarget() { return m_offscreenRenderTarget; }

    // Whether the slot's list holds the client (for tests and tools).
    static bool HasClient(int index, const CClient* client);

    static int                   m_bInstalled;
    static int                   m_depth; // 1 while a stage runs its clients
    static int                   m_nView;
    static int                   m_bView[VIEWS];
    static view                  m_view[VIEWS];
    static std::vector<CClient*> m_viewClientList[VIEWS];
    static x_bitmap*             m_offscreenRenderTarget;

private:
    static bool UsedSlot(int index) { return m_bInstalled && index >= 0 && index < VIEWS && m_bView[index]; }
    static void RunStage(void (CClient::*stage)(CRenderProxy*, view*), CRenderProxy* proxy, int index);
};
