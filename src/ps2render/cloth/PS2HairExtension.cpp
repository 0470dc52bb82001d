/*
 * Reads the hair's vertices, constraints and settings, and runs the simulation against a mesh's
 * skinned output. Animate is the per-frame entry: it binds the instance's arrays to the extension,
 * runs as many fixed steps as the instance's clock has gathered through SetTime, and writes the
 * results over the skinned positions and normals. The extension holds the shared description and
 * the instance holds the moving state, so the bound pointers are good only for the mesh being
 * animated. Skinning must have filled the output beforehand, because the steps read the animated
 * positions from it.
 */
#include "ps2render/cloth/PS2HairExtension.h"

#include "base/x_printf.h"
#include "engine/PS2_Engine.h"
#include "ps2render/cloth/HairChunkReader.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/meshes/DynamicMeshResource.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr float kFrame          = 0.016666668f;
constexpr int   kMaxHairVerts   = 0x10000;
constexpr int   kMaxConstraints = 0x40000;
constexpr int   kMaxSlot        = 0x10000;
constexpr int   kMaxRate        = 60;
constexpr int   kResetPasses    = 20;
// In seconds; at 60 steps a second this is twelve steps of backlog.
constexpr float kLongPause      = 0.2f;

// COUNT has to be checked against the room at OUT by the caller.
bool ReadHairInfluences(HairChunkReader& r, s32 count, PS2CHairInfluence* out)
{
    for (int k = 0; k < count; ++k)
    {
        PS2CHairInfluence& in = out[k];
        if (!r.Read(in.m_Bone) || !r.Read(in.m_Unused) || !r.Read(in.m_Slot))
            return false;
        // The bone limit is one below the table size because ParseHair also uses the entry after
        // the bone's own.
        if (in.m_Bone < 0 || in.m_Bone >= PS2CHairExtension::kOffsetEntries - 1 || in.m_Slot < 0 ||
            in.m_Slot >= kMaxSlot)
            return false;
    }
    return true;
}

vector3 SlotPosition(const u8* at)
{
    float p[3];
    std::memcpy(p, at, 12);
    return vector3(p[0], p[1], p[2]);
}

// Writes 12 of the slot's 16 bytes and leaves the last four as the skinning put them.
void PutSlot(u8* at, const vector3& v) { std::memcpy(at, &v.x, 12); }
} // namespace

PS2CHairExtension::PS2CHairExtension() : m_BoneOffsets(kOffsetEntries, 0) {}

bool PS2CHairExtension::Load(Iff* iff)
{
    const std::vector<u8> bytes = HairChunkBytes(iff);
    return ParseHair(bytes.data(), bytes.size());
}

