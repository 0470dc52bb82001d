/*
 * Applies a set of camera settings to a player when a linked event fires. The values are read from
 * text into the event; Apply then chooses a player from the actors involved, puts the settings
 * into that player's properties and starts a timed change of the field of view on its camera. A
 * missing player ends this with a warning, while a missing camera only stops the camera's part.
 */
#include "assembly/CameraParametersEvent.h"

#include "actors/channels/ChannelChangeBehaviour.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "player/CorvaneCamera.h"
#include "player/Player.h"

#include <cstddef>
#include <initializer_list>

namespace
{
constexpr unsigned short kFieldOfViewChannel = 261;

bool IsPlayerType(const CActor* a) { return a && (a->m_TypeFlags & CPlayer::TYPE_PLAYER); }

// The first of target, other and source that is flagged a player decides;
// failing all three, player 0 of the first actor's level.
CPlayer* ChoosePlayer(CActor* other, CActor* source, CActor* target)
{
    // The first flagged actor settles it: whatever the cast returns is the answer, and the
    // remaining actors are not tried.
    for (CActor* a : {target, other, source})
        if (IsPlayerType(a))
            return CameraCast<CPlayer>(a);
    // The order differs from the search above, with source ahead of other. Only the first actor
    // present is asked for its level; if it has none, the result is null.
    CActor* any = target ? target : source ? source : other;
    return any && any->m_pLevel ? CameraCast<CPlayer>(any->m_pLevel->Player(0)) : nullptr;
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Type and offset must agree with the field named in the row. The null name closes the table.
const CProperty        CLinkEventToSetCameraParameters::m_MemberProperties[] = {
           {"DEF", CProperty::TYPE_BOOL, int(offsetof(CLinkEventToSetCameraParameters, m_Defaults)), nullptr},
           {"BS", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventToSetCameraParameters, m_BlendSpeed)), nullptr},
           {"MCD", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventToSetCameraParameters, m_Distance)), nullptr},
           {"CMP", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventToSetCameraParameters, m_MinimumFraction)), nullptr},
           {"AASS", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventToSetCameraParameters, m_AimAssist)), nullptr},
           {"CYO", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventToSetCameraParameters, m_YOffset)), nullptr},
           {"CXO", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventToSetCameraParameters, m_XOffset)), nullptr},
           {"CFOV", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventToSetCameraParameters, m_FieldOfView)), nullptr},
           {"FVBT", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventToSetCameraParameters, m_BlendTime)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

CLinkEvent* CLinkEventToSetCameraParameters::Make() { return new CLinkEventToSetCameraParameters; }

bool CLinkEventToSetCameraParameters::ParseProperty(CTextFileParser& parser)
{
    // The event's own tags come first; the base class sees only those not found in the table.
    return parser.GetProperty(this, m_MemberProperties) || CGameEvent::ParseProperty(parser);
}

void CLinkEventToSetCameraParameters::Apply(CActor* other, CActor* source, CActor* target) const
{
    CPlayer* player = ChoosePlayer(other, source, target);
    if (!player)
    {
        if (g_Game)
            g_Game->LogWarning("CLinkEventToSetCameraParameters::Apply() : Couldn't find valid player in level.");
        return;
    }
    // May be null. The check waits until after the properties are written, so a player without a
    // camera still receives them.
    CCorvaneCamera* camera = CameraCast<CCorvaneCamera>(player->Camera());
    // Defaults replace the whole property set. The other branch overwrites just the seven listed
    // properties, including those whose tags were absent from the text, and leaves the rest as
    // they are.
    if (m_Defaults)
        player->m_Properties = player->DefaultProperties();
    else
    {
        CPlayerProperties& p = player->CurrentProperties();
        p.Set(CPlayerProperties::CBS, m_BlendSpeed);
        p.Set(CPlayerProperties::MCD, m_Distance);
        p.Set(CPlayerProperties::CAMP, m_MinimumFraction);
        p.Set(CPlayerProperties::CAAS, m_AimAssist);
        p.Set(CPlayerProperties::CYO, m_YOffset);
        p.Set(CPlayerProperties::CXO, m_XOffset);
        p.Set(CPlayerProperties::CFOV, m_FieldOfView);
        if (camera)
            camera->SetupXFOVChangeDegrees(m_FieldOfView, m_BlendTime);
    }
    if (!camera)
    {
        if (g_Game)
            g_Game->LogWarning("CLinkEventToSetCameraParameters::Apply() : player has no game camera.");
        return;
    }
    auto* change =
        new CChannelChangeBehaviour(kFieldOfViewChannel, m_FieldOfView, m_BlendTime, CChannelChangeBehaviour::APPLY_SET,
                                    CChannelChangeBehaviour::CURVE_LINEAR, 0.0f);
    // Attached before it is started, and started through the pointer kept here; nothing in this
    // function deletes it.
    camera->AddBehaviour(change);
    change->Start(*camera);
}
