// A texture stage: one layer of a material, with its texture slot, the
// values the platform material reads, and a UV modifier that scrolls the
// stage's texture coordinates over time.
#pragma once

#include "base/x_types.h"

class Iff;

// Scrolls texture coordinates with one of four waveforms. The periods are
// the seconds of one cycle along each axis, negative for the other way.
struct uv_mod
{
    enum
    {
        TYPE_NONE     = 0,
        TYPE_ANIMATED = 1,
        TYPE_HELD     = 2, // outputs held at 0
    };
    enum
    {
        WAVE_RISING   = 1,
        WAVE_FALLING  = 2,
        WAVE_TRIANGLE = 3,
        WAVE_SINE     = 4,
    };
    enum
    {
        RECORD_BYTES = 36,
    };

    uv_mod() = default;
    bool operator==(const uv_mod& other) const;
    void update(float time);
    // Reads the 36-byte record at the current chunk position; outputs go to 0.
    // False when the chunk ends before the record does.
    bool Load(Iff& iff);

    u16   m_Type      = 0;
    u16   m_Waveform  = 0;
    float m_Stored[2] = {0.0f, 0.0f}; // kept for the platform material
    float m_PeriodU   = 0.0f;
    float m_PeriodV   = 0.0f;
    float m_Amplitude = 1.0f;
    float m_Offset    = 0.0f;
    float m_OutputU   = 0.0f;
    float m_OutputV   = 0.0f;
};

class CBaseTextureStage
{
public:
    enum
    {
        TXST_BYTES = 80,
    };

    // The raw record of a TXST chunk.
    struct SBaseTextureTXST
    {
        u8     m_FileField     = 0; // low 4 bits used
        int    m_TextureNumber = -1;
        int    m_Unused        = 0;
        float  m_Value0        = 1.0f;
        u8     m_Setting6      = 0;
        u8     m_Setting2      = 0;
        u8     m_SettingA      = 0;
        u8     m_SettingB      = 0;
        float  m_Value1        = 1.0f;
        float  m_Value2        = 1.0f;
        uv_mod m_UVMod;
    };

    CBaseTextureStage() = default;
    void Initialize() { *this = CBaseTextureStage(); }
    bool operator==(const CBaseTextureStage& other) const;

    // Reads one TXST record from the current chunk. False when it is short.
    static bool Load(Iff& iff, SBaseTextureTXST* record);
    // Sets the stage up from a record (the stage number field is left as it
    // was); stage -1 does nothing.
    void Load(SBaseTextureTXST* record, int stage, int textureCount, const int* textures);
    // Reads the stage-th TXST chunk of the current form; stage -1 does nothing.
    // False when the chunk is missing or short.
    bool Load(Iff& iff, int stage, int textureCount, const int* textures);

    int    m_TextureIndex = -1; // material manager slot, -1 = none
    float  m_Values[3]    = {1.0f, 1.0f, 1.0f};
    uv_mod m_UVMod;
    // The settings word.
    u32 m_Setting6 : 6    = 0;
    u32 m_Setting2 : 2    = 0;
    u32 m_SettingA : 4    = 0;
    u32 m_SettingB : 4    = 0;
    u32 m_SettingC : 4    = 2;
    u32 m_SettingD : 4    = 2;
    s32 m_StageNumber : 4 = 0;
    s32 m_FileField : 4   = 0;
};
