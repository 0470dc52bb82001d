// A mesh resource: what the mesh loader builds from one MESH form. The least
// the resource layer needs: a virtual destructor, and a ready callback that
// the mesh calls once it has finished loading.
#pragma once

typedef void (*MeshReadyCallback)(unsigned int, unsigned int, unsigned int);

class CMeshResource
{
public:
    CMeshResource()                                = default;
    virtual ~CMeshResource()                       = default;
    CMeshResource(const CMeshResource&)            = delete;
    CMeshResource& operator=(const CMeshResource&) = delete;

    // Stores the function and its values; it runs at once when the mesh has
    // already finished loading.
    void SetReadyCallback(MeshReadyCallback callback, unsigned int a, unsigned int b, unsigned int c);
    // Called by the mesh loader when the mesh is complete: runs a stored
    // callback once.
    void FinishLoading();
    bool IsLoaded() const { return m_Loaded; }
    // A texture of the mesh has all its frames (once per texture).
    virtual void LoadedAMeshResourceTexture() {}

private:
    MeshReadyCallback m_Callback  = nullptr;
    unsigned int      m_Values[3] = {0, 0, 0};
    bool              m_Loaded    = false;
};
