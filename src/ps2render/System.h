// The console renderer's entry point: creates its managers into the
// renderer's globals at start-up, and removes them at shutdown. No state of
// its own.
#pragma once

class CMaterialManager;
class CRenderManager;
class CFogManager;
class CAlphaManager;
class CStreamingVideoManager;

class CSystem
{
public:
    // The material, render, fog, alpha and video managers in that order, each
    // stored into its global as it is made; then the skin FIFO (1024
    // allocations, 1228800 bytes) and the prebuilt transform packets.
    static void Install();
    // Deletes the managers in the same order (the video stopped first),
    // nulling every global whether or not it was set; then the skin FIFO and
    // the transform packets.
    static void Remove();
    static void Update() {}

    // One default-constructed manager each; null when memory runs out.
    static CMaterialManager*       CreateMaterialManager();
    static CRenderManager*         CreateRenderManager();
    static CFogManager*            CreateFogManager();
    static CAlphaManager*          CreateAlphaManager();
    static CStreamingVideoManager* CreateStreamingVideoManager();
};
