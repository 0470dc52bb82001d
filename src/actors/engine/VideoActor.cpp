/*
 * Plays a movie through the global streaming manager, whose callback data marks the actor that
 * owns the current stream. Begin starts the stream and registers the actor; when the stream ends,
 * the callback either starts another run or shuts playback down and tells the level. Both the
 * callback and the destructor act only if IsMyMoviePlaying confirms that the stream is this
 * actor's.
 */
#include "actors/engine/VideoActor.h"

#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "ps2render/video/StreamingVideoManager.h"
#include "render/Geometry.h"
#include "render/MaterialManager.h"

#include <cstddef>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// ParseProperty picks out the first two rows by index, so their order matters.
const CProperty        CVideoActor::m_MemberProperties[] = {
           {"v_ro", CProperty::TYPE_INT, int(offsetof(CVideoActor, m_RenderOrderValue)), nullptr},
           {"v_fn", CProperty::TYPE_STRING, int(offsetof(CVideoActor, m_FileName)), nullptr},
           {"v_rc", CProperty::TYPE_INT, int(offsetof(CVideoActor, m_RepeatCount)), nullptr},
           {"v_da", CProperty::TYPE_BOOL, int(offsetof(CVideoActor, m_EndAfterPlaying)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
const u32 MATERIAL_SHOWS_VIDEO = 0x1000;
const int PLAYS_ON_MATERIALS   = 1;
} // namespace

CVideoActor::~CVideoActor()
{
    // Passing 1 selects the int overload and forbids another run. It must come before Initialize,
    // which clears the file name that IsMyMoviePlaying needs; if the movie is this actor's, the
    // manager's pointer to it is dropped here.
    HandleEndOfVideoStream(1);
    Initialize();
}

void CVideoActor::Initialize()
{
    m_RenderOrderValue = 0;
    m_FileName.clear();
    m_RepeatCount     = 0;
    m_EndAfterPlaying = 0;
}

bool CVideoActor::ParseProperty(CTextFileParser& parser)
{
    const CProperty* row = parser.FindProperty(m_MemberProperties);
    if (!row)
        return CActor::ParseProperty(parser);
    // A known property whose value cannot be read fails at once, without being offered to the base
    // class.
    if (!parser.GetProperty(this, *row))
        return false;
    if (row == &m_MemberProperties[0]) // "v_ro"
    {
        const int wanted = m_RenderOrderValue;
        // The order must fit a signed char: 200 is kept as 127, where the bare cast would turn it
        // into -56.
        const int kept   = wanted < -128 ? -128 : wanted > 127 ? 127 : wanted;
        if (kept != wanted)
            GameServices::LogWarning("DATA ERROR: actor: '%s' render order changed from %d to %d", IdText(), wanted,
                                     kept);
        m_RenderOrderValue = kept;
        SetRenderOrder((signed char)kept);
    }
    else if (row == &m_MemberProperties[1] && !m_FileName.empty()) // "v_fn"
        m_FileName = GameServices::DataFileName(m_FileName.c_str());
    return true;
}

void CVideoActor::Setup()
{
    CActor::Setup();
    CMesh* mesh = m_pGeometry ? m_pGeometry->m_pMesh : nullptr;
    // Without a mesh the playback mode is left alone, but Begin can still start the movie.
    if (!g_pStreamingVideoManager || !g_pMaterialManager || !mesh)
        return;
    g_pStreamingVideoManager->SetPlaybackMode(CStreamingVideoManager::PLAYBACK_MATERIALS);
    const int material = mesh->GetMaterial(0);
    if (CBaseMaterial* m = g_pMaterialManager->GetMaterial(material))
        m->m_Flags |= MATERIAL_SHOWS_VIDEO;
}

bool CVideoActor::StartPlaying()
{
    if (!g_pStreamingVideoManager || !g_pStreamingVideoManager->Play(m_FileName.c_str(), nullptr, 1.0f))
        return false;
    // Registers only after Play succeeds, as a failed start has no stream to follow.
    g_pStreamingVideoManager->m_pEndOfStreamCallback = &CVideoActor::HandleEndOfVideoStream;
    g_pStreamingVideoManager->m_pCallbackData        = this;
    return true;
}

// Playing starts here; the actor's own begin (and its cause) is not run.
void CVideoActor::Begin()
{
    if (m_FileName.empty())
        return;
    if (!StartPlaying())
        GameServices::LogWarning("Could not play video: %s", m_FileName.c_str());
}

void CVideoActor::HandleEndOfVideoStream(void* actor)
{
    // The literal 0 picks the int overload, so this does not call itself.
    if (actor)
        static_cast<CVideoActor*>(actor)->HandleEndOfVideoStream(0);
}

bool CVideoActor::IsMyMoviePlaying() const
{
    // Another actor may have taken over the manager since; its callback data then no longer points
    // here.
    const CStreamingVideoManager* m = g_pStreamingVideoManager;
    if (!m || m->m_pCallbackData != this || m_FileName.empty())
        return false;
    // The name stays while the manager tells of the movie's end.
    const char* playing = m->GetName();
    // The names match but for their extensions (the last three characters).
    const size_t mine = m_FileName.size(), theirs = std::strlen(playing);
    // Lengths must be equal: two nine-character names are compared on their first six. Names of
    // three characters or fewer match on length alone.
    if (mine != theirs)
        return false;
    return mine <= 3 || std::strncmp(m_FileName.c_str(), playing, mine - 3) == 0;
}

void CVideoActor::HandleEndOfVideoStream(int stop)
{
    CStreamingVideoManager* m = g_pStreamingVideoManager;
    if (!m || !IsMyMoviePlaying())
        return;
    if (!stop)
    {
        // Tested before counting down, so -1 is not used up. A count of 2 gives three runs: it
        // drops to 1 and then 0, each starting another, and the third end takes it below zero. A
        // failed restart falls through to the shutdown.
        const bool forever = m_RepeatCount == -1;
        if (!forever)
            --m_RepeatCount;
        if ((forever || m_RepeatCount >= 0) && StartPlaying())
            return;
    }
    // The callback is cleared before Stop, so stopping cannot call back into this actor.
    m->m_pEndOfStreamCallback = nullptr;
    m->m_pCallbackData        = nullptr;
    m->Stop();
    if (m_pLevel)
        m_pLevel->HandleEndOfVideoStream();
    if (m_EndAfterPlaying)
        End();
}

void CVideoActor::Render()
{
    const CStreamingVideoManager* m = g_pStreamingVideoManager;
    if (!m || m->PlaybackMode() != PLAYS_ON_MATERIALS)
        return;
    // Skips the mesh only when neither this actor nor the manager has a file name.
    if (!m_FileName.empty() || m->FileName())
        CActor::Render();
}
