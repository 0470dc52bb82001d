// The suburban shooter's fire and pause cycle.
#include "enemies/factions/VexilSuburban.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIWeapon.h"
#include "data/TextFileParser.h"
#include "render/DynamicMeshBase.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "rules/CorvaneLevel.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Both times are in seconds and feed the two countdowns in Update. The null row ends the table.
const CProperty        CVexilSuburban::MemberProperties[] = {
           {"RTme", CProperty::TYPE_FLOAT, int(offsetof(CVexilSuburban, m_ReloadTime)), nullptr},
           {"FTme", CProperty::TYPE_FLOAT, int(offsetof(CVexilSuburban, m_FireTime)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The modes only name what the update does; they carry no behaviour.
void NoSetup(CActor&) {}
void NoAdvance(CActor&, float) {}
void NoExit(CActor&) {}

CDynamicMeshBase* ShooterMesh(const CActor& a)
{
    // Null when there is no geometry, no mesh or a mesh that is not dynamic, so callers must test
    // the result.
    CMesh* mesh = a.m_pGeometry ? a.m_pGeometry->m_pMesh : nullptr;
    return mesh && mesh->m_Type == CMesh::TYPE_DYNAMIC ? dynamic_cast<CDynamicMeshBase*>(mesh) : nullptr;
}
} // namespace

const CActorModeInfo CVexilSuburban::m_ModeTable[] = {
    {MODE_FIRE, "Fire", &NoSetup, &NoAdvance, &NoExit, 500, 0, nullptr},
    {MODE_IDLE_GUN, "Idle", &NoSetup, &NoAdvance, &NoExit, 500, 0, nullptr},
    {MODE_DAMAGE, "Damage", &NoSetup, &NoAdvance, &NoExit, 500, 0, nullptr},
    {MODE_RELOAD_LOOP, "ReloadLoop", &NoSetup, &NoAdvance, &NoExit, 500, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CVexilSuburban::m_ModeHierarchy{m_ModeTable, &CAttackingEnemyAI::m_ModeHierarchy};

// Only the end row: the shooter adds no states and relies on the parent's hierarchy.
const CActorModeInfo CVexilSuburban::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CVexilSuburban::m_StateHierarchy{m_StateTable, &CAttackingEnemyAI::m_StateHierarchy};

CVexilSuburban::~CVexilSuburban()
{
    // A layer of 0 means none was added, so an actor that never reached Begin leaves the mesh
    // alone.
    if (CDynamicMeshBase* mesh = m_AnimLayer ? ShooterMesh(*this) : nullptr)
        mesh->RemoveAnimLayer(m_AnimLayer);
}

bool CVexilSuburban::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CAttackingEnemyAI::ParseProperty(parser);
}

// A path is a plain actor's, not a patrol.
void CVexilSuburban::SetupPath(const CPath* path) { CActor::SetupPath(path); }

void CVexilSuburban::Begin()
{
    // Without a level or a first player, no sight target is set here.
    if (CActor* player = m_pLevel ? m_pLevel->Player(0) : nullptr)
        SetSightTarget(player);
    if (CDynamicMeshBase* mesh = ShooterMesh(*this))
    {
        m_AnimLayer = mesh->AddAnimLayer();
        CAnimData request;
        request.m_Animation = m_LayerAnimation;
        request.m_Speed     = 1.0f;
        mesh->AnimLayer_QueueAnim(m_AnimLayer, request, 1);
    }
    // The first burst gets the full fire time, which runs down only in MODE_FIRE.
    m_FireTimer   = m_FireTime;
    m_ReloadTimer = 0.0f;
    CAttackingEnemyAI::Begin();
}

void CVexilSuburban::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    if (!IsHidden())
        CTargettingEnemyAI::HandleDamage(info, raiseCauses);
}

void CVexilSuburban::Update(float dt)
{
    // Hiding freezes the cycle: neither timer moves and the base update is skipped, so it resumes
    // where it stopped.
    if (IsHidden())
        return;
    CAIWeapon* weapon = CurrentWeapon();
    if (weapon)
        weapon->m_LimitYaw = 0;
    // A missing mode counts as 0 and, like MODE_DAMAGE, leaves the timers and the automatic fire
    // as they are.
    switch (m_pMode ? m_pMode->m_CurrentId : 0)
    {
    case MODE_FIRE:
        if (weapon)
            weapon->m_AutoFire = 1;
        m_FireTimer -= dt;
        // The overshoot is dropped, not carried over. With a fire time of 2 s and steps of 0.3 s,
        // the seventh update reaches -0.1 and the pause still starts at its full length. A time of
        // 0 lasts one update. The weapon stops on the next update, in the reload case.
        if (m_FireTimer <= 0.0f)
        {
            m_ReloadTimer = m_ReloadTime;
            SetMode(MODE_RELOAD_LOOP, 0);
        }
        break;
    case MODE_RELOAD_LOOP:
        if (weapon)
            weapon->EndAutoFire();
        m_ReloadTimer -= dt;
        if (m_ReloadTimer <= 0.0f)
        {
            SetMode(MODE_FIRE);
            m_FireTimer = m_FireTime;
        }
        break;
    case MODE_IDLE_GUN:
        if (weapon)
            weapon->EndAutoFire();
        break;
    default:
        break;
    }
    // Runs last, so the base update sees the mode and the automatic fire flag chosen above.
    CAttackingEnemyAI::Update(dt);
}
