/*
 * Spawns actors on a timer by switching between two modes. Idle counts time and checks the total
 * and alive limits; when they allow a spawn it enters Generate, which makes one attempt through
 * GenerateActor and returns to Idle. PickActorToGenerate chooses the slot and counts it in
 * m_Spawned, while GenerateActor counts successes in m_SpawnedTotal and lists the actors in
 * m_SpawnedActors. Idle reads that list to find free places and to tell when the whole quota is
 * dead. Inactive, entered by TurnOff, does nothing until TurnOn goes back to Idle.
 */
#include "assembly/Generator.h"

#include "ai/AIMarker.h"
#include "ai/BaseEnemyAI.h"
#include "base/CSchizoRotation.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "rules/ActorAs.h"
#include "world/PathFollower.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CGenerator, field)), nullptr                                                \
    }
// The five properties of one slot, the digit pasted onto each tag: SLOT_ROWS(2) gives "Act2",
// "AcP2", "Nam2", "Cha2" and "Qua2" for index 2 of the arrays.
#define SLOT_ROWS(n)                                                                                                   \
    ROW("Act" #n, TYPE_STRING, m_Act[n]), ROW("AcP" #n, TYPE_STRING, m_AcP[n]), ROW("Nam" #n, TYPE_STRING, m_Nam[n]),  \
        ROW("Cha" #n, TYPE_INT, m_Cha[n]), ROW("Qua" #n, TYPE_INT, m_Qua[n])
// The row with a null tag ends the table; GetProperty is given no count, so it must stay last.
const CProperty CGenerator::MemberProperties[] = {
    ROW("OffX", TYPE_FLOAT, m_OffX),
    ROW("OffY", TYPE_FLOAT, m_OffY),
    ROW("OffZ", TYPE_FLOAT, m_OffZ),
    SLOT_ROWS(0),
    SLOT_ROWS(1),
    SLOT_ROWS(2),
    SLOT_ROWS(3),
    SLOT_ROWS(4),
    ROW("Sequ", TYPE_BOOL, m_Sequ),
    ROW("SpIn", TYPE_FLOAT, m_SpIn),
    ROW("SpPI", TYPE_FLOAT, m_SpPI),
    ROW("WInt", TYPE_FLOAT, m_WInt),
    ROW("TotS", TYPE_INT, m_TotS),
    ROW("ToPS", TYPE_INT, m_ToPS),
    ROW("AcSp", TYPE_INT, m_AcSp),
    ROW("AcPS", TYPE_INT, m_AcPS),
    ROW("FPat", TYPE_BOOL, m_FPat),
    ROW("SFPa", TYPE_BOOL, m_SFPa),
    ROW("SReg", TYPE_BOOL, m_SReg),
    ROW("Wave", TYPE_INT, m_Wave),
    {nullptr, 0, 0, nullptr},
};
#undef SLOT_ROWS
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// An unchecked cast: the thunks may be used just for actors that are CGenerators, which holds as
// long as they are reached through this class's own mode table.
CGenerator& Generator(CActor& a) { return static_cast<CGenerator&>(a); }

void GeneratorSetupIdleThunk(CActor& a) { Generator(a).SetupIdleMode(); }
void GeneratorAdvanceIdleThunk(CActor& a, float dt) { Generator(a).AdvanceIdleMode(dt); }
void GeneratorExitIdleThunk(CActor& a) { Generator(a).ExitIdleMode(); }
void GeneratorSetupInactiveThunk(CActor& a) { Generator(a).SetupInactiveMode(); }
void GeneratorAdvanceInactiveThunk(CActor& a, float dt) { Generator(a).AdvanceInactiveMode(dt); }
void GeneratorExitInactiveThunk(CActor& a) { Generator(a).ExitInactiveMode(); }
void GeneratorSetupGenerateThunk(CActor& a) { Generator(a).SetupGenerateMode(); }
void GeneratorAdvanceGenerateThunk(CActor& a, float dt) { Generator(a).AdvanceGenerateMode(dt); }
void GeneratorExitGenerateThunk(CActor& a) { Generator(a).ExitGenerateMode(); }

// A rotation is held either as a quaternion or as angles, and the flag tells which one to read.
radian3 GeneratorAngles(const CActor& actor)
{
    return actor.m_Rotation.m_UsesQuaternion ? CSchizoRotation::BuildAngles(actor.m_Rotation.m_Quaternion)
                                             : actor.m_Rotation.m_Angles;
}
} // namespace

// The table holds plain function pointers, so the thunks forward to the virtual mode methods and a
// derived class can still override those. The row with a null name closes the table.
const CActorModeInfo CGenerator::m_ModeTable[] = {
    {MODE_IDLE, "Idle", &GeneratorSetupIdleThunk, &GeneratorAdvanceIdleThunk, &GeneratorExitIdleThunk, 0, 0, nullptr},
    {MODE_INACTIVE, "Inactive", &GeneratorSetupInactiveThunk, &GeneratorAdvanceInactiveThunk,
     &GeneratorExitInactiveThunk, 0, 0, nullptr},
    {MODE_GENERATE, "Generate", &GeneratorSetupGenerateThunk, &GeneratorAdvanceGenerateThunk,
     &GeneratorExitGenerateThunk, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CGenerator::m_ModeHierarchy{m_ModeTable, nullptr};

CGenerator::CGenerator() { Init(); }

CGenerator::~CGenerator() { m_SpawnedActors.clear(); }

void CGenerator::Init()
{
    m_SReg         = 0;
    m_AllKilled    = 0;
    m_SequenceSlot = 0;
    for (s32& n : m_Spawned)
        n = 0;
}

bool CGenerator::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CActor::ParseProperty(parser);
}

void CGenerator::Render()
{
    // Drawn only with the AI markers' debug drawing.
    if (CAIMarker::m_bShouldRender)
        CActor::Render();
}

// Clears the totals but not the slot counts in m_Spawned; those are zeroed by Init and Reset.
void CGenerator::Setup()
{
    CActor::Setup();
    m_SpawnedTotal = 0;
    m_SpawnedOnce  = 0;
}

void CGenerator::Reset()
{
    CActor::Reset();
    m_SequenceSlot = 0;
    for (s32& n : m_Spawned)
        n = 0;
    m_SpawnedTotal = 0;
    m_SpawnedOnce  = 0;
    m_SpawnedActors.clear();
    // The all-killed cause stays raised: it fires once in the generator's life.
}

void CGenerator::TurnOn()
{
    SetMode(MODE_IDLE);
    CActor::TurnOn();
}

void CGenerator::TurnOff()
{
    CActor::TurnOff();
    SetMode(MODE_INACTIVE);
}

// Goes back to Idle whether or not an actor came out, so a failed attempt is tried again after the
// next wait.
void CGenerator::AdvanceGenerateMode(float)
{
    GenerateActor();
    SetMode(MODE_IDLE);
}

void CGenerator::AdvanceIdleMode(float dt)
{
    m_Timer += dt;
    // The first wait is m_WInt; once GenerateActor has got as far as trying to spawn from a slot,
    // m_SpPI applies.
    const float limit = m_SpawnedOnce ? m_SpPI : m_WInt;
    if (m_Timer >= limit)
    {
        // An m_ToPS of -1 lifts the total limit, while 0 is met from the start and nothing spawns.
        // Zeroing the timer puts the next look one interval later.
        if (m_SpawnedTotal >= m_ToPS && m_ToPS != -1)
            m_Timer = 0.0f;
        else if (m_AcPS == -1)
            SetMode(MODE_GENERATE);
        else
        {
            bool freed = false;
            // Drops at most one dead or vanished actor, because a single spawn follows. With
            // m_AcPS 2 and one of two actors dead, the dead one leaves the list and the new one
            // brings it back to two. The break is needed as well: erasing invalidates the entry
            // reference and shifts the later indices.
            for (size_t i = 0; i < m_SpawnedActors.size(); ++i)
            {
                safe_ptr<CActor>& entry = m_SpawnedActors[i];
                if (entry && entry->IsDead())
                    entry = nullptr;
                if (!entry)
                {
                    m_SpawnedActors.erase(m_SpawnedActors.begin() + (std::ptrdiff_t)i);
                    freed = true;
                    break;
                }
            }
            // The unsigned comparison turns a negative m_AcPS other than -1 into a huge limit; an
            // m_AcPS of 0 with an empty list blocks spawning.
            if (freed || (unsigned)m_SpawnedActors.size() < (unsigned)m_AcPS)
                SetMode(MODE_GENERATE);
            else
                m_Timer = 0.0f;
        }
    }
    // Runs on each Idle advance, not just when the timer expires. Entries erased above were dead
    // or gone, so the remaining list is enough to judge the whole quota.
    if (m_ToPS > 0 && m_SpawnedTotal == m_ToPS && !m_AllKilled)
    {
        for (const safe_ptr<CActor>& entry : m_SpawnedActors)
            if (entry && !entry->IsDead())
                return;
        // Set before the cause is raised, so that anything the cause sets off finds it already
        // marked.
        m_AllKilled = 1;
        HandleCause(CAUSE_ALL_KILLED, this, nullptr);
    }
}

// The chosen slot is counted here, before the spawn, so a spawn that then fails still uses up one
// of its quantity.
int CGenerator::PickActorToGenerate()
{
    bool any = false;
    // A slot whose count has just reached its quantity still passes. Sequence mode depends on
    // that: a lone slot with quantity 2 has to get past here after two spawns so that its count
    // can be zeroed and a new round begun.
    for (int i = 0; i < SLOTS; ++i)
        if (SlotUsed(i) && (m_Qua[i] == -1 || m_Qua[i] >= m_Spawned[i]))
            any = true;
    if (!any)
        return -1;
    if (m_Sequ)
    {
        int i = m_SequenceSlot;
        if (i < 0 || i >= SLOTS)
            i = m_SequenceSlot = 0;
        if (SlotUsed(i) && SlotHasQuantity(i))
        {
            ++m_Spawned[i];
            return i;
        }
        // Leaving a slot zeroes its count, ready for its next turn. With quantities 2 and 1 in
        // slots 0 and 1 the picks run 0, 0, 1, 0, 0, 1. The last step comes back to the starting
        // slot, so a single usable slot repeats.
        m_Spawned[i] = 0;
        for (int step = 1; step <= SLOTS; ++step)
        {
            const int j = (i + step) % SLOTS;
            if (SlotUsed(j) && m_Qua[j] != 0)
            {
                m_SequenceSlot = j;
                ++m_Spawned[j];
                return j;
            }
        }
        return -1;
    }
    // Weights below 0 count as 0.
    int cumulative[SLOTS] = {0, 0, 0, 0, 0};
    // Running sums for a weighted draw: weights 30, 0 and 70 give 30, 30 and 100, so a draw of 0
    // to 29 falls to slot 0 and 30 to 99 to slot 2. If slot 0 is used up, its share passes to the
    // next slot that has quantity left, even one of weight 0.
    int total             = 0;
    for (int i = 0; i < SLOTS; ++i)
        if (SlotUsed(i))
        {
            total += m_Cha[i] > 0 ? m_Cha[i] : 0;
            cumulative[i] = total;
        }
    // Nothing to draw from.
    if (total <= 0)
        return -1;
    int r = x_irand(0, total - 1);
    for (int pass = 0; pass < CHANCE_PASSES; ++pass)
    {
        for (int i = 0; i < SLOTS; ++i)
            if (SlotUsed(i) && r < cumulative[i] && SlotHasQuantity(i))
            {
                ++m_Spawned[i];
                return i;
            }
        // Moves a draw that found no slot on by one, wrapping at the total. With slot 2 above used
        // up, a draw of 81 wraps to 0 on the twentieth pass and takes slot 0, while a draw of 80
        // ends at 99 and returns -1; the generator then waits and draws afresh.
        r = (r + 1) % total;
    }
    return -1;
}

CActor* CGenerator::GenerateActor()
{
    const int slot = PickActorToGenerate();
    if (slot < 0)
        return nullptr;
    const vector3 offset(m_OffX, m_OffY, m_OffZ);
    CActor*       actor = SpawnActor(m_AcP[slot].c_str(), &offset, nullptr);
    if (actor)
    {
        if (!m_Nam[slot].empty())
        {
            actor->SetDebugName(m_Nam[slot].c_str());
            actor->SetRunTimeName(m_Nam[slot].c_str());
        }
        else
            actor->SetDebugName("Generated Enemy");
        // The new actor faces the way the generator does but keeps its own pitch and roll.
        const radian3 own = GeneratorAngles(*actor);
        actor->SetRotations(radian3(own.pitch, GeneratorAngles(*this).yaw, own.roll));
        if (m_SReg)
            actor->AddPublicSetting(PUBLIC_IN_REGIONS);
        if (m_SFPa)
            if (const CPathFollower* follower = CPathFollower::Find(*this))
            {
                actor->SetupPath(follower->Path());
                if (actor->m_TypeFlags & 0x30)
                    if (CBaseEnemyAI* enemy = ActorAs<CBaseEnemyAI>(actor))
                        enemy->SetPathFollowMode("Run");
            }
        ++m_SpawnedTotal;
        // The list serves both the alive limit and the all-killed check, so it is filled when
        // either is in use and does not grow when neither is.
        if (m_AcPS != -1 || m_ToPS > 0)
            m_SpawnedActors.emplace_back(actor);
    }
    // Set even if SpawnActor gave null, but not when no slot could be picked.
    m_SpawnedOnce = 1;
    return actor;
}
