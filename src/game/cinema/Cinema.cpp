/*
 * Plays a scripted cut-scene in a level. Load parses the script, binding each actor as soon as its
 * entry is read, then spawns a camera behaviour and takes shot 0. Update runs two countdowns, one
 * for the whole cinema and one for the current shot. The destructor gives borrowed actors their
 * mode and flags back and ends what the cinema created. Parsing without a level only collects the
 * data.
 */
#include "game/cinema/Cinema.h"

#include "actors/ActorMode.h"
#include "animation/AnimationResourceManager.h"
#include "animation/SkeletonStream.h"
#include "cameras/CameraCinemaBehavior.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "render/Geometry.h"
#include "render/Mesh.h"

namespace
{
// A vector3 and a quaternion that follow the current entry; what is missing keeps its value.
void ReadAnchor(CTextFileParser& parser, vector3& position, quaternion& rotation)
{
    // Read into a local first, so that a failed read cannot leave a half-changed value in the
    // caller's field.
    vector3 p;
    if (parser.GetNext(&p))
        position = p;
    quaternion q;
    if (parser.GetNext(&q))
        rotation = q;
}

x_std::string ValueText(const CTextFileParser& parser)
{
    x_std::string s;
    parser.Get(&s);
    return s;
}

float ValueFloat(const CTextFileParser& parser, float fallback)
{
    // Callers pass the field's present value as the fallback, so an unreadable number leaves the
    // field as it was.
    float f = fallback;
    return parser.Get(&f) ? f : fallback;
}
} // namespace

// The cast relies on m_Camera holding only the behaviour that InitializeCinemaCamera stores; an
// actor of another type there would break it.
CCameraCinemaBehavior* CCinema::Camera() const { return static_cast<CCameraCinemaBehavior*>(m_Camera.get()); }

// Empties the lists without deleting what they point to, so the entries must be freed beforehand,
// as the destructor does. Name, level, owner and camera are not reset here.
void CCinema::DefaultData()
{
    m_Version             = 0.0f;
    m_Duration            = 0.0f;
    m_AnchorPosition      = vector3(0.0f, 0.0f, 0.0f);
    m_AnchorRotation      = quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    m_RemainingTime       = 0.0f;
    m_CurrentCamera       = 0;
    m_CameraRemainingTime = 0.0f;
    m_Actors.clear();
    m_Cameras.clear();
}

CCinema::~CCinema()
{
    // Handed back from the last to the first, so an actor named twice ends
    // with what it had before the cinema.
    for (auto it = m_Actors.rbegin(); it != m_Actors.rend(); ++it)
    {
        CActorInformation* info = *it;
        // The actor may have gone before the cinema; then only the record is freed.
        if (CActor* actor = info->m_Actor.get())
        {
            if (info->m_Created)
                actor->End();
            else
            {
                // For an actor bound twice, the later record holds mode 0 and the cinema's root
                // flags, the earlier one the real values. Going backwards writes the real ones
                // last. Position, rotation and animation stay as the cinema left them.
                actor->m_StateFlags = info->m_SavedFlags;
                actor->SetMode(info->m_SavedMode);
            }
        }
        delete info;
    }
    for (CCameraInformation* camera : m_Cameras)
    {
        delete camera->m_pAnimation;
        delete camera;
    }
    if (CCameraCinemaBehavior* camera = Camera())
        camera->End();
    m_Camera = nullptr;
    DefaultData();
    m_Owner = nullptr;
    m_Name.clear();
}

bool CCinema::Load(const char* fileName, CLevel* level, CActor* owner)
{
    if (!level)
        return false;
    // Level and owner are set before parsing because LoadActor and LoadCamera test m_pLevel to
    // decide whether to bind and load.
    m_pLevel                      = level;
    m_Owner                       = owner;
    const x_std::string  dataName = GameServices::DataFileName(fileName ? fileName : "");
    CPlainTextFileParser parser;
    if (!parser.Load(dataName.c_str()))
    {
        GameServices::LogWarning("Cinema file could not be loaded: '%s'", dataName.c_str());
        return false;
    }
    ParseFile(parser);
    InitializeCinemaCamera();
    return true;
}

