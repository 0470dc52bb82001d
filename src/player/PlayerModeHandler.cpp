// The player's mode selection, the chain of modes at animation ends, the
// animation layers and the modes the handler owns.
#include "player/PlayerModeHandler.h"

#include "actors/ActorTypeInfo.h"
#include "ai/HostageAI.h"
#include "collision/Collision.h"
#include "data/GameServices.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/FPSCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerAnimDB.h"
#include "player/PlayerModeFunctions.h"
#include "player/Weapon.h"
#include "render/DynamicMeshBase.h"
#include "render/Geometry.h"
#include "rules/ActorAs.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// Picks the player's mode each frame from its state, stick direction, movement type and weapon
// grip, and drives the extra animation layers played over the body's animation. Update selects
// unless the current mode is left to end by itself; HandleEndOfAnimation then looks that mode up
// in the chain table for its successor, state, camera corner and shot. Mode id 0 is the shared
// signal for no mode: Update answers it with a fresh selection. Layers are started and cleared by
// SetAnimLayers and blended, ended and removed by UpdateAnimLayer. The last functions are enter,
// advance and exit callbacks of single modes.
const CPlayerModeHandler::CModeChain CPlayerModeHandler::m_modeChains[] = {
#define PLAYER_MODE_CHAIN(ending, next, state, corner, weapon) {ending, next, state, corner, weapon},
#include "player/PlayerModeChains.def"
};
const int CPlayerModeHandler::m_modeChainCount = int(std::size(m_modeChains));

namespace
{
// An id in the hostage's own mode numbering: it is compared with the hostage's current mode, not
// with the player's.
constexpr int kHostageStruggleMode = 36;
constexpr int kDebugFlyMessageTime = 3;

// Null when the actor has no geometry, no mesh or a mesh that is not dynamic, so callers must test
// the result before touching layers.
CDynamicMeshBase* PlayerMesh(const CActor& a)
{
    CMesh* mesh = a.m_pGeometry ? a.m_pGeometry->m_pMesh : nullptr;
    return mesh && mesh->m_Type == CMesh::TYPE_DYNAMIC ? dynamic_cast<CDynamicMeshBase*>(mesh) : nullptr;
}

// Mode callbacks receive a plain CActor, so the engine's type information is checked before the
// static cast. Any other actor gives null, and the callbacks then do nothing.
CPlayer* AsPlayer(CActor& actor)
{
    return CActor::dynamic_cast_type_is_in_hierarchy(&CPlayer::m_dynamic_cast_info, actor.dynamic_cast_info())
               ? static_cast<CPlayer*>(&actor)
               : nullptr;
}

// Both ends are included. The callers test whole grip families by their first and last ids, which
// works only while the ids of a family stay consecutive in the mode enumeration.
bool InRange(int id, int first, int last) { return id >= first && id <= last; }

// Of a family of three rows: rifle, two pistols, else one pistol.
int ThreeRowGrip(int grip) { return grip == 2 ? 2 : grip == 1 ? 1 : 0; }

// The two pistols fire from the hand of a blind-fire row.
void FireFromChain(CPlayer& player, int action)
{
    CWeapon* weapon = ActorAs<CWeapon>(player.CurrentWeapon());
    if (!weapon || !action)
        return;
    // Only the two hand-specific actions set whose turn it is. Any other non-zero action fires
    // with the turn left as it was, and zero has already returned above.
    if (action == CPlayerModeHandler::CHAIN_FIRE_LEFT)
        weapon->m_LeftsTurn = 1;
    else if (action == CPlayerModeHandler::CHAIN_FIRE_RIGHT)
        weapon->m_LeftsTurn = 0;
    weapon->HandleFirePress();
}
} // namespace

void CPlayerModeHandler::SetPlayer(CPlayer* player) { m_player = player; }

// The cast is unchecked; it holds because SetPlayer accepts nothing but a CPlayer. The result can
// be null, and callers test for it.
CPlayer* CPlayerModeHandler::Player() const { return static_cast<CPlayer*>(m_player.get()); }

CPlayerModeHandler::CPlayerModeHandler()
{
    iCallsToRemove = 0;
    m_cornerLookMatrix.Identity();
    m_cornerMatrix.Identity();
}

// ---- Selection ------------------------------------------------------------------