// The chunk holds a header, the vertices with their influences, the constraints and then a
// versioned block of settings. Counts are checked before anything is sized by them.
bool PS2CHairExtension::ParseHair(const u8* data, size_t bytes)
{
    HairChunkReader r{data, bytes};
    // Leaves a hair without vertices or constraints, for which Fits reports true and the vertex
    // loops do nothing.
    auto            Fail = [&](const char* why)
    {
        m_VertexCount = m_FlexibleCount = m_ConstraintCount = 0;
        for (CConstraint* c : m_Constraints)
            delete c;
        m_Constraints.clear();
        m_Influences.clear();
        m_InfluenceCounts.clear();
        m_Flexibility.clear();
        m_Why = why;
        return false;
    };
    s32 n = 0;
    if (!r.Read(m_ChunkIndex) || !r.Read(n) || !r.Read(m_FlexibleCount))
        return Fail("\"HAIR\" is short");
    if (m_ChunkIndex < 0 || n <= 0 || n > kMaxHairVerts || m_FlexibleCount < 0 || m_FlexibleCount > n)
        return Fail("\"HAIR\" counts out of range");
    m_VertexCount = n;
    // Four entries are set aside per vertex, so vertex V's influences start at 4 * V however many
    // it uses.
    m_Influences.assign(size_t(n) * 4, PS2CHairInfluence());
    m_InfluenceCounts.assign(size_t(n), 0);
    m_Flexibility.assign(size_t(n), 0.0f);
    m_FaceCounters.assign(size_t(n), 0);
    std::fill(m_BoneOffsets.begin(), m_BoneOffsets.end(), 0);
    m_BoneCount = 0;
    for (int v = 0; v < n; ++v)
    {
        s32& k = m_InfluenceCounts[size_t(v)];
        if (!r.Read(m_Flexibility[size_t(v)]) || !r.Read(k))
            return Fail("\"HAIR\" is short");
        if (k < 1 || k > 4)
            return Fail("\"HAIR\" vertex with an influence count outside 1 to 4");
        if (!ReadHairInfluences(r, k, &m_Influences[size_t(4 * v)]))
            return Fail("\"HAIR\" influence short or beyond the 99 bones");
        for (int i = 0; i < k; ++i)
        {
            const PS2CHairInfluence& in = m_Influences[size_t(4 * v + i)];
            m_BoneCount                 = std::max(m_BoneCount, in.m_Bone + 1);
            // For now the entry after the bone's own holds its highest slot. If bones 0 and 1
            // reach slots 4 and 2, entries 1 and 2 hold 4 and 2, and the sum below turns them into
            // 5 and 8.
            s32& highest                = m_BoneOffsets[size_t(in.m_Bone + 1)];
            highest                     = std::max(highest, in.m_Slot);
        }
    }
    // Each bone has its highest slot + 1 slots; summed, entry B is offset[B].
    for (int b = 1; b <= m_BoneCount; ++b)
        m_BoneOffsets[size_t(b)] += 1 + m_BoneOffsets[size_t(b - 1)];

    s32 count = 0;
    if (!r.Read(count) || count < -kMaxConstraints || count > kMaxConstraints)
        return Fail("\"HAIR\" constraint count short or out of range");
    // A negative count marks the longer form, in which two more values follow each rest length.
    const bool extended = count < 0;
    count               = std::abs(count);
    m_Constraints.reserve(size_t(count));
    for (int c = 0; c < count; ++c)
        m_Constraints.push_back(new PS2CConstraint);
    m_ConstraintCount = count;
    for (CConstraint* base : m_Constraints)
    {
        auto* c = static_cast<PS2CConstraint*>(base);
        if (!r.Read(c->m_RestLength) || (extended && (!r.Read(c->m_Extra[0]) || !r.Read(c->m_Extra[1]))))
            return Fail("\"HAIR\" constraint short");
        c->m_RestLengthSquared = c->m_RestLength * c->m_RestLength;
        if (!r.Read(c->m_ACount) || c->m_ACount < 0 || c->m_ACount > 4 || !ReadHairInfluences(r, c->m_ACount, c->m_A))
            return Fail("\"HAIR\" constraint list short, above 4 or beyond the 99 bones");
        if (!r.Read(c->m_BCount) || c->m_BCount < 0 || c->m_BCount > 4 || !ReadHairInfluences(r, c->m_BCount, c->m_B))
            return Fail("\"HAIR\" constraint list short, above 4 or beyond the 99 bones");
    }

    s32 version = 0;
    if (!r.Read(version))
        return Fail("\"HAIR\" settings version missing");
    m_StepRate = kMaxRate;
    if (version != 0)
    {
        s32 weighted = 0;
        if (!r.Read(m_NormalBatchCount) || !r.Read(m_TimeScale) || !r.Read(m_RelaxationPasses) || !r.Read(m_Gravity) ||
            !r.Read(m_Damping) || !r.Read(m_FrameOffsetBase) || !r.Read(weighted))
            return Fail("\"HAIR\" settings short");
        if (m_NormalBatchCount < 0 || m_NormalBatchCount > 0x10000)
            return Fail("\"HAIR\" normal batch count out of range");
        // At least one pass runs, and a damaged file cannot ask for an endless number.
        m_RelaxationPasses = std::clamp(m_RelaxationPasses, 1, 1000);
        if (weighted)
        {
            m_RelaxWeights[0] = 1.3f;
            m_RelaxWeights[1] = 0.7f;
        }
        // The acceleration has its own copy of gravity, which Verlet uses, so it must follow the
        // value just read.
        m_Acceleration.y = m_Gravity;
        if (version == 2)
        {
            if (!r.Read(m_StepRate))
                return Fail("\"HAIR\" step rate missing");
            // The lower limit of 1 also keeps the step length below from dividing by zero.
            m_StepRate = std::clamp(m_StepRate, 1, kMaxRate);
        }
    }
    m_StepLength = 1.0f / float(m_StepRate);
    // The vertex and batch counts have changed, and the masks depend on both.
    NormalBookkeeping();
    return true;
}

