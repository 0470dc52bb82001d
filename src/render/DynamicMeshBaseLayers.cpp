// The skinned mesh's animation layers and morphs (members of
// CDynamicMeshBase).
#include "animation/MorphStream.h"
#include "animation/MorphTable.h"
#include "animation/SkeletonStream.h"
#include "base/x_stdio.h"
#include "data/GameServices.h"
#include "render/DynamicMeshBase.h"
#include "render/DynamicMeshResourceBase.h"

#include <string>

namespace
{
// Bit 0 of a layer's id marks the slot as taken. The slot number sits in bits 2 to 15 and a reuse
// counter in bits 16 to 31, so slot 1 with counter 3 has the id 0x30005.
constexpr u32 kLayerInUse = 1;
// Bit 1 of a queue entry's id: the entry is waiting or playing. AnimLayer_QueueAnim sets it in
// each id it returns, so a good id can't be mistaken for 0, the failure value.
constexpr u32 kEntryValid = 2;

// For 0x30005 the shift gives 0xC001, and the mask cuts off the counter bits to leave slot 1.
int SlotOf(u32 id) { return (int)((id >> 2) & 0x3FFF); }
} // namespace

// Layers.

int CDynamicMeshBase::AddAnimLayer()
{
    if (m_LayerCount >= MAX_LAYERS)
        return 0;
    for (int slot = 0; slot < MAX_LAYERS; ++slot)
    {
        SAnimLayer& l = m_Layers[slot];
        if (l.m_Id & kLayerInUse)
            continue;
        ++m_LayerCount;
        // EvaluateSkeleton hands this bit on as m_modelSpace. AnimLayer_StartAnim sets it anew
        // from the mode of each animation it starts.
        l.m_Flags |= 2;
        for (SLayerEntry& e : l.m_Entries)
            e = SLayerEntry();
        l.m_Head               = 0;
        l.m_Count              = 0;
        // With no stream, AnimLayer_ShouldBeApplied keeps the layer out of the pose until an
        // animation starts.
        l.m_Stream.m_animIndex = -1;
        // A freed slot keeps its old counter, so the next id differs from the last one given out
        // for it. The counter wraps from 0xFFFF to 0, but the in-use bit still keeps the id from
        // being 0.
        const u32 counter      = ((l.m_Id >> 16) + 1) & 0xFFFF;
        l.m_Id                 = counter << 16 | (u32)slot << 2 | kLayerInUse;
        return (int)l.m_Id;
    }
    return 0;
}

// The layer an id names while that id holds it: a freed id no longer
// reaches the slot's next owner.
static CDynamicMeshBase::SAnimLayer* LayerOf(CDynamicMeshBase::SAnimLayer* layers, int id)
{
    const u32 u    = (u32)id;
    const int slot = SlotOf(u);
    if (id == 0 || slot >= CDynamicMeshBase::MAX_LAYERS || layers[slot].m_Id != u || !(u & kLayerInUse))
        return nullptr;
    return &layers[slot];
}

// Clears just the in-use bit, leaving the counter for AddAnimLayer to raise. The caller's id then
// no longer equals the stored one, so removing it twice lowers m_LayerCount once.
void CDynamicMeshBase::RemoveAnimLayer(int id)
{
    SAnimLayer* l = LayerOf(m_Layers, id);
    if (!l)
        return;
    l->m_Id &= ~kLayerInUse;
    l->m_Count = 0;
    --m_LayerCount;
}

const CDynamicMeshBase::SAnimLayer* CDynamicMeshBase::GetAnimLayer(int id) const
{
    const int slot = SlotOf((u32)id);
    return slot < MAX_LAYERS ? &m_Layers[slot] : nullptr;
}

// A time of 0 sets the weight at once and ends a blend under way; otherwise
// AnimLayer_UpdateWeightBlend moves it there over that time. Starting an animation puts the weight
// back to 1, so a weight meant for it has to be set after it starts.
void CDynamicMeshBase::AnimLayer_SetWeight(int id, float weight, float time)
{
    SAnimLayer* l = LayerOf(m_Layers, id);
    if (!l)
        return;
    l->m_TargetWeight    = weight;
    l->m_WeightBlendTime = time;
    if (time == 0.0f)
        l->m_Stream.m_weight = weight;
}

void CDynamicMeshBase::AnimLayer_SetCurrentAnimationTime(int id, float time)
{
    if (SAnimLayer* l = LayerOf(m_Layers, id))
        l->m_Stream.m_time = time;
}