void CPlayerModeHandler::Update(float dt)
{
    CPlayer* player = Player();
    if (!player)
        return;
    const CActorMode* mode    = player->m_pMode;
    // Mode id 0 counts as no mode, just like a missing mode or row. That is how a chain or lookup
    // that yields 0 gets a new mode on a later update.
    const bool        noMode  = !mode || !mode->m_pCurrentRow || mode->m_CurrentId == 0;
    const bool        managed = !mode || mode->m_Managed;
    const bool        free    = !(player->m_PublicSettings & (CActor::PUBLIC_HIDDEN | CActor::PUBLIC_HELD));
    // A mode that plays out, an unmanaged mode and a hidden or held player all block the
    // selection, but having no mode overrides all three, so the player is not left without one.
    if ((!player->HasAnyModeFlags(PMF_PLAYS_OUT) && managed && free) || noMode)
        SelectModeForPlayer();
    UpdateAnimLayers(dt);
}

// Chooses in order of priority: falling first, then nothing for the dead, then the selector of the
// current state. A state without a selector keeps the current mode.
void CPlayerModeHandler::SelectModeForPlayer()
{
    CPlayer* player = Player();
    if (!player)
        return;
    CWeapon*  weapon  = ActorAs<CWeapon>(player->CurrentWeapon());
    const int current = player->CurrentModeId();
    const int type    = player->MovementType();
    // A cinematic holds the player where it is, in the air or not.
    if (player->StateId() != CPlayer::STATE_CINEMATIC && !player->IsTouchingGround() && current != CPlayer::MODE_FALL)
    {
        player->SetMode(int(CPlayer::MODE_FALL));
        return;
    }
    // Tested after the fall, so a player who dies in the air still gets the fall mode, while one
    // dead on the ground keeps the mode it has.
    if (player->IsDead())
        return;
    const int movement = player->CurrentPlayerMovement();
    int       next     = current;
    switch (player->StateId())
    {
    case CPlayer::STATE_WALLHUG:
        next = SelectWallHugMode(*player, weapon, movement, type);
        break;
    case CPlayer::STATE_HOSTAGE:
        next = SelectHostageMode(*player, weapon, movement, type);
        break;
    case CPlayer::STATE_GOTO:
        next = SelectGotoMode(*player, weapon, movement, type);
        break;
    case CPlayer::STATE_NORMAL:
    case CPlayer::STATE_TJUNCTION:
        next = SelectNormalMode(*player, weapon, movement, type);
        break;
    case CPlayer::STATE_CINEMATIC:
        return;
    default:
        break;
    }
    player->SetMode(next);
}

