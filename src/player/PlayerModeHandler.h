// The player's mode handler: every frame it picks the player's animation
// mode from its state, stick movement, movement type and weapon grip
// through the animation database, chains modes when an animation ends and
// drives the fire and idle-turn layers over the base animation. It also
// holds the table of every mode the player can be in.
#pragma once

#include "actors/ActorMode.h"
#include "base/safe_ptr.h"
#include "base/x_math.h"
#include "player/CorridorInfo.h"
#include "player/PlayerModeFlags.h"
#include "player/PlayerModeFunctions.h"

#include <array>

class CActor;
class CPlayer;
class CWeapon;

class CPlayerModeHandler
{
public:
    enum
    {
        MODE_COUNT      = 533,
        LAYER_COUNT     = 4,
        IDLE_TURN_LAYER = 3,
    };
    // What follows a mode whose animation ended (PlayerModeChains.def).
    enum : int
    {
        CHAIN_SAME       = -1, // the mode again
        CHAIN_MELEE      = -2, // the next hit, when enough presses were counted
        CHAIN_WALL       = -3, // the grip's wall-hug idle at a wall in reach
        CHAIN_FIRE       = 1,
        CHAIN_FIRE_LEFT  = 2,
        CHAIN_FIRE_RIGHT = 3,
    };
    struct CModeChain
    {
        int m_Ending;
        int m_Next;
        int m_State;  // 0 keeps the player's
        int m_Corner; // corner-look direction, 0 none
        int m_Weapon; // a CHAIN_FIRE action, 0 none
    };
    static const CModeChain m_modeChains[];
    static const int        m_modeChainCount;

    // Every mode, then a row of zeros.
    static const std::array<CActorModeInfo, MODE_COUNT + 1> m_modeTable;

    // One additive layer over the base animation.
    struct CAnimLayerInfo
    {
        s32 m_Layer      = 0; // the mesh's layer id, 0 none
        s32 m_Mode       = 0;
        f32 m_Time       = 0.0f;
        f32 m_BlendTime  = 0.0f;
        s32 m_EndHandled = 0;
        s32 m_FadingOut  = 0;
    };

    CPlayerModeHandler();
    virtual ~CPlayerModeHandler() {}

    void                 SetPlayer(CPlayer* player);
    CPlayer*             Player() const;
    CCorridorInfo&       CorridorInfo() { return m_corridorInfo; }
    const CCorridorInfo& CorridorInfo() const { return m_corridorInfo; }

    virtual void Update(float dt);
    void         SelectModeForPlayer();
    int          SelectNormalMode(CPlayer& player, CWeapon* weapon, int movement, int type);
    int          SelectWallHugMode(CPlayer& player, CWeapon* weapon, int movement, int type);
    int          SelectHostageMode(CPlayer& player, CWeapon* weapon, int movement, int type);
    int          SelectGotoMode(CPlayer& player, CWeapon* weapon, int movement, int type);
    void         HandleEndOfAnimation();
    void         HandleArrivedAtShelfEndPoint(int movement)
    {
        m_shelfEndMovement   = movement;
        m_shelfStickReleased = 0;
    }

    // Layers 0-2 play fire and reload animations, layer 3 the idle turn.
    void                  SetAnimLayers(int m0, int m1, int m2, int syncTime, int allowClear, int force, int replace);
    void                  SetAnimLayer(CAnimLayerInfo& layer, int syncTime, int replace);
    void                  UpdateAnimLayers(float dt);
    void                  UpdateAnimLayer(CAnimLayerInfo& layer, float dt);
    void                  HandleEndOfLayeredAnimation(int mode);
    void                  PlayIdleTurnAnimation(int play, int right);
    bool                  IsPlayingIdleTurnAnimation() const { return !m_animLayers[IDLE_TURN_LAYER].m_FadingOut; }
    const CAnimLayerInfo& AnimLayer(int i) const { return m_animLayers[i]; }
    CAnimLayerInfo&       AnimLayer(int i) { return m_animLayers[i]; }

    static void EnterIdleNoControlMode(CActor& actor);
    static void ExitIdleNoControlMode(CActor& actor);
    static void EnterDebugFlyMode(CActor& actor);
    static void AdvanceDebugFlyMode(CActor& actor, float dt);
    static void ExitDebugFlyMode(CActor& actor);
    static void EnterDeathMode(CActor& actor);
    static void EnterDamagedMode(CActor& actor);
    static void ExitDamagedMode(CActor& actor);
    static void EnterSpecialAttackMode(CActor& actor);
    static void AdvanceSpecialAttackMode(CActor& actor, float dt);
    static void ExitSpecialAttackMode(CActor& actor);

    bool IsInSpecialAttack() const { return m_inSpecialAttack != 0; }
    void SetSpecialAttackOffsetAngle(float radians) { m_specialAttackOffsetAngle = radians; }
    void SetSpecialAttackArmsCrossed(int crossed) { m_specialAttackArmsCrossed = crossed; }

    // Starts the next pair of picked targets, or ends the attack.
    void SetSpecialAttack();
    void InvalidateCorridorInfo() { m_corridorInfo.m_Valid = 0; }
    // Blind fire round the corner, or over the shelf when shelf is set.
    void SetBlindFireMode(int shelf);
    // Turns the quick shot on the nearest visible enemy: mode becomes its row.
    void       CalcSnapShotTarget(int& mode);
    static int SelectPistolQSMode(signed char region, int mode);
    static int SelectTwoPistolQSMode(signed char region, int mode);
    static int SelectMGPistolQSMode(signed char region, int mode);
    static int SelectTwoMGPistolQSMode(signed char region, int mode);
    static int SelectRifelQSMode(signed char region, int mode);
    static int SelectMGRifelQSMode(signed char region, int mode);

    // Layer removals since construction.
    static inline int iCallsToRemove = 0;

    matrix4                      m_cornerLookMatrix;
    matrix4                      m_cornerMatrix;
    CCorridorInfo                m_corridorInfo;
    safe_ptr<CActor>             m_player;
    CAnimLayerInfo               m_animLayers[LAYER_COUNT];
    s32                          m_pendingWeaponType   = 0;
    s32                          m_cornerStickReleased = 0;
    s32                          m_shelfStickReleased  = 0;
    s32                          m_shelfEndMovement    = 0;
    NormalModeFunctions::CValues m_normalValues;
    s32                          m_lastHostageAction = 0; // the movement last told to the hostage
    // Where the player stood at the corner; the corner-look camera keeps to it.
    vector3          m_CornerPoint{0.0f, 0.0f, 0.0f};
    s32              m_executionDone   = 0; // the execution has acted
    s32              m_inSpecialAttack = 0;
    safe_ptr<CActor> m_specialTarget1;
    safe_ptr<CActor> m_specialTarget2;
    s32              m_lastGunFuMode            = 0;
    f32              m_specialAttackOffsetAngle = 0.0f;
    s32              m_specialAttackArmsCrossed = 0;
};