// Results 3 and 4 are the ones on which AnimLayer_Update moves the queue on. If another entry
// follows, AnimLayer_StartAnim clears the result, so after an update this reports an end only when
// the queue ran out.
int CDynamicMeshBase::AnimLayer_GetAnimReachedEnd(int id) const
{
    const SAnimLayer* l = GetAnimLayer(id);
    return l && (l->m_LastTimeResult == 3 || l->m_LastTimeResult == 4);
}

// Each layer holds two entries: the one playing and one waiting. The return value is the entry's
// id, or 0 if the request is refused or both places are taken.
int CDynamicMeshBase::AnimLayer_QueueAnim(int id, const CAnimData& request, int mode)
{
    SAnimLayer* l = LayerOf(m_Layers, id);
    // A request naming no stream is refused before the queue changes.
    if (AnimationCount() < 1 || !l || !HandleOf(request.m_Animation))
        return 0;
    // Without the wait flag the new request replaces the whole queue: the count drops to 0, so the
    // entry below becomes the first and starts at once.
    if (!(request.m_Flags & ANIM_WAIT_FOR_END))
    {
        for (SLayerEntry& e : l->m_Entries)
            e.m_Id &= ~kEntryValid;
        l->m_Count = 0;
    }
    if (l->m_Count >= 2)
        return 0;
    // The entries form a ring: with head 1 and one entry queued, the next goes to (1 + 1) % 2 = 0.
    const int    index = (l->m_Head + l->m_Count) % 2;
    SLayerEntry& e     = l->m_Entries[index];
    // The entry's own 8-bit counter tells two uses of the same place apart, even for the same
    // animation.
    const u32    count = ((e.m_Id >> 24) + 1) & 0xFF;
    e.m_Id      = count << 24 | (u32)SlotOf(l->m_Id) << 20 | ((u32)request.m_Animation & 0x3FFFF) << 2 | kEntryValid;
    e.m_Request = request;
    e.m_Mode    = mode;
    // Only the first entry starts here; a second waits for AnimLayer_Advance.
    if (++l->m_Count == 1)
        AnimLayer_StartAnim(*l, index);
    return (int)e.m_Id;
}

bool CDynamicMeshBase::AnimLayer_IsAnimating(const SAnimLayer& layer)
{
    return (layer.m_Id & kLayerInUse) && layer.m_Count != 0;
}

// The queue count is not asked, so a layer whose last animation has ended stays in the pose, held
// by its stream data, until its weight is 0 or it is removed.
bool CDynamicMeshBase::AnimLayer_ShouldBeApplied(const SAnimLayer& layer)
{
    return (layer.m_Id & kLayerInUse) && layer.m_Stream.m_animIndex >= 0 && layer.m_Stream.m_weight != 0.0f;
}

void CDynamicMeshBase::AnimLayer_StartAnim(SAnimLayer& layer, int entry)
{
    const SLayerEntry& e   = layer.m_Entries[entry];
    layer.m_Head           = entry;
    // Clears the end reported by the entry before, or AnimLayer_GetAnimReachedEnd would take it
    // for this one's.
    layer.m_LastTimeResult = 0;
    // Bit 0 of the mode becomes bit 1 of the flags: mode 1 sets the value 2, mode 0 clears it.
    layer.m_Flags          = (u8)((layer.m_Flags & ~2) | (e.m_Mode & 1) << 1);
    // No cross-fade on a layer, whatever the request asks.
    Anim::CStreamData& s = layer.m_Stream;
    s.m_animIndex        = e.m_Request.m_Animation;
    s.m_time             = StartTimeFor(e.m_Request);
    s.m_playMode         = (int)e.m_Request.m_PlayMode;
    // Play modes 2, 3 and from 6 up run backwards; 0, 1, 4 and 5 run forwards.
    s.m_direction        = (s.m_playMode >= 2 && s.m_playMode <= 3) || s.m_playMode >= 6 ? -1 : 1;
    s.m_speed            = e.m_Request.m_Speed;
    s.m_weight           = 1.0f;
    if (const Anim::CSkeletonStream* stream = StreamOf(s.m_animIndex))
        AnimLayer_FindLayerBones(layer, *stream);
    else
        layer.m_FirstBone = layer.m_BoneCount = 0;
}

