/*
 * Checks the player's tuning values from three sides: what a fresh CPlayerProperties holds, which
 * tags its table lists, and what happens when a player reads tuning text. The parsing tests go
 * through ParseTuning, which feeds a text to the player one entry at a time and returns which
 * entries it knew. A parsed value lands in the player's current properties, and the default
 * properties are then brought level with them, so the tests compare the two copies. Sound entries
 * end up in members of the player itself.
 */
#include "data/PlainTextFileParser.h"
#include "data/TextFileParser.h"
#include "player/Player.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Each line's answer from the player's parser.
std::vector<bool> ParseTuning(CPlayer& player, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    std::vector<bool> known;
    // GetNext must come before each ParseProperty, which reads only the entry the parser stands
    // on. An unknown tag adds false and the loop goes on, so the result has one answer per entry,
    // in text order.
    while (parser.GetNext())
        known.push_back(player.ParseProperty(parser));
    return known;
}
} // namespace

TEST(PlayerTuning, DefaultsFollowTheRecordAndMembersWithoutOneStartAtZero)
{
    const CPlayerProperties p;
    const struct
    {
        CPlayerProperties::Key key;
        float                  value;
    } floats[] = {
        {CPlayerProperties::CIP, 0.0f},   {CPlayerProperties::CHD, 5.0f},    {CPlayerProperties::CVD, 3.0f},
        {CPlayerProperties::CBS, 10.0f},  {CPlayerProperties::CYO, 3.0f},    {CPlayerProperties::CXO, 0.0f},
        {CPlayerProperties::CMP, 45.0f},  {CPlayerProperties::CFOV, 90.0f},  {CPlayerProperties::TS, 3.1415927f},
        {CPlayerProperties::FPTS, X_PI},  {CPlayerProperties::MWHD, 0.5f},   {CPlayerProperties::DRed, 10.0f},
        {CPlayerProperties::DThr, 30.0f}, {CPlayerProperties::WPDl, 1.5f},   {CPlayerProperties::KclRP, 0.0f},
        {CPlayerProperties::GFHA, 0.25f}, {CPlayerProperties::TMNY, -20.0f}, {CPlayerProperties::CMNY, 0.0f},
        {CPlayerProperties::DMNP, 2.86f}, {CPlayerProperties::MCD, 4.0f},    {CPlayerProperties::MCA, 0.47f},
        {CPlayerProperties::CAMP, 0.08f}, {CPlayerProperties::TJYO, 0.65f},  {CPlayerProperties::SGSP, 25.0f},
        {CPlayerProperties::TCFV, 0.0f},  {CPlayerProperties::SABS, 0.0f},   {CPlayerProperties::GF7B, 0.0f},
        {CPlayerProperties::AAS, 15.0f},  {CPlayerProperties::HTS, 0.35f},   {CPlayerProperties::FES, 9.0f},
        {CPlayerProperties::GFTT, 30.0f},
    };
    for (const auto& f : floats)
        EXPECT_FLOAT_EQ(p.Get(f.key), f.value) << CPlayerProperties::Name(f.key);
    EXPECT_FLOAT_EQ(p.m_MinimumHorizontalDisplacement, 3.0f);
    EXPECT_FLOAT_EQ(p.m_MaximumVerticalDisplacement, 30.0f);
    // Whole-number members are compared directly, since Get serves float keys only.
    EXPECT_EQ(p.m_GFMN, 3);
    EXPECT_EQ(p.m_GFMX, 5);
    // These two have no row in the tag table, so no key leads to them.
    EXPECT_FLOAT_EQ(p.m_GFMS, 0.2f);
    EXPECT_FLOAT_EQ(p.m_GFA, 1.0f);
    EXPECT_EQ(p.m_GFPD, 1);
    EXPECT_EQ(p.m_SideProbeSteps, 1);
    EXPECT_EQ(p.m_PlayerType, 0);
    // Only float keys read and write through Get and Set.
    CPlayerProperties q;
    // The write must be dropped: the member keeps its default of 1 instead of becoming 9.
    q.Set(CPlayerProperties::NRC, 9.0f);
    EXPECT_EQ(q.m_SideProbeSteps, 1);
    EXPECT_FLOAT_EQ(q.Get(CPlayerProperties::PlNm), 0.0f);
}