void CCinema::ParseFile(CTextFileParser& parser)
{
    const char* name = parser.FileName();
    m_Name           = name ? name : "";
    // The first two entries name the script; the third is the first read.
    parser.GetNext();
    parser.GetNext();
    parser.GetNext();
    // A damaged script plays differently or not at all: the log says why.
    bool known = false;
    // Each branch moves the parser on at least once and leaves it on the next unread entry, which
    // is what ends this loop.
    while (!parser.IsDone())
    {
        if (parser == "VERSION")
        {
            known     = true;
            m_Version = ValueFloat(parser, m_Version);
            parser.GetNext();
        }
        else if (parser == "DURATION")
        {
            known = true;
            float duration;
            if (!parser.Get(&duration))
                GameServices::LogWarning("Cinema file '%s': its DURATION is not a number", m_Name.c_str());
            // A bad number keeps the earlier duration, 0 in a new cinema, and with 0 the first
            // Update already finishes it.
            m_Duration      = ValueFloat(parser, m_Duration);
            m_RemainingTime = m_Duration;
            parser.GetNext();
        }
        else if (parser == "ANCHOR")
        {
            known = true;
            ReadAnchor(parser, m_AnchorPosition, m_AnchorRotation);
            parser.GetNext();
        }
        else if (parser == "ACTORS" || parser == "CAMERAS")
        {
            known             = true;
            // Keyword and count are taken now because the GetNext below moves the parser off this
            // entry.
            const bool actors = parser == "ACTORS";
            const int  count  = parser.Count();
            // A count larger than the file reserves no more than a few places.
            const size_t reserve = size_t(count > 0 ? (count < 64 ? count : 64) : 0);
            // Reserves on top of the present size, since a second block of the same kind appends
            // to the list.
            if (actors)
                m_Actors.reserve(m_Actors.size() + reserve);
            else
                m_Cameras.reserve(m_Cameras.size() + reserve);
            parser.GetNext();
            int read = 0;
            // Each call consumes one whole nested entry, so read counts actors or cameras, not
            // lines.
            for (; read < count && !parser.IsDone(); ++read)
            {
                if (actors)
                    LoadActor(parser);
                else
                    LoadCamera(parser);
            }
            if (read < count)
                GameServices::LogWarning("Cinema file '%s' ends after %d of its %d %s", m_Name.c_str(), read, count,
                                         actors ? "actors" : "cameras");
        }
        else
            parser.GetNext();
    }
    if (!known)
        GameServices::LogWarning("Cinema file '%s' holds no cinema entries", m_Name.c_str());
}

void CCinema::LoadActor(CTextFileParser& parser)
{
    // Whatever is indented deeper than this entry belongs to it; the first entry at the same depth
    // or less ends it and is left for the caller.
    const int          depth = parser.Indentation();
    CActorInformation* info  = new CActorInformation;
    // The entry's own value serves as the instance name unless an INSTANCE line replaces it.
    info->m_InstanceName     = ValueText(parser);
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > depth)
    {
        if (parser == "REF")
            info->m_TypeFile = GameServices::DataFileName(ValueText(parser).c_str());
        else if (parser == "ANCHOR")
            ReadAnchor(parser, info->m_AnchorPosition, info->m_AnchorRotation);
        else if (parser == "INSTANCE")
            info->m_InstanceName = ValueText(parser);
        else if (parser == "ANIM")
            info->m_AnimationName = ValueText(parser);
        // ReadAnchor stops on the last value it took, so this one step reaches the next entry in
        // every case.
        parser.GetNext();
    }

    // Reading a script alone (the data tool) binds nothing.
    CActor* actor = nullptr;
    if (m_pLevel)
    {
        // An actor already in the level comes first; the type file is used only when the name is
        // empty or finds nobody.
        if (!info->m_InstanceName.empty())
            actor = m_pLevel->FindActor(info->m_InstanceName.c_str());
        if (!actor && !info->m_TypeFile.empty())
        {
            actor = m_pLevel->CreateActor(info->m_TypeFile.c_str());
            if (actor)
            {
                m_pLevel->SpawnActor(actor, nullptr);
                // Tells the destructor to end this actor instead of restoring it.
                info->m_Created = 1;
            }
        }
    }
    if (actor)
        BindActor(*info, *actor);
    // Kept even when no actor was bound, so the list still mirrors the script and the destructor
    // frees the record.
    m_Actors.push_back(info);
}

void CCinema::BindActor(CActorInformation& info, CActor& actor)
{
    info.m_Actor      = &actor;
    // Mode and flags must be saved before SetMode and the flag change below overwrite them. An
    // actor without a mode is recorded as 0.
    info.m_SavedMode  = actor.m_pMode ? actor.m_pMode->m_CurrentId : 0;
    info.m_SavedFlags = actor.m_StateFlags;
    actor.SetPosition(info.m_AnchorPosition);
    actor.SetRotation(info.m_AnchorRotation);
    actor.SetMode(0);
    actor.m_StateFlags |= CActor::STATE_ROOT_TRANSLATES | CActor::STATE_ROOT_ROTATES;
    CGeometry* geometry = actor.m_pGeometry;
    if (geometry && geometry->m_pMesh)
        info.m_AnimationIndex = geometry->m_pMesh->LoadCinemaStreams(info.m_AnimationName);
    else
        GameServices::LogWarning("CCinema::LoadActor: No mesh for: '%s'", info.m_TypeFile.c_str());
    // Geometry without a mesh still gets the request, with the animation index left at its default
    // of -1.
    if (geometry)
    {
        CAnimData data;
        data.m_Animation = info.m_AnimationIndex;
        data.m_PlayMode  = Anim::ePlayMode(1);
        data.m_RootFlags = 0x38;
        data.m_Speed     = 1.0f;
        data.m_BlendType = CMesh::eBlendType(0);
        data.m_BlendTime = 0.0f;
        data.m_Flags     = 0;
        geometry->SetAnimation(data);
    }
}