// Finds the span from the first to the last bone with any of the low three flag bits set. Flags
// {0, 0, 7, 0, 1, 0} give first bone 2 and count 3, so an unflagged bone in between is part of the
// span. Without flags, or with none set, the count stays 0.
void CDynamicMeshBase::AnimLayer_FindLayerBones(SAnimLayer& layer, const Anim::CSkeletonStream& stream)
{
    layer.m_FirstBone = 0;
    layer.m_BoneCount = 0;
    const u8* dof     = stream.m_dofFlags;
    if (!dof)
        return;
    int first = 0;
    while (first < stream.m_numBones && !(dof[first] & 7))
        ++first;
    if (first >= stream.m_numBones)
        return;
    int last = stream.m_numBones - 1;
    while (last > first && !(dof[last] & 7))
        --last;
    layer.m_FirstBone = (s16)first;
    layer.m_BoneCount = (s16)(last - first + 1);
}

// Drops the entry that is playing and starts the other one if it is queued. Returns 1 only when a
// new animation has started; an emptied queue goes back to head 0 and leaves the stream data as it
// was.
int CDynamicMeshBase::AnimLayer_Advance(SAnimLayer& layer)
{
    if (!AnimLayer_IsAnimating(layer))
        return 0;
    layer.m_Entries[layer.m_Head].m_Id &= ~kEntryValid;
    if (--layer.m_Count == 0)
    {
        layer.m_Head = 0;
        return 0;
    }
    AnimLayer_StartAnim(layer, (layer.m_Head + 1) % 2);
    return 1;
}

void CDynamicMeshBase::AnimLayer_Update(SAnimLayer& layer, float dt)
{
    if (AnimLayer_IsAnimating(layer))
    {
        const Anim::CSkeletonStream* s = StreamOf(layer.m_Stream.m_animIndex);
        // An animation without a stream reports 0, so it never counts as ended and holds its place
        // in the queue.
        layer.m_LastTimeResult         = s ? s->UpdateTime(layer.m_Stream, dt) : 0;
        if ((layer.m_LastTimeResult == 3 || layer.m_LastTimeResult == 4) && AnimLayer_Advance(layer))
            if (const Anim::CSkeletonStream* next = StreamOf(layer.m_Stream.m_animIndex))
                next->UpdateTime(layer.m_Stream, 0.0f);
    }
    if (layer.m_WeightBlendTime != 0.0f)
        AnimLayer_UpdateWeightBlend(layer, dt);
}

// Covers the share of the remaining way that dt is of the remaining time, which makes the change
// linear. From 0 to 1 over 1 second with steps of 0.25, the weight goes to 0.25, then by 0.25 /
// 0.75 of the remaining 0.75 to 0.5. A step longer than the time left lands on the target. The
// caller's test for 0 keeps the division valid.
void CDynamicMeshBase::AnimLayer_UpdateWeightBlend(SAnimLayer& layer, float dt)
{
    float& T = layer.m_WeightBlendTime;
    float& w = layer.m_Stream.m_weight;
    if (dt <= T)
    {
        w += dt / T * (layer.m_TargetWeight - w);
        T -= dt;
    }
    else
    {
        T = 0.0f;
        w = layer.m_TargetWeight;
    }
}

// Morphs.

void CDynamicMeshBase::LoadMorphExpressionStreams(const std::vector<const char*>& names)
{
    if (names.empty() || !m_pSkinResource)
        return;
    std::vector<t_MorphResHandle>& handles = m_pSkinResource->m_MorphHandles;
    // The list is the resource's: the first instance fills it for all.
    if (handles.empty())
    {
        handles.reserve(handles.size() + names.size());
        for (size_t i = 0; i < names.size(); ++i)
        {
            const std::string file = GameServices::DataFileName(names[i] ? names[i] : "");
            const bool known = (g_pEngineResourceManager && g_pEngineResourceManager->MorphExists(file.c_str())) ||
                               (_STDIO_FileExists && _STDIO_FileExists(file.c_str()));
            // A file found on disk still needs the manager to load it, and an empty name is
            // refused whatever the lookup said. If no name loads, the list stays empty and the
            // next instance tries again.
            if (!known || !g_pEngineResourceManager || !names[i] || !names[i][0])
            {
                GameServices::LogWarning("Could not load MorphExpression: '%s' [%d]\n", file.c_str(), (int)i);
                continue;
            }
            handles.push_back(g_pEngineResourceManager->LoadMorph(file.c_str()));
        }
    }
    // The layers exist only once there is a stream to play, so a null pointer means no expressions
    // to the methods below.
    if (!handles.empty() && !m_pMorphLayers)
        m_pMorphLayers = new Morph::CLayerData[8];
}