// 250 rows: 106 named tags and the 144 special-attack camera tags, set by set
// (GX0A ... GF0A, GX0B ... GF7B).
TEST(PlayerTuning, TheTableHasEveryTagOnceWithTheCameraSetsInPatternOrder)
{
    const CProperty* rows = CPlayerProperties::m_properties;
    int              n    = 0;
    // A row with a null tag ends the table, so n counts the rows before it.
    while (rows[n].tag)
        n++;
    EXPECT_EQ(n, 250);
    // Starting j at i + 1 compares each pair once and never a row with itself.
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            EXPECT_NE(std::string(rows[i].tag), rows[j].tag);
    const char* roles[] = {"GX", "GY", "GZ", "LX", "LY", "LZ", "GB", "GR", "GF"};
    for (int set = 0; set < 16; set++)
        for (int role = 0; role < 9; role++)
        {
            // Two sets share a digit, the even one taking A and the odd one B: set 7 with role 0
            // gives 7 / 2 = 3 and B, so "GX3B". The key function counts sets from 3, hence set + 3
            // below.
            const std::string tag = std::string(roles[role]) + char('0' + set / 2) + (set % 2 ? 'B' : 'A');
            EXPECT_EQ(CPlayerProperties::Name(CPlayerProperties::GunFuKey(set + 3, role)), tag);
        }
    EXPECT_EQ(CPlayerProperties::Name(CPlayerProperties::GunFuKey(3, 0)), std::string("GX0A"));
    EXPECT_EQ(std::string(rows[n - 1].tag), "PlNm");
    // "GFA" and "GFMS" are the player's to read.
    EXPECT_FALSE(CProperty::Find(rows, "GFA"));
    EXPECT_FALSE(CProperty::Find(rows, "GFMS"));
}

TEST(PlayerTuning, PercentagesAreDividedByAHundredAndEveryLineRefreshesTheLoadedCopy)
{
    CPlayer                 player;
    const std::vector<bool> known = ParseTuning(player, "*GFA = 50 *GFMS = 20 *TMXY = 35 *GFPD = -3 *PlNm = 1 "
                                                        "*NoSuchTag = 4 *GX3B = 2.5");
    // Only the sixth entry, "NoSuchTag", is refused; the true after it shows that reading carries
    // on past an unknown tag.
    EXPECT_EQ(known, (std::vector<bool>{true, true, true, true, true, false, true}));
    const CPlayerProperties& live = player.CurrentProperties();
    // 50 / 100 = 0.5, while "TMXY" below keeps its 35 undivided.
    EXPECT_FLOAT_EQ(live.m_GFA, 0.5f);
    EXPECT_FLOAT_EQ(live.m_GFMS, 0.2f);
    EXPECT_FLOAT_EQ(live.m_TJunctionMaximumYaw, 35.0f);
    // Not named in the text, so it still has its default.
    EXPECT_FLOAT_EQ(live.m_TJunctionMaximumPitch, 20.0f);
    EXPECT_EQ(live.m_GFPD, -3);
    EXPECT_EQ(live.m_PlayerType, 1);
    EXPECT_FLOAT_EQ(live.m_GX3B, 2.5f);
    // Compares every byte, so a single member missed by the refresh would fail here.
    EXPECT_EQ(std::memcmp(&player.DefaultProperties(), &live, sizeof live), 0);

    // A change made after loading stays out of the loaded copy until the
    // next line, known or not, is read.
    player.CurrentProperties().Set(CPlayerProperties::MCD, 9.0f);
    EXPECT_FLOAT_EQ(player.DefaultProperties().Get(CPlayerProperties::MCD), 4.0f);
    ParseTuning(player, "*Unknown = 1");
    EXPECT_FLOAT_EQ(player.DefaultProperties().Get(CPlayerProperties::MCD), 9.0f);
}

TEST(PlayerTuning, TheFootstepAndPainSoundsAreReadFromTheirTexts)
{
    CPlayer                 player;
    const std::vector<bool> known =
        ParseTuning(player, "*FootstepSound = \"S=12\" *PnSS = \"S=7 V=1,40\" *PnSM = \"S=8\" *PnSW = \"S=9\"");
    EXPECT_EQ(known, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(player.m_footstepSound.m_SoundId, 12);
    EXPECT_EQ(player.m_painSoundStrong.m_SoundId, 7);
    // "V=1,40" makes one pair.
    EXPECT_EQ(player.m_painSoundStrong.m_PairCount, 1);
    EXPECT_EQ(player.m_painSoundMedium.m_SoundId, 8);
    EXPECT_EQ(player.m_painSoundWeak.m_SoundId, 9);
}
