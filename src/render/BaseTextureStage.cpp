/*
 * Turns TXST chunks into live texture stages and computes their scrolling offsets. A stage load
 * walks to the wanted chunk, reads its bytes into a plain record, copies the record into the
 * stage, and resolves its texture number through the caller's table to a material manager slot,
 * which it references. The UV modifier is the tail of that record and can also be read alone. Its
 * outputs stay 0 after a load until update is called with a time.
 */
#include "render/BaseTextureStage.h"

#include "base/Iff.h"
#include "base/x_printf.h"
#include "render/MaterialManager.h"

#include <cmath>
#include <cstring>

namespace
{
const float TWO_PI = 6.2831855f;

// The phase of an axis: how far through its period the time is.
float Phase(float time, float period)
{
    // For times from 0 up, a negative period runs the phase down: at 2.5 seconds a period of 2
    // gives 0.25, and -2 gives 1 - 0.25 = 0.75. Period 0 would divide by zero, so the caller tests
    // for it first.
    return period > 0.0f ? std::fmod(time, period) / period : 1.0f + std::fmod(time, -period) / period;
}

u32 ReadU32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

float ReadF32(const u8* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

void ParseUVRecord(const u8* p, uv_mod& m)
{
    m.m_Type      = u16(ReadU32(p));
    m.m_Waveform  = u16(ReadU32(p + 4));
    m.m_Stored[0] = ReadF32(p + 8);
    m.m_Stored[1] = ReadF32(p + 12);
    m.m_PeriodU   = ReadF32(p + 16);
    m.m_PeriodV   = ReadF32(p + 20);
    // p + 24 is skipped.
    m.m_Amplitude = ReadF32(p + 28);
    m.m_Offset    = ReadF32(p + 32);
    m.m_OutputU   = 0.0f;
    m.m_OutputV   = 0.0f;
}
} // namespace

bool uv_mod::operator==(const uv_mod& o) const
{
    return m_Type == o.m_Type && m_Waveform == o.m_Waveform && m_Stored[0] == o.m_Stored[0] &&
           m_Stored[1] == o.m_Stored[1] && m_PeriodU == o.m_PeriodU && m_PeriodV == o.m_PeriodV &&
           m_Amplitude == o.m_Amplitude && m_Offset == o.m_Offset && m_OutputU == o.m_OutputU &&
           m_OutputV == o.m_OutputV;
}

void uv_mod::update(float time)
{
    if (m_Type == TYPE_HELD || (m_Type == TYPE_ANIMATED && m_Waveform == 0))
    {
        m_OutputU = m_OutputV = 0.0f;
        return;
    }
    if (m_Type != TYPE_ANIMATED)
        return;
    // An axis with period 0 stays at phase 0: it does not scroll.
    const float phase[2] = {m_PeriodU != 0.0f ? Phase(time, m_PeriodU) : 0.0f,
                            m_PeriodV != 0.0f ? Phase(time, m_PeriodV) : 0.0f};
    float out[2];
    for (int axis = 0; axis < 2; ++axis)
    {
        const float x = phase[axis];
        switch (m_Waveform)
        {
        case WAVE_RISING:
            out[axis] = x * m_Amplitude - m_Offset;
            break;
        case WAVE_FALLING:
            out[axis] = (1.0f - x) * m_Amplitude - m_Offset;
            break;
        case WAVE_TRIANGLE:
            // Rises to the full amplitude at phase 0.5 and falls back: phase 0.75 gives 2 * 0.25,
            // half the amplitude, less the offset.
            out[axis] = 2.0f * (x <= 0.5f ? x : 1.0f - x) * m_Amplitude - m_Offset;
            break;
        case WAVE_SINE:
            // The sine is lifted into 0 to 1, so phase 0, and with it an axis of period 0, sits at
            // half the amplitude less the offset.
            out[axis] = 0.5f * (1.0f + std::sin(TWO_PI * x)) * m_Amplitude - m_Offset;
            break;
        default:
            m_OutputU = m_OutputV = 0.0f;
            return;
        }
    }
    m_OutputU = out[0];
    m_OutputV = out[1];
}

bool uv_mod::Load(Iff& iff)
{
    u8 record[RECORD_BYTES];
    if (iff.readMisc(record, RECORD_BYTES) != RECORD_BYTES)
        return false;
    ParseUVRecord(record, *this);
    return true;
}

bool CBaseTextureStage::operator==(const CBaseTextureStage& o) const
{
    return m_TextureIndex == o.m_TextureIndex && m_Values[0] == o.m_Values[0] && m_Values[1] == o.m_Values[1] &&
           m_Values[2] == o.m_Values[2] && m_UVMod == o.m_UVMod && m_Setting6 == o.m_Setting6 &&
           m_Setting2 == o.m_Setting2 && m_SettingA == o.m_SettingA && m_SettingB == o.m_SettingB &&
           m_SettingC == o.m_SettingC && m_SettingD == o.m_SettingD && m_StageNumber == o.m_StageNumber &&
           m_FileField == o.m_FileField;
}

bool CBaseTextureStage::Load(Iff& iff, SBaseTextureTXST* r)
{
    u8 p[TXST_BYTES];
    if (!r || iff.readMisc(p, TXST_BYTES) != TXST_BYTES)
        return false;
    // Bytes 12 to 15 are passed over, and the masks match the widths of the stage's bit fields.
    // The UV record at byte 44 fills the rest exactly: 44 + 36 = 80.
    r->m_FileField     = u8(ReadU32(p) & 0xF);
    r->m_TextureNumber = int(ReadU32(p + 4));
    r->m_Unused        = int(ReadU32(p + 8));
    r->m_Value0        = ReadF32(p + 16);
    r->m_Setting6      = u8(ReadU32(p + 20) & 0x3F);
    r->m_Setting2      = u8(ReadU32(p + 24) & 0x3);
    r->m_SettingA      = u8(ReadU32(p + 28) & 0xF);
    r->m_SettingB      = u8(ReadU32(p + 32) & 0xF);
    r->m_Value1        = ReadF32(p + 36);
    r->m_Value2        = ReadF32(p + 40);
    ParseUVRecord(p + 44, r->m_UVMod);
    return true;
}

void CBaseTextureStage::Load(SBaseTextureTXST* r, int stage, int textureCount, const int* textures)
{
    if (stage == -1 || !r)
        return;
    m_FileField = s32(u32(r->m_FileField) << 28) >> 28; // signed 4-bit
    m_Values[0] = r->m_Value0;
    m_Setting6  = r->m_Setting6;
    m_Setting2  = r->m_Setting2;
    m_SettingA  = r->m_SettingA;
    m_SettingB  = r->m_SettingB;
    m_Values[1] = r->m_Value1;
    m_Values[2] = r->m_Value2;
    m_UVMod     = r->m_UVMod;
    // A number outside the file's table never indexes it, and the stage then
    // holds no texture rather than one it never referenced.
    const int number = r->m_TextureNumber;
    m_TextureIndex   = -1;
    if (number == -1 || !textures)
        return;
    if (number < -1 || number >= textureCount)
    {
        x_printf("WARNING: texture stage names texture %d of a %d-entry table; it gets none\n", number, textureCount);
        return;
    }
    int slot = textures[number];
    // An entry of -1 in the table falls back to the manager's default texture, unlike a number
    // outside the table, which leaves the stage without one.
    if (slot == -1 && g_pMaterialManager)
        slot = g_pMaterialManager->GetDefaultTexture();
    m_TextureIndex = slot;
    if (g_pMaterialManager)
        g_pMaterialManager->ReferenceTexture(slot);
}

bool CBaseTextureStage::Load(Iff& iff, int stage, int textureCount, const int* textures)
{
    if (stage == -1)
        return true;
    if (stage < -1 || !iff.seekFirstChunk("TXST", 0))
        return false;
    // The first chunk is already entered here. Each pass leaves the current chunk before seeking
    // the next, so stage 2 passes two chunks and reads the third.
    for (int i = 0; i < stage; ++i)
    {
        iff.exitChunk();
        if (iff.GetCurrentNode() < 0 || !iff.seekNextChunk("TXST", 0))
            return false;
    }
    SBaseTextureTXST record;
    const bool       ok = Load(iff, &record);
    // Left before the result is tested, so a short record does not leave the reader inside the
    // chunk.
    iff.exitChunk();
    if (!ok)
        return false;
    Load(&record, stage, textureCount, textures);
    // Four signed bits hold stages 0 to 7 as they are; 8 would read back as -8.
    m_StageNumber = s32(u32(stage) << 28) >> 28;
    return true;
}
