/*
 * Runs the player actor from set-up through its frames to its reactions to hits, messages and
 * regions. Setup wires the controller, inventory, state and mode handlers together, then either
 * builds a camera with three behaviours and a HUD or borrows those of a player already in the
 * level. Update drives the base actor first, then the handlers, and last the things that follow
 * the body: arms, rocket and shadow level. One game camera behaviour can serve two players, and
 * SetPlayerActive moves it between them. Animations leave a saved world matrix behind, which root
 * translation reads later.
 */
#include "player/Player.h"

#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/engine/Microphone.h"
#include "ai/AIAttackMediator.h"
#include "base/x_strfuncs.h"
#include "cameras/Camera.h"
#include "cameras/CameraPointAttractBehavior.h"
#include "cameras/FreeFollowCameraBehavior.h"
#include "cameras/ThirdPersonCamera.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/CollisionPart.h"
#include "collision/physics/GroundStepper.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "player/CorvaneCamera.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/FPSCameraBehavior.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneGameState.h"
#include "rules/CorvaneLevel.h"
#include "rules/events/ObjectInlineGlobalList.h"
#include "world/Light.h"
#include "world/Region.h"

#include <algorithm>
#include <cmath>

namespace
{
const char kRocketType[] = "Y:\\Data\\Actors\\PlayerWeapons\\Rocket\\Rocket.atr";
const char kDuckRegion[] = "PLAYERDUCK";

// Pitch, yaw and roll of a rotation held in the upper 3 x 3 of m.
radian3 PlayerAnglesFromMatrix(const matrix4& m)
{
    // Rounding can push the element slightly past 1, where asin would give NaN, so it is clamped
    // first. An element of -1 gives a pitch of 90 degrees; its cosine is then about 0 and yaw and
    // roll can no longer be told apart.
    const float pitch = std::asin(-std::clamp(m(2, 1), -1.0f, 1.0f));
    if (std::fabs(std::cos(pitch)) > 0.0001f)
        return radian3(pitch, std::atan2(m(2, 0), m(2, 2)), std::atan2(m(0, 1), m(1, 1)));
    // Looking straight up or down, yaw is fixed at 0 and the whole turn is reported as roll.
    return radian3(pitch, 0.0f, std::atan2(m(0, 2), m(0, 0)));
}
// The rocket hand; a type without that hot point holds it at the player's
// own origin rather than reading past its hot points.
matrix4 PlayerRocketHand(const CActor& player)
{
    const CActorTypeInfo* type = player.m_pTypeInfo;
    // The count must be greater than the index for the hot point to exist, so an actor type with
    // fewer points takes the fallback below.
    if (type && type->m_pHotPoints && type->m_pHotPoints->Count() > CPlayer::HOT_POINT_ROCKET)
    {
        matrix4 hand;
        player.GetHotPoint(CPlayer::HOT_POINT_ROCKET, hand);
        return hand;
    }
    return player.ObjectToWorld();
}
// The rocket prop of its type; null when the type cannot be had, where the
// level would fall back to an actor of the type's name.
CActor* SpawnRocketProp(CLevel& level)
{
    if (!g_Game || !g_Game->m_pActorTypeList)
        return nullptr;
    char full[CGame::DATA_FILE_NAME_SIZE] = {};
    g_Game->GetDataFileName(kRocketType, full);
    // The type list is searched first, so the type file is read only when the list does not hold
    // it yet.
    const CActorTypeInfo* type = g_Game->m_pActorTypeList->FindType(full);
    if (!type)
        type = g_Game->m_pActorTypeList->AddTypeInfoFromFile(full);
    CActor* rocket = type ? level.CreateActor(*type) : nullptr;
    return rocket ? level.SpawnActor(rocket, nullptr) : nullptr;
}
} // namespace

CPlayer::CPlayer()
{
    m_PlayerController.m_pPlayer         = this;
    // Stays -1 until Setup has linked the inventory and targeting, and becomes 0 there.
    m_PlayerController.m_ControllerState = -1;
    m_StateHandler.SetPlayer(this);
    m_ModeHandler.SetPlayer(this);
    AddAITimer(&m_accuracyTimer);
    // HandleRootTranslate reads this matrix, and no animation has stored one yet; identity makes
    // an early root movement count along the world axes.
    m_savedWorldMatrix.Identity();
    AddPublicSetting(PUBLIC_PLAYER);
}

CPlayer::~CPlayer() {}

