// Each framed level of the sample, run as the README's table runs it but only
// as far as its named frame, shows its subject in that frame, and is heard:
// a camera or data change that hides the subject or silences the level fails
// here.
#include "SampleFigures.h"
#include "cameras/Camera.h"
#include "enemies/factions/LawCrew.h"
#include "enemies/factions/LawGuard.h"
#include "enemies/factions/ShotgunThug.h"
#include "enemies/factions/StreetPunk.h"
#include "game/Game.h"
#include "game/GameDebug.h"
#include "lib/ImageWriter.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using SampleFigures::Figure;

// The runs of neighbouring columns holding at least five figure pixels
// between rows TOP and BOTTOM, at least MINWIDTH columns wide: one a figure
// standing apart from the others.
int FigureColumns(const ImagePixels& p, int top, int bottom, int minWidth)
{
    int runs = 0, width = 0;
    for (int x = 0; x <= p.width; ++x)
    {
        int n = 0;
        for (int y = top; x < p.width && y < bottom && y < p.height; ++y)
            n += Figure(p.pixels[size_t(y * p.width + x)]);
        if (n >= 5)
            ++width;
        else
        {
            runs += width >= minWidth;
            width = 0;
        }
    }
    return runs;
}

int FigurePixels(const ImagePixels& p)
{
    int n = 0;
    for (const color& c : p.pixels)
        n += Figure(c);
    return n;
}

// The loudest sample of the run's audio.wav (16-bit stereo after a 44-byte
// header), or -1 when it cannot be read.
int Peak(const std::string& path)
{
    std::ifstream           in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44)
        return -1;
    int peak = 0;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
    {
        const int s = int(short(unsigned(static_cast<unsigned char>(bytes[i])) |
                                unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8));
        peak        = std::max(peak, s < 0 ? -s : s);
    }
    return peak;
}

struct SubjectCase
{
    const char* game;
    const char* script;
    int         frame;
    // What the named frame must show; answers what is missing, empty when
    // the subject is there.
    std::string (*shows)(const ImagePixels&);
};

// The boxers stand side by side seen from the ring's side, the pad's boxer
// in its punches: two figures apart, not one hiding the other.
std::string BoxersApart(const ImagePixels& p)
{
    const int figures = FigureColumns(p, 60, 420, 20);
    return figures >= 2 ? "" : "figures apart: " + std::to_string(figures);
}

// The garden's fixed view: the yard lit, the thespian in its pose.
std::string GardenSeen(const ImagePixels& p)
{
    int lit = 0;
    for (const color& c : p.pixels)
        lit += c.r + c.g + c.b > 60;
    if (lit < p.width * p.height / 2)
        return "lit pixels: " + std::to_string(lit);
    const int figure = FigurePixels(p);
    return figure > 1000 ? "" : "thespian pixels: " + std::to_string(figure);
}

// Where a fight level's subject and the player stood on the picture at the
// named frame, from the camera that drew it: the subject's feet and head and
// the player's middle and half width, in picture pixels.
struct Projected
{
    bool  seen = false; // both found, the subject in front of the camera
    float x = 0.0f, feetY = 0.0f, headY = 0.0f, depth = 0.0f;
    float playerX = 0.0f, playerHalfWidth = 0.0f, playerDepth = 0.0f;
};

// What a case asks of its level at the named frame besides the subject in
// view (a mode, a round striking): answers what is wrong, empty when it holds.
using StateCheck = std::string (*)(CCorvaneLevel& level, CActor& subject, CPlayer& player);

const char* s_Subject      = nullptr;
float       s_SubjectFeet  = 0.0f; // the subject's feet and head above its origin
float       s_SubjectHead  = 0.0f;
int         s_SubjectFrame = 0;
Projected   s_Projected;
bool        s_Overlays   = false; // the debug overlays showed at the named frame
StateCheck  s_StateCheck = nullptr;
std::string s_State; // what s_StateCheck answered at the named frame

bool OnPicture(view& v, const vector3& world, float& x, float& y, float& depth)
{
    vector3 s, eye;
    v.PointToScreen(view::WORLD, world, s);
    v.ConvertPoint(view::VIEW, eye, view::WORLD, world);
    int l = 0, t = 0, r = 0, b = 0;
    v.GetViewport(l, t, r, b);
    if (eye.z <= 0.0f || r <= l || b <= t)
        return false;
    x     = (s.x - float(l)) / float(r - l) * 640.0f;
    y     = (s.y - float(t)) / float(b - t) * 448.0f;
    depth = eye.z;
    return true;
}