// The tests run from special to ordinary: corridor step back, shelf fire, lying after a backward
// evade, evades, raised arms, then plain movement. An earlier match hides the later ones, so their
// order matters. Movement and type are local copies that the shelf branch may overwrite.
int CPlayerModeHandler::SelectNormalMode(CPlayer& player, CWeapon* weapon, int movement, int type)
{
    const CPlayerAnimDB& db   = player.PlayerAnimDB();
    // Without a weapon the grip is 0, the same as one pistol, so the lookups still get a usable
    // grip.
    const int            grip = weapon ? weapon->Grip() : 0;

    if (m_corridorInfo.m_Valid)
    {
        const float dA      = (m_corridorInfo.m_A - player.m_Position).LengthSquared();
        const float dB      = (m_corridorInfo.m_B - player.m_Position).LengthSquared();
        const bool  nearA   = dA < dB;
        const float d       = std::min(dA, dB);
        // Refreshed on each pass through here with a valid corridor, even when no step back
        // follows, so the matrix is that of the mouth nearest to the player.
        m_cornerMatrix      = nearA ? m_corridorInfo.m_MatrixA : m_corridorInfo.m_MatrixB;
        // In the player's own space the sign of x tells the side the mouth lies on. An x of
        // exactly 0 counts as left for the first test below and matches neither side in the
        // second.
        const vector3 local = player.WorldToObject().TransformPoint(nearA ? m_corridorInfo.m_A : m_corridorInfo.m_B);
        const int     side  = local.x <= 0.0f ? CPlayer::MOVEMENT_LEFT : CPlayer::MOVEMENT_RIGHT;
        const int     back  = type == CPlayer::MOVEMENT_DUCKING ? db.LookUpDuckStepBackMode(movement, grip)
                                                                : db.LookUpStepBackMode(movement, grip);
        // When the mode just left was a step out, pushing toward the mouth steps back from any
        // distance. Otherwise the player must be close to it.
        if ((player.m_leftModeFlags & PMF_STEP_OUT) && movement == side)
            return back;
        // The distance is squared, so the limit is 0.1 units: at 0.08 units d is 0.0064 and
        // passes, at 0.12 it is 0.0144 and fails.
        if (d <= 0.01f && ((movement == CPlayer::MOVEMENT_RIGHT && local.x > 0.0f) ||
                           (movement == CPlayer::MOVEMENT_LEFT && local.x < 0.0f)))
            return back;
    }

    if (player.m_bShelfFire)
    {
        if (movement == CPlayer::MOVEMENT_FORWARD)
            return db.LookUpIdleAimMode(grip);
        if (movement == CPlayer::MOVEMENT_BACKWARD)
            return WallHugModeFunctions::m_bHackShelfFireToDuckEnabled ? db.LookUpShelfFireToDuckMode(grip) : 0;
        // The direction stored in m_shelfEndMovement ends shelf fire only after the stick has been
        // centred. A push still held from before is swallowed by zeroing movement and type, so
        // shelf fire does not end the moment it begins.
        if (movement == m_shelfEndMovement)
        {
            if (m_shelfStickReleased)
            {
                // There is no return after leaving shelf fire: the same push goes on to the tests
                // below and picks an ordinary mode in this call.
                player.m_bShelfFire = 0;
                player.PlayerController().ResetTargetingValues();
                player.PlayerController().SetTargetingSystemType(1);
                if (CCorvaneCameraBehavior* camera = player.CorvaneCameraBehavior())
                    camera->SetMode(int(CCorvaneCameraBehavior::MODE_TRANS_TO_NORMAL));
            }
            else
                movement = type = 0;
        }
        else if (movement == CPlayer::MOVEMENT_NONE)
            m_shelfStickReleased = 1;
        else
        {
            // A push in another direction forgets the stored one and the release that went with
            // it.
            m_shelfEndMovement   = CPlayer::MOVEMENT_NONE;
            m_shelfStickReleased = 0;
        }
    }

    const int current = player.CurrentModeId();
    if (InRange(current, CPlayer::MODE_EVADE_BACKWARD_IDLE_ONE_PISTOL,
                CPlayer::MODE_EVADE_BACKWARD_IDLE_ONE_PISTOL + 2))
    {
        if (movement != CPlayer::MOVEMENT_NONE)
        {
            // Type is reset on the player before getting up, so the next selection sees a standing
            // player and not the evade that put it on its back.
            player.SetMovementType(CPlayer::MOVEMENT_STANDING);
            // The get-up family is indexed by grips 0 to 3, the lying idle below only by 0 to 2. A
            // grip outside the range gives 0 instead of running into the ids of the next family.
            return grip >= 0 && grip <= 3 ? CPlayer::MODE_DAMAGED_GETUP_BACK_ONE_PISTOL + grip : 0;
        }
        return grip >= 0 && grip <= 2 ? CPlayer::MODE_EVADE_BACKWARD_IDLE_ONE_PISTOL + grip : 0;
    }
    if (type == CPlayer::MOVEMENT_EVADING || type == CPlayer::MOVEMENT_EVADING_FROM_DUCK)
        return db.LookUpEvadeMode(movement, grip);
    // Only the four ordinary movement types have aiming rows; anything else gives 0 here and does
    // not fall through to the unarmed switch.
    if (player.ArmsInFiringPosition())
        switch (type)
        {
        case CPlayer::MOVEMENT_WALKING:
            return db.LookUpWalkAimMode(movement, grip);
        case CPlayer::MOVEMENT_RUNNING:
            return db.LookUpRunAimMode(movement, grip);
        case CPlayer::MOVEMENT_STANDING:
            return db.LookUpIdleAimMode(grip);
        case CPlayer::MOVEMENT_DUCKING:
            return db.LookUpDuckAimMode(movement, grip);
        default:
            return 0;
        }
    switch (type)
    {
    case CPlayer::MOVEMENT_WALKING:
        return db.LookUpWalkMode(movement, grip);
    case CPlayer::MOVEMENT_RUNNING:
        return db.LookUpRunMode(movement, grip);
    case CPlayer::MOVEMENT_STANDING:
        return db.LookUpIdleMode(grip);
    case CPlayer::MOVEMENT_DUCKING:
        return db.LookUpDuckMode(movement, grip);
    default:
        return 0;
    }
}