void CPlayer::Setup()
{
    CBaseAI::Setup();
    const CPlayerProperties& p = m_Properties;

    // The first controller the game uses, or controller 0 when none is.
    CPlatformJoystick::Number pad = CPlatformJoystick::JOYSTICK_0;
    if (g_Game && g_Game->m_pControllers)
    {
        pad = g_Game->m_pControllers->FirstUsedController();
        if (pad >= CPlatformJoystick::NUM_JOYSTICKS)
            pad = CPlatformJoystick::JOYSTICK_0;
    }
    if (CActorJoystick* joystick = CActorJoystick::AddJoystick(*this))
        joystick->SetJoystick(pad);

    m_PlayerController.SetPlayer(this);
    SetupBoneOverrides();
    m_PlayerController.SetLookSpring(0);
    // The crosshair speed is kept in degrees and handed over in radians, so 90 becomes about 1.57.
    m_PlayerController.SetShootingGalleryLimits(p.m_ShootingGalleryCrosshairSpeed * X_DEG_TO_RAD,
                                                p.m_ShootingGalleryMinimumDistance);
    m_desiredHeading = LocalDirection(m_Forward);
    m_turnSpeed      = p.m_TurnSpeed;
    m_headPitchSpeed = p.m_FirstPersonPitchSpeed;

    // SetupCamera answers with the other player when its cameras are being shared, and then the
    // HUD is shared too. Null means that this player built its own behaviours or that there is no
    // level, which is why the branch below tests the level again.
    if (CPlayer* other = SetupCamera())
        m_pHUD = other->m_pHUD.get();
    else if (m_pLevel)
    {
        // A failed allocation gives null here instead of throwing, and the player goes on without
        // a new HUD. Other methods therefore test the HUD pointer before using it.
        if (CPlayerHUD* hud = new (std::nothrow) CPlayerHUD(m_pCamera))
        {
            hud->SetPlayer(this);
            m_pLevel->SpawnActor(hud, nullptr);
            hud->ShowActionIndicator(0);
            hud->ShowCounterIndicator(0);
            m_pHUD = hud;
        }
    }

    m_Inventory.SetPlayer(this);
    m_PlayerController.SetTargetingRange(CPlayerController::SHORT_RANGE);
    m_Inventory.SetTargetingSystem(&m_PlayerController);
    m_PlayerController.m_ControllerState = 0;
    SetState(STATE_NORMAL);

    // These are the upright values; Update picks a smaller step while the player is low.
    if (CGroundStepper* stepper = CGroundStepper::AddStepper(*this))
    {
        stepper->SetStepUp(0.2f);
        stepper->SetStepDown(0.2f);
        stepper->m_StepMargin = 0.05f;
    }

    // Outside a game level there are no slots and no mediator to tell.
    if (CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(m_pLevel))
    {
        if (level->m_pAttackMediator)
            level->m_pAttackMediator->RegisterPlayer(this);
        // Filling the slot is what lets the other player's SetupCamera find this one and share its
        // cameras. Every type but PLAYER_SECOND goes into the first slot.
        if (p.m_PlayerType == CPlayerProperties::PLAYER_SECOND)
            level->m_SecondPlayer = this;
        else
            level->m_FirstPlayer = this;
    }
}