void WatchOverlays(int frame)
{
    if (frame == s_SubjectFrame && g_Game)
        s_Overlays = DebugTextOverlaysShow();
}

void WatchSubject(int frame)
{
    if (frame != s_SubjectFrame || !g_Game)
        return;
    WatchOverlays(frame);
    auto*    level   = dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel());
    CPlayer* player  = level ? level->FirstPlayer() : nullptr;
    CActor*  subject = level ? level->FindActor(s_Subject) : nullptr;
    CCamera* camera  = player ? player->Camera() : nullptr;
    if (!subject || !camera)
        return;
    if (s_StateCheck)
        s_State = s_StateCheck(*level, *subject, *player);
    camera->RecomputeStaleMatrices();
    view&         v = camera->m_View;
    Projected     p;
    float         x = 0.0f, unused = 0.0f, side = 0.0f;
    const vector3 up(0.0f, 1.0f, 0.0f);
    p.seen = OnPicture(v, subject->m_Position + up * s_SubjectFeet, p.x, p.feetY, p.depth) &&
             OnPicture(v, subject->m_Position + up * s_SubjectHead, x, p.headY, unused) &&
             OnPicture(v, player->m_Position, p.playerX, unused, p.playerDepth) &&
             OnPicture(v, player->m_Position + player->RightwardInWorld() * 0.45f, side, unused, unused);
    p.playerHalfWidth = std::fabs(side - p.playerX);
    s_Projected       = p;
}

// A default run's frame as a player sees it: not black, and without the
// debug overlays (the frame line, the memory line, the checker square),
// which show only when asked for.
void CheckPlayersFrame(const ImagePixels& p)
{
    int lit = 0;
    for (const color& c : p.pixels)
        lit += c.r + c.g + c.b > 60;
    EXPECT_GT(lit, p.width * p.height / 4) << "a black frame";
    EXPECT_FALSE(s_Overlays) << "the debug overlays show";
}

// A fight level's subject at its named frame: drawn well inside the
// picture, tall enough to tell, not behind the player's back, and drawn
// where it stands (figure pixels in its box, for the characters).
struct FightCase
{
    const char* game;
    const char* script;
    int         frame;
    const char* subject;
    float       feet, head;      // above the subject's origin
    bool        figure;          // drawn as one of the sample's characters
    float       tallest = 30.0f; // the least height it is drawn at, in pixels
    StateCheck  state   = nullptr;
};

void CheckFightSubject(const FightCase& c)
{
    SCOPED_TRACE(std::string(c.script) + " frame " + std::to_string(c.frame) + ": " + c.subject);
    s_Subject      = c.subject;
    s_SubjectFeet  = c.feet;
    s_SubjectHead  = c.head;
    s_SubjectFrame = c.frame;
    s_Projected    = {};
    s_Overlays     = true;
    s_StateCheck   = c.state;
    s_State        = c.state ? "the named frame was not watched" : "";
    TempDir dir;
    ASSERT_EQ(RunSampleGame(dir, c.game, c.frame, c.script, &WatchSubject, c.frame), "");
    EXPECT_EQ(s_State, "");
    const Projected& s = s_Projected;
    ASSERT_TRUE(s.seen) << "the subject or the player is not in view";
    EXPECT_GT(s.x, 32.0f);
    EXPECT_LT(s.x, 608.0f);
    EXPECT_GT(s.headY, 8.0f);
    EXPECT_LT(s.feetY, 440.0f);
    const float height = s.feetY - s.headY;
    EXPECT_GE(height, c.tallest) << "too small to tell";
    // Behind the player and within its width: hidden by its back.
    EXPECT_FALSE(s.depth > s.playerDepth && std::fabs(s.x - s.playerX) < s.playerHalfWidth)
        << "behind the player at " << s.x << ", the player at " << s.playerX << " +- " << s.playerHalfWidth;
    char name[32];
    std::snprintf(name, sizeof name, "out/frame_%05d.png", c.frame);
    ImagePixels p;
    std::string error;
    ASSERT_TRUE(IMG_ReadPicture(dir / name, p, error)) << error;
    CheckPlayersFrame(p);
    EXPECT_GT(Peak(dir / "out/audio.wav"), 1000) << "the level is silent";
    if (!c.figure)
        return;
    const int half = std::max(4, int(height / 4.0f));
    int       n    = 0;
    for (int y = std::max(0, int(s.headY)); y < std::min(p.height, int(s.feetY)); ++y)
        for (int x = std::max(0, int(s.x) - half); x < std::min(p.width, int(s.x) + half); ++x)
            n += Figure(p.pixels[size_t(y * p.width + x)]);
    EXPECT_GT(n, int(height)) << "figure pixels in its box";
}