void CCinema::LoadCamera(CTextFileParser& parser)
{
    const int           depth  = parser.Indentation();
    CCameraInformation* camera = new CCameraInformation;
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > depth)
    {
        if (parser == "ANCHOR")
            ReadAnchor(parser, camera->m_AnchorPosition, camera->m_AnchorRotation);
        else if (parser == "ANIM")
            camera->m_AnimationName = ValueText(parser);
        else if (parser == "FOV")
            camera->m_FOV = ValueFloat(parser, camera->m_FOV);
        else if (parser == "START")
            camera->m_Start = ValueFloat(parser, camera->m_Start);
        else if (parser == "END")
            camera->m_End = ValueFloat(parser, camera->m_End);
        parser.GetNext();
    }
    // Without a level only the animation's name is kept and no resource is asked for.
    if (m_pLevel)
        camera->LoadAnimation();
    m_Cameras.push_back(camera);
}

void CCinema::CCameraInformation::LoadAnimation()
{
    // m_pAnimation then stays null, and SetCamera shows the shot from its anchor without movement.
    if (!gAnimResourceManager || m_AnimationName.empty())
        return;
    // The handle takes a reference of its own; the load's goes with the temporary.
    m_pAnimation = new TResourceHandle<Anim::CSkeletonStream>(
        gAnimResourceManager->LoadResource(GameServices::DataFileName(m_AnimationName.c_str())));
}

void CCinema::InitializeCinemaCamera()
{
    // A script without shots starts no camera.
    if (m_Cameras.empty())
        return;
    // A camera behaviour that is still alive is reused. Load has set m_pLevel by now, which the
    // spawn needs.
    if (!Camera())
    {
        CCameraCinemaBehavior* camera = new CCameraCinemaBehavior;
        m_pLevel->SpawnActor(camera, nullptr);
        camera->m_TurnOnTime  = 0.0f;
        camera->m_TurnOffTime = 0.0f;
        m_Camera              = camera;
    }
    SetCamera(0);
}

// With the camera gone or the index out of range nothing changes, not even the current shot or its
// time.
void CCinema::SetCamera(unsigned int index)
{
    CCameraCinemaBehavior* behaviour = Camera();
    if (!behaviour || index >= m_Cameras.size())
        return;
    const CCameraInformation& camera = *m_Cameras[index];
    behaviour->SetPosition(camera.m_AnchorPosition);
    behaviour->SetRotation(camera.m_AnchorRotation);
    behaviour->SetFOV(camera.m_FOV);
    // A camera animation that did not load (no bones) leaves the shot standing still.
    const Anim::CSkeletonStream* stream = camera.m_pAnimation ? camera.m_pAnimation->LookUp() : nullptr;
    if (stream && stream->m_numBones > 0)
        behaviour->SetCameraAnimation(stream, 1.0f, Anim::ePlayMode(1));
    behaviour->m_Playing = 1;
    behaviour->TurnOn();
    m_CurrentCamera       = index;
    // START and END give only the shot's length: 4 and 6.5 make 2.5 seconds. Shots follow each
    // other in script order, whatever their START says. If END is missing it counts as 0, so the
    // shot gives way at the next Update.
    m_CameraRemainingTime = camera.m_End - camera.m_Start;
}

// Stop calling this once m_RemainingTime has reached zero, since every further call would finish
// the cinema and raise its cause again.
void CCinema::Update(float timeStep)
{
    m_RemainingTime -= timeStep;
    m_CameraRemainingTime -= timeStep;
    if (m_RemainingTime <= 0.0f)
        HandleFinishedPlaying();
    // The empty test must come before size() - 1, which is unsigned and would wrap to a huge
    // number. With three shots, 0 and 1 move on and 2 stays. One call advances by one shot at
    // most, and the next shot starts with its full length, however late the last one ended.
    if (m_CameraRemainingTime <= 0.0f && !m_Cameras.empty() && m_CurrentCamera < m_Cameras.size() - 1)
        SetCamera(m_CurrentCamera + 1);
}

void CCinema::HandleFinishedPlaying()
{
    if (CCameraCinemaBehavior* camera = Camera())
        camera->TurnOff();
    // The owner may be gone by now, and then no cause is raised. The text sent is the file name
    // the parser reported, so links that wait for it must match that form.
    if (CActor* owner = m_Owner.get())
        owner->HandleCause(CAUSE_CINEMA, owner, m_Name.c_str());
}
