// The mode handler's special attack and quick shot: starting each pair of
// picked targets, the special-attack rows and the quick shot's choice of row.
#include "actors/ActorTypeInfo.h"
#include "ai/BaseEnemyAI.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerModeHandler.h"
#include "player/SpecialAttackMachine.h"
#include "player/Weapon.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "rules/ActorAs.h"

namespace
{
constexpr float kPairOverlap     = 0.25f; // the next pair starts this long before the end
constexpr u32   kPairRootMask    = 128;
constexpr float kPairBlendTime   = 0.25f;
// Compared with squared distances, so an enemy about 31,600 units away or farther is not picked.
constexpr float kNoTargetYet     = 1e9f;
constexpr int   kFirstNoQuickGun = 21;
constexpr int   kLastNoQuickGun  = 24;

// The mode callbacks receive a plain CActor, so the class info is checked before the static_cast;
// another kind of actor gives null and the callback does nothing.
CPlayer* AttackingPlayer(CActor& actor)
{
    return CActor::dynamic_cast_type_is_in_hierarchy(&CPlayer::m_dynamic_cast_info, actor.dynamic_cast_info())
               ? static_cast<CPlayer*>(&actor)
               : nullptr;
}

CMesh* AttackMesh(const CActor& a) { return a.m_pGeometry ? a.m_pGeometry->m_pMesh : nullptr; }

// Pair rows run from 20000 up to and including 20077, the range GetSpecificAttackMode produces.
bool IsPairRow(int id)
{
    return id >= CSpecialAttackMachine::FIRST_PAIR_MODE &&
           id < CSpecialAttackMachine::FIRST_PAIR_MODE + CSpecialAttackMachine::PAIR_MODE_COUNT;
}

void ResetFirstShot(CPlayer& player)
{
    if (CInventoryManager* stock = player.InventoryManager())
        stock->m_bIsFirstShot = 1;
}

// Eight consecutive rows start at base, one for each coarse region: a base of 100 and region 3
// would give 103. A region outside 0-7 keeps the mode passed in.
int QuickShotRow(int base, signed char region, int mode)
{
    return region >= 0 && region < CSpecialAttackMachine::OLD_REGION_COUNT ? base + region : mode;
}

struct CQuickShotFamily
{
    int (*m_Select)(signed char, int);
    int m_Types[5]; // weapon types, 0 after the last
};
} // namespace

// The .def file is expanded twice: here into one selector function per family, and in
// CalcSnapShotTarget into the table that pairs the selector with its weapon types. A family added
// there gets both, but its selector must also be declared in the class.
#define QUICK_SHOT_FAMILY(name, base, ...)                                                                             \
    int CPlayerModeHandler::Select##name##QSMode(signed char region, int mode)                                         \
    {                                                                                                                  \
        return QuickShotRow(base, region, mode);                                                                       \
    }
#include "player/QuickShotFamilies.def"
#undef QUICK_SHOT_FAMILY

void CPlayerModeHandler::SetSpecialAttack()
{
    CPlayer* player = Player();
    if (!player)
        return;
    CSpecialAttackMachine& machine = player->StateHandler().SpecialAttackMachine();
    CActor*                t1      = nullptr;
    CActor*                t2      = nullptr;
    machine.GetNextTargetPair(t1, t2);
    // Has to run before the targets are stored, because a restricted pair rewrites t1 and t2 to
    // one actor.
    const int mode = machine.LookUpModeForTargetPair(*player, t1, t2);
    player->SetCurrentTargets(t1, t2);
    m_specialTarget1 = t1;
    m_specialTarget2 = t2;
    // GetNextTargetPair fills t1 before t2, so a null t1 means that no living target is left and
    // the player goes back to mode 0.
    if (t1)
    {
        player->SetMode(mode);
        SetAnimLayers(0, 0, 0, 0, 1, 0, 1);
        // ExitSpecialAttackMode clears this flag. Setting it after SetMode keeps it up even if the
        // mode change runs that exit.
        m_inSpecialAttack = 1;
    }
    else
        player->SetMode(0);
}

void CPlayerModeHandler::EnterSpecialAttackMode(CActor& actor)
{
    CPlayer* player = AttackingPlayer(actor);
    if (!player || !player->m_pMode || !IsPairRow(player->m_pMode->m_CurrentId))
        return;
    ResetFirstShot(*player);
    CMesh*                     mesh      = AttackMesh(*player);
    const CAnimationVariation* variation = player->GetModeAnimation(player->m_pMode->m_pCurrentRow);
    if (!mesh || !variation)
        return;
    CMesh::eBlendType blend     = CMesh::BLEND_NONE;
    float             blendTime = 0.0f;
    unsigned int      flags     = 0;
    // Of the three results only flags goes into the request; the blend type and the quarter-second
    // blend time are fixed for pair rows.
    player->GetAnimationTransitionInfo(player->m_pMode->m_PreviousId, player->m_pMode->m_CurrentId, blend, blendTime,
                                       flags);
    CAnimData request;
    request.m_Animation = variation->m_AnimationIndex;
    request.m_PlayMode  = Anim::ePlayMode(0);
    request.m_RootFlags = kPairRootMask;
    request.m_Speed     = variation->m_Scale;
    request.m_BlendType = CMesh::eBlendType(1);
    request.m_BlendTime = kPairBlendTime;
    request.m_Flags     = flags;
    mesh->SetAnimation(request);
}

