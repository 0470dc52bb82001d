// The console material manager: makes console materials in the manager's
// slots and owns the ambient volumes and the shadow manager.
// Stand-in until the console material classes of the vector-unit work: answers material creation and materials from
// bitmaps.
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
    // order); without the chunk the sizes stay as they were.
    void Load(Iff& file, CMaterialList& list, const x_std::strings* textureNames, CMeshResource* owner, mesh_type type,
              std::vector<CAnimTimer*>* timers) override;
    using CMaterialManager::Load;
};