// Takes the first idle layer and returns its index, or -1 if all are busy or there are none. The
// expression index is not checked here: a bad one still occupies a layer, and EvaluateMorphs
// passes over it.
int CDynamicMeshBase::SetMorphLayerAnimation(const CMorphExpressionData& data)
{
    if (!m_pMorphLayers)
        return -1;
    for (int i = 0; i < EXPRESSION_LAYERS; ++i)
    {
        Morph::CLayerData& l = m_pMorphLayers[i];
        if (l.m_active)
            continue;
        l.m_time       = 0.0f;
        l.m_expression = data.m_MorphIndex;
        l.m_strength   = data.m_Strength;
        l.m_rampIn     = data.m_RampInTime;
        l.m_hold       = data.m_HoldTime;
        l.m_rampOut    = data.m_RampOutTime;
        l.m_active     = 1;
        return i;
    }
    return -1;
}

// Returns null for an index out of range and also while the stream is still loading, so callers
// have to ask again each time.
const Morph::CMorphStream* CDynamicMeshBase::GetMorphExpressionPtr(int expression) const
{
    if (!m_pSkinResource || expression < 0 || expression >= (int)m_pSkinResource->m_MorphHandles.size() ||
        !g_pEngineResourceManager)
        return nullptr;
    const t_MorphResHandle& h = m_pSkinResource->m_MorphHandles[(size_t)expression];
    if (!g_pEngineResourceManager->IsMorphLoaded(h))
        return nullptr;
    return static_cast<const Morph::CMorphStream*>(g_pEngineResourceManager->GetConstPtr(h));
}

int CDynamicMeshBase::GetMorphSampleRate(int expression) const
{
    const Morph::CMorphStream* s = GetMorphExpressionPtr(expression);
    return s && s->m_frameRate > 0 ? s->m_frameRate : Morph::kDefaultMorphFrameRate;
}

// Goes from the main animation to its morph by two steps: m_MorphIndex gives the place in
// m_MorphHandles. With animation 2 and m_MorphIndex[2] = 0 the stream is handle 0; a negative
// entry means the animation has no morph.
const Morph::CMorphStream* CDynamicMeshBase::GetAnimationMorphPtr() const
{
    const int index = m_Main.m_Stream.m_animIndex;
    if (index < 0 || !m_pAnimations || index >= (int)m_pAnimations->m_MorphIndex.size() || !g_pEngineResourceManager)
        return nullptr;
    const int morph = m_pAnimations->m_MorphIndex[(size_t)index];
    if (morph < 0 || morph >= (int)m_pAnimations->m_MorphHandles.size())
        return nullptr;
    const t_MorphResHandle& h = m_pAnimations->m_MorphHandles[(size_t)morph];
    if (!g_pEngineResourceManager->IsMorphLoaded(h))
        return nullptr;
    return static_cast<const Morph::CMorphStream*>(g_pEngineResourceManager->GetConstPtr(h));
}

// The animation's own morph follows the main stream's time, so that time must be brought up to
// date first. The expression layers run on dt instead.
void CDynamicMeshBase::UpdateMorphs(float dt)
{
    if (m_pMorphStreamData && m_pMorphStreamData->m_weight > 0.0f)
        if (const Morph::CMorphStream* s = GetAnimationMorphPtr())
            s->UpdateKeys(*m_pMorphStreamData, m_Main.m_Stream.m_time);
    m_ActiveMorphLayers = 0;
    if (!m_pMorphLayers)
        return;
    for (int i = 0; i < EXPRESSION_LAYERS; ++i)
        if (m_pMorphLayers[i].m_active)
        {
            m_pMorphLayers[i].Update(dt);
            ++m_ActiveMorphLayers;
        }
}

void CDynamicMeshBase::EvaluateMorphs(int level)
{
    if (!m_pMorphTable)
        return;
    // The streams below all write into this one table, so it is reset first. That happens even
    // without targets, so no old morph remains.
    m_pMorphTable->Reset();
    const Morph::CMorphTargetsBase* targets = m_pSkinResource ? m_pSkinResource->m_pMorphTargets : nullptr;
    if (!targets)
        return;
    if (m_pMorphStreamData && m_pMorphStreamData->m_weight > 0.0f)
        if (const Morph::CMorphStream* s = GetAnimationMorphPtr())
            s->Evaluate(*m_pMorphTable, *targets, *m_pMorphStreamData, level);
    for (int i = 0; m_pMorphLayers && i < EXPRESSION_LAYERS; ++i)
    {
        const Morph::CLayerData& l = m_pMorphLayers[i];
        // Written as a negated comparison so that a weight that is not a number is skipped too.
        if (!l.m_active || !(l.m_weight > 0.0f))
            continue;
        // An expression index naming no loaded stream is skipped.
        if (const Morph::CMorphStream* s = GetMorphExpressionPtr(l.m_expression))
            s->Evaluate(*m_pMorphTable, *targets, l.m_weight, level);
    }
}