// Checks that every slot the hair names lies inside its chunk's part of the skinned output, since
// the simulation reads and writes those slots without further checks.
bool PS2CHairExtension::Fits(const CDynamicMeshResource& r)
{
    if (m_VertexCount <= 0)
        return true;
    if (m_ChunkIndex >= r.m_chunkCount || r.m_lodCount <= 0)
    {
        m_Why = "\"HAIR\" names a chunk the mesh lacks";
        return false;
    }
    u16 entries = 0, first = 0;
    r.PacketInfo(m_ChunkIndex, 0, entries, first);
    if (!entries)
    {
        m_Why = "\"HAIR\" names a chunk with nothing at the finest level";
        return false;
    }
    const u32 start = r.Entry(first).skinnedOffset;
    u32       end   = start;
    for (int e = 0; e < entries; ++e)
        end = std::max(end, r.Entry(first + e).skinnedOffset + r.Entry(first + e).skinnedBytes);
    // The range runs from the first entry's start to the furthest end of the chunk's entries, cut
    // to the size of the finest level's output. Slots are 16 bytes, hence the division.
    end                 = std::min<u32>(end, r.m_SkinOutputSize[0]);
    const size_t qwords = end > start ? (end - start) / 16 : 0;
    for (int v = 0; v < m_VertexCount; ++v)
        for (int k = 0; k < m_InfluenceCounts[size_t(v)]; ++k)
            if (SlotIndex(Influence(v, k)) >= qwords)
            {
                m_Why = "\"HAIR\" slot outside the hair chunk's skinned output";
                return false;
            }
    return true;
}

void PS2CHairExtension::Dump()
{
    x_printf(" chunk %d\n", m_ChunkIndex);
    x_printf(" verts %d\n", m_VertexCount);
    for (int v = 0; v < m_VertexCount; ++v)
    {
        x_printf("n vert indices %d", m_InfluenceCounts[size_t(v)]);
        for (int k = 0; k < m_InfluenceCounts[size_t(v)]; ++k)
        {
            const PS2CHairInfluence& in = Influence(v, k);
            x_printf("\t\tind %d %d %d  ", in.m_Bone, in.m_Unused, in.m_Slot);
        }
        x_printf(" flex %f\n", double(m_Flexibility[size_t(v)]));
    }
    x_printf(" constraints %d\n", m_ConstraintCount);
    x_printf("n triangles %d\n", m_TriangleCount);
    for (int t = 0; t < m_TriangleCount; ++t)
        x_printf("\t\ttri %d %d %d  \n", m_Triangles[size_t(3 * t)], m_Triangles[size_t(3 * t + 1)],
                 m_Triangles[size_t(3 * t + 2)]);
    x_printf("\n\n");
}

// Takes the first influence's slot as the vertex's animated position. This holds only until the
// simulated positions are written over the same slots.
vector3 PS2CHairExtension::Animated(int vertex) const
{
    return SlotPosition(m_pChunkData + 16 * SlotIndex(Influence(vertex, 0)));
}

u8* PS2CHairExtension::ChunkData(const CDynamicMesh* mesh, const CDynamicMeshResource* r) const
{
    u16 entries = 0, first = 0;
    r->PacketInfo(m_ChunkIndex, 0, entries, first);
    return mesh->m_pSkinOutput + r->Entry(first).skinnedOffset;
}

// Runs once per extension, at the finest level. At another level it returns without setting
// m_Initialised, so the next Animate tries again.
void PS2CHairExtension::Initialize(CDynamicMesh* mesh, const CDynamicMeshResource* r)
{
    if (mesh->m_lod != 0)
        return;
    m_pChunkData  = ChunkData(mesh, r);
    m_Time        = m_TimeScale / float(m_StepRate);
    m_Initialised = 1;
    // Constraints name their ends by bone and slot, while Relax needs vertex numbers. The first
    // vertex with an equal pair is taken; if there is none, a message is printed and vertex 0
    // stands in.
    auto Match    = [&](const PS2CHairInfluence& want)
    {
        for (int v = 0; v < m_VertexCount; ++v)
            for (int k = 0; k < m_InfluenceCounts[size_t(v)]; ++k)
                if (Influence(v, k).m_Bone == want.m_Bone && Influence(v, k).m_Slot == want.m_Slot)
                    return v;
        x_printf(" no match!\n");
        return 0;
    };
    for (CConstraint* base : m_Constraints)
    {
        auto* c      = static_cast<PS2CConstraint*>(base);
        c->m_VertexA = Match(c->m_A[0]);
        c->m_VertexB = Match(c->m_B[0]);
    }
}

void PS2CHairExtension::SetTime(float dt, int, CDynamicMesh* mesh)
{
    PS2CHairInstance& in = mesh->m_HairInstance;
    in.m_Clock += dt;
    // A running instance publishes its time with its own offset added back. A new one subtracts
    // its offset from that: with offset 3 it starts 0.05 seconds behind the shared time.
    if (in.m_Initialised)
        m_sSyncTime = in.m_Clock + float(in.m_FrameOffset) * kFrame;
    in.m_TimeAdvanced = 1;
}