// Works out from the current mode id which corner the player is at, then tests blind fire,
// stepping out, leaving the wall, shelf fire, dives, sliding and idling in that order. When
// nothing fits, the current mode goes on.
int CPlayerModeHandler::SelectWallHugMode(CPlayer& player, CWeapon* weapon, int movement, int type)
{
    const CPlayerAnimDB& db      = player.PlayerAnimDB();
    const int            grip    = weapon ? weapon->Grip() : 0;
    // The wall families have three rows, so a grip of 3 uses row 0, the one-pistol row. Adding row
    // to a family's first id gives the final mode.
    const int            row     = ThreeRowGrip(grip);
    const bool           duck    = type == CPlayer::MOVEMENT_DUCKING;
    const int            current = player.CurrentModeId();
    const bool           atLeft  = InRange(current, CPlayer::MODE_WALL_HUG_CORNER_LOOK_LEFT_ONE_PISTOL,
                                           CPlayer::MODE_WALL_HUG_CORNER_LOOK_LEFT_RIFLE) ||
                        InRange(current, CPlayer::MODE_WALL_HUG_DUCK_CORNER_LOOK_LEFT_ONE_PISTOL,
                                CPlayer::MODE_WALL_HUG_DUCK_CORNER_LOOK_LEFT_RIFLE) ||
                        InRange(current, CPlayer::MODE_WALL_HUG_BLIND_FIRE_LEFT_ONE_PISTOL,
                                CPlayer::MODE_WALL_HUG_BLIND_FIRE_LEFT_RIFLE);
    const bool atRight = InRange(current, CPlayer::MODE_WALL_HUG_CORNER_LOOK_RIGHT_ONE_PISTOL,
                                 CPlayer::MODE_WALL_HUG_CORNER_LOOK_RIGHT_RIFLE) ||
                         InRange(current, CPlayer::MODE_WALL_HUG_DUCK_CORNER_LOOK_RIGHT_ONE_PISTOL,
                                 CPlayer::MODE_WALL_HUG_DUCK_CORNER_LOOK_RIGHT_RIFLE) ||
                         InRange(current, CPlayer::MODE_WALL_HUG_BLIND_FIRE_RIGHT_ONE_PISTOL,
                                 CPlayer::MODE_WALL_HUG_BLIND_FIRE_RIGHT_RIFLE);
    // Left is also the answer when the player is at neither corner, so side means something only
    // together with the corner or blind-fire flags tested below.
    const int side = atRight ? CPlayer::MOVEMENT_RIGHT : CPlayer::MOVEMENT_LEFT;

    // Blind fire lasts while the stick is centred or pushed toward the corner; any other direction
    // goes on to the tests below.
    if (player.HasAnyModeFlags(PMF_BLIND_FIRE) && (movement == side || movement == CPlayer::MOVEMENT_NONE))
        return current;
    if (player.HasAnyModeFlags(PMF_AT_CORNER))
    {
        if (movement != CPlayer::MOVEMENT_NONE)
        {
            // Stepping out takes a centred stick and then a new push. A player who slides right
            // into the right corner still holding right has the flag at 0 and stays in the corner
            // look; letting go sets it to 1, and the next push right steps out.
            if (m_cornerStickReleased && movement == side)
            {
                m_cornerStickReleased = 0;
                return duck ? db.LookUpDuckStepOutMode(movement, grip) : db.LookUpStepOutMode(movement, grip);
            }
        }
        else
            m_cornerStickReleased = 1;
    }
    else
        m_cornerStickReleased = 0;

    if (movement == CPlayer::MOVEMENT_FORWARD)
    {
        // No leave-wall mode is chosen for grip 3, so a forward push is ignored and the player
        // stays on the wall.
        if (grip == 3)
            return current;
        return (duck ? CPlayer::MODE_WALL_HUG_DUCK_LEAVE_WALL_ONE_PISTOL
                     : CPlayer::MODE_WALL_HUG_LEAVE_WALL_ONE_PISTOL) +
               row;
    }
    if (player.HasAnyModeFlags(PMF_SHELF) && movement == CPlayer::MOVEMENT_NONE)
        return db.LookUpShelfFireMode(grip);
    if (movement == CPlayer::MOVEMENT_BACKWARD && player.CanGoToShelfFire())
        return db.LookUpDuckToShelfFireMode(grip);
    // A dive starts only from a corner, and both dives use the two-pistol row whatever the grip.
    // Away from a corner the evade changes nothing.
    if (type == CPlayer::MOVEMENT_EVADING)
        return atRight  ? CPlayer::MODE_WALL_HUG_DIVE_RIGHT_TWO_PISTOLS
               : atLeft ? CPlayer::MODE_WALL_HUG_DIVE_LEFT_TWO_PISTOLS
                        : current;
    // Sliding is refused only toward the corner the player is already at; pushing the other way
    // leaves the corner and slides back along the wall.
    if (movement == CPlayer::MOVEMENT_LEFT && !atLeft)
        return (duck ? CPlayer::MODE_WALL_HUG_DUCK_MOVE_LEFT_ONE_PISTOL : CPlayer::MODE_WALL_HUG_MOVE_LEFT_ONE_PISTOL) +
               row;
    if (movement == CPlayer::MOVEMENT_RIGHT && !atRight)
        return (duck ? CPlayer::MODE_WALL_HUG_DUCK_MOVE_RIGHT_ONE_PISTOL
                     : CPlayer::MODE_WALL_HUG_MOVE_RIGHT_ONE_PISTOL) +
               row;
    if (movement == CPlayer::MOVEMENT_NONE)
    {
        if (atLeft)
            return (duck ? CPlayer::MODE_WALL_HUG_DUCK_CORNER_LOOK_LEFT_ONE_PISTOL
                         : CPlayer::MODE_WALL_HUG_CORNER_LOOK_LEFT_ONE_PISTOL) +
                   row;
        if (atRight)
            return (duck ? CPlayer::MODE_WALL_HUG_DUCK_CORNER_LOOK_RIGHT_ONE_PISTOL
                         : CPlayer::MODE_WALL_HUG_CORNER_LOOK_RIGHT_ONE_PISTOL) +
                   row;
        return (duck ? CPlayer::MODE_WALL_HUG_DUCK_IDLE_ONE_PISTOL : CPlayer::MODE_WALL_HUG_IDLE_ONE_PISTOL) + row;
    }
    // Reached, for example, while the stick is still held toward the corner just arrived at, or
    // pulled back where there is no shelf to fire over.
    return current;
}

