// The compound as `./run.sh --game Compound.txt --input
// sample/Input/CompoundWalk.txt` runs it: the player walks into the regions
// that wake the Halvek crew, the four Vexil militia and the Pinder crew, and
// the run (fixed steps, the generator seeded) watches them after every shown
// frame.
#include "ai/AIAccessory.h"
#include "ai/AIMarker.h"
#include "base/x_random.h"
#include "enemies/factions/HalvekCrew.h"
#include "enemies/factions/PinderCrew.h"
#include "enemies/factions/VexilMilitia.h"
#include "game/Game.h"
#include "player/Player.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr int kWalkMilitia = 4;
constexpr int kWalkFrames  = 1500;

const char* const kWalkMilitiaNames[kWalkMilitia] = {"MilitiaWest", "MilitiaMidWest", "MilitiaMidEast", "MilitiaEast"};

struct WalkMilitia
{
    bool    hidden   = true;
    int     state    = 0;
    int     melee    = -1; // its melee position about the player, -1 none
    int     phase    = 0;
    vector3 position = {0.0f, 0.0f, 0.0f};
    // Its three accessory slots: worn (an accessory actor there), shown, how
    // far from its head hot point, and its type file.
    bool        worn[3]  = {false, false, false};
    bool        shown[3] = {false, false, false};
    float       off[3]   = {0.0f, 0.0f, 0.0f};
    std::string type[3];
};

struct WalkFrame
{
    vector3 player{0.0f, 0.0f, 0.0f};
    // The Halvek crew: hidden, its state and mode, its cover marker's name.
    bool        halvekHidden = true;
    int         halvekState = 0, halvekMode = 0;
    std::string halvekCover;
    // The Pinder crew, and how far it is from the marker it strafes to.
    bool        pinderHidden = true;
    int         pinderState = 0, pinderMode = 0;
    std::string pinderCover;
    vector3     pinderPosition{0.0f, 0.0f, 0.0f};
    WalkMilitia militia[kWalkMilitia];
};

std::vector<WalkFrame> s_WalkFrames;

int WalkModeOf(const CActor* a) { return a && a->m_pMode ? a->m_pMode->m_CurrentId : 0; }

std::string WalkCoverName(const CCoverUsingEnemyAI& ai)
{
    const CAIMarker* marker = ai.CoverObject();
    return marker ? marker->m_RunTimeName.c_str() : "";
}

// The militia's "HeadAccessory" hot point: no bone, 0.72 up.
constexpr float kWalkHeadHeight = 0.72f;

void WatchCompoundWalk(int frame)
{
    WalkFrame*     record = SampleFrameRecord(s_WalkFrames, frame, 103); // the same draws in every run
    CCorvaneLevel* level  = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (!record || !level)
        return;
    WalkFrame& f = *record;
    if (const CPlayer* player = level->FirstPlayer())
        f.player = player->m_Position;
    if (const CHalvekCrew* crew = dynamic_cast<const CHalvekCrew*>(level->FindActor("HalvekCrew")))
    {
        f.halvekHidden = crew->IsHidden();
        f.halvekState  = crew->StateId();
        f.halvekMode   = WalkModeOf(crew);
        f.halvekCover  = WalkCoverName(*crew);
    }
    if (const CPinderCrew* crew = dynamic_cast<const CPinderCrew*>(level->FindActor("PinderCrew")))
    {
        f.pinderHidden   = crew->IsHidden();
        f.pinderState    = crew->StateId();
        f.pinderMode     = WalkModeOf(crew);
        f.pinderCover    = WalkCoverName(*crew);
        f.pinderPosition = crew->m_Position;
    }
    for (int i = 0; i < kWalkMilitia; ++i)
    {
        const CVexilMilitia* m = dynamic_cast<const CVexilMilitia*>(level->FindActor(kWalkMilitiaNames[i]));
        if (!m)
            continue;
        WalkMilitia& w = f.militia[i];
        w.hidden       = m->IsHidden();
        w.state        = m->StateId();
        w.melee        = m->m_MeleePosition;
        w.phase        = m->m_SurroundPhase;
        w.position     = m->m_Position;
        for (int k = 0; k < 3; ++k)
            if (const CAIAccessory* a = m->m_Accessories[k].m_pAccessory)
            {
                w.worn[k]  = true;
                w.shown[k] = !a->IsHidden();
                w.off[k]   = (a->m_Position - (m->m_Position + vector3(0.0f, kWalkHeadHeight, 0.0f))).Length();
                w.type[k]  = a->m_pTypeInfo ? a->m_pTypeInfo->Name() : "";
            }
    }
    // CORVANE_TRACE=1 prints the watch every ten frames, for tuning the level.
    if (std::getenv("CORVANE_TRACE") && frame % 10 == 0)
    {
        std::printf("%4d player (%.2f %.2f) halvek %d %d/%d %s pinder %d %d/%d %s (%.2f %.2f)", frame, f.player.x,
                    f.player.z, f.halvekHidden, f.halvekState, f.halvekMode, f.halvekCover.c_str(), f.pinderHidden,
                    f.pinderState, f.pinderMode, f.pinderCover.c_str(), f.pinderPosition.x, f.pinderPosition.z);
        for (const WalkMilitia& w : f.militia)
            std::printf(" | %d s%d m%d p%d (%.1f %.1f) %d%d%d", w.hidden, w.state, w.melee, w.phase, w.position.x,
                        w.position.z, w.worn[0], w.worn[1], w.worn[2]);
        std::printf("\n");
    }
}

