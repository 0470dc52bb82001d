// The console material manager: makes console materials in the manager's
// slots and owns the ambient volumes and the shadow manager.
#pragma once

#include "render/MaterialManager.h"

class CPS2MaterialManager : public CMaterialManager
{
public:
    CPS2MaterialManager();
    ~CPS2MaterialManager() override;

    // Runs the deferred deletion first; -1 when every slot is in use.
    int CreateNewMaterial() override;
    // A one-stage material showing a bitmap the caller keeps.
    int NewMaterialFromBitmap(x_bitmap* bitmap) override;
    // The base loader, then each list entry's texel size from the mesh
    // file's optional "PXSZ" chunk (count, then one f32 per entry in list
    // order); without the chunk, or with a count past it, the sizes stay as
    // they were.
    void Load(Iff& file, CMaterialList& list, const x_std::strings* textureNames, CMeshResource* owner, mesh_type type,
              std::vector<CAnimTimer*>* timers) override;
    // The index form, which seeks every material's chunks.
    void Load(Iff& file, int** slots, int* count, const x_std::strings* textureNames, CMeshResource* owner,
              mesh_type type) override;
};
