// The guard's cover reloads, its laser hot point and its choice of state.
#include "enemies/factions/KessaGuard.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "data/TextFileParser.h"
#include "enemies/factions/KessaCombat.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// A "NoAc" property is stored straight into the member at the given byte offset. The class has
// virtual functions and so is not standard layout, which is why the offsetof warning is silenced
// around the table. The row with a null key ends the table, so new rows go above it.
const CProperty        CKessaGuard::MemberProperties[] = {
           {"NoAc", CProperty::TYPE_BOOL, int(offsetof(CKessaGuard, m_NoAccessories)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

// Both reload rows share the handlers of CBadguy, the priority 700 and the cover flag; only id and
// name differ, so a change here reaches both.
#define GUARD_RELOAD_ROW(id, name)                                                                                     \
    {                                                                                                                  \
        id, name, &CBadguy::ReloadSetup, &CBadguy::ReloadAdvance, &CBadguy::ReloadExit, 700, MODE_FLAG_COVER, nullptr  \
    }
// Sibling classes use 112 and 113 for other modes (in CLawCrew 112 is the aimed shot), so an id
// has meaning only together with its own class.
const CActorModeInfo CKessaGuard::m_ModeTable[] = {
    GUARD_RELOAD_ROW(MODE_COVER_WALL_RELOAD, "CoverWallReload"),
    GUARD_RELOAD_ROW(MODE_COVER_DUCK_RELOAD, "CoverDuckReload"),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef GUARD_RELOAD_ROW
// The link to the parent's hierarchy keeps the common modes, such as MODE_REACTION_STRONG,
// available beside the two rows above.
const CActorModeHierarchy CKessaGuard::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// Only the end row: the guard adds no states, and those it uses, such as STATE_TAKE_COVER, come
// through the parent link below.
const CActorModeInfo CKessaGuard::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CKessaGuard::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

CKessaGuard::CKessaGuard() { Init(); }

CKessaGuard::~CKessaGuard() {}

// Runs in the constructor body, after the initialisers in the class, and so has the last word: a
// default changed in the header must be changed here as well.
void CKessaGuard::Init()
{
    m_LaserGlow     = nullptr;
    m_LaserHotPoint = -1;
    m_NoAccessories = 0;
    m_ShowLaser     = 1;
    SelectCurrentAttack(1);
}

bool CKessaGuard::ParseProperty(CTextFileParser& parser)
{
    // The short circuit gives the guard's own keys precedence; CBadguy is asked only about a key
    // that this table did not take.
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CKessaGuard::Update(float dt) { CBadguy::Update(dt); }

void CKessaGuard::Setup()
{
    m_HeadTracking = 1;
    CBadguy::Setup();
}

void CKessaGuard::Begin()
{
    KessaCombat::DressHead(*this, m_NoAccessories);
    CBadguy::Begin();
    const CActorTypeInfo* type = ActorTypeInfo();
    // An actor without a type keeps -1, the value for no hot point. The index is narrowed to s8,
    // so it must stay below 128.
    m_LaserHotPoint            = s8(type ? type->FindHotPointIndex("LaserPoint") : -1);
}

void CKessaGuard::Reset() { CBadguy::Reset(); }

void CKessaGuard::HandleBeingShotAt(const CActor& shooter) { CBadguy::HandleBeingShotAt(shooter); }

void CKessaGuard::DoInfrequentUpdate(float dt) { CBadguy::DoInfrequentUpdate(dt); }

void CKessaGuard::Shoot() { CBadguy::Shoot(); }

void CKessaGuard::SpawnBullet(int hotPoint, CAIWeapon::eWeaponHand hand) { CBadguy::SpawnBullet(hotPoint, hand); }

vector3 CKessaGuard::UpdateAutofireAimPosition(float dt) { return CBadguy::UpdateAutofireAimPosition(dt); }

bool CKessaGuard::ShouldShoot() { return CBadguy::ShouldShoot(); }

int CKessaGuard::SelectTask()
{
    // The helper acts on the guard through the reference; the result is 1 whatever it chose.
    KessaCombat::SelectTask(*this);
    return 1;
}

void CKessaGuard::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_TAKE_COVER, 1); }

int CKessaGuard::GetReloadMode() const
{
    // The wall mode is passed for both sides, as there is one wall reload; CLawCrew passes a left
    // and a right one here.
    return CoverReloadMode(MODE_COVER_DUCK_RELOAD, MODE_COVER_WALL_RELOAD, MODE_COVER_WALL_RELOAD);
}

void CKessaGuard::HandleEndOfAnimation()
{
    // The two reload ids belong to this class, so their endings are settled here; a mode added to
    // the table needs its own case or it falls through to CBadguy.
    switch (BadguyModeId())
    {
    case MODE_REACTION_STRONG:
        FinishToIdle();
        return;
    case MODE_COVER_WALL_RELOAD:
    case MODE_COVER_DUCK_RELOAD:
        FinishReloadToIdle();
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