// The movement type is ignored: direction, grip, hostage size and raised arms decide. Besides
// choosing the player's mode it passes an action to the hostage on each call, so calling it is not
// free of side effects.
int CPlayerModeHandler::SelectHostageMode(CPlayer& player, CWeapon* weapon, int movement, int)
{
    const CPlayerAnimDB& db   = player.PlayerAnimDB();
    const int            grip = weapon ? weapon->Grip() : 0;
    // Without a hostage of the hostage class the small hostage's rows are
    // played and nothing is told.
    CHostageAI* hostage = ActorAs<CHostageAI>(player.CurrentHostage());
    const bool  big     = hostage && hostage->IsBigHostage();
    int         mode    = 0;
    if (player.ArmsInFiringPosition())
        mode = big ? db.LookUpLargeHostageAimMode(movement, grip) : db.LookUpHostageAimMode(movement, grip);
    else if (movement == CPlayer::MOVEMENT_NONE && hostage && hostage->m_pMode &&
             hostage->m_pMode->m_CurrentId == kHostageStruggleMode)
        mode = big ? CPlayer::MODE_HOSTAGE_LARGE_SQUIRM : CPlayer::MODE_HOSTAGE_SQUIRM;
    else
        mode = big ? db.LookUpLargeHostageMode(movement, grip) : db.LookUpHostageMode(movement, grip);
    // The hostage walks, backs off and strafes with the player.
    if (hostage)
    {
        // The movement number is passed on as the action number, so the forward to right values of
        // both enumerations must stay in step. Anything else, a centred stick included, makes the
        // hostage stand.
        const int action = movement >= CPlayer::MOVEMENT_FORWARD && movement <= CPlayer::MOVEMENT_RIGHT
                               ? movement
                               : int(CHostageAI::ACTION_STAND);
        hostage->DoHostageAction(CHostageAI::eHostageAction(action));
        m_lastHostageAction = action;
    }
    return mode;
}

// Only running, ducking and walking have rows here; there is no aiming, and a standing player gets
// 0.
int CPlayerModeHandler::SelectGotoMode(CPlayer& player, CWeapon* weapon, int movement, int type)
{
    const CPlayerAnimDB& db   = player.PlayerAnimDB();
    const int            grip = weapon ? weapon->Grip() : 0;
    switch (type)
    {
    case CPlayer::MOVEMENT_RUNNING:
        return db.LookUpRunMode(movement, grip);
    case CPlayer::MOVEMENT_DUCKING:
        return db.LookUpDuckMode(movement, grip);
    case CPlayer::MOVEMENT_WALKING:
        return db.LookUpWalkMode(movement, grip);
    default:
        return 0;
    }
}

// ---- End of animation -----------------------------------------------------------

