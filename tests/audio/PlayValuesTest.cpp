// Play values and the cheap 3D model as tables.
#include "AudioFixture.h"

#include <cmath>
#include <cstring>

namespace
{
// A 3D sample instance of the bank's hum, with the driver's listener at the
// origin looking down +z.
struct Values
{
    // 16383 is full gain, and a pitch of 4096 plays at the sound's own rate, so 8192 is an octave
    // up.
    int left, right, pitch;
};
Values Play(AudioInstance* i)
{
    Values v{};
    PS2_GetSoundPlayValues(i, &v.left, &v.right, &v.pitch);
    return v;
}
} // namespace

TEST_F(AudioBank, PitchVolumeAndPan)
{
    AudioDriver* d = Start();
    ASSERT_NE(d, nullptr);
    AudioInstance* thud = Load(1);
    struct Case
    {
        float  cents, volume, pan, category;
        int    config;
        // Gains are cut to whole numbers: half volume is 8191.5 and gives 8191. A pan lowers only
        // the side it moves away from, so 0.25 leaves the right full and the left at 0.75 * 16383
        // = 12287. For 100 cents the rate is floored first, to 50854, and 4096 * 50854 / 48000
        // gives 4339.
        Values want;
    } cases[] = {
        {0, 1, 0, 1, 1, {16383, 16383, 4096}},
        {1200, 1, 0, 1, 1, {16383, 16383, 8192}},
        {-1200, 1, 0, 1, 1, {16383, 16383, 2048}},
        {100, 1, 0, 1, 1, {16383, 16383, (int)(4096.0 * std::floor(std::pow(2.0, 100 / 1200.0) * 48000) / 48000)}},
        {0, 0.5f, 0, 1, 1, {8191, 8191, 4096}},
        {0, 1, 0.25f, 1, 1, {12287, 16383, 4096}},
        {0, 1, -0.5f, 1, 1, {16383, 8191, 4096}},
        {0, 1, 0, 0.5f, 1, {8191, 8191, 4096}},
        {0, 1, 0, 2.0f, 1, {16383, 16383, 4096}}, // outside 0..1 counts as 1
        {0, 1, 0, -1.0f, 1, {16383, 16383, 4096}},
        {0, 0, 0, 1, 1, {1, 1, 4096}},            // silence still gives 1
        {0, 1, 0.5f, 1, 0, {16383, 16383, 4096}}, // mono ignores the pan
        {0, 1, 1.0f, 1, 2, {(int)(16383 * PS2_PL2_Position(89)[0]), 16383, 4096}},
    };
    for (const Case& c : cases)
    {
        // Each row writes all five inputs, so no row depends on what the one before left behind.
        thud->m_Pitch[0]       = c.cents;
        thud->m_Volume         = c.volume;
        thud->m_Pan[0]         = c.pan;
        d->m_CategoryVolume[0] = c.category;
        d->m_SpeakerConfig     = c.config;
        const Values v         = Play(thud);
        EXPECT_EQ(v.left, c.want.left) << c.cents << " " << c.volume << " " << c.pan << " " << c.category;
        EXPECT_NEAR(v.right, c.want.right, 1) << c.pan;
        EXPECT_EQ(v.pitch, c.want.pitch) << c.cents;
    }
}