// Chains the attacks by animation time, not by the time step: when the current row is nearly over
// it asks SetSpecialAttack for the next pair, which returns to mode 0 once the targets run out.
void CPlayerModeHandler::AdvanceSpecialAttackMode(CActor& actor, float)
{
    CPlayer* player = AttackingPlayer(actor);
    if (!player)
        return;
    CPlayerModeHandler& handler = player->ModeHandler();
    const CMesh*        mesh    = AttackMesh(*player);
    // A player without a figure (a headless run) holds the row: nothing
    // tells when it would end.
    if (!mesh)
        return;
    const float remaining = mesh->GetCurrentAnimationDuration() - mesh->GetCurrentAnimationTime();
    // A pair row lasting 2 seconds hands over at 1.75, leaving the 0.25 second blend of the next
    // pair something to blend from. Other rows play to their end.
    const float window    = IsPairRow(player->CurrentModeId()) ? kPairOverlap : 0.0f;
    if (remaining > window)
        return;
    // Cleared first because SetSpecialAttack raises it again only when it finds a target.
    handler.m_inSpecialAttack = 0;
    handler.SetSpecialAttack();
    ResetFirstShot(*player);
    const int now = player->CurrentModeId();
    // The camera hears of an ended animation only when the mode number changed, so two pairs in a
    // row with the same number count as one.
    if (now != handler.m_lastGunFuMode)
    {
        if (CCorvaneCameraBehavior* camera = player->CorvaneCameraBehavior())
            camera->RegisterEndofGFAnim();
        handler.m_lastGunFuMode = now;
    }
}

void CPlayerModeHandler::ExitSpecialAttackMode(CActor& actor)
{
    CPlayer* player = AttackingPlayer(actor);
    if (!player)
        return;
    player->ModeHandler().m_specialAttackOffsetAngle = 0.0f;
    player->ModeHandler().m_inSpecialAttack          = 0;
}

// Picks the nearest living enemy on the player's level that the player can see, then swaps mode
// for the quick-shot row facing it. Without a target the caller's mode stays as it was.
void CPlayerModeHandler::CalcSnapShotTarget(int& mode)
{
    CPlayer* player = Player();
    if (!player)
        return;
    CActor* target  = nullptr;
    float   best    = kNoTargetYet;
    using EnemyList = CInlineGlobalLister<CBaseEnemyAI>;
    for (CBaseEnemyAI* e = EnemyList::Front(); e; e = e->EnemyList::NextListed())
    {
        if (e->IsDead() || e->m_pLevel != player->m_pLevel)
            continue;
        const float d2 = (e->m_Position - player->m_Position).LengthSquared();
        // The cheap distance test comes before the sight test, so CanSeeActor runs just for
        // enemies that would beat the current choice. At equal distance the earlier one stays.
        if (d2 >= best)
            continue;
        const int chest = e->m_pTypeInfo ? e->m_pTypeInfo->FindHotPointIndex("AimChest") : -1;
        int       done  = 0;
        if (!player->CanSeeActor(*e, chest, &done))
            continue;
        target = e;
        best   = d2;
    }
    m_specialTarget1 = target;
    m_specialTarget2 = nullptr;
    // Also run with a null target, which clears the targets left from an earlier shot.
    player->SetCurrentTargets(target, nullptr);
    if (!target)
        return;
    const signed char region =
        player->StateHandler().SpecialAttackMachine().AngleToOldRegion(x_ModAngle(player->YawTo(*target)));
    const CWeapon* weapon = ActorAs<CWeapon>(player->CurrentWeapon());
    const int      type   = weapon ? weapon->Type() : 0;
    // Weapon types 21 to 24 keep the caller's mode and drop the attack flag, but the target found
    // above stays set.
    if (type >= kFirstNoQuickGun && type <= kLastNoQuickGun)
    {
        m_inSpecialAttack = 0;
        return;
    }
    static const CQuickShotFamily families[] = {
#define QUICK_SHOT_FAMILY(name, base, ...) {&CPlayerModeHandler::Select##name##QSMode, {__VA_ARGS__}},
#include "player/QuickShotFamilies.def"
#undef QUICK_SHOT_FAMILY
    };
    for (const CQuickShotFamily& f : families)
        for (int t : f.m_Types)
            if (t == type)
                mode = f.m_Select(region, mode);
    m_inSpecialAttack = 1;
}