void CPlayerModeHandler::HandleEndOfAnimation()
{
    CPlayer* player = Player();
    if (!player)
        return;
    const int current = player->CurrentModeId();
    // These are the results when no chain row matches: mode 0, which leads to a fresh selection,
    // with the state kept and the camera corner untouched.
    int       next    = 0;
    int       state   = player->StateId();
    int       corner  = 0;
    // The first row for the ending mode wins, so a second row with the same id would never be
    // used.
    for (const CModeChain& c : m_modeChains)
    {
        if (c.m_Ending != current)
            continue;
        next = c.m_Next;
        // A state of 0 in the row means keep the present one, so a row cannot ask for state 0
        // itself.
        if (c.m_State)
            state = c.m_State;
        corner = c.m_Corner;
        // The CHAIN_ values share the field with real mode ids and are turned into one here, so
        // they must never equal a mode id used as a successor.
        if (next == CHAIN_SAME)
            next = current;
        else if (next == CHAIN_MELEE)
        {
            // Presses are a running total for the combo. With two, the first blow leads to the
            // second, but the second then ends in 0, since the third blow needs three.
            const int presses = player->PlayerController().MeleePresses();
            if (current == CPlayer::MODE_MELEE_TWO)
                next = presses >= 3 ? int(CPlayer::MODE_MELEE_THREE) : 0;
            else
                next = presses >= 2 ? int(CPlayer::MODE_MELEE_TWO) : 0;
        }
        else if (next == CHAIN_WALL)
        {
            // The wall is probed again when the animation ends, because the player may have moved
            // during it. If it is no longer in reach, the player goes to the normal state instead
            // of hugging nothing.
            CCollision wall;
            int        shelf = 0;
            if (player->IsNearHuggableWall(wall, shelf))
            {
                next = (shelf ? CPlayer::MODE_WALL_HUG_DUCK_IDLE_ONE_PISTOL : CPlayer::MODE_WALL_HUG_IDLE_ONE_PISTOL) +
                       ThreeRowGrip(player->WeaponGrip());
                state = CPlayer::STATE_WALLHUG;
            }
            else
            {
                next  = 0;
                state = CPlayer::STATE_NORMAL;
            }
        }
        // Comes before the pending weapon change below, so the shot is fired by the weapon that
        // was in hand during the animation.
        FireFromChain(*player, c.m_Weapon);
        break;
    }
    // An evade type left in place would make SelectNormalMode choose the evade again. An evade
    // begun from a duck returns to the duck, the other to standing.
    if (player->MovementType() == CPlayer::MOVEMENT_EVADING)
        player->SetMovementType(CPlayer::MOVEMENT_STANDING);
    else if (player->MovementType() == CPlayer::MOVEMENT_EVADING_FROM_DUCK)
        player->SetMovementType(CPlayer::MOVEMENT_DUCKING);
    if (corner)
        if (CCorvaneCameraBehavior* camera = player->CorvaneCameraBehavior())
            camera->SetCornerLookDirection(corner);
    // Zero means no change is waiting. Clearing it after use makes each request take effect once.
    if (m_pendingWeaponType)
    {
        player->InventoryManager()->SetCurrentWeapon(m_pendingWeaponType);
        m_pendingWeaponType = 0;
    }
    player->SetState(state);
    player->SetMode(next);
}

// ---- Layers -----------------------------------------------------------------------

void CPlayerModeHandler::SetAnimLayers(int m0, int m1, int m2, int syncTime, int allowClear, int force, int replace)
{
    const int modes[3] = {m0, m1, m2};
    for (int i = 0; i < 3; i++)
    {
        CAnimLayerInfo& layer = m_animLayers[i];
        if ((layer.m_Mode == modes[i] && !force) || (modes[i] == 0 && !allowClear))
            continue;
        layer.m_Mode = modes[i];
        SetAnimLayer(layer, syncTime, replace);
    }
}