float WalkFlat(const vector3& a, const vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The first frame from which the actor is awake.
template <typename Hidden> int WalkWakeFrame(Hidden hidden)
{
    for (size_t i = 0; i < s_WalkFrames.size(); ++i)
        if (!hidden(s_WalkFrames[i]))
            return int(i);
    return -1;
}
} // namespace

class CompoundWalkRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_WalkFrames.clear();
        s_Dir   = new TempDir;
        s_Error = RunSampleGame(*s_Dir, "Compound.txt", kWalkFrames, "CompoundWalk.txt", &WatchCompoundWalk);
    }
    static void TearDownTestSuite()
    {
        delete s_Dir;
        s_Dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(s_Error, "");
        ASSERT_GE(s_WalkFrames.size(), size_t(kWalkFrames - 10));
    }

    static TempDir*    s_Dir;
    static std::string s_Error;
};
TempDir*    CompoundWalkRun::s_Dir = nullptr;
std::string CompoundWalkRun::s_Error;

// The new enemies sleep hidden where they stand until the player walks into
// the waking regions, all on the same frame; the compound's own run never
// goes there.
TEST_F(CompoundWalkRun, TheyWakeWhenThePlayerComes)
{
    const int halvek = WalkWakeFrame([](const WalkFrame& f) { return f.halvekHidden; });
    const int pinder = WalkWakeFrame([](const WalkFrame& f) { return f.pinderHidden; });
    ASSERT_GT(halvek, 60) << "the walk starts at frame 60";
    EXPECT_LT(halvek, 180);
    EXPECT_EQ(pinder, halvek);
    for (int i = 0; i < kWalkMilitia; ++i)
        EXPECT_EQ(WalkWakeFrame([i](const WalkFrame& f) { return f.militia[i].hidden; }), halvek) << i;
    const WalkFrame& asleep = s_WalkFrames[size_t(halvek - 1)];
    EXPECT_GT(asleep.player.x, 2.9f) << "woken at the regions' west side";
    EXPECT_LT(WalkFlat(asleep.pinderPosition, s_WalkFrames[1].pinderPosition), 1e-3f) << "no move while asleep";
}

// The Halvek crew ducks at its marker and, coming up, leans out instead
// ("AimOutUp" into the aimed-attack state, keeping its marker), raises its
// gun, aims, fires its aimed shot no sooner than 3 s into the state, and
// leans back in to its duck.
TEST_F(CompoundWalkRun, TheHalvekCrewLeansOutToAim)
{
    const std::vector<WalkFrame>& f       = s_WalkFrames;
    const std::vector<int>        wanted  = {CHalvekCrew::MODE_AIM_OUT_UP,  CHalvekCrew::MODE_PRE_AIM,
                                             CHalvekCrew::MODE_AIM,         CHalvekCrew::MODE_AIMED_ATTACK,
                                             CHalvekCrew::MODE_AIM_IN_DOWN, CCoverUsingEnemyAI::MODE_COVER_DUCK_IDLE};
    size_t                        next    = 0;
    int                           inState = -1, shot = -1, rounds = 0;
    for (size_t i = 1; i < f.size(); ++i)
    {
        if (f[i].halvekMode == f[i - 1].halvekMode)
            continue;
        if (f[i].halvekMode == wanted[next])
        {
            if (next == 0)
            {
                EXPECT_EQ(f[i].halvekState, CHalvekCrew::STATE_AIMED_ATTACK) << "frame " << i;
                inState = int(i);
            }
            if (wanted[next] == CHalvekCrew::MODE_AIMED_ATTACK)
                shot = int(i);
            if (next < 4)
            {
                EXPECT_EQ(f[i].halvekCover, "HalvekCover") << "frame " << i << ": the marker is kept";
            }
            if (++next == wanted.size())
            {
                EXPECT_GE(shot - inState, 3 * 60) << "the shot comes after 3 s in the state";
                ++rounds;
                next = 0;
            }
        }
    }
    EXPECT_GE(rounds, 2) << "leaning out again from the same duck";
}

// The four militia surround the player: three hold melee positions at its
// side (never four), the fourth holds off at a distance.
TEST_F(CompoundWalkRun, TheMilitiaCrowdThePlayer)
{
    int crowded = 0;
    for (size_t i = 0; i < s_WalkFrames.size(); ++i)
    {
        const WalkFrame& f       = s_WalkFrames[i];
        int              holding = 0, near = 0, off = 0;
        for (const WalkMilitia& m : f.militia)
        {
            holding += m.melee >= 0;
            near += m.melee >= 0 && WalkFlat(m.position, f.player) < 2.0f;
            off += m.melee < 0 && m.phase == CVexilMilitia::PHASE_HOLD_OFF && WalkFlat(m.position, f.player) > 2.5f;
        }
        ASSERT_LE(holding, CVexilMilitia::kCrowded) << "frame " << i;
        crowded += near == CVexilMilitia::kCrowded && off == 1;
    }
    EXPECT_GE(crowded, 60) << "a second of three crowding and one holding off";
}

