// The console alpha manager: draws the frame's sorted translucent triangles
// in batches of up to 16 of one container through the VU1 transform
// microcode, activating a material only when it changes.
#pragma once

#include "render/AlphaManager.h"

struct _sceDmaTag;

class CPS2AlphaManager : public CAlphaManager
{
public:
    enum
    {
        BATCH_TRIANGLES = 16,
        KEY_GAP         = 25000, // a key this far below the batch's first ends it
        TRIANGLE_QWORDS = 9,     // per vertex: texture, colour, position
        HEADER_QWORDS   = 10,
    };

    // Each batch's packets into the display list (see SystemDraw in the .cpp).
    void SystemDraw(const matrix4& view) override;
    // The transform information of an alpha batch, then the texture flush
    // and repeat wrapping.
    void SendTransInfo();

    // Appends one batch's packets: the header, a REF tag per triangle and
    // the microprogram call. TRIS are the batch's containers.
    static void AppendBatch(const matrix4& matrix, const AlphaTriContainer* const* tris, int n);
    // The packet of a container from its points, colours and UVs.
    static void BuildTrianglePacket(AlphaTriContainer& c);

    // What the last SystemDraw sent: batches and material activations.
    int m_Batches     = 0;
    int m_Activations = 0;
};