void CPlayerModeHandler::SetAnimLayer(CAnimLayerInfo& layer, int syncTime, int replace)
{
    if (layer.m_Mode == 0)
    {
        // Only the fade begins here. The mesh layer stays until UpdateAnimLayer has brought its
        // weight to zero, using the blend time stored when the animation started.
        layer.m_FadingOut = 1;
        layer.m_Time      = 0.0f;
        return;
    }
    CPlayer* player = Player();
    if (!player)
        return;
    const CAnimationVariation* v = player->GetModeAnimation(player->ModeInfo(layer.m_Mode));
    if (!v)
    {
        GameServices::LogWarning("Anim not found");
        return;
    }
    CMesh::eBlendType blend     = CMesh::BLEND_NONE;
    float             blendTime = 0.0f;
    unsigned int      flags     = 0;
    player->GetAnimationTransitionInfo(layer.m_Mode, layer.m_Mode, blend, blendTime, flags);
    if (CDynamicMeshBase* mesh = PlayerMesh(*player))
    {
        // The mesh layer is made on first use and kept for later animations of the slot, until a
        // fade removes it.
        if (!layer.m_Layer)
            layer.m_Layer = mesh->AddAnimLayer();
        if (layer.m_Layer)
        {
            CAnimData request;
            request.m_Animation = v->m_AnimationIndex;
            request.m_PlayMode  = Anim::ePlayMode(v->m_PlayMode);
            request.m_Speed     = v->m_Scale;
            request.m_RootFlags = 0;
            request.m_BlendType = blend;
            request.m_BlendTime = blendTime;
            request.m_Flags     = replace ? 0u : 1u;
            mesh->AnimLayer_QueueAnim(layer.m_Layer, request, 1);
            // Copies the body animation's time so that the layer runs in step with it from the
            // start.
            if (syncTime)
                mesh->AnimLayer_SetCurrentAnimationTime(layer.m_Layer, mesh->GetCurrentAnimationTime());
        }
    }
    layer.m_EndHandled = 0;
    // Time restarts with each animation. It drives the blend and also keeps the end test in
    // UpdateAnimLayer from firing before the new animation has been advanced.
    layer.m_Time       = 0.0f;
    layer.m_FadingOut  = 0;
    layer.m_BlendTime  = blendTime;
}

void CPlayerModeHandler::UpdateAnimLayers(float dt)
{
    for (CAnimLayerInfo& layer : m_animLayers)
        UpdateAnimLayer(layer, dt);
}

void CPlayerModeHandler::UpdateAnimLayer(CAnimLayerInfo& layer, float dt)
{
    CPlayer*          player = Player();
    CDynamicMeshBase* mesh   = player ? PlayerMesh(*player) : nullptr;
    if (!layer.m_Layer || !mesh)
        return;
    // An animation can stay at its end for many frames; m_EndHandled lets its end be handled once.
    if (mesh->AnimLayer_GetAnimReachedEnd(layer.m_Layer) && layer.m_Time > 0.0f && !layer.m_EndHandled)
    {
        if (layer.m_Mode)
            HandleEndOfLayeredAnimation(layer.m_Mode);
        layer.m_EndHandled = 1;
    }
    // Added after the end handling, so a fade started there already counts this frame: with a
    // blend time of 0.2 and a dt of 0.02 the weight drops to 0.9 at once.
    layer.m_Time += dt;
    float weight = 1.0f;
    // A blend time of 0 is a cut: full weight at once, gone at the first fading update.
    if (layer.m_FadingOut)
    {
        // Falls in a straight line from 1 to 0: 0.05 seconds into a blend of 0.2 the weight is
        // 0.75, and at 0.2 the layer is removed.
        weight = layer.m_BlendTime > 0.0f ? 1.0f - layer.m_Time / layer.m_BlendTime : 0.0f;
        if (weight <= 0.0f)
        {
            mesh->RemoveAnimLayer(layer.m_Layer);
            ++iCallsToRemove;
            // Resetting the slot also drops the pointer to the removed mesh layer. The return
            // matters, as the weight call below would otherwise use it.
            layer = CAnimLayerInfo{};
            return;
        }
    }
    else if (layer.m_BlendTime > 0.0f)
        weight = std::min(layer.m_Time / layer.m_BlendTime, 1.0f);
    mesh->AnimLayer_SetWeight(layer.m_Layer, weight, 0.0f);
}

// Layers are searched from the third down, so with the same mode in two of them the higher one
// ends. The third and second clear only themselves, but the end of the first clears all three.
void CPlayerModeHandler::HandleEndOfLayeredAnimation(int mode)
{
    CAnimLayerInfo* l = m_animLayers;
    if (mode == l[2].m_Mode)
        SetAnimLayers(l[0].m_Mode, l[1].m_Mode, 0, 0, 1, 0, 1);
    else if (mode == l[1].m_Mode)
        SetAnimLayers(l[0].m_Mode, 0, l[2].m_Mode, 0, 1, 0, 1);
    else if (mode == l[0].m_Mode)
        SetAnimLayers(0, 0, 0, 0, 1, 0, 1);
    else if (mode == l[IDLE_TURN_LAYER].m_Mode)
    {
        l[IDLE_TURN_LAYER].m_Mode = 0;
        SetAnimLayer(l[IDLE_TURN_LAYER], 0, 0);
    }
}