// The street's shotgun thug walking crouched on the low passage's link,
// between the passage's walls (x -10 to -2, z 4 to 6).
std::string ThugCrouchedInThePassage(CCorvaneLevel&, CActor& subject, CPlayer&)
{
    const CShotgunThug* thug = ActorAs<CShotgunThug>(&subject);
    if (!thug || !thug->m_pMode)
        return "no shotgun thug";
    const vector3& at = thug->m_Position;
    if (at.x <= -10.0f || at.x >= -2.0f || at.z <= 4.0f || at.z >= 6.0f || !thug->m_OnSpecialLink)
        return "not in the passage: " + std::to_string(at.x) + ", " + std::to_string(at.z);
    const int mode = thug->m_pMode->m_CurrentId;
    return mode == CShotgunThug::MODE_DUCKING_WALK ? "" : "mode " + std::to_string(mode);
}

// The street punk in one of its combo blows, within reach of the player.
std::string PunkStriking(CCorvaneLevel&, CActor& subject, CPlayer& player)
{
    const CStreetPunk* punk = ActorAs<CStreetPunk>(&subject);
    if (!punk || !punk->m_pMode)
        return "no street punk";
    const int mode = punk->m_pMode->m_CurrentId;
    if (mode < CStreetPunk::MODE_ATTACK_SWING || mode > CStreetPunk::MODE_ATTACK_OVERHEAD)
        return "mode " + std::to_string(mode);
    const vector3 d = punk->m_Position - player.m_Position;
    return std::hypot(d.x, d.z) < 2.5f ? "" : "out of reach";
}

// A round of the law (the guard's or its backups') ends in a spark at the
// player this very frame, and the player's health is down from its full 200.
bool LawSparkAtPlayer(CParticle* p, const CPlayer& player)
{
    for (; p; p = p->m_pNextSibling)
    {
        if (p->IsEmitter() && LawSparkAtPlayer(static_cast<CEmit*>(p)->m_pFirstChild, player))
            return true;
        const CActor* root = p->GetActorFromRoot();
        if (!root || !p->m_pPartDef || p->m_Age >= 0.5f / 60.0f ||
            !std::string_view(p->m_pPartDef->m_Name.c_str()).ends_with("\\spark"))
            continue;
        const CActor* owner = root->RootOwner();
        const vector3 at    = p->m_Position - player.m_Position;
        if ((ActorAs<CLawGuard>(owner) || ActorAs<CLawCrew>(owner)) && std::hypot(at.x, at.z) < 1.0f && at.y > -1.2f &&
            at.y < 1.0f)
            return true;
    }
    return false;
}

std::string LawRoundStrikesThePlayer(CCorvaneLevel& level, CActor&, CPlayer& player)
{
    CParticleSystem* system = level.m_pParticles ? level.m_pParticles->GetPostEffectParticleSystem() : nullptr;
    if (!system || !LawSparkAtPlayer(system->m_pRootList, player))
        return "no law round strikes the player";
    return player.Health() < 200.0f ? "" : "the player's health is full";
}

// Runs the case to its named frame and checks that frame (its subject, and
// that it is a player's frame), the level's sound and the contact sheet. A second drawn run in one process draws
// nothing yet, so each level's case is a suite run in a process of its own (tests/tools/CMakeLists.txt).
void CheckSubject(const SubjectCase& c)
{
    SCOPED_TRACE(c.script);
    s_SubjectFrame = c.frame;
    s_Overlays     = true;
    TempDir dir;
    ASSERT_EQ(RunSampleGame(dir, c.game, c.frame, c.script, &WatchOverlays, c.frame), "");
    char name[32];
    std::snprintf(name, sizeof name, "out/frame_%05d.png", c.frame);
    ImagePixels p;
    std::string error;
    ASSERT_TRUE(IMG_ReadPicture(dir / name, p, error)) << error;
    EXPECT_EQ(c.shows(p), "");
    CheckPlayersFrame(p);
    EXPECT_GT(Peak(dir / "out/audio.wav"), 1000) << "the level is silent";
    EXPECT_TRUE(std::filesystem::exists(dir / "out/frames.png"));
}
} // namespace

