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
};
