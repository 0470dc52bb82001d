// One sample of a recorded performance, and the compact byte stream the
// samples are kept in: command records that are either absolute
// synchronisations (full floats) or relative samples (one signed byte of
// quantisation steps per changed value).
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"

class CActor;
class CTextFile;
class CTextFileParser;

// The top two bits of a command byte.
namespace PerformanceStreamOp
{
enum StreamOperationType : u8
{
    SAMPLE          = 0x00,
    SYNCHRONIZATION = 0x40,
};
}

class CPerformanceSnapShot
{
public:
    // Field bits: the first mask's, then the second mask's.
    enum : u8
    {
        MASK_X     = 0x20,
        MASK_Y     = 0x10,
        MASK_Z     = 0x08,
        MASK_PITCH = 0x04,
        MASK_YAW   = 0x02,
        MASK2_ROLL = 0x80,
        MASK2_MODE = 0x40,
    };

    void Get(const CActor& actor);
    void Put(CActor& actor) const;
    // Moves OTHER to fraction t of the way from this snapshot to OTHER's old value.
    void Blend(CPerformanceSnapShot& other, float t) const;

    vector3 m_Position{0.0f, 0.0f, 0.0f};
    radian3 m_Rotations{0.0f, 0.0f, 0.0f};
    u8      m_Mode = 0;
};

class CPerformanceStream
{
public:
    int                         Size() const { return int(m_Data.size()); }
    int                         Index() const { return m_Index; }
    void                        SetIndex(int index) { m_Index = index; }
    void                        Resize(int size) { m_Data.resize(size_t(size > 0 ? size : 0)); }
    void                        Reserve(int size) { m_Data.reserve(size_t(size > 0 ? size : 0)); }
    const CPerformanceSnapShot& PreviousSnapShot() const { return m_Previous; }
    const x_std::string&        Data() const { return m_Data; }

    // The operation of the record at the index (its top bits) and its masks;
    // the index moves past the command.
    u8    GetCommand(unsigned char& mask, unsigned char& mask2);
    u8    GetByte();
    s8    GetS8();
    float GetFloat();
    // True when N more bytes can be read at the index.
    bool CanRead(int n) const { return m_Index >= 0 && n >= 0 && m_Index + n <= Size(); }

    void AddCommand(PerformanceStreamOp::StreamOperationType op, unsigned char mask, unsigned char mask2);
    void AddByte(unsigned char b);
    void AddFloat(float f);
    void AddSample(const CPerformanceSnapShot& snapShot, float metresPerStep, float degreesPerStep);
    void AddSynchronization(const CPerformanceSnapShot& snapShot, const CPerformanceSnapShot* reference);
    // Decodes one record onto the state in SNAPSHOT; false (index kept) for a
    // record that is not a sample or synchronisation or is cut short.
    bool GetSnapShot(CPerformanceSnapShot& snapShot, float metresPerStep, float degreesPerStep);

    void CropBeginning();
    void CropEnding();
    // The bytes of the parser's current record.
    void Read(CTextFileParser& parser);
    // One line per record; the index is kept.
    void Write(CTextFile& file) const;

private:
    void Grow(size_t extra);

    x_std::string        m_Data;
    int                  m_Index = 0;
    CPerformanceSnapShot m_Previous;
};