// Offers the entry to the properties, then to the names handled here, then to the base class,
// whose answer becomes the result. The defaults are copied after each entry, so they match the
// live record once the last one is read.
bool CPlayer::ParseProperty(CTextFileParser& parser)
{
    bool          known = true;
    x_std::string text;
    // The two percentages are read as whole numbers and stored as fractions: 75 becomes 0.75.
    int           percent = 0;
    if (m_Properties.ParseProperty(parser))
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

// The static cast relies on SetupCamera having stored a CCorvaneCameraBehavior here, its own or
// the other player's. The two getters below rest on the same rule for their kinds. Callers must
// expect null, as a player without a level gets no behaviours from SetupCamera.
CCorvaneCameraBehavior* CPlayer::CorvaneCameraBehavior() const
{
    return static_cast<CCorvaneCameraBehavior*>(m_CameraBehavior.get());
}

CFPSCameraBehavior* CPlayer::FPSCameraBehavior() const
{
    return static_cast<CFPSCameraBehavior*>(m_pFPSCameraBehavior.get());
}

CFreeFollowCameraBehavior* CPlayer::FreeFollowCameraBehavior() const
{
    return static_cast<CFreeFollowCameraBehavior*>(m_pFreeFollowCameraBehavior.get());
}

// Null when no behaviour is chosen, and also after another player has taken the shared one over in
// SetPlayerActive.
CCameraBehavior* CPlayer::ActiveCameraBehavior() const
{
    return static_cast<CCameraBehavior*>(m_pActiveCameraBehavior.get());
}

void CPlayer::SetCamera(CBlendedCamera* camera) { m_pCamera = camera; }

namespace
{
// A behaviour made for the player: a level actor named "Camera Behavior",
// set up and begun, off until chosen.
template <class T> T* PlayerCameraBehavior(CLevel& level)
{
    T* behavior = new T;
    level.AddActor(behavior, nullptr);
    behavior->SetDebugName("Camera Behavior");
    return behavior;
}

void PlayerStartBehavior(CCameraBehavior& behavior)
{
    behavior.Setup();
    // Its set-up replaces the actor's own, which would have marked it set up.
    behavior.m_PrivateFlags |= CActor::PRIVATE_SET_UP;
    // The flag is tested after Setup, so a behaviour that has already begun is not begun a second
    // time.
    if (!(behavior.m_PrivateFlags & CActor::PRIVATE_BEGUN))
        behavior.Begin();
}

// Moves a level actor under the player, from its old parent or the level's
// top actors (both lists share the actor's sibling links).
void PlayerAttachBehavior(CPlayer& player, CActor& behavior)
{
    // Taking the behaviour out and putting it back would be needless when it already hangs here.
    // Otherwise it must leave its old list before it joins the new one.
    if (behavior.Parent() == &player)
        return;
    if (CActor* parent = behavior.Parent())
        parent->PrivatelyDetachChild(&behavior);
    else if (player.m_pLevel)
        player.m_pLevel->m_TopActors.erase(&behavior, false);
    player.PrivatelyAttachChild(&behavior);
}

void PlayerDetachBehavior(CPlayer& player, CActor& behavior)
{
    // A behaviour that has passed to another player is left where it is, so the former holder
    // cannot pull it away.
    if (behavior.Parent() != &player)
        return;
    player.PrivatelyDetachChild(&behavior);
    // Back among the top actors, the behaviour still belongs to the level and can be attached to a
    // player again.
    if (player.m_pLevel)
        player.m_pLevel->m_TopActors.push_back(&behavior);
}

// The idle mode of the player left inactive, by grip and stance; the
// movement type it keeps.
int PlayerInactiveIdleMode(const CPlayer& player, int& movementType)
{
    // The grip is added to the first mode of a row, so the mode ids of each row must stay
    // consecutive and in grip order. A standing grip of 2 gives MODE_IDLE_ONE_PISTOL + 2. Wall
    // modes cover grips 0 to 2, the standing ones 0 to 3.
    const int grip = player.WeaponGrip();
    int       mode = 0;
    movementType   = CPlayer::MOVEMENT_STANDING;
    if (player.State() != CPlayer::STATE_WALLHUG)
        mode = grip >= 0 && grip <= 3 ? CPlayer::MODE_IDLE_ONE_PISTOL + grip : 0;
    else if (player.MovementType() == CPlayer::MOVEMENT_DUCKING)
    {
        movementType = CPlayer::MOVEMENT_DUCKING;
        mode         = grip >= 0 && grip <= 2 ? CPlayer::MODE_WALL_HUG_DUCK_IDLE_ONE_PISTOL + grip : 0;
    }
    else
        mode = grip >= 0 && grip <= 2 ? CPlayer::MODE_WALL_HUG_IDLE_ONE_PISTOL + grip : 0;
    // A mode of 0 marks a grip with no idle of its own. Grip 3 while ducking at a wall ends here:
    // it gets the one-pistol idle, and the movement type goes back to standing to match it.
    if (!mode)
    {
        mode         = CPlayer::MODE_IDLE_ONE_PISTOL;
        movementType = CPlayer::MOVEMENT_STANDING;
    }
    return mode;
}
} // namespace

// Returns the player whose cameras are now shared, or null when this player made its own or has no
// level. Setup decides from this whether to share the HUD.
CPlayer* CPlayer::SetupCamera()
{
    if (!m_pLevel)
        return nullptr;
    CCorvaneLevel* level   = dynamic_cast<CCorvaneLevel*>(m_pLevel);
    CPlayer*       marrick = level ? level->FirstPlayer() : nullptr;
    CPlayer*       tarrow  = level ? level->SecondPlayer() : nullptr;
    // Takes the first slot unless it is empty or holds this player, then the second on the same
    // terms. Players can thus be set up in either order, and a player alone in the level gets
    // null.
    CPlayer*       other   = marrick && marrick != this ? marrick : (tarrow != this ? tarrow : nullptr);
    if (other)
    {
        // The player set up later starts inactive and points at the same three behaviours as the
        // other, so nothing is built twice.
        m_pCamera                   = m_pLevel->Camera(0);
        m_PlayerActive              = 0;
        m_pFPSCameraBehavior        = other->m_pFPSCameraBehavior.get();
        m_pFreeFollowCameraBehavior = other->m_pFreeFollowCameraBehavior.get();
        m_CameraBehavior            = other->m_CameraBehavior.get();
        return other;
    }
    const CPlayerProperties& p = m_Properties;
    // A camera handed in earlier through SetCamera is kept as it is; the placing, fading and field
    // of view below apply to a new one.
    if (!m_pCamera)
    {
        CCorvaneCamera* camera = new CCorvaneCamera;
        m_pLevel->SpawnActor(camera, nullptr);
        camera->SetDebugName("Corvane Camera");
        // Begin's links and the sample hook find it by this name.
        camera->SetRunTimeName("PlayerCamera");
        // Behind the aim to begin with, so the first frames do not sweep across the level.
        const matrix4 aim = m_PlayerController.TargetingMatrix();
        camera->SetPosition(aim.GetTranslation() + aim.GetRow(2) * p.Get(CPlayerProperties::MCD));
        // The previous target starts at the camera's own position, so it does not begin at some
        // unrelated point.
        camera->m_PreviousTarget = camera->m_Position;
        m_pCamera                = camera;
        m_pLevel->AddCamera(camera);
        camera->SetFocusActor(this, 1);
        camera->SetCollides(false);
        camera->SetFadeDistance(p.Get(CPlayerProperties::CFSD), p.Get(CPlayerProperties::CFED));
        camera->SetFadedAlpha(p.Get(CPlayerProperties::CFFA));
        camera->SetXFOVDegrees(p.Get(CPlayerProperties::CFOV));
    }

    CFPSCameraBehavior* fps = PlayerCameraBehavior<CFPSCameraBehavior>(*m_pLevel);
    fps->SetPlayer(this);
    m_pFPSCameraBehavior = fps;

    CFreeFollowCameraBehavior* follow = PlayerCameraBehavior<CFreeFollowCameraBehavior>(*m_pLevel);
    // The last two radii come from the maximum: limits of 2 and 5 are passed as 2, 5, 5 and 7.
    follow->SetControlRadii(p.m_MinimumHorizontalDisplacement, p.m_MaximumHorizontalDisplacement,
                            p.m_MaximumHorizontalDisplacement, p.m_MaximumHorizontalDisplacement + 2.0f);
    follow->SetVerticalDifferenceRange(p.m_MinimumVerticalDisplacement, p.m_MaximumVerticalDisplacement);
    // The flag is set on the camera, not on the follow behaviour, and so is not tied to that
    // behaviour being the chosen one.
    if (CBlendedCamera* blended = CameraCast<CBlendedCamera>(m_pCamera))
        blended->m_ControlFlags |= CBlendedCamera::CONTROL_NEVER_COLLIDES;
    m_pFreeFollowCameraBehavior = follow;

    CCorvaneCameraBehavior* game = PlayerCameraBehavior<CCorvaneCameraBehavior>(*m_pLevel);
    game->SetMinimumDisplacement(p.m_MinimumHorizontalDisplacement, p.m_MinimumVerticalDisplacement);
    game->SetMaximumDisplacement(p.m_MaximumHorizontalDisplacement, p.m_MaximumVerticalDisplacement);
    game->SetDesiredDisplacement(p.Get(CPlayerProperties::CHD), p.Get(CPlayerProperties::CVD));
    game->SetYOffset(p.Get(CPlayerProperties::CYO));
    game->SetCornerLookParameters({p.Get(CPlayerProperties::CCBS), p.Get(CPlayerProperties::CCHP),
                                   p.Get(CPlayerProperties::CCVP), p.Get(CPlayerProperties::CCFP)});
    m_CameraBehavior = game;

    for (CCameraBehavior* behavior : {static_cast<CCameraBehavior*>(fps), static_cast<CCameraBehavior*>(follow),
                                      static_cast<CCameraBehavior*>(game)})
    {
        behavior->SetCamera(CameraCast<CBlendedCamera>(m_pCamera));
        PlayerStartBehavior(*behavior);
        // All three are switched off once they have begun. SetCameraType below then turns on just
        // the one it chooses, and they do not compete for the camera.
        behavior->AddPublicSetting(PUBLIC_OFF);
    }
    SetCameraType(CAMERA_GAME);
    return nullptr;
}

void CPlayer::SetCameraType(PlayerCameraType type)
{
    // Asking for the type already recorded changes nothing, so the behaviour is not detached and
    // turned on afresh.
    if (type == m_CameraType)
        return;
    CCameraBehavior* chosen = nullptr;
    if (type == CAMERA_FIRST_PERSON)
        chosen = FPSCameraBehavior();
    else if (type == CAMERA_FREE_FOLLOW)
        chosen = FreeFollowCameraBehavior();
    else if (type == CAMERA_GAME)
        chosen = CorvaneCameraBehavior();
    if (type == CAMERA_NONE)
        m_pActiveCameraBehavior = nullptr;
    else if (chosen)
    {
        // The player's camera can have been replaced through SetCamera since the behaviour was
        // made, so it is handed over again.
        chosen->SetCamera(CameraCast<CBlendedCamera>(m_pCamera));
        // The old behaviour is detached and turned off before the new one is attached, so two are
        // not left running under the player.
        if (CCameraBehavior* old = ActiveCameraBehavior(); old && old != chosen)
        {
            PlayerDetachBehavior(*this, *old);
            old->TurnOff();
        }
        PlayerAttachBehavior(*this, *chosen);
        // Starting from the camera's present position keeps the behaviour from beginning at the
        // place where it was last used.
        if (m_pCamera)
            chosen->SetPosition(m_pCamera->m_Position);
        chosen->TurnOn();
        m_pActiveCameraBehavior = chosen;
    }
    m_CameraType = type;
}

// Gives the turn-on time of the first attracting behaviour in the level that is on or turning on,
// and 0 when there is none. The game camera behaviour uses it as its own fade time, so both fades
// take equally long.
float CPlayer::GetInfluencersFadeInTime() const
{
    if (!m_pLevel)
        return 0.0f;
    for (CLevel::CDeepIterator it(*m_pLevel); CActor* actor = it.Actor(); ++it)
        if (CCameraPointAttractBehavior* attract = ActorAs<CCameraPointAttractBehavior>(actor))
            if (!(attract->m_PublicSettings & PUBLIC_OFF) || attract->IsTurningOn())
                return attract->m_TurnOnTime;
    return 0.0f;
}

void CPlayer::UpdateCameraBehaviorSettings()
{
    CCorvaneCameraBehavior* behavior = CorvaneCameraBehavior();
    // The debug fly mode is left alone, so a cinema starting or ending does not switch the game
    // behaviour under it.
    if (CurrentModeId() == MODE_DEBUGFLY || !behavior)
        return;
    const bool            cinema = CorvaneGameState() && CorvaneGameState()->m_CinemaRunning;
    const CBlendedCamera* camera = CameraCast<CBlendedCamera>(m_pCamera);
    if (!(behavior->m_PublicSettings & PUBLIC_OFF))
    {
        // During a cinema the game behaviour stays on until the camera's hand-over value is set.
        // The turning-off test keeps the fade from being started again on every frame.
        if (cinema && camera && camera->m_HandOver != 0 && !behavior->IsTurningOff())
        {
            behavior->m_TurnOffTime = GetInfluencersFadeInTime();
            behavior->TurnOff();
        }
    }
    else if (!cinema && !behavior->IsTurningOn())
    {
        behavior->m_TurnOnTime = GetInfluencersFadeInTime();
        behavior->TurnOn();
    }
}

void CPlayer::SetPlayerActive(int active)
{
    m_PlayerActive                   = active;
    CThirdPersonCamera*     camera   = CameraCast<CThirdPersonCamera>(m_pCamera);
    CCorvaneCameraBehavior* behavior = CorvaneCameraBehavior();
    CPlayerHUD*             hud      = HUD();
    if (active)
    {
        // A camera of another kind has no focus to move.
        if (camera)
            camera->SetFocusActor(this, 0);
        if (hud)
            hud->SetPlayer(this);
        if (!behavior)
            return;
        behavior->SetCamera(CameraCast<CBlendedCamera>(m_pCamera));
        // Another player may still name the shared behaviour as its active one. Left so, a later
        // SetCameraType on that player would turn off the behaviour that now serves this one.
        for (CPlayer* other = CObjectInlineGlobalList<CPlayer>::First(m_pLevel); other;
             other          = CObjectInlineGlobalList<CPlayer>::Next(other, m_pLevel))
            if (other != this && other->m_pActiveCameraBehavior.get() == behavior)
                other->m_pActiveCameraBehavior = nullptr;
        PlayerAttachBehavior(*this, *behavior);
        if (m_pCamera)
            behavior->SetPosition(m_pCamera->m_Position);
        behavior->TurnOn();
        m_pActiveCameraBehavior = behavior;
        // Wall hug and shelf cover use the camera's wall mode and hide the targeting icons; every
        // other state has the normal mode with the icons shown.
        const bool atWall       = State() == STATE_WALLHUG || State() == STATE_SHELF_COVER;
        behavior->SetMode(atWall ? int(CCorvaneCameraBehavior::MODE_WALL_HUG)
                                 : int(CCorvaneCameraBehavior::MODE_NORMAL));
        if (hud)
            hud->SetTargetingIconsEnabled(atWall ? 0 : 1);
        return;
    }
    // The behaviour is turned off only if it still hangs under this player. When the other player
    // was made active first, it has already moved there and must keep running.
    if (CCameraBehavior* attached = ActiveCameraBehavior(); attached && attached->Parent() == this)
    {
        PlayerDetachBehavior(*this, *attached);
        attached->TurnOff();
    }
    m_pActiveCameraBehavior = nullptr;
    // Kept so that the forced idle mode below leaves the icons as they were found.
    const int icons         = hud ? hud->m_TargetingIcons : 0;
    int       movementType  = MOVEMENT_STANDING;
    const int mode          = PlayerInactiveIdleMode(*this, movementType);
    SetMode(mode);
    // Comes after SetMode, so the movement type that belongs to the idle mode is the one that
    // remains.
    SetMovementType(movementType);
    if (behavior && behavior->m_pMode)
        behavior->SetMode(behavior->m_pMode->m_CurrentId);
    if (hud)
        hud->SetTargetingIconsEnabled(icons);
}

void CPlayer::SetMovementType(int type)
{
    m_MovementType                   = type;
    const CPlayerProperties& p       = m_Properties;
    vector3                  centre  = vector3(0.0f, 0.71f, -0.04f);
    float                    yOffset = p.Get(CPlayerProperties::CYO);
    if (type == MOVEMENT_RUNNING)
        centre = vector3(-0.019f, 0.495f, -0.5f);
    else if (type == MOVEMENT_DUCKING || type == MOVEMENT_EVADING || type == MOVEMENT_EVADING_FROM_DUCK)
    {
        centre  = vector3(0.007f, -0.0402157f, -0.374524f);
        yOffset = p.Get(CPlayerProperties::CDYO);
    }
    // A player without collision parts keeps to the camera.
    if (m_pCollisionGeometry && !m_pCollisionGeometry->m_Parts.empty())
    {
        m_pCollisionGeometry->m_Parts.front()->m_Info.m_Position = centre;
        // The part has just moved, so a sphere worked out around its old place no longer holds.
        m_pCollisionGeometry->m_SphereIsCurrent                  = 0;
    }
    if (CCorvaneCameraBehavior* behavior = CorvaneCameraBehavior())
        behavior->SetYOffset(yOffset);
}

void CPlayer::Update(float dt)
{
    // An inactive player still animates, runs its handlers and takes reaction damage, but it does
    // not touch the controller, the camera or the microphone. It runs on the level's own dt,
    // without the slow motion correction below.
    if (!m_PlayerActive)
    {
        CBaseAI::Update(dt);
        m_ModeHandler.Update(dt);
        m_StateHandler.Update(dt);
        UpdateArmPositions(dt);
        UpdateReactionDamage(dt);
        return;
    }
    // The player keeps its own pace through slow motion; a factor of 0 or
    // less would stop or reverse it, so it is left alone.
    float pdt = dt;
    // With a dt of 0.005 and a time scale of 0.25, pdt is 0.02.
    if (CorvaneGameState() && CorvaneGameState()->m_SlowMotionTimeLeft > 0.0f &&
        CorvaneGameState()->m_SlowMotionTimeScale > 0.0f)
        pdt = dt / CorvaneGameState()->m_SlowMotionTimeScale;

    if (CGroundStepper* stepper = CGroundStepper::Find(*this))
    {
        const bool low = m_MovementType == MOVEMENT_DUCKING || m_MovementType == MOVEMENT_EVADING ||
                         m_MovementType == MOVEMENT_EVADING_FROM_DUCK;
        // Chosen afresh on each frame, because the movement type can change between frames.
        stepper->SetStep(low ? 0.05f : 0.2f);
    }
    // Must be stored before the base update moves the player, since the velocity below is the
    // distance between the two positions over pdt. A move of 0.1 in 0.02 gives 5; a pdt of 0 gives
    // a zero velocity instead of a division by zero.
    m_lastPosition = m_Position;
    m_updateFlags |= 1u;
    UpdateCameraBehaviorSettings();

    CBaseAI::Update(dt);

    if (pdt > 0.0f)
        m_realVelocity = (m_Position - m_lastPosition) / pdt;
    else
        m_realVelocity = vector3(0.0f, 0.0f, 0.0f);

    // While the game camera behaviour is on, its own update runs the controller.
    CCorvaneCameraBehavior* behavior = CorvaneCameraBehavior();
    if (!behavior || (behavior->m_PublicSettings & PUBLIC_OFF))
        m_PlayerController.Update(pdt);
    // The pitch closes on its target by at most this much per frame: a speed of 2 and a pdt of
    // 0.02 allow 0.04. A negative step would turn the bounds of the clamp round, which std::clamp
    // does not allow, hence the floor of 0.
    const float pitchStep = std::max(m_headPitchSpeed * pdt, 0.0f);
    m_currentHeadPitch += std::clamp(m_desiredHeadPitch - m_currentHeadPitch, -pitchStep, pitchStep);

    m_ModeHandler.Update(pdt);
    m_StateHandler.Update(pdt);
    m_TimedMessages.Update(pdt);

    // A level with several microphones is left alone, as one camera could not place them all.
    if (m_pLevel && m_pLevel->MicrophoneCount() == 1)
        if (CMicrophone* microphone = m_pLevel->Microphone(0))
            SetMicrophoneOrientation(*microphone);

    IsInShadow();
    CheckCurrentWeapon();
    CurrentPlayerMovement();
    UpdateArmPositions(pdt);
    if (m_counterInfo.Update(pdt))
        if (CPlayerHUD* hud = HUD())
            hud->ShowCounterIndicator(0);
    UpdateReactionDamage(pdt);
    // Raises the flag as soon as the timer is in any state but RUNNING; it does not lower it
    // again.
    if (m_bAccuracyDelayActive && m_accuracyTimer.m_State != CAITimer::RUNNING)
        m_bAccuracyDelayElapsed = 1;

    // Runs after the base update and the arms, so the rocket takes this frame's hand rather than
    // the last one's. A rocket that has been put away is turned off and is skipped.
    if (CActor* rocket = m_rocket.get(); rocket && !(rocket->m_PublicSettings & PUBLIC_OFF))
    {
        const matrix4 hand = PlayerRocketHand(*this);
        rocket->SetPosition(hand.GetTranslation());
        rocket->SetRotations(PlayerAnglesFromMatrix(hand));
    }

    // The level glides towards its target at kShadowRate per second instead of jumping, and Render
    // passes it on.
    const float step = kShadowRate * pdt;
    m_shadowLevel += std::clamp(m_shadowTarget - m_shadowLevel, -step, step);
}

void CPlayer::CheckCurrentWeapon()
{
    // Nothing to check when the hands are empty or hold something that is not a CWeapon.
    CWeapon* weapon = ActorAs<CWeapon>(CurrentWeapon());
    if (!weapon)
        return;
    const int type = weapon->Type();
    // A pair the inventory no longer has falls back to the single weapon instead of being dropped.
    if (type == CInventoryManager::WEAPON_DUAL_SW99)
    {
        if (!m_Inventory.HasWeapon(type))
            m_Inventory.SetCurrentWeapon(CInventoryManager::WEAPON_SW99);
    }
    else if (!m_Inventory.HasWeapon(type) && type != CInventoryManager::WEAPON_M79 &&
             type != CInventoryManager::WEAPON_ROCKET_LAUNCHER && type != CInventoryManager::WEAPON_SW99)
    {
        // A weapon the inventory no longer has is thrown forward, slot 0 is selected and the fire
        // lock is set. The three types excluded above stay in hand even when HasWeapon denies
        // them.
        DropWeapon(CAIWeapon::HAND_BOTH, ForwardInWorld() * 2.0f);
        m_PlayerController.SelectWeapon(0);
        m_Inventory.m_bFireLock = 1;
    }
    // The weapon now held (the old one when nothing was chosen) follows the
    // player's hidden and shadow settings.
    if (CWeapon* held = ActorAs<CWeapon>(CurrentWeapon()))
        held->SyncSettingsToOwner();
}

void CPlayer::SetMicrophoneOrientation(CActor& microphone)
{
    const CCamera* camera = m_pCamera;
    if (!camera)
        return;
    microphone.SetPosition(camera->m_Position);
    // The microphone may have no physics yet, and without it there is nowhere to put the camera's
    // velocity. A camera without physics counts as standing still.
    if (!microphone.m_pPhysics)
        microphone.AddPhysics();
    if (microphone.m_pPhysics)
        microphone.m_pPhysics->m_Velocity =
            camera->m_pPhysics ? camera->m_pPhysics->m_Velocity : vector3(0.0f, 0.0f, 0.0f);
    // Half a turn is added to the heading from the camera to its look-at point: a point straight
    // along +z gives 0 from atan2 and a yaw of X_PI. Only yaw is used, so the camera's tilt has no
    // effect on the microphone.
    const float yaw = X_PI + std::atan2(camera->m_LookAtPoint.x - camera->m_Position.x,
                                        camera->m_LookAtPoint.z - camera->m_Position.z);
    microphone.SetRotations(0.0f, yaw, 0.0f);
}

void CPlayer::Render()
{
    // The shadow is global, so it is set just for this player's drawing and put back to 1 at the
    // end; otherwise it would darken whatever is drawn next.
    if (g_Game)
        g_Game->SetGlobalShadow(m_shadowLevel);
    const CPlayerProperties& p     = m_Properties;
    // One positive colour part is enough to use the key light. The result is kept so that
    // switching on before the base render is matched by switching off after it.
    const bool               light = p.m_KeyLightRed > 0.0f || p.m_KeyLightGreen > 0.0f || p.m_KeyLightBlue > 0.0f;
    if (light)
        UpdateLights(1);
    CBaseAI::Render();
    if (light)
        UpdateLights(0);
    // The corridor the step out found, while the game shows its T-junctions.
    if (m_ModeHandler.CorridorInfo().m_Valid && CorvaneGameState() && CorvaneGameState()->m_ShowTJunctions)
        m_ModeHandler.CorridorInfo().DrawDebugInfo(m_pLevel);
    if (g_Game)
        g_Game->SetGlobalShadow(1.0f);
}

void CPlayer::UpdateLights(int on)
{
    CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(m_pLevel);
    CLight*        key   = level ? level->m_pKeyLight : nullptr;
    if (!key)
        return;
    // Switching off comes before the camera test, so the light goes out even when the player has
    // no camera.
    if (!on)
    {
        key->SetActive(0);
        return;
    }
    if (!m_pCamera)
        return;
    const CPlayerProperties& p = m_Properties;
    key->SetColor(fcolor3(p.m_KeyLightRed, p.m_KeyLightGreen, p.m_KeyLightBlue));
    key->SetActive(1);
    // The offsets are in the camera's space, so the light follows the view and not the player's
    // body.
    key->SetPosition(m_pCamera->WorldPosition(vector3(p.m_KeyLightOffsetX, p.m_KeyLightOffsetY, p.m_KeyLightOffsetZ)));
    key->SetStrength(1.0f);
}

int CPlayer::SetMode(int id, int checkPriority)
{
    // The flags of the mode being left must be read before the base class changes the current row.
    // Asking for the mode already running keeps the flags stored earlier.
    if (m_pMode && m_pMode->m_pCurrentRow && m_pMode->m_CurrentId != id)
        m_leftModeFlags = m_pMode->m_pCurrentRow->m_Flags;
    return CBaseAI::SetMode(id, checkPriority);
}

int CPlayer::SetMode(const char* name, int checkPriority)
{
    // There is no id to compare here, so the current row's flags are stored whichever mode is
    // named.
    if (m_pMode && m_pMode->m_pCurrentRow)
        m_leftModeFlags = m_pMode->m_pCurrentRow->m_Flags;
    return CBaseAI::SetMode(name, checkPriority);
}

void CPlayer::HandleModeChange(const char* previousModeName)
{
    // A request to hide the weapon lasts until the next mode change, where the weapon is shown
    // again and the request cleared. The request is cleared even if the hands are empty by then.
    if (m_HideWeaponRequest)
    {
        if (CWeapon* weapon = ActorAs<CWeapon>(CurrentWeapon()))
            weapon->SetOwnerWantsHidden(0);
        m_HideWeaponRequest = 0;
    }
    CBaseAI::HandleModeChange(previousModeName);
}

int CPlayer::PlayAnyModeAnimation()
{
    // A mode that looks after its own animation counts as played. It returns before the matrix is
    // saved, so the one from the last animation stays in place.
    if (HasAnyModeFlags(PMF_OWN_ANIM))
        return 1;
    int played = 0;
    if (StateId() == STATE_SPECIAL_ATTACK)
    {
        if (const CAnimationVariation* v = AnyModeAnimation())
        {
            CMesh::eBlendType blend;
            float             time;
            unsigned int      flags;
            GetTransitionDataBasedOnModeChange(blend, time, flags);
            // The blend time worked out above is replaced: the special attack blends in over its
            // own time, or at once when there was no previous mode.
            time = m_pMode && m_pMode->m_PreviousId ? m_Properties.m_GunFuBlendTime : 0.0f;
            SetAnimation(*v, blend, time, flags);
            played = 1;
        }
    }
    else
        played = CBaseAI::PlayAnyModeAnimation();
    // Fixes where the player stood and faced as the animation started, for HandleRootTranslate to
    // measure against.
    m_savedWorldMatrix = ObjectToWorld();
    return played;
}

void CPlayer::HandleRootTranslate(const vector3& t)
{
    // Both flags must be set; with one alone the base class moves the player.
    if ((m_StateFlags & (STATE_ROOT_TRANSLATES | STATE_ROOT_ROTATES)) != (STATE_ROOT_TRANSLATES | STATE_ROOT_ROTATES))
    {
        CBaseAI::HandleRootTranslate(t);
        return;
    }
    // The animation also turns the player here, so its movement is taken along the axes saved at
    // its start. Using the present axes would bend the path by a turn the animation already
    // contains. A movement of (0, 0, 1) adds exactly row 2 of the saved matrix.
    const matrix4& m = m_savedWorldMatrix;
    m_Movement += m.GetRow(0) * t.x + m.GetRow(1) * t.y + m.GetRow(2) * t.z;
}

int CPlayer::IsInCorridor() const { return m_ModeHandler.CorridorInfo().m_Valid; }

void CPlayer::HandleEndOfAnimation()
{
    // Looked up without drawing a variation, which would use up a random number.
    bool animated = false;
    if (m_pTypeInfo && m_pMode && m_pMode->m_CurrentId)
        for (const CActorTypeInfo::CModeInformation* m : m_pTypeInfo->m_Modes)
            if (m && m->m_ModeId == m_pMode->m_CurrentId && !m->m_Variations.empty())
                animated = true;
    // A mode without a variation has no animation to end, and a held player must not move on to
    // another mode. The base class is told in either case.
    if (animated && !(m_PublicSettings & PUBLIC_HELD))
        m_ModeHandler.HandleEndOfAnimation();
    CBaseAI::HandleEndOfAnimation();
}

void CPlayer::HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response)
{
    if (CurrentModeId() == MODE_FALL && (other.m_TypeFlags & ACTOR_TYPE_LANDABLE))
    {
        const vector3 n      = c.FaceNormal();
        // The normal is not assumed to be of unit length, so it is divided by its length before
        // acos takes the angle from straight up.
        const float   length = n.Length();
        // A normal of no length counts as straight up.
        const float angle = length > 0.0f ? std::acos(std::clamp(n.y / length, -1.0f, 1.0f)) : 0.0f;
        // The limit is 45 degrees in radians. A normal of (0, 0.8, 0.6) leans about 37 degrees and
        // lands the player; (0, 0.6, 0.8) leans about 53 and leaves the fall running.
        if (angle <= 0.7853982f)
            SetMode(int(MODE_LAND));
    }
    CBaseAI::HandleCollisionToActor(other, c, response);
}

