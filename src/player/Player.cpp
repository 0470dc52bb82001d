#include "player/Player.h"

#include "data/TextFileParser.h"
#include "rules/CorvaneCamera.h"
#include "rules/CorvaneCameraBehavior.h"
#include "rules/CorvaneLevel.h"

#include <algorithm>

void CPlayer::Setup()
{
    CBaseAI::Setup();
    if (CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(m_pLevel))
    {
        if (m_PlayerType == CPlayerProperties::PLAYER_SECOND)
            level->m_SecondPlayer = this;
        else
            level->m_FirstPlayer = this;
    }
}

bool CPlayer::ParseProperty(CTextFileParser& parser)
{
    bool          known = true;
    x_std::string text;
    int           percent = 0;
    if (parser == "PCAM")
        known = parser.GetInteger(&m_WantsGameCamera);
    else if (m_Properties.ParseProperty(parser))
        ;
    else if (parser.Get("FootstepSound", &text))
        m_footstepSound.Parse(text.c_str());
    else if (parser.Get("PnSS", &text))
        m_painSoundStrong.Parse(text.c_str());
    else if (parser.Get("PnSM", &text))
        m_painSoundMedium.Parse(text.c_str());
    else if (parser.Get("PnSW", &text))
        m_painSoundWeak.Parse(text.c_str());
    else if (parser.GetInteger("GFA", &percent))
        m_Properties.m_GFA = float(percent) / 100.0f;
    else if (parser.GetInteger("GFMS", &percent))
        m_Properties.m_GFMS = float(percent) / 100.0f;
    else
        known = CBaseAI::ParseProperty(parser);
    // Link events may change the live record and restore it from this one.
    m_DefaultProperties = m_Properties;
    return known;
}

void CPlayer::Begin()
{
    CBaseAI::Begin();
    if (m_WantsGameCamera && !m_pCamera)
    {
        SetupCamera();
        SetCameraType(CAMERA_GAME);
    }
}

CCorvaneCameraBehavior* CPlayer::CorvaneCameraBehavior() const
{
    return static_cast<CCorvaneCameraBehavior*>(m_CameraBehavior.get());
}

void CPlayer::SetupCamera()
{
    if (!m_pLevel || m_pCamera)
        return;
    const CPlayerProperties& p      = m_Properties;
    CCorvaneCamera*          camera = new CCorvaneCamera;
    m_pLevel->SpawnActor(camera, nullptr);
    camera->SetRunTimeName("PlayerCamera");
    // Behind the aim to begin with, so the first frames do not sweep across the level.
    const matrix4 aim = m_PlayerController.TargetingMatrix();
    camera->SetPosition(aim.GetTranslation() + aim.GetRow(2) * p.Get(CPlayerProperties::MCD));
    camera->m_PreviousTarget = camera->m_Position;
    m_pLevel->AddCamera(camera);
    m_pCamera = camera;
    camera->SetFocusActor(this, 1);
    camera->SetCollides(false);
    camera->SetFadeDistance(p.Get(CPlayerProperties::CFSD), p.Get(CPlayerProperties::CFED));
    camera->SetFadedAlpha(p.Get(CPlayerProperties::CFFA));
    camera->SetXFOVRadians(p.Get(CPlayerProperties::CFOV) * X_DEG_TO_RAD);

    CCorvaneCameraBehavior* behavior = new CCorvaneCameraBehavior;
    m_pLevel->AddActor(behavior, nullptr);
    behavior->SetRunTimeName("PlayerCameraBehavior");
    behavior->SetMinimumDisplacement(p.m_MinimumHorizontalDisplacement, p.m_MinimumVerticalDisplacement);
    behavior->SetMaximumDisplacement(p.m_MaximumHorizontalDisplacement, p.m_MaximumVerticalDisplacement);
    behavior->SetDesiredDisplacement(p.Get(CPlayerProperties::CHD), p.Get(CPlayerProperties::CVD));
    behavior->SetYOffset(p.Get(CPlayerProperties::CYO));
    behavior->SetCornerLookParameters({p.Get(CPlayerProperties::CCBS), p.Get(CPlayerProperties::CCHP),
                                       p.Get(CPlayerProperties::CCVP), p.Get(CPlayerProperties::CCFP)});
    m_CameraBehavior = behavior;
}

void CPlayer::SetCameraType(PlayerCameraType type)
{
    m_CameraType                     = type;
    CCorvaneCameraBehavior* behavior = CorvaneCameraBehavior();
    if (type != CAMERA_GAME || !behavior || !m_pCamera)
        return;
    behavior->SetCamera(static_cast<CBlendedCamera*>(m_pCamera));
    behavior->Setup();
    // Its set-up replaces the actor's own, which would have marked it set up.
    behavior->m_PrivateFlags |= PRIVATE_SET_UP;
    if (!(behavior->m_PrivateFlags & PRIVATE_BEGUN))
        behavior->Begin();
    behavior->TurnOn();
}

void CPlayer::Update(float dt)
{
    CBaseAI::Update(dt);
    m_TimedMessages.Update(dt);
}