TEST(BoxingSubjectRun, TheBoxersStandApartInThePunchAndTheBoutIsHeard)
{
    CheckSubject({"Boxing.txt", "BoxingPunches.txt", 110, BoxersApart});
}

TEST(GardenSubjectRun, TheThespianIsSeenInItsPoseAndTheGardenIsHeard)
{
    CheckSubject({"Garden.txt", "Garden.txt", 300, GardenSeen});
}

// The fight levels of the README's table, each at the frame it names.
// A boss or fighter stands a fifth of the picture tall or more.
constexpr float kToTell = 90.0f;

TEST(HideoutSubjectRun, TheBossFiresFromTheMiddleAlongTheAim)
{
    CheckFightSubject({"Hideout.txt", "Hideout.txt", 360, "Vexil", -1.06f, 0.8f, true, kToTell});
}

TEST(TubSubjectRun, TheTubBossIsUpWhileTheAimIsTurnedAway)
{
    CheckFightSubject({"Tub.txt", "Tub.txt", 300, "Pinder", -1.06f, 0.8f, true, kToTell});
}

TEST(KessaYardSubjectRun, TheArmouredCrewMemberFiresPastThePlayersShoulder)
{
    CheckFightSubject({"KessaYard.txt", "KessaYard.txt", 300, "MafiaCrew", -1.1f, 0.8f, true, kToTell});
}

TEST(TanksSubjectRun, RhosaIsSeenAtHerWeaponsCache)
{
    CheckFightSubject({"Tanks.txt", "Tanks.txt", 120, "Rhosa", 0.0f, 1.8f, true, kToTell});
}

TEST(WarehouseSubjectRun, TarrowThrowsFromTheMiddleCrate)
{
    CheckFightSubject({"Warehouse.txt", "Warehouse.txt", 300, "TarrowBoss1", -1.06f, 0.8f, true, kToTell});
}

// The helicopter's body is two units from skids to rotor, and its
// hovering ahead fills the narrow view.
TEST(HelipadSubjectRun, TheHelicopterHoversAboveThePad)
{
    CheckFightSubject({"Helipad.txt", "Helipad.txt", 300, "Helo", -1.0f, 1.0f, false, 80.0f});
}

// Strafing, it flies high and far round the pad under a wider view, which
// the aim follows: seen coming back from the west.
TEST(HelipadStrafeSubjectRun, TheAimFollowsTheStrafingHelicopter)
{
    CheckFightSubject({"Helipad.txt", "Helipad.txt", 1260, "Helo", -1.0f, 1.0f, false, 30.0f});
}

TEST(StreetSubjectRun, TheLawGuardClosesIn)
{
    CheckFightSubject({"Street.txt", "Street.txt", 300, "LawGuard", -1.06f, 0.8f, true});
}

TEST(StreetCoverSubjectRun, TheGuardHoldsItsCoverWhileThePlayerFires)
{
    CheckFightSubject({"Street.txt", "StreetCover.txt", 360, "LawGuard", -1.06f, 0.8f, true});
}

// The law's round striking the player, its health falling, while the guard
// is in view behind its cover.
TEST(StreetCoverRoundSubjectRun, ALawRoundStrikesThePlayerWhileTheGuardIsInView)
{
    CheckFightSubject(
        {"Street.txt", "StreetCover.txt", 241, "LawGuard", -1.06f, 0.8f, true, 30.0f, LawRoundStrikesThePlayer});
}

// The camera looks west down the low passage as the thug crosses it crouched.
TEST(StreetPassageSubjectRun, TheThugCrossesTheLowPassageCrouched)
{
    CheckFightSubject(
        {"Street.txt", "StreetPassage.txt", 450, "ShotgunThug", -1.06f, 0.8f, true, 30.0f, ThugCrouchedInThePassage});
}

// The aim turned on past the punk, which strikes the player in its combo.
TEST(StreetPassagePunkSubjectRun, ThePunkStrikesInItsCombo)
{
    CheckFightSubject({"Street.txt", "StreetPassage.txt", 780, "StreetPunk", -1.06f, 0.8f, true, 30.0f, PunkStriking});
}