void CPlayer::HandleHey(CActor& sender, CActor* other, const char* message, float value)
{
    (void)sender, (void)other, (void)value;
    if (!message)
        return;
    if (x_stricmp(message, "SpawnRocket") == 0)
    {
        // The rocket is made on the first request and then kept; RemoveRocket merely hides it and
        // turns it off, so later requests show the same actor again.
        if (!m_rocket && m_pLevel)
            m_rocket = SpawnRocketProp(*m_pLevel);
        // A rocket type that cannot be made leaves the hand empty.
        CActor* rocket = m_rocket.get();
        if (!rocket)
            return;
        rocket->SetRendered(1);
        rocket->TurnOn();
        // Placed at once so that it does not appear at its old spot; Update gives it the hand's
        // rotation and keeps it there.
        rocket->SetPosition(PlayerRocketHand(*this).GetTranslation());
    }
    else if (x_stricmp(message, "RemoveRocket") == 0)
    {
        if (CActor* rocket = m_rocket.get())
        {
            rocket->SetRendered(0);
            rocket->TurnOff();
        }
    }
}

void CPlayer::HandleEntryIntoRegion(CRegion& region)
{
    if (!region.m_DebugName.empty() && x_stricmp(region.m_DebugName.c_str(), kDuckRegion) == 0 &&
        StateId() != STATE_HOSTAGE)
    {
        // Remembers that this region caused the ducking, so the exit undoes it only in that case.
        // A player who came in as a hostage is not ducked here and is not made to stand on
        // leaving.
        m_bInDuckRegion = 1;
        SetMovementType(MOVEMENT_DUCKING);
    }
    CBaseAI::HandleEntryIntoRegion(region);
}

void CPlayer::HandleExitFromRegion(CRegion& region)
{
    if (!region.m_DebugName.empty() && x_stricmp(region.m_DebugName.c_str(), kDuckRegion) == 0 && m_bInDuckRegion)
    {
        // Cleared together with the ducking, so a second exit without a new entry leaves the
        // movement type alone.
        m_bInDuckRegion = 0;
        SetMovementType(MOVEMENT_STANDING);
    }
    CBaseAI::HandleExitFromRegion(region);
}