TEST_F(AudioBank, DistanceDirectionAndAngles)
{
    // The expected gains follow 1 / (1 + 0.7 * (d - 1)), with d held between 1 and 13. Distance 5
    // gives 1 / 3.8, 13 gives 1 / 9.4, and 40 gives the same as 13.
    g_GlobalRolloffSetting = 0.7f;
    AudioDriver* d         = Start();
    ASSERT_NE(d, nullptr);
    AudioInstance* hum = Load(2);
    ASSERT_TRUE(hum->Is3D());
    struct Case
    {
        // side is positive towards +x and front towards +z. A source exactly at the listener has
        // no direction and reads 1 for both.
        float x, y, z, attenuation, side, front;
    } cases[] = {
        {0, 0, 0, 1.0f, 1, 1},        // at the listener: full and centred
        {0, 0, 0.5f, 1.0f, 0, 1},     // inside the minimum
        {0, 0, 5, 1 / 3.8f, 0, 1},    // 0.263
        {0, 0, -13, 1 / 9.4f, 0, -1}, // 0.106
        {0, 0, 40, 1 / 9.4f, 0, 1},   // beyond the maximum
        {3, 0, 0, 1 / 2.4f, 1, 0},    {-3, 0, 0, 1 / 2.4f, -1, 0},
    };
    for (const Case& c : cases)
    {
        const float p[3] = {c.x, c.y, c.z};
        std::memcpy(&hum->m_3D[AUDIO_3D_POSITION], p, sizeof p);
        d->Cheap3DCalc3D_PosVolPan(hum);
        EXPECT_NEAR(hum->m_Attenuation, c.attenuation, 0.001f) << c.x << "," << c.z;
        EXPECT_FLOAT_EQ(hum->m_Side, c.side) << c.x << "," << c.z;
        EXPECT_FLOAT_EQ(hum->m_Front, c.front) << c.x << "," << c.z;
    }
    // A minimum distance of 0 is taken as 1, never divided by.
    hum->m_3D[AUDIO_3D_DISTANCE] = 0.0f;
    const float far[3]           = {0, 0, 5};
    std::memcpy(&hum->m_3D[AUDIO_3D_POSITION], far, sizeof far);
    d->Cheap3DCalc3D_PosVolPan(hum);
    EXPECT_NEAR(hum->m_Attenuation, 1 / 3.8f, 0.001f);

    // One-shot angles: 350 then 10 gives 370; straight behind gives 179 and
    // the table's gains in surround.
    hum->m_pItem->m_pParms->LoopCount(1);
    // m_Angle is both input and result: the angle from the last call decides which turn the new
    // one is counted in. It is therefore set before each call, with -1 for no earlier angle.
    const auto angleAt = [&](float x, float z)
    {
        const float p[3] = {x, 0, z};
        std::memcpy(&hum->m_3D[AUDIO_3D_POSITION], p, sizeof p);
        d->Cheap3DCalc3D_PosVolPan(hum);
        return hum->m_Angle;
    };
    hum->m_Angle     = -1;
    const float s350 = std::sin(-10 * 3.14159265f / 180), c350 = std::cos(-10 * 3.14159265f / 180);
    // The angle comes from 89 times the sideways part of the direction, not from true degrees. Ten
    // degrees to the left gives 89 * 0.1736 = 15, so 359 - 15 = 344.
    EXPECT_EQ(angleAt(s350 * 0.5f, c350 * 0.5f), 359 - (int)(89 * -s350));
    hum->m_Angle = 350;
    // The sideways part gives 15 again, and 360 is added because the last angle was 350. The
    // result of 375 keeps the move short instead of jumping back through the circle.
    EXPECT_EQ(angleAt(0.17f * 0.5f, 0.98f * 0.5f), (int)(89 * 0.17f / std::sqrt(0.17f * 0.17f + 0.98f * 0.98f)) + 360);
    hum->m_Angle = -1;
    EXPECT_EQ(angleAt(0, -0.5f), 179);
    d->m_SpeakerConfig = SPEAKERCONFIG_SURROUND;
    hum->m_Volume      = 1.0f;
    const Values v     = Play(hum);
    // The rear gain is negative and must reach the play value with its sign. The tolerance covers
    // the four digits written here.
    EXPECT_NEAR(v.left, 16383 * -0.7009f, 2);
    EXPECT_NEAR(PS2_PL2_Position(179)[0], -0.7009f, 0.0001f);
    EXPECT_NEAR(PS2_PL2_Position(179)[1], 0.7133f, 0.0001f);
    EXPECT_NEAR(v.right, 16383 * 0.7133f, 2);
    // The loop count belongs to the item, not to this instance, so the one-shot setting is undone.
    hum->m_pItem->m_pParms->LoopCount(0);
}

TEST_F(AudioBank, ListenerMaskStoresOnlyItsFields)
{
    AudioDriver* d = Start();
    ASSERT_NE(d, nullptr);
    AAA_THREE_D_LISTENER l = {};
    // Each value names its own slot, so a field stored in the wrong place shows up by number.
    for (int i = 0; i < 27; ++i)
        l.m_Values[i] = 100.0f + i;
    d->Set3dListenerValue(LISTENER_POSITION | LISTENER_VALUE1, &l);
    AAA_THREE_D_LISTENER got = {};
    d->Get3dListenerValue(&got);
    EXPECT_EQ(got.m_Values[0], 100.0f);
    EXPECT_EQ(got.m_Values[2], 102.0f);
    EXPECT_EQ(got.m_Values[3], 0.0f);
    EXPECT_EQ(got.m_Values[8], 1.0f);  // front kept
    EXPECT_EQ(got.m_Values[12], 1.0f); // value 0 kept
    EXPECT_EQ(got.m_Values[13], 113.0f);
    // The driver's setter also updates the global listener.
    EXPECT_EQ(g3DListener.m_Values[0], 100.0f);

    // Front and up give the right vector; the microphone's mask 15 works.
    AAA_THREE_D_LISTENER turn = {};
    turn.m_Values[6]          = 1.0f; // front +x
    turn.m_Values[10]         = 1.0f; // up +y
    RIVUDU_Set3dListenerValue(15, &turn);
    // Right is up cross front: (0,1,0) x (1,0,0) = (0,0,-1).
    EXPECT_FLOAT_EQ(d->m_Right[2], -1.0f);
    // Value 1 is outside mask 15, so the zero in turn must not replace it.
    EXPECT_EQ(d->m_Listener.m_Values[13], 113.0f);
}