void CPlayerModeHandler::PlayIdleTurnAnimation(int, int)
{
    m_animLayers[IDLE_TURN_LAYER].m_Mode = 0;
    SetAnimLayer(m_animLayers[IDLE_TURN_LAYER], 0, 1);
}

// ---- The handler's own modes ----------------------------------------------------

void CPlayerModeHandler::EnterIdleNoControlMode(CActor& actor)
{
    CPlayer* player = AsPlayer(actor);
    if (!player)
        return;
    player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NO_CONTROL);
    player->Hold(-1.0f);
}

void CPlayerModeHandler::ExitIdleNoControlMode(CActor& actor)
{
    CPlayer* player = AsPlayer(actor);
    if (!player)
        return;
    player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NORMAL);
    player->Release();
}

// Takes control away for as long as the damage mode lasts; ExitDamagedMode must follow to give it
// back.
void CPlayerModeHandler::EnterDamagedMode(CActor& actor)
{
    if (CPlayer* player = AsPlayer(actor))
        player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NO_CONTROL);
}

void CPlayerModeHandler::ExitDamagedMode(CActor& actor)
{
    if (CPlayer* player = AsPlayer(actor))
        player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NORMAL);
}

void CPlayerModeHandler::EnterDeathMode(CActor& actor)
{
    CPlayer* player = AsPlayer(actor);
    if (!player)
        return;
    // The hostage is sent into its thrown mode by name, so a dying player does not leave it in the
    // held one.
    if (CActor* hostage = player->CurrentHostage())
        hostage->SetMode("HostageThrown");
    player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NO_CONTROL);
}

namespace
{
// Hides or shows the player and its weapon.
void ShowPlayerAndGuns(CPlayer& player, int shown)
{
    player.SetRendered(shown);
    if (CActor* weapon = player.CurrentWeapon())
        weapon->SetRendered(shown);
}
} // namespace

void CPlayerModeHandler::EnterDebugFlyMode(CActor& actor)
{
    CPlayer* player = AsPlayer(actor);
    if (!player)
        return;
    player->PlayerController().SetLookSpringEnabled(0);
    CTimedMessageBuffer& messages = player->TimedMessageBuffer();
    // Waiting messages are dropped first so that the mode's label does not compete with them.
    messages.FlushMessages();
    CTimedMessageBuffer::CMessageInfo info;
    info.m_DisplayTime = float(kDebugFlyMessageTime);
    info.m_Text        = "Debug Fly Mode";
    info.m_pLevel      = player->m_pLevel;
    info.m_X           = 0.5f;
    info.m_Y           = 0.5f;
    messages.AddMessage(info);
    player->SetCameraType(CPlayer::CAMERA_FIRST_PERSON);
    if (CFPSCameraBehavior* fps = player->FPSCameraBehavior())
        fps->SetMode(int(CFPSCameraBehavior::MODE_DEBUG));
    ShowPlayerAndGuns(*player, 0);
    // With collision off and the region setting removed, the flying player passes through walls
    // and is not counted in regions. ExitDebugFlyMode must restore both.
    player->SetCollides(false);
    player->RemovePublicSetting(CActor::PUBLIC_IN_REGIONS);
    player->SetState(int(CPlayer::STATE_NORMAL));
}

void CPlayerModeHandler::AdvanceDebugFlyMode(CActor& actor, float dt)
{
    if (CPlayer* player = AsPlayer(actor))
        player->PlayerController().Update(dt);
}

void CPlayerModeHandler::ExitDebugFlyMode(CActor& actor)
{
    CPlayer* player = AsPlayer(actor);
    if (!player)
        return;
    player->PlayerController().SetLookSpringEnabled(0);
    player->SetCameraType(CPlayer::CAMERA_GAME);
    if (CFPSCameraBehavior* fps = player->FPSCameraBehavior())
        fps->SetMode(int(CFPSCameraBehavior::MODE_NORMAL));
    ShowPlayerAndGuns(*player, 1);
    player->m_DirtyFlags |= CActor::DIRTY_ALL;
    radian3 r;
    player->GetRotations(&r);
    // Flying can leave the player tilted; only the pitch is levelled, so it keeps facing the way
    // it flew. This is done before collision is turned back on.
    r.pitch = 0.0f;
    player->SetRotations(r);
    player->SetState(int(CPlayer::STATE_NORMAL));
    player->SetCollides(true);
    player->AddPublicSetting(CActor::PUBLIC_IN_REGIONS);
}
