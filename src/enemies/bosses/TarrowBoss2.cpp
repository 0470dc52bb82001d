// Tarrow's second stage: the gun-fu position, the dodges, the Molotov
// volleys, the run to the last stage's place and the hand-over to it.
#include "enemies/bosses/TarrowBoss2.h"

#include "actors/ActorMode.h"
#include "base/x_random.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Ties level-file keys to members by byte offset, so each entry's type must match its member's.
// The class is not standard-layout, which is why the offsetof warning is silenced around the
// table. The null name marks the end.
const CProperty        CTarrowBoss2::MemberProperties[] = {
           {"MxT", CProperty::TYPE_INT, int(offsetof(CTarrowBoss2, m_MolotovsPerVolley)), nullptr},
           {"MxD", CProperty::TYPE_FLOAT, int(offsetof(CTarrowBoss2, m_VolleyPause)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Unchecked cast: it holds because the handlers using it are listed only in this class's own state
// table.
CTarrowBoss2& TarrowBoss2Of(CActor& a) { return static_cast<CTarrowBoss2&>(a); }

const ModeTaskFunction TarrowBoss2Tasks[] = {&CBaseAI::TaskPathfind, &CBaseAI::TaskVisionCheck, nullptr};

bool TarrowBoss2OddDraw()
{
    // The high half of the draw moves to the bottom, so the answer is bit 16 of the draw, not its
    // lowest bit: 0x10000 gives r = 1 and true, while 1 gives r = 0x10000 and false.
    const unsigned x = unsigned(x_rand());
    const unsigned r = ((x & 0xFFFu) << 16) | (x >> 16);
    return (r & 1u) != 0;
}
} // namespace

#define TARROW2_MODE(id, name)                                                                                         \
    {                                                                                                                  \
        id, name, nullptr, nullptr, nullptr, 500, 0, nullptr                                                           \
    }
const CActorModeInfo CTarrowBoss2::m_ModeTable[] = {
    TARROW2_MODE(MODE_DODGE_LEFT, "BTDodgeLeft"),
    TARROW2_MODE(MODE_DODGE_RIGHT, "BTDodgeRight"),
    TARROW2_MODE(MODE_MOLOTOV, "Molotov"),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef TARROW2_MODE
const CActorModeHierarchy CTarrowBoss2::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// Both states share one advance handler, which checks the state id itself once the marker is
// reached.
const CActorModeInfo CTarrowBoss2::m_StateTable[] = {
    {STATE_GUN_FU, "GunFuState", &StaticGunFuSetup, &StaticGunFuAdvance, &EmptyExit, 0, 0, TarrowBoss2Tasks},
    {STATE_RUN, "RunState", &StaticRunSetup, &StaticGunFuAdvance, &EmptyExit, 0, 0, TarrowBoss2Tasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CTarrowBoss2::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

void CTarrowBoss2::StaticRunSetup(CActor& a) { TarrowBoss2Of(a).RunSetup(); }
void CTarrowBoss2::StaticGunFuSetup(CActor& a) { TarrowBoss2Of(a).GunFuSetup(); }
void CTarrowBoss2::StaticGunFuAdvance(CActor& a, float dt) { TarrowBoss2Of(a).GunFuAdvance(dt); }

// ---- Life -------------------------------------------------------------------------------------

CTarrowBoss2::CTarrowBoss2() {}

CTarrowBoss2::~CTarrowBoss2() {}

bool CTarrowBoss2::ParseProperty(CTextFileParser& parser)
{
    // The stage's own keys are tried first; CBadguy sees a property only when none of them takes
    // it.
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

CActor* CTarrowBoss2::Player0() const { return m_pLevel ? m_pLevel->Player(0) : nullptr; }

CActor* CTarrowBoss2::FindRouteActor(const char* name)
{
    CActor* actor = m_pLevel ? m_pLevel->FindActor(name) : nullptr;
    // One flag serves both markers, so after the first warning a different missing marker is
    // silent too.
    if (!actor && !m_RouteWarned)
        GameServices::LogWarning("%s: the route actor \"%s\" is not in the level; the boss stays where it is", IdText(),
                                 name);
    if (!actor)
        m_RouteWarned = 1;
    return actor;
}

void CTarrowBoss2::Begin()
{
    CBadguy::Begin();
    SetSightTarget(Player0());
    SetState(STATE_GUN_FU);
    SelectCurrentAttack(3);
}

void CTarrowBoss2::End()
{
    // Keeps a repeated call on an ended boss from spawning another next stage.
    if (m_PrivateFlags & PRIVATE_ENDED)
        return;
    CActor* next = m_pLevel ? m_pLevel->CreateActor(kNextStageType) : nullptr;
    if (next)
    {
        next->SetPosition(m_Position);
        next->SetDebugName("TarrowBoss 3");
        m_pLevel->SpawnActor(next, nullptr);
    }
    else
        GameServices::LogWarning("%s: the next stage \"%s\" could not be made", IdText(), kNextStageType);
    // Runs even when the next stage could not be made. It names CBaseAI directly, so any End work
    // in CBadguy is bypassed.
    CBaseAI::End();
}

// ---- The states ------------------------------------------------------------------------------------

void CTarrowBoss2::GunFuSetup()
{
    // Cleared before the marker lookup, so it takes effect even if the marker is missing and the
    // set-up stops early.
    m_Vulnerable    = 0;
    m_CurrentMarker = FindRouteActor(kGunFuMarker);
    UpdateClosestNode();
    CActor* marker = m_CurrentMarker.get();
    if (!marker)
        return;
    SetDesiredPosition(marker->m_Position);
    // Already close enough, he skips the run and starts throwing at once.
    if ((marker->m_Position - m_Position).Length() > kFarDistance)
    {
        MoveFast();
        SetMode(MODE_RUN);
    }
    else
        SetMode(MODE_MOLOTOV);
}

void CTarrowBoss2::RunSetup()
{
    m_CurrentMarker = FindRouteActor(kRunMarker);
    CActor* marker  = m_CurrentMarker.get();
    if (!marker)
        return;
    SetDesiredPosition(marker->m_Position);
    MoveFast();
    SetMode(MODE_RUN);
}

void CTarrowBoss2::GunFuAdvance(float dt)
{
    if (!m_CurrentMarker.get())
        return;
    const float d = (m_DesiredPosition - m_Position).Length();
    if (d > kFarDistance)
    {
        MoveToDestination(dt);
        return;
    }
    // Between the two distances he is snapped onto the target and the call ends. The next call
    // then measures about zero and falls through to the arrival code below.
    if (d > kNearDistance)
    {
        SetPosition(m_DesiredPosition);
        m_Vulnerable = 0;
        return;
    }
    if (StateId() == STATE_RUN)
    {
        End();
        return;
    }
    HoldPosition();
    if (CActor* player = Player0())
        TurnToFacePosition(player->m_Position, dt);
    // Only the run is replaced by idling, so a throw or dodge under way at the marker is not cut
    // short.
    if (BadguyModeId() == MODE_RUN)
        SetMode(MODE_IDLE);
}

// ---- Volleys, dodges and hits -------------------------------------------------------------------

void CTarrowBoss2::Update(float dt)
{
    if (IsHidden())
        return;
    if (BadguyModeId() == MODE_IDLE)
    {
        // The timer runs only while idling, and a new volley waits until it drops below zero, not
        // merely to it.
        m_IdleTimer -= dt;
        if (m_IdleTimer < 0.0f)
        {
            SetMode(MODE_MOLOTOV);
            m_MolotovCount = 0;
        }
    }
    CBadguy::Update(dt);
}

void CTarrowBoss2::HandleEndOfAnimation()
{
    switch (BadguyModeId())
    {
    case MODE_MOLOTOV:
        // Counts finished throws. With three per volley, ends one and two replay the animation;
        // the third resets the count and starts the pause.
        if (++m_MolotovCount < m_MolotovsPerVolley)
            PlayAnyModeAnimation();
        else
        {
            m_MolotovCount = 0;
            m_IdleTimer    = m_VolleyPause;
            SetMode(MODE_IDLE);
        }
        break;
    case MODE_DODGE_LEFT:
    case MODE_DODGE_RIGHT:
        // A dodge leaves the count alone, so a volley broken off after one of three throws resumes
        // with two to go. From idle the count is normally 0, so a dodge cuts the pause short and
        // leads straight into a volley.
        SetMode(m_MolotovCount < m_MolotovsPerVolley ? int(MODE_MOLOTOV) : int(MODE_IDLE));
        break;
    default:
        break;
    }
    CBadguy::HandleEndOfAnimation();
}

void CTarrowBoss2::HandleBeingShotAt(const CActor&)
{
    CActor* marker = m_CurrentMarker.get();
    if (!marker)
        return;
    // Height is ignored here, unlike in the advance handler. Away from the marker he does not
    // dodge.
    const float dx = marker->m_Position.x - m_Position.x, dz = marker->m_Position.z - m_Position.z;
    if (std::sqrt(dx * dx + dz * dz) > kNearDistance)
    {
        m_Vulnerable = 0;
        return;
    }
    radian3 r;
    marker->GetRotations(&r);
    // He takes the marker's facing before dodging, replacing the turn towards the player, so the
    // sidestep starts from the same orientation each time.
    SetRotations(r);
    SetMode(TarrowBoss2OddDraw() ? MODE_DODGE_RIGHT : MODE_DODGE_LEFT);
}

void CTarrowBoss2::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    // Nothing sets the flag again once the gun-fu set-up clears it: this
    // stage is fought through its volleys and ends by running on.
    if (IsHidden() || !m_Vulnerable || Health() < kDamageFloor * MaxHealth())
        return;
    CBadguy::HandleDamage(info, raiseCauses);
}