void PS2CHairExtension::CheckForInsaneVelocity(CDynamicMesh* mesh, const CDynamicMeshResource*)
{
    const vector3 root = mesh->m_pEvaluatedMatrices[0].GetTranslation();
    // A root bone that moved more than about 1.41 units since the last call is taken as a jump,
    // which would otherwise drag the hair across the gap.
    if ((root - *m_pLastRoot).LengthSquared() > 2.0f)
    {
        x_printf(" zeroing out cloth velocity \n");
        for (int v = 0; v < m_VertexCount; ++v)
            m_pCurrent[v] = Animated(v);
        // Relaxing must come before the previous positions are copied, or the corrections would
        // count as velocity in the next step.
        for (int pass = 0; pass < kResetPasses; ++pass)
            for (CConstraint* c : m_Constraints)
                static_cast<PS2CConstraint*>(c)->Relax(this);
        for (int v = 0; v < m_VertexCount; ++v)
            m_pPrevious[v] = m_pCurrent[v];
    }
    *m_pLastRoot = root;
}

void PS2CHairExtension::ApplyFlexibility(int)
{
    // Blends toward the animation: 0 pins a vertex to it, 1 leaves it free, and 0.25 keeps a
    // quarter of the simulated position. Vertices past m_FlexibleCount are left as simulated.
    for (int v = 0; v < m_FlexibleCount; ++v)
    {
        const float f = m_Flexibility[size_t(v)];
        m_pCurrent[v] = m_pCurrent[v] * f + Animated(v) * (1.0f - f);
    }
}

void PS2CHairExtension::UpdateVertexBuffer()
{
    // A vertex can appear in up to four output slots, and all must get the same position or the
    // surface would split.
    for (int v = 0; v < m_VertexCount; ++v)
        for (int k = 0; k < m_InfluenceCounts[size_t(v)]; ++k)
        {
            u8* at = m_pChunkData + 16 * SlotIndex(Influence(v, k));
            PutSlot(at, m_pCurrent[v]);
            // The normal sits in the 16 bytes ahead of the position. With no normal batches none
            // are calculated, so the skinned normals stay.
            if (m_NormalBatchCount != 0)
                PutSlot(at - 16, m_pNormals[v]);
        }
}

void PS2CHairExtension::UpdatePositionAndVertexBuffer(const matrix4* l2w, CDynamicMesh* mesh)
{
    PS2CHairInstance& in = mesh->m_HairInstance;
    // Undoes the transform of the last step and applies the current one, so between steps the hair
    // moves rigidly with the character. The simulated positions are not changed, so nothing adds
    // up over several such frames.
    in.m_Work            = in.m_StepTransform;
    in.m_Work.InvertAffine();
    in.m_Work = in.m_Work * *l2w;
    for (int v = 0; v < m_VertexCount; ++v)
    {
        const vector3 p = in.m_Work.TransformPoint(m_pCurrent[v]);
        for (int k = 0; k < m_InfluenceCounts[size_t(v)]; ++k)
            PutSlot(m_pChunkData + 16 * SlotIndex(Influence(v, k)), p);
    }
}

void PS2CHairExtension::Animate(CDynamicMesh* mesh, const CDynamicMeshResource* r, const matrix4* l2w)
{
    if (!m_Initialised)
        Initialize(mesh, r);
    PS2CHairInstance& in    = mesh->m_HairInstance;
    // Has to be noted before the instance's Initialize, which sets the flag.
    const bool        fresh = !in.m_Initialised;
    in.Initialize(mesh, this);
    if (mesh->m_lod != 0 || !in.m_Initialised)
        return;
    // A fresh instance starts where the character stands.
    if (fresh)
        in.m_StepTransform = *l2w;
    // The extension may last have served another mesh, so the output pointer is set again for this
    // one.
    m_pChunkData = ChunkData(mesh, r);
    CheckForInsaneVelocity(mesh, r);
    if (in.m_Clock > kLongPause)
    {
        // At most a day of steps: the count stays an integer.
        const u32 n = u32(std::min(in.m_Clock / m_StepLength, 5.0e6f));
        in.m_Clock -= m_StepLength * float(n - 1);
    }
    // Too little time has gathered for a step, so the last result is carried along with the
    // character instead.
    if (!(in.m_Clock > m_StepLength))
    {
        UpdatePositionAndVertexBuffer(l2w, mesh);
        return;
    }
    // The part of a step left over stays in the clock for the next frame, which keeps the
    // simulation speed independent of the frame rate.
    while (in.m_Clock > m_StepLength)
    {
        Step(mesh->m_pEvaluatedMatrices, in.m_History.data());
        in.m_Clock -= m_StepLength;
    }
    CalculateNormals(false);
    UpdateVertexBuffer();
    // Marks where the character stood for these results, as the base for frames without a step.
    in.m_StepTransform = *l2w;
}