// Each militia wears what it drew, on its head from the frame it wakes
// (hidden with it before): never all three slots, the militia's own files,
// and the four together wear something.
TEST_F(CompoundWalkRun, TheMilitiaWearTheirAccessories)
{
    const std::vector<WalkFrame>& f    = s_WalkFrames;
    int                           worn = 0;
    for (int i = 0; i < kWalkMilitia; ++i)
    {
        const WalkMilitia& awake = f.back().militia[i];
        EXPECT_FALSE(awake.worn[0] && awake.worn[1] && awake.worn[2]) << kWalkMilitiaNames[i];
        for (int k = 0; k < 3; ++k)
        {
            if (!awake.worn[k])
                continue;
            ++worn;
            EXPECT_EQ(awake.type[k].rfind(k == 0   ? "data\\actors\\enemy\\vexilmilitia\\accessories\\vxmglasses"
                                          : k == 1 ? "data\\actors\\enemy\\vexilmilitia\\accessories\\vxmbandana"
                                                   : "data\\actors\\enemy\\vexilmilitia\\accessories\\vxmcap",
                                          0),
                      0u)
                << awake.type[k];
            // An accessory follows its owner's showing on its own next update.
            for (size_t n = 10; n < f.size(); ++n)
            {
                const WalkMilitia& m = f[n].militia[i];
                ASSERT_EQ(m.shown[k], !f[n - 1].militia[i].hidden)
                    << kWalkMilitiaNames[i] << " slot " << k << " frame " << n;
                if (!f[n - 1].militia[i].hidden)
                {
                    ASSERT_LT(m.off[k], 0.05f) << kWalkMilitiaNames[i] << " slot " << k << " frame " << n;
                }
            }
        }
    }
    EXPECT_GE(worn, 2);
}

// The Pinder crew, at a marker with a pair, breaks out to the side its
// marker gives ("StrafeOutLeft" at the south one, step-out side 0;
// "StrafeOutRight" at the north one, side 2) and strafes to the pair
// ("StrafeToCover"), firing at the player on the way ("StrafeShootLeft" or
// "StrafeShootRight"), and takes cover there; the next break-out goes back.
TEST_F(CompoundWalkRun, ThePinderCrewStrafesToThePair)
{
    struct Leg
    {
        int         start = 0, end = 0, strafing = 0;
        std::string from, to;
    };
    const std::vector<WalkFrame>& f = s_WalkFrames;
    std::vector<Leg>              legs;
    for (size_t i = 1; i < f.size(); ++i)
    {
        const bool strafeState = f[i].pinderState == CPinderCrew::STATE_STRAFE_TO_COVER;
        const bool wasStrafing = f[i - 1].pinderState == CPinderCrew::STATE_STRAFE_TO_COVER;
        if (strafeState && !wasStrafing)
            legs.push_back({int(i), 0, 0, f[i - 1].pinderCover, f[i].pinderCover});
        if (!legs.empty() && strafeState)
            legs.back().strafing += f[i].pinderMode == CPinderCrew::MODE_STRAFE_SHOOT_LEFT ||
                                    f[i].pinderMode == CPinderCrew::MODE_STRAFE_SHOOT_RIGHT;
        if (!legs.empty() && !strafeState && wasStrafing)
            legs.back().end = int(i);
    }
    ASSERT_GE(legs.size(), 2u);
    for (const Leg& leg : legs)
    {
        const bool south = leg.from == "PinderCoverSouth";
        EXPECT_TRUE(south || leg.from == "PinderCoverNorth") << leg.from;
        EXPECT_EQ(leg.to, south ? "PinderCoverNorth" : "PinderCoverSouth") << "frame " << leg.start;
        EXPECT_EQ(f[size_t(leg.start) - 1].pinderMode,
                  south ? CPinderCrew::MODE_STRAFE_OUT_LEFT : CPinderCrew::MODE_STRAFE_OUT_RIGHT)
            << "frame " << leg.start;
        EXPECT_GT(leg.strafing, 60) << "a second of strafing fire from frame " << leg.start;
        // Each finished leg ends in cover within reach of the marker.
        if (leg.end == 0)
            continue;
        EXPECT_EQ(f[size_t(leg.end)].pinderState, CCoverUsingEnemyAI::STATE_TAKE_COVER) << "frame " << leg.end;
        EXPECT_LT(WalkFlat(f[size_t(leg.end)].pinderPosition,
                           leg.to == "PinderCoverNorth" ? vector3(-8.5f, 0.0f, 3.0f) : vector3(-8.5f, 0.0f, 9.0f)),
                  1.5f)
            << "frame " << leg.end;
    }
    EXPECT_EQ(legs[0].from, "PinderCoverSouth");
    EXPECT_GT(legs[0].end, legs[0].start);
}
