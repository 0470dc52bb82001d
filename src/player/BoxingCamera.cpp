/*
 * Keeps a camera at an offset from a chosen actor, closing part of the remaining distance in each
 * update. HandleFingeredActor sets the actor and takes the level over from its other cameras; a
 * hey that the camera sent itself switches those back on. Without an actor, Update goes no further
 * than the base class.
 */
#include "player/BoxingCamera.h"

#include "data/TextFileParser.h"
#include "game/level/Level.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CBoxingCamera::m_Properties[] = {
           {"XOFF", CProperty::TYPE_FLOAT, int(offsetof(CBoxingCamera, m_Offset) + offsetof(vector3, x)), nullptr},
           {"YOFF", CProperty::TYPE_FLOAT, int(offsetof(CBoxingCamera, m_Offset) + offsetof(vector3, y)), nullptr},
           {"ZOFF", CProperty::TYPE_FLOAT, int(offsetof(CBoxingCamera, m_Offset) + offsetof(vector3, z)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

CBoxingCamera::CBoxingCamera()
{
    m_FollowMode = 1;
    m_ControlFlags |= CONTROL_NEVER_COLLIDES;
}

bool CBoxingCamera::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, m_Properties) || CActor::ParseProperty(parser);
}

void CBoxingCamera::HandleFingeredActor(CActor* actor)
{
    m_Subject = actor;
    if (actor)
        m_LookAt = actor->m_Position;
    if (m_pLevel)
    {
        for (int i = 0; i < m_pLevel->CameraCount(); i++)
            if (CCamera* camera = m_pLevel->Camera(i))
                camera->SetActive(0);
        // Added after the loop, so that switching the other cameras off does not reach a camera
        // that has just joined.
        m_pLevel->AddCamera(this);
    }
    CActor::HandleFingeredActor(actor);
}

void CBoxingCamera::Update(float dt)
{
    m_ControlFlags |= CONTROL_POSITION_CUT | CONTROL_LOOKAT_CUT;
    CCorvaneCamera::Update(dt);
    CActor* subject = m_Subject.get();
    if (!subject)
        return;
    const vector3 goal = subject->m_Position + subject->BackwardInWorld() * m_Offset.z +
                         subject->RightwardInWorld() * m_Offset.x + subject->UpwardInWorld() * m_Offset.y;
    // Per frame, not per second: the match is framed the same at any rate.
    const vector3 position = m_Position + (goal - m_Position) * 0.1f;
    // The look point closes 5 percent of its gap per update against 10 for the position: a gap of
    // 10 units shrinks by 0.5 and by 1.
    m_LookAt += (subject->m_Position - m_LookAt) * 0.05f;
    SetLookAtPoint(position, m_LookAt);
}

void CBoxingCamera::HandleHey(CActor& sender, CActor* other, const char* text, float value)
{
    // Heys from other senders go to the base class and do not reach the loop below.
    if (&sender != this)
    {
        CActor::HandleHey(sender, other, text, value);
        return;
    }
    if (m_pLevel)
        for (int i = 0; i < m_pLevel->CameraCount(); i++)
            if (CCamera* camera = m_pLevel->Camera(i); camera && camera != this)
                camera->SetActive(1);
}