// The animation is blended in first so the constraints start from the right roots, and again at
// the end because relaxing and collision may have moved pinned vertices.
void PS2CHairExtension::Step(const matrix4* bones, vector4* history)
{
    ApplyFlexibility(0);
    Verlet(m_Time);
    for (int pass = 0; pass < m_RelaxationPasses; ++pass)
        for (CConstraint* c : m_Constraints)
            static_cast<PS2CConstraint*>(c)->Relax(this);
    ProcessCollision(bones, history);
    ApplyFlexibility(0);
}

void PS2CConstraint::Relax(PS2CHairExtension* hair)
{
    vector3&      a   = hair->m_pCurrent[m_VertexA];
    vector3&      b   = hair->m_pCurrent[m_VertexB];
    const vector3 d   = b - a;
    const float   r2  = m_RestLengthSquared;
    const float   sum = r2 + d.LengthSquared();
    // Zero only when the rest length is zero and both ends coincide; the division below would then
    // be 0 / 0.
    if (sum == 0.0f)
        return;
    // Approximates the distance correction without a square root. It is zero at the rest length,
    // negative when stretched and positive when squeezed: rest length 1 at distance 2 gives 1 / 5
    // - 0.5 = -0.3, which draws the ends together.
    const float k  = r2 / sum - 0.5f;
    const float w1 = hair->m_RelaxWeights[0], w2 = hair->m_RelaxWeights[1];
    b += d * (k * w1);
    a -= d * (k * w1 * w2);
}

void PS2CHairInstance::Initialize(CDynamicMesh* mesh, PS2CHairExtension* hair)
{
    if (!m_Initialised)
    {
        const size_t n = size_t(hair->m_VertexCount);
        // The arrays are sized even at a coarser level, so the pointers bound later have room for
        // all vertices. The start positions wait until the finest level is drawn.
        if (m_Current.size() != n)
        {
            m_Previous.assign(n, vector3(0, 0, 0));
            m_Current.assign(n, vector3(0, 0, 0));
            m_Normals.assign(n, vector3(0, 1, 0));
        }
        if (mesh->m_lod != 0)
            return;
        hair->m_pChunkData = hair->ChunkData(mesh, mesh->Resource());
        m_History.assign(size_t(hair->m_PrimitiveCount), vector4(0, 0, 0, 0));
        for (int v = 0; v < hair->m_VertexCount; ++v)
        {
            const u8* at          = hair->m_pChunkData + 16 * hair->SlotIndex(hair->Influence(v, 0));
            // Equal current and previous positions start the hair at rest in its animated pose.
            m_Previous[size_t(v)] = m_Current[size_t(v)] = SlotPosition(at);
            m_Normals[size_t(v)]                         = SlotPosition(at - 16);
        }
        m_LastRoot    = mesh->m_pEvaluatedMatrices[0].GetTranslation();
        m_Initialised = 1;
        // The serial gives instances different frame offsets, so their clocks are staggered. An
        // offset set from outside is kept.
        m_Serial      = u16(hair->m_SerialCounter++);
        if (!m_FrameOffsetSet)
            m_FrameOffset = u32(hair->m_FrameOffsetBase + m_Serial);
        m_Clock = CHairExtension::m_sSyncTime - float(m_FrameOffset) * kFrame;
    }
    // The binding is repeated on each call that gets here, because instances take turns using one
    // extension.
    hair->m_pPrevious = m_Previous.data();
    hair->m_pCurrent  = m_Current.data();
    hair->m_pNormals  = m_Normals.data();
    hair->m_pLastRoot = &m_LastRoot;
    hair->m_pClock    = &m_Clock;
}

void PS2CHairInstance::StoreL2W(const matrix4* l2w)
{
    m_InverseRender = *l2w;
    m_InverseRender.InvertAffine();
}

void PS2CHairInstance::SetHairClothFrameOffset(CDynamicMesh* mesh, unsigned int offset)
{
    m_FrameOffset                 = offset;
    m_FrameOffsetSet              = 1;
    const CDynamicMeshResource* r = mesh ? mesh->Resource() : nullptr;
    // The clock is moved at once for a mesh with hair; otherwise the stored offset waits for
    // Initialize to use it.
    if (r && r->m_hasHair)
        m_Clock = CHairExtension::m_sSyncTime - float(offset) * kFrame;
}
