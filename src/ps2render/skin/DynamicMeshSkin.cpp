// The skin FIFO, the progress token and the skinning pipeline of the
// console's skinned mesh. The scratch buffers are the host scratch-pad; the
// copies of channels 9 (in) and 8 (out) run at once, so each transfer has
// ended before its buffer is reused or read.
#include "base/CRollingBuffer.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/display_list.h"
#include "host/arena.h"
#include "host/kernel.h"
#include "host/vif.h"
#include "ps2render/meshes/DynamicMesh.h"

#include <cstring>

CRollingBuffer* CDynamicMesh::s_pSkinFifo        = nullptr;
u8*             CDynamicMesh::s_pSkinFifoMemory  = nullptr;
u16             CDynamicMesh::s_CurrentDrawId    = 0;
u16             CDynamicMesh::s_MostRecentDrawId = 0;
int             CDynamicMesh::s_iMicrocodeFrame  = -1;
int             CDynamicMesh::s_MicrocodeUploads = 0;
int             CDynamicMesh::s_CopiesIn         = 0;
int             CDynamicMesh::s_CopiesOut        = 0;

namespace
{
// Allocation ids run from 0x8000 so that the progress value's top bit says
// that a token has been passed.
constexpr unsigned kFirstDrawId = 0x8000;
constexpr unsigned kDrawIdLimit = 0xFFFF;
constexpr u32      kVifMark     = 0x07u << 24;

u8* Scratch(int buffer) { return HOST_ScratchPad() + SkinOps::kScratchOffsets[buffer]; }

void CopyIn(const t_SkinOpHdr* op, int buffer)
{
    const size_t bytes = (size_t)op->inQuadwords * 16;
    std::memcpy(Scratch(buffer), op, bytes < SkinOps::kScratchBufferBytes ? bytes : SkinOps::kScratchBufferBytes);
    ++CDynamicMesh::s_CopiesIn;
}

// The sizes come from the op in main memory: in scratch its header has been
// overwritten by the output.
void CopyOut(const t_SkinOpHdr* op, int buffer, u8*& output, const u8* end)
{
    size_t bytes = (size_t)op->outQuadwords * 16;
    if (bytes > SkinOps::kScratchBufferBytes)
        bytes = SkinOps::kScratchBufferBytes;
    if (output < end)
    {
        const size_t room = (size_t)(end - output);
        std::memcpy(output, Scratch(buffer), bytes < room ? bytes : room);
    }
    output += op->outBytes;
    ++CDynamicMesh::s_CopiesOut;
}
} // namespace

void CDynamicMesh::InstallSkinFifo(unsigned int maxAllocations, unsigned int bytes)
{
    RemoveSkinFifo();
    // In the arena: the render groups' chains point DMA at the skinned blocks.
    s_pSkinFifoMemory  = static_cast<u8*>(HOST_ArenaZeroed(bytes, 64));
    s_pSkinFifo        = new CRollingBuffer(maxAllocations, bytes, s_pSkinFifoMemory, kFirstDrawId, kDrawIdLimit);
    s_CurrentDrawId    = 0;
    s_MostRecentDrawId = 0;
    s_iMicrocodeFrame  = -1;
}

void CDynamicMesh::RemoveSkinFifo()
{
    delete s_pSkinFifo;
    s_pSkinFifo = nullptr;
    HOST_ArenaFree(s_pSkinFifoMemory);
    s_pSkinFifoMemory = nullptr;
}

void* CDynamicMesh::SkinFifoPtr() { return s_pSkinFifo ? s_pSkinFifo->GetHead() : nullptr; }

void CDynamicMesh::AddDrawTokenToDlist()
{
    u8*         p   = DList.Reserve(32);
    _sceDmaTag* tag = reinterpret_cast<_sceDmaTag*>(p);
    std::memset(p, 0, 32);
    tag->qwc = 1;
    tag->id  = DMA_TAG_CNT;
    DList.ChainTag(tag);
    const u32 codes[4] = {kVifMark | s_CurrentDrawId, 0, 0, 0};
    std::memcpy(p + 16, codes, 16);
}

u8* CDynamicMesh::BeginSkinning(unsigned int bytes)
{
    const int frame = ENG_GetPageFlipCount();
    if (s_iMicrocodeFrame != frame)
    {
        // The programme goes to the unit once a frame, before its first use.
        ++s_MicrocodeUploads;
        s_iMicrocodeFrame = frame;
    }
    if (!s_pSkinFifo)
        return nullptr;
    const u16 progress = (u16)HOST_Vif1().mark;
    if ((progress & 0x8000) && progress != s_MostRecentDrawId)
    {
        s_pSkinFifo->GarbageCollect(progress);
        s_MostRecentDrawId = progress;
    }
    unsigned short id = 0;
    u8*            p  = static_cast<u8*>(s_pSkinFifo->Alloc(bytes + 15, &id));
    if (!p)
        return nullptr;
    s_CurrentDrawId = id;
    return reinterpret_cast<u8*>(((uintptr_t)p + 15) & ~(uintptr_t)15);
}

void CDynamicMesh::UploadBones(const matrix4* bones, int boneCount)
{
    for (int k = 0; k < boneCount && k < SkinOps::kMaxPaletteBones; ++k)
        SkinOps::LoadBone(k, reinterpret_cast<const float*>(&bones[k]));
}

void CDynamicMesh::UploadPalette(const matrix4* bones, int boneCount, const u16* indices, int count)
{
    for (int k = 0; k < count && k < SkinOps::kMaxPaletteBones; ++k)
        if (indices[k] < boneCount)
            SkinOps::LoadBone(k, reinterpret_cast<const float*>(&bones[indices[k]]));
}

void CDynamicMesh::RunSkinOps(t_SkinOpHdr* const* ops, int opCount, u8*& output, const u8* end,
                              const CMorphTargets* targets, const Morph::CMorphTable& table)
{
    if (opCount <= 0)
        return;
    auto Process = [&](int buffer) { UpdateSkinOp(reinterpret_cast<t_SkinOpHdr*>(Scratch(buffer)), targets, table); };
    CopyIn(ops[0], 0);
    if (opCount > 1)
    {
        CopyIn(ops[1], 1);
        Process(0);
        for (int k = 1; k <= opCount - 2; ++k)
        {
            CopyOut(ops[k - 1], (k - 1) % 3, output, end);
            CopyIn(ops[k + 1], (k + 1) % 3);
            Process(k % 3);
        }
        CopyOut(ops[opCount - 2], (opCount - 2) % 3, output, end);
    }
    Process((opCount - 1) % 3);
    CopyOut(ops[opCount - 1], (opCount - 1) % 3, output, end);
}
